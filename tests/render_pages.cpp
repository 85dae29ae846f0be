// Renders the main window with each page, in Greek and English, to PNG files in the folder
// named by CASOVEL_SHOTS (nothing is rendered when it is unset). Used to check pages by eye
// and to make the README's screenshots.
#include "support/fake_dialogs.h"
#include "support/temp_data.h"

#include "app/main_window.h"
#include "app/startup.h"
#include "app/theme.h"
#include "core/i18n.h"
#include "database/settings.h"

#include <QApplication>
#include <QDir>
#include <QtTest>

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
        core::install_widget_hooks();
        const QString seed = qEnvironmentVariable("CASOVEL_SEED_DB");
        if (!seed.isEmpty()) {
            QFile::remove(data.file("MyData.db"));
            QVERIFY(QFile::copy(seed, data.file("MyData.db")));
        }
        QWidget* splash = ui::show_splash(nullptr);
        splash->grab().save(QDir(folder).filePath("splash.png"));
        delete splash;
        for (const QString language : {"el", "en"}) {
            core::set_setting("language", language);
            testing_support::FakeDialogs dialogs;
            ui::MainWindow window(dialogs);
            window.resize(1400, 850);
            window.show();
            for (const QString key : {"dashboard", "properties", "tenants", "contracts",
                                      "payments", "settings"}) {
                window.open_page_by_key(key);
                QCoreApplication::processEvents();
                window.grab().save(QDir(folder).filePath(key + "_" + language + ".png"));
            }
        }
    }
};

QTEST_MAIN(RenderPages)
#include "render_pages.moc"
