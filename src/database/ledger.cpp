/*
 * Answers how much rent was charged and paid per contract and month, either with single queries or
 * through a ledger that loads the payment sums once and then answers from memory. Months become
 * plain integers, so ranges, ordering and lookups are simple arithmetic. The ledger groups
 * payments into a list sorted by contract and month, with separate maps for month texts that don't
 * parse and for payments with no month. Lookups search that list, and walks over a range pair it
 * with the charges month by month. The ledger's reads run on one connection inside one
 * transaction, its own or one the caller had already opened.
 */
#include "database/ledger.h"

#include "base/formats.h"
#include "database/db.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace core {

// Consecutive months get consecutive numbers across a year end: 12/2024 is 2024 * 12 + 11 = 24299
// and 01/2025 is 24300. text_of_month reverses this, so the two must change together.
qint64 month_number(int year, int month) {
    return qint64(year) * 12 + (month - 1);
}

// Accepts exactly "MM/YYYY" with ASCII digits, month 01 to 12 and year 0001 or later. "03/2024"
// gives 24290, while "3/2024", "13/2024" and "03-2024" give no value. Being this strict means one
// month has only one accepted spelling, so two different texts never yield the same number.
std::optional<qint64> program_month(QByteArrayView text) {
    if (text.size() != 7 || text[2] != '/')
        return std::nullopt;
    int digits[6];
    const int positions[6] = {0, 1, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i) {
        const char c = text[positions[i]];
        if (c < '0' || c > '9')
            return std::nullopt;
        digits[i] = c - '0';
    }
    const int month = digits[0] * 10 + digits[1];
    const int year = digits[2] * 1000 + digits[3] * 100 + digits[4] * 10 + digits[5];
    if (month < 1 || month > 12 || year < 1)
        return std::nullopt;
    return month_number(year, month);
}

namespace {

// The length is checked before the conversion to bytes, so long texts cost nothing. A character
// outside Latin-1 does not turn into a digit or a slash, so the parse rejects it.
std::optional<qint64> program_month_of(const QString& text) {
    if (text.size() != 7)
        return std::nullopt;
    return core::program_month(QByteArrayView(text.toLatin1()));
}


// Resets a cached statement on every way out, exceptions included. A statement left in the middle
// of its rows would keep its read open and would not start from the first row at its next use.
struct ResetWhenDone {
    Statement& statement;
    ~ResetWhenDone() { statement.reset(); }
};

} // namespace

// Matches the month text exactly as stored and returns the plain sum without rounding to cents.
// COALESCE turns the NULL that SUM gives for no rows into 0.
double payment_total_for_month(qint64 contract_id, const QString& month_text,
                               Connection* connection) {
    const auto sum_on = [&](Connection& c) {
        return c
            .scalar(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM payments "
                                   "WHERE contract_id = ? AND payment_month = ?"),
                    {contract_id, month_text})
            .toDouble();
    };
    // Using the caller's connection lets the sum include changes that connection has not committed
    // yet.
    if (connection)
        return sum_on(*connection);
    Connection own = get_connection();
    return sum_on(own);
}

MonthBalance get_month_balance(qint64 contract_id, const QString& month_text,
                               Connection* connection) {
    const auto read_on = [&](Connection& c) {
        // The charge and the payments come from one state of the database.
        std::optional<Transaction> read;
        // A nonzero autocommit state means no transaction is open. SQLite refuses a BEGIN inside
        // another one, so when the caller already has a transaction the reads simply join it.
        if (sqlite3_get_autocommit(c.handle()) != 0)
            read.emplace(c);
        MonthBalance balance;
        balance.charge = get_contract_charge_for_month(contract_id, month_text, &c);
        Statement sums(c, QStringLiteral("SELECT COUNT(*), COALESCE(SUM(amount), 0) "
                                         "FROM payments WHERE contract_id = ? "
                                         "AND payment_month = ?"));
        sums.bind_all({contract_id, month_text});
        if (sums.step()) {
            balance.payment_count = int(sums.integer(0));
            balance.paid = round_cents(sums.real(1));
        }
        // The subtraction is done in whole cents to avoid floating-point remainders: 500.00
        // charged and 300.10 paid is 50000 - 30010 = 19990, so 199.90 remains. An overpaid month
        // reports 0, not a negative amount.
        const qint64 left = add_cents(to_cents(balance.charge.total), -to_cents(balance.paid));
        balance.remaining = left > 0 ? double(left) / 100.0 : 0.0;
        return balance;
    };
    if (connection)
        return read_on(*connection);
    Connection own = get_connection();
    return read_on(own);
}

MonthLedger::MonthLedger(Connection& connection, PaymentReading reading)
    : m_connection(connection) {
    // A deferred transaction takes its read snapshot at the first read made under it and keeps
    // it for every read afterwards, so the whole walk sees one state of the database.
    if (sqlite3_get_autocommit(connection.handle()) != 0) {
        connection.exec(QStringLiteral("BEGIN"));
        // Set only after BEGIN has succeeded, so the ledger ends only a transaction it started and
        // leaves a caller's alone.
        m_owns_transaction = true;
    }
    if (reading == PaymentReading::WhenNeeded)
        return;
    try {
        read_payments();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the transaction
        // has to be ended here or the connection would stay inside it.
        if (m_owns_transaction)
            sqlite3_exec(connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Does its work once; later calls return at the first test, so payments written after that do not
// show in this ledger. The results are built in local variables and moved to the members at the
// end, so a failure halfway leaves the ledger unread and the next call can try again.
void MonthLedger::read_payments() const {
    if (m_payments_read)
        return;
    // Every payment's contract, month and amount straight from idx_payments_contract_month,
    // which holds all three in the order they are grouped in: the rows of one contract-month
    // come one after another and are added up here, in the order SUM would add them, without
    // the cost of the database's own grouping.
    Statement& rows = m_connection.cached(
        QStringLiteral("SELECT contract_id, payment_month, amount FROM payments "
                       "WHERE contract_id IS NOT NULL ORDER BY contract_id, payment_month"));
    const ResetWhenDone done{rows};
    std::vector<PaidMonth> paid;
    QHash<TextKey, double> paid_other;
    QHash<qint64, double> paid_without_month;

    bool have_group = false;
    qint64 group_contract = 0;
    bool group_missing = false;
    std::string group_text; // keeps its room from group to group
    double group_sum = 0.0;
    // Files the finished group under one of three places: a parsed month goes to the list, a text
    // such as "13/2024" keeps its own spelling as key, and a missing month is kept per contract.
    auto close_group = [&] {
        if (!have_group)
            return;
        const QByteArrayView text(group_text.data(), qsizetype(group_text.size()));
        if (group_missing)
            paid_without_month[group_contract] += group_sum;
        else if (const std::optional<qint64> month = program_month(text))
            paid.push_back({group_contract, *month, group_sum});
        else
            paid_other.insert(TextKey{group_contract, QString::fromUtf8(text)}, group_sum);
    };
    while (rows.step()) {
        const qint64 contract_id = rows.integer(0);
        // A missing month reads as no text at all, an empty one as an empty text.
        const QByteArrayView text = rows.utf8(1);
        const bool missing = text.isNull();
        // A missing month and an empty text both compare as empty, so the missing flag is needed
        // to keep them in separate groups.
        if (!have_group || contract_id != group_contract || missing != group_missing ||
            std::string_view(text.data(), size_t(text.size())) != group_text) {
            close_group();
            have_group = true;
            group_contract = contract_id;
            group_missing = missing;
            // The text is copied because the bytes of a column are valid only until the next step
            // of the statement.
            group_text.assign(text.data(), size_t(text.size()));
            group_sum = 0.0;
        }
        group_sum += rows.real(2); // a missing amount reads as 0, as SUM leaves it out
    }
    // The last group has no following row to close it. With no rows at all this call does nothing.
    close_group();
    // Rows come contract by contract; within one, month texts ("MM/YYYY") are not in the order
    // of the months, so each contract's few entries are put in order on their own.
    for (auto begin = paid.begin(); begin != paid.end();) {
        // As text "01/2025" comes before "12/2024", but their numbers are 24300 and 24299. Without
        // this sort the binary search in first_at and the cursor in walk_months would miss
        // entries.
        auto end = begin;
        while (end != paid.end() && end->contract_id == begin->contract_id)
            ++end;
        std::sort(begin, end,
                  [](const PaidMonth& a, const PaidMonth& b) { return a.month < b.month; });
        begin = end;
    }
    m_paid = std::move(paid);
    m_paid_other = std::move(paid_other);
    m_paid_without_month = std::move(paid_without_month);
    m_payments_read = true;
}

// The autocommit test covers a transaction that has already ended by other means, where a ROLLBACK
// would be an error.
MonthLedger::~MonthLedger() {
    // Only reads were made under this transaction; ending it cannot lose anything.
    if (m_owns_transaction && sqlite3_get_autocommit(m_connection.handle()) == 0)
        sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

// Returns the first entry at or after the given contract and month. That entry may belong to a
// later month or another contract, or be the end, so callers must check it before using its
// amount.
MonthLedger::PaidIterator MonthLedger::first_at(qint64 contract_id, qint64 month) const {
    read_payments();
    return std::lower_bound(m_paid.begin(), m_paid.end(), std::pair(contract_id, month),
                            [](const PaidMonth& entry, const std::pair<qint64, qint64>& key) {
                                return entry.contract_id != key.first
                                           ? entry.contract_id < key.first
                                           : entry.month < key.second;
                            });
}

double MonthLedger::paid_in(qint64 contract_id, qint64 month) const {
    const auto it = first_at(contract_id, month);
    if (it != m_paid.end() && it->contract_id == contract_id && it->month == month)
        return it->amount;
    return 0.0;
}

// A text that parses is looked up by number, any other by its exact spelling. Payments with no
// month are not found here; they count only in paid_total.
double MonthLedger::paid(qint64 contract_id, const QString& month_text) const {
    read_payments();
    if (const std::optional<qint64> month = program_month_of(month_text))
        return paid_in(contract_id, *month);
    return m_paid_other.value(TextKey{contract_id, month_text}, 0.0);
}

double MonthLedger::paid(qint64 contract_id, const QDate& month) const {
    // These are the years that a four-digit month text can hold, so no parsed payment lies outside
    // them.
    if (!month.isValid() || month.year() < 1 || month.year() > 9999)
        return 0.0;
    return paid_in(contract_id, month_number(month.year(), month.month()));
}

// Sums one month over all contracts. Both maps are built together at the first call and kept,
// which is why testing one of them is enough. Payments without a month are left out.
double MonthLedger::paid_all(const QString& month_text) const {
    read_payments();
    if (!m_paid_all) {
        m_paid_all.emplace();
        m_paid_all_other.emplace();
        for (const PaidMonth& entry : m_paid)
            (*m_paid_all)[entry.month] += entry.amount;
        for (auto it = m_paid_other.begin(); it != m_paid_other.end(); ++it)
            (*m_paid_all_other)[it.key().text] += it.value();
    }
    if (const std::optional<qint64> month = program_month_of(month_text))
        return m_paid_all->value(*month, 0.0);
    return m_paid_all_other->value(month_text, 0.0);
}

double MonthLedger::paid_total(qint64 contract_id) const {
    read_payments();
    if (!m_paid_total) {
        // Starts from the payments without a month and adds the other two groups, so a contract's
        // total covers all its payments, whatever their month text.
        m_paid_total.emplace(m_paid_without_month);
        for (const PaidMonth& entry : m_paid)
            (*m_paid_total)[entry.contract_id] += entry.amount;
        for (auto it = m_paid_other.begin(); it != m_paid_other.end(); ++it)
            (*m_paid_total)[it.key().contract_id] += it.value();
    }
    return m_paid_total->value(contract_id, 0.0);
}

// Passing the ledger's own connection keeps this read in the same transaction as the payments.
MonthlyCharge MonthLedger::charge(qint64 contract_id, const QString& month_text) {
    return get_contract_charge_for_month(contract_id, month_text, &m_connection);
}

LedgerMonth MonthLedger::month(qint64 contract_id, const QDate& month) {
    LedgerMonth entry;
    entry.contract_id = contract_id;
    // Any day of the month may be passed in; the entry carries the first day.
    entry.month = month_start(month);
    entry.number = month_number(entry.month.year(), entry.month.month());
    entry.month_text = month_text(entry.month);
    entry.charge = charge(contract_id, entry.month_text);
    entry.paid = paid(contract_id, entry.month);
    return entry;
}

void MonthLedger::walk(qint64 contract_id, const QDate& first, const QDate& last,
                       const std::function<void(const LedgerMonth&)>& visit) {
    walk_months(contract_id, first, last, true, visit);
}

void MonthLedger::walk_charges(qint64 contract_id, const QDate& first, const QDate& last,
                               const std::function<void(const LedgerMonth&)>& visit) {
    walk_months(contract_id, first, last, false, visit);
}

void MonthLedger::walk_months(qint64 contract_id, const QDate& first, const QDate& last,
                              bool with_paid,
                              const std::function<void(const LedgerMonth&)>& visit) {
    if (!first.isValid() || !last.isValid())
        return;
    const QDate start = month_start(first);
    // Both ends count: 11/2024 to 02/2025 is 24301 - 24298 + 1 = 4 months. A last month before the
    // first gives zero or less, and nothing is visited.
    const qint64 count =
        month_number(last.year(), last.month()) - month_number(start.year(), start.month()) + 1;
    if (count <= 0)
        return;
    // All charges are fetched in one call and matched to months by position, so the first element
    // is taken as the start month and each next one as the month after.
    const std::vector<MonthlyCharge> charges =
        get_contract_charges_for_months(contract_id, start, int(count), m_connection);
    // One entry is reused for the whole walk, so a visitor that wants to keep it must copy it, as
    // months() does.
    LedgerMonth entry;
    entry.contract_id = contract_id;
    int year = start.year();
    int month = start.month();
    // The contract's sums are in month order: one search, then a cursor that moves along.
    const qint64 first_month = month_number(year, month);
    // first_at loads the payments if that has not happened yet; the other branch avoids that read.
    auto next = with_paid ? first_at(contract_id, first_month) : m_paid.cend();
    for (const MonthlyCharge& charge : charges) {
        const qint64 current = month_number(year, month);
        // The cursor waits on a later month until the walk gets there. With payments in 24290 and
        // 24293, it stands on 24293 while 24291 and 24292 are visited with 0 paid.
        while (next != m_paid.end() && next->contract_id == contract_id && next->month < current)
            ++next;
        entry.month = QDate(year, month, 1);
        entry.number = current;
        entry.month_text = text_of_month(current);
        entry.charge = charge;
        entry.paid =
            (next != m_paid.end() && next->contract_id == contract_id && next->month == current)
                ? next->amount
                : 0.0;
        visit(entry);
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
}

// Keeps month texts in a list indexed by distance from the earliest month asked for, so walks over
// many contracts format each month once. The returned reference holds only until the next call,
// which may grow the list and move its texts.
const QString& MonthLedger::text_of_month(qint64 month) {
    if (m_month_texts.empty()) {
        m_texts_from = month;
    } else if (month < m_texts_from) {
        // Makes room at the front so existing texts keep their months: with a base of 24300,
        // asking for 24298 inserts two empty places and the old first text moves to index 2.
        m_month_texts.insert(m_month_texts.begin(), size_t(m_texts_from - month), QString());
        m_texts_from = month;
    }
    const auto at = size_t(month - m_texts_from);
    if (at >= m_month_texts.size())
        m_month_texts.resize(at + 1);
    QString& text = m_month_texts[at];
    // A null text marks a place not filled yet. The number is split back into a date: 24290 / 12
    // is 2024 and 24290 % 12 is 2, plus 1 gives March.
    if (text.isNull())
        text = month_text(QDate(int(month / 12), int(month % 12) + 1, 1));
    return text;
}

std::vector<LedgerMonth> MonthLedger::months(qint64 contract_id, const QDate& first,
                                             const QDate& last) {
    std::vector<LedgerMonth> result;
    walk(contract_id, first, last, [&](const LedgerMonth& m) { result.push_back(m); });
    return result;
}

} // namespace core
