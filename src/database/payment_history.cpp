#include "database/payment_history.h"

#include "database/db.h"
#include "database/ledger.h"

#include <QHash>

namespace core {

QString history_status_text(HistoryStatus status) {
    switch (status) {
    case HistoryStatus::Partial:
        return QStringLiteral("Μερική");
    case HistoryStatus::Overpaid:
        return QStringLiteral("Επιπλέον");
    case HistoryStatus::Paid:
        break;
    }
    return QStringLiteral("Πλήρης");
}

namespace {

HistoryStatus status_of(double paid, double due) {
    switch (compare_paid_to_due(paid, due)) {
    case MonthStatus::Partial:
        return HistoryStatus::Partial;
    case MonthStatus::Paid:
        return HistoryStatus::Paid;
    case MonthStatus::Overpaid:
        return HistoryStatus::Overpaid;
    case MonthStatus::Unpaid:
        break;
    }
    // Nothing (or less than nothing) paid: the history still sets it against the amount
    // due, so a month due nothing reads as settled.
    const qint64 paid_cents = to_cents(paid);
    const qint64 due_cents = to_cents(due);
    if (paid_cents < due_cents)
        return HistoryStatus::Partial;
    return paid_cents > due_cents ? HistoryStatus::Overpaid : HistoryStatus::Paid;
}

// Keeps each distinct text once and hands out its index.
class TextPool {
public:
    explicit TextPool(PaymentHistory& history) : m_history(history) {}
    qint32 index(const QString& text) {
        const auto found = m_index.constFind(text);
        if (found != m_index.constEnd())
            return *found;
        const auto index = qint32(m_history.texts.size());
        m_history.texts.push_back(text);
        m_history.lower_texts.push_back(text.toLower());
        m_index.insert(text, index);
        return index;
    }

private:
    PaymentHistory& m_history;
    QHash<QString, qint32> m_index;
};

QString column_text(Statement& row, int column) {
    return row.is_null(column) ? QString() : row.text(column);
}

} // namespace

PaymentHistory read_payment_history(Connection& connection) {
    PaymentHistory history;
    MonthLedger ledger(connection);
    const bool has_company = column_exists(connection, "tenants", "company_name");
    Statement row(
        connection,
        QStringLiteral("SELECT p.id, p.contract_id, p.payment_date, p.amount, "
                       "p.payment_month, p.payment_method, pr.code, pr.address, "
                       "t.full_name, %1 FROM payments p "
                       "JOIN contracts c ON c.id = p.contract_id "
                       "JOIN properties pr ON pr.id = c.property_id "
                       "JOIN tenants t ON t.id = c.tenant_id "
                       "ORDER BY p.id DESC")
            .arg(has_company ? QStringLiteral("t.company_name") : QStringLiteral("NULL")));

    TextPool pool(history);
    QHash<qint64, qint32> contract_index;
    // (contract index, month text index) -> month index; a missing month has its own key
    // since it is the month of no other payment.
    QHash<qint64, qint32> month_index;
    while (row.step()) {
        HistoryPayment payment;
        payment.id = row.integer(0);
        const qint64 contract_id = row.integer(1);
        payment.date_text = pool.index(column_text(row, 2));
        payment.amount = row.is_null(3) ? 0.0 : row.real(3);
        const bool month_missing = row.is_null(4);
        const QString month = column_text(row, 4);
        payment.month_text = pool.index(month);
        payment.method = pool.index(column_text(row, 5));

        auto contract = contract_index.constFind(contract_id);
        if (contract == contract_index.constEnd()) {
            HistoryContract entry;
            entry.id = contract_id;
            entry.property = column_text(row, 6) + QStringLiteral(" - ") + column_text(row, 7);
            entry.tenant = column_text(row, 8);
            const QString company = column_text(row, 9);
            if (!company.isEmpty())
                entry.tenant += QStringLiteral(" - ") + company;
            entry.search_text = (entry.property + QLatin1Char(' ') + entry.tenant).toLower();
            contract = contract_index.insert(contract_id, qint32(history.contracts.size()));
            history.contracts.push_back(std::move(entry));
        }
        payment.contract = *contract;

        const qint64 key =
            (qint64(payment.contract) << 32) | quint32(month_missing ? -1 : payment.month_text);
        auto entry = month_index.constFind(key);
        if (entry == month_index.constEnd()) {
            const MonthlyCharge charge = ledger.charge(contract_id, month);
            HistoryMonth sums;
            sums.rent = charge.rent;
            sums.digital_duty = charge.digital_duty;
            sums.total = charge.total;
            sums.paid = month_missing ? 0.0 : ledger.paid(contract_id, month);
            sums.status = status_of(sums.paid, sums.total);
            sums.balance_cents = to_cents(sums.total) - to_cents(sums.paid);
            entry = month_index.insert(key, qint32(history.months.size()));
            history.months.push_back(sums);
        }
        payment.month = *entry;
        history.payments.push_back(payment);
    }
    history.payments.shrink_to_fit();
    history.months.shrink_to_fit();
    return history;
}

std::vector<qint32> filter_payment_history(const PaymentHistory& history, const QString& search) {
    const QString needle = search.trimmed().toLower();
    const auto count = qint32(history.payments.size());
    std::vector<qint32> shown;
    if (needle.isEmpty()) {
        shown.resize(size_t(count));
        for (qint32 i = 0; i < count; ++i)
            shown[size_t(i)] = i;
        return shown;
    }

    if (!needle.contains(QLatin1Char(' '))) {
        // Without a blank the search cannot reach across the blanks between the parts: a row
        // matches when one of its parts holds it, and each shared text is tested once.
        std::vector<char> contract_hit(history.contracts.size());
        for (size_t i = 0; i < history.contracts.size(); ++i)
            contract_hit[i] = history.contracts[i].search_text.contains(needle);
        std::vector<char> text_hit(history.lower_texts.size());
        for (size_t i = 0; i < history.lower_texts.size(); ++i)
            text_hit[i] = history.lower_texts[i].contains(needle);
        bool id_possible = true;
        for (const QChar c : needle)
            id_possible = id_possible && (c.isDigit() || c == QLatin1Char('-'));
        for (qint32 i = 0; i < count; ++i) {
            const HistoryPayment& row = history.payments[size_t(i)];
            if (contract_hit[size_t(row.contract)] || text_hit[size_t(row.month_text)] ||
                text_hit[size_t(row.date_text)] || text_hit[size_t(row.method)] ||
                (id_possible && QString::number(row.id).contains(needle)))
                shown.push_back(i);
        }
        return shown;
    }

    QString line;
    for (qint32 i = 0; i < count; ++i) {
        const HistoryPayment& row = history.payments[size_t(i)];
        line.clear();
        line += QString::number(row.id);
        line += QLatin1Char(' ');
        line += history.lower_texts[size_t(row.month_text)];
        line += QLatin1Char(' ');
        line += history.lower_texts[size_t(row.date_text)];
        line += QLatin1Char(' ');
        line += history.contract_of(row).search_text;
        line += QLatin1Char(' ');
        line += history.lower_texts[size_t(row.method)];
        if (line.contains(needle))
            shown.push_back(i);
    }
    return shown;
}

} // namespace core
