#pragma once

#include "core/oversight/tax_owners.h"
#include "core/oversight/tax_rules.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <optional>

namespace core {

// What the landlord writes on the rental-income form for a year, beyond the figures of the
// tax year itself: which uncollected rents are taxed, which rent the tax law does not
// recognise (cash after rent had to go through a bank), which rent is exempt, the rents of
// earlier years collected in this one, and the estimate of the tax.
//
// One TaxReturn is one computation on one connection: the tax year (whole, or cut to one
// owner's share) and one month ledger over the same contracts, with the payments, legal steps
// and property periods each read once. Figures are whole cents; an owner's figures are their
// share of each contract's figure, split as the tax year splits it.

// The return of an income year is due by this day of the next year; a court document dated
// after it does not spare the year's uncollected rent.
QDate tax_return_deadline(int income_year);

// One month of a contract that still owes rent at the year's end.
struct UncollectedMonth {
    QString month_text; // "MM/YYYY"
    qint64 cents = 0;   // the rent not collected (the owner's share in an owner's return)
    // The court document that spares it from tax (the earliest step dated from the month to
    // the return's deadline); absent: taxed as if collected.
    std::optional<QDate> court_document;
    bool taxed() const { return !court_document; }
};
// "Δεν φορολογείται (δικαστικό έγγραφο της DD/MM/YYYY)" or "Φορολογείται ως εισπραχθέν: χωρίς
// δικαστικό έγγραφο", in the interface language.
QString uncollected_status_text(const UncollectedMonth& month);

struct TaxReturnRow {
    qint64 contract_id = 0;
    qint64 property_id = 0;
    qint64 rent_due_cents = 0;         // the rent of the let months (as the tax year's row)
    qint64 unrecognised_cents = 0;     // rent received in cash on or after 01/04/2026
    qint64 exempt_cents = 0;           // rent of months within the three-year exemption
    int exempt_months = 0;
    bool exemption = false;            // the lease is marked as under the exemption
    QVector<ExemptionWarning> exemption_warnings; // what the books say against it
    QVector<UncollectedMonth> uncollected;
    qint64 untaxed_uncollected_cents = 0; // uncollected with a court document
    // The rent declared as taxable income: due less the uncollected spared by a court
    // document.
    qint64 gross_cents() const { return rent_due_cents - untaxed_uncollected_cents; }
};

// A payment made in the year for a month of an earlier year: declared apart.
struct EarlierYearRent {
    qint64 contract_id = 0;
    qint64 property_id = 0;
    QString property_code;
    QString tenant;
    QString month_text;
    QDate paid_on;
    qint64 cents = 0; // the payment's amount (the owner's share in an owner's return)
};

struct TaxReturn {
    int year = 0;
    std::optional<qint64> owner_id; // absent: the whole properties
    QVector<TaxReturnRow> rows;     // in the order of the tax year's contract rows
    QVector<EarlierYearRent> earlier_years;
    TaxEstimate estimate;
};

// Builds the return of `year` for one owner, or for the whole properties when `owner_id` is
// absent (then the estimate is that of a sole owner). DbError reaches the caller.
TaxReturn build_tax_return(int year, std::optional<qint64> owner_id = std::nullopt);

// The return of the whole properties from `whole`, a year built on `connection` (its months
// as the year's ledger priced them); the contracts' marks, legal steps, periods and payments
// are read on `connection`, in the caller's read transaction when it holds one.
TaxReturn build_tax_return(Connection& connection, const TaxYear& whole);

// One owner's return cut from the whole one: every figure of a row the owner's part of the
// property's (the uncollected months each their part), by the stored shares (a property
// without any is the first owner's); rows of properties the owner has no share in are left
// out; the estimate is the owner's.
TaxReturn owner_tax_return(const TaxReturn& whole, qint64 owner_id,
                           const QHash<qint64, QVector<OwnerShare>>& stored_shares);

// The estimate of a return from its rows (the gross, the recognised, the exempt rent).
TaxEstimate estimate_of(const TaxReturn& result);

} // namespace core
