/*
 * Checks how rent, increases, digital duty and deposits are worked out for a month, and the cents
 * arithmetic beneath them. The RentTest cases write contracts straight into the database with
 * add_contract and add_periods, then ask the core functions for a month and compare each figure.
 * The Money cases call the arithmetic alone and need no rows. Figures are compared with exact
 * equality, so results must come back already rounded to cents. Many cases ask for 03/2026, when
 * the default contract with a 3% yearly increase has had two steps: 500 × 1.03² = 530.45.
 */
#include "support/temp_data.h"

#include "base/clock.h"
#include "database/db.h"
#include "database/rent.h"

#include <QDateTime>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

using namespace core;
using testing_support::DatabaseTest;
using testing_support::TempData;

namespace {

// One contract row; a null QVariant stores SQL NULL.
struct ContractRow {
    // The defaults make a valid contract without increase, duty or deposit, so a test names just
    // what it varies. Designated initialisers must follow the order of declaration here. The
    // QVariant fields let a test store NULL, or text where a number belongs.
    QVariant start_date = "15/03/2024";
    QVariant monthly_rent = 500.0;
    QVariant increase_type = "none";
    QVariant increase_value = 0.0;
    QVariant increase_frequency_months = 12;
    QVariant first_increase_date = QVariant();
    // An int and not a bool, so that a test can store a flag such as 2.
    int digital_duty_enabled = 0;
    double digital_duty_rate = 3.6;
    double deposit = 0.0;
    double deposit_months = 0.0;
    double deposit_paid = 0.0;
    int deposit_adjusts_with_rent = 0;
    // Property and tenant together decide which contracts count as one continuation when deposits
    // are added up. Contracts that keep both defaults share one, so deposit tests set these on
    // purpose.
    int property = 1;
    int tenant = 1;
};

// OR IGNORE lets many contracts of a test share a property or tenant: the first call creates the
// row under the given id and later calls leave it alone.
qint64 add_owner_rows(Connection& connection, int property, int tenant) {
    connection.run("INSERT OR IGNORE INTO properties (id, code, property_type, address) "
                   "VALUES (?, ?, 'apartment', 'Οδός')",
                   {property, QString("P%1").arg(property)});
    connection.run("INSERT OR IGNORE INTO tenants (id, full_name) VALUES (?, 'Ένοικος')", {tenant});
    return 0;
}

// Writes through a connection of its own that closes on return, so a connection the test already
// holds sees the row as another connection's change. The property and tenant go in first, because
// the contract refers to them and last_insert_id() must belong to the contract. The values are
// stored unchecked, which lets tests plant invalid dates and types.
qint64 add_contract(const ContractRow& row) {
    Connection connection = get_connection();
    add_owner_rows(connection, row.property, row.tenant);
    connection.run(
        "INSERT INTO contracts (property_id, tenant_id, start_date, end_date, monthly_rent, "
        "increase_type, increase_value, increase_frequency_months, first_increase_date, "
        "digital_duty_enabled, digital_duty_rate, deposit, deposit_months, deposit_paid, "
        "deposit_adjusts_with_rent) VALUES (?, ?, ?, '31/12/2030', ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?)",
        {row.property, row.tenant, row.start_date, row.monthly_rent, row.increase_type,
         row.increase_value, row.increase_frequency_months, row.first_increase_date,
         row.digital_duty_enabled, row.digital_duty_rate, row.deposit, row.deposit_months,
         row.deposit_paid, row.deposit_adjusts_with_rent});
    return connection.last_insert_id();
}

struct PeriodRow {
    int number;
    const char* start;
    const char* end;
    double rent;
};

// Inserts in the order given, not by period number, so a test can tell ordering by number from
// ordering by insertion.
void add_periods(qint64 contract_id, std::initializer_list<PeriodRow> periods) {
    Connection connection = get_connection();
    for (const PeriodRow& period : periods)
        connection.run("INSERT INTO contract_rent_periods (contract_id, period_number, "
                       "start_date, end_date, monthly_rent) VALUES (?, ?, ?, ?, ?)",
                       {contract_id, period.number, period.start, period.end, period.rent});
}

// The month is passed on as written, so it may have one digit or be malformed on purpose.
struct MonthCase {
    const char* month;
    double rent;
};

using RentTest = DatabaseTest;

// Checks each month through both functions, which must agree on the rent. The base stays the
// contract's own rent even where an agreed period sets the month: rent 650 on base 600 is an
// increase of 50.
void expect_rents(qint64 contract_id, std::initializer_list<MonthCase> cases, double base) {
    for (const MonthCase& c : cases) {
        const RentDetails details = _contract_rent_details_for_month(contract_id, c.month);
        EXPECT_EQ(details.rent, c.rent) << "month " << c.month;
        EXPECT_EQ(details.base_rent, base) << "month " << c.month;
        EXPECT_EQ(details.increase_amount, round_cents(c.rent - base)) << "month " << c.month;
        EXPECT_EQ(get_contract_rent_for_month(contract_id, c.month), c.rent) << c.month;
    }
}

} // namespace

// No step counts before the month of the first increase; from that month on there is one step,
// plus one for each full frequency passed. With a first increase in 07/2025 and a frequency of 6,
// 01/2026 is six months later, so two steps: 400 + 2 × 20 = 440.
TEST_F(RentTest, RepeatedIncreasesFollowTheFirstIncreaseMonthAndFrequency) {
    struct Case {
        const char* what;
        ContractRow row;
        std::initializer_list<MonthCase> months;
    };
    // Without a usable first increase date the first step falls one year after the start, whatever
    // the frequency. So a start of 01/01/2024 with frequency 2.9, read as 2, gives 110 in 02/2025
    // and 120 in 03/2025. Percentages compound as a single power, rounded once at the end; fixed
    // amounts are added per step.
    const Case cases[] = {
        {"percentage every 12 months, first increase a year after the start",
         {.increase_type = "percentage", .increase_value = 3.0},
         {{"02/2025", 500.00},
          {"03/2025", 515.00},
          {"02/2026", 515.00},
          {"03/2026", 530.45},
          {"01/2024", 500.00}}},
        {"fixed amount every 6 months from a given first increase",
         {.start_date = "01/07/2024",
          .monthly_rent = 400.0,
          .increase_type = "fixed_amount",
          .increase_value = 20.0,
          .increase_frequency_months = 6,
          .first_increase_date = "01/07/2025"},
         {{"06/2025", 400}, {"07/2025", 420}, {"12/2025", 420}, {"01/2026", 440}}},
        {"older fixed code, first increase on the last day of a month, monthly",
         {.start_date = "01/01/2024",
          .monthly_rent = 100.0,
          .increase_type = "fixed",
          .increase_value = 10.0,
          .increase_frequency_months = 1,
          .first_increase_date = "31/01/2025"},
         {{"12/2024", 100}, {"01/2025", 110}, {"02/2025", 120}}},
        {"the day of the first increase never matters",
         {.increase_type = "percentage",
          .increase_value = 10.0,
          .first_increase_date = "28/03/2025"},
         {{"02/2025", 500}, {"03/2025", 550}}},
        {"frequency 0 is 12",
         {.start_date = "01/01/2024",
          .monthly_rent = 100.0,
          .increase_type = "fixed",
          .increase_value = 10.0,
          .increase_frequency_months = 0},
         {{"12/2025", 110}, {"01/2026", 120}}},
        {"missing frequency is 12",
         {.start_date = "01/01/2024",
          .monthly_rent = 100.0,
          .increase_type = "fixed",
          .increase_value = 10.0,
          .increase_frequency_months = QVariant()},
         {{"12/2025", 110}, {"01/2026", 120}}},
        {"frequency that is not a number is 12",
         {.start_date = "01/01/2024",
          .monthly_rent = 100.0,
          .increase_type = "fixed",
          .increase_value = 10.0,
          .increase_frequency_months = "κάθε χρόνο"},
         {{"12/2025", 110}}},
        {"negative frequency is 1",
         {.start_date = "01/01/2024",
          .monthly_rent = 100.0,
          .increase_type = "fixed",
          .increase_value = 10.0,
          .increase_frequency_months = -3},
         {{"01/2025", 110}, {"03/2025", 130}}},
        {"fractional frequency below 1 is 1",
         {.start_date = "01/01/2024",
          .monthly_rent = 100.0,
          .increase_type = "fixed",
          .increase_value = 10.0,
          .increase_frequency_months = 0.5},
         {{"01/2025", 110}, {"03/2025", 130}}},
        {"fractional frequency drops its fraction",
         {.start_date = "01/01/2024",
          .monthly_rent = 100.0,
          .increase_type = "fixed",
          .increase_value = 10.0,
          .increase_frequency_months = 2.9},
         {{"02/2025", 110}, {"03/2025", 120}}},
        {"start on 29 February: first increase in February of the next year",
         {.start_date = "29/02/2024",
          .monthly_rent = 100.0,
          .increase_type = "percentage",
          .increase_value = 10.0},
         {{"01/2025", 100}, {"02/2025", 110}, {"02/2026", 121}}},
        {"invalid first increase date counts as one year after the start",
         {.increase_type = "percentage",
          .increase_value = 3.0,
          .first_increase_date = "31/04/2024"},
         {{"02/2025", 500}, {"03/2025", 515}}},
        {"one-digit day and month in the dates",
         {.start_date = "5/3/2024",
          .increase_type = "percentage",
          .increase_value = 3.0,
          .first_increase_date = "1/3/2025"},
         {{"2/2025", 500}, {"3/2025", 515}}},
        {"compound percentage, one power and not one rounding per step",
         {.start_date = "01/01/2020",
          .monthly_rent = 333.33,
          .increase_type = "percentage",
          .increase_value = 2.5,
          .increase_frequency_months = 12},
         {{"01/2026", round_cents(333.33 * std::pow(1.025, 6.0))}}},
        {"type with capitals and blanks",
         {.increase_type = "  Percentage ", .increase_value = 3.0},
         {{"03/2025", 515}}},
        {"FIXED with blanks",
         {.monthly_rent = 400.0, .increase_type = " FIXED ", .increase_value = 20.0},
         {{"03/2025", 420}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = add_contract(c.row);
        // The expected base is the stored rent rounded to cents, the form in which the functions
        // report it.
        expect_rents(id, c.months, round_cents(c.row.monthly_rent.toDouble()));
    }
}

// In each case one thing rules the increase out: the type, the value, the start date or the month
// asked for. If it were let through, the 3% rows that ask for 03/2026 would show 530.45 instead of
// 500.
TEST_F(RentTest, NoIncreaseWhereTypeValueMonthOrStartRuleItOut) {
    struct Case {
        const char* what;
        ContractRow row;
        const char* month;
    };
    // Dates and months are read strictly: a four-digit year, a day that exists, no blanks around.
    // The increase type is more lenient and may carry blanks and capitals. An invalid start date
    // stops increases altogether, while an invalid first increase date, in the test above, just
    // falls back to a year after the start.
    const Case cases[] = {
        {"none", {.increase_type = "none", .increase_value = 3.0}, "03/2026"},
        {"unmigrated Greek percentage label",
         {.increase_type = "Ποσοστιαία αύξηση", .increase_value = 3.0},
         "03/2026"},
        {"unmigrated Greek fixed label",
         {.increase_type = "Σταθερή αύξηση ποσού", .increase_value = 20.0},
         "03/2026"},
        {"unknown code", {.increase_type = "yearly", .increase_value = 3.0}, "03/2026"},
        {"increase value 0", {.increase_type = "percentage", .increase_value = 0.0}, "03/2026"},
        {"negative increase value", {.increase_type = "fixed", .increase_value = -20.0}, "03/2026"},
        {"missing increase value",
         {.increase_type = "fixed", .increase_value = QVariant()},
         "03/2026"},
        {"start date in April 31st",
         {.start_date = "31/04/2024", .increase_type = "percentage", .increase_value = 3.0},
         "03/2026"},
        {"29 February of a common year",
         {.start_date = "29/02/2023", .increase_type = "percentage", .increase_value = 3.0},
         "03/2026"},
        {"start date with a two-digit year",
         {.start_date = "15/03/24", .increase_type = "percentage", .increase_value = 3.0},
         "03/2026"},
        {"start date in another layout",
         {.start_date = "2024-03-15", .increase_type = "percentage", .increase_value = 3.0},
         "03/2026"},
        {"start date with a blank in front",
         {.start_date = " 15/03/2024", .increase_type = "percentage", .increase_value = 3.0},
         "03/2026"},
        {"month with a two-digit year",
         {.increase_type = "percentage", .increase_value = 3.0},
         "03/26"},
        {"empty month", {.increase_type = "percentage", .increase_value = 3.0}, ""},
        {"month 13", {.increase_type = "percentage", .increase_value = 3.0}, "13/2026"},
        {"month with blanks", {.increase_type = "percentage", .increase_value = 3.0}, " 03/2026"},
        {"month with a day in front",
         {.increase_type = "percentage", .increase_value = 3.0},
         "01/03/2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = add_contract(c.row);
        // The base is still 500 and the increase 0; a malformed month gives the plain rent and not
        // an error.
        expect_rents(id, {{c.month, 500.0}}, 500.0);
    }
}

TEST_F(RentTest, AgreedPeriodsDecideTheirMonthsInPeriodNumberOrder) {
    const qint64 id = add_contract({.start_date = "01/01/2024",
                                    .monthly_rent = 600.0,
                                    .increase_type = "scheduled",
                                    .increase_value = 0.0});
    // Inserted out of order: the lower period number wins where periods overlap.
    add_periods(id, {{3, "01/06/2025", "31/12/2026", 700.0},
                     {1, "01/01/2024", "31/12/2024", 600.0},
                     {2, "15/01/2025", "10/12/2025", 650.0},
                     {4, "01/01/2027", "31/12/2027", 0.0},
                     {5, "31/02/2028", "31/12/2028", 900.0},
                     {6, "1/1/2029", "31/1/2029", 950.0}});
    // Periods are matched by whole months. December 2025 lies in period 2, which ends on
    // 10/12/2025, and in period 3, which began in June; the lower number wins, so 650. A month
    // that no usable period covers goes back to the base of 600, not to the rent of the period
    // before it.
    expect_rents(id,
                 {{"12/2024", 600},
                  {"01/2025", 650}, // the day of a period's start never matters
                  {"06/2025", 650}, // overlapping periods 2 and 3
                  {"12/2025", 650},
                  {"01/2026", 700},
                  {"06/2027", 600}, // amount 0: base rent
                  {"06/2028", 600}, // invalid start date: period skipped
                  {"1/2029", 950},
                  {"12/2023", 600},  // before every period
                  {"01/2031", 600}}, // after every period
                 600.0);

    // "fixed_schedule" selects agreed periods just as "scheduled" does, again whatever the blanks
    // and capitals. March 2024 comes before the one period and keeps the base of 500.
    const qint64 new_code = add_contract(
        {.start_date = "01/01/2024", .monthly_rent = 500.0, .increase_type = " Fixed_Schedule "});
    add_periods(new_code, {{1, "01/01/2025", "31/12/2025", 550.0}});
    expect_rents(new_code, {{"03/2025", 550}, {"03/2024", 500}}, 500.0);

    // The period itself is valid and covers March 2025, but the contract's start date of 32/01 is
    // not, and that alone sets the agreed rent aside.
    const qint64 bad_start = add_contract(
        {.start_date = "32/01/2024", .monthly_rent = 500.0, .increase_type = "scheduled"});
    add_periods(bad_start, {{1, "01/01/2025", "31/12/2025", 550.0}});
    expect_rents(bad_start, {{"03/2025", 500}}, 500.0);
}

TEST_F(RentTest, MissingPeriodTableReadsAsNoPeriods) {
    const qint64 id = add_contract({.monthly_rent = 500.0, .increase_type = "scheduled"});
    add_periods(id, {{1, "01/01/2025", "31/12/2025", 550.0}});
    Connection connection = get_connection();
    // Reads the period once on this connection before the table goes, so the next call shows that
    // nothing kept from this read is used again.
    EXPECT_EQ(get_contract_charge_for_month(id, "03/2025", &connection).rent, 550.0);
    connection.exec("DROP TABLE contract_rent_periods");
    EXPECT_EQ(get_contract_charge_for_month(id, "03/2025", &connection).rent, 500.0);
    // The same answer is expected when no connection is passed.
    EXPECT_EQ(get_contract_charge_for_month(id, "03/2025").rent, 500.0);
}

// The expected charge lists base rent, increase, rent, duty, duty rate and total, in that order.
// For the first case: 530.45 × 3.6 / 100 = 19.0962, which rounds to 19.10, and 530.45 + 19.10 =
// 549.55. With the duty off, the rate is reported as 0 even though the contract stores 3.6.
TEST_F(RentTest, ChargeAddsTheDutyOnTheRoundedRent) {
    struct Case {
        const char* what;
        ContractRow row;
        MonthlyCharge expected;
    };
    // The last two cases fix where rounding happens. Rent 100.136 becomes 100.14 first, so the
    // duty is 3.60504 and rounds to 3.61. Rent 100.004 with two steps of 0.0015 is 100.007, shown
    // as 100.01, while the increase of 0.003 rounds to 0.00; base plus increase therefore need not
    // equal the rent shown.
    const Case cases[] = {
        {"duty on at 3.6 over an increased rent",
         {.increase_type = "percentage", .increase_value = 3.0, .digital_duty_enabled = 1},
         {500.00, 30.45, 530.45, 19.10, 3.6, 549.55}},
        {"duty on at rate 0",
         {.increase_type = "percentage",
          .increase_value = 3.0,
          .digital_duty_enabled = 1,
          .digital_duty_rate = 0.0},
         {500.00, 30.45, 530.45, 0.0, 0.0, 530.45}},
        {"duty off at 3.6",
         {.increase_type = "percentage", .increase_value = 3.0, .digital_duty_enabled = 0},
         {500.00, 30.45, 530.45, 0.0, 0.0, 530.45}},
        {"any non-zero flag turns the duty on, other rate",
         {.monthly_rent = 1000.0, .digital_duty_enabled = 2, .digital_duty_rate = 2.4},
         {1000.00, 0.0, 1000.00, 24.00, 2.4, 1024.00}},
        {"unrounded base rent",
         {.monthly_rent = 333.335, .digital_duty_enabled = 1},
         {333.33, 0.0, 333.33, 12.00, 3.6, 345.33}},
        {"duty on the rent in cents (3.60 on the unrounded rent)",
         {.monthly_rent = 100.136, .digital_duty_enabled = 1},
         {100.14, 0.0, 100.14, 3.61, 3.6, 103.75}},
        {"increase rounded from the unrounded amounts, not rent minus base in cents",
         {.monthly_rent = 100.004, .increase_type = "fixed", .increase_value = 0.0015},
         {100.00, 0.0, 100.01, 0.0, 0.0, 100.01}},
    };
    // Opened before the contracts exist, so in each round it has to see a row that add_contract
    // has just committed through another connection.
    Connection connection = get_connection();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = add_contract(c.row);
        // A null pointer and a shared connection must lead to the same figures.
        for (Connection* shared : {static_cast<Connection*>(nullptr), &connection}) {
            const MonthlyCharge charge = get_contract_charge_for_month(id, "03/2026", shared);
            EXPECT_EQ(charge.base_rent, c.expected.base_rent);
            EXPECT_EQ(charge.increase_amount, c.expected.increase_amount);
            EXPECT_EQ(charge.rent, c.expected.rent);
            EXPECT_EQ(charge.digital_duty, c.expected.digital_duty);
            EXPECT_EQ(charge.digital_duty_rate, c.expected.digital_duty_rate);
            EXPECT_EQ(charge.total, c.expected.total);
        }
    }
}

TEST_F(RentTest, SharedConnectionStaysOpenAndSeesItsOwnWrites) {
    const qint64 id = add_contract({.increase_type = "percentage", .increase_value = 3.0});
    Connection connection = get_connection();
    EXPECT_EQ(get_contract_charge_for_month(id, "03/2026", &connection).total, 530.45);
    Transaction transaction(connection);
    // Not yet committed, so the new rent is visible on this connection alone; the charge below has
    // to read through the pointer it is given. It expects 400 × 1.0609 = 424.36, plus a duty of
    // 15.28, which makes 439.64.
    connection.run("UPDATE contracts SET monthly_rent = 400, digital_duty_enabled = 1 "
                   "WHERE id = ?",
                   {id});
    const MonthlyCharge changed = get_contract_charge_for_month(id, "03/2026", &connection);
    EXPECT_EQ(changed.rent, 424.36);
    EXPECT_EQ(changed.total, 439.64);
    transaction.commit();
    // Querying the connection again after the charges and the commit shows that the charge
    // functions did not close it.
    EXPECT_EQ(connection.scalar("SELECT monthly_rent FROM contracts WHERE id = ?", {id}).toDouble(),
              400.0);
}

// A connection reused over many charges must still see every change: made on it, inside
// and outside a transaction (and undone by a rollback), or committed by another connection.
TEST_F(RentTest, SharedConnectionSeesEveryChangeBetweenCharges) {
    // Two contracts cover the two sources of rent: one reads its increase from the contract row,
    // the other its rent from the period table. The second has a property of its own. A change to
    // either table has to show in the next charge on the same connection.
    const qint64 percentage = add_contract({.increase_type = "percentage", .increase_value = 3.0});
    const qint64 agreed = add_contract({.start_date = "01/01/2025",
                                        .monthly_rent = 500.0,
                                        .increase_type = "scheduled",
                                        .property = 2});
    add_periods(agreed, {{1, "01/01/2025", "31/12/2025", 550.0}});
    // Asks for 03/2026, two increases in, and takes the total, so that both rent and duty changes
    // show.
    auto total = [](qint64 id, Connection& connection) {
        return get_contract_charge_for_month(id, "03/2026", &connection).total;
    };
    // Asks for 03/2025 because the agreed period covers 2025; in 2026 the contract would be back
    // on its base rent.
    auto agreed_rent = [&](Connection& connection) {
        return get_contract_charge_for_month(agreed, "03/2025", &connection).rent;
    };

    Connection shared = get_connection();
    EXPECT_EQ(total(percentage, shared), 530.45);
    EXPECT_EQ(agreed_rent(shared), 550.0);
    {
        // Lives in a block of its own, so this connection is closed before the shared one reads.
        // Turning the duty on adds 19.10 to 530.45, giving 549.55.
        Connection other = get_connection();
        other.run("UPDATE contracts SET digital_duty_enabled = 1 WHERE id = ?", {percentage});
        other.run("UPDATE contract_rent_periods SET monthly_rent = 560 WHERE contract_id = ?",
                  {agreed});
    }
    EXPECT_EQ(total(percentage, shared), 549.55);
    EXPECT_EQ(agreed_rent(shared), 560.0);

    // A change made on the shared connection itself, outside a transaction: with no increase, 500
    // plus a duty of 18.00 is 518.
    shared.run("UPDATE contracts SET increase_value = 0 WHERE id = ?", {percentage});
    EXPECT_EQ(total(percentage, shared), 518.0);
    shared.run("DELETE FROM contract_rent_periods WHERE contract_id = ?", {agreed});
    EXPECT_EQ(agreed_rent(shared), 500.0);

    {
        Transaction transaction(shared);
        EXPECT_EQ(total(percentage, shared), 518.0); // read before this transaction writes
        shared.run("UPDATE contracts SET monthly_rent = 400 WHERE id = ?", {percentage});
        shared.run("INSERT INTO contract_rent_periods (contract_id, period_number, start_date, "
                   "end_date, monthly_rent) VALUES (?, 1, '01/01/2025', '31/12/2025', 570)",
                   {agreed});
        // Uncommitted writes count on their own connection: 400 plus 14.40 duty is 414.40, and the
        // inserted period gives 570.
        EXPECT_EQ(total(percentage, shared), 414.4);
        EXPECT_EQ(agreed_rent(shared), 570.0);
        // Rolled back when the transaction ends uncommitted.
    }
    // The rollback takes back both writes, so neither 414.40 nor the 570 period may survive from
    // the reads made inside the transaction.
    EXPECT_EQ(total(percentage, shared), 518.0);
    EXPECT_EQ(agreed_rent(shared), 500.0);
    // A savepoint can be undone without a Transaction object being involved, so it is tried
    // separately: 300 plus 10.80 duty is 310.80, then 518 again.
    shared.exec("SAVEPOINT trial");
    shared.run("UPDATE contracts SET monthly_rent = 300 WHERE id = ?", {percentage});
    EXPECT_EQ(total(percentage, shared), 310.8);
    // ROLLBACK TO undoes the writes but leaves the savepoint open until RELEASE. The charge is
    // therefore read once in between and once after.
    shared.exec("ROLLBACK TO trial");
    EXPECT_EQ(total(percentage, shared), 518.0);
    shared.exec("RELEASE trial");
    EXPECT_EQ(total(percentage, shared), 518.0);

    // The periods were already gone, so the rent stays at 500. What is tested is that a connection
    // which has read the table copes with its absence.
    shared.exec("DROP TABLE contract_rent_periods");
    EXPECT_EQ(agreed_rent(shared), 500.0);
}

// A connection opened after another closed never inherits what the first one read.
TEST_F(RentTest, NewConnectionReadsAfreshAfterChangesElsewhere) {
    const qint64 id = add_contract({.increase_type = "percentage", .increase_value = 3.0});
    for (int round = 0; round < 3; ++round) {
        // Each round stores a different rent, 500, 600 and then 700, so a figure carried over from
        // an earlier connection would show at once.
        const double rent = 500.0 + 100.0 * round;
        {
            Connection writer = get_connection();
            writer.run("UPDATE contracts SET monthly_rent = ? WHERE id = ?", {rent, id});
        }
        Connection reader = get_connection();
        // January 2024 lies before the contract's start and its first increase, so the rent equals
        // the stored amount and needs no further arithmetic.
        EXPECT_EQ(get_contract_charge_for_month(id, "01/2024", &reader).rent, rent);
    }
}

// No contract is inserted, so id 4242 matches nothing. The functions answer with zeros instead of
// failing, with or without a shared connection, and the deposit has a status text of its own, so
// that a missing contract does not read as one fully covered.
TEST_F(RentTest, MissingContractGivesZeroRecords) {
    Connection connection = get_connection();
    for (Connection* shared : {static_cast<Connection*>(nullptr), &connection}) {
        const MonthlyCharge charge = get_contract_charge_for_month(4242, "03/2026", shared);
        EXPECT_EQ(charge.base_rent, 0.0);
        EXPECT_EQ(charge.increase_amount, 0.0);
        EXPECT_EQ(charge.rent, 0.0);
        EXPECT_EQ(charge.digital_duty, 0.0);
        EXPECT_EQ(charge.digital_duty_rate, 0.0);
        EXPECT_EQ(charge.total, 0.0);
        EXPECT_EQ(_contract_rent_details_for_month(4242, "03/2026", shared).rent, 0.0);
    }
    EXPECT_EQ(get_contract_rent_for_month(4242, "03/2026"), 0.0);

    const DepositStatus deposit = get_contract_deposit_status(4242, "03/2026");
    EXPECT_EQ(deposit.rent, 0.0);
    EXPECT_EQ(deposit.months, 0.0);
    EXPECT_EQ(deposit.required, 0.0);
    EXPECT_EQ(deposit.paid, 0.0);
    EXPECT_EQ(deposit.difference, 0.0);
    EXPECT_FALSE(deposit.adjusts);
    EXPECT_EQ(deposit.status, "Δεν υπάρχει");
}

TEST_F(RentTest, DepositCountsWhatWasPaidOverTheContinuation) {
    // First contract of the continuation carries the deposit paid; others must not count.
    add_contract({.start_date = "15/03/2022", .deposit_paid = 1000.0, .property = 1, .tenant = 1});
    // Each of these two shares just one of property and tenant with the renewals below. A
    // continuation needs both to match; if either were counted, the paid amount would be 1500 and
    // not 1000.
    add_contract({.deposit_paid = 500.0, .property = 1, .tenant = 2});
    add_contract({.deposit_paid = 500.0, .property = 2, .tenant = 1});

    struct Case {
        const char* what;
        ContractRow row;
        double rent, months, required, paid, difference;
        bool adjusts;
        const char* status;
    };
    // Both renewals store no payment of their own and take the 1000 from the first contract. Two
    // months of the increased rent are 1060.90, which leaves 60.90 to pay; two months of the base
    // rent are 1000, fully covered. The rent reported is 530.45 in both, whichever rent the
    // deposit follows.
    const Case cases[] = {
        {"renewal whose deposit follows the increased rent",
         {.increase_type = "percentage",
          .increase_value = 3.0,
          .deposit_months = 2.0,
          .deposit_adjusts_with_rent = 1},
         530.45,
         2.0,
         1060.90,
         1000.0,
         60.90,
         true,
         "Εκκρεμεί συμπλήρωση"},
        {"renewal whose deposit stays on the base rent",
         {.increase_type = "percentage", .increase_value = 3.0, .deposit_months = 2.0},
         530.45,
         2.0,
         1000.00,
         1000.0,
         0.0,
         false,
         "Πλήρως καλυμμένη"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = add_contract(c.row);
        const DepositStatus status = get_contract_deposit_status(id, "03/2026");
        EXPECT_EQ(status.rent, c.rent);
        EXPECT_EQ(status.months, c.months);
        EXPECT_EQ(status.required, c.required);
        EXPECT_EQ(status.paid, c.paid);
        EXPECT_EQ(status.difference, c.difference);
        EXPECT_EQ(status.adjusts, c.adjusts);
        EXPECT_EQ(status.status, c.status);
        // Only one renewal at a time belongs to the continuation in this table.
        Connection connection = get_connection();
        // Creates tenant 3 before the finished renewal is moved to it, so the contract refers to
        // an existing row. The next case then finds just the 2022 contract under tenant 1.
        add_owner_rows(connection, 1, 3);
        connection.run("UPDATE contracts SET tenant_id = 3 WHERE id = ?", {id});
    }
}

// With months at 0 the stored deposit is the requirement; otherwise it is months times rent. The
// difference stops at 0: paying 2000 against 500 is reported as fully covered, not as -1500.
TEST_F(RentTest, DepositWithoutMonthsAndOverpaidDeposit) {
    struct Case {
        const char* what;
        ContractRow row;
        double required, paid, difference;
        const char* status;
    };
    // Each case has its own property, since all share tenant 1 and their payments would otherwise
    // be added together. In the last case the product is taken from the unrounded rent: 333.335 ×
    // 3 is about 1000.005 and rounds to 1000.00, where the rounded 333.33 would have given 999.99.
    const Case cases[] = {
        {"fixed deposit fully paid",
         {.deposit = 800.0, .deposit_paid = 800.0, .property = 5},
         800.0,
         800.0,
         0.0,
         "Πλήρως καλυμμένη"},
        {"fixed deposit partly paid",
         {.deposit = 800.0, .deposit_paid = 300.0, .property = 6},
         800.0,
         300.0,
         500.0,
         "Εκκρεμεί συμπλήρωση"},
        {"paid above the requirement",
         {.deposit_months = 1.0, .deposit_paid = 2000.0, .property = 7},
         500.0,
         2000.0,
         0.0,
         "Πλήρως καλυμμένη"},
        {"rounded requirement above what was paid",
         {.monthly_rent = 333.34, .deposit_months = 3.0, .deposit_paid = 1000.0, .property = 8},
         1000.02,
         1000.0,
         0.02,
         "Εκκρεμεί συμπλήρωση"},
        {"requirement that rounds down to what was paid",
         {.monthly_rent = 333.335, .deposit_months = 3.0, .deposit_paid = 1000.0, .property = 9},
         1000.0,
         1000.0,
         0.0,
         "Πλήρως καλυμμένη"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = add_contract(c.row);
        const DepositStatus status = get_contract_deposit_status(id, "03/2026");
        EXPECT_EQ(status.required, c.required);
        EXPECT_EQ(status.paid, c.paid);
        EXPECT_EQ(status.difference, c.difference);
        EXPECT_EQ(status.status, c.status);
    }
}

TEST_F(RentTest, DepositWithoutMonthUsesTheCurrentMonth) {
    const qint64 id = add_contract({.increase_type = "percentage",
                                    .increase_value = 3.0,
                                    .deposit_months = 1.0,
                                    .deposit_adjusts_with_rent = 1});
    // Late on the last day of March is still 03/2026, with two increases behind it. The deposit
    // follows the rent, so one month of it is 530.45 as well.
    set_now(QDateTime(QDate(2026, 3, 31), QTime(23, 0)));
    EXPECT_EQ(get_contract_deposit_status(id).rent, 530.45);
    EXPECT_EQ(get_contract_deposit_status(id).required, 530.45);
    // The first minute of February is 02/2026, one month short of the second increase, so 515. An
    // empty month text means the current month, just as leaving it out does.
    set_now(QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
    EXPECT_EQ(get_contract_deposit_status(id, "").rent, 515.0);
}

// Rounding goes by the value the double really holds. 2.675 is stored slightly below the tie and
// gives 2.67, while 0.005 is stored slightly above and gives 0.01. 0.125 and 0.375 are exact ties
// and go to the even cent, 0.12 and 0.38.
TEST(Money, RoundCentsUsesTheExactValueWithTiesToEven) {
    const struct {
        double value;
        double expected;
    } cases[] = {
        {2.675, 2.67},
        {0.125, 0.12},
        {0.375, 0.38},
        {530.4499999999999, 530.45},
        {500 * std::pow(1.03, 2.0), 530.45},
        {-2.675, -2.67},
        {-0.125, -0.12},
        {1.005, 1.0},
        {0.005, 0.01},
        {19.0962, 19.10},
        {0.0, 0.0},
        {-0.001, 0.0},
        {1e15 + 0.125, 1e15 + 0.12},
        {123456789.125, 123456789.12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(round_cents(c.value), c.expected) << c.value;
        // -0.0 equals 0.0 in the comparison above, so the sign is checked separately: -0.001 has
        // to come back as plain zero, which would otherwise print with a minus.
        EXPECT_FALSE(std::signbit(round_cents(c.value)) && c.expected == 0.0) << c.value;
    }
}

// The rounding must agree with formatting the exact value to two decimals and reading it
// back, for exact ties, their neighbours and arbitrary values of every size.
TEST(Money, RoundCentsAgreesWithTwoDecimalFormatting) {
    // The reference result. The buffer holds the longest double in this format: 309 digits before
    // the point, with sign, point, two decimals and the terminator. Adding 0.0 turns a negative
    // zero into a positive one.
    auto formatted = [](double value) {
        char text[400];
        std::snprintf(text, sizeof text, "%.2f", value);
        return std::strtod(text, nullptr) + 0.0;
    };
    // A constant seed, so a mismatch found in one run comes back in the next.
    std::mt19937_64 random(20240315);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    std::uniform_int_distribution<int> magnitude(-3, 15);
    std::vector<double> values;
    // Eighths are exact in binary, so .125, .375, .625 and .875 are true ties; 200000 / 8 is
    // 25000, on both sides of zero.
    for (int eighths = -200000; eighths <= 200000; ++eighths)
        values.push_back(eighths / 8.0); // every exact tie between cents below 25,000
    for (int i = 0; i < 200000; ++i) {
        const double value = fraction(random) * std::pow(10.0, magnitude(random));
        // Rounding to three decimals makes about one value in ten end in 5, right beside a tie.
        // The doubles just below and just above are added as well, since there the result can tip
        // to the other cent.
        const double decimal = std::nearbyint(value * 1000.0) / 1000.0; // x.xx5 neighbours
        values.insert(values.end(), {value, -value, decimal, std::nextafter(decimal, 0.0),
                                     std::nextafter(decimal, 1e300)});
    }
    int mismatches = 0;
    for (double value : values) {
        // Each mismatch is counted, but just the first five are printed, so that a broken rounding
        // does not flood the output with over a million lines. The total is checked at the end.
        if (round_cents(value) != formatted(value) && ++mismatches <= 5)
            ADD_FAILURE() << "value " << value;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Money, PaidComparesWithDueInWholeCents) {
    EXPECT_EQ(to_cents(2.675), 267);
    EXPECT_EQ(to_cents(-0.125), -12);
    EXPECT_EQ(to_cents(300.10 + 217.90), 51800);

    const struct {
        double paid;
        double due;
        MonthStatus expected;
    } cases[] = {
        {300.10 + 217.90, 518.00, MonthStatus::Paid},
        {0.1 + 0.2, 0.3, MonthStatus::Paid},
        {100.0 + 200.0 + 18.0 + 0.1 + 0.2 + 199.7, 518.0, MonthStatus::Paid},
        {518.004, 518.00, MonthStatus::Paid},
        {517.99, 518.00, MonthStatus::Partial},
        {0.01, 518.00, MonthStatus::Partial},
        {518.01, 518.00, MonthStatus::Overpaid},
        {600.00, 518.00, MonthStatus::Overpaid},
        {0.0, 518.00, MonthStatus::Unpaid},
        {0.004, 518.00, MonthStatus::Unpaid},
        {-5.0, 518.00, MonthStatus::Unpaid},
        {0.0, 0.0, MonthStatus::Unpaid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compare_paid_to_due(c.paid, c.due), c.expected) << c.paid << " against " << c.due;
}

// The duty is rent × rate / 100, rounded to cents: 1234.5 × 2.5 / 100 = 30.8625, which gives
// 30.86. A disabled duty is 0 whatever the rate.
TEST(Money, DigitalDutyMultipliesFirstAndRoundsToCents) {
    const struct {
        double rent, rate;
        bool enabled;
        double expected;
    } cases[] = {
        {530.45, 3.6, true, 19.10}, {500.0, 3.6, true, 18.0}, {500.0, 3.6, false, 0.0},
        {500.0, 0.0, true, 0.0},    {0.0, 3.6, true, 0.0},    {333.33, 3.6, true, 12.0},
        {1234.5, 2.5, true, 30.86},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compute_digital_duty(c.rent, c.rate, c.enabled), c.expected)
            << c.rent << " at " << c.rate;
    // Left out, the third argument counts as enabled.
    EXPECT_EQ(compute_digital_duty(530.45, 3.6), 19.10);
}

// Sums of money in cents never wrap: amounts are held within the cents limit and sums stop
// at it, so a sum of runaway charges reads as beyond what can be shown, never as a small or
// negative figure.
TEST(Money, CentsSumsStopAtTheLimitInsteadOfWrapping) {
    // Infinity and huge values are held at the limit with their sign, and a value that is not a
    // number becomes 0.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(to_cents(inf), CENTS_LIMIT);
    EXPECT_EQ(to_cents(-inf), -CENTS_LIMIT);
    EXPECT_EQ(to_cents(1e300), CENTS_LIMIT);
    EXPECT_EQ(to_cents(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(to_cents(inf) - to_cents(-inf), 2 * CENTS_LIMIT) << "a difference never overflows";
    EXPECT_EQ(add_cents(CENTS_LIMIT, CENTS_LIMIT), CENTS_LIMIT);
    EXPECT_EQ(add_cents(-CENTS_LIMIT, -1), -CENTS_LIMIT);
    // Here the inputs are already at the ends of qint64, where a plain signed addition would
    // overflow, which is undefined in C++. The result has to be the limit, so the bounds must be
    // applied before the addition.
    EXPECT_EQ(add_cents(std::numeric_limits<qint64>::max(), 1), CENTS_LIMIT);
    EXPECT_EQ(add_cents(std::numeric_limits<qint64>::min(), -1), -CENTS_LIMIT);
    EXPECT_EQ(add_cents(51800, -300), 51500);
    // Ten runaway amounts in a row: the sum reaches the limit at the first and has to stay there
    // through the other nine.
    qint64 sum = 0;
    for (int i = 0; i < 10; ++i)
        sum = add_cents(sum, to_cents(inf));
    EXPECT_EQ(sum, CENTS_LIMIT);
}
