// The tax year page for one owner, driven as a user does with scripted dialogs, in Greek and in
// English: the owner chosen, the owner's own pre-filled amount typed, the return's columns,
// the uncollected months with their status, the estimate, and the exports (workbook, PDF and
// form Ε411) read back.
//
// Seen on 10/04/2026, income year 2025: A1, co-owned 50/50 by Ελένη (the first owner) and
// Νίκος, let from 01/03/2025 at 520,00, December owed with an order for payment of
// 20/01/2026; B2, Ελένη's alone, let all year at 300,00, October owed with no court document.

#include "support/page_harness.h"
#include "support/tools.h"
#include "support/zip_part.h"

#include "app/main_window.h"
#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "core/oversight/tax_year_export.h"
#include "database/owners.h"
#include "database/settings.h"
#include "screens/common/overview_widgets.h"
#include "screens/page.h"
#include "screens/tax_year/tax_year_page.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeView>
#include <QtTest>

using testing_support::execute;
using testing_support::PageHarness;
using testing_support::scalar;

namespace {

// Returns the PDF's text as UTF-8, with "-" sending pdftotext's output to stdout instead of a
// file. A program that cannot start, runs past 60 seconds or exits with a non-zero code gives an
// empty string, so a caller looking for a piece of text in it fails there.
QString pdf_text(const QString& pdf) {
    QProcess process;
    process.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Row ids of the seeded records, kept so the tests can look up rows by contract or owner. nikos is
// an owner id, while flat and house are contract ids, not property ids.
struct Portfolio {
    qint64 nikos = 0;
    qint64 flat = 0;
    qint64 house = 0;
};

// Builds the data behind every figure in the tests. The flat owes 10 x 520 = 5.200 and gets 9 x
// 520 = 4.680; the house owes 12 x 300 = 3.600 and gets 11 x 300 = 3.300. Changing a rent, a date
// or a skipped month here means recalculating the expected amounts below.
Portfolio seed() {
    core::set_setting("owner_name", "Ελένη Ιδιοκτήτρια");
    core::set_setting("owner_tax_number", "090000045");
    Portfolio portfolio;
    portfolio.nikos = core::add_owner({0, "Νίκος Συνιδιοκτήτης", "111111111", ""});
    const qint64 a1 = execute("INSERT INTO properties (code, property_type, address, floor, "
                              "registry_code, kaek) VALUES ('A1', 'apartment', 'Ερμού 5', '3', "
                              "'0123456', '050001234567')");
    const qint64 b2 = execute("INSERT INTO properties (code, property_type, address) "
                              "VALUES ('B2', 'house', 'Σταδίου 10')");
    // Shares are in hundredths of a percent: 5000 is the "50,00 %" of the page and the 0.5 of the
    // workbook. B2 gets no shares here, and the tests expect it whole in the first owner's view
    // and absent from Νίκος's.
    core::set_property_shares(a1, {{core::FIRST_OWNER_ID, 5000}, {portfolio.nikos, 5000}});
    const qint64 george = execute("INSERT INTO tenants (full_name, tax_number) "
                                  "VALUES ('Γιώργος Παπαδόπουλος', '044444444')");
    const qint64 maria = execute("INSERT INTO tenants (full_name, tax_number) "
                                 "VALUES ('Μαρία Κ.', '055555555')");
    portfolio.flat = execute("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                             "monthly_rent, declaration_number) "
                             "VALUES (?, ?, '01/03/2025', '28/02/2028', 520, 'ΔΜ-77')",
                             {a1, george});
    portfolio.house = execute("INSERT INTO contracts (property_id, tenant_id, start_date, "
                              "end_date, monthly_rent) VALUES (?, ?, '01/01/2025', "
                              "'31/12/2025', 300)",
                              {b2, maria});
    // Pays one month in full on the 5th of that same month. The month is padded to two digits, so
    // 3 gives "03/2025" for payment_month and "05/03/2025" for payment_date.
    const auto pay = [](qint64 contract, int month, double amount) {
        const QString text = QString("%1/2025").arg(month, 2, 10, QChar('0'));
        execute("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                "payment_method) VALUES (?, ?, ?, ?, 'bank_transfer')",
                {contract, "05/" + text, amount, text});
    };
    // Stops at November, leaving December's 520 as the flat's one unpaid month.
    for (int month = 3; month <= 11; ++month)
        pay(portfolio.flat, month, 520.0);
    for (int month = 1; month <= 12; ++month)
        if (month != 10)
            pay(portfolio.house, month, 300.0);
    // The order is dated after the income year ends but before the test clock's 10/04/2026. It is
    // what makes the flat's December untaxed, while the house's October, with no such step, still
    // counts as taxable.
    core::add_legal_step(portfolio.flat, {0, "payment_order", QDate(2026, 1, 20), QString()});
    return portfolio;
}

} // namespace

// Qt Test runs the private slots as tests, with init and cleanup around each one, so every test
// gets its own harness and freshly seeded data. The helpers above the slots are ordinary methods
// and are not run by themselves.
class TaxYearOwnerPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PageHarness> m_harness;
    // Points at the page the harness opened last and is not owned here. It has to be set by a test
    // before model, row_of, cell or type_prefilled is called.
    ui::TaxYearPage* m_page = nullptr;
    Portfolio m_portfolio;

    QAbstractItemModel* model() { return m_page->table()->model(); }
    // Reads the figure of a summary card from the label named after the card plus "_value". The
    // temporary QByteArray lives until the end of the full expression, so the pointer passed to
    // child stays valid during the call.
    QString card(const char* name) {
        return m_harness->child<QLabel>((QByteArray(name) + "_value").constData())->text();
    }
    // Finds the contract's position in the page's current year, passing over rows that are not
    // leases, such as vacant months. The position doubles as the table's row, so the model must
    // keep the order of year->rows. It is looked up afresh on each call because another owner
    // gives other rows; -1 means the contract is not in the view.
    int row_of(qint64 contract) {
        const core::TaxYear* year = m_page->year();
        for (int row = 0; row < year->rows.size(); ++row)
            if (year->rows[row].is_contract() && year->rows[row].contract_id == contract)
                return row;
        return -1;
    }
    QString cell(qint64 contract, int column) {
        return model()->index(row_of(contract), column).data(Qt::DisplayRole).toString();
    }
    // Picks an owner by the text shown, as a user would, and lets pending events run so the page
    // can catch up before the next check. A QVERIFY that fails in a helper returns from the helper
    // only; the calling test is marked as failed but goes on.
    void choose_owner(const QString& name) {
        auto* owners = m_harness->child<QComboBox>("owner_combo");
        const int index = owners->findText(name);
        QVERIFY2(index >= 0, qPrintable(name));
        owners->setCurrentIndex(index);
        QApplication::processEvents();
    }
    // Types into the pre-filled cell through the table's own editor, so the edit takes the same
    // path as a user's. Return commits it.
    void type_prefilled(int row, const QString& text) {
        QTreeView* view = m_page->table();
        const QModelIndex index = model()->index(row, core::TaxPrefilled);
        view->setCurrentIndex(index);
        view->edit(index);
        QLineEdit* editor = nullptr;
        // An editor closed earlier can still be a child of the viewport until its deferred
        // deletion runs, so only a visible one is taken as the editor just opened.
        for (QLineEdit* open : view->viewport()->findChildren<QLineEdit*>())
            if (open->isVisible())
                editor = open;
        QVERIFY(editor);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Exports through the button with the chooser answered by `path`; the file is written.
    void export_to(const char* button, const QString& path) {
        // Any earlier file goes first, so a non-empty file afterwards can only come from this
        // export. The chooser's answer is queued before the click because the dialog is asked for
        // while the click is being handled.
        QFile::remove(path);
        m_harness->dialogs.files.enqueue({path});
        m_harness->click(button);
        QVERIFY2(QFileInfo(path).size() > 0, qPrintable(path));
    }

private slots:
    void initTestCase() { core::install_widget_hooks(); }

    // The clock is fixed before any page opens: the tests never pick a year, and 2025 is the one
    // expected on 10/04/2026.
    void init() {
        m_harness = std::make_unique<PageHarness>();
        core::set_now(QDateTime(QDate(2026, 4, 10), QTime(9, 0)));
        m_portfolio = seed();
    }

    // The page pointer is cleared before the harness that opened the page goes. The language is
    // global and outlives the harness, so it is put back to Greek for the next test.
    void cleanup() {
        m_page = nullptr;
        m_harness.reset();
        core::set_language("el");
    }

    void all_owners_view_keeps_the_whole_properties() {
        m_page = m_harness->open<ui::TaxYearPage>(ui::show_tax_year);
        auto* owners = m_harness->child<QComboBox>("owner_combo");
        QCOMPARE(owners->count(), 3);
        QCOMPARE(owners->itemText(0), QString("Όλοι"));
        QCOMPARE(owners->itemText(1), QString("Ελένη Ιδιοκτήτρια"));
        QCOMPARE(owners->itemText(2), QString("Νίκος Συνιδιοκτήτης"));
        // "Όλοι" stands for no owner at all: chosen_owner is then an empty optional, not an id.
        QVERIFY(!m_page->chosen_owner());
        // 10 x 520 + 12 x 300.
        QCOMPARE(card("rent_due_card"), core::format_money(8800.0));
        QVERIFY(m_page->table()->isColumnHidden(core::TaxShare));
        QCOMPARE(cell(m_portfolio.flat, core::TaxRentDue), core::format_money(5200.0));
        QCOMPARE(cell(m_portfolio.flat, core::TaxDeclaration), QString("ΔΜ-77"));
        QCOMPARE(cell(m_portfolio.flat, core::TaxKaek), QString("050001234567"));
        // The flat's taxable rent leaves out December, 5.200 - 520 = 4.680, while the house's
        // keeps the unpaid October and stays at the full 3.600.
        QCOMPARE(cell(m_portfolio.flat, core::TaxTaxable), core::format_money(4680.0));
        QCOMPARE(cell(m_portfolio.house, core::TaxTaxable), core::format_money(3600.0));
        // Each owner's estimate, one line each.
        const QString estimate = m_harness->child<QLabel>("estimate_label")->text();
        QVERIFY2(estimate.contains("Ελένη Ιδιοκτήτρια") && estimate.contains("Νίκος Συνιδιοκτήτης"),
                 qPrintable(estimate));
        // Νίκος: 2.340,00 less 5 % = 2.223,00 taxed at 15 %: 333,45.
        QVERIFY2(estimate.contains(core::format_money(333.45)), qPrintable(estimate));
        // The two uncollected months with their status.
        auto* owing = m_harness->child<ui::ModelTable>("uncollected_table");
        QCOMPARE(owing->row_count(), 2);
        // Column 4 holds the status. The two are sorted before comparing, so the test does not
        // depend on the order of the rows.
        QStringList statuses{owing->cell(0, 4), owing->cell(1, 4)};
        statuses.sort();
        QCOMPARE(statuses, (QStringList{"Δεν φορολογείται (δικαστικό έγγραφο της 20/01/2026)",
                                        "Φορολογείται ως εισπραχθέν: χωρίς δικαστικό έγγραφο"}));
        // Opening and reading the page must not raise any message.
        QVERIFY(m_harness->dialogs.shown.isEmpty());
    }

    void an_owners_view_shows_the_share_and_keeps_the_owners_amount() {
        m_page = m_harness->open<ui::TaxYearPage>(ui::show_tax_year);
        choose_owner("Νίκος Συνιδιοκτήτης");
        QCOMPARE(m_page->chosen_owner(), std::optional<qint64>(m_portfolio.nikos));
        QCOMPARE(model()->rowCount(), 2); // A1 vacant January-February, then the lease
        // The house belongs to Ελένη alone, so it has no row in this view.
        QCOMPARE(row_of(m_portfolio.house), -1);
        QVERIFY(!m_page->table()->isColumnHidden(core::TaxShare));
        QCOMPARE(cell(m_portfolio.flat, core::TaxShare), QString("50,00 %"));
        // Half of the flat only: 5.200 / 2 = 2.600 due, 4.680 / 2 = 2.340 received, and December's
        // 520 / 2 = 260 uncollected and untaxed, which leaves 2.340 taxable.
        QCOMPARE(card("rent_due_card"), core::format_money(2600.0));
        QCOMPARE(card("received_card"), core::format_money(2340.0));
        QCOMPARE(cell(m_portfolio.flat, core::TaxUntaxedUncollected), core::format_money(260.0));
        QCOMPARE(cell(m_portfolio.flat, core::TaxTaxable), core::format_money(2340.0));
        QCOMPARE(m_harness->child<ui::ModelTable>("uncollected_table")->row_count(), 1);

        // A cent off: counted as differing, not highlighted; stored as Νίκος's own.
        type_prefilled(row_of(m_portfolio.flat), "2.600,01");
        QCOMPARE(scalar("SELECT amount FROM tax_prefilled_owner_amounts WHERE tax_year = 2025 "
                        "AND contract_id = ? AND owner_id = ?",
                        {m_portfolio.flat, m_portfolio.nikos})
                     .toDouble(),
                 2600.01);
        // The amounts typed for all owners together have a table of their own, which an owner's
        // edit must leave empty.
        QCOMPARE(scalar("SELECT COUNT(*) FROM tax_prefilled_amounts").toInt(), 0);
        QCOMPARE(card("check_card"), QString("1 διαφέρουν"));
        QVERIFY(model()
                    ->index(row_of(m_portfolio.flat), core::TaxDifference)
                    .data(Qt::BackgroundRole)
                    .value<QColor>() != QColor("#fee2e2"));
        // Over 1,00 €: highlighted.
        type_prefilled(row_of(m_portfolio.flat), "2598,99");
        QCOMPARE(model()
                     ->index(row_of(m_portfolio.flat), core::TaxDifference)
                     .data(Qt::BackgroundRole)
                     .value<QColor>(),
                 QColor("#fee2e2"));

        // Back to all owners: the whole row, without Νίκος's amount.
        choose_owner("Όλοι");
        QCOMPARE(cell(m_portfolio.flat, core::TaxRentDue), core::format_money(5200.0));
        QVERIFY(cell(m_portfolio.flat, core::TaxPrefilled).isEmpty());
        // Ελένη's own view has her own (empty) amount.
        choose_owner("Ελένη Ιδιοκτήτρια");
        QVERIFY(cell(m_portfolio.flat, core::TaxPrefilled).isEmpty());
        // Her half of the flat plus the whole house: 6.200.
        QCOMPARE(card("rent_due_card"), core::format_money(2600.0 + 3600.0));
    }

    void an_owners_exports_in_both_languages() {
        for (const char* language : {"el", "en"}) {
            // The language is set before the page opens, so the page, the suggested file names and
            // the exported text are all made in it. The expected pieces go through tr_text for the
            // same reason.
            core::set_language(language);
            const bool english = qstrcmp(language, "en") == 0;
            m_page = m_harness->open<ui::TaxYearPage>(ui::show_tax_year);
            choose_owner("Νίκος Συνιδιοκτήτης");
            auto& dialogs = m_harness->dialogs;

            // The language is part of the file name, so the second turn does not write over the
            // first turn's workbook.
            const QString workbook = m_harness->user_file(QString("owner_%1.xlsx").arg(language));
            export_to("excel_button", workbook);
            QVERIFY2(
                dialogs.suggested.last().endsWith(core::tr_text("Φορολογικό έτος %1").arg(2025) +
                                                  " Νίκος Συνιδιοκτήτης.xlsx"),
                qPrintable(dialogs.suggested.last()));
            // The sheet's XML is searched as raw text, so labels must be stored in the sheet part
            // itself. Numbers appear unformatted and are the same in both languages: 2340 taxable,
            // 260 untaxed, 333.45 estimated tax and 0.5 as the share.
            const QString sheet = zip_part(workbook, "xl/worksheets/sheet1.xml");
            for (const QString& piece :
                 {QString("Νίκος Συνιδιοκτήτης"), QString("111111111"), QString("050001234567"),
                  QString("ΔΜ-77"), core::tr_text("Φορολογητέο μίσθωμα"),
                  core::tr_text("Ποσοστό συνιδιοκτησίας"),
                  core::tr_text("Δεν φορολογείται (δικαστικό έγγραφο της %1)").arg("20/01/2026"),
                  QString("<v>2340</v>"), QString("<v>260</v>"), QString("<v>333.45</v>"),
                  QString("<v>0.5</v>")})
                QVERIFY2(sheet.contains(piece), qPrintable(language + (" " + piece)));
            // Ελένη's house is not in Νίκος's year.
            QVERIFY(!sheet.contains("Σταδίου 10"));

            const QString pdf = m_harness->user_file(QString("owner_%1.pdf").arg(language));
            // The PDF export also asks the user to choose; option 0 is queued before the click, as
            // the file path is.
            dialogs.choices.enqueue(0);
            export_to("pdf_button", pdf);
            // Without pdftotext the text checks are skipped with a note and the test can still
            // pass; export_to has already checked that the PDF was written and is not empty.
            if (const QString why = testing_support::missing_tool("pdftotext"); why.isEmpty()) {
                const QString text = pdf_text(pdf);
                for (const QString& piece :
                     {QString("Νίκος Συνιδιοκτήτης"), core::format_money(2340.0),
                      core::format_money(333.45),
                      english ? QString("Estimate") : QString("Εκτίμηση"),
                      english ? QString("Not taxed (court document of 20/01/2026)")
                              : QString("Δεν φορολογείται")})
                    QVERIFY2(text.contains(piece), qPrintable(language + (" " + piece)));
            } else {
                qInfo("SKIPPED CHECK: %s", qPrintable(why));
            }

            // Form Ε411: Νίκος's half of December against the tenant.
            const QString e411 = m_harness->user_file(QString("e411_%1.xlsx").arg(language));
            export_to("e411_button", e411);
            QVERIFY2(dialogs.suggested.last().endsWith(core::tr_text("Ε411 %1").arg(2025) +
                                                       " Νίκος Συνιδιοκτήτης.xlsx"),
                     qPrintable(dialogs.suggested.last()));
            // December's 520 at 50 % gives the 260 expected on the form, next to the tenant's name
            // and tax number and the flat's address.
            const QString lines = zip_part(e411, "xl/worksheets/sheet1.xml");
            for (const QString& piece : {QString("Νίκος Συνιδιοκτήτης"), QString("044444444"),
                                         QString("Γιώργος Παπαδόπουλος"), QString("Ερμού 5"),
                                         QString("2025"), QString("<v>260</v>")})
                QVERIFY2(lines.contains(piece), qPrintable(language + (" " + piece)));
            QVERIFY(!lines.contains("055555555")); // no court document for Μαρία
            QCOMPARE(dialogs.last_kind(), QString("information"));
        }
    }

    void english_labels_explain_themselves() {
        // Both the stored setting and the running language are changed, before the page is built
        // with its labels.
        core::set_setting("language", "en");
        core::set_language("en");
        m_page = m_harness->open<ui::TaxYearPage>(ui::show_tax_year);
        QCOMPARE(m_harness->child<QComboBox>("owner_combo")->itemText(0), QString("All"));
        // The explanation is in the header's tooltip; the plain header text is checked separately
        // below.
        QVERIFY(model()
                    ->headerData(core::TaxReceived, Qt::Horizontal, Qt::ToolTipRole)
                    .toString()
                    .contains("whenever it was paid"));
        QCOMPARE(model()->headerData(core::TaxTaxable, Qt::Horizontal).toString(),
                 QString("Taxable rent"));
        QVERIFY(m_harness->child<QLabel>("cash_note")->text().contains("payments dated"));
        QVERIFY(m_harness->child<QLabel>("estimate_label")->text().contains("Estimate"));
        choose_owner("Νίκος Συνιδιοκτήτης");
        auto* owing = m_harness->child<ui::ModelTable>("uncollected_table");
        QCOMPARE(owing->cell(0, 4), QString("Not taxed (court document of 20/01/2026)"));
    }

    // In the main window at a small and a laptop screen, in both languages, one owner's year
    // fits the page's width (the table scrolls inside itself); with CASOVEL_SHOTS set, the page
    // is saved as a picture there.
    void an_owners_year_fits_the_window() {
        const QString shots = qEnvironmentVariable("CASOVEL_SHOTS");
        const struct {
            const char* language;
            int width, height;
        } sizes[] = {{"el", 1024, 700}, {"el", 1366, 768}, {"en", 1024, 700}, {"en", 1366, 768}};
        for (const auto& size : sizes) {
            core::set_setting("language", QString::fromLatin1(size.language));
            // Declared before the window, which is given a reference to it, so that it is
            // destroyed after the window.
            testing_support::FakeDialogs dialogs;
            ui::MainWindow window(dialogs);
            window.resize(size.width, size.height);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.open_page_by_key("tax_year");
            auto* owners = window.current_page()->findChild<QComboBox*>("owner_combo");
            QVERIFY(owners);
            // Selected by the owner id kept as the item's data. choose_owner cannot be used here,
            // since it searches the harness and this page lives in the main window.
            owners->setCurrentIndex(owners->findData(m_portfolio.nikos));
            // Several rounds of events with short waits let the layout settle; sizes and scroll
            // bar ranges read too early could still be those of an unfinished layout.
            for (int turn = 0; turn < 4; ++turn) {
                QCoreApplication::processEvents();
                QTest::qWait(20);
            }
            const QString where =
                QString("%1 %2x%3").arg(size.language).arg(size.width).arg(size.height);
            auto* page = qobject_cast<ui::TaxYearPage*>(window.current_page());
            QVERIFY(page);
            QCOMPARE(page->chosen_owner(), std::optional<qint64>(m_portfolio.nikos));
            // Climbs from the table to the nearest QScrollArea around it. The table itself is a
            // QTreeView, which scrolls but is not a QScrollArea, so its own sideways scrolling is
            // not counted. A maximum of 0 means the page has nothing to scroll horizontally.
            for (QWidget* up = page->table(); up; up = up->parentWidget())
                if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                    QVERIFY2(scroll->horizontalScrollBar()->maximum() == 0, qPrintable(where));
                    break;
                }
            for (const char* name : {"owner_combo", "e411_button", "estimate_label"}) {
                auto* widget = window.current_page()->findChild<QWidget*>(name);
                QVERIFY2(widget && widget->isVisible(), qPrintable(where + " " + name));
                // The widget's rectangle in window coordinates. The top-left corner and the right
                // edge are checked but not the bottom, as the page may scroll vertically.
                const QRect shown(widget->mapTo(&window, QPoint(0, 0)), widget->size());
                QVERIFY2(window.rect().contains(shown.topLeft()) && shown.right() <= window.width(),
                         qPrintable(where + " " + name));
            }
            if (!shots.isEmpty()) {
                QDir().mkpath(shots);
                window.grab().save(QDir(shots).filePath(QString("tax_year_owner_%1_%2x%3.png")
                                                            .arg(size.language)
                                                            .arg(size.width)
                                                            .arg(size.height)));
                // Below the fold: the uncollected months, the earlier years, the expenses.
                for (QWidget* up = page->table(); up; up = up->parentWidget())
                    if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                        scroll->verticalScrollBar()->setValue(
                            scroll->verticalScrollBar()->maximum());
                        break;
                    }
                // Lets the scrolled page settle before the second picture is taken.
                QCoreApplication::processEvents();
                window.grab().save(QDir(shots).filePath(QString("tax_year_owner_below_%1_%2x%3.png")
                                                            .arg(size.language)
                                                            .arg(size.width)
                                                            .arg(size.height)));
            }
        }
    }
};

// Supplies main with a QApplication, which the widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TaxYearOwnerPageTest)
#include "test_tax_year_owner_page.moc"
