#pragma once

#include <QApplication>

#include <functional>
#include <vector>

namespace ui {

class Dialogs;

// The program's application object. Its last-resort guard catches any exception that a
// handler, slot, timer or event handler let through, shows it in an error box through the
// dialog service and keeps the program running; without a dialog service the failure is
// written to the standard error stream only. Handlers still catch their own failures and
// show their page's message: this guard is for what slips past them.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    void set_dialogs(Dialogs* dialogs) { m_dialogs = dialogs; }
    bool notify(QObject* receiver, QEvent* event) override;

    // Runs `handler`; a failure is shown through `dialogs` under `title` (in the current
    // language) and never leaves. For slots and timers that have no page of their own.
    static void guard(Dialogs& dialogs, QWidget* parent, const QString& title,
                      const std::function<void()>& handler);

    // Whether `object` or anything inside it is receiving an event right now (a click still
    // running in one of its buttons, a timer, a queued call), so that deleting it at once
    // would pull it from under that code. Always true when the program's application
    // object does not run, since nothing is known then.
    static bool is_handling_event_inside(const QObject* object);

private:
    void report(const QString& text);

    Dialogs* m_dialogs = nullptr;
    bool m_reporting = false;
    // The receivers of the events being delivered, outermost first. Only compared, never
    // followed: one may have been deleted while its event was being delivered.
    std::vector<const QObject*> m_receivers;
};

// The text of an error box for a failure that reached a guard: a fixed sentence, an empty
// line and the failure's own text.
QString unexpected_failure_text(const QString& detail);

} // namespace ui
