// The monthly charge over every owed contract-month of the large portfolio, beside its
// floor: one primary-key read of the same contract row through a prepared statement.
// Both run on one shared connection inside one read transaction, as the month ledger runs
// them, so the floor is the row read itself and not the file lock that a lone read takes
// and drops; the run ends with that ratio. The same pair outside a transaction is shown
// for information.

#include "median_reporter.h"
#include "portfolio.h"

#include "database/db.h"
#include "database/rent.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Portfolio {
    std::unique_ptr<core::Connection> connection;
    std::vector<bench::ContractMonth> owed;
};

Portfolio* g_portfolio = nullptr;

// The columns the charge reads, so the floor fetches the same row.
const char* const CONTRACT_ROW_SQL =
    "SELECT start_date, monthly_rent, increase_type, increase_value, "
    "increase_frequency_months, first_increase_date, digital_duty_enabled, "
    "digital_duty_rate FROM contracts WHERE id = ?";

void BM_ContractRowFloor(benchmark::State& state) {
    core::Statement row(*g_portfolio->connection, CONTRACT_ROW_SQL);
    for (auto _ : state) {
        double sum = 0.0;
        for (const bench::ContractMonth& owed : g_portfolio->owed) {
            row.bind(1, owed.contract_id);
            if (row.step())
                sum += row.real(1);
            row.reset();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * qint64(g_portfolio->owed.size()));
}

void BM_ChargeForMonth(benchmark::State& state) {
    core::Connection* connection = g_portfolio->connection.get();
    for (auto _ : state) {
        double sum = 0.0;
        for (const bench::ContractMonth& owed : g_portfolio->owed)
            sum +=
                core::get_contract_charge_for_month(owed.contract_id, owed.month, connection).total;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * qint64(g_portfolio->owed.size()));
}

// Inside one explicit read transaction for the whole run.
void BM_FloorInReadTransaction(benchmark::State& state) {
    g_portfolio->connection->exec("BEGIN");
    BM_ContractRowFloor(state);
    g_portfolio->connection->exec("COMMIT");
}
void BM_ChargeInReadTransaction(benchmark::State& state) {
    g_portfolio->connection->exec("BEGIN");
    BM_ChargeForMonth(state);
    g_portfolio->connection->exec("COMMIT");
}
BENCHMARK(BM_FloorInReadTransaction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChargeInReadTransaction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContractRowFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChargeForMonth)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!bench::initialize_benchmarks(argc, argv))
        return 1;

    QTemporaryDir folder;
    const bench::PortfolioCounts counts = bench::build_portfolio(folder.path());
    Portfolio portfolio;
    portfolio.connection = std::make_unique<core::Connection>(core::database_file());
    portfolio.owed = bench::owed_contract_months(*portfolio.connection);
    g_portfolio = &portfolio;
    std::printf("Portfolio: %d properties, %d tenants, %d contracts (%d with digital duty), "
                "%d agreed periods, %d payments, %zu owed contract-months\n",
                counts.properties, counts.tenants, counts.contracts, counts.duty_contracts,
                counts.rent_periods, counts.payments, portfolio.owed.size());

    // The charges kept per connection must equal the ones read afresh, as they are while
    // the connection holds a write transaction.
    {
        core::Connection& connection = *portfolio.connection;
        std::vector<double> kept;
        kept.reserve(portfolio.owed.size());
        for (const bench::ContractMonth& owed : portfolio.owed)
            kept.push_back(
                core::get_contract_charge_for_month(owed.contract_id, owed.month, &connection)
                    .total);
        connection.exec("BEGIN IMMEDIATE");
        std::size_t differing = 0;
        for (std::size_t i = 0; i < portfolio.owed.size(); ++i) {
            const bench::ContractMonth& owed = portfolio.owed[i];
            if (core::get_contract_charge_for_month(owed.contract_id, owed.month, &connection)
                    .total != kept[i])
                ++differing;
        }
        connection.exec("ROLLBACK");
        if (differing != 0) {
            std::fprintf(stderr, "%zu charges differ between kept and fresh reads\n", differing);
            return 1;
        }
    }

    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Wall time decides; CPU time, which other work on a busy machine does not inflate, is
    // shown beside it. Times are per sweep in milliseconds.
    const double per_month = 1e3 / double(portfolio.owed.size());
    const bench::MedianReporter::Times floor = reporter.times_of("BM_FloorInReadTransaction");
    const bench::MedianReporter::Times charge = reporter.times_of("BM_ChargeInReadTransaction");
    if (floor.wall > 0.0 && charge.wall > 0.0 && floor.cpu > 0.0) {
        const double ratio = charge.wall / floor.wall;
        std::printf("\nPer contract-month (wall): floor %.3f us, charge %.3f us\n",
                    floor.wall * per_month, charge.wall * per_month);
        std::printf("Per contract-month (CPU):  floor %.3f us, charge %.3f us\n",
                    floor.cpu * per_month, charge.cpu * per_month);
        std::printf("Ratio charge / floor in one read transaction: %.2fx (target <= 1.50x: %s); "
                    "CPU time %.2fx\n",
                    ratio, ratio <= 1.5 ? "met" : "NOT met", charge.cpu / floor.cpu);
    }
    const bench::MedianReporter::Times lone_floor = reporter.times_of("BM_ContractRowFloor");
    const bench::MedianReporter::Times lone_charge = reporter.times_of("BM_ChargeForMonth");
    if (lone_floor.wall > 0.0 && lone_charge.wall > 0.0)
        std::printf("Outside a transaction (for information): floor %.3f us, charge %.3f us, "
                    "%.2fx\n",
                    lone_floor.wall * per_month, lone_charge.wall * per_month,
                    lone_charge.wall / lone_floor.wall);
    g_portfolio = nullptr;
    return 0;
}
