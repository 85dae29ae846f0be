#pragma once

#include <QString>

namespace core {

// The desktop identifier of the program: the name of its desktop entry, icon and AppStream
// metainfo when it is installed.
QString application_id();

// The data folder. A portable copy keeps its data beside the executable; an installed copy,
// or one whose folder cannot be written, keeps it in the user's application data folder
// (~/.local/share/CasovelOne). The choice is made once per run. Tests and benchmarks point
// it at a temporary folder with set_app_root() before touching the data store.
QString get_app_root();
void set_app_root(const QString& folder);

// The data folder for an executable in `executable_folder`: that folder when it is writable
// and not an installed copy (a `bin` folder whose prefix holds the program's desktop entry),
// else the user's application data folder.
QString choose_data_folder(const QString& executable_folder);
QString user_data_folder();

// Each returns the folder's absolute path after creating it (and its parents) if missing;
// throws std::runtime_error when the folder cannot be created.
QString get_casovelone_folder();
QString get_reports_folder();
QString get_backups_folder();
QString get_receipts_folder();
QString ensure_user_folders();

// "Unable to create the folder: {folder}" in the current language.
QString folder_failure_text(const QString& folder);

// A folder directly under the data folder, created if missing.
QString data_subfolder(const QString& name);

// A stored file path: relative paths are taken against the data folder, absolute ones as
// they are.
QString resolve_data_path(const QString& stored);

// True when `path` lies strictly inside `folder` once both are made absolute.
bool is_inside_folder(const QString& path, const QString& folder);

} // namespace core
