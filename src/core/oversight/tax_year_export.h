#pragma once

#include "core/oversight/reports.h"
#include "core/oversight/tax_year.h"
#include "core/oversight/tax_year_form.h"
#include "core/documents/document.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace core {

// The columns of the tax year's table, as the page shows them and the exports write them.
enum TaxYearColumn {
    TaxCode,
    TaxAddress,
    TaxCategoryColumn,
    TaxArea,
    TaxRegistry,
    TaxTenant,
    TaxTenantNumber,
    TaxFrom,
    TaxTo,
    TaxMonths,
    TaxMonthlyRent,
    TaxRentDue,
    TaxDuty,
    TaxReceived,
    TaxUncollected,
    TaxPrefilled,
    TaxDifference,
    // What matches a row to the pre-filled form, and the return's figures of a contract row.
    TaxFloor,
    TaxSupplyNumber,
    TaxKaek,
    TaxShare, // the owner's co-ownership percentage; an owner's year only
    TaxDeclaration,
    TaxExemptMonths,
    TaxExemptRent,
    TaxUnrecognised,
    TaxUntaxedUncollected,
    TaxTaxable,
    TaxColumnCount
};

// The Greek headings of the page's columns (program texts, translated where shown).
QStringList tax_year_headings();
// The page's columns of the expenses table: property code, address, expenses by category,
// expenses, received and cash result.
QStringList tax_year_expense_headings();

// The typed value of a row's cell: amounts in cents, the area a measure, the months a count,
// the dates as dates, program words (the category, "ΚΕΝΟ") in the interface language, the
// landlord's texts as stored; the monthly rent is the rent in force in the first let month;
// an empty cell where the row has nothing.
// The return's columns take their figures from `tax`, the contract row's return figures (empty
// cells without them). A span not let names its kind in the tenant's column ("ΚΕΝΟ",
// "Ιδιοχρησιμοποίηση", "Δωρεάν παραχώρηση") and a free concession its beneficiary's tax
// number in the tax number's.
Cell tax_year_typed_cell(const TaxYearRow& row, int column, const TaxReturnRow* tax = nullptr);
// The page's text of a cell: amounts in the money form, the monthly rent "650,00 € → 669,50 €"
// when it changed in the year.
QString tax_year_cell_text(const TaxYearRow& row, int column, const TaxReturnRow* tax = nullptr);

// A property's expenses by category in the interface language: "Επισκευές: 120,00 €; ...".
QString tax_year_category_list(const TaxYearExpenses& expenses);

// The year as a document in the interface language: the title with the year, the owner's name
// and tax number, a warning for contracts with an unreadable date, the contract table (the
// monthly rent as two columns, from and to) with its totals row "Σύνολο έτους" (the cards'
// totals: rent due, duty, received, uncollected, and the pre-filled amounts typed), and the
// expenses table, one column per expense category found in the year, with its own totals
// row "Σύνολο" (the expenses card's figure, the received and the cash results added), then the note
// that the cash result is not taxable income.
Document tax_year_document(const TaxYear& year, const QString& owner_name,
                           const QString& owner_tax_number);

// The warning line for contracts with an unreadable date; empty when there are none.
QString tax_year_warning(const TaxYear& year);

// The file name the exports suggest, the title in the interface language made safe:
// "Φορολογικό έτος 2025.xlsx".
QString tax_year_file_name(int year, const QString& extension);

// The form's year as a document in the interface language: the title with the year (and the
// owner's name in an owner's year), the owner's name and tax number, the warnings (unreadable
// dates, what the books say against an exemption), the contract table with every column of
// the page (the co-ownership percentage in an owner's year only) and its totals row "Σύνολο
// έτους" (the cards' figures; the return's amounts added up), the uncollected months with
// their status, the rents of earlier years collected in the year, the estimate of each owner
// concerned, and the expenses with the cash result.
Document tax_year_form_document(const TaxYearForm& form);

// The lines of form Ε411 as a document: owner, tenant's tax number and name, property address,
// year and the amount of the uncollected rent with a court document.
Document e411_document(const TaxYearForm& form);

// The suggested file names (without extension) of the two: "Φορολογικό έτος 2025", with the
// owner's name in an owner's year ("Φορολογικό έτος 2025 Νίκος Συνιδιοκτήτης"); "Ε411 2025".
QString tax_year_form_file_stem(const TaxYearForm& form);
QString e411_file_stem(const TaxYearForm& form);

// Each exemption warning of the form's rows as one sentence in the interface language, naming
// the contract's property and tenant.
QStringList tax_year_exemption_warnings(const TaxYearForm& form);
// The kind of a span not let in the interface language ("ΚΕΝΟ", "Ιδιοχρησιμοποίηση", ...).
QString tax_year_kind_text(TaxYearRow::Kind kind);

} // namespace core
