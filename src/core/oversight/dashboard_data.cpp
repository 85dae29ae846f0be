/*
 * Computes the start page's figures in one pass over the database. Properties and contracts are
 * read into plain rows, then the contracts go through one shared MonthLedger, each adding its
 * months to the same DashboardData and to a Totals in cents. The chart and the property ranking
 * are derived from that ledger afterwards, and the lists are sorted last, because the overdue
 * items sit in heap order until then. A read snapshot is taken before the kept result is looked up
 * or computed, and failures while computing end up in `complete` and `failure` with the figures
 * reached so far.
 */
#include "core/oversight/dashboard_data.h"

#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "core/oversight/kept_figures.h"
#include "core/oversight/statement.h"
#include "database/db.h"
#include "database/ledger.h"
#include "database/rent.h"

#include <QHash>

#include <algorithm>
#include <exception>
#include <optional>

namespace core {
namespace {

struct PropertyRow {
    qint64 id = 0;
    QString text;
};

struct ContractRow {
    qint64 id = 0;
    qint64 property_id = 0;
    bool has_owner_rows = false; // both its property and its tenant exist
    QString property;
    QString tenant;
    // An empty start or end means no limit on that side when deciding whether the lease is active;
    // without a start its months are not walked at all.
    std::optional<QDate> start;
    std::optional<QDate> end;
};

QString property_text(const Statement& row, int code_column, int address_column) {
    return row.text(code_column) + " - " + row.text(address_column);
}

std::optional<QDate> read_date(const Statement& row, int column) {
    return row.is_null(column) ? std::nullopt : parse_date_lenient(row.text(column));
}

// Every property in identifier order; counts the rented ones on the way.
std::vector<PropertyRow> read_properties(Connection& connection, DashboardData& data) {
    std::vector<PropertyRow> properties;
    // The identifier order matters later: the ranking's stable sort leaves properties with equal
    // amounts in it.
    Statement row(connection, "SELECT id, code, address, status FROM properties ORDER BY id");
    int rented = 0;
    while (row.step()) {
        properties.push_back({row.integer(0), property_text(row, 1, 2)});
        if (row.text(3) == QLatin1String("rented"))
            ++rented;
    }
    // Both counts are written after the last row, so a read that throws midway has not touched
    // `data`.
    data.total_properties = int(properties.size());
    data.rented_properties = rented;
    return properties;
}

// Every contract, newest first. Those whose property or tenant row is missing are kept for
// the property totals but are not walked.
std::vector<ContractRow> read_contracts(Connection& connection) {
    std::vector<ContractRow> contracts;
    // The left joins keep a contract whose property or tenant is gone, with 0 in the fifth column.
    // The descending identifier order is what puts the newest contract first among equal end dates
    // in sort_lists.
    Statement row(connection,
                  "SELECT c.id, c.property_id, c.start_date, c.end_date, "
                  "p.id IS NOT NULL AND t.id IS NOT NULL, p.code, p.address, t.full_name "
                  "FROM contracts c LEFT JOIN properties p ON p.id = c.property_id "
                  "LEFT JOIN tenants t ON t.id = c.tenant_id ORDER BY c.id DESC");
    while (row.step()) {
        ContractRow contract;
        contract.id = row.integer(0);
        contract.property_id = row.integer(1);
        contract.start = read_date(row, 2);
        contract.end = read_date(row, 3);
        contract.has_owner_rows = row.integer(4) != 0;
        contract.property = property_text(row, 5, 6);
        contract.tenant = row.text(7);
        contracts.push_back(std::move(contract));
    }
    return contracts;
}

// The order of the overdue list: month oldest first, then balance smallest first, then the
// newest contract first.
bool overdue_precedes(const OverdueItem& a, const OverdueItem& b) {
    if (a.month != b.month)
        return a.month < b.month;
    // Whole cents make equality exact, so the contract tie-break is reached for equal amounts.
    // Items equal in all three keys precede neither way, as the heap and sort algorithms require.
    const qint64 left = to_cents(a.balance);
    const qint64 right = to_cents(b.balance);
    if (left != right)
        return left < right;
    return a.contract_id > b.contract_id;
}

// Keeps the first OVERDUE_ITEMS_KEPT items in list order (a heap whose top is the last kept)
// and counts every item.
void keep_overdue(DashboardData& data, OverdueItem item) {
    ++data.overdue_count;
    std::vector<OverdueItem>& kept = data.overdue_items;
    // Example with the list full and a March item at the front: a February item takes its place,
    // while an April item is only counted.
    if (int(kept.size()) < OVERDUE_ITEMS_KEPT) {
        kept.push_back(std::move(item));
        std::push_heap(kept.begin(), kept.end(), overdue_precedes);
    } else if (!kept.empty() && overdue_precedes(item, kept.front())) {
        // pop_heap moves the last kept item to the back, where the new one overwrites it;
        // push_heap then restores the heap, so front() is again the item to drop next.
        std::pop_heap(kept.begin(), kept.end(), overdue_precedes);
        kept.back() = std::move(item);
        std::push_heap(kept.begin(), kept.end(), overdue_precedes);
    }
}

// Charges and balances in whole cents; the payments received as stored, rounded once where
// shown.
struct Totals {
    qint64 expected_current = 0;
    double received_current = 0.0;
    qint64 outstanding = 0;
};

void walk_contract(MonthLedger& ledger, const ContractRow& contract, const QDate& today,
                   DashboardData& data, Totals& totals) {
    const QDate current_month = month_start(today);
    // Both bounds are inclusive: a lease that starts or ends today is active.
    const bool started = !contract.start || *contract.start <= today;
    const bool not_ended = !contract.end || *contract.end >= today;
    if (started && not_ended)
        ++data.active_contracts;
    // With today at 1 March the window runs through 31 March. The start date is not checked, so a
    // lease that has yet to begin can be listed too.
    if (contract.end && today <= *contract.end && *contract.end <= today.addDays(30))
        data.expiring_contracts.push_back(
            {contract.id, contract.property, contract.tenant, *contract.end});
    if (!contract.start)
        return;
    // "Outstanding" is the reminders' figure: the open months of the leases still running,
    // and for an ended lease its balance at the end as the statement settles it (what was
    // paid in advance or unmatched counts, and a lease settled from its deposit owes nothing).
    const bool ended = contract.end && *contract.end < today;
    if (ended) {
        const qint64 arrears =
            lease_balance_cents(ledger, contract.id, *contract.start, *contract.end);
        // Only a positive balance is added, so one tenant's credit never lowers what the others
        // owe.
        if (arrears > 0)
            totals.outstanding = add_cents(totals.outstanding, arrears);
    }
    // Stops at the current month or the lease's last month, whichever is earlier. With today in
    // May, a lease ended in March stops at March and one ending in December stops at May.
    QDate last = current_month;
    if (contract.end)
        last = std::min(last, month_start(*contract.end));
    ledger.walk(contract.id, *contract.start, last, [&](const LedgerMonth& month) {
        const double expected = month.charge.total;
        if (month.month == current_month) {
            totals.expected_current = add_cents(totals.expected_current, to_cents(expected));
            totals.received_current += month.paid;
        }
        // Each side is rounded to cents before subtracting, so fractions left by floating point do
        // not show up as debt. Expected 500.00 and paid 320.50 give 50000 - 32050 = 17950, shown
        // as 179.50.
        const qint64 balance = to_cents(expected) - to_cents(month.paid);
        if (balance > 0) {
            // An ended lease was already added above through its settled balance; adding its open
            // months too would count them twice. They still enter the overdue list and the counts
            // below.
            if (!ended)
                totals.outstanding = add_cents(totals.outstanding, balance);
            keep_overdue(data, {contract.id, month.month, month.month_text, contract.property,
                                contract.tenant, expected, month.paid, double(balance) / 100.0,
                                to_cents(month.paid) > 0});
        }
        switch (compare_paid_to_due(month.paid, expected)) {
        case MonthStatus::Unpaid:
            ++data.unpaid_count;
            break;
        case MonthStatus::Partial:
            ++data.partial_count;
            break;
        case MonthStatus::Paid:
        case MonthStatus::Overpaid:
            break;
        }
    });
}

void fill_chart(const MonthLedger& ledger, const QDate& today, DashboardData& data) {
    const QDate current_month = month_start(today);
    QStringList labels;
    std::vector<double> values;
    // Counting back from 5 to 0 gives the oldest month first: in May, December through May. Labels
    // and values are appended together, so they share an index.
    for (int back = 5; back >= 0; --back) {
        const QDate month = add_months(current_month, -back);
        labels << month_abbreviation(month.month());
        values.push_back(round_cents(ledger.paid_all(month_text(month))));
    }
    data.monthly_chart_labels = labels;
    data.monthly_chart_values = values;
}

void fill_top_properties(const MonthLedger& ledger, const std::vector<PropertyRow>& properties,
                         const std::vector<ContractRow>& contracts, DashboardData& data) {
    // Property id -> the stored amounts of its payments added up, rounded once below.
    QHash<qint64, double> received;
    // Takes in contracts that were not walked, so payments still count for a property whose tenant
    // row is missing.
    for (const ContractRow& contract : contracts)
        received[contract.property_id] += ledger.paid_total(contract.id);
    // The pointers refer to elements of `properties`, which must not change while `ranked` is in
    // use.
    std::vector<std::pair<qint64, const PropertyRow*>> ranked;
    ranked.reserve(properties.size());
    // A property without payments enters with 0 and can still fill one of the five places.
    for (const PropertyRow& property : properties)
        ranked.emplace_back(to_cents(received.value(property.id, 0.0)), &property);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    if (ranked.size() > 5)
        ranked.resize(5);
    for (const auto& [cents, property] : ranked)
        data.top_properties.push_back({property->text, double(cents) / 100.0});
}

void sort_lists(DashboardData& data) {
    // The heap only guarantees which item is last, so the list needs a full sort before it is
    // shown.
    std::sort(data.overdue_items.begin(), data.overdue_items.end(), overdue_precedes);
    std::stable_sort(data.expiring_contracts.begin(), data.expiring_contracts.end(),
                     [](const ExpiringContract& a, const ExpiringContract& b) {
                         return a.end_date < b.end_date;
                     });
}

// Every figure on the given connection, in the read transaction it holds.
DashboardData compute_dashboard_data(Connection& connection, const QDate& today) {
    DashboardData data;
    try {
        // Counting the properties is not allowed to stop the rest: a failure reads as zero.
        std::vector<PropertyRow> properties;
        try {
            properties = read_properties(connection, data);
        } catch (const std::exception& error) {
            // `properties` stays empty here, so the ranking comes out empty while the contract
            // figures are still computed.
            data.total_properties = 0;
            data.rented_properties = 0;
            data.complete = false;
            data.failure = QString::fromUtf8(error.what());
        }
        MonthLedger ledger(connection);
        const std::vector<ContractRow> contracts = read_contracts(connection);
        Totals totals;
        // Writes the totals from a destructor so that they reach `data` even when a later step
        // throws. It must be declared after `totals`, which it reads while being destroyed.
        struct KeepTotals {
            DashboardData& data;
            Totals& totals;
            ~KeepTotals() {
                data.expected_current_month = double(totals.expected_current) / 100.0;
                data.received_current_month = round_cents(totals.received_current);
                data.outstanding_total = double(totals.outstanding) / 100.0;
            }
        } keep{data, totals};
        for (const ContractRow& contract : contracts)
            if (contract.has_owner_rows)
                walk_contract(ledger, contract, today, data, totals);
        fill_chart(ledger, today, data);
        fill_top_properties(ledger, properties, contracts, data);
    } catch (const std::exception& error) {
        data.complete = false;
        // Replaces the text of an earlier property failure, if there was one.
        data.failure = QString::fromUtf8(error.what());
    }
    // Placed after the handler so that lists cut short by a failure are sorted as well.
    sort_lists(data);
    return data;
}

} // namespace

DashboardData load_dashboard_data(Connection& connection, const QDate& today,
                                  const QString& language) {
    // Held until the return, so the lookup and all queries of the computation see the same state
    // of the database.
    const ReadSnapshot snapshot(connection);
    // The chart's month names follow the language.
    return kept_figures<DashboardData>(
        connection, QStringLiteral("dashboard %1 %2").arg(today.toString(Qt::ISODate), language),
        [&](Connection& c) { return compute_dashboard_data(c, today); },
        [](const DashboardData& data) { return data.complete; });
}

DashboardData load_dashboard_data() {
    // The qualified name is needed: inside its own initializer, plain `today` would mean the
    // variable.
    const QDate today = core::today();
    try {
        Connection connection = get_connection();
        return load_dashboard_data(connection, today, get_language());
    } catch (const std::exception& error) {
        // Reached when the connection or its read transaction fails, so every figure stays at its
        // initial value.
        DashboardData data;
        data.complete = false;
        data.failure = QString::fromUtf8(error.what());
        return data;
    }
}

double collection_rate(const DashboardData& data) {
    // Compared in cents, so an amount that rounds to zero is not used as a divisor. Receiving 300
    // of 400 gives 75; overpayment can take the result above 100.
    if (to_cents(data.expected_current_month) <= 0)
        return 0.0;
    return data.received_current_month / data.expected_current_month * 100.0;
}

double occupancy_rate(int rented, int total) {
    // Converted before dividing, since integer division would turn 3 of 4 into 0 instead of 75.
    return total > 0 ? double(rented) / double(total) * 100.0 : 0.0;
}

QString month_abbreviation(int month) {
    return shown_month_name(month);
}

} // namespace core
