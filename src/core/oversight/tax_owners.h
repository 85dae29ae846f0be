#pragma once

#include "core/oversight/tax_year.h"
#include "database/owners.h"

#include <QHash>

#include <optional>

namespace core {

// One owner's tax year: the whole-property year of build_tax_year with every figure of a
// co-owned property cut to that owner's share, as each owner declares only their part on the
// form. The parts of one figure across the owners add up to the whole in whole cents (the
// split of database/owners.h: rounded down, the cents left to the largest shares, then to the
// owner listed first). Properties in which the owner has no share are left out. Expenses
// follow the property's shares, except those borne by one owner alone. Pre-filled amounts
// are the owner's own (stored per owner, contract and year), and any difference of a cent or
// more counts as one that differs.

struct OwnerShareContext {
    QHash<qint64, QVector<OwnerShare>> shares;     // stored shares by property
    QHash<qint64, qint64> prefilled_cents;        // the owner's pre-filled amounts by contract
};

// The owner's part of `value` in a property of `shares` (which must be whole); 0 when the
// owner has no share.
qint64 owner_part(qint64 value, const QVector<OwnerShare>& shares, qint64 owner_id);

// The owner's year cut from `whole`.
TaxYear owner_tax_year(const TaxYear& whole, qint64 owner_id, const OwnerShareContext& context);

// The estimate of one owner's tax on the rent of the year: the gross rent, the automatic 5 %
// deduction on the rent recognised for tax, the exempt rent, what is taxable and the tax by
// the year's bands. An estimate: the tax authority's assessment is what counts.
struct TaxEstimate {
    int year = 0;
    qint64 gross_cents = 0;
    qint64 recognised_cents = 0; // the part of the gross paid in a way the tax law recognises
    qint64 deduction_cents = 0;
    qint64 exempt_cents = 0;
    qint64 taxable_cents = 0;
    qint64 tax_cents = 0;
    bool bands_known = true; // the bands of that very year are in the program's table
};
TaxEstimate estimate_tax(int year, qint64 gross_cents, qint64 recognised_cents,
                         qint64 exempt_cents);

// Builds the owner's year on its own connection (one read transaction); DbError reaches the
// caller.
TaxYear build_owner_tax_year(int year, qint64 owner_id);

// The owner's own pre-filled amount for the contract and year, or none; rounded to cents.
// Throws DbError; std::invalid_argument for a negative amount or one beyond what the program
// shows.
void save_owner_prefilled_amount(int year, qint64 contract_id, qint64 owner_id,
                                 std::optional<double> amount);

} // namespace core
