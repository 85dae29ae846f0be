#pragma once

#include "core/oversight/reports.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <stdexcept>

class QFont;
class QPainter;
class QPdfWriter;

namespace core {

class TaskProgress;

// A report file that could not be written: a Greek sentence of the program (translated where
// shown) and the detail, the file and the system's own reason, shown as it is.
class ReportExportError : public std::runtime_error {
public:
    explicit ReportExportError(const QString& detail);
    QString sentence() const { return QString::fromUtf8(REPORT_SAVE_FAILED); }
    QString detail() const { return m_detail; }

    static constexpr const char* REPORT_SAVE_FAILED = "Δεν ήταν δυνατή η αποθήκευση:";

private:
    QString m_detail;
};

// What a report covers, as its exports name it: the period fields as typed and the labels of
// the property and tenant chosen (empty text: all of them).
struct ReportScope {
    QString from_text;
    QString to_text;
    QString property;
    QString tenant;
};

// "Περίοδος: {from} - {to} · Ακίνητο: {property} · Ενοικιαστής: {tenant}" in the current
// language, "Όλα" / "Όλοι" standing for no filter; the labels themselves are not translated.
QString report_scope_line(const ReportScope& scope);

// The report title made fit for a file name: each run of < > : " / \ | ? * becomes one "_",
// spaces, points and underscores go from both ends, and "CasovelOne_Report" stands in for
// a title with nothing left.
QString _safe_report_filename(const QString& title);

// Takes the name of a report's print copy in `folder` (created empty, so no later copy takes
// it): the safe title, "_", the local time as 2025-03-07_14-05-09 and ".pdf", with "-2",
// "-3", ... before ".pdf" when the name is taken. Throws ReportExportError when the file
// cannot be created.
QString report_print_path(const QString& folder, const QString& title, const QDateTime& when);

// Both writers below write the report in the current interface language (title, headings,
// the program's own words in the cells, the scope line and the totals label; Greek by
// default), with the scope line above the table and the totals row of report_totals_row
// under it. They write beside `path` and move the file into place only when it is
// complete (core::ReplacementFile): when they throw, an earlier file at `path` is as it was and
// no part of the new one is left anywhere. They may run as a task off the interface thread
// (core::Task) when given its `progress`: one step per row (two for the PDF, which measures
// the rows before it paints them), and TaskCancelled when the task is cancelled. Neither keeps
// a second copy of the rows; the workbook streams its rows to disk (constant-memory mode).

// Writes the report as an A4 landscape PDF at `path` (creating its folder) with the title,
// the scope line and the table, its heading row repeated on every page and the totals row,
// in bold, at its end; a row taller than a page continues on the next. Returns the path;
// throws ReportExportError. Call report_pdf_font_family() once on the interface thread
// before writing a PDF on another thread.
QString _create_report_pdf(const ReportState& report, const ReportScope& scope, const QString& path,
                           TaskProgress* progress = nullptr);

// Writes the report as a workbook with the one sheet "Αναφορά" ("Report" in English): the
// scope line in row 1, bold white headings on blue in row 2, amounts and rates as numbers,
// the bold totals row after the last row, widths fitted to the texts, the rows down to the
// headings frozen and an auto-filter over the headings and the report's rows. Throws
// ReportExportError when the file cannot be written (for instance while another program
// holds it open, or a text is over the workbook's 32,767-character limit for a cell).
void write_report_workbook(const ReportState& report, const ReportScope& scope, const QString& path,
                           TaskProgress* progress = nullptr);

// Paints `table` (its columns and rows, each cell shown as report_cell_text shows it under its
// heading) as the report PDF paints its table: centred, the heading row repeated on every
// page, from the height `top` in the writer's device units, turning pages as needed. One
// progress step per row, twice. Returns the height where the table ends on the last page.
double paint_report_table(QPainter& painter, QPdfWriter& writer, const QFont& font,
                          const ReportState& table, double top, TaskProgress* progress = nullptr);

// The font family every text of a report PDF uses: the first of Arial, Calibri (Windows) and
// DejaVu Sans that registers, else "Helvetica". Needs a running QGuiApplication.
QString report_pdf_font_family();

// A document of one table between lines of text, for exports of their own layout (the tenant
// statement). Everything arrives in the language it is to be written in. A cell is a text, or
// a double for an amount: a number in the workbook, "1.234,50 €" in the PDF.
struct TableDocument {
    QString title;
    QString sheet_name;
    QStringList lines_before;
    QStringList columns;
    QVector<QVariantList> rows;
    QStringList lines_after;
    // The page number at the foot of every PDF page, "%1" standing for the number.
    QString page_text = QStringLiteral("%1");
};

// Writes the document as an A4 landscape PDF at `path` (creating its folder): the title, the
// lines before, the table with its heading row repeated on every page, the lines after and
// a page number at the foot of each page. Written beside `path` and moved into place when
// complete, as the report PDF is; `progress` as there. Returns the path; throws
// ReportExportError.
QString write_table_document_pdf(const TableDocument& document, const QString& path,
                                 TaskProgress* progress = nullptr);

// Writes the document as a workbook of the one sheet `sheet_name`: the title in bold, the
// lines before, the heading row (bold white on blue, frozen), the rows (amounts as numbers
// with two decimals) and the lines after in bold. Constant-memory mode, written beside
// `path` and moved into place as the report workbook is. Throws ReportExportError.
void write_table_document_workbook(const TableDocument& document, const QString& path,
                                   TaskProgress* progress = nullptr);

// Takes a new file in `folder` (created when missing) for an export: the safe title, "_", the
// local time as 2025-03-07_14-05-09, "." and `extension`, with "-2", "-3", ... before the
// extension when the name is taken. The file is created empty so no later export takes it.
// Throws ReportExportError when it cannot be created.
QString reserve_report_file(const QString& folder, const QString& title, const QDateTime& when,
                            const QString& extension);

} // namespace core
