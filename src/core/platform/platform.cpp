/*
 * Lists candidate font file paths for documents, by platform, without checking that the files
 * exist.
 */
#include "core/platform/platform.h"

#include <QCoreApplication>
#include <QDir>

namespace core {

QStringList document_font_files() {
#ifdef Q_OS_WIN
    QString windows = qEnvironmentVariable("WINDIR");
    // Covers WINDIR being unset as well as empty.
    if (windows.isEmpty())
        windows = QStringLiteral("C:/Windows");
    const QDir fonts(QDir::fromNativeSeparators(windows) + QStringLiteral("/Fonts"));
    QStringList files = {fonts.filePath(QStringLiteral("arial.ttf")),
                         fonts.filePath(QStringLiteral("calibri.ttf"))};
    // applicationDirPath() needs an application object, so without one the list ends after the two
    // system fonts.
    if (QCoreApplication::instance())
        files << QDir(QCoreApplication::applicationDirPath())
                     .filePath(QStringLiteral("fonts/DejaVuSans.ttf"));
    return files;
#else
    return {QStringLiteral("C:/Windows/Fonts/arial.ttf"),
            QStringLiteral("C:/Windows/Fonts/calibri.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")};
#endif
}

} // namespace core
