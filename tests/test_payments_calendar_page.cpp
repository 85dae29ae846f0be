// The payment calendar and the bulk window inside the payments page: each change made in one
// place shows in the others.
#include "support/page_harness.h"

#include "app/theme.h"
#include "base/clock.h"
#include "base/i18n.h"
#include "database/db.h"
#include "screens/common/code_combo.h"
#include "screens/common/data_table.h"
#include "screens/page.h"
#include "screens/payments/bulk_payments.h"
#include "screens/payments/payment_calendar.h"
#include "screens/payments/payments_page.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

using testing_support::execute;
using testing_support::PageHarness;
using testing_support::scalar;

namespace {

// Contract 1 runs through 2026 at 518.00 a month (500 with the 3.60 % duty); contract 2
// ended in 2025. "Today" is 15/07/2026.
const QString CONTRACT_1 = "#1 | A1 - Ερμού 5 | Γιάννης Παπαδόπουλος";
// Combo entries are looked up by this whole label, so it must match the identifier, code, address
// and tenant inserted below to the letter.
const QString CONTRACT_2 = "#2 | B2 - Σταδίου 9 | Ελένη Νίκου";

// Contract 1 runs from 15/02/2026 to 31/10/2026 and costs 500 + 3.6 % = 518 a month. Contract 2 is
// over by the test date: the calendar leaves it out, while the form and the bulk window still
// offer it. The identifiers are written out because the labels and the payments refer to them.
void add_portfolio() {
    execute("INSERT INTO properties (id, code, property_type, address) "
            "VALUES (1, 'A1', 'apartment', 'Ερμού 5'), (2, 'B2', 'shop', 'Σταδίου 9')");
    execute("INSERT INTO tenants (id, full_name) "
            "VALUES (1, 'Γιάννης Παπαδόπουλος'), (2, 'Ελένη Νίκου')");
    execute("INSERT INTO contracts (id, property_id, tenant_id, start_date, end_date, "
            "monthly_rent, increase_type, digital_duty_enabled, digital_duty_rate) VALUES "
            "(1, 1, 1, '15/02/2026', '31/10/2026', 500, 'none', 1, 3.6), "
            "(2, 2, 2, '01/01/2024', '31/12/2025', 400, 'none', 0, 3.6)");
}

// The payment date is fixed; only the month given here decides which calendar cell the payment
// belongs to.
qint64 add_payment(qint64 contract, const QString& month, double amount) {
    return execute("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                   "payment_method) VALUES (?, '10/07/2026', ?, ?, 'cash')",
                   {contract, amount, month});
}

qint64 payment_count() {
    return scalar("SELECT COUNT(*) FROM payments").toLongLong();
}

} // namespace

class PaymentsCalendarPageTest : public QObject {
    Q_OBJECT

private:
    // Built anew for each test, so no payments, queued answers or shown dialogs carry over from
    // one test to the next.
    std::unique_ptr<PageHarness> m_harness;
    ui::PaymentsPage* m_page = nullptr;

    // Can be called again within a test; m_page then points at the newly opened page.
    void open_page() { m_page = m_harness->open<ui::PaymentsPage>(ui::show_payments); }
    // Looked up by object name at each call and not kept, so it stays right after the page is
    // opened again.
    ui::PaymentCalendar* calendar() const {
        return m_harness->child<ui::PaymentCalendar>("calendar_panel");
    }
    int history_rows() const { return m_page->history_model()->rowCount(); }
    QString count_card() const { return m_harness->child<QLabel>("count_value")->text(); }
    // Usable for contract 1 only, as the check expects that identifier; value_or(0) turns "nothing
    // selected" into a mismatch. A failed QCOMPARE here returns from this helper, not from the
    // test that called it.
    void choose_in_calendar(const QString& label) const {
        calendar()->select_contract(label);
        QCOMPARE(calendar()->get_selected_contract_id().value_or(0), 1);
    }
    // Gives null when no bulk window exists, which is why tests check the result before relying on
    // it.
    ui::BulkPaymentsDialog* bulk_window() const {
        return m_harness->area.findChild<ui::BulkPaymentsDialog*>();
    }

private slots:
    void initTestCase() { core::install_widget_hooks(); }

    // The clock is set before any page opens, since the calendar takes its year and the state of
    // its months from today. Cells count from 0, so the current month, July, is cell 6.
    void init() {
        m_harness = std::make_unique<PageHarness>();
        core::set_now(QDateTime(QDate(2026, 7, 15), QTime(10, 0)));
        add_portfolio();
    }

    // The plain page pointer is cleared before the harness goes, and the language is put back
    // because some tests switch it to English.
    void cleanup() {
        m_page = nullptr;
        m_harness.reset();
        core::set_language("el");
    }

    void panelSitsInItsSlotWithTheRunningContracts() {
        open_page();
        QWidget* slot = m_harness->child<QWidget>("calendar_slot");
        QCOMPARE(calendar()->parentWidget(), slot);
        QVERIFY(calendar()->isVisible());
        QVERIFY(calendar()->body_shown());
        QCOMPARE(calendar()->get_active_contract_choices(), QStringList{CONTRACT_1});
        // No contract is chosen at the start, and until one is, no month can be clicked.
        QCOMPARE(calendar()->contract_combo()->currentIndex(), -1);
        QCOMPARE(calendar()->selected_year(), 2026);
        for (int i = 0; i < 12; ++i)
            QVERIFY(!calendar()->cell(i)->clickable());
        // The bulk window has a contract list of its own, so its button does not wait for a choice
        // in the calendar.
        QVERIFY(m_harness->child<QPushButton>("bulk_button")->isEnabled());
    }

    void oneClickRefreshesHistoryAndSummary() {
        open_page();
        choose_in_calendar(CONTRACT_1);
        QCOMPARE(history_rows(), 0);
        // The click asks its question before it returns, so the answer has to be waiting in the
        // queue beforehand.
        m_harness->dialogs.answers.enqueue(true);
        // Cell 5 is June, which has no payments yet, so a confirmed click records the month in one
        // go.
        QTest::mouseClick(calendar()->cell(5), Qt::LeftButton);
        QCOMPARE(payment_count(), 1);
        QCOMPARE(history_rows(), 1);
        QCOMPARE(count_card(), QString("1"));
        // Green is the colour of a month paid in full.
        QCOMPARE(calendar()->cell(5)->background(), QColor("#059669"));
    }

    // The two payments add up to 300 + 218 = 518, a full month. Whichever of them is deleted, the
    // rest falls short of 518, so the cell must turn from paid to partly paid.
    void deletingInTheMonthWindowRefreshesAllThree() {
        add_payment(1, "03/2026", 300.0);
        add_payment(1, "03/2026", 218.0);
        open_page();
        choose_in_calendar(CONTRACT_1);
        QCOMPARE(history_rows(), 2);
        QTest::mouseClick(calendar()->cell(2), Qt::LeftButton);
        // A QPointer becomes null if the window is destroyed, so the check after the click holds
        // whether the window was deleted or only hidden.
        QPointer<ui::MonthDetailDialog> window = calendar()->month_window();
        QVERIFY(window);
        m_harness->dialogs.answers.enqueue(true);
        QTest::mouseClick(window->findChild<QPushButton*>("month_delete_button"), Qt::LeftButton);
        QVERIFY(!window || !window->isVisible());
        QCOMPARE(history_rows(), 1);
        QCOMPARE(count_card(), QString("1"));
        // Amber marks a month that is partly paid.
        QCOMPARE(calendar()->cell(2)->background(), QColor("#f59e0b"));
    }

    void aSaveInTheFormRedrawsTheGrid() {
        open_page();
        choose_in_calendar(CONTRACT_1);
        // July is due and unpaid on the 15th.
        QCOMPARE(calendar()->cell(6)->background(), QColor("#fecaca"));
        auto* contract = m_harness->child<QComboBox>("contract_combo");
        contract->setCurrentIndex(contract->findText(CONTRACT_1));
        // Qt sends activated only when a user picks an entry, not on setCurrentIndex, so the test
        // sends it for the form to react as it would to a real choice.
        emit contract->activated(contract->currentIndex());
        m_harness->edit("amount_edit")->setText("518");
        // No month is entered: the form's own default has to be the current month for cell 6 to
        // change.
        m_harness->click("save_button");
        QCOMPARE(payment_count(), 1);
        QCOMPARE(calendar()->cell(6)->background(), QColor("#059669"));
    }

    void bulkButtonReloadsContractsAndRefreshesEverything() {
        open_page();
        choose_in_calendar(CONTRACT_1);
        // A contract added while the page is open reaches the form through the bulk window.
        execute("INSERT INTO contracts (id, property_id, tenant_id, start_date, end_date, "
                "monthly_rent) VALUES (3, 2, 1, '01/01/2026', '', 300)");
        m_harness->click("bulk_button");
        ui::BulkPaymentsDialog* window = bulk_window();
        QVERIFY(window);
        QCOMPARE(window->parentWidget(), m_page->window());
        // The bulk window lists all three contracts: the running one, the ended one and the one
        // just added.
        QCOMPARE(window->contract_combo()->count(), 3);
        // Opening the bulk window has also reloaded the form's list.
        QCOMPARE(m_harness->child<QComboBox>("contract_combo")->count(), 3);
        // The panel keeps the list it was built with.
        QCOMPARE(calendar()->contract_combo()->count(), 1);
        window->contract_combo()->setCurrentIndex(window->contract_combo()->findText(CONTRACT_1));
        // Choosing the contract fills in the month of its start date, 15/02/2026.
        QCOMPARE(window->from_edit()->text(), QString("02/2026"));
        m_harness->dialogs.answers.enqueue(true);
        QTest::mouseClick(window->findChild<QPushButton*>("bulk_commit_button"), Qt::LeftButton);
        QCOMPARE(payment_count(), 6); // 02/2026 to 07/2026
        QCOMPARE(history_rows(), 6);
        QCOMPARE(count_card(), QString("6"));
        // Cells 1 to 6 are February to July, the six months just recorded.
        for (int i = 1; i < 7; ++i)
            QCOMPARE(calendar()->cell(i)->background(), QColor("#059669"));
        // August is still to come and was not part of the entry, so it keeps the colour of a
        // future month.
        QCOMPARE(calendar()->cell(7)->background(), QColor("#dbeafe"));
    }

    // A damaged start date is said once when the contract is chosen; saves in the form and a
    // bulk entry for another contract say nothing more about it.
    void unreadableContractDateIsSaidOnceOnThePage() {
        // The year has lost a digit, so the date cannot be read and no month's total can be worked
        // out.
        execute("UPDATE contracts SET start_date = '15/03/202' WHERE id = 1");
        open_page();
        // Opening the page says nothing yet; the warning belongs to choosing the contract.
        QVERIFY(m_harness->dialogs.shown.isEmpty());
        choose_in_calendar(CONTRACT_1);
        QCOMPARE(m_harness->dialogs.shown.size(), 1);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        QVERIFY(m_harness->dialogs.last_text().contains(CONTRACT_1));
        QVERIFY(m_harness->dialogs.last_text().contains("«15/03/202»"));
        // The cell says that the amount cannot be calculated instead of showing a wrong one.
        QCOMPARE(calendar()->cell(6)->amount_text(), QString("Δεν υπολογίζεται"));

        auto* contract = m_harness->child<QComboBox>("contract_combo");
        contract->setCurrentIndex(contract->findText(CONTRACT_2));
        emit contract->activated(contract->currentIndex());
        m_harness->edit("amount_edit")->setText("400");
        m_harness->click("save_button");
        QCOMPARE(payment_count(), 1);
        // The earlier warning plus the success message of this save: the refresh after saving
        // redraws the calendar without warning again.
        QCOMPARE(m_harness->dialogs.shown.size(), 2);
        QCOMPARE(m_harness->dialogs.last()->title, QString("Επιτυχία"));

        m_harness->click("bulk_button");
        ui::BulkPaymentsDialog* window = bulk_window();
        window->contract_combo()->setCurrentIndex(window->contract_combo()->findText(CONTRACT_2));
        window->from_edit()->setText("01/2025");
        window->to_edit()->setText("02/2025");
        m_harness->dialogs.answers.enqueue(true);
        QTest::mouseClick(window->findChild<QPushButton*>("bulk_commit_button"), Qt::LeftButton);
        // One payment from the form and two from the bulk entry, 01/2025 and 02/2025.
        QCOMPARE(payment_count(), 3);
        QCOMPARE(m_harness->dialogs.last()->title, QString("Επιτυχία"));
        // Leaves out the first dialog, the one warning that may name the damaged date.
        for (const auto& shown : m_harness->dialogs.shown.mid(1))
            QVERIFY(!shown.text.contains("15/03/202"));
        QCOMPARE(calendar()->cell(6)->amount_text(), QString("Δεν υπολογίζεται"));
    }

    // A contract from the year 1000 doubling its rent every year: bulk entry over every month
    // to 12/2026 is refused before anything is written, naming the first month whose total
    // passes the amount limit, and the preview marks the months that cannot be recorded.
    void bulkEntryRefusesTotalsAboveTheAmountLimit_data() {
        // Qt Test runs the function of the same name without "_data" once for each row here.
        QTest::addColumn<QString>("language");
        QTest::newRow("Greek") << "el";
        QTest::newRow("English") << "en";
    }

    // The rent is 500 in 1000 and doubles each January, so year 1000 + n costs 500 × 2^n. In 1020
    // that is 524,288,000, still under the limit of 999,999,999.99; in 1021 it is 1,048,576,000,
    // so 01/1021 is the first month refused.
    void bulkEntryRefusesTotalsAboveTheAmountLimit() {
        QFETCH(QString, language);
        // The duty is switched off so that the total is the rent alone.
        execute("UPDATE contracts SET start_date = '01/01/1000', end_date = '31/12/2030', "
                "increase_type = 'percentage', increase_value = 100, digital_duty_enabled = 0 "
                "WHERE id = 1");
        core::set_language(language);
        open_page();
        m_harness->click("bulk_button");
        ui::BulkPaymentsDialog* window = bulk_window();
        QVERIFY(window);
        window->contract_combo()->setCurrentIndex(window->contract_combo()->findText(CONTRACT_1));
        QCOMPARE(window->from_edit()->text(), QString("01/1000"));
        window->to_edit()->setText("12/2026");
        // This answer is meant to stay unused: if it is still queued after the click, the question
        // was never asked.
        m_harness->dialogs.answers.enqueue(true);
        QTest::mouseClick(window->findChild<QPushButton*>("bulk_commit_button"), Qt::LeftButton);
        QCOMPARE(m_harness->dialogs.last_kind(), QString("warning"));
        // The expected text goes through the same translation as the window's own, with the month
        // and the limit filled in afterwards, so one check serves both languages.
        QCOMPARE(m_harness->dialogs.last_text(),
                 core::tr_text("Το σύνολο του μήνα %1 ξεπερνά το όριο των %2 ανά πληρωμή. Δεν "
                               "καταχωρήθηκε καμία πληρωμή.")
                     .arg("01/1021", "999.999.999,99 €"));
        QCOMPARE(m_harness->dialogs.answers.size(), 1); // refused before the question
        QCOMPARE(payment_count(), 0);
        // The window stays open after the refusal, so the months can be corrected and tried again.
        QVERIFY(window->isVisible());

        // These two months sit on either side of the limit, so the preview has to judge each row
        // by itself; column 2 holds its state.
        window->from_edit()->setText("12/1020");
        window->to_edit()->setText("01/1021");
        QTest::mouseClick(window->findChild<QPushButton*>("bulk_preview_button"), Qt::LeftButton);
        ui::DataTable* preview = window->preview();
        QCOMPARE(preview->row_count(), 2);
        QCOMPARE(preview->cell(0, 2), core::tr_text("Θα δημιουργηθεί"));
        QCOMPARE(preview->cell(1, 2), core::tr_text("Πάνω από το όριο ποσού"));
        const QString folder = qEnvironmentVariable("CASOVEL_SHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            window->grab().save(QDir(folder).filePath("payments_bulk_limit_" + language + ".png"));
        }
        window->close();
    }

    // The page with the panel on a contract with every state, and the month and bulk
    // windows, in both languages, to the folder named by CASOVEL_SHOTS; skipped when unset.
    void renderForTheEye() {
        const QString folder = qEnvironmentVariable("CASOVEL_SHOTS");
        if (folder.isEmpty())
            QSKIP("CASOVEL_SHOTS is not set");
        QDir().mkpath(folder);
        // The other tests run without the theme; here it is applied so that the pictures look like
        // the real program.
        ui::apply_theme(*qApp);
        add_payment(1, "02/2026", 518.0);
        add_payment(1, "03/2026", 518.0);
        // 300 + 100 = 400 of 518 leaves April partly paid, with two payments to list in the month
        // window. May to July stay unpaid, and August is paid ahead.
        add_payment(1, "04/2026", 300.0);
        add_payment(1, "04/2026", 100.0);
        add_payment(1, "08/2026", 518.0);
        m_harness->area.resize(1400, 1500);
        for (const QString language : {"el", "en"}) {
            core::set_language(language);
            // Opened again for each language, so that the page is built with its texts in that
            // language.
            open_page();
            choose_in_calendar(CONTRACT_1);
            // Lets pending layout and paint events run before the picture is taken.
            QCoreApplication::processEvents();
            m_page->grab().save(QDir(folder).filePath("payments_calendar_" + language + ".png"));
            // April already has payments, so the click opens the month window instead of asking to
            // record the month.
            QTest::mouseClick(calendar()->cell(3), Qt::LeftButton);
            QCoreApplication::processEvents();
            calendar()->month_window()->grab().save(
                QDir(folder).filePath("payments_month_" + language + ".png"));
            calendar()->month_window()->close();
            m_harness->click("bulk_button");
            ui::BulkPaymentsDialog* window = bulk_window();
            window->contract_combo()->setCurrentIndex(0);
            QTest::mouseClick(window->findChild<QPushButton*>("bulk_preview_button"),
                              Qt::LeftButton);
            QCoreApplication::processEvents();
            window->grab().save(QDir(folder).filePath("payments_bulk_" + language + ".png"));
            window->close();
            // processEvents does not carry out deferred deletions, so they are sent here; a closed
            // window still waiting to be deleted could otherwise be found by bulk_window() in the
            // next round.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

// Supplies main with a QApplication, which widgets need, and runs the private slots as tests, with
// init and cleanup around each one.
QTEST_MAIN(PaymentsCalendarPageTest)
#include "test_payments_calendar_page.moc"
