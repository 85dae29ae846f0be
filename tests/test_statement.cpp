// The tenant statement on hand-computed leases: split and overpaid months with the running
// balance, payments that match no month, the end-of-lease settlement against the deposit, the
// arrears of ended leases on the reminders, and the statement's PDF and workbook read back.

#include "support/temp_data.h"
#include "support/tools.h"
#include "support/zip_part.h"

#include "base/clock.h"
#include "base/i18n.h"
#include "core/oversight/reminders_data.h"
#include "core/documents/report_export.h"
#include "core/oversight/statement.h"
#include "core/oversight/statement_export.h"
#include "core/documents/document_files.h"
#include "database/db.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace core;
using testing_support::DatabaseTest;

namespace {

// Builds small leases and payments in a test database, fixes the current day, and compares the
// statement computed from them with sums worked out by hand. The order matters: the day is set
// before a statement or the reminders are built, because it decides which months are due and
// whether a lease has ended. The later tests write a statement to PDF and workbook and read the
// files back with outside tools or from the zip parts. Rents and payments are entered in euros,
// while the statement's balances and totals are compared in whole cents.
void set_today(int day, int month, int year) {
    set_now(QDateTime(QDate(year, month, day), QTime(10, 0)));
}

// Binds the values to the question marks in order. The id is read from the connection that ran the
// statement and is meaningful after an insert only.
qint64 run(const QString& sql, std::initializer_list<QVariant> values = {}) {
    Connection connection = get_connection();
    connection.run(sql, values);
    return connection.last_insert_id();
}

// The tests name just the fields that matter to them. Designated initializers must follow the
// order of declaration, so moving a field here breaks the callers that set it. Dates are
// day/month/year text, as the tables store them.
struct Lease {
    QString start;
    QString end;
    double rent = 500.0;
    QString increase_type = "none";
    double increase_value = 0.0;
    // Stored as 0 or 1; the rate itself is fixed at 3.6 in add_lease, so a rent of 500 carries a
    // duty of 18.
    int duty_enabled = 0;
    double deposit_months = 0.0;
    double deposit_paid = 0.0;
    // Tenant and property are looked up by these values, so leases that keep the defaults belong
    // to the same tenant and the same property.
    QString tenant = "Ελένη Κωνσταντίνου";
    QString property = "A1";
};

// Reuses the property with this code and the tenant with this name, or inserts them, and then adds
// the contract that joins the two. A test that needs separate tenants or properties must therefore
// give them different names or codes.
qint64 add_lease(const Lease& lease) {
    Connection connection = get_connection();
    QVariant property =
        connection.scalar("SELECT id FROM properties WHERE code = ?", {lease.property});
    if (property.isNull()) {
        connection.run("INSERT INTO properties (code, property_type, address, status) "
                       "VALUES (?, 'apartment', ?, 'rented')",
                       {lease.property, "Ερμού " + lease.property});
        // The id has to be taken before the next insert on this connection replaces it.
        property = connection.last_insert_id();
    }
    QVariant tenant =
        connection.scalar("SELECT id FROM tenants WHERE full_name = ?", {lease.tenant});
    if (tenant.isNull()) {
        connection.run("INSERT INTO tenants (full_name, tax_number, phone, email) "
                       "VALUES (?, '123456789', '2101234567', 'eleni@example.gr')",
                       {lease.tenant});
        tenant = connection.last_insert_id();
    }
    // The increase interval of 12 months and the duty rate are the same for every test lease;
    // whether they have an effect depends on increase_type and duty_enabled.
    connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                   "monthly_rent, increase_type, increase_value, increase_frequency_months, "
                   "digital_duty_enabled, digital_duty_rate, deposit_months, deposit_paid) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, 12, ?, 3.6, ?, ?)",
                   {property, tenant, lease.start, lease.end, lease.rent, lease.increase_type,
                    lease.increase_value, lease.duty_enabled, lease.deposit_months,
                    lease.deposit_paid});
    return connection.last_insert_id();
}

// The month is stored exactly as given, malformed text included, and a null QVariant leaves the
// payment without a month. The default date suits tests where only the payment month matters,
// since a payment is counted under its month and not under its date.
qint64 pay(qint64 contract_id, const QVariant& month, double amount,
           const QString& date = "05/01/2025", const QString& method = "cash",
           const QString& reference = QString()) {
    return run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
               "payment_method, reference_number) VALUES (?, ?, ?, ?, ?, ?)",
               {contract_id, date, amount, month, method, reference});
}

// Turns payments into short texts such as "06/2025=500", so that month, amount and order are
// compared in one step. A payment without a month becomes "=5".
QStringList texts(const std::vector<StatementPayment>& payments) {
    QStringList list;
    for (const StatementPayment& payment : payments)
        list << payment.month_text + "=" + QString::number(payment.amount);
    return list;
}

class StatementTest : public DatabaseTest {
protected:
    // The fixed day is global, so it is released after each test and cannot carry over into the
    // next one.
    void TearDown() override { clear_now(); }
};

// 500 a month from 15/01/2025, seen on 20/04/2025: January paid in two parts (entered out of
// date order), February overpaid by 50, March 200 of 500, April nothing; June paid in
// advance; a payment under "13/2025", one under the month after the end, an older one-digit
// "3/2025" and one without a month are unmatched. Due 2000; on the months 1250; in advance
// 500; unmatched 195; balance 2000 - 1945 = 55.
TEST_F(StatementTest, SplitAndOverpaidMonthsWithRunningBalanceAndUnmatchedPayments) {
    set_today(20, 4, 2025);
    // The lease starts in mid-January, yet January is expected at the full 500, as is April, seen
    // on its 20th day: 4 x 500 = 2000.
    const qint64 id = add_lease({.start = "15/01/2025", .end = "31/12/2025"});
    pay(id, "01/2025", 200.0, "10/01/2025", "bank_transfer", "ΤΡ-2");
    pay(id, "01/2025", 300.0, "05/01/2025", "cash");
    pay(id, "02/2025", 550.0, "03/02/2025");
    pay(id, "03/2025", 200.0, "04/03/2025");
    pay(id, "06/2025", 500.0, "18/04/2025");
    // "13/2025" names no month, "01/2026" comes after the lease ends in December 2025, "3/2025"
    // lacks the leading zero, and the last payment has no month at all. None of them may lower a
    // month's balance, but their sum of 195 still counts in the final balance.
    pay(id, "13/2025", 100.0);
    pay(id, "01/2026", 80.0);
    pay(id, "3/2025", 10.0);
    pay(id, QVariant(), 5.0);

    const ContractStatement statement = build_statement(id);
    EXPECT_EQ(statement.header.tenant_name, "Ελένη Κωνσταντίνου");
    EXPECT_EQ(statement.header.property_label(), "A1 - Ερμού A1");
    ASSERT_EQ(statement.months.size(), 4u);
    // Paid is in euros, the two balances in cents, and a positive balance is owed by the tenant.
    // The running figure adds up the month balances: 0, then -5000, then -5000 + 30000 = 25000,
    // then 25000 + 50000 = 75000.
    const struct {
        const char* month;
        double paid;
        qint64 balance;
        qint64 running;
    } expected[] = {{"01/2025", 500.0, 0, 0},
                    {"02/2025", 550.0, -5000, -5000},
                    {"03/2025", 200.0, 30000, 25000},
                    {"04/2025", 0.0, 50000, 75000}};
    for (size_t i = 0; i < 4; ++i) {
        const StatementMonth& month = statement.months[i];
        EXPECT_EQ(month.month_text, expected[i].month);
        EXPECT_EQ(month.charge.total, 500.0);
        EXPECT_EQ(month.paid, expected[i].paid) << expected[i].month;
        EXPECT_EQ(month.balance_cents, expected[i].balance) << expected[i].month;
        EXPECT_EQ(month.running_cents, expected[i].running) << expected[i].month;
    }
    // Each payment on its own line, oldest date first.
    ASSERT_EQ(statement.months[0].payments.size(), 2u);
    // The 300 was entered second but is dated 05/01, five days before the 200, so it must come
    // first.
    EXPECT_EQ(statement.months[0].payments[0].amount, 300.0);
    EXPECT_EQ(statement.months[0].payments[1].reference, "ΤΡ-2");
    EXPECT_EQ(statement.months[0].payments[1].method, "bank_transfer");

    // June lies inside the lease but after the current month, which makes its payment an advance
    // rather than an unmatched one.
    EXPECT_EQ(texts(statement.advance), QStringList{"06/2025=500"});
    // These four share the default date and are expected in the order they were entered.
    EXPECT_EQ(texts(statement.unmatched),
              (QStringList{"13/2025=100", "01/2026=80", "3/2025=10", "=5"}));
    EXPECT_EQ(statement.due_cents, 200000);
    EXPECT_EQ(statement.paid_months_cents, 125000);
    EXPECT_EQ(statement.advance_cents, 50000);
    EXPECT_EQ(statement.unmatched_cents, 19500);
    // The last running balance of 750 leaves out the advance and the unmatched payments; taking
    // off 500 and 195 gives the 55 here.
    EXPECT_EQ(statement.balance_cents, 5500);
    // The lease is still running and no settlement day was passed.
    EXPECT_FALSE(statement.settlement.has_value());
}

// Cents decide: 300.10 + 217.90 settles 518.00 exactly; a stored 0.1 + 0.2 pair settles 0.30.
TEST_F(StatementTest, PaidVersusDueInWholeCents) {
    set_today(10, 2, 2025);
    // With the duty on, each month is 500 + 3.6% = 518.00, and on 10 February two months are due.
    const qint64 id =
        add_lease({.start = "01/01/2025", .end = "31/12/2025", .rent = 500.0, .duty_enabled = 1});
    pay(id, "01/2025", 300.10);
    pay(id, "01/2025", 217.90);
    pay(id, "02/2025", 517.70);
    // As doubles, 0.1 + 0.2 is slightly more than 0.3. In cents the month adds up exactly: 51770 +
    // 10 + 20 = 51800.
    pay(id, "02/2025", 0.1);
    pay(id, "02/2025", 0.2);
    const ContractStatement statement = build_statement(id);
    ASSERT_EQ(statement.months.size(), 2u);
    EXPECT_EQ(statement.months[0].charge.digital_duty, 18.0);
    EXPECT_EQ(statement.months[0].balance_cents, 0);
    EXPECT_EQ(statement.months[1].balance_cents, 0);
    EXPECT_EQ(statement.balance_cents, 0);
}

// 400 a month, January to June 2024, deposit 800 held; seen in 2025 the lease has ended and
// is settled at its end. Five months paid: arrears 400, deposit to return 400. Two paid:
// arrears 1600, 800 still owed after the deposit.
TEST_F(StatementTest, EndedLeaseSettledAgainstTheDeposit) {
    set_today(15, 3, 2025);
    // The sums are in cents. Six months at 400 make 2400; after five payments 400 is open and half
    // of the deposit goes back, after two payments 1600 is open and the deposit covers only 800 of
    // it. One of to_return and still_owed is zero in both cases.
    const struct {
        int months_paid;
        qint64 arrears;
        qint64 to_return;
        qint64 still_owed;
        QStringList owing;
    } cases[] = {
        {5, 40000, 40000, 0, {"06/2024"}},
        {2, 160000, 0, 80000, {"03/2024", "04/2024", "05/2024", "06/2024"}},
    };
    // The number is raised where the tenant's name is set and reused for the property, which is
    // initialized after it: the first pass gives tenant 1 and B1, the second tenant 2 and B2. Each
    // case thus has its own tenant and property.
    int tenant = 0;
    for (const auto& c : cases) {
        const qint64 id = add_lease({.start = "01/01/2024",
                                     .end = "30/06/2024",
                                     .rent = 400.0,
                                     .deposit_months = 2.0,
                                     .deposit_paid = 800.0,
                                     .tenant = QString("Μισθωτής %1").arg(++tenant),
                                     .property = QString("B%1").arg(tenant)});
        // The month is padded to two digits, giving "01/2024". Without the zero the payment would
        // be unmatched, as "3/2025" is in the first test.
        for (int month = 1; month <= c.months_paid; ++month)
            pay(id, QString("%1/2024").arg(month, 2, 10, QChar('0')), 400.0);
        const ContractStatement statement = build_statement(id);
        EXPECT_EQ(statement.months.size(), 6u);
        EXPECT_EQ(statement.header.deposit_paid, 800.0);
        // The settlement is optional, so its presence is asserted before it is dereferenced.
        ASSERT_TRUE(statement.settlement.has_value());
        const Settlement& settlement = *statement.settlement;
        EXPECT_TRUE(settlement.ended);
        // An ended lease is settled on its last day, not on the current day in 2025.
        EXPECT_EQ(settlement.date, QDate(2024, 6, 30));
        EXPECT_EQ(settlement.arrears_cents, c.arrears) << c.months_paid;
        EXPECT_EQ(settlement.deposit_held_cents, 80000);
        EXPECT_EQ(settlement.to_return_cents, c.to_return) << c.months_paid;
        EXPECT_EQ(settlement.still_owed_cents, c.still_owed) << c.months_paid;
        QStringList owing;
        // owing_months holds positions in the months list, not month numbers, so they are turned
        // back into month texts before comparing.
        for (int index : settlement.owing_months)
            owing << statement.months[size_t(index)].month_text;
        EXPECT_EQ(owing, c.owing);
    }
}

// A lease running to 2027 settled on 15/04/2025, seen in June: January to April are listed,
// the May payment counts as paid in advance, arrears 600 against a deposit of 1200 held.
TEST_F(StatementTest, RunningLeaseSettledAtAChosenDay) {
    set_today(10, 6, 2025);
    const qint64 id = add_lease({.start = "01/01/2025",
                                 .end = "31/12/2027",
                                 .rent = 600.0,
                                 .deposit_months = 2.0,
                                 .deposit_paid = 1200.0});
    pay(id, "01/2025", 600.0);
    pay(id, "02/2025", 600.0);
    // May is already past on the current day, but it lies after the chosen settlement day, and
    // that day decides.
    pay(id, "05/2025", 600.0);
    const ContractStatement statement = build_statement(id, QDate(2025, 4, 15));
    ASSERT_EQ(statement.months.size(), 4u);
    EXPECT_EQ(statement.months.back().month_text, "04/2025");
    EXPECT_EQ(texts(statement.advance), QStringList{"05/2025=600"});
    EXPECT_EQ(statement.due_cents, 240000);
    // Four months at 600 make 2400. The two paid months take off 1200 and the May advance another
    // 600, which leaves 600.
    EXPECT_EQ(statement.balance_cents, 60000);
    ASSERT_TRUE(statement.settlement.has_value());
    EXPECT_FALSE(statement.settlement->ended);
    EXPECT_EQ(statement.settlement->date, QDate(2025, 4, 15));
    EXPECT_EQ(statement.settlement->arrears_cents, 60000);
    EXPECT_EQ(statement.settlement->deposit_held_cents, 120000);
    EXPECT_EQ(statement.settlement->to_return_cents, 60000);
    EXPECT_EQ(statement.settlement->still_owed_cents, 0);
    // Positions 2 and 3 are March and April. Both stay listed as owing although the May advance
    // covers half of their 1200, because the advance lowers the total and not a single month.
    EXPECT_EQ(statement.settlement->owing_months, (std::vector<int>{2, 3}));

    // Without a chosen day the running lease has no settlement and lists up to June.
    const ContractStatement today = build_statement(id);
    // Seen on 10 June, the same lease lists January to June; the chosen day affected only the
    // statement it was passed to.
    EXPECT_EQ(today.months.size(), 6u);
    EXPECT_FALSE(today.settlement.has_value());
}

// Agreed yearly amounts 500 (2024) and 550 (2025) with the duty at 3.6%: 518.00 and 569.80 a
// month; seen on 15/02/2025 the fourteen months owe 12 x 518 + 2 x 569.80 = 7355.60.
TEST_F(StatementTest, AgreedYearlyAmountsContract) {
    set_today(15, 2, 2025);
    const qint64 id = add_lease({.start = "01/01/2024",
                                 .end = "31/12/2025",
                                 .rent = 500.0,
                                 .increase_type = "fixed_schedule",
                                 .duty_enabled = 1});
    // With a fixed schedule the rent comes from these period rows, one for each year. The contract
    // id is bound twice, once for each row.
    run("INSERT INTO contract_rent_periods (contract_id, period_number, start_date, end_date, "
        "monthly_rent) VALUES (?, 1, '01/01/2024', '31/12/2024', 500), "
        "(?, 2, '01/01/2025', '31/12/2025', 550)",
        {id, id});
    const ContractStatement statement = build_statement(id);
    ASSERT_EQ(statement.months.size(), 14u);
    // Position 11 is December 2024, the last month of the first period, and position 12 is January
    // 2025, where the rent becomes 550 and the duty 550 x 3.6% = 19.80.
    EXPECT_EQ(statement.months[11].charge.total, 518.0);
    EXPECT_EQ(statement.months[12].charge.rent, 550.0);
    EXPECT_EQ(statement.months[12].charge.digital_duty, 19.8);
    EXPECT_EQ(statement.months[12].charge.total, 569.8);
    EXPECT_EQ(statement.due_cents, 735560);
    // Nothing was paid, so the last running balance equals the whole amount due.
    EXPECT_EQ(statement.months.back().running_cents, 735560);
    // The header gives the rent in force on the current day, without the duty.
    EXPECT_EQ(statement.header.current_rent, 550.0);
}

// 500 from 15/03/2024 with 3% a year from March 2025: 12 x 500 + 12 x 515 + 2 x 530.45 by
// April 2026 = 13240.90.
TEST_F(StatementTest, PercentageIncreaseContract) {
    // March 2024 to April 2026 is 26 months. April counts although the 10th comes before the
    // lease's monthly day, the 15th.
    set_today(10, 4, 2026);
    const qint64 id = add_lease({.start = "15/03/2024",
                                 .end = "14/03/2027",
                                 .rent = 500.0,
                                 .increase_type = "percentage",
                                 .increase_value = 3.0});
    const ContractStatement statement = build_statement(id);
    ASSERT_EQ(statement.months.size(), 26u);
    EXPECT_EQ(statement.months[11].charge.rent, 500.0);
    // The increase applies to the whole of March, not from the 15th, and it compounds: 500 x 1.03
    // = 515, then 515 x 1.03 = 530.45 at position 24, March 2026.
    EXPECT_EQ(statement.months[12].charge.rent, 515.0);
    EXPECT_EQ(statement.months[24].charge.rent, 530.45);
    EXPECT_EQ(statement.due_cents, 1324090);
    EXPECT_EQ(statement.header.current_rent, 530.45);
}

// No contract has been added, so the id cannot exist; an exception is expected rather than an
// empty statement.
TEST_F(StatementTest, MissingContractIsRefused) {
    EXPECT_THROW(build_statement(999), StatementError);
}

// The leases are added oldest first, so the expected list is the reverse of their entry. The
// choices follow the tenant across properties, A1 and C here, and leave out the other tenant's
// lease on D.
TEST_F(StatementTest, TenantChoicesNewestFirst) {
    const qint64 old_lease = add_lease({.start = "01/01/2020", .end = "31/12/2021"});
    const qint64 renewal = add_lease({.start = "01/01/2022", .end = "31/12/2024"});
    const qint64 newest = add_lease({.start = "01/01/2025", .end = "31/12/2027", .property = "C"});
    add_lease({.start = "01/01/2025", .end = "31/12/2027", .tenant = "Άλλος", .property = "D"});
    Connection connection = get_connection();
    // add_lease returns only the contract's id, so the tenant's id is read back from one of the
    // contracts.
    const QVariant tenant_id =
        connection.scalar("SELECT tenant_id FROM contracts WHERE id = ?", {renewal});
    std::vector<qint64> ids;
    for (const StatementChoice& choice : tenant_statement_choices(tenant_id.toLongLong()))
        ids.push_back(choice.contract_id);
    EXPECT_EQ(ids, (std::vector<qint64>{newest, renewal, old_lease}));
    // The label joins the contract's id, the property code and the two dates, with a dash between
    // the dates.
    EXPECT_EQ(contract_statement_choice(newest)->label,
              QString("#%1 · C · 01/01/2025 – 31/12/2027").arg(newest));
}

// The reminders list ended leases with arrears, newest end first, with the net after the
// deposit held; a paid-up ended lease and a running one are not listed.
TEST_F(StatementTest, RemindersListEndedLeasesWithArrears) {
    set_today(15, 3, 2025);
    // Five of six months are paid, so 400 is open. With 800 held the net is 400 - 800 = -400; a
    // negative net means that part of the deposit goes back.
    const qint64 covered = add_lease({.start = "01/01/2024",
                                      .end = "30/06/2024",
                                      .rent = 400.0,
                                      .deposit_months = 2.0,
                                      .deposit_paid = 800.0,
                                      .tenant = "Α",
                                      .property = "P1"});
    for (int month = 1; month <= 5; ++month)
        pay(covered, QString("%1/2024").arg(month, 2, 10, QChar('0')), 400.0);
    // March to August is six months with two paid, so 1600 is open and 800 remains after the
    // deposit. It ended two months after the lease above and must come before it.
    const qint64 short_of = add_lease({.start = "01/03/2024",
                                       .end = "31/08/2024",
                                       .rent = 400.0,
                                       .deposit_months = 2.0,
                                       .deposit_paid = 800.0,
                                       .tenant = "Β",
                                       .property = "P2"});
    pay(short_of, "03/2024", 400.0);
    pay(short_of, "04/2024", 400.0);
    const qint64 paid_up = add_lease({.start = "01/01/2024",
                                      .end = "31/01/2024",
                                      .rent = 400.0,
                                      .tenant = "Γ",
                                      .property = "P3"});
    pay(paid_up, "01/2024", 400.0);
    // This lease has unpaid months as well, but it is still running and so does not belong among
    // the ended ones.
    add_lease({.start = "01/01/2025", .end = "31/12/2026", .tenant = "Δ", .property = "P4"});

    const reminders::RemindersData data = reminders::load_data();
    ASSERT_EQ(data.ended_items.size(), 2u);
    EXPECT_EQ(data.ended_items[0].contract_id, short_of);
    EXPECT_EQ(data.ended_items[0].end, QDate(2024, 8, 31));
    // The reminders carry euros, while the statement compared at the end of this test carries
    // cents.
    EXPECT_EQ(data.ended_items[0].arrears, 1600.0);
    EXPECT_EQ(data.ended_items[0].deposit_held, 800.0);
    EXPECT_EQ(data.ended_items[0].net, 800.0);
    EXPECT_EQ(data.ended_items[1].contract_id, covered);
    EXPECT_EQ(data.ended_items[1].arrears, 400.0);
    EXPECT_EQ(data.ended_items[1].net, -400.0);
    // The total adds the arrears before any deposit is taken off: 1600 + 400 = 2000.
    EXPECT_EQ(data.ended_total, 2000.0);
    // The same arrears as the statement settles.
    EXPECT_EQ(build_statement(short_of).settlement->arrears_cents, 160000);
}

// --- Files -------------------------------------------------------------------------------

QString run_tool(const QString& program, const QStringList& arguments) {
    // A tool that fails, or has not finished after 60 seconds, gives an empty string, so the text
    // checks of the callers fail instead of waiting on.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class StatementFileTest : public StatementTest {
protected:
    // Six months at 400 make 2400; two are paid and 25 is unmatched, which leaves 1575 in arrears
    // and 1575 - 800 = 775 after the deposit. The file tests look for these sums and for the
    // reference on the first payment.
    ContractStatement ended_statement() {
        set_today(15, 3, 2025);
        const qint64 id = add_lease({.start = "01/01/2024",
                                     .end = "30/06/2024",
                                     .rent = 400.0,
                                     .deposit_months = 2.0,
                                     .deposit_paid = 800.0});
        pay(id, "01/2024", 400.0, "03/01/2024", "bank_transfer", "ΑΝΑΦ-77");
        pay(id, "02/2024", 400.0, "02/02/2024");
        pay(id, "13/2024", 25.0);
        return build_statement(id);
    }
};

TEST_F(StatementFileTest, PdfReadsBackTenantTotalsAndSettlementInBothLanguages) {
    const ContractStatement statement = ended_statement();
    // Only the words change with the language; the amounts keep the form "2.400,00 €" in both.
    const struct {
        const char* language;
        const char* title;
        const char* due;
        const char* settlement;
        const char* page;
    } cases[] = {
        {"el", "Καρτέλα μισθωτή", "Σύνολο οφειλής: 2.400,00 €", "Οφειλή μετά την εγγύηση: 775,00 €",
         "Σελίδα 1"},
        {"en", "Tenant statement", "Total due: 2.400,00 €",
         "Still owed after the deposit: 775,00 €", "Page 1"},
    };
    for (const auto& c : cases) {
        // The language is set before statement_document is called, since the titles and labels are
        // made in the current language. The computed statement is shared by both passes.
        set_language(c.language);
        const QString path =
            QDir(m_data->path()).filePath(QString("Reports/statement_%1.pdf").arg(c.language));
        const PdfRecord record = write_document_pdf(statement_document(statement), path);
        EXPECT_GE(record.smallest_point_size, PDF_SMALLEST_POINT_SIZE);
        EXPECT_EQ(record.totals_rows, 1);
        // The skip comes after the file is written, so the checks on the record still run on a
        // machine without the tool.
        if (const QString why = testing_support::missing_tool("pdftotext"); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // The layout option keeps a label and its amount on one line, and the final dash sends the
        // text to standard output, where run_tool reads it.
        const QString text = run_tool("pdftotext", {"-enc", "UTF-8", "-layout", path, "-"});
        EXPECT_TRUE(text.contains(c.title)) << qPrintable(text);
        EXPECT_TRUE(text.contains("Ελένη Κωνσταντίνου"));
        EXPECT_TRUE(text.contains(c.due)) << qPrintable(text);
        EXPECT_TRUE(text.contains(c.settlement)) << qPrintable(text);
        EXPECT_TRUE(text.contains(c.page)) << qPrintable(text);
        EXPECT_TRUE(text.contains("ΑΝΑΦ-77"));
        // 842 by 595 points is A4 with the long side across.
        EXPECT_TRUE(run_tool("pdfinfo", {path}).contains("842 x 595 pts (A4)"));
    }
    set_language("el");
}

TEST_F(StatementFileTest, LongStatementRepeatsItsHeadingAndNumbersEveryPage) {
    set_today(15, 3, 2025);
    // Fifteen years give 180 monthly rows, all paid in full by the loop below, which is enough for
    // more than two pages.
    const qint64 id = add_lease({.start = "01/01/2010", .end = "31/12/2024", .rent = 300.0});
    for (int year = 2010; year <= 2024; ++year)
        for (int month = 1; month <= 12; ++month)
            pay(id, QString("%1/%2").arg(month, 2, 10, QChar('0')).arg(year), 300.0);
    const QString path = QDir(m_data->path()).filePath("long.pdf");
    write_document_pdf(statement_document(build_statement(id)), path);
    if (const QString why = testing_support::missing_tool("pdfinfo"); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString info = run_tool("pdfinfo", {path});
    // If the tool gives no page count, the captured text is empty and converts to 0, so the
    // assertion below fails before the loop could pass without checking a page.
    const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
    ASSERT_GT(pages, 2) << qPrintable(info);
    for (int page = 1; page <= pages; ++page) {
        // The first and last page options are the same number, so each page is read alone and a
        // heading on one page cannot stand in for another.
        const QString text = run_tool("pdftotext", {"-enc", "UTF-8", "-f", QString::number(page),
                                                    "-l", QString::number(page), path, "-"});
        // The table runs over every page but the last, which may hold only the totals.
        if (page < pages)
            EXPECT_TRUE(text.contains("Τρέχον υπόλοιπο")) << page;
        EXPECT_TRUE(text.contains(QString("Σελίδα %1").arg(page))) << page;
        if (page == pages)
            EXPECT_TRUE(text.contains("Επιστροφή εγγύησης: 0,00 €")) << qPrintable(text);
    }
}

TEST_F(StatementFileTest, WorkbookReadsBackNumbersAndLines) {
    const ContractStatement statement = ended_statement();
    const QString folder = QDir(m_data->path()).filePath("Reports");
    const QString path = QDir(folder).filePath("statement.xlsx");
    EXPECT_EQ(statement_file_title(statement), "Καρτέλα μισθωτή - Ελένη Κωνσταντίνου");
    write_document_workbook(statement_document(statement), path);

    // A workbook is a zip archive. Cell texts may stand in the shared strings or in the sheet
    // itself, so both parts are joined for the text checks.
    const QString sheet = zip_part(path, "xl/worksheets/sheet1.xml");
    const QString strings = zip_part(path, "xl/sharedStrings.xml") + sheet;
    EXPECT_TRUE(
        zip_part(path, "xl/workbook.xml").contains("name=\"Καρτέλα μισθωτή\""));
    EXPECT_TRUE(strings.contains("Ελένη Κωνσταντίνου")) << qPrintable(strings);
    EXPECT_TRUE(strings.contains("Σύνολο οφειλής: 2.400,00 €"));
    EXPECT_TRUE(strings.contains("Οφειλή μετά την εγγύηση: 775,00 €"));
    EXPECT_TRUE(strings.contains("Χωρίς αντιστοίχιση"));
    EXPECT_TRUE(strings.contains("ΑΝΑΦ-77"));
    // Amounts are numbers: the running balance of June, 2400 - 800 = 1600.
    EXPECT_TRUE(sheet.contains("<v>1600</v>")) << qPrintable(sheet);
    EXPECT_TRUE(sheet.contains("state=\"frozen\""));
}

TEST_F(StatementFileTest, FailureNamesTheFileAndTheReason) {
    const ContractStatement statement = ended_statement();
    // A plain file takes the name that the path below uses as a folder, so neither writer can
    // create its output there.
    QFile blocker(QDir(m_data->path()).filePath("not_a_folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = QDir(m_data->path()).filePath("not_a_folder/statement.pdf");
    try {
        write_document_pdf(statement_document(statement), path);
        // Reached only if the writer reports success; the test then fails instead of passing
        // without an error.
        FAIL() << "no failure";
    } catch (const ReportExportError& error) {
        EXPECT_TRUE(error.detail().contains("not_a_folder")) << error.detail().toStdString();
        // The detail must span at least two lines, which leaves room for the file and the reason.
        EXPECT_GE(error.detail().split('\n').size(), 2);
    }
    try {
        // The workbook has its own writer, so the same error type and a detail naming the path are
        // checked for it too.
        write_document_workbook(statement_document(statement),
                                QDir(m_data->path()).filePath("not_a_folder/statement.xlsx"));
        FAIL() << "no failure";
    } catch (const ReportExportError& error) {
        EXPECT_TRUE(error.detail().contains("not_a_folder"));
    }
}

} // namespace

// The PDF writer needs the GUI's font system (on the offscreen platform here).
int main(int argc, char** argv) {
    // The application object must exist before the first test writes a PDF and must stay alive
    // until the last one has run.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
