#include "support/fake_dialogs.h"

namespace testing_support {

void FakeDialogs::information(QWidget*, const QString& title, const QString& text) {
    shown.append({"information", title, text});
}

void FakeDialogs::warning(QWidget*, const QString& title, const QString& text) {
    shown.append({"warning", title, text});
}

void FakeDialogs::error(QWidget*, const QString& title, const QString& text) {
    shown.append({"error", title, text});
}

bool FakeDialogs::ask_yes_no(QWidget*, const QString& title, const QString& text) {
    shown.append({"question", title, text});
    return answers.isEmpty() ? false : answers.dequeue();
}

QString FakeDialogs::open_file(QWidget*, const QString&, const QString&) {
    return files.isEmpty() ? QString() : files.dequeue().value(0);
}

QStringList FakeDialogs::open_files(QWidget*, const QString&, const QString&) {
    return files.isEmpty() ? QStringList() : files.dequeue();
}

QString FakeDialogs::save_file(QWidget*, const QString&, const QString& suggestion,
                               const QString&) {
    suggested.append(suggestion);
    return files.isEmpty() ? QString() : files.dequeue().value(0);
}

bool FakeDialogs::open_url(const QUrl& url) {
    opened.append(url);
    return open_url_result;
}

bool FakeDialogs::print_file(const QString& path) {
    printed.append(path);
    return print_file_result;
}

} // namespace testing_support
