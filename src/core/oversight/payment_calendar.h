#pragma once

#include "database/sqlite.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>
#include <stdexcept>

namespace core {

// The note every payment made by bulk entry carries, stored in Greek whatever the language.
inline constexpr const char* BULK_PAYMENT_NOTE = "Μαζική καταχώρηση παλαιότερων μηνών";

// A contract as the payments drop-downs offer it: its id and its label
// ("#{id} | {code} - {address} | {tenant}").
struct ContractChoice {
    qint64 id = 0;
    QString label;
};

// A contract's start and end dates; none where the stored text is empty.
struct ContractBounds {
    std::optional<QDate> start;
    std::optional<QDate> end;
};

// A contract date that is stored but is not a date ("15/03/202", "31/04/2026").
struct UnreadableContractDate {
    qint64 contract_id = 0;
    bool is_start = true; // the start date; otherwise the end date
    QString text;         // as stored, trimmed
};

// A contract's period was needed but one of its dates cannot be read: no month may be drawn
// or recorded against a wrong period. The message is "Μη έγκυρη ημερομηνία συμφωνητικού:"
// and the stored text; pages say more from `date()`.
class ContractDateError : public std::runtime_error {
public:
    explicit ContractDateError(const UnreadableContractDate& date);
    const UnreadableContractDate& date() const { return m_date; }

private:
    UnreadableContractDate m_date;
};

// Reads the bounds of a contract; a missing contract has neither. A stored date that is not
// a date throws ContractDateError naming it (the start date is checked first).
ContractBounds get_contract_bounds(qint64 contract_id, Connection* connection = nullptr);

// The first of a contract's dates (start, then end) that is stored but cannot be read; none
// when both read or are empty, and for a missing contract.
std::optional<UnreadableContractDate> unreadable_contract_date(qint64 contract_id);

// True when the month of `month` lies before the start date's month or after the end date's.
bool month_outside_contract(const QDate& month, const ContractBounds& bounds);

// The ids of the contracts running on `today`: no end date or one not before today, and no
// start date or one not after today (both days included).
QSet<qint64> running_contract_ids(const QDate& today);

// The labels of `contracts` (kept in their order) whose contract runs on `today`.
QStringList get_active_contract_choices(const QVector<ContractChoice>& contracts,
                                        const QDate& today);

// One payment of a month as the month window lists it.
struct MonthPayment {
    qint64 id = 0;
    double amount = 0.0;
    QString payment_date;
    QString payment_method;
};

// The payments of a contract for exactly `month_text`, in id order, on their own connection.
QVector<MonthPayment> month_payments(qint64 contract_id, const QString& month_text);

// What a month square of the calendar shows.
enum class CalendarState { Outside, Paid, Partial, Future, Unpaid };

// The state of a month inside the contract. Paid needs something due, something paid and the
// payments within one cent of it (compared in whole cents); anything paid short of that is
// Partial; otherwise a month after the current one is Future and any other Unpaid.
CalendarState calendar_state(double expected, double paid, const QDate& month, const QDate& today);

struct CalendarMonth {
    int index = 0;      // 0 for January
    QDate month;        // first day
    QString month_text; // "MM/YYYY"
    CalendarState state = CalendarState::Outside;
    double expected = 0.0; // the month's total due; 0 outside the contract
    double paid = 0.0;
};

// The twelve months of `year` for a contract, priced and set against the payments through
// one month ledger on one connection. Without a contract every month is Outside. Throws
// ContractDateError when a date of the contract cannot be read.
QVector<CalendarMonth> calendar_year(std::optional<qint64> contract_id, int year,
                                     const QDate& today);

// The months from `first` to `last` ("M/YYYY" or "MM/YYYY", trimmed), both included, as
// "MM/YYYY"; empty when either is not a month or `first` is after `last`.
QStringList bulk_month_range(const QString& first, const QString& last);

// The months the contract already has any payment for, whatever the amount, each as
// "MM/YYYY" (a one-digit month of an older file counts as its two-digit form).
QSet<QString> bulk_existing_months(qint64 contract_id);

struct BulkPreviewRow {
    QString month;
    double amount = 0.0;
    bool already_paid = false;
};

// The months of `range` with their totals due and whether each is already paid; reads only,
// on one connection.
QVector<BulkPreviewRow> bulk_preview(qint64 contract_id, const QStringList& range);

// `range` without the months already paid, in range order.
QStringList bulk_months_to_create(const QStringList& range, const QSet<QString>& existing);

// Why a month's payment was not recorded: its amount is not finite or above MAX_AMOUNT
// (a contract whose agreed increases have run away over centuries of months). what() is the
// Greek AMOUNT_ABOVE_LIMIT followed by the month; nothing was written.
inline constexpr const char* AMOUNT_ABOVE_LIMIT =
    "Ποσό πάνω από το όριο των 999.999.999,99 € ανά πληρωμή, για τον μήνα:";
class AmountLimitError : public std::runtime_error {
public:
    explicit AmountLimitError(const QString& month);
    QString month;
};

// The first of `months` ("MM/YYYY") whose total due is not finite or above MAX_AMOUNT, so
// that no payment of that total may be recorded; none when every month can be. Reads only,
// on one connection.
std::optional<QString> bulk_month_above_limit(qint64 contract_id, const QStringList& months);

// Records one payment per month of `months`, each dated the 5th of its month with that
// month's total, the method code and BULK_PAYMENT_NOTE, in one transaction with one commit.
// Every month is priced before anything is written: a total that is not finite or above
// MAX_AMOUNT throws AmountLimitError naming the first such month. On any failure nothing is
// recorded and the error reaches the caller.
int commit_bulk_payments(qint64 contract_id, const QStringList& months, const QString& method);

// Records a month's payment from the calendar: dated the 5th of the month, the given amount
// and method, no reference or notes. Returns the new payment's id. An amount that is not
// finite or above MAX_AMOUNT throws AmountLimitError and writes nothing.
qint64 record_calendar_payment(qint64 contract_id, const QString& month_text, double amount,
                               const QString& method);

// Moves one payment into the bin (core/bin.h); true when it was there to move.
bool delete_payment_by_id(qint64 payment_id);

// The contract's start date as "MM/YYYY"; empty when it has none. Throws ContractDateError
// when the stored start date is not a date.
QString contract_start_month(qint64 contract_id);

} // namespace core
