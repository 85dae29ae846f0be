/*
 * Derives free file names and copies or deletes files, keeping no state between calls. Both
 * searches for a free name take their candidates from numbered_file_path: unique_file_path only
 * tests whether each exists and creates nothing, while open_new_numbered_file claims the name by
 * creating the file.
 */
#include "core/files.h"

#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace core {

QString safe_file_stem(const QString& stem) {
    QString safe;
    // Whole code points are tested, since a letter stored as two UTF-16 surrogates would otherwise
    // become two underscores.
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
    // The times can only be set on an open file; if this fails, the copy stays and still counts as
    // a success.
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
    // Canonical paths resolve links and "..", so a link inside the folder that leads outside is
    // refused; they are empty for a missing path.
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
    // A dot that starts the name or belongs to a folder is no extension: "a/.env" (slash 1, dot 2)
    // gives "a/.env-2".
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
        // The name is not taken, so the failure has another cause and a higher number would not
        // help.
        if (!QFileInfo::exists(candidate))
            return 0;
    }
    return 0;
}

} // namespace core
