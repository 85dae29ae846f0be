#pragma once

#include "app/dialogs.h"
#include "app/progress.h"

#include <QList>
#include <QPair>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace testing_support {

// A scripted dialog service: answers come from queues the test fills, and every box shown is
// recorded.
class FakeDialogs : public ui::Dialogs {
public:
    struct Shown {
        QString kind; // "information", "warning", "error", "question"
        QString title;
        QString text;
    };

    void information(QWidget*, const QString& title, const QString& text) override;
    void warning(QWidget*, const QString& title, const QString& text) override;
    void error(QWidget*, const QString& title, const QString& text) override;
    bool ask_yes_no(QWidget*, const QString& title, const QString& text) override;
    // Recorded as an "information" (with its choices in `choice_lists`), answered from
    // `choices`; an empty queue closes the box (-1).
    int choose(QWidget*, const QString& title, const QString& text,
               const QStringList& choices) override;
    QString open_file(QWidget*, const QString& title, const QString& filter) override;
    // Records the folder in `folders`, then answers as open_file.
    QString open_file_in(QWidget*, const QString& title, const QString& filter,
                         const QString& folder) override;
    QStringList open_files(QWidget*, const QString& title, const QString& filter) override;
    // Records the folder in `folders`, then answers from `files` as open_file.
    QString choose_folder(QWidget*, const QString& title, const QString& folder) override;
    QString save_file(QWidget*, const QString& title, const QString& suggested,
                      const QString& filter) override;
    bool open_url(const QUrl& url) override;
    bool print_file(const QString& path) override;
    // Records a "progress" entry (title and label) and gives a view that records what it is
    // told and asks to stop as cancel_progress_at says.
    std::unique_ptr<ui::ProgressView> progress(QWidget*, const QString& title,
                                               const QString& label) override;

    // Records a "secret" entry (title and label, never an answer) and gives the next of
    // `secrets`; an empty queue means the user cancelled.
    std::optional<QString> ask_secret(QWidget*, const QString& title,
                                      const QString& label) override;
    QQueue<QString> secrets;

    // Answers for the next questions (true = yes); an unanswered question is answered no.
    QQueue<bool> answers;
    // Paths for the next file choosers; an empty queue means the user cancelled.
    QQueue<QStringList> files;
    // With an empty `files` queue, a save-file chooser answers its suggestion instead of
    // cancelling.
    bool accept_suggestions = false;
    QList<Shown> shown;
    QQueue<int> choices;
    QList<QStringList> choice_lists;
    QList<QUrl> opened;
    // The folders open-file choosers were asked to open in, in order.
    QStringList folders;
    // The names save-file choosers suggested, in order.
    QStringList suggested;
    // Files handed to print_file, in order.
    QStringList printed;
    bool open_url_result = true;
    bool print_file_result = true;
    // When set, the next progress views ask to stop once the work has done at least this many
    // steps (0: at once, before the work starts).
    std::optional<qint64> cancel_progress_at;
    // Called once, then forgotten, when the next progress view is made: while the work it
    // shows is under way (a second press of an export button).
    std::function<void()> when_progress_starts;
    // Every (done, total) a progress view was told, in order.
    QList<QPair<qint64, qint64>> progress_reports;

    const Shown* last() const { return shown.isEmpty() ? nullptr : &shown.last(); }
    QString last_kind() const { return shown.isEmpty() ? QString() : shown.last().kind; }
    QString last_text() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear() { shown.clear(); }
};

} // namespace testing_support
