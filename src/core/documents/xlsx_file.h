#pragma once

#include "core/files/files.h"

#include <QString>

#include <xlsxwriter.h>

namespace core {

// A workbook written into a temporary file beside `path` and put in place only when it is
// complete (a failure or a cancel leaves any earlier file as it was). Every failure is thrown
// as a ReportExportError naming the file and why it could not be written.
class XlsxFile {
public:
    // With `stream_rows` each row goes to a temporary file as soon as the next one starts
    // instead of staying in memory; rows must then be written in order.
    XlsxFile(const QString& path, bool stream_rows);
    ~XlsxFile();
    XlsxFile(const XlsxFile&) = delete;
    XlsxFile& operator=(const XlsxFile&) = delete;

    lxw_workbook* book() const { return m_book; }
    // The one sheet of the workbook, named after `title` as a sheet name allows.
    lxw_worksheet* add_sheet(const QString& title);
    // Bold white on the program's blue, as every table heading of a workbook.
    lxw_format* add_heading_format();
    // Throws when the library refused a write.
    void check(lxw_error error) const;
    // Writes the workbook and puts it in place.
    void commit();

private:
    QString m_path;
    ReplacementFile m_output;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
};

// The file, the program's sentence in the interface language and the system's own words
// (when there are any).
QString file_failure_text(const QString& path, const QString& system_reason);

} // namespace core
