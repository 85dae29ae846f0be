/*
 * Drives the contract history window through Qt Test and checks what it shows for a property or a
 * tenant. Before each test a new harness is built, one property and one tenant are inserted, and
 * the clock is set to 15 June 2024. A test then stores its contracts as plain rows, opens the
 * window and reads back table cells, labels and the dialogs the harness has recorded. Contracts go
 * in before the window opens, and a test that needs another day or language sets it before opening
 * too.
 */
#include "support/page_harness.h"

#include "base/clock.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "database/db.h"
#include "screens/common/data_table.h"
#include "screens/contract_history/contract_history.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QtTest>

using testing_support::execute;
using testing_support::PageHarness;

namespace {

// Writes the row with plain SQL, past any check a form would make, so tests can store damaged or
// empty dates. The result serves as the contract's id in later inserts and in comparisons with the
// table's row ids. The attachment goes into the contract's own column; rows in contract_files are
// added separately.
qint64 add_contract(qint64 property, qint64 tenant, const QString& start, const QString& end,
                    const QVariant& rent = 500.0, const QString& attachment = QString()) {
    return execute("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                   "monthly_rent, attachment_path) VALUES (?, ?, ?, ?, ?, ?)",
                   {property, tenant, start, end, rent, attachment});
}

// Replaces the current time, so that the expected statuses do not depend on the day the tests run.
void fix_today(const QDate& date) {
    core::set_now(QDateTime(date, QTime(12, 0)));
}

} // namespace

class ContractHistoryTest : public QObject {
    Q_OBJECT

private:
    // Rebuilt for each test. The two ids below belong to rows inserted after it was built, so they
    // have no meaning for a later harness.
    std::unique_ptr<PageHarness> m_harness;
    qint64 m_property = 0;
    qint64 m_tenant = 0;

    // Gives null when no window was opened, as with a subject without ids or a failed query. Tests
    // of those cases check the pointer and do not use it.
    ui::ContractHistoryWindow* open(const ui::HistorySubject& subject) {
        return ui::show_contract_history(&m_harness->area, m_harness->dialogs, subject);
    }
    // Leaves the tenant id empty, which selects the history of the property.
    ui::ContractHistoryWindow* open_property(const QString& label = "A12") {
        return open({.property_id = m_property, .tenant_id = {}, .subject_label = label});
    }
    // A file inside the data folder.
    QString file(const QString& name) {
        const QString path = QDir(m_harness->data.path()).filePath(name);
        // The name may hold a subfolder, and opening a file for writing does not create missing
        // folders.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        // Opening for writing creates the file. It stays empty, which is enough for tests that ask
        // whether a path exists.
        out.open(QIODevice::WriteOnly);
        return path;
    }
    void double_click_row(ui::DataTable* table, int row) {
        PageHarness::double_click_row(table, row);
    }

private slots:
    void initTestCase() { core::install_widget_hooks(); }

    // Qt Test runs this before each test function and also before each data row, so no row sees
    // the contracts of the one before it.
    void init() {
        m_harness = std::make_unique<PageHarness>();
        // The main window the history opens over.
        m_harness->area.resize(1400, 850);
        m_property = execute("INSERT INTO properties (code, property_type, address) "
                             "VALUES ('A12', 'apartment', 'Ερμού 5')");
        m_tenant = execute("INSERT INTO tenants (full_name) VALUES ('Μαρία Παπά')");
        // Falls inside the 2024 contracts used below, after those of 2023 and before those of
        // 2025, so one date gives all three normal statuses.
        fix_today(QDate(2024, 6, 15));
    }

    void cleanup() { m_harness.reset(); }

    // With neither id set there is nothing to list: the call returns null and leaves a warning.
    void withoutAnIdOnlyWarns() {
        QVERIFY(!open({.property_id = {}, .tenant_id = {}, .subject_label = "A12"}));
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Ιστορικό Συμφωνητικών"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Επίλεξε πρώτα μια εγγραφή από τη λίστα."));
        // Searches the children of the area, so a window that was created but not returned would
        // be found as well.
        QVERIFY(!m_harness->area.findChild<ui::ContractHistoryWindow*>());
    }

    void emptyHistoryShowsTheGreyLine() {
        ui::ContractHistoryWindow* window = open_property();
        QVERIFY(window);
        // With no contracts there is no table at all, and a label takes its place. A test that
        // reads cells therefore needs at least one row stored.
        QVERIFY(!window->table());
        QCOMPARE(window->findChild<QLabel*>("history_empty")->text(),
                 QString("Δεν υπάρχουν καταχωρημένα συμφωνητικά ακόμα."));
        QCOMPARE(window->findChild<QLabel*>("history_heading")->text(),
                 QString("Ιστορικό Συμφωνητικών — A12"));
        QVERIFY(!window->isModal());
        QCOMPARE(window->size(), QSize(760, 420));
        QCOMPARE(window->parentWidget(), &m_harness->area);
    }

    // The contracts are inserted out of order, so insertion order cannot pass for sorting. Sorting
    // the dates as text would fail as well: "31/02/2022" would come last, while the test expects
    // it first.
    void rowsStartWithDamagedDatesThenByStart() {
        const qint64 late = add_contract(m_property, m_tenant, "01/09/2023", "31/08/2024");
        const qint64 early = add_contract(m_property, m_tenant, "01/03/2022", "28/02/2023");
        // 31 February does not exist, so the start cannot be read as a date. That alone gives the
        // status "?", although the end date is valid and lies ahead.
        const qint64 damaged = add_contract(m_property, m_tenant, "31/02/2022", "01/01/2030");
        // Shares its start with the contract inserted before it. The two are expected in insertion
        // order.
        const qint64 same_day = add_contract(m_property, m_tenant, "01/03/2022", "");
        ui::ContractHistoryWindow* window = open_property();
        ui::DataTable* table = window->table();
        QCOMPARE(table->row_count(), 4);
        const QList<qint64> expected{damaged, early, same_day, late};
        for (int row = 0; row < 4; ++row)
            QCOMPARE(table->row_id(row).toLongLong(), expected.at(row));
        QCOMPARE(table->cell(0, 3), QString("?"));
        QCOMPARE(table->cell(1, 0), QString("01/03/2022 — 28/02/2023"));
        QCOMPARE(table->cell(1, 1), QString("Μαρία Παπά"));
        QCOMPARE(table->cell(1, 2), QString("500,00 €"));
        QCOMPARE(table->cell(2, 3), QString("Ενεργό")); // open end
        QCOMPARE(window->findChild<QLabel*>("history_footer")->text(),
                 QString("Σύνολο συμφωνητικών: 4  •  📎 = έχει συνημμένα αρχεία — διπλό κλικ "
                         "για να τα ανοίξεις"));
    }

    // The contract under test runs from 01/01/2024 to 31/12/2024. The four days lie just outside
    // and on both limits, which shows that the start day and the end day both count as active.
    void statusFollowsToday_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("colour");
        QTest::newRow("day before start") << QDate(2023, 12, 31) << "Μελλοντικό"
                                          << "#2563eb";
        QTest::newRow("start day") << QDate(2024, 1, 1) << "Ενεργό"
                                   << "#15803d";
        QTest::newRow("end day") << QDate(2024, 12, 31) << "Ενεργό"
                                 << "#15803d";
        QTest::newRow("day after end") << QDate(2025, 1, 1) << "Ληγμένο"
                                       << "#6b7280";
    }

    void statusFollowsToday() {
        QFETCH(QDate, today);
        QFETCH(QString, status);
        QFETCH(QString, colour);
        // This older contract takes row 0 and pushes the tested one to row 1, where a striped
        // table would show its second background.
        add_contract(m_property, m_tenant, "01/01/2023", "31/12/2023");
        add_contract(m_property, m_tenant, "01/01/2024", "31/12/2024");
        // Moves the clock on from the day set in init. It has to happen before the window opens,
        // since the status is worked out from the current day.
        fix_today(today);
        ui::DataTable* table = open_property()->table();
        QCOMPARE(table->cell(1, 3), status);
        // Reads column 0 although the status text is in column 3, so the colour is expected beyond
        // the status cell.
        QCOMPARE(table->topLevelItem(1)->foreground(0).color(), QColor(colour));
        // The colour replaces the stripes: the second row is white too.
        QCOMPARE(table->row_background(1), QColor("#ffffff"));
    }

    void statusRule_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("status");
        // The end is a real day but not in the day/month/year form, so it counts as damaged, and
        // one damaged date is enough for "?".
        QTest::newRow("damaged end") << "01/01/2024"
                                     << "2024-12-31"
                                     << "?";
        // An empty date sets no limit on its side. With both empty the contract is active on any
        // day.
        QTest::newRow("no dates") << ""
                                  << ""
                                  << "Ενεργό";
        QTest::newRow("only a past end") << ""
                                         << "01/01/2024"
                                         << "Ληγμένο";
        // The start is tested before the end. Seen from 15/06/2024 both rules would match, as the
        // start is ahead and the end has passed, and the result is the future status.
        QTest::newRow("future start, past end") << "01/01/2025"
                                                << "01/01/2024"
                                                << "Μελλοντικό";
    }

    // Calls the rule directly with a given day, so neither the window nor the database takes part.
    void statusRule() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, status);
        ui::HistoryRow row;
        row.start_date = start;
        row.end_date = end;
        QCOMPARE(ui::contract_status(row, QDate(2024, 6, 15)), status);
    }

    void tenantHistoryShowsAddressesAndMarks() {
        // The empty address makes the table show a dash for this property in column 1.
        const qint64 other = execute("INSERT INTO properties (code, property_type, address) "
                                     "VALUES ('B1', 'shop', '')");
        // Has a path in the contract's own column and no row in contract_files, while the next
        // contract has the reverse. Either source alone must produce the paperclip.
        add_contract(m_property, m_tenant, "01/01/2024", "31/12/2024", 650.5,
                     "contracts_files/old.pdf");
        const qint64 second = add_contract(other, m_tenant, "01/01/2025", "31/12/2025", 720.0);
        execute("INSERT INTO contract_files (contract_id, file_path) VALUES (?, 'x.pdf')",
                {second});
        // Same property but another tenant. It must not be listed, which is why two rows are
        // expected and not three.
        add_contract(m_property, execute("INSERT INTO tenants (full_name) VALUES ('Άλλος')"),
                     "01/01/2020", "31/12/2020");
        ui::ContractHistoryWindow* window =
            open({.property_id = {}, .tenant_id = m_tenant, .subject_label = "Μαρία Παπά"});
        ui::DataTable* table = window->table();
        QCOMPARE(table->headerItem()->text(1), QString("Ακίνητο"));
        QCOMPARE(table->row_count(), 2);
        QCOMPARE(table->cell(0, 1), QString("Ερμού 5"));
        QCOMPARE(table->cell(0, 2), QString("650,50 €"));
        QCOMPARE(table->cell(0, 4), QString("📎"));
        QCOMPARE(table->cell(1, 1), QString("—"));
        QCOMPARE(table->cell(1, 2), QString("720,00 €"));
        QCOMPARE(table->cell(1, 4), QString("📎"));
        QCOMPARE(window->windowTitle(), QString("Ιστορικό Συμφωνητικών — Μαρία Παπά"));

        // An older database may hold a contract without a rent.
        ui::HistoryRow no_rent;
        // Builds the row by hand and leaves the rent unset, which the insert helper with its
        // default of 500 would not do.
        no_rent.contract_id = 99;
        no_rent.other_party = "—";
        // Passes the rows straight to the constructor. The window lives on the stack and has a
        // parent, so it must be destroyed before the area is; leaving this function does that,
        // ahead of cleanup.
        ui::ContractHistoryWindow direct(
            &m_harness->area, m_harness->dialogs,
            {.property_id = {}, .tenant_id = m_tenant, .subject_label = {}}, {no_rent});
        QCOMPARE(direct.table()->cell(0, 2), QString("—"));
        // An empty subject label leaves out the dash as well as the name.
        QCOMPARE(direct.windowTitle(), QString("Ιστορικό Συμφωνητικών"));
    }

    // When both ids are set the property decides and the tenant id is not used as a filter. The
    // one contract belongs to another tenant, so filtering by tenant would leave no row and no
    // table.
    void bothIdsShowThePropertyHistory() {
        const qint64 other_tenant = execute("INSERT INTO tenants (full_name) VALUES ('Άλλος')");
        add_contract(m_property, other_tenant, "01/01/2024", "31/12/2024");
        ui::DataTable* table =
            open({.property_id = m_property, .tenant_id = m_tenant, .subject_label = "A12"})
                ->table();
        QCOMPARE(table->headerItem()->text(1), QString("Ενοικιαστής"));
        QCOMPARE(table->row_count(), 1);
        QCOMPARE(table->cell(0, 1), QString("Άλλος"));
        QCOMPARE(table->cell(0, 4), QString("—"));
    }

    void doubleClickOpensTheFilesThatExist() {
        // The years rise from one contract to the next, which fixes the rows: 0 has no files, 1
        // has a path to a file that does not exist, 2 has three recorded files.
        const qint64 none = add_contract(m_property, m_tenant, "01/01/2020", "31/12/2020");
        const qint64 gone = add_contract(m_property, m_tenant, "01/01/2021", "31/12/2021", 500.0,
                                         "contracts_files/vanished.pdf");
        const qint64 two = add_contract(m_property, m_tenant, "01/01/2022", "31/12/2022");
        const QString kept = file("contracts_files/kept.pdf");
        const QString absolute = file("elsewhere/absolute.pdf");
        execute("INSERT INTO contract_files (contract_id, file_path) VALUES (?, ?)",
                {two, "contracts_files/missing.pdf"});
        execute("INSERT INTO contract_files (contract_id, file_path) VALUES (?, ?)",
                {two, "contracts_files/kept.pdf"});
        execute("INSERT INTO contract_files (contract_id, file_path) VALUES (?, ?)",
                {two, absolute});
        ui::ContractHistoryWindow* window = open_property();
        ui::DataTable* table = window->table();
        QCOMPARE(table->row_id(0).toLongLong(), none);
        // The paperclip reflects recorded paths, not files on disk: this row has one although its
        // file does not exist.
        QCOMPARE(table->cell(1, 4), QString("📎"));

        double_click_row(table, 0);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Συνημμένα αρχεία"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Δεν υπάρχουν συνημμένα αρχεία για αυτό το συμφωνητικό."));

        QCOMPARE(table->row_id(1).toLongLong(), gone);
        double_click_row(table, 1);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Τα αρχεία δεν βρέθηκαν στον δίσκο."));
        QVERIFY(m_harness->dialogs.opened.isEmpty());

        // Drops the dialogs of the first two clicks, so the check for no message covers the third
        // click alone.
        m_harness->dialogs.clear();
        double_click_row(table, 2);
        // As long as one file can be opened, the missing one is passed over without a message. The
        // relative path resolves against the data folder, the absolute one is used as it is, and
        // they open in the order their rows were inserted.
        QVERIFY(m_harness->dialogs.shown.isEmpty());
        QCOMPARE(m_harness->dialogs.opened.size(), 2);
        QCOMPARE(m_harness->dialogs.opened.at(0).toLocalFile(), kept);
        QCOMPARE(m_harness->dialogs.opened.at(1).toLocalFile(), absolute);
    }

    void missingFilesTableCountsNoFiles() {
        {
            // The inner block ends the connection's life before the contract is inserted and the
            // window opens.
            core::Connection connection = core::get_connection();
            connection.exec("DROP TABLE contract_files");
        }
        add_contract(m_property, m_tenant, "01/01/2024", "31/12/2024");
        ui::ContractHistoryWindow* window = open_property();
        // A database without this table counts as having no files. A missing contracts table, in
        // contrast, stops the window from opening.
        QCOMPARE(window->table()->cell(0, 4), QString("—"));
        double_click_row(window->table(), 0);
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Δεν υπάρχουν συνημμένα αρχεία για αυτό το συμφωνητικό."));
    }

    void databaseErrorIsReportedWithoutAWindow() {
        // Renaming makes the query fail with SQLite's own message, which the dialog shows after
        // its own sentence and a blank line.
        execute("ALTER TABLE contracts RENAME TO contracts_old");
        QVERIFY(!open_property());
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Σφάλμα βάσης δεδομένων"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Δεν φορτώθηκαν τα συμφωνητικά.\n\nno such table: contracts"));
        QVERIFY(!m_harness->area.findChild<ui::ContractHistoryWindow*>());
    }

    void englishTitleStatusAndFooter() {
        // Set before the window is built, as the headings, statuses and footer are expected in
        // English from the start.
        core::set_language("en");
        add_contract(m_property, m_tenant, "01/01/2024", "31/12/2024");
        add_contract(m_property, m_tenant, "01/01/2025", "31/12/2025");
        ui::ContractHistoryWindow* window = open_property("A12");
        QCOMPARE(window->windowTitle(), QString("Contract History — A12"));
        ui::DataTable* table = window->table();
        QCOMPARE(table->headerItem()->text(0), QString("Period"));
        QCOMPARE(table->headerItem()->text(1), QString("Tenant"));
        QCOMPARE(table->headerItem()->text(2), QString("Initial Rent"));
        QCOMPARE(table->headerItem()->text(4), QString("Files"));
        QCOMPARE(table->cell(0, 3), QString("Active"));
        QCOMPARE(table->cell(1, 3), QString("Future"));
        // Stored names are data and stay as they were entered, whatever the language.
        QCOMPARE(table->cell(0, 1), QString("Μαρία Παπά"));
        QCOMPARE(window->findChild<QLabel*>("history_footer")->text(),
                 QString("Total contracts: 2  •  📎 = has attached files — double-click to "
                         "open them"));
        m_harness->dialogs.clear();
        QVERIFY(!open({.property_id = {}, .tenant_id = {}, .subject_label = {}}));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Contract History"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Select a record from the list first."));
    }
};

// The test class is declared in a source file, so the moc output has to be included below it.
QTEST_MAIN(ContractHistoryTest)
#include "test_contract_history.moc"
