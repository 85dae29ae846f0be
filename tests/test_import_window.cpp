/*
 * Drives the import window the way a user does: an answer for the file dialog is queued first,
 * then a button is clicked, and the result is read back from the preview table, the summary label,
 * the recorded messages and the database. The tests cover workbooks and CSV files, the
 * all-or-nothing switch, both interface languages, the template file, and the window as opened
 * from the properties and settings pages. Each test builds its own PageHarness, whose dialogs
 * object stands between the window and the user. A queued file must be there before the click that
 * asks for it. Widgets are found by object name, so renaming one in the window breaks the tests
 * here.
 */
#include "import_fixture.h"
#include "support/page_harness.h"

#include "base/i18n.h"
#include "core/import/workbook_reader.h"
#include "screens/common/data_table.h"
#include "screens/import/import_window.h"
#include "screens/page.h"
#include "screens/settings/settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using testing_support::PageHarness;
using testing_support::scalar;
using namespace import_fixture;

namespace {

// A missing button ends the whole run through qFatal. QVERIFY cannot be used here, because on
// failure it returns without a value and this function has to return a pointer.
QPushButton* button(QWidget* window, const char* name) {
    auto* found = window->findChild<QPushButton*>(name);
    if (!found)
        qFatal("no button %s", name);
    return found;
}

// Reads the display text of a cell, that is what the user sees, so expected values are written in
// the interface language.
QString cell(const QTableView* table, int row, int column) {
    return table->model()->index(row, column).data().toString();
}

// Switches the interface language for one scope. The old language comes back in the destructor,
// which matters because a failing QVERIFY or QCOMPARE returns from the test at once and would skip
// a restoring line at its end.
class LanguageGuard {
public:
    // The language in force is read in the initialiser list, before the body changes it; the other
    // way round the guard would restore the language it had just set.
    explicit LanguageGuard(const char* language) : m_before(core::get_language()) {
        core::set_language(language);
    }
    ~LanguageGuard() { core::set_language(m_before); }

private:
    QString m_before;
};

} // namespace

// Each private slot is one test, run by Qt Test in the order of declaration. The Q_OBJECT macro in
// a .cpp file is why the generated .moc is included at the end.
class ImportWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot once, before the first test, so the hooks are in place before any
    // window is built.
    void initTestCase() { core::install_widget_hooks(); }

    void previewShowsEveryRowAndAllOrNothingHolds() {
        PageHarness harness;
        const QString file = harness.user_file("portfolio.xlsx", QByteArray());
        QVERIFY(write_workbook(file, mixed_portfolio()));
        ui::ImportWindow window(harness.dialogs);
        int imported = 0;
        // Counts the calls of the window's callback: it must stay at 0 after a refused commit and
        // reach 1 after a successful one.
        window.imported = [&imported] { ++imported; };
        window.show();

        // The click below asks for a file and is answered from this queue, so no real dialog
        // opens.
        harness.dialogs.files.enqueue({file});
        QTest::mouseClick(button(&window, "choose_button"), Qt::LeftButton);
        QTableView* table = window.preview();
        // Nine rows: the eight new ones and the refused one that the summary label counts below.
        QCOMPARE(table->model()->rowCount(), 9);
        QCOMPARE(cell(table, 0, ui::ImportPreviewModel::Sheet), QString("Ακίνητα"));
        QCOMPARE(cell(table, 0, ui::ImportPreviewModel::Row), QString("2"));
        QCOMPARE(cell(table, 0, ui::ImportPreviewModel::Result), QString("Νέα εγγραφή"));
        // The refused payment is the last row, index 8. Its column and its reason are checked as
        // well, since 650,555 has three decimals where money allows two.
        QCOMPARE(cell(table, 8, ui::ImportPreviewModel::Result), QString("Απορρίπτεται"));
        QCOMPARE(cell(table, 8, ui::ImportPreviewModel::FieldColumn), QString("Ποσό πληρωμής (€)"));
        QCOMPARE(cell(table, 8, ui::ImportPreviewModel::Reason),
                 QString("Το ποσό έχει περισσότερα από δύο δεκαδικά: 650,555"));
        QCOMPARE(window.findChild<QLabel*>("summary_label")->text(),
                 QString("Νέες: 8 · Υπάρχουν ήδη: 0 · Απορρίπτονται: 1"));
        QVERIFY(!harness.dialogs.progress_reports.isEmpty());

        // All or nothing (the default): one refused row, nothing written.
        QVERIFY(window.findChild<QCheckBox*>("all_or_nothing_check")->isChecked());
        // The refused row is still in the preview, so this click must end in a warning, with no
        // property written and the callback not called.
        QTest::mouseClick(button(&window, "commit_button"), Qt::LeftButton);
        QCOMPARE(harness.dialogs.last_kind(), QString("warning"));
        QVERIFY(harness.dialogs.last_text().contains("«Όλα ή τίποτα»"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM properties").toInt(), 0);
        QCOMPARE(imported, 0);

        // The same preview is committed again with the switch off; the file is not chosen a second
        // time. Now the good rows are written and the refused payment is left out.
        window.findChild<QCheckBox*>("all_or_nothing_check")->setChecked(false);
        QTest::mouseClick(button(&window, "commit_button"), Qt::LeftButton);
        QCOMPARE(harness.dialogs.last_kind(), QString("information"));
        QVERIFY(harness.dialogs.last_text().startsWith("Η εισαγωγή ολοκληρώθηκε."));
        QVERIFY(harness.dialogs.last_text().contains(
            "Πληρωμές: προστέθηκαν 2, παραλείφθηκαν 0, απορρίφθηκαν 1"));
        // Two properties and two payments are stored; the third payment is the refused one.
        QCOMPARE(scalar("SELECT COUNT(*) FROM properties").toInt(), 2);
        QCOMPARE(scalar("SELECT COUNT(*) FROM payments").toInt(), 2);
        QCOMPARE(imported, 1);
        // After a commit the button is off, so the same preview cannot be written twice.
        QVERIFY(!button(&window, "commit_button")->isEnabled());

        // The same file again: every row is already there.
        harness.dialogs.files.enqueue({file});
        QTest::mouseClick(button(&window, "choose_button"), Qt::LeftButton);
        QCOMPARE(cell(table, 0, ui::ImportPreviewModel::Result),
                 QString("Υπάρχει ήδη — παραλείπεται"));
        // With nothing new in the file there is nothing to commit, so the button stays off after
        // the second reading too.
        QVERIFY(!button(&window, "commit_button")->isEnabled());
        save_picture(window, "import_preview_el_again.png");
    }

    void previewSpeaksTheInterfaceLanguage() {
        for (const char* language : {"el", "en"}) {
            PageHarness harness;
            // Declared after the harness, so it is destroyed before it, at the end of each pass of
            // the loop.
            LanguageGuard guard(language);
            const QString file = harness.user_file("portfolio.xlsx", QByteArray());
            QVERIFY(write_workbook(file, mixed_portfolio()));
            // This property is stored before the file is read, so one row of the workbook is found
            // already present. The summary becomes 7 new, 1 present and 1 refused, still nine rows
            // in all.
            testing_support::execute("INSERT INTO properties (code, property_type, address) "
                                     "VALUES ('Α-2', 'shop', 'x')");
            ui::ImportWindow window(harness.dialogs);
            window.show();
            QVERIFY(window.load_file(file));
            save_picture(window, QString("import_preview_%1.png").arg(language));
            // The Greek pass ends here, after the load check and the picture; its texts are
            // compared in the test above.
            if (QString(language) != "en")
                continue;
            QTableView* table = window.preview();
            QCOMPARE(window.windowTitle(), QString("Import data"));
            QCOMPARE(table->model()
                         ->headerData(ui::ImportPreviewModel::Reason, Qt::Horizontal)
                         .toString(),
                     QString("Reason"));
            QCOMPARE(cell(table, 0, ui::ImportPreviewModel::Result), QString("New record"));
            QCOMPARE(cell(table, 1, ui::ImportPreviewModel::Result),
                     QString("Already present — skipped"));
            QCOMPARE(cell(table, 8, ui::ImportPreviewModel::Kind), QString("Payments"));
            QCOMPARE(cell(table, 8, ui::ImportPreviewModel::Reason),
                     QString("The amount has more than two decimals: 650,555"));
            QCOMPARE(window.findChild<QLabel*>("summary_label")->text(),
                     QString("New: 7 · Already present: 1 · Refused: 1"));
        }
    }

    void aFileThatCannotBeReadIsRefused() {
        PageHarness harness;
        ui::ImportWindow window(harness.dialogs);
        // A readable text file whose first line holds no known heading. It must end in an error
        // message and an empty preview, with nothing to commit.
        const QString file = harness.user_file("notes.csv", "just;some\ntext;here\n");
        harness.dialogs.files.enqueue({file});
        QTest::mouseClick(button(&window, "choose_button"), Qt::LeftButton);
        QCOMPARE(harness.dialogs.last_kind(), QString("error"));
        QCOMPARE(harness.dialogs.last_text(),
                 QString("Το αρχείο δεν έχει καμία από τις γνωστές επικεφαλίδες."));
        QCOMPARE(window.preview()->model()->rowCount(), 0);
        QVERIFY(!button(&window, "commit_button")->isEnabled());

        // A CSV file is read as the kind chosen in the window.
        const QString tenants = harness.user_file("tenants.csv", "Ονοματεπώνυμο;ΑΦΜ\nΆννα;1\n");
        // Index 1 is the tenants kind, as the Kind column shows below. It is set before the file
        // is loaded, because a CSV file carries no sheet name to tell its kind.
        window.findChild<QComboBox*>("csv_kind_combo")->setCurrentIndex(1);
        QVERIFY(window.load_file(tenants));
        QCOMPARE(window.preview()->model()->rowCount(), 1);
        QCOMPARE(cell(window.preview(), 0, ui::ImportPreviewModel::Kind), QString("Ενοικιαστές"));
    }

    void templateIsWrittenWhereTheUserSays() {
        PageHarness harness;
        ui::ImportWindow window(harness.dialogs);
        // The dummy file is made just to learn the harness's folder. The target has no extension,
        // so the test also shows that the window adds .xlsx itself.
        const QString target = QFileInfo(harness.user_file("x.txt")).dir().filePath("mine");
        harness.dialogs.files.enqueue({target});
        QTest::mouseClick(button(&window, "template_button"), Qt::LeftButton);
        QCOMPARE(harness.dialogs.last_kind(), QString("information"));
        QVERIFY(QFileInfo::exists(target + ".xlsx"));
        // Compares the last part of the suggested path. If nothing was suggested, value(0) gives
        // an empty string and the comparison fails instead of reading past the list.
        QCOMPARE(harness.dialogs.suggested.value(0).section('/', -1),
                 QString("CasovelOne_import_template.xlsx"));
        const core::import::Workbook book = core::import::read_xlsx(target + ".xlsx");
        QCOMPARE(book.sheets.size(), 6); // a sheet per kind and the instructions
    }

    void propertiesPageImportsAndShowsTheNewRows() {
        PageHarness harness;
        harness.open(ui::show_properties);
        QCOMPARE(harness.child<ui::DataTable>("properties_table")->row_count(), 0);
        harness.click("import_button");
        auto* window = harness.page->findChild<ui::ImportWindow*>();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(window->isModal());
        const QString file = harness.user_file("portfolio.xlsx", QByteArray());
        QVERIFY(write_workbook(file, mixed_portfolio()));
        harness.dialogs.files.enqueue({file});
        QTest::mouseClick(button(window, "choose_button"), Qt::LeftButton);
        window->findChild<QCheckBox*>("all_or_nothing_check")->setChecked(false);
        QTest::mouseClick(button(window, "commit_button"), Qt::LeftButton);
        // The table behind the modal window already holds the two properties while that window is
        // still open, so the page refreshes on the import and not on the closing.
        QCOMPARE(harness.child<ui::DataTable>("properties_table")->row_count(), 2);
        QTest::mouseClick(button(window, "close_button"), Qt::LeftButton);
        // Retries while events are processed: a closed window is still found as a child until it
        // has been destroyed.
        QTRY_VERIFY(!harness.page->findChild<ui::ImportWindow*>());
    }

    void settingsBackupTabOpensTheWindow() {
        PageHarness harness;
        auto* page = harness.open<ui::SettingsPage>(ui::show_settings);
        // The tab must be current before the button is looked at, since isVisible is false for a
        // widget on a tab that is not shown.
        page->tabs()->setCurrentIndex(3);
        auto* open = harness.child<QPushButton>("import_data_button");
        QVERIFY(open->isVisible());
        QTest::mouseClick(open, Qt::LeftButton);
        auto* window = page->findChild<ui::ImportWindow*>();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString("Εισαγωγή δεδομένων"));
        window->close();
    }

private:
    // Pictures for looking at by eye, when a folder is given.
    static void save_picture(QWidget& window, const QString& name) {
        // Without the variable the function returns before resizing or waiting, so an ordinary run
        // is neither slowed nor changed by it.
        const QString folder = qEnvironmentVariable("CASOVEL_PICTURES");
        if (folder.isEmpty())
            return;
        window.resize(1180, 560);
        // Lets the event loop handle the resize and the layout before the window is grabbed.
        QTest::qWait(50);
        window.grab().save(QDir(folder).filePath(name));
    }
};

QTEST_MAIN(ImportWindowTest)
#include "test_import_window.moc"
