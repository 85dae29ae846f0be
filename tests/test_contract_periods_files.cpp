// The agreed amounts per contract year and the attached files of the contracts form.
#include "app/table_behaviour.h"
#include "contracts_fixture.h"

#include "screens/contracts/contract_attachments.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpression>

using contracts_test::ContractsHarness;

namespace {

// One expected line of the agreed amounts, with dates as the text shown in the table.
struct Year {
    int number;
    const char* from;
    const char* to;
    double rent;
};

} // namespace

class ContractPeriodsFilesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ContractsHarness> f;

    // Compares the form's own list and the table that displays it, so a change that updates one
    // without the other is caught.
    void expect_years(const QVector<Year>& expected) {
        const QVector<ui::RentPeriod>& periods = f->form()->periods();
        // The sizes are compared first because QCOMPARE returns on a mismatch, which keeps the
        // loop from indexing past the end. It returns from this helper, not from the calling test.
        QCOMPARE(periods.size(), expected.size());
        QCOMPARE(f->periods()->row_count(), int(expected.size()));
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(periods[i].number, expected[i].number);
            QCOMPARE(periods[i].start_date, QString(expected[i].from));
            QCOMPARE(periods[i].end_date, QString(expected[i].to));
            QCOMPARE(periods[i].monthly_rent, expected[i].rent);
            QCOMPARE(f->periods()->cell(i, 0), QString::number(expected[i].number));
            QCOMPARE(f->periods()->cell(i, 1), QString(expected[i].from));
            QCOMPARE(f->periods()->cell(i, 2), QString(expected[i].to));
            QCOMPARE(f->periods()->cell(i, 3), core::format_money(expected[i].rent));
        }
    }

    // Starts from a cleared form, so years from an earlier term in the same test do not remain.
    // The dates are written after fill_valid, which supplies dates of its own. The "scheduled"
    // kind is the one under which years are entered.
    void set_term(const char* start, const char* end) {
        f->form()->clear_form();
        f->fill_valid();
        f->kind()->set_current_value("scheduled");
        f->date("start_date")->setText(start);
        f->date("end_date")->setText(end);
    }

private slots:
    void initTestCase() { core::install_widget_hooks(); }
    void init() { f = std::make_unique<ContractsHarness>(); }
    void cleanup() { f.reset(); }

    // The rent column takes the table's spare width instead of cutting its amounts.
    void agreed_amounts_show_whole_in_a_table_filled_to_its_width() {
        // Three whole years, so each of the amounts below finds a year to belong to.
        set_term("01/01/2025", "31/12/2027");
        f->add_years({"1234567.8", "1250000.5", "999999999.99"});
        // Column widths are settled by queued layout events, and handling those can queue more, so
        // the queue is run twice before anything is measured.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ui::DataTable* table = f->periods();
        QVERIFY(table->isVisible());
        for (int row = 0; row < table->row_count(); ++row)
            for (int column = 0; column < 4; ++column)
                QVERIFY(ui::elided_cell_text(table, table->model()->index(row, column)).isEmpty());
        // Equal lengths mean the columns neither leave a gap nor run past the visible area.
        QCOMPARE(table->header()->length(), table->viewport()->width());
        // Together with the check above this shows that the spare width goes to the amounts and
        // not to the dates.
        QVERIFY(table->columnWidth(3) > table->columnWidth(1));
    }

    // A year starts a whole number of years after the contract start and ends the day before the
    // next anniversary. A contract starting 01/03/2024 thus has its second year from 01/03/2025 to
    // 28/02/2026.
    void years_follow_the_contract_term() {
        set_term("01/03/2024", "28/02/2027");
        QVERIFY(f->visible("period_panel"));
        f->add_years({"850", "900,5", "950"});
        expect_years({{1, "01/03/2024", "28/02/2025", 850},
                      {2, "01/03/2025", "28/02/2026", 900.5},
                      {3, "01/03/2026", "28/02/2027", 950}});
        QCOMPARE(f->periods()->cell(0, 3), QString("850,00 €"));
        // A successful entry empties the field, ready for the next year's amount.
        QCOMPARE(f->edit("period_rent_entry")->text(), QString());
        f->dialogs.shown.clear();
        // A fourth year would start on 01/03/2027, one day after the contract ends, so it is
        // refused and the list stays at three.
        f->add_years({"1000"});
        QCOMPARE(f->dialogs.last()->title, QString("Περίοδος"));
        QCOMPARE(f->dialogs.last_text(),
                 QString("Δεν υπάρχει άλλο έτος μέσα στη διάρκεια του συμφωνητικού."));
        QCOMPARE(f->form()->periods().size(), 3);

        // A term ending on an anniversary: the last year ends on the contract end, and a
        // one-day year can still follow.
        set_term("01/01/2024", "01/01/2025");
        f->add_years({"500", "510"});
        // The first year would normally end on 31/12/2024, but it is extended to the contract end
        // one day later. The second still starts on its anniversary, 01/01/2025, so both hold that
        // day.
        expect_years({{1, "01/01/2024", "01/01/2025", 500}, {2, "01/01/2025", "01/01/2025", 510}});

        set_term("29/02/2024", "31/12/2026");
        f->add_years({"500", "510"});
        // 29 February has no anniversary in 2025, so the second year starts on 28/02/2025 and the
        // first ends the day before.
        expect_years({{1, "29/02/2024", "27/02/2025", 500}, {2, "28/02/2025", "27/02/2026", 510}});
    }

    void year_entry_is_checked_before_anything_is_added() {
        // One rejected entry: the contract start and rent as typed, then the title and text of the
        // expected message.
        struct Case {
            const char* start;
            const char* rent;
            const char* title;
            const char* text;
        };
        // Each case has one bad value, either the start date or the amount. An amount that cannot
        // be read, such as "1.200,50" with its thousands point, gets a different message from one
        // that reads well but is not positive, such as "0".
        const Case cases[] = {
            {"", "850", "Ημερομηνίες", "Συμπλήρωσε πρώτα σωστές ημερομηνίες συμφωνητικού."},
            {"31/02/2024", "850", "Ημερομηνίες",
             "Συμπλήρωσε πρώτα σωστές ημερομηνίες συμφωνητικού."},
            {"01/03/2024", "", "Ποσό", "Γράψε το συμφωνημένο μηνιαίο ενοίκιο του έτους."},
            {"01/03/2024", "1.200,50", "Ποσό", "Γράψε το συμφωνημένο μηνιαίο ενοίκιο του έτους."},
            {"01/03/2024", "0", "Ποσό", "Το ποσό πρέπει να είναι θετικό."},
            {"01/03/2024", "-3", "Ποσό", "Το ποσό πρέπει να είναι θετικό."},
        };
        for (const Case& c : cases) {
            // Resets the whole form for each case, so a year accepted by mistake could not carry
            // over into the next one.
            set_term(c.start, "28/02/2027");
            f->dialogs.shown.clear();
            f->add_years({c.rent});
            // Exactly one message, so a rejected entry does not go on to further checks that
            // report as well.
            QCOMPARE(f->dialogs.shown.size(), 1);
            QCOMPARE(f->dialogs.last()->title, QString(c.title));
            QCOMPARE(f->dialogs.last_text(), QString(c.text));
            QVERIFY(f->form()->periods().isEmpty());
        }
        set_term("01/03/2024", "28/02/2027");
        f->add_years({"850,5"});
        // A decimal comma is read like a point. Using value(0) gives a default entry if the list
        // is empty, so a failure shows as a wrong amount and not as an access outside the list.
        QCOMPARE(f->form()->periods().value(0).monthly_rent, 850.5);
    }

    void removing_a_year_renumbers_the_rest() {
        // The term has room for a fourth year, so after one of the three is removed another can
        // still be added.
        set_term("01/03/2024", "28/02/2028");
        f->add_years({"800", "850", "900"});
        f->click("remove_period_button"); // nothing selected: nothing happens
        QCOMPARE(f->form()->periods().size(), 3);
        // The table's row id is the year's number, counted from 1: this selects the year with 800,
        // as the list that remains shows.
        QVERIFY(f->periods()->select_row_by_id(1));
        f->click("remove_period_button");
        // The remaining years keep their dates and amounts. Their numbers alone move up, from 2
        // and 3 to 1 and 2.
        expect_years({{1, "01/03/2025", "28/02/2026", 850}, {2, "01/03/2026", "28/02/2027", 900}});
        // The new entry gets number 3, and its dates follow from that number: two years after the
        // contract start of 01/03/2024 is 01/03/2026.
        f->add_years({"950"});
        expect_years({{1, "01/03/2025", "28/02/2026", 850},
                      {2, "01/03/2026", "28/02/2027", 900},
                      {3, "01/03/2026", "28/02/2027", 950}});

        // The stored years follow the list: the first must equal the rent.
        f->edit("rent_entry")->setText("850");
        f->click("save_button");
        QCOMPARE(f->dialogs.last_kind(), QString("information"));
        QCOMPARE(f->count("SELECT COUNT(*) FROM contract_rent_periods"), 3);
        // The same highest number as the count shows that the renumbered years were stored, not
        // the numbers from before the removal.
        QCOMPARE(f->count("SELECT MAX(period_number) FROM contract_rent_periods"), 3);
        // Reads the contract back, to show that the stored years return in the same order and with
        // the same dates.
        f->load(f->last_contract_id());
        QCOMPARE(f->form()->periods().size(), 3);
        QCOMPARE(f->form()->periods().at(2).start_date, QString("01/03/2026"));
    }

    // The stem is the file name without its last extension. Letters of any alphabet, digits,
    // hyphens and underscores stay, and each other character becomes one underscore: the space and
    // the bracket in the first name give two. A name that starts with its only dot has no
    // extension to lose, a path without a file name gives "contract", and a backslash separates
    // folders too.
    void copies_are_named_from_a_safe_stem() {
        const struct {
            const char* source;
            const char* stem;
        } stems[] = {
            {"/tmp/x/Μίσθωση (τελικό).PDF", "Μίσθωση__τελικό_"},
            {"/tmp/x/a-b_c d.tar.gz", "a-b_c_d_tar"},
            {"/tmp/x/.pdf", "_pdf"},
            {"/tmp/x/!!.doc", "__"},
            {"/tmp/x/", "contract"},
            {"C:\\Docs\\scan 1.jpg", "scan_1"},
        };
        for (const auto& s : stems)
            QCOMPARE(ui::attachment_safe_stem(QString::fromUtf8(s.source)),
                     QString::fromUtf8(s.stem));

        const QString source = f->source("Μίσθωση (τελικό).PDF");
        // Returns a path relative to the data folder, which is the form kept in the database.
        const QString stored = ui::create_attachment_copy(source);
        // The stem is followed by an underscore, ten hexadecimal digits and the extension in lower
        // case. One of the two underscores before the digits is the replaced closing bracket.
        const QRegularExpression pattern("^contracts_files/Μίσθωση__τελικό__[0-9a-f]{10}\\.pdf$");
        QVERIFY2(pattern.match(stored).hasMatch(), qPrintable(stored));
        const QString copy = ui::get_absolute_attachment_path(stored);
        QCOMPARE(QFileInfo(copy).absolutePath(), ui::contract_files_folder());
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("content of Μίσθωση (τελικό).PDF"));
        // The copy keeps the modification time of its source, not the moment of copying.
        QCOMPARE(QFileInfo(copy).lastModified(), QFileInfo(source).lastModified());
        // An empty source gives an empty path.
        QVERIFY(ui::create_attachment_copy(QString()).isEmpty());
    }

    void files_are_copied_on_save_and_removed_only_after_it() {
        f->fill_valid();
        const QString source = f->source("Σύμβαση.pdf");
        // The same file is chosen twice on purpose: both entries are kept, and each gets its own
        // copy.
        f->add_files({source, source});
        f->add_files({f->source("draft.doc")});
        QCOMPARE(f->files()->count(), 3);
        QCOMPARE(f->files()->item(0)->text(), QString("Σύμβαση.pdf"));
        // An unsaved entry taken off the list is never copied.
        f->files()->setCurrentRow(2);
        f->click("remove_file_button");
        // Choosing files and taking one off the list touches nothing in the attachment folder.
        // Copies are made during the save.
        QVERIFY(f->attachment_folder_files().isEmpty());
        f->click("save_button");
        QCOMPARE(f->dialogs.last_kind(), QString("information"));

        const qint64 id = f->last_contract_id();
        const QStringList stored = f->stored_files(id);
        QCOMPARE(stored.size(), 2);
        // Both copies share a stem, so it is the hexadecimal part that keeps them from overwriting
        // each other.
        QVERIFY(stored[0] != stored[1]);
        QCOMPARE(f->attachment_folder_files().size(), 2);
        QVERIFY(!f->attachment_folder_files().join(" ").contains("draft"));

        f->load(id);
        QCOMPARE(f->files()->count(), 2);
        // After loading, the list shows the names of the stored copies, no longer those of the
        // files that were chosen.
        QCOMPARE(f->files()->item(0)->text(), QFileInfo(stored[0]).fileName());
        f->files()->setCurrentRow(0);
        f->click("open_file_button");
        QCOMPARE(f->dialogs.opened.last(),
                 QUrl::fromLocalFile(ui::get_absolute_attachment_path(stored[0])));
        f->files()->setCurrentRow(0);
        f->click("remove_file_button");
        QCOMPARE(f->files()->count(), 1);
        // Until the save the copy and its row stay.
        QVERIFY(QFile::exists(ui::get_absolute_attachment_path(stored[0])));
        QCOMPARE(f->stored_files(id).size(), 2);
        f->click("save_button");
        // The save drops the row and then the copy is gone as well. The other entry keeps its
        // path, so an unchanged file is not copied again.
        QCOMPARE(f->stored_files(id), QStringList{stored[1]});
        QVERIFY(!QFile::exists(ui::get_absolute_attachment_path(stored[0])));
        QVERIFY(QFile::exists(ui::get_absolute_attachment_path(stored[1])));
        // Removing an attachment concerns the copy. The file the user chose stays where it was.
        QVERIFY(QFile::exists(source));
    }

    void a_failed_save_keeps_everything_as_it_was() {
        // Two ways a save fails once validated: a chosen file vanished before the copy, and
        // the database refusing a write after the contract row and its years were written.
        const struct {
            const char* name;
            // Deletes the new file after it was put on the list and before the save.
            bool vanish;
            const char* refusal; // a trigger refusing new file rows, when given
            // A part of the text the error dialog must contain: the file's name or the database's
            // own message.
            const char* message;
        } cases[] = {
            {"source vanished", true, nullptr, "gone.pdf"},
            {"database refuses", false,
             "CREATE TRIGGER refuse_files BEFORE INSERT ON contract_files "
             "BEGIN SELECT RAISE(ABORT, 'disk is full'); END",
             "disk is full"},
        };
        for (const auto& c : cases) {
            f.reset(); // one data folder at a time
            // A new harness for each case, because the counts below cover whole tables and the
            // whole folder.
            f = std::make_unique<ContractsHarness>();
            f->fill_valid();
            // The first save must succeed. It leaves one year, one file and the deposit of 1700 as
            // the state a failed save has to preserve.
            f->kind()->set_current_value("scheduled");
            f->add_years({"850"});
            f->add_files({f->source("keep.pdf")});
            f->click("save_button");
            const qint64 id = f->last_contract_id();
            const QString kept = f->stored_files(id).value(0);

            f->load(id);
            // From here the form holds four unsaved changes: a new deposit, a second year, a
            // removed file and an added one. They all belong to the same save.
            f->edit("deposit_paid_entry")->setText("1800");
            f->add_years({"900"});
            f->files()->setCurrentRow(0);
            f->click("remove_file_button");
            const QString added = f->source("gone.pdf");
            f->add_files({added});
            if (c.vanish)
                QVERIFY(QFile::remove(added));
            // Created after the first save, because that save inserts a file row too and would
            // have been refused.
            if (c.refusal)
                testing_support::execute(c.refusal);
            f->dialogs.shown.clear();
            f->click("save_button");

            QCOMPARE(f->dialogs.shown.size(), 1);
            QCOMPARE(f->dialogs.last_kind(), QString("error"));
            QCOMPARE(f->dialogs.last()->title, QString("Σφάλμα"));
            QVERIFY2(f->dialogs.last_text().contains(c.message), c.name);
            // Nothing of the save was stored and no stored file went.
            QCOMPARE(f->contract(id).value("deposit_paid").toDouble(), 1700.0);
            // One year and not two: a year written before the refusal has been rolled back with
            // the rest.
            QCOMPARE(f->count("SELECT COUNT(*) FROM contract_rent_periods"), 1);
            QCOMPARE(f->stored_files(id), QStringList{kept});
            QVERIFY(QFile::exists(ui::get_absolute_attachment_path(kept)));
            // The one file left is the kept copy, so the failed save leaves no copy of the new
            // file behind.
            QCOMPARE(f->attachment_folder_files().size(), 1);
            // The form is as typed, still editing the same contract.
            QCOMPARE(f->form()->selected_id(), std::optional<qint64>(id));
            QCOMPARE(f->edit("deposit_paid_entry")->text(), QString("1800"));
            // The second year and the changed file list remain on the form, so the user can try
            // again without retyping.
            QCOMPARE(f->form()->periods().size(), 2);
            QCOMPARE(f->files()->count(), 1);
            QCOMPARE(f->files()->item(0)->text(), QString("gone.pdf"));

            // Once the cause is gone, the same form saves and the removal takes effect.
            f->source("gone.pdf");
            // In the first case there was no trigger, hence the IF EXISTS.
            testing_support::execute("DROP TRIGGER IF EXISTS refuse_files");
            f->click("save_button");
            QCOMPARE(f->dialogs.last_kind(), QString("information"));
            const QStringList now = f->stored_files(id);
            QCOMPARE(now.size(), 1);
            // The name starts with the stem and its separator, so the new file was copied by this
            // second attempt.
            QVERIFY(now[0].contains("gone_"));
            QVERIFY(!QFile::exists(ui::get_absolute_attachment_path(kept)));
            QCOMPARE(f->contract(id).value("deposit_paid").toDouble(), 1800.0);
            QCOMPARE(f->count("SELECT COUNT(*) FROM contract_rent_periods"), 2);
        }
    }

    void an_older_attachment_outside_the_folder_is_never_deleted() {
        // The older attachment is an absolute path outside the data folder; two file rows
        // point inside the data folder but outside the attachment folder.
        const QString outside = f->source("old contract.pdf");
        // Inside the data folder but not in the attachment folder, so being under the data folder
        // is not enough for a file to be deleted.
        const QString in_data = f->data.file("sources/old contract.pdf");
        QVERIFY(QDir(f->data.path()).mkpath("sources") && QFile::copy(outside, in_data));
        const QString inside_name = "contracts_files/older_0123456789.pdf";
        QVERIFY(QFile::copy(outside, ui::get_absolute_attachment_path(inside_name)));
        // Written with plain SQL because the form would store copies of its own. Contract 1 refers
        // to a file outside the data folder, contract 2 to one in the attachment folder.
        testing_support::execute("INSERT INTO contracts (id, property_id, tenant_id, start_date, "
                                 "end_date, monthly_rent, attachment_path) VALUES "
                                 "(1, 1, 1, '01/01/2024', '31/12/2025', 500, ?), "
                                 "(2, 1, 1, '01/01/2024', '31/12/2025', 500, ?)",
                                 {outside, inside_name});
        // The second path begins with the attachment folder's name but leads back out of it to
        // MyData.db. Whether a file belongs to the folder must be decided on the resolved path,
        // not on how the text begins.
        testing_support::execute(
            "INSERT INTO contract_files (contract_id, file_path) VALUES (1, ?), (1, ?)",
            {"sources/old contract.pdf", "contracts_files/../MyData.db"});
        // The rows were inserted behind the form's back, so it has to read its list again before
        // one can be loaded.
        f->form()->load_contracts();
        f->load(1);
        // The contract's own attachment comes first, followed by the two file rows.
        QCOMPARE(f->files()->count(), 3);
        QCOMPARE(f->files()->item(0)->text(), QString("old contract.pdf"));
        f->files()->setCurrentRow(0);
        f->click("open_file_button");
        QCOMPARE(f->dialogs.opened.value(0), QUrl::fromLocalFile(outside));
        // Every entry goes: rows and column empty, but no file outside the folder is touched.
        for (int i = 0; i < 3; ++i) {
            // Row 0 each time, because the entries below move up after a removal.
            f->files()->setCurrentRow(0);
            f->click("remove_file_button");
        }
        f->click("save_button");
        QCOMPARE(f->dialogs.last_kind(), QString("information"));
        QCOMPARE(f->contract(1).value("attachment_path").toString(), QString(""));
        QCOMPARE(f->stored_files(1), QStringList());
        QVERIFY(QFile::exists(outside));
        QVERIFY(QFile::exists(in_data));
        QVERIFY(QFile::exists(f->data.file("MyData.db")));

        // An older attachment inside the folder is deleted once the removal is saved.
        f->load(2);
        f->files()->setCurrentRow(0);
        f->click("remove_file_button");
        // The removal is still pending here. The file goes with the save that follows.
        QVERIFY(QFile::exists(ui::get_absolute_attachment_path(inside_name)));
        f->click("save_button");
        QVERIFY(!QFile::exists(ui::get_absolute_attachment_path(inside_name)));

        // Calls the deletion directly with a file outside the folder and then with the folder
        // itself. Both must be left alone.
        ui::delete_attachment_file(outside);
        ui::delete_attachment_file(ui::contract_files_folder());
        QVERIFY(QFile::exists(outside));
        QVERIFY(QDir(ui::contract_files_folder()).exists());
    }

    void file_buttons_need_a_selected_existing_file() {
        // Nothing is selected yet. Both buttons answer with the same message, and the list of
        // messages is cleared in between so the second one is known to come from the remove
        // button.
        f->click("open_file_button");
        QCOMPARE(f->dialogs.last()->title, QString("Αρχείο"));
        QCOMPARE(f->dialogs.last_text(), QString("Επίλεξε πρώτα ένα αρχείο από τη λίστα."));
        f->dialogs.shown.clear();
        f->click("remove_file_button");
        QCOMPARE(f->dialogs.last_text(), QString("Επίλεξε πρώτα ένα αρχείο από τη λίστα."));

        const QString missing = f->source("missing.pdf");
        f->add_files({missing});
        // The file is deleted after it was added, so its absence is noticed when it is opened, not
        // when it is chosen.
        QFile::remove(missing);
        f->files()->setCurrentRow(0);
        f->click("open_file_button");
        QCOMPARE(f->dialogs.last_text(), QString("Το αρχείο δεν βρέθηκε."));
        QVERIFY(f->dialogs.opened.isEmpty());
        // A cancelled chooser adds nothing.
        f->click("add_files_button");
        // The count of one also shows that the entry whose file is missing was not taken off the
        // list by the failed attempt to open it.
        QCOMPARE(f->files()->count(), 1);
    }
};

QTEST_MAIN(ContractPeriodsFilesTest)
#include "test_contract_periods_files.moc"
