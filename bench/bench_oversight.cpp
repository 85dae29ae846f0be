// The dashboard's and the reminders' computations (load_dashboard_data, reminders load_data)
// on generated portfolios of 250, 1,000 and 4,000 contracts, beside their floor: the one
// grouped read of all payment sums plus one read of all contracts, the least any month walk
// must read. Each computation opens its own connection, as a page's action does; today is
// the portfolio's day. Runs are interleaved and medians compared, since the machine may be
// busy with other work.
//
//   build/bench/bench_oversight [repetitions]

#include "portfolio.h"
#include "timing.h"

#include "core/clock.h"
#include "core/dashboard_data.h"
#include "core/reminders_data.h"
#include "database/db.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using bench::median;
using bench::time_once;
using bench::Times;

struct Checks {
    core::DashboardData dashboard;
    core::reminders::RemindersData reminders;
};

} // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    core::set_now(QDateTime(bench::PORTFOLIO_TODAY, QTime(12, 0)));
    std::printf("| contracts | payments | owed months | floor (ms) | dashboard (ms) | ratio | "
                "ratio CPU | reminders (ms) | ratio | ratio CPU | overdue / rent entries |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    bool met = true;
    for (const int properties : {125, 500, 2000}) {
        QTemporaryDir folder;
        const bench::PortfolioCounts counts = bench::build_portfolio(folder.path(), properties);
        Checks checks;
        // Warms the file cache; the results are checked below.
        checks.dashboard = core::load_dashboard_data();
        checks.reminders = core::reminders::load_data();
        bench::grouped_read_floor();
        if (!checks.dashboard.complete) {
            std::fprintf(stderr, "the dashboard failed: %s\n",
                         qPrintable(checks.dashboard.failure));
            return 1;
        }
        std::vector<Times> floors;
        std::vector<Times> dashboards;
        std::vector<Times> reminders;
        for (int i = 0; i < repetitions; ++i) {
            floors.push_back(time_once([] { bench::grouped_read_floor(); }));
            dashboards.push_back(
                time_once([&] { checks.dashboard = core::load_dashboard_data(); }));
            reminders.push_back(
                time_once([&] { checks.reminders = core::reminders::load_data(); }));
        }
        const Times floor = median(floors);
        const Times dashboard = median(dashboards);
        const Times reminder = median(reminders);
        if (properties == 500)
            met =
                dashboard.wall_ms <= 2.0 * floor.wall_ms && reminder.wall_ms <= 2.0 * floor.wall_ms;
        std::printf("| %d | %d | %d | %.1f | %.1f | %.2fx | %.2fx | %.1f | %.2fx | %.2fx | "
                    "%zu / %zu |\n",
                    counts.contracts, counts.payments, counts.owed_months, floor.wall_ms,
                    dashboard.wall_ms, dashboard.wall_ms / floor.wall_ms,
                    dashboard.cpu_ms / floor.cpu_ms, reminder.wall_ms,
                    reminder.wall_ms / floor.wall_ms, reminder.cpu_ms / floor.cpu_ms,
                    checks.dashboard.overdue_items.size(), checks.reminders.rent_items.size());
        std::fflush(stdout);
    }
    std::printf("\nTarget: each at most 2.00x its floor at 1,000 contracts (%s), growing "
                "linearly.\n",
                met ? "met" : "NOT met");
    return 0;
}
