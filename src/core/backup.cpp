/*
 * Copies the program's SQLite database out to a timestamped backup and back again. Both directions
 * go through copy_file, which fills a temporary file beside the target before putting it in place,
 * and failures surface as BackupError. A restore first has check_backup_file inspect the candidate
 * through its own read-only connection, then saves the current database, and overwrites it last.
 */
#include "core/backup.h"

#include "core/clock.h"
#include "core/files.h"
#include "core/paths.h"
#include "database/db.h"
#include "database/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

namespace core {
namespace {

// Fixed-width fields, largest unit first, so file names sort by time.
QString stamp() { return now().toString("yyyyMMdd_HHmmss"); }

// Copies keeping the source's times; an existing target is replaced only once the copy
// is complete.
void copy_file(const QString& source, const QString& target) {
    const QFileInfo from(source);
    const QFileInfo to(target);
    // Canonical paths resolve links and relative parts, so two spellings of one file are
    // recognised. A missing file has an empty canonical path, hence the exists() test first.
    if (to.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        throw BackupError(QStringLiteral("'%1' and '%2' are the same file")
                              .arg(QDir::toNativeSeparators(source),
                                   QDir::toNativeSeparators(target))
                              .toStdString());
    // The temporary file sits in the target's own folder, so the final step is a rename and not a
    // second copy.
    const QString temporary = target + ".part";
    QFile::remove(temporary);
    const QString failure = copy_keeping_times(source, temporary);
    if (!failure.isEmpty()) {
        QFile::remove(temporary);
        throw BackupError(QStringLiteral("%1: %2")
                              .arg(QDir::toNativeSeparators(source), failure)
                              .toStdString());
    }
    // QFile::rename does not overwrite an existing file, so the old target has to go first.
    QFile::remove(target);
    if (!QFile::rename(temporary, target)) {
        QFile::remove(temporary);
        throw BackupError(QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(target))
                              .toStdString());
    }
}

QString expand_home(const QString& folder) {
    if (folder == "~")
        return QDir::homePath();
    // mid(1) drops just the tilde and keeps the separator: "~/db" becomes the home path plus
    // "/db". A form such as "~bob/db" is returned unchanged.
    if (folder.startsWith("~/") || folder.startsWith("~\\"))
        return QDir::homePath() + folder.mid(1);
    return folder;
}

} // namespace

QString create_backup(const QString& folder) {
    QString target_folder = folder.isEmpty() ? get_backups_folder() : expand_home(folder);
    if (!QDir().mkpath(target_folder))
        throw BackupError(QStringLiteral("Cannot create folder: %1")
                              .arg(QDir::toNativeSeparators(target_folder))
                              .toStdString());
    const QString target =
        QDir(target_folder).filePath(QStringLiteral("CasovelOne_backup_%1.db").arg(stamp()));
    copy_file(database_file(), target);
    // Recorded after the copy, so a failed copy throws before the setting changes.
    set_setting("last_backup", now().toString("dd/MM/yyyy HH:mm"));
    return target;
}

QString check_backup_file(const QString& path) {
    sqlite3* db = nullptr;
    // Percent-encoding keeps a "?" or "#" in the path from being read as the start of the URI's
    // query or fragment: "a?b.db" becomes "a%3Fb.db". Slashes and colons stay as they are.
    const QString uri = QStringLiteral("file:%1?mode=ro")
                            .arg(QString::fromUtf8(QUrl::toPercentEncoding(
                                QFileInfo(path).absoluteFilePath(), "/:")));
    QString reason;
    if (sqlite3_open_v2(uri.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                        nullptr) != SQLITE_OK) {
        reason = QString::fromUtf8(db ? sqlite3_errmsg(db) : "cannot open file");
        // SQLite can hand back a handle even when opening fails, and it must still be closed;
        // closing null does nothing.
        sqlite3_close(db);
        return reason;
    }
    // Runs a query and puts the first column of its first row in `out`. An SQL error fills
    // `reason`; a query without rows returns false and leaves both untouched.
    auto first_text = [&](const char* sql, QString& out) {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            out = QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        else if (rc != SQLITE_DONE)
            reason = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        return rc == SQLITE_ROW;
    };
    QString result;
    if (first_text("PRAGMA integrity_check", result) && result != "ok")
        reason = result;
    if (reason.isEmpty()) {
        QString count;
        first_text("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                   "('properties', 'tenants', 'contracts', 'payments')",
                   count);
        // All four names must be present: a file with three of them gives "3" and is refused.
        if (reason.isEmpty() && count != "4")
            reason = QStringLiteral("The file does not hold CasovelOne data.");
    }
    sqlite3_close(db);
    return reason;
}

QString restore_backup(const QString& source) {
    if (!QFileInfo(source).isFile())
        throw BackupError(source.toStdString());
    const QString reason = check_backup_file(source);
    if (!reason.isEmpty())
        throw BackupError(QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(source), reason)
                              .toStdString());
    const QString database = database_file();
    QString safety;
    // A failed safety copy throws here, before the current database is touched.
    if (QFile::exists(database)) {
        safety = QDir(get_backups_folder())
                     .filePath(QStringLiteral("CasovelOne_before_restore_%1.db").arg(stamp()));
        copy_file(database, safety);
    }
    copy_file(source, database);
    return safety;
}

} // namespace core
