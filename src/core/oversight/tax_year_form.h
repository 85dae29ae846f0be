#pragma once

#include "core/oversight/tax_owners.h"
#include "core/oversight/tax_return.h"
#include "core/oversight/tax_year.h"
#include "database/owners.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <optional>

namespace core {

// The tax year as the landlord copies it onto the rental-income form: the year's rows (whole
// properties, or one owner's share of them), each contract row beside its return figures
// (rent not recognised, exempt, uncollected by legal status, taxable), the rents of earlier
// years collected in it, and the estimate of the tax of each owner concerned.
//
// One TaxYearForm is one computation over one state of the database: the year, its return,
// the owners and their shares are read on one connection inside one read transaction, and
// the months are priced once, by the year's ledger; an owner's figures are cut from the
// whole ones in memory, so the owners' parts of one figure add up to the whole to the cent.

struct OwnerReturn {
    Owner owner;
    TaxReturn tax; // cut to the owner's share
};

struct TaxYearForm {
    std::optional<qint64> owner_id; // absent: the whole properties ("Όλοι")
    QVector<Owner> owners;          // every owner, the first owner first
    TaxYear year;                   // whole, or cut to the owner's share
    TaxReturn tax;                  // of the same scope: the whole properties' is a sole owner's
    // The owner's own return, or for the whole properties that of each owner holding a share
    // in a property of the year, in the owners' order.
    QVector<OwnerReturn> owner_returns;

    // The return figures of a contract row; none for a row that is not a contract's.
    const TaxReturnRow* return_row(qint64 contract_id) const;
    // The chosen owner, else none.
    const Owner* owner() const;

    QHash<qint64, int> return_index; // contract id to its place in tax.rows
};

// Builds the form of `year` for one owner, or for the whole properties; DbError reaches the
// caller. The form is kept between openings (core/oversight/kept_figures.h) while the file is
// unchanged, and computed afresh once anything was written to it.
TaxYearForm build_tax_year_form(int year, std::optional<qint64> owner_id);
// The same on `connection`, in one read transaction of its own unless the connection is in one.
TaxYearForm build_tax_year_form(Connection& connection, int year, std::optional<qint64> owner_id);

// The rent of a contract row declared taxable: the rent due less the uncollected rent spared by
// a court document and less the exempt rent (before the automatic 5 % deduction, which is
// taken of the owner's year).
qint64 taxable_rent_cents(const TaxReturnRow& row);

// One line of form Ε411, the uncollected rent of a contract spared from tax by a court
// document: which owner files it, against which tenant, for which property and year.
struct E411Line {
    QString owner_name;
    QString owner_tax_number;
    QString tenant;
    QString tenant_tax_number;
    QString property_code;
    QString property_address;
    int year = 0;
    qint64 cents = 0;     // the owner's share of the uncollected rent with a document
    QDate court_document; // the earliest document of those months
};
// The lines of the form's owners (the chosen one, or each owner holding a share), by owner,
// then property code.
QVector<E411Line> e411_lines(const TaxYearForm& form);

} // namespace core
