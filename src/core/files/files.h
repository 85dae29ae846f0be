#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace core {

// `stem` with every character other than a letter, a digit, "-" or "_" turned into "_".
QString safe_file_stem(const QString& stem);

// The bounds of a stored file's name, as common file systems bound them: bytes (UTF-8) of
// one file or folder name, of a whole path relative to the data folder, and folders deep.
inline constexpr int MAX_NAME_BYTES = 255;
inline constexpr int MAX_PATH_BYTES = 4096;
inline constexpr int MAX_PATH_DEPTH = 32;

// The one rule for a name the program stores and restores (one file or folder name, no
// separator): every common file system keeps it as itself. Not empty, "." or "..", at most
// MAX_NAME_BYTES, no control character, none of \ / : * ? " < > |, no trailing dot or
// space, no half of a surrogate pair and no device name of Windows ("CON", "nul.txt").
// Names that differ only in case are one file on Windows and macOS: whoever keeps a set of
// names compares them case-folded.
bool is_safe_stored_name(const QString& name);

// `name` made to follow the rule above: each character the rule refuses becomes "_", a
// device name gets "_" in front, a long name is cut keeping its extension. A name that
// already follows it is returned as it is.
QString safe_stored_name(const QString& name);

// The name under which the program stores its copy of a chosen file called `file_name`
// (a path's last part is taken): `prefix` and "_" when given, the safe stem (safe_file_stem,
// `fallback_stem` when it comes out empty), "_", `unique` and the extension in lower case
// when it is one of up to 16 letters and digits ("Scan.PDF" -> ".pdf"; "lease.2024:final"
// keeps no extension of that kind, so its stem is "lease_2024_final"). The result always
// follows is_safe_stored_name, with room left for a "-2", "-3", ... a restore may add.
QString stored_copy_name(const QString& file_name, const QString& prefix,
                         const QString& fallback_stem, const QString& unique);
// The safe stem stored_copy_name uses.
QString stored_copy_stem(const QString& file_name, const QString& fallback_stem);

// A stored file path with "/" separators, on every platform.
QString stored_path(const QString& folder, const QString& name);

// Forces the file's bytes, or the folder's list of names (a rename into it), to the disk, so
// that a power cut leaves the earlier file or the whole new one. False when it failed.
bool sync_file(const QString& path);
bool sync_folder(const QString& folder);

// Files the program is writing and would leave behind if it were cut off (a kill, a crash,
// a power cut): an unfinished ".part" copy, or an empty file that reserves a name for an
// export. Each is noted in the data folder while it is in the making and removed at the
// next start if it is still noted then: an unfinished copy always, a reserved name only
// while it is still empty.
enum class PendingFile { Unfinished, Reserved };
void note_pending_file(const QString& path, PendingFile kind);
void forget_pending_file(const QString& path, PendingFile kind);
// At start-up: removes what noted files were left, and the hidden ".part" copies of
// ReplacementFile left in the data folder and its "Reports" and "Receipts" folders. Returns
// how many files went.
int remove_left_files();

// Tenants' personal data is the user's alone. From this call on, every file and folder the
// program creates (the database and SQLite's journal, backups, safety copies, restored and
// attached files, exports, libzip's files) is readable and writable by its user only
// (folders 0700, files 0600 on Linux; on Windows the user's profile already keeps them).
void create_files_for_owner_only();
// Takes from group and others every right on the program's own files in the data folder
// `folder`: the folder itself, its Reports, Backups, Receipts, contracts_files and
// properties_files with everything in them, and the database files; links are left as they
// are. Returns how many files and folders others could reach before.
int restrict_data_folder_to_owner(const QString& folder);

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
// The same for a file that only reserves its name for a document written later over it
// (through ReplacementFile): noted as PendingFile::Reserved, so that an export cut off
// leaves no empty document behind after the next start.
int open_reserved_numbered_file(QFile& file, const QString& path);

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
