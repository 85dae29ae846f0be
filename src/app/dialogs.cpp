/*
 * Shows message boxes and choosers with Qt and passes addresses, files and print jobs to the
 * desktop. The three plain boxes share show_box, and the choosers of QtDialogs share choose_files,
 * whose list first_of cuts to one path where one is wanted; an empty result means the user
 * cancelled. Dialogs itself answers for choose, open_file_in, choose_folder and ask_secret, so a
 * subclass overrides these only to change the answer. Boxes and choosers run modally: the call
 * returns once the user has answered.
 */
#include "app/dialogs.h"

#include <QInputDialog>
#include <QLineEdit>

#ifdef Q_OS_WIN
#include <windows.h>
#include <shellapi.h>
#endif

#include "base/i18n.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

namespace ui {
namespace {

// Messages carry names, addresses and paths the user typed: shown as plain text, never as
// markup.
void show_box(QMessageBox::Icon icon, QWidget* parent, const QString& title,
              const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // Set before the box is shown: by default Qt guesses the format, and a typed name such as
    // "<b>A</b>" would be drawn as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// The file chooser's sizes and dates in the interface language: Qt writes them in the
// system's, which need not be the one the landlord chose.
class InterfaceLanguageFiles : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // In QFileSystemModel column 1 is the size, 2 the kind and 3 the date. With no file model
        // as the source `files` is null and the base class answers.
        if (role == Qt::DisplayRole && files && (index.column() == 1 || index.column() == 3)) {
            // The index is the proxy's own; the calls on `files` need its counterpart in the
            // source model.
            const QModelIndex source = mapToSource(index);
            // A language other than "en" gets the Greek forms. The country matters for the short
            // date: the month comes first in the United States, the day in Greece.
            const QLocale locale = core::get_language() == QLatin1String("en")
                                       ? QLocale(QLocale::English, QLocale::UnitedStates)
                                       : QLocale(QLocale::Greek, QLocale::Greece);
            // A folder has no size of its own to show, so its cell stays empty.
            if (index.column() == 1)
                return files->isDir(source) ? QString()
                                            : locale.formattedDataSize(files->size(source));
            return locale.toString(files->lastModified(source), QLocale::ShortFormat);
        }
#ifdef Q_OS_WIN
        // Windows names a folder's kind in the system's language ("File Folder" on an English
        // Windows): Qt's own name for it, in the interface language, as on other systems.
        if (role == Qt::DisplayRole && files && index.column() == 2 &&
            files->isDir(mapToSource(index)))
            return QCoreApplication::translate("QAbstractFileIconProvider", "Folder");
#endif
        return QIdentityProxyModel::data(index, role);
    }
};

// A chooser as Qt's own functions open it (the desktop's native one where there is one),
// with the program's sizes and dates where Qt draws it itself.
QStringList choose_files(QWidget* parent, const QString& title, const QString& start,
                         const QString& filter, QFileDialog::FileMode mode,
                         QFileDialog::AcceptMode accept) {
    QFileDialog dialog(parent, title, start, filter);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    // The dialog is the proxy's parent and deletes it when this function returns.
    dialog.setProxyModel(new InterfaceLanguageFiles(&dialog));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

// first() must not be called on an empty list, which is what a cancelled chooser gives.
QString first_of(const QStringList& files) {
    return files.isEmpty() ? QString() : files.first();
}

} // namespace

void QtDialogs::information(QWidget* parent, const QString& title, const QString& text) {
    show_box(QMessageBox::Information, parent, title, text);
}

void QtDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    show_box(QMessageBox::Warning, parent, title, text);
}

void QtDialogs::error(QWidget* parent, const QString& title, const QString& text) {
    show_box(QMessageBox::Critical, parent, title, text);
}

bool QtDialogs::ask_yes_no(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setTextFormat(Qt::PlainText);
    // Only the words on the buttons change. They remain the standard Yes and No, so the comparison
    // with exec's result below still holds.
    box.setButtonText(QMessageBox::Yes, QCoreApplication::translate("Dialogs", "Ναι"));
    box.setButtonText(QMessageBox::No, QCoreApplication::translate("Dialogs", "Όχι"));
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> Dialogs::ask_secret(QWidget* parent, const QString& title,
                                           const QString& label) {
    // Tells a cancelled box from an empty entry: the returned text is empty in both cases.
    bool ok = false;
    const QString typed =
        QInputDialog::getText(parent, title, label, QLineEdit::Password, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return typed;
}

int Dialogs::choose(QWidget* parent, const QString& title, const QString& text,
                    const QStringList&) {
    information(parent, title, text);
    return -1;
}

int QtDialogs::choose(QWidget* parent, const QString& title, const QString& text,
                      const QStringList& choices) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    // Filled in the order of `choices`, so that a position here is the index to return.
    QList<QAbstractButton*> buttons;
    for (const QString& choice : choices)
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    box.addButton(QCoreApplication::translate("Dialogs", "Κλείσιμο"), QMessageBox::RejectRole);
    box.exec();
    // With two choices, pressing the second gives 1. The close button is not in the list, so
    // indexOf gives -1 for it, as it does when the box is dismissed without a button.
    return int(buttons.indexOf(box.clickedButton()));
}

QString Dialogs::open_file_in(QWidget* parent, const QString& title, const QString& filter,
                              const QString&) {
    return open_file(parent, title, filter);
}

QString Dialogs::choose_folder(QWidget* parent, const QString& title, const QString& folder) {
    return QFileDialog::getExistingDirectory(parent, title, folder);
}

QString QtDialogs::open_file(QWidget* parent, const QString& title, const QString& filter) {
    return first_of(choose_files(parent, title, QString(), filter, QFileDialog::ExistingFile,
                                 QFileDialog::AcceptOpen));
}

QString QtDialogs::open_file_in(QWidget* parent, const QString& title, const QString& filter,
                                const QString& folder) {
    return first_of(choose_files(parent, title, folder, filter, QFileDialog::ExistingFile,
                                 QFileDialog::AcceptOpen));
}

QStringList QtDialogs::open_files(QWidget* parent, const QString& title, const QString& filter) {
    return choose_files(parent, title, QString(), filter, QFileDialog::ExistingFiles,
                        QFileDialog::AcceptOpen);
}

QString QtDialogs::save_file(QWidget* parent, const QString& title, const QString& suggested,
                             const QString& filter) {
    // AnyFile lets the user name a file that does not exist yet, which the modes for existing
    // files would refuse.
    return first_of(choose_files(parent, title, suggested, filter, QFileDialog::AnyFile,
                                 QFileDialog::AcceptSave));
}

bool QtDialogs::open_url(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool QtDialogs::print_file(const QString& path) {
    // Made absolute against the working directory here, since a file URL needs a full path.
    const QString absolute = QFileInfo(path).absoluteFilePath();
#ifdef Q_OS_WIN
    const std::wstring file = QDir::toNativeSeparators(absolute).toStdWString();
    // The returned handle is really a number: above 32 means success, 32 or less an error. With
    // 31, for example, no application is associated with printing this file, and the code goes on
    // to open it instead.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"print", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32)
        return true;
#endif
    // True here means that the file was handed over to be opened, not that it was printed.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));
}

} // namespace ui
