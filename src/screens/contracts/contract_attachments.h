#pragma once

#include <QString>

namespace ui {

// Name of the folder, under the data folder, that holds the copies of contract documents.
inline constexpr const char* CONTRACT_FILES_FOLDER = "contracts_files";

// Absolute path of the attachment folder (not created here).
QString contract_files_folder();

// The last component of a path, "/" and "\\" both counting as separators.
QString attachment_file_name(const QString& path);

// The source file name without its extension, every character that is not a letter or
// digit of any script, "-" or "_" turned into "_"; an empty result becomes "contract".
QString attachment_safe_stem(const QString& source_path);

// Copies `source_path` (contents and timestamps) into the attachment folder under
// "<safe stem>_<10 hex digits><extension in lower case>" and returns the stored path,
// relative to the data folder. Empty in, empty out. Throws std::runtime_error with the
// system's message when the copy fails (for example a source that no longer exists).
QString create_attachment_copy(const QString& source_path);

// A stored path made absolute: empty stays empty, absolute stays as it is, relative is
// taken against the data folder.
QString get_absolute_attachment_path(const QString& saved_path);

// Deletes the stored file only when it is an existing regular file lying inside the
// attachment folder; anything else (a path outside it, a missing file, a failure) is left
// alone without a word.
void delete_attachment_file(const QString& saved_path);

} // namespace ui
