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
    const auto middle = runs.begin() + std::ptrdiff_t(runs.size() / 2);
    std::nth_element(runs.begin(), middle, runs.end(),
                     [](const Times& a, const Times& b) { return a.wall_ms < b.wall_ms; });
    Times result = *middle;
    std::nth_element(runs.begin(), middle, runs.end(),
                     [](const Times& a, const Times& b) { return a.cpu_ms < b.cpu_ms; });
    result.cpu_ms = middle->cpu_ms;
    return result;
}

double grouped_read_floor() {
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

} // namespace bench
