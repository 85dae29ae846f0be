// The shell keeps every page it built: a return visit with nothing changed shows the same
// page with what was typed into it; a write, a new day or saved settings make it read again.

#include "support/fake_dialogs.h"
#include "support/page_harness.h"
#include "support/temp_data.h"

#include "app/main_window.h"
#include "app/startup.h"
#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "database/settings.h"
#include "screens/common/data_table.h"
#include "screens/dashboard/dashboard_page.h"
#include "screens/expenses/expenses_page.h"
#include "screens/payments/bulk_payments.h"
#include "screens/payments/payments_page.h"
#include "screens/properties/properties_page.h"
#include "screens/receipts/receipts_page.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <memory>

using testing_support::execute;
using testing_support::FakeDialogs;
using testing_support::TempData;

namespace {

// init() pins the clock to this day, so dates a page fills in by itself can be compared with fixed
// text: the payments page must offer 15/06/2026, and one day later 16/06/2026.
const QDate TODAY(2026, 6, 15);

// The first test opens each key once and expects as many builds as there are entries, so a key
// listed twice would break its count: the second visit finds the page already kept.
const char* const PAGE_KEYS[] = {"dashboard", "properties", "tenants",  "contracts",
                                 "payments",  "reminders",  "reports",  "tax_year",
                                 "expenses",  "receipts",   "settings"};

// Searches the page shown at the moment of the call, so open() must come first and a widget of the
// same name on a hidden page is not found. A missing widget ends the whole run through qFatal,
// which is why callers can use the result without a null check.
template <class T> T* in_page(ui::MainWindow& window, const char* name) {
    QWidget* page = window.current_page();
    T* widget = page ? page->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!widget)
        qFatal("no widget %s on the page shown", name);
    return widget;
}

// Widgets released with deleteLater() go away only when their DeferredDelete event is delivered,
// and processEvents() alone does not deliver it here, as the tests run outside an event loop.
// Sending it first lets a check such as QVERIFY(!properties) see that the old page is really gone.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Columns count from 0 and the rows come in the order shown. The tests read column 1 of the
// properties table, where the codes stand.
QStringList column_of(ui::DataTable* table, int column) {
    QStringList cells;
    for (int row = 0; row < table->row_count(); ++row)
        cells << table->cell(row, column);
    return cells;
}

// Every text a page shows: its labels, the cells of its lists and tables, what its drop-downs
// offer (a contract chooser its labels).
QStringList shown_texts(QWidget* page) {
    // A null page gives an empty list, so shows() answers false for it and does not crash.
    QStringList texts;
    if (!page)
        return texts;
    // findChildren goes down the whole tree and takes hidden labels too, so a text on a tab that
    // is not in front is also found. What is typed in line edits is not collected.
    for (const QLabel* label : page->findChildren<QLabel*>())
        texts << label->text();
    for (const QAbstractItemView* view : page->findChildren<QAbstractItemView*>()) {
        // A view may have no model, and the test inside the row loop then skips it. Only top-level
        // rows are read.
        const QAbstractItemModel* model = view->model();
        for (int row = 0; model && row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                texts << model->index(row, column).data().toString();
    }
    for (const QComboBox* combo : page->findChildren<QComboBox*>())
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    // The cast gives null for any other page, so only the receipts page adds its contract labels
    // here.
    if (auto* receipts = qobject_cast<ui::ReceiptsPage*>(page))
        texts << receipts->contract_choices();
    return texts;
}

// A part of a text is enough: "77,70" is found in a cell that also carries a currency sign, and a
// name inside a longer line.
bool shows(QWidget* page, const QString& text) {
    for (const QString& shown : shown_texts(page))
        if (shown.contains(text))
            return true;
    return false;
}

} // namespace

// Each test opens pages through open(), changes something while another page is shown, and goes
// back. Two signs tell what happened to the first page: the pointer that comes back and
// window().pages_built(). The same pointer with the same count means the page was kept, and new
// text on it means it was read again in place. One more build, or a QPointer that became null,
// means it was built anew. The writes go straight to the database without telling the window, so
// the change has to be noticed on the return visit.
class KeptPagesTest : public QObject {
    Q_OBJECT

private:
    // Declared before the window and so destroyed after it, the same order that cleanup() follows.
    std::unique_ptr<TempData> m_data;
    // Records the boxes that were shown; two of the tests require that list to stay empty, so a
    // refresh that raises a message fails them.
    FakeDialogs m_dialogs;
    std::unique_ptr<ui::MainWindow> m_window;
    qint64 m_contract = 0;

    ui::MainWindow& window() { return *m_window; }
    // Settles before returning, so a page replaced by this visit is already deleted when the
    // caller looks at its QPointer. The pointer returned is good only as long as the page is kept;
    // tests that expect a replacement hold it in a QPointer.
    QWidget* open(const char* key) {
        window().open_page_by_key(QString::fromLatin1(key));
        settle();
        return window().current_page();
    }

private slots:
    // The order matters: the data store has to exist before settings and rows are written, and the
    // language, the clock and the rows are in place before the window is made, so the first page
    // is already built in Greek for 15/06/2026.
    void init() {
        m_data = std::make_unique<TempData>();
        m_dialogs = FakeDialogs();
        // An empty text means the store is ready. Any other text fails init() here, and QtTest
        // then does not run the test itself.
        QCOMPARE(ui::prepare_data_store(), QString());
        core::set_setting("language", "el");
        core::set_now(QDateTime(TODAY, QTime(10, 0)));
        const qint64 property = execute("INSERT INTO properties (code, property_type, address, "
                                        "status) VALUES ('Α1', 'apartment', 'Ερμού 1', 'rented')");
        const qint64 tenant = execute("INSERT INTO tenants (full_name) VALUES ('Μαρία Κ.')");
        m_contract = execute("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                             "monthly_rent) VALUES (?, ?, '01/01/2026', '31/12/2027', 500)",
                             {property, tenant});
        // The contract runs over TODAY and has this one payment, so the payments page starts with
        // a count of 1. A second payment of 500 brings it to 2 and the total to 1000.
        execute("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                "payment_method) VALUES (?, '05/06/2026', 500, '06/2026', 'cash')",
                {m_contract});
        m_window = std::make_unique<ui::MainWindow>(m_dialogs);
        m_window->resize(1366, 768);
        m_window->show();
        // The isVisible() checks and the mouse clicks need a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // The window goes first, while its data still exists, and settle() carries out the deletions
    // it left waiting; only then is the data let go. The language is set back because it outlives
    // the window, and one test leaves it in English.
    void cleanup() {
        m_window.reset();
        settle();
        m_data.reset();
        core::set_language("el");
    }

    void a_return_visit_with_nothing_changed_shows_the_same_page() {
        QVector<QWidget*> built;
        for (const char* key : PAGE_KEYS)
            built << open(key);
        const int builds = window().pages_built();
        // 11 keys must give 11 builds, so a page built twice on the way through the list already
        // shows here.
        QCOMPARE(builds, int(std::size(PAGE_KEYS)));
        for (int i = 0; i < built.size(); ++i) {
            // Two null pointers would compare equal below, so null is ruled out first; the key
            // names the page if this fails.
            QVERIFY2(built[i], PAGE_KEYS[i]);
            QCOMPARE(open(PAGE_KEYS[i]), built[i]);
            QVERIFY(built[i]->isVisible());
        }
        QCOMPARE(window().pages_built(), builds);
        QCOMPARE(m_dialogs.shown.size(), 0);
    }

    // Two pages hold unsaved text at once and each is left and visited again, with the dashboard
    // in between. Nothing is written, so nothing gives a reason to read or build them again.
    void what_was_typed_survives_a_return_visit_with_nothing_changed() {
        open("properties");
        in_page<QLineEdit>(window(), "code_edit")->setText("Β7");
        in_page<QLineEdit>(window(), "address_edit")->setText("Πατησίων 12");
        open("payments");
        in_page<QLineEdit>(window(), "amount_edit")->setText("123,45");
        open("dashboard");
        open("properties");
        QCOMPARE(in_page<QLineEdit>(window(), "code_edit")->text(), QString("Β7"));
        QCOMPARE(in_page<QLineEdit>(window(), "address_edit")->text(), QString("Πατησίων 12"));
        open("payments");
        QCOMPARE(in_page<QLineEdit>(window(), "amount_edit")->text(), QString("123,45"));
    }

    void a_write_elsewhere_refreshes_the_kept_page_in_place() {
        QWidget* properties = open("properties");
        in_page<QLineEdit>(window(), "code_edit")->setText("Β7");
        QWidget* payments = open("payments");
        QCOMPARE(in_page<QLabel>(window(), "count_value")->text(), QString("1"));
        open("dashboard");
        // Taken once all three pages exist, so a higher count later can only come from a page
        // built a second time.
        const int builds = window().pages_built();
        // Another copy of the program (or a window) writes while the pages are hidden.
        execute("INSERT INTO properties (code, property_type, address, status) "
                "VALUES ('Γ3', 'store', 'Σταδίου 3', 'available')");
        execute("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                "payment_method) VALUES (?, '05/05/2026', 500, '05/2026', 'cash')",
                {m_contract});
        QCOMPARE(open("properties"), properties);
        QVERIFY(column_of(in_page<ui::DataTable>(window(), "properties_table"), 1)
                    .contains(QString("Γ3")));
        // A new property being typed is the landlord's, not the file's: it stays.
        QCOMPARE(in_page<QLineEdit>(window(), "code_edit")->text(), QString("Β7"));
        QCOMPARE(open("payments"), payments);
        QCOMPARE(in_page<QLabel>(window(), "count_value")->text(), QString("2"));
        // Two payments of 500 make 1000. The expected text comes from format_money(), so this
        // check does not depend on how the program writes money.
        QCOMPARE(in_page<QLabel>(window(), "total_value")->text(), core::format_money(1000.0));
        // Read again in place, not built again.
        QCOMPARE(window().pages_built(), builds);
    }

    // Each row names a page, a write, a text that is missing before the write and shown after it,
    // and whether the kept widget is refreshed (true) or replaced (false). Only the dashboard is
    // expected to be replaced.
    void every_kept_page_shows_a_write_made_elsewhere_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("in_place");
        // No WHERE is needed, as init() creates a single tenant. The rows for pages that show the
        // tenant's name share this write.
        const QString renamed = "UPDATE tenants SET full_name = 'Ευτυχία Ρ.'";
        QTest::newRow("dashboard") << "dashboard" << renamed << "Ευτυχία Ρ." << false;
        QTest::newRow("properties")
            << "properties"
            << "INSERT INTO properties (code, property_type, address, status) "
               "VALUES ('Γ3', 'store', 'Σταδίου 3', 'available')"
            << "Σταδίου 3" << true;
        QTest::newRow("tenants") << "tenants" << renamed << "Ευτυχία Ρ." << true;
        QTest::newRow("contracts") << "contracts" << renamed << "Ευτυχία Ρ." << true;
        QTest::newRow("payments") << "payments" << renamed << "Ευτυχία Ρ." << true;
        QTest::newRow("reminders") << "reminders" << renamed << "Ευτυχία Ρ." << true;
        QTest::newRow("reports") << "reports" << renamed << "Ευτυχία Ρ." << true;
        QTest::newRow("tax year")
            << "tax_year"
            << "INSERT INTO owners (name) VALUES ('Σταύρος Ω.')"
            << "Σταύρος Ω." << true;
        // Property 1 is the one init() inserted into the empty table. The amount is written as
        // 77.7 and looked for as 77,70, the Greek form with two decimals.
        QTest::newRow("expenses")
            << "expenses"
            << "INSERT INTO expenses (property_id, expense_date, category, amount, notes) "
               "VALUES (1, '10/06/2026', 'repairs', 77.7, 'Βάψιμο κλιμακοστασίου')"
            << "77,70" << true;
        QTest::newRow("receipts") << "receipts" << renamed << "Ευτυχία Ρ." << true;
        QTest::newRow("settings")
            << "settings"
            << "INSERT INTO owner_bank_accounts (label, iban) "
               "VALUES ('Ταμιευτήριο', 'GR1601101250000000012300695')"
            << "Ταμιευτήριο" << true;
    }

    void every_kept_page_shows_a_write_made_elsewhere() {
        QFETCH(QString, key);
        QFETCH(QString, write);
        QFETCH(QString, shown);
        QFETCH(bool, in_place);
        // Kept in a variable because constData() points into it; a temporary would be gone before
        // the later calls use the key.
        const QByteArray page_key = key.toLatin1();
        // A QPointer, since the dashboard's row expects this page to be deleted.
        QPointer<QWidget> page = open(page_key.constData());
        QVERIFY(page);
        // The text must be missing now, or finding it after the write would prove nothing.
        QVERIFY(!shows(page, shown));
        // Any other page will do to hide the one under test; the tenants page itself gives way to
        // properties. The count is taken after this visit, so building the page in between does
        // not disturb it.
        open(page_key == "tenants" ? "properties" : "tenants");
        const int builds = window().pages_built();
        execute(write);
        QWidget* again = open(page_key.constData());
        QVERIFY(shows(again, shown));
        // In place adds 0 builds, a replaced page exactly 1. The pointers are compared only in the
        // first case, because a replaced page leaves the QPointer null.
        QCOMPARE(window().pages_built(), builds + (in_place ? 0 : 1));
        if (in_place)
            QCOMPARE(again, page.data());
        QCOMPARE(m_dialogs.shown.size(), 0);
    }

    // Unlike a new property being typed, a record opened from the table is a copy of what the file
    // held. After the code changes to Α9, a form still showing Α1 could save the old value over
    // the new one, so the refresh has to drop the selection and empty the form.
    void a_record_open_for_editing_is_let_go_when_the_file_changed() {
        open("properties");
        auto* table = in_page<ui::DataTable>(window(), "properties_table");
        testing_support::PageHarness::double_click_row(table, 0);
        auto* page = qobject_cast<ui::PropertiesPage*>(window().current_page());
        QVERIFY(page->selected_property_id());
        QCOMPARE(in_page<QLineEdit>(window(), "code_edit")->text(), QString("Α1"));
        open("tenants");
        execute("UPDATE properties SET code = 'Α9'");
        open("properties");
        // The same widget as before, so the selection was cleared by the refresh and not by a new
        // page.
        QCOMPARE(window().current_page(), page);
        QVERIFY(!page->selected_property_id());
        QCOMPARE(in_page<QLineEdit>(window(), "code_edit")->text(), QString());
        QVERIFY(column_of(in_page<ui::DataTable>(window(), "properties_table"), 1)
                    .contains(QString("Α9")));
    }

    void a_new_day_builds_the_page_again_for_that_day() {
        open("payments");
        QCOMPARE(in_page<QLineEdit>(window(), "date_edit")->text(), QString("15/06/2026"));
        open("dashboard");
        const int builds = window().pages_built();
        // Five minutes past midnight: the date has changed although less than a full day has
        // passed.
        core::set_now(QDateTime(TODAY.addDays(1), QTime(0, 5)));
        open("payments");
        QCOMPARE(in_page<QLineEdit>(window(), "date_edit")->text(), QString("16/06/2026"));
        // Only the payments page is opened after the clock moved, so exactly one build is added.
        QCOMPARE(window().pages_built(), builds + 1);
    }

    void another_currency_builds_the_expenses_page_again() {
        open("expenses");
        open("dashboard");
        core::set_setting("currency", "USD");
        QWidget* expenses = open("expenses");
        QVERIFY(qobject_cast<ui::ExpensesPage*>(expenses));
        // The currency sign is part of a label beside the field, so it shows whether the page took
        // up the new setting.
        QVERIFY(in_page<QLabel>(window(), "amount_label")->text().contains("$"));
    }

    void settings_written_elsewhere_build_the_kept_pages_again() {
        QPointer<QWidget> properties = open("properties");
        open("dashboard");
        const int builds = window().pages_built();
        // Another copy of the program saves its settings.
        core::set_setting("owner_name", "Ελένη Σ.");
        open("properties");
        // Null here means the old page was deleted, not just hidden behind a new one.
        QVERIFY(!properties);
        QCOMPARE(window().pages_built(), builds + 1);
    }

    // A phone number changes the file but nothing these two pages show, so both must come back
    // untouched. The dashboard is judged by its page pointer, the reminders also by the widget
    // inside the page, because that page stays and replaces only its content.
    void a_write_that_leaves_the_figures_keeps_the_dashboard_as_it_is() {
        QWidget* dashboard = open("dashboard");
        open("tenants");
        const int builds = window().pages_built();
        execute("UPDATE tenants SET phone = '2101234567'");
        QCOMPARE(open("dashboard"), dashboard);
        QCOMPARE(window().pages_built(), builds);
        QWidget* reminders = open("reminders");
        // Becomes null when the content is made anew, which tells a real refresh from one that was
        // skipped.
        QPointer<QWidget> content = reminders->findChild<QWidget*>("reminders_content");
        QVERIFY(content);
        open("tenants");
        execute("UPDATE tenants SET phone = '2107654321'");
        QCOMPARE(open("reminders"), reminders);
        QCOMPARE(reminders->findChild<QWidget*>("reminders_content"), content.data());
        // Other figures make its content anew.
        open("tenants");
        // The name is shown on the page, so this write does count: the page stays the same, the
        // old content is deleted and the new one carries the new name.
        execute("UPDATE tenants SET full_name = 'Ευτυχία Ρ.'");
        QCOMPARE(open("reminders"), reminders);
        QVERIFY(!content);
        QVERIFY(shows(reminders, "Ευτυχία Ρ."));
    }

    void saved_settings_build_the_other_pages_again() {
        QPointer<QWidget> properties = open("properties");
        open("settings");
        const int builds = window().pages_built();
        window().apply_runtime_settings(); // as the settings page's save does
        // Read after the settings were applied, so it is the settings page that must still be
        // there at the end.
        QWidget* settings = window().current_page();
        open("properties");
        QVERIFY(!properties);
        QCOMPARE(window().pages_built(), builds + 1);
        // The settings page itself stays as the landlord left it.
        QCOMPARE(open("settings"), settings);
    }

    // A new language reaches every page, the settings page too, so the window is expected to go to
    // a dashboard built in it. The other pages follow when they are next opened.
    void a_new_language_builds_every_page_in_it() {
        QPointer<QWidget> properties = open("properties");
        open("settings");
        core::set_setting("language", "en");
        window().apply_runtime_settings();
        // The language change does not go through open(), so the deletions have to be carried out
        // here before the old page is checked.
        settle();
        QVERIFY(qobject_cast<ui::DashboardPage*>(window().current_page()));
        QVERIFY(!properties);
        // Counted after the new dashboard was built, which leaves one build for the properties
        // page.
        const int builds = window().pages_built();
        QVERIFY(qobject_cast<ui::PropertiesPage*>(open("properties")));
        QCOMPARE(window().active_menu(), QString("Properties"));
        QCOMPARE(window().pages_built(), builds + 1);
    }

    // Buttons on the dashboard must lead to the pages already kept, not to second copies, and the
    // marked menu row has to follow.
    void pages_opened_from_the_dashboard_show_the_kept_page() {
        QWidget* payments = open("payments");
        QWidget* properties = open("properties");
        open("dashboard");
        QTest::mouseClick(in_page<QPushButton>(window(), "record_payment_button"), Qt::LeftButton);
        settle();
        QCOMPARE(window().current_page(), payments);
        QVERIFY(payments->isVisible());
        QCOMPARE(window().active_menu(), QString("Πληρωμές"));
        QWidget* contracts = open("contracts");
        // The dashboard card by its object name, the kept page its button must show, and the menu
        // row expected in Greek.
        const struct {
            const char* action;
            QWidget* page;
            const char* row;
        } actions[] = {{"properties_action", properties, "Ακίνητα"},
                       {"contracts_action", contracts, "Συμφωνητικά"}};
        for (const auto& action : actions) {
            open("dashboard");
            auto* card = in_page<QWidget>(window(), action.action);
            // The button is found by its type inside the card, so a card is expected to hold one
            // to press.
            auto* button = card->findChild<QPushButton*>();
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
            settle();
            QCOMPARE(window().current_page(), action.page);
            QVERIFY(action.page->isVisible());
            QCOMPARE(window().active_menu(), QString(action.row));
        }
    }

    void the_dashboard_refreshed_by_its_button_is_the_one_shown_again() {
        open("dashboard");
        QTest::mouseClick(in_page<QPushButton>(window(), "refresh_button"), Qt::LeftButton);
        settle();
        // Read after the click, as the refresh may put another page in the old one's place.
        // Whichever is shown now is the one a later visit must find.
        QWidget* refreshed = window().current_page();
        QVERIFY(qobject_cast<ui::DashboardPage*>(refreshed));
        open("tenants");
        QCOMPARE(open("dashboard"), refreshed);
        QVERIFY(refreshed->isVisible());
    }

    void the_bulk_window_closes_when_another_page_is_shown() {
        open("payments");
        auto* bulk = in_page<QPushButton>(window(), "bulk_button");
        QVERIFY(bulk->isEnabled());
        QTest::mouseClick(bulk, Qt::LeftButton);
        settle();
        // Looked up by type below the main window once the click has opened it. The QPointer keeps
        // the last check valid whether the window is only hidden or also deleted by then.
        QPointer<ui::BulkPaymentsDialog> dialog = window().findChild<ui::BulkPaymentsDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        open("dashboard");
        QVERIFY(!dialog || !dialog->isVisible());
    }
};

QTEST_MAIN(KeptPagesTest)
#include "test_kept_pages.moc"
