/*
 * Drives the receipts page through its widgets and checks what comes out: dialogs, the PDF in the
 * receipts folder, the status line and the page labels. Before each test init() builds a new
 * harness, sets the clock to 25/07/2026 14:30:05 and stores one contract. The test then adds its
 * own rows, settings or language and calls open_page(), in that order, because the page takes its
 * contract list and labels as it opens. After that the tests fill in fields, click generate_button
 * and read back the dialogs the harness recorded. Checks on the text inside a PDF need pdftotext
 * and are passed over where it is not installed.
 */
#include "support/page_harness.h"

#include "base/clock.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "database/db.h"
#include "database/settings.h"
#include "screens/common/record_chooser.h"
#include "screens/page.h"
#include "screens/receipts/receipts_page.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

using testing_support::execute;
using testing_support::PageHarness;

namespace {

// Inserts the property, then the tenant, then the contract that joins them, using the ids the
// first two inserts return, and gives back the contract's id. A company left out is bound as an
// empty string and not as a null one.
qint64 insert_contract(const QString& code, const QString& address, const QString& tenant,
                       const QString& company = QString()) {
    const qint64 property =
        execute("INSERT INTO properties (code, property_type, address) VALUES (?, 'apartment', ?)",
                {code, address});
    const qint64 tenant_id = execute("INSERT INTO tenants (full_name, company_name) VALUES (?, ?)",
                                     {tenant, company.isNull() ? QString("") : company});
    return execute("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                   "monthly_rent) VALUES (?, ?, '01/01/2026', '31/12/2028', 500)",
                   {property, tenant_id});
}

// The text of a PDF as poppler reads it back; empty when pdftotext is not installed.
QString pdf_text(const QString& path) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        return QString();
    QProcess process;
    // The final "-" sends the text to standard output, where it is read below; "-enc UTF-8"
    // matches the fromUtf8 decoding, which the Greek text depends on.
    process.start("pdftotext", {"-layout", "-enc", "UTF-8", path, "-"});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Types `text` into `widget` key by key, as a keyboard would; Greek letters too.
void type_text(QWidget* widget, const QString& text) {
    // The character travels as the event's text with an unknown key code, since Greek letters have
    // no key code of their own here. A line edit inserts the event's text, so the code does not
    // matter.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class ReceiptsPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PageHarness> m_harness;
    // Borrowed from the harness: set by open_page() and valid until m_harness is reset.
    ui::ReceiptsPage* m_page = nullptr;
    qint64 m_contract = 0;

    // Call this after the rows, settings and language a test needs are in place; a contract
    // inserted later would be missing from the page's list.
    void open_page() { m_page = m_harness->open<ui::ReceiptsPage>(ui::show_receipts); }
    ui::RecordChooser* chooser() { return m_harness->child<ui::RecordChooser>("contract_chooser"); }
    // Chooses by id and checks that the chooser took it; 0 stands for no choice. A failing
    // QCOMPARE returns from this helper alone, so the calling test carries on with its next line.
    void choose_contract(qint64 id) {
        chooser()->set_current_id(id);
        QCOMPARE(chooser()->current_id().value_or(0), id);
    }
    // Completes the three inputs that the generate button checks: contract, description and
    // amount. Date and notes keep what the page put there.
    void fill(const QString& amount) {
        choose_contract(m_contract);
        m_harness->edit("description_edit")->setText("Αναδρομή ρεύματος");
        m_harness->edit("amount_edit")->setText(amount);
    }
    // Sorted by name, so a test can compare the result with a literal list whatever order the file
    // system gives.
    QStringList receipt_files() {
        return QDir(core::get_receipts_folder()).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    }
    // The path the status line names.
    QString status_path() {
        // Greek wording, so this works with the interface in Greek. With an empty or different
        // status line the result is a null string. The path is turned back to forward slashes to
        // compare equal with paths built by QDir.
        const QString prefix = "Η απόδειξη (PDF) δημιουργήθηκε: ";
        const QString text = m_page->status_label()->text();
        return text.startsWith(prefix) ? QDir::fromNativeSeparators(text.mid(prefix.size()))
                                       : QString();
    }

private slots:
    void initTestCase() { core::install_widget_hooks(); }

    // Runs before each test and each data row. The seconds of the clock matter: 14:30:05 on
    // 25/07/2026 gives the receipt name RC-20260725143005 that tests expect.
    void init() {
        m_harness = std::make_unique<PageHarness>();
        core::set_now(QDateTime(QDate(2026, 7, 25), QTime(14, 30, 5)));
        m_contract = insert_contract("Α1", "Σόλωνος 12", "Μαρία Παπαδοπούλου");
    }

    // Qt Test runs this after a failed or skipped test too. The clock and the language are set
    // through free functions and outlive the harness, so they are put back here; otherwise
    // englishInterface would leave English texts to the tests after it.
    void cleanup() {
        m_page = nullptr;
        m_harness.reset();
        core::clear_now();
        core::set_language("el");
    }

    // The contract added here has the higher id and so comes first. Its empty address leaves the
    // bare code "Π7" with no dash after it, while the company is joined to the tenant's name with
    // " - ". The page opens with no contract chosen and with today's date from the set clock.
    void contractsAreListedNewestFirstWithTenantAndProperty() {
        const qint64 bare = insert_contract("Π7", "", "Γιώργος Νικολάου", "Νικολάου Α.Ε.");
        open_page();
        QCOMPARE(
            m_page->contract_choices(),
            QStringList({QString("#%1 | Π7 | Γιώργος Νικολάου - Νικολάου Α.Ε.").arg(bare),
                         QString("#%1 | Α1 - Σόλωνος 12 | Μαρία Παπαδοπούλου").arg(m_contract)}));
        QCOMPARE(chooser()->labels(), m_page->contract_choices());
        QVERIFY(!chooser()->current_id());
        QVERIFY(chooser()->text().isEmpty());
        QCOMPARE(m_harness->edit("date_edit")->text(), QString("25/07/2026"));
        QCOMPARE(m_harness->child<QLabel>("amount_label")->text(), QString("Ποσό (€)"));
        QVERIFY(m_page->status_label()->text().isEmpty());
    }

    // A blank company (of any white space) leaves the tenant's name alone; hyphens and blanks
    // around a property's label go; a contract removed after the page listed it is no choice.
    void labelsFollowTheirRulesAndARemovedContractIsNoChoice() {
        const qint64 blank =
            insert_contract("-Κ2-", " ", "Ελένη Ρήγα", QString::fromUtf8(" \t\u00a0"));
        open_page();
        QVERIFY(m_page->contract_choices().contains(QString("#%1 | Κ2 | Ελένη Ρήγα").arg(blank)));
        choose_contract(blank);
        // The row goes while the page still holds it as the current choice, so the click has to
        // look the contract up again. It ends in the same warning as no choice at all, and no file
        // is written.
        execute("DELETE FROM contracts WHERE id = ?", {blank});
        m_harness->edit("description_edit")->setText("Ρεύμα");
        m_harness->edit("amount_edit")->setText("10");
        m_harness->click("generate_button");
        QCOMPARE(m_harness->dialogs.last_text(), QString("Επίλεξε συμφωνητικό."));
        QVERIFY(receipt_files().isEmpty());
    }

    // "# 3 #4" gives 4: the first hash is followed by a blank, not a digit, so the reading moves
    // on to the next hash. "Α1" has a digit but no hash and gives nothing.
    void contractNumberIsReadAfterTheHash() {
        static const struct {
            const char* text;
            qint64 id; // 0: none
        } cases[] = {{"#12 | Α1 | Μαρία", 12}, {"# 3 #4", 4}, {"Α1", 0}, {"", 0}};
        for (const auto& c : cases)
            QCOMPARE(ui::resolve_contract_id(QString::fromUtf8(c.text)).value_or(0), c.id);
    }

    // Several rows break more than one rule, to fix the order of the checks: "no contract" also
    // lacks a description and an amount, and "no description" also has "abc" as its amount. An
    // amount with a thousands separator, and one of nineteen digits, get the same warning as text
    // that is no number; zero has a warning of its own.
    void checksInOrder_data() {
        QTest::addColumn<bool>("contract");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no contract") << false << ""
                                     << ""
                                     << "Επίλεξε συμφωνητικό.";
        QTest::newRow("no description") << true << "  "
                                        << "abc"
                                        << "Συμπλήρωσε περιγραφή.";
        QTest::newRow("grouped amount") << true << "Ρεύμα"
                                        << "1.234,56"
                                        << "Το ποσό πρέπει να είναι αριθμός.";
        QTest::newRow("empty amount") << true << "Ρεύμα"
                                      << ""
                                      << "Το ποσό πρέπει να είναι αριθμός.";
        QTest::newRow("beyond the limit") << true << "Ρεύμα"
                                          << "9999999999999999999"
                                          << "Το ποσό πρέπει να είναι αριθμός.";
        QTest::newRow("zero") << true << "Ρεύμα"
                              << "0"
                              << "Το ποσό πρέπει να είναι μεγαλύτερο από μηδέν.";
    }

    void checksInOrder() {
        QFETCH(bool, contract);
        QFETCH(QString, description);
        QFETCH(QString, amount);
        QFETCH(QString, warning);
        open_page();
        if (contract)
            choose_contract(m_contract);
        m_harness->edit("description_edit")->setText(description);
        m_harness->edit("amount_edit")->setText(amount);
        m_harness->click("generate_button");
        // Exactly one dialog: the checks stop at the first rule broken and do not go on to list
        // the others.
        QCOMPARE(m_harness->dialogs.shown.size(), 1);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Αποδείξεις"));
        QCOMPARE(m_harness->dialogs.last_text(), warning);
        QVERIFY(receipt_files().isEmpty());
        QVERIFY(m_harness->dialogs.opened.isEmpty());
    }

    void receiptIsWrittenOpenedAndTheFormKept() {
        open_page();
        fill("12,5");
        // The date field takes free text: no warning follows, and the words are looked for in the
        // PDF further down.
        m_harness->edit("date_edit")->setText("αύριο το πρωί");
        m_harness->child<QPlainTextEdit>("notes_edit")->setPlainText("  Λογαριασμός Ιουνίου \n");
        m_harness->click("generate_button");
        QVERIFY(m_harness->dialogs.shown.isEmpty());
        QCOMPARE(receipt_files(), QStringList({"receipt_RC-20260725143005.pdf"}));
        const QString path = QDir(core::get_receipts_folder()).filePath(receipt_files().first());
        QCOMPARE(status_path(), path);
        QCOMPARE(m_harness->dialogs.opened.size(), 1);
        QCOMPARE(m_harness->dialogs.opened.first(), QUrl::fromLocalFile(path));
        // The new receipt is handed to the desktop to open, and nothing is sent to a printer.
        QVERIFY(m_harness->dialogs.printed.isEmpty());
        // Kept for the next receipt.
        QCOMPARE(m_harness->edit("description_edit")->text(), QString("Αναδρομή ρεύματος"));
        QCOMPARE(m_harness->edit("amount_edit")->text(), QString("12,5"));
        QCOMPARE(chooser()->current_id().value_or(0), m_contract);

        // Kept for looking at by eye when CASOVEL_SHOTS names a folder.
        const QString shots = qEnvironmentVariable("CASOVEL_SHOTS");
        if (!shots.isEmpty()) {
            // QFile::copy refuses to overwrite, so the copy of an earlier run has to go first.
            QFile::remove(QDir(shots).filePath("receipt_simple.pdf"));
            QFile::copy(path, QDir(shots).filePath("receipt_simple.pdf"));
        }
        const QString text = pdf_text(path);
        // Comes after the checks on file, status line and form, so those still run on a machine
        // without pdftotext.
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        // The amount typed as "12,5" is printed as "12.50 €", with a point and two decimals. The
        // piece is passed as the failure message, which shows which text was not found.
        for (const char* piece : {"12.50 €", "αύριο το πρωί", "Μαρία Παπαδοπούλου",
                                  "Α1 - Σόλωνος 12", "Αναδρομή ρεύματος", "Λογαριασμός Ιουνίου"})
            QVERIFY2(text.contains(QString::fromUtf8(piece)), piece);
    }

    // The contract is found by typing part of its tenant's name (any case), chosen from the
    // list by the keyboard, and the receipt names that tenant; typing on drops the choice.
    void contractIsChosenByTypingPartOfTheTenantsName() {
        // "παπαδο" is part of Παπαδοπούλου but not of Παπαδάκη, which parts from it at the sixth
        // letter, so one completion is expected out of three contracts.
        const qint64 other = insert_contract("Β2", "Ερμού 4", "Γιώργος Νικολάου");
        insert_contract("Γ3", "Αθηνάς 8", "Ελένη Παπαδάκη");
        open_page();
        QLineEdit* edit = m_harness->edit("contract_edit");
        edit->setFocus();
        type_text(edit, "παπαδο");
        QCompleter* completer = chooser()->completer();
        // The popup may appear only after the event loop has run, so this polls instead of
        // checking once.
        QTRY_VERIFY(completer->popup()->isVisible());
        QCOMPARE(completer->completionCount(), 1);
        // Being the single match does not make a contract the choice; it has to be picked.
        QVERIFY(!chooser()->current_id());
        QTest::keyClick(completer->popup(), Qt::Key_Down);
        QTest::keyClick(completer->popup(), Qt::Key_Return);
        QCOMPARE(chooser()->current_id().value_or(0), m_contract);
        QCOMPARE(edit->text(),
                 QString("#%1 | Α1 - Σόλωνος 12 | Μαρία Παπαδοπούλου").arg(m_contract));

        m_harness->edit("description_edit")->setText("Κοινόχρηστα");
        m_harness->edit("amount_edit")->setText("25");
        m_harness->click("generate_button");
        QVERIFY(m_harness->dialogs.shown.isEmpty());
        QCOMPARE(receipt_files().size(), 1);
        const QString text = pdf_text(status_path());
        // An if and not a QSKIP, because the mouse and keyboard checks below do not need the PDF's
        // text.
        if (!text.isEmpty()) {
            QVERIFY(text.contains("Μαρία Παπαδοπούλου"));
            QVERIFY(!text.contains("Νικολάου"));
        }

        // With the mouse: the button lists every contract, a click on one chooses it.
        QTest::mouseClick(m_harness->child<QToolButton>("record_chooser_button"), Qt::LeftButton);
        QTRY_VERIFY(completer->popup()->isVisible());
        // All three are listed although the field still holds the full label of one contract: the
        // button does not filter by the text.
        QCOMPARE(completer->completionCount(), 3);
        QAbstractItemView* list = completer->popup();
        // The row is found in the page's own list and used in the popup's model, which works
        // because the popup now lists all contracts in the same order. The " |" after the number
        // keeps "#1" from matching "#12". If nothing matches, row -1 gives an invalid index and
        // the QVERIFY below stops the test.
        int other_row = -1;
        for (int i = 0; i < m_page->contract_choices().size(); ++i)
            if (m_page->contract_choices()[i].startsWith(QString("#%1 |").arg(other)))
                other_row = i;
        const QModelIndex row = list->model()->index(other_row, 0);
        QVERIFY(row.isValid());
        // Scrolled into view first, so that the centre of its rectangle is a point inside the
        // viewport, the widget that receives an item view's mouse events.
        list->scrollTo(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        QCOMPARE(chooser()->current_id().value_or(0), other);

        // Typing on leaves no contract chosen until one is chosen again.
        type_text(edit, "x");
        QVERIFY(!chooser()->current_id());
        m_harness->dialogs.clear();
        m_harness->click("generate_button");
        QCOMPARE(m_harness->dialogs.last_text(), QString("Επίλεξε συμφωνητικό."));
        // With the field empty, the arrow key lists every contract; Enter takes the first.
        edit->clear();
        // Hidden so that the wait below can succeed only through the popup that the arrow key
        // opens.
        completer->popup()->hide();
        QTest::keyClick(edit, Qt::Key_Down);
        QTRY_VERIFY(completer->popup()->isVisible());
        QCOMPARE(completer->completionCount(), 3);
        QTest::keyClick(completer->popup(), Qt::Key_Down);
        QTest::keyClick(completer->popup(), Qt::Key_Return);
        // The two sides fall back to different values, 0 and -1, so a missing choice and an
        // unreadable label cannot pass as equal.
        QCOMPARE(chooser()->current_id().value_or(0),
                 ui::resolve_contract_id(m_page->contract_choices().value(0)).value_or(-1));
        // "#" and the number alone name the contract too.
        edit->clear();
        type_text(edit, QString("#%1").arg(other));
        QCOMPARE(chooser()->current_id().value_or(0), other);
    }

    // With USD set, the form's label shows "$" but the receipt still prints euros: 40 becomes
    // "40.00 €" and no "$" appears in the PDF.
    void otherCurrencyChangesOnlyTheLabel() {
        core::set_setting("currency", "USD");
        open_page();
        QCOMPARE(m_harness->child<QLabel>("amount_label")->text(), QString("Ποσό ($)"));
        fill("40");
        m_harness->click("generate_button");
        const QString text = pdf_text(status_path());
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        QVERIFY(text.contains("40.00 €"));
        QVERIFY(!text.contains("$"));
    }

    // The receipt names the tenant as the chooser's label does, with name and company joined by "
    // - ".
    void companyTenantIsNamedWithTheCompany() {
        const qint64 company =
            insert_contract("Κ1", "Ερμού 4", "Γιώργος Νικολάου", "Νικολάου Α.Ε.");
        open_page();
        choose_contract(company);
        m_harness->edit("description_edit")->setText("Κοινόχρηστα");
        m_harness->edit("amount_edit")->setText("30");
        m_harness->click("generate_button");
        const QString text = pdf_text(status_path());
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        QVERIFY(text.contains("Γιώργος Νικολάου - Νικολάου Α.Ε."));
    }

    void twoReceiptsLeaveTwoFiles() {
        open_page();
        fill("10");
        m_harness->click("generate_button");
        // File names follow the clock to the second, so it moves on four seconds to give the
        // second receipt a name of its own. Contract and description are still in the form from
        // the first one, and just the amount is typed again.
        core::set_now(QDateTime(QDate(2026, 7, 25), QTime(14, 30, 9)));
        m_harness->edit("amount_edit")->setText("11");
        m_harness->click("generate_button");
        QCOMPARE(receipt_files(),
                 QStringList({"receipt_RC-20260725143005.pdf", "receipt_RC-20260725143009.pdf"}));
        QCOMPARE(m_harness->dialogs.opened.size(), 2);
        QVERIFY(status_path().endsWith("receipt_RC-20260725143009.pdf"));
    }

    // The language is set before the page is built. The status line is compared with its English
    // wording directly, since status_path() recognises the Greek one.
    void englishInterface() {
        core::set_language("en");
        open_page();
        QCOMPARE(m_harness->child<QLabel>("amount_label")->text(), QString("Amount (€)"));
        QCOMPARE(m_harness->edit("contract_edit")->placeholderText(),
                 QString("Search by number, property or tenant"));
        QCOMPARE(m_harness->child<QToolButton>("record_chooser_button")->toolTip(),
                 QString("All choices"));
        fill("5");
        m_harness->click("generate_button");
        QVERIFY(m_page->status_label()->text().startsWith("The receipt (PDF) was created: "));
        m_harness->edit("amount_edit")->setText("0");
        m_harness->click("generate_button");
        QCOMPARE(m_harness->dialogs.last()->title, QString("Receipts"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("The amount must be greater than zero."));
    }

    // With the table renamed, reading the contracts fails as the page opens. The error dialog
    // names the table, the chooser stays empty, and the page remains usable: the button gives the
    // ordinary warning about a missing contract.
    void unreadableContractsLeaveAnEmptyList() {
        execute("ALTER TABLE contracts RENAME TO contracts_elsewhere");
        open_page();
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QVERIFY(m_harness->dialogs.last_text().contains("contracts"));
        QCOMPARE(chooser()->record_count(), 0);
        m_harness->dialogs.clear();
        m_harness->edit("description_edit")->setText("Ρεύμα");
        m_harness->edit("amount_edit")->setText("10");
        m_harness->click("generate_button");
        QCOMPARE(m_harness->dialogs.last_text(), QString("Επίλεξε συμφωνητικό."));
    }

    // The harness answers that the file could not be opened. The receipt already written stays in
    // the folder, and the error names its path with native separators, which is why status_path()
    // is converted back here.
    void desktopRefusalIsReportedWithTheFile() {
        open_page();
        m_harness->dialogs.open_url_result = false;
        fill("10");
        m_harness->click("generate_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QVERIFY(m_harness->dialogs.last_text().contains(QDir::toNativeSeparators(status_path())));
        QCOMPARE(receipt_files().size(), 1);
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The moc include after
// it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ReceiptsPageTest)
#include "test_receipts_page.moc"
