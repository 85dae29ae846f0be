#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class QWidget;

namespace ui {

class ProgressView;

// Every message box and file chooser of the program goes through this service, so tests can
// answer them. Texts arrive already in the current language.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) = 0;
    // An information with a button per choice; returns the index of the one pressed, -1 when
    // the box was closed. By default an information box, answered -1.
    virtual int choose(QWidget* parent, const QString& title, const QString& text,
                       const QStringList& choices);
    // Each returns the chosen path(s), or an empty result when the user cancelled.
    virtual QString open_file(QWidget* parent, const QString& title, const QString& filter) = 0;
    // The same chooser, opening in `folder`; by default where open_file opens.
    virtual QString open_file_in(QWidget* parent, const QString& title, const QString& filter,
                                 const QString& folder);
    virtual QStringList open_files(QWidget* parent, const QString& title,
                                   const QString& filter) = 0;
    // A folder chooser opening in `folder`; by default the desktop's own.
    virtual QString choose_folder(QWidget* parent, const QString& title, const QString& folder);
    virtual QString save_file(QWidget* parent, const QString& title, const QString& suggested,
                              const QString& filter) = 0;
    // Opens a web address, or a file or folder with its associated application.
    virtual bool open_url(const QUrl& url) = 0;
    // Has the desktop print a file with its associated application; where the desktop cannot
    // (or off Windows) the file's address is opened in the browser, where the user prints it.
    virtual bool print_file(const QString& path) = 0;
    // A window that shows how far a long piece of work has come, with a cancel button
    // (app/progress.h); it closes when the object goes. By default the real progress window.
    virtual std::unique_ptr<ProgressView> progress(QWidget* parent, const QString& title,
                                                   const QString& label);
    // Asks for a secret (a password) in a field that hides what is typed; none when the user
    // cancelled. By default the real input box. What is typed is never shown or recorded.
    virtual std::optional<QString> ask_secret(QWidget* parent, const QString& title,
                                              const QString& label);
};

// The real message boxes and file choosers.
class QtDialogs : public Dialogs {
public:
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;
    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override;
    int choose(QWidget* parent, const QString& title, const QString& text,
               const QStringList& choices) override;
    QString open_file(QWidget* parent, const QString& title, const QString& filter) override;
    QString open_file_in(QWidget* parent, const QString& title, const QString& filter,
                         const QString& folder) override;
    QStringList open_files(QWidget* parent, const QString& title, const QString& filter) override;
    QString save_file(QWidget* parent, const QString& title, const QString& suggested,
                      const QString& filter) override;
    bool open_url(const QUrl& url) override;
    bool print_file(const QString& path) override;
};

} // namespace ui
