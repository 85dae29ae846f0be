// Renders the main window with each page, in Greek and English, to PNG files in the folder
// named by CASOVEL_SHOTS (nothing is rendered when it is unset). Used to check pages by eye
// and to make the README's screenshots.
#include "support/fake_dialogs.h"
#include "support/page_harness.h"
#include "support/temp_data.h"

#include "app/main_window.h"
#include "app/startup.h"
#include "app/table_behaviour.h"
#include "app/theme.h"
#include "base/i18n.h"
#include "database/db.h"
#include "database/settings.h"
#include "screens/common/data_table.h"
#include "screens/contracts/contracts_page.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMap>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QtTest>


// The page the window shows now; the content area while it shows none.
QWidget* page_shown(ui::MainWindow& window) {
    return window.current_page() ? window.current_page() : window.content_area();
}

class RenderPages : public QObject {
    Q_OBJECT
private slots:
    void render() {
        const QString folder = qEnvironmentVariable("CASOVEL_SHOTS");
        if (folder.isEmpty())
            QSKIP("CASOVEL_SHOTS is not set");
        QDir().mkpath(folder);
        testing_support::TempData data;
        QCOMPARE(ui::prepare_data_store(), QString());
        ui::apply_theme(*qApp);
        ui::install_table_behaviours(*qApp);
        core::install_widget_hooks();
        const QString seed = qEnvironmentVariable("CASOVEL_SEED_DB");
        if (!seed.isEmpty()) {
            QFile::remove(data.file("MyData.db"));
            QVERIFY(QFile::copy(seed, data.file("MyData.db")));
        }
        // Statements, one a line, that fill the fresh database with sample records.
        const QString seed_sql = qEnvironmentVariable("CASOVEL_SEED_SQL");
        if (!seed_sql.isEmpty()) {
            QFile file(seed_sql);
            QVERIFY(file.open(QIODevice::ReadOnly));
            core::Connection connection = core::get_connection();
            connection.exec(QString::fromUtf8(file.readAll()));
        }
        // "1366x768" renders at a laptop's size instead of 1400 x 850.
        const QStringList size = qEnvironmentVariable("CASOVEL_SHOT_SIZE", "1400x850").split('x');
        QWidget* splash = ui::show_splash(nullptr);
        splash->grab().save(QDir(folder).filePath("splash.png"));
        delete splash;
        for (const QString language : {"el", "en"}) {
            core::set_setting("language", language);
            testing_support::FakeDialogs dialogs;
            ui::MainWindow window(dialogs);
            // CASOVEL_SHOT_SCREEN=1 under a real display (Xvfb with a window manager): the
            // window is maximised and the whole screen is saved beside each page, title bar
            // and all, as the user sees it.
            const bool screen = qEnvironmentVariableIntValue("CASOVEL_SHOT_SCREEN") == 1;
            if (screen) {
                window.showMaximized();
            } else {
                window.resize(size.value(0).toInt(), size.value(1).toInt());
                window.show();
            }
            const auto save = [&](const QString& name) {
                window.grab().save(QDir(folder).filePath(name + ".png"));
                if (screen)
                    QGuiApplication::primaryScreen()->grabWindow(0).save(
                        QDir(folder).filePath("screen_" + name + ".png"));
            };
            const QStringList keys = {"dashboard", "properties", "tenants",  "contracts",
                                      "payments",  "reminders",  "reports",  "tax_year",
                                      "expenses",  "receipts",   "settings"};
            QMap<QString, QImage> built;
            for (const QString& key : keys) {
                window.open_page_by_key(key);
                // Let deferred layout requests settle, as they do in the running program.
                QTest::qWait(screen ? 400 : 100);
                save(key + "_" + language);
                built.insert(key, window.grab().toImage());
            }
            // The pages kept by the window look as they did when built: shown again with
            // nothing changed, and shown again after a write elsewhere (a property's notes,
            // on no page's list). A page that differs is saved beside its first picture.
            for (const char* visit : {"again", "refreshed"}) {
                if (qstrcmp(visit, "refreshed") == 0) {
                    core::Connection connection = core::get_connection();
                    connection.run("UPDATE properties SET notes = COALESCE(notes, '') || ? "
                                   "WHERE id = (SELECT MIN(id) FROM properties)",
                                   {QStringLiteral(" ")});
                }
                for (const QString& key : keys) {
                    window.open_page_by_key(key);
                    QTest::qWait(screen ? 400 : 100);
                    if (window.grab().toImage() != built.value(key)) {
                        qWarning("%s (%s) looks different %s", qPrintable(key),
                                 qPrintable(language), visit);
                        save(key + "_" + language + "_" + visit);
                    }
                }
            }
            // Every tab of the settings page.
            if (auto* tabs = page_shown(window)->findChild<QTabWidget*>("settings_tabs")) {
                for (int tab = 0; tab < tabs->count(); ++tab) {
                    tabs->setCurrentIndex(tab);
                    QCoreApplication::processEvents();
                    save(QString("settings_tab%1_%2").arg(tab + 1).arg(language));
                }
            }
            // A contract with agreed yearly amounts, opened in the form.
            window.open_page_by_key("contracts");
            QCoreApplication::processEvents();
            auto* contracts = page_shown(window)->findChild<ui::ContractsTable*>("contracts_table");
            for (int row = 0; contracts && row < contracts->row_count(); ++row)
                if (contracts->row_id(row).toInt() == 2)
                    testing_support::PageHarness::double_click_row(contracts, row);
            QCoreApplication::processEvents();
            if (auto* periods = page_shown(window)->findChild<QWidget*>("period_table")) {
                for (QWidget* w = periods->parentWidget(); w; w = w->parentWidget())
                    if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
                        scroll->ensureWidgetVisible(periods);
                        break;
                    }
            }
            QCoreApplication::processEvents();
            save("contract_scheduled_" + language);
        }
    }
};

QTEST_MAIN(RenderPages)
#include "render_pages.moc"
