#include "database/ledger.h"

#include "core/formats.h"

#include <sqlite3.h>

namespace core {

MonthLedger::MonthLedger(Connection& connection) : m_connection(connection) {
    // A deferred transaction takes its read snapshot at the first read below and keeps it
    // for every charge read afterwards, so the whole walk sees one state of the database.
    if (sqlite3_get_autocommit(connection.handle()) != 0) {
        connection.exec(QStringLiteral("BEGIN"));
        m_owns_transaction = true;
    }
    try {
        Statement& sums = connection.cached(
            QStringLiteral("SELECT contract_id, payment_month, SUM(amount) FROM payments "
                           "WHERE contract_id IS NOT NULL GROUP BY 1, 2"));
        struct Reset {
            Statement& s;
            ~Reset() { s.reset(); }
        } reset{sums};
        while (sums.step()) {
            const double amount = sums.is_null(2) ? 0.0 : sums.real(2);
            const qint64 contract_id = sums.integer(0);
            m_paid_total[contract_id] += amount;
            if (sums.is_null(1))
                continue; // counts in the contract's total only
            const QString month = sums.text(1);
            m_paid.insert(Key{contract_id, month}, amount);
            m_paid_all[month] += amount;
        }
    } catch (...) {
        if (m_owns_transaction)
            sqlite3_exec(connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

MonthLedger::~MonthLedger() {
    // Only reads were made under this transaction; ending it cannot lose anything.
    if (m_owns_transaction && sqlite3_get_autocommit(m_connection.handle()) == 0)
        sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

double MonthLedger::paid(qint64 contract_id, const QString& month_text) const {
    return m_paid.value(Key{contract_id, month_text}, 0.0);
}

double MonthLedger::paid_all(const QString& month_text) const {
    return m_paid_all.value(month_text, 0.0);
}

double MonthLedger::paid_total(qint64 contract_id) const {
    return m_paid_total.value(contract_id, 0.0);
}

MonthlyCharge MonthLedger::charge(qint64 contract_id, const QString& month_text) {
    return get_contract_charge_for_month(contract_id, month_text, &m_connection);
}

LedgerMonth MonthLedger::month(qint64 contract_id, const QDate& month) {
    LedgerMonth entry;
    entry.contract_id = contract_id;
    entry.month = month_start(month);
    entry.month_text = month_text(entry.month);
    entry.charge = charge(contract_id, entry.month_text);
    entry.paid = paid(contract_id, entry.month_text);
    return entry;
}

void MonthLedger::walk(qint64 contract_id, const QDate& first, const QDate& last,
                       const std::function<void(const LedgerMonth&)>& visit) {
    if (!first.isValid() || !last.isValid())
        return;
    const QDate end = month_start(last);
    for (QDate m = month_start(first); m <= end; m = m.addMonths(1))
        visit(month(contract_id, m));
}

std::vector<LedgerMonth> MonthLedger::months(qint64 contract_id, const QDate& first,
                                             const QDate& last) {
    std::vector<LedgerMonth> result;
    walk(contract_id, first, last, [&](const LedgerMonth& m) { result.push_back(m); });
    return result;
}

} // namespace core
