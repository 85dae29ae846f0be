/*
 * Runs the application object against a temporary data folder and fake dialogs, checking that
 * errors end in a message rather than in the end of the program. Before each test init() sets up
 * the folder, the dialogs and the language and runs prepare_data_store(), so each test starts from
 * a prepared database; cleanup() detaches the dialogs and drops the folder. LockHolder plays a
 * second program through its own connection. The tests need ui::Application as the running
 * application, so main() builds it before the test object runs.
 */
#include "support/fake_dialogs.h"
#include "support/temp_data.h"

#include "app/application.h"
#include "app/expiry_notice.h"
#include "app/startup.h"
#include "screens/page.h"
#include "base/clock.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "database/db.h"
#include "database/settings.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

using testing_support::FakeDialogs;
using testing_support::TempData;

namespace {

// Another program holding the database: a second connection inside an open transaction.
class LockHolder {
public:
    explicit LockHolder(const char* begin) : m_connection(core::get_connection()) {
        // The caller picks the lock through the BEGIN text; the UPDATE writes each row back
        // unchanged, and the destructor's ROLLBACK leaves the database as it was.
        m_connection.exec(begin);
        // Hold a real write lock, not only the intention to write.
        m_connection.run("UPDATE app_settings SET updated_at = updated_at");
    }
    ~LockHolder() { m_connection.exec("ROLLBACK"); }

private:
    // A connection of its own, since SQLite locks conflict between connections and not within one.
    core::Connection m_connection;
};

ui::Application* application() {
    // The cast is unchecked and holds because main() creates a ui::Application.
    return static_cast<ui::Application*>(qApp);
}

} // namespace

class AppGuardTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Comes first, because it moves the app root to the folder that prepare_data_store() then
        // fills.
        m_data = std::make_unique<TempData>();
        m_dialogs = FakeDialogs();
        application()->set_dialogs(&m_dialogs);
        core::set_language("el");
        QCOMPARE(ui::prepare_data_store(), QString());
    }
    void cleanup() {
        // Detached before the folder goes; init() attaches the dialogs again, emptied of what the
        // last test showed.
        application()->set_dialogs(nullptr);
        m_data.reset();
    }

    // A page switched away from goes at once, unless the switch comes from a click inside it:
    // then it leaves the area now and is deleted only once that click is over.
    void switchedPageGoesAtOnceUnlessItsOwnClickSwitched() {
        QWidget area;
        auto* layout = new QVBoxLayout(&area);
        auto* first = new QWidget(ui::page_host(&area));
        ui::mount_page(&area, first);
        area.show();
        // A QPointer turns null when its widget is destroyed, which makes the moment of deletion
        // visible.
        const QPointer<QWidget> first_page(first);
        auto* second = new QWidget(ui::page_host(&area));
        ui::mount_page(&area, second);
        QVERIFY(first_page.isNull()); // nothing was running in it
        QCOMPARE(layout->count(), 1);

        const QPointer<QWidget> second_page(second);
        auto* button = new QPushButton("open", second);
        bool still_there_after_switch = false;
        QObject::connect(button, &QPushButton::clicked, [&] {
            auto* third = new QWidget(ui::page_host(&area));
            ui::mount_page(&area, third);
            // The click's own page survives the switch but is out of the area.
            still_there_after_switch = !second_page.isNull() && !area.isAncestorOf(second_page);
        });
        // A child added to a parent already on screen stays hidden until it is shown.
        button->show();
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(still_there_after_switch);
        // Runs the event loop until the postponed deletion has taken place.
        QTRY_VERIFY(second_page.isNull());
        QCOMPARE(area.findChildren<QScrollArea*>(Qt::FindDirectChildrenOnly).size(), 1);
    }

    void throwingTimerAndSlotLeaveTheProgramRunning() {
        core::set_language("en");
        bool later_timer_ran = false;
        // The exception leaves a slot called from the event loop, so only the application object
        // can turn it into a dialog. The later timer firing shows that the loop went on.
        QTimer::singleShot(0, [] { throw core::DbError("database is locked", 5); });
        QTimer::singleShot(5, [&] { later_timer_ran = true; });
        QTRY_VERIFY(later_timer_ran);
        QCOMPARE(m_dialogs.shown.size(), 1);
        QCOMPARE(m_dialogs.last_kind(), QString("error"));
        QCOMPARE(m_dialogs.shown.last().title, QString("Error"));
        QVERIFY(m_dialogs.last_text().startsWith("The action could not be completed:"));
        QVERIFY(m_dialogs.last_text().contains("database is locked"));

        QPushButton button("save");
        QObject::connect(&button, &QPushButton::clicked,
                         [] { throw std::runtime_error("disk full"); });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(m_dialogs.shown.size(), 2);
        QVERIFY(m_dialogs.last_text().contains("disk full"));
        // The button still works after the failure.
        QTest::mouseClick(&button, Qt::LeftButton);
        // One dialog from the timer and one from each of the two clicks.
        QCOMPARE(m_dialogs.shown.size(), 3);
    }

    void lockedDatabaseSkipsTheExpiryCheckUntilTheNextStart() {
        // With the clock fixed here, the lease below ends five days later.
        core::set_now(QDateTime(QDate(2026, 7, 25), QTime(10, 0)));
        {
            // A lease that expires within the window, so that the check has something to say.
            core::Connection connection = core::get_connection();
            connection.run("INSERT INTO properties (code, property_type, address) "
                           "VALUES ('A1', 'apartment', 'Ερμού 5')");
            connection.run("INSERT INTO tenants (full_name) VALUES ('Μαρία Κ.')");
            connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                           "monthly_rent) VALUES (1, 1, '01/01/2020', '30/07/2026', 400)");
        }
        QWidget window;
        {
            // The inner scope ends the lock before the second check runs.
            const LockHolder lock("BEGIN EXCLUSIVE");
            QVERIFY(!ui::run_startup_expiry_check(&window, m_dialogs));
        }
        QVERIFY(m_dialogs.shown.isEmpty());
        // The day must stay unrecorded after a skipped check, or the next start would take it as
        // done.
        QCOMPARE(core::get_setting("last_expiry_notification_date", ""), QString());
        // Once the other program lets go, the next start runs the check.
        QVERIFY(ui::run_startup_expiry_check(&window, m_dialogs));
        QCOMPARE(core::get_setting("last_expiry_notification_date", ""), QString("2026-07-25"));
    }

    void lockedDatabaseAtStartUpIsExplainedInTheSettingsLanguage() {
        core::set_setting("language", "en");
        // The active language differs from the stored one, so English text shows that start-up
        // went by the setting.
        core::set_language("el");
        const LockHolder lock("BEGIN IMMEDIATE");
        const QString message = ui::prepare_data_store();
        QVERIFY(message.startsWith("The database could not be prepared:\n"));
        QVERIFY(message.contains("The database is in use by another program."));
        QVERIFY(message.contains("database is locked"));
    }

    // The message is worded in the stored language from its first line to its last.
    void receiptsPathThatIsAFileIsExplainedInTheSettingsLanguage() {
        core::set_setting("language", "en");
        core::set_language("el");
        const QString receipts = QDir(core::get_app_root()).filePath("Receipts");
        // The folder exists since init(), and a file can take its name only once it is gone.
        QVERIFY(QDir(receipts).removeRecursively());
        QFile blocker(receipts);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString native = QDir::toNativeSeparators(receipts);
        // The two-argument arg() fills %1 and both %2 in one pass, so a percent sign inside a path
        // is not taken for a placeholder.
        QCOMPARE(ui::prepare_data_store(),
                 QString("The database could not be prepared:\n%1\n\nUnable to create the "
                         "folder: %2\nA file stands where the folder should be: %2")
                     .arg(QDir::toNativeSeparators(core::database_file()), native));
    }

    void unfinishedCopiesAreRemovedAtStartUp() {
        const QDir backups(core::get_backups_folder());
        const QStringList left = {"CasovelOne_backup_20261215_090507.db.part",
                                  "CasovelOne_restore_0123456789.db.part"};
        for (const QString& name : left) {
            QFile file(backups.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("half a copy");
        }
        // A finished copy, without the .part ending, has to survive the removal.
        QFile kept(backups.filePath("CasovelOne_backup_20261214_090507.db"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        QCOMPARE(ui::prepare_data_store(), QString());
        QCOMPARE(backups.entryList(QDir::Files),
                 QStringList({"CasovelOne_backup_20261214_090507.db"}));
    }

private:
    std::unique_ptr<TempData> m_data;
    // The application holds a pointer to this member, so init() assigns new contents to it instead
    // of replacing the object.
    FakeDialogs m_dialogs;
};

int main(int argc, char** argv) {
    // Built by hand instead of by QTEST_MAIN, which would create a plain QApplication.
    ui::Application app(argc, argv);
    AppGuardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_app_guard.moc"
