#pragma once

#include "core/oversight/reports.h"
#include "core/oversight/tax_year.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace core {

class TaskProgress;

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

// The Greek headings of the columns (program texts, translated where shown).
QStringList tax_year_headings();
// The columns of the expenses table: property code, address, expenses by category, expenses,
// received and cash result.
QStringList tax_year_expense_headings();

// A cell of a row in the interface language: amounts as doubles of euros (the monthly rent as
// "650,00 € → 669,50 €" text when it changed), months as a number, dates as DD/MM/YYYY,
// program words (the category, "ΚΕΝΟ") translated, the landlord's texts as stored; an invalid
// QVariant for an empty cell.
QVariant tax_year_cell(const TaxYearRow& row, int column);
// The shown text of a cell: amounts in the money form.
QString tax_year_cell_text(const TaxYearRow& row, int column);

// The year as a document in the interface language: the title with the year, the owner's name
// and tax number, a warning line for contracts with an unreadable date, the contract table
// with its totals row last (each total the sum of the rows' cents) and the expenses table
// with its own totals row. Cells hold amounts as numbers.
struct TaxYearDocument {
    QString title;
    QString owner_line;
    QString warning; // empty when every contract could be read
    ReportState contracts;
    QString expenses_title;
    ReportState expenses;
    QString note;
};
TaxYearDocument tax_year_document(const TaxYear& year, const QString& owner_name,
                                  const QString& owner_tax_number);

// The warning line for contracts with an unreadable date; empty when there are none.
QString tax_year_warning(const TaxYear& year);

// The file name the exports suggest, the title in the interface language made safe:
// "Φορολογικό έτος 2025.xlsx".
QString tax_year_file_name(int year, const QString& extension);

// Writes the document as a workbook of one sheet: title, owner line, warning, the contract
// table with bold headings, amounts as numbers and the totals row, then the expenses table.
// Written beside `path` and moved into place when complete. Throws ReportExportError;
// TaskCancelled when `progress` is cancelled.
void write_tax_year_workbook(const TaxYearDocument& document, const QString& path,
                             TaskProgress* progress = nullptr);

// Writes the document as an A4 landscape PDF (the report PDF's table painting) in the same
// way. Call report_pdf_font_family() once on the interface thread first.
void write_tax_year_pdf(const TaxYearDocument& document, const QString& path,
                        TaskProgress* progress = nullptr);

} // namespace core
