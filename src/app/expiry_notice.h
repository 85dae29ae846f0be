#pragma once

class QWidget;

namespace ui {

class DesktopNotifier;
class Dialogs;

// The once-a-day notice of contracts about to expire: a warning box over `main_window` 500 ms
// later and, at once, a desktop notification through `notifier` (by default the system's: a
// toast on Windows, nothing elsewhere), counting every expiring contract.
void show_startup_expiry_notifications(QWidget* main_window, Dialogs& dialogs,
                                       DesktopNotifier* notifier = nullptr);

// The start-up timer's call of the notice: a database that cannot be read or written now
// (locked by another program, for instance) skips the notice without a word; the day is then
// not recorded, so the next start tries again. Returns false when it was skipped so.
bool run_startup_expiry_check(QWidget* main_window, Dialogs& dialogs);

} // namespace ui
