#pragma once

#include "database/sqlite.h"

#include <QDate>
#include <QString>
#include <QVector>

namespace core {

// Lease declarations due: each lease is declared to the tax authority by the end of the
// month after it starts, its rent changes by an agreed increase, or it ends. A contract is
// listed for the latest such event that no recorded declaration follows: the start needs a
// declaration number; a change or the end needs one dated on or after it.
//
// One call is one computation: the contracts are read and their rents walked through one
// month ledger on one connection. Events are looked for from twelve months before `today` to
// one month after it, so that a lease about to start is listed ahead and an old file is not
// flooded with the events of past years.
struct DeclarationDue {
    enum class Event { Start, Increase, End };
    qint64 contract_id = 0;
    QString property_code;
    QString tenant;
    Event event = Event::Start;
    QDate event_date;
    QDate due;     // the last day of the month after the event
    bool overdue = false; // `due` is before today
    bool operator==(const DeclarationDue&) const = default;
};

// Oldest event first; DbError reaches the caller.
QVector<DeclarationDue> lease_declarations_due(const QDate& today);
// The same on `connection`; kept between calls while the file is unchanged
// (core/oversight/kept_figures.h).
QVector<DeclarationDue> lease_declarations_due(Connection& connection, const QDate& today);

} // namespace core
