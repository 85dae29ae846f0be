#include "database/ledger.h"

#include "core/formats.h"

#include <sqlite3.h>

namespace core {
namespace {

int code_of(QChar c) {
    return c.unicode();
}
int code_of(char c) {
    return static_cast<unsigned char>(c);
}

// The month number (year * 12 + month - 1) of a text written exactly "MM/YYYY", the form
// month_text() gives; -1 for any other text.
template <typename Text> int month_number(const Text& text) {
    if (text.size() != 7 || code_of(text[2]) != '/')
        return -1;
    int digits[6];
    const int at[6] = {0, 1, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i) {
        const int c = code_of(text[at[i]]);
        if (c < '0' || c > '9')
            return -1;
        digits[i] = c - '0';
    }
    const int month = digits[0] * 10 + digits[1];
    const int year = digits[2] * 1000 + digits[3] * 100 + digits[4] * 10 + digits[5];
    if (month < 1 || month > 12)
        return -1;
    return year * 12 + month - 1;
}

constexpr quint64 MONTH_BITS = (quint64(1) << 24) - 1;

quint64 paid_key(qint64 contract_id, int month) {
    return (quint64(contract_id) << 24) | quint64(month);
}

} // namespace

MonthLedger::MonthLedger(Connection& connection) : m_connection(connection) {
    // A deferred transaction takes its read snapshot at the first read below and keeps it
    // for every charge read afterwards, so the whole walk sees one state of the database.
    if (sqlite3_get_autocommit(connection.handle()) != 0) {
        connection.exec(QStringLiteral("BEGIN"));
        m_owns_transaction = true;
    }
    try {
        Statement& sums = connection.cached(QStringLiteral(
            "SELECT contract_id, payment_month, SUM(amount) FROM payments "
            "WHERE contract_id IS NOT NULL AND payment_month IS NOT NULL GROUP BY 1, 2"));
        struct Reset {
            Statement& s;
            ~Reset() { s.reset(); }
        } reset{sums};
        while (sums.step()) {
            const double amount = sums.is_null(2) ? 0.0 : sums.real(2);
            const qint64 contract_id = sums.integer(0);
            const int month = month_number(sums.bytes(1));
            if (month >= 0)
                m_paid.insert(paid_key(contract_id, month), amount);
            else
                m_paid_other.insert(Key{contract_id, sums.text(1)}, amount);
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
    const int month = month_number(month_text);
    if (month >= 0)
        return m_paid.value(paid_key(contract_id, month), 0.0);
    return m_paid_other.value(Key{contract_id, month_text}, 0.0);
}

double MonthLedger::paid_all(const QString& month_text) const {
    if (!m_totals_ready) {
        for (auto it = m_paid.cbegin(); it != m_paid.cend(); ++it)
            m_paid_all[int(it.key() & MONTH_BITS)] += it.value();
        for (auto it = m_paid_other.cbegin(); it != m_paid_other.cend(); ++it)
            m_paid_all_other[it.key().month_text] += it.value();
        m_totals_ready = true;
    }
    const int month = month_number(month_text);
    if (month >= 0)
        return m_paid_all.value(month, 0.0);
    return m_paid_all_other.value(month_text, 0.0);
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

std::vector<MonthlyCharge> MonthLedger::charges(qint64 contract_id, const QDate& first, int count) {
    return get_contract_charges_for_months(contract_id, month_start(first), count, m_connection);
}

void MonthLedger::walk(qint64 contract_id, const QDate& first, const QDate& last,
                       const std::function<void(const LedgerMonth&)>& visit) {
    if (!first.isValid() || !last.isValid())
        return;
    const QDate start = month_start(first);
    const QDate end = month_start(last);
    if (end < start)
        return;
    const int count = (end.year() - start.year()) * 12 + (end.month() - start.month()) + 1;
    const std::vector<MonthlyCharge> charged = charges(contract_id, start, count);
    LedgerMonth entry;
    entry.contract_id = contract_id;
    for (int i = 0; i < count; ++i) {
        entry.month = start.addMonths(i);
        entry.month_text = month_text(entry.month);
        entry.charge = charged[std::size_t(i)];
        entry.paid = paid(contract_id, entry.month_text);
        visit(entry);
    }
}

std::vector<LedgerMonth> MonthLedger::months(qint64 contract_id, const QDate& first,
                                             const QDate& last) {
    std::vector<LedgerMonth> result;
    walk(contract_id, first, last, [&](const LedgerMonth& m) { result.push_back(m); });
    return result;
}

} // namespace core
