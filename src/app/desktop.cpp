/*
 * Hands files, folders and web addresses to the desktop through the dialog service. Local paths
 * are made absolute first where documents are opened or printed, while typed web addresses are
 * parsed and checked before they go out. Link and folder failures end in an error box; document
 * calls just return the result.
 */
#include "app/desktop.h"

#include "app/dialogs.h"
#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <stdexcept>

namespace ui {

bool open_document(Dialogs& dialogs, const QString& path) {
    return dialogs.open_url(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool print_document(Dialogs& dialogs, const QString& path) {
    return dialogs.print_file(QFileInfo(path).absoluteFilePath());
}

bool open_web_link(QWidget* parent, Dialogs& dialogs, const QString& address,
                   const QString& title) {
    const QString typed = address.trimmed();
    // A typed absolute path turns into a file address here, which the scheme test below then
    // refuses.
    const QUrl url = QUrl::fromUserInput(typed);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) {
        dialogs.error(
            parent, title,
            QCoreApplication::translate(
                "Desktop", "Ανοίγουν μόνο διευθύνσεις http και https. Ο σύνδεσμος δεν ανοίχτηκε:") +
                "\n" + typed);
        return false;
    }
    if (dialogs.open_url(url))
        return true;
    dialogs.error(
        parent, title,
        QCoreApplication::translate("Desktop", "Δεν ήταν δυνατό να ανοίξει ο σύνδεσμος:") + "\n" +
            typed);
    return false;
}

void open_data_folder(QWidget* parent, Dialogs& dialogs) {
    // Declared outside the try block so the error box can name it; still empty means creating it
    // failed, and the program's root is named instead.
    QString folder;
    try {
        folder = core::ensure_user_folders();
        if (dialogs.open_url(QUrl::fromLocalFile(folder)))
            return;
        // Thrown to the catch just below, so a refusal and a failed creation share one error box.
        throw std::runtime_error("The desktop could not open the folder.");
    } catch (const std::exception& error) {
        dialogs.error(
            parent, QStringLiteral("CasovelOne"),
            QCoreApplication::translate("Desktop", "Δεν ήταν δυνατό να ανοίξει ο φάκελος:") + "\n" +
                QDir::toNativeSeparators(folder.isEmpty() ? core::get_app_root() : folder) +
                "\n\n" + QString::fromUtf8(error.what()));
    }
}

} // namespace ui
