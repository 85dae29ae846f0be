/*
 * Completes a finished backup by copying it to the second folder and thinning older backups, and
 * works out what a restore would cost before the user agrees to it. After a backup, finish_backup
 * runs copy_into, then the keeping rule in each folder, and backup_copies_text words the outcome.
 * Before a restore, preview_restore takes a temporary copy of the backup's database, attaches it
 * to the live connection as "snapshot" and compares the two, and restore_question_text turns the
 * result into the question. The keeping rule dates a backup by the stamp in its name, not by the
 * file's times.
 */
#include "core/files/backup_keeping.h"

#include "core/files/archive_backup.h"
#include "base/clock.h"
#include "core/files/files.h"
#include "base/formats.h"
#include "core/locale/currency.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/files/zip_entries.h"
#include "database/db.h"
#include "database/settings.h"
#include "database/sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <map>

namespace core {
namespace {

// Group 1 is the stamp and group 2 the kind: "CasovelOne_backup_20260305_101500-2.db" gives
// "20260305_101500" and "db". The anchors shut out ".part" files and the "before_restore" safety
// copies, so the keeping rule never sees them.
const QRegularExpression& backup_name_pattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^CasovelOne_backup_(\\d{8}_\\d{6})(?:-\\d+)?\\.(db|zip)$"));
    return pattern;
}

// An empty result means that the name is not a backup's, so callers use it both as a test and as
// the kind to compare.
QString kind_of(const QString& name) {
    const QRegularExpressionMatch match = backup_name_pattern().match(name);
    return match.hasMatch() ? match.captured(2) : QString();
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Copies `source` into `folder` under its own name ("-2", ... when taken), complete or not at
// all. Returns the copy, or throws the reason.
QString copy_into(const QString& source, const QString& folder) {
    const QString target = unique_file_path(folder, QFileInfo(source).fileName());
    const QString part = target + QStringLiteral(".part");
    // QFile::copy refuses an existing target, so a ".part" left by an earlier attempt would make
    // this copy fail.
    QFile::remove(part);
    const QString reason = copy_keeping_times(source, part);
    if (!reason.isEmpty()) {
        QFile::remove(part);
        throw std::runtime_error(reason.toStdString());
    }
    // The size comparison catches a copy that was cut short. The rename stays within one folder
    // and does not overwrite, so the final name appears only on a copy of full length.
    if (QFileInfo(part).size() != QFileInfo(source).size() || !QFile::rename(part, target)) {
        QFile::remove(part);
        throw std::runtime_error(tr_text("Η αντιγραφή δεν ολοκληρώθηκε.").toStdString());
    }
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

// The backup's database: the file itself, or the entry "MyData.db" of an archive unpacked
// into `scratch`. Empty when it cannot be read.
QString database_of(const QString& path, const QTemporaryDir& scratch) {
    // The copy lives in the caller's temporary directory and disappears with it, so the result is
    // valid only as long as `scratch` is.
    const QString copy = scratch.filePath(QStringLiteral("preview.db"));
    // copy_keeping_times returns an empty text on success, hence the inverted look of the test
    // below.
    if (!is_full_backup_file(path)) {
        return copy_keeping_times(path, copy).isEmpty() ? copy : QString();
    }
    int error = 0;
    ZipReadHandle zip(zip_open(zip_path(path).constData(), ZIP_RDONLY, &error));
    if (!zip)
        return QString();
    const zip_int64_t index = zip_name_locate(zip.get(), DATABASE_NAME, 0);
    if (index < 0)
        return QString();
    zip_file_t* entry = zip_fopen_index(zip.get(), zip_uint64_t(index), 0);
    if (!entry)
        return QString();
    QFile out(copy);
    bool complete = out.open(QIODevice::WriteOnly);
    char buffer[64 * 1024];
    // `complete` turns false when the output did not open, a read fails or a write falls short. A
    // read of 0 bytes is the normal end of the entry and leaves it true.
    while (complete) {
        const zip_int64_t read = zip_fread(entry, buffer, sizeof buffer);
        if (read < 0)
            complete = false;
        if (read <= 0)
            break;
        complete = out.write(buffer, read) == read;
    }
    zip_fclose(entry);
    out.close();
    return complete ? copy : QString();
}

// `created` keeps the stored text "yyyy-MM-dd HH:mm:ss", whose alphabetical order is also its
// order in time, so candidates are compared without parsing.
struct Newest {
    QString created;
    QString text;
};

// The newest record of the attached copy "snapshot", by the time it was entered.
QString newest_entry(Connection& connection) {
    // Each query returns the same four columns: time entered, id, a detail that may be empty, and
    // an amount that may be NULL. The formatting below relies on these positions.
    struct Source {
        const char* table;
        const char* sql;
    };
    // Each query's values are formatted below; the table names are the program's own.
    const Source sources[] = {
        {"payments", "SELECT created_at, id, payment_month, amount FROM snapshot.payments "
                     "ORDER BY created_at DESC, id DESC LIMIT 1"},
        {"expenses", "SELECT created_at, id, expense_date, amount FROM snapshot.expenses "
                     "ORDER BY created_at DESC, id DESC LIMIT 1"},
        {"contracts", "SELECT created_at, id, start_date, monthly_rent FROM snapshot.contracts "
                      "ORDER BY created_at DESC, id DESC LIMIT 1"},
        {"tenants", "SELECT created_at, id, '', NULL FROM snapshot.tenants "
                    "ORDER BY created_at DESC, id DESC LIMIT 1"},
        {"properties", "SELECT created_at, id, code, NULL FROM snapshot.properties "
                       "ORDER BY created_at DESC, id DESC LIMIT 1"},
    };
    // Every table in `sources` needs a label here: `at` throws std::out_of_range for a missing
    // key, which the DbError handler below does not catch.
    const std::map<QString, const char*> labels = {
        {"payments", "Πληρωμή"},    {"expenses", "Έξοδο ακινήτου"}, {"contracts", "Συμφωνητικό"},
        {"tenants", "Ενοικιαστής"}, {"properties", "Ακίνητο"},
    };
    Newest best;
    for (const Source& source : sources) {
        try {
            Statement row(connection, QString::fromUtf8(source.sql));
            if (!row.step())
                continue;
            const QString created = row.text(0);
            // On equal times the table listed first wins, so a payment goes before an expense
            // entered in the same second.
            if (!best.text.isEmpty() && created <= best.created)
                continue;
            QStringList parts;
            parts << tr_text(QString::fromUtf8(labels.at(QString::fromUtf8(source.table)))) +
                         QStringLiteral(" #") + QString::number(row.integer(1));
            if (!row.text(2).isEmpty())
                parts << row.text(2);
            if (!row.is_null(3))
                parts << format_money_symbol(row.value(3));
            // The stored time is UTC, but parsing marks it as local. It is rebuilt from the same
            // digits as UTC and then converted: "2026-03-05 10:00:00" shows as 05/03/2026 12:00
            // where the clock is two hours ahead.
            QDateTime entered = QDateTime::fromString(created, "yyyy-MM-dd HH:mm:ss");
            if (entered.isValid()) {
                entered = QDateTime(entered.date(), entered.time(), QTimeZone::utc());
                parts << tr_text("καταχωρήθηκε %1")
                             .arg(entered.toLocalTime().toString("dd/MM/yyyy HH:mm"));
            }
            best = {created, parts.join(QStringLiteral(" · "))};
        } catch (const DbError&) {
            // A table the older copy lacks holds no newer record.
        }
    }
    return best.text;
}

// Counts rows of the current database whose id the backup does not hold: ids 1, 2, 3, 5 against 1,
// 2, 3 give 1. A row edited since the backup keeps its id and is not counted. When the backup has
// no such table, every current row counts. A table name cannot be bound as a parameter, so it is
// put into the SQL text.
int lacking(Connection& connection, const char* table) {
    const QString name = QString::fromUtf8(table);
    const bool held =
        connection
            .scalar("SELECT COUNT(*) FROM snapshot.sqlite_master WHERE type = 'table' AND "
                    "name = ?",
                    {name})
            .toInt() > 0;
    // The table names are the program's own constants.
    return connection
        .scalar(held ? QStringLiteral("SELECT COUNT(*) FROM main.%1 WHERE id NOT IN "
                                      "(SELECT id FROM snapshot.%1)")
                           .arg(name)
                     : QStringLiteral("SELECT COUNT(*) FROM main.%1").arg(name))
        .toInt();
}

// The singular text is complete in itself; only the plural one has a %1 for the number.
QString counted(int count, const char* one, const char* many) {
    return count == 1 ? tr_text(QString::fromUtf8(one))
                      : tr_text(QString::fromUtf8(many)).arg(count);
}

} // namespace

// Digits that fit the pattern but form no date, such as month 13, also give an invalid time.
QDateTime backup_time_from_name(const QString& file_name) {
    const QRegularExpressionMatch match = backup_name_pattern().match(file_name);
    if (!match.hasMatch())
        return {};
    return QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd_HHmmss"));
}

QStringList backups_beyond_rule(const QVector<BackupFile>& backups, const QDate& today) {
    // Files without a valid time are in neither the sorted list nor the result, so the rule never
    // removes what it cannot date.
    QVector<BackupFile> sorted;
    for (const BackupFile& file : backups)
        if (file.made.isValid())
            sorted.append(file);
    // Newest first, which both passes below depend on. The name settles equal times, so the order
    // does not vary with the order of the input.
    std::sort(sorted.begin(), sorted.end(), [](const BackupFile& a, const BackupFile& b) {
        return a.made != b.made ? a.made > b.made : a.name > b.name;
    });
    QSet<QString> kept;
    for (qsizetype i = 0; i < sorted.size() && i < KEEP_LATEST; ++i)
        kept.insert(sorted.at(i).name);
    // The current month counts as one of the twelve: on 15/03/2026 eleven months are subtracted
    // from 01/03/2026, giving 01/04/2025.
    const QDate first_month = QDate(today.year(), today.month(), 1).addMonths(-(KEEP_MONTHS - 1));
    QSet<int> months_seen;
    for (const BackupFile& file : sorted) {
        // Months are compared by their first day, so a backup stamped in a later month than
        // today's earns no monthly place, though it can still be among the newest ten.
        const QDate month(file.made.date().year(), file.made.date().month(), 1);
        if (month < first_month || month > today)
            continue;
        // One number per calendar month: December 2025 is 24312 and January 2026 is 24313. The
        // first file met for a key is that month's newest because of the sort.
        const int key = month.year() * 12 + month.month();
        if (months_seen.contains(key))
            continue;
        months_seen.insert(key);
        kept.insert(file.name);
    }
    QStringList removed;
    for (const BackupFile& file : sorted)
        if (!kept.contains(file.name))
            removed << file.name;
    return removed;
}

QStringList apply_keeping_rule(const QString& new_backup) {
    const QFileInfo info(new_backup);
    const QString kind = kind_of(info.fileName());
    // Nothing is thinned unless the new backup really exists as a file, so old copies do not go on
    // the strength of a failed one.
    if (kind.isEmpty() || !info.isFile())
        return {};
    const QDir folder = info.absoluteDir();
    QVector<BackupFile> backups;
    for (const QString& name :
         folder.entryList({QStringLiteral("CasovelOne_backup_*")}, QDir::Files))
        if (kind_of(name) == kind)
            backups.append({name, backup_time_from_name(name)});
    QStringList removed;
    // The new backup is spared by name as well, which matters when the clock was set back and its
    // stamp looks older than the others. A file that cannot be deleted is left out of the result.
    for (const QString& name : backups_beyond_rule(backups, today()))
        if (name != info.fileName() && QFile::remove(folder.filePath(name)))
            removed << name;
    return removed;
}

BackupCopies finish_backup(const QString& backup_path) {
    BackupCopies copies;
    try {
        const QString second = get_setting("second_backup_folder", QString()).trimmed();
        if (!second.isEmpty()) {
            if (!QFileInfo(second).isDir()) {
                copies.missing =
                    tr_text("Ο δεύτερος φάκελος αντιγράφων δεν βρέθηκε: %1\nΤο αντίγραφο "
                            "γράφτηκε μόνο στον φάκελο Backups. Σύνδεσε τον δίσκο ή το USB και "
                            "κάνε ξανά backup.")
                        .arg(native(second));
            } else {
                try {
                    copies.second_copy = copy_into(backup_path, second);
                    // Reached only when copy_into did not throw, so a failed copy leaves the older
                    // backups in the second folder untouched.
                    copies.removed << apply_keeping_rule(copies.second_copy);
                } catch (const std::exception& error) {
                    copies.missing = tr_text("Το αντίγραφο δεν γράφτηκε στον δεύτερο φάκελο %1:")
                                         .arg(native(second)) +
                                     "\n" + QString::fromUtf8(error.what());
                }
            }
        }
    } catch (const std::exception& error) {
        // A setting that cannot be read is reported as a missing second copy; the backup itself is
        // already complete and stands.
        copies.missing = QString::fromUtf8(error.what());
    }
    // The first folder is thinned whatever happened to the second copy, since the new backup is
    // there in either case.
    copies.removed << apply_keeping_rule(backup_path);
    return copies;
}

QString backup_copies_text(const BackupCopies& copies) {
    QStringList lines;
    if (!copies.second_copy.isEmpty())
        lines << tr_text("Αντίγραφο και στον δεύτερο φάκελο:\n%1").arg(native(copies.second_copy));
    if (!copies.missing.isEmpty())
        lines << copies.missing;
    // The text spells out the values of KEEP_LATEST and KEEP_MONTHS in words, so a change to
    // either constant needs a change here and in the translations.
    if (!copies.removed.isEmpty())
        lines << tr_text("Αφαιρέθηκαν %1 παλαιότερα αντίγραφα (κρατούνται τα 10 νεότερα και "
                         "ένα ανά μήνα για ένα έτος).")
                     .arg(copies.removed.size());
    return lines.join(QStringLiteral("\n\n"));
}

RestorePreview preview_restore(const QString& path) {
    RestorePreview preview;
    preview.made = backup_time_from_name(QFileInfo(path).fileName());
    if (!preview.made.isValid())
        preview.made = QFileInfo(path).lastModified();
    // Declared before the connection so that it is destroyed after it: the attached copy must
    // outlive its use.
    QTemporaryDir scratch;
    const QString copy = scratch.isValid() ? database_of(path, scratch) : QString();
    if (copy.isEmpty()) {
        preview.readable = false;
        return preview;
    }
    try {
        Connection connection = get_connection();
        // With both databases on one connection, a single query can compare "main" and "snapshot".
        // Binding the path keeps quotes in it from breaking the statement.
        connection.run("ATTACH DATABASE ? AS snapshot", {copy});
        preview.newest_entry = newest_entry(connection);
        preview.payments = lacking(connection, "payments");
        preview.expenses = lacking(connection, "expenses");
        preview.contracts = lacking(connection, "contracts");
        preview.tenants = lacking(connection, "tenants");
        preview.properties = lacking(connection, "properties");
        connection.exec("DETACH DATABASE snapshot");
    } catch (const DbError&) {
        preview.readable = false;
    }
    return preview;
}

QString restore_question_text(const RestorePreview& preview, bool archive) {
    QStringList parts;
    parts << tr_text("Αντίγραφο της %1.").arg(preview.made.toString("dd/MM/yyyy HH:mm"));
    if (!preview.readable)
        parts << tr_text("Τα περιεχόμενά του δεν διαβάζονται πριν από την επαναφορά.");
    else if (preview.newest_entry.isEmpty())
        parts << tr_text("Δεν περιέχει καμία καταχώρηση.");
    else
        parts << tr_text("Νεότερη καταχώρηση: %1.").arg(preview.newest_entry);
    if (preview.readable) {
        QStringList lost;
        if (preview.payments)
            lost << counted(preview.payments, "1 πληρωμή", "%1 πληρωμές");
        if (preview.expenses)
            lost << counted(preview.expenses, "1 έξοδο", "%1 έξοδα");
        if (preview.contracts)
            lost << counted(preview.contracts, "1 συμφωνητικό", "%1 συμφωνητικά");
        if (preview.tenants)
            lost << counted(preview.tenants, "1 ενοικιαστής", "%1 ενοικιαστές");
        if (preview.properties)
            lost << counted(preview.properties, "1 ακίνητο", "%1 ακίνητα");
        // Counts records, not kinds: two payments make one entry in `lost` but need the plural
        // verb. A total of 1 means exactly one entry, so `first()` has something to return.
        const int total = preview.payments + preview.expenses + preview.contracts +
                          preview.tenants + preview.properties;
        if (total == 0)
            parts << tr_text("Το τρέχον αρχείο δεν έχει εγγραφές που λείπουν από αυτό.");
        else if (total == 1)
            parts << tr_text("%1 καταχωρήθηκε μετά από αυτό και θα χαθεί.").arg(lost.first());
        else
            parts << tr_text("%1 καταχωρήθηκαν μετά από αυτό και θα χαθούν.")
                         .arg(lost.join(QStringLiteral(", ")));
    }
    parts << (archive ? tr_text("Θα αντικατασταθεί η τρέχουσα βάση και θα επανέλθουν τα αρχεία "
                                "του αντιγράφου· κανένα υπάρχον αρχείο δεν θα αντικατασταθεί. "
                                "Να συνεχίσω;")
                      : tr_text("Θα αντικατασταθεί η τρέχουσα βάση. Να συνεχίσω;"));
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace core
