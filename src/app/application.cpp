/*
 * Catches exceptions at event delivery, so that a failing handler ends in an error box and the
 * program goes on. notify records the receiver while its event is delivered and hands what it
 * catches to report; is_handling_event_inside reads the same record. guard does the like for a
 * single handler, with the title and dialogs of its caller.
 */
#include "app/application.h"

#include "app/dialogs.h"
#include "base/i18n.h"

#include <QWidget>

#include <algorithm>
#include <functional>

#include <cstdio>
#include <exception>

namespace ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
}

Application::~Application() = default;

QString unexpected_failure_text(const QString& detail) {
    return core::tr_text("Η ενέργεια δεν ολοκληρώθηκε:") + "\n\n" + detail;
}

bool Application::notify(QObject* receiver, QEvent* event) {
    struct Delivering {
        std::vector<const QObject*>& receivers;
        ~Delivering() { receivers.pop_back(); }
    };
    // Delivery nests (a handler may send an event or open a box), so this is a stack. Delivering
    // pops it on leaving, after report has returned too.
    m_receivers.push_back(receiver);
    const Delivering delivering{m_receivers};
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        report(QString::fromUtf8(error.what()));
    } catch (...) {
        report(core::tr_text("Άγνωστο σφάλμα."));
    }
    return false;
}

bool Application::is_handling_event_inside(const QObject* object) {
    const auto* app = qobject_cast<Application*>(QCoreApplication::instance());
    if (!app)
        return true;
    if (app->m_receivers.empty())
        return false;
    // The object and everything inside it, set against the receivers by address alone.
    QList<QObject*> inside = object->findChildren<QObject*>();
    inside.append(const_cast<QObject*>(object));
    // std::less orders unrelated pointers, which a plain < need not; the search must use the same
    // order.
    std::sort(inside.begin(), inside.end(), std::less<const QObject*>());
    for (const QObject* receiver : app->m_receivers)
        if (std::binary_search(inside.cbegin(), inside.cend(), receiver,
                               std::less<const QObject*>()))
            return true;
    return false;
}

void Application::report(const QString& text) {
    std::fprintf(stderr, "CasovelOne: %s\n", text.toUtf8().constData());
    // A failure while the box of an earlier one is open is not shown a second time.
    if (!m_dialogs || m_reporting)
        return;
    m_reporting = true;
    // Nothing may leave here: notify calls this from its catch blocks, and m_reporting must be
    // reset.
    try {
        m_dialogs->error(activeWindow(), core::tr_text("Σφάλμα"), unexpected_failure_text(text));
    } catch (...) {
    }
    m_reporting = false;
}

void Application::guard(Dialogs& dialogs, QWidget* parent, const QString& title,
                        const std::function<void()>& handler) {
    QString failure;
    try {
        handler();
        return;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = core::tr_text("Άγνωστο σφάλμα.");
    }
    dialogs.error(parent, core::tr_text(title), unexpected_failure_text(failure));
}

} // namespace ui
