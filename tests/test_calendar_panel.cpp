// The year calendar and the bulk-entry window on their own, with scripted dialogs.
#include "support/page_harness.h"

#include "app/theme.h"
#include "base/clock.h"
#include "base/i18n.h"
#include "database/db.h"
#include "screens/common/code_combo.h"
#include "screens/common/data_table.h"
#include "screens/payments/bulk_payments.h"
#include "screens/payments/payment_calendar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using testing_support::execute;
using testing_support::PageHarness;
using testing_support::scalar;

namespace {

// Stores a contract and returns its row id. Both parent rows use fixed ids with INSERT OR IGNORE,
// so a test can add several contracts that share one property and one tenant. Dates go in as raw
// dd/MM/yyyy text without a check, which is how the tests plant damaged ones, and an empty end
// means the contract is open-ended. With the defaults a month comes to 500 * 1.036 = 518.00, the
// amount most tests expect.
qint64 add_contract(const QString& start, const QString& end, double rent = 500.0,
                    const QString& increase = "none", double increase_value = 0.0) {
    execute("INSERT OR IGNORE INTO properties (id, code, property_type, address) "
            "VALUES (1, 'A1', 'apartment', 'Ερμού 5')");
    execute("INSERT OR IGNORE INTO tenants (id, full_name) VALUES (1, 'Μαρία Παπά')");
    return execute("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                   "monthly_rent, increase_type, increase_value, digital_duty_enabled, "
                   "digital_duty_rate) VALUES (1, 1, ?, ?, ?, ?, ?, 1, 3.6)",
                   {start, end, rent, increase, increase_value});
}

// Inserts a payment straight into the table, past the panel, so neither m_changes nor a drawn cell
// reacts to it. Insert before open_with when the grid has to show it. The payment date is the same
// for each month, so only payment_month ties a payment to a cell. The empty default method is what
// the month window shows as a dash.
qint64 pay(qint64 contract, const QString& month, double amount, const QString& method = "") {
    return execute("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                   "payment_method) VALUES (?, '01/01/2026', ?, ?, ?)",
                   {contract, amount, month, method});
}

// Builds the choice text from the same property and tenant that add_contract stores. The tests
// select by this exact text, and the number after # is what leads back to the contract id.
QString label(qint64 id) {
    return QString("#%1 | A1 - Ερμού 5 | Μαρία Παπά").arg(id);
}

qint64 payment_count() {
    return scalar("SELECT COUNT(*) FROM payments").toLongLong();
}

// Index 0 is January. The click goes through the cell's own mouse handling, so an inert cell
// swallows it; calling on_square_click directly skips that stage.
void click_cell(ui::PaymentCalendar* calendar, int index) {
    QTest::mouseClick(calendar->cell(index), Qt::LeftButton);
}

// Looks the button up by object name, which does not change with the language as its caption does.
// A wrong name aborts the whole run through qFatal, because simulating a click on a null widget
// would say nothing useful about the cause.
void click(QWidget* window, const char* name) {
    auto* button = window->findChild<QPushButton*>(name);
    if (!button)
        qFatal("no button %s", name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Pins the application clock, so that past, current and future months, and which contracts are
// running, do not depend on the day the tests are run.
void fix_today(const QDate& date) {
    core::set_now(QDateTime(date, QTime(10, 0)));
}

} // namespace

// Each test first writes its contracts and payments to the database, then opens the calendar or
// the bulk window on them, queues answers for the questions it will cause, and clicks. It then
// compares three things: the dialogs recorded by the harness, the rows in payments, and the number
// of change notifications in m_changes.
class CalendarPanelTest : public QObject {
    Q_OBJECT

private:
    // Built anew for each test. It holds the scripted dialogs and the area widget that parents the
    // calendar and the bulk windows.
    std::unique_ptr<PageHarness> m_harness;
    // Owned by the harness area through Qt parenting, not by this class. It is valid only from
    // open_calendar until the harness is reset or the test deletes it.
    ui::PaymentCalendar* m_calendar = nullptr;
    // Counts the payments_changed calls of the calendar and the matching callback of the bulk
    // window together.
    int m_changes = 0;

    // The callback is attached before the choices are set, so no notification can be missed.
    // Showing the panel and running the event loop once lets the layout settle, so that the
    // simulated clicks land on cells with a real size and position.
    ui::PaymentCalendar* open_calendar(const QVector<core::ContractChoice>& contracts) {
        m_calendar = new ui::PaymentCalendar(m_harness->dialogs, &m_harness->area);
        m_calendar->payments_changed = [this] { ++m_changes; };
        m_calendar->set_contract_choices(contracts);
        m_calendar->resize(1050, 520);
        m_calendar->show();
        QCoreApplication::processEvents();
        return m_calendar;
    }
    // Selecting the contract is what draws its months, and with a damaged date it also raises the
    // warning. Whatever the first drawing has to show must therefore be in the database before
    // this call.
    ui::PaymentCalendar* open_with(qint64 contract) {
        open_calendar({{contract, label(contract)}});
        m_calendar->select_contract(label(contract));
        return m_calendar;
    }
    // Checks how a cell looks and whether it can be clicked, including the cursor that tells the
    // user so. A failing QCOMPARE returns from this helper only: the test is marked as failed but
    // goes on with its next line, and the reported line is the one in here, not the caller's.
    void expect_cell(int index, const char* background, const char* color, const QString& amount,
                     bool clickable) {
        ui::MonthCell* cell = m_calendar->cell(index);
        QCOMPARE(cell->background(), QColor(background));
        QCOMPARE(cell->text_color(), QColor(color));
        QCOMPARE(cell->amount_text(), amount);
        QCOMPARE(cell->clickable(), clickable);
        QCOMPARE(cell->cursor().shape(), clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // Destroys at once the objects waiting in deleteLater. Without it a closed window could
    // outlive the check that its QPointer has become null.
    void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Opens the bulk window through the same function the application calls, with a loader that
    // hands out the given contracts and counts how often it is asked. It must be asked exactly
    // once while the window opens.
    ui::BulkPaymentsDialog* open_bulk(const QVector<core::ContractChoice>& contracts) {
        int loads = 0;
        ui::BulkPaymentsDialog* window = ui::open_bulk_payment_dialog(
            &m_harness->area, m_harness->dialogs,
            [&] {
                ++loads;
                return contracts;
            },
            [this] { ++m_changes; });
        // QCOMPARE contains a bare return, which does not compile in a function that returns a
        // pointer. The lambda returns void and so gives it a place to return from.
        [&] { QCOMPARE(loads, 1); }();
        return window;
    }

private slots:
    // Runs once for the whole class, before the first init and so before the first widget of these
    // tests exists.
    void initTestCase() { core::install_widget_hooks(); }

    // Runs before each test. Today becomes 15 June 2026, so cell 5 is the current month, cells 0
    // to 4 are past and cells 6 to 11 are future whenever the calendar shows 2026.
    void init() {
        m_harness = std::make_unique<PageHarness>();
        m_changes = 0;
        fix_today(QDate(2026, 6, 15));
    }

    void cleanup() {
        // QtTest calls cleanup after a failed test too, so a test that switched to English cannot
        // leave that language to the next one, which expects Greek texts.
        core::set_language("el");
        m_harness.reset();
    }

    void withoutAContractEveryMonthIsGreyAndInert() {
        open_calendar({});
        QCOMPARE(m_calendar->selected_year(), 2026);
        QCOMPARE(m_calendar->findChild<QLabel*>("cal_year")->text(), QString("2026"));
        for (int i = 0; i < 12; ++i)
            expect_cell(i, "#e5e7eb", "#64748b", "—", false);
        // The mouse click on a grey cell must open no dialog at all. The direct call that follows
        // gets past the cell and reaches the panel's own check, which answers with a warning.
        click_cell(m_calendar, 4);
        QVERIFY(m_harness->dialogs.shown.isEmpty());
        m_calendar->on_square_click(4);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Καταχώρηση Πληρωμής"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Επίλεξε πρώτα συμφωνητικό."));
        QCOMPARE(m_calendar->cell(4)->month_label(), QString("Μάι"));
    }

    // Expected amount is 518.00 for each month the contract touches. A month counts as paid when
    // its payments reach that amount to within a cent: 300.10 + 217.89 = 517.99 passes, 517.98
    // stays partial. The months of the start (15 March) and the end (14 October) count as whole
    // months, without any proration. The cell shows the expected amount, not the paid one, so
    // August still reads 518,00 with 600 paid.
    void fiveStatesInOneYear() {
        const qint64 contract = add_contract("15/03/2026", "14/10/2026");
        pay(contract, "03/2026", 300.10);
        pay(contract, "03/2026", 217.89); // 517.99: within a cent
        pay(contract, "04/2026", 517.98);
        pay(contract, "08/2026", 600.0);
        open_with(contract);
        const QString due = "518,00 €";
        expect_cell(0, "#e5e7eb", "#64748b", "—", false); // before the start
        expect_cell(1, "#e5e7eb", "#64748b", "—", false);
        expect_cell(2, "#059669", "#ffffff", due, true);   // paid
        expect_cell(3, "#f59e0b", "#ffffff", due, true);   // partial
        expect_cell(4, "#fecaca", "#334155", due, true);   // unpaid, past
        expect_cell(5, "#fecaca", "#334155", due, true);   // unpaid, current month
        expect_cell(6, "#dbeafe", "#334155", due, true);   // future
        expect_cell(7, "#059669", "#ffffff", due, true);   // overpaid counts as paid
        expect_cell(9, "#dbeafe", "#334155", due, true);   // the end date's month
        expect_cell(10, "#e5e7eb", "#64748b", "—", false); // after the end
        expect_cell(11, "#e5e7eb", "#64748b", "—", false);
    }

    // With a rent of 0 the expected amount is 0, and a plain comparison of paid against expected
    // would turn each month green. February, with a payment of 0.00, must stay unpaid, and March,
    // with 5.00, is only partial.
    void zeroExpectedMonthIsNeverPaid() {
        const qint64 contract = add_contract("01/01/2026", "", 0.0);
        pay(contract, "02/2026", 0.0);
        pay(contract, "03/2026", 5.0);
        open_with(contract);
        expect_cell(1, "#fecaca", "#334155", "0,00 €", true);
        expect_cell(2, "#f59e0b", "#ffffff", "0,00 €", true);
        expect_cell(8, "#dbeafe", "#334155", "0,00 €", true);
    }

    void oneClickRecordsTheMonthThenOpensItsWindow() {
        const qint64 contract = add_contract("15/03/2026", "14/03/2027");
        open_with(contract);
        m_calendar->method_combo()->set_current_value("standing_order");
        // The answer has to be queued before the click, because the question is asked and answered
        // while the click is still being handled.
        m_harness->dialogs.answers.enqueue(true);
        click_cell(m_calendar, 5);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("question"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Ιουν 2026"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Καταχώρηση πληρωμής 518,00 € για Ιουν 2026;"));
        QCOMPARE(payment_count(), 1);
        // The payment is dated on the 5th of the clicked month, not today. In SQLite joining with
        // NULL gives NULL, so this one string also proves that the reference number and the notes
        // are stored as empty text and not as NULL.
        QCOMPARE(scalar("SELECT payment_date || '|' || amount || '|' || payment_month || '|' || "
                        "payment_method || '|' || reference_number || '|' || notes "
                        "FROM payments")
                     .toString(),
                 QString("05/06/2026|518.0|06/2026|standing_order||"));
        QCOMPARE(m_changes, 1);
        // The cell turns green without a call to refresh_grid from the test: recording a payment
        // redraws the grid by itself.
        expect_cell(5, "#059669", "#ffffff", "518,00 €", true);

        // Forgets the first question, so that the empty list below speaks for the second click
        // alone. A month that already has a payment asks nothing and opens its window instead.
        m_harness->dialogs.clear();
        click_cell(m_calendar, 5);
        QVERIFY(m_harness->dialogs.shown.isEmpty());
        QCOMPARE(payment_count(), 1);
        ui::MonthDetailDialog* window = m_calendar->month_window();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(!window->isModal());
        // The window hangs on the page area rather than on the calendar, and it is not modal, so
        // the page stays usable while it is open.
        QCOMPARE(window->parentWidget(), &m_harness->area);
        QCOMPARE(window->size(), QSize(460, 360));
        QCOMPARE(window->windowTitle(), QString("Ιουν 2026"));
        QCOMPARE(window->row_count(), 1);
        QCOMPARE(window->findChild<QLabel*>("month_row_text")->text(),
                 QString("518,00 €   —   05/06/2026   (Πάγια εντολή)"));
    }

    // The question must come before anything is written, so a refusal leaves no row and sends no
    // notification.
    void answeringNoRecordsNothing() {
        const qint64 contract = add_contract("15/03/2026", "14/03/2027");
        open_with(contract);
        m_harness->dialogs.answers.enqueue(false);
        click_cell(m_calendar, 4);
        QCOMPARE(payment_count(), 0);
        QCOMPARE(m_changes, 0);
    }

    void monthWindowShowsTheBalanceOnlyBeyondACent_data() {
        QTest::addColumn<double>("second");
        QTest::addColumn<QString>("summary");
        // 300.10 + 217.89 = 517.99 is 0.01 short of 518.00, within the tolerance, so the balance
        // part is left out. One cent less paid, 517.98, leaves 0.02 and the balance appears. This
        // is the same one-cent limit that decides the colour of a cell.
        QTest::newRow("a cent short")
            << 217.89 << "Αναμενόμενο: 518,00 €   •   Πληρωμένο: 517,99 €";
        QTest::newRow("two cents short")
            << 217.88 << "Αναμενόμενο: 518,00 €   •   Πληρωμένο: 517,98 €   •   Υπόλοιπο: 0,02 €";
    }

    // The first payment is always 300.10 in cash, and the data row supplies the second. The second
    // one has no method, so its line must end in a dash instead of empty brackets.
    void monthWindowShowsTheBalanceOnlyBeyondACent() {
        QFETCH(double, second);
        QFETCH(QString, summary);
        const qint64 contract = add_contract("15/03/2026", "14/03/2027");
        pay(contract, "04/2026", 300.10, "cash");
        pay(contract, "04/2026", second);
        open_with(contract);
        click_cell(m_calendar, 3);
        ui::MonthDetailDialog* window = m_calendar->month_window();
        QVERIFY(window);
        QCOMPARE(window->summary_text(), summary);
        QCOMPARE(window->row_count(), 2);
        const QList<QLabel*> rows = window->findChildren<QLabel*>("month_row_text");
        QCOMPARE(rows.at(0)->text(), QString("300,10 €   —   01/01/2026   (Μετρητά)"));
        QVERIFY(rows.at(1)->text().endsWith("(—)"));
    }

    void deletingFromTheMonthWindowClosesItAndRefreshes() {
        const qint64 contract = add_contract("15/03/2026", "14/03/2027");
        const qint64 first = pay(contract, "03/2026", 300.0);
        pay(contract, "03/2026", 218.0);
        open_with(contract);
        expect_cell(2, "#059669", "#ffffff", "518,00 €", true);
        click_cell(m_calendar, 2);
        // A QPointer, because deleting a payment closes the window and schedules its destruction;
        // a plain pointer would be left dangling for the checks further down.
        QPointer<ui::MonthDetailDialog> window = m_calendar->month_window();
        QVERIFY(window);
        m_harness->dialogs.answers.enqueue(true);
        QPushButton* remove = window->findChildren<QPushButton*>("month_delete_button").at(0);
        // Each delete button carries the id of its payment as a property. This makes sure that the
        // button of the first row belongs to the first payment, since a mix-up would delete the
        // wrong one.
        QCOMPARE(remove->property("payment_id").toLongLong(), first);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(m_harness->dialogs.last()->title, QString("Διαγραφή πληρωμής"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Θέλεις να διαγράψεις αυτή την πληρωμή;\n\n"
                         "Θα μπει στον Κάδο, από όπου μπορεί να επανέλθει (Ρυθμίσεις → Κάδος)."));
        QCOMPARE(scalar("SELECT COUNT(*) FROM payments WHERE id = ?", {first}).toInt(), 0);
        QCOMPARE(payment_count(), 1);
        // At this point the window may be hidden and waiting for deleteLater, or gone already;
        // both are accepted. After flush it has to be gone.
        QVERIFY(!window || !window->isVisible());
        // 218.00 of 518.00 is left, so March falls back from paid to partial.
        expect_cell(2, "#f59e0b", "#ffffff", "518,00 €", true);
        QCOMPARE(m_changes, 1);
        flush();
        QVERIFY(!window);
    }

    // The window shows a list that is out of date by the time its button is pressed. The panel has
    // to notice that nothing was deleted, say so, close the window, and still redraw and notify,
    // because the data did change behind it. March then shows the 218.00 that remain as a partial
    // payment.
    void deletingAPaymentAlreadyGoneWarnsAndRedraws() {
        const qint64 contract = add_contract("15/03/2026", "14/03/2027");
        const qint64 first = pay(contract, "03/2026", 300.0);
        pay(contract, "03/2026", 218.0);
        open_with(contract);
        click_cell(m_calendar, 2);
        QPointer<ui::MonthDetailDialog> window = m_calendar->month_window();
        QVERIFY(window);
        execute("DELETE FROM payments WHERE id = ?", {first}); // another window was quicker
        m_harness->dialogs.answers.enqueue(true);
        QTest::mouseClick(window->findChildren<QPushButton*>("month_delete_button").at(0),
                          Qt::LeftButton);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Δεν βρέθηκε"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Η πληρωμή δεν υπάρχει πλέον."));
        QVERIFY(!window || !window->isVisible());
        expect_cell(2, "#f59e0b", "#ffffff", "518,00 €", true);
        QCOMPARE(m_changes, 1);
        QCOMPARE(payment_count(), 1);
    }

    void failedDeleteKeepsTheWindowOpen() {
        const qint64 contract = add_contract("15/03/2026", "14/03/2027");
        pay(contract, "03/2026", 518.0);
        // The trigger makes SQLite reject each delete with a known text, so the test can recognise
        // that very text in the error dialog.
        execute("CREATE TRIGGER keep BEFORE DELETE ON payments "
                "BEGIN SELECT RAISE(ABORT, 'kept by a test'); END");
        open_with(contract);
        click_cell(m_calendar, 2);
        ui::MonthDetailDialog* window = m_calendar->month_window();
        m_harness->dialogs.answers.enqueue(true);
        QTest::mouseClick(window->findChild<QPushButton*>("month_delete_button"), Qt::LeftButton);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Σφάλμα βάσης"));
        QVERIFY(m_harness->dialogs.last_text().contains("kept by a test"));
        // After a database error nothing has changed, so the window stays open for another try and
        // m_changes stays at 0.
        QVERIFY(window->isVisible());
        QCOMPARE(payment_count(), 1);
        QCOMPARE(m_changes, 0);
    }

    // The first contract covers March 2026 to March 2027, the second runs from 2020 without an
    // end. Going forward to 2027 therefore leaves January to March clickable, and going back to
    // 2025 leaves nothing.
    void yearArrowsAndANewContractChoice() {
        const qint64 first = add_contract("15/03/2026", "14/03/2027");
        const qint64 second = add_contract("01/01/2020", "");
        open_calendar({{second, label(second)}, {first, label(first)}});
        m_calendar->select_contract(label(first));
        QTest::mouseClick(m_calendar->findChild<QPushButton*>("cal_next"), Qt::LeftButton);
        QCOMPARE(m_calendar->selected_year(), 2027);
        QCOMPARE(m_calendar->findChild<QLabel*>("cal_year")->text(), QString("2027"));
        for (int i = 0; i < 12; ++i)
            QCOMPARE(m_calendar->cell(i)->clickable(), i < 3);
        QTest::mouseClick(m_calendar->findChild<QPushButton*>("cal_prev"), Qt::LeftButton);
        QTest::mouseClick(m_calendar->findChild<QPushButton*>("cal_prev"), Qt::LeftButton);
        QCOMPARE(m_calendar->selected_year(), 2025);
        for (int i = 0; i < 12; ++i)
            QVERIFY(!m_calendar->cell(i)->clickable());
        m_calendar->select_contract(label(second));
        // Choosing another contract brings the calendar back from 2025 to the current year. An
        // open-ended contract has all twelve months clickable, future ones included.
        QCOMPARE(m_calendar->selected_year(), 2026);
        QCOMPARE(m_calendar->get_selected_contract_id(), std::optional<qint64>(second));
        for (int i = 0; i < 12; ++i)
            QVERIFY(m_calendar->cell(i)->clickable());
    }

    // Both ends of the term are inclusive: a contract that starts today is listed, one that ended
    // yesterday or starts tomorrow is not. Nothing is preselected even when a single contract is
    // left, so the user has to choose it.
    void listsOnlyContractsRunningToday() {
        const qint64 ended = add_contract("01/01/2020", "14/06/2026"); // ended yesterday
        const qint64 today = add_contract("15/06/2026", "");
        const qint64 later = add_contract("16/06/2026", "");
        open_calendar({{later, label(later)}, {today, label(today)}, {ended, label(ended)}});
        QCOMPARE(m_calendar->get_active_contract_choices(), QStringList{label(today)});
        QCOMPARE(m_calendar->contract_combo()->count(), 1);
        QCOMPARE(m_calendar->contract_combo()->currentIndex(), -1);
        QCOMPARE(m_calendar->method_combo()->current_value(), QString("bank_deposit"));
        QCOMPARE(m_calendar->method_combo()->currentText(), QString("Τραπεζική κατάθεση"));
    }

    // The button names what a click will do, not the present state: it offers to hide while the
    // body is shown, and to show while it is hidden.
    void toggleHidesAndShowsTheBody() {
        open_calendar({});
        auto* toggle = m_calendar->findChild<QPushButton*>("calendar_toggle");
        QCOMPARE(toggle->text(), QString("▲  Απόκρυψη"));
        QVERIFY(m_calendar->body_shown());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!m_calendar->body_shown());
        QCOMPARE(toggle->text(), QString("▼  Εμφάνιση"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(m_calendar->body_shown());
        QCOMPARE(toggle->text(), QString("▲  Απόκρυψη"));
    }

    // A contract whose stored date is damaged text: one warning for each choice of it, naming
    // the contract and the date; every month not computable; later redraws say nothing.
    void unreadableContractDateWarnsOncePerChoice_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        // The word for start or end as it appears inside the Greek sentence; the column after it
        // holds the stored text, which the warning must quote unchanged.
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("shown");
        QTest::newRow("start") << "15/03/202"
                               << ""
                               << "έναρξης"
                               << "15/03/202";
        // Sorts after today, so the contract counts as running, but no 31 November exists.
        QTest::newRow("end") << "01/01/2026"
                             << "31/11/2026"
                             << "λήξης"
                             << "31/11/2026";
    }

    void unreadableContractDateWarnsOncePerChoice() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, which);
        QFETCH(QString, shown);
        // The sound contract is there to switch to and back from, which is what makes a second
        // choice of the damaged one possible.
        const qint64 good = add_contract("01/01/2026", "");
        const qint64 damaged = add_contract(start, end);
        open_calendar({{damaged, label(damaged)}, {good, label(good)}});
        m_calendar->select_contract(label(damaged));
        QCOMPARE(m_harness->dialogs.shown.size(), 1);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Μη έγκυρη ημερομηνία συμφωνητικού"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Η ημερομηνία %1 «%2» του συμφωνητικού %3 δεν είναι έγκυρη ημερομηνία. "
                         "Διόρθωσέ την στη σελίδα Συμφωνητικά· μέχρι τότε οι μήνες του δεν "
                         "μπορούν να υπολογιστούν.")
                     .arg(which, shown, label(damaged)));
        for (int i = 0; i < 12; ++i)
            expect_cell(i, "#e5e7eb", "#64748b", "Δεν υπολογίζεται", false);

        // A save elsewhere on the page, the year arrows: nothing more is said.
        m_calendar->refresh_grid();
        QTest::mouseClick(m_calendar->findChild<QPushButton*>("cal_next"), Qt::LeftButton);
        QTest::mouseClick(m_calendar->findChild<QPushButton*>("cal_prev"), Qt::LeftButton);
        // One step forward and one back have returned to 2026. May would normally ask to record a
        // payment here; with an uncomputable amount the cell is inert, so no dialog opens and no
        // row is written.
        click_cell(m_calendar, 4);
        QCOMPARE(m_harness->dialogs.shown.size(), 1);
        QCOMPARE(payment_count(), 0);

        // Another contract draws as usual; choosing the damaged one again warns again.
        m_calendar->select_contract(label(good));
        // The list of dialogs is not cleared in this test, so its size is a running total: still 1
        // after the sound contract, 2 after the damaged one is chosen again.
        QCOMPARE(m_harness->dialogs.shown.size(), 1);
        expect_cell(4, "#fecaca", "#334155", "518,00 €", true);
        m_calendar->select_contract(label(damaged));
        QCOMPARE(m_harness->dialogs.shown.size(), 2);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
    }

    void unreadableContractDateInEnglish() {
        core::set_language("en");
        const qint64 damaged = add_contract("15/03/202", "");
        open_with(damaged);
        QCOMPARE(m_harness->dialogs.last()->title, QString("Invalid contract date"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("The start date “15/03/202” of contract %1 is not a valid date. Correct "
                         "it on the Contracts page; until then its months cannot be computed.")
                     .arg(label(damaged)));
        QCOMPARE(m_calendar->cell(0)->amount_text(), QString("Not computable"));
    }

    // Amounts keep the decimal comma and the trailing euro sign in English too; only the words and
    // the month names change.
    void englishTextsOfThePanelAndQuestion() {
        core::set_language("en");
        const qint64 contract = add_contract("15/03/2026", "14/03/2027");
        open_with(contract);
        QCOMPARE(m_calendar->findChild<QLabel*>("calendar_title")->text(),
                 QString("Record Payment via Calendar"));
        QCOMPARE(m_calendar->cell(5)->month_label(), QString("Jun"));
        QCOMPARE(m_calendar->method_combo()->currentText(), QString("Bank deposit"));
        m_harness->dialogs.answers.enqueue(false);
        click_cell(m_calendar, 5);
        QCOMPARE(m_harness->dialogs.last()->title, QString("Jun 2026"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Record a payment of 518,00 € for Jun 2026?"));
        // Inserted after the grid was drawn and without a refresh. The click still opens the month
        // window instead of asking to record, so the panel looks at the stored payments at the
        // time of the click and not at the colour on the screen. Balance: 518.00 - 100.00 =
        // 418.00.
        pay(contract, "05/2026", 100.0);
        click_cell(m_calendar, 4);
        QCOMPARE(m_calendar->month_window()->summary_text(),
                 QString("Expected: 518,00 €   •   Paid: 100,00 €   •   Balance: 418,00 €"));
    }

    // Bulk entry -------------------------------------------------------------------------

    void bulkChoosingAContractFillsFromItsStartMonth() {
        const qint64 contract = add_contract("15/03/2025", "");
        ui::BulkPaymentsDialog* window = open_bulk({{contract, label(contract)}});
        QVERIFY(!window->isModal());
        QCOMPARE(window->size(), QSize(680, 640));
        QCOMPARE(window->minimumSize(), QSize(680, 560));
        QCOMPARE(window->windowTitle(), QString("Μαζική Καταχώρηση Πληρωμών"));
        QCOMPARE(window->contract_combo()->currentIndex(), -1);
        QCOMPARE(window->from_edit()->text(), QString());
        QCOMPARE(window->to_edit()->text(), QString("06/2026"));
        QCOMPARE(window->method_combo()->current_value(), QString("bank_deposit"));
        window->contract_combo()->setCurrentIndex(0);
        QCOMPARE(window->from_edit()->text(), QString("03/2025"));
        QCOMPARE(window->to_edit()->text(), QString("06/2026"));
    }

    void bulkRefusesAContractWhoseDateCannotBeRead() {
        const qint64 good = add_contract("15/03/2025", "");
        const qint64 damaged = add_contract("31/04/2026", "");
        ui::BulkPaymentsDialog* window =
            open_bulk({{damaged, label(damaged)}, {good, label(good)}});
        // The sound contract comes second in the list and is chosen first, so that its start month
        // is in the field when the damaged one follows.
        window->contract_combo()->setCurrentIndex(1);
        QCOMPARE(window->from_edit()->text(), QString("03/2025"));
        QVERIFY(m_harness->dialogs.shown.isEmpty());

        // The other contract's start month does not stay as if it were this one's.
        window->contract_combo()->setCurrentIndex(0);
        QCOMPARE(window->from_edit()->text(), QString());
        QCOMPARE(m_harness->dialogs.shown.size(), 1);
        const QString warning =
            QString("Η ημερομηνία έναρξης «31/04/2026» του συμφωνητικού %1 δεν είναι έγκυρη "
                    "ημερομηνία. Διόρθωσέ την στη σελίδα Συμφωνητικά· μέχρι τότε οι μήνες του "
                    "δεν μπορούν να υπολογιστούν.")
                .arg(label(damaged));
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Μη έγκυρη ημερομηνία συμφωνητικού"));
        QCOMPARE(m_harness->dialogs.last_text(), warning);

        // A valid range typed by hand leaves the unreadable contract date as the only ground for
        // refusal.
        window->from_edit()->setText("01/2026");
        window->to_edit()->setText("03/2026");
        for (const char* button : {"bulk_preview_button", "bulk_commit_button"}) {
            m_harness->dialogs.clear();
            // If a confirmation were asked by mistake, this answer would accept it and rows would
            // appear. Together with exactly one recorded dialog it shows that the check comes
            // before the question, for the preview as well as for the commit.
            m_harness->dialogs.answers.enqueue(true);
            click(window, button);
            QCOMPARE(m_harness->dialogs.shown.size(), 1);
            QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
            QCOMPARE(m_harness->dialogs.last_text(), warning);
        }
        QCOMPARE(window->preview()->row_count(), 0);
        QCOMPARE(payment_count(), 0);
        QCOMPARE(m_changes, 0);
        QVERIFY(window->isVisible());
    }

    // The 3 percent increase takes effect one year after the start, in March 2026, and applies to
    // that whole month although the contract began on the 15th. Before it a month costs 500 *
    // 1.036 = 518.00, from then on 500 * 1.03 * 1.036 = 533.54.
    void bulkRecordsTwelveMonthsAcrossAnIncrease() {
        const qint64 contract = add_contract("15/03/2025", "", 500.0, "percentage", 3.0);
        ui::BulkPaymentsDialog* window = open_bulk({{contract, label(contract)}});
        window->contract_combo()->setCurrentIndex(0);
        window->from_edit()->setText("09/2025");
        // The blanks around the month must be ignored. Both ends are included, so 09/2025 to
        // 08/2026 makes 12 months, and the two months after today are accepted as well.
        window->to_edit()->setText(" 08/2026 ");
        window->method_combo()->set_current_value("cash");
        m_harness->dialogs.answers.enqueue(true);
        click(window, "bulk_commit_button");
        QCOMPARE(m_harness->dialogs.shown.at(0).title, QString("Επιβεβαίωση"));
        QCOMPARE(m_harness->dialogs.shown.at(0).text,
                 QString("Θα δημιουργηθούν 12 πληρωμές (μία ανά μήνα). Συνέχεια;"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Επιτυχία"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Καταχωρήθηκαν 12 πληρωμές."));
        QCOMPARE(payment_count(), 12);
        // Counts only rows that carry the bulk note, the chosen method and a date on the 5th of
        // their own month. From its fourth character on, a dd/MM/yyyy date reads MM/yyyy, which
        // has to equal payment_month.
        QCOMPARE(scalar("SELECT COUNT(*) FROM payments WHERE notes = ? AND payment_method = "
                        "'cash' AND substr(payment_date, 1, 3) = '05/' AND "
                        "substr(payment_date, 4) = payment_month",
                        {"Μαζική καταχώρηση παλαιότερων μηνών"})
                     .toInt(),
                 12);
        QCOMPARE(scalar("SELECT amount FROM payments WHERE payment_month = '02/2026'").toDouble(),
                 518.0);
        QCOMPARE(scalar("SELECT amount FROM payments WHERE payment_month = '03/2026'").toDouble(),
                 533.54);
        // One notification for the whole batch, not one for each of the twelve rows.
        QCOMPARE(m_changes, 1);
        QVERIFY(!window->isVisible());
    }

    void bulkPreviewColoursAndSkipsPaidMonths() {
        const qint64 contract = add_contract("15/03/2025", "");
        pay(contract, "12/2025", 50.0); // partial still counts as recorded
        ui::BulkPaymentsDialog* window = open_bulk({{contract, label(contract)}});
        window->contract_combo()->setCurrentIndex(0);
        // The range crosses a year end, so the months have to follow the calendar: 12/2025 is
        // followed by 01/2026.
        window->from_edit()->setText("11/2025");
        window->to_edit()->setText("02/2026");
        click(window, "bulk_preview_button");
        ui::DataTable* preview = window->preview();
        QCOMPARE(preview->row_count(), 4);
        const QStringList months{"11/2025", "12/2025", "01/2026", "02/2026"};
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(preview->cell(row, 0), months[row]);
            QCOMPARE(preview->cell(row, 1), QString("518,00 €"));
            // Only December has a payment. Its 50.00 are far below 518.00, yet bulk entry goes by
            // whether a payment exists, not by whether the month is settled, so it will not add a
            // second one.
            const bool recorded = row == 1;
            QCOMPARE(preview->cell(row, 2),
                     QString(recorded ? "Ήδη καταχωρημένη" : "Θα δημιουργηθεί"));
            QCOMPARE(preview->topLevelItem(row)->foreground(2).color(),
                     QColor(recorded ? "#64748b" : "#047857"));
        }
        // The preview writes nothing; the one row is the payment stored above.
        QCOMPARE(payment_count(), 1);

        // A reversed range empties the preview and leaves nothing to record.
        window->from_edit()->setText("05/2026");
        window->to_edit()->setText("03/2026");
        click(window, "bulk_preview_button");
        QCOMPARE(preview->row_count(), 0);
        m_harness->dialogs.clear();
        // A range without months ends in the same message as a range where each month is already
        // recorded, and no confirmation comes before it.
        click(window, "bulk_commit_button");
        QCOMPARE(m_harness->dialogs.shown.size(), 1);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Δεν υπάρχει κάτι να καταχωρηθεί — όλοι οι μήνες έχουν ήδη πληρωμή."));
    }

    // February holds only 1.00 and still counts as recorded, so nothing is left to create. The
    // single dialog is the information, not a question, and the window stays open so that another
    // range can be tried.
    void bulkWithEveryMonthPaidAsksNothingAndWritesNothing() {
        const qint64 contract = add_contract("15/03/2025", "");
        pay(contract, "01/2026", 518.0);
        pay(contract, "02/2026", 1.0);
        ui::BulkPaymentsDialog* window = open_bulk({{contract, label(contract)}});
        window->contract_combo()->setCurrentIndex(0);
        window->from_edit()->setText("01/2026");
        window->to_edit()->setText("02/2026");
        click(window, "bulk_commit_button");
        QCOMPARE(m_harness->dialogs.shown.size(), 1);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("information"));
        QCOMPARE(payment_count(), 2);
        QVERIFY(window->isVisible());
        QCOMPARE(m_changes, 0);
    }

    void bulkChecksComeInOrder() {
        const qint64 contract = add_contract("15/03/2025", "");
        ui::BulkPaymentsDialog* window = open_bulk({{contract, label(contract)}});
        // No contract is chosen and the start month is empty as well. The warning is about the
        // contract, so that check runs before the months are read.
        click(window, "bulk_preview_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Μαζική Καταχώρηση"));
        QCOMPARE(m_harness->dialogs.last_text(), QString("Επίλεξε πρώτα συμφωνητικό."));
        window->contract_combo()->setCurrentIndex(0);
        // The end month still holds its valid default, so one badly formed field is enough to stop
        // the commit.
        window->from_edit()->setText("2025-03");
        click(window, "bulk_commit_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Οι μήνες πρέπει να είναι σε μορφή ΜΜ/ΕΕΕΕ."));
        QCOMPARE(payment_count(), 0);
    }

    void bulkFindsTheContractByItsNumberInEnglish() {
        core::set_language("en");
        const qint64 contract = add_contract("15/03/2025", "");
        const qint64 other = add_contract("01/01/2024", "");
        ui::BulkPaymentsDialog* window = open_bulk(
            {{other, label(other)},
             {contract, "#" + QString::number(contract) + " | Β2 - Οδός Αθηνάς | Γιώργος"}});
        QCOMPARE(window->windowTitle(), QString("Bulk Payment Entry"));
        window->contract_combo()->setCurrentIndex(1);
        QCOMPARE(window->get_selected_contract_id(), std::optional<qint64>(contract));
        QCOMPARE(window->from_edit()->text(), QString("03/2025"));
        // An id that is not one of the page's contracts identifies nothing.
        window->contract_combo()->setEditable(true);
        window->contract_combo()->setEditText("#999 | nothing");
        QCOMPARE(window->get_selected_contract_id(), std::nullopt);
    }

    void bulkDatabaseFailureWritesNoMonthAndKeepsTheWindow() {
        const qint64 contract = add_contract("15/03/2025", "");
        // Refuses January 2026 alone, in the middle of the range from 10/2025 to 03/2026. The
        // months before it could be stored on their own, so a count of 0 shows that the batch is
        // undone as a whole when one insert fails.
        execute("CREATE TRIGGER refuse BEFORE INSERT ON payments WHEN NEW.payment_month = "
                "'01/2026' BEGIN SELECT RAISE(ABORT, 'refused by a test'); END");
        ui::BulkPaymentsDialog* window = open_bulk({{contract, label(contract)}});
        window->contract_combo()->setCurrentIndex(0);
        window->from_edit()->setText("10/2025");
        window->to_edit()->setText("03/2026");
        m_harness->dialogs.answers.enqueue(true);
        click(window, "bulk_commit_button");
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Σφάλμα βάσης"));
        QVERIFY(m_harness->dialogs.last_text().contains("refused by a test"));
        QCOMPARE(payment_count(), 0);
        QVERIFY(window->isVisible());
        QCOMPARE(m_changes, 0);
    }

    // Renders the panel, the month window and the bulk window in both languages to the folder
    // named by CASOVEL_SHOTS, to be looked at; skipped when it is unset.
    void renderForTheEye() {
        const QString folder = qEnvironmentVariable("CASOVEL_SHOTS");
        if (folder.isEmpty())
            QSKIP("CASOVEL_SHOTS is not set");
        QDir().mkpath(folder);
        ui::apply_theme(*qApp);
        const qint64 contract = add_contract("15/03/2026", "14/10/2026");
        pay(contract, "03/2026", 518.0, "cash");
        pay(contract, "04/2026", 300.0, "bank_transfer");
        pay(contract, "04/2026", 100.0);
        pay(contract, "08/2026", 518.0);
        for (const QString language : {"el", "en"}) {
            // Set before the windows are created, so that they are built with the texts of this
            // language.
            core::set_language(language);
            open_with(contract);
            // Takes the height the panel asks for, so the picture shows the whole grid without cut
            // rows or empty space.
            m_calendar->resize(1050, m_calendar->sizeHint().height());
            m_calendar->grab().save(QDir(folder).filePath("calendar_" + language + ".png"));
            // April has 300.00 and 100.00 stored, so the click opens the month window with two
            // rows and a balance instead of asking a question.
            click_cell(m_calendar, 3);
            QCoreApplication::processEvents();
            m_calendar->month_window()->grab().save(
                QDir(folder).filePath("month_window_" + language + ".png"));
            // Closed separately, since its parent is the page area and deleting the calendar would
            // not take it away.
            m_calendar->month_window()->close();
            ui::BulkPaymentsDialog* window = open_bulk({{contract, label(contract)}});
            window->contract_combo()->setCurrentIndex(0);
            click(window, "bulk_preview_button");
            QCoreApplication::processEvents();
            window->grab().save(QDir(folder).filePath("bulk_" + language + ".png"));
            window->close();
            // The next round creates a new calendar in the same area. Without the delete the old
            // one would stay there beside it, still in the other language.
            delete m_calendar;
        }
        // Added only after the first pictures are done. Choosing it raises the warning, which goes
        // to the scripted dialogs and so does not hold up the run.
        const qint64 damaged = add_contract("15/03/202", "");
        for (const QString language : {"el", "en"}) {
            core::set_language(language);
            open_with(damaged);
            m_calendar->resize(1050, m_calendar->sizeHint().height());
            m_calendar->grab().save(
                QDir(folder).filePath("calendar_unreadable_" + language + ".png"));
            delete m_calendar;
        }
    }
};

// Supplies main with an application object and runs the slots of the class. Because the Q_OBJECT
// class lives in this .cpp file, its generated moc code has to be included after it.
QTEST_MAIN(CalendarPanelTest)
#include "test_calendar_panel.moc"
