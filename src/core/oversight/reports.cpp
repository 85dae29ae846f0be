/*
 * Builds the landlord's reports over a chosen period: income by month or by property, outstanding
 * rent, contracts, deposits, digital duty and upcoming increases. build_report checks the dates
 * and the kind, takes a read snapshot, and gets the state through kept_figures, with
 * compute_report as the computation. compute_report loads the filtered contracts, lists the
 * period's months and hands both to the builder of that kind. A builder first declares its columns
 * with set_kind, then appends rows in the same column order, and last fills the summary and the
 * totals that depend on it. report_cell later turns a raw row value into a typed cell by its
 * column's rule.
 */
#include "core/oversight/reports.h"

#include "base/clock.h"
#include "base/formats.h"
#include "core/oversight/kept_figures.h"
#include "database/db.h"
#include "database/ledger.h"
#include "database/rent.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>

namespace core {
namespace {

// A cell kept in a report row; its toString() is its shown text.
QVariant cell_variant(const Cell& cell) {
    // A local static is initialised once, on the first call, so the converter is registered a
    // single time and is in place before the first such variant is returned.
    static const bool registered = QMetaType::registerConverter<Cell, QString>(&cell_text);
    (void)registered;
    return QVariant::fromValue(cell);
}

// Charges (whole cents already) are added up in whole cents, so that their sum is exactly
// the sum a landlord would write down, and "owes something" is decided on cents. Payments are
// added as stored and rounded once, where the sum is shown. No sum wraps (add_cents).
double from_cents(qint64 cents) {
    return double(cents) / 100.0;
}

// Charges less payments received, in whole cents, never below zero.
double balance_of(qint64 expected, double received) {
    // An overpayment counts as nothing owed: 500.00 charged and 520.00 received is -2000 cents,
    // which becomes 0.
    return from_cents(std::max<qint64>(expected - to_cents(received), 0));
}

// The increase frequency as the rent arithmetic reads it: missing or 0 is yearly, a fraction
// is dropped, and anything below one month is one month.
int frequency_months(const QVariant& stored) {
    // Text that is not a finite number is also read as yearly. Zero is tested before the fraction
    // is dropped, so a stored 0 gives 12 while 0.4 truncates to 0 and gives 1.
    if (!stored.isValid() || stored.isNull())
        return 12;
    bool ok = false;
    const double value = stored.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 12;
    if (value == 0.0)
        return 12;
    const double whole = std::trunc(value);
    if (whole < 1.0)
        return 1;
    // The cap keeps the cast within int's range. The result is at least 1, which the stepping loop
    // in upcoming_increases needs in order to end.
    return whole > 100000.0 ? 100000 : int(whole);
}

// The increase kind with blanks and letter case as the rent arithmetic forgives them.
QString normalised_increase(const QString& stored) {
    return stored.trimmed().toLower();
}

// Code point order, as the landlord's labels are compared.
bool code_point_less(const QString& a, const QString& b) {
    // QString's own comparison works on UTF-16 units, where a character stored as a surrogate pair
    // sorts before U+E000 to U+FFFF despite its higher code point. Converting to UCS-4 first
    // avoids that.
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

// Keeps the order and length of the months, so one index serves both lists.
std::vector<QString> month_texts(const std::vector<QDate>& months) {
    std::vector<QString> texts;
    texts.reserve(months.size());
    for (const QDate& month : months)
        texts.push_back(month_text(month));
    return texts;
}

// The contract's active months among `months` (in order) as the index range [begin, end);
// activity is one stretch of months, from its start month to its end month.
struct MonthRange {
    // Indices into the period's month list; end is one past the last active month, and equal
    // values mean no active month.
    std::size_t begin = 0;
    std::size_t end = 0;
    int count() const { return int(end - begin); }
};

// Both searches need the months in ascending order, as selected_months makes them. For January to
// June with a contract from March to April, begin is 2 and end is 4, so two months are active. A
// missing first or last month leaves that side open to the edge of the period.
MonthRange active_range(const ReportContract& contract, const std::vector<QDate>& months) {
    MonthRange range{0, months.size()};
    if (contract.first_month)
        range.begin = std::size_t(
            std::lower_bound(months.begin(), months.end(), *contract.first_month) - months.begin());
    if (contract.last_month)
        range.end = std::size_t(
            std::upper_bound(months.begin(), months.end(), *contract.last_month) - months.begin());
    // A contract whose end month lies before its start month would give a reversed range; it is
    // made empty instead.
    if (range.end < range.begin)
        range.end = range.begin;
    return range;
}

// What a kind of report reads: the payments are read only by the kinds that show them.
enum class Reads { ChargesAndPayments, ChargesOnly };

// Walks the contract's months `range` of `months` through the ledger (the contract read
// once), handing each month's index and its charge and payments (0 with ChargesOnly) to
// `visit`.
template <typename Visit>
void walk_range(MonthLedger& ledger, const ReportContract& contract,
                const std::vector<QDate>& months, const MonthRange& range, Visit visit,
                Reads reads = Reads::ChargesAndPayments) {
    // An empty range has no last month, and months[range.end - 1] below could then index outside
    // the list.
    if (range.count() <= 0)
        return;
    // The index is counted up, not looked up, so it matches the month only while the ledger hands
    // over the months one by one from first to last. The visitors that add up by month depend on
    // this.
    std::size_t i = range.begin;
    const auto each = [&](const LedgerMonth& month) { visit(i++, month); };
    if (reads == Reads::ChargesOnly)
        ledger.walk_charges(contract.id, months[range.begin], months[range.end - 1], each);
    else
        ledger.walk(contract.id, months[range.begin], months[range.end - 1], each);
}

// One column of a kind: its Greek heading, what it holds, how it is totalled, and whether
// its cells are the program's own words.
struct KindColumn {
    // The defaults describe a plain text column without a total, so such a column needs just its
    // heading.
    const char* heading;
    ColumnKind kind = ColumnKind::Text;
    TotalRule total = TotalRule::None;
    bool program_words = false;
};

constexpr KindColumn month_column{"Μήνας", ColumnKind::Month};
constexpr KindColumn property_column{"Ακίνητο"};
constexpr KindColumn tenant_column{"Ενοικιαστής"};
// A money column whose total is the figure of a card, set once the report is built.
constexpr KindColumn card(const char* heading) {
    return {heading, ColumnKind::Money, TotalRule::Given};
}

// Fills columns and rules side by side, one entry in each per column. Rows hold bare values
// without names, so a builder must append its cells in the order given here.
void set_kind(ReportState& state, const char* title, std::initializer_list<KindColumn> columns) {
    state.title = QString::fromUtf8(title);
    for (const KindColumn& column : columns) {
        state.columns << QString::fromUtf8(column.heading);
        state.rules.append({column.kind, column.total, Cell(), column.program_words});
    }
}

// The totals of the money columns whose total is a card, in the order of those columns.
void set_card_totals(ReportState& state, std::initializer_list<double> cards) {
    // Cards are matched to columns by position alone, so the list must follow the order of the
    // columns marked Given. Surplus cards are ignored, and a marked column without a card keeps
    // its empty cell.
    auto card = cards.begin();
    for (ReportColumn& column : state.rules) {
        if (column.total != TotalRule::Given || card == cards.end())
            continue;
        column.given = Cell::money(*card++);
    }
}

// Charges from all contracts are gathered by month index first and the rows are written
// afterwards, so a month without any active contract still gets a row of zeros.
void income_by_month(ReportState& state, MonthLedger& ledger,
                     const std::vector<ReportContract>& contracts,
                     const std::vector<QDate>& months) {
    set_kind(state, REPORT_INCOME_BY_MONTH,
             {month_column, card("Αναμενόμενα"), card("Εισπράξεις"), card("Υπόλοιπο"),
              card("Ψηφιακό τέλος")});
    const std::vector<QString> texts = month_texts(months);
    std::vector<qint64> expected(months.size(), 0), duty(months.size(), 0);
    std::vector<double> received(months.size(), 0.0);
    for (const ReportContract& contract : contracts) {
        walk_range(ledger, contract, months, active_range(contract, months),
                   [&](std::size_t i, const LedgerMonth& month) {
                       expected[i] = add_cents(expected[i], to_cents(month.charge.total));
                       duty[i] = add_cents(duty[i], to_cents(month.charge.digital_duty));
                       // Kept unrounded here; rounding each payment before adding could move the
                       // sum by a cent or more.
                       received[i] += month.paid;
                   });
    }
    qint64 total_expected = 0, total_duty = 0;
    double total_received = 0.0;
    for (std::size_t i = 0; i < months.size(); ++i) {
        state.rows.append({texts[i], from_cents(expected[i]), round_cents(received[i]),
                           balance_of(expected[i], received[i]), from_cents(duty[i])});
        total_expected = add_cents(total_expected, expected[i]);
        total_received += received[i];
        total_duty = add_cents(total_duty, duty[i]);
    }
    state.summary.expected = from_cents(total_expected);
    state.summary.received = round_cents(total_received);
    // Taken from the totals, not from the rows above. With 100.00 charged in each of two months
    // and 150.00 and 50.00 received, the rows show 0 and 50.00, while the total is 200.00 less
    // 200.00, so 0: an overpaid month makes up for a later one.
    state.summary.balance = balance_of(total_expected, total_received);
    state.summary.digital_duty = from_cents(total_duty);
    set_card_totals(state, {state.summary.expected, state.summary.received, state.summary.balance,
                            state.summary.digital_duty});
}

// The same sums as by month, gathered under the property's label. The map keeps the labels sorted,
// so the rows come out in label order without a separate sort.
void income_by_property(ReportState& state, MonthLedger& ledger,
                        const std::vector<ReportContract>& contracts,
                        const std::vector<QDate>& months) {
    set_kind(state, REPORT_INCOME_BY_PROPERTY,
             {property_column, card("Αναμενόμενα"), card("Εισπράξεις"), card("Υπόλοιπο"),
              card("Ψηφιακό τέλος")});
    struct Sums {
        qint64 expected = 0, duty = 0;
        double received = 0.0;
    };
    // The comparator is a function pointer and has to be passed to the constructor; a
    // default-constructed map would hold a null one. Contracts with equal labels share one row.
    std::map<QString, Sums, decltype(&code_point_less)> groups(&code_point_less);
    for (const ReportContract& contract : contracts) {
        // Looking up the label creates its entry, so a property whose contracts have no active
        // month in the period still appears, with zeros.
        Sums& sums = groups[contract.property_label()];
        walk_range(ledger, contract, months, active_range(contract, months),
                   [&](std::size_t, const LedgerMonth& month) {
                       sums.expected = add_cents(sums.expected, to_cents(month.charge.total));
                       sums.duty = add_cents(sums.duty, to_cents(month.charge.digital_duty));
                       sums.received += month.paid;
                   });
    }
    qint64 total_expected = 0, total_duty = 0;
    double total_received = 0.0;
    for (const auto& [label, sums] : groups) {
        state.rows.append({label, from_cents(sums.expected), round_cents(sums.received),
                           balance_of(sums.expected, sums.received), from_cents(sums.duty)});
        total_expected = add_cents(total_expected, sums.expected);
        total_received += sums.received;
        total_duty = add_cents(total_duty, sums.duty);
    }
    state.summary.expected = from_cents(total_expected);
    state.summary.received = round_cents(total_received);
    // As by month, this comes from the totals, so an overpaid property offsets another's debt here
    // though its own row stops at 0.
    state.summary.balance = balance_of(total_expected, total_received);
    state.summary.digital_duty = from_cents(total_duty);
    set_card_totals(state, {state.summary.expected, state.summary.received, state.summary.balance,
                            state.summary.digital_duty});
}

// Lists the months up to the current one in which a contract paid less than its charge, ordered by
// contract and then by month. The totals cover the listed months alone.
void outstanding(ReportState& state, MonthLedger& ledger,
                 const std::vector<ReportContract>& contracts, const std::vector<QDate>& months,
                 const QDate& today) {
    set_kind(state, REPORT_OUTSTANDING,
             {month_column, property_column, tenant_column, card("Χρέωση"), card("Πληρωμένο"),
              card("Υπόλοιπο")});
    const QDate current = month_start(today);
    // Months after the current one are not owed yet.
    const std::size_t owed =
        std::size_t(std::upper_bound(months.begin(), months.end(), current) - months.begin());
    qint64 total_charge = 0, total_balance = 0;
    double total_paid = 0.0;
    for (const ReportContract& contract : contracts) {
        MonthRange range = active_range(contract, months);
        // For a contract that starts after the current month the end can now fall below begin.
        // With begin 5 and end 3, count() gives -2, and walk_range returns before using any index.
        range.end = std::min(range.end, owed);
        QString property, tenant;
        walk_range(ledger, contract, months, range, [&](std::size_t, const LedgerMonth& month) {
            const qint64 charge = to_cents(month.charge.total);
            const qint64 paid = to_cents(month.paid);
            const qint64 balance = charge - paid;
            // Settled and overpaid months leave before anything is added, so an overpayment in one
            // month does not reduce what is shown as owed for another.
            if (balance <= 0)
                return;
            // The labels are put together at the contract's first unpaid month and reused for its
            // later ones; a contract that owes nothing never builds them.
            if (property.isNull()) {
                property = contract.property_label();
                tenant = contract.tenant_label();
            }
            state.rows.append({month.month_text, property, tenant, from_cents(charge),
                               round_cents(month.paid), from_cents(balance)});
            total_charge = add_cents(total_charge, charge);
            total_paid += month.paid;
            total_balance = add_cents(total_balance, balance);
        });
    }
    state.summary.expected = from_cents(total_charge);
    state.summary.received = round_cents(total_paid);
    // The sum of the row balances, each above zero, and not charges less payments as in the income
    // reports.
    state.summary.balance = from_cents(total_balance);
    set_card_totals(state, {state.summary.expected, state.summary.received, state.summary.balance});
}

// Shows the contracts whose term touches the period, with a status as of today. The two are
// independent: a report on a past year can list a contract as active. No summary card is filled;
// the rent column is totalled by its own Sum rule.
void contracts_list(ReportState& state, const std::vector<ReportContract>& contracts,
                    const ReportPeriod& period, const QDate& today) {
    set_kind(state, REPORT_CONTRACTS,
             {{"ID", ColumnKind::Count},
              property_column,
              tenant_column,
              {"Έναρξη", ColumnKind::Date},
              {"Λήξη", ColumnKind::Date},
              {"Βασικό μίσθωμα", ColumnKind::Money, TotalRule::Sum},
              {"Κατάσταση", ColumnKind::Text, TotalRule::None, true}});
    const QDate now = today;
    for (const ReportContract& contract : contracts) {
        // Both edges count: a contract ending on the first day of the period or starting on its
        // last day stays in. A missing date never excludes a contract.
        if ((contract.end && *contract.end < period.from) ||
            (contract.start && *contract.start > period.to))
            continue;
        const char* status = "Ενεργό";
        // A contract is still active on its start day and on its end day. If both tests held, the
        // future status would win, as it is checked first.
        if (contract.start && *contract.start > now)
            status = "Μελλοντικό";
        else if (contract.end && *contract.end < now)
            status = "Ληγμένο";
        state.rows.append({contract.id, contract.property_label(), contract.tenant_label(),
                           contract.start_text, contract.end_text, contract.monthly_rent,
                           QString::fromUtf8(status)});
    }
}

// Gives a row to every contract it receives, whether or not its term touches the period, with the
// deposit as of the month of the period's last day. The summary's expected, received and balance
// hold the required, paid and difference sums here.
void deposits(ReportState& state, Connection& connection,
              const std::vector<ReportContract>& contracts, const ReportPeriod& period) {
    set_kind(state, REPORT_DEPOSITS,
             {property_column,
              tenant_column,
              card("Απαιτούμενη"),
              card("Καταβληθείσα"),
              card("Διαφορά"),
              {"Αναπροσαρμόζεται", ColumnKind::Text, TotalRule::None, true}});
    const QString target = month_text(period.to);
    qint64 required = 0, paid = 0, difference = 0;
    for (const ReportContract& contract : contracts) {
        const DepositStatus deposit = get_contract_deposit_status(contract.id, target, &connection);
        state.rows.append({contract.property_label(), contract.tenant_label(), deposit.required,
                           deposit.paid, deposit.difference,
                           QString::fromUtf8(deposit.adjusts ? "Ναι" : "Όχι")});
        // Added in cents from the same amounts the rows show, so the totals agree with the column.
        required = add_cents(required, to_cents(deposit.required));
        paid = add_cents(paid, to_cents(deposit.paid));
        difference = add_cents(difference, to_cents(deposit.difference));
    }
    state.summary.expected = from_cents(required);
    state.summary.received = from_cents(paid);
    state.summary.balance = from_cents(difference);
    set_card_totals(state, {state.summary.expected, state.summary.received, state.summary.balance});
}

// One row per contract and month in which a duty is charged, ordered by contract. The walk asks
// for charges only, since no payment figure is shown.
void digital_duty(ReportState& state, MonthLedger& ledger,
                  const std::vector<ReportContract>& contracts, const std::vector<QDate>& months) {
    set_kind(state, REPORT_DIGITAL_DUTY,
             {month_column,
              property_column,
              tenant_column,
              {"Μίσθωμα", ColumnKind::Money, TotalRule::Sum},
              {"Συντελεστής", ColumnKind::Rate},
              card("Ψηφιακό τέλος")});
    qint64 total = 0;
    for (const ReportContract& contract : contracts) {
        walk_range(ledger, contract, months, active_range(contract, months),
                   [&](std::size_t, const LedgerMonth& month) {
                       const MonthlyCharge& charge = month.charge;
                       const qint64 duty = to_cents(charge.digital_duty);
                       // Months whose duty rounds to zero cents are left out, so the rent column's
                       // sum covers only the months listed.
                       if (duty <= 0)
                           return;
                       // The rate shown is the one the rounded amounts imply.
                       const double rate =
                           charge.rent != 0.0 ? charge.digital_duty / charge.rent * 100.0 : 0.0;
                       // The rate is a percentage: a duty of 18.00 on a rent of 500.00 gives 3.6.
                       // The zero test above avoids dividing by a rent of zero.
                       state.rows.append({month.month_text, contract.property_label(),
                                          contract.tenant_label(), charge.rent, rate,
                                          charge.digital_duty});
                       total = add_cents(total, duty);
                   },
                   Reads::ChargesOnly);
    }
    state.summary.digital_duty = from_cents(total);
    set_card_totals(state, {state.summary.digital_duty});
}

// Gives a contract at most one row: its first increase on or after the start of the period, if
// that is not past the period's end. Further increases inside the same period are not listed.
void upcoming_increases(ReportState& state, const std::vector<ReportContract>& contracts,
                        const ReportPeriod& period) {
    // Each value is a rate or an amount, as its type says; the totals row counts the rows.
    set_kind(state, REPORT_UPCOMING_INCREASES,
             {property_column,
              {"Ενοικιαστής", ColumnKind::Text, TotalRule::Given},
              {"Ημερομηνία", ColumnKind::Date},
              {"Τύπος", ColumnKind::Text, TotalRule::None, true},
              {"Τιμή"},
              {"Συχνότητα", ColumnKind::Text, TotalRule::None, true}});
    for (const ReportContract& contract : contracts) {
        // Either spelling of the fixed kind is accepted; any other kind, including the default
        // "none", means no increase and skips the contract.
        const QString kind = normalised_increase(contract.increase_type);
        const bool percentage = kind == QLatin1String("percentage");
        if (!percentage && kind != QLatin1String("fixed_amount") && kind != QLatin1String("fixed"))
            continue;
        // A missing or unreadable first date falls back to one year after the start. A contract
        // with neither date is skipped, as there is nothing to step from.
        std::optional<QDate> date = parse_date_lenient(contract.first_increase_date);
        if (!date && contract.start)
            date = add_years(*contract.start, 1);
        if (!date)
            continue;
        const int frequency = contract.increase_frequency_months;
        // Steps one frequency at a time. With a first date of 2023-03-01, 12 months and a period
        // of 2025, it passes 2024-03-01 and stops at 2025-03-01, which is listed. Each step moves
        // forward because frequency_months never returns less than 1.
        while (*date < period.from)
            date = add_months(*date, frequency);
        if (*date > period.to)
            continue;
        // The column holds percentages and amounts together, so its rule cannot tell how to show a
        // number. The value travels as a finished cell, which report_cell passes through
        // unchanged.
        const Cell value =
            percentage ? Cell::rate(contract.increase_value) : Cell::money(contract.increase_value);
        state.rows.append({contract.property_label(), contract.tenant_label(), date_text(*date),
                           QString::fromUtf8(percentage ? "Ποσοστό" : "Ποσό"), cell_variant(value),
                           QStringLiteral("%1 μήνες").arg(frequency)});
    }
    // Index 1 is the tenant column declared above with a Given total; moving that column means
    // changing this index too.
    state.rules[1].given = Cell::count(state.rows.size());
}

// Labels that occur more than once get their record's identifier, so each stays choosable.
std::vector<ReportChoice> distinct_labels(std::vector<ReportChoice> choices) {
    // All labels are counted before any is changed, and each is looked up under its original text.
    // Two entries "A1 - Main" with identifiers 4 and 9 become "A1 - Main (#4)" and "A1 - Main
    // (#9)"; the first does not stay bare.
    QHash<QString, int> counts;
    for (const ReportChoice& choice : choices)
        ++counts[choice.label];
    for (ReportChoice& choice : choices) {
        if (counts.value(choice.label) > 1)
            choice.label += QStringLiteral(" (#%1)").arg(choice.id);
    }
    return choices;
}

// A company name of blanks alone counts as none, so no dangling dash appears. Shared by the report
// rows and the tenant choices, which therefore show the same text.
QString tenant_label_of(const QString& name, const QString& company) {
    if (company.trimmed().isEmpty())
        return name;
    return name + QStringLiteral(" - ") + company;
}

} // namespace

// Also the list build_report checks a filter against. A new kind needs an entry here and a branch
// in compute_report, whose last branch takes whatever is left.
QStringList report_kinds() {
    return {REPORT_INCOME_BY_MONTH,   REPORT_INCOME_BY_PROPERTY, REPORT_OUTSTANDING,
            REPORT_CONTRACTS,         REPORT_DEPOSITS,           REPORT_DIGITAL_DUTY,
            REPORT_UPCOMING_INCREASES};
}

// runtime_error holds bytes, and toStdString encodes as UTF-8, so a handler has to read what() as
// UTF-8 to get Greek text back.
ReportDateError::ReportDateError(const QString& message)
    : std::runtime_error(message.toStdString()) {
}

// Throws ReportDateError when either text is not a date, and only then compares them. Equal dates
// pass, so a period can be a single day.
ReportPeriod get_dates(const QString& from_text, const QString& to_text) {
    const std::optional<QDate> from = parse_date_lenient(from_text);
    const std::optional<QDate> to = parse_date_lenient(to_text);
    if (!from || !to)
        throw ReportDateError(QString::fromUtf8(REPORT_DATE_FORMAT_ERROR));
    if (*from > *to)
        throw ReportDateError(QString::fromUtf8(REPORT_DATE_ORDER_ERROR));
    return {*from, *to};
}

// Months touched in part count whole, each given as its first day in ascending order: 2025-01-20
// to 2025-03-05 gives January, February and March. An invalid date, or an end in an earlier month
// than the start, gives an empty list.
std::vector<QDate> selected_months(const QDate& from, const QDate& to) {
    std::vector<QDate> months;
    if (!from.isValid() || !to.isValid())
        return months;
    const QDate last = month_start(to);
    for (QDate month = month_start(from); month <= last; month = add_months(month, 1))
        months.push_back(month);
    return months;
}

QString ReportContract::property_label() const {
    return property_code + QStringLiteral(" - ") + property_address;
}

QString ReportContract::tenant_label() const {
    return tenant_label_of(tenant_name, tenant_company);
}

// Both limits are included, and a missing one leaves that side open. The month must be given as a
// first day, since the limits are month starts.
bool ReportContract::active_in(const QDate& month) const {
    return (!first_month || month >= *first_month) && (!last_month || month <= *last_month);
}

// Reads the contracts by ascending identifier, which sets the row order in the reports that list
// by contract. The inner joins drop a contract whose property or tenant row does not exist.
std::vector<ReportContract> load_contracts(Connection& connection,
                                           std::optional<qint64> property_id,
                                           std::optional<qint64> tenant_id) {
    Statement rows(connection,
                   "SELECT c.id, c.start_date, c.end_date, c.monthly_rent, c.increase_type, "
                   "c.increase_value, c.increase_frequency_months, c.first_increase_date, "
                   "p.code, p.address, t.full_name, t.company_name "
                   "FROM contracts c "
                   "JOIN properties p ON p.id = c.property_id "
                   "JOIN tenants t ON t.id = c.tenant_id "
                   "WHERE (?1 IS NULL OR c.property_id = ?1) AND (?2 IS NULL OR c.tenant_id = ?2) "
                   "ORDER BY c.id");
    // A filter left out is bound as null, which makes its IS NULL test true for all rows. Each
    // numbered parameter appears twice in the query but is bound once.
    rows.bind(1, property_id ? QVariant(*property_id) : QVariant());
    rows.bind(2, tenant_id ? QVariant(*tenant_id) : QVariant());
    std::vector<ReportContract> contracts;
    while (rows.step()) {
        ReportContract contract;
        contract.id = rows.integer(0);
        contract.start_text = rows.text(1);
        contract.end_text = rows.text(2);
        // The stored text is kept beside the parsed date: the contracts report shows the text, so
        // a date that cannot be read can still be displayed, while comparisons treat it as
        // missing.
        contract.start = parse_date_lenient(contract.start_text);
        contract.end = parse_date_lenient(contract.end_text);
        if (contract.start)
            contract.first_month = month_start(*contract.start);
        if (contract.end)
            contract.last_month = month_start(*contract.end);
        // Nulls get values that need no special case later: a rent of 0, the increase type "none"
        // and an increase value of 0.
        contract.monthly_rent = rows.is_null(3) ? 0.0 : rows.real(3);
        contract.increase_type = rows.is_null(4) ? QStringLiteral("none") : rows.text(4);
        contract.increase_value = rows.is_null(5) ? 0.0 : rows.real(5);
        contract.increase_frequency_months = frequency_months(rows.value(6));
        contract.first_increase_date = rows.text(7);
        contract.property_code = rows.text(8);
        contract.property_address = rows.text(9);
        contract.tenant_name = rows.text(10);
        contract.tenant_company = rows.text(11);
        contracts.push_back(std::move(contract));
    }
    return contracts;
}

namespace {

// Expects a kind that build_report has already checked, because the last branch below runs for any
// kind not named before it. The contracts are loaded once and passed to whichever builder is
// chosen.
ReportState compute_report(Connection& connection, const ReportFilter& filter,
                           const ReportPeriod& period, const QDate& today) {
    // The payments are read for the kinds that show them, by no other.
    const bool shows_payments = filter.kind == REPORT_INCOME_BY_MONTH ||
                                filter.kind == REPORT_INCOME_BY_PROPERTY ||
                                filter.kind == REPORT_OUTSTANDING;
    // The ledger is told at construction whether payments are wanted. A new kind that shows
    // payments belongs in the condition above.
    MonthLedger ledger(connection, shows_payments ? MonthLedger::PaymentReading::Now
                                                  : MonthLedger::PaymentReading::WhenNeeded);
    const std::vector<ReportContract> contracts =
        load_contracts(connection, filter.property_id, filter.tenant_id);
    const std::vector<QDate> months = selected_months(period.from, period.to);

    ReportState state;
    state.title.clear();
    const QString& kind = filter.kind;
    if (kind == REPORT_INCOME_BY_MONTH)
        income_by_month(state, ledger, contracts, months);
    else if (kind == REPORT_INCOME_BY_PROPERTY)
        income_by_property(state, ledger, contracts, months);
    else if (kind == REPORT_OUTSTANDING)
        outstanding(state, ledger, contracts, months, today);
    else if (kind == REPORT_CONTRACTS)
        contracts_list(state, contracts, period, today);
    else if (kind == REPORT_DEPOSITS)
        deposits(state, connection, contracts, period);
    else if (kind == REPORT_DIGITAL_DUTY)
        digital_duty(state, ledger, contracts, months);
    else
        upcoming_increases(state, contracts, period);
    return state;
}

// A dash cannot be mistaken for an identifier, so the key tells an absent filter from any chosen
// record.
QString optional_id(const std::optional<qint64>& id) {
    return id ? QString::number(*id) : QStringLiteral("-");
}

} // namespace

// The checks run before a connection is opened, so a wrong date or kind is reported without
// touching the database.
ReportState build_report(const ReportFilter& filter) {
    const ReportPeriod period = get_dates(filter.from_text, filter.to_text);
    if (!report_kinds().contains(filter.kind))
        throw std::invalid_argument("unknown report kind: " + filter.kind.toStdString());
    Connection connection = get_connection();
    return build_report(connection, filter, today());
}

ReportState build_report(Connection& connection, const ReportFilter& filter, const QDate& today) {
    // Checked here as well, since callers can come straight to this overload with their own
    // connection and day.
    const ReportPeriod period = get_dates(filter.from_text, filter.to_text);
    if (!report_kinds().contains(filter.kind))
        throw std::invalid_argument("unknown report kind: " + filter.kind.toStdString());
    // One read transaction covers the state, the contract rows and the ledger: one state of
    // the database. The report is all in Greek, whatever the language; the day decides the
    // months owed and the contracts' statuses.
    const ReadSnapshot snapshot(connection);
    // The key has to name everything that shapes the result, or a kept report could be returned
    // for a different request. It uses the parsed dates, not the typed texts, so two spellings of
    // the same day share one kept report.
    const QString what = QStringLiteral("report %1 %2 %3 %4 %5 %6")
                             .arg(filter.kind, period.from.toString(Qt::ISODate),
                                  period.to.toString(Qt::ISODate), optional_id(filter.property_id),
                                  optional_id(filter.tenant_id), today.toString(Qt::ISODate));
    return kept_figures<ReportState>(connection, what, [&](Connection& c) {
        return compute_report(c, filter, period, today);
    });
}

// The identifier breaks ties in the order, so properties with equal codes stay in a fixed
// sequence. distinct_labels then marks the labels that would otherwise look the same.
std::vector<ReportChoice> load_property_choices(Connection& connection) {
    Statement rows(connection, "SELECT id, code, address FROM properties ORDER BY code, id");
    std::vector<ReportChoice> choices;
    while (rows.step())
        choices.push_back({rows.text(1) + QStringLiteral(" - ") + rows.text(2), rows.integer(0)});
    return distinct_labels(std::move(choices));
}

// Ordered by full name, with the company joined on afterwards; the company plays no part in the
// order.
std::vector<ReportChoice> load_tenant_choices(Connection& connection) {
    Statement rows(connection,
                   "SELECT id, full_name, company_name FROM tenants ORDER BY full_name, id");
    std::vector<ReportChoice> choices;
    while (rows.step())
        choices.push_back({tenant_label_of(rows.text(1), rows.text(2)), rows.integer(0)});
    return distinct_labels(std::move(choices));
}

// Turns a raw row value into a typed cell by its column's kind. A value that does not fit the kind
// falls through to plain text, so it is still shown and not dropped.
Cell report_cell(const ReportColumn& column, const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return Cell();
    // Ready-made cells, such as the increase values, already carry their type and must not be read
    // again through the column's rule.
    if (value.metaType() == QMetaType::fromType<Cell>())
        return value.value<Cell>();
    const int type = value.typeId();
    // Decided by the stored type, so digits held as text in a money column stay text. A number in
    // a text, month or date column leaves the switch and is converted to text below.
    const bool number = type == QMetaType::Double || type == QMetaType::LongLong ||
                        type == QMetaType::Int || type == QMetaType::Float;
    if (number) {
        switch (column.kind) {
        case ColumnKind::Money:
            return Cell::money(value.toDouble());
        case ColumnKind::Rate:
            return Cell::rate(value.toDouble());
        case ColumnKind::Count:
            return Cell::count(value.toLongLong());
        case ColumnKind::Number:
            return Cell::number(value.toDouble());
        default:
            break;
        }
    }
    // Month and date columns are filled with text and parsed here. If the parse fails, control
    // reaches the last line and the text appears as stored.
    const QString text = value.toString();
    if (column.kind == ColumnKind::Month) {
        if (const std::optional<QDate> month = parse_month(text))
            return Cell::month(*month);
    } else if (column.kind == ColumnKind::Date) {
        if (const std::optional<QDate> date = parse_date_lenient(text))
            return Cell::date(*date);
    }
    return Cell::text(text);
}

// Goes through report_cell, so the text shown and the typed cell come from the same reading of the
// value.
QString report_cell_text(const ReportColumn& column, const QVariant& value) {
    return cell_text(report_cell(column, value));
}

} // namespace core
