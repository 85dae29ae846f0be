/*
 * Drives the tenants page through a scripted harness: storing, updating, deleting, exporting and
 * anonymising a tenant, and what the page does when the database refuses. init() builds a harness
 * and opens the page with no tenants in the table. Tests that need a stored tenant write the row
 * straight to the database, call load_tenants() so that the page sees it, and double-click it by
 * id, which puts the form in edit mode. Answers and file paths are queued before the click that
 * asks for them. The checks then look at the dialogs shown, the form, the table and the stored
 * rows.
 */
#include "support/page_harness.h"

#include "app/table_behaviour.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/records/bin.h"
#include "base/clock.h"
#include "database/db.h"
#include "screens/common/data_table.h"
#include "screens/contract_history/contract_history.h"
#include "screens/page.h"
#include "screens/tenants/tenants_page.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using testing_support::execute;
using testing_support::PageHarness;
using testing_support::scalar;

namespace {

// Writes past the page, so a test has to call load_tenants() before the new row can be clicked.
// The id is read from the connection that did the insert, because SQLite keeps the last id per
// connection. The fixed tax number and notes are the values loadingAndUpdating() expects in the
// form.
qint64 insert_tenant(const QString& name, const QString& company) {
    core::Connection connection = core::get_connection();
    connection.run("INSERT INTO tenants (full_name, company_name, tax_number, phone, email, "
                   "address, notes) VALUES (?, ?, '123456789', '210 1234567', 'a@b.gr', "
                   "'Πατησίων 3', 'Σημειώσεις')",
                   {name, company});
    return connection.last_insert_id();
}

} // namespace

class TenantsPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PageHarness> m_harness;
    ui::TenantsPage* m_page = nullptr;

    ui::DataTable* table() { return m_harness->child<ui::DataTable>("tenants_table"); }
    void open_page() { m_page = m_harness->open<ui::TenantsPage>(ui::show_tenants); }
    void double_click_id(qint64 id) { PageHarness::double_click_id(table(), id); }
    // A selected tenant id is what separates the two modes of the form: with one, save_button
    // updates that tenant; without one, it stores a new one.
    bool editing() const { return m_page->selected_tenant_id().has_value(); }

private slots:
    void initTestCase() { core::install_widget_hooks(); }

    void init() {
        m_harness = std::make_unique<PageHarness>();
        open_page();
    }

    void cleanup() {
        m_page = nullptr;
        m_harness.reset();
    }

    // The spaces around the name and the line breaks around the notes are trimmed, and a field
    // left blank is stored as an empty text.
    void savingStoresTrimmedTextsAndEmptyFields() {
        m_harness->edit("full_name_edit")->setText("  Μαρία Παπά  ");
        m_harness->child<QPlainTextEdit>("notes_edit")->setPlainText("\n Πληρώνει νωρίς \n");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last()->title, QString("Επιτυχία"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Ο ενοικιαστής αποθηκεύτηκε επιτυχώς."));
        core::Connection connection = core::get_connection();
        core::Statement row(connection, "SELECT full_name, company_name, tax_number, phone, "
                                        "email, address, notes FROM tenants");
        QVERIFY(row.step());
        QCOMPARE(row.text(0), QString("Μαρία Παπά"));
        for (int column = 1; column < 6; ++column) {
            // Asked apart from the text, because QString compares a null string equal to an empty
            // one and the comparison below would not tell NULL from ''.
            QVERIFY(!row.is_null(column));
            QCOMPARE(row.text(column), QString(""));
        }
        QCOMPARE(row.text(6), QString("Πληρώνει νωρίς"));
        // After a successful save the form is empty again and the table has been reloaded, with no
        // call to load_tenants() from here.
        QCOMPARE(m_harness->edit("full_name_edit")->text(), QString());
        QCOMPARE(table()->row_count(), 1);
        QCOMPARE(table()->cell(0, 1), QString("Μαρία Παπά"));
    }

    // Neither the page nor the table refuses a second tenant of the same name. The form returns to
    // new-tenant mode after a save, so the second round inserts as well instead of updating the
    // first row.
    void sameNamesMayRepeat() {
        for (int i = 0; i < 2; ++i) {
            m_harness->edit("full_name_edit")->setText("Γιώργος Νίκου");
            m_harness->click("save_button");
            QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        }
        QCOMPARE(scalar("SELECT COUNT(*) FROM tenants WHERE full_name = 'Γιώργος Νίκου'").toInt(),
                 2);
        QCOMPARE(table()->row_count(), 2);
        QVERIFY(table()->row_id(0).toLongLong() > table()->row_id(1).toLongLong());
    }

    // The rule asks for an @ and nothing more, so a lone @ passes. Spaces alone count as no email,
    // which is allowed.
    void emailRule_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blank") << "   " << true;
        QTest::newRow("no at") << "maria.example.gr" << false;
        QTest::newRow("at only") << "@" << true;
        QTest::newRow("ordinary") << "maria@example.gr" << true;
    }

    void emailRule() {
        QFETCH(QString, email);
        QFETCH(bool, accepted);
        m_harness->area.activateWindow();
        // focusWidget() is null while no window of the program is active, so the focus check below
        // needs the window active first.
        QVERIFY(QTest::qWaitForWindowActive(&m_harness->area));
        m_harness->edit("full_name_edit")->setText("Μαρία");
        m_harness->edit("email_edit")->setText(email);
        m_harness->click("save_button");
        QCOMPARE(scalar("SELECT COUNT(*) FROM tenants").toInt(), accepted ? 1 : 0);
        if (!accepted) {
            QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
            QCOMPARE(m_harness->dialogs.last()->title, QString("Λανθασμένο email"));
            QCOMPARE(m_harness->dialogs.last_text(),
                     QString("Το email πρέπει να περιέχει το σύμβολο @."));
            QCOMPARE(QApplication::focusWidget(),
                     static_cast<QWidget*>(m_harness->edit("email_edit")));
            QCOMPARE(m_harness->edit("email_edit")->text(), email);
        }
    }

    void fullNameComesFirst() {
        m_harness->edit("full_name_edit")->setText("  ");
        m_harness->edit("email_edit")->setText("wrong");
        m_harness->click("save_button");
        // Both fields are wrong, but the name is checked first and the save stops there, so one
        // dialog is shown and not two.
        QCOMPARE(m_harness->dialogs.shown.size(), 1);
        QCOMPARE(m_harness->dialogs.last()->title, QString("Λείπει το ονοματεπώνυμο"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Γράψε το ονοματεπώνυμο του ενοικιαστή."));
    }

    void loadingAndUpdating() {
        const qint64 id = insert_tenant("Νίκος", "");
        {
            core::Connection connection = core::get_connection();
            // insert_tenant() stores an empty company; this makes it NULL, to show that both the
            // table and the form read NULL as blank.
            connection.run("UPDATE tenants SET company_name = NULL WHERE id = ?", {id});
        }
        m_page->load_tenants();
        QCOMPARE(table()->cell(0, 2), QString());
        // Loading turns the form into its edit mode: the caption gets the id, the save button gets
        // another text and delete_button appears. A successful update takes it back to the form
        // for a new tenant.
        double_click_id(id);
        QVERIFY(editing());
        QCOMPARE(m_harness->child<QLabel>("form_caption")->text(),
                 QString("Επεξεργασία ενοικιαστή #%1").arg(id));
        QCOMPARE(m_harness->child<QPushButton>("save_button")->text(),
                 QString("Ενημέρωση ενοικιαστή"));
        QVERIFY(!m_harness->child<QPushButton>("delete_button")->isHidden());
        QCOMPARE(m_harness->edit("tax_number_edit")->text(), QString("123456789"));
        QCOMPARE(m_harness->edit("company_name_edit")->text(), QString());
        QCOMPARE(m_harness->child<QPlainTextEdit>("notes_edit")->toPlainText(),
                 QString("Σημειώσεις"));
        m_harness->edit("company_name_edit")->setText("Νίκου ΟΕ");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Τα στοιχεία του ενοικιαστή ενημερώθηκαν επιτυχώς."));
        QCOMPARE(scalar("SELECT company_name FROM tenants WHERE id = ?", {id}).toString(),
                 QString("Νίκου ΟΕ"));
        QVERIFY(!editing());
        QCOMPARE(m_harness->child<QLabel>("form_caption")->text(), QString("Νέος ενοικιαστής"));
        QVERIFY(m_harness->child<QPushButton>("delete_button")->isHidden());
    }

    // The question is put together from the form, not from the stored row, so changes not yet
    // saved show in it. With a company it reads name - company; with that field cleared the name
    // stands alone, without the dash.
    void deletionQuestionUsesTheFieldsAsTyped() {
        const qint64 id = insert_tenant("Ελένη", "Stored Co");
        m_page->load_tenants();
        double_click_id(id);
        m_harness->edit("full_name_edit")->setText("Ελένη Τυπωμένη");
        m_harness->edit("company_name_edit")->setText("Νέα ΑΕ");
        // A refusal leaves the row and the form as they are, so the second round goes on with the
        // name already typed.
        m_harness->dialogs.answers.enqueue(false);
        m_harness->click("delete_button");
        QCOMPARE(m_harness->dialogs.shown.size(), 1);
        QCOMPARE(m_harness->dialogs.last()->title, QString("Επιβεβαίωση διαγραφής"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Θέλεις σίγουρα να διαγράψεις τον ενοικιαστή:\n\nΕλένη Τυπωμένη - Νέα ΑΕ"
                         "\n\nΘα μπει στον Κάδο, από όπου μπορεί να επανέλθει "
                         "(Ρυθμίσεις → Κάδος)."));
        QCOMPARE(scalar("SELECT COUNT(*) FROM tenants").toInt(), 1);

        m_harness->edit("company_name_edit")->clear();
        m_harness->dialogs.answers.enqueue(true);
        m_harness->click("delete_button");
        // Entry 0 is the refused question and entry 1 this one; the success message comes after
        // it, so last_text() would not give the question.
        QVERIFY(m_harness->dialogs.shown.at(1).text.endsWith(
            "\n\nΕλένη Τυπωμένη" +
            QString("\n\nΘα μπει στον Κάδο, από όπου μπορεί να επανέλθει (Ρυθμίσεις → Κάδος).")));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Ο ενοικιαστής διαγράφηκε επιτυχώς."));
        QCOMPARE(scalar("SELECT COUNT(*) FROM tenants").toInt(), 0);
        QCOMPARE(table()->row_count(), 0);
        QVERIFY(!editing());
    }

    // A tenant entered wrongly goes with everything that names it, after one question that
    // says what goes, and the bin gives it all back.
    void tenantWithAContractIsDeletedAfterOneQuestionNamingWhatGoes() {
        const qint64 id = insert_tenant("Κώστας", "");
        {
            core::Connection connection = core::get_connection();
            // The tables are still empty, so this property and the contract below get id 1, which
            // the inserts rely on where they write 1 instead of a bound id.
            connection.run("INSERT INTO properties (code, property_type, address) "
                           "VALUES ('A1', 'apartment', 'Ερμού 5')");
            connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                           "monthly_rent) VALUES (1, ?, '01/01/2019', '31/12/2019', 400)",
                           {id});
            for (const char* month : {"01/2019", "02/2019", "03/2019"})
                connection.run("INSERT INTO payments (contract_id, payment_date, amount, "
                               "payment_month) VALUES (1, '05/01/2019', 400, ?)",
                               {QString(month)});
        }
        m_page->load_tenants();
        double_click_id(id);
        m_harness->dialogs.answers.enqueue(false);
        m_harness->click("delete_button");
        QCOMPARE(m_harness->dialogs.shown.size(), 1);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("question"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Θέλεις σίγουρα να διαγράψεις τον ενοικιαστή:\n\nΚώστας\n\n"
                         "Μαζί φεύγουν: 1 συμφωνητικό, 3 πληρωμές.\n\n"
                         "Θα μπει στον Κάδο, από όπου μπορεί να επανέλθει (Ρυθμίσεις → Κάδος)."));
        QCOMPARE(scalar("SELECT COUNT(*) FROM tenants").toInt(), 1);

        m_harness->dialogs.answers.enqueue(true);
        m_harness->click("delete_button");
        QCOMPARE(m_harness->dialogs.shown.size(), 3); // the question and the success only
        QCOMPARE(m_harness->dialogs.last_text(), QString("Ο ενοικιαστής διαγράφηκε επιτυχώς."));
        QCOMPARE(scalar("SELECT COUNT(*) FROM tenants").toInt(), 0);
        QCOMPARE(scalar("SELECT COUNT(*) FROM contracts").toInt(), 0);
        QCOMPARE(scalar("SELECT COUNT(*) FROM payments").toInt(), 0);
        // The tenant, the contract and the three payments are one entry in the bin, so a single
        // restore brings them back together.
        const QVector<core::BinItem> items = core::bin_items();
        QCOMPARE(items.size(), 1);
        core::restore_from_bin(items.first().id);
        QCOMPARE(scalar("SELECT COUNT(*) FROM payments").toInt(), 3);
        QCOMPARE(scalar("SELECT COUNT(*) FROM tenants").toInt(), 1);
    }

    // The export goes through the dialog service, offered in Reports; anonymisation is
    // offered only for a former tenant and asks first.
    void exportAndAnonymiseAFormerTenant() {
        // Former or present depends on today's date, so it is fixed: on 15/06/2026 the contract
        // that ended on 31/01/2019 is over and the one running to 31/12/2027 is not.
        core::set_now(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
        const qint64 former = insert_tenant("Παλαιός Ένοικος", "");
        const qint64 present = insert_tenant("Τωρινός Ένοικος", "");
        {
            core::Connection connection = core::get_connection();
            connection.run("INSERT INTO properties (code, property_type, address) "
                           "VALUES ('A1', 'apartment', 'Ερμού 5')");
            connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                           "monthly_rent) VALUES (1, ?, '01/01/2019', '31/01/2019', 400)",
                           {former});
            connection.run("INSERT INTO payments (contract_id, payment_date, amount, "
                           "payment_month) VALUES (1, '05/01/2019', 400, '01/2019')");
            connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                           "monthly_rent) VALUES (1, ?, '01/01/2026', '31/12/2027', 500)",
                           {present});
        }
        m_page->load_tenants();
        // With no tenant loaded there is nothing to export. A loaded tenant gets the export
        // button, present or former; a present one does not get the anonymise button.
        QVERIFY(m_harness->child<QPushButton>("export_data_button")->isHidden());
        double_click_id(present);
        QVERIFY(!m_harness->child<QPushButton>("export_data_button")->isHidden());
        QVERIFY(m_harness->child<QPushButton>("anonymise_button")->isHidden());

        double_click_id(former);
        QVERIFY(!m_harness->child<QPushButton>("anonymise_button")->isHidden());
        const QString target = m_harness->user_file("export.zip", "");
        QFile::remove(target);
        m_harness->dialogs.files.enqueue({target});
        m_harness->click("export_data_button");
        QCOMPARE(QFileInfo(m_harness->dialogs.suggested.last()).absolutePath(),
                 QFileInfo(core::get_reports_folder()).absoluteFilePath());
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        QVERIFY(QFileInfo(target).size() > 0);

        m_harness->dialogs.answers.enqueue(false);
        m_harness->click("anonymise_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("question"));
        QVERIFY(m_harness->dialogs.last_text().contains("Παλαιός Ένοικος"));
        QCOMPARE(scalar("SELECT full_name FROM tenants WHERE id = ?", {former}).toString(),
                 QString("Παλαιός Ένοικος"));
        m_harness->dialogs.answers.enqueue(true);
        m_harness->click("anonymise_button");
        QCOMPARE(m_harness->dialogs.last_text(), QString("Ο ενοικιαστής ανωνυμοποιήθηκε."));
        // The name is replaced by a neutral one built from the id; the row stays, and so do the
        // payments, whose sum is still 400.
        QCOMPARE(scalar("SELECT full_name FROM tenants WHERE id = ?", {former}).toString(),
                 QString("Ανώνυμος μισθωτής #%1").arg(former));
        QCOMPARE(scalar("SELECT SUM(amount) FROM payments").toDouble(), 400.0);
        QVERIFY(!editing());
        // Undoes the set_now() at the start, which cleanup() does not touch.
        core::clear_now();
    }

    // Short columns keep what their values need at any width; long ones take the rest and
    // show a cut-off text whole as a tooltip; below their headings the table scrolls.
    void shortColumnsAreNeverCutAndLongOnesTakeTheRest() {
        core::Connection connection = core::get_connection();
        connection.run("INSERT INTO tenants (full_name, company_name, tax_number, phone, email, "
                       "address) VALUES (?, ?, ?, ?, ?, ?)",
                       {"Παπαδοπούλου Αικατερίνη-Μαρία",
                        "Ανώνυμη Εταιρεία Εμπορίας Ηλεκτρικών Ειδών Βορείου Ελλάδος", "694000000",
                        "+30 6940000000", "katerina.papadopoulou@example.gr",
                        "Αγίου Δημητρίου 150, Θεσσαλονίκη 54633"});
        m_page->load_tenants();
        // The order has to follow the table's columns, as these names are used as column numbers.
        enum { Id, Name, Company, TaxId, Phone, Email, Address };
        for (const int width : {700, 1115, 2200}) {
            m_harness->area.resize(width, 850);
            // The first pass handles the resize; the second takes up layout work that may have
            // been queued while it ran.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            ui::DataTable* rows = table();
            const QAbstractItemModel* model = rows->model();
            // elided_cell_text() gives the whole text for a cell that is cut and an empty string
            // for one that fits, so empty is what the short columns need at each width.
            for (const int column : {Id, TaxId, Phone})
                QVERIFY2(ui::elided_cell_text(rows, model->index(0, column)).isEmpty(),
                         qPrintable(QString("column %1 at %2").arg(column).arg(width)));
            // Columns that fit fill the viewport exactly, with no gap at the right. If their
            // widths add up to more than the viewport, they are not squeezed further and the
            // horizontal scroll bar has to have a range.
            if (rows->header()->length() <= rows->viewport()->width()) {
                QCOMPARE(rows->header()->length(), rows->viewport()->width());
            } else {
                QVERIFY(rows->horizontalScrollBar()->maximum() > 0);
            }
            if (width == 1115) {
                QCOMPARE(ui::elided_cell_text(rows, model->index(0, Company)),
                         model->index(0, Company).data().toString());
            }
            if (width == 2200) {
                for (int column = Id; column <= Address; ++column)
                    QVERIFY(ui::elided_cell_text(rows, model->index(0, column)).isEmpty());
                // With room to spare the long columns share it, not the short ones.
                QVERIFY(rows->columnWidth(Address) > rows->columnWidth(Phone));
            }
        }

        // A column the user drags keeps its width when the window changes.
        ui::DataTable* rows = table();
        rows->header()->resizeSection(Email, 400);
        m_harness->area.resize(1300, 850);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(rows->columnWidth(Email), 400);
        QVERIFY(ui::elided_cell_text(rows, rows->model()->index(0, Phone)).isEmpty());
    }

    // The methods are called directly, because with no tenant loaded delete_button is hidden and
    // save_button stores a new tenant instead of updating.
    void withoutARecordUpdateAndDeleteWarn() {
        m_page->update_tenant();
        QCOMPARE(m_harness->dialogs.last()->title, QString("Δεν έχει επιλεγεί ενοικιαστής"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Επίλεξε πρώτα έναν ενοικιαστή από τον πίνακα."));
        m_page->delete_tenant();
        QCOMPARE(m_harness->dialogs.shown.size(), 2);
        QCOMPARE(m_harness->dialogs.last()->title, QString("Δεν έχει επιλεγεί ενοικιαστής"));
    }

    void vanishedTenantOnUpdate() {
        const qint64 id = insert_tenant("Άννα", "");
        m_page->load_tenants();
        double_click_id(id);
        {
            core::Connection connection = core::get_connection();
            // The row goes behind the page's back, while the form still holds its id. Saving then
            // finds nothing to update, says so, returns the form to a new tenant and reloads the
            // table, which is why its row is gone without a call from here.
            connection.run("DELETE FROM tenants");
        }
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last()->title, QString("Δεν βρέθηκε"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Ο ενοικιαστής δεν βρέθηκε στη βάση."));
        QVERIFY(!editing());
        QCOMPARE(table()->row_count(), 0);
    }

    // Each row names the statement to refuse, the button that leads to it and the text expected.
    // The text ends in the database's own message, which the trigger supplies.
    void databaseErrorKeepsTheForm_data() {
        QTest::addColumn<QString>("event"); // the statement the database refuses
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("save") << "INSERT"
                              << "save_button"
                              << "Δεν έγινε η αποθήκευση.\n\ndisk says no";
        QTest::newRow("update") << "UPDATE"
                                << "save_button"
                                << "Δεν έγινε η ενημέρωση.\n\ndisk says no";
        QTest::newRow("delete") << "DELETE"
                                << "delete_button"
                                << "Δεν έγινε η διαγραφή.\n\ndisk says no";
    }

    void databaseErrorKeepsTheForm() {
        QFETCH(QString, event);
        QFETCH(QString, button);
        QFETCH(QString, text);
        const bool editing_before = event != "INSERT";
        if (editing_before) {
            const qint64 id = insert_tenant("Άννα", "");
            m_page->load_tenants();
            double_click_id(id);
        }
        // RAISE(ABORT) makes the statement fail with the given message, as a real database error
        // would. The event is put into the text because SQL takes no bound value for a keyword.
        execute(QString("CREATE TRIGGER refuse BEFORE %1 ON tenants "
                        "BEGIN SELECT RAISE(ABORT, 'disk says no'); END")
                    .arg(event));
        m_harness->edit("full_name_edit")->setText("Άννα Νέα");
        // For the deletion's question; saving and updating ask nothing and leave it in the queue.
        m_harness->dialogs.answers.enqueue(true);
        m_harness->click(button.toUtf8());
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Σφάλμα βάσης δεδομένων"));
        QCOMPARE(m_harness->dialogs.last_text(), text);
        QCOMPARE(m_harness->edit("full_name_edit")->text(), QString("Άννα Νέα"));
        QCOMPARE(editing(), editing_before);
        QCOMPARE(scalar("SELECT COUNT(*) FROM tenants WHERE full_name = 'Άννα Νέα'").toInt(), 0);
        // No transaction was left open.
        core::Connection connection = core::get_connection();
        // BEGIN IMMEDIATE asks for SQLite's write lock at once, so it would fail if the refused
        // statement had left a write transaction open; COMMIT gives the lock back.
        connection.exec("BEGIN IMMEDIATE");
        connection.exec("COMMIT");
    }

    void loadFailureIsReported() {
        {
            core::Connection connection = core::get_connection();
            // The rename leaves no table called tenants, so the load fails with SQLite's own
            // message, which follows the page's sentence.
            connection.exec("ALTER TABLE tenants RENAME TO tenants_old");
        }
        m_page->load_tenants();
        QCOMPARE(m_harness->dialogs.last()->title, QString("Σφάλμα βάσης δεδομένων"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Δεν ήταν δυνατή η φόρτωση των ενοικιαστών.\n\nno such table: tenants"));
    }

    // Builds the table without company_name and with a tenant already in it. Opening the page adds
    // the column without a dialog and keeps the row, whose company, never filled in, reads as
    // blank.
    void olderTableGetsTheCompanyColumn() {
        {
            core::Connection connection = core::get_connection();
            connection.exec("DROP TABLE tenants");
            connection.exec("CREATE TABLE tenants (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "full_name TEXT NOT NULL, tax_number TEXT, phone TEXT, email TEXT, "
                            "address TEXT, notes TEXT)");
            connection.run("INSERT INTO tenants (full_name) VALUES ('Παλιός')");
        }
        open_page();
        QVERIFY(m_harness->dialogs.shown.isEmpty());
        core::Connection connection = core::get_connection();
        QVERIFY(core::column_exists(connection, "tenants", "company_name"));
        QCOMPARE(table()->row_count(), 1);
        QCOMPARE(table()->cell(0, 2), QString());
    }

    void companyCheckFailureIsReportedAndThePageStillOpens() {
        {
            core::Connection connection = core::get_connection();
            connection.exec("DROP TABLE tenants");
            // SQLite refuses to add a column to a view, so the page finds no company_name and
            // cannot add it.
            connection.exec("CREATE VIEW tenants AS SELECT 1 AS id, 'x' AS full_name");
        }
        open_page();
        // At least one, because loading the list from this view can fail too and be reported after
        // it; the first dialog is the one about the column.
        QVERIFY(m_harness->dialogs.shown.size() >= 1);
        QCOMPARE(m_harness->dialogs.shown.first().kind, QString("error"));
        QCOMPARE(m_harness->dialogs.shown.first().title, QString("Σφάλμα βάσης δεδομένων"));
        QVERIFY(m_harness->dialogs.shown.first().text.startsWith(
            "Δεν ήταν δυνατή η προσθήκη του πεδίου επωνυμίας εταιρείας.\n\n"));
        QVERIFY(m_page->findChild<QLineEdit*>("full_name_edit"));
    }

    // A name typed into the form is not a record, so history asks for one. Once a tenant is loaded
    // the selection counts, and the window opens even with the name field cleared.
    void historyInCreateModeWarns() {
        m_harness->edit("full_name_edit")->setText("Μαρία");
        m_harness->click("history_button");
        QCOMPARE(m_harness->dialogs.last()->title, QString("Ιστορικό Συμφωνητικών"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Επίλεξε πρώτα μια εγγραφή από τη λίστα."));
        const qint64 id = insert_tenant("Μαρία", "");
        m_page->load_tenants();
        double_click_id(id);
        m_harness->edit("full_name_edit")->clear();
        m_harness->click("history_button");
        auto* window = m_page->window()->findChild<ui::ContractHistoryWindow*>();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString("Ιστορικό Συμφωνητικών — Ενοικιαστής"));
        window->close();
    }

    void englishTextsAndUnchangedUserData() {
        core::set_language("en");
        // init() has already opened the page in Greek; it is opened again so that its texts are
        // made in English.
        open_page();
        QCOMPARE(m_harness->child<QLabel>("page_title")->text(), QString("Tenants"));
        QCOMPARE(m_harness->child<QPushButton>("history_button")->text(),
                 QString("Rental History"));
        // The name begins with a Greek word close to one in the interface's own texts, to show
        // that stored data is not translated on its way to the table, the question or back to the
        // database.
        const qint64 id = insert_tenant("Συμφωνητικά Μαρία", "");
        m_page->load_tenants();
        QCOMPARE(table()->cell(0, 1), QString("Συμφωνητικά Μαρία"));
        QCOMPARE(table()->headerItem()->text(4), QString("Phone"));
        double_click_id(id);
        QCOMPARE(m_harness->child<QLabel>("form_caption")->text(),
                 QString("Edit tenant #%1").arg(id));
        m_harness->dialogs.answers.enqueue(false);
        m_harness->click("delete_button");
        QCOMPARE(m_harness->dialogs.last()->title, QString("Confirm deletion"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Are you sure you want to delete the tenant:\n\nΣυμφωνητικά Μαρία\n\n"
                         "It goes into the Bin, from where it can be restored (Settings → Bin)."));
        // The refused deletion left the tenant loaded, so this saves as an update and not as a new
        // row.
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last_text(), QString("The tenant was updated successfully."));
        QCOMPARE(scalar("SELECT full_name FROM tenants").toString(), QString("Συμφωνητικά Μαρία"));
    }
};

QTEST_MAIN(TenantsPageTest)
#include "test_tenants_page.moc"
