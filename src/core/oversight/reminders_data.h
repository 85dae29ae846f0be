#pragma once

#include "database/sqlite.h"

#include <QDate>
#include <QString>

#include <vector>

namespace core::reminders {

// Status texts of a rent entry (Greek program texts, translated where shown).
inline constexpr const char* STATUS_UNPAID = "Απλήρωτο";
inline constexpr const char* STATUS_PARTIAL = "Μερικό";

inline constexpr int EXPIRY_DAYS = 60;
inline constexpr int INCREASE_DAYS = 90;

// A rent month with money still missing.
struct RentItem {
    QDate month_date; // first day of the month
    QString month;    // "MM/YYYY"
    QString property; // "{code} - {address}"
    QString tenant;   // full name, or "{full name} - {company name}"
    double expected = 0.0;
    double paid = 0.0;
    double balance = 0.0; // in whole cents, above zero
    QString status;       // STATUS_UNPAID or STATUS_PARTIAL
    bool partial = false; // something was paid
    bool operator==(const RentItem&) const = default;
};

struct DepositItem {
    QString property;
    QString tenant;
    double required = 0.0;
    double paid = 0.0;
    double difference = 0.0;
    bool operator==(const DepositItem&) const = default;
};

struct ExpiryItem {
    QString property;
    QString tenant;
    QDate date;
    int days = 0; // from today to the end date; 0 on the last day
    bool operator==(const ExpiryItem&) const = default;
};

struct IncreaseItem {
    qint64 contract_id = 0;
    QString property;
    QString tenant;
    QDate date;
    QString value; // "5.00%" or "20,00 €"
    bool operator==(const IncreaseItem&) const = default;
};

// A lease that has ended with rent still owed: its arrears as the tenant statement settles
// it at its end, against the deposit held.
struct EndedItem {
    qint64 contract_id = 0;
    QString property;
    QString tenant;
    QDate end;
    double arrears = 0.0;      // above zero
    double deposit_held = 0.0; // the paid figure of the deposit status
    double net = 0.0;          // arrears less deposit held; negative when the deposit covers it
    bool operator==(const EndedItem&) const = default;
};

// What needs attention today. Rent entries: month oldest first, then balance largest first;
// deposits: difference largest first; expiries and increases: date earliest first. Ties
// keep the contract order, highest identifier first.
struct RemindersData {
    std::vector<RentItem> rent_items;
    std::vector<DepositItem> deposit_items;
    std::vector<ExpiryItem> expiry_items;
    std::vector<IncreaseItem> increase_items;
    // Ended contracts with arrears, newest end first (ties: higher identifier first).
    std::vector<EndedItem> ended_items;
    double rent_total = 0.0;
    double deposit_total = 0.0;
    double ended_total = 0.0; // the arrears of ended_items
    bool operator==(const RemindersData&) const = default;
};

// The computation of the reminders page on one connection and one month ledger, with today
// from the clock. Database errors reach the caller.
RemindersData load_data();
// The same on `connection` for `today`, an increase's value written in the form of
// `language`; kept between calls while the file is unchanged (core/oversight/kept_figures.h).
RemindersData load_data(Connection& connection, const QDate& today, const QString& language);

// The next increase on or after `today`: from `first`, each date before today moves to the
// first day of the month `frequency` months later.
QDate next_increase_date(const QDate& first, int frequency, const QDate& today);

} // namespace core::reminders
