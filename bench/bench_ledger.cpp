// The month ledger over every owed contract-month of generated portfolios of 250, 1,000 and
// 4,000 contracts, with the payments stored in date order (as a landlord enters them) and
// contract by contract. Beside it its physical floors: a plain scan of the payment columns
// the ledger needs (contract, month, amount) for its grouped read, and that scan plus a plain
// read of every contract's dates for the whole sweep. Each computation opens its own
// connection, as a page's action does. Runs are interleaved and medians compared, since the
// machine may be busy with other work.
//
//   build/bench/bench_ledger [repetitions]

#include "portfolio.h"
#include "timing.h"

#include "base/formats.h"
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

volatile double benchmark_sink = 0.0;

// The ledger's own read alone: the grouped payment sums kept for lookup (read on the first
// answer that needs payments).
void ledger_read() {
    core::Connection connection = core::get_connection();
    core::MonthLedger ledger(connection);
    benchmark_sink = ledger.paid(0, QStringLiteral("01/2026"));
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
    std::printf("| contracts | payments stored in | payments | owed months | payments scan (ms) "
                "| grouped read (ms) | ratio | floor (ms) | sweep (ms) | ratio | ratio CPU | "
                "sweep per owed month |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    bool read_met = true;
    for (const int properties : {125, 500, 2000}) {
        for (const bench::PaymentOrder order :
             {bench::PaymentOrder::Date, bench::PaymentOrder::Contract}) {
            QTemporaryDir folder;
            const bench::PortfolioCounts counts =
                bench::build_portfolio(folder.path(), properties, order);
            Sweep sweep = ledger_sweep(); // warms the file cache; checked below
            bench::month_walk_floor();
            if (sweep.months != counts.owed_months) {
                std::fprintf(stderr, "the ledger walked %lld months, the portfolio owes %d\n",
                             static_cast<long long>(sweep.months), counts.owed_months);
                return 1;
            }
            std::vector<bench::Times> scans, reads, floors, sweeps;
            for (int i = 0; i < repetitions; ++i) {
                scans.push_back(bench::time_once([] { bench::payments_scan(); }));
                reads.push_back(bench::time_once([] { ledger_read(); }));
                floors.push_back(bench::time_once([] { bench::month_walk_floor(); }));
                sweeps.push_back(bench::time_once([&] { sweep = ledger_sweep(); }));
            }
            const bench::Times scan = bench::median(scans);
            const bench::Times read = bench::median(reads);
            const bench::Times floor = bench::median(floors);
            const bench::Times walk = bench::median(sweeps);
            read_met = read_met && read.wall_ms <= 2.0 * scan.wall_ms;
            std::printf("| %d | %s | %d | %lld | %.1f | %.1f | %.2fx | %.1f | %.1f | %.2fx | "
                        "%.2fx | %.2f us |\n",
                        counts.contracts, bench::order_name(order), counts.payments,
                        static_cast<long long>(sweep.months), scan.wall_ms, read.wall_ms,
                        read.wall_ms / scan.wall_ms, floor.wall_ms, walk.wall_ms,
                        walk.wall_ms / floor.wall_ms, walk.cpu_ms / floor.cpu_ms,
                        1000.0 * walk.wall_ms / double(sweep.months));
            std::fflush(stdout);
        }
    }
    std::printf("\nTarget: the grouped read at most 2.00x the payments scan at every size, on "
                "both orders (%s).\n",
                read_met ? "met" : "NOT met");
    return 0;
}
