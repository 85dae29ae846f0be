/*
 * Builds a synthetic rental portfolio in a fresh database and lists the contract-months it owes.
 * One Random stream with a fixed seed feeds the whole build, so adding, removing or moving a draw
 * changes everything generated after it. Each contract is inserted first, then its monthly charges
 * are asked back through the same connection and turned into payments held in memory. Only when
 * the last contract is done are the payments ordered and stored, and a single commit closes the
 * build. The command-line helpers remove their own flag from argc and argv, so they must run
 * before whatever parses the rest.
 */
#include "portfolio.h"

#include "base/formats.h"
#include "base/paths.h"
#include "database/db.h"
#include "database/rent.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace bench {
namespace {

constexpr int CONTRACTS_PER_PROPERTY = 2;

// A small generator with a fixed algorithm, so every platform builds the same portfolio
// (the standard distributions are free to differ between libraries).
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    // A SplitMix64 step: the state only moves on by a constant, and the mixing is done on a copy
    // that is returned. The arithmetic relies on unsigned 64-bit wrap-around, so the type must
    // stay unsigned.
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // A whole number from `low` to `high`, both included.
    int between(int low, int high) { return low + int(next() % std::uint64_t(high - low + 1)); }
    // True `percent` times in a hundred.
    bool chance(int percent) { return between(1, 100) <= percent; }
    // Each entry weighs the same, so a value repeated in the array is drawn more often: 12 fills
    // three of the nine places in FREQUENCIES and comes up about a third of the time.
    template <typename T, std::size_t N> const T& pick(const std::array<T, N>& choices) {
        return choices[next() % N];
    }

private:
    // The generator's whole state. Pass Random by reference: a copy would replay the same numbers
    // in both places.
    std::uint64_t m_state;
};

// A stored date, now and then with one-digit day and month as older rows have them.
QString stored_date(const QDate& date, bool short_form) {
    // 5 March 2011 becomes "5/3/2011"; a day and month that both have two digits have nothing to
    // shorten.
    if (short_form)
        return QString::asprintf("%d/%d/%04d", date.day(), date.month(), date.year());
    return core::date_text(date);
}

// Every increase kind under the codes the program has written over time, including a
// label an older version stored and the upgrade never turned into a code.
const std::array<const char*, 10> INCREASE_TYPES = {
    "none",      "percentage",   "fixed",      "fixed_amount",      "fixed_schedule",
    "scheduled", " Percentage ", "percentage", "Ποσοστιαία αύξηση", " FIXED"};
// Includes a zero and an unset value beside the usual month counts, so the code under test meets
// contracts with no usable frequency.
const std::array<QVariant, 9> FREQUENCIES = {12, 12, 12, 6, 24, 1, 0, QVariant(), 3};
const std::array<const char*, 6> METHODS = {"bank_deposit",   "cash",          "card",
                                            "standing_order", "bank_transfer", "other"};
const std::array<const char*, 8> PROPERTY_TYPES = {"apartment", "house",   "office", "shop",
                                                   "warehouse", "parking", "plot",   "other"};

// What add_contract hands on to add_rent_periods and add_payments. Both dates belong to the term,
// and the id is 0 until the row is inserted.
struct ContractTerm {
    qint64 id = 0;
    QDate start;
    QDate end;
};

// Ids are given explicitly from 1 to property_count, and property n goes with tenant n.
// add_contract relies on this when it binds one number as both property and tenant.
void add_properties_and_tenants(core::Connection& connection, Random& random, int property_count) {
    core::Statement property(connection,
                             "INSERT INTO properties (id, code, property_type, address, floor, "
                             "square_meters, status, registry_code) "
                             "VALUES (?, ?, ?, ?, ?, ?, 'rented', ?)");
    core::Statement tenant(connection,
                           "INSERT INTO tenants (id, full_name, company_name, tax_number, "
                           "phone, email, address) VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (int n = 1; n <= property_count; ++n) {
        // One prepared statement serves every row; SQLite takes new bindings only after a reset.
        property.reset();
        // Chained calls run left to right, so type, floor and area are drawn in that order.
        // Reordering the binds would change the portfolio.
        property.bind(1, n)
            .bind(2, QString::asprintf("P%04d", n))
            .bind(3, QString::fromUtf8(random.pick(PROPERTY_TYPES)))
            .bind(4, QStringLiteral("Οδός Ερμού %1, Αθήνα").arg(n))
            .bind(5, QString::number(random.between(0, 6)))
            .bind(6, double(random.between(25, 180)))
            .bind(7, QString::asprintf("%012d", 100000 + n));
        property.run();

        tenant.reset();
        tenant.bind(1, n)
            .bind(2, QStringLiteral("Ένοικος %1").arg(n))
            .bind(3, random.chance(20) ? QVariant(QStringLiteral("Εταιρεία %1 Α.Ε.").arg(n))
                                       : QVariant())
            .bind(4, QString::asprintf("%09d", 100000000 + n))
            .bind(5, QString::asprintf("69%08d", n))
            .bind(6, QStringLiteral("tenant%1@example.gr").arg(n))
            .bind(7, QStringLiteral("Οδός Σταδίου %1").arg(n));
        tenant.run();
    }
}

// Yearly agreed periods over the whole term; now and then a period with no amount (the
// base rent) or a year left out.
int add_rent_periods(core::Connection& connection, Random& random, const ContractTerm& term,
                     double base) {
    core::Statement& period = connection.cached(
        "INSERT INTO contract_rent_periods (contract_id, period_number, start_date, "
        "end_date, monthly_rent) VALUES (?, ?, ?, ?, ?)");
    int count = 0;
    double rent = base;
    for (int number = 1;; ++number) {
        // Counted from the term's start rather than from the previous period, so a clipped date
        // does not carry over: a term from 29/02/2012 has periods starting 28/02/2013 and, again,
        // 29/02/2016.
        const QDate from = term.start.addMonths(12 * (number - 1));
        if (from > term.end)
            break;
        // The day before the next period starts, or the term's end if earlier. A 65-month term
        // gets five full years and a sixth period of five months.
        const QDate to = std::min(term.start.addMonths(12 * number).addDays(-1), term.end);
        // The raise of 1 to 5 per cent comes before the skip below, so a year left out still
        // counts towards later rents.
        if (number > 1)
            rent = core::round_cents(rent * (1.0 + random.between(1, 5) / 100.0));
        // Leaves a gap in the dates and in the period numbers; the returned count covers only rows
        // written.
        if (random.chance(5))
            continue;
        period.reset();
        period.bind(1, term.id)
            .bind(2, number)
            .bind(3, core::date_text(from))
            .bind(4, core::date_text(to))
            .bind(5, random.chance(5) ? 0.0 : rent);
        period.run();
        ++count;
    }
    return count;
}

ContractTerm add_contract(core::Connection& connection, Random& random, int property,
                          const QDate& start, int months, bool renewal, PortfolioCounts& counts) {
    ContractTerm term;
    term.start = start;
    // The last day is included: 12 months from 01/03/2011 end on 29/02/2012.
    term.end = start.addMonths(months).addDays(-1);

    // Drawn in cents, so the rent is a whole number of cents from 250.00 to 1,500.00.
    const double base = random.between(25000, 150000) / 100.0;
    const QString type = QString::fromUtf8(random.pick(INCREASE_TYPES));
    // Trimming and lower-casing catch " Percentage "; the Greek label is caught by its first
    // letters. These get 1.5 to 5.0 in half steps, every other type a whole number from 5 to 50.
    const bool percentage =
        type.trimmed().toLower() == "percentage" || type.startsWith(QStringLiteral("Ποσ"));
    QVariant value = percentage ? random.between(3, 10) / 2.0 : double(random.between(5, 50));
    if (random.chance(5))
        value = 0.0;
    // Kinds 1 to 4 store a date 6 to 18 months after the start, 5 stores 31 April, a day that does
    // not exist, and 8 to 10 leave the value unset.
    QVariant first_increase;
    const int first_kind = random.between(1, 10);
    if (first_kind <= 4)
        first_increase = core::date_text(start.addMonths(random.between(6, 18)));
    else if (first_kind == 5)
        first_increase = QStringLiteral("31/04/%1").arg(start.year() + 1);
    else if (first_kind <= 7)
        first_increase = QString("");
    // Uses the count before this contract is added, so the first, fourth and seventh contracts
    // have the duty, and no random draw is spent on it.
    const bool duty = (counts.contracts % 3) == 0;
    const double deposit_months = random.between(1, 3);
    // A first lease pays the deposit in full or one month short: at a rent of 600 and two months,
    // 1,200 or 600. A renewal adds half a rent or nothing.
    const double deposit_paid =
        renewal ? (random.chance(30) ? base * 0.5 : 0.0)
                : (random.chance(80) ? base * deposit_months : base * (deposit_months - 1));

    core::Statement& insert = connection.cached(
        "INSERT INTO contracts (property_id, tenant_id, start_date, end_date, monthly_rent, "
        "deposit, deposit_months, deposit_paid, deposit_adjusts_with_rent, increase_type, "
        "increase_value, increase_frequency_months, first_increase_date, "
        "digital_duty_enabled, digital_duty_rate, notes) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, property)
        .bind(2, property)
        .bind(3, stored_date(start, random.chance(10)))
        .bind(4, core::date_text(term.end))
        .bind(5, base)
        .bind(6, base * deposit_months)
        .bind(7, deposit_months)
        .bind(8, deposit_paid)
        .bind(9, random.chance(50) ? 1 : 0)
        .bind(10, type)
        .bind(11, value)
        .bind(12, random.pick(FREQUENCIES))
        .bind(13, first_increase)
        .bind(14, duty ? 1 : 0)
        .bind(15, 3.6)
        .bind(16, renewal ? QStringLiteral("Ανανέωση") : QString());
    insert.run();
    // Must be read before add_rent_periods runs, since SQLite keeps one last row id per connection
    // and the next insert replaces it.
    term.id = connection.last_insert_id();

    ++counts.contracts;
    if (duty)
        ++counts.duty_contracts;
    // Only these two codes get agreed periods. They are written here so that they are in place
    // before add_payments asks for the contract's charges.
    const QString code = type.trimmed().toLower();
    if (code == "scheduled" || code == "fixed_schedule")
        counts.rent_periods += add_rent_periods(connection, random, term, base);
    return term;
}

// One payment as it will be stored.
struct Payment {
    qint64 contract_id = 0;
    QDate day;
    double amount = 0.0;
    // The first day of the month being paid for; `day` falls 0 to 11 days after it.
    QDate month;
    // Points at a literal in METHODS, so there is nothing to free and it stays valid while
    // payments are sorted.
    const char* method = nullptr;
    QVariant reference;
};

// The month's payments: mostly the full amount, often in two or three parts that add up
// to it in whole cents, sometimes a part only, more than due, or nothing.
void add_payments(core::Connection& connection, Random& random, const ContractTerm& term,
                  const QDate& today, PortfolioCounts& counts, std::vector<Payment>& payments) {
    // `part` shifts the range of days, not the order: part 0 may fall on the 10th and part 1 on
    // the 2nd. The reference carries the payment's number as generated, which date sorting later
    // separates from its stored position.
    auto pay = [&](const QDate& month, double amount, int part) {
        Payment payment;
        payment.contract_id = term.id;
        payment.day = month.addDays(random.between(0, 9) + part);
        payment.amount = amount;
        payment.month = month;
        payment.method = random.pick(METHODS);
        payment.reference = random.chance(30)
                                ? QVariant(QString::asprintf("REF%08d", counts.payments))
                                : QVariant();
        payments.push_back(std::move(payment));
        ++counts.payments;
    };

    // A renewal that begins after `today` gets no months at all. When one lease ends mid-month and
    // the next begins the day after, that month is owed under both.
    const QDate last = core::month_start(std::min(term.end, today));
    for (QDate month = core::month_start(term.start); month <= last; month = month.addMonths(1)) {
        ++counts.owed_months;
        // The contract is still uncommitted, so the charge has to be read through this same
        // connection; another one would not see the row.
        const double due =
            core::get_contract_charge_for_month(term.id, core::month_text(month), &connection)
                .total;
        // Out of a hundred months about 25 are paid at once, 35 in two parts, 25 in three, 6 in
        // part and 5 in excess; the remaining 4 get no payment.
        const int outcome = random.between(1, 100);
        if (outcome <= 25) {
            pay(month, due, 0);
        } else if (outcome <= 60) {
            const double first = core::round_cents(due * random.between(20, 80) / 100.0);
            pay(month, first, 0);
            pay(month, core::round_cents(due - first), 1);
        } else if (outcome <= 85) {
            const double first = core::round_cents(due / 3.0);
            pay(month, first, 0);
            pay(month, first, 1);
            // The last part takes what rounding left over: 100.00 splits into 33.33, 33.33 and
            // 33.34.
            pay(month, core::round_cents(due - 2 * first), 2);
        } else if (outcome <= 91) {
            pay(month, core::round_cents(due * random.between(30, 90) / 100.0), 0);
        } else if (outcome <= 96) {
            pay(month, core::round_cents(due + random.between(1000, 10000) / 100.0), 0);
        }
    }
}

void store_payments(core::Connection& connection, std::vector<Payment>& payments,
                    PaymentOrder order) {
    // The sort is stable, so payments of the same day keep their generated order. Contract order
    // needs no sort, as the payments were gathered contract by contract.
    if (order == PaymentOrder::Date)
        std::stable_sort(payments.begin(), payments.end(),
                         [](const Payment& a, const Payment& b) { return a.day < b.day; });
    core::Statement insert(connection,
                           "INSERT INTO payments (contract_id, payment_date, amount, "
                           "payment_month, payment_method, reference_number, notes) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (const Payment& payment : payments) {
        insert.reset();
        insert.bind(1, payment.contract_id)
            .bind(2, core::date_text(payment.day))
            .bind(3, payment.amount)
            .bind(4, core::month_text(payment.month))
            .bind(5, QString::fromUtf8(payment.method))
            .bind(6, payment.reference)
            .bind(7, QVariant());
        insert.run();
    }
}

} // namespace

const char* order_name(PaymentOrder order) {
    return order == PaymentOrder::Date ? "date order" : "contract order";
}

// The match is exact, so "Date" or an empty value gives an empty result.
std::optional<PaymentOrder> order_from(const char* text) {
    const QString given = QString::fromUtf8(text);
    if (given == QLatin1String("date"))
        return PaymentOrder::Date;
    if (given == QLatin1String("contract"))
        return PaymentOrder::Contract;
    return std::nullopt;
}

const char* history_name(PortfolioHistory history) {
    return history == PortfolioHistory::Long ? "let since 2010" : "let since 2022";
}

// Starting from Long lets the caller tell a missing flag from a bad value, which gives an empty
// result. Only the first matching flag is taken; a second one stays in argv.
std::optional<PortfolioHistory> take_history_argument(int& argc, char** argv) {
    std::optional<PortfolioHistory> history = PortfolioHistory::Long;
    const QByteArray flag("--history=");
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (!argument.startsWith(flag))
            continue;
        const QByteArray value = argument.mid(flag.size());
        if (value == "long")
            history = PortfolioHistory::Long;
        else if (value == "recent")
            history = PortfolioHistory::Recent;
        else
            history = std::nullopt;
        // Closes the gap: {bench, --history=recent, 5} becomes {bench, 5} and argc drops from 3 to
        // 2.
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        break;
    }
    return history;
}

std::optional<PaymentOrder> take_order_argument(int& argc, char** argv) {
    std::optional<PaymentOrder> order = PaymentOrder::Date;
    const QByteArray flag("--order=");
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (!argument.startsWith(flag))
            continue;
        // The temporary from mid() lives until the call returns, and order_from makes its own copy
        // of the text.
        order = order_from(argument.mid(flag.size()).constData());
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        break;
    }
    return order;
}

PortfolioCounts build_portfolio(const QString& folder, int property_count, PaymentOrder order,
                                PortfolioHistory history) {
    QDir().mkpath(folder);
    // Deletes an existing database of that name, so `folder` must be one whose data can be lost. A
    // missing file is no error here.
    QFile::remove(QDir(folder).filePath(core::DATABASE_NAME));
    // Stays in force after the function returns: connections the caller opens later go to the
    // generated file.
    core::set_app_root(folder);
    core::reset_database_file();
    core::create_database();

    Random random(20100101);
    PortfolioCounts counts;
    core::Connection connection = core::get_connection();
    // Declared after the connection, so it is destroyed before it. Every insert below belongs to
    // this transaction and becomes visible to other connections only at the commit.
    core::Transaction transaction(connection);
    add_properties_and_tenants(connection, random, property_count);
    counts.properties = property_count;
    counts.tenants = property_count;

    std::vector<Payment> payments;
    const bool recent = history == PortfolioHistory::Recent;
    for (int property = 1; property <= property_count; ++property) {
        QDate start(recent ? random.between(2022, 2023) : random.between(2010, 2011),
                    random.between(1, 12), random.between(1, 28));
        // Every fiftieth property starts on a leap day, which the draw above, ending at 28, never
        // gives. This exercises month arithmetic that has to clip dates.
        if (property % 50 == 0)
            start = recent ? QDate(2024, 2, 29) : QDate(2012, 2, 29);
        for (int n = 0; n < CONTRACTS_PER_PROPERTY; ++n) {
            int months = n == 0 ? random.between(60, 110) : random.between(60, 130);
            if (recent) // three-year leases, a renewal of three or four
                months = n == 0 ? 36 : random.between(36, 48);
            const ContractTerm term =
                add_contract(connection, random, property, start, months, n > 0, counts);
            add_payments(connection, random, term, PORTFOLIO_TODAY, counts, payments);
            // The renewal begins the day after the first lease ends, with neither gap nor overlap.
            start = term.end.addDays(1);
        }
    }
    // Waits for the last contract, because date order runs across all contracts.
    store_payments(connection, payments, order);
    transaction.commit();
    // No ANALYZE: a landlord's file never gets statistics, so the benchmarks must not either.
    return counts;
}

// Covers the same range of months as add_payments, but from the dates as stored. A contract whose
// start cannot be read is skipped.
std::vector<ContractMonth> owed_contract_months(core::Connection& connection, const QDate& today) {
    std::vector<ContractMonth> owed;
    core::Statement contracts(connection,
                              "SELECT id, start_date, end_date FROM contracts ORDER BY id");
    const QDate current = core::month_start(today);
    while (contracts.step()) {
        const std::optional<QDate> start = core::parse_date(contracts.text(1));
        const std::optional<QDate> end = core::parse_date(contracts.text(2));
        if (!start)
            continue;
        // Without a readable end the contract is owed up to the current month; a start after that
        // month yields nothing.
        QDate last = current;
        if (end)
            last = std::min(last, core::month_start(*end));
        for (QDate month = core::month_start(*start); month <= last; month = month.addMonths(1))
            owed.push_back({contracts.integer(0), core::month_text(month)});
    }
    return owed;
}

} // namespace bench
