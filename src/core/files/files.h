#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace core {

// `stem` with every character other than a letter, a digit, "-" or "_" turned into "_".
QString safe_file_stem(const QString& stem);

// Ten lower-case hexadecimal digits of a random version-4 identifier, for unique copy names.
QString unique_file_suffix();

// `folder`/`file_name` when no file or folder of that name exists yet, else the first free
// name with "-2", "-3", ... before the extension ("report.pdf" -> "report-2.pdf"). A file
// the program writes never replaces an earlier one.
QString unique_file_path(const QString& folder, const QString& file_name);

// Copies `source` to `target` (which must not exist yet) and gives the copy the source's
// modification and access times. Returns an empty text on success, else the reason.
QString copy_keeping_times(const QString& source, const QString& target);

// Deletes the file a stored path names (relative to the data folder, or absolute) only when
// its real path lies inside `folder`; anything else is left alone. True when a file went.
bool delete_file_inside(const QString& stored_path, const QString& folder);

// `path` with "-{number}" put before the extension of its file name ("a/receipt.pdf", 3 ->
// "a/receipt-3.pdf"); a number below 2 leaves the path as it is.
QString numbered_file_path(const QString& path, int number);

// Creates and opens for writing the first of `path`, its "-2", "-3", ... variants that does
// not exist yet, never opening an existing file. Returns the number used (1 for `path`
// itself), or 0 when the file could not be created (the reason is in file.errorString()).
int open_new_numbered_file(QFile& file, const QString& path);

// A file written beside `target` under a temporary name in the same folder and moved over the
// target only by commit(), in one rename. Until then an earlier file at the target stays as it
// was; a replacement that is not committed (a failed or cancelled write) is deleted when the
// object goes, so nothing half written is ever left at either name. The new file takes the
// permissions of the file it replaces.
class ReplacementFile {
public:
    explicit ReplacementFile(const QString& target);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the temporary file and opens it for writing. False when it cannot be created
    // (the reason is in error_string()). A writer that opens files by name closes file() and
    // writes to temporary_path().
    bool open();
    QFile& file() { return *m_file; }
    QString temporary_path() const { return m_file->fileName(); }
    QString target() const { return m_target; }

    // Closes the temporary file and moves it over the target. False, with the temporary file
    // removed and the reason in error_string(), when the write or the move failed.
    bool commit();
    QString error_string() const { return m_error; }

private:
    void discard();

    QString m_target;
    // Remembers a failed write, which closing the file would otherwise forget.
    std::unique_ptr<QFile> m_file;
    QString m_error;
    bool m_created = false;
};

} // namespace core
