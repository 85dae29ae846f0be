#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace core {

// A backup or restore that could not be done; the text says why, for the user.
class BackupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromStdString(what()); }
};

// Copies the database file into `folder` ("Backups" when empty; a leading "~" is the home
// folder) as CasovelOne_backup_YYYYMMDD_HHMMSS.db ("-2", "-3", ... when that name is taken),
// then records `last_backup`. The copy is one consistent snapshot taken with SQLite's online
// backup, written under a ".part" name until complete. Returns the new file's path.
QString create_backup(const QString& folder = QString());

// Restores `source` over the database. The chosen file is only read: a copy of it is
// cleared of every trigger, view and index this program does not create, brought up to date
// as at start-up, and must hold every table and column this program reads; otherwise the
// restore is refused ("The file does not hold CasovelOne data.", the path and the first line
// of the reason) and nothing changes. A copy that cannot be written (a full disk, a read-only
// folder) is reported as that, never as a fault of the file. Then a safety copy of the current
// database goes into "Backups" (CasovelOne_before_restore_YYYYMMDD_HHMMSS.db, never over an
// earlier one), and the checked copy replaces the database's contents in one transaction: on
// any failure the current database stays exactly as it was, and the message says that the
// restore was not made. Returns the safety copy's path (empty when there was no database to
// copy); `removed_objects`, when given, receives what was cleared ("trigger wipe", "view
// v"). Texts are in the current language.
QString restore_backup(const QString& source, QStringList* removed_objects = nullptr);

// Empty when `path` could be restored; otherwise the refusal text of restore_backup.
QString check_backup_file(const QString& path);

// Removes the unfinished copies (".part" files) a backup or restore that was cut off left in
// "Backups"; called at start-up, before anything else copies. Returns how many went.
int remove_unfinished_copies();

// Copies the database into the new file `target` as one consistent snapshot (SQLite's
// online backup), written under a ".part" name until complete; keeps the database's
// modification time. Used by full backups for the database they hold.
void copy_database_to(const QString& target);

} // namespace core
