/*
 * Drives the expenses page through its own widgets and checks the result in the dialogs shown, the
 * rows of the expenses table and the cells of the page's list. Around each test, init() makes a
 * new harness, fixes the clock at 15 March 2026 and inserts one property; cleanup() undoes the
 * clock and language changes. Rows the list should show at first are inserted by SQL before
 * open_page(), which is called again when a test needs the page under another language or
 * currency. Form helpers look widgets up by name at each call instead of keeping pointers.
 */
#include "support/page_harness.h"

#include "base/clock.h"
#include "base/i18n.h"
#include "database/db.h"
#include "database/settings.h"
#include "screens/common/date_entry.h"
#include "screens/expenses/expenses_page.h"
#include "screens/page.h"

#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using testing_support::execute;
using testing_support::PageHarness;
using testing_support::scalar;

namespace {

// Returns what execute() gives for the INSERT, which the tests use as the id of the new row.
qint64 insert_property(const QString& code, const QString& address) {
    return execute(
        "INSERT INTO properties (code, property_type, address) VALUES (?, 'apartment', ?)",
        {code, address});
}

// Writes to the table directly, past the checks of the form. That is how a test can store dates
// the form would refuse or rewrite, such as "κάποτε" or "5/3/2025". Notes are NULL, which matters
// to SQL that joins columns into one text.
qint64 insert_expense(qint64 property_id, const QString& date, double amount,
                      const QString& category = "Ασφάλιστρα") {
    return execute("INSERT INTO expenses (property_id, expense_date, category, amount, notes) "
                   "VALUES (?, ?, ?, ?, NULL)",
                   {property_id, date, category, amount});
}

} // namespace

class ExpensesPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PageHarness> m_harness;
    // Set by open_page() and cleared in cleanup() before the harness goes, so no test starts with
    // a page from the one before.
    ui::ExpensesPage* m_page = nullptr;
    qint64 m_property = 0;

    // May be called several times in a test. Each call replaces m_page, so fetch widgets, model
    // and table again afterwards.
    void open_page() { m_page = m_harness->open<ui::ExpensesPage>(ui::show_expenses); }
    QComboBox* property_combo() { return m_harness->child<QComboBox>("property_combo"); }
    QComboBox* category_combo() { return m_harness->child<QComboBox>("category_combo"); }
    QLineEdit* amount() { return m_harness->edit("amount_edit"); }
    QLineEdit* date() { return m_harness->edit("date_edit"); }
    QString cell(int row, int column) {
        return m_page->model()->index(row, column).data().toString();
    }
    // Matches the number together with the blank and bar after it, so that id 1 selects "#1 | Β2"
    // and not "#12 | Α1". When no entry matches, the current choice stays as it was.
    void choose_property(qint64 id) {
        QComboBox* combo = property_combo();
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i).startsWith(QString("#%1 |").arg(id)))
                combo->setCurrentIndex(i);
    }
    // Sets property, amount and date only; category and notes keep what the form holds. With the
    // default date, the amount is the one value a test has to vary.
    void fill(const QString& amount_text, const QString& date_text = "10/03/2026") {
        choose_property(m_property);
        amount()->setText(amount_text);
        date()->setText(date_text);
    }
    // Goes through the selection model without a mouse click. The Rows flag takes in every column,
    // which selectedRows() needs, since it reports only rows that are selected in full.
    void select_row(int row) {
        m_page->table()->selectionModel()->select(m_page->model()->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
    }

private slots:
    // Qt Test runs this once before the first test, so the hooks are in place before any page is
    // opened.
    void initTestCase() { core::install_widget_hooks(); }

    void init() {
        m_harness = std::make_unique<PageHarness>();
        // Has to be set before a page opens: the form fills its date field with the current day,
        // and the tests expect 15/03/2026 there.
        core::set_now(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        m_property = insert_property("Β2", "Σόλωνος 1");
    }

    // Qt Test calls this after a failed test too, when QCOMPARE has left the test function early.
    // A test may therefore stay in English or stop halfway without affecting the next one.
    void cleanup() {
        m_page = nullptr;
        m_harness.reset();
        core::clear_now();
        core::set_language("el");
    }

    // Β2 comes from init() and is inserted first, yet Α1 is listed before it, so the order is by
    // code and not by id. An empty address leaves the code alone, and the loose dash at the end of
    // "Πατησίων 5 - " is dropped. No property is chosen in advance.
    void propertiesAreListedByCodeWithTheirNumber() {
        const qint64 bare = insert_property("Α1", "");
        const qint64 dashed = insert_property("Γ3", "Πατησίων 5 - ");
        open_page();
        QComboBox* combo = property_combo();
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QString("#%1 | Α1").arg(bare));
        QCOMPARE(combo->itemText(1), QString("#%1 | Β2 - Σόλωνος 1").arg(m_property));
        QCOMPARE(combo->itemText(2), QString("#%1 | Γ3 - Πατησίων 5").arg(dashed));
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(category_combo()->currentText(), QString("Επισκευές / Συντήρηση"));
        QCOMPARE(date()->text(), QString("15/03/2026"));
        QCOMPARE(m_harness->child<QLabel>("amount_label")->text(), QString("Ποσό (€)"));
    }

    // The hash may stand anywhere, but a digit must follow it directly: "# 3" gives nothing. A
    // hash without a number does not end the search, so "#x #5" gives 5. An absent result is
    // compared as 0 through value_or().
    void propertyNumberIsReadAfterTheHash() {
        static const struct {
            const char* text;
            qint64 id; // 0: none
        } cases[] = {{"#12 | Α1 - Σόλωνος", 12}, {"Α1 #7", 7}, {"# 3", 0}, {"Α1", 0}, {"#x #5", 5}};
        for (const auto& c : cases) {
            const auto id = ui::resolve_property_id(QString::fromUtf8(c.text));
            QCOMPARE(id.value_or(0), c.id);
        }
    }

    // The amount is valid and the date is already filled in, which leaves the property as the only
    // thing missing.
    void savingWithoutAPropertyWarns() {
        open_page();
        amount()->setText("10");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Έξοδα"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Επίλεξε ακίνητο."));
        QCOMPARE(scalar("SELECT COUNT(*) FROM expenses").toInt(), 0);
    }

    // Qt Test runs amounts() once per row, with init() and cleanup() around each, so every amount
    // meets an empty expenses table. An empty warning marks a row that must be stored.
    void amounts_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored"); // 0: refused
        QTest::addColumn<QString>("warning");
        QTest::newRow("comma") << "12,50" << 12.5 << "";
        QTest::newRow("point and blanks") << " 7.25 " << 7.25 << "";
        // Grouping is refused on input even though the list itself shows amounts as "1.234,50 €".
        QTest::newRow("grouped") << "1.234,50" << 0.0 << "Το ποσό πρέπει να είναι αριθμός.";
        QTest::newRow("words") << "δέκα" << 0.0 << "Το ποσό πρέπει να είναι αριθμός.";
        // This row and the next enclose the upper limit: 999999999,99 is stored, while 1000000000
        // is refused with the same message as a text that is no number.
        QTest::newRow("largest") << "999999999,99" << 999999999.99 << "";
        QTest::newRow("beyond the limit")
            << "1000000000" << 0.0 << "Το ποσό πρέπει να είναι αριθμός.";
        QTest::newRow("empty") << "" << 0.0 << "Το ποσό πρέπει να είναι αριθμός.";
        QTest::newRow("zero") << "0" << 0.0 << "Το ποσό πρέπει να είναι μεγαλύτερο από μηδέν.";
        QTest::newRow("negative") << "-5" << 0.0 << "Το ποσό πρέπει να είναι μεγαλύτερο από μηδέν.";
    }

    void amounts() {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, warning);
        open_page();
        fill(typed);
        m_harness->click("save_button");
        if (warning.isEmpty()) {
            QVERIFY(m_harness->dialogs.shown.isEmpty());
            // The query needs no WHERE because the row just saved is the only one.
            QCOMPARE(scalar("SELECT amount FROM expenses").toDouble(), stored);
        } else {
            QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
            QCOMPARE(m_harness->dialogs.last_text(), warning);
            QCOMPARE(scalar("SELECT COUNT(*) FROM expenses").toInt(), 0);
            // A refused amount stays in the field exactly as typed, so the user can correct it.
            QCOMPARE(amount()->text(), typed);
        }
    }

    void datesMustBeRealAndAreStoredAsDayMonthYear() {
        open_page();
        // A day that does not exist is told apart from a text of the wrong form.
        fill("10", "31/11/2026");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Η ημερομηνία 31/11/2026 δεν υπάρχει."));
        date()->setText("χθες");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.shown.size(), 2);
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Η ημερομηνία πρέπει να έχει μορφή ΗΗ/ΜΜ/ΕΕΕΕ."));
        // The language changes while the page stays open, and the next warning is already in
        // English: the text is chosen when the warning is shown, not when the page is built. 2026
        // is no leap year, and the message quotes the date without the blanks typed around it.
        core::set_language("en");
        date()->setText(" 29/02/2026 ");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last_text(), QString("The date 29/02/2026 does not exist."));
        core::set_language("el");
        QCOMPARE(m_harness->dialogs.shown.size(), 3);
        QCOMPARE(scalar("SELECT COUNT(*) FROM expenses").toInt(), 0);
        // Day and month may be typed with one digit. The value is trimmed and padded before it is
        // stored, so " 1/2/2026 " becomes 01/02/2026.
        date()->setText(" 1/2/2026 ");
        m_harness->click("save_button");
        QCOMPARE(scalar("SELECT expense_date FROM expenses").toString(), QString("01/02/2026"));
    }

    void savedExpenseClearsTheFormAndIsListed() {
        open_page();
        fill("1234,5", "02/03/2026");
        category_combo()->setCurrentIndex(3);
        // The line breaks and blanks at both ends must be gone in the stored notes and in the
        // list.
        m_harness->child<QPlainTextEdit>("notes_edit")->setPlainText("\n τόκοι Μαρτίου \n");
        m_harness->click("save_button");
        QVERIFY(m_harness->dialogs.shown.isEmpty());
        core::Connection connection = core::get_connection();
        // Columns are read by their position in this SELECT, so a change in its order must be
        // carried into the indexes below.
        core::Statement row(
            connection, "SELECT property_id, expense_date, category, amount, notes FROM expenses");
        QVERIFY(row.step());
        QCOMPARE(row.integer(0), m_property);
        QCOMPARE(row.text(1), QString("02/03/2026"));
        QCOMPARE(row.text(2), QString("Τόκοι δανείου"));
        QCOMPARE(row.real(3), 1234.5);
        QCOMPARE(row.text(4), QString("τόκοι Μαρτίου"));

        // After a save the form is as on opening: no property, the first category and the current
        // day, not the 02/03/2026 just saved.
        QCOMPARE(property_combo()->currentIndex(), -1);
        QCOMPARE(category_combo()->currentIndex(), 0);
        QVERIFY(amount()->text().isEmpty());
        QCOMPARE(date()->text(), QString("15/03/2026"));
        QVERIFY(m_harness->child<QPlainTextEdit>("notes_edit")->toPlainText().isEmpty());

        QCOMPARE(m_page->model()->rowCount(), 1);
        QCOMPARE(cell(0, 0), QString("02/03/2026"));
        QCOMPARE(cell(0, 1), QString("Β2 - Σόλωνος 1"));
        QCOMPARE(cell(0, 2), QString("Τόκοι δανείου"));
        // The stored 1234.5 gets its grouping, two decimals and currency sign only for display.
        QCOMPARE(cell(0, 3), QString("1.234,50 €"));
        QCOMPARE(cell(0, 4), QString("τόκοι Μαρτίου"));
    }

    void otherCategoryIsStoredByLanguage() {
        // English: "Other" is the code `other`; the other categories go back to Greek.
        core::set_language("en");
        open_page();
        QStringList stored;
        // Saves one expense per category. The form resets after each save, so property, amount and
        // date are filled in again every time, and the highest id is the row just written.
        for (int i = 0; i < category_combo()->count(); ++i) {
            fill("10");
            category_combo()->setCurrentIndex(i);
            m_harness->click("save_button");
            stored << scalar("SELECT category FROM expenses ORDER BY id DESC LIMIT 1").toString();
        }
        QStringList expected = ui::CATEGORIES;
        expected.last() = "other";
        QCOMPARE(stored, expected);
        QVERIFY(m_harness->dialogs.shown.isEmpty());

        core::set_language("el");
        open_page();
        fill("10");
        // The last category again, now in Greek, where it is stored as the word itself. The table
        // then holds both forms, "other" and "Λοιπά".
        category_combo()->setCurrentIndex(6);
        QCOMPARE(category_combo()->currentText(), QString("Λοιπά"));
        m_harness->click("save_button");
        QCOMPARE(scalar("SELECT category FROM expenses ORDER BY id DESC LIMIT 1").toString(),
                 QString("Λοιπά"));
        QStringList shown;
        for (int row = 0; row < m_page->model()->rowCount(); ++row)
            shown << cell(row, 2);
        QVERIFY(shown.contains("Άλλο"));
        QVERIFY(shown.contains("Λοιπά"));

        core::set_language("en");
        open_page();
        // All these expenses share the date 10/03/2026, so the newest id comes first: row 0 holds
        // "Λοιπά" and row 1 the "other" saved at the end of the English loop. Both must read the
        // same in English.
        QCOMPARE(cell(0, 2), QString("Other"));
        QCOMPARE(cell(1, 2), QString("Other"));
        QCOMPARE(m_harness->child<QLabel>("amount_label")->text(), QString("Amount (€)"));
    }

    // 1234.5 is shown as "1.234,50 $" and then as "1.234,50 Fr.": no rate is applied, and the
    // grouping stays Greek because it does not depend on the currency.
    void currencyChangesTheSymbolNeverTheAmount() {
        insert_expense(m_property, "01/03/2026", 1234.5);
        core::set_setting("currency", "USD");
        open_page();
        QCOMPARE(m_harness->child<QLabel>("amount_label")->text(), QString("Ποσό ($)"));
        QCOMPARE(cell(0, 3), QString("1.234,50 $"));
        core::set_setting("currency", "CHF");
        open_page();
        QCOMPARE(cell(0, 3), QString("1.234,50 Fr."));
        QCOMPARE(scalar("SELECT amount FROM expenses").toDouble(), 1234.5);
    }

    // Dates are stored as day/month/year text, which does not sort by time, so the order has to
    // come from the parsed date. Expected is newest first: 5 March 2025, then the two of 31
    // January 2025 with the higher id ahead, then December 2024, and last the text that is no
    // date.
    void listIsInDateOrderAcrossYears() {
        const qint64 a = insert_expense(m_property, "31/01/2025", 1);
        const qint64 b = insert_expense(m_property, "15/12/2024", 2);
        const qint64 c = insert_expense(m_property, "κάποτε", 3);
        const qint64 d = insert_expense(m_property, "5/3/2025", 4);
        const qint64 e = insert_expense(m_property, "31/01/2025", 5);
        const qint64 orphan_property = insert_property("Χ9", "");
        insert_expense(orphan_property, "01/01/2030", 6);
        {
            core::Connection connection = core::get_connection();
            // With foreign keys enforced, this DELETE could fail or take the expense along.
            // Switched off, it leaves an expense without a property, which the list must skip
            // although its 2030 date would put it first.
            connection.exec("PRAGMA foreign_keys = OFF");
            connection.run("DELETE FROM properties WHERE id = ?", {orphan_property});
        }
        open_page();
        QVector<qint64> order;
        for (int row = 0; row < m_page->model()->rowCount(); ++row)
            order << m_page->model()->row_at(row).id;
        QCOMPARE(order, QVector<qint64>({d, e, a, b, c}));
        // The list shows the stored text unchanged: "5/3/2025" is not padded, and a text that is
        // no date still appears.
        QCOMPARE(cell(0, 0), QString("5/3/2025"));
        QCOMPARE(cell(4, 0), QString("κάποτε"));
    }

    void deleteAsksAndRemovesTheSelectedRow() {
        const qint64 older = insert_expense(m_property, "01/01/2026", 1);
        const qint64 newer = insert_expense(m_property, "01/02/2026", 2);
        open_page();
        // Nothing is selected yet, so the page warns and does not get as far as the question.
        m_harness->click("delete_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Επίλεξε πρώτα μία γραμμή από τον πίνακα."));

        // One row at a time: selecting a second row replaces the first.
        QCOMPARE(m_page->table()->selectionMode(), QAbstractItemView::SingleSelection);
        const QRect first = m_page->table()->visualRect(m_page->model()->index(0, 0));
        const QRect second = m_page->table()->visualRect(m_page->model()->index(1, 0));
        // Clicks are simulated here because the selection mode governs user input, while
        // select_row() bypasses it. In a mode for several rows, the Ctrl click would add the
        // second row to the first.
        QTest::mouseClick(m_page->table()->viewport(), Qt::LeftButton, {}, first.center());
        QTest::mouseClick(m_page->table()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          second.center());
        QCOMPARE(m_page->table()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(m_page->table()->selectionModel()->selectedRows().first().row(), 1);

        // The answer is queued before the click, because the question is asked and answered while
        // the click is handled. After a "no" both rows remain, and the selection must survive for
        // the second attempt.
        m_harness->dialogs.answers.enqueue(false);
        m_harness->click("delete_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("question"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Επιβεβαίωση διαγραφής"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Θέλεις να διαγράψεις αυτό το έξοδο;\n\n"
                         "Θα μπει στον Κάδο, από όπου μπορεί να επανέλθει (Ρυθμίσεις → Κάδος)."));
        QCOMPARE(scalar("SELECT COUNT(*) FROM expenses").toInt(), 2);

        m_harness->dialogs.answers.enqueue(true);
        m_harness->click("delete_button");
        // Row 1 was selected, and with the newest expense on top that is the older one.
        QCOMPARE(scalar("SELECT COUNT(*) FROM expenses WHERE id = ?", {older}).toInt(), 0);
        QCOMPARE(m_page->model()->rowCount(), 1);
        QCOMPARE(m_page->model()->row_at(0).id, newer);
    }

    void selectedExpenseIsEditedInPlace() {
        const qint64 other = insert_property("Γ3", "Πατησίων 5");
        const qint64 kept = insert_expense(m_property, "01/01/2026", 40);
        const qint64 edited =
            execute("INSERT INTO expenses (property_id, expense_date, category, amount, notes) "
                    "VALUES (?, '01/02/2026', 'Ασφάλιστρα', 120.5, 'ετήσιο')",
                    {m_property});
        open_page();
        select_row(0); // the newer expense
        QCOMPARE(m_page->selected_expense_id(), std::optional<qint64>(edited));
        QCOMPARE(property_combo()->currentText(), QString("#%1 | Β2 - Σόλωνος 1").arg(m_property));
        QCOMPARE(category_combo()->currentText(), QString("Ασφάλιστρα"));
        // The stored 120.5 is put in the field with a comma and two decimals, a form that the
        // amount check accepts when it is saved again.
        QCOMPARE(amount()->text(), QString("120,50"));
        QCOMPARE(date()->text(), QString("01/02/2026"));
        QCOMPARE(m_harness->child<QPlainTextEdit>("notes_edit")->toPlainText(), QString("ετήσιο"));
        QCOMPARE(m_harness->child<QPushButton>("save_button")->text(), QString("Ενημέρωση Εξόδου"));
        QCOMPARE(m_harness->child<QLabel>("form_title")->text(),
                 QString("Επεξεργασία εξόδου #%1").arg(edited));

        choose_property(other);
        category_combo()->setCurrentIndex(category_combo()->findText("Κοινόχρηστα"));
        amount()->setText("99,90");
        date()->setText("05/02/2026");
        m_harness->child<QPlainTextEdit>("notes_edit")->setPlainText("  διορθώθηκε ");
        m_harness->click("save_button");
        QCOMPARE(scalar("SELECT COUNT(*) FROM expenses").toInt(), 2);
        // Joins the five columns so that one comparison covers them all. A NULL in any of them
        // would make the whole text NULL and fail the test. SQLite writes the amount as 99.9,
        // without a second decimal.
        QCOMPARE(scalar("SELECT property_id || '|' || expense_date || '|' || category || '|' || "
                        "amount || '|' || notes FROM expenses WHERE id = ?",
                        {edited})
                     .toString(),
                 QString("%1|05/02/2026|Κοινόχρηστα|99.9|διορθώθηκε").arg(other));
        QCOMPARE(scalar("SELECT amount FROM expenses WHERE id = ?", {kept}).toDouble(), 40.0);
        // Back to create mode, the list showing the change.
        QCOMPARE(m_page->selected_expense_id(), std::optional<qint64>());
        QCOMPARE(m_harness->child<QPushButton>("save_button")->text(),
                 QString("Αποθήκευση Εξόδου"));
        QCOMPARE(amount()->text(), QString());
        // The edited expense is still in row 0, since 05/02/2026 is later than the 01/01/2026 of
        // the other.
        QCOMPARE(cell(0, ui::ExpensesModel::AmountColumn), QString("99,90 €"));

        // Clearing returns to create mode: the next save adds.
        select_row(1);
        QCOMPARE(m_page->selected_expense_id(), std::optional<qint64>(kept));
        m_harness->click("clear_button");
        QCOMPARE(m_page->selected_expense_id(), std::optional<qint64>());
        QVERIFY(m_page->table()->selectionModel()->selectedRows().isEmpty());
        // If clearing had left the edit active, this save would overwrite the kept expense. A
        // third row and an unchanged 40 show that it was added.
        fill("10");
        m_harness->click("save_button");
        QCOMPARE(scalar("SELECT COUNT(*) FROM expenses").toInt(), 3);
        QCOMPARE(scalar("SELECT amount FROM expenses WHERE id = ?", {kept}).toDouble(), 40.0);
    }

    void refusedEditWritesNothing() {
        const qint64 id = insert_expense(m_property, "01/02/2026", 120.5);
        // Reads the row afresh at each call. Notes are left out because they are NULL here and
        // would turn the joined text into NULL, making every comparison equal.
        const auto stored = [id] {
            return scalar("SELECT property_id || '|' || expense_date || '|' || category || '|' || "
                          "amount FROM expenses WHERE id = ?",
                          {id})
                .toString();
        };
        const QString before = stored();
        const struct {
            const char* amount;
            const char* date;
            const char* message;
        } cases[] = {{"abc", "01/02/2026", "Το ποσό πρέπει να είναι αριθμός."},
                     {"0", "01/02/2026", "Το ποσό πρέπει να είναι μεγαλύτερο από μηδέν."},
                     {"1,234", "01/02/2026", "Το ποσό μπορεί να έχει έως δύο δεκαδικά ψηφία."},
                     {"50", "31/02/2026", "Η ημερομηνία 31/02/2026 δεν υπάρχει."}};
        open_page();
        for (const auto& c : cases) {
            select_row(0);
            amount()->setText(c.amount);
            date()->setText(c.date);
            m_harness->click("save_button");
            QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
            QCOMPARE(m_harness->dialogs.last_text(), QString::fromUtf8(c.message));
            QCOMPARE(stored(), before);
            // The form keeps the edit and what was typed.
            QCOMPARE(m_page->selected_expense_id(), std::optional<qint64>(id));
            QCOMPARE(amount()->text(), QString::fromUtf8(c.amount));
            // Ends the edit and drops the selection. Without it, select_row(0) in the next round
            // would select a row already selected, Qt would report no change, and the form would
            // not be loaded again.
            m_harness->click("clear_button");
        }
        // An expense deleted meanwhile is not brought back by its update.
        select_row(0);
        // Deletes the row behind the page's back while the form still edits it. The save must
        // report the loss, insert nothing and refresh the list, which is then empty.
        execute("DELETE FROM expenses WHERE id = ?", {id});
        amount()->setText("75");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last_text(), QString("Το έξοδο δεν υπάρχει πλέον."));
        QCOMPARE(scalar("SELECT COUNT(*) FROM expenses").toInt(), 0);
        QCOMPARE(m_page->model()->rowCount(), 0);
    }

    // The Greek form names this category "Λοιπά", but an expense stored as "other" is shown as
    // "Άλλο" and must keep its code when only the amount changes. After the save the combo holds
    // no more entries than CATEGORIES.
    void otherCategoryKeepsItsCodeWhenEdited() {
        const qint64 id = insert_expense(m_property, "01/02/2026", 10, "other");
        open_page();
        select_row(0);
        QCOMPARE(category_combo()->currentText(), QString("Άλλο"));
        amount()->setText("11");
        m_harness->click("save_button");
        QCOMPARE(scalar("SELECT category FROM expenses WHERE id = ?", {id}).toString(),
                 QString("other"));
        QCOMPARE(category_combo()->count(), ui::CATEGORIES.size());
    }

    // With CASOVEL_SHOTS set: the page editing an expense, in Greek and English.
    void renderForTheEye() {
        const QString folder = qEnvironmentVariable("CASOVEL_SHOTS");
        if (folder.isEmpty())
            QSKIP("CASOVEL_SHOTS is not set");
        QDir().mkpath(folder);
        insert_expense(m_property, "01/01/2026", 40);
        execute("INSERT INTO expenses (property_id, expense_date, category, amount, notes) "
                "VALUES (?, '01/02/2026', 'Κοινόχρηστα', 120.5, 'Φεβρουάριος')",
                {m_property});
        for (const QString language : {"el", "en"}) {
            core::set_language(language);
            // Opened again in each round so that the labels are built in the language just set.
            open_page();
            m_harness->area.resize(1115, 1000);
            select_row(0);
            // Lets pending layout and paint events run, so the picture shows the new size and the
            // loaded form.
            QCoreApplication::processEvents();
            QVERIFY(m_harness->area.grab().save(
                QDir(folder).filePath(QString("expenses_edit_%1.png").arg(language))));
        }
    }

    void databaseErrorsAreShownAndTheFormKept() {
        insert_expense(m_property, "01/01/2026", 1);
        open_page();
        // The triggers are created after the first expense is in, as they would refuse that one
        // too. arg() replaces both %1 marks with the event, giving refuse_INSERT and
        // refuse_DELETE, and the text in RAISE is what must reach the dialog.
        for (const char* event : {"INSERT", "DELETE"})
            execute(QString("CREATE TRIGGER refuse_%1 BEFORE %1 ON expenses "
                            "BEGIN SELECT RAISE(ABORT, 'disk refused'); END")
                        .arg(event));
        fill("12,5");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Σφάλμα βάσης"));
        QVERIFY(m_harness->dialogs.last_text().contains("disk refused"));
        // A failed save must not reset the form: amount and property are still there for another
        // try.
        QCOMPARE(amount()->text(), QString("12,5"));
        QVERIFY(property_combo()->currentIndex() >= 0);

        select_row(0);
        // The question has to be answered with yes, or the delete would never reach the trigger.
        // The refused row must still be in the list afterwards.
        m_harness->dialogs.answers.enqueue(true);
        m_harness->click("delete_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Σφάλμα βάσης"));
        QVERIFY(m_harness->dialogs.last_text().contains("disk refused"));
        QCOMPARE(m_page->model()->rowCount(), 1);
    }
};

// Provides main() with the application object that widgets need. The .moc include below it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(ExpensesPageTest)
#include "test_expenses_page.moc"
