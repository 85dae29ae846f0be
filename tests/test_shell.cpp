/*
 * Drives the main window of a desktop app through Qt Test and checks its menu, sidebar, language
 * switch, links and exit backup, plus the start-up step that prepares the database. Before every
 * test a fresh temporary data folder is made and the database in it prepared, so settings written
 * by one test don't reach the next. Windows are built on a fake dialog object that records what
 * would be shown or opened and hands back queued answers. Tests therefore set up settings or
 * answers first, act on the window, then read the window, the folder or the recorded dialogs.
 */
#include "support/fake_dialogs.h"
#include "support/temp_data.h"

#include "app/main_window.h"
#include "app/startup.h"
#include "base/clock.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "database/db.h"
#include "database/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using testing_support::FakeDialogs;
using testing_support::TempData;

namespace {

// Reads the colour out of the style sheet text. The prefix "background: " is 12 characters long
// and a colour such as "#2563eb" is 7, so the panel's style must hold a six-digit hex colour
// written with exactly this spacing.
QString background_of(const QFrame* panel) {
    const QString style = panel->styleSheet();
    const int at = style.indexOf("background: ");
    return style.mid(at + 12, 7);
}

// Finds a row by its key, which stays the same in every language, while the label changes. Gives
// null when no row has the key; the callers here dereference the result directly, so they must
// pass a key that exists.
const ui::MainWindow::MenuRow* row_by_key(const ui::MainWindow& window, const QString& key) {
    for (const auto& row : window.menu_rows())
        if (row.key == key)
            return &row;
    return nullptr;
}

QStringList labels_of(const ui::MainWindow& window) {
    QStringList labels;
    for (const auto& row : window.menu_rows())
        labels << row.label;
    return labels;
}

// Sends a left click to the middle of the given widget itself, then lets queued events run so that
// their effects are in place before the next check.
void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    QCoreApplication::processEvents();
}

} // namespace

class ShellTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row. The temporary folder must exist before
    // the database is prepared in it, and an empty string from prepare_data_store() means success.
    // Assigning a new FakeDialogs drops the dialogs, opened links and queued answers left by the
    // test before.
    void init() {
        m_data = std::make_unique<TempData>();
        m_dialogs = FakeDialogs();
        QCOMPARE(ui::prepare_data_store(), QString());
    }
    void cleanup() { m_data.reset(); }

    void startsInTheStoredLanguageWithEveryRow() {
        ui::MainWindow window(m_dialogs);
        QCOMPARE(core::get_language(), QString("en"));
        // Eleven rows, in this fixed order; the exit button and the folder row are reached through
        // their own accessors and are not counted here.
        QCOMPARE(window.menu_rows().size(), 11);
        QCOMPARE(labels_of(window), QStringList({"Dashboard", "Properties", "Tenants", "Contracts",
                                                 "Payments", "Reminders", "Reports", "Tax year",
                                                 "Expenses", "Receipts", "Settings"}));
        QVERIFY(window.exit_button()->text().endsWith("Exit"));
        // Room on a 1024 x 768 screen for the frame of the window and a taskbar.
        QCOMPARE(window.minimumSize(), QSize(1000, 640));
        // Building the window opens no page, so no row is active until one is clicked or opened by
        // key.
        QVERIFY(window.active_menu().isEmpty());
    }

    void sidebarFoldsOnANarrowWindowAndByItsToggle() {
        ui::MainWindow window(m_dialogs);
        window.resize(1024, 700);
        window.show();
        // isVisible() is true for a child only once its window is shown, and widths settle with
        // the layout, so the checks below need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.sidebar_folded());
        QWidget* sidebar = window.findChild<QWidget*>("sidebar");
        QCOMPARE(sidebar->width(), ui::FOLDED_SIDEBAR_WIDTH);
        // Folded: icons only, each row named by its tooltip, every row still there.
        for (const auto& row : window.menu_rows()) {
            QVERIFY(!row.text->isVisible());
            QVERIFY(row.icon->isVisible());
            QCOMPARE(row.panel->toolTip(), row.label);
        }
        // The folder row is not part of menu_rows(), so the loop above does not reach it.
        QCOMPARE(window.folder_row().panel->toolTip(), window.folder_row().label);
        // The toggle opens it at this width, and folds it again.
        QTest::mouseClick(window.sidebar_toggle(), Qt::LeftButton);
        QVERIFY(!window.sidebar_folded());
        QCOMPARE(sidebar->width(), ui::SIDEBAR_WIDTH);
        QVERIFY(window.menu_rows().first().text->isVisible());
        // With the label visible again the tooltip must go, or it would only repeat the text
        // beside it.
        QVERIFY(window.menu_rows().first().panel->toolTip().isEmpty());
        // Still narrow at 1100, so a resize within the narrow range must not undo the toggle.
        // Crossing to 1600 and back to 1024 below does change the state.
        window.resize(1100, 700);
        QCoreApplication::processEvents();
        QVERIFY(!window.sidebar_folded()); // the choice holds while the window stays narrow
        QTest::mouseClick(window.sidebar_toggle(), Qt::LeftButton);
        QVERIFY(window.sidebar_folded());
        // A wide window opens it by itself, a narrow one folds it again.
        window.resize(1600, 900);
        QCoreApplication::processEvents();
        QVERIFY(!window.sidebar_folded());
        window.resize(1024, 700);
        QCoreApplication::processEvents();
        QVERIFY(window.sidebar_folded());
    }

    void missingLanguageRowStartsInGreek() {
        {
            // The inner block ends the connection's life before the window is built and reads the
            // settings.
            core::Connection connection = core::get_connection();
            connection.run("DELETE FROM app_settings WHERE setting_key = ?", {"language"});
        }
        ui::MainWindow window(m_dialogs);
        // Positions follow the menu order: 1 is properties, 7 the tax year, 8 expenses.
        QCOMPARE(window.menu_rows().at(1).label, QString("Ακίνητα"));
        QCOMPARE(window.menu_rows().at(7).label, QString("Φορολογικό έτος"));
        QCOMPARE(window.menu_rows().at(8).label, QString("Έξοδα"));
        QVERIFY(window.exit_button()->text().endsWith("Έξοδος"));
    }

    void languageChangeRelabelsAndRowsKeepTheirPages() {
        ui::MainWindow window(m_dialogs);
        window.show();
        // Tenants is opened first so that the check on active_menu() below shows that applying the
        // settings goes back to the dashboard.
        window.open_page_by_key("tenants");
        core::set_setting("language", "el");
        window.apply_runtime_settings();
        QCOMPARE(labels_of(window),
                 QStringList({"Πίνακας Ελέγχου", "Ακίνητα", "Ενοικιαστές", "Συμφωνητικά", "Πληρωμές",
                              "Υπενθυμίσεις", "Αναφορές", "Φορολογικό έτος", "Έξοδα", "Αποδείξεις",
                              "Ρυθμίσεις"}));
        QCOMPARE(window.exit_button()->text(), QString("  ×    Έξοδος"));
        QCOMPARE(window.active_menu(), QString("Πίνακας Ελέγχου"));

        core::set_setting("language", "en");
        window.apply_runtime_settings();
        const auto* properties = row_by_key(window, "properties");
        click(properties->text);
        QCOMPARE(window.active_menu(), QString("Properties"));
        QCOMPARE(background_of(properties->panel), QString("#2563eb"));
        // The dashboard was active before the click, so its idle colour proves that opening a page
        // also releases the previous row.
        QCOMPARE(background_of(row_by_key(window, "dashboard")->panel), QString("#111827"));
        QVERIFY(properties->text->styleSheet().contains("bold"));
        // The row label is English by now, but the page title is matched by its Greek text, which
        // ties the row to its own page after two relabellings.
        QCOMPARE(window.current_page()->findChild<QLabel*>("page_title")->text(),
                 QString("Ακίνητα"));
    }

    void hoverLeavesTheActiveRowAlone() {
        ui::MainWindow window(m_dialogs);
        window.show();
        window.open_page_by_key("dashboard");
        const auto* dashboard = row_by_key(window, "dashboard");
        const auto* reports = row_by_key(window, "reports");
        // sendEvent() delivers at once and does not take ownership, so these stack objects can be
        // reused for several widgets without moving the real pointer.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(dashboard->panel, &enter);
        // The active colour must win over the hover colour, which the idle reports row does take
        // on.
        QCOMPARE(background_of(dashboard->panel), QString("#2563eb"));
        QCoreApplication::sendEvent(reports->panel, &enter);
        QCOMPARE(background_of(reports->panel), QString("#1f2937"));
        QCoreApplication::sendEvent(reports->panel, &leave);
        QCOMPARE(background_of(reports->panel), QString("#111827"));
        // The event goes to the icon but the panel must change colour, so hovering over a child
        // counts as hovering over the row.
        QCoreApplication::sendEvent(window.folder_row().icon, &enter);
        QCOMPARE(background_of(window.folder_row().panel), QString("#1f2937"));
    }

    void logoAndFolderRowOpenThroughTheDesktop() {
        ui::MainWindow window(m_dialogs);
        window.show();
        click(window.logo_area());
        QCOMPARE(m_dialogs.opened.size(), 1);
        QCOMPARE(m_dialogs.opened.first().scheme(), QString("https"));
        click(window.folder_row().text);
        QCOMPARE(m_dialogs.opened.last(), QUrl::fromLocalFile(m_data->path()));

        // Makes the fake report that opening failed, which must lead to an error dialog naming the
        // folder. This time the panel is clicked instead of the text, so both parts of the row are
        // covered.
        m_dialogs.open_url_result = false;
        click(window.folder_row().panel);
        QCOMPARE(m_dialogs.last_kind(), QString("error"));
        QCOMPARE(m_dialogs.last()->title, QString("CasovelOne"));
        QVERIFY(m_dialogs.last_text().startsWith("Δεν ήταν δυνατό να ανοίξει ο φάκελος:\n"));
        QVERIFY(m_dialogs.last_text().contains(QDir::toNativeSeparators(m_data->path())));
    }

    // Supplies the rows for the test of the same name. "auto_backup" decides whether a file is
    // made at all and "files" only its kind: with "0" and true, the last row, nothing is made.
    void exitMakesTheAutomaticBackup_data() {
        QTest::addColumn<bool>("by_button");
        QTest::addColumn<QString>("auto_backup");
        QTest::addColumn<bool>("files");
        QTest::addColumn<QString>("made"); // the file made, or empty for none
        QTest::newRow("exit button, on") << true << "1" << false << ".db";
        QTest::newRow("close button, on") << false << "1" << false << ".db";
        QTest::newRow("close button, off") << false << "0" << false << "";
        QTest::newRow("with files") << false << "1" << true << ".zip";
        QTest::newRow("with files, off") << true << "0" << true << "";
    }

    void exitMakesTheAutomaticBackup() {
        QFETCH(bool, by_button);
        QFETCH(QString, auto_backup);
        QFETCH(bool, files);
        QFETCH(QString, made);
        core::set_setting("auto_backup", auto_backup);
        core::set_setting("auto_backup_files", files ? "1" : "0");
        // A fixed clock makes the result predictable: 15 December 2026, 18:30:05 gives the file
        // name part 20261215_183005 and the stored text "15/12/2026 18:30".
        core::set_now(QDateTime(QDate(2026, 12, 15), QTime(18, 30, 5)));
        {
            ui::MainWindow window(m_dialogs);
            window.show();
            if (by_button)
                click(window.exit_button());
            else
                window.close();
            QVERIFY(!window.isVisible());
        }
        const QStringList expected =
            made.isEmpty() ? QStringList()
                           : QStringList({"CasovelOne_backup_20261215_183005" + made});
        // Comparing the whole listing also catches an extra file, such as a second backup from the
        // same exit.
        QCOMPARE(QDir(core::get_backups_folder()).entryList(QDir::Files), expected);
        QCOMPARE(core::get_setting("last_backup", ""),
                 auto_backup == "1" ? QString("15/12/2026 18:30") : QString());
    }

    // The backup at exit is also written to the second folder; when that folder is missing
    // the landlord is told, and the program still closes.
    void exitSaysWhenTheSecondFolderIsMissing() {
        core::set_setting("auto_backup", "1");
        const QString stick = m_data->file("usb_stick");
        QVERIFY(QDir().mkpath(stick));
        core::set_setting("second_backup_folder", stick);
        {
            ui::MainWindow window(m_dialogs);
            window.show();
            window.close();
        }
        // With the folder present the exit is silent and leaves one copy there.
        QVERIFY(m_dialogs.shown.isEmpty());
        QCOMPARE(QDir(stick).entryList(QDir::Files).size(), 1);

        QVERIFY(QDir(stick).removeRecursively());
        {
            ui::MainWindow window(m_dialogs);
            window.show();
            window.close();
            QVERIFY(!window.isVisible());
        }
        QCOMPARE(m_dialogs.last_kind(), QString("warning"));
        // The window speaks the stored language, English in this fresh file.
        QVERIFY(m_dialogs.last_text().startsWith("The second backup folder was not found: " +
                                                 QDir::toNativeSeparators(stick)));
        // The backup must not create the missing folder itself, or the copy would land somewhere
        // the landlord does not expect.
        QVERIFY(!QFileInfo::exists(stick));
    }

    void failedBackupIsShownAndTheLandlordChoosesToStayOrClose() {
        core::set_setting("auto_backup", "1");
        ui::MainWindow window(m_dialogs);
        window.show();
        // The folder has to go first, because a plain file can't take a name that a directory
        // holds. With the file in its place the backup folder can't be made, so the backup fails.
        QDir(core::get_backups_folder()).removeRecursively();
        QFile blocker(m_data->file("Backups"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // "No": the program stays open, so the landlord can make a backup by hand.
        m_dialogs.answers.enqueue(false);
        window.close();
        QVERIFY(window.isVisible());
        QCOMPARE(m_dialogs.last_kind(), QString("question"));
        const QString text = m_dialogs.last_text();
        QVERIFY2(text.startsWith("Το αυτόματο backup κατά την έξοδο δεν έγινε:\n"),
                 qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(m_data->file("Backups"))),
                 qPrintable(text));
        QVERIFY(text.endsWith("Να κλείσει η εφαρμογή χωρίς backup;"));
        // "Yes": it closes without one.
        m_dialogs.answers.enqueue(true);
        window.close();
        QVERIFY(!window.isVisible());
        // One question for each attempt to close, and no other dialog beside them.
        QCOMPARE(m_dialogs.shown.size(), 2);
    }

    // The cases agree with whole division by 205, never below 1: 409 gives 1, 410 gives 2, 800
    // gives 3, and 100 would give 0 but is raised to 1.
    void logoIsShrunkByAWholeFactor() {
        static const struct {
            int width;
            int factor;
        } cases[] = {{800, 3}, {400, 1}, {409, 1}, {410, 2}, {100, 1}};
        for (const auto& c : cases)
            QCOMPARE(ui::logo_shrink_factor(c.width), c.factor);
    }

    void unusableDataFolderIsReportedWithTheDatabaseFile() {
        TempData other;
        QFile blocker(other.file("not_a_folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The root lies beneath a plain file, so the directory can't be created whatever rights
        // the user has.
        core::set_app_root(other.file("not_a_folder/data"));
        const QString message = ui::prepare_data_store();
        QVERIFY(!message.isEmpty());
        // The message has to carry three things: the general failure at its start, the reason from
        // the folder step, and the database file concerned. The texts go through tr_text() so that
        // they match in the current language.
        QVERIFY(message.contains("MyData.db"));
        QVERIFY(message.contains(core::tr_text("Δεν ήταν δυνατή η δημιουργία του φακέλου:")));
        QVERIFY(message.startsWith(
            core::tr_text("Δεν ήταν δυνατή η προετοιμασία της βάσης δεδομένων:")));
    }

    void damagedDatabaseIsReportedWithTheDatabaseMessage() {
        TempData other;
        QFile damaged(other.file("MyData.db"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' give a file that exists and can be read but has no valid database
        // header, so the failure comes from the database engine and not from the file system.
        damaged.write(QByteArray(4096, 'x'));
        damaged.close();
        // The damaged file must survive this call, since the checks below expect the error to name
        // it.
        core::reset_database_file();
        const QString message = ui::prepare_data_store();
        QVERIFY(message.contains(QDir::toNativeSeparators(other.file("MyData.db"))));
        QVERIFY(message.contains("file is not a database"));
    }

private:
    std::unique_ptr<TempData> m_data;
    // Outlives every window, as the windows are locals of the tests, so its records can still be
    // read after a window is gone.
    FakeDialogs m_dialogs;
};

// Supplies main() with an application object, which widgets need. The moc include after it is
// required because a Q_OBJECT class is defined in a source file.
QTEST_MAIN(ShellTest)
#include "test_shell.moc"
