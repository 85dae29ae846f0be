#pragma once

#include "database/owners.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace core {

// The rules of Greek rental income that the tax year applies: the bands of the income tax on
// rent, the automatic deduction for repairs, rent recognised only when paid through a bank,
// the exemption of long lets of homes that stood vacant, the lease declaration's deadline, and
// the split of a property's figures among its co-owners. Every figure is in whole cents; each
// rule is a plain function of its inputs, so the page, the exports and the tests agree.
//
// The figures come from the published laws and guides of 2025-2026 (bands of income years
// 2025 and 2026; ν. 5222/2025 for rent through a bank from 01/04/2026; ν. 5246/2025 for the
// exemption). Co-owners' shares and their split are the data store's (database/owners.h).
// A later year uses the bands of the latest year the table knows, and says so
// through `bands_are_known`.

// One band of the tax on rental income: the part of the taxable rent up to `up_to_cents`
// (absent for the last, open band) is taxed at `rate_percent`.
struct TaxBand {
    std::optional<qint64> up_to_cents;
    int rate_percent = 0;
};

// The bands of an income year, lowest first.
const QVector<TaxBand>& rental_tax_bands(int income_year);
// True when the table holds the bands of that very year (not those of a nearby year).
bool bands_are_known(int income_year);
// The tax on one owner's taxable rent of the year by its bands, in cents rounded to the cent
// (ties to even); zero for nothing taxable.
qint64 rental_tax_cents(int income_year, qint64 taxable_cents);

// The automatic deduction for repairs and upkeep: 5 % of the gross rent, rounded to the cent.
inline constexpr int REPAIRS_DEDUCTION_PERCENT = 5;
qint64 repairs_deduction_cents(qint64 gross_cents);

// From this day rent must be paid into a bank account of the landlord's declared to the tax
// authority; rent paid otherwise is not recognised for tax.
QDate bank_rent_from();
// Whether a payment of `method` (a stored method code) made on `paid_on` is recognised: cash
// paid on or after bank_rent_from() is not; any other method, or any payment before, is.
bool recognised_for_tax(const QDate& paid_on, const QString& method);

// The lease declaration to the tax authority is due by the end of the month after the lease
// starts, changes (an agreed increase) or ends.
QDate lease_declaration_due(const QDate& event);

// The Greek tax number (ΑΦΜ): nine digits whose last is the check digit of the first eight.
bool is_valid_tax_number(const QString& text);

// The exemption of ν. 5246/2025: the rent of the first 36 months of a lease is exempt when the
// home is at most 120 m², stood vacant the three previous years, and is let as a main
// residence for at least three years on a lease signed between 08/09/2024 and 31/12/2026.
inline constexpr int EXEMPT_MONTHS = 36;
inline constexpr double EXEMPT_MAX_AREA = 120.0;
QDate exemption_signed_from();
QDate exemption_signed_to();

// What the books can tell of a lease marked as under the exemption.
struct ExemptionFacts {
    QDate lease_start;
    std::optional<QDate> lease_end;  // absent for an open-ended lease
    std::optional<double> area;      // m², absent when not stored
    bool residential = true;         // the property is a home
    bool let_in_previous_years = false; // any let month in the three years before the start
};
// What the books say against the exemption.
enum class ExemptionWarning {
    NoArea,             // no area stored: the exemption is for homes of at most 120 m²
    AreaTooLarge,       // more than 120 m²
    NotResidential,     // the property is not a home
    SignedOutside,      // the lease starts outside 08/09/2024 - 31/12/2026
    ShorterThanRequired, // the lease ends before three years
    LetBefore,          // the property was let within the three years before the lease
};
// Every warning that applies, in the order above; empty when the books agree.
QVector<ExemptionWarning> exemption_warnings(const ExemptionFacts& facts);
// Whether the rent month (its first day) falls within the exempt 36 months of a lease that
// starts on `lease_start`.
bool is_exempt_month(const QDate& lease_start, const QDate& month);

} // namespace core
