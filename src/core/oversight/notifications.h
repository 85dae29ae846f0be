#pragma once

#include <QString>
#include <QVector>

#include <optional>

namespace core {

struct ExpiringContract {
    qint64 id = 0;
    QString end_date;
    QString property; // "{code} · {address}"
    QString tenant;   // full name, or the company name when the full name is empty
    int days_left = 0;
};

// Contracts ending between today and today + `days` (at least 1), both included, earliest
// first. End dates are read as DD/MM/YYYY, else YYYY-MM-DD; unreadable ones are left out.
QVector<ExpiringContract> get_expiring_contracts(int days = 30);

// The look-ahead setting as a whole number clamped to 1..365; anything else gives 30.
int expiry_look_ahead(const QString& setting);

struct ExpiryNotice {
    QString title;
    QString body;       // one line per contract (at most 12), then "+N"
    QString toast_body; // "{n} contracts expire within {days} days."
};

// The once-a-day check: returns the notice to show, or nothing when the check is off, already
// ran today, or finds no contract. Records today as checked whenever it runs.
std::optional<ExpiryNotice> run_daily_expiry_check();

// The PowerShell command that raises the desktop notification. Title and body travel as
// Base64 text, so nothing in them can end a string or change the command.
QString toast_command(const QString& title, const QString& body);
// Raises a desktop notification on Windows: starts Windows PowerShell with toast_command(),
// without a console window and without waiting for it. Does nothing elsewhere. False, and
// nothing said, when it raised nothing (not on Windows, or PowerShell would not start).
bool windows_toast(const QString& title, const QString& body);

} // namespace core
