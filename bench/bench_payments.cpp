// The payments page on the large portfolio: building the page with its whole history beside
// its floor, one SELECT of every payment joined to its contract, property and tenant reading
// the columns the history shows; and one search keystroke over the loaded history. The run
// ends with the ratio of the page build to the floor.
#include "portfolio.h"

#include "app/dialogs.h"
#include "app/table_behaviour.h"
#include "app/theme.h"
#include "core/i18n.h"
#include "database/db.h"
#include "screens/page.h"
#include "screens/payments/payments_page.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Answers nothing and counts what would have been shown: a box during a run is a failure.
class SilentDialogs : public ui::Dialogs {
public:
    int shown = 0;
    void information(QWidget*, const QString&, const QString&) override { ++shown; }
    void warning(QWidget*, const QString&, const QString&) override { ++shown; }
    void error(QWidget*, const QString& title, const QString& text) override {
        ++shown;
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
    bool ask_yes_no(QWidget*, const QString&, const QString&) override { return false; }
    QString open_file(QWidget*, const QString&, const QString&) override { return {}; }
    QStringList open_files(QWidget*, const QString&, const QString&) override { return {}; }
    QString save_file(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    bool open_url(const QUrl&) override { return false; }
    bool print_file(const QString&) override { return false; }
};

SilentDialogs* g_dialogs = nullptr;
QWidget* g_area = nullptr;

const char* const FLOOR_SQL =
    "SELECT p.id, p.contract_id, p.payment_date, p.amount, p.payment_month, p.payment_method, "
    "pr.code, pr.address, t.full_name, t.company_name FROM payments p "
    "JOIN contracts c ON c.id = p.contract_id "
    "JOIN properties pr ON pr.id = c.property_id "
    "JOIN tenants t ON t.id = c.tenant_id ORDER BY p.id DESC";

// One connection and one pass over the joined rows, every column read as the page reads it.
void BM_HistorySelectFloor(benchmark::State& state) {
    qint64 rows = 0;
    for (auto _ : state) {
        core::Connection connection = core::get_connection();
        core::Statement row(connection, FLOOR_SQL);
        qint64 count = 0;
        double sum = 0.0;
        while (row.step()) {
            sum += double(row.integer(0) + row.integer(1)) + row.real(3);
            for (const int column : {2, 4, 5, 6, 7, 8, 9})
                benchmark::DoNotOptimize(row.is_null(column) ? QString() : row.text(column));
            ++count;
        }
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

// Prints as usual and keeps each benchmark's median wall and CPU time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double wall = 0.0;
        double cpu = 0.0;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            const Times times{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            const std::string base = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_median[base] = times;
            else if (run.run_type == Run::RT_Iteration)
                m_single[base] = times;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    Times times_of(const std::string& name) const {
        if (auto it = m_median.find(name); it != m_median.end())
            return it->second;
        if (auto it = m_single.find(name); it != m_single.end())
            return it->second;
        return {};
    }
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& [name, times] : m_median)
            all.push_back(name);
        if (all.empty())
            for (const auto& [name, times] : m_single)
                all.push_back(name);
        return all;
    }

private:
    std::map<std::string, Times> m_median;
    std::map<std::string, Times> m_single;
};

bool has_flag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::apply_theme(app);
    ui::install_table_behaviours(app);
    core::install_widget_hooks();
    core::set_language("el");

    // Medians of five interleaved repetitions unless told otherwise: the machine may be busy
    // with other work, and interleaving spreads that over the page and its floor.
    std::vector<char*> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!has_flag(argc, argv, "--benchmark_repetitions"))
        args.push_back(repetitions);
    if (!has_flag(argc, argv, "--benchmark_enable_random_interleaving"))
        args.push_back(interleave);
    if (!has_flag(argc, argv, "--benchmark_report_aggregates_only"))
        args.push_back(aggregates);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    QTemporaryDir folder;
    const bench::PortfolioCounts counts = bench::build_portfolio(folder.path());
    std::printf("Portfolio: %d contracts, %d payments\n", counts.contracts, counts.payments);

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

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    if (dialogs.shown != 0) {
        std::fprintf(stderr, "the page showed %d message boxes\n", dialogs.shown);
        return 1;
    }
    const RatioReporter::Times floor = reporter.times_of("BM_HistorySelectFloor");
    const RatioReporter::Times page = reporter.times_of("BM_PaymentsPageBuild");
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
