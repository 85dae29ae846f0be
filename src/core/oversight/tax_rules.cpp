/*
 * Turns dates, amounts and codes into tax figures and yes-or-no answers, without reading the
 * database or keeping state beyond constant statics. The tax and the repairs deduction stay in
 * whole cents and hand one scaled integer to the same half-even division, so each figure is
 * rounded once. The band lookup falls back to another year's bands when it has none for the year
 * asked, and a separate check tells whether the year is covered.
 */
#include "core/oversight/tax_rules.h"

#include <QRegularExpression>

#include <algorithm>

namespace core {
namespace {

// Bands of the tax on rental income per owner, by the first income year they apply to.
struct YearBands {
    int from_year;
    QVector<TaxBand> bands;
};

// Entries must stay in ascending year order, each ending with its open band: the lookup keeps the
// last match, and the first and last entries bound the known years. The table is static, so
// references into it stay valid.
const QVector<YearBands>& band_table() {
    static const QVector<YearBands> table = {
        {2025, {{1200000, 15}, {3500000, 35}, {std::nullopt, 45}}},
        {2026, {{1200000, 15}, {2400000, 25}, {3500000, 35}, {std::nullopt, 45}}},
    };
    return table;
}

// numerator / denominator rounded to the nearest whole, ties to even; denominator > 0.
qint64 divide_half_even(qint64 numerator, qint64 denominator) {
    // The sign is set aside so that negative amounts round as the mirror image of positive ones.
    const bool negative = numerator < 0;
    const qint64 amount = negative ? -numerator : numerator;
    qint64 quotient = amount / denominator;
    const qint64 remainder = amount % denominator;
    // A tie moves only an odd quotient: 250 / 100 stays 2, while 350 / 100 becomes 4.
    if (remainder * 2 > denominator || (remainder * 2 == denominator && quotient % 2 == 1))
        ++quotient;
    return negative ? -quotient : quotient;
}

// Months from the month of `from` to the month of `to` (0 for the same month).
int months_between(const QDate& from, const QDate& to) {
    return (to.year() - from.year()) * 12 + (to.month() - from.month());
}

} // namespace

const QVector<TaxBand>& rental_tax_bands(int income_year) {
    const QVector<YearBands>& table = band_table();
    // Starting from the first entry gives years before 2025 the bands of 2025; a year after the
    // last entry keeps the last one.
    const YearBands* chosen = &table.front();
    for (const YearBands& entry : table)
        if (entry.from_year <= income_year)
            chosen = &entry;
    return chosen->bands;
}

bool bands_are_known(int income_year) {
    const QVector<YearBands>& table = band_table();
    return income_year >= table.front().from_year && income_year <= table.back().from_year;
}

qint64 rental_tax_cents(int income_year, qint64 taxable_cents) {
    if (taxable_cents <= 0)
        return 0;
    // Each band's part times its rate, added up exactly and rounded once.
    qint64 numerator = 0;
    qint64 lower = 0;
    for (const TaxBand& band : rental_tax_bands(income_year)) {
        const qint64 upper = band.up_to_cents ? *band.up_to_cents : taxable_cents;
        // For 1300000 cents in 2026 the parts are 1200000 at 15 and 100000 at 25, so the numerator
        // is 20500000 and the tax 205000 cents.
        const qint64 part = std::min(taxable_cents, upper) - lower;
        if (part <= 0)
            break;
        numerator += part * band.rate_percent;
        lower = upper;
    }
    return divide_half_even(numerator, 100);
}

qint64 repairs_deduction_cents(qint64 gross_cents) {
    if (gross_cents <= 0)
        return 0;
    return divide_half_even(gross_cents * REPAIRS_DEDUCTION_PERCENT, 100);
}

QDate bank_rent_from() {
    return QDate(2026, 4, 1);
}

bool recognised_for_tax(const QDate& paid_on, const QString& method) {
    // A payment without a valid date counts as recognised, whatever its method.
    if (!paid_on.isValid() || paid_on < bank_rent_from())
        return true;
    return method.trimmed() != QLatin1String("cash");
}

QDate lease_declaration_due(const QDate& event) {
    const QDate next_month = QDate(event.year(), event.month(), 1).addMonths(1);
    return QDate(next_month.year(), next_month.month(), next_month.daysInMonth());
}

bool is_valid_tax_number(const QString& text) {
    const QString digits = text.trimmed();
    static const QRegularExpression nine(QStringLiteral("^\\d{9}$"));
    if (!nine.match(digits).hasMatch() || digits == QLatin1String("000000000"))
        return false;
    // The first eight digits weigh 256 down to 2. A remainder of 10 stands for check digit 0,
    // hence the second modulo. Nine zeros would pass this sum, so they are refused above.
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += digits[i].digitValue() << (8 - i);
    return (sum % 11) % 10 == digits[8].digitValue();
}

QDate exemption_signed_from() {
    return QDate(2024, 9, 8);
}

QDate exemption_signed_to() {
    return QDate(2026, 12, 31);
}

QVector<ExemptionWarning> exemption_warnings(const ExemptionFacts& facts) {
    QVector<ExemptionWarning> warnings;
    if (!facts.area)
        warnings.append(ExemptionWarning::NoArea);
    else if (*facts.area > EXEMPT_MAX_AREA)
        warnings.append(ExemptionWarning::AreaTooLarge);
    if (!facts.residential)
        warnings.append(ExemptionWarning::NotResidential);
    if (!facts.lease_start.isValid() || facts.lease_start < exemption_signed_from() ||
        facts.lease_start > exemption_signed_to())
        warnings.append(ExemptionWarning::SignedOutside);
    // The last day counts as part of the lease: one starting 01/01/2025 must reach 31/12/2027. An
    // absent end raises no warning.
    if (facts.lease_end && facts.lease_start.isValid() &&
        *facts.lease_end < facts.lease_start.addYears(3).addDays(-1))
        warnings.append(ExemptionWarning::ShorterThanRequired);
    if (facts.let_in_previous_years)
        warnings.append(ExemptionWarning::LetBefore);
    return warnings;
}

bool is_exempt_month(const QDate& lease_start, const QDate& month) {
    if (!lease_start.isValid() || !month.isValid())
        return false;
    // Counted by calendar month, whatever the day: a lease starting 15/03/2025 is exempt from
    // 03/2025 (index 0) to 02/2028 (index 35).
    const int index = months_between(lease_start, month);
    return index >= 0 && index < EXEMPT_MONTHS;
}

} // namespace core
