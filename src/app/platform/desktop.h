#pragma once

#include <QString>

class QWidget;

namespace ui {

class Dialogs;

// Opens a file with the application the desktop associates with it (off Windows the file's
// address goes to the default browser). It never prints. False when the desktop refused.
bool open_document(Dialogs& dialogs, const QString& path);

// Has the desktop print a file with its associated application; where it cannot, the file's
// address is opened in the browser, where the user prints it. Never throws for a desktop
// failure; false only when even the browser could not be asked.
bool print_document(Dialogs& dialogs, const QString& path);

// Opens a web address kept in the user's data (a bank link) in the browser. Only an http or
// https address with a host is handed to the desktop; anything else (a file, a script, a
// program) is refused in an error box over `parent` under `title`, as is an address the
// desktop could not open. An address typed without a scheme ("www.bank.gr") is read as web.
// True when the desktop opened it.
bool open_web_link(QWidget* parent, Dialogs& dialogs, const QString& address, const QString& title);

// Opens the program's data folder (created first when missing) with the desktop's file
// manager; a failure is shown in an error box over `parent` naming the folder.
void open_data_folder(QWidget* parent, Dialogs& dialogs);

} // namespace ui
