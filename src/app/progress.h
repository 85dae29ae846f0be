#pragma once

#include "core/tasks/task.h"

#include <QObject>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

namespace ui {

class Dialogs;

// What the user sees of a long piece of work (core::Task): a bar with a cancel button. Pages
// get one through Dialogs::progress, so tests script it like any other box. It is told how far
// the work has come, answers whether the user asked to stop, and closes when it goes.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    // `done` of `total` steps; a total of 0 shows a bar that only says "busy".
    virtual void set_progress(qint64 done, qint64 total) = 0;
    virtual bool cancel_requested() const = 0;
};

// The real progress window: modal over the window of `parent`, titled `title`, with `label`
// above the bar and a "Ακύρωση" button. It appears only when the work lasts longer than a
// moment; until then the program's other windows ignore clicks and keys, so nothing can start
// a second piece of work or close the window under the one running.
class ProgressWindow : public QObject, public ProgressView {
public:
    ProgressWindow(QWidget* parent, const QString& title, const QString& label);
    ~ProgressWindow() override;
    void set_progress(qint64 done, qint64 total) override;
    bool cancel_requested() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    bool m_cancelled = false;
};

enum class TaskOutcome { Completed, Cancelled };

// Runs `work` as a core::Task off the interface thread while a progress view of `dialogs`
// shows it, and returns when the work has ended. The interface keeps painting and answering
// meanwhile. Returns Cancelled when the user stopped it, Completed when it ran to its end; a
// failure of the work is rethrown here, on the interface thread. What `work` reads must not
// change until this returns (give it its own copy or a shared pointer).
TaskOutcome run_with_progress(Dialogs& dialogs, QWidget* parent, const QString& title,
                              const QString& label, core::Task::Work work);

} // namespace ui
