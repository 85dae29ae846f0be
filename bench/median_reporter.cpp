/*
 * Collects benchmark times as they are printed, so that they can be compared afterwards, and
 * supplies the default settings of a run. Google Benchmark hands finished results to ReportRuns in
 * batches; medians and plain runs go into separate maps, which times_of and names read later. Both
 * lookups prefer medians and fall back on single runs.
 */
#include "median_reporter.h"

#include <cstring>

namespace bench {
namespace {

// Compares only the start of the argument, so --benchmark_repetitions=3 counts as giving
// --benchmark_repetitions.
bool has_flag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
            return true;
    return false;
}

} // namespace

void MedianReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // run_name carries no aggregate suffix, so a median row and its plain runs share one key.
        const std::string name = run.run_name.str();
        const Times times{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            m_median[name] = times;
        else if (run.run_type == Run::RT_Iteration)
            m_single[name] = times;
    }
    ConsoleReporter::ReportRuns(runs);
}

MedianReporter::Times MedianReporter::times_of(const std::string& name) const {
    if (auto it = m_median.find(name); it != m_median.end())
        return it->second;
    if (auto it = m_single.find(name); it != m_single.end())
        return it->second;
    return {};
}

std::vector<std::string> MedianReporter::names() const {
    std::vector<std::string> all;
    for (const auto& [name, times] : m_median)
        all.push_back(name);
    if (all.empty())
        for (const auto& [name, times] : m_single)
            all.push_back(name);
    return all;
}

bool initialize_benchmarks(int argc, char** argv) {
    // Static, so the pointers handed to the library outlive this call; the caller's own argv array
    // is left as it was.
    static std::vector<char*> args;
    args.assign(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!has_flag(argc, argv, "--benchmark_repetitions"))
        args.push_back(repetitions);
    if (!has_flag(argc, argv, "--benchmark_enable_random_interleaving"))
        args.push_back(interleave);
    if (!has_flag(argc, argv, "--benchmark_report_aggregates_only"))
        args.push_back(aggregates);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

} // namespace bench
