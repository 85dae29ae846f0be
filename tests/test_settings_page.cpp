/*
 * Drives the settings page through its own widgets and checks what ends up in the database, on
 * disk and in the dialogs it showed. Each test starts on a harness built by init, writes the
 * stored state it needs, calls open_page, works the widgets and then reads back settings, tables
 * or files. Dialogs are not shown to a person: the harness records them, and choosers and
 * questions take their answers from queues, so an answer has to be queued before the click that
 * asks for it. A slot whose name ends in _data supplies the rows for the test of the same name.
 */
#include "support/page_harness.h"

#include "core/files/backup_keeping.h"
#include "core/records/bin.h"
#include "screens/settings/bin_tab.h"

#include "app/main_window.h"
#include "core/files/archive_backup.h"
#include "core/files/backup.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "database/db.h"
#include "database/settings.h"
#include "screens/page.h"
#include "screens/settings/settings_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QtTest>

using testing_support::execute;
using testing_support::PageHarness;
using testing_support::scalar;

namespace {

// Rows are returned in the order of the widget tree, and the tests compare them by index. The
// check is isHidden rather than isVisible because a row on a tab that is not in front is not
// visible, yet was never hidden itself, and it must still count. The tab has to exist under the
// given object name, since the result of the lookup is used directly.
QList<QFrame*> list_rows(QWidget* page, const char* tab) {
    QList<QFrame*> rows;
    for (QFrame* row : page->findChild<QWidget*>(tab)->findChildren<QFrame*>("list_row"))
        if (!row->isHidden())
            rows << row;
    return rows;
}

// Both parts of a list entry are read this way, "row_name" for its title and "row_detail" for the
// IBAN or address below it. The label must exist in the row.
QString row_text(QFrame* row, const char* label) {
    return row->findChild<QLabel*>(label)->text();
}

// Makes the database refuse writes to a table with the given message.
void refuse_writes(const QString& table, const QString& when = "1") {
    // One trigger per event is created, named after table and event, so
    // refuse_writes("bank_links") adds refuse_bank_links_INSERT, _UPDATE and _DELETE. The default
    // condition "1" is true for any row. ABORT undoes the failing statement and hands 'disk
    // refused' to the caller as the error text, which the tests then look for in the dialog. A
    // second call for the same table in one database would clash on the trigger names.
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
        // SQLite has no NEW row in a DELETE trigger, so a condition that reads NEW can only be
        // attached to INSERT and UPDATE.
        if (when.contains("NEW.") && QString(event) == "DELETE")
            continue;
        // All three values go in through a single arg call, which fills every marker in one pass.
        // That lets %2 serve as part of the name and as the event, and %1 as part of the name and
        // as the table.
        execute(QString("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 WHEN %3 "
                        "BEGIN SELECT RAISE(ABORT, 'disk refused'); END")
                    .arg(table, event, when));
    }
}

} // namespace

class SettingsPageTest : public QObject {
    Q_OBJECT

private:
    // Rebuilt for every test and every data row. It holds the area the page is built in, the
    // recorded dialogs with their answer queues, and the data folder the files are made in.
    std::unique_ptr<PageHarness> m_harness;
    // The same object as m_harness->page, kept under its real type. It is not deleted here;
    // open_page points it at the newest page and cleanup clears it before the harness goes.
    ui::SettingsPage* m_page = nullptr;
    // Number of times the page told its surroundings that something was applied. A good save or a
    // finished restore adds one, while a refused or failed save must leave it at zero.
    int m_saved_calls = 0;

    // Stored values have to be written before this call if the page is meant to show them. Of the
    // two callbacks in the context the first is ignored and the second counts into m_saved_calls.
    // Calling it again in the same test builds a new page from what is stored by then, which is
    // how a test checks that a saved value comes back.
    void open_page() {
        const ui::PageContext context{m_harness->dialogs, [](const QString&) {},
                                      [this] { ++m_saved_calls; }};
        m_harness->page = ui::show_settings(&m_harness->area, context);
        m_page = qobject_cast<ui::SettingsPage*>(m_harness->page);
        QVERIFY(m_page);
        QCoreApplication::processEvents();
    }
    QLineEdit* edit(const char* name) { return m_harness->edit(name); }
    void click(const char* name) { m_harness->click(name); }
    // The fallback is a text that no test stores, so an absent row cannot be mistaken for an empty
    // value. After the second backup folder is cleared, for example, this has to give an empty
    // string and not "<missing>".
    QString setting(const QString& key) { return core::get_setting(key, "<missing>"); }

private slots:
    // Qt Test calls this once before the first test, so the hooks are installed before any page is
    // built.
    void initTestCase() { core::install_widget_hooks(); }

    // Qt Test runs this before each test function and again before each data row. Tests depend on
    // starting from empty tables: they expect counts of 0 or 1 and refer to inserted rows by id 1.
    // Greek is stored as the language because most expected texts below are Greek.
    void init() {
        m_harness = std::make_unique<PageHarness>();
        m_saved_calls = 0;
        core::set_setting("language", "el");
    }

    // The borrowed page pointer is dropped first, so it never points into a harness that is
    // already gone.
    void cleanup() {
        m_page = nullptr;
        m_harness.reset();
    }

    void showsTheStoredValuesAndTheirFallbacks() {
        core::set_setting("auto_backup", "1");
        core::set_setting("owner_name", "Νίκος Παππάς");
        // The rows are deleted because a new database already answers 30 for the days, as the
        // refused cases of notificationDays show. Only without them do the ticked box and the "30"
        // below come from the page's own fallbacks.
        execute("DELETE FROM app_settings WHERE setting_key IN "
                "('expiry_notifications_enabled', 'expiry_notification_days')");
        open_page();
        // Entry 0 of the language box is Greek and entry 1 is English; the other tests switch
        // language by these indexes.
        QCOMPARE(m_harness->child<QComboBox>("language_combo")->currentIndex(), 0);
        QVERIFY(m_harness->child<QCheckBox>("auto_backup_check")->isChecked());
        QVERIFY(m_harness->child<QCheckBox>("notifications_check")->isChecked());
        QCOMPARE(edit("days_edit")->text(), QString("30"));
        // The note promises what this platform shows: a system notification only on Windows.
        const QString note = m_harness->child<QLabel>("expiry_check_note")->text();
#ifdef Q_OS_WIN
        QVERIFY(note.contains("ειδοποίηση Windows"));
#else
        QVERIFY(!note.contains("Windows"));
        QVERIFY(note.contains("αναδυόμενο μήνυμα"));
#endif
        QCOMPARE(edit("owner_name_edit")->text(), QString("Νίκος Παππάς"));
        // Paths are shown with the separators of the platform, so the expected text goes through
        // the same conversion. On Windows a plain comparison with the internal forward slashes
        // would fail.
        QCOMPARE(edit("backup_folder_edit")->text(),
                 QDir::toNativeSeparators(core::get_backups_folder()));
        QCOMPARE(m_harness->child<QLabel>("database_label")->text(),
                 "Βάση: " + QDir::toNativeSeparators(core::database_file()));
        // A wrong count ends the test here, so the fixed loop bound of 8 below matches the real
        // number of tabs.
        QCOMPARE(m_page->tabs()->count(), 8);
        QStringList tabs;
        for (int i = 0; i < 8; ++i)
            tabs << m_page->tabs()->tabText(i);
        QCOMPARE(tabs, QStringList({"Γλώσσα", "Στοιχεία Ιδιοκτήτη", "Ειδοποιήσεις", "Backup",
                                    "Τραπεζικοί Σύνδεσμοι", "Κάδος", "E-mail", "Σχετικά"}));
        QVERIFY(m_harness->child<QLabel>("accounts_empty")->text().startsWith("Δεν έχεις"));
        QVERIFY(m_harness->child<QLabel>("links_empty")->text().startsWith("Δεν έχεις"));
    }

    void flagsShowTickedOnlyForOne() {
        // Only "1" means ticked. "yes" reads like consent but has to show as off, just as "0" does
        // for the notifications.
        core::set_setting("auto_backup", "yes");
        core::set_setting("expiry_notifications_enabled", "0");
        // A language code the box does not offer selects entry 1, English, instead of leaving the
        // box without a selection.
        core::set_setting("language", "fr");
        open_page();
        QVERIFY(!m_harness->child<QCheckBox>("auto_backup_check")->isChecked());
        QVERIFY(!m_harness->child<QCheckBox>("notifications_check")->isChecked());
        QCOMPARE(m_harness->child<QComboBox>("language_combo")->currentIndex(), 1);
    }

    void savingWritesEveryValueThenCallsTheShell() {
        open_page();
        m_harness->child<QComboBox>("language_combo")->setCurrentIndex(1);
        m_harness->child<QCheckBox>("auto_backup_check")->setChecked(true);
        m_harness->child<QCheckBox>("notifications_check")->setChecked(false);
        edit("days_edit")->setText("60");
        // The three owner fields are typed with blanks around them, and the checks below expect
        // them stored without: " 123456789 " becomes "123456789". Blanks inside the address stay.
        edit("owner_name_edit")->setText("  Νίκος Παππάς ");
        edit("owner_tax_number_edit")->setText(" 123456789 ");
        edit("owner_address_edit")->setText(" Σόλωνος 1, Αθήνα ");
        // The row is changed behind the page's back after it was opened. The save must write the
        // folder again from get_backups_folder, so "elsewhere" may not survive.
        core::set_setting("backup_folder", "elsewhere");
        click("save_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Ρυθμίσεις"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Οι ρυθμίσεις αποθηκεύτηκαν."));
        // Exactly one call for the whole save, however many values were written.
        QCOMPARE(m_saved_calls, 1);
        QCOMPARE(setting("language"), QString("en"));
        QCOMPARE(setting("backup_folder"), QDir::toNativeSeparators(core::get_backups_folder()));
        QCOMPARE(setting("auto_backup"), QString("1"));
        QCOMPARE(setting("expiry_notifications_enabled"), QString("0"));
        QCOMPARE(setting("expiry_notification_days"), QString("60"));
        QCOMPARE(setting("owner_name"), QString("Νίκος Παππάς"));
        QCOMPARE(setting("owner_tax_number"), QString("123456789"));
        QCOMPARE(setting("owner_address"), QString("Σόλωνος 1, Αθήνα"));
    }

    // Whole numbers are brought into the range 1 to 365 and not refused: 0 and -5 become 1, 999
    // becomes 365, and 45 stays as it is. Blanks around the number and a leading plus are
    // accepted. Text that is no whole number, such as "4.5" or an empty field, is refused.
    void notificationDays_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("zero") << "0"
                              << "1";
        QTest::newRow("negative") << "-5"
                                  << "1";
        QTest::newRow("above a year") << "999"
                                      << "365";
        QTest::newRow("blanks around") << " 45 "
                                       << "45";
        QTest::newRow("sign") << "+7"
                              << "7";
        // This value is beyond a 32-bit integer, whose largest value is 2147483647. It must still
        // count as a number that is too large and end at 365, not be refused as unreadable; the
        // negative twin below ends at 1 in the same way.
        QTest::newRow("very long") << "99999999999"
                                   << "365";
        QTest::newRow("very long negative") << "-99999999999"
                                            << "1";
        QTest::newRow("decimal") << "4.5"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("words") << "δέκα"
                               << "";
    }

    void notificationDays() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // A known old name makes the refused cases meaningful. The name is edited together with
        // the days, so if the days are refused and the old name is still stored, nothing at all
        // was written.
        core::set_setting("owner_name", "Παλιό όνομα");
        open_page();
        edit("days_edit")->setText(typed);
        edit("owner_name_edit")->setText("Νέο όνομα");
        click("save_button");
        if (stored.isEmpty()) {
            QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
            QCOMPARE(m_harness->dialogs.last()->title, QString("Ρυθμίσεις"));
            QCOMPARE(m_harness->dialogs.last_text(),
                     QString("Οι ημέρες ειδοποίησης πρέπει να είναι αριθμός."));
            // 30 is what the database held before the click, so a refused entry leaves the earlier
            // number of days in force.
            QCOMPARE(setting("expiry_notification_days"), QString("30"));
            QCOMPARE(setting("owner_name"), QString("Παλιό όνομα"));
            QCOMPARE(m_saved_calls, 0);
        } else {
            QCOMPARE(setting("expiry_notification_days"), stored);
            QCOMPARE(setting("owner_name"), QString("Νέο όνομα"));
            QCOMPARE(m_saved_calls, 1);
        }
    }

    void failedSaveWritesNothingAndStaysOnThePage() {
        core::set_setting("owner_name", "Παλιό όνομα");
        open_page();
        // Only writes of the owner_address row fail, and writes to the other keys would succeed.
        // The checks below therefore require that the save stands or falls as a whole: if the
        // language or the name was written before the address failed, it has to be undone. The
        // trigger is added after the page is open, so it affects nothing but the save.
        refuse_writes("app_settings", "NEW.setting_key = 'owner_address'");
        m_harness->child<QComboBox>("language_combo")->setCurrentIndex(1);
        edit("owner_name_edit")->setText("Νίκος");
        edit("owner_address_edit")->setText("Σόλωνος 1");
        click("save_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Σφάλμα βάσης"));
        QVERIFY(m_harness->dialogs.last_text().contains("disk refused"));
        QCOMPARE(setting("language"), QString("el"));
        QCOMPARE(setting("owner_name"), QString("Παλιό όνομα"));
        QCOMPARE(m_saved_calls, 0);
        // The typed name is still in its field after the failure, so the user can try again
        // without entering it a second time.
        QCOMPARE(edit("owner_name_edit")->text(), QString("Νίκος"));
    }

    void accountsAreAddedListedAndDeleted() {
        open_page();
        // Just the IBAN is filled in at first. The page must ask for both fields and add no row,
        // which the count of 0 confirms.
        edit("account_iban_edit")->setText("GR16 0110 1250 0000 0001 2300 695");
        click("add_account_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Τραπεζικοί λογαριασμοί"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Συμπλήρωσε τράπεζα και IBAN."));
        QCOMPARE(scalar("SELECT COUNT(*) FROM owner_bank_accounts").toInt(), 0);

        edit("account_label_edit")->setText(" Εθνική ");
        click("add_account_button");
        edit("account_label_edit")->setText("Πειραιώς");
        // The IBAN is taken as typed. This one is far shorter than the first and is still stored
        // and listed, so only an empty field stops the add button.
        edit("account_iban_edit")->setText("GR00 0172");
        click("add_account_button");
        // Lets queued events run, so that the rows are counted once the list has settled.
        QCoreApplication::processEvents();
        QList<QFrame*> rows = list_rows(m_page, "owner_tab");
        QCOMPARE(rows.size(), 2);
        QCOMPARE(row_text(rows[0], "row_name"), QString("Εθνική"));
        QCOMPARE(row_text(rows[0], "row_detail"), QString("GR16 0110 1250 0000 0001 2300 695"));
        QCOMPARE(row_text(rows[1], "row_name"), QString("Πειραιώς"));
        QVERIFY(edit("account_label_edit")->text().isEmpty());
        QVERIFY(edit("account_iban_edit")->text().isEmpty());

        // Each row has a delete button of the same name. It is looked up inside the wanted row and
        // clicked directly, because click takes a name alone and could not tell the rows apart.
        QTest::mouseClick(rows[0]->findChild<QPushButton*>("delete_account_button"),
                          Qt::LeftButton);
        QCoreApplication::processEvents();
        // The list is fetched again after the deletion; the pointers collected before it may
        // belong to rows that no longer exist.
        rows = list_rows(m_page, "owner_tab");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(row_text(rows[0], "row_name"), QString("Πειραιώς"));
        QCOMPARE(scalar("SELECT label FROM owner_bank_accounts").toString(), QString("Πειραιώς"));
    }

    void linkAddresses_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("no scheme") << " www.nbg.gr "
                                   << "https://www.nbg.gr";
        QTest::newRow("capital scheme") << "HTTPS://www.nbg.gr"
                                        << "https://HTTPS://www.nbg.gr";
        QTest::newRow("http") << "http://www.nbg.gr"
                              << "http://www.nbg.gr";
        QTest::newRow("https") << "https://www.nbg.gr"
                               << "https://www.nbg.gr";
    }

    void linkAddresses() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        open_page();
        edit("link_name_edit")->setText("NBG");
        edit("link_url_edit")->setText(typed);
        click("add_link_button");
        // No WHERE is needed, since this link is the only row in a new database.
        QCOMPARE(scalar("SELECT url FROM bank_links").toString(), stored);
        QVERIFY(edit("link_url_edit")->text().isEmpty());
    }

    void linksAreListedByNameOpenedAndDeleted() {
        open_page();
        // With the address left empty the add button must refuse, name the two required fields and
        // store nothing.
        edit("link_name_edit")->setText("Εθνική");
        click("add_link_button");
        QCOMPARE(m_harness->dialogs.last_text(), QString("Συμπλήρωσε όνομα και σύνδεσμο."));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Τραπεζικοί Σύνδεσμοι"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM bank_links").toInt(), 0);
        for (const auto& [name, url] :
             {std::pair<QString, QString>{"b", "b.gr"}, {"A", "a.gr"}, {"a", "a2.gr"}}) {
            edit("link_name_edit")->setText(name);
            edit("link_url_edit")->setText(url);
            click("add_link_button");
        }
        QCoreApplication::processEvents();
        QList<QFrame*> rows = list_rows(m_page, "links_tab");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(row_text(rows[0], "row_name"), QString("A"));
        QCOMPARE(row_text(rows[1], "row_name"), QString("a"));
        QCOMPARE(row_text(rows[2], "row_detail"), QString("https://b.gr"));
        QTest::mouseClick(rows[2]->findChild<QPushButton*>("open_link_button"), Qt::LeftButton);
        // Nothing is opened for real. The dialog service notes the requested address, and the last
        // entry must be that of the row that was clicked.
        QCOMPARE(m_harness->dialogs.opened.last(), QUrl("https://b.gr"));
        QTest::mouseClick(rows[0]->findChild<QPushButton*>("delete_link_button"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(list_rows(m_page, "links_tab").size(), 2);
        QCOMPARE(scalar("SELECT COUNT(*) FROM bank_links WHERE name = 'A'").toInt(), 0);
    }

    // None of these uses http or https: three name another scheme and the bare path names none.
    // Each is refused when it is opened, although it is already stored and listed.
    void linksOtherThanWebAreRefusedAtOpen_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << "file:///usr/bin/xterm";
        QTest::newRow("script") << "javascript:alert(1)";
        QTest::newRow("path") << "/usr/bin/xterm";
        QTest::newRow("mail") << "mailto:someone@example.com";
    }

    void linksOtherThanWebAreRefusedAtOpen() {
        QFETCH(QString, url);
        // Stored as a restored file may hold it, past the check of the add button.
        core::add_bank_link("NBG", url);
        open_page();
        QList<QFrame*> rows = list_rows(m_page, "links_tab");
        QCOMPARE(rows.size(), 1);
        QTest::mouseClick(rows[0]->findChild<QPushButton*>("open_link_button"), Qt::LeftButton);
        // The harness is new for each data row, so an entry here could only come from the click
        // above. Refusing has to mean that no request to open reached the dialog service.
        QVERIFY(m_harness->dialogs.opened.isEmpty());
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Τραπεζικοί Σύνδεσμοι"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 "Ανοίγουν μόνο διευθύνσεις http και https. Ο σύνδεσμος δεν ανοίχτηκε:\n" + url);
    }

    void userTextInTheListsShowsAsPlainText() {
        const QString label = "<b>Εθνική</b>";
        const QString iban = "<img src=\"x.png\">GR16";
        // An entity is included besides the tags, so the check also covers a name in which "&amp;"
        // would turn into a single "&".
        const QString name = "<i>NBG</i> &amp;";
        const QString url = "https://nbg.gr/<b>login</b>";
        core::add_owner_bank_account(label, iban);
        core::add_bank_link(name, url);
        open_page();
        const QList<QFrame*> accounts = list_rows(m_page, "owner_tab");
        const QList<QFrame*> links = list_rows(m_page, "links_tab");
        QCOMPARE(accounts.size(), 1);
        QCOMPARE(links.size(), 1);
        // Pairs each label with the exact text that was stored. Titles and details of both lists
        // are covered, because any of the four can hold what a user typed.
        const struct {
            QFrame* row;
            const char* label;
            QString text;
        } shown[] = {{accounts[0], "row_name", label},
                     {accounts[0], "row_detail", iban},
                     {links[0], "row_name", name},
                     {links[0], "row_detail", url}};
        for (const auto& c : shown) {
            auto* widget = c.row->findChild<QLabel*>(c.label);
            QCOMPARE(widget->text(), c.text);
            // A QLabel left at its default format guesses from the content and would treat these
            // texts as markup. Equal text alone would not reveal that, since text() returns the
            // source string in either case.
            QCOMPARE(widget->textFormat(), Qt::PlainText);
        }
        // Drawn as its characters: a label that read the markup would be far narrower.
        auto* bold = accounts[0]->findChild<QLabel*>("row_name");
        // The stored label has 13 characters, of which 6 would remain if the tags were read as
        // bold. The size hint must therefore be at least as wide as all 13 drawn in the label's
        // font.
        QVERIFY(bold->sizeHint().width() >= bold->fontMetrics().horizontalAdvance(label));
    }

    void accountAndLinkDatabaseErrorsAreReported() {
        // One row per table is inserted before the triggers exist, since they would refuse it
        // afterwards. These rows are what the delete buttons work on.
        execute("INSERT INTO owner_bank_accounts (label, iban) VALUES ('Εθνική', 'GR1')");
        execute("INSERT INTO bank_links (name, url) VALUES ('NBG', 'https://nbg.gr')");
        open_page();
        refuse_writes("owner_bank_accounts");
        refuse_writes("bank_links");
        edit("account_label_edit")->setText("Πειραιώς");
        edit("account_iban_edit")->setText("GR2");
        click("add_account_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Σφάλμα βάσης"));
        QVERIFY(m_harness->dialogs.last_text().contains("disk refused"));
        // The typed label stays in its field after a failed add, as the values on the page do
        // after a failed save.
        QCOMPARE(edit("account_label_edit")->text(), QString("Πειραιώς"));
        QCoreApplication::processEvents();
        QList<QFrame*> accounts = list_rows(m_page, "owner_tab");
        QCOMPARE(accounts.size(), 1);
        // The record is emptied before each further step. Otherwise the error from the previous
        // click would still be the last one and the next check would pass even if no dialog
        // appeared.
        m_harness->dialogs.clear();
        QTest::mouseClick(accounts[0]->findChild<QPushButton*>("delete_account_button"),
                          Qt::LeftButton);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCoreApplication::processEvents();
        // The row must still be listed after the failed delete, so the page goes on showing what
        // the table really holds.
        QCOMPARE(list_rows(m_page, "owner_tab").size(), 1);

        m_harness->dialogs.clear();
        edit("link_name_edit")->setText("Alpha");
        edit("link_url_edit")->setText("alpha.gr");
        click("add_link_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QList<QFrame*> links = list_rows(m_page, "links_tab");
        QCOMPARE(links.size(), 1);
        m_harness->dialogs.clear();
        QTest::mouseClick(links[0]->findChild<QPushButton*>("delete_link_button"), Qt::LeftButton);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCoreApplication::processEvents();
        QCOMPARE(list_rows(m_page, "links_tab").size(), 1);
    }

    // A missing language row has to give the same label and address as a stored "el".
    void supportButtonFollowsTheStoredLanguage_data() {
        QTest::addColumn<QString>("stored"); // empty: no row
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("address");
        QTest::newRow("greek") << "el"
                               << "Ενημερώσεις & Υποστήριξη"
                               << "https://www.casovelone.com/support";
        QTest::newRow("english") << "en"
                                 << "Updates & Support"
                                 << "https://www.casovelone.com/en/support";
        QTest::newRow("missing") << ""
                                 << "Ενημερώσεις & Υποστήριξη"
                                 << "https://www.casovelone.com/support";
    }

    void supportButtonFollowsTheStoredLanguage() {
        QFETCH(QString, stored);
        QFETCH(QString, label);
        QFETCH(QString, address);
        if (stored.isEmpty())
            execute("DELETE FROM app_settings WHERE setting_key = 'language'");
        else
            core::set_setting("language", stored);
        open_page();
        auto* combo = m_harness->child<QComboBox>("language_combo");
        // Swaps entry 0 for 1 or 1 for 0 without saving. The button must keep following the stored
        // language, so its label and address may not change with this selection.
        combo->setCurrentIndex(1 - combo->currentIndex());
        auto* support = m_harness->child<QPushButton>("support_button");
        // In a button text "&&" draws a single ampersand, while a lone "&" would mark a keyboard
        // shortcut. The doubled form is folded back before the comparison.
        QCOMPARE(support->text().replace("&&", "&"), label);
        QTest::mouseClick(support, Qt::LeftButton);
        QCOMPARE(m_harness->dialogs.opened.last(), QUrl(address));
    }

    void savingANewLanguageRelabelsTheShell() {
        // A whole main window is used here instead of open_page, because what follows a save in
        // the menu and the content area is decided outside the page. It shares the harness's
        // dialogs, so the message after saving is recorded and does not block.
        ui::MainWindow window(m_harness->dialogs);
        window.show();
        window.open_page_by_key("settings");
        QCoreApplication::processEvents();
        auto* page = qobject_cast<ui::SettingsPage*>(window.current_page());
        QVERIFY(page);
        page->findChild<QComboBox*>("language_combo")->setCurrentIndex(1);
        QTest::mouseClick(page->findChild<QPushButton*>("save_button"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(core::get_language(), QString("en"));
        QCOMPARE(window.menu_rows().at(1).label, QString("Properties"));
        QCOMPARE(window.menu_rows().at(7).label, QString("Tax year"));
        QCOMPARE(window.menu_rows().last().label, QString("Settings"));
        // After a change of language the window is back on its first menu entry and the settings
        // page has left the content area. The page pointer from above must not be used from here
        // on.
        QCOMPARE(window.active_menu(), QString("Dashboard"));
        QVERIFY(!window.content_area()->findChild<ui::SettingsPage*>());
        // Puts Greek back for the tests that follow, whose expected texts are Greek.
        core::set_language("el");
    }

    void savingWithoutANewLanguageStaysOnTheSettings() {
        ui::MainWindow window(m_harness->dialogs);
        window.show();
        window.open_page_by_key("settings");
        QCoreApplication::processEvents();
        auto* page = qobject_cast<ui::SettingsPage*>(window.current_page());
        QVERIFY(page);
        // Language and active menu are noted before the save, so the checks compare against what
        // this window really had and not against fixed texts.
        const QString language = core::get_language();
        const QString active = window.active_menu();
        page->findChild<QLineEdit*>("owner_name_edit")->setText("Νίκος Παππάς");
        QTest::mouseClick(page->findChild<QPushButton*>("save_button"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(core::get_setting("owner_name", ""), QString("Νίκος Παππάς"));
        QCOMPARE(core::get_language(), language);
        QCOMPARE(window.active_menu(), active);
        // The pointers are compared, not just the kind of page. Without a change of language the
        // save has to leave the very same page in place and visible, so the user's position on it
        // is kept.
        QCOMPARE(window.current_page(), page);
        QCOMPARE(window.content_area()->findChild<ui::SettingsPage*>(), page);
        QVERIFY(page->isVisible());
    }

    void eachLanguageIsNamedInItself() {
        // The page is built once per interface language. The entries read the same both times, so
        // someone who cannot read the current language still finds their own.
        for (const char* language : {"el", "en"}) {
            core::set_language(language);
            open_page();
            auto* combo = m_harness->child<QComboBox>("language_combo");
            QCOMPARE(combo->itemText(0), QString("Ελληνικά"));
            QCOMPARE(combo->itemText(1), QString("English"));
        }
        core::set_language("el");
    }

    void backupMakesACopyInBackups() {
        open_page();
        click("backup_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Backup"));
        const QString text = m_harness->dialogs.last_text();
        QVERIFY(text.startsWith("Δημιουργήθηκε:\n"));
        // The message is a fixed first line followed by the path in the platform's form. Cutting
        // off that line and converting the separators back gives a path that QFile can check.
        const QString path =
            QDir::fromNativeSeparators(text.mid(QString("Δημιουργήθηκε:\n").size()));
        QVERIFY(QFile::exists(path));
        QCOMPARE(QFileInfo(path).absolutePath(),
                 QFileInfo(core::get_backups_folder()).absoluteFilePath());
    }

    // The second folder is chosen through the dialog service; a backup made while it is
    // missing (the stick not plugged in) says so in a warning and is still in Backups.
    void backupGoesToTheSecondFolderOrSaysItIsMissing() {
        open_page();
        // The harness creates an empty file inside "usb" so that the folder exists; the folder
        // itself, not the file, is what gets chosen.
        const QString stick = m_harness->user_file("usb/.keep", "");
        const QString folder = QFileInfo(stick).absolutePath();
        // Folder choosers take their answer from the same queue as file choosers, here a list with
        // one entry.
        m_harness->dialogs.files.enqueue({folder});
        click("second_backup_folder_button");
        // The setting keeps the path as the chooser returned it, and only the field on the page
        // shows it with the platform's separators.
        QCOMPARE(setting("second_backup_folder"), folder);
        QCOMPARE(edit("second_backup_folder_edit")->text(), QDir::toNativeSeparators(folder));

        click("backup_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        QVERIFY(m_harness->dialogs.last_text().contains("Αντίγραφο και στον δεύτερο φάκελο:\n" +
                                                        QDir::toNativeSeparators(folder)));
        // Exactly one copy, made by the single backup so far.
        QCOMPARE(QDir(folder).entryList({"CasovelOne_backup_*.db"}, QDir::Files).size(), 1);

        QVERIFY(QDir(folder).removeRecursively());
        click("backup_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QVERIFY(m_harness->dialogs.last_text().startsWith("Δημιουργήθηκε:\n"));
        QVERIFY(m_harness->dialogs.last_text().contains(
            "Ο δεύτερος φάκελος αντιγράφων δεν βρέθηκε: " + QDir::toNativeSeparators(folder)));
        // A missing second folder must not be created by the backup. With the stick unplugged,
        // that would leave a copy on the local disk under the stick's path.
        QVERIFY(!QFileInfo::exists(folder));

        click("second_backup_folder_clear_button");
        // Clearing stores an empty value and keeps the row. The next backup then treats the second
        // folder as not set and goes back to the plain information message without a warning.
        QCOMPARE(setting("second_backup_folder"), QString());
        click("backup_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
    }

    // The bin tab lists what was deleted with what went with it, restores it whole, and
    // removes it for good only after a question.
    void binTabRestoresAndEmptiesAfterAQuestion() {
        // The rows refer to each other by id 1, which holds because the tables start empty. The
        // payment belongs to the contract, so deleting the contract has to take it along.
        execute("INSERT INTO properties (code, property_type, address) "
                "VALUES ('Α1', 'apartment', 'Σόλωνος 1')");
        execute("INSERT INTO tenants (full_name) VALUES ('Ζωή')");
        execute("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                "monthly_rent) VALUES (1, 1, '01/01/2026', '31/12/2026', 500)");
        execute("INSERT INTO payments (contract_id, payment_date, amount, payment_month) "
                "VALUES (1, '05/01/2026', 500, '01/2026')");
        QVERIFY(core::move_to_bin(core::BinKind::Contract, 1));
        open_page();
        auto* table = m_harness->child<QTableWidget>("bin_table");
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 0)->text(), QString("Συμφωνητικό"));
        QVERIFY(table->item(0, 1)->text().contains("Α1 – Ζωή"));
        // The last checked column tells what went into the bin together with the item, in this
        // case the contract's one payment.
        QCOMPARE(table->item(0, 3)->text(), QString("1 πληρωμή"));

        // No row is selected yet, so the button can only warn. Selecting a cell of row 0 makes the
        // same click restore that item.
        click("bin_restore_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        table->setCurrentCell(0, 1);
        click("bin_restore_button");
        QCOMPARE(m_harness->dialogs.last_text(), QString("Το στοιχείο επανήλθε ολόκληρο."));
        QCOMPARE(table->rowCount(), 0);
        // The payment was never restored by itself; it came back with its contract.
        QCOMPARE(scalar("SELECT COUNT(*) FROM payments").toInt(), 1);

        QVERIFY(core::move_to_bin(core::BinKind::Payment, 1));
        // This deletion happens behind the page, so the tab has to be told to read the bin again
        // before the table shows the item.
        m_page->findChild<ui::BinTab*>()->load_items();
        table->setCurrentCell(0, 1);
        // The first answer is No, and the row must stay. The Yes queued further down belongs to
        // the button that empties the whole bin, whose question states how many items it holds.
        m_harness->dialogs.answers.enqueue(false);
        click("bin_remove_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("question"));
        QCOMPARE(table->rowCount(), 1);
        m_harness->dialogs.answers.enqueue(true);
        click("bin_empty_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("question"));
        QVERIFY(m_harness->dialogs.last_text().startsWith(
            "Να διαγραφούν οριστικά όλα τα στοιχεία του Κάδου (1);"));
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(core::bin_items().isEmpty());
        // With the bin already empty no answer is queued, and the page says so without asking
        // anything.
        click("bin_empty_button");
        QCOMPARE(m_harness->dialogs.last_text(), QString("Ο Κάδος είναι άδειος."));

        // Zero days is refused with a warning, while 30 is accepted and stored by the same button.
        edit("bin_keep_days_edit")->setText("0");
        click("bin_keep_days_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        edit("bin_keep_days_edit")->setText("30");
        click("bin_keep_days_button");
        QCOMPARE(setting("bin_keep_days"), QString("30"));
    }

    void backupFailureIsShown() {
        open_page();
        // The folder is replaced by a plain file of the same name, so it cannot be made again and
        // the backup has nowhere to go. The folder must be removed first, because a file cannot be
        // created under a name that a folder still holds.
        QDir(core::get_backups_folder()).removeRecursively();
        QFile blocker(m_harness->data.file("Backups"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        click("backup_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Backup"));
        QVERIFY(!m_harness->dialogs.last_text().isEmpty());
    }

    void restoreAsksAndReplacesTheDatabase() {
        open_page();
        // The backup is taken before the property is added. It therefore holds no entry at all,
        // while the current database has one that a restore would lose, and the question has to
        // mention both.
        const QString backup = core::create_backup(core::get_backups_folder());
        execute("INSERT INTO properties (code, property_type, address) "
                "VALUES ('Α1', 'apartment', 'Σόλωνος 1')");

        // Cancelled chooser, then "No": nothing happens. The chooser opens among the backups.
        click("restore_button");
        QVERIFY(m_harness->dialogs.shown.isEmpty());
        QCOMPARE(m_harness->dialogs.folders, QStringList{core::get_backups_folder()});
        m_harness->dialogs.files.enqueue({backup});
        m_harness->dialogs.answers.enqueue(false);
        click("restore_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("question"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Επαναφορά"));
        // The question names the backup's time, its newest entry and what would be lost.
        const QString made =
            core::backup_time_from_name(QFileInfo(backup).fileName()).toString("dd/MM/yyyy HH:mm");
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Αντίγραφο της %1.\n\nΔεν περιέχει καμία καταχώρηση.\n\n"
                         "1 ακίνητο καταχωρήθηκε μετά από αυτό και θα χαθεί.\n\n"
                         "Θα αντικατασταθεί η τρέχουσα βάση. Να συνεχίσω;")
                     .arg(made));
        QCOMPARE(scalar("SELECT COUNT(*) FROM properties").toInt(), 1);
        QCOMPARE(m_saved_calls, 0);

        m_harness->dialogs.files.enqueue({backup});
        m_harness->dialogs.answers.enqueue(true);
        click("restore_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        const QString text = m_harness->dialogs.last_text();
        QVERIFY(text.startsWith("Ολοκληρώθηκε.\nBackup ασφαλείας:\n"));
        QVERIFY(text.endsWith("\n\nΤο πρόγραμμα φορτώνει τώρα τα δεδομένα του αντιγράφου."));
        // Before the old database is replaced it is saved under this name, and the message tells
        // the user where that copy is.
        QVERIFY(text.contains("CasovelOne_before_restore_"));
        // The property was added after the backup, so a count of 0 shows that the restored data is
        // the one in use.
        QCOMPARE(scalar("SELECT COUNT(*) FROM properties").toInt(), 0);
        // The shell builds its pages again from the restored file, without a restart.
        QCOMPARE(m_saved_calls, 1);
    }

    void includeFilesGoesWithTheAutomaticBackup() {
        open_page();
        auto* automatic = m_harness->child<QCheckBox>("auto_backup_check");
        auto* files = m_harness->child<QCheckBox>("auto_backup_files_check");
        QCOMPARE(files->text(), QString("Περιλαμβάνει αρχεία"));
        QVERIFY(!automatic->isChecked());
        QVERIFY(!files->isChecked());
        // The second box only has a meaning together with the automatic backup, so it is disabled
        // until that one is ticked.
        QVERIFY(!files->isEnabled());
        automatic->setChecked(true);
        QVERIFY(files->isEnabled());
        files->setChecked(true);
        click("save_button");
        QCOMPARE(setting("auto_backup"), QString("1"));
        QCOMPARE(setting("auto_backup_files"), QString("1"));
        // A second page built from the stored values proves that the tick was saved, not just left
        // standing in the widget. Unticking it there then has to store "0".
        open_page();
        QVERIFY(m_harness->child<QCheckBox>("auto_backup_files_check")->isChecked());
        m_harness->child<QCheckBox>("auto_backup_files_check")->setChecked(false);
        click("save_button");
        QCOMPARE(setting("auto_backup_files"), QString("0"));
    }

    void fullBackupMakesAnArchiveInBackups() {
        open_page();
        // A small file goes into one of the data folders, so the archive has more to hold than the
        // database.
        QDir().mkpath(QDir(core::get_app_root()).filePath("contracts_files"));
        QFile scan(QDir(core::get_app_root()).filePath("contracts_files/lease.pdf"));
        QVERIFY(scan.open(QIODevice::WriteOnly));
        scan.write("lease");
        scan.close();
        QCOMPARE(m_harness->child<QPushButton>("full_backup_button")->text(),
                 QString("Πλήρες αντίγραφο (με αρχεία)"));
        click("full_backup_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Backup"));
        const QString text = m_harness->dialogs.last_text();
        QVERIFY(text.startsWith("Δημιουργήθηκε:\n"));
        const QString path =
            QDir::fromNativeSeparators(text.mid(QString("Δημιουργήθηκε:\n").size()));
        QVERIFY(path.endsWith(".zip"));
        QVERIFY(core::is_full_backup_file(path));
        QCOMPARE(QFileInfo(path).absolutePath(),
                 QFileInfo(core::get_backups_folder()).absoluteFilePath());

        // A failure is shown, and no archive is left.
        QDir(core::get_backups_folder()).removeRecursively();
        QFile blocker(m_harness->data.file("Backups"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        click("full_backup_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Backup"));
    }

    void fullBackupSaysWhatWentInUnderASafeNameAndWhatWasLeftOut() {
#ifdef Q_OS_WIN
        QSKIP("not on Windows: its disks cannot hold a name with ':' (a data folder copied from "
              "Linux can), and making a link needs rights a user lacks");
#endif
        open_page();
        const QString folder = QDir(core::get_app_root()).filePath("contracts_files");
        QDir().mkpath(folder);
        // The colon is allowed in a file name on Linux but not on Windows. The archive must hold
        // this file under a name that can be restored on either.
        QFile odd(QDir(folder).filePath("lease.2024:final"));
        QVERIFY(odd.open(QIODevice::WriteOnly));
        odd.write("lease");
        odd.close();
        // The link points to a file in its own folder by its bare name. Links are left out of the
        // archive, and the message has to list them.
        QVERIFY(QFile::link("lease.2024:final", QDir(folder).filePath("link.pdf")));
        click("full_backup_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        const QString text = m_harness->dialogs.last_text();
        QVERIFY2(text.startsWith("Δημιουργήθηκε:\n"), qPrintable(text));
        // The colon becomes an underscore, so "lease.2024:final" is reported as
        // "lease.2024_final". Old and new name are both given with their folder, separated by an
        // arrow, to let the user find the file again.
        QVERIFY2(text.contains("\n\nΑρχεία με όνομα που δεν επαναφέρεται σε κάθε σύστημα μπήκαν "
                               "στο αντίγραφο με ασφαλές όνομα (οι εγγραφές δείχνουν το νέο):\n"
                               "contracts_files/lease.2024:final → "
                               "contracts_files/lease.2024_final\n\n"),
                 qPrintable(text));
        QVERIFY2(text.endsWith("Συντομεύσεις (σύνδεσμοι) και ειδικά αρχεία δεν μπήκαν στο "
                               "αντίγραφο:\ncontracts_files/link.pdf"),
                 qPrintable(text));
    }

    void restoreTakesAFullBackupToo() {
        open_page();
        const QString folder = QDir(core::get_app_root()).filePath("contracts_files");
        QDir().mkpath(folder);
        QFile scan(QDir(folder).filePath("lease.pdf"));
        QVERIFY(scan.open(QIODevice::WriteOnly));
        scan.write("lease");
        scan.close();
        const QString archive = core::create_full_backup();
        // The file is removed and a property added after the archive was made. A full restore has
        // to reverse both: the file is back and the property is gone.
        QVERIFY(QFile::remove(QDir(folder).filePath("lease.pdf")));
        execute("INSERT INTO properties (code, property_type, address) "
                "VALUES ('Α1', 'apartment', 'Σόλωνος 1')");

        m_harness->dialogs.files.enqueue({archive});
        m_harness->dialogs.answers.enqueue(true);
        click("restore_button");
        // A reference to the live record, not a copy. It is checked before the next click adds
        // more dialogs to it.
        const auto& shown = m_harness->dialogs.shown;
        // Exactly three dialogs in this order: the question, the progress while the archive is
        // unpacked, and the result.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(0).kind, QString("question"));
        QVERIFY(shown.at(0).text.startsWith("Αντίγραφο της "));
        QVERIFY(shown.at(0).text.contains("\n\nΘα αντικατασταθεί η τρέχουσα βάση και θα "
                                          "επανέλθουν τα αρχεία του αντιγράφου"));
        QCOMPARE(shown.at(1).kind, QString("progress"));
        QCOMPARE(shown.at(2).kind, QString("information"));
        QVERIFY(shown.at(2).text.startsWith("Ολοκληρώθηκε.\nBackup ασφαλείας:\n"));
        QVERIFY(shown.at(2).text.contains("CasovelOne_before_restore_"));
        QVERIFY(shown.at(2).text.contains(".zip"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM properties").toInt(), 0);
        QVERIFY(QFile::exists(QDir(folder).filePath("lease.pdf")));

        // A damaged archive is refused and shown; nothing changes.
        execute("INSERT INTO properties (code, property_type, address) "
                "VALUES ('Α2', 'apartment', 'Σόλωνος 2')");
        QFile whole(archive);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        // Half of the bytes are kept. A zip file has its directory at the end, so the cut copy has
        // lost it and cannot pass as a whole archive.
        const QString cut = m_harness->user_file("cut.zip", whole.read(whole.size() / 2));
        m_harness->dialogs.files.enqueue({cut});
        m_harness->dialogs.answers.enqueue(true);
        click("restore_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Επαναφορά"));
        QVERIFY(m_harness->dialogs.last_text().startsWith(
            "Το αντίγραφο απορρίφθηκε· δεν άλλαξε τίποτα.\n"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM properties").toInt(), 1);
    }

    void longWorkShowsProgressAndStopsWhenCancelled() {
        open_page();
        auto& dialogs = m_harness->dialogs;
        // The pattern ends in a star to catch names that carry something after ".zip" too, so an
        // unfinished archive left under such a name would be noticed.
        const auto zips = [] {
            return QDir(core::get_backups_folder()).entryList({"*.zip*"}, QDir::Files);
        };
        const QStringList before = zips();
        const QString cancelled = "Η εργασία ακυρώθηκε· δεν άλλαξε τίποτα.";

        // A full backup stopped by the user leaves no archive (stops half-way are checked
        // with the archives themselves).
        dialogs.shown.clear();
        // Makes the progress dialog report a cancel at the very start of the work.
        dialogs.cancel_progress_at = 0;
        click("full_backup_button");
        // Two dialogs, the progress and then the note that the work was cancelled. A cancel counts
        // as information and not as an error.
        QCOMPARE(dialogs.shown.size(), 2);
        QCOMPARE(dialogs.shown.at(0).kind, QString("progress"));
        QCOMPARE(dialogs.shown.at(0).title, QString("Πλήρες αντίγραφο (με αρχεία)"));
        QCOMPARE(dialogs.last_kind(), QString("information"));
        QCOMPARE(dialogs.last_text(), cancelled);
        QCOMPARE(zips(), before);

        // Run to its end, the bar went from start to finish.
        dialogs.cancel_progress_at.reset();
        dialogs.progress_reports.clear();
        click("full_backup_button");
        QVERIFY(dialogs.last_text().startsWith("Δημιουργήθηκε:\n"));
        QVERIFY(!dialogs.progress_reports.isEmpty());
        // Each report is a pair of the part done and the total. The scale runs to 1000 whatever
        // the size of the data, and the last report has to be the full 1000 of 1000.
        QCOMPARE(dialogs.progress_reports.last(), (QPair<qint64, qint64>(1000, 1000)));

        // A restore of that archive stopped before it changed anything.
        const QString archive = core::get_backups_folder() + "/" + zips().constFirst();
        // Added after the archive was made, so a restore that went through would remove it. The
        // count of 1 at the end shows that the cancelled one left the database alone.
        execute("INSERT INTO properties (code, property_type, address) "
                "VALUES ('Α1', 'apartment', 'Σόλωνος 1')");
        dialogs.cancel_progress_at = 0;
        dialogs.files.enqueue({archive});
        dialogs.answers.enqueue(true);
        click("restore_button");
        QCOMPARE(dialogs.last_kind(), QString("information"));
        QCOMPARE(dialogs.last()->title, QString("Επαναφορά"));
        QCOMPARE(dialogs.last_text(), cancelled);
        QCOMPARE(scalar("SELECT COUNT(*) FROM properties").toInt(), 1);
        dialogs.cancel_progress_at.reset();
    }

    void restoreSaysWhatItRemovedFromTheFile() {
        open_page();
        // The program has triggers of its own, so the number before the restore is the measure for
        // what should be left after it.
        const int own_triggers =
            scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'").toInt();
        const QString backup = core::create_backup(core::get_backups_folder());
        {
            // The connection lives in an inner block so that it has ended before the restore reads
            // the same file.
            core::Connection file(backup);
            // If this trigger came along with the restored file, each new payment would delete all
            // the others. The view changes no data, yet it is removed and named too.
            file.exec("CREATE TRIGGER wipe AFTER INSERT ON payments "
                      "BEGIN DELETE FROM payments WHERE id <> new.id; END");
            file.exec("CREATE VIEW every_tenant AS SELECT * FROM tenants");
        }
        m_harness->dialogs.files.enqueue({backup});
        m_harness->dialogs.answers.enqueue(true);
        click("restore_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        const QString text = m_harness->dialogs.last_text();
        QVERIFY(text.startsWith("Ολοκληρώθηκε.\nBackup ασφαλείας:\n"));
        QVERIFY(text.endsWith("\n\nΑφαιρέθηκαν από το αρχείο στοιχεία που δεν δημιουργεί το "
                              "CasovelOne:\nΑυτόματη ενέργεια (trigger) wipe\n"
                              "Προβολή (view) every_tenant"));
        // What is left are the program's own triggers, as many as before the restore.
        QCOMPARE(
            scalar("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('trigger', 'view')").toInt(),
            own_triggers);
        QCOMPARE(scalar("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('wipe', "
                        "'every_tenant')")
                     .toInt(),
                 0);
    }

    void refusedRestoreFileLeavesTheDatabase() {
        open_page();
        execute("INSERT INTO properties (code, property_type, address) "
                "VALUES ('Α1', 'apartment', 'Σόλωνος 1')");
        // The name looks like a database but the content is plain text. Even after a Yes to the
        // question the restore has to refuse it, name the file in the error and keep the current
        // property.
        const QString bad = m_harness->user_file("notes.db", "not a database at all");
        m_harness->dialogs.files.enqueue({bad});
        m_harness->dialogs.answers.enqueue(true);
        click("restore_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Επαναφορά"));
        QVERIFY(m_harness->dialogs.last_text().contains(QDir::toNativeSeparators(bad)));
        QCOMPARE(scalar("SELECT COUNT(*) FROM properties").toInt(), 1);
    }

    void openFolderShowsTheDataFolderOrTheFailure() {
        open_page();
        click("open_folder_button");
        QCOMPARE(m_harness->dialogs.opened.last(), QUrl::fromLocalFile(core::get_app_root()));
        // The data folder must also contain its Receipts folder once it has been opened;
        // folderFailureIsInTheInterfaceLanguage shows that the button tries to create it.
        QVERIFY(QDir(core::get_app_root()).exists("Receipts"));
        // From here on the dialog service reports that nothing could be opened, so the button has
        // to show an error that names the folder.
        m_harness->dialogs.open_url_result = false;
        click("open_folder_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("CasovelOne"));
        QVERIFY(m_harness->dialogs.last_text().startsWith(
            "Δεν ήταν δυνατό να ανοίξει ο φάκελος:\n" +
            QDir::toNativeSeparators(core::get_app_root()) + "\n\n"));
    }

    // A file where the Backups folder belongs: the settings are still saved, and the folder
    // is named as what went wrong, not as a database error.
    void backupsFolderThatCannotBeMadeBlocksNoSetting() {
        open_page();
        const QString backups = QDir(core::get_app_root()).filePath("Backups");
        // The page was opened while the folder could still be used; only the save meets the
        // obstacle.
        QVERIFY(QDir(backups).removeRecursively());
        QFile blocker(backups);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_page->findChild<QLineEdit*>("owner_name_edit")->setText("Μαρία");
        click("save_button");
        QCOMPARE(core::get_setting("owner_name", ""), QString("Μαρία"));
        // The path is stored even though the folder cannot be made at the moment, because it is
        // still the place where backups belong.
        QCOMPARE(core::get_setting("backup_folder", ""), QDir::toNativeSeparators(backups));
        QCOMPARE(m_saved_calls, 1);
        // A single warning carries both messages, that the settings were saved and that the folder
        // is not available. No separate success message may come before it.
        QCOMPARE(m_harness->dialogs.shown.size(), 1);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Ρυθμίσεις"));
        const QString native = QDir::toNativeSeparators(backups);
        // %1 stands in the text twice and one arg call fills both, so the folder that failed and
        // the file in its way are named by the same path.
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Οι ρυθμίσεις αποθηκεύτηκαν, αλλά ο φάκελος αντιγράφων ασφαλείας δεν "
                         "είναι διαθέσιμος· τα backup δεν θα γίνονται μέχρι να διορθωθεί.\n\n"
                         "Δεν ήταν δυνατή η δημιουργία του φακέλου: %1\n"
                         "Στη θέση του φακέλου υπάρχει αρχείο: %1")
                     .arg(native));
    }

    void folderFailureIsInTheInterfaceLanguage() {
        core::set_language("en");
        open_page();
        m_harness->dialogs.open_url_result = false;
        click("open_folder_button");
        const QString root = QDir::toNativeSeparators(core::get_app_root());
        // The reason below the path has to be in the interface language as well, not only the
        // first line.
        QCOMPARE(m_harness->dialogs.last_text(), "Unable to open the folder:\n" + root +
                                                     "\n\nThe desktop could not open the folder.");

        // A file where the Receipts folder belongs is named with what stands in the way.
        const QString receipts = QDir(core::get_app_root()).filePath("Receipts");
        // Here the failure comes before anything is opened: the button first needs its subfolders,
        // and a file now stands where Receipts should be. The message then gives that cause and no
        // longer the one about the desktop.
        QVERIFY(QDir(receipts).removeRecursively());
        QFile blocker(receipts);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        click("open_folder_button");
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Unable to open the folder:\n%1\n\nUnable to create the folder: %2\n"
                         "A file stands where the folder should be: %2")
                     .arg(root, QDir::toNativeSeparators(receipts)));
    }

    void englishInterfaceShowsEnglishTexts() {
        // Set before the page is built, since the texts checked below are those the page is
        // created with.
        core::set_language("en");
        open_page();
        QStringList tabs;
        for (int i = 0; i < m_page->tabs()->count(); ++i)
            tabs << m_page->tabs()->tabText(i);
        QCOMPARE(tabs, QStringList({"Language", "Owner Details", "Notifications", "Backup",
                                    "Bank Links", "Bin", "E-mail", "About"}));
        QCOMPARE(m_harness->child<QPushButton>("save_button")->text(), QString("Save and apply"));
        QCOMPARE(m_harness->child<QLabel>("links_empty")->text(),
                 QString("You haven't added any links yet."));
        // "x" is no number, so the save is refused and both the title and the text of the error
        // can be checked in English.
        edit("days_edit")->setText("x");
        click("save_button");
        QCOMPARE(m_harness->dialogs.last()->title, QString("Settings"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Notification days must be a number."));
        core::set_language("el");
    }
};

QTEST_MAIN(SettingsPageTest)
#include "test_settings_page.moc"
