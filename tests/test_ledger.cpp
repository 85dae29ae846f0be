/*
 * Checks that MonthLedger, which works out charges and payment sums over one connection, gives the
 * same figures as the functions that answer for a single month. The fixture stores three contracts
 * with different rent rules and a few payments, and the tests compare both routes before pinning
 * the amounts themselves. Further tests cover writes made between two ledgers, a ledger inside an
 * open transaction and the deposit status on a shared connection. The last two read SQLite's query
 * plans, so they fail when an index stops being used even if the sums stay right.
 */
#include "support/temp_data.h"

#include "base/formats.h"
#include "database/db.h"
#include "database/ledger.h"
#include "database/rent.h"

#include <QDate>

using namespace core;
using testing_support::DatabaseTest;

namespace {

// The three contracts share one property and one tenant and differ in how the rent of a month is
// found. Changing a seeded amount shifts the expected figures in several tests.
class LedgerTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        Connection connection = get_connection();
        connection.run("INSERT INTO properties (id, code, property_type, address) "
                       "VALUES (1, 'P1', 'apartment', 'Οδός 1')");
        connection.run("INSERT INTO tenants (id, full_name) VALUES (1, 'Ένοικος')");
        // Plain rent with the duty on.
        m_plain = add_contract(connection, "01/01/2025", 500.0, "none", 0.0, QVariant(), 1);
        // Percentage increase from 01/06/2025.
        m_rising =
            add_contract(connection, "01/06/2024", 400.0, "percentage", 5.0, "01/06/2025", 0);
        // Agreed yearly amounts, one period inside the span.
        m_agreed =
            add_contract(connection, "01/01/2025", 300.0, "fixed_schedule", 0.0, QVariant(), 0);
        connection.run("INSERT INTO contract_rent_periods (contract_id, period_number, "
                       "start_date, end_date, monthly_rent) VALUES (?, 1, '01/04/2025', "
                       "'31/03/2026', 350)",
                       {m_agreed});

        // Split payments that settle 01/2025 in cents, an overpaid 02/2025, nothing in
        // 04/2025, and a one-digit month as an older file stored it.
        pay(connection, m_plain, "01/2025", 300.10);
        // 300.10 + 217.90 = 518.00, which is the rent of 500 plus the 3.6% duty of 18.
        pay(connection, m_plain, "01/2025", 217.90);
        pay(connection, m_plain, "02/2025", 600.0);
        pay(connection, m_plain, "3/2025", 518.0);
        pay(connection, m_rising, "06/2025", 420.0);
        pay(connection, m_agreed, "05/2025", 100.0);
    }

    // Each contract ends on 31/12/2027, after the months the tests ask for. The duty rate of 3.6
    // is stored even with duty 0, so a duty charged on such a contract would mean the flag was
    // ignored.
    static qint64 add_contract(Connection& connection, const char* start, double rent,
                               const char* kind, double value, const QVariant& first_increase,
                               int duty) {
        connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                       "monthly_rent, increase_type, increase_value, first_increase_date, "
                       "digital_duty_enabled, digital_duty_rate) "
                       "VALUES (1, 1, ?, '31/12/2027', ?, ?, ?, ?, ?, 3.6)",
                       {start, rent, kind, value, first_increase, duty});
        return connection.last_insert_id();
    }

    // The payment date is the same for every row, so the month sums can only come from
    // payment_month. The month text is stored as given, which is how "3/2025" gets in.
    static void pay(Connection& connection, qint64 contract, const char* month, double amount) {
        connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                       "payment_method) VALUES (?, '05/01/2025', ?, ?, 'cash')",
                       {contract, amount, month});
    }

    qint64 m_plain = 0;
    qint64 m_rising = 0;
    qint64 m_agreed = 0;
};

// Compares doubles exactly, since both routes must reach the same value and not merely a close
// one. The text in where names the contract and month in a failure message.
void expect_same_charge(const MonthlyCharge& a, const MonthlyCharge& b, const QString& where) {
    EXPECT_EQ(a.base_rent, b.base_rent) << where.toStdString();
    EXPECT_EQ(a.increase_amount, b.increase_amount) << where.toStdString();
    EXPECT_EQ(a.rent, b.rent) << where.toStdString();
    EXPECT_EQ(a.digital_duty, b.digital_duty) << where.toStdString();
    EXPECT_EQ(a.digital_duty_rate, b.digital_duty_rate) << where.toStdString();
    EXPECT_EQ(a.total, b.total) << where.toStdString();
}

} // namespace

TEST_F(LedgerTest, EveryMonthMatchesTheSingleMonthFunctions) {
    Connection connection = get_connection();
    MonthLedger ledger(connection);
    // 999 is no stored contract: the ledger must still return a row for each month and agree with
    // the single-month functions.
    for (qint64 contract : {m_plain, m_rising, m_agreed, qint64(999)}) {
        // The days in the range do not matter: 20/11/2024 to 03/05/2026 covers 2 months of 2024,
        // 12 of 2025 and 5 of 2026, 19 in all, each dated on its first day.
        const std::vector<LedgerMonth> months =
            ledger.months(contract, QDate(2024, 11, 20), QDate(2026, 5, 3));
        ASSERT_EQ(months.size(), 19u);
        EXPECT_EQ(months.front().month, QDate(2024, 11, 1));
        for (const LedgerMonth& m : months) {
            const QString where = QString("#%1 %2").arg(contract).arg(m.month_text);
            EXPECT_EQ(m.contract_id, contract);
            EXPECT_EQ(m.month_text, month_text(m.month));
            expect_same_charge(m.charge, get_contract_charge_for_month(contract, m.month_text),
                               where);
            EXPECT_EQ(m.paid, payment_total_for_month(contract, m.month_text)) << qPrintable(where);
        }
    }

    // The figures themselves, decided in whole cents as every page decides them.
    const LedgerMonth january = ledger.month(m_plain, QDate(2025, 1, 15));
    EXPECT_EQ(january.charge.total, 518.0);
    EXPECT_EQ(compare_paid_to_due(january.paid, january.charge.total), MonthStatus::Paid);
    EXPECT_EQ(compare_paid_to_due(ledger.paid(m_plain, "02/2025"), 518.0), MonthStatus::Overpaid);
    EXPECT_EQ(ledger.paid(m_plain, "04/2025"), 0.0);
    // The one-digit month is its own text: it does not settle "03/2025".
    EXPECT_EQ(ledger.paid(m_plain, "03/2025"), 0.0);
    EXPECT_EQ(ledger.paid(m_plain, "3/2025"), 518.0);
    // 400 raised by 5% is 420 from the month of the first increase; May 2025, just before it,
    // keeps 400.
    EXPECT_EQ(ledger.month(m_rising, QDate(2025, 6, 1)).charge.rent, 420.0);
    EXPECT_EQ(ledger.month(m_rising, QDate(2025, 5, 1)).charge.rent, 400.0);
    // April 2025 opens the agreed period and takes its 350, while March lies before it and falls
    // back to the contract's own 300.
    EXPECT_EQ(ledger.month(m_agreed, QDate(2025, 4, 1)).charge.rent, 350.0);
    EXPECT_EQ(ledger.month(m_agreed, QDate(2025, 3, 1)).charge.rent, 300.0);
    // Sums over all contracts; in 01/2025 only the two split payments exist.
    EXPECT_DOUBLE_EQ(ledger.paid_all("01/2025"), 518.0);
    EXPECT_DOUBLE_EQ(ledger.paid_all("06/2025"), 420.0);
    // A range whose end month comes before its start month gives an empty list.
    EXPECT_TRUE(ledger.months(m_plain, QDate(2025, 2, 1), QDate(2025, 1, 31)).empty());
}

// A payment without a month and one under an empty month, as older files hold them: each
// kept apart, neither lost from the contract's total.
TEST_F(LedgerTest, MissingAndEmptyMonthsAreKeptApart) {
    {
        Connection connection = get_connection();
        connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                       "payment_method) VALUES (?, '05/01/2025', 40, NULL, 'cash'), "
                       "(?, '05/01/2025', 15, '', 'cash')",
                       {m_plain, m_plain});
    }
    Connection connection = get_connection();
    MonthLedger ledger(connection);
    EXPECT_NEAR(ledger.paid(m_plain, QString("01/2025")), 518.0, 1e-9);
    // SQL keeps NULL and '' distinct, so the 40 without a month must not show up in the sum for
    // the empty text.
    EXPECT_EQ(ledger.paid(m_plain, QString("")), 15.0);
    // The total takes in every payment whatever its month: 1691.00 here.
    EXPECT_NEAR(ledger.paid_total(m_plain), 300.10 + 217.90 + 600.0 + 518.0 + 40.0 + 15.0, 1e-9);
    EXPECT_EQ(ledger.paid_total(m_rising), 420.0);
}

TEST_F(LedgerTest, EachComputationSeesWritesMadeBeforeIt) {
    Connection connection = get_connection();
    {
        // The block ends this ledger before the writes, so the figures further down come from a
        // new one.
        MonthLedger ledger(connection);
        EXPECT_EQ(ledger.paid(m_plain, "04/2025"), 0.0);
        EXPECT_EQ(ledger.charge(m_plain, "04/2025").total, 518.0);
    }
    {
        Connection other = get_connection();
        other.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month) "
                  "VALUES (?, '05/04/2025', 250, '04/2025')",
                  {m_plain});
        other.run("UPDATE contracts SET monthly_rent = 600 WHERE id = ?", {m_plain});
    }
    MonthLedger ledger(connection);
    // The new ledger, on the same connection as the first, sees what the other connection wrote:
    // the payment of 250, and 600 + 3.6% = 621.60.
    EXPECT_EQ(ledger.paid(m_plain, "04/2025"), 250.0);
    EXPECT_EQ(ledger.charge(m_plain, "04/2025").total, 621.6);
}

TEST_F(LedgerTest, LedgerLeavesACallersTransactionAlone) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month) "
                   "VALUES (?, '05/04/2025', 10, '04/2025')",
                   {m_plain});
    {
        // The ledger reads the uncommitted payment because it uses the caller's connection. It is
        // destroyed while the transaction is still open and must neither commit nor roll it back,
        // or the commit below would have nothing left to keep.
        MonthLedger ledger(connection);
        EXPECT_EQ(ledger.paid(m_plain, "04/2025"), 10.0);
    }
    transaction.commit();
    EXPECT_EQ(payment_total_for_month(m_plain, "04/2025"), 10.0);
}

TEST_F(LedgerTest, DepositStatusOnASharedConnectionIsTheSame) {
    {
        Connection connection = get_connection();
        connection.run("UPDATE contracts SET deposit_months = 2, deposit_paid = 700, "
                       "deposit_adjusts_with_rent = 1 WHERE id = ?",
                       {m_rising});
    }
    Connection shared = get_connection();
    for (qint64 contract : {m_plain, m_rising, m_agreed, qint64(999)}) {
        // The empty month and the unknown contract 999 check that both routes also agree on input
        // without a usable answer.
        for (const char* month : {"05/2025", "07/2026", ""}) {
            const DepositStatus own = get_contract_deposit_status(contract, month);
            const DepositStatus on_shared = get_contract_deposit_status(contract, month, &shared);
            EXPECT_EQ(own.required, on_shared.required);
            EXPECT_EQ(own.paid, on_shared.paid);
            EXPECT_EQ(own.difference, on_shared.difference);
            EXPECT_EQ(own.status, on_shared.status);
        }
    }
    // Two deposit months at the rent of July 2026: 400 raised by 5% twice is 441, and 2 × 441 =
    // 882.
    EXPECT_EQ(get_contract_deposit_status(m_rising, "07/2026", &shared).required, 882.0);
}

TEST_F(LedgerTest, OneMonthSumUsesTheContractMonthIndex) {
    Connection connection = get_connection();
    Statement plan(connection, "EXPLAIN QUERY PLAN SELECT COALESCE(SUM(amount), 0) FROM payments "
                               "WHERE contract_id = ? AND payment_month = ?");
    plan.bind(1, m_plain).bind(2, QString("01/2025"));
    QString detail;
    // Column 3 of EXPLAIN QUERY PLAN holds the readable description of each step.
    while (plan.step())
        detail += plan.text(3) + "\n";
    EXPECT_TRUE(detail.contains("idx_payments_contract_month")) << qPrintable(detail);
    // ANALYZE creates sqlite_stat1. With that table present the planner could choose the index for
    // reasons that do not hold in a file without it.
    EXPECT_FALSE(connection.table_exists("sqlite_stat1")) << "a user's file has no statistics";
}

// The read of every payment the month sums are made from reads the contract-month index
// alone, in its order: no payment row is fetched and nothing is sorted, whatever order the
// payments were stored in.
TEST_F(LedgerTest, ReadOfAllSumsReadsTheIndexAlone) {
    Connection connection = get_connection();
    Statement plan(connection, "EXPLAIN QUERY PLAN SELECT contract_id, payment_month, amount "
                               "FROM payments WHERE contract_id IS NOT NULL "
                               "ORDER BY contract_id, payment_month");
    QString detail;
    while (plan.step())
        detail += plan.text(3) + "\n";
    // COVERING means the index itself holds the three columns read, amount included; dropping
    // amount from it would bring back a lookup of each payment row.
    EXPECT_TRUE(detail.contains("COVERING INDEX idx_payments_contract_month"))
        << qPrintable(detail);
    // SQLite reports a temporary B-tree when it has to sort for ORDER BY, which happens if the
    // index order no longer matches contract and month.
    EXPECT_FALSE(detail.contains("TEMP B-TREE")) << qPrintable(detail);
}
