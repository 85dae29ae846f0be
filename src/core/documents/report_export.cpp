/*
 * Turns a report and its chosen scope into one Document, which is then handed to either the PDF
 * writer or the workbook writer, so both formats carry the same texts, column rules and rows.
 * Translation into the current language happens while that Document is built. The remaining
 * functions supply what an export needs around it: a name that can be used for a file, a dated
 * path for the print copy, and the font family for PDF text, looked up once per process.
 */
#include "core/documents/report_export.h"

#include "core/platform/platform.h"

#include "core/documents/document_files.h"
#include "core/files/files.h"
#include "base/i18n.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QRegularExpression>

namespace core {

// what() carries the untranslated sentence, a newline and the detail as UTF-8. The detail is also
// stored apart, so that a caller can translate the sentence and leave the detail as it came.
ReportExportError::ReportExportError(const QString& detail)
    : std::runtime_error(
          (QString::fromUtf8(REPORT_SAVE_FAILED) + QStringLiteral("\n") + detail).toStdString()),
      m_detail(detail) {
}

QString _safe_report_filename(const QString& title) {
    static const QRegularExpression forbidden(QStringLiteral("[<>:\"/\\\\|?*]+"));
    QString name = title;
    name.replace(forbidden, QStringLiteral("_"));
    const auto strip = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char('_');
    };
    // Trimming follows the replacement, so underscores just put in at either end go too: "/Rent:
    // 2024?" becomes "_Rent_ 2024_" and then "Rent_ 2024". A title made up of stripped characters
    // ends with first equal to last, which gives an empty name and the fallback below.
    qsizetype first = 0;
    qsizetype last = name.size();
    while (first < last && strip(name.at(first)))
        ++first;
    while (last > first && strip(name.at(last - 1)))
        --last;
    name = name.mid(first, last - first);
    return name.isEmpty() ? QStringLiteral("CasovelOne_Report") : name;
}

QString report_print_path(const QString& folder, const QString& title, const QDateTime& when) {
    const QString name = _safe_report_filename(title) + QStringLiteral("_") +
                         when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
                         QStringLiteral(".pdf");
    return unique_file_path(folder, name);
}

QString report_pdf_font_family() {
    // The lambda runs on the first call and its result is kept, the "Helvetica" fallback included,
    // so fonts are not registered again for each export.
    static const QString family = [] {
        for (const QString& path : document_font_files()) {
            if (!QFileInfo::exists(path))
                continue;
            const int id = QFontDatabase::addApplicationFont(path);
            if (id < 0)
                continue;
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            // A file that registers but names no family is passed over and the next candidate is
            // tried.
            if (!families.isEmpty())
                return families.first();
        }
        return QStringLiteral("Helvetica");
    }();
    return family;
}

QString report_scope_line(const ReportScope& scope) {
    const QString property =
        scope.property.isEmpty() ? tr_text(QStringLiteral("Όλα")) : scope.property;
    const QString tenant = scope.tenant.isEmpty() ? tr_text(QStringLiteral("Όλοι")) : scope.tenant;
    return tr_text(QStringLiteral("Περίοδος:")) + QLatin1Char(' ') + scope.from_text +
           QStringLiteral(" - ") + scope.to_text + QStringLiteral(" · ") +
           tr_text(QStringLiteral("Ακίνητο:")) + QLatin1Char(' ') + property +
           QStringLiteral(" · ") + tr_text(QStringLiteral("Ενοικιαστής:")) + QLatin1Char(' ') +
           tenant;
}

Document report_document(const ReportState& report, const ReportScope& scope) {
    Document document;
    document.title = tr_text(report.title);
    document.sheet_name = tr_text(QStringLiteral("Αναφορά"));
    document.scope = report_scope_line(scope);
    document.page_text = tr_text(QStringLiteral("Σελίδα %1"));
    DocumentTable table;
    table.totals_label = tr_text(QString::fromUtf8(REPORT_TOTAL_LABEL));
    for (int c = 0; c < report.columns.size(); ++c) {
        // value(c) gives a default rule when there are fewer rules than headings, where an index
        // would be out of range.
        const ReportColumn rule = report.rules.value(c);
        table.columns.append({tr_text(report.columns[c]), rule.kind, rule.total, rule.given});
    }
    table.rows.reserve(report.rows.size());
    for (const QVariantList& values : report.rows) {
        DocumentRow row;
        row.reserve(table.columns.size());
        // The headings set the width of each row: missing values arrive as invalid variants, and
        // values past the last heading are dropped.
        for (int c = 0; c < table.columns.size(); ++c) {
            const ReportColumn rule = report.rules.value(c);
            Cell cell = report_cell(rule, values.value(c));
            // Translation is limited to text cells in columns marked as the program's own words;
            // text in other columns is passed on unchanged.
            if (rule.program_words && cell.kind() == ColumnKind::Text)
                cell = Cell::text(tr_text(cell.text_value()));
            row.append(cell);
        }
        table.rows.append(std::move(row));
    }
    document.tables.append(std::move(table));
    return document;
}

QString _create_report_pdf(const ReportState& report, const ReportScope& scope, const QString& path,
                           TaskProgress* progress) {
    write_document_pdf(report_document(report, scope), path, progress);
    return path;
}

void write_report_workbook(const ReportState& report, const ReportScope& scope, const QString& path,
                           TaskProgress* progress) {
    write_document_workbook(report_document(report, scope), path, progress);
}

} // namespace core
