#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

namespace core {

// Where backups survive a lost disk, and how many are kept.
//
// A second folder (the setting "second_backup_folder": a USB stick, a synchronised folder)
// receives a copy of every backup, written under a ".part" name and renamed once complete.
// The folder is never created: a stick that is not plugged in leaves its mount point absent,
// and the backup then says so instead of filling the local disk.
//
// The keeping rule, applied in each folder to each kind (database copies, full archives)
// after a new backup of that kind was written there in full: the newest KEEP_LATEST backups
// stay, and so does the newest backup of each of the KEEP_MONTHS calendar months up to and
// including the current one; every other "CasovelOne_backup_*" file goes. Since the new
// backup is always among those kept, a removal never takes the only copy. Safety copies taken
// before a restore are not touched.

inline constexpr int KEEP_LATEST = 10;
inline constexpr int KEEP_MONTHS = 12;

// The stamp in a backup's name ("CasovelOne_backup_YYYYMMDD_HHMMSS[-n].db|zip"); invalid
// for any other name.
QDateTime backup_time_from_name(const QString& file_name);

struct BackupFile {
    QString name;
    QDateTime made;
};

// The names of `backups` (one kind, any order) that the rule removes on `today`.
QStringList backups_beyond_rule(const QVector<BackupFile>& backups, const QDate& today);

// Applies the rule to the backups of the kind of `new_backup` in its folder; returns the
// names removed.
QStringList apply_keeping_rule(const QString& new_backup);

struct BackupCopies {
    // The copy in the second folder; empty when none was chosen or it could not be written.
    QString second_copy;
    // Why the second copy is missing, for the landlord; empty when it is there or not asked.
    QString missing;
    // Older backups removed by the rule, in both folders.
    QStringList removed;
};

// Called once a backup (either kind) is complete: copies it into the second folder and
// applies the keeping rule in both folders. Never throws.
BackupCopies finish_backup(const QString& backup_path);

// The lines a success message adds for `copies` (the second copy, or why it is missing, and
// how many older backups went), in the current language.
QString backup_copies_text(const BackupCopies& copies);

// What a restore of a backup would bring and take away, for the question asked first.
struct RestorePreview {
    // When the backup was made: its name's stamp, else the file's modification time.
    QDateTime made;
    // The newest record it holds ("πληρωμή #12 · 03/2026 · 518,00 € · καταχωρήθηκε ..."),
    // empty when it holds none.
    QString newest_entry;
    // Records of the current database that the backup lacks (entered after it).
    int payments = 0;
    int expenses = 0;
    int contracts = 0;
    int tenants = 0;
    int properties = 0;
    // False when the backup's database could not be read; the question then says only that.
    bool readable = true;
};

// Reads the database inside `path` (a database copy or a full archive) from a private copy;
// never changes either file.
RestorePreview preview_restore(const QString& path);

// The restore question: the backup's date and time, its newest entry, what would be lost,
// and whether files come back too (`archive`). In the current language.
QString restore_question_text(const RestorePreview& preview, bool archive);

} // namespace core
