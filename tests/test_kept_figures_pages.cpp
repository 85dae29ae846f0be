// The dashboard, reminders, payments and contracts pages opened again after a write show the figures of
// the file as it is now, never those kept from an opening before the write: each built anew,
// and each kept by the shell between its showings and shown again.

#include "support/page_harness.h"

#include "app/main_window.h"

#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "core/files/backup.h"
#include "core/oversight/dashboard_data.h"
#include "core/oversight/kept_figures.h"
#include "core/oversight/reminders_data.h"
#include "core/records/bin.h"
#include "database/db.h"
#include "screens/common/data_table.h"
#include "screens/common/overview_widgets.h"
#include "screens/contracts/contracts_page.h"
#include "screens/dashboard/dashboard_page.h"
#include "screens/payments/payments_page.h"
#include "screens/page.h"
#include "screens/reminders/reminders_page.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <sqlite3.h>

#include <functional>

using testing_support::execute;
using testing_support::PageHarness;
using testing_support::scalar;

namespace {

// The tests' clock stands at 10:00 on this day. The contract of the sample data, 01/01/2026 to
// 31/12/2027, is running on it, and the payment for 06/2026 belongs to the current month; another
// date would shift which rents count as current or overdue.
const QDate TODAY(2026, 6, 15);

// The result is never null: a null page or a missing child ends the whole test program through
// qFatal, so callers use the widget without a check.
template <class T> T* child_of(QWidget* page, const char* name) {
    T* widget = page ? page->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// A missing label does not stop the run. Its name comes back in place of the text, so a comparison
// with a computed figure fails and tells which label was absent. The root itself must not be null.
QString label_text(QWidget* root, const QString& name) {
    auto* label = root->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

// What the two pages show of the money owed, and the rows of the reminders' rent table.
struct Shown {
    // Figures are held as the text on screen, not as numbers, so a difference in formatting counts
    // as a difference too.
    QString expected;
    QString received;
    QString outstanding;
    QString unpaid;
    QString partial;
    QString rent_total;
    QString ended_total;
    // One entry per table row, the month and the balance with a space between them; the order of
    // the rows counts in the comparison.
    QStringList rent_rows;
    bool operator==(const Shown& other) const = default;
};

// The same figures from a computation that keeps nothing, written as the pages write them.
Shown computed_afresh() {
    // Without this the loads below could hand back the very figures under test. It also empties
    // what earlier openings left, so read the pages first and call this function afterwards.
    core::forget_kept_figures();
    const core::DashboardData dashboard = core::load_dashboard_data();
    const core::reminders::RemindersData reminders = core::reminders::load_data();
    // The values go in by position, in the order the fields of Shown are declared. All are
    // strings, so two swapped lines would still compile.
    Shown shown{core::format_money(dashboard.expected_current_month),
                core::format_money(dashboard.received_current_month),
                core::format_money(dashboard.outstanding_total),
                core::shown_number(dashboard.unpaid_count, 0),
                core::shown_number(dashboard.partial_count, 0),
                core::format_money(reminders.rent_total),
                core::format_money(reminders.ended_total),
                {}};
    // The text must be put together as open_both() does it from columns 0 and 5 of the rent table,
    // or equal rows would compare as different.
    for (const core::reminders::RentItem& item : reminders.rent_items)
        shown.rent_rows << item.month + " " + core::format_money(item.balance);
    return shown;
}

// What the payments page shows: its three summary figures, every cell of its history and the
// contracts offered by the form and by the calendar.
struct PaymentsShown {
    QString count;
    QString total;
    QString month;
    // One entry per history row, its cells joined by " | ", so a change in any column makes the
    // row differ.
    QStringList rows;
    QStringList form_contracts;
    QStringList calendar_contracts;
    bool operator==(const PaymentsShown& other) const = default;
};

} // namespace

// Each data row fills the sample database, opens the pages, makes one write, opens them again and
// compares what they show with a fresh computation or a page built anew. Whether m_window is set
// decides how open() gets a page, so the same steps serve both ways of showing it.
class KeptFiguresPagesTest : public QObject {
    Q_OBJECT

private:
    // It lends its dialogs to the shell, so it has to outlive m_window.
    std::unique_ptr<PageHarness> m_harness;
    qint64 m_contract = 0;
    // After init() this is the payment for 06/2026, the last one inserted.
    qint64 m_payment = 0;
    // The shell that keeps the pages between showings; none when each opening builds anew.
    std::unique_ptr<ui::MainWindow> m_window;

    // For pages built directly, without the shell; both callbacks do nothing.
    ui::PageContext context() {
        return {m_harness->dialogs, [](const QString&) {}, [] {}};
    }

    // The page opened as from the sidebar: through the shell when there is one.
    QWidget* open(const char* key, testing_support::PageHarness::ShowPage show) {
        if (m_window) {
            m_window->open_page_by_key(QString::fromLatin1(key));
            // processEvents() by itself may leave objects marked by deleteLater() alive, so their
            // deletion is forced here, before the current page is searched for widgets.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            return m_window->current_page();
        }
        // The harness's page pointer follows the newest page.
        m_harness->page = show(&m_harness->area, context());
        QCoreApplication::processEvents();
        return m_harness->page;
    }

    // Both pages opened as from the sidebar, and what they show.
    Shown open_both() {
        // The dashboard's labels are read before the reminders are opened, because opening the
        // second page may do away with the first.
        Shown shown;
        QWidget* page = open("dashboard", ui::show_dashboard);
        shown.expected = label_text(page, "expected_card_value");
        shown.received = label_text(page, "received_card_value");
        shown.outstanding = label_text(page, "outstanding_card_value");
        shown.unpaid = label_text(page, "unpaid_card_value");
        shown.partial = label_text(page, "partial_card_value");
        page = open("reminders", ui::show_reminders);
        shown.rent_total = label_text(page, "rent_stat_value");
        shown.ended_total = label_text(page, "ended_stat_value");
        auto* rent = child_of<ui::ModelTable>(page, "rent_card_table");
        for (int row = 0; row < rent->row_count(); ++row)
            shown.rent_rows << rent->cell(row, 0) + " " + rent->cell(row, 5);
        return shown;
    }

    // Reads the page through three routes: labels for the summary, the history's model for the
    // rows, and the two drop-downs for the contracts. Nothing is written, so it can be called
    // again to check that a second opening shows the same.
    PaymentsShown open_payments() {
        PaymentsShown shown;
        QWidget* page = open("payments", ui::show_payments);
        shown.count = label_text(page, "count_value");
        shown.total = label_text(page, "total_value");
        shown.month = label_text(page, "month_value");
        // If the page is of another type the cast gives null, the loop below does not run and the
        // rows stay empty.
        auto* payments = qobject_cast<ui::PaymentsPage*>(page);
        const QAbstractItemModel* history = payments ? payments->history_model() : nullptr;
        for (int row = 0; history && row < history->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < history->columnCount(); ++column)
                cells << history->index(row, column).data().toString();
            shown.rows << cells.join(" | ");
        }
        for (const char* name : {"contract_combo", "cal_contract"}) {
            auto* combo = child_of<QComboBox>(page, name);
            // The name is wrapped in QByteArray so that its characters are compared, not two
            // pointers.
            QStringList& offered = QByteArray(name) == "contract_combo" ? shown.form_contracts
                                                                        : shown.calendar_contracts;
            for (int i = 0; i < combo->count(); ++i)
                offered << combo->itemText(i);
        }
        return shown;
    }

    // Every cell of the contracts page's list and what its two drop-downs offer.
    QStringList open_contracts() {
        QWidget* page = open("contracts", ui::show_contracts);
        // Everything goes into one flat list, table cells row by row and then the drop-down items,
        // so a single comparison covers the whole page.
        QStringList shown;
        auto* list = child_of<ui::ContractsTable>(page, "contracts_table");
        for (int row = 0; row < list->row_count(); ++row)
            for (int column = 0; column < list->model()->columnCount(); ++column)
                shown << list->cell(row, column);
        for (const char* name : {"property_combo", "tenant_combo"}) {
            auto* combo = child_of<QComboBox>(page, name);
            for (int i = 0; i < combo->count(); ++i)
                shown << combo->itemText(i);
        }
        return shown;
    }

private slots:
    // Runs once, before the first test builds a widget.
    void initTestCase() { core::install_widget_hooks(); }

    // Runs before every data row, so each starts from the same property, tenant, contract and
    // three payments, whatever the row before it wrote.
    void init() {
        m_harness = std::make_unique<PageHarness>();
        core::set_now(QDateTime(TODAY, QTime(10, 0)));
        // Figures kept from the previous row's database must not answer for this one.
        core::forget_kept_figures();
        const qint64 property = execute("INSERT INTO properties (code, property_type, address, "
                                        "status) VALUES ('Α1', 'apartment', 'Ερμού 1', 'rented')");
        const qint64 tenant = execute("INSERT INTO tenants (full_name) VALUES ('Μαρία Κ.')");
        m_contract = execute("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                             "monthly_rent) VALUES (?, ?, '01/01/2026', '31/12/2027', 500)",
                             {property, tenant});
        // Three payments of 500 leave 03, 04 and 05/2026 without one; later writes fill some of
        // these gaps. All three carry the same payment date and differ in the month they pay for.
        for (const char* month : {"01/2026", "02/2026", "06/2026"})
            m_payment = execute("INSERT INTO payments (contract_id, payment_date, amount, "
                                "payment_month, payment_method) VALUES (?, '05/06/2026', 500, ?, "
                                "'cash')",
                                {m_contract, QString::fromLatin1(month)});
    }

    // The shell goes first, then its deferred deletions, while the harness whose dialogs it was
    // given still exists. This runs after a failed test as well, so the language is back to Greek
    // for the next one.
    void cleanup() {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_harness.reset();
        core::set_language("el");
    }

    void pages_opened_after_a_write_show_it_data() {
        QTest::addColumn<int>("write");
        QTest::addColumn<bool>("kept");
        // The position in this list is the case number in the test's switch. The checks there that
        // single out 3, 5 and 6 depend on it too, so add new writes at the end.
        const char* const writes[] = {"payment added",
                                      "payment edited",
                                      "payment to the bin",
                                      "restore of a copy",
                                      "another program's write",
                                      "rent changed",
                                      "tenant renamed",
                                      "payment saved on the payments page"};
        // Eight writes in two ways of showing the pages give 16 rows, named for example "rent
        // changed, pages built anew".
        for (bool kept : {false, true})
            for (int write = 0; write < int(std::size(writes)); ++write)
                QTest::newRow(QString("%1, %2")
                                  .arg(QString::fromLatin1(writes[write]),
                                       kept ? "pages kept by the shell" : "pages built anew")
                                  .toUtf8()
                                  .constData())
                    << write << kept;
    }

    void pages_opened_after_a_write_show_it() {
        QFETCH(int, write);
        QFETCH(bool, kept);
        // From here on open() goes through the shell; in the other rows m_window stays null and
        // each opening builds a page.
        if (kept) {
            m_window = std::make_unique<ui::MainWindow>(m_harness->dialogs);
            m_window->resize(1366, 768);
            m_window->show();
        }
        QString backup;
        // The copy is taken with three payments and a fourth is added after it, so restoring it
        // later takes the file from 4 payments back to 3.
        if (write == 3) {
            backup = core::create_backup();
            execute("INSERT INTO payments (contract_id, payment_date, amount, payment_month) "
                    "VALUES (?, '05/03/2026', 500, '03/2026')",
                    {m_contract});
        }
        const Shown before = open_both();
        // Shows that the pages are right before the write, so a later mismatch can be put down to
        // the write.
        QCOMPARE(before, computed_afresh());
        // Opened again with nothing written: the same.
        QCOMPARE(open_both(), before);
        const PaymentsShown payments_before = open_payments();
        QCOMPARE(payments_before.count, QString(write == 3 ? "4" : "3"));
        QCOMPARE(open_payments(), payments_before);
        QCOMPARE(payments_before.calendar_contracts.size(), 1);
        const QStringList contracts_before = open_contracts();
        // The match is on a whole cell or drop-down item, not on part of one.
        QVERIFY(contracts_before.contains(QString("Μαρία Κ.")));
        QCOMPARE(open_contracts(), contracts_before);

        switch (write) {
        case 0:
            execute("INSERT INTO payments (contract_id, payment_date, amount, payment_month) "
                    "VALUES (?, '05/04/2026', 200, '04/2026')",
                    {m_contract});
            break;
        case 1:
            // The June payment drops from 500 to 100, which leaves 400 of that month's rent of 500
            // unpaid.
            execute("UPDATE payments SET amount = 100 WHERE id = ?", {m_payment});
            break;
        case 2:
            QVERIFY(core::move_to_bin(core::BinKind::Payment, m_payment));
            break;
        case 3:
            core::restore_backup(backup);
            break;
        case 4: {
            // A second connection does the writing, so the program's own connection counts no
            // change of its own. January's payment moves to May: the number of payments and their
            // sum stay the same, and only the month tells the difference.
            sqlite3* other = nullptr;
            QCOMPARE(sqlite3_open(core::database_file().toUtf8().constData(), &other), SQLITE_OK);
            const int rc = sqlite3_exec(other, "UPDATE payments SET payment_month = '05/2026' "
                                               "WHERE payment_month = '01/2026'",
                                        nullptr, nullptr, nullptr);
            // Closed before the result is checked, because a failing QCOMPARE returns from the
            // function at once.
            sqlite3_close(other);
            QCOMPARE(rc, SQLITE_OK);
            break;
        }
        case 5:
            execute("UPDATE contracts SET monthly_rent = 450 WHERE id = ?", {m_contract});
            break;
        case 6:
            execute("UPDATE tenants SET full_name = 'Μαρία Λ.'");
            break;
        case 7: {
            // The landlord records April's rent in the payments page's form and saves it.
            QWidget* page = open("payments", ui::show_payments);
            auto* contracts = child_of<QComboBox>(page, "contract_combo");
            QCOMPARE(contracts->count(), 1);
            contracts->setCurrentIndex(0);
            // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
            // user, so it is emitted by hand.
            emit contracts->activated(0);
            auto* month = child_of<QLineEdit>(page, "month_edit");
            month->setText("04/2026");
            // setText() does not emit editingFinished() either.
            emit month->editingFinished();
            // The amount is entered last, so that nothing the contract and month signals do to the
            // form can overwrite it.
            child_of<QLineEdit>(page, "amount_edit")->setText("200");
            QTest::mouseClick(child_of<QPushButton>(page, "save_button"), Qt::LeftButton);
            // Asks the database first: the form's payment makes 3 + 1 = 4, so the label check
            // below rests on a save that took place.
            QCOMPARE(scalar("SELECT COUNT(*) FROM payments").toInt(), 4);
            // The page that wrote shows its own payment at once.
            QCOMPARE(label_text(page, "count_value"), QString("4"));
            break;
        }
        }
        // All three readings come before computed_afresh(), which forgets the kept figures; the
        // other way round, stale ones could no longer show up.
        const Shown after = open_both();
        const PaymentsShown payments_after = open_payments();
        const QStringList contracts_after = open_contracts();
        const Shown fresh = computed_afresh();
        // Compared field by field, so a failure names the figure that is out of date.
        QCOMPARE(after.expected, fresh.expected);
        QCOMPARE(after.received, fresh.received);
        QCOMPARE(after.outstanding, fresh.outstanding);
        QCOMPARE(after.unpaid, fresh.unpaid);
        QCOMPARE(after.partial, fresh.partial);
        QCOMPARE(after.rent_total, fresh.rent_total);
        QCOMPARE(after.ended_total, fresh.ended_total);
        QCOMPARE(after.rent_rows, fresh.rent_rows);
        // Guards against a write that changes nothing on these pages, with which the comparisons
        // above would pass even for stale figures.
        if (write != 6) // the tenant's name is on neither
            QVERIFY(!(after == before));
        // The payments page as it showed the file after the write, and as a page built anew
        // with nothing kept shows it.
        const auto afresh = [this](auto open_page) {
            core::forget_kept_figures();
            // With m_window moved out, open() takes its other branch and builds the page anew. The
            // shell stays alive in the local variable and is put back afterwards; in rows without
            // a shell the moves carry null.
            std::unique_ptr<ui::MainWindow> shell = std::move(m_window);
            const auto shown = open_page();
            m_window = std::move(shell);
            return shown;
        };
        QCOMPARE(payments_after, afresh([this] { return open_payments(); }));
        if (write != 5) // the rent is not on the payments page
            QVERIFY(!(payments_after == payments_before));
        // The contracts page likewise; the rent and the tenant's name are on it.
        QCOMPARE(contracts_after, afresh([this] { return open_contracts(); }));
        if (write == 5 || write == 6)
            QVERIFY(contracts_after != contracts_before);
    }

    void language_change_shows_the_pages_in_it() {
        // Loads the figures in Greek first, so that there is something from before the change of
        // language.
        open_both();
        core::set_language("en");
        m_harness->page = ui::show_dashboard(&m_harness->area, context());
        QCoreApplication::processEvents();
        // Nothing is forgotten before this load, so the month names must come out in English even
        // though the figures were already loaded in Greek.
        const core::DashboardData data = core::load_dashboard_data();
        QCOMPARE(data.monthly_chart_labels.front(), QString("Jan"));
    }
};

// Supplies a main() that creates the QApplication the widgets need and runs the slots above.
QTEST_MAIN(KeptFiguresPagesTest)
#include "test_kept_figures_pages.moc"
