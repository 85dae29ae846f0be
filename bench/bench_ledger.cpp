// The month ledger over every owed contract-month of generated portfolios of 250, 1,000 and
// 4,000 contracts, beside its floor: the one grouped read of all payment sums plus one read
// of all contracts, the least any month walk must read. Each computation opens its own
// connection, as a page's action does. Runs are interleaved and medians compared, since the
// machine may be busy with other work.
//
//   build/bench/bench_ledger [repetitions]

#include "portfolio.h"

#include "core/formats.h"
#include "database/db.h"
#include "database/ledger.h"
#include "database/rent.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

namespace {

struct Times {
    double wall_ms = 0.0;
    double cpu_ms = 0.0;
};

Times time_once(const std::function<void()>& work) {
    const auto wall_start = std::chrono::steady_clock::now();
    const std::clock_t cpu_start = std::clock();
    work();
    const std::clock_t cpu_end = std::clock();
    const auto wall_end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(wall_end - wall_start).count(),
            1000.0 * double(cpu_end - cpu_start) / CLOCKS_PER_SEC};
}

Times median(std::vector<Times> runs) {
    const auto middle = runs.begin() + std::ptrdiff_t(runs.size() / 2);
    std::nth_element(runs.begin(), middle, runs.end(),
                     [](const Times& a, const Times& b) { return a.wall_ms < b.wall_ms; });
    Times result = *middle;
    std::nth_element(runs.begin(), middle, runs.end(),
                     [](const Times& a, const Times& b) { return a.cpu_ms < b.cpu_ms; });
    result.cpu_ms = middle->cpu_ms;
    return result;
}

// The floor: every payment sum by contract and month, and every contract's dates.
double floor_read() {
    core::Connection connection = core::get_connection();
    connection.exec("BEGIN");
    double total = 0.0;
    {
        core::Statement sums(connection, "SELECT contract_id, payment_month, SUM(amount) "
                                         "FROM payments GROUP BY 1, 2");
        while (sums.step())
            total += sums.real(2) + double(sums.integer(0)) + double(sums.text(1).size());
        core::Statement contracts(connection, "SELECT id, start_date, end_date FROM contracts");
        while (contracts.step())
            total += double(contracts.integer(0)) +
                     double(contracts.text(1).size() + contracts.text(2).size());
    }
    connection.exec("COMMIT");
    return total;
}

// The ledger's own read alone: the grouped payment sums kept for lookup.
void ledger_read() {
    core::Connection connection = core::get_connection();
    core::MonthLedger ledger(connection);
}

struct Sweep {
    qint64 months = 0;
    qint64 outstanding_cents = 0;
    qint64 unsettled = 0;
};

// Every owed month (start month to the earlier of end month and today) of every contract
// with its charge and payments, as the dashboard, reminders and reports walk them.
Sweep ledger_sweep() {
    core::Connection connection = core::get_connection();
    core::MonthLedger ledger(connection);
    Sweep sweep;
    const QDate current = core::month_start(bench::PORTFOLIO_TODAY);
    core::Statement contracts(connection, "SELECT id, start_date, end_date FROM contracts");
    while (contracts.step()) {
        const std::optional<QDate> start = core::parse_date(contracts.text(1));
        if (!start)
            continue;
        QDate last = current;
        if (const std::optional<QDate> end = core::parse_date(contracts.text(2)))
            last = std::min(last, core::month_start(*end));
        ledger.walk(contracts.integer(0), *start, last, [&](const core::LedgerMonth& month) {
            ++sweep.months;
            const qint64 balance = core::to_cents(month.charge.total) - core::to_cents(month.paid);
            if (balance > 0) {
                sweep.outstanding_cents += balance;
                ++sweep.unsettled;
            }
        });
    }
    return sweep;
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::printf("| contracts | payments | owed months | floor (ms) | ledger (ms) | ratio | "
                "ratio CPU | ledger per owed month | of which the grouped read (ms) |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (const int properties : {125, 500, 2000}) {
        QTemporaryDir folder;
        const bench::PortfolioCounts counts = bench::build_portfolio(folder.path(), properties);
        Sweep sweep = ledger_sweep(); // warms the file cache; checked below
        floor_read();
        if (sweep.months != counts.owed_months) {
            std::fprintf(stderr, "the ledger walked %lld months, the portfolio owes %d\n",
                         static_cast<long long>(sweep.months), counts.owed_months);
            return 1;
        }
        std::vector<Times> floors;
        std::vector<Times> ledgers;
        std::vector<Times> reads;
        for (int i = 0; i < repetitions; ++i) {
            floors.push_back(time_once([] { floor_read(); }));
            ledgers.push_back(time_once([&] { sweep = ledger_sweep(); }));
            reads.push_back(time_once([] { ledger_read(); }));
        }
        const Times floor = median(floors);
        const Times ledger = median(ledgers);
        const Times read = median(reads);
        std::printf("| %d | %d | %lld | %.1f | %.1f | %.2fx | %.2fx | %.2f us | %.1f |\n",
                    counts.contracts, counts.payments, static_cast<long long>(sweep.months),
                    floor.wall_ms, ledger.wall_ms, ledger.wall_ms / floor.wall_ms,
                    ledger.cpu_ms / floor.cpu_ms, 1000.0 * ledger.wall_ms / double(sweep.months),
                    read.wall_ms);
        std::fflush(stdout);
    }
    std::printf("\nTarget: ledger at most 2.00x its floor at 1,000 contracts, growing linearly.\n");
    return 0;
}
