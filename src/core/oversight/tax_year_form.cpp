/*
 * Assembles one tax year's figures for a single owner or for the whole properties, and derives the
 * lines of uncollected rent from them. The year is built first and its return computed from that
 * same year, then both are cut to an owner in memory, so both scopes start from identical figures.
 * The public builder wraps this in a read snapshot and a cache of kept results. Lookups by
 * contract go through an index of row positions, which is filled last, once the return's rows are
 * final.
 */
#include "core/oversight/tax_year_form.h"

#include "core/oversight/kept_figures.h"
#include "database/db.h"

#include <QSet>

namespace core {

const TaxReturnRow* TaxYearForm::return_row(qint64 contract_id) const {
    const auto found = return_index.constFind(contract_id);
    // The pointer leads into tax.rows, so it holds only while this form lives and those rows stay
    // unchanged.
    return found == return_index.constEnd() ? nullptr : &tax.rows.at(*found);
}

const Owner* TaxYearForm::owner() const {
    if (!owner_id)
        return nullptr;
    for (const Owner& owner : owners)
        if (owner.id == *owner_id)
            return &owner;
    return nullptr;
}

qint64 taxable_rent_cents(const TaxReturnRow& row) {
    // Never negative: 50000 cents gross with 60000 exempt gives 0, not -10000.
    return std::max<qint64>(row.gross_cents() - row.exempt_cents, 0);
}

namespace {

// The form computed afresh, every read on `connection` in the read transaction its caller holds.
TaxYearForm compute_tax_year_form(Connection& connection, int year,
                                  std::optional<qint64> owner_id) {
    TaxYearForm form;
    form.owner_id = owner_id;
    const TaxYear whole = build_tax_year(connection, year);
    const TaxReturn whole_return = build_tax_return(connection, whole);
    form.owners = get_owners(connection);
    OwnerShareContext context;
    context.shares = get_all_property_shares(connection);

    // The owners concerned: the chosen one, or each one holding a share in a property of the
    // year.
    QVector<Owner> concerned;
    if (owner_id) {
        for (const Owner& owner : std::as_const(form.owners))
            if (owner.id == *owner_id)
                concerned.append(owner);
        // The stored amounts are reals and become cents here; they must be in the context before
        // owner_tax_year reads it.
        Statement rows(connection, "SELECT contract_id, amount FROM tax_prefilled_owner_amounts "
                                   "WHERE tax_year = ? AND owner_id = ?");
        rows.bind(1, year).bind(2, *owner_id);
        while (rows.step())
            context.prefilled_cents.insert(rows.integer(0), to_cents(rows.real(1)));
        form.year = owner_tax_year(whole, *owner_id, context);
        form.tax = owner_tax_return(whole_return, *owner_id, context.shares);
    } else {
        QSet<qint64> holding;
        for (const TaxYearExpenses& property : whole.properties)
            for (const OwnerShare& share :
                 shares_or_first_owner(context.shares.value(property.property_id)))
                holding.insert(share.owner_id);
        // Walking the owners rather than the set keeps their order, since a QSet has none.
        for (const Owner& owner : std::as_const(form.owners))
            if (holding.contains(owner.id))
                concerned.append(owner);
        form.year = whole;
        form.tax = whole_return;
    }
    // For a chosen owner form.tax is already cut and is used as it is. An id that matches no owner
    // leaves this list empty.
    for (const Owner& owner : std::as_const(concerned))
        form.owner_returns.append(
            {owner,
             owner_id ? form.tax : owner_tax_return(whole_return, owner.id, context.shares)});
    for (int i = 0; i < form.tax.rows.size(); ++i)
        form.return_index.insert(form.tax.rows[i].contract_id, i);
    return form;
}

} // namespace

TaxYearForm build_tax_year_form(Connection& connection, int year, std::optional<qint64> owner_id) {
    const ReadSnapshot snapshot(connection); // one state of the database for everything
    // Nothing of the form follows the day or the language: its texts are made when shown.
    const QString what = owner_id ? QStringLiteral("tax year %1 owner %2").arg(year).arg(*owner_id)
                                  : QStringLiteral("tax year %1 all").arg(year);
    // The key must name whatever changes the result, here year and owner: "tax year 2025 owner 3"
    // and "tax year 2025 all" are kept apart.
    return kept_figures<TaxYearForm>(connection, what, [&](Connection& reading) {
        return compute_tax_year_form(reading, year, owner_id);
    });
}

TaxYearForm build_tax_year_form(int year, std::optional<qint64> owner_id) {
    Connection connection = get_connection();
    return build_tax_year_form(connection, year, owner_id);
}

QVector<E411Line> e411_lines(const TaxYearForm& form) {
    // Holds pointers into form.year.rows, valid because the form is not changed during the call.
    QHash<qint64, const TaxYearRow*> rows;
    for (const TaxYearRow& row : form.year.rows)
        if (row.is_contract())
            rows.insert(row.contract_id, &row);
    QVector<E411Line> lines;
    for (const OwnerReturn& owned : form.owner_returns) {
        for (const TaxReturnRow& tax : owned.tax.rows) {
            if (tax.untaxed_uncollected_cents <= 0)
                continue;
            // The amount comes from the owner's return, the tenant and property texts from the
            // year's row; a return row without such a contract row gives no line.
            const TaxYearRow* row = rows.value(tax.contract_id);
            if (!row)
                continue;
            E411Line line;
            line.owner_name = owned.owner.name;
            line.owner_tax_number = owned.owner.tax_number;
            line.tenant = row->tenant;
            line.tenant_tax_number = row->tenant_tax_number;
            line.property_code = row->property_code;
            line.property_address = row->property_address;
            line.year = form.year.year;
            line.cents = tax.untaxed_uncollected_cents;
            // An invalid date means none found yet, so the first document is taken and then only
            // earlier ones: 10 September followed by 3 June leaves 3 June.
            for (const UncollectedMonth& month : tax.uncollected)
                if (month.court_document &&
                    (!line.court_document.isValid() || *month.court_document < line.court_document))
                    line.court_document = *month.court_document;
            lines.append(line);
        }
    }
    return lines;
}

} // namespace core
