#pragma once

#include "core/oversight/reports.h"
#include "core/oversight/tax_year.h"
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
Cell tax_year_typed_cell(const TaxYearRow& row, int column);
// The page's text of a cell: amounts in the money form, the monthly rent "650,00 € → 669,50 €"
// when it changed in the year.
QString tax_year_cell_text(const TaxYearRow& row, int column);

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

} // namespace core
