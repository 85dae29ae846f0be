#pragma once

#include "core/document.h"
#include "core/reports.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <stdexcept>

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

// The name of a report's print copy in `folder`: the safe title, "_", the local time as
// 2025-03-07_14-05-09 and ".pdf", with "-2", "-3", ... before ".pdf" when the name is taken.
// Nothing is created: the writer puts the whole copy there when it is complete, so a copy
// cut off leaves no empty file under a document's name.
QString report_print_path(const QString& folder, const QString& title, const QDateTime& when);

// The report as a document (core/document.h) in the current interface language: its title,
// the scope line, one table with the headings, the cells typed by their columns (the
// program's own words translated) and the totals row "Σύνολο" its columns' rules give (the
// cards' figures, never a figure found from a heading), in the file writers' hands.
Document report_document(const ReportState& report, const ReportScope& scope);

// The report's document written as a PDF or a workbook (core/document_files.h). Call
// report_pdf_font_family() once on the interface thread before writing a PDF on another
// thread.
QString _create_report_pdf(const ReportState& report, const ReportScope& scope, const QString& path,
                           TaskProgress* progress = nullptr);
void write_report_workbook(const ReportState& report, const ReportScope& scope, const QString& path,
                           TaskProgress* progress = nullptr);

// The font family every text of a PDF uses: the first of Arial, Calibri (Windows) and
// DejaVu Sans that registers, else "Helvetica". Needs a running QGuiApplication.
QString report_pdf_font_family();

} // namespace core
