/*
 * Drives the properties page through its named widgets and compares what follows in three places:
 * the database, the folder of stored files and the dialogs that the harness records. A test
 * usually prepares rows with direct SQL, reloads the page's table, double-clicks a row to load it
 * into the form, then clicks a button. Answers to questions and file choosers are queued in the
 * harness before the click that needs them. The page and its harness are built anew around each
 * test, so a test can count rows and dialogs from zero. File tests follow one rule: stored files
 * change only together with a committed database change.
 */
#include "support/page_harness.h"

#include "base/i18n.h"
#include "base/paths.h"
#include "core/records/bin.h"
#include "database/db.h"
#include "screens/common/code_combo.h"
#include "screens/common/data_table.h"
#include "screens/contract_history/contract_history.h"
#include "screens/page.h"
#include "screens/properties/properties_page.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using testing_support::execute;
using testing_support::PageHarness;
using testing_support::scalar;

namespace {

// Writes the row behind the page's back, so a test must call load_properties() before it can
// double-click the new id. The fixed values, such as 'house', 85 and 'rented', are the ones later
// checks expect. The result of execute() serves as the id of the new property.
qint64 insert_property(const QString& code, const QString& certificate = QString()) {
    // A null certificate is swapped for an empty, non-null string, so a property without a
    // certificate is bound as empty text and not as a null QString.
    return execute("INSERT INTO properties (code, property_type, address, floor, square_meters, "
                   "status, notes, energy_certificate_path, registry_code) "
                   "VALUES (?, 'house', 'Ερμού 5', '2', 85, 'rented', '', ?, '')",
                   {code, certificate.isNull() ? QString("") : certificate});
}

// A stored copy made the way the page stores files, with a known content.
QString stored_copy(const QString& name, const QByteArray& content = "stored") {
    QFile file(QDir(core::data_subfolder("properties_files")).filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(content);
    // The path is returned relative to the data folder, the form in which the path columns hold it
    // and which resolve_data_path() turns back into a full path. The file is closed as the
    // function returns, so its content is on disk before the page looks at it.
    return "properties_files/" + name;
}

bool stored_file_exists(const QString& relative) {
    return QFileInfo::exists(core::resolve_data_path(relative));
}

} // namespace

// QtTest runs the private slots as tests, in the order they are declared. A slot whose name ends
// in _data fills the table for the slot with the same name, which then runs once for each row. The
// names initTestCase, init and cleanup are reserved for set-up and tear-down.
class PropertiesPageTest : public QObject {
    Q_OBJECT

private:
    // Owns everything that a single test uses: the data folder, the area the page sits in and the
    // recorded dialogs.
    std::unique_ptr<PageHarness> m_harness;
    // Points at the page last opened in the harness and does not own it. It is valid only while
    // m_harness lives.
    ui::PropertiesPage* m_page = nullptr;

    // Looked up by object name at each call and not kept, because open_page() can run again inside
    // a test and put another page in place.
    ui::DataTable* table() { return m_harness->child<ui::DataTable>("properties_table"); }
    void open_page() { m_page = m_harness->open<ui::PropertiesPage>(ui::show_properties); }
    void double_click_id(qint64 id) { PageHarness::double_click_id(table(), id); }
    // Sets all three fields each time. When no area is given, the field is emptied, so a value
    // typed earlier in the same test cannot slip into the next save.
    void fill(const QString& code, const QString& address, const QString& area = QString()) {
        m_harness->edit("code_edit")->setText(code);
        m_harness->edit("address_edit")->setText(address);
        m_harness->edit("area_edit")->setText(area);
    }
    // Edit mode is read from the page's selected id and not from captions or buttons, so the tests
    // can check those separately.
    bool editing() const { return m_page->selected_property_id().has_value(); }

private slots:
    // Runs once, before the first init(), so the hooks are in place before any page is built.
    void initTestCase() { core::install_widget_hooks(); }

    // Called before every test and also before every data row, so the second row of a table does
    // not see what the first one stored.
    void init() {
        m_harness = std::make_unique<PageHarness>();
        open_page();
    }

    void cleanup() {
        // Cleared before the harness goes, so that the pointer does not outlive the page it refers
        // to.
        m_page = nullptr;
        m_harness.reset();
    }

    // The registry code's hint wraps at 220 px and shows every line, in either language.
    void registryHintShowsAllItsLines() {
        for (const char* language : {"el", "en"}) {
            // The language is set before the page is opened again, so the whole page is built and
            // laid out with the texts of that language.
            core::set_language(language);
            open_page();
            m_harness->area.resize(1366 - 285, 768);
            // A single round may leave work behind, because handling a resize can post further
            // layout events. The second round deals with those before the sizes are read.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            auto* hint = m_harness->child<QLabel>("registry_hint");
            QVERIFY(hint->width() <= 220);
            // Works out the height that the text needs at the label's real width. The 10000 px of
            // height is only generous room, so the rectangle that comes back is limited by the
            // width alone.
            const QRect needed = hint->fontMetrics().boundingRect(QRect(0, 0, hint->width(), 10000),
                                                                  Qt::TextWordWrap, hint->text());
            QVERIFY2(hint->height() >= needed.height(), language);
            // Makes sure that the text really wraps. If it fitted on one line, the height check
            // above would pass without testing anything. The language is passed along so that a
            // failure tells which round it came from.
            QVERIFY2(needed.height() >= 2 * hint->fontMetrics().lineSpacing(), language);
        }
        // Back to Greek, the language in which most of the other tests expect their texts.
        core::set_language("el");
    }

    // init() has already opened the page, so the body only looks at the result and clicks nothing.
    void openingCreatesTheFolderAndStartsInCreateMode() {
        QVERIFY(QFileInfo(QDir(m_harness->data.path()).filePath("properties_files")).isDir());
        QCOMPARE(m_harness->child<QLabel>("form_caption")->text(), QString("Νέο ακίνητο"));
        // isHidden() tells whether the button itself was hidden. isVisible() also depends on the
        // parents being shown, so it could be false here for a button that was never hidden.
        QVERIFY(m_harness->child<QPushButton>("cancel_button")->isHidden());
        QVERIFY(m_harness->child<QPushButton>("delete_button")->isHidden());
        auto* type = m_harness->child<ui::CodeCombo>("type_combo");
        // The choices are the codes that go into the database, not the translated labels, and
        // their order counts: the first one, apartment, is what a new form starts with.
        QCOMPARE(type->choices(), QStringList({"apartment", "house", "office", "shop", "warehouse",
                                               "parking", "plot", "other"}));
        QCOMPARE(type->current_value(), QString("apartment"));
        auto* status = m_harness->child<ui::CodeCombo>("status_combo");
        QCOMPARE(status->choices(), QStringList({"available", "rented", "renovation"}));
        QCOMPARE(m_harness->child<QLabel>("certificate_label")->text(),
                 QString("Δεν έχει επιλεγεί αρχείο"));
    }

    // Shows the smallest input that can be saved. Spaces around the two texts are trimmed, so "
    // A1 " is stored as A1.
    void codeAndAddressAloneStoreTheDefaults() {
        fill("  A1 ", " Ερμού 5 ");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Το ακίνητο αποθηκεύτηκε επιτυχώς."));
        core::Connection connection = core::get_connection();
        core::Statement row(connection,
                            "SELECT code, property_type, address, floor, square_meters, status, "
                            "energy_certificate_path, notes, registry_code FROM properties");
        QVERIFY(row.step());
        QCOMPARE(row.text(0), QString("A1"));
        QCOMPARE(row.text(1), QString("apartment"));
        QCOMPARE(row.text(2), QString("Ερμού 5"));
        // Empty text columns are stored as '' and not as NULL, hence a null check beside the text
        // comparison. The area is the exception: left empty, it is stored as NULL, since there is
        // no number to keep.
        QVERIFY(!row.is_null(3));
        QCOMPARE(row.text(3), QString(""));
        QVERIFY(row.is_null(4));
        QCOMPARE(row.text(5), QString("available"));
        QVERIFY(!row.is_null(6));
        QCOMPARE(row.text(6), QString(""));
        QVERIFY(!row.is_null(7) && !row.is_null(8));
        // A second step without a row proves that the save inserted exactly one property.
        QVERIFY(!row.step());
        // The form is back to empty create mode and the table shows the new row.
        QCOMPARE(m_harness->edit("code_edit")->text(), QString());
        QCOMPARE(table()->row_count(), 1);
        QCOMPARE(table()->cell(0, 1), QString("A1"));
        QCOMPARE(table()->cell(0, 2), QString("Διαμέρισμα"));
        // A NULL area gives an empty cell and not a zero, which would look like a measured value.
        QCOMPARE(table()->cell(0, 5), QString());
        QCOMPARE(table()->cell(0, 6), QString("Διαθέσιμο"));
    }

    // One typed area passes through three forms. For example, "72,5" is stored as the number 72.5,
    // listed as "72,5" in Greek and put back into the field as "72.5". In the rows that must be
    // refused, the last two columns are left empty because the test returns before it uses them.
    void areaReading_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored"); // invalid: refused
        QTest::addColumn<QString>("shown");
        // The list shows the area in the interface language's form; the field keeps it as
        // its reading rule reads it back.
        QTest::addColumn<QString>("edited");
        QTest::newRow("comma") << "72,5" << QVariant(72.5) << "72,5" << "72.5";
        QTest::newRow("whole") << "85" << QVariant(85.0) << "85,0" << "85.0";
        // Zero is refused as well as negative numbers: the area must be greater than zero, and a
        // missing area is given by leaving the field empty.
        QTest::newRow("zero") << "0" << QVariant() << "" << "";
        QTest::newRow("negative") << "-3" << QVariant() << "" << "";
        QTest::newRow("text") << "abc" << QVariant() << "" << "";
    }

    void areaReading() {
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        fill("A1", "Ερμού 5", typed);
        m_harness->click("save_button");
        if (!stored.isValid()) {
            QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
            QCOMPARE(m_harness->dialogs.last()->title, QString("Λανθασμένα τετραγωνικά"));
            QCOMPARE(m_harness->dialogs.last_text(),
                     QString("Τα τετραγωνικά πρέπει να είναι θετικός αριθμός."));
            QCOMPARE(scalar("SELECT COUNT(*) FROM properties").toInt(), 0);
            // A refused save leaves the typed text as it was, so the user can correct it.
            QCOMPARE(m_harness->edit("area_edit")->text(), typed);
            return;
        }
        QCOMPARE(scalar("SELECT square_meters FROM properties").toDouble(), stored.toDouble());
        QCOMPARE(table()->cell(0, 5), shown);
        // The successful save has emptied the form, so the row must be loaded again to see how the
        // stored number comes back into the field.
        double_click_id(table()->row_id(0).toLongLong());
        QFETCH(QString, edited);
        QCOMPARE(m_harness->edit("area_edit")->text(), edited);
    }

    // The first two rows break later rules too. In the "code" row the address is empty and the
    // area is "abc", yet only the missing code may be reported. This fixes the order of the
    // checks: code, address, area.
    void validationStopsAtTheFirstFailure_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("field");
        QTest::newRow("code") << " "
                              << ""
                              << "abc"
                              << "Λείπει ο κωδικός"
                              << "code_edit";
        QTest::newRow("address") << "A1"
                                 << "  "
                                 << "abc"
                                 << "Λείπει η διεύθυνση"
                                 << "address_edit";
        QTest::newRow("area") << "A1"
                              << "Ερμού 5"
                              << "-1"
                              << "Λανθασμένα τετραγωνικά"
                              << "area_edit";
    }

    void validationStopsAtTheFirstFailure() {
        QFETCH(QString, code);
        QFETCH(QString, address);
        QFETCH(QString, area);
        QFETCH(QString, title);
        QFETCH(QString, field);
        m_harness->area.activateWindow();
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // focus check below needs an active window first.
        QVERIFY(QTest::qWaitForWindowActive(&m_harness->area));
        fill(code, address, area);
        m_harness->click("save_button");
        // Exactly one dialog means that checking stopped at the first failure and did not report
        // the remaining ones.
        QCOMPARE(m_harness->dialogs.shown.size(), 1);
        QCOMPARE(m_harness->dialogs.last()->title, title);
        // The cursor is left in the field that caused the refusal.
        QCOMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(m_harness->edit(field.toUtf8())));
        QCOMPARE(scalar("SELECT COUNT(*) FROM properties").toInt(), 0);
    }

    // Two codes that differ only in case are two properties. Both "A1" and "a1" are saved, while a
    // second "A1" is refused, so the count stays at 2.
    void codesAreUniqueCaseSensitively() {
        for (const QString code : {"A1", "a1"}) {
            fill(code, "Ερμού 5");
            m_harness->click("save_button");
            QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        }
        fill("A1", "Σταδίου 9", "40");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Υπάρχει ήδη"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Υπάρχει ήδη ακίνητο με αυτόν τον κωδικό."));
        QCOMPARE(scalar("SELECT COUNT(*) FROM properties").toInt(), 2);
        // The refused form keeps its input and stays in create mode, so changing the code is
        // enough to save again.
        QCOMPARE(m_harness->edit("address_edit")->text(), QString("Σταδίου 9"));
        QVERIFY(!editing());

        // Renaming a1 to A1 is refused the same way and keeps the edit mode.
        const qint64 lower = scalar("SELECT id FROM properties WHERE code = 'a1'").toLongLong();
        double_click_id(lower);
        QVERIFY(editing());
        m_harness->edit("code_edit")->setText("A1");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last()->title, QString("Υπάρχει ήδη"));
        // The text speaks of another property here, unlike the message for a new record, because
        // the edited record has a code of its own.
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Υπάρχει ήδη άλλο ακίνητο με αυτόν τον κωδικό."));
        QCOMPARE(*m_page->selected_property_id(), lower);
        QCOMPARE(m_harness->edit("code_edit")->text(), QString("A1"));
        // The form shows the typed A1 while the row still holds a1, so the refusal left the
        // database untouched.
        QCOMPARE(scalar("SELECT code FROM properties WHERE id = ?", {lower}).toString(),
                 QString("a1"));
    }

    void loadingFillsTheFormAndSwitchesToEditMode() {
        // No such file is created. Loading only shows the name taken from the path and does not
        // depend on the file being there.
        const qint64 id = insert_property("B7", "properties_files/energy_x_0123456789.pdf");
        execute("UPDATE properties SET notes = 'Θέα', registry_code = 'ΑΤΑΚ 1', "
                "square_meters = 72.5 WHERE id = ?",
                {id});
        // The rows were written directly to the database, so the table does not know them until it
        // is loaded again.
        m_page->load_properties();
        double_click_id(id);
        QCOMPARE(m_harness->edit("code_edit")->text(), QString("B7"));
        QCOMPARE(m_harness->edit("floor_edit")->text(), QString("2"));
        QCOMPARE(m_harness->edit("area_edit")->text(), QString("72.5"));
        QCOMPARE(m_harness->edit("registry_code_edit")->text(), QString("ΑΤΑΚ 1"));
        QCOMPARE(m_harness->child<QPlainTextEdit>("notes_edit")->toPlainText(), QString("Θέα"));
        QCOMPARE(m_harness->child<ui::CodeCombo>("type_combo")->current_value(), QString("house"));
        QCOMPARE(m_harness->child<ui::CodeCombo>("status_combo")->current_value(),
                 QString("rented"));
        // Only the file name is shown. The folder part of the stored path stays out of sight.
        QCOMPARE(m_harness->child<QLabel>("certificate_label")->text(),
                 QString("energy_x_0123456789.pdf"));
        QCOMPARE(m_harness->child<QLabel>("form_caption")->text(),
                 QString("Επεξεργασία ακινήτου #%1").arg(id));
        QCOMPARE(m_harness->child<QPushButton>("save_button")->text(),
                 QString("Ενημέρωση ακινήτου"));
        QVERIFY(!m_harness->child<QPushButton>("cancel_button")->isHidden());
        QVERIFY(!m_harness->child<QPushButton>("delete_button")->isHidden());

        // Cancelling undoes the whole switch: the selected id, the fields, the button texts and
        // the highlighted row. A row left highlighted would still count as the chosen one for the
        // history button.
        m_harness->click("cancel_button");
        QVERIFY(!editing());
        QCOMPARE(m_harness->edit("code_edit")->text(), QString());
        QCOMPARE(m_harness->child<QPushButton>("save_button")->text(),
                 QString("Αποθήκευση ακινήτου"));
        QVERIFY(m_harness->child<QPushButton>("delete_button")->isHidden());
        // An invalid QVariant is how the table says that no row is selected.
        QVERIFY(!table()->selected_id().isValid());
    }

    // The status 'maintenance' is not among the three codes on offer. Saving after a change to the
    // floor alone must write it back unchanged and not replace it with a status from the list.
    void statusNotOfferedIsKeptOnUpdate() {
        const qint64 id = insert_property("M1");
        execute("UPDATE properties SET status = 'maintenance' WHERE id = ?", {id});
        m_page->load_properties();
        double_click_id(id);
        m_harness->edit("floor_edit")->setText("3");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Τα στοιχεία του ακινήτου ενημερώθηκαν επιτυχώς."));
        QCOMPARE(scalar("SELECT status FROM properties WHERE id = ?", {id}).toString(),
                 QString("maintenance"));
        QCOMPARE(scalar("SELECT floor FROM properties WHERE id = ?", {id}).toString(),
                 QString("3"));
        // After the save the list is back to its three regular choices, so the unusual status of
        // one record is not offered for the next.
        QCOMPARE(m_harness->child<ui::CodeCombo>("status_combo")->choices().size(), 3);
    }

    // A stored name is the prefix, the cleaned stem, ten hex digits and the suffix in lower case.
    // Letters (Greek ones too), digits, '-' and '_' are kept, and other characters become '_'. For
    // "().png" the stem gives "__", and with one underscore on each side the pattern has four in a
    // row.
    void copyNamesFollowTheSafeNameRule_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("greek") << "Σαλόνι 2.JPG"
                               << "photo"
                               << "^photo_Σαλόνι_2_[0-9a-f]{10}\\.jpg$";
        QTest::newRow("symbols") << "().png"
                                 << "photo"
                                 << "^photo____[0-9a-f]{10}\\.png$";
        // A name that starts with its only dot has no suffix. The dot counts as part of the stem
        // and turns into '_', which gives "energy_" followed by "_hidden".
        QTest::newRow("leading dot") << ".hidden"
                                     << "energy"
                                     << "^energy__hidden_[0-9a-f]{10}$";
        QTest::newRow("no name") << "!.PDF"
                                 << "energy"
                                 << "^energy___[0-9a-f]{10}\\.pdf$";
        // Only the last dot separates the suffix. The earlier one belongs to the stem, so
        // "a-b_c.d" becomes "a-b_c_d".
        QTest::newRow("kept chars") << "a-b_c.d.Pdf"
                                    << "energy"
                                    << "^energy_a-b_c_d_[0-9a-f]{10}\\.pdf$";
    }

    void copyNamesFollowTheSafeNameRule() {
        QFETCH(QString, file);
        QFETCH(QString, prefix);
        QFETCH(QString, pattern);
        const QString source = m_harness->user_file(file, "content of " + file.toUtf8());
        {
            // The inner scope closes the source before it is copied. It also ends the local QFile,
            // which hides the file name of the same name that the content check needs later.
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // A date well in the past is set so that the check at the end can tell a kept
            // modification time from the moment of copying.
            file.setFileTime(QDateTime(QDate(2020, 5, 17), QTime(10, 30)),
                             QFileDevice::FileModificationTime);
        }
        const QString stored = ui::create_property_file_copy(source, prefix);
        QVERIFY(stored.startsWith("properties_files/"));
        const QString name = stored.mid(QString("properties_files/").size());
        // The ten hex digits can't be known beforehand, so the name is matched against a pattern.
        // The anchors at both ends make sure that there is nothing else around it.
        QVERIFY2(QRegularExpression(pattern).match(name).hasMatch(), qPrintable(name));
        QFile copy(core::resolve_data_path(stored));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), "content of " + file.toUtf8());
        QCOMPARE(QFileInfo(copy).lastModified(), QDateTime(QDate(2020, 5, 17), QTime(10, 30)));
    }

    void savedPhotosAndCertificateAreCopied() {
        const QString photo = m_harness->user_file("Σαλόνι 2.JPG");
        const QString certificate = m_harness->user_file("ΠΕΑ.pdf");
        fill("P1", "Ερμού 5");
        // The queued list is the answer to the next file chooser, so it must be in place before
        // the button is clicked.
        m_harness->dialogs.files.enqueue({photo});
        m_harness->click("photo_add_button");
        m_harness->dialogs.files.enqueue({certificate});
        m_harness->click("certificate_choose_button");
        // Until the save, the form shows the user's own file names, with the space and the
        // upper-case suffix. The cleaned names appear only in the stored copies.
        QCOMPARE(m_harness->child<QListWidget>("photo_list")->item(0)->text(),
                 QString("Σαλόνι 2.JPG"));
        QCOMPARE(m_harness->child<QLabel>("certificate_label")->text(), QString("ΠΕΑ.pdf"));
        // Nothing is copied before the save.
        QVERIFY(QDir(core::data_subfolder("properties_files")).isEmpty());
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        const QString stored_photo = scalar("SELECT file_path FROM property_photos").toString();
        QVERIFY2(QRegularExpression("^properties_files/photo_Σαλόνι_2_[0-9a-f]{10}\\.jpg$")
                     .match(stored_photo)
                     .hasMatch(),
                 qPrintable(stored_photo));
        QVERIFY(stored_file_exists(stored_photo));
        const QString stored_certificate =
            scalar("SELECT energy_certificate_path FROM properties").toString();
        QVERIFY(QRegularExpression("^properties_files/energy_ΠΕΑ_[0-9a-f]{10}\\.pdf$")
                    .match(stored_certificate)
                    .hasMatch());
        // The photo is copied and not moved, so the user's file stays where it was.
        QVERIFY(QFileInfo::exists(photo));
    }

    // Removing a photo in the form is only a note of what to do at the next update. Clearing the
    // form drops that note, and both the row and the file are still there.
    void removingAStoredPhotoThenClearingKeepsIt() {
        const qint64 id = insert_property("P1");
        const QString photo = stored_copy("photo_a_0123456789.jpg");
        execute("INSERT INTO property_photos (property_id, file_path) VALUES (?, ?)", {id, photo});
        m_page->load_properties();
        double_click_id(id);
        auto* list = m_harness->child<QListWidget>("photo_list");
        QCOMPARE(list->count(), 1);
        list->setCurrentRow(0);
        m_harness->click("photo_remove_button");
        QCOMPARE(list->count(), 0);
        QCOMPARE(m_page->removed_photo_ids().size(), 1);
        m_harness->click("clear_button");
        QVERIFY(m_page->removed_photo_ids().isEmpty());
        QCOMPARE(scalar("SELECT COUNT(*) FROM property_photos").toInt(), 1);
        QVERIFY(stored_file_exists(photo));

        // Removing it again and updating deletes the row and, after the commit, the file.
        double_click_id(id);
        // Loading the property again fills the same list widget, so the old pointer still serves,
        // but a row must be made current before the remove button has something to act on.
        list->setCurrentRow(0);
        m_harness->click("photo_remove_button");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM property_photos").toInt(), 0);
        QVERIFY(!stored_file_exists(photo));
    }

    // The form is new and its photo list is empty, so neither button has a photo to work with.
    void photoButtonsWithoutASelectionWarn() {
        for (const char* button : {"photo_open_button", "photo_remove_button"}) {
            m_harness->click(button);
            QCOMPARE(m_harness->dialogs.last()->title, QString("Φωτογραφία"));
            QCOMPARE(m_harness->dialogs.last_text(),
                     QString("Επίλεξε πρώτα μια φωτογραφία από τη λίστα."));
        }
    }

    // Replacing a certificate touches two files and one row. The old file may go only once the row
    // points to the new copy, so a refused update must leave both the old file and the old path in
    // place.
    void replacedCertificateWithDuplicateCodeKeepsTheOldOne() {
        const QString old_certificate = stored_copy("energy_old_0123456789.pdf");
        const qint64 id = insert_property("P1", old_certificate);
        // Takes the code that the first save will collide with.
        insert_property("P2");
        m_page->load_properties();
        double_click_id(id);
        m_harness->dialogs.files.enqueue({m_harness->user_file("new.pdf")});
        m_harness->click("certificate_choose_button");
        m_harness->edit("code_edit")->setText("P2");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last()->title, QString("Υπάρχει ήδη"));
        QVERIFY(stored_file_exists(old_certificate));
        QCOMPARE(
            scalar("SELECT energy_certificate_path FROM properties WHERE id = ?", {id}).toString(),
            old_certificate);
        QVERIFY(editing());
        // The chosen file is still waiting in the form after the refusal, so the second save uses
        // it without a new choice.
        QCOMPARE(m_harness->child<QLabel>("certificate_label")->text(), QString("new.pdf"));

        // With a free code the update goes through and only then drops the old file.
        m_harness->edit("code_edit")->setText("P3");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        const QString current =
            scalar("SELECT energy_certificate_path FROM properties WHERE id = ?", {id}).toString();
        QVERIFY(current.startsWith("properties_files/energy_new_"));
        QVERIFY(stored_file_exists(current));
        // The order matters: had the old file been deleted before the commit, a failed update
        // would leave the row pointing at a missing file.
        QVERIFY(!stored_file_exists(old_certificate));
    }

    void removedCertificateIsDroppedByTheUpdate() {
        const QString certificate = stored_copy("energy_old_0123456789.pdf");
        const qint64 id = insert_property("P1", certificate);
        m_page->load_properties();
        double_click_id(id);
        m_harness->click("certificate_remove_button");
        QCOMPARE(m_harness->child<QLabel>("certificate_label")->text(),
                 QString("Δεν έχει επιλεγεί αρχείο"));
        // The form no longer has a certificate, so opening reports a missing file although the
        // stored copy is still on disk, as the next check shows.
        m_harness->click("certificate_open_button");
        QCOMPARE(m_harness->dialogs.last_text(), QString("Το αρχείο δεν βρέθηκε."));
        QVERIFY(stored_file_exists(certificate));
        m_harness->click("save_button");
        QCOMPARE(scalar("SELECT energy_certificate_path FROM properties").toString(), QString(""));
        // The file goes with the update and not with the click on the remove button, so cancelling
        // in between would have kept it.
        QVERIFY(!stored_file_exists(certificate));
    }

    void openingACertificateNeedsTheFile() {
        const QString certificate = stored_copy("energy_c_0123456789.pdf");
        const qint64 id = insert_property("P1", certificate);
        m_page->load_properties();
        double_click_id(id);
        m_harness->click("certificate_open_button");
        // The harness records the address instead of starting a viewer. The page must pass the
        // full path of the stored copy, not the relative path from the database.
        QCOMPARE(m_harness->dialogs.opened.size(), 1);
        QCOMPARE(m_harness->dialogs.opened.first().toLocalFile(),
                 core::resolve_data_path(certificate));
        QFile::remove(core::resolve_data_path(certificate));
        m_harness->click("certificate_open_button");
        QCOMPARE(m_harness->dialogs.last()->title, QString("Αρχείο"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Το αρχείο δεν βρέθηκε."));
        // Still one entry, the one from the first click: the missing file was reported and not
        // handed on for opening.
        QCOMPARE(m_harness->dialogs.opened.size(), 1);
    }

    void deletingAPropertyWithAContractIsRefused() {
        const qint64 id = insert_property("P1");
        execute("INSERT INTO tenants (full_name) VALUES ('Μαρία')");
        // The tenant number is written as 1 because the test's new database numbers its first
        // tenant so.
        execute(
            "INSERT INTO contracts (property_id, tenant_id, start_date, end_date, monthly_rent) "
            "VALUES (?, 1, '01/01/2024', '31/12/2024', 500)",
            {id});
        m_page->load_properties();
        double_click_id(id);
        // The unsaved text makes the form differ from the stored row. The refusal depends on the
        // contracts of the selected property and not on what is typed.
        m_harness->edit("code_edit")->setText("P1 typed");
        m_harness->click("delete_button");
        // Refused before any question: a deletion that cannot happen is not asked about.
        QCOMPARE(m_harness->dialogs.shown.size(), 1);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Δεν μπορεί να διαγραφεί"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Το ακίνητο χρησιμοποιείται σε ένα ή περισσότερα συμφωνητικά.\n\n"
                         "Πρέπει πρώτα να διαγραφούν τα σχετικά συμφωνητικά."));
        QVERIFY(editing());
        QCOMPARE(scalar("SELECT COUNT(*) FROM properties").toInt(), 1);
    }

    void answeringNoKeepsTheProperty() {
        const qint64 id = insert_property("P1");
        m_page->load_properties();
        double_click_id(id);
        m_harness->dialogs.answers.enqueue(false);
        m_harness->click("delete_button");
        // The question is the only dialog. After a "no" there is neither a success message nor a
        // warning.
        QCOMPARE(m_harness->dialogs.shown.size(), 1);
        QCOMPARE(scalar("SELECT COUNT(*) FROM properties").toInt(), 1);
        QVERIFY(editing());
    }

    // Deletion is a move that can be undone: the property, what depends on it and its files go
    // together and must come back together.
    void deletingAPropertyTakesItsExpensesAndFilesIntoTheBin() {
        const QString certificate = stored_copy("energy_e_0123456789.pdf");
        const QString photo = stored_copy("photo_e_0123456789.jpg");
        const qint64 id = insert_property("P1", certificate);
        execute("INSERT INTO property_photos (property_id, file_path) VALUES (?, ?)", {id, photo});
        execute("INSERT INTO expenses (property_id, expense_date, category, amount) "
                "VALUES (?, '01/02/2024', 'Λοιπά', 40)",
                {id});
        m_page->load_properties();
        double_click_id(id);
        m_harness->dialogs.answers.enqueue(true);
        m_harness->click("delete_button");
        QCOMPARE(m_harness->dialogs.shown.at(0).kind, QString("question"));
        QCOMPARE(m_harness->dialogs.shown.at(0).title, QString("Επιβεβαίωση διαγραφής"));
        // The question counts what goes along. Here the certificate and the single photo make 2
        // attachments, and the one expense is counted apart.
        QCOMPARE(m_harness->dialogs.shown.at(0).text,
                 QString("Θέλεις σίγουρα να διαγράψεις το ακίνητο «P1»;\n\n"
                         "Μαζί φεύγουν: 1 έξοδο, 2 συνημμένα.\n\n"
                         "Θα μπει στον Κάδο, από όπου μπορεί να επανέλθει (Ρυθμίσεις → Κάδος)."));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Το ακίνητο διαγράφηκε επιτυχώς."));
        QCOMPARE(scalar("SELECT COUNT(*) FROM properties").toInt(), 0);
        QCOMPARE(scalar("SELECT COUNT(*) FROM expenses").toInt(), 0);
        // The files leave their folder at once, although the bin can still bring them back.
        QVERIFY(!stored_file_exists(certificate));
        QVERIFY(!stored_file_exists(photo));
        QVERIFY(!editing());

        const QVector<core::BinItem> items = core::bin_items();
        QCOMPARE(items.size(), 1);
        // After restoring, the files are found again under the same relative paths, so the
        // restored rows need no new paths.
        core::restore_from_bin(items.first().id);
        QCOMPARE(scalar("SELECT COUNT(*) FROM properties").toInt(), 1);
        QCOMPARE(scalar("SELECT COUNT(*) FROM property_photos").toInt(), 1);
        QCOMPARE(scalar("SELECT COUNT(*) FROM expenses").toInt(), 1);
        QVERIFY(stored_file_exists(certificate));
        QVERIFY(stored_file_exists(photo));
    }

    // The certificate path here is a full path to a file in the user's own place. Deleting the
    // property removes the stored photo but must leave that file alone.
    void deletingRemovesOnlyFilesInsideTheFolder() {
        const QString outside = m_harness->user_file("certificate.pdf");
        const QString photo = stored_copy("photo_d_0123456789.jpg");
        const qint64 id = insert_property("P1", outside);
        execute("INSERT INTO property_photos (property_id, file_path) VALUES (?, ?)", {id, photo});
        // A second property shows that only the selected one is deleted and that the table still
        // lists the rest.
        const qint64 other = insert_property("P2");
        m_page->load_properties();
        double_click_id(id);
        m_harness->dialogs.answers.enqueue(true);
        m_harness->click("delete_button");
        QCOMPARE(m_harness->dialogs.last_text(), QString("Το ακίνητο διαγράφηκε επιτυχώς."));
        QCOMPARE(scalar("SELECT COUNT(*) FROM properties").toInt(), 1);
        QCOMPARE(scalar("SELECT COUNT(*) FROM property_photos").toInt(), 0);
        QVERIFY(!stored_file_exists(photo));
        QVERIFY(QFileInfo::exists(outside));
        QVERIFY(!editing());
        QCOMPARE(table()->row_count(), 1);
        QCOMPARE(table()->row_id(0).toLongLong(), other);
    }

    void deleteFileStaysInsideTheFolder() {
        const QString outside = m_harness->user_file("keep.txt");
        // Begins with the right folder name but climbs out of it again, to a file directly in the
        // data folder. A check of the beginning of the text alone would let it through.
        const QString escape = "properties_files/../keep_me.txt";
        // Creates an empty file. The temporary QFile closes it at the end of the statement.
        QFile(QDir(m_harness->data.path()).filePath("keep_me.txt")).open(QIODevice::WriteOnly);
        // The third path is the folder itself. It must survive too, since later copies need it.
        for (const QString& path : {outside, escape, QString("properties_files")}) {
            ui::delete_property_file(path);
        }
        QVERIFY(QFileInfo::exists(outside));
        QVERIFY(QFileInfo::exists(QDir(m_harness->data.path()).filePath("keep_me.txt")));
        QVERIFY(QFileInfo(QDir(m_harness->data.path()).filePath("properties_files")).isDir());
    }

    void vanishedPhotoIsReportedAndNothingIsCommitted() {
        const QString photo = m_harness->user_file("gone.jpg");
        fill("P1", "Ερμού 5");
        m_harness->dialogs.files.enqueue({photo});
        m_harness->click("photo_add_button");
        // The photo disappears between being chosen and being saved. The copy is made only at the
        // save, so that is where the failure shows up.
        QFile::remove(photo);
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        // The message names the file in the platform's own notation, so the path is converted in
        // the same way before the comparison.
        QVERIFY(m_harness->dialogs.last_text().contains(QDir::toNativeSeparators(photo)));
        // The property's own row was not kept either: a property with a missing photo is not saved
        // in part.
        QCOMPARE(scalar("SELECT COUNT(*) FROM properties").toInt(), 0);
        QCOMPARE(m_harness->edit("code_edit")->text(), QString("P1"));
        // The missing photo stays in the form's list, so the user can take it out and save again.
        QCOMPARE(m_page->property_photos().size(), 1);
    }

    void databaseErrorKeepsTheFormAndReleasesTheDatabase() {
        // Makes each update of the table fail with a known text while inserts still work, which is
        // why the property can be added afterwards. The text given to RAISE is the last part of
        // the message the page shows.
        execute("CREATE TRIGGER refuse BEFORE UPDATE ON properties "
                "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
        const qint64 id = insert_property("P1");
        m_page->load_properties();
        double_click_id(id);
        m_harness->edit("address_edit")->setText("Νέα διεύθυνση");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last()->title, QString("Σφάλμα βάσης δεδομένων"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Δεν ήταν δυνατή η ενημέρωση:\ndisk says no"));
        QVERIFY(editing());
        QCOMPARE(m_harness->edit("address_edit")->text(), QString("Νέα διεύθυνση"));
        // No transaction was left open: another writer gets the database at once.
        core::Connection connection = core::get_connection();
        // BEGIN IMMEDIATE asks SQLite for the write lock right away. A plain BEGIN would put that
        // off until the first write and would succeed even with another writer's transaction open.
        connection.exec("BEGIN IMMEDIATE");
        connection.exec("COMMIT");
    }

    void loadFailuresAreReported() {
        const qint64 id = insert_property("P1");
        m_page->load_properties();
        // Renamed after the table was filled, so the property itself can still be read and only
        // the query for its photos fails.
        execute("ALTER TABLE property_photos RENAME TO property_photos_old");
        double_click_id(id);
        QCOMPARE(m_harness->dialogs.last()->title, QString("Σφάλμα βάσης δεδομένων"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Δεν ήταν δυνατή η φόρτωση των φωτογραφιών:\n"
                         "no such table: property_photos"));
        // The failure is limited to the photos: the property is loaded and in edit mode, with an
        // empty photo list.
        QVERIFY(editing());
        QCOMPARE(m_harness->child<QListWidget>("photo_list")->count(), 0);

        execute("ALTER TABLE properties RENAME TO properties_old");
        m_page->load_properties();
        QCOMPARE(m_harness->dialogs.last_text(), QString("Δεν ήταν δυνατή η φόρτωση των ακινήτων:\n"
                                                         "no such table: properties"));
        // When the list can't be read, the table is emptied and does not go on showing rows from
        // the earlier load.
        QCOMPARE(table()->row_count(), 0);
    }

    // The record can vanish at three moments: before it is loaded, before an update and before a
    // deletion. Loading has its own wording, while the other two share one text.
    void vanishedRecord_data() {
        QTest::addColumn<QString>("button"); // empty: the double-click that loads it
        QTest::addColumn<QString>("text");
        QTest::newRow("load") << ""
                              << "Το ακίνητο δεν υπάρχει πλέον στη βάση.";
        QTest::newRow("update") << "save_button"
                                << "Το ακίνητο δεν βρέθηκε στη βάση.";
        QTest::newRow("delete") << "delete_button"
                                << "Το ακίνητο δεν βρέθηκε στη βάση.";
    }

    void vanishedRecord() {
        QFETCH(QString, button);
        QFETCH(QString, text);
        const QString certificate = stored_copy("energy_v_0123456789.pdf");
        const qint64 id = insert_property("P1", certificate);
        m_page->load_properties();
        // For the update and the deletion the record must be loaded while it still exists. The
        // newly chosen certificate gives the update a file to replace, so a premature removal of
        // the old one would show.
        if (!button.isEmpty()) {
            double_click_id(id);
            QVERIFY(editing());
            m_harness->dialogs.files.enqueue({m_harness->user_file("new.pdf")});
            m_harness->click("certificate_choose_button");
        }
        // Done without a reload, so the table still shows the row that the database no longer has.
        execute("DELETE FROM properties");
        // Queued in every case, so that a confirmation question, should the button ask one, is
        // answered with yes. Without a question it stays unused.
        m_harness->dialogs.answers.enqueue(true);
        if (button.isEmpty())
            double_click_id(id);
        else
            m_harness->click(button.toUtf8());
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Δεν βρέθηκε"));
        QCOMPARE(m_harness->dialogs.last_text(), text);
        // The page has loaded the list again by itself, so the stale row is gone, and the form is
        // back in create mode.
        QCOMPARE(table()->row_count(), 0);
        QVERIFY(!editing());
        QCOMPARE(m_harness->edit("code_edit")->text(), QString());
        // Nothing was committed, so no stored file was given up.
        QVERIFY(stored_file_exists(certificate));
    }

    // P2 was inserted last and stands first. The later change to P1 does not move it up, so the
    // order follows the insertion and not the last edit.
    void tableListsNewestFirst() {
        insert_property("P1");
        insert_property("P2");
        execute("UPDATE properties SET square_meters = 72.5 WHERE code = 'P1'");
        m_page->load_properties();
        QCOMPARE(table()->cell(0, 1), QString("P2"));
        // Areas in the interface language's form.
        QCOMPARE(table()->cell(0, 5), QString("85,0"));
        QCOMPARE(table()->cell(1, 1), QString("P1"));
        QCOMPARE(table()->cell(1, 5), QString("72,5"));
        QCOMPARE(table()->cell(1, 2), QString("Κατοικία"));
        QCOMPARE(table()->cell(1, 6), QString("Ενοικιασμένο"));
        // A number above a thousand shows the grouping sign, and a second decimal is kept: 1180.25
        // becomes "1.180,25", while a whole 85 is shown with one decimal as "85,0".
        execute("UPDATE properties SET square_meters = 1180.25 WHERE code = 'P1'");
        m_page->load_properties();
        QCOMPARE(table()->cell(1, 5), QString("1.180,25"));
        core::set_language("en");
        // Loading the list again is enough for the numbers to follow the new language. The page
        // need not be reopened for that.
        m_page->load_properties();
        QCOMPARE(table()->cell(0, 5), QString("85.0"));
        QCOMPARE(table()->cell(1, 5), QString("1,180.25"));
        core::set_language("el");
    }

    void historyNeedsARecord() {
        // A code that is merely typed is not a chosen record, so the history button still asks for
        // a selection.
        m_harness->edit("code_edit")->setText("A12");
        m_harness->click("history_button");
        QCOMPARE(m_harness->dialogs.last()->title, QString("Ιστορικό Συμφωνητικών"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Επίλεξε πρώτα μια εγγραφή από τη λίστα."));
        const qint64 id = insert_property("A12");
        m_page->load_properties();
        double_click_id(id);
        m_harness->click("history_button");
        // The history window is searched for among the children of the page's window, which is
        // where the page attaches it.
        auto* window = m_page->window()->findChild<ui::ContractHistoryWindow*>();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString("Ιστορικό Συμφωνητικών — A12"));
        window->close();
        // Carries out pending deletions now. Without this the closed window could still be among
        // the children, and the next search might return it in place of the second one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // A highlighted row is the chosen property, whatever the form holds.
        const qint64 other = insert_property("B7");
        m_page->load_properties();
        // The row is highlighted without a double-click, so it is not loaded into the form, where
        // A12 was loaded before. The title must name B7.
        QVERIFY(table()->select_row_by_id(other));
        m_harness->click("history_button");
        window = m_page->window()->findChild<ui::ContractHistoryWindow*>();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString("Ιστορικό Συμφωνητικών — B7"));
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void englishShowsLabelsAndMessages() {
        core::set_language("en");
        // The page opened by init() has its labels in the earlier language, so it is opened again
        // after the change.
        open_page();
        QCOMPARE(m_harness->child<QLabel>("page_title")->text(), QString("Properties"));
        QCOMPARE(m_harness->child<QPushButton>("save_button")->text(), QString("Save property"));
        QCOMPARE(m_harness->child<ui::CodeCombo>("type_combo")->currentText(),
                 QString("Apartment"));
        const qint64 id = insert_property("Σπίτι Ρόδου");
        m_page->load_properties();
        // Text entered by the user stays as it is in either language. Only the codes, such as
        // 'house' and 'rented', are shown through translated labels.
        QCOMPARE(table()->cell(0, 1), QString("Σπίτι Ρόδου"));
        QCOMPARE(table()->cell(0, 2), QString("House"));
        QCOMPARE(table()->cell(0, 6), QString("Rented"));
        QCOMPARE(table()->headerItem()->text(5), QString("sq. m."));
        double_click_id(id);
        QCOMPARE(m_harness->child<QLabel>("form_caption")->text(),
                 QString("Edit property #%1").arg(id));
        QCOMPARE(m_harness->child<ui::CodeCombo>("type_combo")->currentText(), QString("House"));
        // The choice is made by code and not by label, and the same code, shop, is what the
        // database holds after the save.
        m_harness->child<ui::CodeCombo>("type_combo")->set_current_value("shop");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last()->title, QString("Success"));
        QCOMPARE(scalar("SELECT property_type FROM properties").toString(), QString("shop"));
        QCOMPARE(scalar("SELECT code FROM properties").toString(), QString("Σπίτι Ρόδου"));
        // The successful update has put the form back into create mode, so the same code now
        // counts as a second property and is refused with the wording for a new record.
        fill("Σπίτι Ρόδου", "x");
        m_harness->click("save_button");
        QCOMPARE(m_harness->dialogs.last()->title, QString("Already exists"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("A property with this code already exists."));
    }
};

// Supplies main() with a QApplication, which the widgets need. The test class is declared in a
// source file and not in a header, so its moc output has to be included after it.
QTEST_MAIN(PropertiesPageTest)
#include "test_properties_page.moc"
