#include "database/rent.h"

#include "base/clock.h"
#include "database/db.h"

#include <QDate>
#include <QStringView>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sqlite3.h>

namespace core {
namespace {

// Below this magnitude a value times 100 keeps at least one bit under the half, which the
// exact rounding below relies on; larger values take the formatting route.
constexpr double FAST_ROUNDING_LIMIT = 4.0e13;

// The whole number of hundredths nearest to the exact value of `value` (ties to even),
// for finite values under FAST_ROUNDING_LIMIT. The product with 100 is split into its
// rounded part and the exact error, so the decision uses the exact binary value.
double nearest_hundredths(double value) {
    const double scaled = value * 100.0;
    const double error = std::fma(value, 100.0, -scaled);
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole; // exact: both lie within one unit
    if (fraction > 0.5)
        return whole + 1.0;
    if (fraction < 0.5)
        return whole;
    if (error > 0.0)
        return whole + 1.0;
    if (error < 0.0)
        return whole;
    return std::fmod(whole, 2.0) == 0.0 ? whole : whole + 1.0;
}

double round_cents_by_formatting(double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%.2f", value);
    return std::strtod(text, nullptr);
}

// A stored number as the arithmetic reads it: NULL is missing, text is read as a number
// when it is one (blanks around allowed), anything else is missing.
std::optional<double> number_of(const Statement& row, int column) {
    const QVariant value = row.value(column);
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return double(value.toLongLong());
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return number;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

int digit_value(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') ? int(u - u'0') : -1;
}

// Reads one or two digits at `pos`, advancing it; -1 when there is none.
int read_small_number(QStringView text, qsizetype& pos) {
    if (pos >= text.size() || digit_value(text[pos]) < 0)
        return -1;
    int number = digit_value(text[pos++]);
    if (pos < text.size() && digit_value(text[pos]) >= 0)
        number = number * 10 + digit_value(text[pos++]);
    return number;
}

// A month as one number (year × 12 + month − 1), so months compare and subtract directly.
using MonthIndex = qint64;

MonthIndex month_index(int year, int month) {
    return qint64(year) * 12 + (month - 1);
}

// Reads "M/YYYY" or "MM/YYYY" from `pos` to the end of `text`: one or two digits for the
// month, exactly four for the year (from 1), nothing after. Gives month and year.
std::optional<std::pair<int, int>> read_month_and_year(QStringView text, qsizetype pos) {
    const int month = read_small_number(text, pos);
    if (month < 1 || month > 12 || pos >= text.size() || text[pos++] != u'/')
        return std::nullopt;
    if (text.size() - pos != 4)
        return std::nullopt;
    int year = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = digit_value(text[pos]);
        if (digit < 0)
            return std::nullopt;
        year = year * 10 + digit;
    }
    if (year < 1)
        return std::nullopt;
    return std::make_pair(month, year);
}

// The month of a date "D/M/YYYY" (one or two digits for day and month, four for the year,
// nothing before or after, a real calendar day); none when the text is not such a date.
std::optional<MonthIndex> date_month(QStringView text) {
    qsizetype pos = 0;
    const int day = read_small_number(text, pos);
    if (day < 0 || pos >= text.size() || text[pos++] != u'/')
        return std::nullopt;
    const auto month_year = read_month_and_year(text, pos);
    if (!month_year || !QDate::isValid(month_year->second, month_year->first, day))
        return std::nullopt;
    return month_index(month_year->second, month_year->first);
}

// A month text "MM/YYYY", read as a date with "01/" in front.
std::optional<MonthIndex> payment_month_index(const QString& payment_month) {
    const auto month_year = read_month_and_year(QStringView(payment_month), 0);
    if (!month_year)
        return std::nullopt;
    return month_index(month_year->second, month_year->first);
}

enum class IncreaseKind { None, Percentage, FixedAmount, Scheduled };

// True when `text`, lower-cased, is the ASCII `code`. Only ASCII letters can lower-case
// into the letters of a stored code, so no Unicode case mapping is needed.
bool is_code(QStringView text, std::string_view code) {
    if (text.size() != qsizetype(code.size()))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != char16_t(code[std::size_t(i)]))
            return false;
    }
    return true;
}

IncreaseKind increase_kind(const QString& stored) {
    const QStringView code = QStringView(stored).trimmed();
    if (is_code(code, "percentage"))
        return IncreaseKind::Percentage;
    if (is_code(code, "fixed") || is_code(code, "fixed_amount"))
        return IncreaseKind::FixedAmount;
    if (is_code(code, "fixed_schedule") || is_code(code, "scheduled"))
        return IncreaseKind::Scheduled;
    // "none", a missing value, an unmigrated label or any other text: no increase.
    return IncreaseKind::None;
}

// How often the increase repeats, in months: missing, 0 or not a number is 12; otherwise
// the whole part, at least 1.
qint64 frequency_months(const std::optional<double>& stored) {
    if (!stored || !std::isfinite(*stored) || *stored == 0.0)
        return 12;
    const double whole = std::trunc(*stored);
    if (whole < 1.0)
        return 1;
    if (whole > 1.0e9)
        return qint64(1000000000);
    return qint64(whole);
}

// The contract row both the breakdown and the charge read.
const QString& contract_sql() {
    static const QString sql =
        QStringLiteral("SELECT start_date, monthly_rent, increase_type, increase_value, "
                       "increase_frequency_months, first_increase_date, digital_duty_enabled, "
                       "digital_duty_rate FROM contracts WHERE id = ?");
    return sql;
}

enum ContractColumn {
    StartDate,
    MonthlyRent,
    IncreaseType,
    IncreaseValue,
    IncreaseFrequency,
    FirstIncreaseDate,
    DutyEnabled,
    DutyRate,
};

const QString& periods_sql() {
    static const QString sql =
        QStringLiteral("SELECT start_date, end_date, monthly_rent FROM contract_rent_periods "
                       "WHERE contract_id = ? ORDER BY period_number ASC, id ASC");
    return sql;
}

// Resets a statement of the shared connection when its read ends, also when an error
// leaves early, so the connection holds no read open between calls.
struct ResetWhenDone {
    Statement& statement;
    ~ResetWhenDone() { statement.reset(); }
};

struct AgreedPeriod {
    MonthIndex start;
    MonthIndex end;
    double rent; // 0 when the stored amount is 0 or missing
};

// The contract's agreed periods with valid dates, in period-number order; a database
// without the table has none.
std::vector<AgreedPeriod> read_periods(Connection& connection, qint64 contract_id) {
    std::vector<AgreedPeriod> periods;
    try {
        Statement& rows = connection.cached(periods_sql());
        const ResetWhenDone done{rows};
        rows.bind(1, contract_id);
        while (rows.step()) {
            const std::optional<MonthIndex> start = date_month(rows.text(0));
            const std::optional<MonthIndex> end = date_month(rows.text(1));
            if (start && end)
                periods.push_back({*start, *end, number_of(rows, 2).value_or(0.0)});
        }
    } catch (const DbError&) {
        if (connection.table_exists(QStringLiteral("contract_rent_periods")))
            throw;
        return {};
    }
    return periods;
}

// A contract read once into what the arithmetic needs for any month.
struct ContractTerms {
    double base = 0.0; // `monthly_rent`, unrounded
    IncreaseKind kind = IncreaseKind::None;
    std::optional<MonthIndex> start;
    double value = 0.0;
    MonthIndex first_increase = 0;
    qint64 frequency = 12;
    std::vector<AgreedPeriod> periods;
    bool duty_on = false;
    double duty_rate = 0.0;
};

ContractTerms read_terms(Connection& connection, qint64 contract_id, const Statement& row) {
    ContractTerms terms;
    terms.base = number_of(row, MonthlyRent).value_or(0.0);
    terms.kind = increase_kind(row.text(IncreaseType));
    terms.duty_on = number_of(row, DutyEnabled).value_or(0.0) != 0.0;
    terms.duty_rate = number_of(row, DutyRate).value_or(3.6);
    if (terms.kind == IncreaseKind::None)
        return terms;
    terms.start = date_month(row.text(StartDate));
    if (!terms.start)
        return terms;
    if (terms.kind == IncreaseKind::Scheduled) {
        terms.periods = read_periods(connection, contract_id);
        return terms;
    }
    terms.value = number_of(row, IncreaseValue).value_or(0.0);
    // One year after the start falls in the start month a year later, 29 February included.
    terms.first_increase = *terms.start + 12;
    const QString first_text = row.text(FirstIncreaseDate);
    if (!first_text.isEmpty()) {
        if (const std::optional<MonthIndex> given = date_month(first_text))
            terms.first_increase = *given;
    }
    terms.frequency = frequency_months(number_of(row, IncreaseFrequency));
    return terms;
}

// The unrounded rent in force for `month`.
double rent_in_force(const ContractTerms& terms, const std::optional<MonthIndex>& month) {
    const double base = terms.base;
    if (!month || !terms.start || terms.kind == IncreaseKind::None)
        return base;
    if (terms.kind == IncreaseKind::Scheduled) {
        for (const AgreedPeriod& period : terms.periods) {
            if (*month >= period.start && *month <= period.end)
                return period.rent != 0.0 ? period.rent : base;
        }
        return base;
    }
    if (!(terms.value > 0.0) || *month < terms.first_increase)
        return base;
    const qint64 increases = (*month - terms.first_increase) / terms.frequency + 1;
    if (terms.kind == IncreaseKind::Percentage)
        return base * std::pow(1.0 + terms.value / 100.0, double(increases));
    return base + terms.value * double(increases);
}

// Contract terms already read on one connection, kept on that connection (and so dropped
// when it closes) for as long as they are the committed contents of the database. The
// file's data version moves with every commit, made here or by any other connection; while
// this connection has uncommitted writes (a transaction, a savepoint, a write still
// running) nothing is kept or used, since a rollback would undo them without a commit.
struct TermsCache {
    unsigned int data_version = 0;
    std::unordered_map<qint64, ContractTerms> terms;
};

// The connection's cache, emptied when the database changed; none while writes are
// pending. Call only while a statement of this connection holds its read open, so that the
// data version is the one of the state being read.
TermsCache* valid_cache(Connection& connection) {
    sqlite3* db = connection.handle();
    if (sqlite3_txn_state(db, "main") == SQLITE_TXN_WRITE)
        return nullptr;
    unsigned int data_version = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &data_version) != SQLITE_OK)
        return nullptr;
    TermsCache& cache = connection.kept<TermsCache>();
    if (cache.data_version != data_version) {
        cache.terms.clear();
        cache.data_version = data_version;
    }
    return &cache;
}

// The charge of terms already read for a month (none: an unreadable month text).
MonthlyCharge charge_of(const ContractTerms& terms, const std::optional<MonthIndex>& month) {
    const double rent = rent_in_force(terms, month);
    MonthlyCharge charge;
    charge.base_rent = round_cents(terms.base);
    charge.increase_amount = round_cents(rent - terms.base);
    charge.rent = round_cents(rent);
    charge.digital_duty_rate = terms.duty_on ? terms.duty_rate : 0.0;
    charge.digital_duty =
        compute_digital_duty(charge.rent, charge.digital_duty_rate, terms.duty_on);
    charge.total = round_cents(charge.rent + charge.digital_duty);
    return charge;
}

// Reads the contract and hands its terms to `use`; false, with `use` not called, when there
// is no such contract. Terms, periods and the validity check are read while the contract row
// holds the read open, so all come from one state of the database.
template <typename Use> bool with_terms(Connection& connection, qint64 contract_id, Use&& use) {
    Statement& row = connection.cached(contract_sql());
    const ResetWhenDone done{row};
    row.bind(1, contract_id);
    if (!row.step())
        return false;
    if (TermsCache* cache = valid_cache(connection)) {
        auto it = cache->terms.find(contract_id);
        if (it == cache->terms.end())
            it = cache->terms.emplace(contract_id, read_terms(connection, contract_id, row)).first;
        use(it->second);
    } else {
        use(read_terms(connection, contract_id, row));
    }
    return true;
}

// The charge of a contract for a month; the zero charge when there is no such contract.
MonthlyCharge charge_on(Connection& connection, qint64 contract_id, const QString& payment_month) {
    MonthlyCharge charge;
    with_terms(connection, contract_id, [&](const ContractTerms& terms) {
        charge = charge_of(terms, payment_month_index(payment_month));
    });
    return charge;
}

QString current_month_text() {
    const QDate today = core::today();
    return QString::asprintf("%02d/%04d", today.month(), today.year());
}

} // namespace

double round_cents(double value) {
    if (!std::isfinite(value))
        return value;
    if (std::fabs(value) < FAST_ROUNDING_LIMIT)
        return nearest_hundredths(value) / 100.0 + 0.0;
    return round_cents_by_formatting(value) + 0.0;
}

qint64 to_cents(double amount) {
    if (std::isnan(amount))
        return 0;
    if (std::fabs(amount) < FAST_ROUNDING_LIMIT)
        return qint64(nearest_hundredths(amount));
    constexpr double limit = double(CENTS_LIMIT);
    const double cents = std::nearbyint(round_cents_by_formatting(amount) * 100.0);
    return qint64(std::clamp(cents, -limit, limit));
}

qint64 add_cents(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return a > 0 ? CENTS_LIMIT : -CENTS_LIMIT;
    return std::clamp(sum, -CENTS_LIMIT, CENTS_LIMIT);
}

MonthStatus compare_paid_to_due(double paid, double due) {
    const qint64 paid_cents = to_cents(paid);
    const qint64 due_cents = to_cents(due);
    if (paid_cents <= 0)
        return MonthStatus::Unpaid;
    if (paid_cents < due_cents)
        return MonthStatus::Partial;
    if (paid_cents == due_cents)
        return MonthStatus::Paid;
    return MonthStatus::Overpaid;
}

RentDetails _contract_rent_details_for_month(qint64 contract_id, const QString& payment_month,
                                             Connection* connection) {
    const MonthlyCharge charge =
        get_contract_charge_for_month(contract_id, payment_month, connection);
    return {charge.base_rent, charge.increase_amount, charge.rent};
}

double get_contract_rent_for_month(qint64 contract_id, const QString& payment_month) {
    return _contract_rent_details_for_month(contract_id, payment_month).rent;
}

double compute_digital_duty(double rent, double rate, bool enabled) {
    if (!enabled || rate == 0.0)
        return 0.0;
    return round_cents((rent * rate) / 100.0);
}

MonthlyCharge get_contract_charge_for_month(qint64 contract_id, const QString& payment_month,
                                            Connection* connection) {
    if (connection)
        return charge_on(*connection, contract_id, payment_month);
    Connection own = get_connection();
    return charge_on(own, contract_id, payment_month);
}

namespace {

DepositStatus deposit_status_on(Connection& connection, qint64 contract_id, const QString& month) {
    DepositStatus status;
    std::optional<double> base;
    double deposit = 0.0;
    double months = 0.0;
    bool adjusts = false;
    QVariant property_id;
    QVariant tenant_id;
    {
        Statement& row = connection.cached("SELECT monthly_rent, deposit, deposit_months, "
                                           "deposit_adjusts_with_rent, property_id, tenant_id "
                                           "FROM contracts WHERE id = ?");
        const ResetWhenDone done{row};
        row.bind(1, contract_id);
        if (!row.step()) {
            status.status = QString::fromUtf8(DEPOSIT_STATUS_MISSING);
            return status;
        }
        base = number_of(row, 0);
        deposit = number_of(row, 1).value_or(0.0);
        months = number_of(row, 2).value_or(0.0);
        adjusts = number_of(row, 3).value_or(0.0) != 0.0;
        property_id = row.value(4);
        tenant_id = row.value(5);
    }

    const double rent = _contract_rent_details_for_month(contract_id, month, &connection).rent;

    // Deposit given anywhere in the continuation: every contract of this property and
    // tenant, this one included, whatever its dates.
    double paid = 0.0;
    double received = 0.0;
    {
        Statement& sum = connection.cached("SELECT COALESCE(SUM(deposit_paid), 0) FROM contracts "
                                           "WHERE id = ? OR (property_id = ? AND tenant_id = ?)");
        const ResetWhenDone done{sum};
        sum.bind(1, contract_id).bind(2, property_id).bind(3, tenant_id);
        if (sum.step())
            paid = number_of(sum, 0).value_or(0.0);
        received = paid;
    }
    // What left the deposit since: applied to arrears (payments of the method "deposit"),
    // returned to the tenant or kept by the landlord, over the same continuation.
    {
        Statement& out = connection.cached(
            "SELECT (SELECT COALESCE(SUM(amount), 0) FROM payments WHERE payment_method = "
            "'deposit' AND contract_id IN (SELECT id FROM contracts WHERE id = ?1 OR "
            "(property_id = ?2 AND tenant_id = ?3))) + (SELECT COALESCE(SUM(amount), 0) FROM "
            "deposit_movements WHERE contract_id IN (SELECT id FROM contracts WHERE id = ?1 OR "
            "(property_id = ?2 AND tenant_id = ?3)))");
        const ResetWhenDone done{out};
        out.bind(1, contract_id).bind(2, property_id).bind(3, tenant_id);
        if (out.step())
            paid = std::max(paid - number_of(out, 0).value_or(0.0), 0.0);
    }

    const double required = months > 0.0
                                ? round_cents((adjusts ? rent : base.value_or(0.0)) * months)
                                : round_cents(deposit);
    const double difference = round_cents(std::max(required - paid, 0.0));

    status.rent = rent;
    status.months = months;
    status.required = required;
    status.paid = round_cents(paid);
    status.received = round_cents(received);
    status.difference = difference;
    status.adjusts = adjusts;
    status.status =
        QString::fromUtf8(difference == 0.0 ? DEPOSIT_STATUS_COVERED : DEPOSIT_STATUS_PENDING);
    return status;
}

} // namespace

std::vector<MonthlyCharge> get_contract_charges_for_months(qint64 contract_id, const QDate& first,
                                                           int count, Connection& connection) {
    std::vector<MonthlyCharge> charges;
    if (count <= 0 || !first.isValid())
        return charges;
    charges.reserve(std::size_t(count));
    const bool found = with_terms(connection, contract_id, [&](const ContractTerms& terms) {
        const MonthIndex start = month_index(first.year(), first.month());
        for (int i = 0; i < count; ++i)
            charges.push_back(charge_of(terms, start + i));
    });
    if (!found)
        charges.assign(std::size_t(count), MonthlyCharge{});
    return charges;
}

DepositStatus get_contract_deposit_status(qint64 contract_id, const QString& payment_month,
                                          Connection* connection) {
    const QString month = payment_month.isEmpty() ? current_month_text() : payment_month;
    if (connection)
        return deposit_status_on(*connection, contract_id, month);
    Connection own = get_connection();
    return deposit_status_on(own, contract_id, month);
}

} // namespace core
