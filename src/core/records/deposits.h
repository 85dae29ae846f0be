#pragma once

#include "database/sqlite.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <stdexcept>
#include <vector>

namespace core {

// The deposit of a lease as movements: what was received, what was applied to arrears, what
// was returned to the tenant and what the landlord kept.
//
// Received is the `deposit_paid` the contracts page records (a file written before movements
// existed keeps its figures). Applied is never stored twice: it is the payments of the method
// DEPOSIT_METHOD, so every page that reads payments sees the months paid, and deleting or
// editing such a payment changes the deposit held with it. Returned and kept are rows of
// `deposit_movements`. All figures are over the continuation (every contract of the same
// property and tenant), as the deposit status counts the deposit paid.

// The stored method code of a payment made from the deposit held.
inline constexpr const char* DEPOSIT_METHOD = "deposit";

// Stored kinds of `deposit_movements`.
inline constexpr const char* DEPOSIT_RETURNED = "returned";
inline constexpr const char* DEPOSIT_KEPT = "kept";

// Refused movements (Greek program texts, translated where shown).
inline constexpr const char* DEPOSIT_NOTHING_HELD = "Δεν κρατείται εγγύηση για αυτή τη μίσθωση.";
inline constexpr const char* DEPOSIT_NO_ARREARS = "Η μίσθωση δεν έχει ληξιπρόθεσμη οφειλή.";
inline constexpr const char* DEPOSIT_ABOVE_HELD = "Το ποσό ξεπερνά την εγγύηση που κρατείται.";
inline constexpr const char* DEPOSIT_BAD_AMOUNT = "Το ποσό πρέπει να είναι μεγαλύτερο από μηδέν.";
inline constexpr const char* DEPOSIT_BAD_DATE = "Μη έγκυρη ημερομηνία.";

class DepositError : public std::runtime_error {
public:
    explicit DepositError(const char* greek) : std::runtime_error(greek) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// One movement of the deposit, as the statement lists it.
struct DepositMovement {
    QString kind; // "received", "applied", DEPOSIT_RETURNED or DEPOSIT_KEPT
    QString date; // as stored; empty for the amount received
    double amount = 0.0;
    QString method; // stored code, empty when none
    QString month;  // for an application: the month paid
    qint64 contract_id = 0;
};

struct DepositLedger {
    qint64 received_cents = 0;
    qint64 applied_cents = 0;
    qint64 returned_cents = 0;
    qint64 kept_cents = 0;
    // Received less applied, returned and kept; never below zero.
    qint64 held_cents() const;
    // Received first, then the rest by date (unreadable dates last), in entry order.
    std::vector<DepositMovement> movements;
};

// The deposit of the continuation of `contract_id`, on `connection`. A missing contract gives
// an empty ledger. Database errors reach the caller.
DepositLedger read_deposit_ledger(Connection& connection, qint64 contract_id);

// What an application of the deposit wrote: one payment per month, oldest month first.
struct DepositApplication {
    struct Month {
        QString month_text;
        qint64 cents = 0;
        qint64 payment_id = 0;
    };
    std::vector<Month> months;
    qint64 total_cents = 0;
};

// At a settlement on `date`: the deposit held goes to the months that still owe, oldest first,
// each as a payment of DEPOSIT_METHOD dated `date` under its month, up to the smaller of the
// deposit held and the lease's arrears. One transaction; nothing is written on a failure.
// Throws DepositError when nothing is held or nothing is owed.
DepositApplication apply_deposit_to_arrears(qint64 contract_id, const QDate& date);

// Records that `amount` of the deposit held was returned to the tenant (`kind`
// DEPOSIT_RETURNED, with the method) or kept by the landlord (DEPOSIT_KEPT). Throws
// DepositError for an amount of zero or less, above the deposit held, or an invalid date.
qint64 record_deposit_movement(qint64 contract_id, const QString& kind, const QDate& date,
                               double amount, const QString& method = QString());

} // namespace core
