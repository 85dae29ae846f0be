/*
 * Runs the daily contract expiry check at start-up; when there is a notice, it queues a warning
 * box and sends the desktop notification at once. run_startup_expiry_check turns a failure of this
 * into false.
 */
#include "app/expiry_notice.h"

#include "app/platform/desktop_notifier.h"
#include "app/dialogs.h"
#include "core/oversight/notifications.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <exception>

namespace ui {

void show_startup_expiry_notifications(QWidget* main_window, Dialogs& dialogs,
                                       DesktopNotifier* notifier) {
    const auto notice = core::run_daily_expiry_check();
    if (!notice)
        return;
    const QPointer<QWidget> parent = main_window;
    // The box opens after this function has returned: title and text are copied into the timer,
    // while `dialogs` is held by reference and must outlive the wait.
    QTimer::singleShot(500, main_window,
                       [parent, &dialogs, title = notice->title, body = notice->body] {
                           if (parent)
                               dialogs.warning(parent, title, body);
                       });
    // A notification the desktop did not take leaves the box as the notice, as it always is.
    (notifier ? *notifier : system_notifier()).notify(notice->title, notice->toast_body);
}

bool run_startup_expiry_check(QWidget* main_window, Dialogs& dialogs) {
    try {
        show_startup_expiry_notifications(main_window, dialogs);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace ui
