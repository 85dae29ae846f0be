#pragma once

#include <QString>

namespace ui {

// The desktop's own notifications (Windows' toasts). The program's warning box is the notice
// always given; a desktop notification is one more, where the desktop has them.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // Hands a notification to the desktop; false, silently, where it could not be (not on
    // Windows, or the notification host would not start).
    virtual bool notify(const QString& title, const QString& body) = 0;
};

// On Windows the toast raised through Windows PowerShell (core::windows_toast); elsewhere
// a notifier that raises nothing.
DesktopNotifier& system_notifier();

} // namespace ui
