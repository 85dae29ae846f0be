#include "app/progress.h"

#include "app/dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

namespace ui {
namespace {

// How often the view is brought up to date and the work's end looked for.
constexpr int POLL_MS = 50;
// Work that ends within this time shows no window at all.
constexpr int SHOW_AFTER_MS = 400;
// The bar's own scale: QProgressDialog counts in int.
constexpr int BAR_STEPS = 1000;

bool is_user_input(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

ProgressWindow::ProgressWindow(QWidget* parent, const QString& title, const QString& label)
    : m_dialog(std::make_unique<QProgressDialog>(parent)) {
    m_dialog->setWindowTitle(title);
    m_dialog->setLabelText(label);
    m_dialog->setCancelButtonText(QCoreApplication::translate("Progress", "Ακύρωση"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setMinimumDuration(SHOW_AFTER_MS);
    m_dialog->setRange(0, BAR_STEPS);
    m_dialog->setMinimumWidth(360);
    QObject::connect(m_dialog.get(), &QProgressDialog::canceled, this,
                     [this] { m_cancelled = true; });
    qApp->installEventFilter(this);
}

ProgressWindow::~ProgressWindow() {
    qApp->removeEventFilter(this);
}

void ProgressWindow::set_progress(qint64 done, qint64 total) {
    if (total <= 0) {
        m_dialog->setRange(0, 0);
        m_dialog->setValue(0);
        return;
    }
    m_dialog->setRange(0, BAR_STEPS);
    m_dialog->setValue(int(std::min(done, total) * BAR_STEPS / total));
}

bool ProgressWindow::cancel_requested() const {
    return m_cancelled || m_dialog->wasCanceled();
}

bool ProgressWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!is_user_input(event->type()) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // The progress window itself answers; every other window waits for the work.
    return widget->window() != m_dialog.get();
}

std::unique_ptr<ProgressView> Dialogs::progress(QWidget* parent, const QString& title,
                                                const QString& label) {
    return std::make_unique<ProgressWindow>(parent, title, label);
}

TaskOutcome run_with_progress(Dialogs& dialogs, QWidget* parent, const QString& title,
                              const QString& label, core::Task::Work work) {
    QEventLoop loop;
    std::unique_ptr<ProgressView> view = dialogs.progress(parent, title, label);
    view->set_progress(0, 0);
    bool cancel_asked = view->cancel_requested();
    // The work's end wakes the loop at once; the timer below is the fallback should that
    // wake-up arrive before the loop runs.
    core::Task task(std::move(work), [&loop] {
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (cancel_asked)
        task.cancel();
    QTimer poll;
    poll.setInterval(POLL_MS);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        const core::TaskProgress& progress = task.progress();
        view->set_progress(progress.done(), progress.total());
        if (view->cancel_requested())
            task.cancel();
        if (task.finished())
            loop.quit();
    });
    poll.start();
    if (!task.finished())
        loop.exec();
    poll.stop();
    task.wait();
    // The bar ends where the work did, however soon after the last look that was.
    view->set_progress(task.progress().done(), task.progress().total());
    view.reset();
    if (task.cancelled())
        return TaskOutcome::Cancelled;
    task.result();
    return TaskOutcome::Completed;
}

} // namespace ui
