/*
 * Works out what needs attention on one day: unpaid rent months, deposit shortfalls, leases near
 * their end, ended leases with arrears, and increases coming due. load_data takes a read snapshot
 * and gets the result through kept_figures, with compute_data as the computation. compute_data
 * reads the contracts once and passes each to the add_ functions that fit its dates; they append
 * to one RemindersData and one Totals, and the rent and arrears steps share a month ledger.
 * Amounts are compared and summed in whole cents. The sorts come last and are stable, so the
 * query's descending identifier order settles ties.
 */
#include "core/oversight/reminders_data.h"

#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "core/oversight/kept_figures.h"
#include "core/oversight/statement.h"
#include "database/db.h"
#include "database/ledger.h"
#include "database/rent.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace core::reminders {
namespace {

// A null or unrecognised stored code ends up as None, which keeps the contract out of the increase
// list.
enum class Increase { None, Percentage, FixedAmount };

struct ContractRow {
    qint64 id = 0;
    // An empty start or end means the column was null or its date could not be read; both cases
    // are treated as an open side of the term.
    std::optional<QDate> start;
    std::optional<QDate> end;
    Increase increase = Increase::None;
    double increase_value = 0.0;
    // In months, from 1 to 1200 once frequency_of has read it.
    int frequency = 12;
    std::optional<QDate> first_increase;
    double deposit_months = 1.0;
    QString property;
    QString tenant;
};

// Gives nothing for null, for text that is not a number, and for infinity or NaN, so callers
// choose their own default and later arithmetic sees finite values.
std::optional<double> number_of(const Statement& row, int column) {
    if (row.is_null(column))
        return std::nullopt;
    bool ok = false;
    const double value = row.value(column).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Blanks around it and letter case do not matter, as for the rent arithmetic.
Increase increase_of(const QString& stored) {
    const QString code = stored.trimmed().toLower();
    if (code == QLatin1String("percentage"))
        return Increase::Percentage;
    if (code == QLatin1String("fixed_amount") || code == QLatin1String("fixed"))
        return Increase::FixedAmount;
    return Increase::None;
}

// A missing, zero or unreadable frequency is yearly; otherwise its whole part, at least 1.
int frequency_of(const Statement& row, int column) {
    const std::optional<double> stored = number_of(row, column);
    if (!stored || *stored == 0.0)
        return 12;
    // The clamp comes before the cast, because converting a double outside int's range is
    // undefined. Examples: 6.9 gives 6, 0.5 truncates to 0 and becomes 1, and -3 also becomes 1.
    return int(std::clamp(std::trunc(*stored), 1.0, 1200.0));
}

std::optional<QDate> read_date(const Statement& row, int column) {
    return row.is_null(column) ? std::nullopt : parse_date_lenient(row.text(column));
}

// Highest identifier first; sort_lists relies on this order for ties. The inner joins leave out a
// contract whose property or tenant row does not exist.
std::vector<ContractRow> read_contracts(Connection& connection) {
    // The company name joins the tenant's name where an older table has the column.
    const bool has_company = column_exists(connection, "tenants", "company_name");
    // Both variants select twelve columns, so the company is at index 11 either way and the reads
    // below need no second case.
    const QString sql =
        QStringLiteral("SELECT c.id, c.start_date, c.end_date, c.increase_type, "
                       "c.increase_value, c.increase_frequency_months, c.first_increase_date, "
                       "c.deposit_months, p.code, p.address, t.full_name, ") +
        (has_company ? QStringLiteral("t.company_name") : QStringLiteral("''")) +
        QStringLiteral(" FROM contracts c JOIN properties p ON p.id = c.property_id "
                       "JOIN tenants t ON t.id = c.tenant_id ORDER BY c.id DESC");
    Statement row(connection, sql);
    std::vector<ContractRow> contracts;
    while (row.step()) {
        ContractRow contract;
        contract.id = row.integer(0);
        contract.start = read_date(row, 1);
        contract.end = read_date(row, 2);
        contract.increase = row.is_null(3) ? Increase::None : increase_of(row.text(3));
        contract.increase_value = number_of(row, 4).value_or(0.0);
        contract.frequency = frequency_of(row, 5);
        contract.first_increase = read_date(row, 6);
        // Null means one month, but a stored value that cannot be read means 0, which makes
        // add_deposit report a shortfall without waiting for the end of the term.
        contract.deposit_months = row.is_null(7) ? 1.0 : number_of(row, 7).value_or(0.0);
        contract.property = row.text(8) + " - " + row.text(9);
        const QString company = row.text(11);
        contract.tenant = company.isEmpty() ? row.text(10) : row.text(10) + " - " + company;
        contracts.push_back(std::move(contract));
    }
    return contracts;
}

// Running sums in cents across all contracts, turned into decimal amounts once at the end of
// compute_data so that no rounding builds up.
struct Totals {
    qint64 rent = 0;
    qint64 deposit = 0;
    qint64 ended = 0;
};

void add_rent_months(MonthLedger& ledger, const ContractRow& contract, const QDate& today,
                     RemindersData& data, Totals& totals) {
    if (!contract.start)
        return;
    // The current month is owed as a whole from its first day, and the month of the end date is
    // included. A contract without an end date is walked up to the current month.
    QDate last = month_start(today);
    if (contract.end)
        last = std::min(last, month_start(*contract.end));
    ledger.walk(contract.id, *contract.start, last, [&](const LedgerMonth& month) {
        const double expected = month.charge.total;
        // Each side is rounded to cents before subtracting, so a stray binary fraction cannot
        // leave a paid month in the list.
        const qint64 balance = to_cents(expected) - to_cents(month.paid);
        if (balance <= 0)
            return;
        // Settled and overpaid months have already returned, so any status other than Unpaid here
        // means that part of the charge was paid.
        const bool partial = compare_paid_to_due(month.paid, expected) != MonthStatus::Unpaid;
        data.rent_items.push_back({month.month, month.month_text, contract.property,
                                   contract.tenant, expected, month.paid, double(balance) / 100.0,
                                   QString::fromUtf8(partial ? STATUS_PARTIAL : STATUS_UNPAID),
                                   partial});
        totals.rent = add_cents(totals.rent, balance);
    });
}

void add_deposit(Connection& connection, const ContractRow& contract, const QDate& today,
                 RemindersData& data, Totals& totals) {
    // With an end date and whole deposit months, a shortfall matters only in the last
    // months of the term; otherwise at once.
    const double whole_months = std::trunc(contract.deposit_months);
    if (contract.end && whole_months > 0.0) {
        // With an end of 1 September and 2 deposit months, from is 1 July: on 30 June nothing is
        // listed, on 1 July the shortfall is. The cap at 1200 keeps the cast to int in range.
        const QDate from = add_months(*contract.end, -int(std::min(whole_months, 1200.0)));
        if (today < from)
            return;
    }
    const DepositStatus status =
        get_contract_deposit_status(contract.id, month_text(month_start(today)), &connection);
    const qint64 difference = to_cents(status.difference);
    if (difference <= 0)
        return;
    data.deposit_items.push_back(
        {contract.property, contract.tenant, status.required, status.paid, status.difference});
    totals.deposit = add_cents(totals.deposit, difference);
}

// Needs both dates, since the arrears are settled over the whole term. The deposit is taken as it
// stood in the lease's last month, not today.
void add_ended(MonthLedger& ledger, const ContractRow& contract, RemindersData& data,
               Totals& totals) {
    if (!contract.start || !contract.end)
        return;
    const qint64 arrears = lease_balance_cents(ledger, contract.id, *contract.start, *contract.end);
    if (arrears <= 0)
        return;
    const DepositStatus status = get_contract_deposit_status(
        contract.id, month_text(month_start(*contract.end)), &ledger.connection());
    const qint64 held = to_cents(status.paid);
    // Net is arrears less deposit: 500.00 owed against 800.00 held gives -300.00. The total below
    // adds the arrears alone, so a deposit on one lease does not lower what another owes.
    data.ended_items.push_back({contract.id, contract.property, contract.tenant, *contract.end,
                                double(arrears) / 100.0, double(held) / 100.0,
                                double(arrears - held) / 100.0});
    totals.ended = add_cents(totals.ended, arrears);
}

void add_increase(const ContractRow& contract, const QDate& today, RemindersData& data) {
    if (contract.increase == Increase::None)
        return;
    // A stored first date wins; without one the first increase falls a year after the start,
    // whatever the frequency. With neither date there is nothing to count from.
    QDate first;
    if (contract.first_increase)
        first = *contract.first_increase;
    else if (contract.start)
        first = add_years(*contract.start, 1);
    else
        return;
    const QDate next = next_increase_date(first, contract.frequency, today);
    // The window includes its last day: an increase exactly INCREASE_DAYS ahead is listed.
    if (next > today.addDays(INCREASE_DAYS))
        return;
    // An increase due after the lease has ended never applies.
    if (contract.end && next > *contract.end)
        return;
    const QString value = contract.increase == Increase::Percentage
                              ? shown_percent(contract.increase_value, 2)
                              : format_money(contract.increase_value);
    data.increase_items.push_back({contract.id, contract.property, contract.tenant, next, value});
}

void sort_lists(RemindersData& data) {
    std::stable_sort(data.rent_items.begin(), data.rent_items.end(),
                     [](const RentItem& a, const RentItem& b) {
                         if (a.month_date != b.month_date)
                             return a.month_date < b.month_date;
                         // Balances are compared in cents, so amounts that show the same count as
                         // ties and keep the contract order.
                         return to_cents(a.balance) > to_cents(b.balance);
                     });
    std::stable_sort(data.deposit_items.begin(), data.deposit_items.end(),
                     [](const DepositItem& a, const DepositItem& b) {
                         return to_cents(a.difference) > to_cents(b.difference);
                     });
    std::stable_sort(data.expiry_items.begin(), data.expiry_items.end(),
                     [](const ExpiryItem& a, const ExpiryItem& b) { return a.date < b.date; });
    std::stable_sort(data.ended_items.begin(), data.ended_items.end(),
                     [](const EndedItem& a, const EndedItem& b) { return a.end > b.end; });
    std::stable_sort(data.increase_items.begin(), data.increase_items.end(),
                     [](const IncreaseItem& a, const IncreaseItem& b) { return a.date < b.date; });
}

} // namespace

// A first date that is today or later comes back unchanged, day of the month included. A frequency
// below 1 is raised to 1, otherwise the loop would never end.
QDate next_increase_date(const QDate& first, int frequency, const QDate& today) {
    QDate date = first;
    const int step = std::max(frequency, 1);
    if (date < today) {
        // Whole steps that still end before today are skipped at once; the walk below
        // finishes the last ones one by one.
        const int months_behind = (today.year() - date.year()) * 12 + today.month() - date.month();
        // One step is held back so the jump cannot pass today. From 2020-01-01 with step 12 and
        // today 2025-06-15, 65 months behind gives 65 / 12 - 1 = 4 steps, landing on 2024-01-01;
        // the loop then goes through 2025-01-01 to 2026-01-01.
        const int skipped = months_behind / step - 1;
        if (skipped > 0)
            date = add_months(date, skipped * step);
    }
    while (date < today)
        date = add_months(date, step);
    return date;
}

namespace {

RemindersData compute_data(Connection& connection, const QDate& today) {
    RemindersData data;
    MonthLedger ledger(connection);
    Totals totals;
    for (const ContractRow& contract : read_contracts(connection)) {
        // Tested apart from running, by the end date alone. A lease ending today has 0 days left
        // and still goes through the running steps below.
        if (contract.end && today <= *contract.end && *contract.end <= today.addDays(EXPIRY_DAYS))
            data.expiry_items.push_back({contract.property, contract.tenant, *contract.end,
                                         int(today.daysTo(*contract.end))});
        // A missing date does not stop a contract from running. Since a past end makes this false,
        // a contract reaches either add_ended or the three steps below, never both.
        const bool running = (!contract.start || *contract.start <= today) &&
                             (!contract.end || *contract.end >= today);
        if (contract.end && *contract.end < today)
            add_ended(ledger, contract, data, totals);
        if (!running)
            continue;
        add_rent_months(ledger, contract, today, data, totals);
        add_deposit(connection, contract, today, data, totals);
        add_increase(contract, today, data);
    }
    data.rent_total = double(totals.rent) / 100.0;
    data.deposit_total = double(totals.deposit) / 100.0;
    data.ended_total = double(totals.ended) / 100.0;
    sort_lists(data);
    return data;
}

} // namespace

// The key names the day and the language because the kept result depends on both; a further input
// to compute_data would have to be added to it.
RemindersData load_data(Connection& connection, const QDate& today, const QString& language) {
    const ReadSnapshot snapshot(connection);
    // An increase's value is written in the language's form.
    return kept_figures<RemindersData>(
        connection, QStringLiteral("reminders %1 %2").arg(today.toString(Qt::ISODate), language),
        [&](Connection& c) { return compute_data(c, today); });
}

// Reads the clock and the language once and passes them on, so the whole result belongs to a
// single day.
RemindersData load_data() {
    Connection connection = get_connection();
    return load_data(connection, core::today(), get_language());
}

} // namespace core::reminders
