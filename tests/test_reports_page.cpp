/*
 * Drives the reports page through its widgets and checks the table, the cards, the message boxes
 * and the files it writes. Each test gets a new PageHarness and a clock fixed at 20/05/2025
 * 14:05:09. A test usually inserts contracts and payments, opens the page, which builds a first
 * report by itself, then sets choices and presses buttons. The harness answers file choosers and
 * boxes: paths and choices are queued before the press, and what was shown is read after it.
 * Changing a choice empties the page, so generate has to be pressed again before reading the table
 * or exporting.
 */
#include "support/page_harness.h"
#include "support/tools.h"
#include "support/zip_part.h"

#include "app/theme.h"
#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/documents/report_export.h"
#include "core/oversight/reports.h"
#include "database/db.h"
#include "screens/common/date_entry.h"
#include "screens/common/overview_widgets.h"
#include "screens/page.h"
#include "screens/reports/reports_page.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QtTest>

using testing_support::execute;
using testing_support::PageHarness;

namespace {

// Code and address together make the label the page shows, so "A1" and "Ερμού 5, Αθήνα" turn up in
// the filter box and the table as "A1 - Ερμού 5, Αθήνα".
qint64 add_property(const QString& code, const QString& address) {
    return execute("INSERT INTO properties (code, property_type, address) "
                   "VALUES (?, 'apartment', ?)",
                   {code, address});
}

// Left out, the company is a null QVariant, not an empty text. Names need not be unique: one test
// adds the same name twice and tells the two tenants apart by the returned ids.
qint64 add_tenant(const QString& name, const QVariant& company = QVariant()) {
    return execute("INSERT INTO tenants (full_name, company_name) VALUES (?, ?)", {name, company});
}

// Every contract carries an increase value of 20 and a frequency of 12 months; the increase type
// says how the 20 is used. With "fixed", a rent of 650 becomes 670 from first_increase on. With
// the default "none" the rent stays as given.
qint64 add_contract(qint64 property, qint64 tenant, double rent, const QString& start,
                    const QString& end, int duty = 0, const QString& increase = "none",
                    const QVariant& first_increase = QVariant()) {
    // The bound values follow the order of the placeholders, not that of the parameters: rent
    // comes after the two dates, and first_increase and duty close the list. A new column needs
    // its placeholder and its value at the same position.
    return execute("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                   "monthly_rent, increase_type, increase_value, increase_frequency_months, "
                   "first_increase_date, digital_duty_enabled, deposit_months, deposit_paid) "
                   "VALUES (?, ?, ?, ?, ?, ?, 20, 12, ?, ?, 2, 800)",
                   {property, tenant, start, end, rent, increase, first_increase, duty});
}

// The payment date is the same for every payment, whatever month it settles. The month argument is
// what sets them apart, so 300 for "03/2025" counts against March.
void pay(qint64 contract, const QString& month, double amount) {
    execute("INSERT INTO payments (contract_id, payment_date, amount, payment_month) "
            "VALUES (?, '05/01/2025', ?, ?)",
            {contract, amount, month});
}

// A small portfolio seen on 20/05/2025.
void seed_portfolio() {
    const qint64 a = add_property("A1", "Ερμού 5, Αθήνα");
    const qint64 b = add_property("B2", "Σταδίου 10");
    const qint64 george = add_tenant("Παπαδόπουλος Γιώργος");
    const qint64 helen = add_tenant("Κωνσταντίνου Ελένη", "Αλφα ΑΕ");
    // Duty is on here: 3.60 % of 1,234.50 is 44.44, which makes 1,278.94 a month. The percentage
    // increase starts on 01/03/2026, after the periods the tests ask for, so the rent stays at
    // 1,234.50 in their figures.
    const qint64 first =
        add_contract(a, george, 1234.5, "15/03/2024", "14/03/2026", 1, "percentage", "01/03/2026");
    // 670 from April 2025.
    const qint64 second =
        add_contract(b, helen, 650.0, "01/02/2025", "31/01/2027", 0, "fixed", "01/04/2025");
    // Three months paid in full, which leaves April and May open: 2 x 1,278.94 = 2,557.88.
    for (const char* month : {"01/2025", "02/2025", "03/2025"})
        pay(first, month, 1278.94);
    pay(second, "02/2025", 650.0);
    // A part payment: 350 of March stays open. With 670 each for April and May this contract owes
    // 1,690.
    pay(second, "03/2025", 300.0);
}

} // namespace

// QtTest runs the private slots as tests, apart from initTestCase, init and cleanup: it calls the
// first once and the other two around each test. The helpers stay outside the slots section so
// that they are not run as tests.
class ReportsPageTest : public QObject {
    Q_OBJECT

private:
    // Made in init and released in cleanup, so queued answers and recorded boxes of one test do
    // not reach the next.
    std::unique_ptr<PageHarness> m_harness;
    // Not owned here. It is null until open_page sets it, and gives the tests the report that lies
    // behind the table.
    ui::ReportsPage* m_page = nullptr;

    // The first report is built while the page opens, so the test's rows and the interface
    // language have to be in place before this call. It can be called again in one test, as the
    // rendering test does for each language.
    void open_page() { m_page = m_harness->open<ui::ReportsPage>(ui::show_reports); }
    ui::ModelTable* table() { return m_harness->child<ui::ModelTable>("report_table"); }
    QAbstractItemModel* model() { return table()->model(); }
    // Gives the displayed text, so an amount comes back as "1.278,94 €" and not as a number.
    QString cell(int row, int column) { return table()->cell(row, column); }
    QString heading(int column) {
        return model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    QString label(const char* name) { return m_harness->child<QLabel>(name)->text(); }
    QComboBox* combo(const char* name) { return m_harness->child<QComboBox>(name); }
    ui::DateEntry* date(const char* name) { return m_harness->child<ui::DateEntry>(name); }
    // Picks the kind by its item data, which is the Greek name in both languages. The visible text
    // would not do, because it reads "Income by month" when the interface is English.
    void choose_kind(const char* greek) {
        QComboBox* kinds = combo("kind_combo");
        kinds->setCurrentIndex(kinds->findData(QString::fromUtf8(greek)));
    }
    // Picks by visible text, so the text has to be in the interface language: "Όλα" in Greek,
    // "All" in English. A missing text fails the test and leaves the box unchanged; the check
    // returns from this helper alone, so the caller's next lines still run.
    void choose(const char* name, const QString& text) {
        QComboBox* box = combo(name);
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
    }
    // The build is finished when the click returns, which is why tests read the table on the next
    // line.
    void generate() { m_harness->click("generate_button"); }

private slots:
    void initTestCase() { core::install_widget_hooks(); }

    // Some tests rename or drop tables, so each one depends on a new harness to start from an
    // intact database.
    void init() {
        m_harness = std::make_unique<PageHarness>();
        // The fixed date makes the default period end on 20/05/2025, which gives five months from
        // January. The time of day appears in the names of print copies. With the real clock these
        // expected texts would change from run to run.
        core::set_now(QDateTime(QDate(2025, 5, 20), QTime(14, 5, 9)));
    }

    void cleanup() {
        // Cleared before the harness goes, so that the pointer is not left aimed at a page that
        // has been destroyed.
        m_page = nullptr;
        m_harness.reset();
        // QtTest calls cleanup after a failed check too, so a test that switched to English and
        // stopped early still leaves Greek for the next one.
        core::set_language("el");
    }

    // Nothing presses generate here: the rows come from the report built on opening, and this also
    // shows that an empty database gives zeros and not an error box.
    void opens_with_income_by_month_from_january_to_today() {
        open_page();
        QCOMPARE(combo("kind_combo")->currentData().toString(), QString("Έσοδα ανά μήνα"));
        QCOMPARE(date("from_entry")->text(), QString("01/01/2025"));
        QCOMPARE(date("to_entry")->text(), QString("20/05/2025"));
        QCOMPARE(combo("property_combo")->currentText(), QString("Όλα"));
        // The entry for "no filter" is worded differently in the two boxes in Greek, "Όλα" for
        // properties and "Όλοι" for tenants; in English both read "All".
        QCOMPARE(combo("tenant_combo")->currentText(), QString("Όλοι"));
        // No contracts: one zero row per month.
        QCOMPARE(label("count_label"), QString("5 εγγραφές"));
        QCOMPARE(model()->rowCount(), 5);
        QCOMPARE(cell(4, 0), QString("05/2025"));
        QCOMPARE(cell(4, 1), QString("0,00 €"));
        QCOMPARE(label("expected_card_value"), QString("0,00 €"));
        // Months and figures only: the columns share the table's whole width.
        int widths = 0;
        // Each column must be at least 145 wide, and the widths must add up exactly to the
        // viewport, so neither a gap nor a horizontal scroll remains.
        for (int column = 0; column < model()->columnCount(); ++column) {
            QVERIFY(table()->columnWidth(column) >= 145);
            widths += table()->columnWidth(column);
        }
        QCOMPARE(widths, table()->viewport()->width());
        QVERIFY(m_harness->dialogs.shown.isEmpty());
    }

    void shows_money_rates_and_cards() {
        seed_portfolio();
        open_page();
        // 1234.50 + 44.44 duty a month from January; 650 from February, 670 from April.
        QCOMPARE(cell(0, 1), QString("1.278,94 €"));
        // March holds both contracts: 1,278.94 + 650.00 = 1,928.94.
        QCOMPARE(cell(2, 1), QString("1.928,94 €"));
        // The first contract gives 5 x 1,278.94 = 6,394.70 and the second 2,640.00, in all
        // 9,034.70. Received are 3 x 1,278.94 + 650 + 300 = 4,786.82, which leaves 4,247.88. The
        // duty is 5 x 44.44 = 222.20.
        QCOMPARE(label("expected_card_value"), QString("9.034,70 €"));
        QCOMPARE(label("received_card_value"), QString("4.786,82 €"));
        QCOMPARE(label("balance_card_value"), QString("4.247,88 €"));
        QCOMPARE(label("duty_card_value"), QString("222,20 €"));

        choose_kind(core::REPORT_DIGITAL_DUTY);
        generate();
        QCOMPARE(heading(4), QString("Συντελεστής"));
        QCOMPARE(cell(0, 4), QString("3,60 %"));
        QCOMPARE(cell(0, 1), QString("A1 - Ερμού 5, Αθήνα"));

        choose_kind(core::REPORT_OUTSTANDING);
        generate();
        // March short by 350, April and May unpaid for the second contract; April and May for
        // the first.
        QCOMPARE(label("count_label"), QString("5 εγγραφές"));
        // The unpaid rows, 2,557.88 + 1,690.00, must reach the same balance as the income report,
        // because no month in the data is overpaid.
        QCOMPARE(label("balance_card_value"), QString("4.247,88 €"));
    }

    // Two kinds of failure are told apart. After a changed choice the page is already empty and
    // stays so; when the choices are unchanged, a failed build leaves the last good report on
    // screen.
    void from_after_to_keeps_the_previous_report() {
        seed_portfolio();
        open_page();
        const int rows = model()->rowCount();
        // The end is still the default 20/05/2025, so this start makes the period run backwards.
        date("from_entry")->setText("01/06/2025");
        choose_kind(core::REPORT_CONTRACTS);
        generate();
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Σφάλμα αναφοράς"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Η ημερομηνία Από δεν μπορεί να είναι μετά την Έως."));
        // The changed choices took the earlier report away; the failed build shows none.
        QVERIFY(rows > 0);
        // A report without columns means that none is held, which is different from a built report
        // that happens to have no rows.
        QVERIFY(m_page->report().columns.isEmpty());
        QCOMPARE(model()->rowCount(), 0);
        QVERIFY(label("count_label").isEmpty());

        // The entries also accept year-first and dashed dates: these two stand for 31/01/2025 and
        // 31/05/2025, and the build goes through.
        date("from_entry")->setText("2025-01-31");
        date("to_entry")->setText("31-05-2025");
        generate();
        QCOMPARE(m_page->report().title, QString("Συμφωνητικά"));
        QCOMPARE(model()->rowCount(), 2);

        // There is no month 13, so the text fails as a date and the message is about the format,
        // not about the order of the two dates.
        date("to_entry")->setText("31/13/2025");
        generate();
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Οι ημερομηνίες πρέπει να είναι στη μορφή ΗΗ/ΜΜ/ΕΕΕΕ."));
        QVERIFY(m_page->report().columns.isEmpty());

        // A failed build after an unchanged report keeps that report.
        date("to_entry")->setText("31/05/2025");
        generate();
        QCOMPARE(model()->rowCount(), 2);
        m_harness->dialogs.clear();
        // Makes the next build fail inside the database without touching a choice, so nothing has
        // emptied the page beforehand.
        execute("ALTER TABLE contracts RENAME TO contracts_elsewhere");
        generate();
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Σφάλμα αναφοράς"));
        QCOMPARE(m_page->report().title, QString("Συμφωνητικά"));
        QCOMPARE(model()->rowCount(), 2);
    }

    // Stored data such as names and addresses stays as entered, while headings, kinds and status
    // words are translated. Filtering must therefore still work on a label with Greek letters.
    void english_interface_filters_by_a_greek_label() {
        seed_portfolio();
        core::set_language("en");
        open_page();
        QCOMPARE(combo("property_combo")->itemText(0), QString("All"));
        QCOMPARE(combo("kind_combo")->currentText(), QString("Income by month"));
        choose("property_combo", "A1 - Ερμού 5, Αθήνα");
        choose_kind(core::REPORT_CONTRACTS);
        generate();
        QCOMPARE(model()->rowCount(), 1);
        QCOMPARE(heading(6), QString("Status"));
        QCOMPARE(cell(0, 6), QString("Active"));
        QCOMPARE(cell(0, 2), QString("Παπαδόπουλος Γιώργος"));
        QCOMPARE(label("count_label"), QString("1 records"));
        // The report itself stays Greek for the files.
        QCOMPARE(m_page->report().columns.at(6), QString("Κατάσταση"));

        // Every kind's name, headings and program words read in English.
        const QRegularExpression greek("[\\x{0370}-\\x{03FF}\\x{1F00}-\\x{1FFF}]");
        // The filter goes back to "All" so that every kind yields at least one row, since the loop
        // reads cells of row 0.
        choose("property_combo", "All");
        // Goes by index and not by name, so a kind added to the box later is checked as well.
        for (int k = 0; k < combo("kind_combo")->count(); ++k) {
            combo("kind_combo")->setCurrentIndex(k);
            QVERIFY(!combo("kind_combo")->currentText().contains(greek));
            generate();
            QVERIFY(model()->rowCount() > 0);
            for (int c = 0; c < model()->columnCount(); ++c) {
                QVERIFY2(!heading(c).contains(greek), qPrintable(heading(c)));
                // Only columns filled with the program's own words are checked, because names and
                // addresses rightly stay Greek. The report's column names are Greek in either
                // language, so they can identify the column here.
                if (m_page->report().columns[c] == "Κατάσταση" ||
                    m_page->report().columns[c] == "Αναπροσαρμόζεται" ||
                    m_page->report().columns[c] == "Τύπος" ||
                    m_page->report().columns[c] == "Συχνότητα")
                    QVERIFY2(!cell(0, c).contains(greek), qPrintable(cell(0, c)));
            }
        }

        date("from_entry")->setText("x");
        generate();
        QCOMPARE(m_harness->dialogs.last()->title, QString("Report error"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Dates must use DD/MM/YYYY format."));
    }

    // The table, the cards and any export always answer the choices on screen.
    void changing_a_choice_clears_the_shown_report() {
        seed_portfolio();
        open_page();
        QVERIFY(model()->rowCount() > 0);
        // Checks the whole empty state: no rows, no columns, no count and the cards back at zero.
        // The export press must then end in the warning before a file chooser appears, hence the
        // empty list of suggested names.
        const auto cleared = [this] {
            QCOMPARE(model()->rowCount(), 0);
            QCOMPARE(model()->columnCount(), 0);
            QVERIFY(label("count_label").isEmpty());
            for (const char* card : {"expected_card_value", "received_card_value",
                                     "balance_card_value", "duty_card_value"})
                QCOMPARE(label(card), QString("0,00 €"));
            QVERIFY(m_page->report().rows.isEmpty());
            // Boxes from earlier steps are dropped first, so the text read below can only come
            // from this press.
            m_harness->dialogs.clear();
            m_harness->click("excel_button");
            QCOMPARE(m_harness->dialogs.last_text(), QString("Δημιούργησε πρώτα μία αναφορά."));
            QVERIFY(m_harness->dialogs.suggested.isEmpty());
        };
        choose_kind(core::REPORT_CONTRACTS);
        cleared();
        generate();
        QCOMPARE(m_page->report().title, QString("Συμφωνητικά"));
        QCOMPARE(heading(0), QString("ID"));
        QCOMPARE(model()->rowCount(), 2);

        choose("property_combo", "B2 - Σταδίου 10");
        cleared();
        generate();
        QCOMPARE(model()->rowCount(), 1);
        QCOMPARE(cell(0, 1), QString("B2 - Σταδίου 10"));

        choose("tenant_combo", "Παπαδόπουλος Γιώργος");
        cleared();
        // The page is already empty at this point; a further change has to leave it that way.
        date("to_entry")->setText("31/12/2025");
        cleared();
        choose_kind(core::REPORT_INCOME_BY_MONTH);
        choose("property_combo", "Όλα");
        generate();
        // January to December 2025 gives one row per month, those after today included. The tenant
        // filter is still set, and it does not reduce the number of months.
        QCOMPARE(model()->rowCount(), 12);
        QCOMPARE(heading(1), QString("Αναμενόμενα"));
    }

    // The workbook carries the scope line and a totals row that says what the cards say.
    void excel_export_totals_equal_the_cards_and_name_the_filters() {
        seed_portfolio();
        open_page();
        choose("property_combo", "A1 - Ερμού 5, Αθήνα");
        generate();
        const int rows = model()->rowCount();
        QCOMPARE(rows, 5);
        // Cutting the last part off the path leaves the folder, so the workbook is written next to
        // the placeholder file.
        const QString path =
            m_harness->user_file("out/placeholder").section('/', 0, -2) + "/income.xlsx";
        // The path has to be queued before the press, because the chooser is answered during the
        // click.
        m_harness->dialogs.files.enqueue({path});
        m_harness->click("excel_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        // An .xlsx file is a zip archive, so the sheet's XML can be read from it directly. The
        // texts are stored inline in the cells, which lets the checks below search for them.
        const QString sheet = zip_part(path, "xl/worksheets/sheet1.xml");
        QVERIFY2(sheet.contains("<c r=\"A2\" t=\"inlineStr\"><is><t>Περίοδος: 01/01/2025 - "
                                "20/05/2025 · Ακίνητο: A1 - Ερμού 5, Αθήνα · Ενοικιαστής: Όλοι"
                                "</t>"),
                 qPrintable(sheet));
        // The title in row 1, the scope in row 2, headings in row 4, the report's rows from
        // row 5, the totals row right after them.
        const int totals = rows + 5;
        // With 5 rows the data fills sheet rows 5 to 9 and the totals stand in row 10.
        QVERIFY(sheet.contains(QString("<c r=\"A%1\" s=\"").arg(totals)));
        QVERIFY(sheet.contains("<t>Σύνολο</t>"));
        const struct {
            char column;
            const char* card;
        } cards[] = {{'B', "expected_card_value"},
                     {'C', "received_card_value"},
                     {'D', "balance_card_value"},
                     {'E', "duty_card_value"}};
        for (const auto& c : cards) {
            // For column B this looks for cell B10 with whatever style number it has, and captures
            // the raw number between the value tags.
            const QRegularExpression cell(
                QString("<c r=\"%1%2\" s=\"\\d+\"><v>([^<]+)</v>").arg(c.column).arg(totals));
            const QRegularExpressionMatch match = cell.match(sheet);
            QVERIFY2(match.hasMatch(), c.card);
            // The sheet holds a plain number and the card a formatted text. Putting the number
            // through format_money makes them comparable to the cent.
            QCOMPARE(core::format_money(match.captured(1).toDouble()), label(c.card));
        }
        // Only the contract of A1 is left under the filter: 5 x 1,278.94.
        QCOMPARE(label("expected_card_value"), QString("6.394,70 €"));
        // The filter does not reach the totals row.
        QVERIFY(sheet.contains(QString("<autoFilter ref=\"A4:E%1\"/>").arg(totals - 1)));
    }

    void exports_follow_the_interface_language() {
        seed_portfolio();
        core::set_language("en");
        open_page();
        const QString folder = m_harness->user_file("out/placeholder").section('/', 0, -2);
        const QString path = QDir(folder).filePath("income.xlsx");
        m_harness->dialogs.files.enqueue({path});
        m_harness->click("excel_button");
        // The suggested name is the report's title in the interface language, placed in the
        // reports folder even though the chosen path lies elsewhere.
        QCOMPARE(m_harness->dialogs.suggested.last(),
                 QDir(core::get_reports_folder()).filePath("Income by month.xlsx"));
        const QString sheet = zip_part(path, "xl/worksheets/sheet1.xml");
        for (const char* piece : {"<t>Month</t>", "<t>Expected</t>", "<t>Receipts</t>",
                                  "<t>Balance</t>", "<t>Digital duty</t>", "<t>Total</t>",
                                  "<t>Period: 01/01/2025 - 20/05/2025 · Property: All · "
                                  "Tenant: All</t>"})
            QVERIFY2(sheet.contains(QString::fromUtf8(piece)), piece);
        // This can cover the whole sheet because the income report has only months and amounts,
        // and with both filters on "All" the scope line holds no Greek name either.
        QVERIFY(!sheet.contains(QRegularExpression("[\\x{0370}-\\x{03FF}]")));

        choose_kind(core::REPORT_CONTRACTS);
        generate();
        const QString pdf = QDir(folder).filePath("contracts.pdf");
        m_harness->dialogs.files.enqueue({pdf});
        m_harness->click("pdf_button");
        QCOMPARE(m_harness->dialogs.suggested.last(),
                 QDir(core::get_reports_folder()).filePath("Contracts.pdf"));
        QVERIFY(QFileInfo(pdf).size() > 0);
        // The checks above need no outside tool. Without pdftotext the test is marked as skipped
        // from here on, and the message says why.
        if (const QString why = testing_support::missing_tool("pdftotext"); !why.isEmpty())
            QSKIP(qPrintable(why));
        QProcess text;
        // The final dash sends the text to standard output, and the encoding is named so that it
        // can be read back as UTF-8.
        text.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
        QVERIFY(text.waitForFinished(60000));
        const QString shown = QString::fromUtf8(text.readAllStandardOutput());
        for (const char* piece : {"Contracts", "Base rent", "Status", "Active", "Total",
                                  "Period: 01/01/2025 - 20/05/2025"})
            QVERIFY2(shown.contains(QString::fromUtf8(piece)), piece);
    }

    // When two tenants share a name, the box adds the id to each label. Without it the entries
    // would look the same and a search by text would find just the first.
    void tenants_with_equal_names_are_each_selectable() {
        const qint64 a = add_property("A1", "Ερμού 5");
        const qint64 first = add_tenant("Νίκου Μαρία");
        const qint64 second = add_tenant("Νίκου Μαρία");
        add_contract(a, first, 500.0, "01/01/2025", "31/12/2025");
        add_contract(a, second, 700.0, "01/01/2025", "31/12/2025");
        open_page();
        // The entry for all tenants plus the two with the same name.
        QCOMPARE(combo("tenant_combo")->count(), 3);
        choose("tenant_combo", QString("Νίκου Μαρία (#%1)").arg(first));
        generate();
        // Five months at 500 make 2,500, and for the other tenant five at 700 make 3,500.
        // Different rents show that the filter goes by tenant and not by name, which would give
        // 6,000 for both.
        QCOMPARE(label("expected_card_value"), QString("2.500,00 €"));
        choose("tenant_combo", QString("Νίκου Μαρία (#%1)").arg(second));
        generate();
        QCOMPARE(label("expected_card_value"), QString("3.500,00 €"));
    }

    void buttons_before_any_report_ask_for_one() {
        // The report built on opening needs this table, so the page opens with an error and
        // without a report.
        execute("DROP TABLE payments");
        open_page();
        QCOMPARE(m_harness->dialogs.last()->title, QString("Σφάλμα αναφοράς"));
        QVERIFY(m_harness->dialogs.last_text().contains("payments"));
        QVERIFY(label("count_label").isEmpty());
        const struct {
            const char* button;
            const char* title;
        } cases[] = {
            {"excel_button", "Εξαγωγή"}, {"pdf_button", "Εξαγωγή"}, {"print_button", "Εκτύπωση"}};
        // Each button must show exactly one warning under its own title, and stop before a file is
        // chosen or opened.
        for (const auto& c : cases) {
            m_harness->dialogs.clear();
            m_harness->click(c.button);
            QCOMPARE(m_harness->dialogs.shown.size(), 1);
            QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
            QCOMPARE(m_harness->dialogs.last()->title, QString::fromUtf8(c.title));
            QCOMPARE(m_harness->dialogs.last_text(), QString("Δημιούργησε πρώτα μία αναφορά."));
        }
        QVERIFY(m_harness->dialogs.suggested.isEmpty());
        QVERIFY(m_harness->dialogs.opened.isEmpty());
    }

    void excel_export_saves_where_chosen_and_reports_a_failure() {
        seed_portfolio();
        open_page();
        auto& dialogs = m_harness->dialogs;
        // The name has no extension on purpose: the page has to add .xlsx before it writes and
        // before it names the file in its message.
        const QString target =
            m_harness->user_file("out/placeholder").section('/', 0, -2) + "/εσοδα";
        dialogs.files.enqueue({target});
        m_harness->click("excel_button");
        QCOMPARE(dialogs.suggested.last(),
                 QDir(core::get_reports_folder()).filePath("Έσοδα ανά μήνα.xlsx"));
        QVERIFY(QFileInfo::exists(target + ".xlsx"));
        QCOMPARE(dialogs.last_kind(), QString("information"));
        QCOMPARE(
            dialogs.last_text(),
            QString("Το Excel αποθηκεύτηκε:\n%1").arg(QDir::toNativeSeparators(target + ".xlsx")));
        QVERIFY(dialogs.opened.isEmpty());

        // Cancelling does nothing.
        dialogs.clear();
        // The single queued path was used up by the first export, so this chooser comes back
        // without one, as when the user cancels.
        m_harness->click("excel_button");
        QVERIFY(dialogs.shown.isEmpty());

        // A file that cannot be written shows an error box, not a success.
        const QString blocked = target + "_blocked.xlsx";
        // A folder with the chosen name stands in the way, which makes the write fail without
        // depending on file permissions.
        QDir().mkpath(blocked);
        dialogs.files.enqueue({blocked});
        m_harness->click("excel_button");
        QCOMPARE(dialogs.last_kind(), QString("error"));
        QCOMPARE(dialogs.last()->title, QString("Εξαγωγή"));
        QVERIFY(dialogs.last_text().startsWith("Δεν ήταν δυνατή η αποθήκευση:\n" + QDir::toNativeSeparators(blocked)));
    }

    void pdf_export_suggests_the_reports_folder_and_opens_the_file() {
        seed_portfolio();
        open_page();
        choose_kind(core::REPORT_DIGITAL_DUTY);
        generate();
        auto& dialogs = m_harness->dialogs;
        const QString target = QDir(core::get_reports_folder()).filePath("τέλος.pdf");
        // A changed period takes the report away: the export asks for a new build, and the
        // file's period line then says what the report covers.
        date("to_entry")->setText("31/12/2025");
        m_harness->click("pdf_button");
        QCOMPARE(dialogs.last_text(), QString("Δημιούργησε πρώτα μία αναφορά."));
        QVERIFY(dialogs.suggested.isEmpty());
        generate();
        dialogs.files.enqueue({target});
        // Answers the box that follows the save with choice 0, the one that opens the file, as the
        // single opened URL below shows.
        dialogs.choices.enqueue(0);
        m_harness->click("pdf_button");
        QCOMPARE(dialogs.suggested.last(),
                 QDir(core::get_reports_folder()).filePath("Ψηφιακό τέλος.pdf"));
        QVERIFY(QFileInfo::exists(target));
        QCOMPARE(dialogs.last()->title, QString("Εξαγωγή PDF"));
        QCOMPARE(dialogs.last_text(),
                 QString("Το PDF αποθηκεύτηκε:\n%1").arg(QDir::toNativeSeparators(target)));
        QCOMPARE(dialogs.opened.size(), 1);
        QCOMPARE(dialogs.opened.last().toLocalFile(), target);
        // A missing tool is just noted here instead of skipping the test, because the checks that
        // follow do not need it and still have to run.
        if (const QString why = testing_support::missing_tool("pdftotext"); why.isEmpty()) {
            QProcess text;
            text.start("pdftotext", {"-enc", "UTF-8", target, "-"});
            QVERIFY(text.waitForFinished(30000));
            QVERIFY(QString::fromUtf8(text.readAllStandardOutput())
                        .contains("Περίοδος: 01/01/2025 - 31/12/2025 · Ακίνητο: Όλα · "
                                  "Ενοικιαστής: Όλοι"));
        } else {
            qInfo("SKIPPED CHECK: %s", qPrintable(why));
        }

        // A file the desktop cannot open is said so.
        dialogs.open_url_result = false;
        // The same path is chosen again, so this export also has to write over the PDF left by the
        // previous one.
        dialogs.files.enqueue({target});
        dialogs.choices.enqueue(0);
        m_harness->click("pdf_button");
        QCOMPARE(dialogs.last_kind(), QString("error"));
        QCOMPARE(dialogs.last()->title, QString("Εξαγωγή PDF"));
    }

    // A second press while an export runs does nothing: one chooser, one file.
    void export_pressed_twice_quickly_writes_one_file() {
        seed_portfolio();
        open_page();
        auto& dialogs = m_harness->dialogs;
        const QString folder = m_harness->user_file("out/placeholder").section('/', 0, -2);
        const QString first = QDir(folder).filePath("first");
        const QString second = QDir(folder).filePath("second");
        for (const char* button : {"excel_button", "pdf_button", "print_button"}) {
            // Wrapping the name in QByteArray compares the characters; comparing two plain char
            // pointers would compare addresses.
            const QString extension = QByteArray(button) == "excel_button" ? ".xlsx" : ".pdf";
            dialogs.files.clear();
            dialogs.files.enqueue({first});
            // A second path is waiting on purpose: if the inner press got as far as a chooser, it
            // would take this one and leave a second file.
            dialogs.files.enqueue({second});
            dialogs.suggested.clear();
            // Presses the same button again from inside the running export, as its progress window
            // starts. The hook refers to the loop variable, which holds because it runs within
            // this turn of the loop. The check after the press wants the hook to be used up, which
            // shows that the inner press did take place.
            dialogs.when_progress_starts = [&] { m_harness->click(button); };
            m_harness->click(button);
            QVERIFY2(!dialogs.when_progress_starts, button);
            // Print asks for no path: it writes its copy into the reports folder and opens it, so
            // the files there and the opened list are counted instead.
            if (QByteArray(button) == "print_button") {
                QCOMPARE(dialogs.opened.size(), 1);
                QCOMPARE(QDir(core::get_reports_folder()).entryList(QDir::Files).size(), 1);
            } else {
                QCOMPARE(dialogs.suggested.size(), 1);
                // One path was taken and the other is still waiting, so the chooser was asked
                // once.
                QCOMPARE(dialogs.files.size(), 1);
                QVERIFY(QFileInfo::exists(first + extension));
                QVERIFY(!QFileInfo::exists(second + extension));
                QFile::remove(first + extension);
            }
            // Emptied so that the print turn counts only what it opened itself.
            dialogs.opened.clear();
        }
    }

    void printing_twice_in_one_second_keeps_both_copies() {
        seed_portfolio();
        core::set_language("en");
        open_page();
        auto& dialogs = m_harness->dialogs;
        // The clock does not move between the two presses, so both copies ask for the same name;
        // the second must get "-2" and not replace the first.
        m_harness->click("print_button");
        m_harness->click("print_button");
        // Opened for the user to print from, never sent to a printer.
        QVERIFY(dialogs.printed.isEmpty());
        QCOMPARE(dialogs.opened.size(), 2);
        const QString first = dialogs.opened[0].toLocalFile();
        const QString second = dialogs.opened[1].toLocalFile();
        const QString folder = core::get_reports_folder();
        // Named, like the copy itself, in the interface language.
        QCOMPARE(first, QDir(folder).filePath("Income by month_2025-05-20_14-05-09.pdf"));
        QCOMPARE(second, QDir(folder).filePath("Income by month_2025-05-20_14-05-09-2.pdf"));
        QVERIFY(QFileInfo::exists(first) && QFileInfo::exists(second));
        QCOMPARE(dialogs.last()->title, QString("Print"));
        QCOMPARE(dialogs.last_text(),
                 QString("Η αναφορά δημιουργήθηκε ως PDF και άνοιξε για εκτύπωση.\n\n"
                         "Αποθηκεύτηκε εδώ:\n%1")
                     .arg(QDir::toNativeSeparators(second)));
    }

    // A large report is written off the interface thread behind the progress window: the
    // page keeps handling events (the window is told how far the work has come) and a cancel
    // leaves no file, nor a box.
    void large_exports_run_behind_the_progress_window_and_can_be_cancelled() {
        // 200 contracts owing every month of 2022 to May 2025: 8,200 rows of "Οφειλές".
        for (int i = 0; i < 200; ++i)
            add_contract(add_property(QString("P%1").arg(i), "Οδός"),
                         add_tenant(QString("Ένοικος %1").arg(i)), 500.0, "01/01/2022",
                         "31/12/2026");
        open_page();
        choose_kind(core::REPORT_OUTSTANDING);
        date("from_entry")->setText("01/01/2022");
        generate();
        // January 2022 to May 2025 is 36 + 5 = 41 months, and 41 x 200 contracts make 8,200 rows.
        QCOMPARE(m_page->report().rows.size(), 8200);
        QCOMPARE(table()->row_count(), 8200);
        QCOMPARE(cell(8199, 0), QString("05/2025"));
        auto& dialogs = m_harness->dialogs;
        const QString folder = m_harness->user_file("out/placeholder").section('/', 0, -2);

        // Completed: the workbook is there and said so.
        dialogs.clear();
        dialogs.files.enqueue({QDir(folder).filePath("οφειλές.xlsx")});
        m_harness->click("excel_button");
        // The progress window comes first and the result box second.
        QCOMPARE(dialogs.shown.size(), 2);
        QCOMPARE(dialogs.shown[0].kind, QString("progress"));
        QCOMPARE(dialogs.shown[0].title, QString("Εξαγωγή"));
        QCOMPARE(dialogs.shown[0].text, QString("Εξαγωγή σε Excel…"));
        QCOMPARE(dialogs.last_kind(), QString("information"));
        QVERIFY(QFileInfo(QDir(folder).filePath("οφειλές.xlsx")).size() > 0);

        // Cancelled once under way: the earlier file at the chosen path stays as it was,
        // nothing else is left, nothing is said or opened.
        const QString pdf = QDir(folder).filePath("οφειλές.pdf");
        {
            // The inner block closes the file before the export starts, so its content is on disk
            // and no open handle gets in the way.
            QFile earlier(pdf);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        dialogs.clear();
        dialogs.progress_reports.clear();
        // Cancels once some progress has been reported. Further down, 0 cancels at once, and
        // reset() switches cancelling off again.
        dialogs.cancel_progress_at = 1;
        dialogs.files.enqueue({pdf});
        m_harness->click("pdf_button");
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].kind, QString("progress"));
        QCOMPARE(dialogs.shown[0].title, QString("Εξαγωγή PDF"));
        QCOMPARE(dialogs.shown[0].text, QString("Δημιουργία PDF…"));
        // The page went on handling events while the work ran: the window was told of it.
        QVERIFY(dialogs.progress_reports.size() >= 2);
        // The total is 16,400, two steps for each of the 8,200 rows. The last count must be lower,
        // which shows that the work stopped before its end.
        QCOMPARE(dialogs.progress_reports.last().second, qint64(2 * 8200));
        QVERIFY(dialogs.progress_reports.last().first < 2 * 8200);
        QVERIFY(dialogs.opened.isEmpty());
        QFile kept(pdf);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("earlier"));
        // Hidden files are listed too, so that a temporary file with a dot name would be noticed.
        // Both lists are sorted because the order of a folder listing does not matter here.
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QStringList expected{"οφειλές.pdf", "οφειλές.xlsx", "placeholder"};
        expected.sort();
        QCOMPARE(left, expected);

        // A print copy cancelled at once leaves no copy, nor its reserved name.
        dialogs.clear();
        dialogs.cancel_progress_at = 0;
        m_harness->click("print_button");
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].kind, QString("progress"));
        // The other exports of this test went to a different folder, so anything found here would
        // come from the cancelled print.
        QVERIFY(QDir(core::get_reports_folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());

        // An export that fails behind the window shows the error box.
        dialogs.clear();
        dialogs.cancel_progress_at.reset();
        const QString blocked = QDir(folder).filePath("blocked.xlsx");
        QDir().mkpath(blocked);
        dialogs.files.enqueue({blocked});
        m_harness->click("excel_button");
        QCOMPARE(dialogs.shown.size(), 2);
        QCOMPARE(dialogs.last_kind(), QString("error"));
        QVERIFY(dialogs.last_text().startsWith("Δεν ήταν δυνατή η αποθήκευση:\n" + QDir::toNativeSeparators(blocked)));
    }

    void hover_highlights_one_row() {
        seed_portfolio();
        open_page();
        auto* view = table();
        const QRect first = view->visualRect(model()->index(0, 0));
        // The pointer is over column 0 while the colours are read from column 2, which shows that
        // the whole row is highlighted and not just one cell.
        QTest::mouseMove(view->viewport(), first.center());
        QCOMPARE(table()->rows_model()->hovered(), 0);
        QCOMPARE(model()->index(0, 2).data(Qt::BackgroundRole).value<QColor>(), QColor("#e8f1ff"));
        // As an odd row, row 1 has a light shade of its own when it is not hovered. Row 0 goes
        // back to white once the pointer has moved on.
        QCOMPARE(model()->index(1, 2).data(Qt::BackgroundRole).value<QColor>(), QColor("#f5f8fc"));
        const QRect second = view->visualRect(model()->index(1, 0));
        QTest::mouseMove(view->viewport(), second.center());
        QCOMPARE(table()->rows_model()->hovered(), 1);
        QCOMPARE(model()->index(0, 2).data(Qt::BackgroundRole).value<QColor>(), QColor("#ffffff"));
    }

    // With CASOVEL_SHOTS set: the page with each kind in Greek and English, and the first
    // page of a report PDF, as PNG files in that folder.
    void render_for_the_eye() {
        // Makes pictures to look at and checks nothing, so it is left out of a run unless the
        // variable names a folder.
        const QString folder = qEnvironmentVariable("CASOVEL_SHOTS");
        if (folder.isEmpty())
            QSKIP("CASOVEL_SHOTS is not set");
        QDir().mkpath(folder);
        ui::apply_theme(*qApp);
        seed_portfolio();
        for (const QString language : {"el", "en"}) {
            core::set_language(language);
            open_page();
            m_harness->area.resize(1300, 1000);
            // The earlier start brings in the months of 2024, from when the first contract has
            // been running, which makes for fuller tables.
            date("from_entry")->setText("01/01/2024");
            const QStringList kinds = core::report_kinds();
            for (int k = 0; k < kinds.size(); ++k) {
                combo("kind_combo")->setCurrentIndex(k);
                generate();
                // Lets pending layout and paint events run before the grab, which would otherwise
                // catch the page half updated.
                QCoreApplication::processEvents();
                m_harness->area.grab().save(
                    QDir(folder).filePath(QString("reports_%1_%2.png").arg(k).arg(language)));
            }
        }
        // A filtered report's PDF in each language.
        for (const QString language : {"el", "en"}) {
            core::set_language(language);
            open_page();
            date("from_entry")->setText("01/01/2024");
            choose("property_combo", "A1 - Ερμού 5, Αθήνα");
            generate();
            const QString pdf = QDir(folder).filePath(QString("filtered_%1.pdf").arg(language));
            m_harness->dialogs.files.enqueue({pdf});
            m_harness->click("pdf_button");
            // Turns page 1 alone into an image at 90 dpi. The result is not looked at, so without
            // the tool the PDF is still there to open.
            QProcess::execute("pdftoppm",
                              {"-png", "-r", "90", "-f", "1", "-l", "1", pdf,
                               QDir(folder).filePath(QString("filtered_pdf_%1").arg(language))});
        }
        // The loop above ended in English and its last page is still open, which is why the file
        // name below ends in "en".
        combo("kind_combo")->setCurrentIndex(0);
        generate();
        // The shell's content area at the main window's smallest size.
        m_harness->area.resize(1115, 850);
        QCoreApplication::processEvents();
        m_harness->area.grab().save(QDir(folder).filePath("reports_small_en.png"));
        m_harness->dialogs.files.enqueue({QDir(folder).filePath("report.pdf")});
        m_harness->click("pdf_button");
        QProcess::execute("pdftoppm", {"-png", "-r", "90", "-f", "1", "-l", "1",
                                       QDir(folder).filePath("report.pdf"),
                                       QDir(folder).filePath("report_pdf")});

        // A long report of wide texts: wrapped cells and the heading on the next page.
        core::ReportState wide;
        // Filled by hand, without the database or the page, so that the texts can be made as long
        // as the layout test wants.
        wide.title = "Συμφωνητικά";
        wide.columns = QStringList{"ID",   "Ακίνητο",        "Ενοικιαστής", "Έναρξη",
                                   "Λήξη", "Βασικό μίσθωμα", "Κατάσταση"};
        using core::ColumnKind;
        // One rule for each of the seven columns, in the same order. The rent is the only one
        // added up for the totals.
        wide.rules = {{ColumnKind::Count},
                      {},
                      {},
                      {ColumnKind::Date},
                      {ColumnKind::Date},
                      {ColumnKind::Money, core::TotalRule::Sum},
                      {ColumnKind::Text, core::TotalRule::None, core::Cell(), true}};
        // Each row needs seven values to match the columns. In the address text both %1 marks are
        // replaced by the one arg call, so row 3 reads "A3 - ... 3".
        for (int i = 1; i <= 60; ++i)
            wide.rows.append({qint64(i),
                              QString("A%1 - Λεωφόρος Βασιλίσσης Σοφίας %1, Κολωνάκι, Αθήνα 10675 "
                                      "(διαμέρισμα τρίτου ορόφου με αποθήκη και θέση στάθμευσης)")
                                  .arg(i),
                              QString("Παπαδοπούλου-Κωνσταντινίδου Αικατερίνη %1 - Ανώνυμη "
                                      "Εταιρεία Εμπορίας και Διανομής Ειδών Οικιακής Χρήσης")
                                  .arg(i),
                              "01/01/2024", "31/12/2026", 1234.5 * i, "Ενεργό"});
        const QString wide_pdf = QDir(folder).filePath("wide.pdf");
        // Skips the page and calls the PDF writer itself. Pages 1 and 2 are then rendered, the
        // second to show the heading again.
        core::_create_report_pdf(wide, {"01/01/2024", "31/12/2025"}, wide_pdf);
        QProcess::execute("pdftoppm", {"-png", "-r", "90", "-f", "1", "-l", "2", wide_pdf,
                                       QDir(folder).filePath("wide_pdf")});
    }
};

// Supplies a main function with a QApplication, which widgets need. The .moc include that follows
// brings in the generated meta-object code; it is required because the Q_OBJECT class is declared
// in a .cpp file.
QTEST_MAIN(ReportsPageTest)
#include "test_reports_page.moc"
