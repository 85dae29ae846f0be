// The payments page on the large portfolio: building the page with its whole history beside
// its physical floor, a plain read in file order of the payment columns the history shows
// (identifier, contract, date, amount, month, method) read in place, plus one read of every
// contract with its property and tenant; and one search keystroke over the loaded history.
// The run ends with the ratio of the page build to the floor.
//
//   build/bench/bench_payments [--order=date|contract] [Google Benchmark flags]
#include "median_reporter.h"
#include "portfolio.h"
#include "silent_dialogs.h"

#include "app/dialogs.h"
#include "app/table_behaviour.h"
#include "app/theme.h"
#include "base/i18n.h"
#include "database/db.h"
#include "screens/page.h"
#include "screens/payments/payments_page.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bench::SilentDialogs;

SilentDialogs* g_dialogs = nullptr;
QWidget* g_area = nullptr;

// One connection, one read transaction: every payment's shown columns, then every contract
// with its labels, as stored, nothing converted.
void BM_HistorySelectFloor(benchmark::State& state) {
    qint64 rows = 0;
    for (auto _ : state) {
        core::Connection connection = core::get_connection();
        connection.exec("BEGIN");
        qint64 count = 0;
        double sum = 0.0;
        {
            core::Statement row(connection,
                                "SELECT id, contract_id, payment_date, amount, payment_month, "
                                "payment_method FROM payments");
            while (row.step()) {
                sum += double(row.integer(0) + row.integer(1)) + row.real(3);
                for (const int column : {2, 4, 5})
                    sum += double(row.utf8(column).size());
                ++count;
            }
            core::Statement contract(connection,
                                     "SELECT c.id, pr.code, pr.address, t.full_name, "
                                     "t.company_name FROM contracts c "
                                     "JOIN properties pr ON pr.id = c.property_id "
                                     "JOIN tenants t ON t.id = c.tenant_id");
            while (contract.step())
                for (const int column : {1, 2, 3, 4})
                    sum += double(contract.utf8(column).size());
        }
        connection.exec("ROLLBACK");
        benchmark::DoNotOptimize(sum);
        rows = count;
    }
    state.counters["rows"] = double(rows);
}

// show_payments into the shown content area, laid out and painted once.
void BM_PaymentsPageBuild(benchmark::State& state) {
    const ui::PageContext context{*g_dialogs, [](const QString&) {}, [] {}};
    qint64 rows = 0;
    for (auto _ : state) {
        // The page shown before goes first, outside the measure.
        state.PauseTiming();
        ui::clear_area(g_area);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        auto* page = qobject_cast<ui::PaymentsPage*>(ui::show_payments(g_area, context));
        QCoreApplication::processEvents();
        rows = page->history_model()->rowCount();
    }
    state.counters["rows"] = double(rows);
}

// One keystroke in the search box: the loaded history filtered and the table redrawn.
void BM_SearchKeystroke(benchmark::State& state, const QString& before, const QString& after) {
    const ui::PageContext context{*g_dialogs, [](const QString&) {}, [] {}};
    ui::clear_area(g_area);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* page = qobject_cast<ui::PaymentsPage*>(ui::show_payments(g_area, context));
    auto* search = page->findChild<QLineEdit*>("search_edit");
    QCoreApplication::processEvents();
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        search->setText(before);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        search->setText(after);
        QCoreApplication::processEvents();
        rows = page->history_model()->rowCount();
    }
    state.counters["rows"] = double(rows);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::optional<bench::PaymentOrder> order = bench::take_order_argument(argc, argv);
    if (!order) {
        std::fprintf(stderr, "--order= takes date or contract\n");
        return 1;
    }
    QApplication app(argc, argv);
    ui::apply_theme(app);
    ui::install_table_behaviours(app);
    core::install_widget_hooks();
    core::set_language("el");

    if (!bench::initialize_benchmarks(argc, argv))
        return 1;

    QTemporaryDir folder;
    const bench::PortfolioCounts counts = bench::build_portfolio(folder.path(), 500, *order);
    std::printf("Portfolio: %d contracts, %d payments stored in %s\n", counts.contracts,
                counts.payments, bench::order_name(*order));

    SilentDialogs dialogs;
    g_dialogs = &dialogs;
    QWidget area;
    area.resize(1400, 850);
    area.show();
    g_area = &area;

    benchmark::RegisterBenchmark("BM_HistorySelectFloor", BM_HistorySelectFloor)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PaymentsPageBuild", BM_PaymentsPageBuild)
        ->Unit(benchmark::kMillisecond);
    // Keystrokes: the first letter of a name, a word completed, a blank that makes the search
    // reach across the columns, a month typed out, and the search emptied again.
    const struct {
        const char* name;
        const char* before;
        const char* after;
    } keystrokes[] = {{"first_letter", "", "έ"},
                      {"name_completed", "ένοικο", "ένοικος"},
                      {"blank_then_digit", "ένοικος ", "ένοικος 1"},
                      {"month", "06/202", "06/2026"},
                      {"identifier", "1234", "12345"},
                      {"emptied", "ε", ""}};
    for (const auto& keystroke : keystrokes) {
        benchmark::RegisterBenchmark((std::string("BM_SearchKeystroke/") + keystroke.name).c_str(),
                                     [keystroke](benchmark::State& state) {
                                         BM_SearchKeystroke(state,
                                                            QString::fromUtf8(keystroke.before),
                                                            QString::fromUtf8(keystroke.after));
                                     })
            ->Unit(benchmark::kMillisecond);
    }

    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    if (dialogs.shown != 0) {
        std::fprintf(stderr, "the page showed %d message boxes\n", dialogs.shown);
        return 1;
    }
    const bench::MedianReporter::Times floor = reporter.times_of("BM_HistorySelectFloor");
    const bench::MedianReporter::Times page = reporter.times_of("BM_PaymentsPageBuild");
    if (floor.wall > 0.0 && page.wall > 0.0 && floor.cpu > 0.0) {
        const double ratio = page.wall / floor.wall;
        std::printf("\nRatio page build / select floor: %.2fx (target <= 3.00x: %s); CPU time "
                    "%.2fx\n",
                    ratio, ratio <= 3.0 ? "met" : "NOT met", page.cpu / floor.cpu);
    }
    double slowest = 0.0;
    for (const std::string& name : reporter.names()) {
        if (name.rfind("BM_SearchKeystroke", 0) == 0)
            slowest = std::max(slowest, reporter.times_of(name).wall);
    }
    if (slowest > 0.0)
        std::printf("Slowest search keystroke: %.1f ms (target <= 50 ms: %s)\n", slowest,
                    slowest <= 50.0 ? "met" : "NOT met");
    g_area = nullptr;
    g_dialogs = nullptr;
    return 0;
}
