/*
 * Builds a calendar year's rental figures per contract and property, and keeps the pre-filled
 * amounts they are compared with. The loaders read properties, contracts, own-use spans, payments,
 * expenses and pre-filled amounts, while the month ledger prices each let month. The build turns
 * contracts into rows, fills the months nobody rents with vacant, own-use or concession rows, then
 * adds up property and year totals. Two views of money run side by side: what was paid for the
 * year's months, and what was paid on dates within the year. Sums are kept in whole cents.
 */
#include "core/oversight/tax_year.h"

#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "core/oversight/kept_figures.h"
#include "core/oversight/tax_rules.h"
#include "database/db.h"
#include "database/ledger.h"
#include "database/rent.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace core {
namespace {

// Code point order, as the landlord's codes are compared everywhere.
bool code_point_less(const QString& a, const QString& b) {
    // QString compares UTF-16 units, which would put characters stored as surrogate pairs before
    // some lower code points; converting first gives true code point order.
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

struct Property {
    qint64 id = 0;
    QString code;
    QString address;
    TaxCategory category = TaxCategory::Other;
    std::optional<double> area;
    QString registry_code;
    QString floor;
    QString electricity_supply_number;
    QString kaek;
};

struct Contract {
    qint64 id = 0;
    qint64 property_id = 0;
    // The dates are kept as stored beside their parsed form, so that a contract whose dates cannot
    // be read can still be listed with what was entered.
    QString start_text;
    QString end_text;
    std::optional<QDate> start;
    std::optional<QDate> end;
    QString tenant;
    QString tax_number;
    QString declaration_number;
    std::optional<QDate> declaration_date;
};

// An entered span of own use or free concession (what is entered as vacant, and what is not
// entered at all, is vacant alike).
struct UsePeriod {
    TaxYearRow::Kind kind = TaxYearRow::Kind::OwnUse;
    QDate from;
    QDate to;
    QString beneficiary;
};

// Each property is loaded, let or not, since an unlet one can still have rows, expenses and an
// entry of its own. The order set here is the order of the year's rows and properties.
QVector<Property> load_properties(Connection& connection) {
    Statement rows(connection, "SELECT id, code, address, property_type, square_meters, "
                               "registry_code, floor, electricity_supply_number, kaek "
                               "FROM properties");
    QVector<Property> properties;
    while (rows.step()) {
        Property property;
        property.id = rows.integer(0);
        property.code = rows.text(1);
        property.address = rows.text(2);
        property.category = tax_category_of(rows.text(3));
        // A null, non-numeric or non-finite area is left absent rather than zero, so that an
        // unknown size is not mistaken for a measured one.
        if (!rows.is_null(4)) {
            const QVariant area = rows.value(4);
            bool ok = false;
            const double value = area.toDouble(&ok);
            if (ok && std::isfinite(value))
                property.area = value;
        }
        property.registry_code = rows.text(5).trimmed();
        property.floor = rows.text(6).trimmed();
        property.electricity_supply_number = rows.text(7).trimmed();
        property.kaek = rows.text(8).trimmed();
        properties.append(property);
    }
    // Sorted here rather than in the query, so the order follows code_point_less; equal codes fall
    // back to the id, which keeps the result the same on every run.
    std::stable_sort(properties.begin(), properties.end(),
                     [](const Property& a, const Property& b) {
                         if (a.code != b.code)
                             return code_point_less(a.code, b.code);
                         return a.id < b.id;
                     });
    return properties;
}

// The inner join leaves out a contract whose tenant row does not exist. Contracts with unreadable
// dates are still returned, with the dates absent, for the caller to report.
QVector<Contract> load_contracts(Connection& connection) {
    Statement rows(connection, "SELECT c.id, c.property_id, c.start_date, c.end_date, "
                               "t.full_name, t.company_name, t.tax_number, "
                               "c.declaration_number, c.declaration_date "
                               "FROM contracts c JOIN tenants t ON t.id = c.tenant_id "
                               "ORDER BY c.id");
    QVector<Contract> contracts;
    while (rows.step()) {
        Contract contract;
        contract.id = rows.integer(0);
        contract.property_id = rows.integer(1);
        contract.start_text = rows.text(2);
        contract.end_text = rows.text(3);
        contract.start = parse_date_lenient(contract.start_text);
        contract.end = parse_date_lenient(contract.end_text);
        const QString name = rows.text(4).trimmed();
        // The company name stands in only when the full name is blank after trimming.
        contract.tenant = name.isEmpty() ? rows.text(5).trimmed() : name;
        contract.tax_number = rows.text(6).trimmed();
        contract.declaration_number = rows.text(7).trimmed();
        contract.declaration_date = parse_date_lenient(rows.text(8));
        contracts.append(contract);
    }
    return contracts;
}

// The spans of own use and free concession that touch the year, by property, oldest first;
// a span whose dates cannot be read is left out (its months stay vacant).
QHash<qint64, QVector<UsePeriod>> load_use_periods(Connection& connection, int year) {
    QHash<qint64, QVector<UsePeriod>> periods;
    Statement rows(connection, "SELECT property_id, kind, start_date, end_date, "
                               "beneficiary_tax_number FROM property_periods "
                               "WHERE kind IN ('own_use', 'free_concession')");
    while (rows.step()) {
        const std::optional<QDate> from = parse_date_lenient(rows.text(2));
        const std::optional<QDate> to = parse_date_lenient(rows.text(3));
        // Keeps spans that merely overlap the year, so one from 2023 to 2027 passes for 2025. The
        // dates are not cut here; not_let_rows cuts them to each run of months.
        if (!from || !to || *to < *from || from->year() > year || to->year() < year)
            continue;
        UsePeriod period;
        // The query admits two kinds only, so whatever is not a free concession is own use.
        period.kind = rows.text(1) == QLatin1String("free_concession")
                          ? TaxYearRow::Kind::FreeConcession
                          : TaxYearRow::Kind::OwnUse;
        period.from = *from;
        period.to = *to;
        period.beneficiary = rows.text(4).trimmed();
        periods[rows.integer(0)].append(period);
    }
    // not_let_rows moves forward through the list once and depends on this order; an earlier span
    // met late would be cut or dropped.
    for (QVector<UsePeriod>& list : periods)
        std::sort(list.begin(), list.end(),
                  [](const UsePeriod& a, const UsePeriod& b) { return a.from < b.from; });
    return periods;
}

// A date stored as the program writes it, "DD/MM/YYYY", read without the general reader; any
// other form goes to parse_date_lenient.
std::optional<QDate> stored_date(QByteArrayView text) {
    const auto digit = [&](int i) { return text[i] >= '0' && text[i] <= '9'; };
    // The length is tested first because the later tests index the text without a bounds check.
    if (text.size() == 10 && text[2] == '/' && text[5] == '/' && digit(0) && digit(1) && digit(3) &&
        digit(4) && digit(6) && digit(7) && digit(8) && digit(9)) {
        const auto number = [&](int from, int count) {
            int value = 0;
            for (int i = from; i < from + count; ++i)
                value = value * 10 + (text[i] - '0');
            return value;
        };
        const QDate date(number(6, 4), number(3, 2), number(0, 2));
        // A text of the right shape but with an impossible date, such as 31/02/2026, is unreadable
        // at once and is not tried with the lenient reader.
        if (date.isValid())
            return date;
        return std::nullopt;
    }
    return parse_date_lenient(QString::fromUtf8(text));
}

// The payments that bear on the year beyond its months' sums: the payments dated within the
// year by contract, whatever month they are for (the money that came in), and for the return
// the cash not recognised for a month of the year and the payments of the year for earlier
// years' months. Two reads: the rows whose date text holds the year's digits (every way a date
// of the year is written holds them; the date itself decides), and, once rent had to go through
// a bank, the cash for the year's months dated otherwise (through the month's index).
QHash<qint64, qint64> load_year_payments(Connection& connection, TaxYear& result) {
    const int year = result.year;
    const QString year_text = QString::number(year);
    QHash<qint64, qint64> paid;
    // Both reads below select the same five columns in the same order, because this one function
    // takes their rows by position.
    const auto take = [&](Statement& rows) {
        while (rows.step()) {
            const std::optional<QDate> date = stored_date(rows.utf8(2));
            if (!date)
                continue;
            const qint64 contract = rows.integer(0);
            const qint64 cents = rows.is_null(1) ? 0 : to_cents(rows.real(1));
            // Counted before the month is looked at, so money received in the year is included
            // even when the month it was for cannot be read.
            if (date->year() == year)
                paid[contract] = add_cents(paid.value(contract), cents);
            const std::optional<qint64> month = program_month(rows.utf8(3));
            if (!month)
                continue;
            // The month number counts twelve to a year, so whole division by 12 gives its year.
            const int month_year = int(*month / 12);
            // Three conditions must hold together: the rent month is in this year, the payment is
            // dated from the bank rule's first day, and its method is not recognised. Cash dated
            // 31/03/2026 for 04/2026 is therefore not added.
            if (month_year == year && *date >= bank_rent_from() &&
                !recognised_for_tax(*date, rows.text(4))) {
                qint64& cash = result.unrecognised_cash[{contract, *month}];
                cash = add_cents(cash, cents);
            }
            // A payment of 10/01/2026 for 12/2025 is listed in the return of 2026 as rent of an
            // earlier year; one for a later year's month is not listed.
            if (date->year() == year && month_year < year)
                result.earlier_payments.append({contract, rows.text(3), *date, cents});
        }
    };
    {
        // The text search only narrows the rows. A date that holds the year's digits elsewhere may
        // come through, and the parsed date is what decides.
        Statement rows(connection,
                       "SELECT contract_id, amount, payment_date, payment_month, payment_method "
                       "FROM payments WHERE instr(payment_date, ?) > 0 ORDER BY id");
        rows.bind(1, year_text);
        take(rows);
    }
    if (year >= bank_rent_from().year()) {
        // Finds cash such as a payment of 05/01/2027 for 12/2026, which the first read misses. The
        // instr condition is the exact opposite of the first read's, so no payment is taken twice.
        // LIKE is deliberately wider than the rule; recognised_for_tax makes the exact choice.
        Statement rows(connection,
                       "SELECT contract_id, amount, payment_date, payment_month, payment_method "
                       "FROM payments WHERE payment_month IN (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                       "AND payment_method LIKE '%cash%' AND instr(payment_date, ?) = 0 "
                       "ORDER BY id");
        // Parameters 1 to 12 are the months as text, "01/2026" to "12/2026" for 2026, and
        // parameter 13 is the year searched for in the date.
        for (int month = 1; month <= 12; ++month)
            rows.bind(month, QStringLiteral("%1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(year));
        rows.bind(13, year_text);
        take(rows);
    }
    return paid;
}

QHash<qint64, qint64> load_prefilled(Connection& connection, int year) {
    QHash<qint64, qint64> amounts;
    // A database without this table yields no amounts, so each contract row counts as unchecked
    // instead of the build failing.
    if (!connection.table_exists(QStringLiteral("tax_prefilled_amounts")))
        return amounts;
    Statement rows(connection,
                   "SELECT contract_id, amount FROM tax_prefilled_amounts WHERE tax_year = ?");
    rows.bind(1, year);
    while (rows.step())
        amounts.insert(rows.integer(0), to_cents(rows.real(1)));
    return amounts;
}

// The year's expenses by property, in date order; an expense whose date cannot be read
// belongs to no year.
QHash<qint64, TaxYearExpenses> load_expenses(Connection& connection, int year) {
    // Expenses are filtered by year after parsing, since the stored date is text that may come in
    // several forms. A property without expenses in the year has no entry.
    QHash<qint64, TaxYearExpenses> by_property;
    Statement rows(connection,
                   "SELECT property_id, expense_date, category, amount, owner_id FROM expenses "
                   "ORDER BY id");
    struct Expense {
        qint64 property_id;
        QDate date;
        QString category;
        double amount;
        qint64 owner_id; // 0: by the property's shares
    };
    QVector<Expense> expenses;
    while (rows.step()) {
        const std::optional<QDate> date = parse_date_lenient(rows.text(1));
        if (!date || date->year() != year)
            continue;
        expenses.append({rows.integer(0), *date, rows.text(2).trimmed(),
                         rows.is_null(3) ? 0.0 : rows.real(3),
                         rows.is_null(4) ? 0 : rows.integer(4)});
    }
    // The rows arrive by id, and the stable sort keeps that order within a day. It also decides
    // the order of the categories, which are listed as they first appear.
    std::stable_sort(expenses.begin(), expenses.end(),
                     [](const Expense& a, const Expense& b) { return a.date < b.date; });
    for (const Expense& expense : expenses) {
        TaxYearExpenses& sums = by_property[expense.property_id];
        const qint64 cents = to_cents(expense.amount);
        auto found = std::find_if(sums.categories.begin(), sums.categories.end(),
                                  [&](const TaxYearExpenses::Category& category) {
                                      return category.category == expense.category;
                                  });
        if (found == sums.categories.end()) {
            sums.categories.append({expense.category, 0, {}});
            // The append may move the list's storage, so the old iterator cannot be used; it is
            // set again to the new last element.
            found = sums.categories.end() - 1;
        }
        found->cents = add_cents(found->cents, cents);
        // An expense tied to one owner is noted under that owner in addition to the category sum,
        // not instead of it. Of 100.00 with 30.00 tied to an owner, the category holds 100.00 and
        // 70.00 is left to split by shares.
        if (expense.owner_id != 0)
            found->borne_cents[expense.owner_id] =
                add_cents(found->borne_cents.value(expense.owner_id), cents);
        sums.expenses_cents = add_cents(sums.expenses_cents, cents);
    }
    return by_property;
}

// The rent part of what was paid for a month: the payments capped at the month's total and
// split between rent and duty in proportion, rounded to cents.
qint64 rent_part_received(const LedgerMonth& month) {
    return rent_part_of(to_cents(month.paid), month.charge);
}

// Fills only what belongs to the property, the common start of contract and unlet rows; the caller
// sets the kind, the dates and the figures.
TaxYearRow property_row(const Property& property) {
    TaxYearRow row;
    row.property_id = property.id;
    row.property_code = property.code;
    row.property_address = property.address;
    row.category = property.category;
    row.area = property.area;
    row.registry_code = property.registry_code;
    row.floor = property.floor;
    row.electricity_supply_number = property.electricity_supply_number;
    row.kaek = property.kaek;
    return row;
}

// Counts calendar months touched, both ends included: 31/01 to 01/02 is 2, and two days in one
// month are 1.
int months_touched(const QDate& from, const QDate& to) {
    return (to.year() - from.year()) * 12 + to.month() - from.month() + 1;
}

// The rows of a run of months not let, from `first` to `last` (whole days): the entered spans
// of own use or free concession within it as their own rows with their dates, the rest vacant.
void not_let_rows(const Property& property, const QDate& first, const QDate& last,
                  const QVector<UsePeriod>& periods, QVector<TaxYearRow>& rows) {
    // The first day not yet covered by a row. Each row added moves it on or closes the run, so
    // rows never overlap and leave no gap. For 01/01 to 30/06 with own use from 15/02 to 31/03,
    // the rows are vacant to 14/02, own use to 31/03 and vacant to 30/06. Their months are 2, 2
    // and 3, since February is touched twice.
    QDate next = first;
    const auto vacant_until = [&](const QDate& end) {
        if (end < next)
            return;
        TaxYearRow row = property_row(property);
        row.kind = TaxYearRow::Kind::Vacant;
        row.from = next;
        row.to = end;
        row.months = months_touched(row.from, row.to);
        rows.append(row);
    };
    for (const UsePeriod& period : periods) {
        // Cutting the start to the first uncovered day settles overlapping entries: the span that
        // starts earlier keeps the shared days, and one already wholly covered is dropped below.
        const QDate from = std::max(period.from, next);
        const QDate to = std::min(period.to, last);
        if (to < from)
            continue;
        // Fills the gap before the span; when the span begins on the first uncovered day, the end
        // falls before it and no row is added.
        vacant_until(from.addDays(-1));
        TaxYearRow row = property_row(property);
        row.kind = period.kind;
        row.from = from;
        row.to = to;
        row.months = months_touched(from, to);
        // An own-use span may have a beneficiary stored, but it is not carried into the row.
        row.beneficiary_tax_number =
            period.kind == TaxYearRow::Kind::FreeConcession ? period.beneficiary : QString();
        rows.append(row);
        next = to.addDays(1);
    }
    vacant_until(last);
}

QDate last_day(const QDate& month) {
    return QDate(month.year(), month.month(), month.daysInMonth());
}

} // namespace

qint64 rent_part_of(qint64 paid_cents, const MonthlyCharge& charge) {
    const qint64 total = to_cents(charge.total);
    const qint64 rent = to_cents(charge.rent);
    if (total <= 0 || rent <= 0)
        return 0;
    // An overpayment counts only up to the total and a negative sum as nothing, so the result
    // stays between zero and the month's rent when the total covers the rent.
    const qint64 paid = std::clamp<qint64>(paid_cents, 0, total);
    // A fully paid month returns the rent itself, so no floating-point rounding can leave a stray
    // cent uncollected.
    if (paid == total)
        return rent;
    return to_cents(double(paid) / 100.0 * (double(rent) / double(total)));
}

// Apartments and houses get separate categories although both are homes. A type that matches no
// branch becomes Other, so a new property type needs its own branch to be declared differently.
TaxCategory tax_category_of(const QString& property_type) {
    const QString code = original_value(property_type.trimmed());
    if (code == QLatin1String("apartment"))
        return TaxCategory::Residential;
    if (code == QLatin1String("house"))
        return TaxCategory::DetachedHouse;
    if (code == QLatin1String("office") || code == QLatin1String("shop"))
        return TaxCategory::Professional;
    if (code == QLatin1String("warehouse"))
        return TaxCategory::Storage;
    if (code == QLatin1String("parking"))
        return TaxCategory::Parking;
    if (code == QLatin1String("plot"))
        return TaxCategory::Plot;
    return TaxCategory::Other;
}

// Any language code other than "en" gives the Greek text. A category without its own case would
// fall through to the closing text for other use.
QString tax_category_text(TaxCategory category, const QString& language) {
    const bool english = language == QLatin1String("en");
    switch (category) {
    case TaxCategory::Residential:
        return english ? QStringLiteral("Residential") : QStringLiteral("Κατοικία");
    case TaxCategory::DetachedHouse:
        return english ? QStringLiteral("Detached house") : QStringLiteral("Μονοκατοικία");
    case TaxCategory::Professional:
        return english ? QStringLiteral("Professional premises")
                       : QStringLiteral("Επαγγελματική Στέγη");
    case TaxCategory::Storage:
        return english ? QStringLiteral("Storage") : QStringLiteral("Αποθήκη");
    case TaxCategory::Parking:
        return english ? QStringLiteral("Parking space") : QStringLiteral("Θέση Στάθμευσης");
    case TaxCategory::Plot:
        return english ? QStringLiteral("Land plot") : QStringLiteral("Οικόπεδο");
    case TaxCategory::Other:
        break;
    }
    return english ? QStringLiteral("Other use") : QStringLiteral("Άλλη Χρήση");
}

// Compared in cents, so floating-point noise is not a change. Only the first and last let months
// are compared: a rent that rises and returns to its first value within the year reads as
// unchanged.
bool TaxYearRow::rent_changed() const {
    return to_cents(rent_first) != to_cents(rent_last);
}

// Positive when the pre-filled amount exceeds the rent due, negative when it falls short. Absent
// means there was nothing to compare, which is not the same as a difference of zero.
std::optional<qint64> TaxYearRow::difference_cents() const {
    if (kind != Kind::Contract || !prefilled_cents)
        return std::nullopt;
    return *prefilled_cents - rent_due_cents;
}

bool TaxYearRow::differs() const {
    const std::optional<qint64> difference = difference_cents();
    // A difference exactly equal to the tolerance still counts as agreement, and so does a missing
    // pre-filled amount.
    return difference && std::llabs(*difference) > TAX_DIFFERENCE_TOLERANCE_CENTS;
}

// Ignores the tolerance. The year's count of differing rows uses this test, so it can be higher
// than the number of rows for which differs() is true.
bool TaxYearRow::differs_at_all() const {
    const std::optional<qint64> difference = difference_cents();
    return difference && *difference != 0;
}

int default_tax_year() {
    return today().year() - 1;
}

TaxYear build_tax_year(int year) {
    Connection connection = get_connection();
    return build_tax_year(connection, year);
}

// Contracts are grouped by property first, then each property is finished in turn: contract rows,
// rows for its unlet months, sorting, totals. The figures therefore depend on all the loads being
// done before the main loop.
TaxYear build_tax_year(Connection& connection, int year) {
    TaxYear result;
    result.year = year;
    const QDate year_first(year, 1, 1);
    const QDate year_last(year, 12, 31);
    // A year the calendar does not have, such as 0, returns a result with only the year set,
    // before the ledger is opened.
    if (!year_first.isValid())
        return result;
    // Every read below happens inside the ledger's read transaction.
    MonthLedger ledger(connection);
    const QVector<Property> properties = load_properties(connection);
    const QVector<Contract> contracts = load_contracts(connection);
    const QHash<qint64, qint64> prefilled = load_prefilled(connection, year);
    QHash<qint64, TaxYearExpenses> expenses = load_expenses(connection, year);
    const QHash<qint64, QVector<UsePeriod>> use_periods = load_use_periods(connection, year);
    const QHash<qint64, qint64> paid_in_year = load_year_payments(connection, result);

    QHash<qint64, QVector<const Contract*>> by_property;
    QHash<qint64, QString> property_codes;
    for (const Property& property : properties)
        property_codes.insert(property.id, property.code);
    QHash<qint64, qint64> paid_by_property;
    for (const Contract& contract : contracts) {
        // Done before the date checks below, so money paid in the year counts for the property
        // even when the contract gets no row. Late rent paid in 2026 for a lease that ended in
        // 2025 is such a case.
        if (const auto paid = paid_in_year.constFind(contract.id); paid != paid_in_year.constEnd())
            paid_by_property[contract.property_id] =
                add_cents(paid_by_property.value(contract.property_id), *paid);
        // Listed for the user instead of being dropped silently, because its months would
        // otherwise appear vacant without explanation.
        if (!contract.start || !contract.end) {
            result.unreadable.append({contract.id, property_codes.value(contract.property_id),
                                      contract.tenant, contract.start_text, contract.end_text});
            continue;
        }
        // Leaves out contracts that do not touch the year and those that end before they start;
        // touching it by one day is enough.
        if (*contract.start > year_last || *contract.end < year_first ||
            *contract.end < *contract.start)
            continue;
        // Points into the contracts list, which must stay unchanged and in scope until the
        // property loop ends.
        by_property[contract.property_id].append(&contract);
    }

    TaxYearTotals& totals = result.totals;
    for (const Property& property : properties) {
        // Index 0 is January. A month is marked when the ledger visits it for any contract, and
        // the unmarked ones become unlet rows below.
        bool let[12] = {};
        QVector<TaxYearRow> rows;
        // Taking the entry yields empty sums for a property without expenses; its identity is then
        // filled in either way.
        TaxYearExpenses sums = expenses.take(property.id);
        sums.property_id = property.id;
        sums.property_code = property.code;
        sums.property_address = property.address;
        for (const Contract* contract : by_property.value(property.id)) {
            TaxYearRow row = property_row(property);
            row.contract_id = contract->id;
            row.tenant = contract->tenant;
            row.tenant_tax_number = contract->tax_number;
            row.declaration_number = contract->declaration_number;
            row.declaration_date = contract->declaration_date;
            // The row shows the contract's days within the year, while the ledger is walked by
            // month: a contract from 20/03 to 10/05 covers March, April and May.
            row.from = std::max(*contract->start, year_first);
            row.to = std::min(*contract->end, year_last);
            const QDate first = month_start(row.from);
            const QDate last = month_start(row.to);
            bool first_month = true;
            ledger.walk(contract->id, first, last, [&](const LedgerMonth& month) {
                let[month.month.month() - 1] = true;
                ++row.months;
                if (first_month)
                    row.rent_first = month.charge.rent;
                first_month = false;
                row.rent_last = month.charge.rent;
                // The rent is converted to cents before anything is subtracted, so each month's
                // rent, received and uncollected parts agree to the cent. With rent 1000.00, duty
                // 36.00 and 518.00 paid, 500.00 is received and 500.00 uncollected.
                const qint64 rent = to_cents(month.charge.rent);
                const qint64 received = rent_part_received(month);
                const qint64 uncollected = std::max<qint64>(rent - received, 0);
                row.rent_due_cents = add_cents(row.rent_due_cents, rent);
                row.duty_cents = add_cents(row.duty_cents, to_cents(month.charge.digital_duty));
                row.received_cents = add_cents(row.received_cents, received);
                row.uncollected_cents = add_cents(row.uncollected_cents, uncollected);
                // A month short by a single cent is listed as owing.
                if (uncollected > 0)
                    row.owing_months << month.month_text;
                // The months are kept beside the sums with their charge and amounts, so later
                // steps can work month by month without walking the ledger again.
                row.let_months.append(
                    {month.number, month.month, month.month_text, month.charge, rent, received});
            });
            if (const auto it = prefilled.constFind(contract->id); it != prefilled.constEnd())
                row.prefilled_cents = *it;
            rows.append(row);
        }
        // Each run of months with no contract: vacant, or the own use and free concessions
        // entered within it. Land that is not let is not declared.
        for (int m = 0; m < 12 && property.category != TaxCategory::Plot;) {
            if (let[m]) {
                ++m;
                continue;
            }
            // Ends one past the run's last index, which is also the calendar number of its last
            // month. With March to May unlet, m is 2 and end is 5, giving 01/03 to 31/05.
            int end = m;
            while (end < 12 && !let[end])
                ++end;
            not_let_rows(property, QDate(year, m + 1, 1), last_day(QDate(year, end, 1)),
                         use_periods.value(property.id), rows);
            m = end;
        }
        // Unlet rows were added after the contracts; this puts them in date order among them. Rows
        // starting on the same day follow the contract id.
        std::stable_sort(rows.begin(), rows.end(), [](const TaxYearRow& a, const TaxYearRow& b) {
            if (a.from != b.from)
                return a.from < b.from;
            return a.contract_id < b.contract_id;
        });
        for (const TaxYearRow& row : rows) {
            // Unlet rows add only to the counts of spans; the money below comes from contract rows
            // alone.
            if (row.kind == TaxYearRow::Kind::Vacant) {
                ++totals.vacant_spans;
                continue;
            }
            if (!row.is_contract()) {
                ++totals.other_spans;
                continue;
            }
            totals.rent_due_cents = add_cents(totals.rent_due_cents, row.rent_due_cents);
            totals.duty_cents = add_cents(totals.duty_cents, row.duty_cents);
            totals.received_cents = add_cents(totals.received_cents, row.received_cents);
            totals.uncollected_cents = add_cents(totals.uncollected_cents, row.uncollected_cents);
            sums.received_cents = add_cents(sums.received_cents, row.received_cents);
            // A missing pre-filled amount is counted as unchecked rather than added as zero, so
            // the total is known to be partial.
            if (row.prefilled_cents)
                totals.prefilled_cents = add_cents(totals.prefilled_cents, *row.prefilled_cents);
            else
                ++totals.unchecked;
            if (row.differs_at_all())
                ++totals.differing;
        }
        result.rows += rows;
        // This is money by payment date, for whatever month it was paid, and may differ from the
        // received sum above, which covers the year's own months. The cash result uses this one,
        // less the year's expenses.
        sums.paid_in_year_cents = paid_by_property.value(property.id);
        totals.paid_in_year_cents = add_cents(totals.paid_in_year_cents, sums.paid_in_year_cents);
        sums.cash_result_cents = add_cents(sums.paid_in_year_cents, -sums.expenses_cents);
        totals.expenses_cents = add_cents(totals.expenses_cents, sums.expenses_cents);
        // A property gets its entry even with no rows, as unlet land has none but may have
        // expenses.
        result.properties.append(sums);
    }
    return result;
}

QVector<int> tax_year_choices() {
    const int current = today().year();
    Connection connection = get_connection();
    const ReadSnapshot snapshot(connection);
    // Kept between openings with the form itself, while the file is unchanged.
    return kept_figures<QVector<int>>(
        connection, QStringLiteral("tax year choices %1").arg(current), [&](Connection& reading) {
            int first = current - 1; // the year shown first is always offered
            Statement rows(reading, "SELECT start_date FROM contracts");
            while (rows.step()) {
                if (rows.is_null(0))
                    continue;
                // Starts before 1900 are raised to it, so a mistyped year cannot produce an
                // endless list, and a future start cannot move the first year later. With the
                // current year 2026 and the oldest start in 2021, the list runs from 2021 to 2026.
                if (const std::optional<QDate> start = parse_date_lenient(rows.text(0)))
                    first = std::min(first, std::max(start->year(), 1900));
            }
            QVector<int> years;
            for (int year = first; year <= current; ++year)
                years.append(year);
            return years;
        });
}

// Updates a year already in memory after one amount changes, without rebuilding it and without
// storing anything. An absent amount clears the contract's figure.
void apply_prefilled(TaxYear& year, qint64 contract_id, std::optional<double> amount) {
    TaxYearTotals& totals = year.totals;
    // The three totals that depend on pre-filled amounts are rebuilt from all contract rows rather
    // than adjusted, so applying the same amount twice gives the same result. The other totals do
    // not change.
    totals.prefilled_cents = 0;
    totals.differing = 0;
    totals.unchecked = 0;
    for (TaxYearRow& row : year.rows) {
        if (!row.is_contract())
            continue;
        if (row.contract_id == contract_id) {
            if (amount)
                row.prefilled_cents = to_cents(*amount);
            else
                row.prefilled_cents.reset();
        }
        if (row.prefilled_cents)
            totals.prefilled_cents = add_cents(totals.prefilled_cents, *row.prefilled_cents);
        else
            ++totals.unchecked;
        if (row.differs_at_all())
            ++totals.differing;
    }
}

void save_prefilled_amount(int year, qint64 contract_id, std::optional<double> amount) {
    // Checked before the connection is opened, so a refused amount touches nothing. Zero is
    // accepted and stored as a real amount; only an absent one removes the row.
    if (amount && (!std::isfinite(*amount) || *amount < 0.0 || !amount_within_limit(*amount)))
        throw std::invalid_argument("pre-filled amount out of range");
    Connection connection = get_connection();
    Transaction transaction(connection);
    // One statement covers both a first entry and a correction. It needs a unique key on year and
    // contract in the table, without which SQLite rejects the conflict clause.
    if (amount)
        connection.run("INSERT INTO tax_prefilled_amounts (tax_year, contract_id, amount, "
                       "updated_at) VALUES (?, ?, ?, CURRENT_TIMESTAMP) "
                       "ON CONFLICT(tax_year, contract_id) DO UPDATE SET "
                       "amount = excluded.amount, updated_at = CURRENT_TIMESTAMP",
                       {year, contract_id, round_cents(*amount)});
    else
        connection.run("DELETE FROM tax_prefilled_amounts WHERE tax_year = ? AND contract_id = ?",
                       {year, contract_id});
    transaction.commit();
}

} // namespace core
