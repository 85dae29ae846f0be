#pragma once

#include "core/files/backup.h"
#include "core/tasks/task.h"

#include <QString>
#include <QStringList>

namespace core {

// A full backup is one ZIP archive holding a consistent copy of the database ("MyData.db" at
// its root) and the folders of attached and issued files ("contracts_files",
// "properties_files", "Receipts") with their paths relative to the data folder.
//
// Writing one never leaves a partial archive under its final name: it is written under a
// ".part" name and renamed only once complete. Restoring one is all or nothing: the whole
// archive is read, checked and unpacked into a staging folder, and the database inside goes
// through the checked restore of the database backups, before anything live changes; a
// refused archive changes nothing at all. Only then is a safety archive of the current state
// written, the files are moved in under names that replace nothing, and the database is
// replaced in one step; when a step fails, the files already moved in are taken out again.
//
// Both run on one working thread (the interface shows a modal progress dialog meanwhile)
// while no other action uses the database.

// Both say how far they have come through `progress` (thousandths) when given one, and stop
// with core::TaskCancelled, leaving nothing of what they did behind, once it asks them to.

// The folders under the data folder that a full backup holds.
const QStringList& archived_folders();

// Writes a full backup into `folder` ("Backups" when empty) as
// CasovelOne_backup_YYYYMMDD_HHMMSS.zip ("-2", "-3", ... when taken), then records
// `last_backup`. Returns the archive's path. Every name in it is one its restore takes: a
// file whose name is outside the rule of core/files.h goes in under a safe name with the
// records in the archive pointing at it; links and special files are left out. `notes`,
// when given, receives a paragraph for the user about each, in the current language.
QString create_full_backup(const QString& folder = QString(), TaskProgress* progress = nullptr,
                           QStringList* notes = nullptr);

struct ArchiveRestoreResult {
    // The archive of the database and folders as they were just before the restore.
    QString safety_archive;
    // The checked restore's own copy of the database as it was.
    QString safety_database;
    // Files of the archive that were missing and are back.
    int files_restored = 0;
    // Files (relative paths as restored) that met a different file of the same name, which
    // was kept: they were restored with "-2", "-3", ... and the records point at them.
    QStringList renamed;
    // What the checked restore removed from the database as not this program's own.
    QStringList removed;
};

// Restores a full backup. Refused, with nothing changed, when the archive is damaged or
// incomplete, holds no database or one that is not this program's, holds an entry with an
// absolute path, "..", a link or a name outside the archived folders, or would expand beyond
// the free disk space or by far more than any document does. Files of the live folders that
// the archive lacks are kept; no file is ever replaced.
ArchiveRestoreResult restore_full_backup(const QString& archive,
                                         TaskProgress* progress = nullptr);

// True when `path` is a ZIP archive (by its first bytes), which restore takes as a full
// backup rather than a database file.
bool is_full_backup_file(const QString& path);

// Removes what an archive operation that was cut off left behind (staging folders, unfinished
// archives); called at start-up. A restore that was cut off in its last step, after the live
// folders began to change, is first finished from its journal, or undone when it cannot be
// finished: the data folder is then either as before the restore or fully restored. Returns
// how many staging folders and unfinished archives went.
int remove_unfinished_archive_work();

// For tests: the `n`-th write of the archive operations that follow fails (1 = the first,
// 0 = none), and the free disk space is taken as `bytes` instead of the real one.
void fail_archive_write_at(int n);
void set_archive_free_space(std::optional<qint64> bytes);
// For tests run in a child process: the process kills itself (SIGKILL) before the `n`-th
// write of the archive operations that follow (0 = never).
void kill_at_archive_write(int n);

} // namespace core
