// The tenant statement window opened from its three places (the contracts page, the tenants
// page and the contract history window), its settlement day, its exports into the Reports
// folder, and the reminders' section of ended leases with arrears; dialogs are scripted.
// With CASOVEL_SHOTS set to a folder, the window and its PDF are also written there as PNG
// files in Greek and English.

#include "support/page_harness.h"
#include "support/tools.h"
#include "support/zip_part.h"

#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "screens/common/data_table.h"
#include "screens/common/date_entry.h"
#include "screens/common/overview_widgets.h"
#include "screens/contract_history/contract_history.h"
#include "screens/contracts/contracts_page.h"
#include "screens/page.h"
#include "screens/reminders/reminders_page.h"
#include "screens/statement/statement_window.h"
#include "screens/tenants/tenants_page.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using testing_support::execute;
using testing_support::PageHarness;

namespace {

// Blocks for at most 60 seconds. A timeout, a program that does not start and a non-zero exit code
// all give a null string, so a caller sees a failed tool as missing text. Output is decoded as
// UTF-8, which is why pdftotext is called with "-enc UTF-8".
QString run_tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Inserts the row by plain SQL, so no form checks the month text; init() relies on that to store
// the month "13/2024". The bound values follow the column order (date, amount, month), not the
// order of the parameters.
void pay(qint64 contract, const QString& month, double amount, const QString& date) {
    execute("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
            "payment_method, reference_number) VALUES (?, ?, ?, ?, 'bank_transfer', 'ΡΦ-1')",
            {contract, date, amount, month});
}

// A missing label gives a null string instead of a crash, so the comparison in the test fails and
// shows the expected text.
QString label_text(QWidget* root, const QString& name) {
    auto* label = root->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

} // namespace

// Qt Test runs init() before and cleanup() after each test slot, so every test starts from the
// same flat, tenant, two contracts and five payments. The expected figures follow from that data:
// the ended lease owes 6 x 400 - 4 x 400 = 800, and the deposits paid on the two contracts are 800
// + 100 = 900.
class StatementWindowTest : public QObject {
    Q_OBJECT

private:
    // Owns the widget area that the windows are opened under and the scripted dialogs. It is built
    // anew in init() and dropped in cleanup(), so pointers to pages and windows must not be kept
    // from one test to the next.
    std::unique_ptr<PageHarness> m_harness;
    qint64 m_tenant = 0;
    qint64 m_ended = 0;   // 01/01/2024 - 30/06/2024, 400 a month, four months paid
    qint64 m_running = 0; // 01/07/2024 - 30/06/2027, 450 a month, renewal of the same flat

    // Searches the whole tree below the area and takes the last match. Null means that no
    // statement window exists, which the tests use to prove that a refused request opened nothing.
    ui::StatementWindow* window() const {
        const auto windows = m_harness->area.findChildren<ui::StatementWindow*>();
        return windows.isEmpty() ? nullptr : windows.last();
    }

    // Clicks the export button, takes the suggested file and asks to open it; returns the
    // file the desktop was asked to open.
    QString export_with(ui::StatementWindow* shown, const char* button) {
        // Emptied first, so that a file found after the click can only come from this export and
        // not from an earlier one.
        m_harness->dialogs.opened.clear();
        m_harness->dialogs.accept_suggestions = true;
        // The answer has to be queued before the click, because the question is asked while the
        // click is still being handled. Answer 0 is the first choice, opening the file; 1 would be
        // its folder.
        m_harness->dialogs.choices.enqueue(0);
        QTest::mouseClick(shown->findChild<QPushButton*>(button), Qt::LeftButton);
        if (m_harness->dialogs.opened.isEmpty())
            return QString();
        // An empty result therefore means that nothing was opened, whether the export failed or
        // the question was never reached.
        return m_harness->dialogs.opened.last().toLocalFile();
    }

private slots:
    void initTestCase() { core::install_widget_hooks(); }

    void init() {
        m_harness = std::make_unique<PageHarness>();
        m_harness->area.resize(1400, 900);
        // Today is fixed at 15/03/2025. The first lease is then over, and the second is in its
        // ninth month, July 2024 to March 2025; the month counts and the missing settlement depend
        // on this date.
        core::set_now(QDateTime(QDate(2025, 3, 15), QTime(9, 30)));
        const qint64 property = execute("INSERT INTO properties (code, property_type, address) "
                                        "VALUES ('A12', 'apartment', 'Ερμού 5')");
        m_tenant = execute("INSERT INTO tenants (full_name, tax_number, phone) "
                           "VALUES ('Μαρία Παπά', '098765432', '6970000000')");
        // The deposit is paid in full here, 2 x 400 = 800.
        m_ended = execute("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                          "monthly_rent, deposit_months, deposit_paid) "
                          "VALUES (?, ?, '01/01/2024', '30/06/2024', 400, 2, 800)",
                          {property, m_tenant});
        // Only 100 of this deposit is paid. It makes the sum held for the flat 900, so a
        // settlement that looked at one contract alone would show a different result.
        m_running = execute("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                            "monthly_rent, deposit_months, deposit_paid) "
                            "VALUES (?, ?, '01/07/2024', '30/06/2027', 450, 2, 100)",
                            {property, m_tenant});
        // The "0%1" pattern gives a two-digit month only up to 9. Four payments of 400 cover
        // January to April and leave May and June open.
        for (int month = 1; month <= 4; ++month)
            pay(m_ended, QString("0%1/2024").arg(month), 400.0, QString("05/0%1/2024").arg(month));
        pay(m_running, "07/2024", 450.0, "03/07/2024");
        // No lease month is called "13/2024", so this payment cannot be matched. The statement has
        // to list it apart and still count it: 450 + 20 = 470 paid on the running lease.
        pay(m_running, "13/2024", 20.0, "03/07/2024");
    }

    // The fixed clock and the language are held outside the harness and would carry over into the
    // next test. Greek has to be put back because most expected texts are Greek.
    void cleanup() {
        m_harness.reset();
        core::clear_now();
        core::set_language("el");
    }

    // Follows the ended lease from the page's button to its settlement and then through two PDF
    // exports in a row.
    void from_the_contracts_page_with_settlement_and_pdf() {
        m_harness->open(ui::show_contracts);
        // Nothing selected: a warning, no window.
        m_harness->click("statement_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QVERIFY(!window());

        auto* table = m_harness->child<ui::ContractsTable>("contracts_table");
        QVERIFY(table->select_row_by_id(m_ended));
        m_harness->click("statement_button");
        ui::StatementWindow* shown = window();
        QVERIFY(shown);
        // Opened from a contract, the window offers that contract alone; from the tenants page it
        // offers both.
        QCOMPARE(shown->contract_combo()->count(), 1);
        // Six months and a line for each of the four payments.
        QCOMPARE(shown->table()->row_count(), 10);
        QCOMPARE(shown->table()->cell(0, 0), QString("01/2024"));
        // Each payment stands right below its month, so row 1 is the January payment under the
        // January row.
        QCOMPARE(shown->table()->cell(1, 5), QString("400,00 €"));
        // Rows 0 to 7 are four months with their payments, row 8 is May and row 9 is June. The
        // running balance in the last column grows by 400 in each of the two unpaid months and
        // ends at 800.
        QCOMPARE(shown->table()->cell(9, 9), QString("800,00 €"));
        QVERIFY(label_text(shown, "statement_header_value_1").startsWith("Μαρία Παπά"));
        // The lease has ended: arrears 800 against the 900 held over both contracts of the
        // flat, 100 to return.
        QCOMPARE(label_text(shown, "statement_settlement_value_1"), QString("800,00 €"));
        // 900 held less 800 owed leaves 100.
        QCOMPARE(label_text(shown, "statement_settlement_value_3"), QString("100,00 €"));
        QCOMPARE(label_text(shown, "statement_settlement_value_4"),
                 QString("05/2024 (400,00 €), 06/2024 (400,00 €)"));

        const QString path = export_with(shown, "statement_pdf_button");
        QVERIFY2(!path.isEmpty(), qPrintable(m_harness->dialogs.last_text()));
        // Both paths are made absolute before the comparison, so only the folder itself matters
        // and not how its path was written.
        QCOMPARE(QFileInfo(path).absolutePath(),
                 QFileInfo(core::get_reports_folder()).absoluteFilePath());
        QCOMPARE(QFileInfo(path).fileName(), QString("Καρτέλα μισθωτή - Μαρία Παπά.pdf"));
        // Success offers the file and its folder.
        QCOMPARE(m_harness->dialogs.choice_lists.last(),
                 QStringList({"Άνοιγμα αρχείου", "Άνοιγμα φακέλου"}));
        // The tool is optional. Without it only the text check is left out and a line is logged;
        // QSKIP would end the whole test here and lose the checks below.
        if (const QString why = testing_support::missing_tool("pdftotext"); why.isEmpty()) {
            const QString text = run_tool("pdftotext", {"-enc", "UTF-8", path, "-"});
            QVERIFY2(text.contains("Μαρία Παπά"), qPrintable(text));
            QVERIFY(text.contains("Επιστροφή εγγύησης: 100,00 €"));
        } else {
            qInfo("SKIPPED CHECK: %s", qPrintable(why));
        }
        // The export ran as a task behind the progress window.
        QVERIFY(!m_harness->dialogs.progress_reports.isEmpty());
        // A second export keeps the first: the chooser suggests the next free name.
        const QString second = export_with(shown, "statement_pdf_button");
        QCOMPARE(QFileInfo(second).fileName(), QString("Καρτέλα μισθωτή - Μαρία Παπά-2.pdf"));
        QVERIFY(QFileInfo::exists(path) && QFileInfo::exists(second));
    }

    // Covers the running lease: a settlement on a chosen day, days that are refused, and the
    // change to the tenant's other contract.
    void from_the_tenants_page_every_contract_newest_first() {
        m_harness->open(ui::show_tenants);
        m_harness->click("statement_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        // Here the tenant is picked by a double click, not by selecting a row as on the contracts
        // page.
        PageHarness::double_click_id(m_harness->child<ui::DataTable>("tenants_table"), m_tenant);
        m_harness->click("statement_button");
        ui::StatementWindow* shown = window();
        QVERIFY(shown);
        QCOMPARE(shown->contract_combo()->count(), 2);
        // The contract's id is stored as the item's data. The running lease started later, so it
        // comes first and is the one shown on opening.
        QCOMPARE(shown->contract_combo()->itemData(0).toLongLong(), m_running);
        QCOMPARE(shown->contract_combo()->itemData(1).toLongLong(), m_ended);
        // The running lease: July 2024 to March 2025, no settlement yet.
        QCOMPARE(shown->statement()->months.size(), size_t(9));
        QVERIFY(!shown->statement()->settlement);
        QVERIFY(!shown->findChild<QFrame*>("statement_settlement")->isVisible());
        // The unmatched payment under "13/2024" closes the table.
        const int last = shown->table()->row_count() - 1;
        QCOMPARE(shown->table()->cell(last, 0), QString("13/2024"));
        QCOMPARE(shown->table()->cell(last - 1, 0), QString("Χωρίς αντιστοίχιση"));

        // Settled at a chosen day.
        shown->settle_entry()->setText("31/12/2024");
        QTest::mouseClick(shown->findChild<QPushButton*>("statement_settle_button"),
                          Qt::LeftButton);
        QCOMPARE(shown->statement()->months.size(), size_t(6));
        QVERIFY(shown->statement()->settlement);
        // 6 x 450 - 470 = 2230 against 900 held (both contracts of the flat): 1330 still owed.
        QCOMPARE(label_text(shown, "statement_settlement_value_3"), QString("1.330,00 €"));
        QVERIFY(shown->findChild<QFrame*>("statement_settlement")->isVisible());
        // A day that cannot be read is refused and the statement stays.
        shown->settle_entry()->setText("31/13/2024");
        QTest::mouseClick(shown->findChild<QPushButton*>("statement_settle_button"),
                          Qt::LeftButton);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        // Still the six months of the settlement on 31/12/2024, so the refused day neither cleared
        // nor rebuilt the statement.
        QCOMPARE(shown->statement()->months.size(), size_t(6));
        // A day of the right form that does not exist is named as such, not as a bad form.
        shown->settle_entry()->setText("31/02/2026");
        QTest::mouseClick(shown->findChild<QPushButton*>("statement_settle_button"),
                          Qt::LeftButton);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Η ημερομηνία 31/02/2026 δεν υπάρχει."));
        QCOMPARE(shown->statement()->months.size(), size_t(6));

        // The other contract of the tenant.
        shown->contract_combo()->setCurrentIndex(1);
        QCOMPARE(shown->statement()->contract_id, m_ended);
        QVERIFY(shown->settle_entry()->text().isEmpty());
    }

    void from_the_history_window_and_to_a_workbook() {
        // Only the tenant is given and property_id stays empty, so the history is opened for a
        // person and not for a flat.
        ui::ContractHistoryWindow* history = ui::show_contract_history(
            &m_harness->area, m_harness->dialogs,
            {.property_id = {}, .tenant_id = m_tenant, .subject_label = "Μαρία Παπά"});
        QVERIFY(history);
        QTest::mouseClick(history->findChild<QPushButton*>("history_statement_button"),
                          Qt::LeftButton);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QVERIFY(history->table()->select_row_by_id(m_running));
        QTest::mouseClick(history->findChild<QPushButton*>("history_statement_button"),
                          Qt::LeftButton);
        // Looked up below the history window and not through window(), which also checks that the
        // statement window was opened as its descendant.
        auto* shown = history->findChild<ui::StatementWindow*>();
        QVERIFY(shown);
        QCOMPARE(shown->statement()->contract_id, m_running);

        const QString path = export_with(shown, "statement_excel_button");
        QVERIFY(path.endsWith(".xlsx"));
        // An .xlsx file is a zip archive, and this part is its first sheet. The names can be
        // searched for here because the texts stand in the sheet's own cells.
        const QString sheet = zip_part(path, "xl/worksheets/sheet1.xml");
        QVERIFY2(sheet.contains("Μαρία Παπά"), qPrintable(sheet));
        QVERIFY(sheet.contains("Χωρίς αντιστοίχιση"));
        // The rent is stored as a plain number that a spreadsheet can add up, not as the text
        // "450,00 €".
        QVERIFY(sheet.contains("<v>450</v>"));
        // The folder can be opened instead of the file.
        m_harness->dialogs.opened.clear();
        // Answer 1 is the second choice, the folder. export_with() is not used because it would
        // queue answer 0; the suggested file name is still accepted, as that call left
        // accept_suggestions switched on.
        m_harness->dialogs.choices.enqueue(1);
        QTest::mouseClick(shown->findChild<QPushButton*>("statement_excel_button"), Qt::LeftButton);
        QCOMPARE(m_harness->dialogs.opened.size(), 1);
        QCOMPARE(m_harness->dialogs.opened.last().toLocalFile(),
                 QFileInfo(core::get_reports_folder()).absoluteFilePath());
    }

    void export_failure_names_the_path_and_reason() {
        // A file where the Reports folder should be.
        const QString reports = core::get_reports_folder();
        // The real folder has to go first, or a plain file could not take its name.
        QDir(reports).removeRecursively();
        QFile blocker(reports);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The window itself opens as usual; only the export needs the folder.
        QVERIFY(ui::show_contract_statement(&m_harness->area, m_harness->dialogs, m_ended));
        m_harness->dialogs.opened.clear();
        m_harness->dialogs.accept_suggestions = true;
        // No answer is queued for this click, since the question about opening the file belongs to
        // a successful export.
        QTest::mouseClick(window()->findChild<QPushButton*>("statement_pdf_button"),
                          Qt::LeftButton);
        QVERIFY(m_harness->dialogs.opened.isEmpty());
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        const QString text = m_harness->dialogs.last_text();
        // The message shows the path with the platform's own separators, so the expected path is
        // converted before the search.
        QVERIFY2(text.contains(QDir::toNativeSeparators(reports)), qPrintable(text));
        // At least two lines, which leaves room for a reason besides the path.
        QVERIFY2(text.split('\n').size() >= 2, qPrintable(text));
        // The failed export did not remove or replace the file that stood in its way.
        QVERIFY(QFileInfo(reports).isFile());
    }

    // A second press while the export runs does nothing: one chooser, one file.
    void export_pressed_twice_quickly_writes_one_file() {
        auto* shown = ui::show_contract_statement(&m_harness->area, m_harness->dialogs, m_ended);
        QVERIFY(shown);
        auto& dialogs = m_harness->dialogs;
        dialogs.accept_suggestions = true;
        dialogs.suggested.clear();
        auto* button = shown->findChild<QPushButton*>("statement_pdf_button");
        // Runs while the first click is still being handled, so the second press arrives in the
        // middle of the export.
        dialogs.when_progress_starts = [button] { QTest::mouseClick(button, Qt::LeftButton); };
        QTest::mouseClick(button, Qt::LeftButton);
        // The hook is empty afterwards only because it was used. Without this check the test would
        // also pass if the second press never took place.
        QVERIFY(!dialogs.when_progress_starts);
        QCOMPARE(dialogs.suggested.size(), 1);
        // Hidden files are counted as well, so a leftover temporary file would make the check
        // fail.
        QCOMPARE(QDir(core::get_reports_folder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        QCOMPARE(shown->last_export(),
                 QDir(core::get_reports_folder()).filePath("Καρτέλα μισθωτή - Μαρία Παπά.pdf"));
    }

    void missing_contract_and_tenant_without_contracts() {
        // No contract has the id 999: the call returns null and tells the user why.
        QVERIFY(!ui::show_contract_statement(&m_harness->area, m_harness->dialogs, 999));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Το συμφωνητικό δεν βρέθηκε."));
        const qint64 lone = execute("INSERT INTO tenants (full_name) VALUES ('Κανένας')");
        QVERIFY(!ui::show_tenant_statement(&m_harness->area, m_harness->dialogs, lone));
        // A tenant without contracts is not an error, so the message is an information and not a
        // warning.
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        QVERIFY(!window());
    }

    void english_window() {
        // Set before the window is opened, because its title and headings are read right after
        // that.
        core::set_language("en");
        auto* shown = ui::show_contract_statement(&m_harness->area, m_harness->dialogs, m_running);
        QVERIFY(shown);
        QCOMPARE(shown->windowTitle(), QString("Tenant statement — Μαρία Παπά"));
        // Its headings over two lines, in the interface language.
        QCOMPARE(shown->table()->model()->headerData(9, Qt::Horizontal).toString(),
                 QString("Running\nbalance"));
        const int last = shown->table()->row_count() - 1;
        QCOMPARE(shown->table()->cell(last - 1, 0), QString("Unmatched"));
        // Row 1 is the July payment. The database holds 'bank_transfer' and the window shows its
        // name in the current language.
        QCOMPARE(shown->table()->cell(1, 6), QString("Bank transfer"));
    }

    void reminders_list_ended_leases_with_arrears() {
        auto* page = m_harness->open<ui::RemindersPage>(ui::show_reminders);
        auto* table = page->findChild<ui::ModelTable*>("ended_card_table");
        QVERIFY(table);
        // The running lease has unpaid months too, but it has not ended, so only one lease is
        // listed.
        QCOMPARE(table->row_count(), 1);
        QCOMPARE(table->cell(0, 0), QString("#%1 - A12 - Ερμού 5").arg(m_ended));
        QCOMPARE(table->cell(0, 2), QString("30/06/2024"));
        QCOMPARE(table->cell(0, 3), QString("800,00 €"));
        QCOMPARE(table->cell(0, 4), QString("900,00 €"));
        // Arrears less the deposit held: 800 - 900 = -100. A negative amount means that the
        // deposit more than covers the debt.
        QCOMPARE(table->cell(0, 5), QString("-100,00 €"));
        QCOMPARE(label_text(page, "ended_stat_value"), QString("800,00 €"));
    }

    // Pictures for the eye: CASOVEL_SHOTS=<folder>.
    void render_window_and_pdf() {
        const QString folder = qEnvironmentVariable("CASOVEL_SHOTS");
        if (folder.isEmpty())
            QSKIP("CASOVEL_SHOTS not set");
        QDir().mkpath(folder);
        for (const char* language : {"el", "en"}) {
            core::set_language(language);
            auto* shown =
                ui::show_contract_statement(&m_harness->area, m_harness->dialogs, m_ended);
            QVERIFY(shown);
            shown->resize(1200, 800);
            // Lets the event loop run for a moment, so that layout and painting are done before
            // the picture is taken.
            QTest::qWait(50);
            shown->grab().save(QDir(folder).filePath(QString("statement_%1.png").arg(language)));
            const QString pdf = export_with(shown, "statement_pdf_button");
            // Draws only the first page, at 60 dots per inch. The result is not checked, so the
            // test does not fail where the tool is not installed.
            QProcess::execute("pdftoppm",
                              {"-png", "-r", "60", "-f", "1", "-l", "1", pdf,
                               QDir(folder).filePath(QString("statement_pdf_%1").arg(language))});
            shown->close();
        }
        for (const char* language : {"el", "en"}) {
            core::set_language(language);
            // The area is made taller than in init(), so that more of the reminders page fits into
            // one picture.
            m_harness->area.resize(1300, 1700);
            auto* page = m_harness->open<ui::RemindersPage>(ui::show_reminders);
            QTest::qWait(50);
            page->grab().save(QDir(folder).filePath(QString("reminders_%1.png").arg(language)));
        }
    }
};

// Supplies main() with the application object that widgets need. The include below it is required
// because a class with Q_OBJECT is declared in this .cpp file, and its generated code has to be
// compiled together with it.
QTEST_MAIN(StatementWindowTest)
#include "test_statement_window.moc"
