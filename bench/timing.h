#pragma once

#include <functional>
#include <vector>

namespace bench {

// Wall and CPU time of one run, in milliseconds. CPU time, which other work on a busy
// machine does not inflate, is reported beside wall time.
struct Times {
    double wall_ms = 0.0;
    double cpu_ms = 0.0;
};

Times time_once(const std::function<void()>& work);

// The median wall time and the median CPU time of the runs (each taken on its own).
Times median(std::vector<Times> runs);

// The floor of every month walk: one grouped read of all payment sums by contract and
// month plus one read of every contract's dates, in one read transaction on a new
// connection. Returns a checksum so nothing is optimised away.
double grouped_read_floor();

} // namespace bench
