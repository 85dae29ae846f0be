#include "core/documents/xlsx_file.h"

#include "base/i18n.h"
#include "core/documents/report_export.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace core {
namespace {

// The file, then why it could not be written: the program's words for what the workbook
// library refused, in the interface language, with the system's own words for a failed file
// operation (`system_error`, an errno value, 0 when there is none).
QString error_text(lxw_error error, const QString& path, int system_error = 0) {
    QString reason;
    switch (error) {
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        reason = tr_text("Ένα κελί έχει περισσότερους από 32.767 χαρακτήρες, όσους χωρά ένα "
                         "κελί του Excel.");
        break;
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        reason = tr_text("Δεν υπήρχε αρκετή μνήμη.");
        break;
    default:
        reason = tr_text("Το αρχείο δεν μπόρεσε να γραφτεί.");
        if (system_error != 0)
            reason += QStringLiteral("\n") + QString::fromLocal8Bit(std::strerror(system_error));
        break;
    }
    return QDir::toNativeSeparators(path) + QStringLiteral("\n") + reason;
}

} // namespace

QString file_failure_text(const QString& path, const QString& system_reason) {
    return QDir::toNativeSeparators(path) + QStringLiteral("\n") +
           tr_text("Το αρχείο δεν μπόρεσε να γραφτεί.") +
           (system_reason.isEmpty() ? QString() : QStringLiteral("\n") + system_reason);
}

XlsxFile::XlsxFile(const QString& path, bool stream_rows) : m_path(path), m_output(path) {
    if (!m_output.open())
        throw ReportExportError(file_failure_text(path, m_output.error_string()));
    // The library writes the file by its name.
    m_output.file().close();
    const QByteArray file = QDir::toNativeSeparators(m_output.temporary_path()).toUtf8();
    lxw_workbook_options options{};
    options.constant_memory = stream_rows ? LXW_TRUE : LXW_FALSE;
    m_book = workbook_new_opt(file.constData(), &options);
    if (!m_book)
        throw ReportExportError(error_text(LXW_ERROR_CREATING_XLSX_FILE, path));
}

XlsxFile::~XlsxFile() {
    if (!m_book)
        return;
    // Freeing leaves the sheet's temporary file of rows open; it goes with its stream.
    if (m_sheet && m_sheet->optimize_tmpfile) {
        std::fclose(m_sheet->optimize_tmpfile);
        m_sheet->optimize_tmpfile = nullptr;
        m_sheet->file = nullptr;
    }
    lxw_workbook_free(m_book);
}

lxw_worksheet* XlsxFile::add_sheet(const QString& title) {
    // A sheet name holds at most 31 characters and none of []:*?/\ .
    QString name = title;
    for (QChar& c : name)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char('_');
    m_sheet = workbook_add_worksheet(m_book, name.left(31).trimmed().toUtf8().constData());
    if (!m_sheet)
        throw ReportExportError(error_text(LXW_ERROR_CREATING_XLSX_FILE, m_path));
    return m_sheet;
}

lxw_format* XlsxFile::add_heading_format() {
    lxw_format* heading = workbook_add_format(m_book);
    format_set_bold(heading);
    format_set_font_color(heading, 0xFFFFFF);
    format_set_pattern(heading, LXW_PATTERN_SOLID);
    format_set_bg_color(heading, 0x2563EB);
    return heading;
}

void XlsxFile::check(lxw_error error) const {
    if (error != LXW_NO_ERROR)
        throw ReportExportError(error_text(error, m_path));
}

void XlsxFile::commit() {
    // The library does not look at the outcome of writing the rows to their temporary file
    // (a full disk would give a workbook with rows missing).
    if (FILE* rows = m_sheet ? m_sheet->optimize_tmpfile : nullptr;
        rows && (std::fflush(rows) != 0 || std::ferror(rows)))
        throw ReportExportError(
            file_failure_text(m_path, QString::fromLocal8Bit(std::strerror(errno))));
    lxw_workbook* closing = m_book;
    m_book = nullptr;
    errno = 0;
    const lxw_error closed = workbook_close(closing);
    // The workbook is written to its file only now; the system says why that failed.
    const int system_error = errno;
    if (closed != LXW_NO_ERROR)
        throw ReportExportError(error_text(closed, m_path, system_error));
    if (!m_output.commit())
        throw ReportExportError(file_failure_text(m_path, m_output.error_string()));
}

} // namespace core
