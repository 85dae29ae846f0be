/*
 * Runs long work on a second thread while the interface thread shows its progress. The two threads
 * share atomics: the work reports how far it has come through them, and a timer on the interface
 * thread copies those figures into the dialog every 50 ms and carries a cancel request the other
 * way. Widgets are therefore touched only on the interface thread. The dialog does not close
 * itself on cancel; run_task closes it once the work has ended.
 */
#include "app/task_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

namespace ui {

TaskDialog::TaskDialog(const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent) {
    setObjectName("task_dialog");
    setWindowTitle(title);
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 16);
    layout->setSpacing(12);
    m_text = new QLabel(text);
    m_text->setObjectName("task_text");
    m_text->setWordWrap(true);
    m_text->setStyleSheet("font-size: 10pt; color: #334155;");
    layout->addWidget(m_text);
    m_bar = new QProgressBar;
    m_bar->setObjectName("task_progress");
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_bar->setTextVisible(true);
    m_bar->setFormat("%p%");
    layout->addWidget(m_bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Ακύρωση"));
    m_cancel->setObjectName("task_cancel_button");
    connect(m_cancel, &QPushButton::clicked, this, &TaskDialog::reject);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
}

// The byte counts are scaled to thousandths because the bar holds int values: 3 of 8 gives 375,
// shown as 37%. A range of 0 to 0 makes the bar busy, so a later positive total has to set the
// normal range again.
void TaskDialog::set_progress(qint64 done, qint64 total) {
    if (total <= 0) {
        m_bar->setRange(0, 0);
        return;
    }
    m_bar->setRange(0, 1000);
    m_bar->setValue(int(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
}

// QDialog::reject is deliberately not called, as it would hide the window and end exec() while the
// work still runs.
void TaskDialog::reject() {
    m_cancel_requested = true;
    m_cancel->setEnabled(false);
}

void run_task(QWidget* parent, const QString& title, const QString& text,
              const std::function<void(const core::ArchiveProgress&)>& work) {
    std::atomic<bool> cancel{false};
    std::atomic<qint64> done{0};
    // Starts at 1, not 0, so the bar shows 0% instead of busy until the first report.
    std::atomic<qint64> total{1};
    std::atomic<bool> finished{false};
    std::exception_ptr failure;
    core::ArchiveProgress progress;
    progress.report = [&done, &total](qint64 reached, qint64 of) {
        done = reached;
        total = of;
    };
    progress.cancel = &cancel;
    std::thread worker([&] {
        try {
            work(progress);
        } catch (...) {
            // An exception leaving a thread's function would terminate the program. `failure`
            // needs no atomic because it is read only after join().
            failure = std::current_exception();
        }
        // Reached after a throw too; otherwise the dialog would stay open for good.
        finished = true;
    });

    // Short work ends before a window would have been worth showing.
    for (int waited = 0; waited < 25 && !finished; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Reached after about 250 ms at most (25 waits of 10 ms). Work that ends just after this check
    // is noticed at the first tick of the timer.
    if (!finished) {
        TaskDialog dialog(title, text, parent);
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
            dialog.set_progress(done, total);
            if (dialog.cancel_requested())
                cancel = true;
            if (finished)
                dialog.done(QDialog::Accepted);
        });
        poll.start();
        dialog.exec();
    }
    // The worker holds references to the locals above, so it must end before they go.
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace ui
