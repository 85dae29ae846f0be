// Every kind of report from 01/2010 to the portfolio's today, built as the page builds it
// (core::build_report), each beside its physical floor: a plain read, in file order and in
// one read transaction, of the rows its kind needs — the contracts with their property and
// tenant always; the agreed periods for the kinds that price months; the payments'
// contract, month and amount only for the kinds that show payments. Then the files of a
// 1,000-row report.
//
//   build/bench/bench_reports [--order=date|contract] [Google Benchmark flags]

#include "median_reporter.h"
#include "portfolio.h"

#include "base/clock.h"
#include "base/formats.h"
#include "core/documents/report_export.h"
#include "core/oversight/kept_figures.h"
#include "core/oversight/reports.h"
#include "database/db.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const QString FROM = QStringLiteral("01/01/2010");
QString g_to;
core::ReportState g_thousand_rows;
QTemporaryDir* g_out = nullptr;

// What a kind of report needs from the file.
enum Needs { CONTRACTS = 0, PERIODS = 1, PAYMENTS = 2 };

struct Kind {
    const char* name;  // the benchmark's name
    const char* title; // the kind as the page names it
    int needs;
};

const Kind KINDS[] = {
    {"income_by_month", core::REPORT_INCOME_BY_MONTH, PERIODS | PAYMENTS},
    {"income_by_property", core::REPORT_INCOME_BY_PROPERTY, PERIODS | PAYMENTS},
    {"outstanding", core::REPORT_OUTSTANDING, PERIODS | PAYMENTS},
    {"contracts", core::REPORT_CONTRACTS, CONTRACTS},
    {"deposits", core::REPORT_DEPOSITS, PERIODS},
    {"digital_duty", core::REPORT_DIGITAL_DUTY, PERIODS},
    {"upcoming_increases", core::REPORT_UPCOMING_INCREASES, CONTRACTS},
};

const char* floor_name(int needs) {
    if (needs & PAYMENTS)
        return "BM_Floor/contracts_periods_payments";
    if (needs & PERIODS)
        return "BM_Floor/contracts_periods";
    return "BM_Floor/contracts";
}

void read_rows(int needs) {
    core::Connection connection = core::get_connection();
    connection.exec("BEGIN");
    double sum = 0.0;
    {
        core::Statement contracts(connection, "SELECT * FROM contracts");
        while (contracts.step())
            sum += double(contracts.integer(0) + contracts.utf8(3).size());
        core::Statement properties(connection, "SELECT id, code, address FROM properties");
        while (properties.step())
            sum += double(properties.integer(0) + properties.utf8(1).size() +
                          properties.utf8(2).size());
        core::Statement tenants(connection, "SELECT id, full_name, company_name FROM tenants");
        while (tenants.step())
            sum += double(tenants.integer(0) + tenants.utf8(1).size() + tenants.utf8(2).size());
        if (needs & PERIODS) {
            core::Statement periods(connection, "SELECT contract_id, start_date, end_date, "
                                                "monthly_rent FROM contract_rent_periods");
            while (periods.step())
                sum += double(periods.integer(0) + periods.utf8(1).size()) + periods.real(3);
        }
        if (needs & PAYMENTS) {
            core::Statement payments(connection,
                                     "SELECT contract_id, payment_month, amount FROM payments");
            while (payments.step())
                sum += double(payments.integer(0) + payments.utf8(1).size()) + payments.real(2);
        }
    }
    connection.exec("ROLLBACK");
    benchmark::DoNotOptimize(sum);
}

void read_floor(benchmark::State& state, int needs) {
    for (auto _ : state)
        read_rows(needs);
}

void build(benchmark::State& state, const char* kind) {
    core::ReportFilter filter;
    filter.kind = QString::fromUtf8(kind);
    filter.from_text = FROM;
    filter.to_text = g_to;
    for (auto _ : state) {
        // Built afresh each time: nothing kept from the previous build.
        state.PauseTiming();
        core::forget_kept_figures();
        state.ResumeTiming();
        const core::ReportState report = core::build_report(filter);
        benchmark::DoNotOptimize(report.summary.expected);
        state.counters["rows"] = double(report.rows.size());
    }
}

// The files of a report. Full-size exports (the largest report written out through the
// page's export) belong here as further benchmarks beside these two.
void BM_PdfOf1000Rows(benchmark::State& state) {
    for (auto _ : state)
        core::_create_report_pdf(g_thousand_rows, {FROM, g_to}, g_out->filePath("report.pdf"));
}

void BM_WorkbookOf1000Rows(benchmark::State& state) {
    for (auto _ : state)
        core::write_report_workbook(g_thousand_rows, {}, g_out->filePath("report.xlsx"));
}

} // namespace

int main(int argc, char** argv) {
    // The PDF writer needs the GUI's font system, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::optional<bench::PaymentOrder> order = bench::take_order_argument(argc, argv);
    if (!order) {
        std::fprintf(stderr, "--order= takes date or contract\n");
        return 1;
    }
    int qt_argc = 1;
    QGuiApplication app(qt_argc, argv);

    if (!bench::initialize_benchmarks(argc, argv))
        return 1;

    QTemporaryDir folder;
    QTemporaryDir out;
    g_out = &out;
    const bench::PortfolioCounts counts = bench::build_portfolio(folder.path(), 500, *order);
    core::set_now(QDateTime(bench::PORTFOLIO_TODAY, QTime(12, 0)));
    g_to = core::date_text(bench::PORTFOLIO_TODAY);
    std::printf("Portfolio: %d contracts, %d payments stored in %s; reports from %s to %s\n",
                counts.contracts, counts.payments, bench::order_name(*order), qPrintable(FROM),
                qPrintable(g_to));

    // The 1,000-row report written out: the first thousand rows of "Οφειλές".
    core::ReportFilter filter;
    filter.kind = QString::fromUtf8(core::REPORT_OUTSTANDING);
    filter.from_text = FROM;
    filter.to_text = g_to;
    g_thousand_rows = core::build_report(filter);
    if (g_thousand_rows.rows.size() < 1000) {
        std::fprintf(stderr, "only %lld outstanding rows\n",
                     static_cast<long long>(g_thousand_rows.rows.size()));
        return 1;
    }
    g_thousand_rows.rows.resize(1000);

    for (const int needs : {int(CONTRACTS), int(PERIODS), int(PERIODS | PAYMENTS)})
        benchmark::RegisterBenchmark(floor_name(needs),
                                     [needs](benchmark::State& state) { read_floor(state, needs); })
            ->Unit(benchmark::kMillisecond);
    for (const Kind& kind : KINDS)
        benchmark::RegisterBenchmark((std::string("BM_Report/") + kind.name).c_str(),
                                     [kind](benchmark::State& state) { build(state, kind.title); })
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PdfOf1000Rows", BM_PdfOf1000Rows)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(1);
    benchmark::RegisterBenchmark("BM_WorkbookOf1000Rows", BM_WorkbookOf1000Rows)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(1);

    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n| report | rows read | floor (ms) | report (ms) | ratio | ratio CPU |\n"
                "|---|---|---|---|---|---|\n");
    for (const Kind& kind : KINDS) {
        const bench::MedianReporter::Times base = reporter.times_of(floor_name(kind.needs));
        const bench::MedianReporter::Times report =
            reporter.times_of(std::string("BM_Report/") + kind.name);
        if (base.wall <= 0.0 || report.wall <= 0.0)
            continue;
        std::printf("| %s | %s | %.1f | %.1f | %.2fx | %.2fx |\n", kind.title,
                    floor_name(kind.needs) + 9, base.wall, report.wall, report.wall / base.wall,
                    report.cpu / base.cpu);
    }
    for (const char* name : {"BM_PdfOf1000Rows", "BM_WorkbookOf1000Rows"}) {
        const bench::MedianReporter::Times file = reporter.times_of(name);
        if (file.wall > 0.0)
            std::printf("%s: %.0f ms (target < 1000 ms: %s)\n", name, file.wall,
                        file.wall < 1000.0 ? "met" : "NOT met");
    }
    g_out = nullptr;
    return 0;
}
