/*
 * Cuts a whole-property tax year down to one owner, estimates that owner's tax and stores the
 * pre-filled amounts compared against it. build_owner_tax_year reads the year, the shares and the
 * owner's amounts, then passes them to owner_tax_year, which works purely on its arguments. The
 * cutting goes through owner_part, so one rounding rule applies to rents, duties, receipts and
 * expenses. Totals are added up again from the cut figures instead of being cut themselves, which
 * keeps them equal to the rows shown above them.
 */
#include "core/oversight/tax_owners.h"

#include "base/formats.h"
#include "core/oversight/tax_rules.h"
#include "database/db.h"
#include "database/rent.h"

#include <cmath>
#include <stdexcept>

namespace core {
namespace {

// Gives the position in the list, not the owner's id, and -1 when the owner holds nothing. Callers
// use that -1 to leave the property out.
int owner_index(const QVector<OwnerShare>& shares, qint64 owner_id) {
    for (int i = 0; i < shares.size(); ++i)
        if (shares[i].owner_id == owner_id)
            return i;
    return -1;
}

// The order of the shares is kept, so a position found by owner_index picks the same owner's part
// from the split.
QVector<int> share_parts(const QVector<OwnerShare>& shares) {
    QVector<int> parts;
    parts.reserve(shares.size());
    for (const OwnerShare& share : shares)
        parts.append(share.share);
    return parts;
}

// The rent of one month in cents cut to the owner's part, back as an amount.
double owner_amount(double amount, const QVector<OwnerShare>& shares, qint64 owner_id) {
    return double(owner_part(to_cents(amount), shares, owner_id)) / 100.0;
}

} // namespace

// The split is made for all owners even though one part is returned, because the leftover cents
// depend on the others. With two equal shares, 101 cents give 51 to the owner listed first and 50
// to the second. Computing the part alone from the percentage could lose that cent.
qint64 owner_part(qint64 value, const QVector<OwnerShare>& shares, qint64 owner_id) {
    const int index = owner_index(shares, owner_id);
    if (index < 0)
        return 0;
    return split_by_shares(value, share_parts(shares))[index];
}

// Contract rows are handled before the expenses because the second loop needs the receipts per
// property gathered by the first.
TaxYear owner_tax_year(const TaxYear& whole, qint64 owner_id, const OwnerShareContext& context) {
    TaxYear year;
    year.year = whole.year;
    year.unreadable = whole.unreadable;
    const auto shares_of = [&](qint64 property_id) {
        // A property without an entry yields an empty list, which shares_or_first_owner then
        // resolves; both loops must use this same lookup so that they agree on who owns what.
        return shares_or_first_owner(context.shares.value(property_id));
    };
    QHash<qint64, qint64> received_by_property;
    TaxYearTotals& totals = year.totals;
    for (const TaxYearRow& source : whole.rows) {
        const QVector<OwnerShare> shares = shares_of(source.property_id);
        const int index = owner_index(shares, owner_id);
        if (index < 0)
            continue;
        // A span without a contract has no figures to cut: it is copied with the owner's share,
        // counted as vacant or other, and skips the money totals.
        TaxYearRow row = source;
        row.share = shares[index].share;
        if (!row.is_contract()) {
            if (row.kind == TaxYearRow::Kind::Vacant)
                ++totals.vacant_spans;
            else
                ++totals.other_spans;
            year.rows.append(row);
            continue;
        }
        row.rent_first = owner_amount(source.rent_first, shares, owner_id);
        row.rent_last = owner_amount(source.rent_last, shares, owner_id);
        row.rent_due_cents = owner_part(source.rent_due_cents, shares, owner_id);
        row.duty_cents = owner_part(source.duty_cents, shares, owner_id);
        row.received_cents = owner_part(source.received_cents, shares, owner_id);
        // What is left uncollected is the owner's part of the rent less their part received,
        // so that due = received + uncollected holds for the owner as for the property.
        row.uncollected_cents = row.rent_due_cents - row.received_cents;
        // The copied row still carries the pre-filled amount of the whole property, which would be
        // compared with only a part of the rent. It is dropped first, so a contract without an
        // amount of this owner's own counts as unchecked.
        row.prefilled_cents.reset();
        if (const auto it = context.prefilled_cents.constFind(row.contract_id);
            it != context.prefilled_cents.constEnd())
            row.prefilled_cents = *it;

        totals.rent_due_cents = add_cents(totals.rent_due_cents, row.rent_due_cents);
        totals.duty_cents = add_cents(totals.duty_cents, row.duty_cents);
        totals.received_cents = add_cents(totals.received_cents, row.received_cents);
        totals.uncollected_cents = add_cents(totals.uncollected_cents, row.uncollected_cents);
        received_by_property[row.property_id] =
            add_cents(received_by_property.value(row.property_id), row.received_cents);
        if (row.prefilled_cents)
            totals.prefilled_cents = add_cents(totals.prefilled_cents, *row.prefilled_cents);
        else
            ++totals.unchecked;
        // This test has to come after the figures and the pre-filled amount of the row have been
        // replaced by the owner's.
        if (row.differs_at_all())
            ++totals.differing;
        year.rows.append(row);
    }
    for (const TaxYearExpenses& source : whole.properties) {
        const QVector<OwnerShare> shares = shares_of(source.property_id);
        if (owner_index(shares, owner_id) < 0)
            continue;
        TaxYearExpenses sums = source;
        sums.expenses_cents = 0;
        // Amounts borne by one owner are taken out before the split and given back in full to
        // whoever bore them. Take 10000 cents, with 3000 borne by A and 2000 by B, at equal
        // shares: 5000 is split into 2500 each, so A has 5500 and B 4500, which is 10000 again.
        for (TaxYearExpenses::Category& category : sums.categories) {
            qint64 borne_by_one = 0;
            for (qint64 cents : std::as_const(category.borne_cents))
                borne_by_one = add_cents(borne_by_one, cents);
            category.cents =
                add_cents(owner_part(category.cents - borne_by_one, shares, owner_id),
                          category.borne_cents.value(owner_id));
            // The owner's own amounts are now inside category.cents, so leaving the entries would
            // let them be counted a second time.
            category.borne_cents.clear();
            sums.expenses_cents = add_cents(sums.expenses_cents, category.cents);
        }
        // Taken from the sum of the cut rows, not by splitting the property's receipts, as a
        // separate split could differ from the rows by a cent.
        sums.received_cents = received_by_property.value(source.property_id);
        sums.paid_in_year_cents = owner_part(source.paid_in_year_cents, shares, owner_id);
        totals.paid_in_year_cents = add_cents(totals.paid_in_year_cents, sums.paid_in_year_cents);
        sums.cash_result_cents = add_cents(sums.paid_in_year_cents, -sums.expenses_cents);
        totals.expenses_cents = add_cents(totals.expenses_cents, sums.expenses_cents);
        year.properties.append(sums);
    }
    return year;
}

// Out-of-range input is clamped rather than refused. With gross 1000000, recognised 800000 and
// exempt 300000 cents, the deduction is 5 % of 500000, which is 25000, and 675000 remains taxable.
TaxEstimate estimate_tax(int year, qint64 gross_cents, qint64 recognised_cents,
                         qint64 exempt_cents) {
    TaxEstimate estimate;
    estimate.year = year;
    estimate.gross_cents = std::max<qint64>(gross_cents, 0);
    estimate.recognised_cents = std::clamp<qint64>(recognised_cents, 0, estimate.gross_cents);
    estimate.exempt_cents = std::clamp<qint64>(exempt_cents, 0, estimate.gross_cents);
    // The deduction is on recognised rent that is taxed: exempt rent bears none.
    const qint64 deductible =
        std::max<qint64>(estimate.recognised_cents - estimate.exempt_cents, 0);
    estimate.deduction_cents = repairs_deduction_cents(deductible);
    estimate.taxable_cents = std::max<qint64>(
        estimate.gross_cents - estimate.exempt_cents - estimate.deduction_cents, 0);
    estimate.tax_cents = rental_tax_cents(year, estimate.taxable_cents);
    estimate.bands_known = bands_are_known(year);
    return estimate;
}

TaxYear build_owner_tax_year(int year, qint64 owner_id) {
    Connection connection = get_connection();
    const TaxYear whole = build_tax_year(connection, year);
    // Shares and the owner's pre-filled amounts are read after the year's own read
    // transaction, on the same connection.
    OwnerShareContext context;
    context.shares = get_all_property_shares(connection);
    Statement rows(connection, "SELECT contract_id, amount FROM tax_prefilled_owner_amounts "
                               "WHERE tax_year = ? AND owner_id = ?");
    rows.bind(1, year).bind(2, owner_id);
    // Amounts are stored as decimals and turned into cents here, so that they compare exactly with
    // the cut rents.
    while (rows.step())
        context.prefilled_cents.insert(rows.integer(0), to_cents(rows.real(1)));
    return owner_tax_year(whole, owner_id, context);
}

void save_owner_prefilled_amount(int year, qint64 contract_id, qint64 owner_id,
                                 std::optional<double> amount) {
    // Checked before the database is opened, so a refused amount changes nothing. Zero is accepted
    // and differs from no amount: zero is stored as a figure, while none deletes the entry.
    if (amount && (!std::isfinite(*amount) || *amount < 0.0 || !amount_within_limit(*amount)))
        throw std::invalid_argument("pre-filled amount out of range");
    Connection connection = get_connection();
    Transaction transaction(connection);
    // The upsert keeps one row per year, contract and owner, so saving again replaces the amount.
    // Deleting an entry that does not exist has no effect.
    if (amount)
        connection.run("INSERT INTO tax_prefilled_owner_amounts (tax_year, contract_id, "
                       "owner_id, amount, updated_at) VALUES (?, ?, ?, ?, CURRENT_TIMESTAMP) "
                       "ON CONFLICT(tax_year, contract_id, owner_id) DO UPDATE SET "
                       "amount = excluded.amount, updated_at = CURRENT_TIMESTAMP",
                       {year, contract_id, owner_id, round_cents(*amount)});
    else
        connection.run("DELETE FROM tax_prefilled_owner_amounts "
                       "WHERE tax_year = ? AND contract_id = ? AND owner_id = ?",
                       {year, contract_id, owner_id});
    transaction.commit();
}

} // namespace core
