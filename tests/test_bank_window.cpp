/*
 * Drives the bank review and month close windows as a user would, with clicks, typed fields and
 * edited cells, and checks both what they show and what reaches the database. A harness stands in
 * for the file and question dialogs: answers are queued before the click that needs them, and the
 * messages shown are kept for checking. Choices in the review stay in the window until they are
 * recorded, so the tests look at the payments table before and after that step. The last slot only
 * saves pictures, when asked to.
 */
#include "bank_fixture.h"
#include "support/page_harness.h"

#include "app/table_behaviour.h"
#include "app/theme.h"
#include "base/clock.h"
#include "base/i18n.h"
#include "screens/bank/bank_window.h"
#include "screens/common/date_entry.h"
#include "screens/page.h"
#include "screens/payments/payments_page.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using testing_support::PageHarness;
using testing_support::scalar;
using ui::BankReviewModel;
using ui::LineChoice;

namespace {

// A missing button ends the whole run at once, so callers can use the result without checking it.
// The window keeps ownership of the button.
QPushButton* button(QWidget* window, const char* name) {
    auto* found = window->findChild<QPushButton*>(name);
    if (!found)
        qFatal("no button %s", name);
    return found;
}

QString cell(const QTableView* table, int row, int column) {
    return table->model()->index(row, column).data().toString();
}

// The window's line buttons act on the current row, so this has to come before a click on any of
// them.
void select_row(QTableView* table, int row) {
    table->setCurrentIndex(table->model()->index(row, 0));
}

// Counts bank transfers only, so the payment that comes with the portfolio is left out and the
// count starts at zero.
qint64 bank_payments() {
    return scalar("SELECT COUNT(*) FROM payments WHERE payment_method = 'bank_transfer'")
        .toLongLong();
}

} // namespace

// QtTest runs the private slots in the order of their declaration, with init and cleanup around
// each test. Each test builds its own harness and portfolio, while the clock, the language and the
// theme are shared by the whole process.
class BankWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { core::install_widget_hooks(); }
    // Which months are open depends on today's date, so it is fixed before every test and released
    // afterwards, even when the test failed.
    void init() { core::set_now(QDateTime(QDate(2026, 4, 20), QTime(10, 0))); }
    void cleanup() { core::clear_now(); }

    void reviewFromThePaymentsPageConfirmsOnlyWhatTheUserChose() {
        PageHarness harness;
        const bank_fixture::Portfolio portfolio = bank_fixture::make_portfolio();
        // Creates an empty file to obtain its path; the fixture then writes the statement over it.
        const QString file = harness.user_file("statementexport20-04-2026.xlsx", QByteArray());
        QVERIFY(bank_fixture::write_statement(bank_fixture::Layout::Nbg, file));
        auto* page = harness.open<ui::PaymentsPage>(ui::show_payments);
        const int history_before = page->history_model()->rowCount();

        harness.click("bank_statement_button");
        ui::BankReviewWindow* window = nullptr;
        // The review opens as a window of its own and not inside the page, so it is looked for
        // among the application's top-level widgets.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<ui::BankReviewWindow*>(top))
                window = found;
        QVERIFY(window);
        QVERIFY(window->isVisible());

        // The click opens the file dialog and returns only after the file is loaded, so the answer
        // has to be in the queue beforehand.
        harness.dialogs.files.enqueue({file});
        QTest::mouseClick(button(window, "choose_button"), Qt::LeftButton);
        QTableView* table = window->table();
        QCOMPARE(table->model()->rowCount(), 9);
        QCOMPARE(cell(table, 0, BankReviewModel::Kind), QString("Ακριβής"));
        QCOMPARE(cell(table, 0, BankReviewModel::Amount), QString("500,00 €"));
        QCOMPARE(cell(table, 0, BankReviewModel::Months), QString("02/2026 500,00 €"));
        QCOMPARE(cell(table, 2, BankReviewModel::Kind), QString("Αμφίσημη"));
        QCOMPARE(cell(table, 3, BankReviewModel::Months),
                 QString("02/2026 650,00 €, 03/2026 650,00 €"));
        QCOMPARE(cell(table, 4, BankReviewModel::Kind), QString("Μερική"));
        QCOMPARE(cell(table, 7, BankReviewModel::Kind), QString("Υπερβαίνει"));
        // The row's colour follows its kind: an exact line and an unmatched one have to differ at
        // a glance.
        QCOMPARE(table->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(),
                 QColor("#ecfdf5"));
        QCOMPARE(table->model()->index(5, 0).data(Qt::BackgroundRole).value<QColor>(),
                 QColor("#fef2f2"));
        QVERIFY(window->summary()->text().contains("χρεώσεις 2"));
        QVERIFY(!cell(table, 2, BankReviewModel::Reason).isEmpty());
        QCOMPARE(bank_payments(), 0);

        // "Confirm all exact" leaves the ambiguous, partial, over and unmatched lines alone.
        QTest::mouseClick(button(window, "confirm_exact_button"), Qt::LeftButton);
        // A reference into the window, not a copy, so the checks further down see the effect of
        // each later click.
        const QVector<LineChoice>& choices = window->choices();
        for (int line : {0, 1, 3, 6, 8})
            QCOMPARE(choices[line].action, LineChoice::Action::Confirm);
        for (int line : {2, 4, 5, 7})
            QCOMPARE(choices[line].action, LineChoice::Action::Pending);

        // An ambiguous line cannot be confirmed without a choice.
        select_row(table, 2);
        // Emptied so that the count below covers only the warning raised by this click.
        harness.dialogs.shown.clear();
        QTest::mouseClick(button(window, "confirm_line_button"), Qt::LeftButton);
        QCOMPARE(harness.dialogs.shown.size(), 1);
        QCOMPARE(harness.dialogs.shown.first().kind, QString("warning"));
        QCOMPARE(choices[2].action, LineChoice::Action::Pending);

        // The user puts it on Ελένη Δημητρίου's March.
        QComboBox* contract = window->contract_combo();
        // The combo box is searched by contract id, which is kept as the item's data, so the test
        // does not depend on the wording or order of its entries.
        contract->setCurrentIndex(contract->findData(portfolio.dimitriou));
        window->month_field()->setText("03/2026");
        QTest::mouseClick(button(window, "choose_line_button"), Qt::LeftButton);
        QCOMPARE(choices[2].action, LineChoice::Action::Confirm);
        // The 400.00 covers the chosen month exactly, so it stays in one allocation. The reason
        // shown in the row changes too, telling the user's own choice from a proposal.
        QCOMPARE(choices[2].allocations.size(), 1);
        QCOMPARE(choices[2].allocations.first().contract_id, portfolio.dimitriou);
        QCOMPARE(cell(table, 2, BankReviewModel::Reason), QString("Επιλογή του χρήστη"));

        // The partial line confirmed as proposed, the unknown one ignored.
        select_row(table, 4);
        QTest::mouseClick(button(window, "confirm_line_button"), Qt::LeftButton);
        select_row(table, 5);
        QTest::mouseClick(button(window, "ignore_line_button"), Qt::LeftButton);
        QCOMPARE(choices[5].action, LineChoice::Action::Ignore);
        QCOMPARE(bank_payments(), 0);

        // Closing with confirmed lines asks first; answered no, the window stays.
        harness.dialogs.answers.enqueue(false);
        // Rejecting is how Qt closes a dialog on Escape. Confirmed lines that are not yet recorded
        // would be lost, so a question comes first and a no keeps the window open.
        window->reject();
        QVERIFY(window->isVisible());
        QCOMPARE(harness.dialogs.shown.last().kind, QString("question"));

        // Declining the question writes nothing.
        harness.dialogs.answers.enqueue(false);
        QTest::mouseClick(button(window, "record_button"), Qt::LeftButton);
        QCOMPARE(bank_payments(), 0);

        harness.dialogs.answers.enqueue(true);
        QTest::mouseClick(button(window, "record_button"), Qt::LeftButton);
        // Five exact lines (six payments), the choice and the partial line.
        QCOMPARE(bank_payments(), 8);
        QCOMPARE(harness.dialogs.shown.last().kind, QString("information"));
        QCOMPARE(scalar("SELECT amount FROM payments WHERE contract_id = ? AND "
                        "payment_method = 'bank_transfer'",
                        {portfolio.nikolaou})
                     .toDouble(),
                 150.0);
        // The other candidate for the ambiguous line must get nothing: the user's choice went to
        // one contract only.
        QCOMPARE(scalar("SELECT COUNT(*) FROM payments WHERE contract_id = ?", {portfolio.ioannou})
                     .toInt(),
                 0);
        // The page behind shows them, and the review now sees them as recorded.
        QCOMPARE(page->history_model()->rowCount(), history_before + 8);
        // The seven recorded lines are the five exact ones, the choice and the partial. The over
        // line was left pending and the unmatched one ignored, so neither was recorded. Duplicates
        // are preset to Ignore, which keeps them out of a further recording.
        QCOMPARE(window->review()->count(core::import::ProposalKind::Duplicate), 7);
        QCOMPARE(window->choices()[0].action, LineChoice::Action::Ignore);

        // The same file once more adds nothing.
        harness.dialogs.files.enqueue({file});
        QTest::mouseClick(button(window, "choose_button"), Qt::LeftButton);
        QTest::mouseClick(button(window, "confirm_exact_button"), Qt::LeftButton);
        // A yes is kept ready, so if the window did ask, the recording would go ahead. The
        // unchanged count then shows that there was nothing to write, not that the question was
        // declined.
        harness.dialogs.answers.enqueue(true);
        window->record_confirmed();
        QCOMPARE(bank_payments(), 8);
        window->close();
    }

    void aFileOfNoLayoutIsReadThroughTheMappingRememberedOnce() {
        PageHarness harness;
        bank_fixture::make_portfolio();
        const QString file = harness.user_file("other_bank.csv", QByteArray());
        QVERIFY(bank_fixture::write_statement(bank_fixture::Layout::Mapped, file));
        ui::BankReviewWindow window(harness.dialogs);
        QStringList asked_with;
        // Replaces the mapping dialog. The headings it receives are kept so that the test can see
        // that it was called, and with the headings of this file.
        window.ask_mapping = [&](const QStringList& headings) {
            asked_with = headings;
            return std::optional<core::import::ColumnMapping>(bank_fixture::generic_mapping());
        };
        window.show();
        harness.dialogs.answers.enqueue(true);
        QVERIFY(window.load_file(file));
        QCOMPARE(asked_with.value(0), QString("Booking date"));
        QCOMPARE(window.table()->model()->rowCount(), 9);

        // Next time the same headings are read without asking.
        ui::BankReviewWindow again(harness.dialogs);
        // Being called at all ends the run. The return after it is never reached and only gives
        // the lambda the type that the callback needs.
        again.ask_mapping = [](const QStringList&) {
            qFatal("asked for a mapping remembered already");
            return std::optional<core::import::ColumnMapping>();
        };
        QVERIFY(again.load_file(file));
        // The count is the same as for a bank's own layout. It also shows that the first window,
        // which loaded the file without recording it, left no lines behind as duplicates.
        QCOMPARE(again.review()->count(core::import::ProposalKind::Exact), 5);
    }

    void theMonthsCloseRecordsTheTickedRowsWithTheirDates() {
        PageHarness harness;
        const bank_fixture::Portfolio portfolio = bank_fixture::make_portfolio();
        ui::MonthCloseWindow window(harness.dialogs);
        window.show();
        window.month_field()->setText("03/2026");
        QTest::mouseClick(button(&window, "close_show_button"), Qt::LeftButton);
        QAbstractItemModel* model = window.table()->model();
        QCOMPARE(model->rowCount(), 6);
        // The rows are found by label, since their order is not part of the test; -1 stays if a
        // contract is missing. The space after the number in the prefix keeps #1 from matching
        // #12.
        int nikolaou = -1, alfa = -1;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString label = model->index(r, 1).data().toString();
            if (label.startsWith(QString("#%1 ").arg(portfolio.nikolaou)))
                nikolaou = r;
            if (label.startsWith(QString("#%1 ").arg(portfolio.alfa)))
                alfa = r;
        }
        QVERIFY(nikolaou >= 0 && alfa >= 0);
        QCOMPARE(model->index(alfa, 2).data().toString(), QString("1.036,00 €"));
        // The same amount as in column 2, but in the plain form meant for editing, without the
        // currency or the separator of thousands.
        QCOMPARE(model->index(alfa, 5).data().toString(), QString("1036.00"));

        // Nothing ticked: nothing written.
        QTest::mouseClick(button(&window, "close_record_button"), Qt::LeftButton);
        QCOMPARE(scalar("SELECT COUNT(*) FROM payments").toInt(), 1);

        model->setData(model->index(nikolaou, 0), Qt::Checked, Qt::CheckStateRole);
        model->setData(model->index(alfa, 0), Qt::Checked, Qt::CheckStateRole);
        // This row gets a date of its own, while the other is left to the window's common date,
        // set next. The stored dates below show that the common one does not replace the row's
        // own.
        model->setData(model->index(nikolaou, 6), "28/03/2026", Qt::EditRole);
        window.date_field()->setText("31/03/2026");
        QComboBox* method = window.method_combo();
        method->setCurrentIndex(method->findData("cash"));
        // A bad amount stops everything.
        model->setData(model->index(alfa, 5), "abc", Qt::EditRole);
        QTest::mouseClick(button(&window, "close_record_button"), Qt::LeftButton);
        QCOMPARE(harness.dialogs.shown.last().kind, QString("warning"));
        // The first ticked row was valid, yet it is not written either: all ticked rows are
        // checked before any of them is recorded.
        QCOMPARE(scalar("SELECT COUNT(*) FROM payments").toInt(), 1);

        // A decimal comma is accepted although the cell was filled with a point.
        model->setData(model->index(alfa, 5), "1036,00", Qt::EditRole);
        QTest::mouseClick(button(&window, "close_record_button"), Qt::LeftButton);
        // The portfolio's own payment and the two ticked rows.
        QCOMPARE(scalar("SELECT COUNT(*) FROM payments").toInt(), 3);
        QCOMPARE(scalar("SELECT payment_date || ' ' || payment_method || ' ' || payment_month "
                        "FROM payments WHERE contract_id = ?",
                        {portfolio.nikolaou})
                     .toString(),
                 QString("28/03/2026 cash 03/2026"));
        QCOMPARE(scalar("SELECT payment_date FROM payments WHERE contract_id = ?", {portfolio.alfa})
                     .toString(),
                 QString("31/03/2026"));
        // Shown again: those two owe nothing more.
        model = window.table()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString label = model->index(r, 1).data().toString();
            if (label.startsWith(QString("#%1 ").arg(portfolio.nikolaou)) ||
                label.startsWith(QString("#%1 ").arg(portfolio.alfa)))
                QCOMPARE(model->index(r, 4).data().toString(), QString("0,00 €"));
        }
    }

    // Pictures of the windows and of the payments page's header for a look by eye, in Greek
    // and English at the sizes of CASOVEL_SHOT_SIZES; nothing when CASOVEL_SHOTS is unset.
    void shots() {
        const QString folder = qEnvironmentVariable("CASOVEL_SHOTS");
        if (folder.isEmpty())
            QSKIP("CASOVEL_SHOTS is not set");
        QDir().mkpath(folder);
        // The theme and the table behaviours apply to the whole application and are not undone
        // here. This slot is declared last, so the other tests have already run without them.
        ui::apply_theme(*qApp);
        ui::install_table_behaviours(*qApp);
        PageHarness harness;
        bank_fixture::make_portfolio();
        const QString file = harness.user_file("statementexport20-04-2026.xlsx", QByteArray());
        QVERIFY(bank_fixture::write_statement(bank_fixture::Layout::Nbg, file));
        for (const QString language : {"el", "en"}) {
            // Set before the windows are created, so that their texts are built in this language.
            core::set_language(language);
            for (const QString size :
                 qEnvironmentVariable("CASOVEL_SHOT_SIZES", "1024x700,1366x768").split(',')) {
                // A size such as 1024x700 is split at the x into width 1024 and height 700.
                const int width = size.section('x', 0, 0).toInt();
                const int height = size.section('x', 1, 1).toInt();
                const QString tag = language + "_" + size;
                harness.area.resize(width - 220, height);
                harness.open(ui::show_payments);
                // Lets the event loop run for a moment, so that layout and painting are finished
                // before the picture is taken.
                QTest::qWait(100);
                harness.area.grab().save(QDir(folder).filePath("bank_payments_" + tag + ".png"));

                ui::BankReviewWindow review(harness.dialogs);
                review.resize(width, height);
                review.show();
                QVERIFY(review.load_file(file));
                // Only marks the lines and records nothing, so each language and size starts from
                // the same data. Selecting the ambiguous line then shows the window with a line
                // that still needs a choice.
                review.confirm_all_exact();
                select_row(review.table(), 2);
                QTest::qWait(100);
                review.grab().save(QDir(folder).filePath("bank_review_" + tag + ".png"));

                ui::MonthCloseWindow close(harness.dialogs);
                close.resize(width, height);
                close.show();
                close.month_field()->setText("03/2026");
                close.load_month();
                QTest::qWait(100);
                close.grab().save(QDir(folder).filePath("bank_close_" + tag + ".png"));
            }
        }
        // The language is shared by the whole process, so it is put back to Greek after the
        // English pictures.
        core::set_language("el");
    }
};

// Supplies main with a QApplication, which widgets need. As the class with Q_OBJECT is declared in
// a source file, its generated moc code has to be included after it.
QTEST_MAIN(BankWindowTest)
#include "test_bank_window.moc"
