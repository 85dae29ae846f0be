/*
 * Takes the program from its command line to the running event loop. run_application sets up the
 * Qt environment, checks and prepares the data folder and database, settles the language, then
 * builds the main window behind a splash and leaves the rest to timers. A failure in preparation
 * comes back as text, is shown in an error box and ends the program with code 1 before the main
 * window is built. The order matters: the stored language can be read only once the database is
 * there, and the texts built afterwards depend on it.
 */
#include "app/startup.h"

#include "core/records/bin.h"

#include "app/application.h"
#include "app/dialogs.h"
#include "app/expiry_notice.h"
#include "app/main_window.h"
#include "app/table_behaviour.h"
#include "app/theme.h"
#include "core/files/archive_backup.h"
#include "core/files/backup.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/files/files.h"
#include "database/db.h"
#include "database/settings.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace ui {

// Builds the splash from labels and returns it already shown. With a null root no parent owns it,
// so the caller has to delete it.
QWidget* show_splash(QWidget* root) {
    auto* splash =
        new QFrame(root, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    splash->setObjectName("splash");
    splash->setStyleSheet("#splash { background: #111827; border: 1px solid #1f2937; }");
    auto* layout = new QVBoxLayout(splash);
    layout->setContentsMargins(70, 50, 70, 50);
    layout->setSpacing(0);
    const QString family = font_family();

    QPixmap icon(":/assets/app_icon.png");
    if (!icon.isNull()) {
        // An eighth of its size: a 1024 by 1024 icon is drawn 128 pixels wide.
        icon = icon.scaled(icon.width() / 8, icon.height() / 8, Qt::KeepAspectRatio,
                           Qt::SmoothTransformation);
        auto* icon_label = new QLabel;
        icon_label->setPixmap(icon);
        icon_label->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon_label);
        auto* wordmark = new QHBoxLayout;
        wordmark->setSpacing(0);
        wordmark->addStretch(1);
        auto* first = new QLabel("Casovel");
        first->setStyleSheet(QString("color: white; font-family: '%1'; font-size: 26pt; "
                                     "font-weight: bold;")
                                 .arg(family));
        auto* rest = new QLabel("One");
        rest->setStyleSheet(QString("color: #3b82f6; font-family: '%1'; font-size: 26pt; "
                                    "font-weight: bold;")
                                .arg(family));
        wordmark->addWidget(first);
        wordmark->addWidget(rest);
        wordmark->addStretch(1);
        layout->addLayout(wordmark);
    } else {
        auto* name = new QLabel("CasovelOne");
        name->setAlignment(Qt::AlignCenter);
        name->setStyleSheet(QString("color: white; font-family: '%1'; font-size: 28pt; "
                                    "font-weight: bold;")
                                .arg(family));
        layout->addWidget(name);
    }
    layout->addSpacing(6);
    auto* tagline = new QLabel("PROPERTY MANAGEMENT SOFTWARE");
    tagline->setAlignment(Qt::AlignCenter);
    tagline->setStyleSheet(QString("color: white; font-family: '%1'; font-size: 11pt; "
                                   "font-weight: bold;")
                               .arg(family));
    layout->addWidget(tagline);
    layout->addSpacing(22);
    auto* footer = new QLabel(QString("Version 1.0.0 · © %1 CasovelOne").arg(2026));
    footer->setAlignment(Qt::AlignCenter);
    footer->setStyleSheet(
        QString("color: #94a3b8; font-family: '%1'; font-size: 8pt;").arg(family));
    layout->addWidget(footer);

    splash->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Half of the leftover space goes on each side: a 600 pixel splash on a 1920 pixel screen
        // starts at 660. The floor of 0 keeps the top left corner in view when the splash is
        // larger than the screen.
        splash->move(std::max(0, (area.width() - splash->width()) / 2),
                     std::max(0, (area.height() - splash->height()) / 2));
    }
    splash->show();
    splash->raise();
    // Paints at once: at this point of the start the event loop is not running yet, and an
    // ordinary update would wait for it.
    splash->repaint();
    return splash;
}

namespace {

// The language of the interface for a message shown before the main window: the stored
// setting when the database can still be read, else the one in force.
void take_language_if_readable() {
    // Runs while another failure is being reported, so an error here is swallowed and the language
    // stays as it was.
    try {
        core::Connection connection = core::get_connection();
        const QVariant language = connection.scalar(
            "SELECT setting_value FROM app_settings WHERE setting_key = ?", {"language"});
        core::set_language(language.isNull() ? QStringLiteral("el") : language.toString());
    } catch (const std::exception&) {
    }
}

} // namespace

namespace {

// Said once after the start that took others' rights on the data folder away.
QString& data_folder_notice() {
    static QString notice;
    return notice;
}

} // namespace

// Returns an empty string on success, otherwise the whole text for the error box. One try spans
// all the steps, so the first that throws skips the rest.
QString prepare_data_store() {
    try {
        core::create_files_for_owner_only();
        core::database_file();
        core::ensure_user_folders();
        // The folder is remembered only when the count is above 0; run_application shows it later,
        // once the language is set.
        if (core::restrict_data_folder_to_owner(core::get_casovelone_folder()) > 0)
            data_folder_notice() = QDir::toNativeSeparators(core::get_casovelone_folder());
        core::remove_unfinished_copies();
        core::remove_unfinished_archive_work();
        core::remove_left_files();
        core::create_database();
        core::settle_bin();
        core::empty_bin_older_than(core::bin_keep_days());
        return QString();
    } catch (const std::exception& error) {
        // Has to come before the first tr_text below, which words the message in the language in
        // force.
        take_language_if_readable();
        QString text = core::tr_text("Δεν ήταν δυνατή η προετοιμασία της βάσης δεδομένων:") + "\n" +
                       QDir::toNativeSeparators(core::database_file()) + "\n\n";
        // One handler tells the kinds of failure apart by dynamic_cast, so they share the opening
        // with the database path; a busy database adds its advice ahead of the reason.
        const auto* database_error = dynamic_cast<const core::DbError*>(&error);
        if (database_error && database_error->is_busy())
            text += core::tr_text("Η βάση δεδομένων χρησιμοποιείται από άλλο πρόγραμμα. "
                                  "Κλείσε το και ξεκίνησε ξανά.") +
                    "\n\n";
        // A folder's failure was worded before the language was known: say it again in it.
        const auto* folder_error = dynamic_cast<const core::FolderError*>(&error);
        return text + (folder_error ? folder_error->message() : QString::fromUtf8(error.what()));
    }
}

int run_application(int argc, char** argv) {
#ifdef Q_OS_WIN
    // Text drawn through DirectWrite (GDI's font engine stumbles on colour fonts), unless a
    // platform was chosen on the command line or in QT_QPA_PLATFORM.
    bool platform_given = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    for (int i = 1; i < argc; ++i)
        platform_given = platform_given || qstrcmp(argv[i], "-platform") == 0;
    // Set before Application is constructed, because Qt reads the variable while it creates the
    // application object.
    if (!platform_given)
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=directwrite");
    // Regular expressions without Qt's JIT: a match in a task's thread leaves Qt a per-thread
    // JIT stack, and freeing it as that thread ends faults in the MinGW thread library's exit
    // callback, which then keeps its lock taken and the program hangs on its way out.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", "0");
#endif
    Application app(argc, argv);
    QApplication::setApplicationName("CasovelOne");
    QGuiApplication::setDesktopFileName(core::application_id());
    QtDialogs dialogs;
    app.set_dialogs(&dialogs);

    install_table_behaviours(app);
    // Asked before prepare_data_store, so a refusal ends the start before that creates folders or
    // the database.
    const QString refusal = core::data_folder_refusal();
    if (!refusal.isEmpty()) {
        dialogs.error(nullptr, "CasovelOne", refusal);
        return 1;
    }
    const QString failure = prepare_data_store();
    if (!failure.isEmpty()) {
        dialogs.error(nullptr, "CasovelOne", failure);
        return 1;
    }
    try {
        core::set_language(core::get_all_settings().value("language", "el"));
    } catch (const std::exception&) {
        // Locked again a moment after start-up: Greek, as without the setting.
    }
    core::install_widget_hooks();
    if (!data_folder_notice().isEmpty())
        dialogs.information(nullptr, "CasovelOne",
                            core::tr_text("Ο φάκελος δεδομένων ήταν προσβάσιμος από άλλους "
                                          "χρήστες του υπολογιστή· τώρα έχεις πρόσβαση μόνο "
                                          "εσύ:") +
                                "\n" + data_folder_notice());

    apply_theme(app);
    MainWindow window(dialogs);
    // The window is a local of this function, so Qt must not delete it on close: it is destroyed
    // when the function returns.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    // The QPointer turns null if the splash is deleted before the timer fires, which the check in
    // the timer relies on.
    QPointer<QWidget> splash = show_splash(nullptr);
    window.setWindowState(window.windowState() | Qt::WindowMaximized);

    // The window is the context of both timers, so neither fires once it is destroyed. The expiry
    // check is started from inside the first, so it comes at the earliest 1300 + 1600 = 2900 ms
    // after this line, with the dashboard already opened. The captured references stay valid
    // because app.exec() runs within this function.
    QTimer::singleShot(1300, &window, [&window, &dialogs, splash] {
        if (splash)
            splash->deleteLater();
        window.showMaximized();
        window.open_page_by_key("dashboard");
        QTimer::singleShot(1600, &window,
                           [&window, &dialogs] { run_startup_expiry_check(&window, dialogs); });
    });
    return app.exec();
}

} // namespace ui
