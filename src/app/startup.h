#pragma once

#include <QString>

class QWidget;

namespace ui {

class Dialogs;

// The borderless splash shown while the main window is built; visible on return.
QWidget* show_splash(QWidget* root);

// The whole program: data folder, database, language, main window, event loop.
// Returns the exit status; a data folder or database that cannot be prepared is reported in
// an error box and ends the program with a non-zero status before any window opens.
int run_application(int argc, char** argv);

// Prepares folders and database for a start in the current data folder. Returns an empty
// text on success, otherwise the message for the landlord.
QString prepare_data_store();

} // namespace ui
