// What the program does differently on Windows, tried on every platform where it can be: the
// desktop notification and its fallback, the data folder of an installed copy, the fonts of
// documents, and a worker thread that leaves nothing of Qt's behind when it ends.

#include "support/fake_dialogs.h"
#include "support/fake_notifier.h"
#include "support/temp_data.h"

#include "app/expiry_notice.h"
#include "base/clock.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/platform/platform.h"
#include "core/tasks/task.h"
#include "database/db.h"
#include "database/settings.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryFile>
#include <QWidget>
#include <QtTest>

#include <cstdlib>
#include <stdexcept>

using testing_support::FakeDialogs;
using testing_support::FakeNotifier;
using testing_support::TempData;

class WindowsPlatformTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_data = std::make_unique<TempData>();
        core::create_database();
        core::set_now(QDateTime(QDate(2026, 7, 25), QTime(9, 0)));
        core::set_language("en");
    }
    void cleanup() { m_data.reset(); }

    // The desktop is handed the title and the count of all expiring contracts; the box comes
    // all the same, also when the desktop takes no notification (Linux, or no PowerShell).
    void expiryNoticeGoesToTheDesktopAndTheBoxStays() {
        add_contracts(14);
        for (const bool accepts : {true, false}) {
            core::set_setting("last_expiry_notification_date", "");
            FakeDialogs dialogs;
            FakeNotifier notifier;
            notifier.accepts = accepts;
            QWidget window;
            ui::show_startup_expiry_notifications(&window, dialogs, &notifier);
            QCOMPARE(notifier.notified.size(), 1);
            QCOMPARE(notifier.notified.first().first, QString("Contract expirations"));
            QCOMPARE(notifier.notified.first().second,
                     QString("14 contracts expire within 30 days."));
            QTRY_COMPARE(dialogs.shown.size(), 1);
            QCOMPARE(dialogs.shown.first().kind, QString("warning"));
            QVERIFY(dialogs.shown.first().text.endsWith("+2"));
        }
    }

    // The check of the day raises nothing the second time, on the desktop or in a box.
    void secondStartOfTheDayNotifiesNothing() {
        add_contracts(1);
        FakeDialogs dialogs;
        FakeNotifier notifier;
        QWidget window;
        ui::show_startup_expiry_notifications(&window, dialogs, &notifier);
        ui::show_startup_expiry_notifications(&window, dialogs, &notifier);
        QCOMPARE(notifier.notified.size(), 1);
    }

    // An installed copy (the installer's marker beside it) keeps its data in the user's folder,
    // %APPDATA%\CasovelOne on Windows, also under a Greek user name with spaces.
    void installedCopyKeepsItsDataInTheUsersFolder() {
        QTemporaryDir temp;
        const QString program = QDir(temp.path()).filePath("Program Files/CasovelOne");
        QVERIFY(QDir().mkpath(program));
        QCOMPARE(core::choose_data_folder(program), program);
        QFile marker(QDir(program).filePath(core::installed_marker_name()));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
#ifdef Q_OS_WIN
        const QByteArray previous = qgetenv("APPDATA");
        const QString roaming = QDir(temp.path()).filePath("Γιώργος Παπαδόπουλος/AppData/Roaming");
        // In UTF-16: the Greek name does not fit the ANSI code page qputenv() writes in.
        _wputenv_s(L"APPDATA", QDir::toNativeSeparators(roaming).toStdWString().c_str());
        QCOMPARE(core::user_data_folder(), QDir(roaming).filePath("CasovelOne"));
        QCOMPARE(core::choose_data_folder(program), QDir(roaming).filePath("CasovelOne"));
        // The folder is made with its subfolders where the name has Greek letters and spaces.
        core::set_app_root(core::choose_data_folder(program));
        QCOMPARE(core::ensure_user_folders(), QDir(roaming).filePath("CasovelOne"));
        QVERIFY(QDir(QDir(roaming).filePath("CasovelOne/Receipts")).exists());
        qputenv("APPDATA", previous);
        core::set_app_root(m_data->path());
#else
        QCOMPARE(core::choose_data_folder(program), core::user_data_folder());
#endif
    }

    // Documents are written with Arial, then Calibri, where Windows has them, else DejaVu Sans:
    // on Windows the copy installed beside the program.
    void documentFontsAreWindowsOwnThenDejaVu() {
        const QStringList files = core::document_font_files();
        QCOMPARE(files.size(), 3);
        QVERIFY(files.at(0).endsWith("/Fonts/arial.ttf"));
        QVERIFY(files.at(1).endsWith("/Fonts/calibri.ttf"));
        QVERIFY(files.at(2).endsWith("DejaVuSans.ttf"));
#ifdef Q_OS_WIN
        QCOMPARE(files.at(2), QDir(QCoreApplication::applicationDirPath())
                                  .filePath("fonts/DejaVuSans.ttf"));
#endif
    }

    // What the work left to Qt on its thread (objects to delete later, files) is cleared by
    // the time the task is gone: nothing of that thread is cleared later, when the program
    // may already be ending.
    void taskThreadLeavesNothingOfQtBehind() {
        for (int round = 0; round < 20; ++round) {
            QPointer<QObject> left;
            {
                core::Task task([&left](core::TaskProgress&) {
                    QTemporaryFile file;
                    if (!file.open())
                        throw std::runtime_error("no temporary file");
                    file.write("workbook");
                    auto* object = new QObject;
                    left = object;
                    object->deleteLater();
                });
                task.result();
            }
            QVERIFY2(left.isNull(), qPrintable(QString("round %1").arg(round)));
        }
    }

private:
    void add_contracts(int count) {
        core::set_setting("expiry_notifications_enabled", "1");
        core::Connection connection = core::get_connection();
        connection.run("INSERT INTO properties (code, property_type, address) "
                       "VALUES ('A1', 'apartment', 'Ερμού 5')");
        connection.run("INSERT INTO tenants (full_name) VALUES ('Μαρία Κ.')");
        for (int i = 0; i < count; ++i)
            connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                           "monthly_rent) VALUES (1, 1, '01/01/2020', '30/07/2026', 400)");
    }

    std::unique_ptr<TempData> m_data;
};

QTEST_MAIN(WindowsPlatformTest)
#include "test_windows_platform.moc"
