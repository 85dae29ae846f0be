#pragma once

class QWidget;

namespace ui {

class Dialogs;

// The once-a-day notice of contracts about to expire: a warning box over `main_window` 500 ms
// later and, on Windows, a desktop notification at once.
void show_startup_expiry_notifications(QWidget* main_window, Dialogs& dialogs);

} // namespace ui
