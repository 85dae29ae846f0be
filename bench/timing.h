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

// Physical floors: plain reads of the rows a figure needs, in the order the file keeps them,
// each column read in place (no conversion the code under test would not make), on a new
// connection inside one read transaction. They never use the code's own queries, so a
// query plan that fetches rows out of order shows against them. Each returns a checksum so
// nothing is optimised away.

// Every payment's contract, month and amount.
double payments_scan();
// Every contract's dates.
double contracts_scan();
// The floor of every month walk: the two above in one read transaction.
double month_walk_floor();

} // namespace bench
