/*
 * Names, writes, copies and deletes the files of the data folder so that an interruption leaves
 * either the earlier file or the whole new one. ReplacementFile writes a hidden ".part" file
 * beside its target; callers open it, write, then commit, and destroying it without a commit
 * discards the new content. Files in progress are noted in a pending folder under the application
 * root, the state shared by the note and forget functions, and remove_left_files later uses those
 * notes to clear what a cut-off run left. The name functions turn outside names into ones that are
 * valid on Windows and Unix alike.
 */
#include "core/files/files.h"

#include "base/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace core {
namespace {

// std::filesystem gets wide characters on Windows and the file system's own byte encoding
// elsewhere, so names with Greek letters reach the same file that QFile would open.
std::filesystem::path native_path(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// A file that remembers the first write that failed (a full disk, a file over the size limit),
// which QFile forgets once a later flush or close succeeds.
class LatchingFile : public QFile {
public:
    QString failure() const { return m_failure; }

protected:
    // Only the first failure is kept, since later ones often just follow from it. commit() reads
    // it before deciding whether the new file may replace the old.
    qint64 writeData(const char* data, qint64 length) override {
        const qint64 written = QFile::writeData(data, length);
        if (written != length && m_failure.isEmpty())
            m_failure = errorString();
        return written;
    }

private:
    QString m_failure;
};

// Longest stored copy name, leaving room for "-2", "-3", ... within MAX_NAME_BYTES.
constexpr int COPY_NAME_BYTES = 200;
// Counted without the dot, which is why the comparisons below add 1.
constexpr int EXTENSION_CHARS = 16;

// The last part of a path, with either separator.
QString last_part(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(cut + 1);
}

// The name split as Python's os.path.splitext does: leading dots belong to the stem, the
// extension runs from the last dot.
std::pair<QString, QString> split_extension(const QString& name) {
    // ".profile" has no extension, "a.tar.gz" splits into "a.tar" and ".gz", and "name." keeps a
    // lone "." as its extension, which is_letters_and_digits then turns down.
    qsizetype first = 0;
    while (first < name.size() && name.at(first) == '.')
        ++first;
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0 || first >= dot)
        return {name, QString()};
    return {name.left(dot), name.mid(dot)};
}

// Works on whole code points, so letters outside the basic plane count too. Empty text gives
// false.
bool is_letters_and_digits(const QString& text) {
    for (const char32_t code : text.toUcs4())
        if (!QChar::isLetterOrNumber(code))
            return false;
    return !text.isEmpty();
}

// `text` cut at a whole character so that it takes at most `bytes` bytes of UTF-8.
QString cut_to_bytes(const QString& text, int bytes) {
    if (text.toUtf8().size() <= bytes)
        return text;
    // Characters are added until the next would not fit: "αβγ" at 5 bytes becomes "αβ", 4 bytes,
    // because each letter takes two and half a letter would be invalid UTF-8.
    QString cut;
    int used = 0;
    for (const char32_t code : text.toUcs4()) {
        const QString character = QString::fromUcs4(&code, 1);
        const int size = int(character.toUtf8().size());
        if (used + size > bytes)
            break;
        cut += character;
        used += size;
    }
    return cut;
}

// Windows reserves these names whatever extension follows, so "CON" and "lpt1.pdf" match while
// "console" does not.
bool is_device_name(const QString& name) {
    static const QRegularExpression device(
        QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return device.match(name).hasMatch();
}

bool is_refused_character(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("\\/:*?\"<>|").contains(c);
}

QString pending_folder() {
    return QDir(get_app_root()).filePath(QStringLiteral(".CasovelOne_pending"));
}

// The hash turns a path of any length into one flat file name, and the same path gives the same
// entry again, so forgetting needs no search. The prefix lets a reserved and an unfinished note
// exist for one path. A hash cannot be turned back, so the entry's content holds the path.
QString pending_entry(const QString& path, PendingFile kind) {
    const QByteArray key = QCryptographicHash::hash(QFileInfo(path).absoluteFilePath().toUtf8(),
                                                    QCryptographicHash::Sha1)
                               .toHex();
    return QDir(pending_folder())
        .filePath((kind == PendingFile::Reserved ? QStringLiteral("reserved-")
                                                 : QStringLiteral("part-")) +
                  QString::fromLatin1(key));
}

// The hidden names ReplacementFile writes under: ".<name>.<ten hex digits>.part".
bool is_replacement_part(const QString& name) {
    // The ten digits are those of unique_file_suffix; a change there must be matched here or
    // leftovers stay. Other ".part" files do not fit and are not touched.
    static const QRegularExpression part(QStringLiteral("^\\..+\\.[0-9a-f]{10}\\.part$"));
    return part.match(name).hasMatch();
}

} // namespace

bool is_safe_stored_name(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // The limit is in bytes, not characters: a Greek letter takes two in UTF-8.
    if (name.toUtf8().size() > MAX_NAME_BYTES)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (is_refused_character(c))
            return false;
        // A surrogate counts only as half of a pair, high then low; a lone one has no valid UTF-8
        // form. The extra step skips the low half already checked.
        if (c.isHighSurrogate()) {
            if (i + 1 >= name.size() || !name.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    // Windows drops trailing dots and spaces, so such a name would end up as a different file.
    if (name.endsWith('.') || name.endsWith(' '))
        return false;
    return !is_device_name(name);
}

// A name that already passes is returned unchanged. Otherwise refused characters become "_", so
// "a:b?.pdf" gives "a_b_.pdf", and trailing dots and spaces go.
QString safe_stored_name(const QString& name) {
    if (is_safe_stored_name(name))
        return name;
    QString safe;
    for (const char32_t code : name.toUcs4()) {
        const QString character = QString::fromUcs4(&code, 1);
        const bool refused =
            code == 0xfffd || (character.size() == 1 && (character.at(0).isSurrogate() ||
                                                         is_refused_character(character.at(0))));
        safe += refused ? QStringLiteral("_") : character;
    }
    while (safe.endsWith('.') || safe.endsWith(' '))
        safe.chop(1);
    if (safe.isEmpty() || safe == QLatin1String("."))
        safe = QStringLiteral("_");
    // "con.txt" becomes "_con.txt". This comes before the length check so that the added byte is
    // counted.
    if (is_device_name(safe))
        safe.prepend('_');
    // The stem gives way and the extension stays, unless it is longer than 16 characters and so
    // more likely part of the name. The cut can expose a dot or space at the end, hence the second
    // trim.
    if (safe.toUtf8().size() > COPY_NAME_BYTES) {
        auto [stem, extension] = split_extension(safe);
        if (extension.size() > EXTENSION_CHARS + 1) {
            extension.clear();
            stem = safe;
        }
        safe = cut_to_bytes(stem, COPY_NAME_BYTES - int(extension.toUtf8().size())) + extension;
        while (safe.endsWith('.') || safe.endsWith(' '))
            safe.chop(1);
    }
    return is_safe_stored_name(safe) ? safe : QStringLiteral("_");
}

QString stored_copy_stem(const QString& file_name, const QString& fallback_stem) {
    const QString name = last_part(file_name);
    auto [stem, extension] = split_extension(name);
    // Only a short ending of letters and digits is taken off. In "Lease no. 5 final" the part
    // after the dot contains spaces, so the whole name is kept and becomes "Lease_no__5_final".
    if (!extension.isEmpty() &&
        !(extension.size() <= EXTENSION_CHARS + 1 && is_letters_and_digits(extension.mid(1))))
        stem = name;
    const QString safe = safe_file_stem(stem);
    return safe.isEmpty() ? fallback_stem : safe;
}

// Builds prefix, stem, unique part and extension: "Lease A.PDF" with prefix "12" and unique
// "0a1b2c3d4e" gives "12_Lease_A_0a1b2c3d4e.pdf".
QString stored_copy_name(const QString& file_name, const QString& prefix,
                         const QString& fallback_stem, const QString& unique) {
    const QString name = last_part(file_name);
    QString extension = split_extension(name).second;
    if (!(extension.size() <= EXTENSION_CHARS + 1 && is_letters_and_digits(extension.mid(1))))
        extension.clear();
    extension = extension.toLower();
    const QString head = prefix.isEmpty() ? QString() : safe_file_stem(prefix) + "_";
    const QString tail = "_" + safe_file_stem(unique) + extension;
    // Only the stem is shortened, so the unique part survives. In the example above the head takes
    // 3 bytes and the tail 15, leaving 182.
    const int room = COPY_NAME_BYTES - int(head.toUtf8().size()) - int(tail.toUtf8().size());
    QString stem = cut_to_bytes(stored_copy_stem(name, fallback_stem), std::max(room, 1));
    // With room for a single byte, a two-byte first letter does not fit and the cut stem is empty.
    if (stem.isEmpty())
        stem = QStringLiteral("_");
    const QString result = head + stem + tail;
    return is_safe_stored_name(result) ? result : safe_stored_name(result);
}

// Stored paths use forward slashes on every platform: "contracts_files\2026" and "a.pdf" give
// "contracts_files/2026/a.pdf".
QString stored_path(const QString& folder, const QString& name) {
    return QString(folder).replace('\\', '/') + "/" + name;
}

// Opening the file anew is enough, because the flush concerns the file's data and not the handle
// that wrote it. Windows needs a writable handle for it, Unix does not.
bool sync_file(const QString& path) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return ::_commit(file.handle()) == 0;
#endif
}

// A rename changes the folder, not the file, so the new name is only certain to outlast a power
// cut once the folder itself is flushed.
bool sync_folder(const QString& folder) {
#ifdef Q_OS_UNIX
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#else
    // Windows keeps a folder's names with the file system's own journal.
    Q_UNUSED(folder);
    return true;
#endif
}

void note_pending_file(const QString& path, PendingFile kind) {
    // Best effort: a data folder that cannot be written loses only the clean-up.
    if (!QDir().mkpath(pending_folder()))
        return;
    QFile entry(pending_entry(path, kind));
    if (entry.open(QIODevice::WriteOnly | QIODevice::Truncate))
        entry.write(QFileInfo(path).absoluteFilePath().toUtf8());
}

// Drops only the note; the file it names is left alone.
void forget_pending_file(const QString& path, PendingFile kind) {
    if (QFile::remove(pending_entry(path, kind)))
        QDir().rmdir(pending_folder()); // only once it is empty
}

// Must run before any file is being written: the note of a file still in progress looks just like
// that of an abandoned one.
int remove_left_files() {
    int removed = 0;
    const QDir pending(pending_folder());
    for (const QString& name : pending.entryList(QDir::Files | QDir::Hidden)) {
        const QString entry_path = pending.filePath(name);
        QFile entry(entry_path);
        QString path;
        if (entry.open(QIODevice::ReadOnly))
            path = QString::fromUtf8(entry.readAll());
        entry.close();
        const QFileInfo info(path);
        if (!path.isEmpty() && info.isFile() && !info.isSymLink()) {
            // An unfinished part goes whatever its size, while a reserved name goes only when
            // still empty, since content means that it was filled. The note is removed in either
            // case.
            const bool unfinished = name.startsWith(QLatin1String("part-"));
            if ((unfinished || info.size() == 0) && QFile::remove(path))
                ++removed;
        }
        QFile::remove(entry_path);
    }
    QDir().rmdir(pending_folder());
    const QString root = get_app_root();
    // A second sweep for parts whose note could not be written. It looks directly in these three
    // folders, not in their subfolders.
    for (const QString& folder : {root, QDir(root).filePath(QStringLiteral("Reports")),
                                  QDir(root).filePath(QStringLiteral("Receipts"))}) {
        const QDir dir(folder);
        for (const QString& name :
             dir.entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden))
            if (is_replacement_part(name) && QFile::remove(dir.filePath(name)))
                ++removed;
    }
    return removed;
}

// The mask applies to the whole process and only to files created afterwards: a file asked for as
// 0666 comes out as 0600, a folder asked for as 0777 as 0700.
void create_files_for_owner_only() {
#ifdef Q_OS_UNIX
    ::umask(077);
#endif
}

int restrict_data_folder_to_owner(const QString& folder) {
    int tightened = 0;
#ifdef Q_OS_UNIX
    // lstat looks at the link itself, so a link never leads to changing something outside the
    // folder. Entries already closed to others are skipped, and the count holds real changes only.
    const auto restrict = [&](const QString& path, bool directory) {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISLNK(info.st_mode))
            return;
        if ((info.st_mode & 077) == 0)
            return;
        // Group and other rights go and the owner can always read and write: 0644 becomes 0600,
        // 0440 becomes 0600, a folder at 0755 becomes 0700. A file's owner execute bit is kept.
        const mode_t mode = directory ? (info.st_mode & 0700) | 0700 : (info.st_mode & 0700) | 0600;
        if (::chmod(QFile::encodeName(path).constData(), mode) == 0)
            ++tightened;
    };
    if (!QFileInfo(folder).isDir())
        return 0;
    restrict(folder, true);
    const QDir root(folder);
    for (const QString& name : {QStringLiteral("MyData.db"), QStringLiteral("MyData.db-journal"),
                                QStringLiteral("velunor.db"), QStringLiteral("velunor.db-journal")})
        if (QFileInfo(root.filePath(name)).isFile())
            restrict(root.filePath(name), false);
    for (const QString& name :
         {QStringLiteral("Reports"), QStringLiteral("Backups"), QStringLiteral("Receipts"),
          QStringLiteral("contracts_files"), QStringLiteral("properties_files"),
          QStringLiteral(".CasovelOne_pending")}) {
        const QString top = root.filePath(name);
        // isDir follows links, so a linked folder needs the separate check to be left out.
        const QFileInfo top_info(top);
        if (!top_info.isDir() || top_info.isSymLink())
            continue;
        restrict(top, true);
        // Hidden entries must be asked for or dot files would keep their rights. Without the
        // follow flag the iterator does not descend into linked folders.
        QDirIterator entries(top,
                             QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            entries.next();
            const QFileInfo info = entries.fileInfo();
            if (!info.isSymLink())
                restrict(info.filePath(), info.isDir());
        }
    }
#else
    Q_UNUSED(folder);
#endif
    return tightened;
}

// Each other character becomes one "_", dots included, so the result never has an extension: "A/B
// 1.2" gives "A_B_1_2". Empty stays empty.
QString safe_file_stem(const QString& stem) {
    QString safe;
    for (const char32_t code : stem.toUcs4()) {
        if (QChar::isLetterOrNumber(code) || code == U'-' || code == U'_')
            safe += QString::fromUcs4(&code, 1);
        else
            safe += QLatin1Char('_');
    }
    return safe;
}

// The Id128 form has no braces or dashes, so the first ten characters are all hex digits.
QString unique_file_suffix() {
    return QUuid::createUuid().toString(QUuid::Id128).left(10).toLower();
}

QString unique_file_path(const QString& folder, const QString& file_name) {
    const QString path = QDir(folder).filePath(file_name);
    for (int number = 1;; ++number) {
        const QString candidate = numbered_file_path(path, number);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// Returns an empty text on success and the reason otherwise. An existing target is not overwritten
// but reported as a failure.
QString copy_keeping_times(const QString& source, const QString& target) {
    const QFileInfo from(source);
    QFile input(source);
    if (!input.copy(target))
        return input.errorString();
    // A copy takes the source's permissions; in the data folder it is the user's alone.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile copy(target);
    // Setting times needs an open file. If that fails the copy still counts as made, only with
    // newer times.
    if (copy.open(QIODevice::ReadWrite)) {
        copy.setFileTime(from.lastModified(), QFileDevice::FileModificationTime);
        copy.setFileTime(from.lastRead(), QFileDevice::FileAccessTime);
    }
    return QString();
}

bool delete_file_inside(const QString& stored_path, const QString& folder) {
    if (stored_path.isEmpty())
        return false;
    const QFileInfo info(resolve_data_path(stored_path));
    if (!info.isFile())
        return false;
    // Canonical paths resolve links and "..", so the file is judged by where it really lies. They
    // are empty for something that does not exist, which refuses the deletion.
    const QString real_folder = QFileInfo(folder).canonicalFilePath();
    const QString real_target = info.canonicalFilePath();
    if (real_folder.isEmpty() || real_target.isEmpty() ||
        !is_inside_folder(real_target, real_folder))
        return false;
    return QFile::remove(real_target);
}

QString numbered_file_path(const QString& path, int number) {
    if (number < 2)
        return path;
    const int slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString ending = QStringLiteral("-%1").arg(number);
    // Covers a name without a dot, a dot that belongs to a folder and a leading dot: "x.y/readme"
    // becomes "x.y/readme-2" and "d/.env" becomes "d/.env-2", while "d/b.pdf" becomes "d/b-2.pdf".
    if (dot <= slash + 1)
        return path + ending;
    return path.left(dot) + ending + path.mid(dot);
}

int open_new_numbered_file(QFile& file, const QString& path) {
    // Bounded so that a folder that refuses every name cannot keep us here.
    for (int number = 1; number <= 10000; ++number) {
        const QString candidate = numbered_file_path(path, number);
        file.setFileName(candidate);
        // NewOnly creates the file or fails in one step, so two writers cannot both take the same
        // name.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return number;
        // The open failed although the name is free, so the cause is the folder or the disk and
        // further numbers would not help. The caller finds the reason in `file`.
        if (!QFileInfo::exists(candidate))
            return 0;
    }
    return 0;
}

// The empty file holds the name until a ReplacementFile commits over it, which also drops this
// note.
int open_reserved_numbered_file(QFile& file, const QString& path) {
    const int number = open_new_numbered_file(file, path);
    if (number > 0)
        note_pending_file(file.fileName(), PendingFile::Reserved);
    return number;
}

ReplacementFile::ReplacementFile(const QString& target)
    : m_target(target), m_file(std::make_unique<LatchingFile>()) {
}

ReplacementFile::~ReplacementFile() {
    discard();
}

bool ReplacementFile::open() {
    const QFileInfo target(m_target);
    const QString stem = QStringLiteral(".") + target.fileName() + QStringLiteral(".");
    // Bounded so that a folder that refuses every name cannot keep us here.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The part lies in the target's own folder, so the final rename stays on one file system
        // and can replace the target in a single step.
        m_file->setFileName(
            target.dir().filePath(stem + unique_file_suffix() + QStringLiteral(".part")));
        if (m_file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_created = true;
            note_pending_file(m_file->fileName(), PendingFile::Unfinished);
            // The new file takes over the earlier one's permissions, which the rename would
            // otherwise lose.
            if (target.isFile())
                m_file->setPermissions(target.permissions());
            return true;
        }
        if (!QFileInfo::exists(m_file->fileName()))
            break;
    }
    m_error = m_file->errorString();
    return false;
}

bool ReplacementFile::commit() {
    if (!m_created) {
        m_error = QStringLiteral("The file was not created.");
        return false;
    }
    if (m_file->isOpen()) {
        // Both are checked because a flush can succeed after an earlier write was lost. The cast
        // holds since the constructor always makes a LatchingFile.
        const bool flushed = m_file->flush();
        const QString failure = static_cast<LatchingFile&>(*m_file).failure();
        if (!flushed || !failure.isEmpty()) {
            m_error = failure.isEmpty() ? m_file->errorString() : failure;
            discard();
            return false;
        }
        m_file->close();
        if (m_file->error() != QFileDevice::NoError) {
            m_error = m_file->errorString();
            discard();
            return false;
        }
    }
    // The whole new file is on the disk before its name replaces the earlier one.
    if (!sync_file(m_file->fileName())) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        discard();
        return false;
    }
    std::error_code error;
    // Unlike QFile::rename, this replaces an existing target. Up to here a failure leaves the
    // earlier file as it was.
    std::filesystem::rename(native_path(m_file->fileName()), native_path(m_target), error);
    if (error) {
        m_error = QString::fromLocal8Bit(error.message());
        discard();
        return false;
    }
    sync_folder(QFileInfo(m_target).absolutePath());
    // Notes go only after the rename. If the program stops in between, the part's note names a
    // path that is gone, and remove_left_files just drops it.
    forget_pending_file(m_file->fileName(), PendingFile::Unfinished);
    forget_pending_file(m_target, PendingFile::Reserved);
    m_created = false;
    return true;
}

// Closes first because Windows does not delete an open file. `m_error` is left alone so that the
// reason set by commit() survives, and a second call does nothing.
void ReplacementFile::discard() {
    if (m_file->isOpen())
        m_file->close();
    if (m_created) {
        QFile::remove(m_file->fileName());
        forget_pending_file(m_file->fileName(), PendingFile::Unfinished);
    }
    m_created = false;
}

} // namespace core
