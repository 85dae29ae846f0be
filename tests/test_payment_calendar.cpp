/*
 * Checks how a contract's months are judged paid, partial, unpaid, future or outside, and how
 * payments are recorded for one month or a whole range. Tests that need data insert contracts and
 * payments straight into the tables through add_contract and pay, then compare what the calendar
 * functions return with what the payments table holds. Bulk entry is followed along its path: a
 * range of months, minus the months that have payments, then a preview, then a commit that writes
 * all of them or none. Tests that pass today() to the calendar must call fix_today first, or their
 * results would shift with the real date.
 */
#include "support/temp_data.h"

#include "base/clock.h"
#include "base/formats.h"
#include "core/oversight/payment_calendar.h"
#include "database/db.h"
#include "database/rent.h"

#include <QDateTime>

#include <optional>

using namespace core;
using testing_support::DatabaseTest;

namespace {

// The defaults describe one year at 500.00 plus 3.6 % duty, which is the 518.00 seen throughout:
// 500 * 1.036. Tests override fields with designated initializers, which must follow the order of
// declaration here.
struct ContractRow {
    QString start_date = "15/03/2026";
    // An empty text means the contract has no end.
    QString end_date = "14/03/2027";
    double monthly_rent = 500.0;
    QString increase_type = "none";
    double increase_value = 0.0;
    // With 0 the month's total is the rent alone.
    int digital_duty_enabled = 1;
};

// The property and tenant have fixed ids and are ignored when present, so repeated calls add
// contracts to the same pair. The contract is inserted last because the returned id is that of the
// latest insert.
qint64 add_contract(const ContractRow& row) {
    Connection connection = get_connection();
    connection.run("INSERT OR IGNORE INTO properties (id, code, property_type, address) "
                   "VALUES (1, 'A1', 'apartment', 'Ερμού 5')");
    connection.run("INSERT OR IGNORE INTO tenants (id, full_name) VALUES (1, 'Μαρία Παπά')");
    connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                   "monthly_rent, increase_type, increase_value, digital_duty_enabled, "
                   "digital_duty_rate) VALUES (1, 1, ?, ?, ?, ?, ?, ?, 3.6)",
                   {row.start_date, row.end_date, row.monthly_rent, row.increase_type,
                    row.increase_value, row.digital_duty_enabled});
    return connection.last_insert_id();
}

// Writes the row directly, with the month exactly as given, so a test can store forms such as
// "5/2026" or an empty month. The payment date is the same whatever the month, which shows that
// payments are matched by payment_month and not by date.
void pay(qint64 contract, const QString& month, double amount) {
    Connection connection = get_connection();
    connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                   "payment_method) VALUES (?, '01/01/2026', ?, ?, 'cash')",
                   {contract, amount, month});
}

// Returns the first value of the query as a whole number, so it serves for a SUM as well as a
// COUNT when the cents don't matter.
qint64 count(const QString& sql, std::initializer_list<QVariant> values = {}) {
    Connection connection = get_connection();
    return connection.scalar(sql, values).toLongLong();
}

} // namespace

// GoogleTest finds PrintTo by argument-dependent lookup, so it must sit in the namespace of
// QString. These macros open that namespace when Qt is built with one and do nothing otherwise.
// Without it, a failed comparison would not show the text in readable form.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}
QT_END_NAMESPACE

namespace {

// Sets the clock to nine in the morning of the given day; today() then returns that day.
void fix_today(const QDate& date) {
    set_now(QDateTime(date, QTime(9, 0)));
}

using PaymentCalendarTest = DatabaseTest;

} // namespace

// Both ends are included and each month comes out with two digits, so "3/2026" to "5/2026" gives
// 03, 04 and 05. Spaces around a month are ignored. A reversed range, a month 13, an empty end or
// another date format gives an empty list, not an error.
TEST(BulkMonthRange, RangesAcrossYearEndsReversedAndOneDigitMonths) {
    const struct {
        const char* first;
        const char* last;
        QStringList months;
    } cases[] = {
        {"11/2025", "02/2026", {"11/2025", "12/2025", "01/2026", "02/2026"}},
        {"05/2026", "03/2026", {}},
        {"3/2026", "5/2026", {"03/2026", "04/2026", "05/2026"}},
        {" 12/2025 ", "1/2026", {"12/2025", "01/2026"}},
        {"07/2026", "07/2026", {"07/2026"}},
        {"13/2025", "02/2026", {}},
        {"11/2025", "", {}},
        {"2025-11", "02/2026", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bulk_month_range(c.first, c.last), c.months) << c.first << " - " << c.last;
}

// One payment of any size marks a month as existing. "5/2026" is counted as "05/2026", a payment
// with no month adds nothing, and the other contract's June stays out of the set.
TEST_F(PaymentCalendarTest, MonthsAlreadyPaidCountAnyPaymentOfThatContract) {
    const qint64 contract = add_contract({});
    const qint64 other = add_contract({});
    pay(contract, "03/2026", 518.0);
    pay(contract, "04/2026", 100.0); // partial still counts
    pay(contract, "04/2026", 50.0);
    pay(contract, "5/2026", 518.0); // older one-digit form
    pay(contract, "", 10.0);
    pay(other, "06/2026", 518.0);
    EXPECT_EQ(bulk_existing_months(contract), (QSet<QString>{"03/2026", "04/2026", "05/2026"}));
    // 02 to 07 without 03, 04 and 05 leaves 02, 06 and 07. February stays although the contract
    // starts on 15/03/2026: these two functions don't cut the range to the contract's period.
    EXPECT_EQ(bulk_months_to_create(bulk_month_range("02/2026", "07/2026"),
                                    bulk_existing_months(contract)),
              (QStringList{"02/2026", "06/2026", "07/2026"}));
}

TEST_F(PaymentCalendarTest, RunningContractsIncludeTheFirstAndTheLastDay) {
    const qint64 first = add_contract({.start_date = "15/03/2026", .end_date = "14/03/2027"});
    const qint64 open_end = add_contract({.start_date = "01/01/2020", .end_date = ""});
    const qint64 ended = add_contract({.start_date = "01/01/2020", .end_date = "14/03/2026"});
    // Deliberately in neither id nor date order, so the expected labels also prove that the result
    // keeps the order of the choices given.
    const QVector<ContractChoice> choices = {
        {ended, "#3 | ended"}, {open_end, "#2 | open"}, {first, "#1 | first"}};
    // Each pair of days sits on either side of a limit. On 14/03/2026 the ended contract has its
    // last day and the first has not begun; one day later they change places. The open one is in
    // every answer.
    const struct {
        QDate today;
        QStringList labels;
    } cases[] = {
        {QDate(2026, 3, 14), {"#3 | ended", "#2 | open"}},
        {QDate(2026, 3, 15), {"#2 | open", "#1 | first"}},
        {QDate(2027, 3, 14), {"#2 | open", "#1 | first"}},
        {QDate(2027, 3, 15), {"#2 | open"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get_active_contract_choices(choices, c.today), c.labels)
            << c.today.toString("dd/MM/yyyy").toStdString();
}

// A month counts as paid when at most one cent is missing: 517.99 of 518.00 is paid, 517.98 is
// partial. Money received is looked at before the date, so 100.00 towards July is partial in June,
// not future. The current month with nothing received is already unpaid. A month with nothing due
// is never paid, and 0.01 due with nothing received stays unpaid although only a cent is missing.
TEST(CalendarState, PaidIsDecidedInWholeCents) {
    const QDate today(2026, 6, 15);
    const struct {
        double expected;
        double paid;
        QDate month;
        CalendarState state;
    } cases[] = {
        {518.00, 518.00, QDate(2026, 3, 1), CalendarState::Paid},
        {518.00, 517.99, QDate(2026, 3, 1), CalendarState::Paid},
        {518.00, 517.98, QDate(2026, 3, 1), CalendarState::Partial},
        {518.00, 600.00, QDate(2026, 3, 1), CalendarState::Paid},
        // 0.1 + 0.2 style sums that fall a hair short of the due amount in binary
        {0.30, 0.1 + 0.2 - 0.01, QDate(2026, 3, 1), CalendarState::Paid},
        {518.00, 0.0, QDate(2026, 5, 1), CalendarState::Unpaid},
        {518.00, 0.0, QDate(2026, 6, 1), CalendarState::Unpaid},
        {518.00, 0.0, QDate(2026, 7, 1), CalendarState::Future},
        {518.00, 100.0, QDate(2026, 7, 1), CalendarState::Partial},
        {0.0, 0.0, QDate(2026, 3, 1), CalendarState::Unpaid},
        {0.0, 0.0, QDate(2026, 9, 1), CalendarState::Future},
        {0.0, 10.0, QDate(2026, 3, 1), CalendarState::Partial},
        {0.01, 0.0, QDate(2026, 3, 1), CalendarState::Unpaid},
        // Less than half a cent received is nothing received.
        {518.00, 0.004, QDate(2026, 3, 1), CalendarState::Unpaid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calendar_state(c.expected, c.paid, c.month, today), c.state)
            << c.expected << " / " << c.paid;
}

// The contract runs from 15/03/2026 to 14/03/2027 and today is 15/06/2026, so one grid shows all
// five states.
TEST_F(PaymentCalendarTest, YearGridFollowsTheContractPeriodAndTheLedger) {
    fix_today(QDate(2026, 6, 15));
    const qint64 contract = add_contract({});
    pay(contract, "03/2026", 518.0);
    pay(contract, "04/2026", 300.10); // 300.10 + 217.89 = 517.99, within a cent
    pay(contract, "04/2026", 217.89);
    pay(contract, "05/2026", 517.98);
    pay(contract, "08/2026", 600.0);
    using S = CalendarState;
    // January and February precede the contract. May is two cents short, June is the current month
    // with no payment, and August is paid ahead, so it is paid between months that are still
    // future.
    const QVector<S> y2026 = {S::Outside, S::Outside, S::Paid,   S::Paid,   S::Partial, S::Unpaid,
                              S::Future,  S::Paid,    S::Future, S::Future, S::Future,  S::Future};
    const QVector<CalendarMonth> months = calendar_year(contract, 2026, today());
    // Asserted, not expected, because the loop below indexes twelve entries.
    ASSERT_EQ(months.size(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(months[i].state, y2026[i]) << "month " << i + 1;
        EXPECT_EQ(months[i].month_text, QString("%1/2026").arg(i + 1, 2, 10, QChar('0')));
        // Months outside the contract expect 0.0, while March is charged in full although the
        // contract starts on the 15th.
        EXPECT_EQ(months[i].expected, i < 2 ? 0.0 : 518.0) << "month " << i + 1;
    }
    EXPECT_DOUBLE_EQ(months[3].paid, 517.99);

    // March 2027 still belongs to the contract, which ends on the 14th, so only index 3 (April)
    // and later are outside.
    const QVector<CalendarMonth> next = calendar_year(contract, 2027, today());
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(next[i].state == S::Outside, i >= 3) << "2027 month " << i + 1;

    // With no contract selected the grid still has months, each of them outside.
    for (const CalendarMonth& month : calendar_year(std::nullopt, 2026, today()))
        EXPECT_EQ(month.state, S::Outside);
}

// With a rent of 0 the duty is 0 too, so nothing is due. A recorded payment of 0.0 is stored, as
// the last check shows, yet April stays unpaid; 5.00 in May makes that month partial. Index 0 is
// January.
TEST_F(PaymentCalendarTest, ZeroRentMonthIsNeverPaid) {
    fix_today(QDate(2026, 6, 15));
    const qint64 contract = add_contract({.monthly_rent = 0.0});
    record_calendar_payment(contract, "04/2026", 0.0, "cash");
    pay(contract, "05/2026", 5.0);
    const QVector<CalendarMonth> months = calendar_year(contract, 2026, today());
    EXPECT_EQ(months[2].state, CalendarState::Unpaid);
    EXPECT_EQ(months[3].state, CalendarState::Unpaid);
    EXPECT_EQ(months[4].state, CalendarState::Partial);
    EXPECT_EQ(months[7].state, CalendarState::Future);
    EXPECT_EQ(month_payments(contract, "04/2026").size(), 1);
}

// Bounds are compared by month: 01/03/2025 is inside although the contract starts on the 15th,
// while 28/02/2025 is outside. With no end, even 2040 is inside.
TEST_F(PaymentCalendarTest, BoundsAndStartMonth) {
    const qint64 contract = add_contract({.start_date = "15/03/2025", .end_date = ""});
    const ContractBounds bounds = get_contract_bounds(contract);
    EXPECT_EQ(bounds.start, QDate(2025, 3, 15));
    EXPECT_FALSE(bounds.end.has_value());
    EXPECT_EQ(contract_start_month(contract), "03/2025");
    EXPECT_FALSE(month_outside_contract(QDate(2025, 3, 1), bounds));
    EXPECT_TRUE(month_outside_contract(QDate(2025, 2, 28), bounds));
    EXPECT_FALSE(month_outside_contract(QDate(2040, 1, 1), bounds));

    // An unknown contract gives two empty bounds and no exception.
    const ContractBounds missing = get_contract_bounds(999);
    EXPECT_FALSE(missing.start || missing.end);

    // 31/02/2025 is not a real date. It must raise an error, because treating it as an absent
    // bound would make the contract look unlimited on that side.
    const qint64 damaged = add_contract({.start_date = "31/02/2025"});
    EXPECT_THROW(get_contract_bounds(damaged), ContractDateError);
    EXPECT_THROW(calendar_year(damaged, 2025, QDate(2025, 6, 1)), ContractDateError);
    EXPECT_THROW(contract_start_month(damaged), ContractDateError);

    // Which date, as stored: the start first, then the end.
    const qint64 damaged_end =
        add_contract({.start_date = "01/01/2025", .end_date = " 15/03/202 "});
    // The end date is stored with spaces around it and a three-digit year; the text comes back
    // without the spaces but otherwise unchanged.
    const struct {
        qint64 contract;
        bool is_start;
        const char* text;
    } cases[] = {{damaged, true, "31/02/2025"}, {damaged_end, false, "15/03/202"}};
    for (const auto& c : cases) {
        const std::optional<UnreadableContractDate> unreadable =
            unreadable_contract_date(c.contract);
        // Asserted so that the checks below never read an empty optional.
        ASSERT_TRUE(unreadable.has_value()) << c.text;
        EXPECT_EQ(unreadable->contract_id, c.contract);
        EXPECT_EQ(unreadable->is_start, c.is_start);
        EXPECT_EQ(unreadable->text, c.text);
    }
    // An empty end date is a contract without end, not an unreadable date, so nothing is reported
    // for it.
    EXPECT_FALSE(unreadable_contract_date(contract).has_value());
    EXPECT_FALSE(unreadable_contract_date(999).has_value());
}

// The one-click payment is dated the 5th of its month. The April payment must not appear among
// March's, and the one-click payment comes first, as it was inserted first.
TEST_F(PaymentCalendarTest, MonthPaymentsAndOneClickPayment) {
    const qint64 contract = add_contract({});
    const qint64 id = record_calendar_payment(contract, "03/2026", 518.0, "standing_order");
    pay(contract, "03/2026", 20.0);
    pay(contract, "04/2026", 20.0);
    const QVector<MonthPayment> payments = month_payments(contract, "03/2026");
    ASSERT_EQ(payments.size(), 2);
    EXPECT_EQ(payments[0].id, id);
    EXPECT_EQ(payments[0].amount, 518.0);
    EXPECT_EQ(payments[0].payment_date, "05/03/2026");
    EXPECT_EQ(payments[0].payment_method, "standing_order");
    // Comparing with '' also proves that the columns hold empty text: a NULL would not match and
    // the count would be 0.
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE id = ? AND reference_number = '' "
                    "AND notes = ''",
                    {id}),
              1);
    // The second call finds no such row and returns false; the other March payment is untouched.
    EXPECT_TRUE(delete_payment_by_id(id));
    EXPECT_FALSE(delete_payment_by_id(id));
    EXPECT_EQ(month_payments(contract, "03/2026").size(), 1);
}

// Rent rises by 3 % at the anniversary, 500.00 to 515.00, and the whole of March 2026 takes the
// new rent although the anniversary is the 15th. With duty, 515 * 1.036 = 533.54.
TEST_F(PaymentCalendarTest, BulkCreatesEachMonthWithItsOwnTotalAcrossAnIncrease) {
    const qint64 contract = add_contract({.start_date = "15/03/2025",
                                          .end_date = "14/03/2028",
                                          .increase_type = "percentage",
                                          .increase_value = 3.0});
    pay(contract, "10/2025", 100.0);
    const QStringList range = bulk_month_range("09/2025", "09/2026");
    const QVector<BulkPreviewRow> preview = bulk_preview(contract, range);
    // September 2025 to September 2026 is 13 months. Index 1 is October, which has a payment, and
    // index 6 is March 2026. The preview lists the paid month and flags it; bulk_months_to_create
    // is what leaves it out.
    ASSERT_EQ(preview.size(), 13);
    EXPECT_TRUE(preview[1].already_paid);
    EXPECT_EQ(preview[0].amount, 518.0);
    EXPECT_EQ(preview[6].month, "03/2026");
    EXPECT_EQ(preview[6].amount, 533.54); // 515.00 + 3.6 % duty
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments"), 1) << "the preview writes nothing";

    const QStringList months = bulk_months_to_create(range, bulk_existing_months(contract));
    ASSERT_EQ(months.size(), 12);
    EXPECT_EQ(commit_bulk_payments(contract, months, "bank_transfer"), 12);
    Connection connection = get_connection();
    // The payment added by pay has id 1, so id > 1 leaves the bulk rows. Ordered by id, they must
    // match the months in the order they were passed.
    Statement rows(connection, "SELECT payment_month, payment_date, amount, payment_method, "
                               "reference_number, notes FROM payments WHERE id > 1 ORDER BY id");
    int index = 0;
    while (rows.step() && index < months.size()) {
        const QString month = months[index++];
        EXPECT_EQ(rows.text(0), month);
        EXPECT_EQ(rows.text(1), "05/" + month);
        // The year is tested as well because September, November and December 2025 also have a
        // month number of 3 or more but keep the old total.
        EXPECT_EQ(rows.real(2),
                  parse_month(month)->month() >= 3 && month.endsWith("2026") ? 533.54 : 518.0)
            << month.toStdString();
        EXPECT_EQ(rows.text(3), "bank_transfer");
        EXPECT_EQ(rows.text(4), "");
        EXPECT_EQ(rows.text(5), "Μαζική καταχώρηση παλαιότερων μηνών");
    }
    // Without this check, a query that returned no rows would skip the loop and pass.
    EXPECT_EQ(index, 12);
    EXPECT_EQ(count("SELECT SUM(amount) FROM payments WHERE payment_month = '10/2025'"), 100)
        << "a partly paid month is not topped up";
}

// June is in the middle of the range, so the trigger refuses it after March, April and May have
// had their turn. A count of 0 shows that the commit is one transaction and the earlier months are
// rolled back.
TEST_F(PaymentCalendarTest, BulkFailureInsideTheRangeWritesNoMonth) {
    const qint64 contract = add_contract({});
    {
        Connection connection = get_connection();
        connection.exec("CREATE TRIGGER refuse_june BEFORE INSERT ON payments "
                        "WHEN NEW.payment_month = '06/2026' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    const QStringList months = bulk_month_range("03/2026", "08/2026");
    EXPECT_THROW(commit_bulk_payments(contract, months, "cash"), DbError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments"), 0);
}

// A contract from the year 1000 doubling its rent every year: entry over centuries of months
// is allowed, but a month whose total passes the amount limit stops the whole entry before
// anything is written, and that month is named.
TEST_F(PaymentCalendarTest, BulkRefusesARangeWithATotalAboveTheAmountLimit) {
    // The duty is off, so each total is just the rent doubled once per full year.
    const qint64 contract = add_contract({.start_date = "01/01/1000",
                                          .end_date = "31/12/2030",
                                          .increase_type = "percentage",
                                          .increase_value = 100.0,
                                          .digital_duty_enabled = 0});
    // 500 doubled twenty times stays below the limit; the twenty-first doubling passes it.
    EXPECT_LE(get_contract_charge_for_month(contract, "12/1020").total, MAX_AMOUNT);
    // 500 * 2^20 is 524,288,000 and 500 * 2^21 is 1,048,576,000, so the limit lies between these
    // two.
    EXPECT_GT(get_contract_charge_for_month(contract, "01/1021").total, MAX_AMOUNT);
    // By 2026 there are 1026 doublings, beyond the largest double, about 1.8e308. Such a total
    // must be refused as well.
    EXPECT_FALSE(amount_within_limit(get_contract_charge_for_month(contract, "12/2026").total));

    const QStringList range = bulk_month_range("01/1000", "12/2026");
    // The years 1000 to 2026, both included, are 1027.
    ASSERT_EQ(range.size(), 1027 * 12);
    EXPECT_EQ(bulk_month_above_limit(contract, range), std::optional<QString>("01/1021"));
    // Caught by hand instead of with EXPECT_THROW, because the month and the message of the error
    // are checked too.
    try {
        commit_bulk_payments(contract, range, "cash");
        ADD_FAILURE() << "the entry was not refused";
    } catch (const AmountLimitError& error) {
        EXPECT_EQ(error.month, "01/1021");
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QString::fromUtf8(AMOUNT_ABOVE_LIMIT) + " 01/1021");
    }
    // The 252 months before 01/1021 are within the limit, yet none of them is written either.
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments"), 0);

    // The months before it, the first of them before the contract, are recorded in full.
    const QStringList allowed = bulk_month_range("12/0999", "12/1020");
    EXPECT_EQ(bulk_month_above_limit(contract, allowed), std::nullopt);
    // One month of 999 plus 21 years of twelve makes 253 payments.
    EXPECT_EQ(commit_bulk_payments(contract, allowed, "cash"), allowed.size());
    // SQLite stores a NaN as NULL, and NULL > ? is never true, so such an amount would escape the
    // first condition alone.
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM payments WHERE amount > ? OR amount IS NULL", {MAX_AMOUNT}), 0);

    // One month from the calendar is held to the same limit.
    EXPECT_THROW(record_calendar_payment(contract, "01/1021", 1e300, "cash"), AmountLimitError);
    // The refused payment left no row, so the count is still that of the bulk entry.
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments"), allowed.size());
}
