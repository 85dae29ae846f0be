#include "core/files/files.h"

#include "base/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace core {
namespace {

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
    qint64 writeData(const char* data, qint64 length) override {
        const qint64 written = QFile::writeData(data, length);
        if (written != length && m_failure.isEmpty())
            m_failure = errorString();
        return written;
    }

private:
    QString m_failure;
};

} // namespace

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

QString copy_keeping_times(const QString& source, const QString& target) {
    const QFileInfo from(source);
    QFile input(source);
    if (!input.copy(target))
        return input.errorString();
    QFile copy(target);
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
    if (dot <= slash + 1)
        return path + ending;
    return path.left(dot) + ending + path.mid(dot);
}

int open_new_numbered_file(QFile& file, const QString& path) {
    // Bounded so that a folder that refuses every name cannot keep us here.
    for (int number = 1; number <= 10000; ++number) {
        const QString candidate = numbered_file_path(path, number);
        file.setFileName(candidate);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return number;
        if (!QFileInfo::exists(candidate))
            return 0;
    }
    return 0;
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
        m_file->setFileName(
            target.dir().filePath(stem + unique_file_suffix() + QStringLiteral(".part")));
        if (m_file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_created = true;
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
    std::error_code error;
    std::filesystem::rename(native_path(m_file->fileName()), native_path(m_target), error);
    if (error) {
        m_error = QString::fromLocal8Bit(error.message());
        discard();
        return false;
    }
    m_created = false;
    return true;
}

void ReplacementFile::discard() {
    if (m_file->isOpen())
        m_file->close();
    if (m_created)
        QFile::remove(m_file->fileName());
    m_created = false;
}

} // namespace core
