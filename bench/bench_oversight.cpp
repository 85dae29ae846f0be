// The dashboard's and the reminders' computations (load_dashboard_data, reminders load_data)
// on generated portfolios of 250, 1,000 and 4,000 contracts, beside their physical floor: a
// plain read of every row they need (the payments' contract, month and amount, the
// contracts, properties, tenants and agreed periods), in file order, in one read
// transaction. Each computation opens its own connection, as a page's action does; today is
// the portfolio's day. Runs are interleaved and medians compared, since the machine may be
// busy with other work.
//
//   build/bench/bench_oversight [repetitions] [date|contract]   (payments in date order unless told)

#include "portfolio.h"
#include "timing.h"

#include "base/clock.h"
#include "core/oversight/dashboard_data.h"
#include "core/oversight/kept_figures.h"
#include "core/oversight/reminders_data.h"
#include "database/db.h"

#include <QDateTime>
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

using bench::median;
using bench::time_once;
using bench::Times;

struct Checks {
    core::DashboardData dashboard;
    core::reminders::RemindersData reminders;
};

// The rows both computations need besides the month walk's, read plainly in file order.
double other_rows(core::Connection& connection) {
    double total = 0.0;
    core::Statement contracts(connection, "SELECT * FROM contracts");
    while (contracts.step())
        total += double(contracts.integer(0));
    core::Statement properties(connection, "SELECT id, code, address, status FROM properties");
    while (properties.step())
        total += double(properties.integer(0) + properties.utf8(1).size() +
                        properties.utf8(2).size() + properties.utf8(3).size());
    core::Statement tenants(connection, "SELECT id, full_name FROM tenants");
    while (tenants.step())
        total += double(tenants.integer(0) + tenants.utf8(1).size());
    core::Statement periods(connection, "SELECT contract_id, start_date, end_date, monthly_rent "
                                        "FROM contract_rent_periods");
    while (periods.step())
        total += double(periods.integer(0) + periods.utf8(1).size()) + periods.real(3);
    return total;
}

double oversight_floor() {
    core::Connection connection = core::get_connection();
    connection.exec("BEGIN");
    const double total = other_rows(connection);
    connection.exec("COMMIT");
    return total + bench::month_walk_floor();
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::optional<bench::PaymentOrder> order =
        argc > 2 ? bench::order_from(argv[2]) : bench::PaymentOrder::Date;
    if (!order) {
        std::fprintf(stderr, "the order is date or contract\n");
        return 1;
    }
    std::printf("Payments stored in %s.\n\n", bench::order_name(*order));
    core::set_now(QDateTime(bench::PORTFOLIO_TODAY, QTime(12, 0)));
    std::printf("| contracts | payments | owed months | floor (ms) | dashboard (ms) | ratio | "
                "ratio CPU | reminders (ms) | ratio | ratio CPU | overdue / rent entries |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    bool met = true;
    for (const int properties : {125, 500, 2000}) {
        QTemporaryDir folder;
        const bench::PortfolioCounts counts = bench::build_portfolio(folder.path(), properties, *order);
        Checks checks;
        // Warms the file cache; the results are checked below.
        checks.dashboard = core::load_dashboard_data();
        checks.reminders = core::reminders::load_data();
        oversight_floor();
        if (!checks.dashboard.complete) {
            std::fprintf(stderr, "the dashboard failed: %s\n",
                         qPrintable(checks.dashboard.failure));
            return 1;
        }
        std::vector<Times> floors;
        std::vector<Times> dashboards;
        std::vector<Times> reminders;
        for (int i = 0; i < repetitions; ++i) {
            floors.push_back(time_once([] { oversight_floor(); }));
            // Computed afresh each time: nothing kept from the previous computation.
            core::forget_kept_figures();
            dashboards.push_back(
                time_once([&] { checks.dashboard = core::load_dashboard_data(); }));
            core::forget_kept_figures();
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
                    size_t(checks.dashboard.overdue_count), checks.reminders.rent_items.size());
        std::fflush(stdout);
    }
    std::printf("\nTarget: each at most 2.00x its floor at 1,000 contracts (%s), growing "
                "linearly.\n",
                met ? "met" : "NOT met");
    return 0;
}
