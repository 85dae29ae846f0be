#pragma once

#include <QString>

#include <stdexcept>

namespace core {

// A backup or restore that could not be done; the text says why, for the user.
class BackupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromStdString(what()); }
};

// Copies the database file into `folder` ("Backups" when empty; a leading "~" is the home
// folder) as CasovelOne_backup_YYYYMMDD_HHMMSS.db, then records `last_backup`.
// Returns the new file's path.
QString create_backup(const QString& folder = QString());

// Checks that `source` is a sound database of this program, keeps a safety copy of the
// current database in "Backups" and copies `source` over it. Returns the safety copy's
// path (empty when there was no database to copy). Nothing is changed when the source is
// refused.
QString restore_backup(const QString& source);

// Empty when `path` is a readable SQLite database that passes an integrity check and holds
// this program's tables; otherwise the reason it is not.
QString check_backup_file(const QString& path);

} // namespace core
