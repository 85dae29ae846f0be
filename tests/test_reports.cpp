/*
 * Checks the reports, and the dashboard and reminder totals beside them, against a test database
 * filled by plain SQL inserts. The helpers write properties, tenants, contracts and payments,
 * build() turns a kind, a period and optional filters into a ReportState, and the tests compare
 * its rows, summary and column rules with figures worked out by hand. The fixture pins the clock
 * to 20/05/2025, on which contract status and the last month owed depend. Rows must be inserted
 * before a report is built, since each build sees what is stored at that moment.
 */
#include "support/temp_data.h"

#include "base/clock.h"
#include "core/oversight/dashboard_data.h"
#include "base/formats.h"
#include "core/oversight/reminders_data.h"
#include "core/oversight/reports.h"
#include "database/db.h"
#include "database/ledger.h"
#include "database/rent.h"

#include <QDateTime>

using namespace core;
using testing_support::DatabaseTest;

namespace {

// One contract as it is stored, with defaults for a plain case: 500.00 a month through 2025, no
// increase, no duty, no deposit. With these defaults a test that builds N months expects N ×
// 500.00.
struct ContractRow {
    qint64 property = 1;
    qint64 tenant = 1;
    QString start = "01/01/2025";
    QString end = "31/12/2025";
    double rent = 500.0;
    QString increase_type = "none";
    double increase_value = 0.0;
    // Held as a QVariant, like first_increase below, so that a test can store SQL NULL as well as
    // a number.
    QVariant frequency = 12;
    QVariant first_increase = QVariant();
    int duty = 0;
    double deposit_months = 0.0;
    double deposit_paid = 0.0;
};

qint64 add_property(const QString& code, const QString& address = "Ερμού 5") {
    Connection connection = get_connection();
    connection.run("INSERT INTO properties (code, property_type, address) "
                   "VALUES (?, 'apartment', ?)",
                   {code, address});
    // The id is read from the same connection that ran the insert, since the id of the last insert
    // belongs to a connection.
    return connection.last_insert_id();
}

// A null company is stored as SQL NULL, while an empty but non-null string would be stored as
// empty text.
qint64 add_tenant(const QString& name, const QString& company = QString()) {
    Connection connection = get_connection();
    connection.run("INSERT INTO tenants (full_name, company_name) VALUES (?, ?)",
                   {name, company.isNull() ? QVariant() : QVariant(company)});
    return connection.last_insert_id();
}

// Inserts straight into the table, so tests can set up overlapping contracts on one property or
// contracts without dates. The duty rate is the literal 3.6 in the SQL: twelve bound values fill
// thirteen columns, and a new column must keep both lists in the same order.
qint64 add_contract(const ContractRow& row) {
    Connection connection = get_connection();
    connection.run(
        "INSERT INTO contracts (property_id, tenant_id, start_date, end_date, monthly_rent, "
        "increase_type, increase_value, increase_frequency_months, first_increase_date, "
        "digital_duty_enabled, digital_duty_rate, deposit_months, deposit_paid) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 3.6, ?, ?)",
        {row.property, row.tenant, row.start, row.end, row.rent, row.increase_type,
         row.increase_value, row.frequency, row.first_increase, row.duty, row.deposit_months,
         row.deposit_paid});
    return connection.last_insert_id();
}

// Every payment gets the same payment_date whatever month it pays for. The tests expect it under
// payment_month, so 200.00 paid for 03/2025 counts in March although it is dated January.
void pay(qint64 contract, const QString& month, double amount) {
    Connection connection = get_connection();
    connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month) "
                   "VALUES (?, '01/01/2025', ?, ?)",
                   {contract, amount, month});
}

// An empty optional leaves that filter off. Exceptions from build_report pass through, and the
// tests of bad dates and of the dropped table rely on that.
ReportState build(const char* kind, const QString& from, const QString& to,
                  std::optional<qint64> property = {}, std::optional<qint64> tenant = {}) {
    ReportFilter filter;
    filter.kind = QString::fromUtf8(kind);
    filter.from_text = from;
    filter.to_text = to;
    filter.property_id = property;
    filter.tenant_id = tenant;
    return build_report(filter);
}

// Collects one column as text, top to bottom, so a single comparison checks the number of rows,
// their order and their content. A column index past the end of a row gives an empty string and
// not a crash.
QStringList column_texts(const ReportState& state, int column) {
    QStringList texts;
    for (const QVariantList& row : state.rows)
        texts << row.value(column).toString();
    return texts;
}

class ReportsTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Makes 05/2025 the current month. The expected statuses, the months owed and the
        // dashboard figures are all worked out from this day, so changing it means recalculating
        // them.
        set_now(QDateTime(QDate(2025, 5, 20), QTime(10, 0)));
        m_property = add_property("A1");
        m_tenant = add_tenant("Παπαδόπουλος Γιώργος");
    }
    // Returns a fresh copy bound to the fixture's property and tenant, so a test sets only the
    // fields it is about.
    ContractRow row() const {
        ContractRow contract;
        contract.property = m_property;
        contract.tenant = m_tenant;
        return contract;
    }
    qint64 m_property = 0;
    qint64 m_tenant = 0;
};

TEST_F(ReportsTest, IncomeByMonthWithoutContractsListsOneZeroRowPerMonth) {
    const ReportState state = build(REPORT_INCOME_BY_MONTH, "01/01/2025", "20/05/2025");
    EXPECT_EQ(state.title, "Έσοδα ανά μήνα");
    EXPECT_EQ(state.columns,
              QStringList({"Μήνας", "Αναμενόμενα", "Εισπράξεις", "Υπόλοιπο", "Ψηφιακό τέλος"}));
    EXPECT_EQ(column_texts(state, 0),
              QStringList({"01/2025", "02/2025", "03/2025", "04/2025", "05/2025"}));
    for (const QVariantList& r : state.rows) {
        for (int c = 1; c < 5; ++c) {
            EXPECT_EQ(r[c].typeId(), QMetaType::Double);
            EXPECT_EQ(r[c].toDouble(), 0.0);
        }
    }
    EXPECT_EQ(state.summary.expected + state.summary.received + state.summary.balance +
                  state.summary.digital_duty,
              0.0);
}

// Rent is not split by days: a contract from 15/03/2024 to 14/03/2025 touches 13 calendar months
// and owes 13 full rents, 6500.00, though it lasts exactly one year.
TEST_F(ReportsTest, PartialFirstAndLastMonthsCountInFull) {
    ContractRow contract = row();
    contract.start = "15/03/2024";
    contract.end = "14/03/2025";
    add_contract(contract);
    const ReportState state = build(REPORT_INCOME_BY_MONTH, "01/02/2024", "30/04/2025");
    // Fatal on purpose, because the lines below index into the rows. 02/2024 to 04/2025 is 15
    // months, one on either side of the contract.
    ASSERT_EQ(state.rows.size(), 15);
    EXPECT_EQ(state.rows.front()[1].toDouble(), 0.0); // 02/2024
    EXPECT_EQ(state.rows[1][1].toDouble(), 500.0);    // 03/2024
    EXPECT_EQ(state.rows[13][1].toDouble(), 500.0);   // 03/2025
    EXPECT_EQ(state.rows.back()[1].toDouble(), 0.0);  // 04/2025
    EXPECT_EQ(state.summary.expected, 13 * 500.0);
}

// The balance is taken after adding the contracts together, and is floored at 0 once per month row
// and once more for the whole period. The rows therefore need not add up to the summary.
TEST_F(ReportsTest, IncomeByMonthSetsOneContractsSurplusAgainstAnothersArrears) {
    ContractRow first = row();
    const qint64 a = add_contract(first);
    ContractRow second = row();
    second.property = add_property("B2");
    second.rent = 400.0;
    const qint64 b = add_contract(second);
    pay(a, "03/2025", 700.0); // 200 over
    pay(b, "03/2025", 300.0); // 100 short
    pay(b, "04/2025", 150.0);
    const ReportState state = build(REPORT_INCOME_BY_MONTH, "01/03/2025", "30/04/2025");
    ASSERT_EQ(state.rows.size(), 2);
    EXPECT_EQ(state.rows[0][3].toDouble(), 0.0);   // 900 due, 1000 in: nothing outstanding
    EXPECT_EQ(state.rows[1][3].toDouble(), 750.0); // 900 due, 150 in
    EXPECT_EQ(state.summary.expected, 1800.0);
    EXPECT_EQ(state.summary.received, 1150.0);
    // March is 100.00 over and April 750.00 short, which gives 650.00. Adding the floored rows, 0
    // + 750.00, would lose March's surplus.
    EXPECT_EQ(state.summary.balance, 650.0); // total due minus total received, not 750

    // Received above due over the whole period floors the balance at 0.
    pay(a, "04/2025", 1000.0);
    // Contract a has now paid 1700.00 and b 450.00, so 2150.00 came in against 1800.00 due.
    // Unfloored, the balance would be -350.00.
    EXPECT_EQ(build(REPORT_INCOME_BY_MONTH, "01/03/2025", "30/04/2025").summary.balance, 0.0);
}

// Here each contract month stands alone, unlike in the income report: the 82.00 overpaid for
// February does not reduce what March owes.
TEST_F(ReportsTest, OutstandingSkipsPaidOverpaidAndFutureMonthsInWholeCents) {
    ContractRow contract = row();
    contract.rent = 518.0;
    const qint64 id = add_contract(contract);
    // Amounts like these have no exact binary form, so a sum of doubles may miss 518.00 by a tiny
    // fraction. Comparing whole cents keeps a settled month from being listed with a balance of
    // almost nothing.
    pay(id, "01/2025", 300.10); // 300.10 + 217.90 settles 518.00 exactly
    pay(id, "01/2025", 217.90);
    pay(id, "02/2025", 600.0); // overpaid
    pay(id, "03/2025", 200.0); // partial
    pay(id, "04/2025", 100.70);
    pay(id, "04/2025", 417.30);
    const ReportState state = build(REPORT_OUTSTANDING, "01/01/2025", "31/12/2025");
    // 05/2025 is the current month and counts; later months are not owed yet.
    EXPECT_EQ(column_texts(state, 0), QStringList({"03/2025", "05/2025"}));
    EXPECT_EQ(state.rows[0][1].toString(), "A1 - Ερμού 5");
    EXPECT_EQ(state.rows[0][2].toString(), "Παπαδόπουλος Γιώργος");
    EXPECT_EQ(state.rows[0][5].toDouble(), 318.0);
    EXPECT_EQ(state.rows[1][5].toDouble(), 518.0);
    // The summary covers just the two listed months: 2 × 518.00 due, 200.00 received for March,
    // 836.00 left. Payments for settled months are not in it.
    EXPECT_EQ(state.summary.expected, 1036.0);
    EXPECT_EQ(state.summary.received, 200.0);
    EXPECT_EQ(state.summary.balance, 836.0);
    EXPECT_EQ(state.summary.digital_duty, 0.0);
}

TEST_F(ReportsTest, IncomeByPropertyGroupsByLabelInCodePointOrder) {
    ContractRow in_b = row();
    in_b.property = add_property("B", "Οδός");
    in_b.rent = 300.0;
    const qint64 b = add_contract(in_b);
    // Shows that a property is listed because it has a contract, even one that ended years before
    // the period.
    ContractRow old = row(); // property A1, no month in the period: a row of zeros
    old.start = "01/01/2020";
    old.end = "31/12/2020";
    add_contract(old);
    pay(b, "01/2025", 250.0);
    const ReportState state = build(REPORT_INCOME_BY_PROPERTY, "01/01/2025", "28/02/2025");
    EXPECT_EQ(column_texts(state, 0), QStringList({"A1 - Ερμού 5", "B - Οδός"}));
    EXPECT_EQ(state.rows[0][1].toDouble(), 0.0);
    // Two months at 300.00 make 600.00, and the 250.00 paid leaves 350.00.
    EXPECT_EQ(state.rows[1][1].toDouble(), 600.0);
    EXPECT_EQ(state.rows[1][3].toDouble(), 350.0);
    EXPECT_EQ(state.summary.received, 250.0);
}

// The cases sit on the edges of the period 31/12/2024 to 01/01/2027. A contract ending on From
// itself is still in, while one starting the day after To is out. Status is judged against the
// pinned day, not the period, so one starting on 01/06/2025 is still in the future.
TEST_F(ReportsTest, ContractsOverlappingThePeriodWithTheirStatus) {
    const struct {
        const char* start;
        const char* end;
        const char* status; // nullptr: outside the period
    } cases[] = {
        {"01/01/2024", "31/12/2024", "Ληγμένο"},
        {"01/01/2025", "31/12/2025", "Ενεργό"},
        {"01/06/2025", "31/05/2026", "Μελλοντικό"},
        {"01/01/2020", "31/12/2020", nullptr}, // ends before From
        {"02/01/2027", "31/12/2027", nullptr}, // starts after To
        {"", "", "Ενεργό"},                    // no dates never exclude
    };
    QStringList expected;
    for (const auto& c : cases) {
        ContractRow contract = row();
        contract.start = c.start;
        contract.end = c.end;
        add_contract(contract);
        if (c.status)
            expected << c.status;
    }
    const ReportState state = build(REPORT_CONTRACTS, "31/12/2024", "01/01/2027");
    // An ordered comparison: for these cases the rows have to come back in the order the contracts
    // were added.
    EXPECT_EQ(column_texts(state, 6), expected);
    // The first column has to stay a 64-bit integer and not turn into text.
    EXPECT_EQ(state.rows[0][0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(state.rows[0][5].toDouble(), 500.0);
    EXPECT_EQ(state.rows[0][3].toString(), "01/01/2024");
}

// Two contracts in a row with the same property and tenant share one deposit. The renewal records
// 0.00 paid, yet it shows the 1000.00 paid under the first contract.
TEST_F(ReportsTest, SuccessiveContractsEachShowTheDepositPaidOverBoth) {
    ContractRow first = row();
    first.start = "01/01/2023";
    first.end = "31/12/2024";
    first.deposit_months = 2;
    first.deposit_paid = 1000.0;
    add_contract(first);
    ContractRow renewal = first;
    renewal.start = "01/01/2025";
    renewal.end = "31/12/2026";
    renewal.deposit_paid = 0.0;
    renewal.rent = 600.0;
    add_contract(renewal);
    // The first contract ended the day before From and is still expected as a row, so this period
    // does not drop it.
    const ReportState state = build(REPORT_DEPOSITS, "01/01/2025", "31/05/2025");
    ASSERT_EQ(state.rows.size(), 2);
    EXPECT_EQ(state.rows[0][3].toDouble(), 1000.0);
    EXPECT_EQ(state.rows[1][3].toDouble(), 1000.0);
    // Two months at the renewal's own rent of 600.00 require 1200.00; with 1000.00 held, 200.00 is
    // missing.
    EXPECT_EQ(state.rows[1][2].toDouble(), 1200.0);
    EXPECT_EQ(state.rows[1][4].toDouble(), 200.0);
    EXPECT_EQ(state.rows[1][5].toString(), "Όχι");
    // The summary adds up the rows: 1000.00 + 1200.00 required and 1000.00 + 1000.00 shown as
    // paid.
    EXPECT_EQ(state.summary.expected, 2200.0);
    EXPECT_EQ(state.summary.received, 2000.0);
    EXPECT_EQ(state.summary.balance, 200.0);
}

TEST_F(ReportsTest, DigitalDutyListsMonthsWithDutyAndTheRateOfTheRoundedAmounts) {
    ContractRow with_duty = row();
    with_duty.duty = 1;
    // Chosen so that the duty needs rounding: 3.6 % of 530.45 is 19.0962, which becomes 19.10.
    with_duty.rent = 530.45;
    add_contract(with_duty);
    add_contract(row()); // no duty: no rows
    const ReportState state = build(REPORT_DIGITAL_DUTY, "01/01/2025", "28/02/2025");
    ASSERT_EQ(state.rows.size(), 2);
    EXPECT_EQ(state.rows[0][3].toDouble(), 530.45);
    EXPECT_EQ(state.rows[0][5].toDouble(), 19.10);
    // The rate is worked back from the rounded amounts, about 3.6007, and is not the stored 3.6.
    // It only reads 3,60 % once it is formatted with two decimals.
    EXPECT_DOUBLE_EQ(state.rows[0][4].toDouble(), 19.10 / 530.45 * 100.0);
    // Twice the rounded 19.10. Rounding the raw sum instead, 38.1924, would give 38.19.
    EXPECT_EQ(state.summary.digital_duty, 38.20);
    EXPECT_EQ(state.summary.expected, 0.0);
    EXPECT_EQ(report_cell_text(state.rules[4], state.rows[0][4]), "3,60 %");
}

// Kinds that show no payments never read them: with the payments table gone they still
// build, while a kind that shows payments reports the failure. The deposits read them: a
// deposit applied to arrears is a payment of the method "deposit".
TEST_F(ReportsTest, OnlyTheKindsThatShowPaymentsReadThem) {
    ContractRow with_duty = row();
    with_duty.duty = 1;
    add_contract(with_duty);
    // From here on any query on payments fails, which makes a needless read visible as an
    // exception. The contract has to be inserted before this.
    get_connection().exec("DROP TABLE payments");
    for (const char* kind : {REPORT_CONTRACTS, REPORT_DIGITAL_DUTY, REPORT_UPCOMING_INCREASES})
        EXPECT_NO_THROW(build(kind, "01/01/2025", "28/02/2025")) << kind;
    // Not throwing is not enough: the report must still list January and February and not come
    // back empty.
    EXPECT_EQ(build(REPORT_DIGITAL_DUTY, "01/01/2025", "28/02/2025").rows.size(), 2u);
    for (const char* kind :
         {REPORT_INCOME_BY_MONTH, REPORT_INCOME_BY_PROPERTY, REPORT_OUTSTANDING, REPORT_DEPOSITS})
        EXPECT_ANY_THROW(build(kind, "01/01/2025", "28/02/2025")) << kind;
}

// Each contract gives at most one row, its first increase inside the period. The second case steps
// every 6 months, so another would fall in December, yet only June is listed. The period counts
// and not today: the increases of February and March 2025 are listed although the clock stands in
// May.
TEST_F(ReportsTest, UpcomingIncreasesByKindAndFirstDate) {
    const struct {
        const char* type;
        double value;
        const char* start;
        QVariant first;
        QVariant frequency;
        const char* date; // nullptr: not listed
        const char* kind;
        const char* value_text;
        const char* frequency_text;
    } cases[] = {
        {"percentage", 3, "15/03/2023", "15/03/2024", 12, "01/03/2025", "Ποσοστό", "3,00 %",
         "12 μήνες"},
        {"fixed", 20, "01/01/2025", "10/06/2025", 6, "10/06/2025", "Ποσό", "20,00 €", "6 μήνες"},
        {"fixed_amount", 15, "20/02/2024", QVariant(), QVariant(), "20/02/2025", "Ποσό", "15,00 €",
         "12 μήνες"},
        {"scheduled", 20, "01/01/2024", "01/06/2025", 12, nullptr, "", "", ""},
        {"none", 20, "01/01/2024", "01/06/2025", 12, nullptr, "", "", ""},
        {"percentage", 3, "01/01/2024", "01/03/2026", 12, nullptr, "", "", ""}, // after To
    };
    QStringList dates, kinds, values, frequencies;
    for (const auto& c : cases) {
        ContractRow contract = row();
        contract.increase_type = c.type;
        contract.increase_value = c.value;
        contract.start = c.start;
        contract.first_increase = c.first;
        contract.frequency = c.frequency;
        add_contract(contract);
        if (c.date) {
            dates << c.date;
            kinds << c.kind;
            values << c.value_text;
            frequencies << c.frequency_text;
        }
    }
    const ReportState state = build(REPORT_UPCOMING_INCREASES, "01/01/2025", "31/12/2025");
    // 20/02/2025 comes after 10/06/2025 here, so the rows follow the order of the contracts and
    // not that of the dates.
    EXPECT_EQ(column_texts(state, 2), dates);
    EXPECT_EQ(column_texts(state, 3), kinds);
    EXPECT_EQ(column_texts(state, 4), values);
    EXPECT_EQ(column_texts(state, 5), frequencies);
}

// Reading is lenient about separators, missing leading zeros and spaces around the text, but not
// about the calendar: 31/02/2025 is refused and not moved into March. Year-first dates are read
// with dashes but not with slashes.
TEST_F(ReportsTest, DatesAreReadLenientlyAndFromMustNotFollowTo) {
    for (const char* text : {"31/01/2025", "2025-01-31", "31-01-2025", " 31/1/2025 "})
        EXPECT_EQ(get_dates(text, "01/02/2025").from, QDate(2025, 1, 31)) << text;
    const struct {
        const char* from;
        const char* to;
        const char* message;
    } errors[] = {
        {"01/02/2025", "31/01/2025", REPORT_DATE_ORDER_ERROR},
        {"31/02/2025", "01/03/2025", REPORT_DATE_FORMAT_ERROR},
        {"", "01/03/2025", REPORT_DATE_FORMAT_ERROR},
        {"01/01/2025", "2025/03/01", REPORT_DATE_FORMAT_ERROR},
    };
    for (const auto& e : errors) {
        try {
            get_dates(e.from, e.to);
            // Reached only when get_dates accepts the pair; without it a missing exception would
            // pass unnoticed.
            ADD_FAILURE() << e.from << " " << e.to;
        } catch (const ReportDateError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(e.message));
        }
    }
    // Building a report applies the same check, so reversed dates raise an error and do not give
    // an empty report.
    EXPECT_THROW(build(REPORT_OUTSTANDING, "01/02/2025", "31/01/2025"), ReportDateError);
}

TEST_F(ReportsTest, FiltersSelectOnePropertyAndOneTenantEvenWithEqualLabels) {
    // Same name as the fixture's tenant, so only the id tells them apart.
    const qint64 twin = add_tenant("Παπαδόπουλος Γιώργος");
    const qint64 company = add_tenant("Αλφα", "Αλφα ΑΕ");
    ContractRow mine = row();
    add_contract(mine);
    ContractRow theirs = row();
    theirs.tenant = twin;
    theirs.rent = 700.0;
    add_contract(theirs);
    ContractRow other = row();
    other.tenant = company;
    other.property = add_property("C3");
    other.rent = 100.0;
    add_contract(other);

    Connection connection = get_connection();
    const std::vector<ReportChoice> tenants = load_tenant_choices(connection);
    ASSERT_EQ(tenants.size(), 3u);
    EXPECT_EQ(tenants[0].label, "Αλφα - Αλφα ΑΕ");
    // The id is added to a label only where two labels are equal; the tenant with the company
    // keeps a plain label. Of the two equal names, the one with the lower id comes first.
    EXPECT_EQ(tenants[1].label, QString("Παπαδόπουλος Γιώργος (#%1)").arg(m_tenant));
    EXPECT_EQ(tenants[2].label, QString("Παπαδόπουλος Γιώργος (#%1)").arg(twin));
    const std::vector<ReportChoice> properties = load_property_choices(connection);
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[0].label, "A1 - Ερμού 5");

    // Selecting by name would take both namesakes and give 500.00 + 700.00; selecting by id gives
    // 700.00 alone.
    EXPECT_EQ(build(REPORT_INCOME_BY_MONTH, "01/01/2025", "31/01/2025", {}, twin).summary.expected,
              700.0);
    EXPECT_EQ(build(REPORT_INCOME_BY_MONTH, "01/01/2025", "31/01/2025", m_property, m_tenant)
                  .summary.expected,
              500.0);
    // With the property alone, both tenants' contracts on it count: 1200.00, without the 100.00 of
    // the other property.
    EXPECT_EQ(
        build(REPORT_INCOME_BY_MONTH, "01/01/2025", "31/01/2025", m_property).summary.expected,
        1200.0);
}

// A cell is shown by its column's kind, never by its heading's words.
TEST(ReportCells, ShownByTheKindOfTheirColumn) {
    const ReportColumn money{ColumnKind::Money};
    const ReportColumn rate{ColumnKind::Rate};
    const ReportColumn count{ColumnKind::Count};
    const ReportColumn month{ColumnKind::Month};
    const ReportColumn date{ColumnKind::Date};
    const ReportColumn text{};
    EXPECT_EQ(report_cell_text(money, 1234.5), "1.234,50 €");
    EXPECT_EQ(report_cell_text(money, -1234.5), "-1.234,50 €");
    EXPECT_EQ(report_cell_text(rate, 3.0), "3,00 %");
    EXPECT_EQ(report_cell_text(count, qint64(42)), "42");
    // The same number as in the money column above, but a plain text column adds no grouping,
    // decimals or currency.
    EXPECT_EQ(report_cell_text(text, 1234.5), "1234.5");
    EXPECT_EQ(report_cell_text(month, "03/2025"), "03/2025");
    // A month cell holds a date, the first day of the month, not the text it came from.
    EXPECT_EQ(report_cell(month, "03/2025"), Cell::month(QDate(2025, 3, 1)));
    EXPECT_EQ(report_cell(date, "2024-01-31"), Cell::date(QDate(2024, 1, 31)));
    EXPECT_EQ(report_cell_text(date, "2024-01-31"), "31/01/2024");
    // A stored date that cannot be read stays the text it is.
    EXPECT_EQ(report_cell(date, "κάποτε"), Cell::text("κάποτε"));
    // In doubles 0.1 + 0.2 is slightly more than 0.3; the money cell holds whole cents, so it is
    // exactly 30.
    EXPECT_EQ(report_cell(money, 0.1 + 0.2).cents(), 30);
    // A missing amount stays empty and does not become 0,00 €.
    EXPECT_TRUE(report_cell(money, QVariant()).empty());
}

// Every kind sets its columns' kinds and total rules itself; the money columns with a card
// total to the card's figure.
TEST_F(ReportsTest, EveryKindSetsKindsAndTotalsOfItsColumns) {
    ContractRow contract = row();
    contract.start = "01/01/2025";
    contract.end = "31/12/2025";
    contract.rent = 500.0;
    contract.increase_type = "percentage";
    contract.increase_value = 3.0;
    add_contract(contract);
    // Goes through report_kinds(), so a kind added to that list is checked here without changing
    // the test.
    for (const QString& kind : report_kinds()) {
        const ReportState state = build(kind.toUtf8().constData(), "01/01/2025", "20/05/2025");
        // Rules and columns are matched by index, so a missing rule would shift or overrun the
        // loop below. The failure ends the test at once.
        ASSERT_EQ(state.rules.size(), state.columns.size()) << kind.toStdString();
        bool any_total = false;
        for (int c = 0; c < state.columns.size(); ++c) {
            const ReportColumn& rule = state.rules[c];
            any_total = any_total || rule.total != TotalRule::None;
            // A total handed over ready-made must equal one of the four summary figures, compared
            // in cents. Which of them it equals is not checked, only that the table and the cards
            // cannot show different sums.
            if (rule.total == TotalRule::Given && rule.kind == ColumnKind::Money) {
                const qint64 given = rule.given.cents();
                const QList<qint64> cards{
                    to_cents(state.summary.expected), to_cents(state.summary.received),
                    to_cents(state.summary.balance), to_cents(state.summary.digital_duty)};
                EXPECT_TRUE(cards.contains(given)) << kind.toStdString() << " " << c;
            }
        }
        EXPECT_TRUE(any_total) << kind.toStdString();
    }
}

} // namespace

// Payments stored with fractions of a cent (by an older version, or written into the file):
// every sum of payments adds the stored amounts and rounds once, where it is shown, so that
// it matches the payments it sums; what is owed stays decided in whole cents.
TEST_F(ReportsTest, SumsOfPaymentsAddTheStoredAmountsAndRoundOnce) {
    const qint64 a = add_contract(row());
    ContractRow second = row();
    second.property = add_property("B2");
    const qint64 b = add_contract(second);
    pay(a, "03/2025", 100.004);
    pay(a, "04/2025", 100.004);
    pay(a, "05/2025", 100.004);
    pay(b, "05/2025", 100.004);
    // Takes the reference figure from the stored rows themselves, added first and rounded once.
    // The literal figures below guard against both sides being wrong in the same way.
    const auto rounded_sum = [](const QString& where) {
        Connection connection = get_connection();
        return round_cents(
            connection.scalar("SELECT SUM(amount) FROM payments " + where).toDouble());
    };
    const double all = rounded_sum("");
    // 4 × 100.004 is 400.016, which rounds up to 400.02. The third decimal is chosen so that it is
    // lost if each payment is rounded but shows up in the sum.
    ASSERT_EQ(all, 400.02); // four roundings before adding would give 400.00
    EXPECT_EQ(get_connection().scalar("SELECT amount FROM payments WHERE id = 1").toDouble(),
              100.004)
        << "stored rows are read unchanged";

    const DashboardData dashboard = load_dashboard_data(); // today is 20/05/2025
    EXPECT_EQ(dashboard.received_current_month, rounded_sum("WHERE payment_month = '05/2025'"));
    EXPECT_EQ(dashboard.received_current_month, 200.01);
    ASSERT_EQ(dashboard.top_properties.size(), 2u);
    // Relies on the first contract added having id 1. Its three payments make 300.012, shown as
    // 300.01, while the other property's single 100.004 shows as 100.00.
    EXPECT_EQ(dashboard.top_properties[0].amount, rounded_sum("WHERE contract_id = 1"));
    EXPECT_EQ(dashboard.top_properties[0].amount, 300.01);
    EXPECT_EQ(dashboard.top_properties[1].amount, 100.0);

    const ReportState by_month = build(REPORT_INCOME_BY_MONTH, "01/01/2025", "20/05/2025");
    EXPECT_EQ(by_month.summary.received, all);
    EXPECT_EQ(by_month.summary.expected, 5000.0);
    // Ten contract months at 500.00 less the unrounded 400.016 leave 4599.984, rounded once at the
    // end.
    EXPECT_EQ(by_month.summary.balance, 4599.98);
    ASSERT_EQ(by_month.rows.size(), 5);
    EXPECT_EQ(by_month.rows[4][2].toDouble(), 200.01); // 05/2025: both contracts' payments
    EXPECT_EQ(by_month.rows[4][3].toDouble(), 799.99);

    const ReportState by_property = build(REPORT_INCOME_BY_PROPERTY, "01/01/2025", "20/05/2025");
    EXPECT_EQ(by_property.summary.received, all);
    EXPECT_EQ(by_property.summary.balance, 4599.98);
    ASSERT_EQ(by_property.rows.size(), 2);
    EXPECT_EQ(by_property.rows[0][2].toDouble(), 300.01);
    // Five months at 500.00 less 300.012 is 2199.988, which rounds up to 2199.99.
    EXPECT_EQ(by_property.rows[0][3].toDouble(), 2199.99);

    // Every month is owed something, so every payment is listed; each month's balance is
    // decided in whole cents (500.00 - 100.00), their sum is not derived from the payments.
    const ReportState owed = build(REPORT_OUTSTANDING, "01/01/2025", "20/05/2025");
    ASSERT_EQ(owed.rows.size(), 10);
    EXPECT_EQ(owed.summary.received, all);
    EXPECT_EQ(owed.summary.expected, 5000.0);
    // Four months owe 400.00 each and six owe 500.00, together 4600.00. Balance and received
    // therefore add up to 5000.02, not to the 5000.00 expected, and that is intended.
    EXPECT_EQ(owed.summary.balance, 4600.0);
}

// Contracts whose agreed increases have run away over centuries owe amounts no double keeps
// to the cent: every sum over them stops at the limit and shows as beyond what can be shown,
// never as a wrapped, negative or small figure.
TEST_F(ReportsTest, SumsOfRunawayChargesNeverWrap) {
    // Three contracts, so that adding up amounts already at the limit is tested too, and not just
    // a single huge charge.
    for (const char* code : {"R1", "R2", "R3"}) {
        ContractRow runaway = row();
        runaway.property = add_property(code);
        runaway.start = "01/01/1000";
        runaway.end = "31/12/2030";
        runaway.increase_type = "percentage";
        // Doubling every 12 months, 500.00 passes what a 64-bit count of cents can hold after 48
        // steps. By 2025 there are over a thousand steps, more than even a double can represent.
        runaway.increase_value = 100.0;
        add_contract(runaway);
    }
    // Both halves matter: the value must exceed the greatest amount shown, which a negative or
    // wrapped figure fails, and its text must start with the "greater than" sign and not print
    // meaningless digits.
    const auto beyond = [](double value) {
        return value > MAX_SHOWN_AMOUNT && format_money(value).startsWith("> ");
    };
    const DashboardData dashboard = load_dashboard_data();
    // Amounts at the limit must not make the dashboard count its data as incomplete.
    EXPECT_TRUE(dashboard.complete);
    EXPECT_TRUE(beyond(dashboard.expected_current_month)) << dashboard.expected_current_month;
    EXPECT_TRUE(beyond(dashboard.outstanding_total)) << dashboard.outstanding_total;
    const reminders::RemindersData due = reminders::load_data();
    EXPECT_TRUE(beyond(due.rent_total)) << due.rent_total;
    for (const char* kind :
         {REPORT_INCOME_BY_MONTH, REPORT_INCOME_BY_PROPERTY, REPORT_OUTSTANDING}) {
        const ReportState state = build(kind, "01/01/2024", "20/05/2025");
        EXPECT_TRUE(beyond(state.summary.expected)) << kind << " " << state.summary.expected;
        EXPECT_TRUE(beyond(state.summary.balance)) << kind << " " << state.summary.balance;
    }
}
