// The deposit as movements: applied to the months that still owe at a settlement (as payments
// every page sees), returned or kept, shown on the statement; the figures of a file written
// before movements existed; and one "outstanding" on the dashboard and the reminders.

#include "support/temp_data.h"

#include "base/clock.h"
#include "core/oversight/dashboard_data.h"
#include "core/oversight/deposit_lines.h"
#include "core/records/deposits.h"
#include "base/i18n.h"
#include "core/oversight/reminders_data.h"
#include "core/oversight/statement.h"
#include "database/db.h"
#include "database/rent.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace core;
using testing_support::DatabaseTest;

namespace {

// Fixes the program's clock at ten in the morning of the given day, so that what counts as ended
// or overdue does not depend on when the tests run. The arguments are day first, whereas QDate
// wants the year first.
void set_today(int day, int month, int year) {
    set_now(QDateTime(QDate(year, month, day), QTime(10, 0)));
}

// Runs one statement on a connection of its own. SQLite keeps the last insert id per connection,
// so it has to be read here, before the connection is gone. The result means something after an
// INSERT only.
qint64 run(const QString& sql, std::initializer_list<QVariant> values = {}) {
    Connection connection = get_connection();
    connection.run(sql, values);
    return connection.last_insert_id();
}

QVariant scalar(const QString& sql, std::initializer_list<QVariant> values = {}) {
    Connection connection = get_connection();
    return connection.scalar(sql, values);
}

// Reuses a property with the same code and a tenant with the same name, so two calls with equal
// names give two leases of one tenant in one property. The deposit is always agreed as 2 months,
// and the amount paid is written to both deposit_paid and deposit. Returns the contract's id.
qint64 add_lease(const QString& property, const QString& tenant, const QString& start,
                 const QString& end, double rent, double deposit_paid) {
    // A null result means that no such row exists yet, and the insert below then supplies the id.
    QVariant property_id = scalar("SELECT id FROM properties WHERE code = ?", {property});
    if (property_id.isNull())
        property_id = run("INSERT INTO properties (code, property_type, address, status) "
                          "VALUES (?, 'apartment', ?, 'rented')",
                          {property, "Ερμού " + property});
    QVariant tenant_id = scalar("SELECT id FROM tenants WHERE full_name = ?", {tenant});
    if (tenant_id.isNull())
        tenant_id = run("INSERT INTO tenants (full_name) VALUES (?)", {tenant});
    return run(
        "INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
        "monthly_rent, deposit_months, deposit_paid, deposit) VALUES (?, ?, ?, ?, ?, 2, ?, ?)",
        {property_id, tenant_id, start, end, rent, deposit_paid, deposit_paid});
}

// month, in the form "01/2025", decides which month the money counts for, while the payment date
// is the same for every call. The values are bound as amount, then month, to match the column list
// and not the parameter order.
void pay(qint64 contract_id, const QString& month, double amount) {
    run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, payment_method) "
        "VALUES (?, '05/01/2025', ?, ?, 'cash')",
        {contract_id, amount, month});
}

// A year's lease of 500 a month with a deposit of 1000, paid up to October, 200 of November
// paid and December not: 800 owed at its end.
qint64 ended_lease_owing_800() {
    const qint64 id =
        add_lease("A1", "Ελένη Κωνσταντίνου", "01/01/2025", "31/12/2025", 500.0, 1000.0);
    // The arg() call pads the month to two digits, giving "01/2025" and not "1/2025".
    for (int month = 1; month <= 10; ++month)
        pay(id, QStringLiteral("%1/2025").arg(month, 2, 10, QLatin1Char('0')), 500.0);
    pay(id, "11/2025", 200.0);
    return id;
}

// The base class is set up first, and language and date are then placed on top. Greek is needed
// because expected lines are compared as Greek text. On 15/02/2026 the leases ending in 2025 are
// over, while those running into 2027 are not.
class DepositTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        set_language("el");
        set_today(15, 2, 2026);
    }
};

// Follows one deposit of 1000 to its end: 300 goes to November, 500 to December and the last 200
// back to the tenant. After each step the statement, the reminders or the dashboard must agree
// with what is left.
TEST_F(DepositTest, AppliedToTwoOpenMonthsOldestFirstAndTheRestReturned) {
    const qint64 id = ended_lease_owing_800();
    {
        const ContractStatement before = build_statement(id);
        // The settlement is dereferenced below, so the test stops here if there is none.
        ASSERT_TRUE(before.settlement);
        EXPECT_EQ(before.settlement->arrears_cents, 80000);
        // Amounts ending in _cents are whole cents: 1000 held less 800 owed leaves 200, that is
        // 20000.
        EXPECT_EQ(before.settlement->to_return_cents, 20000);
        const reminders::RemindersData reminders = reminders::load_data();
        ASSERT_EQ(reminders.ended_items.size(), 1u);
        EXPECT_DOUBLE_EQ(reminders.ended_total, 800.0);
        EXPECT_DOUBLE_EQ(load_dashboard_data().outstanding_total, 800.0);
    }

    // The date given here becomes the payment_date of the payments that are written.
    const DepositApplication application = apply_deposit_to_arrears(id, QDate(2025, 12, 31));
    ASSERT_EQ(application.months.size(), 2u);
    EXPECT_EQ(application.months[0].month_text, "11/2025");
    EXPECT_EQ(application.months[0].cents, 30000);
    EXPECT_EQ(application.months[1].month_text, "12/2025");
    EXPECT_EQ(application.months[1].cents, 50000);
    EXPECT_EQ(application.total_cents, 80000);
    // Stored as payments of the method "deposit" under their months.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM payments WHERE payment_method = 'deposit' AND "
                     "payment_date = '31/12/2025'")
                  .toInt(),
              2);
    EXPECT_EQ(tr_text("deposit"), "Από την εγγύηση");

    ContractStatement settled = build_statement(id);
    EXPECT_EQ(settled.balance_cents, 0);
    // The lease starts in January, so index 10 is November and index 11 December.
    EXPECT_EQ(settled.months[10].balance_cents, 0);
    EXPECT_EQ(settled.months[11].balance_cents, 0);
    EXPECT_EQ(settled.settlement->arrears_cents, 0);
    EXPECT_EQ(settled.settlement->deposit_held_cents, 20000);
    EXPECT_EQ(settled.settlement->to_return_cents, 20000);
    EXPECT_DOUBLE_EQ(settled.header.deposit_paid, 1000.0); // received stays as typed
    // 1000 received less the 300 and 500 applied.
    EXPECT_DOUBLE_EQ(settled.header.deposit_held, 200.0);

    // Nothing is owed any more: the reminders and the dashboard say so.
    EXPECT_TRUE(reminders::load_data().ended_items.empty());
    EXPECT_DOUBLE_EQ(load_dashboard_data().outstanding_total, 0.0);
    // A second application finds nothing owed.
    EXPECT_THROW(apply_deposit_to_arrears(id, QDate(2025, 12, 31)), DepositError);

    // More than is held is refused and writes nothing; the rest is returned by transfer.
    EXPECT_THROW(
        record_deposit_movement(id, DEPOSIT_RETURNED, QDate(2026, 1, 10), 200.01, "bank_transfer"),
        DepositError);
    // 200.01 is one cent more than is held. The zero also shows that the two applied months are
    // stored as payments and not as rows of deposit_movements.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM deposit_movements").toInt(), 0);
    record_deposit_movement(id, DEPOSIT_RETURNED, QDate(2026, 1, 10), 200.0, "bank_transfer");
    // In this status, paid is what is still held and received is what once came in. They part as
    // soon as some of the deposit is used or returned.
    EXPECT_EQ(get_contract_deposit_status(id).paid, 0.0);
    EXPECT_EQ(get_contract_deposit_status(id).received, 1000.0);
    // Nothing is held any more, so even 1.0 is refused.
    EXPECT_THROW(record_deposit_movement(id, DEPOSIT_KEPT, QDate(2026, 1, 10), 1.0), DepositError);

    settled = build_statement(id);
    EXPECT_EQ(settled.settlement->deposit_held_cents, 0);
    EXPECT_EQ(settled.settlement->to_return_cents, 0);
    QStringList lines;
    for (const StatementLine& line : deposit_movement_lines(settled))
        lines << line.text();
    // The lines read as an account: 1000 received, less 300, 500 and 200, leaves 0. Each month
    // covered by the deposit has a line of its own.
    EXPECT_EQ(lines, (QStringList{"Εγγύηση που καταβλήθηκε: #1 · 1.000,00 €",
                                  "Συμψηφισμός με οφειλή: 31/12/2025 · 11/2025 · 300,00 €",
                                  "Συμψηφισμός με οφειλή: 31/12/2025 · 12/2025 · 500,00 €",
                                  "Επιστροφή στον μισθωτή: 10/01/2026 · Έμβασμα · 200,00 €",
                                  "Υπόλοιπο εγγύησης: 0,00 €"}));
}

// The deposit of 300 is smaller than the 1000 owed for November and December. November takes all
// of it and still lacks 200, so December gets no entry, and 200 + 500 = 700 stays owed.
TEST_F(DepositTest, DeductionsCoveringPartOfTheArrearsLeaveTheRestOwed) {
    const qint64 id = add_lease("B2", "Νίκος Παππάς", "01/01/2025", "31/12/2025", 500.0, 300.0);
    for (int month = 1; month <= 10; ++month)
        pay(id, QStringLiteral("%1/2025").arg(month, 2, 10, QLatin1Char('0')), 500.0);
    const DepositApplication application = apply_deposit_to_arrears(id, QDate(2025, 12, 31));
    ASSERT_EQ(application.months.size(), 1u);
    EXPECT_EQ(application.months[0].month_text, "11/2025");
    EXPECT_EQ(application.total_cents, 30000);
    const ContractStatement statement = build_statement(id);
    EXPECT_EQ(statement.settlement->still_owed_cents, 70000);
    EXPECT_EQ(statement.settlement->deposit_held_cents, 0);
    const reminders::RemindersData reminders = reminders::load_data();
    ASSERT_EQ(reminders.ended_items.size(), 1u);
    EXPECT_DOUBLE_EQ(reminders.ended_items[0].arrears, 700.0);
    EXPECT_DOUBLE_EQ(reminders.ended_items[0].deposit_held, 0.0);
    // Deleting the deposit's payment puts the deposit back.
    run("DELETE FROM payments WHERE payment_method = 'deposit'");
    // No movement has to be reversed: once the payment row is gone, the amount held goes from 0
    // back to 300.
    EXPECT_DOUBLE_EQ(get_contract_deposit_status(id).paid, 300.0);
}

// Takes the two reasons for refusal apart: the first lease owes rent but holds no deposit, the
// second holds 500 but owes nothing.
TEST_F(DepositTest, NothingHeldOrNothingOwedIsRefusedWithoutWriting) {
    const qint64 none = add_lease("C3", "Άννα Λάμπρου", "01/01/2025", "31/12/2025", 500.0, 0.0);
    EXPECT_THROW(apply_deposit_to_arrears(none, QDate(2025, 12, 31)), DepositError);
    EXPECT_THROW(record_deposit_movement(none, DEPOSIT_KEPT, QDate(2026, 1, 1), 10.0),
                 DepositError);
    // A lease of one month, which the single payment below settles in full.
    const qint64 paid = add_lease("D4", "Γιώργος Ζήσης", "01/01/2025", "31/01/2025", 500.0, 500.0);
    pay(paid, "01/2025", 500.0);
    EXPECT_THROW(apply_deposit_to_arrears(paid, QDate(2025, 1, 31)), DepositError);
    // An amount of zero is refused even though 500 is held.
    EXPECT_THROW(record_deposit_movement(paid, DEPOSIT_KEPT, QDate(2026, 1, 1), 0.0), DepositError);
    // Both counts run over the whole file and so cover the refused calls for both leases.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM payments WHERE payment_method = 'deposit'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM deposit_movements").toInt(), 0);
    // Kept by the landlord: no method stored.
    record_deposit_movement(paid, DEPOSIT_KEPT, QDate(2026, 1, 1), 120.0, "cash");
    // "cash" was passed but must not be stored for a kept deposit. A NULL column reads as an empty
    // string here, which compares equal to QString(). Of the 500, 380 is left after keeping 120.
    EXPECT_EQ(scalar("SELECT payment_method FROM deposit_movements").toString(), QString());
    EXPECT_DOUBLE_EQ(get_contract_deposit_status(paid).paid, 380.0);
}

// A file written before deposits had movements: its stored deposit paid stays the amount
// received, and every deposit figure is what it was.
TEST_F(DepositTest, AnExistingFileKeepsItsDepositFigures) {
    const qint64 first = add_lease("E5", "Μαρία Ιωάννου", "01/01/2023", "31/12/2024", 500.0, 800.0);
    // Same property and tenant as the first lease, so the deposits are taken together: 800 + 250 =
    // 1050.
    const qint64 renewal =
        add_lease("E5", "Μαρία Ιωάννου", "01/01/2025", "31/12/2027", 550.0, 250.0);
    // Taken before the table is dropped, to be compared with the figures after the next start.
    const DepositStatus before = get_contract_deposit_status(renewal, "02/2026");
    const double ended_before = reminders::load_data().ended_total;
    // Without this table the file looks like one from before movements existed. The next start has
    // to bring it back, or the deposit figures could not be read.
    run("DROP TABLE deposit_movements");
    create_database();
    const DepositStatus after = get_contract_deposit_status(renewal, "02/2026");
    EXPECT_DOUBLE_EQ(after.paid, 1050.0);
    EXPECT_DOUBLE_EQ(after.received, 1050.0);
    EXPECT_DOUBLE_EQ(after.paid, before.paid);
    EXPECT_DOUBLE_EQ(after.required, before.required);
    EXPECT_DOUBLE_EQ(after.difference, before.difference);
    EXPECT_DOUBLE_EQ(scalar("SELECT deposit_paid FROM contracts WHERE id = ?", {first}).toDouble(),
                     800.0);
    const ContractStatement statement = build_statement(first);
    // The statement of the first lease also shows the joint 1050, while its own contract row keeps
    // the 800 checked above.
    EXPECT_DOUBLE_EQ(statement.header.deposit_paid, 1050.0);
    EXPECT_EQ(statement.settlement->deposit_held_cents, 105000);
    EXPECT_DOUBLE_EQ(reminders::load_data().ended_total, ended_before);
}

// The dashboard's "Ανοιχτό υπόλοιπο" is the reminders' two debts added: the open months of
// running leases and the arrears of ended ones (an ended lease's advance payment counts).
TEST_F(DepositTest, DashboardOutstandingIsTheRemindersRunningAndEndedDebts) {
    // From October to February five months are due, 2000 in all, since the month of the pinned
    // date already counts. Payments of 550 leave 1450 open.
    const qint64 running =
        add_lease("F6", "Πέτρος Αλεξίου", "01/10/2025", "30/09/2027", 400.0, 0.0);
    pay(running, "10/2025", 400.0);
    pay(running, "11/2025", 150.0); // 250 + Dec, Jan, Feb 1200 open
    // Six months of 300 make 1800. The payments come to 1550, so 250 is owed once the extra 50 of
    // May is set against June.
    const qint64 ended = add_lease("G7", "Σοφία Νικολάου", "01/01/2025", "30/06/2025", 300.0, 0.0);
    for (int month = 1; month <= 4; ++month)
        pay(ended, QStringLiteral("%1/2025").arg(month, 2, 10, QLatin1Char('0')), 300.0);
    pay(ended, "05/2025", 350.0); // 50 over in May, June unpaid: 250 owed
    const reminders::RemindersData reminders = reminders::load_data();
    const DashboardData dashboard = load_dashboard_data();
    EXPECT_DOUBLE_EQ(reminders.rent_total, 1450.0);
    EXPECT_DOUBLE_EQ(reminders.ended_total, 250.0);
    // Compares the dashboard with the sum of the reminders' own totals, so the two pages cannot
    // drift apart even if the expected amounts above are changed.
    EXPECT_DOUBLE_EQ(dashboard.outstanding_total, reminders.rent_total + reminders.ended_total);
}

} // namespace
