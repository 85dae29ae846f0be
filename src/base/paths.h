#pragma once

#include <QString>

#include <stdexcept>

namespace core {

// A folder that could not be created. `what()` is the message in the language of the moment
// it was thrown; `message()` says it again in the current language, so a message built
// before the interface language was known can still be shown in it.
class FolderError : public std::runtime_error {
public:
    FolderError(const QString& folder, int system_error);
    QString folder() const { return m_folder; }
    // "Unable to create the folder: {folder}", a line break and the reason: a file standing
    // where a folder is needed, or the system's own words.
    QString message() const;

private:
    QString m_folder;
    int m_system_error;
};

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
// and not an installed copy (a `bin` folder whose prefix holds the program's desktop entry, or
// a folder holding the installer's marker file), else the user's application data folder.
QString choose_data_folder(const QString& executable_folder);
// ~/.local/share/CasovelOne (or $XDG_DATA_HOME/CasovelOne); %APPDATA%\CasovelOne on Windows.
QString user_data_folder();
// The file the Windows installer leaves beside the executable it installs.
QString installed_marker_name();

// Empty when the data folder can be used; otherwise why not, for the user: it is the user's
// application data folder and HOME, or XDG_DATA_HOME when set, is not an absolute path (the
// data would land under whatever folder the program was started from).
QString data_folder_refusal();
// The second half of the above: why HOME or XDG_DATA_HOME cannot name the user's folder.
QString relative_home_refusal();

// Each returns the folder's absolute path after creating it (and its parents) if missing;
// throws FolderError when the folder cannot be created.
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
