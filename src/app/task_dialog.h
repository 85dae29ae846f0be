#pragma once

#include "core/archive_backup.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {

// A modal window that shows how far long work has come, with a button that asks the work to
// stop. Escape and the window's close button ask the same; the window stays until the work
// has ended.
class TaskDialog : public QDialog {
    Q_OBJECT
public:
    TaskDialog(const QString& title, const QString& text, QWidget* parent = nullptr);

    // Shows `done` of `total`; a total of zero shows a busy bar.
    void set_progress(qint64 done, qint64 total);
    bool cancel_requested() const { return m_cancel_requested; }
    void reject() override;

private:
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_cancel_requested = false;
};

// Runs `work` on a worker thread while a TaskDialog shows its progress, so the window stays
// responsive; the dialog's button sets the cancel flag the work reads. Returns when the work
// has ended; an exception of the work is thrown again here, on the interface thread. Work that
// ends within a moment finishes without the dialog showing.
void run_task(QWidget* parent, const QString& title, const QString& text,
              const std::function<void(const core::ArchiveProgress&)>& work);

} // namespace ui
