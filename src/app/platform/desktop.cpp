/*
 * Hands files, folders and web addresses to the desktop through the Dialogs it is given. Local
 * paths are made absolute and passed straight on, with the result returned to the caller. A web
 * link is checked first, and for links and the data folder a failure ends here in an error box.
 */
#include "app/platform/desktop.h"

#include "app/dialogs.h"
#include "base/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <exception>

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
    // Declared outside the try so the error box can name the folder; it is still empty when
    // ensure_user_folders threw, and then the app root is named instead.
    QString folder;
    QString reason;
    try {
        folder = core::ensure_user_folders();
        if (dialogs.open_url(QUrl::fromLocalFile(folder)))
            return;
        // The desktop gives no reason of its own.
        reason = QCoreApplication::translate(
            "Desktop", "Η επιφάνεια εργασίας δεν μπόρεσε να ανοίξει τον φάκελο.");
    } catch (const core::FolderError& error) {
        reason = error.message();
    } catch (const std::exception& error) {
        reason = QString::fromUtf8(error.what());
    }
    dialogs.error(parent, QStringLiteral("CasovelOne"),
                  QCoreApplication::translate("Desktop", "Δεν ήταν δυνατό να ανοίξει ο φάκελος:") +
                      "\n" +
                      QDir::toNativeSeparators(folder.isEmpty() ? core::get_app_root() : folder) +
                      "\n\n" + reason);
}

} // namespace ui
