#pragma once

#include "app/dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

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
    QString open_file(QWidget*, const QString& title, const QString& filter) override;
    QStringList open_files(QWidget*, const QString& title, const QString& filter) override;
    QString save_file(QWidget*, const QString& title, const QString& suggested,
                      const QString& filter) override;
    bool open_url(const QUrl& url) override;
    bool print_file(const QString& path) override;

    // Answers for the next questions (true = yes); an unanswered question is answered no.
    QQueue<bool> answers;
    // Paths for the next file choosers; an empty queue means the user cancelled.
    QQueue<QStringList> files;
    QList<Shown> shown;
    QList<QUrl> opened;
    // The names save-file choosers suggested, in order.
    QStringList suggested;
    // Files handed to print_file, in order.
    QStringList printed;
    bool open_url_result = true;
    bool print_file_result = true;

    const Shown* last() const { return shown.isEmpty() ? nullptr : &shown.last(); }
    QString last_kind() const { return shown.isEmpty() ? QString() : shown.last().kind; }
    QString last_text() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear() { shown.clear(); }
};

} // namespace testing_support
