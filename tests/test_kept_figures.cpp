// Figures kept between page openings: the dashboard, the reminders, the lease declarations due,
// the reports and the tax year are given again while the database file is unchanged, and never once
// any write reached it: every write path of the program, a write by another program, a restore.

#include "import_fixture.h"
#include "support/temp_data.h"

#include "base/clock.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/files/archive_backup.h"
#include "core/files/backup.h"
#include "core/import/bank_matching.h"
#include "core/import/spreadsheet_import.h"
#include "core/oversight/dashboard_data.h"
#include "core/oversight/figures_ahead.h"
#include "core/oversight/kept_figures.h"
#include "core/oversight/lease_declarations.h"
#include "core/oversight/payment_calendar.h"
#include "core/oversight/reminders_data.h"
#include "core/oversight/reports.h"
#include "core/oversight/tax_owners.h"
#include "core/oversight/tax_year_form.h"
#include "core/records/bin.h"
#include "core/records/deposits.h"
#include "database/db.h"
#include "database/owners.h"
#include "database/rent.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <functional>
#include <optional>

using namespace core;
using testing_support::DatabaseTest;

namespace {

// The fixed day behind the whole portfolio: the running lease is in its sixth month, its increase
// of 1 July is still ahead, and the other lease ended in the year before.
const QDate TODAY(2026, 6, 15);

// Runs one statement through the program's own connection. The returned id means something after
// an INSERT only; callers that update or delete ignore it.
qint64 run(const QString& sql, std::initializer_list<QVariant> values = {}) {
    Connection connection = get_connection();
    connection.run(sql, values);
    return connection.last_insert_id();
}

QVariant scalar(const QString& sql, std::initializer_list<QVariant> values = {}) {
    Connection connection = get_connection();
    return connection.scalar(sql, values);
}

// The payment date is 5 June 2026 whatever rent month is given, so the rent month and the date of
// the money are separate things here: the 2025 rent of the ended lease is also dated 2026.
qint64 pay(qint64 contract, const QString& month, double amount) {
    return run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
               "payment_method) VALUES (?, '05/06/2026', ?, ?, 'cash')",
               {contract, amount, month});
}

// Two leases: one running since January 2026 with a deposit held and a percentage increase
// due in July, one ended in 2025 with months still owed and its deposit held.
struct Portfolio {
    // The three ids are zero until make_portfolio fills them. The write paths use them to name the
    // rows they change.
    qint64 running = 0;
    qint64 ended = 0;
    qint64 running_payment = 0;
};

// Gives every page something to show. The running lease has January and February paid in full, 200
// of 500 for March, and 600 of its 1000 deposit received. The ended lease was due 12 × 400 = 4800
// and got 9 × 400 = 3600, so October to December, 1200, are owed against a deposit of 800.
Portfolio make_portfolio() {
    Portfolio p;
    const qint64 a1 = run("INSERT INTO properties (code, property_type, address, status) "
                          "VALUES ('Α1', 'apartment', 'Ερμού 1', 'rented')");
    const qint64 a2 = run("INSERT INTO properties (code, property_type, address, status) "
                          "VALUES ('Α2', 'apartment', 'Σταδίου 2', 'available')");
    const qint64 maria =
        run("INSERT INTO tenants (full_name, tax_number) VALUES ('Μαρία Κ.', '111111111')");
    const qint64 nikos =
        run("INSERT INTO tenants (full_name, tax_number) VALUES ('Νίκος Π.', '222222222')");
    p.running = run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                    "monthly_rent, deposit, deposit_months, deposit_paid, increase_type, "
                    "increase_value, first_increase_date) "
                    "VALUES (?, ?, '01/01/2026', '31/12/2028', 500, 1000, 2, 600, "
                    "'percentage', 3, '01/07/2026')",
                    {a1, maria});
    p.ended = run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                  "monthly_rent, deposit, deposit_months, deposit_paid) "
                  "VALUES (?, ?, '01/01/2025', '31/12/2025', 400, 800, 2, 800)",
                  {a2, nikos});
    // The January payment is the one whose id is kept, since several write paths edit, delete or
    // bin it.
    p.running_payment = pay(p.running, "01/2026", 500);
    pay(p.running, "02/2026", 500);
    pay(p.running, "03/2026", 200);
    // The month is padded to two digits, so 1 becomes "01/2025", the same form as the other
    // payment months.
    for (int month = 1; month <= 9; ++month)
        pay(p.ended, QStringLiteral("%1/2025").arg(month, 2, 10, QLatin1Char('0')), 400);
    return p;
}

// Money is compared in whole cents, so 500.0 reads "50000" and a rounding tail in a double cannot
// make two equal amounts look different.
QString money_text(double value) {
    return QString::number(to_cents(value));
}

// Everything the dashboard, the reminders and the reports show, as one text.
QString dashboard_text(const DashboardData& d) {
    // The items are joined in the order in which they come, so a changed order counts as a
    // difference just as a changed amount does. A new field of DashboardData is not checked until
    // it is added here.
    QStringList parts{QString::number(d.total_properties),
                      QString::number(d.rented_properties),
                      QString::number(d.active_contracts),
                      money_text(d.expected_current_month),
                      money_text(d.received_current_month),
                      money_text(d.outstanding_total),
                      QString::number(d.partial_count),
                      QString::number(d.unpaid_count),
                      QString::number(d.overdue_count),
                      d.complete ? "complete" : "incomplete"};
    for (const ExpiringContract& e : d.expiring_contracts)
        parts << QString::number(e.contract_id) + e.property + e.tenant + e.end_date.toString();
    for (const OverdueItem& o : d.overdue_items)
        parts << QString::number(o.contract_id) + o.month_text + o.property + o.tenant +
                     money_text(o.expected) + "/" + money_text(o.paid) + "/" +
                     money_text(o.balance);
    for (const TopProperty& t : d.top_properties)
        parts << t.property + money_text(t.amount);
    parts << d.monthly_chart_labels.join(",");
    for (double v : d.monthly_chart_values)
        parts << money_text(v);
    return parts.join("|");
}

QString reminders_text(const reminders::RemindersData& r) {
    QStringList parts{money_text(r.rent_total), money_text(r.deposit_total),
                      money_text(r.ended_total)};
    for (const reminders::RentItem& i : r.rent_items)
        parts << i.month + i.property + i.tenant + money_text(i.expected) + "/" +
                     money_text(i.paid) + "/" + money_text(i.balance) + i.status;
    for (const reminders::DepositItem& i : r.deposit_items)
        parts << i.property + i.tenant + money_text(i.required) + "/" + money_text(i.paid) +
                     "/" + money_text(i.difference);
    for (const reminders::ExpiryItem& i : r.expiry_items)
        parts << i.property + i.tenant + i.date.toString() + QString::number(i.days);
    for (const reminders::IncreaseItem& i : r.increase_items)
        parts << QString::number(i.contract_id) + i.property + i.tenant + i.date.toString() +
                     i.value;
    for (const reminders::EndedItem& i : r.ended_items)
        parts << QString::number(i.contract_id) + i.property + i.tenant + i.end.toString() +
                     money_text(i.arrears) + "/" + money_text(i.deposit_held) + "/" +
                     money_text(i.net);
    // The declarations due are not part of the argument; they are loaded here by a call of their
    // own. The text therefore depends on the current day and database too, and each call adds one
    // more kept figure to the counts.
    for (const DeclarationDue& d : lease_declarations_due(today()))
        parts << QString::number(d.contract_id) + d.property_code + d.tenant +
                     d.event_date.toString() + d.due.toString() + (d.overdue ? "!" : "");
    return parts.join("|");
}

// The range spans 2025 and 2026, so both leases fall inside it. Summary and rows are taken
// together, which shows a total that no longer fits its rows.
QString report_text(const QString& kind) {
    ReportFilter filter;
    filter.kind = kind;
    filter.from_text = "01/01/2025";
    filter.to_text = "31/12/2026";
    const ReportState state = build_report(filter);
    QStringList parts{state.title, money_text(state.summary.expected),
                      money_text(state.summary.received), money_text(state.summary.balance),
                      money_text(state.summary.digital_duty)};
    for (const QVariantList& row : state.rows) {
        QStringList cells;
        for (const QVariant& cell : row)
            cells << cell.toString();
        parts << cells.join(";");
    }
    return parts.join("|");
}

// Everything the tax year page shows of one form: its rows, totals, properties, the return's
// figures of each contract and the estimates of the owners concerned.
QString tax_form_text(const TaxYearForm& f) {
    // Prints a whole number as it is, with no conversion. It serves for contract ids and list
    // sizes below as well as for cents.
    const auto cents = [](qint64 value) { return QString::number(value); };
    QStringList parts{QString::number(f.year.year), QString::number(f.owners.size())};
    // A missing prefilled amount or share is written as "-", so that it differs from a saved zero,
    // which is written as "0".
    for (const TaxYearRow& r : f.year.rows)
        parts << QString::number(int(r.kind)) + r.property_code + r.tenant +
                     r.from.toString(Qt::ISODate) + r.to.toString(Qt::ISODate) +
                     QString::number(r.months) + "/" + cents(r.rent_due_cents) + "/" +
                     cents(r.duty_cents) + "/" + cents(r.received_cents) + "/" +
                     cents(r.uncollected_cents) + "/" + r.owing_months.join(",") + "/" +
                     (r.prefilled_cents ? cents(*r.prefilled_cents) : "-") + "/" +
                     (r.share ? QString::number(*r.share) : "-") + r.declaration_number;
    const TaxYearTotals& t = f.year.totals;
    parts << cents(t.rent_due_cents) + "/" + cents(t.received_cents) + "/" +
                 cents(t.uncollected_cents) + "/" + cents(t.expenses_cents) + "/" +
                 cents(t.prefilled_cents) + "/" + QString::number(t.differing) + "/" +
                 QString::number(t.unchecked) + "/" + QString::number(t.vacant_spans) + "/" +
                 cents(t.paid_in_year_cents);
    for (const TaxYearExpenses& p : f.year.properties)
        parts << p.property_code + cents(p.expenses_cents) + "/" + cents(p.paid_in_year_cents) +
                     "/" + cents(p.cash_result_cents);
    // Of the uncollected months just their number goes into the text, next to the amounts they add
    // up to.
    for (const TaxReturnRow& r : f.tax.rows)
        parts << cents(r.contract_id) + ":" + cents(r.rent_due_cents) + "/" +
                     cents(r.unrecognised_cents) + "/" + cents(r.exempt_cents) + "/" +
                     cents(r.untaxed_uncollected_cents) + "/" + cents(r.uncollected.size());
    for (const EarlierYearRent& e : f.tax.earlier_years)
        parts << cents(e.contract_id) + e.month_text + cents(e.cents);
    for (const OwnerReturn& o : f.owner_returns)
        parts << o.owner.name + cents(o.tax.estimate.gross_cents) + "/" +
                     cents(o.tax.estimate.deduction_cents) + "/" +
                     cents(o.tax.estimate.taxable_cents) + "/" + cents(o.tax.estimate.tax_cents);
    return parts.join("|");
}

// The years the tax year page offers, and its forms of the last year and of this one, for every
// owner and for the first owner alone.
QString tax_year_text() {
    QStringList parts;
    // The years offered are part of the text, so a lease moved to an earlier year shows even where
    // the forms of 2025 and 2026 stay the same.
    for (const int year : tax_year_choices())
        parts << QString::number(year);
    // 2025 is the year of the ended lease, 2026 that of the running one. Each is built without an
    // owner and with one, since the two are different requests.
    for (const int year : {2025, 2026}) {
        parts << tax_form_text(build_tax_year_form(year, std::nullopt));
        parts << tax_form_text(build_tax_year_form(year, FIRST_OWNER_ID));
    }
    return parts.join("#");
}

// One text for each group of pages. The defaulted comparison covers all four, and the compiler
// derives != from it.
struct Figures {
    QString dashboard;
    QString reminders;
    QString reports;
    QString tax_year;
    bool operator==(const Figures& other) const = default;
};

// What the pages would show now, through the kept figures.
Figures figures() {
    // Goes through the same loading functions as the pages, so each part may be computed or given
    // again, depending on what is kept at that moment. The five reports are joined into one text.
    return {dashboard_text(load_dashboard_data()), reminders_text(reminders::load_data()),
            report_text(REPORT_INCOME_BY_MONTH) + "#" + report_text(REPORT_OUTSTANDING) + "#" +
                report_text(REPORT_DEPOSITS) + "#" + report_text(REPORT_UPCOMING_INCREASES) + "#" +
                report_text(REPORT_CONTRACTS),
            tax_year_text()};
}

// The same computed afresh, nothing kept.
Figures fresh_figures() {
    // The figures computed here are kept in their turn. A result from the kept figures that is to
    // be checked against these must therefore be taken before this call.
    forget_kept_figures();
    return figures();
}

class KeptFiguresTest : public DatabaseTest {
protected:
    // The base class goes first, because the portfolio is written to its database. The clock and
    // the language are set before anything is loaded, and figures left by an earlier test are
    // dropped so that the counts start from a known point.
    void SetUp() override {
        DatabaseTest::SetUp();
        set_now(QDateTime(TODAY, QTime(10, 0)));
        set_language("el");
        forget_kept_figures();
        portfolio = make_portfolio();
    }

public:
    // Public because the write paths are free functions and lambdas, which reach it through a
    // reference to the fixture.
    Portfolio portfolio;
};

// One way of writing to the file. `prepare` runs before the figures are kept (what the write
// needs: a backup to restore, a record in the bin); `write` is the write itself. `changes`:
// the write changes what the pages show, so that keeping the old figures would be seen.
struct WritePath {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    std::function<void(KeptFiguresTest&, QString&)> prepare;
    // Must be set for each path, as the test calls it without a check; an empty std::function
    // would throw. `prepare` may be null.
    std::function<void(KeptFiguresTest&, QString&)> write;
    bool changes = true;
};

// Joins the fixture to the parameter, so that each path runs on a database and a portfolio of its
// own.
class KeptFiguresWriteTest : public KeptFiguresTest,
                             public ::testing::WithParamInterface<WritePath> {};

// Runs once for each write path: keep the figures, prove they are kept, write, then compare what
// the pages give with a computation that starts from nothing.
TEST_P(KeptFiguresWriteTest, FiguresAfterTheWriteAreThoseOfAFreshComputation) {
    const WritePath& path = GetParam();
    QString handover; // what prepare leaves for write: a file, an identifier
    if (path.prepare)
        path.prepare(*this, handover);
    const Figures before = figures();
    // Kept: a second opening gives the same figures without computing them again.
    const KeptFigureCounts counts = kept_figure_counts();
    ASSERT_EQ(figures(), before);
    // Without these two checks the comparison after the write would also pass for a program that
    // keeps nothing at all, and the test would prove nothing.
    ASSERT_EQ(kept_figure_counts().computed, counts.computed);
    ASSERT_GT(kept_figure_counts().reused, counts.reused);

    path.write(*this, handover);
    // Taken before fresh_figures, which forgets what is kept. In the other order both results
    // would come from the fresh computation and a stale figure could not be seen.
    const Figures after = figures();
    const Figures fresh = fresh_figures();
    // The four texts are compared one by one, so that a failure names the group of pages that was
    // left stale.
    EXPECT_EQ(after.dashboard, fresh.dashboard);
    EXPECT_EQ(after.reminders, fresh.reminders);
    EXPECT_EQ(after.reports, fresh.reports);
    EXPECT_EQ(after.tax_year, fresh.tax_year);
    if (path.changes)
        EXPECT_NE(fresh, before) << "the write changed nothing the pages show";
}

// The payment for April comes after the copy is made. The figures are then kept with it, and
// restoring the copy takes it away, so the restore changes what the pages show.
void backup_then_pay(KeptFiguresTest& t, QString& file) {
    file = create_backup();
    pay(t.portfolio.running, "04/2026", 500);
}

// Both rows name the running lease by property code, tax number and start date: 500 for April and
// 250 for May. The function returns void because ASSERT_TRUE needs that; on failure it ends this
// function and not its caller.
void write_payments_workbook(const QString& path) {
    ASSERT_TRUE(import_fixture::write_workbook(
        path, {{"Πληρωμές",
                {{"Κωδικός ακινήτου", "ΑΦΜ ενοικιαστή", "Έναρξη συμφωνητικού", "Μήνας πληρωμής",
                  "Ημερομηνία πληρωμής", "Ποσό πληρωμής (€)"},
                 {"Α1", "111111111", "01/01/2026", "04/2026", "05/04/2026", "#500"},
                 {"Α1", "111111111", "01/01/2026", "05/2026", "05/05/2026", "#250"}}}}));
}

// One entry for each way the data can change. A new way of writing belongs here too, with
// `changes` set to false if the pages need not show it. An ASSERT inside a lambda ends that
// lambda, and the test is still marked as failed.
const WritePath WRITE_PATHS[] = {
    {"PaymentAdded", nullptr,
     [](KeptFiguresTest& t, QString&) {
         record_calendar_payment(t.portfolio.running, "04/2026", 500.0, "cash");
     }},
    {"PaymentEdited", nullptr,
     [](KeptFiguresTest& t, QString&) {
         // Moves the January payment to May and lowers it to 450, so one month loses its payment
         // and another gains one in a single statement.
         run("UPDATE payments SET amount = ?, payment_month = ? WHERE id = ?",
             {450.0, "05/2026", t.portfolio.running_payment});
     }},
    {"PaymentDeleted", nullptr,
     [](KeptFiguresTest& t, QString&) {
         ASSERT_TRUE(delete_payment_by_id(t.portfolio.running_payment));
     }},
    {"BulkPayments", nullptr,
     [](KeptFiguresTest& t, QString&) {
         // April and May have no payment yet in the portfolio, so both months are recorded and the
         // count is 2.
         ASSERT_EQ(commit_bulk_payments(t.portfolio.running, {"04/2026", "05/2026"}, "cash"), 2);
     }},
    {"Import", nullptr,
     [](KeptFiguresTest&, QString&) {
         const QString file = get_app_root() + "/payments.xlsx";
         write_payments_workbook(file);
         const import::ImportPlan plan = import::plan_file(file, import::RecordKind::Payments);
         const import::ImportSummary summary = import::commit_import(plan, false);
         // If no row were imported the figures would rightly stay the same, so the number of
         // payments added is checked first.
         ASSERT_EQ(summary.added[int(import::RecordKind::Payments)], 2);
     }},
    {"RestoreOfADatabaseCopy", backup_then_pay,
     [](KeptFiguresTest&, QString& file) { restore_backup(file); }},
    {"RestoreOfAFullBackup",
     [](KeptFiguresTest& t, QString& file) {
         // As with the copy of the database, the payment is made after the backup, so that the
         // restore has something to undo.
         file = create_full_backup();
         pay(t.portfolio.running, "04/2026", 500);
     },
     [](KeptFiguresTest&, QString& file) { restore_full_backup(file); }},
    {"PaymentMovedToTheBin", nullptr,
     [](KeptFiguresTest& t, QString&) {
         ASSERT_TRUE(move_to_bin(BinKind::Payment, t.portfolio.running_payment));
     }},
    {"ContractMovedToTheBin", nullptr,
     [](KeptFiguresTest& t, QString&) {
         ASSERT_TRUE(move_to_bin(BinKind::Contract, t.portfolio.ended));
     }},
    {"RestoredFromTheBin",
     [](KeptFiguresTest& t, QString& item) {
         // The payment goes to the bin before the figures are kept, so bringing it back is the
         // write under test. The id of the bin's record is handed over as text, the one form that
         // serves files and ids alike.
         const std::optional<qint64> id = move_to_bin(BinKind::Payment, t.portfolio.running_payment);
         ASSERT_TRUE(id);
         item = QString::number(*id);
     },
     [](KeptFiguresTest&, QString& item) { restore_from_bin(item.toLongLong()); }},
    {"DepositAppliedToArrears", nullptr,
     [](KeptFiguresTest& t, QString&) {
         // The ended lease owes 1200 and holds a deposit of 800, so there is both something to
         // settle and something to settle it with.
         const DepositApplication applied = apply_deposit_to_arrears(t.portfolio.ended, TODAY);
         (void)applied;
     }},
    {"DepositReturned", nullptr,
     [](KeptFiguresTest& t, QString&) {
         // This entry passes false for `changes`, so no visible difference is asked for. The
         // comparison with a fresh computation is made all the same.
         record_deposit_movement(t.portfolio.running, DEPOSIT_RETURNED, TODAY, 100.0, "cash");
     },
     false},
    {"DepositReceivedChanged", nullptr,
     [](KeptFiguresTest& t, QString&) {
         // The deposit received goes from 600 to the full 1000, which closes the gap of 400 in the
         // reminders.
         run("UPDATE contracts SET deposit_paid = 1000 WHERE id = ?", {t.portfolio.running});
     }},
    {"BankStatementMatched", nullptr,
     [](KeptFiguresTest& t, QString&) {
         import::BankStatement statement;
         import::BankLine line;
         // One credit of 50000 cents, that is 500.00, equal to the monthly rent of the running
         // lease.
         line.row = 2;
         line.date = QDate(2026, 4, 3);
         line.cents = 50000;
         line.description = "ΕΝΟΙΚΙΟ ΑΠΡΙΛΙΟΥ";
         line.payer_name = "ΜΑΡΙΑ Κ";
         statement.credits.append(line);
         const import::StatementReview review = import::propose_statement(statement);
         // The whole amount is confirmed for April 2026, a month without a payment. The
         // confirmation is given by the test itself and does not depend on what the review
         // proposed.
         const import::ConfirmSummary summary = import::confirm_statement(
             statement, review, {{0, {{t.portfolio.running, "04/2026", 50000}}}});
         ASSERT_EQ(summary.payments, 1);
     }},
    {"RentChanged", nullptr,
     [](KeptFiguresTest& t, QString&) {
         run("UPDATE contracts SET monthly_rent = 520 WHERE id = ?", {t.portfolio.running});
     }},
    {"IncreaseChanged", nullptr,
     [](KeptFiguresTest& t, QString&) {
         run("UPDATE contracts SET increase_type = 'fixed_amount', increase_value = 20 "
             "WHERE id = ?",
             {t.portfolio.running});
     }},
    {"AgreedRentOfAPeriodChanged",
     [](KeptFiguresTest& t, QString&) {
         // The lease type and the period row are set up beforehand, so that the write under test
         // touches contract_rent_periods alone. A change seen through the contracts table would
         // not prove that this table is watched.
         run("UPDATE contracts SET increase_type = 'scheduled' WHERE id = ?",
             {t.portfolio.running});
         run("INSERT INTO contract_rent_periods (contract_id, period_number, start_date, "
             "end_date, monthly_rent) VALUES (?, 1, '01/01/2026', '31/12/2026', 500)",
             {t.portfolio.running});
     },
     [](KeptFiguresTest& t, QString&) {
         run("UPDATE contract_rent_periods SET monthly_rent = 480 WHERE contract_id = ?",
             {t.portfolio.running});
     }},
    {"ContractStartMovedToAnEarlierYear", nullptr,
     [](KeptFiguresTest& t, QString&) {
         // The years offered go back to it.
         run("UPDATE contracts SET start_date = '01/01/2021' WHERE id = ?", {t.portfolio.ended});
     }},
    {"ContractEndMoved", nullptr,
     [](KeptFiguresTest& t, QString&) {
         // The new end is 15 days after TODAY, where the old one was more than two years away.
         run("UPDATE contracts SET end_date = '30/06/2026' WHERE id = ?", {t.portfolio.running});
     }},
    {"WrittenByAnotherProgram", nullptr,
     [](KeptFiguresTest& t, QString&) {
         // Another copy of the program (or any other program) on its own handle.
         sqlite3* other = nullptr;
         // This handle is opened through SQLite directly and shares nothing with the program's
         // connections. The write can be noticed from the database file alone, not from any code
         // of the program having run.
         ASSERT_EQ(sqlite3_open(database_file().toUtf8().constData(), &other), SQLITE_OK);
         // sqlite3_exec takes no bound values, so the id is put into the text; it is a number made
         // by the test.
         const QByteArray sql = QStringLiteral("INSERT INTO payments (contract_id, payment_date, "
                                               "amount, payment_month) VALUES "
                                               "(%1, '05/04/2026', 500, '04/2026')")
                                    .arg(t.portfolio.running)
                                    .toUtf8();
         const int rc = sqlite3_exec(other, sql.constData(), nullptr, nullptr, nullptr);
         // Closed before the result is checked, because a failing ASSERT_EQ returns at once and
         // would leave the handle open.
         sqlite3_close(other);
         ASSERT_EQ(rc, SQLITE_OK);
     }},
    {"PrefilledAmountSaved", nullptr,
     [](KeptFiguresTest& t, QString&) { save_prefilled_amount(2025, t.portfolio.ended, 3600.0); }},
    {"OwnersPrefilledAmountSaved", nullptr,
     [](KeptFiguresTest& t, QString&) {
         // 3600 is what the ended lease received for 2025, nine months of 400. It is saved for one
         // owner here, where the entry above saves it for the contract.
         save_owner_prefilled_amount(2025, t.portfolio.ended, FIRST_OWNER_ID, 3600.0);
     }},
    {"PropertySharedWithASecondOwner", nullptr,
     [](KeptFiguresTest& t, QString&) {
         // The partner is added first, since the shares refer to owners by id. The property is
         // then split into two equal parts of 5000, which changes the return of the first owner.
         const qint64 partner = add_owner({0, "Συνιδιοκτήτρια", "", ""});
         const qint64 property =
             scalar("SELECT property_id FROM contracts WHERE id = ?", {t.portfolio.ended})
                 .toLongLong();
         set_property_shares(property, {{FIRST_OWNER_ID, 5000}, {partner, 5000}});
     }},
    {"CourtDocumentForTheUncollectedMonths", nullptr,
     [](KeptFiguresTest& t, QString&) {
         // The lease has three uncollected months, October to December 2025, for which such a
         // document can matter.
         add_legal_step(t.portfolio.ended, {0, "payment_order", QDate(2026, 2, 10), ""});
     }},
    {"ExpenseAdded", nullptr,
     [](KeptFiguresTest& t, QString&) {
         // The property id is taken from the contract inside the statement. The expense is dated
         // March 2025, so it belongs to the tax year of the ended lease.
         run("INSERT INTO expenses (property_id, expense_date, category, amount) "
             "SELECT property_id, '10/03/2025', 'Επισκευές', 120 FROM contracts WHERE id = ?",
             {t.portfolio.ended});
     }},
    {"PaymentDateMovedToAnotherYear", nullptr,
     [](KeptFiguresTest& t, QString&) {
         // The same rent month, paid a year later: the cash of both years moves.
         run("UPDATE payments SET payment_date = '05/01/2026' WHERE contract_id = ? AND "
             "payment_month = '09/2025'",
             {t.portfolio.ended});
     }},
    {"TableMadeAgain", nullptr,
     [](KeptFiguresTest&, QString&) {
         // A change of layout: no row trigger sees a table emptied by being made again.
         Connection connection = get_connection();
         Transaction transaction(connection);
         // WHERE 0 copies the columns and no rows. The new table has neither the keys nor the
         // triggers of the old one, and dropping the old one fires no delete trigger, so counting
         // by triggers alone would miss that all payments are gone.
         connection.exec("CREATE TABLE payments_copy AS SELECT * FROM payments WHERE 0");
         connection.exec("DROP TABLE payments");
         connection.exec("ALTER TABLE payments_copy RENAME TO payments");
         // All three steps are committed together, so no reader finds the database without a
         // payments table.
         transaction.commit();
     }},
};

INSTANTIATE_TEST_SUITE_P(EveryWritePath, KeptFiguresWriteTest, ::testing::ValuesIn(WRITE_PATHS),
                         [](const ::testing::TestParamInfo<WritePath>& info) {
                             // Replaces the default numbering, so a failing run names the write
                             // path itself.
                             return std::string(info.param.name);
                         });

// The data stays the same throughout; what changes is the day and then the language. Figures kept
// for one day or language must not be given for another.
TEST_F(KeptFiguresTest, AnotherDayOrLanguageIsComputedForItself) {
    const Figures june = figures();
    // In July a new month is due and the increase of 1 July has passed, so the figures have to
    // differ from those of June.
    set_now(QDateTime(QDate(2026, 7, 2), QTime(10, 0)));
    const Figures july = figures();
    EXPECT_NE(july, june);
    // This also forgets the June figures. The last check of the test therefore computes June
    // again, with July's figures in both languages kept beside it.
    EXPECT_EQ(july, fresh_figures());
    set_language("en");
    const Figures english = figures();
    EXPECT_NE(english.dashboard, july.dashboard); // the chart's month names
    EXPECT_EQ(english, fresh_figures());
    set_language("el");
    set_now(QDateTime(TODAY, QTime(10, 0)));
    EXPECT_EQ(figures(), june);
}

// Follows the state of the file through one write after another. Each kind of write has to move at
// least one part of the state, or figures kept before it would be taken as current.
TEST_F(KeptFiguresTest, EveryWriteChangesTheStateInItsOwnTransaction) {
    const auto state = [] {
        Connection connection = get_connection();
        // The state is optional, being absent when the file has no change record. It is read
        // without a check here because a new database has one.
        return *read_data_state(connection);
    };
    const DataState first = state();
    // The generation marks the file itself and the other parts its writes, so it must stay the
    // same through the ordinary writes that follow.
    EXPECT_EQ(first.generation.size(), 32);
    // A new key raises its table's sequence; the counter counts the rest.
    const qint64 payment = pay(portfolio.running, "04/2026", 1);
    const DataState inserted = state();
    EXPECT_EQ(inserted.generation, first.generation);
    EXPECT_GT(inserted.sequences, first.sequences);
    EXPECT_EQ(inserted.counter, first.counter);
    run("UPDATE payments SET amount = 2 WHERE id = ?", {payment});
    const DataState updated = state();
    // An update gives no new key, so the sequences cannot show it and the counter has to.
    EXPECT_GT(updated.counter, inserted.counter);
    run("DELETE FROM payments WHERE id = ?", {payment});
    const DataState deleted = state();
    EXPECT_GT(deleted.counter, updated.counter);
    // The same key given again (a record back from the bin) is seen: a payment by the
    // number of payments, a row of another table by the counter.
    run("INSERT INTO payments (id, contract_id, payment_date, amount, payment_month) "
        "VALUES (?, ?, '05/04/2026', 1, '04/2026')",
        {payment, portfolio.running});
    // The id was given before, so the sequence does not rise. Going by the sequences alone this
    // state would equal the one after the deletion, and the row would go unseen.
    const DataState again = state();
    EXPECT_EQ(again.payments, deleted.payments + 1);
    EXPECT_EQ(again.sequences, deleted.sequences);
    EXPECT_NE(again, deleted);
    // The same round for another table: insert, delete, insert with the old id. Here the second
    // insert has to raise the counter, as there is no count of tenants to compare.
    const qint64 tenant = run("INSERT INTO tenants (full_name) VALUES ('Άλλος')");
    run("DELETE FROM tenants WHERE id = ?", {tenant});
    const DataState tenant_gone = state();
    run("INSERT INTO tenants (id, full_name) VALUES (?, 'Άλλος')", {tenant});
    EXPECT_GT(state().counter, tenant_gone.counter);
    const DataState tenant_back = state();
    // A table without such keys counts its inserts.
    run("INSERT INTO app_settings (setting_key, setting_value) VALUES ('a key', 'a value')");
    const DataState setting = state();
    EXPECT_GT(setting.counter, tenant_back.counter);
    {
        // A write rolled back leaves the state as it was.
        Connection connection = get_connection();
        // Never committed, so leaving the block undoes the writes and whatever their triggers
        // counted. If the state moved here, good figures would be thrown away for a write that did
        // not happen.
        Transaction transaction(connection);
        connection.run("DELETE FROM payments");
        connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month) "
                       "VALUES (?, '05/05/2026', 1, '05/2026')",
                       {portfolio.running});
    }
    EXPECT_EQ(state(), setting);
    // The upgrade at every start keeps the file's generation and its counting as it is.
    const QVariant triggers =
        scalar("SELECT group_concat(name || sql, '|') FROM sqlite_master WHERE type = 'trigger'");
    create_database();
    EXPECT_EQ(state().generation, setting.generation);
    EXPECT_EQ(scalar("SELECT group_concat(name || sql, '|') FROM sqlite_master "
                     "WHERE type = 'trigger'"),
              triggers);
}

TEST_F(KeptFiguresTest, AnOlderFormOfTheCountingIsMadeAgain) {
    {
        Connection connection = get_connection();
        // The replacement keeps the name but its body counts nothing. An upgrade that looked at
        // the name alone would leave it, and inserts into contracts could go unnoticed.
        connection.exec("DROP TRIGGER data_changes_contracts_insert");
        connection.exec("CREATE TRIGGER data_changes_contracts_insert AFTER INSERT ON contracts "
                        "BEGIN SELECT 1; END");
        // The payments' insert trigger of an earlier form goes.
        connection.exec("CREATE TRIGGER data_changes_payments_insert AFTER INSERT ON payments "
                        "BEGIN UPDATE data_changes SET counter = counter + 1 WHERE id = 1; END");
    }
    create_database();
    const auto state = [] {
        Connection connection = get_connection();
        return *read_data_state(connection);
    };
    // This trigger must be gone, not just replaced: payments are told by their sequence and their
    // number, as the test above shows.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = "
                     "'data_changes_payments_insert'")
                  .toInt(),
              0);
    // A copy of an existing row is used so that its property and tenant are valid references.
    const qint64 contract =
        run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, monthly_rent) "
            "SELECT property_id, tenant_id, start_date, end_date, 400 FROM contracts LIMIT 1");
    const DataState before = state();
    run("DELETE FROM contracts WHERE id = ?", {contract});
    const DataState deleted = state();
    EXPECT_GT(deleted.counter, before.counter);
    // The contract comes back under its old id, which raises no sequence. The counter can rise
    // here only if the real insert trigger has replaced the empty one.
    run("INSERT INTO contracts (id, property_id, tenant_id, start_date, end_date, monthly_rent) "
        "SELECT ?, property_id, tenant_id, start_date, end_date, 400 FROM contracts LIMIT 1",
        {contract});
    EXPECT_GT(state().counter, deleted.counter);
}

// A restore puts the old counts back. Suppose a copy is made at counter 7 and two writes lead to
// 9: after the restore, two other writes lead to 9 again with different data. A new generation at
// each restore keeps the two states apart.
TEST_F(KeptFiguresTest, ARestoredFileNeverMatchesTheFileItReplaced) {
    const auto state = [] {
        Connection connection = get_connection();
        return *read_data_state(connection);
    };
    const QString backup = create_backup();
    const DataState at_backup = state();
    restore_backup(backup);
    const DataState restored = state();
    EXPECT_NE(restored.generation, at_backup.generation);
    // Restored twice, the same copy gives two states that never meet.
    restore_backup(backup);
    EXPECT_NE(state().generation, restored.generation);
    // The copy's own record is untouched: only read.
    Connection copy(backup);
    // The copy is opened by itself and still carries the generation it was made with, so the new
    // one is written to the restored database and not to the backup.
    EXPECT_EQ(copy.scalar("SELECT generation FROM data_changes").toString(),
              at_backup.generation);
}

// When the state cannot be read, a stale figure is the danger and lost time is not, so the program
// has to compute each time.
TEST_F(KeptFiguresTest, AFileWithoutItsChangeRecordKeepsNothing) {
    run("DELETE FROM data_changes");
    const Figures before = figures();
    // With the record gone, no write can be seen: every opening computes afresh.
    const KeptFigureCounts counts = kept_figure_counts();
    EXPECT_EQ(figures(), before);
    // Not one figure is reused, although nothing was written between the two calls.
    EXPECT_EQ(kept_figure_counts().reused, counts.reused);
    pay(portfolio.running, "04/2026", 500);
    EXPECT_NE(figures(), before);
    // The next start makes the record again.
    create_database();
    Connection connection = get_connection();
    // With the record back, a state can be read again, which keeping figures depends on.
    EXPECT_TRUE(read_data_state(connection));
}

TEST_F(KeptFiguresTest, RestoreReportsNoneOfTheProgramsOwnTriggersAsRemoved) {
    const QString backup = create_backup();
    // Starts with an entry in the list, so the check below also shows that the restore clears what
    // the caller passed in.
    QStringList removed{"left over"};
    restore_backup(backup, &removed);
    EXPECT_EQ(removed, QStringList());
    // A trigger of the program's name that is not the program's own goes, and is named.
    {
        Connection file(backup);
        // The program has no trigger of this name itself, hence IF EXISTS; the next statement puts
        // a foreign one in the backup under a name in the program's style.
        file.exec("DROP TRIGGER IF EXISTS data_changes_payments_insert");
        file.exec("CREATE TRIGGER data_changes_payments_insert AFTER INSERT ON payments "
                  "BEGIN DELETE FROM payments WHERE id <> NEW.id; END");
    }
    restore_backup(backup, &removed);
    // The message is in Greek because the fixture sets that language.
    EXPECT_EQ(removed, QStringList({"Αυτόματη ενέργεια (trigger) data_changes_payments_insert"}));
    // Were the trigger still there, each insert would delete all other payments and the count
    // would end at 1. So two inserts and a count of at least 2 show that it is gone.
    pay(portfolio.running, "04/2026", 500);
    pay(portfolio.running, "05/2026", 500);
    EXPECT_GE(scalar("SELECT COUNT(*) FROM payments").toInt(), 2);
    // And the counting is whole again.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND sql LIKE "
                     "'%DELETE FROM payments%'")
                  .toInt(),
              0);
}

TEST_F(KeptFiguresTest, FiguresComputedAheadAreThoseTheFirstOpeningsFind) {
    // The day and the language are passed in, and the figures count as found only if the later
    // requests ask for the same ones. The wait comes before the counts are read, so that work
    // still running cannot change them.
    compute_figures_ahead(database_file(), TODAY, "el");
    wait_for_figures_ahead();
    const KeptFigureCounts counts = kept_figure_counts();
    const QString dashboard = dashboard_text(load_dashboard_data());
    const QString reminders = reminders_text(reminders::load_data());
    // The filter has to match the one used ahead in each field: the default kind, from the first
    // day of the year to TODAY. Any other range would be a separate figure and would be computed.
    ReportFilter first_report; // as the reports page opens
    first_report.from_text = "01/01/2026";
    first_report.to_text = "15/06/2026";
    const ReportState report = build_report(first_report);
    const QString tax_year = tax_form_text(build_tax_year_form(default_tax_year(), std::nullopt));
    EXPECT_EQ(kept_figure_counts().computed, counts.computed);
    // Four texts but five figures: the dashboard, the reminders, the lease declarations loaded
    // inside reminders_text, the report and the tax year form.
    EXPECT_EQ(kept_figure_counts().reused, counts.reused + 5);

    // From here on everything is computed anew, to show that the figures made ahead were right and
    // not merely present.
    forget_kept_figures();
    EXPECT_EQ(dashboard, dashboard_text(load_dashboard_data()));
    EXPECT_EQ(reminders, reminders_text(reminders::load_data()));
    EXPECT_EQ(report.rows, build_report(first_report).rows);
    EXPECT_EQ(tax_year, tax_form_text(build_tax_year_form(default_tax_year(), std::nullopt)));

    // Computed ahead before a write, the figures are computed again after it.
    compute_figures_ahead(database_file(), TODAY, "el");
    wait_for_figures_ahead();
    // The write comes after the work ahead has finished, so figures for the old state are kept
    // when the pages ask again.
    pay(portfolio.running, "04/2026", 500);
    const Figures after = figures();
    EXPECT_EQ(after, fresh_figures());
}

TEST_F(KeptFiguresTest, FiguresComputedAheadAreInTheLanguageTheyWereAskedIn) {
    // The interface is in Greek while the work asked for in English runs: every text the work
    // made is English, as a fresh English computation gives it.
    ASSERT_EQ(get_language(), "el");
    compute_figures_ahead(database_file(), TODAY, "en");
    wait_for_figures_ahead();
    set_language("en");
    const KeptFigureCounts counts = kept_figure_counts();
    const QString ahead = dashboard_text(load_dashboard_data());
    // Shows that the text came from the work done ahead. Had it been computed just now in English,
    // the comparison below would prove nothing.
    ASSERT_EQ(kept_figure_counts().computed, counts.computed);
    forget_kept_figures();
    EXPECT_EQ(ahead, dashboard_text(load_dashboard_data()));
    set_language("el");
    // The Greek text differs, so the check above would have caught a month name taken from the
    // interface language.
    EXPECT_NE(ahead, dashboard_text(load_dashboard_data())); // the chart's month names
}

TEST_F(KeptFiguresTest, NoFileIsMadeWhereNoneIs) {
    // SQLite creates a missing database when it is opened in the usual way, so work on a path that
    // does not exist could leave an empty file behind.
    const QString missing = get_app_root() + "/elsewhere.db";
    compute_figures_ahead(missing, TODAY, "el");
    wait_for_figures_ahead();
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(KeptFiguresTest, OfEachTypeOnlyTheLastFewAreKept) {
    // Just the first day of the range varies, which is enough to make each year a separate figure
    // of the same type.
    const auto report_of = [](int year) {
        ReportFilter filter;
        filter.kind = REPORT_OUTSTANDING;
        filter.from_text = QStringLiteral("01/01/%1").arg(year);
        filter.to_text = "31/12/2026";
        return build_report(filter);
    };
    // Nine reports for a limit of eight: 2017 to 2024 are still kept and 2016 has been dropped.
    for (int year = 2016; year <= 2024; ++year)
        report_of(year);
    const KeptFigureCounts counts = kept_figure_counts();
    report_of(2017); // among the last eight
    EXPECT_EQ(kept_figure_counts().reused, counts.reused + 1);
    report_of(2016); // the oldest, dropped
    EXPECT_EQ(kept_figure_counts().computed, counts.computed + 1);
    // Other types are not dropped for it.
    load_dashboard_data();
    // Read after the dashboard was loaded, so that the next load is the single reuse counted at
    // the end.
    const KeptFigureCounts before_dashboard = kept_figure_counts();
    // Ten more reports, none asked for before. They are more than the limit and would push out the
    // dashboard if all types shared one list.
    for (int year = 2006; year <= 2015; ++year)
        report_of(year);
    load_dashboard_data();
    EXPECT_EQ(kept_figure_counts().reused, before_dashboard.reused + 1);
}

} // namespace
