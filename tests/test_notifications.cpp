/*
 * Checks which contracts count as ending soon and how the daily check turns them into one notice.
 * The fixture fixes the clock, so end dates become known numbers of days, and tests move the clock
 * on to reach the next day. The calls share one stored setting, the date of the last notice: a
 * check that has something to tell writes the current day there, and further checks that day
 * return nothing. The reading of the look-ahead setting and the building of the toast command are
 * tested without a database.
 */
#include "support/temp_data.h"

#include "base/clock.h"
#include "base/i18n.h"
#include "core/oversight/notifications.h"
#include "database/db.h"
#include "database/settings.h"

using namespace core;

namespace {

class ExpiryTest : public testing_support::DatabaseTest {
protected:
    // Tenant 1 has only a company name and tenant 2 only a full name, so both sources of the
    // displayed tenant name can be tested.
    void SetUp() override {
        DatabaseTest::SetUp();
        set_now(QDateTime(QDate(2026, 7, 25), QTime(9, 0)));
        Connection connection = get_connection();
        connection.run("INSERT INTO properties (code, property_type, address) "
                       "VALUES ('A1', 'apartment', 'Ερμού 5')");
        connection.run("INSERT INTO tenants (full_name, company_name) VALUES ('', 'Alfa ΑΕ')");
        connection.run("INSERT INTO tenants (full_name) VALUES ('Μαρία Κ.')");
    }
    // The end date is stored as given, so a test can also enter ISO dates, unreadable text or
    // none.
    void add_contract(const QString& end, int tenant = 2) {
        Connection connection = get_connection();
        connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                       "monthly_rent) VALUES (1, ?, '01/01/2020', ?, 400)",
                       {tenant, end});
    }
};

} // namespace

// From 25/07/2026 a window of 30 days reaches 24/08/2026. Yesterday's end and 31/08 fall outside
// it, and unreadable dates are passed over without an error. The ISO date is understood but
// reported as it was stored.
TEST_F(ExpiryTest, ListsTheWindowEarliestFirstWithReadableDatesOnly) {
    add_contract("03/08/2026");
    add_contract("25/07/2026", 1);
    add_contract("2026-08-10");
    add_contract("24/07/2026");
    add_contract("31/08/2026");
    add_contract("garbage");
    add_contract("");
    const auto contracts = get_expiring_contracts(30);
    ASSERT_EQ(contracts.size(), 3);
    EXPECT_EQ(contracts[0].end_date, "25/07/2026");
    EXPECT_EQ(contracts[0].days_left, 0);
    EXPECT_EQ(contracts[0].tenant, "Alfa ΑΕ");
    EXPECT_EQ(contracts[0].property, "A1 · Ερμού 5");
    EXPECT_EQ(contracts[1].end_date, "03/08/2026");
    EXPECT_EQ(contracts[1].days_left, 9);
    EXPECT_EQ(contracts[2].end_date, "2026-08-10");
}

// Whole numbers are held between 1 and 365, and surrounding spaces are ignored. Text that is not a
// whole number, "7.5" included, gives the default of 30.
TEST(ExpiryLookAhead, ReadsAWholeNumberClamped) {
    static const struct {
        const char* setting;
        int days;
    } cases[] = {{"0", 1}, {"500", 365}, {"abc", 30}, {"7.5", 30}, {" 45 ", 45}, {"", 30}};
    for (const auto& c : cases)
        EXPECT_EQ(expiry_look_ahead(c.setting), c.days) << c.setting;
}

TEST_F(ExpiryTest, RunsOncePerDayAndOnlyWhenEnabled) {
    add_contract("26/07/2026");
    set_setting("expiry_notifications_enabled", "true");
    // "true" does not switch the check on, while "1" below does. A check that is off must also
    // leave the date unset, or it would use up the day.
    EXPECT_FALSE(run_daily_expiry_check());
    EXPECT_EQ(get_setting("last_expiry_notification_date", ""), "");

    set_setting("expiry_notifications_enabled", "1");
    set_language("en");
    const auto notice = run_daily_expiry_check();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->title, "Contract expirations");
    EXPECT_EQ(notice->body, "• A1 · Ερμού 5 — Μαρία Κ. — 26/07/2026 (1 day)");
    EXPECT_EQ(notice->toast_body, "1 contract expires within 30 days.");
    EXPECT_EQ(get_setting("last_expiry_notification_date", ""), "2026-07-25");
    EXPECT_FALSE(run_daily_expiry_check());

    // The stored 2026-07-25 no longer equals the current day, so the same contract is announced
    // again, now with 0 days left.
    set_now(QDateTime(QDate(2026, 7, 26), QTime(9, 0)));
    set_language("el");
    const auto next_day = run_daily_expiry_check();
    ASSERT_TRUE(next_day);
    EXPECT_EQ(next_day->title, "Λήξεις συμφωνητικών");
    EXPECT_TRUE(next_day->body.endsWith("(0 ημέρες)"));
    EXPECT_EQ(next_day->toast_body, "1 συμφωνητικό λήγει μέσα σε 30 ημέρες.");
}

TEST_F(ExpiryTest, QuietCheckLeavesTheDayOpenAndLongListsAreCut) {
    // A first start with no contracts: nothing to say, and the day is not marked done.
    EXPECT_FALSE(run_daily_expiry_check());
    EXPECT_EQ(get_setting("last_expiry_notification_date", ""), "");
    // The first lease entered that day that expires soon is still announced, once.
    add_contract("30/07/2026");
    set_language("el");
    const auto first = run_daily_expiry_check();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->body.endsWith("(5 ημέρες)"));
    EXPECT_EQ(get_setting("last_expiry_notification_date", ""), "2026-07-25");
    EXPECT_FALSE(run_daily_expiry_check());
    Connection connection = get_connection();
    // Removes the contract ending 30/07, which would otherwise be a fifteenth in the list.
    connection.run("DELETE FROM contracts");

    // 25/07 is already marked as done, so the long list needs a new day to be announced.
    set_now(QDateTime(QDate(2026, 7, 26), QTime(9, 0)));
    for (int day = 1; day <= 14; ++day)
        add_contract(QStringLiteral("%1/08/2026").arg(day, 2, 10, QChar('0')));
    set_language("en");
    const auto notice = run_daily_expiry_check();
    ASSERT_TRUE(notice);
    const QStringList lines = notice->body.split('\n');
    // Twelve contracts are listed and the last line stands for the other two, 14 - 12 = 2. The
    // toast text still counts all 14.
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines.last(), "+2");
    EXPECT_EQ(notice->toast_body, "14 contracts expire within 30 days.");
}

// The text goes into the command as base64 of its UTF-8 bytes. That alphabet has no quotes,
// semicolons or spaces, so nothing typed by a user can end the string literal it sits in.
TEST(ToastCommand, UserTextCannotBreakOutOfTheCommand) {
    const QString hostile = "O'Brien ’; Remove-Item C:\\ -Recurse; '";
    const QString command = toast_command("Λήξεις", hostile);
    EXPECT_FALSE(command.contains("Remove-Item"));
    EXPECT_FALSE(command.contains("O'Brien"));
    EXPECT_TRUE(command.contains(QString::fromLatin1(hostile.toUtf8().toBase64())));
    EXPECT_TRUE(command.contains("CreateToastNotifier('CasovelOne')"));
    EXPECT_TRUE(command.contains("ToastText02"));
}
