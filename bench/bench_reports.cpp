// "Έσοδα ανά μήνα" and "Οφειλές" from 01/2010 to the portfolio's today, side by side with
// their floor: on a fresh connection, the one grouped read of the payment sums and one read
// of every contract joined with its property and tenant, the reads no report can do without.
// Then the PDF and the workbook of a 1,000-row report.

#include "median_reporter.h"
#include "portfolio.h"

#include "core/clock.h"
#include "core/formats.h"
#include "core/report_export.h"
#include "core/reports.h"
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

const char* const PAYMENT_SUMS_SQL =
    "SELECT contract_id, payment_month, SUM(amount) FROM payments "
    "WHERE contract_id IS NOT NULL AND payment_month IS NOT NULL GROUP BY 1, 2";
const char* const CONTRACTS_SQL =
    "SELECT c.id, c.start_date, c.end_date, c.monthly_rent, c.increase_type, "
    "c.increase_value, c.increase_frequency_months, c.first_increase_date, "
    "p.code, p.address, t.full_name, t.company_name FROM contracts c "
    "JOIN properties p ON p.id = c.property_id JOIN tenants t ON t.id = c.tenant_id "
    "ORDER BY c.id";

void BM_FloorReads(benchmark::State& state) {
    for (auto _ : state) {
        core::Connection connection = core::get_connection();
        connection.exec("BEGIN");
        double sum = 0.0;
        {
            core::Statement sums(connection, PAYMENT_SUMS_SQL);
            while (sums.step())
                sum += sums.real(2) + double(sums.integer(0)) + sums.text(1).size();
            core::Statement contracts(connection, CONTRACTS_SQL);
            while (contracts.step())
                sum += contracts.real(3) + contracts.text(1).size() + contracts.text(10).size();
        }
        connection.exec("ROLLBACK");
        benchmark::DoNotOptimize(sum);
    }
}

void build(benchmark::State& state, const char* kind) {
    core::ReportFilter filter;
    filter.kind = QString::fromUtf8(kind);
    filter.from_text = FROM;
    filter.to_text = g_to;
    for (auto _ : state) {
        const core::ReportState report = core::build_report(filter);
        benchmark::DoNotOptimize(report.summary.expected);
        state.counters["rows"] = double(report.rows.size());
    }
}

void BM_IncomeByMonth(benchmark::State& state) {
    build(state, core::REPORT_INCOME_BY_MONTH);
}
void BM_Outstanding(benchmark::State& state) {
    build(state, core::REPORT_OUTSTANDING);
}

void BM_PdfOf1000Rows(benchmark::State& state) {
    for (auto _ : state)
        core::_create_report_pdf(g_thousand_rows, FROM, g_to, g_out->filePath("report.pdf"));
}

void BM_WorkbookOf1000Rows(benchmark::State& state) {
    for (auto _ : state)
        core::write_report_workbook(g_thousand_rows, g_out->filePath("report.xlsx"));
}

BENCHMARK(BM_FloorReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncomeByMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Outstanding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfOf1000Rows)->Unit(benchmark::kMillisecond)->Repetitions(1);
BENCHMARK(BM_WorkbookOf1000Rows)->Unit(benchmark::kMillisecond)->Repetitions(1);

} // namespace

int main(int argc, char** argv) {
    // The PDF writer needs the GUI's font system, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qt_argc = 1;
    QGuiApplication app(qt_argc, argv);

    if (!bench::initialize_benchmarks(argc, argv))
        return 1;

    QTemporaryDir folder;
    QTemporaryDir out;
    g_out = &out;
    const bench::PortfolioCounts counts = bench::build_portfolio(folder.path());
    core::set_now(QDateTime(bench::PORTFOLIO_TODAY, QTime(12, 0)));
    g_to = core::date_text(bench::PORTFOLIO_TODAY);
    std::printf("Portfolio: %d contracts, %d payments; reports from %s to %s\n", counts.contracts,
                counts.payments, qPrintable(FROM), qPrintable(g_to));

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

    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const bench::MedianReporter::Times floor = reporter.times_of("BM_FloorReads");
    if (floor.wall > 0.0 && floor.cpu > 0.0) {
        std::printf("\nFloor (grouped payment read + all contracts): %.1f ms wall, %.1f ms CPU\n",
                    floor.wall, floor.cpu);
        for (const char* name : {"BM_IncomeByMonth", "BM_Outstanding"}) {
            const bench::MedianReporter::Times report = reporter.times_of(name);
            if (report.wall <= 0.0)
                continue;
            const double ratio = report.wall / floor.wall;
            std::printf("%s: %.1f ms, ratio %.2fx (target <= 2.00x: %s); CPU time %.2fx\n", name,
                        report.wall, ratio, ratio <= 2.0 ? "met" : "NOT met",
                        report.cpu / floor.cpu);
        }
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
