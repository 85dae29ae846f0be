#pragma once

#include "database/rent.h"
#include "database/sqlite.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace core {

// A month as one number, year * 12 + month - 1, so that months compare and subtract directly.
qint64 month_number(int year, int month);

// The month of a text in the program's own form "MM/YYYY" exactly (two-digit month, four-digit
// year from 1, nothing around) as a month number; none for any other text, which is matched
// as text instead.
std::optional<qint64> program_month(QByteArrayView text);

// The sum of `amount` over the contract's payments whose `payment_month` equals
// `month_text` exactly; 0 when there are none. For one month at a time (a form, an info box);
// walks over many months use MonthLedger. `connection` as for the charge.
double payment_total_for_month(qint64 contract_id, const QString& month_text,
                               Connection* connection = nullptr);

// How one contract-month stands for a form that records a further payment of it.
struct MonthBalance {
    MonthlyCharge charge;
    int payment_count = 0; // payments stored under exactly that month text
    double paid = 0.0;     // their stored amounts added, rounded once to cents
    // The month's total less what is paid, in whole cents, never below zero.
    double remaining = 0.0;
    bool settled() const { return payment_count > 0 && remaining <= 0.0; }
};

// The charge of the contract for `month_text` and the payments stored for it, read in one
// read transaction. `connection` as for the charge.
MonthBalance get_month_balance(qint64 contract_id, const QString& month_text,
                               Connection* connection = nullptr);

// One contract-month as every month walk sees it: the charge of the month and the money
// received for it.
struct LedgerMonth {
    qint64 contract_id = 0;
    QDate month;        // first day of the month
    qint64 number = 0;  // the same month as year * 12 + month - 1
    QString month_text; // "MM/YYYY", the text payments are stored under
    MonthlyCharge charge;
    double paid = 0.0; // sum of `amount` of the contract's payments for exactly `month_text`
};

// The month ledger: the one place that prices contract-months and sets the payments against
// them, for the dashboard, reminders, reports, the payments history and the calendar.
//
// One ledger is one computation. On construction it opens a read transaction on the given
// connection (unless the caller already holds one) and reads the payment sums of every
// contract and month with one grouped read (from the contract-month index alone, never a
// payment row); every later answer comes from that one state of the database. A computation
// of charges only asks for PaymentReading::WhenNeeded: the sums are then read by the first
// answer that needs them, if any. Charges are priced by the rent arithmetic (get_contract_charge_for_month and
// its month-range form) on the same connection, so the arithmetic stays in one place. A
// write made by another connection is seen by the next ledger, never by one already built.
// The read transaction ends with the ledger; keep the ledger shorter-lived than the
// connection.
//
// Each caller keeps its own rules: which months count, rounding, statuses and order. Paid
// versus due is decided with compare_paid_to_due / to_cents, never on raw doubles.
class MonthLedger {
public:
    enum class PaymentReading { Now, WhenNeeded };
    explicit MonthLedger(Connection& connection,
                         PaymentReading reading = PaymentReading::Now);
    ~MonthLedger();
    MonthLedger(const MonthLedger&) = delete;
    MonthLedger& operator=(const MonthLedger&) = delete;

    // Sum of the contract's payments whose `payment_month` equals `month_text` exactly
    // (a one-digit "3/2025" of an older file is not "03/2025"); 0 when there are none.
    double paid(qint64 contract_id, const QString& month_text) const;
    // The same for the month of `month` written "MM/YYYY".
    double paid(qint64 contract_id, const QDate& month) const;
    // Sum over every contract's payments for exactly `month_text`.
    double paid_all(const QString& month_text) const;
    // Sum of every payment of the contract, whatever its month (one without a month too).
    double paid_total(qint64 contract_id) const;

    // The charge of the contract for a month text; zeros for a missing contract.
    MonthlyCharge charge(qint64 contract_id, const QString& month_text);

    // Charge and payments of one contract-month; `month` is any day of the month.
    LedgerMonth month(qint64 contract_id, const QDate& month);

    // Every month from the month of `first` to the month of `last`, both included, oldest
    // first; empty when `last` is before `first` or either is invalid.
    std::vector<LedgerMonth> months(qint64 contract_id, const QDate& first, const QDate& last);

    // The same walk without building the list: `visit` is called for each month in order.
    // The contract is read once for the whole walk.
    void walk(qint64 contract_id, const QDate& first, const QDate& last,
              const std::function<void(const LedgerMonth&)>& visit);

    // The same walk for a caller that needs the charges only: `paid` stays 0 and the
    // payment sums are not read for it.
    void walk_charges(qint64 contract_id, const QDate& first, const QDate& last,
                      const std::function<void(const LedgerMonth&)>& visit);

    Connection& connection() { return m_connection; }

private:
    // Sums of payments stored under the program's own "MM/YYYY", sorted by contract and
    // month (appending and sorting once is far cheaper than a hash insert per row); sums
    // under any other text (an older one-digit month, stray text) by contract and text.
    struct PaidMonth {
        qint64 contract_id;
        qint64 month; // year * 12 + month - 1
        double amount;
    };
    struct TextKey {
        qint64 contract_id;
        QString text;
        bool operator==(const TextKey& other) const = default;
    };
    friend size_t qHash(const TextKey& key, size_t seed) {
        return qHashMulti(seed, key.contract_id, key.text);
    }

    // Reads the payment sums once, on the first answer that needs them.
    void read_payments() const;
    void walk_months(qint64 contract_id, const QDate& first, const QDate& last, bool with_paid,
                     const std::function<void(const LedgerMonth&)>& visit);

    using PaidIterator = std::vector<PaidMonth>::const_iterator;
    // The first sum at or after that contract and month.
    PaidIterator first_at(qint64 contract_id, qint64 month) const;
    double paid_in(qint64 contract_id, qint64 month) const;

    Connection& m_connection;
    bool m_owns_transaction = false;
    mutable bool m_payments_read = false;
    mutable std::vector<PaidMonth> m_paid;
    mutable QHash<TextKey, double> m_paid_other;
    // Sums over every contract by month and by other text, made on first use.
    mutable std::optional<QHash<qint64, double>> m_paid_all;
    mutable std::optional<QHash<QString, double>> m_paid_all_other;
    // Payments without a month, by contract; every payment by contract, made on first use.
    mutable QHash<qint64, double> m_paid_without_month;
    mutable std::optional<QHash<qint64, double>> m_paid_total;
    // "MM/YYYY" of the months walked so far, written once each: index month - m_texts_from.
    const QString& text_of_month(qint64 month);
    std::vector<QString> m_month_texts;
    qint64 m_texts_from = 0;
};

} // namespace core
