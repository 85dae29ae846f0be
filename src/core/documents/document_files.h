#pragma once

#include "core/documents/document.h"

#include <QString>

namespace core {

class TaskProgress;

// The two writers of a Document (core/document.h). Both write beside `path` (creating its
// folder) and move the file into place only when it is complete: when they throw, an earlier
// file at `path` is as it was and no part of the new one is left. They may run as a task off
// the interface thread (core::Task) when given its `progress`: one step per row (two for the
// PDF, which measures the rows before it paints them), TaskCancelled when it was cancelled.
// Failures are thrown as ReportExportError (core/report_export.h), naming the file and why.

// The smallest size of a table text the PDF writer may use.
inline constexpr double PDF_SMALLEST_POINT_SIZE = 8.0;

// What the PDF writer did, for whoever wants to check the page.
struct PdfRecord {
    int pages = 0;
    // The smallest font size any text was painted in, in points.
    double smallest_point_size = 0.0;
    // Totals rows painted, one per table that has one (a table wider than the page is
    // painted in bands of columns, each band with its part of the same row).
    int totals_rows = 0;
    // Bands of columns painted, all tables together.
    int bands = 0;
};

// An A4 PDF, across or upright as the document says: the issuer and its details, the title,
// the scope line, the lines, the warning, the labelled fields in a grid of two columns, the
// amount in its box, each table (its title above it) with its heading row repeated on every
// page and its totals row last in bold, then the notes and the line to sign on; a page number
// at the foot of every page unless the document asks for none. Table texts are never smaller than
// PDF_SMALLEST_POINT_SIZE: a column too narrow for its text wraps it; a table whose columns do
// not fit the page even so continues in a second band of columns (the first column repeated,
// the headings repeated) on the pages after. Amounts, rates and counts are right-aligned;
// figures, months and dates are never broken. Call report_pdf_font_family() once on the
// interface thread before writing on another thread.
PdfRecord write_document_pdf(const Document& document, const QString& path,
                             TaskProgress* progress = nullptr);

// A workbook of one sheet (the document's sheet name): the title in bold, the issuer, the
// scope line, the lines, the warning in red, the fields and the amount (label, then the
// typed value), each table with its title, the heading row (bold white on blue)
// and its totals row in bold, then the notes. Money is a number in the format
// `#,##0.00 "€"`, a rate a fraction in `0.00%`, a date a date cell in `dd/mm/yyyy`, a month
// the text "MM/YYYY", a count a whole number and a measure a number with two decimals. A
// document of one table has its rows down to the headings frozen and an auto-filter over the
// headings and rows (not the totals row). Rows are streamed to disk as they are written.
void write_document_workbook(const Document& document, const QString& path,
                             TaskProgress* progress = nullptr);

// The number formats the workbook writer gives money and dates.
inline constexpr const char* WORKBOOK_MONEY_FORMAT = "#,##0.00 \"€\"";
inline constexpr const char* WORKBOOK_DATE_FORMAT = "dd/mm/yyyy";
inline constexpr const char* WORKBOOK_RATE_FORMAT = "0.00%";

} // namespace core
