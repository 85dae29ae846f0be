// The month ledger over every owed contract-month of generated portfolios of 250, 1,000 and
// 4,000 contracts, beside its floor: the one grouped read of all payment sums plus one read
// of all contracts, the least any month walk must read. Each computation opens its own
// connection, as a page's action does. Runs are interleaved and medians compared, since the
// machine may be busy with other work.
//
//   build/bench/bench_ledger [repetitions]

#include "portfolio.h"
#include "timing.h"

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
        bench::grouped_read_floor();
        if (sweep.months != counts.owed_months) {
            std::fprintf(stderr, "the ledger walked %lld months, the portfolio owes %d\n",
                         static_cast<long long>(sweep.months), counts.owed_months);
            return 1;
        }
        std::vector<bench::Times> floors;
        std::vector<bench::Times> ledgers;
        std::vector<bench::Times> reads;
        for (int i = 0; i < repetitions; ++i) {
            floors.push_back(bench::time_once([] { bench::grouped_read_floor(); }));
            ledgers.push_back(bench::time_once([&] { sweep = ledger_sweep(); }));
            reads.push_back(bench::time_once([] { ledger_read(); }));
        }
        const bench::Times floor = bench::median(floors);
        const bench::Times ledger = bench::median(ledgers);
        const bench::Times read = bench::median(reads);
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
