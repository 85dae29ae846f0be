/*
 * Drives the payments page through its widgets, as a user would, and checks the texts, table rows,
 * dialogs, opened addresses and stored rows that result. Each test gets a new harness, a clock
 * held at 15/07/2026 and two contracts. Tests usually write payments straight to the database,
 * then open the page, then click or type and read back through widgets found by object name. The
 * harness keeps the page and records dialogs and opened addresses, so nothing waits for a person.
 * The order matters: language and data have to be set before the page is opened, because it reads
 * them at that point.
 */
#include "support/page_harness.h"

#include "app/table_behaviour.h"
#include "app/theme.h"
#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "database/db.h"
#include "database/settings.h"
#include "screens/common/code_combo.h"
#include "screens/common/date_entry.h"
#include "screens/page.h"
#include "screens/payments/payments_page.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using testing_support::execute;
using testing_support::PageHarness;
using testing_support::scalar;
using Column = ui::PaymentHistoryModel::Column;

namespace {

// Contract 1: Γιάννης Παπαδόπουλος at A1, rent 500 with the 3.60 % duty (518.00 a month);
// contract 2: Ελένη Νίκου of Νίκου ΑΕ at B2, rent 400 without duty. "Today" is 15/07/2026.
const QString CONTRACT_1 = "#1 | A1 - Ερμού 5 | Γιάννης Παπαδόπουλος";
// Both labels have to match the drop-down's text letter for letter, since choose_contract looks
// them up with findText. A tenant with a company shows it after the name, one without shows the
// name alone.
const QString CONTRACT_2 = "#2 | B2 - Σταδίου 9 | Ελένη Νίκου - Νίκου ΑΕ";

// The ids are fixed rather than generated, so that contracts, payments and the labels above can
// refer to them. A second call on the same database would insert the same ids again.
void add_portfolio() {
    execute("INSERT INTO properties (id, code, property_type, address) "
            "VALUES (1, 'A1', 'apartment', 'Ερμού 5'), (2, 'B2', 'shop', 'Σταδίου 9')");
    execute("INSERT INTO tenants (id, full_name, company_name) "
            "VALUES (1, 'Γιάννης Παπαδόπουλος', NULL), (2, 'Ελένη Νίκου', 'Νίκου ΑΕ')");
    // Contract 2 stores the rate 3.6 too, but with the duty switched off, so its month must stay
    // at 400 and not become 414.40.
    execute("INSERT INTO contracts (id, property_id, tenant_id, start_date, end_date, "
            "monthly_rent, increase_type, digital_duty_enabled, digital_duty_rate) VALUES "
            "(1, 1, 1, '01/01/2026', '31/12/2026', 500, 'none', 1, 3.6), "
            "(2, 2, 2, '01/01/2026', '31/12/2026', 400, 'none', 0, 3.6)");
}

// Writes past the form, so a page that is already open does not learn of the new row until it
// reads again. The result is used as the new payment's id. The date defaults to 10/07/2026
// whatever the month is, which keeps the month a payment is for apart from the day it was made.
qint64 add_payment(qint64 contract, const QString& month, double amount,
                   const QString& method = "bank_deposit", const QString& date = "10/07/2026") {
    return execute("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                   "payment_method) VALUES (?, ?, ?, ?, ?)",
                   {contract, date, amount, month, method});
}

} // namespace

// Holds the harness and the page of the running test, with helpers that look widgets up on each
// call, so they keep working after a test opens the page again. The private slots are the tests; a
// slot ending in _data fills the table for the slot of the same name, which then runs once per
// row.
class PaymentsPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PageHarness> m_harness;
    // Borrowed from the harness, and replaced by each open_page. It is null until a test opens the
    // page.
    ui::PaymentsPage* m_page = nullptr;

    // Tests call this again to have new data or another language read. Pointers to widgets taken
    // before the call belong to the earlier page and should be fetched anew.
    void open_page() { m_page = m_harness->open<ui::PaymentsPage>(ui::show_payments); }
    ui::PaymentHistoryModel* model() const { return m_page->history_model(); }
    QTreeView* table() const { return m_harness->child<QTreeView>("payments_table"); }
    QComboBox* contract_combo() const { return m_harness->child<QComboBox>("contract_combo"); }
    QString info() const { return m_harness->child<QLabel>("contract_info")->text(); }
    // Without a role, data() returns the display text, so this compares what the user reads, such
    // as 518,00 €, and not the stored number.
    QString cell(int row, int column) const {
        return model()->data(model()->index(row, column)).toString();
    }
    // Lists only the rows the model has read so far, in table order. With a long history that is
    // the first part and not the whole of it.
    QStringList shown_ids() const {
        QStringList ids;
        for (int row = 0; row < model()->rowCount(); ++row)
            ids << cell(row, Column::Id);
        return ids;
    }

    // As the user picks a contract in the drop-down.
    void choose_contract(const QString& label) const {
        // An unknown label gives -1. The check then returns from this helper alone: the test is
        // marked as failed, but its remaining lines still run.
        const int index = contract_combo()->findText(label);
        QVERIFY(index >= 0);
        contract_combo()->setCurrentIndex(index);
        // Qt emits activated only when a user picks an entry, not for setCurrentIndex, so it is
        // emitted by hand to reach the page's handler.
        emit contract_combo()->activated(index);
    }

    // Clicks on the viewport because that is the widget that receives an item view's mouse events,
    // and visualRect is given in its coordinates.
    void select_row(int row) const {
        const QRect rect = table()->visualRect(model()->index(row, 0));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void double_click_payment(qint64 id) const {
        // The row is looked up in the model, not the database. A payment deleted behind the page's
        // back can therefore still be double-clicked, which the vanished payment tests rely on.
        const int row = model()->row_of(id);
        QVERIFY(row >= 0);
        // Without this, a row outside the visible part would have its centre outside the viewport
        // and the clicks would miss it.
        table()->scrollTo(model()->index(row, 0));
        const QRect rect = table()->visualRect(model()->index(row, 0));
        // A plain click goes first, as with a real mouse, where the first press and release come
        // before the double click.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Keyboard focus exists only in an active window. A test that reads the focus widget has to
    // call this first, and after open_page.
    void activate_window() const {
        m_harness->area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_harness->area));
    }

    // A valid new payment of contract 1 for 07/2026 with `amount`.
    void fill_form(const QString& amount) const {
        // The contract comes first because choosing it fills in the amount, which would overwrite
        // one typed earlier. Month, date and method keep the defaults of a new form.
        choose_contract(CONTRACT_1);
        m_harness->edit("amount_edit")->setText(amount);
    }

private slots:
    // Runs once before all tests, while init and cleanup run around each test and around each row
    // of a test's data.
    void initTestCase() { core::install_widget_hooks(); }

    void init() {
        // The tests count on empty tables here: add_portfolio inserts fixed ids, and several tests
        // compare COUNT(*) with exact numbers.
        m_harness = std::make_unique<PageHarness>();
        // Fixes the defaults of a new form, month 07/2026 and date 15/07/2026, so that the
        // expected texts do not depend on the day the tests run.
        core::set_now(QDateTime(QDate(2026, 7, 15), QTime(10, 0)));
        add_portfolio();
    }

    // Qt Test runs this after a failed test as well, so a test that stopped halfway in English
    // does not leave that language to the next, whose expected texts are mostly Greek. The page
    // pointer is cleared before the harness goes, so it never points at a destroyed page.
    void cleanup() {
        m_page = nullptr;
        m_harness.reset();
        core::set_language("el");
    }

    void monthStatus_data() {
        QTest::addColumn<QVector<double>>("amounts");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QColor>("background");
        // A month of contract 1 is due 500 + 18 = 518, so 300 + 218 leaves a balance of exactly
        // zero.
        QTest::newRow("two parts settle") << QVector<double>{300, 218} << "Πλήρης"
                                          << "0,00 €" << ui::PaymentHistoryModel::paid_background();
        // Neither part has an exact binary value, so their sum may miss 518 by a tiny fraction.
        // Counted in cents it is 30010 + 21790 = 51800, and the month must be settled.
        QTest::newRow("binary parts settle in cents")
            << QVector<double>{300.10, 217.90} << "Πλήρης"
            << "0,00 €" << ui::PaymentHistoryModel::paid_background();
        // The balance is what is due less what is paid: 518 - 200 = 318.
        QTest::newRow("partial") << QVector<double>{200} << "Μερική"
                                 << "318,00 €" << ui::PaymentHistoryModel::partial_background();
        // Paying too much gives a negative balance, 518 - 600 = -82, with a status and colour of
        // its own rather than those of a settled month.
        QTest::newRow("overpaid") << QVector<double>{600} << "Επιπλέον"
                                  << "-82,00 €" << ui::PaymentHistoryModel::overpaid_background();
    }

    void monthStatus() {
        QFETCH(QVector<double>, amounts);
        QFETCH(QString, status);
        QFETCH(QString, balance);
        QFETCH(QColor, background);
        double sum = 0;
        for (double amount : amounts) {
            add_payment(1, "07/2026", amount);
            sum += amount;
        }
        // Added last, so it has the highest id and stands in row 0 of the table, where newest
        // comes first. The loop over contract 1 therefore starts at row 1.
        add_payment(2, "07/2026", 400); // another contract's month stays apart
        open_page();
        QCOMPARE(model()->rowCount(), amounts.size() + 1);
        // Each part payment shows the figures of the whole month and not of its own amount: with
        // parts of 300 and 218, both rows show a monthly total of 518,00 € and the same status.
        for (int row = 1; row < model()->rowCount(); ++row) {
            QCOMPARE(cell(row, Column::Rent), QString("500,00 €"));
            QCOMPARE(cell(row, Column::DigitalDuty), QString("18,00 €"));
            QCOMPARE(cell(row, Column::TotalRent), QString("518,00 €"));
            QCOMPARE(cell(row, Column::TotalMonth), core::format_money(sum));
            QCOMPARE(cell(row, Column::Balance), balance);
            QCOMPARE(cell(row, Column::Status), status);
            QCOMPARE(model()
                         ->data(model()->index(row, Column::Status), Qt::BackgroundRole)
                         .value<QColor>(),
                     background);
        }
        QCOMPARE(cell(0, Column::Property), QString("B2 - Σταδίου 9"));
        QCOMPARE(cell(0, Column::Tenant), QString("Ελένη Νίκου - Νίκου ΑΕ"));
        // 400 paid against a rent of 400 without duty settles contract 2, whatever contract 1 paid
        // in the same month.
        QCOMPARE(cell(0, Column::Status), QString("Πλήρης"));
        QCOMPARE(cell(0, Column::Method), QString("Τραπεζική κατάθεση"));
    }

    // Only words change with the language. Money keeps the decimal comma, as in 318,00 € for 518 -
    // 200.
    void historyInEnglish() {
        core::set_language("en");
        add_payment(1, "07/2026", 200, "cash");
        open_page();
        QCOMPARE(cell(0, Column::Status), QString("Partial"));
        QCOMPARE(cell(0, Column::Method), QString("Cash"));
        QCOMPARE(cell(0, Column::Balance), QString("318,00 €"));
        QCOMPARE(model()->headerData(Column::TotalMonth, Qt::Horizontal).toString(),
                 QString("Monthly total"));
    }

    // The expected ids are those search() creates by its order of insertion, listed newest first:
    // 1 cash, 2 standing order, 3 card for 06/2026, 4 other. Contract 1 has payments 1 and 3,
    // contract 2 has 2 and 4.
    void search_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("ids");
        // Spaces alone count as no search at all, not as a text to be found.
        QTest::newRow("empty shows all") << "  " << QStringList{"4", "3", "2", "1"};
        QTest::newRow("tenant, any case") << "ΠΑΠ" << QStringList{"3", "1"};
        QTest::newRow("company") << "νίκου αε" << QStringList{"4", "2"};
        // Finds payment 4 by its id alone. Payment 2 has an amount of 400, yet it must not appear,
        // so the digits of an amount do not count as a match here.
        QTest::newRow("identifier") << "4" << QStringList{"4"};
        // Both the stored code and the label shown for it find a payment: this row uses the code
        // of payment 2, and a later one its Greek label.
        QTest::newRow("stored method code") << "standing_order" << QStringList{"2"};
        QTest::newRow("method as shown") << "Μετρητά" << QStringList{"1"};
        QTest::newRow("method label of two words") << "πάγια εντολή" << QStringList{"2"};
        QTest::newRow("method label part") << "κάρ" << QStringList{"3"};
        // One search may span two columns. Payment 4 is also for 06/2026 but was paid on
        // 10/07/2026, so only payment 3 fits both parts.
        QTest::newRow("across month and date") << "06/2026 05/07" << QStringList{"3"};
        QTest::newRow("across property and tenant") << "ερμού 5 γιάννης" << QStringList{"3", "1"};
        QTest::newRow("no match") << "zzz" << QStringList{};
    }

    void search() {
        QFETCH(QString, search);
        QFETCH(QStringList, ids);
        add_payment(1, "07/2026", 518, "cash");
        add_payment(2, "07/2026", 400, "standing_order");
        add_payment(1, "06/2026", 518, "card", "05/07/2026");
        add_payment(2, "06/2026", 400, "other");
        open_page();
        // Typing is enough to search: the rows are compared straight after setText, with no Enter
        // key and no waiting.
        m_harness->edit("search_edit")->setText(search);
        QCOMPARE(shown_ids(), ids);
    }

    // The method is found as the table shows it, in either language; a stored label of the
    // other language (an older file) is found too.
    void searchByTheMethodAsShown() {
        add_payment(1, "07/2026", 518, "cash");
        add_payment(2, "07/2026", 400, "bank_transfer");
        // Stores the Greek label where the other rows store a code. In English, a search for Cash
        // must still find this payment, id 3, next to id 1 with the code cash.
        add_payment(1, "06/2026", 518, "Μετρητά");
        add_payment(2, "06/2026", 400, "card");
        const struct {
            const char* language;
            const char* search;
        } cases[] = {{"el", "Μετρητά"}, {"en", "Cash"}, {"en", "cash"}};
        for (const auto& c : cases) {
            // The language goes before open_page in each round, so that the page is built and its
            // payments read in the language being searched.
            core::set_language(c.language);
            open_page();
            m_harness->edit("search_edit")->setText(QString::fromUtf8(c.search));
            QCOMPARE(shown_ids(), (QStringList{"3", "1"}));
        }
        core::set_language("en");
        open_page();
        m_harness->edit("search_edit")->setText("Bank transfer");
        // The same payment, stored as bank_transfer, is found by its English label here and by a
        // Greek word below.
        QCOMPARE(shown_ids(), QStringList{"2"});
        core::set_language("el");
        open_page();
        m_harness->edit("search_edit")->setText("έμβασμα");
        QCOMPARE(shown_ids(), QStringList{"2"});
    }

    // A month already partly paid offers what is left of it, and says what is paid; a settled
    // month offers nothing.
    void partlyPaidMonthFillsTheRemainder() {
        // Rent 515,00 € with the 3.60 % duty: 533,54 € a month.
        execute("INSERT INTO contracts (id, property_id, tenant_id, start_date, end_date, "
                "monthly_rent, increase_type, digital_duty_enabled, digital_duty_rate) VALUES "
                "(3, 2, 1, '01/01/2026', '31/12/2026', 515, 'none', 1, 3.6)");
        // Contract 3 joins the second property with the first tenant, so the label has the address
        // of contract 2 but no company.
        const QString contract = "#3 | B2 - Σταδίου 9 | Γιάννης Παπαδόπουλος";
        // July has 100.10 + 199.90 = 300 paid, which leaves 533.54 - 300 = 233.54. June has 300 +
        // 233.54 = 533.54, which leaves nothing.
        add_payment(3, "07/2026", 100.10);
        add_payment(3, "07/2026", 199.90);
        add_payment(3, "06/2026", 300);
        add_payment(3, "06/2026", 233.54);
        // Ends in a line break because a line about what is paid usually follows. %1 takes the
        // month.
        const QString rates = "Μίσθωμα για %1: 515,00 €\nΨηφιακό τέλος 3,60 %: 18,54 €\n"
                              "Συνολικό πληρωτέο: 533,54 €\n";
        open_page();
        choose_contract(contract);
        // The amount field is filled with a decimal point, while the box beside it shows the same
        // sum with a comma.
        QCOMPARE(m_harness->edit("amount_edit")->text(), QString("233.54"));
        QCOMPARE(info(), rates.arg("07/2026") + "Πληρωμένα: 300,00 € · Υπόλοιπο: 233,54 €");

        // Settled: nothing is offered and the line says so.
        m_harness->edit("month_edit")->setText("06/2026");
        // setText does not emit editingFinished, which Qt sends on Enter or when the field loses
        // focus. The page works out the amount again on that signal, so the test emits it.
        emit m_harness->edit("month_edit")->editingFinished();
        QCOMPARE(m_harness->edit("amount_edit")->text(), QString());
        QCOMPARE(info(), rates.arg("06/2026") + "Πληρωμένα: 533,54 € · Ο μήνας έχει εξοφληθεί.");

        // Nothing paid: the whole total, and no line.
        m_harness->edit("month_edit")->setText("08/2026");
        emit m_harness->edit("month_edit")->editingFinished();
        QCOMPARE(m_harness->edit("amount_edit")->text(), QString("533.54"));
        // With nothing paid there is no further line, so the last line break of the expected text
        // is cut off.
        QCOMPARE(info(), rates.arg("08/2026").chopped(1));

        // Saving the remainder settles the month, and the form then offers nothing for it.
        m_harness->edit("month_edit")->setText("07/2026");
        // Going back to July has the page offer 233.54 again. The save below stores that offer as
        // it stands, which brings the month to 300 + 233.54 = 533.54.
        emit m_harness->edit("month_edit")->editingFinished();
        m_harness->click("save_button");
        QCOMPARE(scalar("SELECT SUM(amount) FROM payments WHERE contract_id = 3 AND "
                        "payment_month = '07/2026'")
                     .toDouble(),
                 533.54);
        // A successful save leaves a new form without a contract, so it has to be chosen again
        // before the page can say what is left of July.
        choose_contract(contract);
        QCOMPARE(m_harness->edit("amount_edit")->text(), QString());

        core::set_language("en");
        // 533.54 - 33.54 leaves a round 500, which the field must still show with two decimals.
        add_payment(3, "09/2026", 33.54);
        open_page();
        choose_contract(contract);
        m_harness->edit("month_edit")->setText("09/2026");
        emit m_harness->edit("month_edit")->editingFinished();
        QCOMPARE(m_harness->edit("amount_edit")->text(), QString("500.00"));
        QVERIFY(info().endsWith("\nPaid so far: 33,54 € · Remaining: 500,00 €"));
        m_harness->edit("month_edit")->setText("06/2026");
        emit m_harness->edit("month_edit")->editingFinished();
        QVERIFY(info().endsWith("\nPaid so far: 533,54 € · The month is settled."));
    }

    // The figure for the month follows the month a payment is for, not the day it was made. The
    // 518 paid on 15/07/2026 is for June, so July shows 100,50 € while the total is 518 + 100.50 =
    // 618,50 €.
    void summaryCountsByPaymentMonth() {
        add_payment(1, "06/2026", 518, "cash", "15/07/2026"); // last month's rent paid today
        add_payment(1, "07/2026", 100.5);
        open_page();
        QCOMPARE(m_harness->child<QLabel>("count_value")->text(), QString("2"));
        QCOMPARE(m_harness->child<QLabel>("total_value")->text(), QString("618,50 €"));
        QCOMPARE(m_harness->child<QLabel>("month_value")->text(), QString("100,50 €"));
    }

    void newFormDefaults() {
        open_page();
        QCOMPARE(m_harness->child<QLabel>("form_title")->text(), QString("Νέα πληρωμή"));
        QCOMPARE(m_harness->edit("month_edit")->text(), QString("07/2026"));
        QCOMPARE(m_harness->child<ui::DateEntry>("date_entry")->text(), QString("15/07/2026"));
        QCOMPARE(m_harness->child<QComboBox>("method_combo")->currentText(),
                 QString("Τραπεζική κατάθεση"));
        // No contract is preselected although the list is filled, so the user has to pick one
        // before saving.
        QCOMPARE(contract_combo()->currentText(), QString());
        QCOMPARE(contract_combo()->itemText(0), CONTRACT_2); // highest identifier first
        QCOMPARE(info(), QString("Επίλεξε συμφωνητικό."));
        // isVisibleTo asks whether the button would show if the page did, so the answer does not
        // depend on the window being on screen.
        QVERIFY(!m_harness->child<QPushButton>("delete_button")->isVisibleTo(m_page));
    }

    // The label differs by language, but the test expects the same stored code, bank_deposit, for
    // both rows.
    void savingANewPaymentStoresTheMethodCode_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        QTest::newRow("Greek") << "el"
                               << "Τραπεζική κατάθεση";
        QTest::newRow("English") << "en"
                                 << "Bank deposit";
    }

    void savingANewPaymentStoresTheMethodCode() {
        QFETCH(QString, language);
        QFETCH(QString, label);
        core::set_language(language);
        open_page();
        int changes = 0;
        // Set after open_page, because the callback belongs to that page object. It must run
        // exactly once for a save.
        m_page->payments_changed_by_form = [&changes] { ++changes; };
        QCOMPARE(m_harness->child<QComboBox>("method_combo")->currentText(), label);
        // Greek notation: the point groups thousands and the comma starts the decimals, so 1234.5
        // must be stored. The default amount for the contract, 518.00, is overwritten.
        fill_form("1.234,50");
        // The spaces around the reference must be gone in the stored row.
        m_harness->edit("reference_edit")->setText("  ΑΒ-1 ");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        // The Greek sentence serves as the key for tr_text, so the same line gives the expected
        // message in both languages.
        QCOMPARE(m_harness->dialogs.last_text(), core::tr_text("Η πληρωμή αποθηκεύτηκε επιτυχώς."));
        core::Connection connection = core::get_connection();
        core::Statement row(connection, "SELECT contract_id, payment_month, payment_date, amount, "
                                        "payment_method, reference_number, notes FROM payments");
        // The statement has no row to read until step succeeds. No WHERE is needed, since the
        // table held nothing before the save.
        QVERIFY(row.step());
        QCOMPARE(row.integer(0), 1);
        QCOMPARE(row.text(1), QString("07/2026"));
        QCOMPARE(row.text(2), QString("15/07/2026"));
        QCOMPARE(row.real(3), 1234.5);
        QCOMPARE(row.text(4), QString("bank_deposit"));
        QCOMPARE(row.text(5), QString("ΑΒ-1"));
        // Notes left blank are stored as empty text and not as NULL.
        QVERIFY(!row.is_null(6));
        QCOMPARE(changes, 1);
        QCOMPARE(model()->rowCount(), 1);
        QCOMPARE(m_harness->child<QLabel>("count_value")->text(), QString("1"));
        QCOMPARE(contract_combo()->currentText(), QString()); // back to a new form
    }

    // In a new form, choosing a contract offers its amount. While a payment is being edited the
    // recorded amount has to stay, or looking at another contract would change what was paid; only
    // the box of figures follows the choice.
    void contractChoiceFillsTheAmountOnlyInCreateMode() {
        const qint64 id = add_payment(2, "07/2026", 400);
        open_page();
        choose_contract(CONTRACT_1);
        QCOMPARE(m_harness->edit("amount_edit")->text(), QString("518.00"));
        QCOMPARE(info(), QString("Μίσθωμα για 07/2026: 500,00 €\nΨηφιακό τέλος 3,60 %: 18,00 €\n"
                                 "Συνολικό πληρωτέο: 518,00 €"));

        double_click_payment(id);
        QCOMPARE(m_page->selected_payment_id(), std::optional<qint64>(id));
        // A loaded payment shows its amount as 400.0, whereas an offered amount has two decimals,
        // as in 518.00 above. The exact texts differ on purpose between the two ways of filling
        // the field.
        QCOMPARE(m_harness->edit("amount_edit")->text(), QString("400.0"));
        // A contract without duty gets a single line for the rent, with another word for it, and
        // no line for the total. The payment being edited counts towards what is paid.
        QCOMPARE(info(), QString("Ενοίκιο για 07/2026: 400,00 €\n"
                                 "Πληρωμένα: 400,00 € · Ο μήνας έχει εξοφληθεί."));
        choose_contract(CONTRACT_1);
        QCOMPARE(m_harness->edit("amount_edit")->text(), QString("400.0"));
        QVERIFY(info().startsWith("Μίσθωμα για 07/2026"));
    }

    void infoBoxInEnglishAndForABadMonth() {
        core::set_language("en");
        open_page();
        choose_contract(CONTRACT_1);
        QCOMPARE(info(), QString("Rent for 07/2026: 500,00 €\nDigital duty 3.60%: 18,00 €\n"
                                 "Total payable: 518,00 €"));
        // A typed amount, by which the test later sees whether the page filled the field again.
        m_harness->edit("amount_edit")->setText("99");
        m_harness->edit("month_edit")->setText("13/2026");
        emit m_harness->edit("month_edit")->editingFinished();
        QCOMPARE(info(), QString("Rent for 07/2026: 500,00 €\nDigital duty 3.60%: 18,00 €\n"
                                 "Total payable: 518,00 €")); // an invalid month changes nothing
        // One digit for the month is accepted. As nothing is paid for August, the whole 518.00 is
        // offered and replaces the typed 99.
        m_harness->edit("month_edit")->setText("8/2026");
        emit m_harness->edit("month_edit")->editingFinished();
        QCOMPARE(m_harness->edit("amount_edit")->text(), QString("518.00"));
        m_harness->edit("month_edit")->setText("2026-08");
        // A bad month is treated in two ways: finishing the month field leaves the box as it was,
        // while choosing a contract replaces the figures with a request for a valid month.
        choose_contract(CONTRACT_1);
        QCOMPARE(info(), QString("Enter a valid payment month (MM/YYYY)."));
    }

    // Each row spoils one field and keeps the others valid, so the title, message and focus can
    // only come from that field.
    void validation_data() {
        QTest::addColumn<QString>("contract");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QString ok_month = "07/2026", ok_date = "15/07/2026";
        QTest::newRow("no contract") << "" << ok_month << ok_date << "10"
                                     << "Λείπει συμφωνητικό"
                                     << "Επίλεξε ένα συμφωνητικό."
                                     << "contract_combo";
        QTest::newRow("bad month") << CONTRACT_1 << "2026/07" << ok_date << "10"
                                   << "Λάθος μήνας"
                                   << "Ο μήνας πρέπει να έχει μορφή ΜΜ/ΕΕΕΕ."
                                   << "month_edit";
        // The form is right, but April has 30 days, so the date must be checked against the
        // calendar and not only for its pattern.
        QTest::newRow("bad date") << CONTRACT_1 << ok_month << "31/04/2026"
                                  << "10"
                                  << "Λάθος ημερομηνία"
                                  << "Η ημερομηνία πρέπει να έχει μορφή ΗΗ/ΜΜ/ΕΕΕΕ."
                                  << "date_edit";
        // Texts that are no number at all, an empty field and a mix of separators share one
        // message. The amount is part of the row's name, so a failure says which one it was.
        for (const char* amount : {"abc", "", "1.2.3,4,5"})
            QTest::newRow(qPrintable(QString("amount '%1'").arg(amount)))
                << CONTRACT_1 << ok_month << ok_date << amount << "Λάθος ποσό"
                << "Το ποσό πρέπει να είναι αριθμός."
                << "amount_edit";
        // These do read as numbers, so they get the other message, about being greater than zero.
        // 0,00 is zero written with a decimal comma.
        for (const char* amount : {"0", "-5", "0,00"})
            QTest::newRow(qPrintable(QString("amount %1").arg(amount)))
                << CONTRACT_1 << ok_month << ok_date << amount << "Λάθος ποσό"
                << "Το ποσό πρέπει να είναι μεγαλύτερο από μηδέν."
                << "amount_edit";
    }

    void validation() {
        QFETCH(QString, contract);
        QFETCH(QString, month);
        QFETCH(QString, date);
        QFETCH(QString, amount);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        open_page();
        activate_window();
        if (!contract.isEmpty())
            choose_contract(contract);
        // Set after the contract, because choosing one fills the amount. The texts go in without
        // editingFinished, so the save itself has to find the bad value.
        m_harness->edit("month_edit")->setText(month);
        m_harness->child<ui::DateEntry>("date_entry")->setText(date);
        m_harness->edit("amount_edit")->setText(amount);
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last()->title, title);
        QCOMPARE(m_harness->dialogs.last_text(), message);
        // focusWidget returns null when no window of the application is active, which is why the
        // window was activated first. The date is typed through date_entry, but the focus lands on
        // the widget named date_edit.
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(scalar("SELECT COUNT(*) FROM payments").toInt(), 0);
    }

    // The method is neither a known code nor a label. It must be shown as stored and come back
    // unchanged when only the amount is edited, so that saving an old payment does not lose it.
    void editingUpdatesThePayment() {
        const qint64 id = add_payment(1, "07/2026", 300, "weird method");
        open_page();
        double_click_payment(id);
        QCOMPARE(m_harness->child<QLabel>("form_title")->text(),
                 QString("Επεξεργασία πληρωμής #%1").arg(id));
        QCOMPARE(m_harness->child<QPushButton>("save_button")->text(),
                 QString("Ενημέρωση πληρωμής"));
        QVERIFY(m_harness->child<QPushButton>("delete_button")->isVisibleTo(m_page));
        QCOMPARE(contract_combo()->currentText(), CONTRACT_1);
        QCOMPARE(m_harness->child<QComboBox>("method_combo")->currentText(),
                 QString("weird method"));
        m_harness->edit("amount_edit")->setText("518");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last_text(), QString("Η πληρωμή ενημερώθηκε επιτυχώς."));
        QCOMPARE(scalar("SELECT amount FROM payments WHERE id = ?", {id}).toDouble(), 518.0);
        QCOMPARE(scalar("SELECT payment_method FROM payments WHERE id = ?", {id}).toString(),
                 QString("weird method"));
        // Still one row: saving a loaded payment updates it and adds none. The page then has no
        // payment selected and is back in a new form.
        QCOMPARE(scalar("SELECT COUNT(*) FROM payments").toInt(), 1);
        QVERIFY(!m_page->selected_payment_id());
        QCOMPARE(cell(0, Column::Status), QString("Πλήρης"));
    }

    // The payment disappears between loading and saving. The update must not pass for a success,
    // and what was typed stays in the form for the user to save again.
    void updatingAVanishedPaymentKeepsWhatWasTyped() {
        const qint64 id = add_payment(1, "07/2026", 300);
        open_page();
        double_click_payment(id);
        m_harness->edit("amount_edit")->setText("301");
        execute("DELETE FROM payments WHERE id = ?", {id});
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Η πληρωμή δεν υπάρχει πλέον."));
        QCOMPARE(scalar("SELECT COUNT(*) FROM payments").toInt(), 0);
        QCOMPARE(m_harness->edit("amount_edit")->text(), QString("301"));
        // With the selection gone, the form is that of a new payment. This is what makes the
        // second click on the save button insert a row instead of looking for the old one again.
        QVERIFY(!m_page->selected_payment_id());
        QCOMPARE(model()->rowCount(), 0);
        m_harness->click("save_button"); // now recorded as a new payment
        QCOMPARE(scalar("SELECT amount FROM payments").toDouble(), 301.0);
    }

    void vanishedPaymentWarnsAndReloads() {
        const qint64 gone = add_payment(1, "07/2026", 300);
        add_payment(1, "07/2026", 218);
        open_page();
        // Deleted after the page has read its rows, so the table still shows the payment until the
        // double click finds it missing.
        execute("DELETE FROM payments WHERE id = ?", {gone});
        double_click_payment(gone);
        QCOMPARE(m_harness->dialogs.last()->title, QString("Δεν βρέθηκε"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Η πληρωμή δεν υπάρχει πλέον."));
        // The warning comes with a new read of the table. The payment left covers 218 of 518, so
        // its month is partial, where the two together had settled it.
        QCOMPARE(model()->rowCount(), 1);
        QCOMPARE(cell(0, Column::Status), QString("Μερική"));
        QVERIFY(!m_page->selected_payment_id());
    }

    void deletingAsksFirst() {
        const qint64 id = add_payment(1, "07/2026", 300);
        open_page();
        m_harness->click("delete_button"); // hidden, but a direct call must still be safe
        QCOMPARE(m_harness->dialogs.last()->title, QString("Δεν έχει επιλεγεί πληρωμή"));
        double_click_payment(id);
        // The answer is queued before the click because the question is asked and answered while
        // the click is being handled. False stands for a refusal, after which the row must still
        // be there.
        m_harness->dialogs.answers.enqueue(false);
        m_harness->click("delete_button");
        QCOMPARE(m_harness->dialogs.last()->title, QString("Επιβεβαίωση διαγραφής"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Θέλεις να διαγράψεις την πληρωμή #%1;\n\n"
                         "Θα μπει στον Κάδο, από όπου μπορεί να επανέλθει (Ρυθμίσεις → Κάδος).")
                     .arg(id));
        QCOMPARE(scalar("SELECT COUNT(*) FROM payments").toInt(), 1);
        // No new double click is needed: after a refusal the payment stays loaded, and the button
        // asks about it again.
        m_harness->dialogs.answers.enqueue(true);
        m_harness->click("delete_button");
        QCOMPARE(m_harness->dialogs.last_text(), QString("Η πληρωμή διαγράφηκε."));
        QCOMPARE(scalar("SELECT COUNT(*) FROM payments").toInt(), 0);
        QCOMPARE(model()->rowCount(), 0);
        QVERIFY(!m_page->selected_payment_id());
    }

    void databaseErrorOnSaveKeepsTheForm() {
        // The trigger makes each insert into payments fail with this text, which the page must
        // show below its own sentence. Reading the table still works, so the page opens normally.
        execute("CREATE TRIGGER refuse BEFORE INSERT ON payments "
                "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
        open_page();
        fill_form("518");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Σφάλμα βάσης"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Δεν αποθηκεύτηκε η πληρωμή.\n\ndisk says no"));
        // After a failed save the form keeps its contents, unlike after a successful one, which
        // empties it.
        QCOMPARE(contract_combo()->currentText(), CONTRACT_1);
        QCOMPARE(m_harness->edit("amount_edit")->text(), QString("518"));
    }

    void receiptNeedsAChosenPayment() {
        add_payment(1, "07/2026", 300);
        open_page();
        m_harness->click("receipt_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Εκτύπωση απόδειξης"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Επίλεξε πρώτα μια πληρωμή από τον πίνακα."));
        QVERIFY(m_harness->dialogs.opened.isEmpty());
        // In the interface language.
        core::set_language("en");
        // The page is not opened again here, so the message has to be looked up in the current
        // language at the time of the click.
        m_harness->click("receipt_button");
        QCOMPARE(m_harness->dialogs.last()->title, QString("Print receipt"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Select a payment from the table first."));
        core::set_language("el");
    }

    void receiptOfTheHighlightedRow() {
        const qint64 loaded = add_payment(1, "07/2026", 300);
        const qint64 other = add_payment(2, "07/2026", 400);
        open_page();
        // A highlighted row alone is the chosen payment.
        select_row(model()->row_of(other));
        m_harness->click("receipt_button");
        QCOMPARE(m_harness->dialogs.opened.size(), 1);
        const QString first = m_harness->dialogs.opened.last().toLocalFile();
        // The year may be any four digits, but the running number has to be 0001, since this is
        // the first receipt of the test.
        QVERIFY2(
            QRegularExpression("/Receipts/receipt_AP-\\d{4}-0001\\.pdf$").match(first).hasMatch(),
            qPrintable(first));
        // Loaded and then another row highlighted: the highlighted one, reprinted.
        double_click_payment(loaded);
        // Two payments are in play now: one loaded in the form and another highlighted in the
        // table. The highlighted one wins, and as it already has a receipt, the same path must be
        // opened with no new number taken.
        select_row(model()->row_of(other));
        m_harness->click("receipt_button");
        QCOMPARE(m_harness->dialogs.opened.size(), 2);
        QCOMPARE(m_harness->dialogs.opened.last().toLocalFile(), first);
        // The loaded payment once no row is highlighted: its own receipt, the next number.
        double_click_payment(loaded);
        // Clears the highlight but not the form, so the loaded payment is the only one left to
        // print.
        table()->clearSelection();
        m_harness->click("receipt_button");
        QCOMPARE(m_harness->dialogs.opened.size(), 3);
        const QString path = m_harness->dialogs.opened.last().toLocalFile();
        QVERIFY2(
            QRegularExpression("/Receipts/receipt_AP-\\d{4}-0002\\.pdf$").match(path).hasMatch(),
            qPrintable(path));
        QVERIFY(QFile::exists(path));
        // A reprint is the same receipt.
        m_harness->click("receipt_button");
        QCOMPARE(m_harness->dialogs.opened.size(), 4);
        QCOMPARE(m_harness->dialogs.opened.last().toLocalFile(), path);

        // The payment is still loaded in the form but gone from the database. The test expects an
        // error and no fifth opened file, although its receipt was printed before.
        execute("DELETE FROM payments WHERE id = ?", {loaded});
        m_harness->click("receipt_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Εκτύπωση απόδειξης"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Η πληρωμή δεν βρέθηκε."));
        QCOMPARE(m_harness->dialogs.opened.size(), 4);
    }

    void receiptTheDesktopCannotOpenIsSaidWithItsPath() {
        const qint64 loaded = add_payment(1, "07/2026", 300);
        open_page();
        double_click_payment(loaded);
        // Makes the harness answer as if the desktop could not open the file. The attempt is still
        // recorded, which is how the test learns the path.
        m_harness->dialogs.open_url_result = false;
        m_harness->click("receipt_button");
        QCOMPARE(m_harness->dialogs.opened.size(), 1);
        const QString path = m_harness->dialogs.opened.first().toLocalFile();
        QVERIFY(QFile::exists(path));
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Εκτύπωση απόδειξης"));
        // The user may have to find the file by hand, so the message gives the path with the
        // separators of the platform.
        QCOMPARE(m_harness->dialogs.last_text(),
                 "Δεν ήταν δυνατό να ανοίξει το αρχείο:\n" + QDir::toNativeSeparators(path));
    }

    // Another program holds the database: the page waits for it once and says so once.
    void lockedDatabaseIsReportedOnce() {
        add_payment(1, "07/2026", 300);
        {
            core::Connection other(core::database_file());
            // Keeps the database locked while the page opens, so its reads fail. The ROLLBACK then
            // lets go of the lock before the checks.
            other.exec("BEGIN EXCLUSIVE");
            open_page();
            other.exec("ROLLBACK");
        }
        // Contracts and payments both have to be read, yet only one dialog may appear: the first
        // failure is reported and the rest are not announced again.
        QCOMPARE(m_harness->dialogs.shown.size(), 1);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Σφάλμα βάσης"));
        QVERIFY(m_harness->dialogs.last_text().startsWith(
            "Δεν φορτώθηκαν τα συμφωνητικά.\n\nΗ βάση δεδομένων χρησιμοποιείται από άλλο "
            "πρόγραμμα. Κλείσε το και άνοιξε ξανά τη σελίδα.\n\n"));
        QCOMPARE(contract_combo()->count(), 0);
        QCOMPARE(model()->rowCount(), 0);

        // Opened again once the other program let go, the page reads everything.
        m_harness->dialogs.clear();
        open_page();
        QVERIFY(m_harness->dialogs.shown.isEmpty());
        QCOMPARE(contract_combo()->count(), 2);
        QCOMPARE(model()->rowCount(), 1);
    }

    void rowUnderThePointerIsHighlighted() {
        add_payment(1, "07/2026", 200); // partial
        // Added second, so the settled June payment stands in row 0 and the partial July payment
        // in row 1.
        add_payment(1, "06/2026", 518); // paid
        open_page();
        // The calendar above pushes the table down: scroll it to the top, where the pointer
        // of the offscreen screen reaches.
        auto* scroll = m_harness->child<QScrollArea>("page_scroll");
        // Lets the pending layout work finish first. Until then the table's position and the
        // scroll bar's range may be out of date.
        QCoreApplication::processEvents();
        scroll->verticalScrollBar()->setValue(table()->mapTo(scroll->widget(), QPoint(0, 0)).y());
        // Reads the colour in the tenant column and not the status column, so the checks show that
        // both the status colour and the highlight reach other cells of the row.
        const auto background = [this](int row) {
            return model()
                ->data(model()->index(row, Column::Tenant), Qt::BackgroundRole)
                .value<QColor>();
        };
        const auto centre = [this](int row) {
            return table()->visualRect(model()->index(row, 1)).center();
        };
        QTest::mouseMove(table()->viewport(), centre(0));
        QCOMPARE(background(0), ui::PaymentHistoryModel::hover_background());
        QCOMPARE(background(1), ui::PaymentHistoryModel::partial_background());
        QTest::mouseMove(table()->viewport(), centre(1));
        // A row the pointer has left must return to the colour of its own status.
        QCOMPARE(background(0), ui::PaymentHistoryModel::paid_background());
        QCOMPARE(background(1), ui::PaymentHistoryModel::hover_background());
        QEvent leave(QEvent::Leave);
        // No real pointer leaves the table in a test, so the event is sent by hand. -1 then stands
        // for no highlighted row.
        QApplication::sendEvent(table(), &leave);
        QCOMPARE(model()->hovered_row(), -1);
        QCOMPARE(background(1), ui::PaymentHistoryModel::partial_background());
        QTest::mouseMove(table()->viewport(), centre(1));
        // The search removes all rows, so a row number kept from before would point at a row that
        // no longer exists.
        m_harness->edit("search_edit")->setText("zzz"); // the highlighted row goes
        QCOMPARE(model()->hovered_row(), -1);
    }

    void centerWindow() {
        QWidget window;
        window.show();
        const QSize screen = window.screen()->geometry().size();
        ui::center_window(&window, 401, 301);
        QCOMPARE(window.size(), QSize(401, 301));
        // The odd sizes make the halves subject to whole number division. The expected position
        // uses only the screen's width and height, so it takes the screen to begin at 0, 0.
        QCOMPARE(window.pos(), QPoint((screen.width() - 401) / 2, (screen.height() - 301) / 2));
        // Larger than the screen, the same sum would give (w - (w + 100)) / 2 = -50 and push the
        // title bar out of reach. The position must stop at 0, 0.
        ui::center_window(&window, screen.width() + 100, screen.height() + 51);
        QCOMPARE(window.pos(), QPoint(0, 0));
    }

    // Without any stored link, the button shows a dialog and opens nothing.
    void bankQuickAccess() {
        open_page();
        m_harness->click("bank_button");
        QCOMPARE(m_harness->dialogs.last()->title, QString("Τραπεζικοί Σύνδεσμοι"));
        QVERIFY(m_harness->dialogs.opened.isEmpty());

        core::add_bank_link("Beta", "https://beta.example/login");
        core::add_bank_link("Alpha", "https://alpha.example/");
        open_page();
        auto* banks = m_harness->child<QComboBox>("bank_combo");
        // Alpha comes first although it was added second, so the list is ordered by name. Index 1
        // below is therefore Beta.
        QCOMPARE(banks->currentText(), QString("Alpha"));
        banks->setCurrentIndex(1);
        m_harness->click("bank_button");
        QCOMPARE(m_harness->dialogs.opened, QList<QUrl>{QUrl("https://beta.example/login")});
    }

    void bankLinksOtherThanWebAreRefused() {
        // Addresses as a restored file may carry them: only http and https go to the desktop.
        core::add_bank_link("A file", "file:///usr/bin/xterm");
        core::add_bank_link("B script", "javascript:alert(1)");
        core::add_bank_link("C web", "www.bank.example");
        open_page();
        auto* banks = m_harness->child<QComboBox>("bank_combo");
        for (int index : {0, 1}) {
            banks->setCurrentIndex(index);
            // Forgets the dialog of the round before, so that each refusal has to show an error of
            // its own.
            m_harness->dialogs.clear();
            m_harness->click("bank_button");
            QVERIFY(m_harness->dialogs.opened.isEmpty());
            QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
            QCOMPARE(m_harness->dialogs.last()->title, QString("Τραπεζικοί Σύνδεσμοι"));
            QVERIFY(m_harness->dialogs.last_text().startsWith(
                "Ανοίγουν μόνο διευθύνσεις http και https. Ο σύνδεσμος δεν ανοίχτηκε:\n"));
        }
        banks->setCurrentIndex(2);
        m_harness->click("bank_button");
        // An address stored without a scheme is opened as http, and is not refused for lacking
        // one.
        QCOMPARE(m_harness->dialogs.opened, QList<QUrl>{QUrl("http://www.bank.example")});
    }

    void slotsForTheCalendarAndBulkEntry() {
        open_page();
        auto* slot = m_harness->child<QWidget>("calendar_slot");
        QCOMPARE(slot, m_page->calendar_slot());
        QVERIFY(slot->layout());
        // The payment calendar fills the slot and the bulk window is behind the button.
        QCOMPARE(slot->layout()->count(), 1);
        QVERIFY(slot->findChild<QWidget*>("calendar_panel"));
        auto* bulk = m_harness->child<QPushButton>("bulk_button");
        QVERIFY(bulk->isEnabled());
        // An empty function means there is nothing to open, so the button must be disabled.
        // Setting a real one enables it again.
        m_page->set_open_bulk({});
        QVERIFY(!bulk->isEnabled());
        int opened = 0;
        m_page->set_open_bulk([&opened] { ++opened; });
        QVERIFY(bulk->isEnabled());
        m_harness->click("bulk_button");
        QCOMPARE(opened, 1);
        // The two maps are opposite views of the same contracts: one goes from label to id, the
        // other from id to label.
        QCOMPARE(m_page->contract_ids().value(CONTRACT_2), 2);
        QCOMPARE(m_page->contract_choices_by_id().value(1), CONTRACT_1);
    }

    void failureInAHandlerIsShown() {
        open_page();
        choose_contract(CONTRACT_1);
        // With the table renamed, the next query on contracts fails inside the handler for the
        // drop-down. The failure must end in an error dialog and not leave the handler, where Qt
        // has nobody to catch it.
        execute("ALTER TABLE contracts RENAME TO contracts_old");
        emit contract_combo()->activated(contract_combo()->currentIndex());
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        execute("ALTER TABLE contracts_old RENAME TO contracts");
    }

    // With CASOVEL_SHOTS set, the page with paid, partial and overpaid months, wide enough
    // for every column, in both languages, with a payment loaded for editing.
    // A long history is read a screenful at a time as the table scrolls, newest first, while
    // the summary counts and sums every payment; a search finds old rows not yet read.
    void longHistoryIsReadAsItScrolls() {
        // Two full reads and a short third one. The texts below expect 217 payments, so
        // ROWS_PER_READ is 100 here; if it changes, the expected count and sums have to change
        // with it.
        const int count = 2 * ui::PaymentHistoryModel::ROWS_PER_READ + 17;
        {
            core::Connection connection = core::get_connection();
            // One transaction for all rows, as committing each insert on its own would be far
            // slower.
            core::Transaction write(connection);
            for (int i = 0; i < count; ++i)
                connection.run("INSERT INTO payments (contract_id, payment_date, amount, "
                               "payment_month, payment_method) VALUES (?, ?, ?, ?, ?)",
                               {i % 2 + 1, i == 0 ? "01/01/2026" : "10/07/2026", 1.25 + i,
                                "07/2026", "bank_deposit"});
            write.commit();
        }
        open_page();
        QCOMPARE(model()->rowCount(), ui::PaymentHistoryModel::ROWS_PER_READ);
        QCOMPARE(cell(0, Column::Id), QString::number(count));
        QCOMPARE(m_harness->child<QLabel>("count_value")->text(), QString("217"));
        // 217 payments of 1,25 € to 217,25 €: 217 x 1,25 + 216 x 217 / 2 = 23.707,25 €.
        QCOMPARE(m_harness->child<QLabel>("total_value")->text(), QString("23.707,25 €"));
        QCOMPARE(m_harness->child<QLabel>("month_value")->text(), QString("23.707,25 €"));
        // The month sums count every payment of the month, read or not.
        QCOMPARE(cell(0, Column::TotalMonth),
                 core::format_money(scalar("SELECT SUM(amount) FROM payments WHERE "
                                           "contract_id = 1 AND payment_month = '07/2026'")
                                        .toDouble()));
        // The limit of ten rounds makes the test fail, rather than run forever, if scrolling stops
        // bringing rows. Two further reads are needed: 100 to 200, then 217.
        for (int scrolls = 0; scrolls < 10 && model()->rowCount() < count; ++scrolls) {
            table()->scrollToBottom();
            QCoreApplication::processEvents();
        }
        QCOMPARE(model()->rowCount(), count);
        QVERIFY(!model()->can_read_older());
        QStringList expected;
        // An unbroken run from 217 down to 1 shows that no row is skipped or repeated where one
        // read ends and the next begins.
        for (int id = count; id >= 1; --id)
            expected << QString::number(id);
        QCOMPARE(shown_ids(), expected);
        m_harness->edit("search_edit")->setText("01/01/2026"); // the oldest payment only
        QCOMPARE(shown_ids(), QStringList{"1"});
        m_harness->edit("search_edit")->setText("");
        // Clearing the search starts the list over with one read and does not bring back all the
        // rows that had been scrolled in.
        QCOMPARE(model()->rowCount(), ui::PaymentHistoryModel::ROWS_PER_READ);

        // Once the index is read, a search goes through it and still reads a screenful at a
        // time: the same rows as through the file.
        QTRY_VERIFY(model()->search_index_ready());
        m_harness->edit("search_edit")->setText("01/01/2026");
        QCOMPARE(shown_ids(), QStringList{"1"});
        // All payments are for this month, so the result is as long as the history and shows that
        // a search, too, is read in parts.
        m_harness->edit("search_edit")->setText("07/2026");
        QCOMPARE(model()->rowCount(), ui::PaymentHistoryModel::ROWS_PER_READ);
        QCOMPARE(cell(0, Column::Id), QString::number(count));
        for (int scrolls = 0; scrolls < 10 && model()->rowCount() < count; ++scrolls) {
            table()->scrollToBottom();
            QCoreApplication::processEvents();
        }
        QCOMPARE(shown_ids(), expected);
        QVERIFY(!model()->can_read_older());
    }

    // Rent paid in cash from 01/04/2026 is not recognised for tax and is marked so in the
    // history; the mark goes once the method is changed.
    void cashFromAprilIsMarkedUntilTheMethodChanges_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("Greek") << "el"
                               << "Μετρητά"
                               << "Τραπεζική κατάθεση"
                               << "Δεν αναγνωρίζεται φορολογικά";
        QTest::newRow("English") << "en"
                                 << "Cash"
                                 << "Bank deposit"
                                 << "Not recognised for tax";
    }

    void cashFromAprilIsMarkedUntilTheMethodChanges() {
        QFETCH(QString, language);
        QFETCH(QString, cash);
        QFETCH(QString, bank);
        QFETCH(QString, tooltip);
        core::set_language(language);
        // The two cash payments stand on either side of the limit: 31/03/2026 must be unmarked and
        // 01/04/2026 marked. The card payment is later still, so the date alone is not enough for
        // a mark.
        const qint64 before = add_payment(1, "03/2026", 518, "cash", "31/03/2026");
        const qint64 from = add_payment(1, "04/2026", 518, "cash", "01/04/2026");
        const qint64 card = add_payment(1, "05/2026", 518, "card", "02/05/2026");
        open_page();
        // Looks the row up by id on each call, because saving has the table read again and an
        // index taken before that may no longer hold.
        const auto method = [this](qint64 id) {
            return model()->index(model()->row_of(id), Column::Method);
        };
        QCOMPARE(model()->data(method(before)).toString(), cash);
        // Asks only that the tax remark is missing, so the cell may have a tooltip with other
        // text.
        QVERIFY(!model()->data(method(before), Qt::ToolTipRole).toString().contains(tooltip));
        QVERIFY(!model()->data(method(before), Qt::DecorationRole).isValid());
        QCOMPARE(model()->data(method(from)).toString(), cash);
        QVERIFY(model()->data(method(from), Qt::DecorationRole).isValid());
        QVERIFY(model()->data(method(from), Qt::ToolTipRole).toString().contains(tooltip));
        QCOMPARE(model()->data(method(from), Qt::ForegroundRole).value<QColor>(),
                 ui::PaymentHistoryModel::tax_mark_color());
        QVERIFY(!model()->data(method(card), Qt::ToolTipRole).toString().contains(tooltip));
        QVERIFY(!model()->data(method(card), Qt::ForegroundRole).isValid());

        activate_window();
        double_click_payment(from);
        // Chosen by its code and not its label, so the same line works in both languages.
        m_harness->child<ui::CodeCombo>("method_combo")->set_current_value("bank_deposit");
        m_harness->click("save_button");
        QCOMPARE(scalar("SELECT payment_method FROM payments WHERE id = ?", {from}).toString(),
                 QString("bank_deposit"));
        // The row in the table must already show the new method after the save, without opening
        // the page again.
        QCOMPARE(model()->data(method(from)).toString(), bank);
        QVERIFY(!model()->data(method(from), Qt::DecorationRole).isValid());
        QVERIFY(!model()->data(method(from), Qt::ToolTipRole).toString().contains(tooltip));
    }

    // Saves pictures for a person to look at and checks only that they were written. It is the
    // last test, and Qt Test runs them in the order declared, so the theme it sets for the whole
    // application does not reach the others.
    void renderForTheEye() {
        const QString folder = qEnvironmentVariable("CASOVEL_SHOTS");
        if (folder.isEmpty())
            QSKIP("CASOVEL_SHOTS is not set");
        QDir().mkpath(folder);
        ui::apply_theme(*qApp);
        ui::install_table_behaviours(*qApp);
        // One example of each state: June is settled for both contracts, July is settled in two
        // parts for contract 1 and partial for contract 2 with 250 of 400, and August is overpaid
        // with 450 of 400.
        add_payment(1, "06/2026", 518, "bank_deposit", "05/06/2026");
        add_payment(2, "06/2026", 400, "standing_order", "01/06/2026");
        add_payment(1, "07/2026", 300, "bank_transfer", "04/07/2026");
        add_payment(1, "07/2026", 218, "cash", "12/07/2026");
        add_payment(2, "07/2026", 250, "card", "03/07/2026");
        const qint64 over = add_payment(2, "08/2026", 450, "cash", "14/07/2026");
        core::add_bank_link("Alpha Bank", "https://www.alpha.gr");
        for (const QString language : {"el", "en"}) {
            core::set_language(language);
            m_harness->area.resize(2100, 900);
            open_page();
            double_click_payment(over);
            // Loads one payment and highlights another row, so that both states can be seen in the
            // same picture.
            select_row(2);
            QCoreApplication::processEvents();
            QVERIFY(m_harness->area.grab().save(
                QDir(folder).filePath(QString("payments_page_%1.png").arg(language))));
            // Leaves the editing of the loaded payment. Only a new form offers what is left of a
            // month, here 400 - 250 = 150.
            m_page->clear_form();
            choose_contract(CONTRACT_2); // 250,00 € paid of 400,00 € in 07/2026
            auto* form = m_harness->child<QScrollArea>("form_scroll");
            QVERIFY(m_harness->child<QWidget>("form_card")
                        ->grab()
                        .save(QDir(folder).filePath(
                            QString("payments_partly_paid_%1.png").arg(language))));
            // The form may be taller than its view, so a second picture is taken from the lower
            // end.
            form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
            QVERIFY(
                m_harness->child<QWidget>("form_card")
                    ->grab()
                    .save(QDir(folder).filePath(QString("payments_form_%1.png").arg(language))));
        }
    }
};

// Supplies main with a QApplication, which widgets need. The moc file is included below because a
// class with Q_OBJECT declared in a source file needs its generated code in that same file.
QTEST_MAIN(PaymentsPageTest)
#include "test_payments_page.moc"
