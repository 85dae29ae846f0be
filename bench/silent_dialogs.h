#pragma once

#include "app/dialogs.h"

namespace bench {

// Answers nothing and counts what would have been shown: a box during a run is a failure,
// and an error is printed.
class SilentDialogs : public ui::Dialogs {
public:
    int shown = 0;
    void information(QWidget*, const QString&, const QString&) override { ++shown; }
    void warning(QWidget*, const QString&, const QString&) override { ++shown; }
    void error(QWidget*, const QString& title, const QString& text) override;
    bool ask_yes_no(QWidget*, const QString&, const QString&) override { return false; }
    QString open_file(QWidget*, const QString&, const QString&) override { return {}; }
    QStringList open_files(QWidget*, const QString&, const QString&) override { return {}; }
    QString save_file(QWidget*, const QString&, const QString&, const QString&) override;
    bool open_url(const QUrl&) override { return false; }
    bool print_file(const QString&) override { return false; }
};

} // namespace bench
