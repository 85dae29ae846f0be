/*
 * Chooses the desktop notifier when the program is compiled: on Windows one that passes title and
 * body to core::windows_toast, elsewhere one that answers false.
 */
#include "app/platform/desktop_notifier.h"

#include "core/oversight/notifications.h"

namespace ui {
namespace {

#ifdef Q_OS_WIN
class WindowsToastNotifier : public DesktopNotifier {
public:
    bool notify(const QString& title, const QString& body) override {
        return core::windows_toast(title, body);
    }
};
using SystemNotifier = WindowsToastNotifier;
#else
class NoDesktopNotifier : public DesktopNotifier {
public:
    bool notify(const QString&, const QString&) override { return false; }
};
using SystemNotifier = NoDesktopNotifier;
#endif

} // namespace

DesktopNotifier& system_notifier() {
    // One instance, built at the first call and shared by every caller.
    static SystemNotifier notifier;
    return notifier;
}

} // namespace ui
