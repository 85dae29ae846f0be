/*
 * Copies contract documents into the attachment folder, resolves the paths stored for them and
 * deletes the copies. Folder, path and name rules come from the core file helpers. A failed copy
 * is thrown as an exception, which lets the contract's save undo its database changes.
 */
#include "screens/contracts/contract_attachments.h"

#include "core/files/files.h"
#include "base/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace ui {
namespace {

// The path stands in quotes after the message in the platform's own separators, so the user sees
// which document failed.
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
    return core::stored_copy_stem(source_path, QStringLiteral("contract"));
}

QString create_attachment_copy(const QString& source_path) {
    if (source_path.isEmpty())
        return QString();
    const QFileInfo source(source_path);
    // Both checks come before the data folder is asked for, so a wrong source fails with its own
    // message.
    if (!source.exists())
        copy_failed(QStringLiteral("No such file or directory"), source_path);
    if (!source.isFile())
        copy_failed(QStringLiteral("Not a regular file"), source_path);

    const QString folder = core::data_subfolder(CONTRACT_FILES_FOLDER);
    const QString name = core::stored_copy_name(source_path, QString(), QStringLiteral("contract"),
                                                core::unique_file_suffix());
    // The helper returns its failure as text; an empty string means the copy succeeded.
    const QString failure = core::copy_keeping_times(source_path, QDir(folder).filePath(name));
    if (!failure.isEmpty())
        copy_failed(failure, source_path);
    // Stored with "/" on every platform, so that a backup restores it anywhere.
    return core::stored_path(CONTRACT_FILES_FOLDER, name);
}

QString get_absolute_attachment_path(const QString& saved_path) {
    return core::resolve_data_path(saved_path);
}

void delete_attachment_file(const QString& saved_path) {
    core::delete_file_inside(saved_path, contract_files_folder());
}

} // namespace ui
