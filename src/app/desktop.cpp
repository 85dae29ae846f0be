#include "app/desktop.h"

#include "app/dialogs.h"

#include <QFileInfo>
#include <QUrl>

namespace ui {

bool open_document(Dialogs& dialogs, const QString& path) {
    return dialogs.open_url(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool print_document(Dialogs& dialogs, const QString& path) {
    return dialogs.print_file(QFileInfo(path).absoluteFilePath());
}

} // namespace ui
