// The tax year against a small portfolio worked out by hand, its pre-filled amounts through a
// restart and a restore, and its exports read back: the workbook's XML through libzip and the
// PDF's text through poppler's pdftotext.

#include "support/temp_data.h"
#include "support/tools.h"
#include "support/zip_part.h"

#include "core/files/backup.h"
#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/oversight/tax_year.h"
#include "core/oversight/tax_year_export.h"
#include "core/documents/document_files.h"
#include "database/db.h"
#include "database/rent.h"
#include "database/settings.h"

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

using namespace core;
using testing_support::DatabaseTest;

namespace {

// Lays out a small portfolio of properties, leases, payments and expenses in a test database,
// builds the tax year from it and compares rows, totals and exports with figures worked out by
// hand. The helpers insert rows directly and hand back ids; the fixture's SetUp strings them
// together under a fixed clock, and each test then calls build_tax_year, which has to be called
// again to see later changes in the database. The export tests add an owner and one pre-filled
// amount, write the workbook or PDF and search the text read back. The interface language is
// shared state, so tests that change it set it back to Greek.
qint64 add_property(const QString& code, const QString& type, const QVariant& area = {},
                    const QString& registry = QString()) {
    Connection connection = get_connection();
    connection.run("INSERT INTO properties (code, property_type, address, square_meters, "
                   "registry_code) VALUES (?, ?, ?, ?, ?)",
                   {code, type, "Οδός " + code, area, registry});
    return connection.last_insert_id();
}

// Either name may be empty: a tenant with only a company name is what shows that the row falls
// back to it.
qint64 add_tenant(const QString& name, const QString& company, const QString& tax_number) {
    Connection connection = get_connection();
    connection.run("INSERT INTO tenants (full_name, company_name, tax_number) VALUES (?, ?, ?)",
                   {name, company, tax_number});
    return connection.last_insert_id();
}

// Filled by position in braces, so the order of the fields is part of its use: in {a1, george,
// "15/03/2025", "14/03/2028", 500.0, 1} the last 1 is the duty. A field added in the middle would
// shift the values of the existing calls.
struct Lease {
    qint64 property;
    qint64 tenant;
    // Dates stay text as dd/MM/yyyy, which lets a contract carry a start that is no date at all.
    QString start;
    QString end;
    double rent;
    // A 0 or 1 for digital_duty_enabled. The rate is fixed at 3.6 in the insert: 500 × 3.6 % = 18,
    // so such a lease owes 518 a month.
    int duty = 0;
    QString increase = "none";
    double increase_value = 0.0;
    QVariant first_increase = QVariant();
};

// The increase frequency is always 12 months, so a lease whose first increase is on 01/11/2025
// rises once within 2025. The duty rate is stored even for leases that have the duty switched off.
qint64 add_contract(const Lease& lease) {
    Connection connection = get_connection();
    connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                   "monthly_rent, increase_type, increase_value, increase_frequency_months, "
                   "first_increase_date, digital_duty_enabled, digital_duty_rate) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, 12, ?, ?, 3.6)",
                   {lease.property, lease.tenant, lease.start, lease.end, lease.rent,
                    lease.increase, lease.increase_value, lease.first_increase, lease.duty});
    return connection.last_insert_id();
}

// Every payment gets the same payment date, 01/01/2025, whatever month it pays for. Figures by
// rent month and figures by payment date therefore differ on purpose: rent for 01/2026 is outside
// the year's received rent but inside its cash.
void pay(qint64 contract, const QString& month, double amount) {
    Connection connection = get_connection();
    connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month) "
                   "VALUES (?, '01/01/2025', ?, ?)",
                   {contract, amount, month});
}

void spend(qint64 property, const QString& date, const QString& category, double amount) {
    Connection connection = get_connection();
    connection.run("INSERT INTO expenses (property_id, expense_date, category, amount) "
                   "VALUES (?, ?, ?, ?)",
                   {property, date, category, amount});
}

// Gives the program's standard output, or an empty string when it does not start, takes longer
// than 60 seconds or exits with a code other than 0. Callers have to check for empty text before
// searching it.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // The wait comes first because the exit code means something only once the process has
    // finished.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The portfolio of 2025, worked out by hand:
//  A1 apartment, 75 m²: a lease from 15/03/2025 at 500 with the 3.6 % duty (518 a month);
//     March paid in two parts, April paid 400 (short), May paid 600 (over), June-December in
//     full; January-February vacant. Expenses 2025: insurance 120 + 80, shared costs 30.50.
//  B2 house: a company's lease 01/01/2024-31/05/2025 at 400, nothing paid in 2025; vacant
//     June-August; a new tenant from 01/09/2025 at 600, +3 % from 01/11/2025, September paid.
//  C3 parking: never let.
//  D4 office: its only contract has a start date that cannot be read.
class TaxYearTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Fixes today in 2026, so that the default year is 2025 and the list of years does not
        // move with the real date.
        set_now(QDateTime(QDate(2026, 4, 10), QTime(10, 0)));
        a1 = add_property("A1", "apartment", 75.0, "ΑΤΑΚ-111");
        b2 = add_property("B2", "house");
        // The id is not kept, since no contract, payment or expense refers to C3.
        add_property("C3", "parking");
        d4 = add_property("D4", "office");
        const qint64 george = add_tenant("Γιώργος Παπαδόπουλος", "", "123456789");
        const qint64 alpha = add_tenant("", "Άλφα ΑΕ", "998877665");
        const qint64 maria = add_tenant("Μαρία Νικολάου", "Νικολάου ΟΕ", "555444333");
        lease_a = add_contract({a1, george, "15/03/2025", "14/03/2028", 500.0, 1});
        // Starts a year early, so its row for 2025 has to be cut to begin on 01/01/2025.
        lease_old = add_contract({b2, alpha, "01/01/2024", "31/05/2025", 400.0});
        lease_new = add_contract(
            {b2, maria, "01/09/2025", "31/08/2027", 600.0, 0, "percentage", 3.0, "01/11/2025"});
        // Only the start is unreadable; the end date, the rent and the tenant are ordinary, so the
        // start alone keeps this lease out of the rows.
        lease_bad = add_contract({d4, george, "κάποτε", "31/12/2026", 300.0});
        // Two parts that make exactly one month's due: 300.10 + 217.90 = 518.00. The month must
        // count as paid in full, with no cent left over from adding them.
        pay(lease_a, "03/2025", 300.10);
        pay(lease_a, "03/2025", 217.90);
        pay(lease_a, "04/2025", 400.0);
        pay(lease_a, "05/2025", 600.0);
        // The month is padded to two digits to give the MM/yyyy form of the other payments,
        // "06/2025" and not "6/2025".
        for (int month = 6; month <= 12; ++month)
            pay(lease_a, QString("%1/2025").arg(month, 2, 10, QChar('0')), 518.0);
        pay(lease_a, "01/2026", 518.0); // another year
        pay(lease_new, "09/2025", 600.0);
        spend(a1, "10/05/2025", "Ασφάλιστρα", 120.0);
        spend(a1, "01/06/2025", "Κοινόχρηστα", 30.50);
        spend(a1, "01/07/2025", "Ασφάλιστρα", 80.0);
        // This and the next expense fall on the days just outside 2025, so a limit wrong by one
        // day would add 999 or 777 to the expected 230.50.
        spend(a1, "31/12/2024", "Ασφάλιστρα", 999.0); // another year
        spend(a1, "01/01/2026", "Ασφάλιστρα", 777.0); // another year
    }

    // Returns a reference into the given year, so the year must outlive it; a temporary year is
    // good only within the same expression. The kind is compared as well as the id, so a vacant
    // row cannot be taken for a contract's. A missing row throws, which fails the test instead of
    // reading a wrong row.
    const TaxYearRow& row_of(const TaxYear& year, qint64 contract) {
        for (const TaxYearRow& row : year.rows)
            if (row.kind == TaxYearRow::Kind::Contract && row.contract_id == contract)
                return row;
        throw std::runtime_error("no row");
    }

    qint64 a1 = 0, b2 = 0, d4 = 0;
    qint64 lease_a = 0, lease_old = 0, lease_new = 0, lease_bad = 0;
};

// 2024 is the earliest year in the portfolio's readable dates and 2026 is the year of the fixed
// clock; leases running into 2027 and 2028 add no later choice. Only the two ends of the list are
// checked.
TEST_F(TaxYearTest, DefaultYearIsThePreviousCalendarYear) {
    EXPECT_EQ(default_tax_year(), 2025);
    const QVector<int> years = tax_year_choices();
    // Stops the test here on an empty list, since front() and back() need at least one element.
    ASSERT_FALSE(years.isEmpty());
    EXPECT_EQ(years.front(), 2024);
    EXPECT_EQ(years.back(), 2026);
}

// Rows are grouped by property and run in date order within it, with contract spans cut to the
// year. A month that is partly let belongs to the lease: A1's lease starts on 15/03, so March is
// one of its 10 months and 1 to 14 March makes no vacant row. D4 is vacant all year because its
// contract cannot be placed.
TEST_F(TaxYearTest, RowsByPropertyWithVacantSpansInDateOrder) {
    const TaxYear year = build_tax_year(2025);
    const struct {
        const char* code;
        TaxYearRow::Kind kind;
        const char* from;
        const char* to;
        // Calendar months touched by the span, not full months: 15/03 to 31/12 is 10.
        int months;
    } expected[] = {
        {"A1", TaxYearRow::Kind::Vacant, "01/01/2025", "28/02/2025", 2},
        {"A1", TaxYearRow::Kind::Contract, "15/03/2025", "31/12/2025", 10},
        {"B2", TaxYearRow::Kind::Contract, "01/01/2025", "31/05/2025", 5},
        {"B2", TaxYearRow::Kind::Vacant, "01/06/2025", "31/08/2025", 3},
        {"B2", TaxYearRow::Kind::Contract, "01/09/2025", "31/12/2025", 4},
        {"C3", TaxYearRow::Kind::Vacant, "01/01/2025", "31/12/2025", 12},
        {"D4", TaxYearRow::Kind::Vacant, "01/01/2025", "31/12/2025", 12},
    };
    // An assertion and not an expectation, because the loop below uses the same index in both
    // lists.
    ASSERT_EQ(year.rows.size(), qsizetype(std::size(expected)));
    for (int i = 0; i < year.rows.size(); ++i) {
        const TaxYearRow& row = year.rows[i];
        EXPECT_EQ(row.property_code, QString(expected[i].code)) << i;
        EXPECT_EQ(row.kind, expected[i].kind) << i;
        EXPECT_EQ(date_text(row.from), QString(expected[i].from)) << i;
        EXPECT_EQ(date_text(row.to), QString(expected[i].to)) << i;
        EXPECT_EQ(row.months, expected[i].months) << i;
    }
    EXPECT_EQ(year.totals.vacant_spans, 4);
}

// Received rent is capped month by month and holds no duty. For lease_a that is March 500.00,
// April 386.10 and eight months at 500.00, together 4,886.10; against 5,000.00 due, 113.90 is
// uncollected. May's surplus of 82.00 is not moved to April, which stays the one month owing.
TEST_F(TaxYearTest, ContractFiguresWorkedOutByHand) {
    const TaxYear year = build_tax_year(2025);
    const struct {
        qint64 contract;
        // In cents, compared exactly. Received and uncollected add up to the rent due, as in
        // 488610 + 11390 = 500000; the duty stands apart.
        qint64 rent_due, duty, received, uncollected;
        // In euros, unlike the cents above: the monthly rent at the start and at the end of the
        // span.
        double rent_first, rent_last;
        QStringList owing;
    } expected[] = {
        // April: 400 of 518 paid, its rent part 400 × 500 / 518 = 386.10; May's 600 counts 518.
        {lease_a, 500000, 18000, 488610, 11390, 500.0, 500.0, {"04/2025"}},
        {lease_old,
         200000,
         0,
         0,
         200000,
         400.0,
         400.0,
         {"01/2025", "02/2025", "03/2025", "04/2025", "05/2025"}},
        // 600 × 2 + 618 × 2 after the 3 % increase of November.
        {lease_new, 243600, 0, 60000, 183600, 600.0, 618.0, {"10/2025", "11/2025", "12/2025"}},
    };
    for (const auto& c : expected) {
        const TaxYearRow& row = row_of(year, c.contract);
        EXPECT_EQ(row.rent_due_cents, c.rent_due) << c.contract;
        EXPECT_EQ(row.duty_cents, c.duty) << c.contract;
        EXPECT_EQ(row.received_cents, c.received) << c.contract;
        EXPECT_EQ(row.uncollected_cents, c.uncollected) << c.contract;
        EXPECT_DOUBLE_EQ(row.rent_first, c.rent_first) << c.contract;
        EXPECT_DOUBLE_EQ(row.rent_last, c.rent_last) << c.contract;
        EXPECT_EQ(row.rent_changed(), c.rent_first != c.rent_last) << c.contract;
        EXPECT_EQ(row.owing_months, c.owing) << c.contract;
    }
    const TaxYearRow& company = row_of(year, lease_old);
    // This tenant has no full name, so the company name stands in its place.
    EXPECT_EQ(company.tenant, "Άλφα ΑΕ");
    EXPECT_EQ(company.tenant_tax_number, "998877665");
    EXPECT_EQ(company.category, TaxCategory::DetachedHouse);
    const TaxYearRow& apartment = row_of(year, lease_a);
    EXPECT_EQ(apartment.tenant, "Γιώργος Παπαδόπουλος");
    EXPECT_EQ(apartment.category, TaxCategory::Residential);
    // The area is optional, and it is read through the pointer form just below, so it must be
    // known to be there first.
    ASSERT_TRUE(apartment.area);
    EXPECT_DOUBLE_EQ(*apartment.area, 75.0);
    EXPECT_EQ(apartment.registry_code, "ΑΤΑΚ-111");
    EXPECT_EQ(tax_year_cell_text(row_of(year, lease_new), TaxMonthlyRent),
              format_money(600.0) + " → " + format_money(618.0));
    // The document keeps the two figures in two cells, from and to.
    const Document document = tax_year_document(year, QString(), QString());
    // The first table holds the contract rows. The "to" column stands directly after the one at
    // TaxMonthlyRent, hence the + 1.
    const DocumentTable& contracts = document.tables.at(0);
    EXPECT_EQ(contracts.columns.at(TaxMonthlyRent).heading, "Μηνιαίο μίσθωμα από");
    EXPECT_EQ(contracts.columns.at(TaxMonthlyRent + 1).heading, "Μηνιαίο μίσθωμα έως");
    // The document's rows are taken to be in the order of year.rows, so the position found here
    // serves for both. The search has no end check of its own; it relies on row_of having found
    // lease_new above.
    int index = 0;
    while (year.rows.at(index).contract_id != lease_new)
        ++index;
    EXPECT_EQ(contracts.rows.at(index).at(TaxMonthlyRent), Cell::money(600.0));
    EXPECT_EQ(contracts.rows.at(index).at(TaxMonthlyRent + 1), Cell::money(618.0));
}

// The three contracts add up to 5,000.00 + 2,000.00 + 2,436.00 = 9,436.00 due, 4,886.10 + 0 +
// 600.00 = 5,486.10 received and 113.90 + 2,000.00 + 1,836.00 = 3,949.90 uncollected.
TEST_F(TaxYearTest, TotalsAreTheSumsOfTheRowsAndExpensesOfOtherYearsAreLeftOut) {
    const TaxYear year = build_tax_year(2025);
    EXPECT_EQ(year.totals.rent_due_cents, 943600);
    EXPECT_EQ(year.totals.duty_cents, 18000);
    EXPECT_EQ(year.totals.received_cents, 548610);
    EXPECT_EQ(year.totals.uncollected_cents, 394990);
    EXPECT_EQ(year.totals.expenses_cents, 23050);
    // One for each contract row without a pre-filled amount. Such a row is unchecked, not
    // differing, so the next count stays 0.
    EXPECT_EQ(year.totals.unchecked, 3);
    EXPECT_EQ(year.totals.differing, 0);

    // Properties without expenses are listed too: only A1 has any, yet all four are here.
    ASSERT_EQ(year.properties.size(), 4);
    const TaxYearExpenses& first = year.properties[0];
    EXPECT_EQ(first.property_code, "A1");
    ASSERT_EQ(first.categories.size(), 2);
    EXPECT_EQ(first.categories[0].category, "Ασφάλιστρα");
    // The two insurance entries of 2025 are merged into one line: 120 + 80 = 200.00.
    EXPECT_EQ(first.categories[0].cents, 20000);
    EXPECT_EQ(first.categories[1].category, "Κοινόχρηστα");
    EXPECT_EQ(first.categories[1].cents, 3050);
    EXPECT_EQ(first.expenses_cents, 23050);
    EXPECT_EQ(first.received_cents, 488610);
    // The cash result counts the payments by their date: every one of A1's is dated
    // 01/01/2025, January 2026's rent among them (5.662,00 in all).
    EXPECT_EQ(first.paid_in_year_cents, 566200);
    EXPECT_EQ(first.cash_result_cents, 566200 - 23050);
    // B2 has one payment, 600.00 for September, and no expenses to take off.
    EXPECT_EQ(year.properties[1].cash_result_cents, 60000);
}

// The cash by payment date counts each payment dated in the year however its date is written,
// and none dated in another year.
TEST_F(TaxYearTest, CashByPaymentDateReadsEveryWayADateIsWritten) {
    // A new property, because the fixture's own payments are all dated 01/01/2025 and would be
    // mixed into the sum.
    const qint64 property = add_property("K1", "apartment");
    const qint64 tenant = add_tenant("Ελένη Σ.", "", "123456789");
    const qint64 contract = add_contract({property, tenant, "01/01/2025", "31/12/2025", 100.0});
    struct Dated {
        const char* date;
        // Each amount is double the one before, so no two choices of payments give the same sum
        // and a wrong total tells which dates were misread. The five that count make 1 + 2 + 4 + 8
        // + 16 = 31.00.
        double amount;
        bool in_2025;
    };
    const Dated payments[] = {
        {"05/03/2025", 1.0, true},   {"31/12/2025", 2.0, true},    {"2025-06-07", 4.0, true},
        {"08-09-2025", 8.0, true},   {" 10/10/2025 ", 16.0, true}, {"01/01/2026", 32.0, false},
        {"31/12/2024", 64.0, false}, {"2026-02-01", 128.0, false}, {"20/25/2024", 256.0, false},
    };
    qint64 expected = 0;
    {
        Connection connection = get_connection();
        for (const Dated& payment : payments) {
            // Inserted here and not through pay(), which has a fixed payment date. All nine are
            // for the rent month 03/2025, so the payment date is the only thing that can separate
            // them.
            connection.run("INSERT INTO payments (contract_id, payment_date, amount, "
                           "payment_month) VALUES (?, ?, ?, '03/2025')",
                           {contract, payment.date, payment.amount});
            if (payment.in_2025)
                expected += to_cents(payment.amount);
        }
    }
    const TaxYear year = build_tax_year(2025);
    // Looked up by id, so the test does not depend on where K1 falls among the properties.
    const auto found =
        std::find_if(year.properties.begin(), year.properties.end(),
                     [&](const TaxYearExpenses& p) { return p.property_id == property; });
    ASSERT_NE(found, year.properties.end());
    EXPECT_EQ(found->paid_in_year_cents, expected);
    EXPECT_EQ(found->cash_result_cents, expected);
}

// A contract whose dates cannot be read gets no row and no figures. It goes into a separate list
// with its text as typed, and the warning names both the property and that text so the user can
// find it.
TEST_F(TaxYearTest, UnreadableDatesAreListedNotLaidOut) {
    const TaxYear year = build_tax_year(2025);
    ASSERT_EQ(year.unreadable.size(), 1);
    EXPECT_EQ(year.unreadable[0].contract_id, lease_bad);
    EXPECT_EQ(year.unreadable[0].property_code, "D4");
    EXPECT_EQ(year.unreadable[0].start_text, "κάποτε");
    const QString warning = tax_year_warning(year);
    EXPECT_TRUE(warning.contains("D4")) << warning.toStdString();
    EXPECT_TRUE(warning.contains("κάποτε")) << warning.toStdString();
}

// With no lease in the year each property gets a single vacant row from 1 January to 31 December.
// D4's undated contract does not change that.
TEST_F(TaxYearTest, AYearBeforeAnyContractIsOneVacantRowPerProperty) {
    const TaxYear year = build_tax_year(2020);
    ASSERT_EQ(year.rows.size(), 4);
    for (const TaxYearRow& row : year.rows) {
        EXPECT_EQ(row.kind, TaxYearRow::Kind::Vacant);
        EXPECT_EQ(row.from, QDate(2020, 1, 1));
        EXPECT_EQ(row.to, QDate(2020, 12, 31));
        EXPECT_EQ(row.months, 12);
    }
    EXPECT_EQ(year.totals.rent_due_cents, 0);
    EXPECT_EQ(year.totals.expenses_cents, 0);
}

// Several types may share one category, as office and shop do, and a type that is not known falls
// into "Other use" instead of failing. The language is passed in, so these texts do not depend on
// the interface language.
TEST_F(TaxYearTest, CategoriesInTheFormsWordsInBothLanguages) {
    const struct {
        const char* type;
        const char* greek;
        const char* english;
    } cases[] = {
        {"apartment", "Κατοικία", "Residential"},
        {"house", "Μονοκατοικία", "Detached house"},
        {"office", "Επαγγελματική Στέγη", "Professional premises"},
        {"shop", "Επαγγελματική Στέγη", "Professional premises"},
        {"warehouse", "Αποθήκη", "Storage"},
        {"parking", "Θέση Στάθμευσης", "Parking space"},
        {"plot", "Οικόπεδο", "Land plot"},
        {"other", "Άλλη Χρήση", "Other use"},
        {"Διαμέρισμα", "Κατοικία", "Residential"}, // an older label
        {"κάτι άλλο", "Άλλη Χρήση", "Other use"},
    };
    for (const auto& c : cases) {
        const TaxCategory category = tax_category_of(QString::fromUtf8(c.type));
        EXPECT_EQ(tax_category_text(category, "el"), QString::fromUtf8(c.greek)) << c.type;
        EXPECT_EQ(tax_category_text(category, "en"), QString::fromUtf8(c.english)) << c.type;
    }
    // The property type keeps its own rendering.
    set_language("en");
    // The same Greek word has two English renderings: "House" as an interface text and
    // "Residential" as a category of the form. Sending category names through tr_text would give
    // the wrong one.
    EXPECT_EQ(tr_text("Κατοικία"), "House");
    set_language("el");
}

// The difference is the pre-filled amount less the rent due: 5,001.00 − 5,000.00 = 100 cents, and
// 1,998.99 − 2,000.00 = −101 cents. The limit for highlighting is strictly above one euro in
// either direction, so exactly 1.00 is counted but not highlighted.
TEST_F(TaxYearTest, PrefilledAmountsFlagDifferencesAboveOneEuro) {
    save_prefilled_amount(2025, lease_a, 5001.00);   // 1.00 off: counted, not highlighted
    save_prefilled_amount(2025, lease_old, 1998.99); // 1.01 off
    TaxYear year = build_tax_year(2025);
    EXPECT_FALSE(row_of(year, lease_a).differs());
    EXPECT_TRUE(row_of(year, lease_a).differs_at_all());
    EXPECT_EQ(*row_of(year, lease_a).difference_cents(), 100);
    EXPECT_TRUE(row_of(year, lease_old).differs());
    EXPECT_EQ(*row_of(year, lease_old).difference_cents(), -101);
    // Every difference of a cent or more is counted; only those above 1,00 € are highlighted.
    EXPECT_EQ(year.totals.differing, 2);
    // Only lease_new is still without an amount.
    EXPECT_EQ(year.totals.unchecked, 1);
    EXPECT_EQ(year.totals.prefilled_cents, 500100 + 199899);
    // Another year keeps its own amounts.
    EXPECT_EQ(build_tax_year(2026).totals.prefilled_cents, 0);

    // Set in the built year as a new build would count it.
    save_prefilled_amount(2025, lease_new, 2436.0);
    apply_prefilled(year, lease_new, 2436.0);
    EXPECT_EQ(year.totals.unchecked, 0);
    EXPECT_EQ(year.totals.differing, 2);
    save_prefilled_amount(2025, lease_old, std::nullopt);
    // Taking the amount away must undo all it had counted: lease_old is unchecked again, the
    // differing ones fall from 2 to 1, and the pre-filled total is 5,001.00 + 2,436.00. The saved
    // amounts and the year in memory are changed in step, so that a fresh build can be compared
    // with the adjusted one.
    apply_prefilled(year, lease_old, std::nullopt);
    const TaxYear rebuilt = build_tax_year(2025);
    EXPECT_EQ(rebuilt.totals.unchecked, year.totals.unchecked);
    EXPECT_EQ(rebuilt.totals.differing, 1); // lease_a's 1,00 €
    EXPECT_EQ(year.totals.differing, 1);
    EXPECT_EQ(rebuilt.totals.prefilled_cents, year.totals.prefilled_cents);

    // A negative amount is refused with an exception.
    EXPECT_THROW(save_prefilled_amount(2025, lease_a, -5.0), std::invalid_argument);
}

TEST_F(TaxYearTest, PrefilledAmountsSurviveARestartAndARestore) {
    save_prefilled_amount(2025, lease_a, 4990.0);
    // A restart: the database is opened and brought up to date again.
    reset_database_file();
    create_database();
    EXPECT_EQ(*row_of(build_tax_year(2025), lease_a).prefilled_cents, 499000);

    const QString backup = create_backup(m_data->file("backups"));
    // Both changes come after the backup, so the restore has to undo them: the changed amount
    // returns to 4,990.00 and the added one disappears.
    save_prefilled_amount(2025, lease_a, 1.0);
    save_prefilled_amount(2025, lease_new, 7.0);
    restore_backup(backup);
    const TaxYear restored = build_tax_year(2025);
    EXPECT_EQ(*row_of(restored, lease_a).prefilled_cents, 499000);
    EXPECT_FALSE(row_of(restored, lease_new).prefilled_cents);
}

// The amount saved before the backup is lost with its table, and that is expected. What matters is
// that the backup passes the check, restores, and leaves a database in which amounts can be saved
// again.
TEST_F(TaxYearTest, ABackupFromBeforeTheTableRestoresAndGainsIt) {
    save_prefilled_amount(2025, lease_a, 4990.0);
    const QString backup = create_backup(m_data->file("backups"));
    {
        // The same file as an older version of the program left it.
        Connection connection(backup);
        connection.exec("DROP TABLE tax_prefilled_amounts");
    }
    // An empty text means the check has nothing to report, so a missing table of amounts is no
    // reason to refuse a backup.
    EXPECT_EQ(check_backup_file(backup), QString());
    restore_backup(backup);
    const TaxYear restored = build_tax_year(2025);
    EXPECT_FALSE(row_of(restored, lease_a).prefilled_cents);
    // Saving and reading back shows that the table exists again; the missing amount above would
    // not prove it alone.
    save_prefilled_amount(2025, lease_a, 12.0);
    EXPECT_EQ(*row_of(build_tax_year(2025), lease_a).prefilled_cents, 1200);
}

// The contract is deleted with a plain statement and nothing else removes the amount, so it must
// go along with its contract. Counting the whole table is enough because this is the only amount
// saved.
TEST_F(TaxYearTest, DeletingAContractTakesItsPrefilledAmounts) {
    save_prefilled_amount(2025, lease_bad, 10.0);
    Connection connection = get_connection();
    connection.run("DELETE FROM contracts WHERE id = ?", {lease_bad});
    EXPECT_EQ(connection.scalar("SELECT COUNT(*) FROM tax_prefilled_amounts").toInt(), 0);
}

// --- Exports --------------------------------------------------------------------------------

class TaxYearExportTest : public TaxYearTest {
protected:
    void SetUp() override {
        TaxYearTest::SetUp();
        set_setting("owner_name", "Ελένη Ιδιοκτήτρια");
        set_setting("owner_tax_number", "111222333");
        // Gives the pre-filled column one known figure, 4,000.00, which is then also its total.
        save_prefilled_amount(2025, lease_a, 4000.0);
    }
    // Sets Greek again here, so that a test stopped halfway through its English round does not
    // pass English on to the next one.
    void TearDown() override {
        set_language("el");
        TaxYearTest::TearDown();
    }
    // Builds the year and the document anew on each call. The tests call it after set_language, so
    // that headings and words come out in the language under test.
    Document document() {
        return tax_year_document(build_tax_year(2025), get_setting("owner_name", QString()),
                                 get_setting("owner_tax_number", QString()));
    }
};

// The numbers of the workbook's rows that hold the text `label` (written in the cell, as a
// streamed sheet writes its texts), by column letter; `rows` receives how many rows hold it.
QMap<QString, double> numbers_of_row(const QString& sheet, const QString& label,
                                     int* rows = nullptr) {
    QMap<QString, double> numbers;
    // The shortest match keeps each result within one row; a longer one would run on to the last
    // closing tag. The dot does not match a line break, so a row is expected on a single line.
    static const QRegularExpression row_pattern("<row [^>]*>(.*?)</row>");
    // Captures the column letters, the type and the value, and steps over a formula in front of
    // the value. A text written inside the cell has no <v> directly after the opening tag, so it
    // does not match.
    static const QRegularExpression cell(
        "<c r=\"([A-Z]+)\\d+\"[^>]*?(?: t=\"(\\w+)\")?[^>]*>(?:<f>.*?</f>)?<v>([^<]*)</v></c>");
    int found = 0;
    for (auto matches = row_pattern.globalMatch(sheet); matches.hasNext();) {
        const QString row = matches.next().captured(1);
        // The label must fill the whole text element, so "Σύνολο" does not pick up the row of
        // "Σύνολο έτους".
        if (!row.contains(QString("<t>%1</t>").arg(label)))
            continue;
        // Numbers of all matching rows go into one map, a later row replacing the same column of
        // an earlier one. A caller that needs a single row has to check this count.
        ++found;
        for (auto cells = cell.globalMatch(row); cells.hasNext();) {
            const auto match = cells.next();
            if (match.captured(2) != "s")
                numbers.insert(match.captured(1), match.captured(3).toDouble());
        }
    }
    if (rows)
        *rows = found;
    return numbers;
}

TEST_F(TaxYearExportTest, WorkbookTotalsRowEqualsTheCards) {
    for (const char* language : {"el", "en"}) {
        set_language(language);
        const TaxYear year = build_tax_year(2025);
        const QString path = m_data->file(QString("tax_%1.xlsx").arg(language));
        write_document_workbook(document(), path);
        const QString sheet = zip_part(path, "xl/worksheets/sheet1.xml");
        // A text may be in the shared strings or in the sheet itself, so both are searched as one.
        const QString shared = zip_part(path, "xl/sharedStrings.xml") + sheet;
        ASSERT_FALSE(sheet.isEmpty());
        const bool english = qstrcmp(language, "en") == 0;
        EXPECT_TRUE(
            zip_part(path, "xl/workbook.xml")
                .contains(english ? "name=\"Tax year 2025\"" : "name=\"Φορολογικό έτος 2025\""));
        for (const char* text : {"Ελένη Ιδιοκτήτρια", "111222333", "Άλφα ΑΕ", "998877665"})
            EXPECT_TRUE(shared.contains(QString::fromUtf8(text))) << text;
        const QStringList words = english ? QStringList{"Tax year 2025", "VACANT", "Residential",
                                                        "Detached house", "Rent due"}
                                          : QStringList{"Φορολογικό έτος 2025", "ΚΕΝΟ", "Κατοικία",
                                                        "Μονοκατοικία", "Μίσθωμα έτους"};
        for (const QString& word : words)
            EXPECT_TRUE(shared.contains(word)) << language << " " << word.toStdString();

        // The totals row, once: the monthly rent from and to in K and L, rent due in M, duty
        // in N, received in O, uncollected in P, pre-filled in Q; the cards show the same
        // totals, and nothing is totalled under the difference (R).
        int totals_rows = 0;
        const QMap<QString, double> totals =
            numbers_of_row(sheet, tr_text(QStringLiteral("Σύνολο έτους")), &totals_rows);
        EXPECT_EQ(totals_rows, 1);
        // QMap gives its keys in sorted order, so this compares the exact set of filled columns: a
        // number under the monthly rents (K, L) or the difference (R) would fail it.
        EXPECT_EQ(totals.keys(), (QStringList{"M", "N", "O", "P", "Q"})) << sheet.toStdString();
        EXPECT_DOUBLE_EQ(totals.value("M"), year.totals.rent_due_cents / 100.0);
        EXPECT_DOUBLE_EQ(totals.value("N"), year.totals.duty_cents / 100.0);
        EXPECT_DOUBLE_EQ(totals.value("O"), year.totals.received_cents / 100.0);
        EXPECT_DOUBLE_EQ(totals.value("P"), year.totals.uncollected_cents / 100.0);
        EXPECT_DOUBLE_EQ(totals.value("Q"), 4000.0);
        // The figures worked out by hand, beside the comparison with the built year: without them
        // an error in the year itself would appear on both sides and pass.
        EXPECT_DOUBLE_EQ(totals.value("M"), 9436.0);
        EXPECT_DOUBLE_EQ(totals.value("O"), 5486.10);
        // The expenses table's own totals row holds the expenses card.
        const QMap<QString, double> expenses =
            numbers_of_row(sheet, tr_text(QStringLiteral("Σύνολο")));
        // Looks for the amount in any column of the row, so the test does not fix where the
        // expenses table puts its total.
        EXPECT_TRUE(expenses.values().contains(230.50)) << sheet.toStdString();
    }
}

TEST_F(TaxYearExportTest, PdfTextCarriesTheYearTheOwnerAndTheRows) {
    for (const char* language : {"el", "en"}) {
        set_language(language);
        const QString path = m_data->file(QString("tax_%1.pdf").arg(language));
        write_document_pdf(document(), path);
        ASSERT_GT(QFileInfo(path).size(), 0);
        // Without pdftotext the test is skipped, not failed, but only after the PDF was written
        // and found not empty. The skip leaves the whole test, so the other language is not tried
        // either.
        if (const QString why = testing_support::missing_tool("pdftotext"); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // The "-" sends the text to standard output, and the encoding is the one run() decodes.
        const QString text = run("pdftotext", {"-enc", "UTF-8", path, "-"});
        ASSERT_FALSE(text.isEmpty());
        const bool english = qstrcmp(language, "en") == 0;
        // Expected in both languages, since names, numbers and amounts are not translated. Only
        // the tenant's first name is searched for, so a line break before the surname does no
        // harm.
        QStringList expected = {
            "2025",    "Ελένη Ιδιοκτήτρια",  "111222333",           "Γιώργος",
            "Άλφα ΑΕ", format_money(9436.0), format_money(5486.10), format_money(3949.90),
            "κάποτε"};
        expected << (english ? QStringList{"Tax year", "VACANT", "Residential", "Cash result"}
                             : QStringList{"Φορολογικό έτος", "ΚΕΝΟ", "Κατοικία",
                                           "Ταμειακό αποτέλεσμα"});
        for (const QString& piece : expected)
            EXPECT_TRUE(text.contains(piece)) << language << " " << piece.toStdString();
    }
}

// The name is made in the language set at the time of the call, and the extension is used as
// given.
TEST_F(TaxYearExportTest, FileNamesInTheInterfaceLanguage) {
    set_language("en");
    EXPECT_EQ(tax_year_file_name(2025, "pdf"), "Tax year 2025.pdf");
    set_language("el");
    EXPECT_EQ(tax_year_file_name(2025, "xlsx"), "Φορολογικό έτος 2025.xlsx");
}

} // namespace

int main(int argc, char** argv) {
    // The PDF writer needs a running application for its fonts.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The application object is still alive while the tests run, and their result becomes the exit
    // code.
    return RUN_ALL_TESTS();
}
