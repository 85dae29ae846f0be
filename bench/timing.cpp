/*
 * Measures work in wall and CPU time, reduces repeated runs to medians, and gives the baseline
 * cost of reading the payment and contract rows. Each public scan goes through one helper, which
 * opens a connection, wraps the read in a transaction and hands the checksum back to the caller.
 */
#include "timing.h"

#include "database/db.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace bench {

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
    if (runs.empty())
        return {};
    // With an even count this is the upper of the two middle runs: 4 runs give index 2, so wall
    // times 10, 20, 30 and 40 yield 30.
    const auto middle = runs.begin() + std::ptrdiff_t(runs.size() / 2);
    std::nth_element(runs.begin(), middle, runs.end(),
                     [](const Times& a, const Times& b) { return a.wall_ms < b.wall_ms; });
    // Copied out first, because the second selection reorders the same vector and puts another run
    // at this position.
    Times result = *middle;
    std::nth_element(runs.begin(), middle, runs.end(),
                     [](const Times& a, const Times& b) { return a.cpu_ms < b.cpu_ms; });
    result.cpu_ms = middle->cpu_ms;
    return result;
}

namespace {

double scan_payments(core::Connection& connection) {
    double total = 0.0;
    core::Statement rows(connection, "SELECT contract_id, payment_month, amount FROM payments");
    while (rows.step())
        total += double(rows.integer(0)) + double(rows.utf8(1).size()) + rows.real(2);
    return total;
}

double scan_contracts(core::Connection& connection) {
    double total = 0.0;
    core::Statement rows(connection, "SELECT id, start_date, end_date FROM contracts");
    while (rows.step())
        total += double(rows.integer(0)) + double(rows.utf8(1).size() + rows.utf8(2).size());
    return total;
}

double in_read_transaction(const std::function<double(core::Connection&)>& read) {
    core::Connection connection = core::get_connection();
    // One transaction around the whole read lets the combined walk see both tables in the same
    // state.
    connection.exec("BEGIN");
    const double total = read(connection);
    connection.exec("COMMIT");
    return total;
}

} // namespace

double payments_scan() {
    return in_read_transaction(scan_payments);
}

double contracts_scan() {
    return in_read_transaction(scan_contracts);
}

double month_walk_floor() {
    return in_read_transaction(
        [](core::Connection& connection) {
            return scan_payments(connection) + scan_contracts(connection);
        });
}

} // namespace bench
