/*
 * Finds the leases whose latest event, a start, a change of rent or an end, still lacks a recorded
 * declaration. Contracts are read one by one, their rents are walked through a month ledger to
 * spot changes, and the events inside a window around today compete for the latest date. The
 * public functions wrap this computation in a read snapshot and in the kept figures, so that the
 * state of the file and the rows computed from it belong together.
 */
#include "core/oversight/lease_declarations.h"

#include "base/formats.h"
#include "core/oversight/kept_figures.h"
#include "core/oversight/tax_rules.h"
#include "database/db.h"
#include "database/ledger.h"

#include <algorithm>
#include <optional>

namespace core {
namespace {

QVector<DeclarationDue> compute_declarations_due(Connection& connection, const QDate& today) {
    // For today 15/03/2024 the window runs from 01/03/2023 to 15/04/2024, both days included.
    const QDate window_first = month_start(today).addMonths(-12);
    const QDate window_last = today.addMonths(1);
    MonthLedger ledger(connection, MonthLedger::PaymentReading::WhenNeeded);
    Statement rows(connection,
                   "SELECT c.id, c.start_date, c.end_date, c.declaration_number, "
                   "c.declaration_date, p.code, t.full_name, t.company_name "
                   "FROM contracts c LEFT JOIN properties p ON p.id = c.property_id "
                   "LEFT JOIN tenants t ON t.id = c.tenant_id ORDER BY c.id");
    QVector<DeclarationDue> due;
    while (rows.step()) {
        // A contract with an unreadable date, or an end before its start, is skipped without an
        // error.
        const std::optional<QDate> start = parse_date_lenient(rows.text(1));
        const std::optional<QDate> end = parse_date_lenient(rows.text(2));
        if (!start || !end || *end < *start)
            continue;
        const bool numbered = !rows.text(3).trimmed().isEmpty();
        const std::optional<QDate> declared = parse_date_lenient(rows.text(4));
        DeclarationDue item;
        item.contract_id = rows.integer(0);
        item.property_code = rows.text(5);
        const QString name = rows.text(6).trimmed();
        item.tenant = name.isEmpty() ? rows.text(7).trimmed() : name;

        // The latest event within the window: the end, else the last change of rent in
        // force, else the start.
        std::optional<DeclarationDue::Event> event;
        QDate event_date;
        // On equal dates the later call wins, so the order of the calls below matters: start, then
        // changes of rent, then end.
        const auto consider = [&](DeclarationDue::Event kind, const QDate& date) {
            if (date >= window_first && date <= window_last && (!event || date >= event_date)) {
                event = kind;
                event_date = date;
            }
        };
        // The walk begins one month before the window, because a change in the window's first
        // month shows only against the rent of the month before it.
        consider(DeclarationDue::Event::Start, *start);
        // A change of rent between two consecutive months of the lease is an agreed increase.
        const QDate walk_first = std::max(month_start(*start), window_first.addMonths(-1));
        const QDate walk_last = std::min(month_start(*end), month_start(window_last));
        std::optional<qint64> previous_rent;
        ledger.walk_charges(item.contract_id, walk_first, walk_last,
                            [&](const LedgerMonth& month) {
                                const qint64 rent = to_cents(month.charge.rent);
                                // The first month walked has nothing to compare with and only sets
                                // previous_rent. Comparing cents keeps rounding noise in the
                                // amounts from passing for a change.
                                if (previous_rent && rent != *previous_rent)
                                    consider(DeclarationDue::Event::Increase,
                                             std::max(month.month, *start));
                                previous_rent = rent;
                            });
        // A lease ends on its last day; the declaration of its end follows it.
        consider(DeclarationDue::Event::End, *end);
        if (!event)
            continue;
        // For a start the number alone is enough. After an increase on 01/05/2024, a numbered
        // declaration dated 01/02/2024 does not clear the lease, while one dated 01/05/2024 does.
        const bool cleared = *event == DeclarationDue::Event::Start
                                 ? numbered
                                 : numbered && declared && *declared >= event_date;
        if (cleared)
            continue;
        item.event = *event;
        item.event_date = event_date;
        item.due = lease_declaration_due(event_date);
        // A declaration due today is not yet overdue.
        item.overdue = item.due < today;
        due.append(item);
    }
    // Stable, so leases with the same event date stay in contract id order.
    std::stable_sort(due.begin(), due.end(), [](const DeclarationDue& a, const DeclarationDue& b) {
        return a.event_date < b.event_date;
    });
    return due;
}

} // namespace

QVector<DeclarationDue> lease_declarations_due(const QDate& today) {
    Connection connection = get_connection();
    return lease_declarations_due(connection, today);
}

QVector<DeclarationDue> lease_declarations_due(Connection& connection, const QDate& today) {
    const ReadSnapshot snapshot(connection);
    // The day is part of the name because the window and the overdue flag depend on it. The
    // language is not, since the rows hold no translated text.
    return kept_figures<QVector<DeclarationDue>>(
        connection, QStringLiteral("declarations %1").arg(today.toString(Qt::ISODate)),
        [&](Connection& c) { return compute_declarations_due(c, today); });
}

} // namespace core
