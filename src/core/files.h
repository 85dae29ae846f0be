#pragma once

#include <QString>

class QFile;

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

} // namespace core
