/*
 * Works out which months of a contract are due, paid or open, and records or removes payments for
 * them. Contract dates are stored as text; they are parsed into bounds, and an unreadable one
 * stops the work with ContractDateError. The calendar sets each month inside the bounds against
 * the ledger. Bulk entry goes from a month range, through the months that already have a payment,
 * to a preview and a filtered list, which commit_bulk_payments() prices again and writes in one
 * transaction.
 */
#include "core/oversight/payment_calendar.h"

#include "base/formats.h"
#include "core/records/bin.h"
#include "database/db.h"
#include "database/ledger.h"
#include "database/rent.h"

#include <stdexcept>
#include <vector>

namespace core {
namespace {

// Shown through tr_text by the pages; the stored text follows it.
constexpr const char* INVALID_CONTRACT_DATE = "Μη έγκυρη ημερομηνία συμφωνητικού:";

// Empty text means that no date was set, while text that cannot be parsed is an error. The
// exception carries the contract and which of its dates failed, so a page can point at it.
std::optional<QDate> stored_date(qint64 contract_id, bool is_start, const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const std::optional<QDate> date = parse_date(trimmed);
    if (!date)
        throw ContractDateError({contract_id, is_start, trimmed});
    return date;
}

// A missing row leaves both bounds empty, which month_outside_contract() takes as open on both
// sides.
ContractBounds read_bounds(Connection& connection, qint64 contract_id) {
    Statement statement(connection, "SELECT start_date, end_date FROM contracts WHERE id = ?");
    statement.bind(1, contract_id);
    ContractBounds bounds;
    if (statement.step()) {
        bounds.start = stored_date(contract_id, true, statement.text(0));
        bounds.end = stored_date(contract_id, false, statement.text(1));
    }
    return bounds;
}

// "DD/MM/YYYY" rearranged as "YYYYMMDD" in SQL, so that texts compare as dates.
QString sortable(const char* column) {
    // 15/03/2026 becomes 20260315. This relies on two-digit days and months, since the pieces are
    // cut by position. The column name goes into the SQL as it is, so pass only fixed names.
    return QStringLiteral("(substr(%1, 7, 4) || substr(%1, 4, 2) || substr(%1, 1, 2))")
        .arg(QLatin1String(column));
}

// Brings 3/2024 and 03/2024 to the same text. Text that is not a month is returned unchanged.
QString month_of(const QString& text) {
    const std::optional<QDate> month = valid_month(text) ? parse_month(text) : std::nullopt;
    return month ? month_text(*month) : text;
}

} // namespace

ContractDateError::ContractDateError(const UnreadableContractDate& date)
    : std::runtime_error(
          (QString::fromUtf8(INVALID_CONTRACT_DATE) + " " + date.text).toStdString()),
      m_date(date) {
}

// Pass a connection to read within work already under way on it; otherwise one is opened just for
// this call.
ContractBounds get_contract_bounds(qint64 contract_id, Connection* connection) {
    if (connection)
        return read_bounds(*connection, contract_id);
    Connection own = get_connection();
    return read_bounds(own, contract_id);
}

// Turns the exception into a plain value for pages that want to ask first. Only ContractDateError
// is caught, so database errors still reach the caller.
std::optional<UnreadableContractDate> unreadable_contract_date(qint64 contract_id) {
    try {
        get_contract_bounds(contract_id);
    } catch (const ContractDateError& error) {
        return error.date();
    }
    return std::nullopt;
}

// Whole months are compared, so a partly covered month counts as inside: with a start of
// 15/03/2026 and an end of 10/05/2026, March and May are inside, February and June outside.
bool month_outside_contract(const QDate& month, const ContractBounds& bounds) {
    const QDate first = month_start(month);
    if (bounds.start && first < month_start(*bounds.start))
        return true;
    return bounds.end && first > month_start(*bounds.end);
}

QSet<qint64> running_contract_ids(const QDate& today) {
    // The key must have the same year, month, day shape as sortable(), because SQLite compares the
    // two as text.
    const QString today_key = today.toString(QStringLiteral("yyyyMMdd"));
    Connection connection = get_connection();
    Statement statement(connection,
                        QStringLiteral("SELECT id FROM contracts "
                                       "WHERE (end_date IS NULL OR end_date = '' OR %1 >= ?) "
                                       "AND (start_date IS NULL OR start_date = '' OR %2 <= ?)")
                            .arg(sortable("end_date"), sortable("start_date")));
    // Both placeholders take today: the first is held against the end date, the second against the
    // start date.
    statement.bind(1, today_key).bind(2, today_key);
    QSet<qint64> ids;
    while (statement.step())
        ids.insert(statement.integer(0));
    return ids;
}

QStringList get_active_contract_choices(const QVector<ContractChoice>& contracts,
                                        const QDate& today) {
    // Nothing to choose from needs no read (the page may have found the database locked).
    if (contracts.isEmpty())
        return {};
    const QSet<qint64> running = running_contract_ids(today);
    QStringList labels;
    for (const ContractChoice& choice : contracts) {
        if (running.contains(choice.id))
            labels << choice.label;
    }
    return labels;
}

QVector<MonthPayment> month_payments(qint64 contract_id, const QString& month_text) {
    Connection connection = get_connection();
    Statement statement(connection, "SELECT id, amount, payment_date, payment_method FROM payments "
                                    "WHERE contract_id = ? AND payment_month = ? ORDER BY id");
    statement.bind(1, contract_id).bind(2, month_text);
    QVector<MonthPayment> payments;
    while (statement.step()) {
        // A null amount is listed as 0.0, so the payment still appears and can be picked by its
        // id.
        payments.append({statement.integer(0), statement.is_null(1) ? 0.0 : statement.real(1),
                         statement.text(2), statement.text(3)});
    }
    return payments;
}

// The order of the tests matters: money paid ahead makes a future month Paid or Partial before
// Future is considered. Money paid where nothing is due gives Partial.
CalendarState calendar_state(double expected, double paid, const QDate& month, const QDate& today) {
    const qint64 expected_cents = to_cents(expected);
    const qint64 paid_cents = to_cents(paid);
    // With 500.00 due, 499.99 is Paid and 499.98 is Partial. The test for something paid keeps a
    // charge of one cent from passing as Paid with no payment, since the tolerance would bring it
    // down to zero.
    if (expected_cents > 0 && paid_cents > 0 && paid_cents >= expected_cents - 1)
        return CalendarState::Paid;
    if (paid_cents > 0)
        return CalendarState::Partial;
    if (month_start(month) > month_start(today))
        return CalendarState::Future;
    return CalendarState::Unpaid;
}

QVector<CalendarMonth> calendar_year(std::optional<qint64> contract_id, int year,
                                     const QDate& today) {
    QVector<CalendarMonth> months;
    // All twelve squares are built first in the default Outside state, so every early exit below
    // still leaves a full year to draw.
    for (int index = 0; index < 12; ++index) {
        CalendarMonth month;
        month.index = index;
        month.month = QDate(year, index + 1, 1);
        month.month_text = month_text(month.month);
        months.append(month);
    }
    if (!contract_id)
        return months;
    Connection connection = get_connection();
    // The bounds are read before any month is priced, so an unreadable date throws before the
    // ledger is used.
    const ContractBounds bounds = read_bounds(connection, *contract_id);
    MonthLedger ledger(connection);
    for (CalendarMonth& month : months) {
        // A skipped month keeps its zero amounts, even if a payment is stored for it.
        if (month_outside_contract(month.month, bounds))
            continue;
        const LedgerMonth entry = ledger.month(*contract_id, month.month);
        month.expected = entry.charge.total;
        month.paid = entry.paid;
        month.state = calendar_state(month.expected, month.paid, month.month, today);
    }
    return months;
}

QStringList bulk_month_range(const QString& first, const QString& last) {
    const QString from_text = first.trimmed();
    const QString to_text = last.trimmed();
    if (!valid_month(from_text) || !valid_month(to_text))
        return {};
    const std::optional<QDate> from = parse_month(from_text);
    const std::optional<QDate> to = parse_month(to_text);
    QStringList range;
    if (!from || !to)
        return range;
    // 11/2025 to 02/2026 gives four months. A first month after the last never enters the loop and
    // leaves the list empty.
    for (QDate month = *from; month <= *to; month = month.addMonths(1))
        range << month_text(month);
    return range;
}

QSet<QString> bulk_existing_months(qint64 contract_id) {
    Connection connection = get_connection();
    Statement statement(connection,
                        "SELECT DISTINCT payment_month FROM payments WHERE contract_id = ? "
                        "AND payment_month IS NOT NULL AND payment_month != ''");
    statement.bind(1, contract_id);
    QSet<QString> months;
    // DISTINCT works on the stored texts, so two spellings of one month can both arrive;
    // month_of() merges them in the set. It also gives them the two-digit form that
    // bulk_month_range() produces, which the lookups need.
    while (statement.step())
        months.insert(month_of(statement.text(0)));
    return months;
}

// Amounts come from the same charge function that commit_bulk_payments() uses. Months that already
// have a payment stay in the list, only flagged.
QVector<BulkPreviewRow> bulk_preview(qint64 contract_id, const QStringList& range) {
    const QSet<QString> existing = bulk_existing_months(contract_id);
    Connection connection = get_connection();
    QVector<BulkPreviewRow> rows;
    rows.reserve(range.size());
    for (const QString& month : range) {
        const MonthlyCharge charge = get_contract_charge_for_month(contract_id, month, &connection);
        rows.append({month, charge.total, existing.contains(month)});
    }
    return rows;
}

QStringList bulk_months_to_create(const QStringList& range, const QSet<QString>& existing) {
    QStringList months;
    for (const QString& month : range) {
        if (!existing.contains(month))
            months << month;
    }
    return months;
}

// In the initialiser the inner month is the parameter and the outer one the member, which lets a
// caller name the month without taking the message apart.
AmountLimitError::AmountLimitError(const QString& month)
    : std::runtime_error((QString::fromUtf8(AMOUNT_ABOVE_LIMIT) + " " + month).toStdString()),
      month(month) {
}

// Applies the same limit test as commit_bulk_payments(), so a page can name the month before it
// tries to write.
std::optional<QString> bulk_month_above_limit(qint64 contract_id, const QStringList& months) {
    if (months.isEmpty())
        return std::nullopt;
    Connection connection = get_connection();
    for (const QString& month : months) {
        if (!amount_within_limit(
                get_contract_charge_for_month(contract_id, month, &connection).total))
            return month;
    }
    return std::nullopt;
}

// Existing payments are not looked up here, so pass a list already filtered by
// bulk_months_to_create(), or a paid month gets a second payment. An empty list writes nothing and
// returns 0.
int commit_bulk_payments(qint64 contract_id, const QStringList& months, const QString& method) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    // Totals are held in the order of the months, so both loops pair them by index. Pricing all of
    // them first means a month over the limit throws before the first insert.
    std::vector<double> totals;
    totals.reserve(std::size_t(months.size()));
    for (const QString& month : months) {
        const double total = get_contract_charge_for_month(contract_id, month, &connection).total;
        if (!amount_within_limit(total))
            throw AmountLimitError(month);
        totals.push_back(total);
    }
    for (qsizetype i = 0; i < months.size(); ++i) {
        const QString& month = months[i];
        // The date is put together as text: 05/ and 03/2024 give 05/03/2024. The months must
        // therefore already be in MM/YYYY form.
        connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                       "payment_method, reference_number, notes) VALUES (?, ?, ?, ?, ?, '', ?)",
                       {contract_id, QStringLiteral("05/") + month, totals[std::size_t(i)], month,
                        method, QString::fromUtf8(BULK_PAYMENT_NOTE)});
    }
    transaction.commit();
    return int(months.size());
}

qint64 record_calendar_payment(qint64 contract_id, const QString& month_text, double amount,
                               const QString& method) {
    // Checked before the connection is opened, so a refused amount never touches the database.
    if (!amount_within_limit(amount))
        throw AmountLimitError(month_text);
    Connection connection = get_connection();
    Transaction transaction(connection);
    connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                   "payment_method, reference_number, notes) VALUES (?, ?, ?, ?, ?, '', '')",
                   {contract_id, QStringLiteral("05/") + month_text, amount, month_text, method});
    // Read straight after the insert and on the same connection, because a later insert there
    // would replace the value.
    const qint64 id = connection.last_insert_id();
    transaction.commit();
    return id;
}

// The result of the move is empty when there was no such payment, and that becomes false.
bool delete_payment_by_id(qint64 payment_id) {
    return move_to_bin(BinKind::Payment, payment_id).has_value();
}

QString contract_start_month(qint64 contract_id) {
    Connection connection = get_connection();
    const QVariant start =
        connection.scalar("SELECT start_date FROM contracts WHERE id = ?", {contract_id});
    // Only the start date is read, so an unreadable end date does not throw here as it would in
    // get_contract_bounds().
    const std::optional<QDate> date = stored_date(contract_id, true, start.toString());
    return date ? month_text(*date) : QString();
}

} // namespace core
