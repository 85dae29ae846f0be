// The figures of the dashboard and the reminders: which months are owed, how payments settle
// them in whole cents, the windows for expiries, deposits and increases, and the orderings.

#include "support/temp_data.h"

#include "base/clock.h"
#include "core/oversight/dashboard_data.h"
#include "base/paths.h"
#include "core/oversight/reminders_data.h"
#include "database/db.h"
#include "database/ledger.h"

#include <QDateTime>

using namespace core;
using testing_support::DatabaseTest;

namespace {

// The arguments run day, month, year like the date texts in the tests, while QDate takes them the
// other way round. The hour is fixed at 10:00, so a test's figures depend on the date it sets and
// not on the day it runs.
void set_today(int day, int month, int year) {
    set_now(QDateTime(QDate(year, month, day), QTime(10, 0)));
}

// Runs one statement and reads the new row's id from the same Connection that made the insert. The
// id means something only after an INSERT; the test that drops a table ignores it.
qint64 run(const QString& sql, std::initializer_list<QVariant> values = {}) {
    Connection connection = get_connection();
    connection.run(sql, values);
    return connection.last_insert_id();
}

// The address is built from the code, so a property "A1" is later expected under the label "A1 -
// Οδός A1". The default status is "available", which keeps a property out of the rented count
// unless a test asks for it.
qint64 add_property(const QString& code, const QString& status = "available") {
    return run("INSERT INTO properties (code, property_type, address, status) "
               "VALUES (?, 'apartment', ?, ?)",
               {code, "Οδός " + code, status});
}

// A null QString becomes SQL NULL, meaning a tenant without a company. An empty but non-null
// string would be stored as empty text.
qint64 add_tenant(const QString& name, const QString& company = QString()) {
    return run("INSERT INTO tenants (full_name, company_name) VALUES (?, ?)",
               {name, company.isNull() ? QVariant() : QVariant(company)});
}

// One contract row with defaults for a plain running lease: 500 a month, no increase and no
// deposit. Tests name just the fields that matter to them. Designated initializers must follow the
// declaration order, so moving a field here breaks the calls that name it together with its
// neighbours.
struct Contract {
    QString start = "01/01/2026";
    QString end = "31/12/2030";
    double rent = 500.0;
    QString increase_type = "none";
    double increase_value = 0.0;
    QVariant frequency = 12;
    // Left as an invalid QVariant, this is bound as NULL, the case in which the increase date has
    // to be worked out from the start of the lease.
    QVariant first_increase;
    double deposit_months = 0.0;
    double deposit_paid = 0.0;
    // The property code and the tenant name are lookup keys, not ids: two contracts with the same
    // value share one row. Tests that need separate properties give each contract its own code.
    QString property = "A1";
    QString tenant = "Νίκος Παππάς";
};

// Finds the property and the tenant by their texts and inserts whichever does not exist yet, then
// stores the contract against both ids. A property made on the way gets the default status, so
// adding a contract does not mark it rented.
qint64 add_contract(const Contract& c) {
    Connection connection = get_connection();
    QVariant property = connection.scalar("SELECT id FROM properties WHERE code = ?", {c.property});
    // A null scalar stands for "no such row". The variable is then reused for the new id, so the
    // insert below binds a valid key on either path.
    if (property.isNull())
        property = add_property(c.property);
    QVariant tenant = connection.scalar("SELECT id FROM tenants WHERE full_name = ?", {c.tenant});
    if (tenant.isNull())
        tenant = add_tenant(c.tenant);
    connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                   "monthly_rent, increase_type, increase_value, increase_frequency_months, "
                   "first_increase_date, deposit_months, deposit_paid) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {property, tenant, c.start, c.end, c.rent, c.increase_type, c.increase_value,
                    c.frequency, c.first_increase, c.deposit_months, c.deposit_paid});
    return connection.last_insert_id();
}

// The payment date is the same for each row, so a figure that tells months apart can do so only by
// the payment month. A null month is stored as NULL, a payment that belongs to no month.
void pay(qint64 contract_id, const QString& month, double amount) {
    run("INSERT INTO payments (contract_id, payment_date, amount, payment_month) "
        "VALUES (?, '01/01/2026', ?, ?)",
        {contract_id, amount, month.isNull() ? QVariant() : QVariant(month)});
}

// Keeps the order of the list, so comparing the result checks the sorting as well as which months
// are owed.
QStringList overdue_months(const DashboardData& data) {
    QStringList months;
    for (const OverdueItem& item : data.overdue_items)
        months << item.month_text;
    return months;
}

using DashboardTest = DatabaseTest;

TEST_F(DashboardTest, EmptyDatabaseGivesZerosAndSixEmptyChartMonths) {
    set_today(15, 6, 2026);
    const DashboardData data = load_dashboard_data();
    EXPECT_TRUE(data.complete);
    EXPECT_EQ(data.total_properties, 0);
    EXPECT_EQ(data.rented_properties, 0);
    EXPECT_EQ(data.active_contracts, 0);
    EXPECT_EQ(data.expected_current_month, 0.0);
    EXPECT_EQ(data.outstanding_total, 0.0);
    // Nothing is expected this month, so a plain received / expected would divide zero by zero.
    // The rate has to come out as 0 instead of NaN.
    EXPECT_EQ(collection_rate(data), 0.0);
    EXPECT_TRUE(data.overdue_items.empty());
    EXPECT_TRUE(data.expiring_contracts.empty());
    EXPECT_TRUE(data.top_properties.empty());
    // The months in the interface language.
    EXPECT_EQ(data.monthly_chart_labels, QStringList({"Ιαν", "Φεβ", "Μάρ", "Απρ", "Μάι", "Ιούν"}));
    // The six months are present even without payments, each with a zero. An empty vector means
    // something else: it is what remains when the payments could not be read.
    EXPECT_EQ(data.monthly_chart_values, std::vector<double>(6, 0.0));
}

// The lease starts on 20 March and today is 20 June, so March, April, May and June are owed. March
// counts as a full month although the lease began late in it: 4 * 518 = 2072.
TEST_F(DashboardTest, ContractWithoutPaymentsOwesEveryMonthSinceItsStart) {
    set_today(20, 6, 2026);
    add_contract({.start = "20/03/2026", .rent = 518.0});
    const DashboardData data = load_dashboard_data();
    EXPECT_EQ(data.unpaid_count, 4);
    EXPECT_EQ(data.partial_count, 0);
    EXPECT_EQ(overdue_months(data), QStringList({"03/2026", "04/2026", "05/2026", "06/2026"}));
    EXPECT_DOUBLE_EQ(data.outstanding_total, 4 * 518.0);
    EXPECT_DOUBLE_EQ(data.expected_current_month, 518.0);
    EXPECT_EQ(data.received_current_month, 0.0);
    EXPECT_EQ(data.active_contracts, 1);
    EXPECT_EQ(data.overdue_items.front().property, "A1 - Οδός A1");
    EXPECT_EQ(data.overdue_items.front().tenant, "Νίκος Παππάς");
}

// Each month is settled on its own. March receives 1036 against 518 and the surplus 518 is not
// carried forward. April receives 300.10 + 217.90 = 518.00 and is closed. May keeps 518 - 300 =
// 218 and June 518 - 100 = 418, together 636.
TEST_F(DashboardTest, PaymentsSettleInWholeCentsAndNeverReachAnotherMonth) {
    set_today(20, 6, 2026);
    const qint64 id = add_contract({.start = "01/03/2026", .rent = 518.0});
    pay(id, "03/2026", 518.0);
    pay(id, "03/2026", 518.0); // paid twice over
    pay(id, "04/2026", 300.10);
    pay(id, "04/2026", 217.90); // settles in whole cents
    pay(id, "05/2026", 300.0);
    pay(id, "06/2026", 100.0);
    // The amount is exactly what June still lacks. If the two spellings were treated as one month,
    // June would vanish from the list and the received figure would be 518 instead of 100.
    pay(id, "6/2026", 418.0); // another spelling of the month is not June's money
    const DashboardData data = load_dashboard_data();
    // ASSERT rather than EXPECT, because the next lines index the list and must not run when it is
    // shorter than two.
    ASSERT_EQ(overdue_months(data), QStringList({"05/2026", "06/2026"}));
    EXPECT_DOUBLE_EQ(data.overdue_items[0].balance, 218.0);
    EXPECT_DOUBLE_EQ(data.overdue_items[1].balance, 418.0);
    EXPECT_DOUBLE_EQ(data.outstanding_total, 636.0);
    EXPECT_EQ(data.partial_count, 2);
    EXPECT_EQ(data.unpaid_count, 0);
    EXPECT_DOUBLE_EQ(data.expected_current_month, 518.0);
    EXPECT_DOUBLE_EQ(data.received_current_month, 100.0);
    EXPECT_NEAR(collection_rate(data), 100.0 / 518.0 * 100.0, 1e-9);
}

// Today is 1 July 2026. An end date is inclusive, so the lease ending today is still active and
// expires in 0 days, while the one that ended on 30 June is not active.
TEST_F(DashboardTest, EndDatesDecideActiveExpiringAndLastOwedMonth) {
    set_today(1, 7, 2026);
    const qint64 today_end = add_contract({.start = "01/05/2026", .end = "01/07/2026"});
    add_contract({.start = "01/05/2026", .end = "30/06/2026", .property = "B2"});
    add_contract({.start = "01/05/2026", .end = "31/07/2026", .property = "C3"}); // in 30 days
    add_contract({.start = "01/05/2026", .end = "01/08/2026", .property = "D4"}); // 31 days
    const DashboardData data = load_dashboard_data();
    EXPECT_EQ(data.active_contracts, 3);
    // The 30 day window includes its last day: 31 July is in and 1 August, at 31 days, is out. The
    // list runs from the nearest end date to the furthest.
    ASSERT_EQ(data.expiring_contracts.size(), 2u);
    EXPECT_EQ(data.expiring_contracts[0].contract_id, today_end);
    EXPECT_EQ(data.expiring_contracts[1].property, "C3 - Οδός C3");
    // A lease that has ended keeps its debts. B2 owes May and June but not July, since its last
    // owed month is the one holding the end date.
    QStringList ended_months;
    for (const OverdueItem& item : data.overdue_items)
        if (item.property.startsWith("B2"))
            ended_months << item.month_text;
    EXPECT_EQ(ended_months, QStringList({"05/2026", "06/2026"}));
}

// Without a readable start there is no first month to count from, so "soon" adds to the active
// contracts but not to the debts. The ISO form is understood, so B2 owes May and June, and those
// are the two unpaid months.
TEST_F(DashboardTest, UnreadableStartIsActiveButOwesNothing) {
    set_today(15, 6, 2026);
    add_contract({.start = "soon"});
    add_contract({.start = "2026-05-01", .property = "B2"}); // read leniently
    const DashboardData data = load_dashboard_data();
    EXPECT_EQ(data.active_contracts, 2);
    EXPECT_EQ(overdue_months(data), QStringList({"05/2026", "06/2026"}));
    EXPECT_EQ(data.unpaid_count, 2);
}

TEST_F(DashboardTest, OccupancyCountsPropertyStatusesOnly) {
    set_today(15, 6, 2026);
    add_property("R1", "rented");
    add_property("R2", "rented");
    add_property("F1");
    // add_contract creates F2 as "available", so it raises the total to 4 and leaves the rented
    // count at 2.
    add_contract({.property = "F2"}); // a contract does not make a property rented
    const DashboardData data = load_dashboard_data();
    EXPECT_EQ(data.total_properties, 4);
    EXPECT_EQ(data.rented_properties, 2);
}

// Ids grow in the order a, b, c, d, so "newest" means the highest id. The balances are chosen so
// that each sorting key has to decide at least once.
TEST_F(DashboardTest, OverdueOrderIsMonthThenSmallestBalanceThenNewestContract) {
    set_today(15, 4, 2026);
    const qint64 a = add_contract({.start = "01/03/2026", .rent = 400.0, .property = "A"});
    const qint64 b = add_contract({.start = "01/04/2026", .rent = 300.0, .property = "B"});
    const qint64 c = add_contract({.start = "01/03/2026", .rent = 400.0, .property = "C"});
    const qint64 d = add_contract({.start = "01/03/2026", .rent = 500.0, .property = "D"});
    pay(d, "03/2026", 200.0); // 300 left in March, as contract b's April
    const DashboardData data = load_dashboard_data();
    std::vector<std::pair<QString, qint64>> order;
    for (const OverdueItem& item : data.overdue_items)
        order.emplace_back(item.month_text, item.contract_id);
    // In March d has 300 left and comes before the two with 400, where c beats a as the newer. In
    // April b has 300, c and a have 400 with c first again, and d comes last with its full 500.
    const std::vector<std::pair<QString, qint64>> expected = {
        {"03/2026", d}, {"03/2026", c}, {"03/2026", a}, {"04/2026", b},
        {"04/2026", c}, {"04/2026", a}, {"04/2026", d}};
    EXPECT_EQ(order, expected);
}

TEST_F(DashboardTest, KeepsTheFirstOverdueMonthsInListOrderAndCountsEveryOne) {
    set_today(15, 6, 2026);
    // Three contracts owing six months each: eighteen overdue months.
    const qint64 a = add_contract({.start = "01/01/2026", .rent = 300.0, .property = "A"});
    const qint64 b = add_contract({.start = "01/01/2026", .rent = 100.0, .property = "B"});
    const qint64 c = add_contract({.start = "01/01/2026", .rent = 100.0, .property = "C"});
    // Sorted by balance alone, this month would be near the top. The month comes first in the
    // order, so June falls behind the ten rows that are kept, and the partial count still has to
    // include it.
    pay(a, "06/2026", 250.0); // 50 left: June's smallest balance
    const DashboardData data = load_dashboard_data();
    // The counts and the total cover all eighteen months, not just the rows kept: 17 unpaid plus 1
    // partial, and 1500 + 50 + 1200 = 2750 outstanding.
    EXPECT_EQ(data.overdue_count, 18);
    EXPECT_EQ(data.unpaid_count, 17);
    EXPECT_EQ(data.partial_count, 1);
    EXPECT_DOUBLE_EQ(data.outstanding_total, 5 * 300.0 + 50.0 + 2 * 6 * 100.0);
    std::vector<std::pair<QString, qint64>> order;
    for (const OverdueItem& item : data.overdue_items)
        order.emplace_back(item.month_text, item.contract_id);
    const std::vector<std::pair<QString, qint64>> expected = {
        {"01/2026", c}, {"01/2026", b}, {"01/2026", a}, {"02/2026", c}, {"02/2026", b},
        {"02/2026", a}, {"03/2026", c}, {"03/2026", b}, {"03/2026", a}, {"04/2026", c}};
    EXPECT_EQ(order, expected);
    // The expected list above ends in the middle of April after ten entries, so changing
    // OVERDUE_ITEMS_KEPT means changing that list too.
    ASSERT_EQ(int(data.overdue_items.size()), OVERDUE_ITEMS_KEPT);
}

TEST_F(DashboardTest, ChartAndTopPropertiesCountEveryPayment) {
    set_today(15, 6, 2026);
    const qint64 old = add_contract({.start = "01/01/2025", .end = "31/12/2025"});
    const qint64 now = add_contract({.start = "01/01/2026", .property = "B"});
    // With A1 and B this makes six properties for five places. The four without payments tie at 0
    // and stay in the order they were added, so F is the one left out.
    for (const char* code : {"C", "D", "E", "F"})
        add_property(code);
    pay(old, "01/2026", 50.0); // late money of an ended contract still shows in January
    pay(old, QString(), 25.5); // no month: only the property's total
    pay(now, "06/2026", 300.0);
    pay(now, "06/2026", 200.25);
    pay(now, "12/2025", 999.0); // before the chart's six months
    const DashboardData data = load_dashboard_data();
    EXPECT_EQ(data.monthly_chart_labels, QStringList({"Ιαν", "Φεβ", "Μάρ", "Απρ", "Μάι", "Ιούν"}));
    // January holds the 50 of the ended contract and June 300 + 200.25. The payment without a
    // month and the one for 12/2025 have no bar here, yet both count in the property totals below.
    EXPECT_EQ(data.monthly_chart_values, std::vector<double>({50.0, 0.0, 0.0, 0.0, 0.0, 500.25}));
    ASSERT_EQ(data.top_properties.size(), 5u);
    EXPECT_EQ(data.top_properties[0].property, "B - Οδός B");
    // 300 + 200.25 + 999 = 1499.25: the ranking is over all time and is not limited to the months
    // of the chart. A1 gets 50 + 25.5 = 75.5 in the same way.
    EXPECT_DOUBLE_EQ(data.top_properties[0].amount, 1499.25);
    EXPECT_EQ(data.top_properties[1].property, "A1 - Οδός A1");
    EXPECT_DOUBLE_EQ(data.top_properties[1].amount, 75.5);
    EXPECT_EQ(data.top_properties[2].property, "C - Οδός C"); // no payments: shown with 0
    EXPECT_EQ(data.top_properties[4].property, "E - Οδός E");
    EXPECT_EQ(data.top_properties[4].amount, 0.0);
}

// paid_total adds up whatever the contract received: 100 + 50 + 25 = 175, including the other
// spelling and the payment without a month. paid matches the month text exactly and finds 100, and
// paid_all adds the other contract's 7. An id without payments gives 0.
TEST_F(DashboardTest, LedgerTotalCountsEveryPaymentOfTheContractOnly) {
    const qint64 id = add_contract({});
    const qint64 other = add_contract({.property = "B"});
    pay(id, "03/2026", 100.0);
    pay(id, "3/2026", 50.0);
    pay(id, QString(), 25.0);
    pay(other, "03/2026", 7.0);
    Connection connection = get_connection();
    const MonthLedger ledger(connection);
    EXPECT_DOUBLE_EQ(ledger.paid_total(id), 175.0);
    EXPECT_DOUBLE_EQ(ledger.paid_total(other), 7.0);
    EXPECT_EQ(ledger.paid_total(999), 0.0);
    EXPECT_DOUBLE_EQ(ledger.paid(id, "03/2026"), 100.0);
    EXPECT_DOUBLE_EQ(ledger.paid_all("03/2026"), 107.0);
}

// The property counts are gathered before the payments are needed, so they survive the missing
// table: R1 and the contract's A1, one of them rented. The chart stays empty rather than showing
// six zeros that would look like real figures.
TEST_F(DashboardTest, AFailureKeepsWhatWasReachedAndSaysSo) {
    set_today(15, 6, 2026);
    add_property("R1", "rented");
    add_contract({.start = "01/06/2026"});
    run("DROP TABLE payments");
    const DashboardData data = load_dashboard_data();
    EXPECT_FALSE(data.complete);
    EXPECT_FALSE(data.failure.isEmpty());
    EXPECT_EQ(data.total_properties, 2);
    EXPECT_EQ(data.rented_properties, 1);
    EXPECT_TRUE(data.monthly_chart_values.empty());
}

// ---- Reminders ----

using RemindersTest = DatabaseTest;
using reminders::load_data;
using reminders::RemindersData;

// Today is 1 June and the lease starts on 8 June. Its increase on 10 June and its unpaid deposit
// would both fall due soon, but neither is listed before the start. The end is listed: 29 days to
// 30 June plus 21 in July make 50.
TEST_F(RemindersTest, NotYetStartedContractIsOnlyAnExpiry) {
    set_today(1, 6, 2026);
    add_contract({.start = "08/06/2026",
                  .end = "21/07/2026",
                  .increase_type = "percentage",
                  .increase_value = 5.0,
                  .first_increase = "10/06/2026",
                  .deposit_months = 2.0});
    // This lease has five unpaid months, yet the rent list is expected to be empty: debts of ended
    // leases do not belong in rent_items.
    add_contract({.start = "01/01/2026", .end = "31/05/2026", .property = "B"}); // ended
    const RemindersData data = load_data();
    ASSERT_EQ(data.expiry_items.size(), 1u);
    EXPECT_EQ(data.expiry_items[0].days, 50);
    EXPECT_EQ(data.expiry_items[0].date, QDate(2026, 7, 21));
    EXPECT_TRUE(data.rent_items.empty());
    EXPECT_TRUE(data.deposit_items.empty());
    EXPECT_TRUE(data.increase_items.empty());
}

// The reminders look 60 days ahead, the last day included: 15 June to 14 August is 15 + 31 + 14 =
// 60. On its last day a lease counts as running, so its May and June appear among the rents.
TEST_F(RemindersTest, ContractEndingTodayIsAnExpiryOfZeroDaysAndStillOwes) {
    set_today(15, 6, 2026);
    add_contract({.start = "01/05/2026", .end = "15/06/2026"});
    add_contract({.start = "01/05/2026", .end = "14/08/2026", .property = "B"}); // 60 days
    add_contract({.start = "01/05/2026", .end = "15/08/2026", .property = "C"}); // 61 days
    const RemindersData data = load_data();
    ASSERT_EQ(data.expiry_items.size(), 2u);
    EXPECT_EQ(data.expiry_items[0].days, 0);
    EXPECT_EQ(data.expiry_items[1].days, 60);
    EXPECT_EQ(data.rent_items.size(), 6u); // May and June of all three
}

// The months run across the new year, from 11/2025 to 02/2026. November is paid, December lacks
// 218, January adds up to exactly 518.00 and February lacks one cent, so two months stay open with
// 218.01 in total.
TEST_F(RemindersTest, OpenMonthsSinceTheStartInWholeCents) {
    set_today(10, 2, 2026);
    const qint64 id = add_contract({.start = "15/11/2025", .rent = 518.0});
    pay(id, "11/2025", 518.0);
    pay(id, "12/2025", 300.0);
    pay(id, "01/2026", 300.10);
    pay(id, "01/2026", 217.90);
    pay(id, "02/2026", 517.99);
    const RemindersData data = load_data();
    ASSERT_EQ(data.rent_items.size(), 2u);
    EXPECT_EQ(data.rent_items[0].month, "12/2025");
    EXPECT_EQ(data.rent_items[0].status, "Μερικό");
    EXPECT_DOUBLE_EQ(data.rent_items[0].balance, 218.0);
    EXPECT_DOUBLE_EQ(data.rent_items[0].expected, 518.0);
    EXPECT_DOUBLE_EQ(data.rent_items[0].paid, 300.0);
    EXPECT_EQ(data.rent_items[1].month, "02/2026");
    EXPECT_DOUBLE_EQ(data.rent_items[1].balance, 0.01); // no tolerance beyond the cent
    EXPECT_DOUBLE_EQ(data.rent_total, 218.01);
}

// The open months are all 02/2026, so the balance decides: A and B owe 400 and C owes 450 - 100 =
// 350. Here the largest balance comes first, the reverse of the dashboard's overdue list.
TEST_F(RemindersTest, UnpaidAndPartialMonthsAreTaggedAndOrderedByMonthThenLargestBalance) {
    set_today(10, 2, 2026);
    const qint64 a = add_contract({.start = "01/02/2026", .rent = 400.0, .property = "A"});
    const qint64 b = add_contract({.start = "01/02/2026", .rent = 400.0, .property = "B"});
    const qint64 c = add_contract({.start = "01/01/2026", .rent = 450.0, .property = "C"});
    pay(c, "01/2026", 450.0);
    pay(c, "02/2026", 100.0);
    Q_UNUSED(a);
    Q_UNUSED(b);
    const RemindersData data = load_data();
    QStringList order;
    for (const reminders::RentItem& item : data.rent_items)
        order << item.property.left(1) + ":" + item.status;
    // Equal balances keep the newest contract first.
    EXPECT_EQ(order, QStringList({"B:Απλήρωτο", "A:Απλήρωτο", "C:Μερικό"}));
    EXPECT_FALSE(data.rent_items[0].partial);
    EXPECT_TRUE(data.rent_items[2].partial);
}

// With no start there is no month to charge. The deposit needs no start: 2 * 500 = 1000 required,
// less 100 paid, leaves 900. The increase has its own date, 30 days ahead, and is listed too.
TEST_F(RemindersTest, ContractWithoutStartGetsNoRentButDepositAndIncrease) {
    set_today(1, 6, 2026);
    add_contract({.start = "",
                  .end = "",
                  .increase_type = "fixed",
                  .increase_value = 20.0,
                  .first_increase = "01/07/2026",
                  .deposit_months = 2.0,
                  .deposit_paid = 100.0});
    const RemindersData data = load_data();
    EXPECT_TRUE(data.rent_items.empty());
    ASSERT_EQ(data.deposit_items.size(), 1u);
    EXPECT_DOUBLE_EQ(data.deposit_items[0].required, 1000.0);
    EXPECT_DOUBLE_EQ(data.deposit_items[0].difference, 900.0);
    EXPECT_DOUBLE_EQ(data.deposit_total, 900.0);
    ASSERT_EQ(data.increase_items.size(), 1u);
    EXPECT_EQ(data.increase_items[0].value, "20,00 €");
}

TEST_F(RemindersTest, DepositShortfallCountsInTheLastMonthsOfTheTerm) {
    // The first two cases are consecutive days on either side of the limit. For a lease ending in
    // June the shortfall is still hidden on 31 March and appears on 1 April.
    const struct {
        QDate today;
        QString end;
        bool listed;
    } cases[] = {
        {{2026, 3, 31}, "20/06/2026", false},
        {{2026, 4, 1}, "20/06/2026", true},
        {{2026, 3, 31}, "", true}, // no end date: at once
    };
    for (const auto& c : cases) {
        // Each round gets its own data folder and a new database, so the contract of one round is
        // not counted in the next. The folder object has to live until the round's checks are
        // done.
        testing_support::TempData data_folder;
        ensure_user_folders();
        create_database();
        set_now(QDateTime(c.today, QTime(9, 0)));
        add_contract({.start = "01/01/2026", .end = c.end, .deposit_months = 2.0});
        const RemindersData data = load_data();
        // The dates are printed on failure because the loop would otherwise hide which case went
        // wrong.
        EXPECT_EQ(data.deposit_items.size(), c.listed ? 1u : 0u)
            << c.today.toString().toStdString() << c.end.toStdString();
    }
}

// The first increase was on 15/03/2025 and the frequency is 12 months, so the next falls in March
// 2026, on the 1st and not the 15th. From 1 December that is 31 + 31 + 28 = 90 days and is listed;
// from 15 November it is 106 and is not.
TEST_F(RemindersTest, NextIncreaseWithinNinetyDays) {
    const struct {
        QDate today;
        bool listed;
    } cases[] = {
        {{2026, 1, 1}, true},
        {{2025, 12, 1}, true}, // exactly 90 days before 01/03/2026
        {{2025, 11, 15}, false},
    };
    for (const auto& c : cases) {
        testing_support::TempData data_folder;
        ensure_user_folders();
        create_database();
        set_now(QDateTime(c.today, QTime(9, 0)));
        add_contract({.start = "15/03/2024",
                      .increase_type = "percentage",
                      .increase_value = 5,
                      .frequency = 12,
                      .first_increase = "15/03/2025"});
        const RemindersData data = load_data();
        ASSERT_EQ(data.increase_items.size(), c.listed ? 1u : 0u)
            << c.today.toString().toStdString();
        if (c.listed) {
            EXPECT_EQ(data.increase_items[0].date, QDate(2026, 3, 1));
            EXPECT_EQ(data.increase_items[0].value, "5,00 %");
        }
    }
}

TEST_F(RemindersTest, NoIncreaseAfterTheLeaseEnds) {
    set_today(1, 1, 2027);
    // Due 01/02/2027, a day after the lease ends: never applies, never listed.
    add_contract({.start = "01/02/2025",
                  .end = "31/01/2027",
                  .increase_type = "percentage",
                  .increase_value = 3,
                  .first_increase = "01/02/2026",
                  .property = "A"});
    // Due on the lease's last day: still listed.
    add_contract({.start = "01/02/2025",
                  .end = "01/02/2027",
                  .increase_type = "percentage",
                  .increase_value = 3,
                  .first_increase = "01/02/2026",
                  .property = "B"});
    const RemindersData data = load_data();
    ASSERT_EQ(data.increase_items.size(), 1u);
    EXPECT_EQ(data.increase_items[0].property.left(1), "B");
    EXPECT_EQ(data.increase_items[0].date, QDate(2027, 2, 1));
}

// "fixed" and "fixed_amount" give the same euro text. "scheduled" and "none" are not listed even
// though they carry a value. The type of E is matched despite its spaces and capital letter, and a
// frequency of 0 does not stop its first increase from being listed.
TEST_F(RemindersTest, IncreaseKindsAndTheirValues) {
    set_today(1, 2, 2026);
    // Without a first increase date: one year after the start.
    add_contract({.start = "10/03/2025",
                  .increase_type = "fixed_amount",
                  .increase_value = 20,
                  .property = "A"});
    add_contract(
        {.start = "10/03/2025", .increase_type = "fixed", .increase_value = 20, .property = "B"});
    add_contract({.start = "15/03/2025",
                  .increase_type = "scheduled",
                  .increase_value = 20,
                  .property = "C"});
    add_contract(
        {.start = "15/03/2025", .increase_type = "none", .increase_value = 20, .property = "D"});
    add_contract({.start = "01/04/2025",
                  .increase_type = " Percentage ",
                  .increase_value = 3,
                  .frequency = 0,
                  .property = "E"});
    const RemindersData data = load_data();
    QStringList listed;
    for (const reminders::IncreaseItem& item : data.increase_items)
        listed << item.property.left(1) + " " + item.date.toString("dd/MM/yyyy") + " " + item.value;
    // Same date: the newer contract first.
    EXPECT_EQ(listed,
              QStringList({"B 10/03/2026 20,00 €", "A 10/03/2026 20,00 €", "E 01/04/2026 3,00 %"}));
}

// Up to and including the first increase date, that date is returned with its own day. After it,
// whole frequencies are added until the result is not before today, and the result falls on the
// 1st of its month. An increase due today is returned, not skipped.
TEST(NextIncreaseDate, StepsWholeFrequenciesFromTheFirstIncrease) {
    const struct {
        QDate first;
        int frequency;
        QDate today;
        QDate next;
    } cases[] = {
        {{2025, 3, 15}, 12, {2026, 1, 1}, {2026, 3, 1}},
        {{2025, 3, 15}, 12, {2025, 3, 15}, {2025, 3, 15}},
        {{2025, 3, 15}, 12, {2025, 3, 16}, {2026, 3, 1}},
        {{2012, 2, 29}, 1, {2026, 6, 2}, {2026, 7, 1}},
        {{2012, 2, 29}, 1, {2026, 6, 1}, {2026, 6, 1}},
        {{2010, 1, 31}, 7, {2026, 6, 15}, {2026, 12, 1}}, // 29 steps of 7 months
        {{2030, 1, 1}, 3, {2026, 6, 15}, {2030, 1, 1}},
    };
    // In the seven month case, 28 steps from January 2010 reach May 2026, already past on 15 June,
    // so step 29 gives December 2026.
    for (const auto& c : cases)
        EXPECT_EQ(reminders::next_increase_date(c.first, c.frequency, c.today), c.next)
            << c.first.toString().toStdString() << " " << c.today.toString().toStdString();
}

} // namespace
