#include "core/files/backup.h"

#include "base/clock.h"
#include "core/files/files.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/locale/library_errors.h"
#include "database/data_changes.h"
#include "database/db.h"
#include "database/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <functional>
#include <optional>

namespace core {
namespace {

// Unfinished copies carry this suffix until they are complete.
const QString PART_SUFFIX = QStringLiteral(".part");

QString stamp() {
    return now().toString("yyyyMMdd_HHmmss");
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void fail(const QString& text) {
    throw BackupError(text.toStdString());
}

// An SQLite failure with its result code, so that a copy that could not be written (a full
// disk, a read-only folder, a lock) is told apart from a file that is not a database.
class SqliteFailure : public BackupError {
public:
    SqliteFailure(const QString& reason, int code)
        : BackupError(reason.toStdString()), m_code(code) {}
    int code() const { return m_code; }
    // SQLite's text after a sentence in the interface language.
    QString explained() const { return explained_sqlite_error(m_code, message()); }
    // The storage refused: nothing is known against the file being read.
    bool is_storage() const { return is_storage_code(m_code); }
    static bool is_storage_code(int code) {
        switch (code & 0xff) {
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_NOMEM:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOLFS:
            return true;
        default:
            return false;
        }
    }

private:
    int m_code;
};

QString not_restored_text() {
    return tr_text("Η επαναφορά δεν έγινε· η τρέχουσα βάση δεν άλλαξε.");
}

QString first_line(const QString& text) {
    return text.section('\n', 0, 0).trimmed();
}

QString expand_home(const QString& folder) {
    if (folder == "~")
        return QDir::homePath();
    if (folder.startsWith("~/") || folder.startsWith("~\\"))
        return QDir::homePath() + folder.mid(1);
    return folder;
}

// Removes the file at `path` when it goes, unless `path` was cleared.
struct RemoveOnExitPath {
    QString path;
    ~RemoveOnExitPath() {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

// One raw SQLite handle, closed in every case. The backup functions work on handles, not on
// the program's connections, so that a file can be opened read-only.
class Handle {
public:
    // Read: the file is only read. Existing: read and written (so that SQLite can roll back
    // what a crashed writer left), never created. New: created when missing.
    enum Mode { Read, Existing, New };

    Handle(const QString& path, Mode mode) {
        const int flags = mode == Read       ? SQLITE_OPEN_READONLY
                          : mode == Existing ? SQLITE_OPEN_READWRITE
                                             : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString reason =
                QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            throw SqliteFailure(reason, rc);
        }
        sqlite3_busy_timeout(m_db, BUSY_TIMEOUT_MS);
    }
    ~Handle() { sqlite3_close_v2(m_db); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    sqlite3* get() const { return m_db; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

    // Runs a statement without values; the first column of its first row, if any.
    std::optional<QString> first_text(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(statement);
        std::optional<QString> result;
        if (rc == SQLITE_ROW)
            result =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        const QString reason = error();
        sqlite3_finalize(statement);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw SqliteFailure(reason, rc);
        return result;
    }

    // Runs a statement without values and hands each row's first `columns` columns, as texts,
    // to `row`.
    void for_each_row(const char* sql, int columns,
                      const std::function<void(const QStringList&)>& row) {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            QStringList texts;
            while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
                texts.clear();
                for (int column = 0; column < columns; ++column)
                    texts << QString::fromUtf8(reinterpret_cast<const char*>(
                                 sqlite3_column_text(statement, column)));
                row(texts);
            }
        }
        const QString reason = error();
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            throw SqliteFailure(reason, rc);
    }

    // Runs statements without values and without rows, in order.
    void run(const QString& sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
        const QString reason = message ? QString::fromUtf8(message) : error();
        sqlite3_free(message);
        if (rc != SQLITE_OK)
            throw SqliteFailure(reason, rc);
    }

private:
    sqlite3* m_db = nullptr;
};

// Copies the whole database `from` into `to` with SQLite's online backup in one step: the
// source is read as one consistent snapshot, and the destination receives all of it in one
// transaction or, on any failure, stays exactly as it was.
void copy_database(Handle& from, Handle& to) {
    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup)
        throw SqliteFailure(to.error(), sqlite3_errcode(to.get()));
    const int step = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE) {
        const QString reason =
            finish != SQLITE_OK ? to.error() : QString::fromUtf8(sqlite3_errstr(step));
        throw SqliteFailure(reason, step);
    }
    if (finish != SQLITE_OK)
        throw SqliteFailure(to.error(), finish);
}

// Copies the database `source` into the new file `target` through a ".part" file that is
// renamed only once complete, and gives it the source's modification time.
void copy_to_new_file(const QString& source, const QString& target) {
    const QString part = target + PART_SUFFIX;
    QFile::remove(part);
    RemoveOnExitPath cleanup{part};
    std::optional<Handle> from;
    try {
        // The source is the program's own database.
        from.emplace(source, Handle::Existing);
    } catch (const SqliteFailure& error) {
        fail(native(source) + "\n" + error.explained());
    }
    try {
        Handle to(part, Handle::New);
        // A new file needs no journal: if the copy fails, the part file is thrown away.
        to.first_text("PRAGMA journal_mode = OFF");
        copy_database(*from, to);
    } catch (const SqliteFailure& error) {
        // A lock is the source's; anything else is the copy's place (full, read-only).
        const int code = error.code() & 0xff;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            fail(native(source) + "\n" + error.explained());
        fail(tr_text("Δεν ήταν δυνατή η αποθήκευση:") + "\n" + native(target) + "\n" +
             error.explained());
    }
    from.reset();
    // The whole copy is on the disk before it takes its name.
    if (!sync_file(part))
        fail(tr_text("Δεν ήταν δυνατή η αποθήκευση:") + "\n" + native(target));
    if (!QFile::rename(part, target))
        fail(tr_text("Δεν ήταν δυνατή η αποθήκευση:") + "\n" + native(target));
    cleanup.path.clear();
    sync_folder(QFileInfo(target).absolutePath());
    QFile copy(target);
    if (copy.open(QIODevice::ReadWrite))
        copy.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
}

// Table -> columns of a database file.
QHash<QString, QSet<QString>> layout_of(Handle& handle) {
    QHash<QString, QSet<QString>> layout;
    handle.for_each_row("SELECT m.name, p.name FROM sqlite_master AS m "
                        "JOIN pragma_table_info(m.name) AS p "
                        "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite_%'",
                        2, [&](const QStringList& row) { layout[row[0]].insert(row[1]); });
    return layout;
}

// Name -> creating statement of the indexes a database file holds, as its catalogue keeps
// them; the indexes SQLite makes for a table's own keys have none and are left out.
QHash<QString, QString> indexes_of(Handle& handle) {
    QHash<QString, QString> indexes;
    handle.for_each_row(
        "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL", 2,
        [&](const QStringList& row) { indexes.insert(row[0], row[1]); });
    return indexes;
}

// Points the data store at another file for as long as it lives.
class DatabaseFileSwitch {
public:
    explicit DatabaseFileSwitch(const QString& path) : m_previous(database_file()) {
        set_database_file(path);
    }
    ~DatabaseFileSwitch() { set_database_file(m_previous); }
    DatabaseFileSwitch(const DatabaseFileSwitch&) = delete;
    DatabaseFileSwitch& operator=(const DatabaseFileSwitch&) = delete;

private:
    QString m_previous;
};

// What this program creates in a database file: the tables with the columns it reads, and
// its indexes.
struct ProgramSchema {
    QHash<QString, QSet<QString>> layout;
    QHash<QString, QString> indexes;
};

// The schema of a database this program has just created; worked out once per run.
const ProgramSchema& program_schema() {
    static const ProgramSchema schema = [] {
        QTemporaryDir folder;
        if (!folder.isValid())
            fail(tr_text("Δεν ήταν δυνατή η αποθήκευση:") + "\n" + native(QDir::tempPath()));
        const QString path = folder.filePath("layout.db");
        {
            const DatabaseFileSwitch use(path);
            create_database();
        }
        Handle handle(path, Handle::Read);
        return ProgramSchema{layout_of(handle), indexes_of(handle)};
    }();
    return schema;
}

// An SQL identifier taken from a file's own catalogue, quoted so that it is only ever a name.
QString quoted_name(const QString& name) {
    return '"' + QString(name).replace('"', QStringLiteral("\"\"")) + '"';
}

// Drops from the working copy every trigger and view, and every index that this program does
// not create, before anything runs on it: such objects come with the file, and would act on
// every later save once the file is live (a trigger that deletes the other payments, say). An
// index of the program's name but not of its making goes too; the upgrade makes it again.
// Returns what went that the program does not make again, for the user ("trigger wipe").
QStringList remove_foreign_objects(Handle& handle) {
    struct Object {
        QString type;
        QString name;
        QString sql;
        QString table;
    };
    QVector<Object> objects;
    // Triggers first, so that none fires on what is dropped after it.
    handle.for_each_row(
        "SELECT type, name, sql, tbl_name FROM sqlite_master "
        "WHERE type IN ('trigger', 'view', 'index') AND sql IS NOT NULL "
        "ORDER BY CASE type WHEN 'trigger' THEN 0 WHEN 'view' THEN 1 ELSE 2 END, name",
        4, [&](const QStringList& row) { objects.append({row[0], row[1], row[2], row[3]}); });

    const QHash<QString, QString>& own_indexes = program_schema().indexes;
    QString drops;
    QStringList removed;
    for (const Object& object : objects) {
        if (object.type == "index" && own_indexes.value(object.name) == object.sql)
            continue;
        const char* kind = object.type == "trigger" ? "TRIGGER"
                           : object.type == "view"  ? "VIEW"
                                                    : "INDEX";
        drops += QStringLiteral("DROP %1 IF EXISTS %2;\n").arg(kind, quoted_name(object.name));
        // The program's own change counting goes too, unreported: the upgrade makes it again.
        const bool own_trigger =
            object.type == "trigger" && is_change_record_trigger(object.table, object.sql);
        if (!own_trigger && (object.type != "index" || !own_indexes.contains(object.name))) {
            const QString shown = object.type == "trigger" ? tr_text("Αυτόματη ενέργεια (trigger)")
                                  : object.type == "view" ? tr_text("Προβολή (view)")
                                                          : tr_text("Ευρετήριο (index)");
            removed << shown + " " + object.name;
        }
    }
    if (!drops.isEmpty())
        handle.run("BEGIN;\n" + drops + "COMMIT;");
    return removed;
}

// Columns of `table` in a database file, in their order, generated ones included (their
// values are read like any other).
QStringList columns_of(Handle& handle, const QString& table) {
    QStringList columns;
    sqlite3_stmt* statement = nullptr;
    int rc =
        sqlite3_prepare_v2(handle.get(), "SELECT name FROM pragma_table_xinfo(?) WHERE hidden <> 1",
                           -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            columns << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    const QString reason = handle.error();
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        throw SqliteFailure(reason, rc);
    return columns;
}

// The tables of a database file other than SQLite's own, in name order.
QStringList tables_of(Handle& handle) {
    QStringList tables;
    handle.for_each_row("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                        "'sqlite_%' ORDER BY name",
                        1, [&](const QStringList& row) { tables << row[0]; });
    return tables;
}

// A prepared statement of a raw handle, finalized in every case.
class RawStatement {
public:
    RawStatement(Handle& handle, const QString& sql) {
        const QByteArray text = sql.toUtf8();
        const int rc =
            sqlite3_prepare_v2(handle.get(), text.constData(), int(text.size()), &m_stmt, nullptr);
        if (rc != SQLITE_OK) {
            const QString reason = handle.error();
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throw SqliteFailure(reason, rc);
        }
    }
    ~RawStatement() { sqlite3_finalize(m_stmt); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }
    // SQLITE_ROW, SQLITE_DONE or the failure's code (the statement is reset then).
    int step() {
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            sqlite3_reset(m_stmt);
        return rc;
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// A row that cannot be written into the program's own layout: the restore is refused.
class RowRefused : public BackupError {
public:
    using BackupError::BackupError;
};

// Rebuilds the upgraded working copy `path` from the program's own definitions: a database
// made afresh by create_database receives, table by table, the rows of the copy in the
// columns both have, with every value bound as it is stored, in one transaction; then it
// takes the copy's place. Whatever the copy's tables carried beyond the program's making
// (foreign keys, defaults, CHECK constraints, generated columns, tables and columns of
// another program) is gone, so nothing of the chosen file's own definitions ever goes live.
// Dropped tables and columns are added to `removed`. A row that the program's definition
// does not take (a missing required value, a repeated key) throws RowRefused.
void rebuild_from_program_schema(const QString& path, QStringList& removed) {
    const QString fresh = QFileInfo(path).dir().filePath(
        QStringLiteral("CasovelOne_rebuild_%1.db%2").arg(unique_file_suffix(), PART_SUFFIX));
    RemoveOnExitPath cleanup{fresh};
    {
        const DatabaseFileSwitch use(fresh);
        create_database();
    }
    {
        Handle from(path, Handle::Read);
        Handle to(fresh, Handle::Existing);
        to.first_text("PRAGMA journal_mode = OFF");
        // Rows come in the order they are stored; their references are the copy's own.
        to.run("PRAGMA foreign_keys = OFF");
        const QStringList own_tables = tables_of(to);
        const QStringList their_tables = tables_of(from);
        to.run("BEGIN");
        for (const QString& table : own_tables)
            to.run(QStringLiteral("DELETE FROM %1").arg(quoted_name(table)));
        if (to.first_text("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'")) {
            to.run("DELETE FROM sqlite_sequence");
            // Keys once given are not given again: the counters of the copy come first, in
            // their order, and the rows copied after them only raise them.
            if (from.first_text("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'")) {
                RawStatement counters(from, "SELECT name, seq FROM sqlite_sequence");
                RawStatement keep(to, "INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)");
                int rc = SQLITE_ROW;
                while ((rc = counters.step()) == SQLITE_ROW) {
                    const QString table = QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(counters.get(), 0)));
                    if (!own_tables.contains(table))
                        continue;
                    sqlite3_bind_value(keep.get(), 1, sqlite3_column_value(counters.get(), 0));
                    sqlite3_bind_value(keep.get(), 2, sqlite3_column_value(counters.get(), 1));
                    if (keep.step() != SQLITE_DONE)
                        throw SqliteFailure(to.error(), sqlite3_errcode(to.get()));
                    sqlite3_reset(keep.get());
                }
                if (rc != SQLITE_DONE)
                    throw SqliteFailure(from.error(), rc);
            }
        }
        for (const QString& table : their_tables) {
            if (!own_tables.contains(table)) {
                removed << tr_text("Πίνακας (table)") + " " + table;
                continue;
            }
            const QStringList own_columns = columns_of(to, table);
            QStringList shared;
            for (const QString& column : columns_of(from, table)) {
                if (own_columns.contains(column))
                    shared << column;
                else
                    removed << tr_text("Στήλη (column)") + " " + table + "." + column;
            }
            if (shared.isEmpty())
                continue;
            QStringList names;
            QStringList marks;
            for (const QString& column : shared) {
                names << quoted_name(column);
                marks << QStringLiteral("?");
            }
            const QString list = names.join(QStringLiteral(", "));
            RawStatement read(from,
                              QStringLiteral("SELECT %1 FROM %2").arg(list, quoted_name(table)));
            RawStatement write(to, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(quoted_name(table), list, marks.join(", ")));
            const int id_column = shared.indexOf(QStringLiteral("id"));
            qint64 ordinal = 0;
            int rc = SQLITE_ROW;
            while ((rc = read.step()) == SQLITE_ROW) {
                ++ordinal;
                for (int column = 0; column < shared.size(); ++column)
                    sqlite3_bind_value(write.get(), column + 1,
                                       sqlite3_column_value(read.get(), column));
                const int written = write.step();
                if (written != SQLITE_DONE) {
                    const QString reason = to.error();
                    const QString row = id_column >= 0
                                            ? QString::fromUtf8(reinterpret_cast<const char*>(
                                                  sqlite3_column_text(read.get(), id_column)))
                                            : QString::number(ordinal);
                    if (SqliteFailure::is_storage_code(written))
                        throw SqliteFailure(reason, written);
                    throw RowRefused(tr_text("Η εγγραφή %1 του πίνακα %2 δεν ταιριάζει στη "
                                             "μορφή του προγράμματος:")
                                         .arg(row, table)
                                         .toStdString() +
                                     "\n" + reason.toStdString());
                }
                sqlite3_reset(write.get());
                sqlite3_clear_bindings(write.get());
            }
            if (rc != SQLITE_DONE)
                throw SqliteFailure(from.error(), rc);
        }
        to.run("COMMIT");
        to.first_text("PRAGMA journal_mode = DELETE");
    }
    if (!QFile::remove(path) || !QFile::rename(fresh, path))
        throw SqliteFailure(tr_text("Δεν ήταν δυνατή η αποθήκευση:") + " " + native(path),
                            SQLITE_CANTOPEN);
    cleanup.path.clear();
}

// The working copy could not be made or brought up to date in the backups folder: a fault
// of where it is written, not of the chosen file.
[[noreturn]] void fail_copy(int code, const QString& reason) {
    fail(not_restored_text() + "\n" +
         tr_text("Δεν ήταν δυνατό να γίνει αντίγραφο του αρχείου για έλεγχο στον φάκελο:") + "\n" +
         native(get_backups_folder()) + "\n" + explained_sqlite_error(code, first_line(reason)));
}

// Why the copy `path`, cleared of foreign objects and brought up to date as the program does
// at start-up, is not a database of this program: no value when it is one, an empty text when
// there is nothing more to say than that, else the first line of the reason. What was cleared
// goes to `removed`. A copy that storage refused to write throws the copy failure.
std::optional<QString> check_copy(const QString& path, QStringList& removed) {
    try {
        {
            Handle handle(path, Handle::Read);
            const auto integrity = handle.first_text("PRAGMA integrity_check");
            if (integrity && *integrity != "ok")
                return first_line(*integrity);
            const auto tables = handle.first_text(
                "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                "('properties', 'tenants', 'contracts', 'payments')");
            if (!tables || *tables != "4")
                return QString();
        }
        {
            Handle handle(path, Handle::Existing);
            removed = remove_foreign_objects(handle);
        }
        {
            const DatabaseFileSwitch use(path);
            create_database();
        }
        {
            Handle handle(path, Handle::Existing);
            handle.first_text("PRAGMA journal_mode = DELETE");
            const auto layout = layout_of(handle);
            const auto& expected = program_schema().layout;
            for (auto table = expected.begin(); table != expected.end(); ++table) {
                const QSet<QString> have = layout.value(table.key());
                for (const QString& column : table.value())
                    if (!have.contains(column))
                        return QStringLiteral("%1.%2").arg(table.key(), column);
            }
        }
        rebuild_from_program_schema(path, removed);
        return std::nullopt;
    } catch (const RowRefused& error) {
        return error.message();
    } catch (const SqliteFailure& error) {
        if (error.is_storage())
            fail_copy(error.code(), error.message());
        return first_line(error.message());
    } catch (const DbError& error) {
        if (SqliteFailure::is_storage_code(error.code()))
            fail_copy(error.code(), QString::fromUtf8(error.what()));
        return first_line(QString::fromUtf8(error.what()));
    } catch (const std::exception& error) {
        return first_line(QString::fromUtf8(error.what()));
    }
}

// Copies `source` (only read) to `copy` and checks the copy; see check_copy. A source that
// cannot be read as a database is refused; a copy that cannot be written throws the copy
// failure.
std::optional<QString> copy_and_check(const QString& source, const QString& copy,
                                      QStringList& removed) {
    std::optional<Handle> from;
    try {
        from.emplace(source, Handle::Read);
        from->first_text("SELECT COUNT(*) FROM sqlite_master");
    } catch (const BackupError& error) {
        return first_line(error.message());
    }
    try {
        Handle to(copy, Handle::New);
        to.first_text("PRAGMA journal_mode = OFF");
        copy_database(*from, to);
    } catch (const SqliteFailure& error) {
        const int code = error.code() & 0xff;
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            return first_line(error.message());
        fail_copy(error.code(), error.message());
    }
    from.reset();
    return check_copy(copy, removed);
}

// A fresh name for a working copy in the backups folder; removed at the next start if left.
QString working_copy_path(const char* prefix) {
    QString folder;
    try {
        folder = get_backups_folder();
    } catch (const std::exception& error) {
        fail(not_restored_text() + "\n" + QString::fromUtf8(error.what()));
    }
    return QDir(folder).filePath(
        QStringLiteral("%1%2.db%3").arg(prefix, unique_file_suffix(), PART_SUFFIX));
}

struct RemoveOnExit {
    QString path;
    ~RemoveOnExit() { QFile::remove(path); }
};

QString refusal_text(const QString& source, const QString& reason) {
    QString text =
        tr_text("Το αρχείο δεν περιέχει δεδομένα του CasovelOne.") + "\n" + native(source);
    if (!reason.isEmpty())
        text += "\n" + reason;
    return text;
}

// A fresh name in the backups folder for a copy made now.
QString backup_path(const QString& folder, const char* prefix) {
    return unique_file_path(folder, QStringLiteral("%1%2.db").arg(prefix, stamp()));
}

} // namespace

QString create_backup(const QString& folder) {
    const QString target_folder = folder.isEmpty() ? get_backups_folder() : expand_home(folder);
    if (!QDir().mkpath(target_folder))
        fail(folder_failure_text(target_folder));
    const QString target = backup_path(target_folder, "CasovelOne_backup_");
    copy_to_new_file(database_file(), target);
    set_setting("last_backup", now().toString("dd/MM/yyyy HH:mm"));
    return target;
}

QString check_backup_file(const QString& path) {
    if (!QFileInfo(path).isFile())
        return native(path);
    try {
        const RemoveOnExit copy{working_copy_path("CasovelOne_restore_check_")};
        QStringList removed;
        const auto reason = copy_and_check(path, copy.path, removed);
        return reason ? refusal_text(path, *reason) : QString();
    } catch (const BackupError& error) {
        return error.message();
    }
}

QString restore_backup(const QString& source, QStringList* removed_objects) {
    if (!QFileInfo(source).isFile())
        fail(native(source));
    const QString database = database_file();
    if (QFileInfo::exists(database) &&
        QFileInfo(source).canonicalFilePath() == QFileInfo(database).canonicalFilePath())
        fail(tr_text("Το αρχείο είναι η τρέχουσα βάση δεδομένων.") + "\n" + native(source));

    // The chosen file is checked on a copy, upgraded there as at start-up, and restored from
    // that copy: the user's file is only read, and what is restored is what was checked.
    const RemoveOnExit copy{working_copy_path("CasovelOne_restore_")};
    QStringList removed;
    if (const auto reason = copy_and_check(source, copy.path, removed))
        fail(refusal_text(source, *reason));

    QString safety;
    const bool had_database = QFileInfo::exists(database);
    if (had_database) {
        try {
            safety = backup_path(get_backups_folder(), "CasovelOne_before_restore_");
            copy_to_new_file(database, safety);
        } catch (const std::exception& error) {
            fail(not_restored_text() + "\n" + QString::fromUtf8(error.what()));
        }
    }

    // Into the live file through the online backup: one transaction that either replaces
    // every page or leaves the current database as it was.
    try {
        Handle from(copy.path, Handle::Read);
        Handle to(database, Handle::New);
        copy_database(from, to);
    } catch (const SqliteFailure& error) {
        if (!had_database)
            QFile::remove(database);
        // The restore did not happen: no copy says it did.
        if (!safety.isEmpty())
            QFile::remove(safety);
        fail(not_restored_text() + "\n" + error.explained());
    }
    if (removed_objects)
        *removed_objects = removed;
    return safety;
}

int remove_unfinished_copies() {
    const QDir folder(get_backups_folder());
    int removed = 0;
    const QStringList names = folder.entryList({"*" + PART_SUFFIX, "*" + PART_SUFFIX + "-journal"},
                                               QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        if (QFile::remove(folder.filePath(name)))
            ++removed;
    return removed;
}

void copy_database_to(const QString& target) {
    copy_to_new_file(database_file(), target);
}

} // namespace core
