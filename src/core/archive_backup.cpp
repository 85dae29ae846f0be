#include "core/archive_backup.h"

#include "core/clock.h"
#include "core/files.h"
#include "core/i18n.h"
#include "core/paths.h"
#include "core/zip_entries.h"
#include "database/db.h"
#include "database/settings.h"
#include "database/sqlite.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <algorithm>
#include <mutex>

namespace core {
namespace {

// The database inside an archive, at its root.
const QString DATABASE_ENTRY = QStringLiteral("MyData.db");
// Unfinished archives and working copies carry this suffix until they are complete.
const QString PART_SUFFIX = QStringLiteral(".part");
// The staging folder of a restore, in the data folder (so that its files move into the live
// folders by renaming); removed at the next start if a restore was cut off.
const QString STAGING_PREFIX = QStringLiteral(".CasovelOne_restore_");

constexpr qint64 CHUNK = 256 * 1024;
constexpr qint64 MEGABYTE = 1024 * 1024;
// Room left free on the disk beyond everything a restore writes.
constexpr qint64 DISK_RESERVE = 64 * MEGABYTE;
// Progress is reported in thousandths; a restore spends them in three stretches.
constexpr qint64 PROGRESS_TOTAL = 1000;
constexpr qint64 UNPACKED = 450;
constexpr qint64 SAFETY_WRITTEN = 950;

// The write that is to fail, for tests, and how many writes have run since it was set.
std::atomic<int> g_fail_at{0};
std::atomic<int> g_writes{0};
std::mutex g_free_space_mutex;
std::optional<qint64> g_free_space;

[[noreturn]] void fail(const QString& text) {
    throw BackupError(text.toStdString());
}

// An archive that is not restored because of what it holds.
class Refusal : public BackupError {
public:
    using BackupError::BackupError;
};

// A restore that failed after the live data began to change; the text says whether all of
// it was taken back.
class CommitFailure : public BackupError {
public:
    using BackupError::BackupError;
};

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString stamp() {
    return now().toString("yyyyMMdd_HHmmss");
}

// True when this write is the one a test asked to fail.
bool write_fails_now() {
    const int fail_at = g_fail_at.load();
    return fail_at > 0 && g_writes.fetch_add(1) + 1 == fail_at;
}

void write_step() {
    if (write_fails_now())
        fail(QStringLiteral("Simulated write failure."));
}

QString save_failure(const QString& path, const QString& reason) {
    QString text = tr_text("Δεν ήταν δυνατή η αποθήκευση:") + "\n" + native(path);
    if (!reason.isEmpty())
        text += "\n" + reason;
    return text;
}

bool is_link(const QFileInfo& info) {
    return info.isSymbolicLink() || info.isJunction();
}

// Reports progress between `from` and `to` thousandths and answers whether to stop.
class Stretch {
public:
    Stretch(TaskProgress* progress, qint64 from, qint64 to)
        : m_progress(progress), m_from(from), m_to(to) {}
    void at(double fraction) const {
        if (!m_progress)
            return;
        m_progress->set_total(PROGRESS_TOTAL);
        m_progress->set_done(m_from +
                             qint64(double(m_to - m_from) * std::clamp(fraction, 0.0, 1.0)));
    }
    bool cancelled() const { return m_progress && m_progress->cancel_requested(); }
    void stop_if_cancelled() const {
        if (cancelled())
            throw TaskCancelled();
    }

private:
    TaskProgress* m_progress;
    qint64 m_from;
    qint64 m_to;
};

// ---- Writing ---------------------------------------------------------------------------

struct Member {
    QString name; // path inside the archive
    QString path; // file on disk
    bool directory = false;
};

// The archived folders under `root` in path order: every folder (so that empty ones come
// back too) and every file. Links are neither followed nor archived.
QList<Member> folder_members(const QString& root) {
    QList<Member> members;
    for (const QString& folder : archived_folders()) {
        const QString top = QDir(root).filePath(folder);
        if (!QFileInfo(top).isDir())
            continue;
        members.append({folder, top, true});
        QDirIterator entries(top,
                             QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDirIterator::Subdirectories);
        const QDir top_dir(top);
        while (entries.hasNext()) {
            entries.next();
            const QFileInfo info = entries.fileInfo();
            if (is_link(info) || (!info.isDir() && !info.isFile()))
                continue;
            const QString name = folder + "/" + top_dir.relativeFilePath(info.filePath());
            members.append({name, info.filePath(), info.isDir()});
        }
    }
    std::sort(members.begin(), members.end(),
              [](const Member& a, const Member& b) { return a.name < b.name; });
    return members;
}

// What libzip's callbacks share while an archive is written.
struct WriteState {
    const Stretch* stretch = nullptr;
    double fraction = 0;
    bool midway_passed = false;
    bool failed = false;
    bool cancelled = false;
};

void on_write_progress(zip_t*, double fraction, void* data) {
    auto* state = static_cast<WriteState*>(data);
    state->fraction = fraction;
    try {
        state->stretch->at(fraction);
    } catch (...) {
        // Progress is only shown; it never stops the work.
    }
}

int on_write_cancel(zip_t*, void* data) {
    auto* state = static_cast<WriteState*>(data);
    // Halfway through the data counts as one write, so tests can fail an archive part-way.
    if (!state->midway_passed && state->fraction >= 0.5) {
        state->midway_passed = true;
        if (write_fails_now()) {
            state->failed = true;
            return 1;
        }
    }
    if (state->stretch->cancelled()) {
        state->cancelled = true;
        return 1;
    }
    return 0;
}

// Discards an archive that was not closed.
struct ZipGuard {
    zip_t* zip = nullptr;
    ~ZipGuard() {
        if (zip)
            zip_discard(zip);
    }
};

// Writes the new archive `target` from a snapshot of the database (when there is one) and
// the archived folders under `root`: under a ".part" name, renamed once complete. False
// when there was nothing to archive (no file is written then).
bool write_archive(const QString& target, const QString& root, const Stretch& stretch) {
    stretch.stop_if_cancelled();
    const QString part = target + PART_SUFFIX;
    struct Cleanup {
        QString part;
        QString snapshot;
        ~Cleanup() {
            QFile::remove(part);
            if (!snapshot.isEmpty())
                QFile::remove(snapshot);
        }
    } cleanup{part, QString()};
    QFile::remove(part);

    const QList<Member> members = folder_members(root);
    if (QFileInfo::exists(database_file())) {
        cleanup.snapshot = QDir(get_backups_folder())
                               .filePath(QStringLiteral("CasovelOne_archive_%1.db%2")
                                             .arg(unique_file_suffix(), PART_SUFFIX));
        write_step();
        copy_database_to(cleanup.snapshot);
    } else if (members.isEmpty()) {
        return false;
    }

    int error = 0;
    ZipGuard archive{zip_open(zip_path(part).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error)};
    if (!archive.zip)
        fail(save_failure(target, zip_error_text(error)));
    const auto add_file = [&](const QString& name, const QString& path) {
        zip_source_t* source = zip_source_file(archive.zip, zip_path(path).constData(), 0, -1);
        if (!source)
            fail(save_failure(target, native(path) + "\n" + zip_strerror(archive.zip)));
        if (zip_file_add(archive.zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            fail(save_failure(target, native(path) + "\n" + zip_strerror(archive.zip)));
        }
    };
    if (!cleanup.snapshot.isEmpty())
        add_file(DATABASE_ENTRY, cleanup.snapshot);
    for (const Member& member : members) {
        if (!member.directory)
            add_file(member.name, member.path);
        else if (zip_dir_add(archive.zip, member.name.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0)
            fail(save_failure(target, zip_strerror(archive.zip)));
    }

    // The files are read while the archive is closed, which is where the time goes.
    WriteState state;
    state.stretch = &stretch;
    zip_register_progress_callback_with_state(archive.zip, 0.001, on_write_progress, nullptr,
                                              &state);
    zip_register_cancel_callback_with_state(archive.zip, on_write_cancel, nullptr, &state);
    if (zip_close(archive.zip) < 0) {
        const QString reason = QString::fromUtf8(zip_strerror(archive.zip));
        if (state.cancelled)
            throw TaskCancelled();
        fail(save_failure(target,
                          state.failed ? QStringLiteral("Simulated write failure.") : reason));
    }
    archive.zip = nullptr;
    write_step();
    // Never over an existing file: a rename onto a taken name fails.
    if (!QFile::rename(part, target))
        fail(save_failure(target, QString()));
    stretch.at(1.0);
    return true;
}

// ---- Reading ---------------------------------------------------------------------------

struct Entry {
    zip_uint64_t index = 0;
    QString name; // relative path with "/" separators, no trailing "/"
    bool directory = false;
    qint64 size = 0;
    std::optional<QDateTime> modified;
};

QString refusal(const QString& archive, const QString& reason) {
    return tr_text("Το αντίγραφο απορρίφθηκε· δεν άλλαξε τίποτα.") + "\n" + native(archive) + "\n" +
           reason;
}

QString damaged(const QString& detail) {
    return tr_text("Το αρχείο είναι κατεστραμμένο ή ελλιπές.") + "\n" + detail;
}

QString named(const char* greek, const QString& name) {
    return tr_text(QString::fromUtf8(greek)).arg(name);
}

// The entry's path with "/" separators and no trailing "/", or nothing when a full backup
// may not hold it: a name no archive may hold (core/zip_entries.h), or a name outside the
// archived folders other than the database.
std::optional<QString> accepted_name(const QString& raw, bool directory) {
    const std::optional<QString> name = relative_entry_name(raw, directory);
    if (!name)
        return std::nullopt;
    if (!directory && *name == DATABASE_ENTRY)
        return name;
    if (!archived_folders().contains(name->section('/', 0, 0)))
        return std::nullopt;
    return name;
}

// An archive opened for reading, with every entry checked; throws the refusal otherwise.
class ArchiveReader {
public:
    explicit ArchiveReader(const QString& path) : m_path(path) {
        int error = 0;
        m_handle.reset(zip_open(zip_path(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
        m_zip = m_handle.get();
        if (!m_zip)
            refuse(damaged(zip_error_text(error)));
        // A refused entry throws out of this constructor; the handle is released all the same.
        read_entries();
    }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    [[noreturn]] void refuse(const QString& reason) const {
        throw Refusal(refusal(m_path, reason).toStdString());
    }
    const QList<Entry>& entries() const { return m_entries; }
    const Entry& database() const { return m_entries.at(m_database); }
    qint64 total_size() const { return m_total; }

    // Unpacks `entry` into the new file `target`, never writing more than the entry says it
    // holds. `done` counts the bytes of the whole unpacking for the progress.
    void unpack(const Entry& entry, const QString& target, const Stretch& stretch,
                qint64& done) const {
        write_step();
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            fail(folder_failure_text(QFileInfo(target).absolutePath()));
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            fail(save_failure(target, out.errorString()));
        zip_file_t* file = zip_fopen_index(m_zip, entry.index, 0);
        if (!file)
            refuse(damaged(entry.name + "\n" + zip_strerror(m_zip)));
        const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closer(file, zip_fclose);
        QByteArray buffer(CHUNK, Qt::Uninitialized);
        qint64 written = 0;
        for (;;) {
            stretch.stop_if_cancelled();
            const zip_int64_t read = zip_fread(file, buffer.data(), zip_uint64_t(CHUNK));
            if (read < 0)
                refuse(damaged(entry.name + "\n" + zip_file_strerror(file)));
            if (read == 0)
                break;
            written += read;
            if (written > entry.size)
                refuse(named("Το στοιχείο %1 αναπτύσσεται σε ύποπτα μεγάλο μέγεθος.", entry.name));
            if (out.write(buffer.constData(), read) != read)
                fail(save_failure(target, out.errorString()));
            done += read;
            stretch.at(m_total > 0 ? double(done) / double(m_total) : 1.0);
        }
        if (written != entry.size)
            refuse(damaged(entry.name));
        if (!out.flush())
            fail(save_failure(target, out.errorString()));
        if (entry.modified)
            out.setFileTime(*entry.modified, QFileDevice::FileModificationTime);
        out.close();
    }

private:
    void read_entries() {
        const zip_int64_t count = zip_get_num_entries(m_zip, 0);
        if (count < 0)
            refuse(damaged(zip_strerror(m_zip)));
        QSet<QString> names;
        QSet<QString> folders;
        QList<QString> files;
        for (zip_uint64_t index = 0; index < zip_uint64_t(count); ++index) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(m_zip, index, 0, &stat) < 0 || !(stat.valid & ZIP_STAT_NAME) ||
                !(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE))
                refuse(damaged(zip_strerror(m_zip)));
            const QString raw = QString::fromUtf8(stat.name);
            const bool directory = raw.endsWith('/') || raw.endsWith('\\');
            const auto name = accepted_name(raw, directory);
            if (!name || !is_plain_entry(m_zip, index))
                refuse(named("Μη αποδεκτό στοιχείο στο αντίγραφο: %1", raw));
            if (!entry_readable(stat))
                refuse(named("Το στοιχείο %1 είναι κρυπτογραφημένο ή συμπιεσμένο με άγνωστο "
                             "τρόπο.",
                             raw));
            const qint64 size = qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(1) << 62));
            const qint64 packed =
                qint64(std::min<zip_uint64_t>(stat.comp_size, zip_uint64_t(1) << 62));
            if (directory && size != 0)
                refuse(named("Μη αποδεκτό στοιχείο στο αντίγραφο: %1", raw));
            if (expands_suspiciously(size, packed))
                refuse(named("Το στοιχείο %1 αναπτύσσεται σε ύποπτα μεγάλο μέγεθος.", raw));
            // Names compare without case: on Windows they are one file.
            const QString key = name->toCaseFolded();
            if (names.contains(key))
                refuse(named("Το στοιχείο %1 υπάρχει δύο φορές στο αντίγραφο.", raw));
            names.insert(key);
            const QStringList parts = key.split('/');
            for (int depth = 1; depth < parts.size(); ++depth)
                folders.insert(parts.mid(0, depth).join('/'));
            Entry entry;
            entry.index = index;
            entry.name = *name;
            entry.directory = directory;
            entry.size = size;
            if (stat.valid & ZIP_STAT_MTIME)
                entry.modified = QDateTime::fromSecsSinceEpoch(qint64(stat.mtime));
            if (!directory) {
                files.append(key);
                m_total += size;
                if (*name == DATABASE_ENTRY)
                    m_database = m_entries.size();
            }
            m_entries.append(entry);
        }
        // A file and a folder of one name cannot both be restored.
        for (const QString& file : files)
            if (folders.contains(file))
                refuse(named("Το στοιχείο %1 υπάρχει δύο φορές στο αντίγραφο.", file));
        if (m_database < 0)
            refuse(tr_text("Το αντίγραφο δεν περιέχει βάση δεδομένων."));
    }

    QString m_path;
    ZipReadHandle m_handle;
    zip_t* m_zip = nullptr;
    QList<Entry> m_entries;
    qsizetype m_database = -1;
    qint64 m_total = 0;
};

// ---- Restoring -------------------------------------------------------------------------

bool same_content(const QString& first, const QString& second) {
    if (QFileInfo(first).size() != QFileInfo(second).size())
        return false;
    QFile a(first);
    QFile b(second);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    while (!a.atEnd() || !b.atEnd()) {
        const QByteArray left = a.read(CHUNK);
        const QByteArray right = b.read(CHUNK);
        if (left != right)
            return false;
        if (left.isEmpty())
            break;
    }
    return true;
}

qint64 size_on_disk(const QString& root) {
    qint64 size = QFileInfo(database_file()).size();
    for (const Member& member : folder_members(root))
        if (!member.directory)
            size += QFileInfo(member.path).size();
    return size;
}

qint64 free_space(const QString& root) {
    {
        const std::lock_guard lock(g_free_space_mutex);
        if (g_free_space)
            return *g_free_space;
    }
    return QStorageInfo(root).bytesAvailable();
}

// True when a file can be put at `name` (relative to `root`): every folder on the way is a
// real folder inside its archived folder or does not exist yet. The archived folder itself
// may be a link the user made.
bool destination_is_sound(const QString& root, const QString& name) {
    const QStringList parts = name.split('/');
    QString path = QDir(root).filePath(parts.first());
    for (int depth = 1; depth < parts.size(); ++depth) {
        const QFileInfo info(path);
        if (depth > 1 && is_link(info))
            return false;
        if (!info.exists())
            return true;
        if (!info.isDir())
            return false;
        path += "/" + parts.at(depth);
    }
    return true;
}

struct Placement {
    QString staged;
    QString name; // relative path as restored
};

struct Plan {
    QList<Placement> files;
    QStringList folders; // relative folders of the archive that do not exist yet
    QHash<QString, QString> renamed;
};

// Where each unpacked file goes: under its own name when that is free, nowhere when the live
// file is the same, else under the first "-2", "-3", ... that is free.
Plan plan_placements(const ArchiveReader& reader, const QString& root, const QString& staged,
                     const std::function<void(const QString&)>& refuse) {
    Plan plan;
    QSet<QString> taken;
    QList<const Entry*> clashes;
    const auto is_free = [&](const QString& name) {
        const QFileInfo live(QDir(root).filePath(name));
        return !live.exists() && !is_link(live) && !taken.contains(name.toCaseFolded());
    };
    for (const Entry& entry : reader.entries()) {
        if (entry.directory || entry.name == DATABASE_ENTRY)
            continue;
        if (!destination_is_sound(root, entry.name))
            refuse(entry.name);
        const QString unpacked = QDir(staged).filePath(entry.name);
        const QFileInfo live(QDir(root).filePath(entry.name));
        if (is_free(entry.name)) {
            plan.files.append({unpacked, entry.name});
            taken.insert(entry.name.toCaseFolded());
        } else if (!(live.isFile() && !is_link(live) &&
                     same_content(live.absoluteFilePath(), unpacked))) {
            clashes.append(&entry);
        }
    }
    for (const Entry* entry : clashes) {
        for (int number = 2;; ++number) {
            const QString name = numbered_file_path(entry->name, number);
            if (is_free(name)) {
                plan.files.append({QDir(staged).filePath(entry->name), name});
                taken.insert(name.toCaseFolded());
                plan.renamed.insert(entry->name, name);
                break;
            }
        }
    }
    for (const Entry& entry : reader.entries()) {
        const QFileInfo live(QDir(root).filePath(entry.name));
        if (entry.directory && !live.exists() && !is_link(live) &&
            destination_is_sound(root, entry.name + "/x"))
            plan.folders.append(entry.name);
    }
    return plan;
}

// The stored file paths of the records, as (table, column).
const QList<QPair<QString, QString>>& file_path_columns() {
    static const QList<QPair<QString, QString>> columns = {
        {"properties", "energy_certificate_path"},
        {"property_photos", "file_path"},
        {"contracts", "attachment_path"},
        {"contract_files", "file_path"},
    };
    return columns;
}

// Points the records of the database `path` at the new names of renamed files.
void point_records_at(const QString& path, const QHash<QString, QString>& renamed) {
    if (renamed.isEmpty())
        return;
    write_step();
    Connection connection(path);
    Transaction transaction(connection);
    for (const auto& [table, column] : file_path_columns()) {
        if (!connection.table_exists(table) || !column_exists(connection, table, column))
            continue;
        // The names are the program's own, never values.
        QList<QPair<qint64, QString>> changes;
        {
            Statement rows(connection, QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %1 IS "
                                                      "NOT NULL")
                                           .arg(column, table));
            while (rows.step()) {
                const QString stored = QString(rows.text(1)).replace('\\', '/');
                const auto found = renamed.constFind(stored);
                if (found != renamed.constEnd())
                    changes.append({rows.integer(0), *found});
            }
        }
        for (const auto& [row, name] : changes)
            connection.run(
                QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(table, column),
                {name, row});
    }
    transaction.commit();
}

// What a restore put into the live folders, taken out again when a later step fails.
struct Placed {
    QStringList files;
    QStringList folders;

    // True when everything went.
    bool take_out() {
        bool complete = true;
        for (auto file = files.crbegin(); file != files.crend(); ++file)
            complete = QFile::remove(*file) && complete;
        for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder)
            complete = QDir().rmdir(*folder) && complete;
        return complete;
    }
};

// Creates the missing folders of `relative` under `root`, outermost first.
void make_folders(const QString& root, const QString& relative, Placed& placed) {
    QString path = root;
    for (const QString& part : relative.split('/')) {
        path = QDir(path).filePath(part);
        if (QFileInfo(path).isDir())
            continue;
        write_step();
        if (!QDir().mkdir(path))
            fail(folder_failure_text(path));
        placed.folders.append(path);
    }
}

// Everything of a restore after the archive was opened and its entries checked.
ArchiveRestoreResult restore_from(const ArchiveReader& reader, const QString& root,
                                  TaskProgress* progress) {
    const Stretch unpacking(progress, 0, UNPACKED);
    const qint64 needed = reader.total_size() + size_on_disk(root) + DISK_RESERVE;
    const qint64 available = free_space(root);
    if (needed > available)
        reader.refuse(tr_text("Δεν υπάρχει αρκετός ελεύθερος χώρος στο δίσκο (χρειάζονται %1 MB, "
                              "υπάρχουν %2 MB).")
                          .arg((needed + MEGABYTE - 1) / MEGABYTE)
                          .arg(std::max<qint64>(available, 0) / MEGABYTE));

    QTemporaryDir staging(QDir(root).filePath(STAGING_PREFIX + "XXXXXX"));
    if (!staging.isValid())
        fail(folder_failure_text(staging.path()));
    const QString staged_database = staging.filePath(DATABASE_ENTRY);
    const QString staged_files = staging.filePath("files");

    // The database first: an archive of someone else's data is refused before its files are
    // unpacked.
    qint64 done = 0;
    reader.unpack(reader.database(), staged_database, unpacking, done);
    const QString reason = check_backup_file(staged_database);
    if (!reason.isEmpty())
        reader.refuse(QString(reason).replace(native(staged_database), DATABASE_ENTRY));
    for (const Entry& entry : reader.entries())
        if (!entry.directory && entry.name != DATABASE_ENTRY)
            reader.unpack(entry, QDir(staged_files).filePath(entry.name), unpacking, done);

    const Plan plan = plan_placements(reader, root, staged_files, [&](const QString& name) {
        reader.refuse(named("Το στοιχείο %1 δεν μπορεί να μπει στη θέση του.", name));
    });
    point_records_at(staged_database, plan.renamed);

    ArchiveRestoreResult result;
    const QString safety = unique_file_path(
        get_backups_folder(), QStringLiteral("CasovelOne_before_restore_%1.zip").arg(stamp()));
    if (write_archive(safety, root, Stretch(progress, UNPACKED, SAFETY_WRITTEN)))
        result.safety_archive = safety;
    const Stretch committing(progress, SAFETY_WRITTEN, PROGRESS_TOTAL);
    if (committing.cancelled()) {
        QFile::remove(result.safety_archive);
        throw TaskCancelled();
    }

    // From here on the live data changes; the user can no longer stop it.
    Placed placed;
    try {
        for (const QString& folder : plan.folders)
            make_folders(root, folder, placed);
        for (const Placement& file : plan.files) {
            const QString target = QDir(root).filePath(file.name);
            make_folders(root, QFileInfo(file.name).path(), placed);
            write_step();
            // A rename never replaces an existing file.
            if (!QFile::rename(file.staged, target))
                fail(save_failure(target, QString()));
            placed.files.append(target);
            committing.at(0.5 * double(placed.files.size()) / double(plan.files.size()));
        }
        write_step();
        result.safety_database = restore_backup(staged_database, &result.removed);
    } catch (const std::exception& error) {
        const QString reason = QString::fromUtf8(error.what());
        if (placed.take_out()) {
            QFile::remove(result.safety_archive);
            throw CommitFailure(
                (tr_text("Η επαναφορά δεν έγινε· η βάση και οι φάκελοι δεν άλλαξαν.") + "\n" +
                 reason)
                    .toStdString());
        }
        throw CommitFailure(
            (tr_text("Η επαναφορά δεν ολοκληρώθηκε και δεν αναιρέθηκε πλήρως. Η προηγούμενη "
                     "κατάσταση είναι στο αντίγραφο:") +
             "\n" + native(result.safety_archive) + "\n" + reason)
                .toStdString());
    }
    committing.at(1.0);
    result.files_restored = int(plan.files.size());
    result.renamed = plan.renamed.values();
    result.renamed.sort();
    return result;
}

} // namespace

const QStringList& archived_folders() {
    static const QStringList folders = {"contracts_files", "properties_files", "Receipts",
                                        "bin_files"};
    return folders;
}

QString create_full_backup(const QString& folder, TaskProgress* progress) {
    const QString target_folder = folder.isEmpty() ? get_backups_folder() : folder;
    if (!QDir().mkpath(target_folder))
        fail(folder_failure_text(target_folder));
    const QString target =
        unique_file_path(target_folder, QStringLiteral("CasovelOne_backup_%1.zip").arg(stamp()));
    if (!QFileInfo::exists(database_file()))
        fail(native(database_file()));
    const Stretch stretch(progress, 0, PROGRESS_TOTAL);
    write_archive(target, get_casovelone_folder(), stretch);
    set_setting("last_backup", now().toString("dd/MM/yyyy HH:mm"));
    return target;
}

ArchiveRestoreResult restore_full_backup(const QString& archive, TaskProgress* progress) {
    if (!QFileInfo(archive).isFile())
        fail(native(archive));
    const QString root = get_casovelone_folder();
    if (progress && progress->cancel_requested())
        throw TaskCancelled();
    const ArchiveReader reader(archive);
    try {
        return restore_from(reader, root, progress);
    } catch (const Refusal&) {
        throw;
    } catch (const TaskCancelled&) {
        throw;
    } catch (const CommitFailure&) {
        throw;
    } catch (const std::exception& error) {
        fail(tr_text("Η επαναφορά δεν έγινε· η βάση και οι φάκελοι δεν άλλαξαν.") + "\n" +
             QString::fromUtf8(error.what()));
    }
}

bool is_full_backup_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(4);
    return start == QByteArray("PK\x03\x04", 4) || start == QByteArray("PK\x05\x06", 4);
}

int remove_unfinished_archive_work() {
    int removed = 0;
    const QDir root(get_casovelone_folder());
    for (const QString& name :
         root.entryList({STAGING_PREFIX + "*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (QDir(root.filePath(name)).removeRecursively())
            ++removed;
    // libzip writes an archive through a temporary file beside it.
    const QDir backups(get_backups_folder());
    for (const QString& name :
         backups.entryList({"*.zip" + PART_SUFFIX + ".*"}, QDir::Files | QDir::Hidden))
        if (QFile::remove(backups.filePath(name)))
            ++removed;
    return removed;
}

void fail_archive_write_at(int n) {
    g_writes = 0;
    g_fail_at = n;
}

void set_archive_free_space(std::optional<qint64> bytes) {
    const std::lock_guard lock(g_free_space_mutex);
    g_free_space = bytes;
}

} // namespace core
