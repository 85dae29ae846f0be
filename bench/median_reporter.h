#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// Prints as usual and keeps each benchmark's median wall and CPU time per iteration (or
// those of its single run), by the benchmark's name with its arguments.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double wall = 0.0;
        double cpu = 0.0;
    };

    void ReportRuns(const std::vector<Run>& runs) override;
    Times times_of(const std::string& name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, Times> m_median;
    std::map<std::string, Times> m_single;
};

// Initialises Google Benchmark with medians of five interleaved repetitions unless the
// command line says otherwise: the machine may be busy with other work, and interleaving
// spreads that over a measurement and its floor alike. False on an unknown argument.
bool initialize_benchmarks(int argc, char** argv);

} // namespace bench
