#include "app/dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace ui {

void QtDialogs::information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

void QtDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

void QtDialogs::error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

bool QtDialogs::ask_yes_no(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setButtonText(QMessageBox::Yes, QCoreApplication::translate("Dialogs", "Ναι"));
    box.setButtonText(QMessageBox::No, QCoreApplication::translate("Dialogs", "Όχι"));
    return box.exec() == QMessageBox::Yes;
}

QString QtDialogs::open_file(QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

QStringList QtDialogs::open_files(QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, QString(), filter);
}

QString QtDialogs::save_file(QWidget* parent, const QString& title, const QString& suggested,
                             const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

bool QtDialogs::open_url(const QUrl& url) { return QDesktopServices::openUrl(url); }

} // namespace ui
