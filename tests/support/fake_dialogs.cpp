/*
 * Answers requests for dialogs without opening a window: message boxes, questions and progress
 * views are logged in `shown`, and replies come from the front of queues the test fills
 * beforehand. File and folder choosers share the one `files` queue, one entry per chooser, so
 * entries must be queued in the order the choosers open. An empty queue gives a refusal or a
 * cancel, except in save_file when suggestions are accepted. Progress views write back into the
 * same object, which must therefore outlive them.
 */
#include "support/fake_dialogs.h"

namespace testing_support {
namespace {

class FakeProgress : public ui::ProgressView {
public:
    explicit FakeProgress(FakeDialogs& dialogs) : m_dialogs(dialogs) {}
    void set_progress(qint64 done, qint64 total) override {
        m_dialogs.progress_reports.append({done, total});
        m_done = done;
    }
    // m_done starts at 0, so a limit of 0 asks to stop before any report. With a limit of 3, a
    // report of 2 leaves this false and a report of 3 turns it true.
    bool cancel_requested() const override {
        return m_dialogs.cancel_progress_at && m_done >= *m_dialogs.cancel_progress_at;
    }

private:
    FakeDialogs& m_dialogs;
    qint64 m_done = 0;
};

} // namespace

void FakeDialogs::information(QWidget*, const QString& title, const QString& text) {
    shown.append({"information", title, text});
}

int FakeDialogs::choose(QWidget*, const QString& title, const QString& text,
                        const QStringList& offered) {
    shown.append({"information", title, text});
    choice_lists.append(offered);
    return choices.isEmpty() ? -1 : choices.dequeue();
}

void FakeDialogs::warning(QWidget*, const QString& title, const QString& text) {
    shown.append({"warning", title, text});
}

void FakeDialogs::error(QWidget*, const QString& title, const QString& text) {
    shown.append({"error", title, text});
}

std::optional<QString> FakeDialogs::ask_secret(QWidget*, const QString& title,
                                               const QString& label) {
    shown.append({"secret", title, label});
    if (secrets.isEmpty())
        return std::nullopt;
    return secrets.dequeue();
}

bool FakeDialogs::ask_yes_no(QWidget*, const QString& title, const QString& text) {
    shown.append({"question", title, text});
    return answers.isEmpty() ? false : answers.dequeue();
}

// Takes one whole entry but uses only its first path: {a, b} gives a, and b is dropped. An empty
// entry gives an empty string, just like a cancel.
QString FakeDialogs::open_file(QWidget*, const QString&, const QString&) {
    return files.isEmpty() ? QString() : files.dequeue().value(0);
}

QString FakeDialogs::open_file_in(QWidget* parent, const QString& title, const QString& filter,
                                  const QString& folder) {
    folders.append(folder);
    return open_file(parent, title, filter);
}

QString FakeDialogs::choose_folder(QWidget*, const QString&, const QString& folder) {
    folders.append(folder);
    return files.isEmpty() ? QString() : files.dequeue().value(0);
}

QStringList FakeDialogs::open_files(QWidget*, const QString&, const QString&) {
    return files.isEmpty() ? QStringList() : files.dequeue();
}

QString FakeDialogs::save_file(QWidget*, const QString&, const QString& suggestion,
                               const QString&) {
    suggested.append(suggestion);
    if (files.isEmpty())
        return accept_suggestions ? suggestion : QString();
    return files.dequeue().value(0);
}

bool FakeDialogs::open_url(const QUrl& url) {
    opened.append(url);
    return open_url_result;
}

bool FakeDialogs::print_file(const QString& path) {
    printed.append(path);
    return print_file_result;
}

std::unique_ptr<ui::ProgressView> FakeDialogs::progress(QWidget*, const QString& title,
                                                        const QString& label) {
    shown.append({"progress", title, label});
    if (when_progress_starts) {
        // The hook is moved out and the member cleared before the call, so a hook that itself
        // starts a progress view is not run again, and a new hook it sets is kept.
        const std::function<void()> hook = std::move(when_progress_starts);
        when_progress_starts = {};
        hook();
    }
    return std::make_unique<FakeProgress>(*this);
}

} // namespace testing_support
