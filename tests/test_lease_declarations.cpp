// Lease declarations due after a lease starts, its rent is increased or it ends, and cleared
// by the declaration recorded after the event.

#include "support/temp_data.h"

#include "core/oversight/lease_declarations.h"
#include "database/db.h"

#include <gtest/gtest.h>

using namespace core;
using testing_support::DatabaseTest;

namespace {

// Contracts are written straight to the tables, with their dates as dd/MM/yyyy text, while the
// function under test takes its reference day as a QDate.
class LeaseDeclarationsTest : public DatabaseTest {
protected:
    // Property and tenant always have id 1, and INSERT OR IGNORE lets a test call this more than
    // once. The increase value of 3 and the 12 months are stored even when the type is "none".
    qint64 lease(const QString& start, const QString& end, const QString& increase = "none",
                 const QVariant& first_increase = {}) {
        Connection connection = get_connection();
        connection.run("INSERT OR IGNORE INTO properties (id, code, property_type, address) "
                       "VALUES (1, 'A1', 'apartment', 'Οδός 1')");
        connection.run("INSERT OR IGNORE INTO tenants (id, full_name) VALUES (1, 'Γιώργος')");
        connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                       "monthly_rent, increase_type, increase_value, "
                       "increase_frequency_months, first_increase_date) "
                       "VALUES (1, 1, ?, ?, 500, ?, 3, 12, ?)",
                       {start, end, increase, first_increase});
        return connection.last_insert_id();
    }
    // The contract row holds one number and one date, so a second call replaces the first
    // declaration.
    void declare(qint64 contract, const QString& number, const QString& date) {
        Connection connection = get_connection();
        connection.run("UPDATE contracts SET declaration_number = ?, declaration_date = ? "
                       "WHERE id = ?",
                       {number, date, contract});
    }
};

TEST_F(LeaseDeclarationsTest, StartIsDueByTheEndOfTheNextMonthUntilNumbered) {
    const qint64 contract = lease("15/03/2026", "14/03/2029");
    QVector<DeclarationDue> due = lease_declarations_due(QDate(2026, 3, 20));
    ASSERT_EQ(due.size(), 1);
    EXPECT_EQ(due[0].contract_id, contract);
    EXPECT_EQ(due[0].event, DeclarationDue::Event::Start);
    EXPECT_EQ(due[0].due, QDate(2026, 4, 30));
    EXPECT_FALSE(due[0].overdue);
    EXPECT_EQ(due[0].tenant, "Γιώργος");
    // 1 May is the first day past the due date of 30 April.
    EXPECT_TRUE(lease_declarations_due(QDate(2026, 5, 1))[0].overdue);
    declare(contract, "123456", "02/04/2026");
    // Same reference day as the first query, so only the declaration can have emptied the list.
    EXPECT_TRUE(lease_declarations_due(QDate(2026, 3, 20)).isEmpty());
}

TEST_F(LeaseDeclarationsTest, IncreaseAndEndNeedADeclarationDatedAfterThem) {
    const qint64 contract = lease("01/01/2024", "31/12/2026", "percentage", "01/03/2026");
    declare(contract, "111", "10/01/2024");
    // Before the increase only the old start, now declared: nothing due.
    EXPECT_TRUE(lease_declarations_due(QDate(2026, 1, 15)).isEmpty());
    // The declaration of 10/01/2024 is older than the increase of 01/03/2026, so it clears the
    // start but not the increase.
    QVector<DeclarationDue> due = lease_declarations_due(QDate(2026, 3, 10));
    ASSERT_EQ(due.size(), 1);
    EXPECT_EQ(due[0].event, DeclarationDue::Event::Increase);
    EXPECT_EQ(due[0].event_date, QDate(2026, 3, 1));
    EXPECT_EQ(due[0].due, QDate(2026, 4, 30));
    // Dated four days after the increase, which is enough to clear it.
    declare(contract, "112", "05/03/2026");
    EXPECT_TRUE(lease_declarations_due(QDate(2026, 3, 10)).isEmpty());
    // The end, a month ahead, is listed before it comes.
    due = lease_declarations_due(QDate(2026, 12, 5));
    ASSERT_EQ(due.size(), 1);
    EXPECT_EQ(due[0].event, DeclarationDue::Event::End);
    // The lease ends on 31/12/2026, so the end of the next month falls in the following year.
    EXPECT_EQ(due[0].due, QDate(2027, 1, 31));
}

// Neither lease has a declaration: one ended in 2017, the other started in 2019 and runs to 2031,
// and still nothing is listed.
TEST_F(LeaseDeclarationsTest, OldLeasesDoNotFloodTheList) {
    lease("01/01/2015", "31/12/2017");
    lease("01/02/2019", "31/01/2031"); // started long ago, no increase
    EXPECT_TRUE(lease_declarations_due(QDate(2026, 6, 1)).isEmpty());
}

} // namespace
