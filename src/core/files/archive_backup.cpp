#include "core/files/archive_backup.h"

#include "base/clock.h"
#include "core/files/files.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/files/zip_entries.h"
#include "core/locale/library_errors.h"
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
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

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

// The write before which the process is to die, for tests of what the next start does.
std::atomic<int> g_kill_at{0};
std::atomic<int> g_kill_writes{0};

void write_step() {
    const int kill_at = g_kill_at.load();
    if (kill_at > 0 && g_kill_writes.fetch_add(1) + 1 == kill_at) {
#ifdef Q_OS_UNIX
        ::kill(::getpid(), SIGKILL);
#else
        std::abort();
#endif
    }
    if (write_fails_now())
        fail(QStringLiteral("Simulated write failure."));
}

// Why a write to `file` failed: the system's words, or, for a write that was cut short
// without any (a full disk, a file size limit), that.
QString write_failure_reason(const QFile& file) {
    if (file.error() != QFileDevice::NoError &&
        file.errorString() != QLatin1String("Unknown error"))
        return file.errorString();
    return tr_text("Ο δίσκος είναι γεμάτος· ελευθέρωσε χώρο και δοκίμασε ξανά.") +
           QStringLiteral(" (short write)");
}

QString save_failure(const QString& path, const QString& reason) {
    QString text = tr_text("Δεν ήταν δυνατή η αποθήκευση:") + "\n" + native(path);
    if (!reason.isEmpty())
        text += "\n" + reason;
    return text;
}

// libzip's text for the last failure on `zip`, after a sentence in the interface language.
QString zip_failure(zip_t* zip) {
    return explained_zip_error(zip_error_code_zip(zip_get_error(zip)),
                               QString::fromUtf8(zip_strerror(zip)));
}

QString zip_failure(int code) {
    return explained_zip_error(code, zip_error_text(code));
}

QString zip_file_failure(zip_file_t* file) {
    return explained_zip_error(zip_error_code_zip(zip_file_get_error(file)),
                               QString::fromUtf8(zip_file_strerror(file)));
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
// back too) and every file. Links, and entries that are neither a file nor a folder, are
// neither followed nor archived; their names go to `left_out` when given.
QList<Member> folder_members(const QString& root, QStringList* left_out = nullptr) {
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
            const QString name = folder + "/" + top_dir.relativeFilePath(info.filePath());
            if (is_link(info) || (!info.isDir() && !info.isFile())) {
                if (left_out)
                    left_out->append(name);
                continue;
            }
            members.append({name, info.filePath(), info.isDir()});
        }
    }
    std::sort(members.begin(), members.end(),
              [](const Member& a, const Member& b) { return a.name < b.name; });
    return members;
}

// Why `name` (relative, "/" separators) cannot be restored as it is: empty when it can. The
// limits are those of core/files.h; the rule for each part is is_safe_stored_name.
QString name_outside_bounds(const QString& name) {
    const QByteArray bytes = name.toUtf8();
    if (bytes.size() > MAX_PATH_BYTES)
        return tr_text("Το όνομα είναι μεγαλύτερο από %1 bytes.").arg(MAX_PATH_BYTES);
    int depth = 1;
    qsizetype start = 0;
    for (qsizetype at = 0; at <= bytes.size(); ++at) {
        if (at < bytes.size() && bytes.at(at) != '/')
            continue;
        if (at - start > MAX_NAME_BYTES)
            return tr_text("Ένα μέρος του ονόματος είναι μεγαλύτερο από %1 bytes.")
                .arg(MAX_NAME_BYTES);
        if (at < bytes.size() && ++depth > MAX_PATH_DEPTH)
            return tr_text("Το όνομα έχει περισσότερους από %1 φακέλους.").arg(MAX_PATH_DEPTH);
        start = at + 1;
    }
    return QString();
}

bool is_restorable_name(const QString& name) {
    if (!name_outside_bounds(name).isEmpty())
        return false;
    for (const QString& part : name.split('/'))
        if (!is_safe_stored_name(part))
            return false;
    return true;
}

// Every folder on the way to `name`, case-folded ("a/b/c" -> "a", "a/b").
QStringList folders_on_the_way(const QString& folded) {
    QStringList folders;
    for (qsizetype at = folded.indexOf('/'); at >= 0; at = folded.indexOf('/', at + 1))
        folders << folded.left(at);
    return folders;
}

// The names under which `members` go into an archive, so that the program's own restore
// takes every one of them: a name outside the rule (put there by hand: "a:b", a line
// break, a "\\", too long or too deep) or one that differs only in case from one taken
// before gets a safe name in its archived folder ("-2", "-3", ... when taken). Folders of
// such names are left out; their files go in under safe names all the same. `renamed`
// receives each file's old and new name.
void assign_archive_names(QList<Member>& members, QHash<QString, QString>& renamed) {
    QSet<QString> files;   // case-folded file names taken
    QSet<QString> folders; // case-folded folder names taken
    QSet<QString> dropped; // folders left out, by their own names
    const auto fits = [&](const QString& name) {
        const QString folded = name.toCaseFolded();
        if (files.contains(folded) || folders.contains(folded))
            return false;
        for (const QString& folder : folders_on_the_way(folded))
            if (files.contains(folder))
                return false;
        return true;
    };
    const auto take = [&](const QString& name, bool directory) {
        const QString folded = name.toCaseFolded();
        (directory ? folders : files).insert(folded);
        for (const QString& folder : folders_on_the_way(folded))
            folders.insert(folder);
    };
    QList<Member> kept;
    for (Member member : members) {
        const QString top = member.name.section('/', 0, 0);
        const QString parent = member.name.section('/', 0, -2);
        const bool parent_dropped = member.name.contains('/') && dropped.contains(parent);
        if (member.directory) {
            if (member.name != top &&
                (parent_dropped || !is_restorable_name(member.name) || !fits(member.name))) {
                dropped.insert(member.name);
                continue;
            }
            take(member.name, true);
            kept.append(member);
            continue;
        }
        if (!parent_dropped && is_restorable_name(member.name) && fits(member.name)) {
            take(member.name, false);
            kept.append(member);
            continue;
        }
        const QString folder =
            !parent_dropped && is_restorable_name(parent) && parent.count('/') < MAX_PATH_DEPTH - 2
                ? parent
                : top;
        const QString base = folder + "/" + safe_stored_name(member.name.section('/', -1));
        QString name = base;
        for (int number = 2; !(is_restorable_name(name) && fits(name)); ++number)
            name = numbered_file_path(base, number);
        renamed.insert(member.name, name);
        member.name = name;
        take(name, false);
        kept.append(member);
    }
    members = kept;
}

const QList<QPair<QString, QString>>& file_path_columns();
void point_records_at(const QString& path, const QHash<QString, QString>& renamed, bool separators);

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
bool write_archive(const QString& target, const QString& root, const Stretch& stretch,
                   QStringList* notes = nullptr) {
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

    QStringList left_out;
    QList<Member> members = folder_members(root, &left_out);
    QHash<QString, QString> renamed;
    assign_archive_names(members, renamed);
    if (QFileInfo::exists(database_file())) {
        cleanup.snapshot = QDir(get_backups_folder())
                               .filePath(QStringLiteral("CasovelOne_archive_%1.db%2")
                                             .arg(unique_file_suffix(), PART_SUFFIX));
        write_step();
        copy_database_to(cleanup.snapshot);
        // The records in the archive name the files by the names they have in it.
        point_records_at(cleanup.snapshot, renamed, false);
    } else if (members.isEmpty()) {
        return false;
    }
    if (notes) {
        QStringList lines;
        for (auto name = renamed.cbegin(); name != renamed.cend(); ++name)
            lines << QStringLiteral("%1 → %2").arg(name.key(), name.value());
        lines.sort();
        if (!lines.isEmpty())
            *notes << tr_text("Αρχεία με όνομα που δεν επαναφέρεται σε κάθε σύστημα μπήκαν στο "
                              "αντίγραφο με ασφαλές όνομα (οι εγγραφές δείχνουν το νέο):") +
                          "\n" + lines.join('\n');
        if (!left_out.isEmpty())
            *notes << tr_text("Συντομεύσεις (σύνδεσμοι) και ειδικά αρχεία δεν μπήκαν στο "
                              "αντίγραφο:") +
                          "\n" + left_out.join('\n');
    }

    int error = 0;
    ZipGuard archive{zip_open(zip_path(part).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error)};
    if (!archive.zip)
        fail(save_failure(target, zip_failure(error)));
    const auto add_file = [&](const QString& name, const QString& path) {
        zip_source_t* source = zip_source_file(archive.zip, zip_path(path).constData(), 0, -1);
        if (!source)
            fail(save_failure(target, native(path) + "\n" + zip_failure(archive.zip)));
        if (zip_file_add(archive.zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            fail(save_failure(target, native(path) + "\n" + zip_failure(archive.zip)));
        }
    };
    if (!cleanup.snapshot.isEmpty())
        add_file(DATABASE_ENTRY, cleanup.snapshot);
    for (const Member& member : members) {
        if (!member.directory)
            add_file(member.name, member.path);
        else if (zip_dir_add(archive.zip, member.name.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0)
            fail(save_failure(target, zip_failure(archive.zip)));
    }

    // The files are read while the archive is closed, which is where the time goes.
    WriteState state;
    state.stretch = &stretch;
    zip_register_progress_callback_with_state(archive.zip, 0.001, on_write_progress, nullptr,
                                              &state);
    zip_register_cancel_callback_with_state(archive.zip, on_write_cancel, nullptr, &state);
    if (zip_close(archive.zip) < 0) {
        const QString reason = zip_failure(archive.zip);
        if (state.cancelled)
            throw TaskCancelled();
        fail(save_failure(target,
                          state.failed ? QStringLiteral("Simulated write failure.") : reason));
    }
    archive.zip = nullptr;
    write_step();
    // The whole archive is on the disk before it takes its name.
    if (!sync_file(part))
        fail(save_failure(target, QString::fromLocal8Bit(std::strerror(errno))));
    // Never over an existing file: a rename onto a taken name fails.
    if (!QFile::rename(part, target))
        fail(save_failure(target, QString()));
    sync_folder(QFileInfo(target).absolutePath());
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

// A name shown in a message: its first 80 characters when it is longer.
QString shortened(const QString& name) {
    return name.size() <= 80 ? name : name.left(80) + QStringLiteral("…");
}

// The entry's path with "/" separators and no trailing "/", or nothing when a full backup
// may not hold it: a name no archive may hold (core/zip_entries.h), or a name outside the
// archived folders other than the database.
std::optional<QString> accepted_name(const QString& raw, bool directory) {
    const std::optional<QString> name = relative_entry_name(raw, directory);
    if (!name)
        return std::nullopt;
    for (const QString& part : name->split('/'))
        if (!is_safe_stored_name(part))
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
            refuse(damaged(zip_failure(error)));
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
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            fail(save_failure(target, out.errorString()));
        zip_file_t* file = zip_fopen_index(m_zip, entry.index, 0);
        if (!file)
            refuse(damaged(entry.name + "\n" + zip_failure(m_zip)));
        const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closer(file, zip_fclose);
        QByteArray buffer(CHUNK, Qt::Uninitialized);
        qint64 written = 0;
        for (;;) {
            stretch.stop_if_cancelled();
            const zip_int64_t read = zip_fread(file, buffer.data(), zip_uint64_t(CHUNK));
            if (read < 0)
                refuse(damaged(entry.name + "\n" + zip_file_failure(file)));
            if (read == 0)
                break;
            written += read;
            if (written > entry.size)
                refuse(named("Το στοιχείο %1 αναπτύσσεται σε ύποπτα μεγάλο μέγεθος.", entry.name));
            if (out.write(buffer.constData(), read) != read)
                fail(save_failure(target, write_failure_reason(out)));
            done += read;
            stretch.at(m_total > 0 ? double(done) / double(m_total) : 1.0);
        }
        if (written != entry.size)
            refuse(damaged(entry.name));
        if (!out.flush())
            fail(save_failure(target, write_failure_reason(out)));
        if (entry.modified)
            out.setFileTime(*entry.modified, QFileDevice::FileModificationTime);
        out.close();
        // On the disk before the restore counts on it (the next start may finish it).
        if (!sync_file(target))
            fail(save_failure(target, write_failure_reason(out)));
    }

private:
    void read_entries() {
        const zip_int64_t count = zip_get_num_entries(m_zip, 0);
        if (count < 0)
            refuse(damaged(zip_failure(m_zip)));
        // Case-folded names with a mark of their kind, compared after the loop: a name
        // twice, or a file that is also a folder on the way to another name.
        struct Key {
            QString name;
            bool file;
        };
        QList<Key> keys;
        for (zip_uint64_t index = 0; index < zip_uint64_t(count); ++index) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(m_zip, index, 0, &stat) < 0 || !(stat.valid & ZIP_STAT_NAME) ||
                !(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE))
                refuse(damaged(zip_failure(m_zip)));
            const QString raw = QString::fromUtf8(stat.name);
            const bool directory = raw.endsWith('/') || raw.endsWith('\\');
            // Bounded before anything else is made of the name.
            QString bounded = QString(raw).replace('\\', '/');
            if (directory)
                bounded.chop(1);
            const QString bound = name_outside_bounds(bounded);
            if (!bound.isEmpty())
                refuse(named("Το στοιχείο %1 δεν μπορεί να επανέλθει:", shortened(raw)) + " " +
                       bound);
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
            keys.append({name->toCaseFolded(), !directory});
            Entry entry;
            entry.index = index;
            entry.name = *name;
            entry.directory = directory;
            entry.size = size;
            if (stat.valid & ZIP_STAT_MTIME)
                entry.modified = QDateTime::fromSecsSinceEpoch(qint64(stat.mtime));
            if (!directory) {
                m_total += size;
                if (*name == DATABASE_ENTRY)
                    m_database = m_entries.size();
            }
            m_entries.append(entry);
        }
        // In an order where "/" comes before every other character, the names inside a
        // folder follow the folder's own name directly: one pass over neighbours finds a
        // name twice, and a file that other names have as a folder.
        const auto before = [](const Key& a, const Key& b) {
            const qsizetype size = std::min(a.name.size(), b.name.size());
            for (qsizetype at = 0; at < size; ++at) {
                const char16_t x = a.name.at(at) == '/' ? 0 : a.name.at(at).unicode();
                const char16_t y = b.name.at(at) == '/' ? 0 : b.name.at(at).unicode();
                if (x != y)
                    return x < y;
            }
            return a.name.size() < b.name.size();
        };
        std::sort(keys.begin(), keys.end(), before);
        for (qsizetype at = 1; at < keys.size(); ++at) {
            const Key& previous = keys.at(at - 1);
            const Key& next = keys.at(at);
            if (previous.name == next.name ||
                (previous.file && next.name.size() > previous.name.size() &&
                 next.name.at(previous.name.size()) == '/' && next.name.startsWith(previous.name)))
                refuse(named("Το στοιχείο %1 υπάρχει δύο φορές στο αντίγραφο.", previous.name));
        }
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

// Points the records of the database `path` at the new names of renamed files (keys and
// values relative, "/" separators). A stored name is looked up as it is and with "\\" read
// as a separator; with `separators`, a stored name under an archived folder is written with
// "/" as well (a record made on Windows names the same file on every platform). Writes only
// when a record changes.
void point_records_at(const QString& path, const QHash<QString, QString>& renamed,
                      bool separators) {
    if (renamed.isEmpty() && !separators)
        return;
    Connection connection(path);
    struct Change {
        QString table;
        QString column;
        qint64 row;
        QString name;
    };
    QList<Change> changes;
    for (const auto& [table, column] : file_path_columns()) {
        if (!connection.table_exists(table) || !column_exists(connection, table, column))
            continue;
        // The names are the program's own, never values.
        Statement rows(
            connection,
            QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %1 IS NOT NULL").arg(column, table));
        while (rows.step()) {
            const QString stored = rows.text(1);
            const QString normal = QString(stored).replace('\\', '/');
            auto found = renamed.constFind(stored);
            if (found == renamed.constEnd())
                found = renamed.constFind(normal);
            if (found != renamed.constEnd())
                changes.append({table, column, rows.integer(0), *found});
            else if (separators && normal != stored &&
                     archived_folders().contains(normal.section('/', 0, 0)))
                changes.append({table, column, rows.integer(0), normal});
        }
    }
    if (changes.isEmpty())
        return;
    write_step();
    // Nothing of the file's own making acts on these updates (its triggers go with the
    // checked restore anyway).
    connection.exec("PRAGMA foreign_keys = OFF");
    QStringList triggers;
    {
        Statement names(connection, "SELECT name FROM sqlite_master WHERE type = 'trigger'");
        while (names.step())
            triggers << names.text(0);
    }
    Transaction transaction(connection);
    for (const QString& trigger : triggers)
        connection.exec(QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"")
                            .arg(QString(trigger).replace('"', QStringLiteral("\"\""))));
    for (const Change& change : changes)
        connection.run(
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(change.table, change.column),
            {change.name, change.row});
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

// ---- The journal of a restore's last step -----------------------------------------------
//
// Before the first live file changes, the staging folder receives a journal of everything
// the last step does: the folders it makes, each unpacked file and where it goes, the
// checked database and the safety archive. Written completely (its last line is "end") and
// on the disk before anything moves, it lets the next start finish a restore that was cut
// off (a kill, a crash, a power cut) or, when that cannot be done, undo it: the data folder
// is then either as it was or fully restored, never half of each.

const QString JOURNAL = QStringLiteral("journal");
const QString JOURNAL_HEADING = QStringLiteral("CasovelOne restore journal 1");

struct Journal {
    QStringList folders;                  // relative to the data folder, outermost first
    QList<QPair<QString, QString>> files; // staged (relative to staging) -> relative target
    QString database;                     // relative to staging
    QString safety_archive;               // absolute, may be empty
};

// Writes the journal into `staging` and forces it to the disk.
void write_journal(const QString& staging, const Journal& journal) {
    QStringList lines{JOURNAL_HEADING};
    for (const QString& folder : journal.folders)
        lines << "folder\t" + folder;
    for (const auto& [staged, target] : journal.files)
        lines << "file\t" + staged + "\t" + target;
    lines << "database\t" + journal.database;
    lines << "safety\t" + journal.safety_archive;
    lines << QStringLiteral("end");
    const QString part = QDir(staging).filePath(JOURNAL + PART_SUFFIX);
    const QString path = QDir(staging).filePath(JOURNAL);
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(save_failure(path, file.errorString()));
    const QByteArray bytes = (lines.join('\n') + '\n').toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        fail(save_failure(path, write_failure_reason(file)));
    file.close();
    if (!sync_file(part) || !QFile::rename(part, path))
        fail(save_failure(path, QString::fromLocal8Bit(std::strerror(errno))));
    sync_folder(staging);
}

// The journal in `staging`, or nothing when there is none or it is incomplete (the restore
// was cut off before anything live changed).
std::optional<Journal> read_journal(const QString& staging) {
    QFile file(QDir(staging).filePath(JOURNAL));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    if (lines.size() < 3 || lines.first() != JOURNAL_HEADING || lines.last() != "end")
        return std::nullopt;
    Journal journal;
    for (const QString& line : lines.mid(1, lines.size() - 2)) {
        const QStringList parts = line.split('\t');
        // Every name was checked when the journal was written; what is read back must still
        // lie inside the folders it names.
        const auto inside = [](const QString& name) {
            return relative_entry_name(name, false).has_value();
        };
        if (parts.value(0) == "folder" && parts.size() == 2 && inside(parts[1]))
            journal.folders << parts[1];
        else if (parts.value(0) == "file" && parts.size() == 3 && inside(parts[1]) &&
                 inside(parts[2]))
            journal.files.append({parts[1], parts[2]});
        else if (parts.value(0) == "database" && parts.size() == 2 && inside(parts[1]))
            journal.database = parts[1];
        else if (parts.value(0) == "safety" && parts.size() == 2)
            journal.safety_archive = parts[1];
        else
            return std::nullopt;
    }
    if (journal.database.isEmpty())
        return std::nullopt;
    return journal;
}

// The folders of `relative` under `root` that do not exist yet, outermost first.
QStringList missing_folders(const QString& root, const QString& relative) {
    QStringList missing;
    QString path;
    for (const QString& part : relative.split('/')) {
        path = path.isEmpty() ? part : path + "/" + part;
        if (!QFileInfo(QDir(root).filePath(path)).isDir())
            missing << path;
    }
    return missing;
}

// Finishes the restore a journal in `staging` describes, or undoes it when it cannot be
// finished. True when it was finished.
bool finish_journal(const QString& root, const QString& staging, const Journal& journal) {
    QStringList made;
    try {
        for (const QString& folder : journal.folders) {
            const QString path = QDir(root).filePath(folder);
            if (QFileInfo(path).isDir())
                continue;
            if (!QDir().mkdir(path))
                fail(folder_failure_text(path));
            made << path;
        }
        QSet<QString> touched;
        for (const auto& [staged, target] : journal.files) {
            const QString from = QDir(staging).filePath(staged);
            const QString to = QDir(root).filePath(target);
            if (QFileInfo::exists(from) && !QFileInfo::exists(to) && !QFile::rename(from, to))
                fail(save_failure(to, QString()));
            touched.insert(QFileInfo(to).absolutePath());
        }
        for (const QString& folder : touched)
            sync_folder(folder);
        restore_backup(QDir(staging).filePath(journal.database));
        return true;
    } catch (const std::exception&) {
        // Undone: what went in comes out again; the database was never replaced.
        for (auto file = journal.files.crbegin(); file != journal.files.crend(); ++file) {
            const QString from = QDir(staging).filePath(file->first);
            const QString to = QDir(root).filePath(file->second);
            if (!QFileInfo::exists(from) && QFileInfo(to).isFile()) {
                QDir().mkpath(QFileInfo(from).absolutePath());
                if (!QFile::rename(to, from))
                    QFile::remove(to);
            }
        }
        for (auto folder = journal.folders.crbegin(); folder != journal.folders.crend(); ++folder)
            QDir().rmdir(QDir(root).filePath(*folder));
        if (!journal.safety_archive.isEmpty())
            QFile::remove(journal.safety_archive);
        return false;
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
        fail(folder_failure_text(root) + "\n" +
             (QFileInfo(root).isWritable() ? QString::fromLocal8Bit(std::strerror(errno))
                                           : tr_text("Ο φάκελος δεν επιτρέπει εγγραφή.")));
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
    point_records_at(staged_database, plan.renamed, true);

    ArchiveRestoreResult result;
    const QString safety = unique_file_path(
        get_backups_folder(), QStringLiteral("CasovelOne_before_restore_%1.zip").arg(stamp()));
    // Until the journal names it, a safety archive of a restore cut off goes at the next start.
    note_pending_file(safety, PendingFile::Unfinished);
    try {
        if (write_archive(safety, root, Stretch(progress, UNPACKED, SAFETY_WRITTEN)))
            result.safety_archive = safety;
    } catch (...) {
        forget_pending_file(safety, PendingFile::Unfinished);
        throw;
    }
    const Stretch committing(progress, SAFETY_WRITTEN, PROGRESS_TOTAL);
    if (committing.cancelled()) {
        QFile::remove(result.safety_archive);
        forget_pending_file(safety, PendingFile::Unfinished);
        throw TaskCancelled();
    }

    // From here on the live data changes; the user can no longer stop it.
    Journal journal;
    for (const QString& folder : plan.folders)
        for (const QString& missing : missing_folders(root, folder))
            if (!journal.folders.contains(missing))
                journal.folders << missing;
    for (const Placement& file : plan.files) {
        const QString parent = QFileInfo(file.name).path();
        for (const QString& missing : missing_folders(root, parent))
            if (!journal.folders.contains(missing))
                journal.folders << missing;
        journal.files.append({QDir(staging.path()).relativeFilePath(file.staged), file.name});
    }
    journal.database = DATABASE_ENTRY;
    journal.safety_archive = result.safety_archive;
    Placed placed;
    try {
        write_journal(staging.path(), journal);
        forget_pending_file(safety, PendingFile::Unfinished);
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
        QSet<QString> touched;
        for (const QString& file : placed.files)
            touched.insert(QFileInfo(file).absolutePath());
        for (const QString& folder : touched)
            sync_folder(folder);
        write_step();
        result.safety_database = restore_backup(staged_database, &result.removed);
        // Done: nothing is left for the next start to finish.
        QFile::remove(QDir(staging.path()).filePath(JOURNAL));
    } catch (const std::exception& error) {
        const QString reason = QString::fromUtf8(error.what());
        forget_pending_file(safety, PendingFile::Unfinished);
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

QString create_full_backup(const QString& folder, TaskProgress* progress, QStringList* notes) {
    const QString target_folder = folder.isEmpty() ? get_backups_folder() : folder;
    if (!QDir().mkpath(target_folder))
        fail(folder_failure_text(target_folder));
    const QString target =
        unique_file_path(target_folder, QStringLiteral("CasovelOne_backup_%1.zip").arg(stamp()));
    if (!QFileInfo::exists(database_file()))
        fail(native(database_file()));
    const Stretch stretch(progress, 0, PROGRESS_TOTAL);
    write_archive(target, get_casovelone_folder(), stretch, notes);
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
         root.entryList({STAGING_PREFIX + "*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // A restore cut off in its last step is finished (or undone) before its files go.
        const QString staging = root.filePath(name);
        if (const auto journal = read_journal(staging))
            finish_journal(root.absolutePath(), staging, *journal);
        if (QDir(staging).removeRecursively())
            ++removed;
    }
    // libzip writes an archive through a temporary file beside it.
    const QDir backups(get_backups_folder());
    for (const QString& name :
         backups.entryList({"*.zip" + PART_SUFFIX + ".*"}, QDir::Files | QDir::Hidden))
        if (QFile::remove(backups.filePath(name)))
            ++removed;
    return removed;
}

void kill_at_archive_write(int n) {
    g_kill_writes = 0;
    g_kill_at = n;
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
