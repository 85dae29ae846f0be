/*
 * Drives the tax year page through a scripted harness, against a small portfolio whose figures can
 * be worked out by hand. Before a test runs, init() builds the harness, fixes the date at
 * 10/04/2026 and calls seed(), which writes the rows and hands back the two lease ids. A test then
 * opens the page, finds a lease's table row through row_of(), and compares cells, cards and stored
 * amounts with the expected figures. Dialog answers and file names are queued before the click
 * that uses them. The exported files are read back as zip parts or through pdftotext.
 */
#include "support/page_harness.h"
#include "support/tools.h"
#include "support/zip_part.h"

#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/oversight/tax_year.h"
#include "database/settings.h"
#include "screens/common/overview_widgets.h"
#include "screens/page.h"
#include "screens/tax_year/tax_year_page.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTreeView>
#include <QtTest>

using testing_support::execute;
using testing_support::PageHarness;
using testing_support::scalar;

namespace {

// Gives the program's output as UTF-8 text, or an empty string when it cannot start, runs past 60
// seconds or ends with a non-zero code. The callers look for expected words in the result, so a
// failed run shows up as a failed check.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Seen on 10/04/2026: A1 let from 15/03/2025 at 500 with the duty, April paid short; B2 let to
// a company until May 2025 and never paid; C3 never let; D4's contract has an unreadable date.
struct Portfolio {
    qint64 lease_a = 0;
    qint64 lease_b = 0;
};

// The statements go in order of dependence: properties and tenants first, as the contracts take
// their ids, then the payments and the expense. Call it after the harness is built and before the
// page is opened.
Portfolio seed() {
    const qint64 a1 = execute("INSERT INTO properties (code, property_type, address, "
                              "square_meters) VALUES ('A1', 'apartment', 'Ερμού 5', 75)");
    const qint64 b2 = execute("INSERT INTO properties (code, property_type, address) VALUES ('B2', "
                              "'house', 'Σταδίου 10')");
    execute("INSERT INTO properties (code, property_type, address) VALUES ('C3', 'parking', "
            "'Πατησίων 1')");
    const qint64 d4 = execute("INSERT INTO properties (code, property_type, address) VALUES ('D4', "
                              "'office', 'Αθηνάς 2')");
    const qint64 george = execute("INSERT INTO tenants (full_name, tax_number) "
                                  "VALUES ('Γιώργος Παπαδόπουλος', '123456789')");
    // The personal name is empty, so the tenant column has to fall back on the company name; the
    // first test expects to read it there.
    const qint64 alpha = execute("INSERT INTO tenants (full_name, company_name, tax_number) "
                                 "VALUES ('', 'Άλφα ΑΕ', '998877665')");
    // The duty rate is 3.6 for each contract and the last argument switches the duty on or off.
    // For A1 it adds 500 x 3,6 % = 18 a month, so a full payment is 518.
    const auto contract = [](qint64 property, qint64 tenant, const char* start, const char* end,
                             double rent, int duty) {
        return execute("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                       "monthly_rent, digital_duty_enabled, digital_duty_rate) "
                       "VALUES (?, ?, ?, ?, ?, ?, 3.6)",
                       {property, tenant, start, end, rent, duty});
    };
    Portfolio portfolio;
    portfolio.lease_a = contract(a1, george, "15/03/2025", "14/03/2028", 500.0, 1);
    portfolio.lease_b = contract(b2, alpha, "01/01/2024", "31/05/2025", 400.0, 0);
    // The start is no date, so this contract gets no row: D4 is listed as vacant for 2025 and the
    // warning label has to quote the text.
    contract(d4, george, "κάποτε", "31/12/2026", 300.0, 0);
    // March to December gives ten payments, nine of 518 and April's 400. They are dated 01/01/2026
    // but name months of 2025, which separates the rent figures, taken by payment month, from the
    // cash result, taken by payment date. The month is padded to two digits, as in 03/2025.
    for (int month = 3; month <= 12; ++month)
        execute("INSERT INTO payments (contract_id, payment_date, amount, payment_month) "
                "VALUES (?, '01/01/2026', ?, ?)",
                {portfolio.lease_a, month == 4 ? 400.0 : 518.0,
                 QString("%1/2025").arg(month, 2, 10, QChar('0'))});
    execute("INSERT INTO expenses (property_id, expense_date, category, amount) "
            "VALUES (?, '10/05/2025', 'Ασφάλιστρα', 120.5)",
            {a1});
    core::set_setting("owner_name", "Ελένη Ιδιοκτήτρια");
    core::set_setting("owner_tax_number", "111222333");
    return portfolio;
}

} // namespace

class TaxYearPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PageHarness> m_harness;
    // Points to the page the harness opened; set by open_page() and cleared in cleanup() before
    // the harness goes.
    ui::TaxYearPage* m_page = nullptr;
    Portfolio m_portfolio;

    void open_page() { m_page = m_harness->open<ui::TaxYearPage>(ui::show_tax_year); }
    QAbstractItemModel* model() { return m_page->table()->model(); }
    QString cell(int row, int column) {
        return model()->index(row, column).data(Qt::DisplayRole).toString();
    }
    QString card(const char* name) {
        return m_harness->child<QLabel>((QByteArray(name) + "_value").constData())->text();
    }
    // The check card: its figure, "/", its line under it.
    QString check() {
        return card("check_card") + " / " +
               m_harness->child<QLabel>("check_card_description")->text();
    }
    // Searches the page's own year data and uses the position there as the table row, so it relies
    // on both having the same order. Vacant rows are passed over by their kind; -1 means the
    // contract has no row. The page must be open.
    int row_of(qint64 contract) {
        const core::TaxYear* year = m_page->year();
        for (int row = 0; row < year->rows.size(); ++row)
            if (year->rows[row].kind == core::TaxYearRow::Kind::Contract &&
                year->rows[row].contract_id == contract)
                return row;
        return -1;
    }
    // Types into the pre-filled cell of the row as the user does: the editor, the text, Enter.
    void type_prefilled(int row, const QString& text) {
        QTreeView* view = m_page->table();
        const QModelIndex index = model()->index(row, core::TaxPrefilled);
        view->setCurrentIndex(index);
        view->edit(index);
        // A closed editor may linger hidden until it is deleted.
        QLineEdit* editor = nullptr;
        for (QLineEdit* open : view->viewport()->findChildren<QLineEdit*>())
            if (open->isVisible())
                editor = open;
        QVERIFY(editor);
        // Greek letters cannot be typed key by key here; the text is put in as typed.
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt's item delegates commit on Enter through a queued call, so the events have to run
        // before the model or the database is read.
        QApplication::processEvents();
    }

private slots:
    void initTestCase() { core::install_widget_hooks(); }

    // The harness comes first because seed() needs a database to write to and nothing else here
    // prepares one. The fixed date makes 2025 the previous year, which the page opens on, and
    // keeps the expected rows the same whatever day the tests run.
    void init() {
        m_harness = std::make_unique<PageHarness>();
        core::set_now(QDateTime(QDate(2026, 4, 10), QTime(9, 0)));
        m_portfolio = seed();
    }

    void cleanup() {
        m_page = nullptr;
        m_harness.reset();
        core::set_language("el");
    }

    void opens_on_the_previous_year_with_rows_cards_and_warning() {
        open_page();
        QCOMPARE(m_harness->child<QComboBox>("year_combo")->currentText(), QString("2025"));
        // A1 vacant, A1 lease, B2 lease, B2 vacant, C3 vacant, D4 vacant.
        QCOMPARE(model()->rowCount(), 6);
        // The lease starts on 15/03, yet the vacancy ends on 28/02: a month the lease touches
        // counts for the lease. March to December is therefore ten months, giving 5.000 of rent
        // and 180 of duty.
        QCOMPARE(cell(0, core::TaxTenant), QString("ΚΕΝΟ"));
        QCOMPARE(cell(0, core::TaxFrom), QString("01/01/2025"));
        QCOMPARE(cell(0, core::TaxTo), QString("28/02/2025"));
        const int a = row_of(m_portfolio.lease_a);
        QCOMPARE(a, 1);
        QCOMPARE(cell(a, core::TaxCategoryColumn), QString("Κατοικία"));
        QCOMPARE(cell(a, core::TaxMonths), QString("10"));
        QCOMPARE(cell(a, core::TaxRentDue), core::format_money(5000.0));
        QCOMPARE(cell(a, core::TaxDuty), core::format_money(180.0));
        // A payment covers rent and duty together, so the rent part of April's 400 is 400 / 1,036
        // = 386,10. Nine full months give 4.500, in all 4.886,10, and 500 - 386,10 leaves 113,90
        // uncollected.
        QCOMPARE(cell(a, core::TaxReceived), core::format_money(4886.10));
        QCOMPARE(cell(a, core::TaxUncollected), core::format_money(113.90));
        QVERIFY(model()
                    ->index(a, core::TaxUncollected)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains("04/2025"));
        const int b = row_of(m_portfolio.lease_b);
        QCOMPARE(cell(b, core::TaxTenant), QString("Άλφα ΑΕ"));
        QCOMPARE(cell(b, core::TaxCategoryColumn), QString("Μονοκατοικία"));
        // B2 adds five months at 400, January to May, none of it paid: 5.000 + 2.000 = 7.000 due
        // and 113,90 + 2.000 = 2.113,90 uncollected.
        QCOMPARE(card("rent_due_card"), core::format_money(7000.0));
        QCOMPARE(card("received_card"), core::format_money(4886.10));
        QCOMPARE(card("uncollected_card"), core::format_money(2113.90));
        QCOMPARE(card("expenses_card"), core::format_money(120.5));
        // Neither lease has a pre-filled amount yet, so nothing differs and both are unchecked;
        // the four vacant periods are counted apart.
        QCOMPARE(check(), QString("0 διαφέρουν / 2 χωρίς έλεγχο · 4 κενά"));
        auto* warning = m_harness->child<QLabel>("warning_label");
        QVERIFY(!warning->isHidden());
        QVERIFY(warning->text().contains("κάποτε"));
        auto* expenses = m_harness->child<ui::ModelTable>("expenses_table");
        QCOMPARE(expenses->row_count(), 4);
        // The cash result counts payments by their date: A1's were all paid on 01/01/2026.
        QCOMPARE(expenses->cell(0, 4), core::format_money(0.0));
        QCOMPARE(expenses->cell(0, 5), core::format_money(-120.5));
        QVERIFY(m_harness->dialogs.shown.isEmpty());
    }

    void typed_prefilled_amounts_are_stored_and_highlighted() {
        open_page();
        const int a = row_of(m_portfolio.lease_a);
        // Row 0 is A1's vacant period, which has no contract to store an amount under, so its cell
        // takes no input.
        QVERIFY(!(model()->flags(model()->index(0, core::TaxPrefilled)) & Qt::ItemIsEditable));
        type_prefilled(a, "4.000,00");
        QCOMPARE(scalar("SELECT amount FROM tax_prefilled_amounts WHERE tax_year = 2025 "
                        "AND contract_id = ?",
                        {m_portfolio.lease_a})
                     .toDouble(),
                 4000.0);
        QCOMPARE(cell(a, core::TaxPrefilled), core::format_money(4000.0));
        // Pre-filled less rent due, 4.000 - 5.000: a negative figure means that the pre-filled
        // amount is lower than the rent due.
        QCOMPARE(cell(a, core::TaxDifference), core::format_money(-1000.0));
        QCOMPARE(model()->index(a, core::TaxDifference).data(Qt::BackgroundRole).value<QColor>(),
                 QColor("#fee2e2"));
        QCOMPARE(check(), QString("1 διαφέρουν / 1 χωρίς έλεγχο · 4 κενά"));

        // Within 1,00 €: counted as differing, but no highlight.
        type_prefilled(a, "4999,50");
        // Edited again, the amount reads as the interface writes it, and reads back the same.
        QCOMPARE(model()->index(a, core::TaxPrefilled).data(Qt::EditRole).toString(),
                 QString("4.999,50"));
        type_prefilled(a, model()->index(a, core::TaxPrefilled).data(Qt::EditRole).toString());
        QCOMPARE(scalar("SELECT amount FROM tax_prefilled_amounts WHERE contract_id = ?",
                        {m_portfolio.lease_a})
                     .toDouble(),
                 4999.5);
        QCOMPARE(check(), QString("1 διαφέρουν / 1 χωρίς έλεγχο · 4 κενά"));
        QVERIFY(model()->index(a, core::TaxDifference).data(Qt::BackgroundRole).value<QColor>() !=
                QColor("#fee2e2"));

        // Not an amount: told, nothing changes.
        type_prefilled(a, "πολλά");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(scalar("SELECT amount FROM tax_prefilled_amounts WHERE contract_id = ?",
                        {m_portfolio.lease_a})
                     .toDouble(),
                 4999.5);
        // Read by the money fields' rule: a third decimal is refused, never read as cents
        // ("12.000" is not 12,00 €) nor rounded away.
        for (const QString& typed : {QString("12.000"), QString("12000,555")}) {
            m_harness->dialogs.shown.clear();
            type_prefilled(a, typed);
            QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
            QCOMPARE(m_harness->dialogs.last_text(),
                     QString("Το ποσό μπορεί να έχει έως δύο δεκαδικά ψηφία."));
            QCOMPARE(scalar("SELECT amount FROM tax_prefilled_amounts WHERE contract_id = ?",
                            {m_portfolio.lease_a})
                         .toDouble(),
                     4999.5);
        }

        // Still there when the page is opened again; emptied, the row is unchecked again.
        open_page();
        QCOMPARE(cell(row_of(m_portfolio.lease_a), core::TaxPrefilled), core::format_money(4999.5));
        type_prefilled(row_of(m_portfolio.lease_a), "");
        QCOMPARE(scalar("SELECT COUNT(*) FROM tax_prefilled_amounts").toInt(), 0);
        QCOMPARE(check(), QString("0 διαφέρουν / 2 χωρίς έλεγχο · 4 κενά"));
    }

    void another_year_is_built_when_chosen() {
        open_page();
        auto* years = m_harness->child<QComboBox>("year_combo");
        QVERIFY(years->findData(2024) >= 0);
        // Choosing the year rebuilds the page's data at once; 2024 gives 12 x 400 = 4.800 for B2,
        // and the expense of 10/05/2025 stays out.
        years->setCurrentIndex(years->findData(2024));
        QCOMPARE(m_page->year()->year, 2024);
        // B2 let all 2024; A1, C3 and D4 vacant all year.
        QCOMPARE(model()->rowCount(), 4);
        QCOMPARE(card("rent_due_card"), core::format_money(4800.0));
        QCOMPARE(card("expenses_card"), core::format_money(0.0));
    }

    void exports_through_the_scripted_dialogs() {
        open_page();
        auto& dialogs = m_harness->dialogs;
        // An earlier export of the same year keeps its name; the new one is offered another.
        const QString folder = core::get_reports_folder();
        QVERIFY(QDir().mkpath(folder));
        QFile earlier(QDir(folder).filePath("Φορολογικό έτος 2025.xlsx"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.close();

        const QString workbook = m_harness->user_file("tax.xlsx");
        QFile::remove(workbook);
        dialogs.files.enqueue({workbook});
        m_harness->click("excel_button");
        // The name without a number is taken by the empty file made above, so the offer gets -2.
        // The file itself goes to the queued path, whatever was suggested.
        QVERIFY(dialogs.suggested.last().endsWith("Φορολογικό έτος 2025-2.xlsx"));
        QCOMPARE(dialogs.last_kind(), QString("information"));
        const QString sheet = zip_part(workbook, "xl/worksheets/sheet1.xml");
        // Texts in a workbook may sit in the shared strings or inside the sheet, so both are
        // searched.
        const QString shared = zip_part(workbook, "xl/sharedStrings.xml") + sheet;
        QVERIFY(shared.contains("Ελένη Ιδιοκτήτρια"));
        QVERIFY(shared.contains("Φορολογικό έτος 2025"));
        // The totals row holds the figures of the cards.
        QVERIFY(sheet.contains("<v>7000</v>"));
        QVERIFY(sheet.contains("<v>4886.1</v>"));
        QVERIFY(sheet.contains("<v>2113.9</v>"));
        QVERIFY(sheet.contains("<v>120.5</v>"));

        const QString pdf = m_harness->user_file("tax.pdf");
        QFile::remove(pdf);
        dialogs.files.enqueue({pdf});
        // The answer to the question that follows the PDF export; with choice 0 the file is
        // opened, which shows as one entry in opened.
        dialogs.choices.enqueue(0);
        m_harness->click("pdf_button");
        QCOMPARE(dialogs.opened.size(), 1);
        QVERIFY(QFileInfo(pdf).size() > 0);
        // A missing pdftotext leaves out these text checks but not the test, because the check of
        // the closed chooser still has to run after them.
        if (const QString why = testing_support::missing_tool("pdftotext"); why.isEmpty()) {
            const QString text = run("pdftotext", {"-enc", "UTF-8", pdf, "-"});
            QVERIFY(text.contains("Φορολογικό έτος 2025"));
            QVERIFY(text.contains("111222333"));
            QVERIFY(text.contains(card("rent_due_card")));
        } else {
            qInfo("SKIPPED CHECK: %s", qPrintable(why));
        }

        // A chooser closed without a file writes nothing and says nothing.
        const qsizetype shown = dialogs.shown.size();
        m_harness->click("pdf_button");
        QCOMPARE(dialogs.shown.size(), shown);
    }

    void english_texts_and_export() {
        core::set_setting("language", "en");
        core::set_language("en");
        open_page();
        QCOMPARE(model()->headerData(core::TaxRentDue, Qt::Horizontal).toString(),
                 QString("Rent due"));
        QCOMPARE(model()->headerData(core::TaxPrefilled, Qt::Horizontal).toString(),
                 QString("Pre-filled"));
        QCOMPARE(cell(0, core::TaxTenant), QString("VACANT"));
        QCOMPARE(cell(row_of(m_portfolio.lease_a), core::TaxCategoryColumn),
                 QString("Residential"));
        QCOMPARE(cell(row_of(m_portfolio.lease_b), core::TaxCategoryColumn),
                 QString("Detached house"));
        QCOMPARE(check(), QString("0 differ / 2 unchecked · 4 vacant"));
        const QString pdf = m_harness->user_file("tax_en.pdf");
        QFile::remove(pdf);
        m_harness->dialogs.files.enqueue({pdf});
        m_harness->click("pdf_button");
        QVERIFY(QFileInfo(pdf).size() > 0);
        // Nothing follows the text checks here, so the rest of the test can be skipped when the
        // tool is missing.
        if (const QString why = testing_support::missing_tool("pdftotext"); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString text = run("pdftotext", {"-enc", "UTF-8", pdf, "-"});
        QVERIFY(text.contains("Tax year 2025"));
        QVERIFY(text.contains("Owner: Ελένη Ιδιοκτήτρια"));
        QVERIFY(text.contains("VACANT"));
        QVERIFY(text.contains("Contracts with an unreadable date"));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here,
// after the class.
QTEST_MAIN(TaxYearPageTest)
#include "test_tax_year_page.moc"
