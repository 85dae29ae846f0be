#include "database/payment_history.h"

#include "base/i18n.h"
#include "database/db.h"
#include "database/ledger.h"
#include "base/formats.h"
#include "core/oversight/tax_rules.h"
#include "core/tasks/task.h"

#include <QHash>
#include <QStringMatcher>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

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

// One statement read in place: texts are looked at where SQLite keeps them, so a row costs
// no allocation unless it brings a text not seen before.
class RawRows {
public:
    RawRows(Connection& connection, const QString& sql) : m_connection(connection) {
        const QByteArray utf8 = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(connection.handle(), utf8.constData(), int(utf8.size()),
                                          &m_stmt, nullptr);
        if (rc != SQLITE_OK)
            connection.raise(rc);
    }
    ~RawRows() { sqlite3_finalize(m_stmt); }
    RawRows(const RawRows&) = delete;
    RawRows& operator=(const RawRows&) = delete;

    bool step() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            m_connection.raise(rc);
        return false;
    }
    bool is_null(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    double real(int column) const { return sqlite3_column_double(m_stmt, column); }
    // The column as UTF-8, empty for NULL; valid until the next step.
    std::string_view text(int column) const {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return data ? std::string_view(data, size_t(sqlite3_column_bytes(m_stmt, column)))
                    : std::string_view();
    }
    QString qtext(int column) const {
        const std::string_view view = text(column);
        return QString::fromUtf8(view.data(), qsizetype(view.size()));
    }

private:
    Connection& m_connection;
    sqlite3_stmt* m_stmt = nullptr;
};

QDate month_of_number(qint64 number) {
    return QDate(int(number / 12), int(number % 12) + 1, 1);
}

void set_charge(HistoryMonth& sums, const MonthlyCharge& charge, double paid) {
    sums.rent = charge.rent;
    sums.digital_duty = charge.digital_duty;
    sums.total = charge.total;
    sums.paid = paid;
    sums.status = status_of(sums.paid, sums.total);
    sums.balance_cents = to_cents(sums.total) - to_cents(sums.paid);
}

// The tax rule on a payment's stored date and method; a date that cannot be read is no day
// of the rule.
bool tax_recognised_on(const QString& date_text, const QString& method) {
    const std::optional<QDate> date = parse_date(date_text);
    return recognised_for_tax(date ? *date : QDate(), method);
}

// A contract-month under the program's own month text, waiting to be priced.
struct WalkedMonth {
    qint64 contract_id;
    qint64 month; // year * 12 + month - 1
    qint32 entry; // index into PaymentHistory::months
};

// Prices every waiting contract-month: one ledger walk per contract and stretch of months
// (gaps of up to a year are walked through), so each contract's terms are read once per
// stretch instead of once per month. `paid` holds what the history's own rows add up to for
// each month entry.
void price_walked_months(MonthLedger& ledger, std::vector<WalkedMonth>& walked,
                         const std::vector<double>& paid, PaymentHistory& history) {
    std::sort(walked.begin(), walked.end(), [](const WalkedMonth& a, const WalkedMonth& b) {
        return a.contract_id != b.contract_id ? a.contract_id < b.contract_id : a.month < b.month;
    });
    for (std::size_t begin = 0; begin < walked.size();) {
        std::size_t end = begin + 1;
        while (end < walked.size() && walked[end].contract_id == walked[begin].contract_id &&
               walked[end].month - walked[end - 1].month <= 12)
            ++end;
        std::size_t next = begin;
        ledger.walk_charges(
            walked[begin].contract_id, month_of_number(walked[begin].month),
            month_of_number(walked[end - 1].month), [&](const LedgerMonth& month) {
                const qint64 number = month.number;
                while (next < end && walked[next].month < number)
                    ++next;
                if (next < end && walked[next].month == number) {
                    const auto entry = size_t(walked[next].entry);
                    set_charge(history.months[entry], month.charge, paid[entry]);
                }
            });
        begin = end;
    }
}

// Keeps each distinct text once and hands out its index.
class TextPool {
public:
    // The last text of one column and its index: rows entered together share their date and
    // month, so most rows find theirs here without a lookup.
    struct Last {
        std::string text;
        qint32 index = -1;
    };

    explicit TextPool(PaymentHistory& history) : m_history(history) {}
    qint32 index(std::string_view text, Last& last) {
        if (last.index >= 0 && text == last.text)
            return last.index;
        last.text.assign(text);
        last.index = index(text);
        return last.index;
    }
    qint32 index(std::string_view text) {
        const auto found = m_index.find(text);
        if (found != m_index.end())
            return found->second;
        const auto index = qint32(m_history.texts.size());
        const std::string& kept = m_keys.emplace_back(text);
        const QString shown = QString::fromUtf8(kept.data(), qsizetype(kept.size()));
        m_history.texts.push_back(shown);
        m_history.lower_texts.push_back(shown.toLower());
        m_index.emplace(std::string_view(kept), index);
        return index;
    }

private:
    PaymentHistory& m_history;
    std::deque<std::string> m_keys; // never moved, so the views below stay valid
    std::unordered_map<std::string_view, qint32> m_index;
};

// Each contract that has both a property and a tenant, named as the history names it, handed
// to `take` in the order the file keeps them; a payment of any other contract is left out, as
// an inner join would leave it.
template <typename Take>
void for_each_history_contract(Connection& connection, Take&& take) {
    const bool has_company = column_exists(connection, "tenants", "company_name");
    RawRows contract(connection, QStringLiteral("SELECT c.id, pr.code, pr.address, "
                                                "t.full_name, %1 FROM contracts c "
                                                "JOIN properties pr ON pr.id = c.property_id "
                                                "JOIN tenants t ON t.id = c.tenant_id")
                                     .arg(has_company ? QStringLiteral("t.company_name")
                                                      : QStringLiteral("NULL")));
    while (contract.step()) {
        HistoryContract entry;
        entry.id = contract.integer(0);
        entry.property = contract.qtext(1) + QStringLiteral(" - ") + contract.qtext(2);
        entry.tenant = contract.qtext(3);
        const QString company = contract.qtext(4);
        if (!company.isEmpty())
            entry.tenant += QStringLiteral(" - ") + company;
        entry.search_text = (entry.property + QLatin1Char(' ') + entry.tenant).toLower();
        take(std::move(entry));
    }
}

} // namespace

PaymentHistory read_payment_history(Connection& connection, const QString& totals_month) {
    PaymentHistory history;
    // The month sums come from the rows read below (each payment is read anyway), so the
    // ledger only prices the months.
    MonthLedger ledger(connection, MonthLedger::PaymentReading::WhenNeeded);
    // The contracts, named once each.
    QHash<qint64, qint32> contract_index;
    // Small identifiers, as the program hands them out, are looked up by position instead.
    constexpr qint64 DIRECT_IDS = 1 << 20;
    std::vector<qint32> contract_at;
    for_each_history_contract(connection, [&](HistoryContract entry) {
        if (entry.id >= 0 && entry.id < DIRECT_IDS) {
            if (size_t(entry.id) >= contract_at.size())
                contract_at.resize(size_t(entry.id) + 1, -1);
            contract_at[size_t(entry.id)] = qint32(history.contracts.size());
        } else {
            contract_index.insert(entry.id, qint32(history.contracts.size()));
        }
        history.contracts.push_back(std::move(entry));
    });

    {
        RawRows count(connection, QStringLiteral("SELECT COUNT(*) FROM payments"));
        if (count.step())
            history.payments.reserve(size_t(std::max<qint64>(0, count.integer(0))));
    }
    RawRows row(connection, QStringLiteral("SELECT id, contract_id, payment_date, amount, "
                                           "payment_month, payment_method FROM payments "
                                           "ORDER BY id DESC"));
    TextPool pool(history);
    TextPool::Last last_date;
    TextPool::Last last_month;
    TextPool::Last last_method;
    const QByteArray totals_month_utf8 = totals_month.toUtf8();
    const std::string_view wanted_month(totals_month_utf8.constData(),
                                        size_t(totals_month_utf8.size()));
    // Each contract's month entries by a small number given to each month text (the missing
    // month has its own, 0, since it is the month of no other payment): two array lookups a
    // row instead of a hash.
    std::vector<qint32> month_number_of_text; // by text index; 0 when not yet numbered
    qint32 month_numbers = 1;
    std::vector<std::vector<qint32>> month_entry(history.contracts.size()); // -1: none yet
    std::vector<WalkedMonth> walked;
    // Month entries under any other month text (an older one-digit month, stray text, none),
    // priced by their text once every payment is added up.
    struct TextMonth {
        qint64 contract_id;
        qint32 entry;
        qint32 month_text;
        bool month_missing;
    };
    std::vector<TextMonth> by_text;
    std::vector<double> paid; // per month entry, the sum of its payments' amounts
    // Whether rent paid is recognised for tax, decided once per date and method text.
    QHash<QPair<qint32, qint32>, bool> tax_known;
    while (row.step()) {
        const double amount = row.is_null(3) ? 0.0 : row.real(3);
        history.totals.largest_id = std::max(history.totals.largest_id, row.integer(0));
        ++history.totals.count;
        history.totals.total += amount;
        if (!totals_month.isEmpty() && !row.is_null(4) && row.text(4) == wanted_month)
            history.totals.month_total += amount;

        if (row.is_null(1))
            continue;
        const qint64 contract_id = row.integer(1);
        qint32 contract = -1;
        if (contract_id >= 0 && contract_id < DIRECT_IDS) {
            if (size_t(contract_id) < contract_at.size())
                contract = contract_at[size_t(contract_id)];
        } else {
            contract = contract_index.value(contract_id, -1);
        }
        if (contract < 0)
            continue;
        HistoryPayment payment;
        payment.id = row.integer(0);
        payment.date_text = pool.index(row.text(2), last_date);
        payment.amount = amount;
        const bool month_missing = row.is_null(4);
        payment.month_text = pool.index(row.text(4), last_month);
        payment.method = pool.index(row.text(5), last_method);
        payment.contract = contract;
        {
            const QPair<qint32, qint32> key(payment.date_text, payment.method);
            auto known = tax_known.constFind(key);
            if (known == tax_known.constEnd())
                known = tax_known.insert(key, tax_recognised_on(history.text(payment.date_text),
                                                                history.text(payment.method)));
            payment.tax_recognised = *known;
        }

        qint32 month_key = 0;
        if (!month_missing) {
            if (size_t(payment.month_text) >= month_number_of_text.size())
                month_number_of_text.resize(size_t(payment.month_text) + 1, 0);
            qint32& number = month_number_of_text[size_t(payment.month_text)];
            if (number == 0)
                number = month_numbers++;
            month_key = number;
        }
        std::vector<qint32>& entries = month_entry[size_t(contract)];
        if (size_t(month_key) >= entries.size())
            entries.resize(size_t(month_key) + 1, -1);
        qint32& entry = entries[size_t(month_key)];
        if (entry < 0) {
            const auto index = qint32(history.months.size());
            HistoryMonth sums;
            const std::string_view month_text = row.text(4);
            const std::optional<qint64> number =
                month_missing ? std::nullopt
                              : program_month(QByteArrayView(month_text.data(),
                                                             qsizetype(month_text.size())));
            if (number)
                walked.push_back({contract_id, *number, index}); // priced below
            else
                by_text.push_back({contract_id, index, payment.month_text, month_missing});
            entry = index;
            history.months.push_back(sums);
            paid.push_back(0.0);
        }
        payment.month = entry;
        paid[size_t(payment.month)] += payment.amount;
        history.payments.push_back(payment);
    }
    // Payments without a month are set against nothing paid, as their month is no month.
    for (const TextMonth& month : by_text)
        set_charge(history.months[size_t(month.entry)],
                   ledger.charge(month.contract_id, history.text(month.month_text)),
                   month.month_missing ? 0.0 : paid[size_t(month.entry)]);
    price_walked_months(ledger, walked, paid, history);
    return history;
}

namespace {

// The identifier written in decimal into the end of `digits`, without an allocation.
QStringView id_text(qint64 id, char16_t (&digits)[24]) {
    const bool negative = id < 0;
    int used = 0;
    do {
        digits[23 - used++] = char16_t(u'0' + std::abs(int(id % 10)));
        id /= 10;
    } while (id != 0);
    if (negative)
        digits[23 - used++] = u'-';
    return QStringView(digits + 24 - used, used);
}

} // namespace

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

    // The method also matches by its label in the current language, as the table shows it
    // ("Μετρητά", "Cash"); each stored method text is labelled once.
    std::vector<signed char> label_hit(history.texts.size(), -1);
    for (const HistoryPayment& row : history.payments) {
        signed char& hit = label_hit[size_t(row.method)];
        if (hit < 0) {
            const QString& stored = history.text(row.method);
            hit = !stored.isEmpty() && tr_text(stored).toLower().contains(needle);
        }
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
        char16_t digits[24];
        for (qint32 i = 0; i < count; ++i) {
            const HistoryPayment& row = history.payments[size_t(i)];
            if (contract_hit[size_t(row.contract)] || text_hit[size_t(row.month_text)] ||
                text_hit[size_t(row.date_text)] || text_hit[size_t(row.method)] ||
                label_hit[size_t(row.method)] > 0 ||
                (id_possible && id_text(row.id, digits).contains(needle)))
                shown.push_back(i);
        }
        return shown;
    }

    // The blank may join two parts. A match inside the contract's text is known per
    // contract; any other match reaches at most needle-length - 1 characters into it from
    // either end, so each row searches two short windows around it (or its whole text when
    // the contract's text is short), written into buffers that keep their room.
    const QStringMatcher matcher(needle);
    const qsizetype reach = needle.size() - 1;
    std::vector<char> contract_hit(history.contracts.size());
    for (size_t i = 0; i < history.contracts.size(); ++i)
        contract_hit[i] = matcher.indexIn(history.contracts[i].search_text) >= 0;
    QString head;
    QString tail;
    head.reserve(256);
    tail.reserve(256);
    char16_t digits[24];
    for (qint32 i = 0; i < count; ++i) {
        const HistoryPayment& row = history.payments[size_t(i)];
        if (contract_hit[size_t(row.contract)] || label_hit[size_t(row.method)] > 0) {
            shown.push_back(i);
            continue;
        }
        head.resize(0);
        head.append(id_text(row.id, digits));
        head.append(QLatin1Char(' '));
        head.append(history.lower_texts[size_t(row.month_text)]);
        head.append(QLatin1Char(' '));
        head.append(history.lower_texts[size_t(row.date_text)]);
        head.append(QLatin1Char(' '));
        const QString& contract = history.contract_of(row).search_text;
        const QString& method = history.lower_texts[size_t(row.method)];
        bool hit = false;
        if (contract.size() < 2 * needle.size()) {
            head.append(contract);
            head.append(QLatin1Char(' '));
            head.append(method);
            hit = matcher.indexIn(head) >= 0;
        } else {
            head.append(contract.constData(), reach);
            tail.resize(0);
            tail.append(contract.constData() + contract.size() - reach, reach);
            tail.append(QLatin1Char(' '));
            tail.append(method);
            hit = matcher.indexIn(head) >= 0 || matcher.indexIn(tail) >= 0;
        }
        if (hit)
            shown.push_back(i);
    }
    return shown;
}

// ---------------------------------------------------------------------------------------
// The history a screenful at a time

namespace {

// Reads the contracts that have both a property and a tenant, named as the whole read names
// them, into `history` with their lookup.
void read_history_contracts(Connection& connection, PaymentHistory& history) {
    for_each_history_contract(connection, [&](HistoryContract entry) {
        history.lookup.contract.insert(entry.id, qint32(history.contracts.size()));
        history.contracts.push_back(std::move(entry));
    });
}

// Decides, for one search, whether a payment row is shown: its contract must be named, and
// its text must hold the search as filter_payment_history decides it. Each distinct month,
// date and method text is lower-cased and tested once.
class RowMatcher {
public:
    RowMatcher(const PaymentHistory& history, const QString& search)
        : m_history(history), m_needle(search.trimmed().toLower()), m_matcher(m_needle),
          m_blank(m_needle.contains(QLatin1Char(' '))) {
        m_contract_hit.resize(history.contracts.size());
        if (m_needle.isEmpty())
            return;
        for (size_t i = 0; i < history.contracts.size(); ++i)
            m_contract_hit[i] = m_matcher.indexIn(history.contracts[i].search_text) >= 0;
        for (const QChar c : std::as_const(m_needle))
            m_id_possible = m_id_possible && (c.isDigit() || c == QLatin1Char('-'));
    }

    bool matches(qint64 id, qint64 contract_id, std::string_view month, std::string_view date,
                 std::string_view method) {
        const qint32 contract = m_history.lookup.contract.value(contract_id, -1);
        if (contract < 0)
            return false;
        if (m_needle.isEmpty() || m_contract_hit[size_t(contract)])
            return true;
        const Text& method_text = text(method, m_last_method, true);
        if (method_text.label_hit)
            return true;
        const Text& month_text = text(month, m_last_month, false);
        const Text& date_text = text(date, m_last_date, false);
        char16_t digits[24];
        if (!m_blank) {
            return month_text.hit || date_text.hit || method_text.hit ||
                   (m_id_possible && id_text(id, digits).contains(m_needle));
        }
        m_row.resize(0);
        m_row.append(id_text(id, digits));
        m_row.append(QLatin1Char(' '));
        m_row.append(month_text.lower);
        m_row.append(QLatin1Char(' '));
        m_row.append(date_text.lower);
        m_row.append(QLatin1Char(' '));
        m_row.append(m_history.contracts[size_t(contract)].search_text);
        m_row.append(QLatin1Char(' '));
        m_row.append(method_text.lower);
        return m_matcher.indexIn(m_row) >= 0;
    }

private:
    struct Text {
        QString lower;
        bool hit = false;
        bool label_hit = false; // a method whose label in the current language holds it
    };
    struct Last {
        std::string text;
        const Text* found = nullptr;
    };

    // Rows read together share their date, month and method, so most find theirs in `last`.
    const Text& text(std::string_view stored, Last& last, bool method) {
        if (last.found && stored == last.text)
            return *last.found;
        auto& known = method ? m_methods : m_texts;
        auto found = known.find(std::string(stored));
        if (found == known.end()) {
            Text entry;
            const QString shown = QString::fromUtf8(stored.data(), qsizetype(stored.size()));
            entry.lower = shown.toLower();
            entry.hit = entry.lower.contains(m_needle);
            entry.label_hit =
                method && !shown.isEmpty() && tr_text(shown).toLower().contains(m_needle);
            found = known.emplace(std::string(stored), std::move(entry)).first;
        }
        last.text.assign(stored);
        last.found = &found->second; // nodes of the map never move
        return found->second;
    }

    const PaymentHistory& m_history;
    const QString m_needle;
    const QStringMatcher m_matcher;
    const bool m_blank;
    bool m_id_possible = true;
    std::vector<char> m_contract_hit;
    std::unordered_map<std::string, Text> m_texts;
    std::unordered_map<std::string, Text> m_methods;
    Last m_last_month;
    Last m_last_date;
    Last m_last_method;
    QString m_row;
};

constexpr const char* ROW_FUNCTION = "casovel_history_row";

void match_row(sqlite3_context* context, int, sqlite3_value** values) {
    auto* matcher = static_cast<RowMatcher*>(sqlite3_user_data(context));
    const auto view = [values](int i) {
        const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(values[i]));
        return data ? std::string_view(data, size_t(sqlite3_value_bytes(values[i])))
                    : std::string_view();
    };
    try {
        const bool hit =
            matcher->matches(sqlite3_value_int64(values[0]), sqlite3_value_int64(values[1]),
                             view(2), view(3), view(4));
        sqlite3_result_int(context, hit ? 1 : 0);
    } catch (...) {
        sqlite3_result_error(context, "the payment search failed", -1);
    }
}

// The row test as a function of the connection while one read runs, removed after it.
class RowFunction {
public:
    RowFunction(Connection& connection, RowMatcher& matcher) : m_connection(connection) {
        const int rc = sqlite3_create_function_v2(connection.handle(), ROW_FUNCTION, 5, SQLITE_UTF8,
                                                  &matcher, match_row, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            connection.raise(rc);
    }
    ~RowFunction() {
        sqlite3_create_function_v2(m_connection.handle(), ROW_FUNCTION, 5, SQLITE_UTF8, nullptr,
                                   nullptr, nullptr, nullptr, nullptr);
    }
    RowFunction(const RowFunction&) = delete;
    RowFunction& operator=(const RowFunction&) = delete;

private:
    Connection& m_connection;
};

qint32 pooled_text(PaymentHistory& history, std::string_view stored) {
    const QString text = QString::fromUtf8(stored.data(), qsizetype(stored.size()));
    const auto found = history.lookup.text.constFind(text);
    if (found != history.lookup.text.constEnd())
        return *found;
    const auto index = qint32(history.texts.size());
    history.texts.push_back(text);
    history.lower_texts.push_back(text.toLower());
    history.lookup.text.insert(text, index);
    return index;
}

// Turns the rows of `row` (id, contract, date, amount, month, method) into history rows:
// their texts pooled, their contract-months priced once and summed in the database.
std::vector<HistoryPayment> collect_rows(Connection& connection, MonthLedger& ledger,
                                         PaymentHistory& history, Statement& row) {
    std::vector<HistoryPayment> rows;
    // Months met for the first time, priced once every row is read.
    struct NewMonth {
        qint64 contract_id;
        qint32 entry;
        qint32 month_text;
        bool month_missing;
    };
    std::vector<NewMonth> new_months;
    QHash<QPair<qint32, qint32>, bool> tax_known;
    const auto utf8 = [&row](int column) {
        const QByteArrayView view = row.utf8(column);
        return std::string_view(view.data(), size_t(view.size()));
    };
    while (row.step()) {
        HistoryPayment payment;
        payment.id = row.integer(0);
        const qint64 contract_id = row.integer(1);
        payment.contract = history.lookup.contract.value(contract_id, -1);
        if (payment.contract < 0)
            continue; // the row test keeps these out; a contract is never guessed
        payment.date_text = pooled_text(history, utf8(2));
        payment.amount = row.is_null(3) ? 0.0 : row.real(3);
        const bool month_missing = row.is_null(4);
        payment.month_text = pooled_text(history, utf8(4));
        payment.method = pooled_text(history, utf8(5));
        const QPair<qint32, qint32> tax_key(payment.date_text, payment.method);
        auto known = tax_known.constFind(tax_key);
        if (known == tax_known.constEnd())
            known = tax_known.insert(tax_key, tax_recognised_on(history.text(payment.date_text),
                                                                history.text(payment.method)));
        payment.tax_recognised = *known;
        const QPair<qint32, qint32> month_key(payment.contract,
                                              month_missing ? -1 : payment.month_text);
        auto month = history.lookup.month.constFind(month_key);
        if (month == history.lookup.month.constEnd()) {
            const auto entry = qint32(history.months.size());
            history.months.emplace_back();
            new_months.push_back({contract_id, entry, payment.month_text, month_missing});
            month = history.lookup.month.insert(month_key, entry);
        }
        payment.month = *month;
        rows.push_back(payment);
    }
    // Each new month against every payment stored for it; a payment without a month is set
    // against nothing paid, as its month is no month.
    Statement& paid = connection.cached(QStringLiteral(
        "SELECT TOTAL(amount) FROM payments WHERE contract_id = ? AND payment_month = ?"));
    for (const NewMonth& month : new_months) {
        const QString& month_text = history.text(month.month_text);
        double sum = 0.0;
        if (!month.month_missing) {
            paid.reset();
            paid.bind(1, month.contract_id);
            paid.bind(2, month_text);
            if (paid.step())
                sum = paid.real(0);
            paid.reset();
        }
        set_charge(history.months[size_t(month.entry)],
                   ledger.charge(month.contract_id, month_text), sum);
    }
    return rows;
}

} // namespace

PaymentHistory start_payment_history(Connection& connection, const QString& totals_month) {
    PaymentHistory history;
    // One read transaction, so that the totals and the contracts are of one state.
    Transaction read(connection);
    read_history_contracts(connection, history);
    // The count and the sum from one walk of the covering contract-month index (it holds
    // every amount); the largest identifier from the end of the table, read apart, as one
    // statement of all three would walk the table instead.
    Statement totals(connection, QStringLiteral("SELECT COUNT(*), TOTAL(amount) FROM payments"));
    if (totals.step()) {
        history.totals.count = totals.integer(0);
        history.totals.total = totals.real(1);
    }
    Statement largest(connection, QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM payments"));
    if (largest.step())
        history.totals.largest_id = largest.integer(0);
    if (!totals_month.isEmpty()) {
        Statement month(connection, QStringLiteral("SELECT TOTAL(amount) FROM payments "
                                                   "WHERE payment_month = ?"));
        month.bind(1, totals_month);
        if (month.step())
            history.totals.month_total = month.real(0);
    }
    return history;
}

std::vector<HistoryPayment> read_payment_rows(Connection& connection, PaymentHistory& history,
                                              const QString& search, int limit) {
    std::vector<HistoryPayment> rows;
    if (limit <= 0)
        return rows;
    // The ledger's read transaction holds the rows and their months to one state.
    MonthLedger ledger(connection, MonthLedger::PaymentReading::WhenNeeded);
    RowMatcher matcher(history, search);
    RowFunction function(connection, matcher);
    const qint64 before =
        history.payments.empty() ? std::numeric_limits<qint64>::max() : history.payments.back().id;
    Statement row(connection,
                  QStringLiteral("SELECT id, contract_id, payment_date, amount, payment_month, "
                                 "payment_method FROM payments WHERE id < ? AND %1(id, "
                                 "contract_id, payment_month, payment_date, payment_method) "
                                 "ORDER BY id DESC LIMIT ?")
                      .arg(QLatin1String(ROW_FUNCTION)));
    row.bind(1, before);
    row.bind(2, qint64(limit));
    return collect_rows(connection, ledger, history, row);
}

std::vector<HistoryPayment> read_payment_rows_by_id(Connection& connection, PaymentHistory& history,
                                                    const std::vector<qint64>& ids) {
    if (ids.empty())
        return {};
    MonthLedger ledger(connection, MonthLedger::PaymentReading::WhenNeeded);
    QString marks;
    marks.reserve(qsizetype(ids.size()) * 2);
    for (size_t i = 0; i < ids.size(); ++i)
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    Statement row(connection,
                  QStringLiteral("SELECT id, contract_id, payment_date, amount, payment_month, "
                                 "payment_method FROM payments WHERE id IN (%1) "
                                 "ORDER BY id DESC")
                      .arg(marks));
    for (size_t i = 0; i < ids.size(); ++i)
        row.bind(int(i) + 1, ids[i]);
    return collect_rows(connection, ledger, history, row);
}

PaymentSearchIndex read_payment_search_index(Connection& connection, TaskProgress* progress) {
    PaymentSearchIndex index;
    // Never a wait for a lock: the search then goes to the file as before.
    sqlite3_busy_timeout(connection.handle(), 0);
    Statement row(connection, QStringLiteral("SELECT id, contract_id, payment_month, "
                                             "payment_date, payment_method FROM payments "
                                             "ORDER BY id DESC"));
    std::unordered_map<std::string, qint32> known;
    struct Last {
        std::string text;
        qint32 index = -1;
    };
    Last last[3];
    const auto pooled = [&](int column, Last& seen) {
        const QByteArrayView view = row.utf8(column);
        const std::string_view text(view.data(), size_t(view.size()));
        if (seen.index >= 0 && text == seen.text)
            return seen.index;
        seen.text.assign(text);
        const auto found = known.find(seen.text);
        if (found != known.end()) {
            seen.index = found->second;
        } else {
            seen.index = qint32(index.texts.size());
            index.texts.push_back(seen.text);
            known.emplace(seen.text, seen.index);
        }
        return seen.index;
    };
    qint64 count = 0;
    while (row.step()) {
        if (progress && (++count & 4095) == 0)
            progress->check();
        PaymentSearchIndex::Row entry;
        entry.id = row.integer(0);
        entry.contract_id = row.is_null(1) ? -1 : row.integer(1);
        entry.month = pooled(2, last[0]);
        entry.date = pooled(3, last[1]);
        entry.method = pooled(4, last[2]);
        index.rows.push_back(entry);
    }
    return index;
}

std::vector<qint64> match_payment_search_index(const PaymentHistory& history,
                                               const PaymentSearchIndex& index,
                                               const QString& search) {
    RowMatcher matcher(history, search);
    std::vector<qint64> ids;
    const auto text = [&index](qint32 i) {
        const std::string& kept = index.texts[size_t(i)];
        return std::string_view(kept.data(), kept.size());
    };
    for (const PaymentSearchIndex::Row& row : index.rows) {
        if (matcher.matches(row.id, row.contract_id, text(row.month), text(row.date),
                            text(row.method)))
            ids.push_back(row.id);
    }
    return ids;
}

void forget_payment_rows(PaymentHistory& history) {
    history.payments.clear();
    history.months.clear();
    history.texts.clear();
    history.lower_texts.clear();
    history.lookup.text.clear();
    history.lookup.month.clear();
}

} // namespace core
