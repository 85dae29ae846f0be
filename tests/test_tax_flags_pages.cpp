// The owners' IBANs in the Owners window, the account a payment was paid into on the payment
// form, and the owner who bears an expense, driven as the landlord drives them in both
// languages with scripted boxes. With CASOVEL_SHOTS set, each window is saved as a picture.

#include "support/page_harness.h"

#include "base/clock.h"
#include "base/i18n.h"
#include "core/documents/document_files.h"
#include "core/oversight/statement_export.h"
#include "database/db.h"
#include "database/owners.h"
#include "database/settings.h"
#include "screens/common/data_table.h"
#include "screens/common/date_entry.h"
#include "screens/common/overview_widgets.h"
#include "screens/contracts/contracts_page.h"
#include "screens/expenses/expenses_page.h"
#include "screens/owners/owners_window.h"
#include "screens/page.h"
#include "screens/payments/payments_page.h"
#include "screens/statement/statement_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeView>
#include <QtTest>

using testing_support::execute;
using testing_support::PageHarness;
using testing_support::scalar;

namespace {

// The order counts: some tests keep their rows from one pass to the next, so expected values such
// as "greek ? 1 : 2" hold only while Greek runs first.
const char* const LANGUAGES[] = {"el", "en"};

// The window at 1024 x 700; with `part`, that part of it as laid out there (a form the page
// scrolls to).
void save_picture(QWidget* widget, const QString& name, QWidget* part = nullptr) {
    // An unset variable and an empty one both read as an empty string here, so an ordinary run
    // returns before the widget is resized or shown.
    const QString folder = qEnvironmentVariable("CASOVEL_SHOTS");
    if (folder.isEmpty())
        return;
    widget->resize(1024, 700);
    widget->show();
    // Resizing and showing leave events in the queue; handling them first lets the grab below see
    // the finished 1024 x 700 layout.
    QCoreApplication::processEvents();
    (part ? part : widget)->grab().save(folder + "/" + name + ".png");
}

// Takes the shown texts in list order, so one comparison checks the number of entries, their order
// and their wording together.
QStringList items_of(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Any code other than "el" gives the English text. Both literals are read as UTF-8, which the
// Greek ones need.
QString greek_text(const char* language, const char* greek, const char* english) {
    return QString::fromUtf8(QLatin1String(language) == "el" ? greek : english);
}

} // namespace

// Qt Test runs each test slot between init() and cleanup(), so every test starts from a new
// harness with the same two owners, two properties and one contract. Within a test the two
// language passes share that data: each one either clears its rows at the top of the loop or
// counts on what the first pass left. The tests act through the widgets and then read the stored
// result back with scalar() or the core functions.
class TaxFlagsPagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PageHarness> m_harness;
    qint64 m_shared = 0; // property A1, half the landlord's, half Ελένη's
    qint64 m_alone = 0;  // property B2, the landlord's alone
    // The co-owner's id as add_owner() returned it; the tests compare stored owner ids and combo
    // data against it.
    qint64 m_partner = 0;
    qint64 m_contract = 0; // of A1

private slots:
    // Runs once, ahead of the first init(), so the hooks are in place before any test builds a
    // widget.
    void initTestCase() { core::install_widget_hooks(); }

    void init() {
        m_harness = std::make_unique<PageHarness>();
        // The payment form test relies on this day: it expects the cash note before it has typed a
        // date, which needs a "today" on or after 01/04/2026.
        core::set_now(QDateTime(QDate(2026, 7, 15), QTime(10, 0)));
        core::update_owner({core::FIRST_OWNER_ID, "Γιάννης Ιδιοκτήτης", "090000045", ""});
        // The id goes in as 0 because the owner is new; the real one comes back as the result.
        m_partner = core::add_owner({0, "Ελένη Συνιδιοκτήτρια", "", ""});
        m_shared = execute("INSERT INTO properties (code, property_type, address) "
                           "VALUES ('A1', 'apartment', 'Ερμού 5')");
        m_alone = execute("INSERT INTO properties (code, property_type, address) "
                          "VALUES ('B2', 'shop', 'Σταδίου 9')");
        // Equal numbers make the two halves. B2 is given no shares at all, and the expense test
        // expects the first owner alone to be offered for it.
        core::set_property_shares(m_shared, {{core::FIRST_OWNER_ID, 5000}, {m_partner, 5000}});
        const qint64 tenant = execute("INSERT INTO tenants (full_name) VALUES ('Μαρία')");
        // The only contract, so index 0 of the contract list is always this one. Its term, 01/2026
        // to 12/2027, covers every payment date the tests use.
        m_contract = execute("INSERT INTO contracts (property_id, tenant_id, start_date, "
                             "end_date, monthly_rent) VALUES (?, ?, '01/01/2026', '31/12/2027', "
                             "500)",
                             {m_shared, tenant});
    }

    // Qt Test calls this after a failed test too. A check that fails in the middle of a loop
    // leaves its language and the fixed clock set, and the next test must not inherit them.
    void cleanup() {
        m_harness.reset();
        core::clear_now();
        core::set_language("el");
    }

    // Nothing is cleared between the languages, so the accounts add up: the landlord has 1 after
    // the Greek pass and 2 after the English one, and so has the co-owner.
    void ownersWindowKeepsEachOwnersIbans() {
        for (const char* language : LANGUAGES) {
            core::set_language(QString::fromLatin1(language));
            const bool greek = QLatin1String(language) == "el";
            // Built anew in each pass, after the language is set, so its texts are in that
            // language. It has no parent, which is why the test deletes it itself.
            auto* window = new ui::OwnersWindow(nullptr, m_harness->dialogs);
            // No owner chosen: nothing to add to.
            QVERIFY(!window->account_iban_edit()->isEnabled());

            // The first owner's accounts are the settings' accounts.
            window->table()->selectRow(0);
            QVERIFY(window->account_iban_edit()->isEnabled());
            window->account_iban_edit()->setText("GR16 0110 1250 0000 0001 2300 695");
            // Only the IBAN is filled in so far, so the click must end in a warning. The refusal
            // leaves the IBAN in its field: below, just the bank is typed before the account is
            // added.
            QTest::mouseClick(window->findChild<QPushButton*>("owner_add_account_button"),
                              Qt::LeftButton);
            QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
            QCOMPARE(m_harness->dialogs.last_text(),
                     greek ? QString("Συμπλήρωσε τράπεζα και IBAN.")
                           : QString("Enter a bank and an IBAN."));
            window->account_label_edit()->setText(greek ? "Εθνική" : "National");
            QVERIFY(window->add_account());
            QCOMPARE(window->accounts_table()->rowCount(), greek ? 1 : 2);
            QVERIFY(window->account_iban_edit()->text().isEmpty());
            // Read without an owner id, these are the first owner's accounts. The newest comes
            // last, so last() is the one just added.
            const QVector<core::OwnerBankAccount> settings = core::get_owner_bank_accounts();
            QCOMPARE(settings.size(), greek ? 1 : 2);
            QCOMPARE(settings.last().iban, QString("GR16 0110 1250 0000 0001 2300 695"));

            // A co-owner's accounts are theirs alone.
            window->table()->selectRow(1);
            // Read before this pass adds anything: 0 in Greek, and 1 in English from the Greek
            // pass. The landlord's accounts, already 1 or 2 by now, must not appear here.
            QCOMPARE(window->accounts_table()->rowCount(), greek ? 0 : 1);
            window->account_label_edit()->setText("Πειραιώς");
            // The IBAN differs by language so that the removal at the end can tell which of the
            // two accounts is left.
            window->account_iban_edit()->setText(greek ? "GR99 0172" : "GR98 0172");
            QVERIFY(window->add_account());
            QCOMPARE(window->accounts_table()->rowCount(), greek ? 1 : 2);
            // The landlord's count must stand still while the co-owner's grows.
            QCOMPARE(core::get_owner_bank_accounts().size(), greek ? 1 : 2);
            QCOMPARE(scalar("SELECT COUNT(*) FROM owner_bank_accounts WHERE owner_id = ?",
                            {m_partner})
                         .toInt(),
                     greek ? 1 : 2);
            save_picture(window, QStringLiteral("owners_accounts_%1").arg(language));

            // Removing asks first; "no" keeps it.
            window->accounts_table()->selectRow(0);
            // The answer has to be queued before the call, because the question is asked and
            // answered inside delete_account().
            m_harness->dialogs.answers.enqueue(false);
            window->delete_account();
            QCOMPARE(m_harness->dialogs.last_kind(), QString("question"));
            QCOMPARE(window->accounts_table()->rowCount(), greek ? 1 : 2);
            delete window;
        }
        // English: the second owner's first account goes on "yes".
        auto* window = new ui::OwnersWindow(nullptr, m_harness->dialogs);
        window->table()->selectRow(1);
        window->accounts_table()->selectRow(0);
        m_harness->dialogs.answers.enqueue(true);
        window->delete_account();
        // The co-owner had GR99 0172 from the Greek pass and GR98 0172 from the English one. Row 0
        // was the older, so the row left over must show GR98 0172.
        QCOMPARE(window->accounts_table()->rowCount(), 1);
        QCOMPARE(window->accounts_table()->item(0, 1)->text(), QString("GR98 0172"));
        delete window;
    }

    void paymentFormRecordsTheAccountPaidInto() {
        const qint64 landlord_account = core::add_owner_bank_account("Εθνική", "GR11");
        const qint64 partner_account = core::add_owner_account(m_partner, "Πειραιώς", "GR22");
        // Entered after the co-owner's account yet expected above it in the list, which shows that
        // the list goes by owner and not by order of entry.
        core::add_owner_account(core::FIRST_OWNER_ID, "Alpha", "GR33");
        for (const char* language : LANGUAGES) {
            core::set_language(QString::fromLatin1(language));
            // The accounts stay for both passes but the payments go, so the first query below,
            // which has no WHERE, finds a single row.
            execute("DELETE FROM payments");
            auto* page = m_harness->open<ui::PaymentsPage>(ui::show_payments);
            QComboBox* accounts = page->account_combo();
            // Empty by default, and nothing to choose before a contract is.
            QCOMPARE(items_of(accounts), QStringList{"—"});
            QComboBox* contracts = m_harness->child<QComboBox>("contract_combo");
            contracts->setCurrentIndex(0);
            // Qt sends activated() only when a user picks an entry, not for setCurrentIndex(), so
            // the test sends it itself to make the page fill the account list.
            emit contracts->activated(0);
            QCOMPARE(items_of(accounts),
                     (QStringList{"—", "Γιάννης Ιδιοκτήτης · Εθνική · GR11",
                                  "Γιάννης Ιδιοκτήτης · Alpha · GR33",
                                  "Ελένη Συνιδιοκτήτρια · Πειραιώς · GR22"}));
            QCOMPARE(accounts->currentIndex(), 0);
            accounts->setCurrentIndex(3);
            save_picture(m_harness->page->window(),
                         QStringLiteral("payment_account_%1").arg(language),
                         m_harness->child<QWidget>("form_scroll")->parentWidget());
            // Entry 3 was chosen for the picture alone; back on the dash, the first save runs with
            // no account.
            accounts->setCurrentIndex(0);

            // Cash from 01/04/2026 is said, at once, not to count for tax.
            auto* note = m_harness->child<QLabel>("method_tax_note");
            auto* method = m_harness->child<QComboBox>("method_combo");
            // Asks whether the label would show if the page did, so the check holds even when the
            // window is not on the screen.
            QVERIFY(!note->isVisibleTo(page));
            method->setCurrentIndex(1); // cash
            QVERIFY(note->isVisibleTo(page));
            QCOMPARE(note->text(),
                     greek_text(language,
                                "Μετρητά από 01/04/2026: η πληρωμή δεν αναγνωρίζεται φορολογικά.",
                                "Cash from 01/04/2026: the payment is not recognised for tax."));
            // Both sides of the limit are tried: cash on 31/03/2026 hides the note, cash on
            // 01/04/2026 brings it back, so the first of April itself counts.
            m_harness->child<ui::DateEntry>("date_entry")->setText("31/03/2026");
            QVERIFY(!note->isVisibleTo(page));
            m_harness->child<ui::DateEntry>("date_entry")->setText("01/04/2026");
            QVERIFY(note->isVisibleTo(page));
            // The date is still 01/04/2026, so the method alone must be enough to hide the note.
            method->setCurrentIndex(0);
            QVERIFY(!note->isVisibleTo(page));
            m_harness->child<ui::DateEntry>("date_entry")->setText("15/07/2026");

            // Saved without one: none.
            m_harness->edit("amount_edit")->setText("500");
            m_harness->click("save_button");
            QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
            // Tested for NULL and not as a number, since toLongLong() would turn NULL into 0 and
            // blur the difference.
            QVERIFY(scalar("SELECT owner_account_id FROM payments").isNull());

            // Saved with the co-owner's account, which an edit shows and keeps.
            contracts->setCurrentIndex(0);
            emit contracts->activated(0);
            // Each entry carries its account id as data, so the choice doesn't depend on the
            // position in the list.
            accounts->setCurrentIndex(accounts->findData(partner_account));
            m_harness->edit("month_edit")->setText("06/2026");
            m_harness->edit("amount_edit")->setText("500");
            m_harness->click("save_button");
            // The table holds two payments by now; the highest id is the one just saved.
            const qint64 paid = scalar("SELECT MAX(id) FROM payments").toLongLong();
            QCOMPARE(scalar("SELECT owner_account_id FROM payments WHERE id = ?", {paid})
                         .toLongLong(),
                     partner_account);
            QCOMPARE(accounts->currentIndex(), 0); // the form is cleared

            auto* history = m_harness->child<QTreeView>("payments_table");
            // Looks the payment up by id each time, since saving may move its row, and selects it
            // before loading because load_selected_payment() works on the selection.
            const auto open_paid = [&] {
                const int row = page->history_model()->row_of(paid);
                QVERIFY(row >= 0);
                history->selectionModel()->select(page->history_model()->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
                page->load_selected_payment();
                QCOMPARE(page->selected_payment_id(), std::optional<qint64>(paid));
            };
            open_paid();
            QCOMPARE(accounts->currentData().toLongLong(), partner_account);
            m_harness->edit("amount_edit")->setText("450");
            page->save_payment();
            // One text checks that the amount changed and the account did not. SQLite writes the
            // real number 450 as "450.0", and a NULL account would make the whole text NULL and
            // fail the comparison.
            QCOMPARE(scalar("SELECT amount || '|' || owner_account_id FROM payments WHERE id = ?",
                            {paid})
                         .toString(),
                     QStringLiteral("450.0|%1").arg(partner_account));

            // The co-owner's share goes: the account is no longer offered for the property,
            // yet the payment recorded with it still shows it and keeps it on edit.
            core::set_property_shares(m_shared, {{core::FIRST_OWNER_ID, core::WHOLE_SHARE}});
            open_paid();
            QCOMPARE(accounts->currentData().toLongLong(), partner_account);
            page->save_payment();
            QCOMPARE(scalar("SELECT owner_account_id FROM payments WHERE id = ?", {paid})
                         .toLongLong(),
                     partner_account);
            contracts->setCurrentIndex(0);
            emit contracts->activated(0);
            // Choosing the contract afresh builds the list from the present owners, so the account
            // shown for the old payment is gone again (-1) and the landlord's stands at 1, right
            // after the dash.
            QCOMPARE(accounts->findData(partner_account), -1);
            QCOMPARE(accounts->findData(landlord_account), 1);
            // init() doesn't run between the languages, so the halves are put back here; the
            // English pass expects the co-owner's account in the list again.
            core::set_property_shares(m_shared, {{core::FIRST_OWNER_ID, 5000}, {m_partner, 5000}});
        }
    }

    void expenseMayBeBorneByOneOwner() {
        for (const char* language : LANGUAGES) {
            core::set_language(QString::fromLatin1(language));
            const bool greek = QLatin1String(language) == "el";
            execute("DELETE FROM expenses");
            auto* page = m_harness->open<ui::ExpensesPage>(ui::show_expenses);
            QComboBox* owners = page->owner_combo();
            const QString everyone = greek ? QString("Όλοι οι ιδιοκτήτες, κατά τα ποσοστά τους")
                                           : QString("Every owner, by their shares");
            QCOMPARE(items_of(owners), QStringList{everyone});
            QComboBox* property = m_harness->child<QComboBox>("property_combo");
            // The match includes the " |" after the number, so id 1 doesn't also pick "#12 |".
            // With no match the current property stays.
            const auto choose = [&](qint64 id) {
                for (int i = 0; i < property->count(); ++i)
                    if (property->itemText(i).startsWith(QStringLiteral("#%1 |").arg(id)))
                        property->setCurrentIndex(i);
            };
            choose(m_shared);
            QCOMPARE(items_of(owners), (QStringList{everyone, "Γιάννης Ιδιοκτήτης",
                                                    "Ελένη Συνιδιοκτήτρια"}));
            owners->setCurrentIndex(owners->findData(m_partner));
            save_picture(m_harness->page->window(),
                         QStringLiteral("expense_owner_%1").arg(language),
                         m_harness->child<QWidget>("form_card"));
            m_harness->edit("amount_edit")->setText("80");
            m_harness->click("save_button");
            // The table was emptied at the top of the pass, so this is the one expense just saved.
            QCOMPARE(scalar("SELECT owner_id FROM expenses").toLongLong(), m_partner);
            QCOMPARE(owners->currentIndex(), 0);

            // Another property offers only its own owners; the choice of one not among them
            // goes back to the shares.
            choose(m_shared);
            owners->setCurrentIndex(owners->findData(m_partner));
            // The co-owner is chosen while A1 is current and has no part in B2, so the change must
            // drop that choice rather than carry it into the next save.
            choose(m_alone);
            QCOMPARE(items_of(owners), (QStringList{everyone, "Γιάννης Ιδιοκτήτης"}));
            QCOMPARE(owners->currentIndex(), 0);
            m_harness->edit("amount_edit")->setText("20");
            m_harness->click("save_button");
            // NULL is how an expense borne by every owner is stored; no owner id stands for it.
            QVERIFY(scalar("SELECT owner_id FROM expenses WHERE amount = 20").isNull());

            // Editing shows who bears it and keeps it.
            int row = -1;
            // Found by amount, 80 against 20, so the test doesn't depend on how the table is
            // sorted; -1 remains if it isn't there.
            for (int r = 0; r < page->model()->rowCount(); ++r)
                if (page->model()->row_at(r).amount == 80.0)
                    row = r;
            QVERIFY(row >= 0);
            // Selecting the row is enough to fill this form; unlike the payments page, no load
            // call follows.
            page->table()->selectionModel()->select(page->model()->index(row, 0),
                                                    QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
            QCOMPARE(owners->currentData().toLongLong(), m_partner);
            m_harness->edit("amount_edit")->setText("85");
            page->save_expense();
            QCOMPARE(scalar("SELECT owner_id FROM expenses WHERE amount = 85").toLongLong(),
                     m_partner);
        }
    }

    void contractsPageShowsTheLeaseDeclaration() {
        for (const char* language : LANGUAGES) {
            core::set_language(QString::fromLatin1(language));
            const bool greek = QLatin1String(language) == "el";
            // Empties the details the Greek pass stored, so the English pass also begins with "not
            // recorded".
            core::set_contract_tax_details(m_contract, {});
            m_harness->open(ui::show_contracts);
            auto* table = m_harness->child<ui::ContractsTable>("contracts_table");
            PageHarness::double_click_id(table, m_contract);
            auto* line = m_harness->child<QLabel>("declaration_label");
            QCOMPARE(line->text(), greek ? QString("Δήλωση μίσθωσης: δεν έχει καταχωρηθεί")
                                         : QString("Lease declaration: not recorded"));
            core::set_contract_tax_details(m_contract, {"4455667", QDate(2026, 1, 20), false});
            // The details were stored through core and not through the page, so the contract is
            // opened again for the label to show them.
            PageHarness::double_click_id(table, m_contract);
            QCOMPARE(line->text(),
                     greek ? QString("Δήλωση μίσθωσης: Αριθμός 4455667 · της 20/01/2026")
                           : QString("Lease declaration: Number 4455667 · of 20/01/2026"));
            save_picture(m_harness->page->window(),
                         QStringLiteral("contract_declaration_%1").arg(language));
        }
    }

    void statementWindowMarksCashAfterTheFirstOfApril() {
        // Two cash payments on either side of the limit and a bank transfer after it. They are
        // inserted once, because the loop only reads them.
        execute("INSERT INTO payments (contract_id, payment_month, payment_date, amount, "
                "payment_method) VALUES (?, '03/2026', '31/03/2026', 500, 'cash'), "
                "(?, '04/2026', '01/04/2026', 500, 'cash'), "
                "(?, '05/2026', '05/05/2026', 500, 'bank_transfer')",
                {m_contract, m_contract, m_contract});
        core::set_contract_tax_details(m_contract, {"4455667", QDate(2026, 1, 20), false});
        for (const char* language : LANGUAGES) {
            core::set_language(QString::fromLatin1(language));
            const bool greek = QLatin1String(language) == "el";
            auto* shown = ui::show_contract_statement(&m_harness->area, m_harness->dialogs,
                                                      m_contract);
            QVERIFY(shown);
            QStringList methods;
            // Column 6 holds the payment method. Rows without one are passed over, so the list
            // keeps just the payments, in statement order.
            for (int row = 0; row < shown->table()->row_count(); ++row)
                if (!shown->table()->cell(row, 6).isEmpty())
                    methods << shown->table()->cell(row, 6);
            // Of the three, only the cash of 01/04/2026 carries the mark: the cash of 31/03/2026
            // is a day too early, and the transfer of 05/05/2026 is not cash.
            QCOMPARE(methods,
                     greek ? (QStringList{"Μετρητά", "Μετρητά — Δεν αναγνωρίζεται φορολογικά",
                                          "Έμβασμα"})
                           : (QStringList{"Cash", "Cash — Not recognised for tax",
                                          "Bank transfer"}));
            QStringList values;
            // Gathers the text of every label, so the checks below need no widget names and don't
            // depend on the layout.
            for (QLabel* label : shown->findChildren<QLabel*>())
                values << label->text();
            QVERIFY(values.contains(greek ? QString("Αριθμός 4455667 · της 20/01/2026")
                                          : QString("Number 4455667 · of 20/01/2026")));
            // The amount is expected in the same form, with a decimal comma, in both languages.
            QVERIFY(values.contains("500,00 €"));
            save_picture(shown, QStringLiteral("statement_mark_%1").arg(language));
            // The same statement is also written as a PDF beside the picture, under the same
            // condition as save_picture().
            if (const QString folder = qEnvironmentVariable("CASOVEL_SHOTS"); !folder.isEmpty()) {
                core::report_pdf_font_family();
                core::write_document_pdf(
                    core::statement_document(core::build_statement(m_contract)),
                    folder + QStringLiteral("/statement_mark_%1.pdf").arg(language));
            }
            delete shown;
        }
    }
};

// Makes the application object and runs the slots above. The .moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TaxFlagsPagesTest)
#include "test_tax_flags_pages.moc"
