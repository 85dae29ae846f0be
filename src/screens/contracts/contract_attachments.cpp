#include "screens/contracts/contract_attachments.h"

#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <stdexcept>

namespace ui {
namespace {

// The name split as Python's os.path.splitext does: leading dots belong to the stem, the
// extension runs from the last dot.
std::pair<QString, QString> split_extension(const QString& name) {
    int first = 0;
    while (first < name.size() && name.at(first) == '.')
        ++first;
    const int dot = name.lastIndexOf('.');
    if (dot < 0 || first >= dot)
        return {name, QString()};
    return {name.left(dot), name.mid(dot)};
}

[[noreturn]] void copy_failed(const QString& message, const QString& path) {
    throw std::runtime_error(
        QStringLiteral("%1: '%2'").arg(message, QDir::toNativeSeparators(path)).toStdString());
}

} // namespace

QString contract_files_folder() {
    return QDir(core::get_app_root()).absoluteFilePath(CONTRACT_FILES_FOLDER);
}

QString attachment_file_name(const QString& path) {
    // Both separators count, so a stored Windows path names its file on every platform.
    const int cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(cut + 1);
}

QString attachment_safe_stem(const QString& source_path) {
    const QString stem = split_extension(attachment_file_name(source_path)).first;
    QString safe;
    for (const char32_t code : stem.toUcs4()) {
        if (QChar::isLetterOrNumber(code) || code == U'-' || code == U'_')
            safe += QString::fromUcs4(&code, 1);
        else
            safe += QLatin1Char('_');
    }
    return safe.isEmpty() ? QStringLiteral("contract") : safe;
}

QString create_attachment_copy(const QString& source_path) {
    if (source_path.isEmpty())
        return QString();
    const QFileInfo source(source_path);
    if (!source.exists())
        copy_failed(QStringLiteral("No such file or directory"), source_path);
    if (!source.isFile())
        copy_failed(QStringLiteral("Not a regular file"), source_path);

    const QString folder = core::data_subfolder(CONTRACT_FILES_FOLDER);
    const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(10).toLower();
    const QString extension = split_extension(attachment_file_name(source_path)).second.toLower();
    const QString name = attachment_safe_stem(source_path) + "_" + suffix + extension;
    const QString target = QDir(folder).filePath(name);

    QFile file(source_path);
    if (!file.copy(target))
        copy_failed(file.errorString(), source_path);
    QFile copy(target);
    if (copy.open(QIODevice::ReadWrite)) {
        copy.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
        copy.setFileTime(source.lastRead(), QFileDevice::FileAccessTime);
    }
    return QDir::toNativeSeparators(QString(CONTRACT_FILES_FOLDER) + "/" + name);
}

QString get_absolute_attachment_path(const QString& saved_path) {
    return core::resolve_data_path(saved_path);
}

void delete_attachment_file(const QString& saved_path) {
    if (saved_path.isEmpty())
        return;
    const QString absolute = get_absolute_attachment_path(saved_path);
    const QFileInfo info(absolute);
    if (!info.exists() || !info.isFile())
        return;
    if (!core::is_inside_folder(absolute, contract_files_folder()))
        return;
    QFile::remove(absolute);
}

} // namespace ui
