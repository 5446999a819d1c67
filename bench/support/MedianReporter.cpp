/*
 * Fills in default run flags and collects medians while results are reported. AddRatioRunFlags has
 * to run before Google Benchmark parses the arguments. ReportRuns then stores the chosen runs by
 * name, and Time and Counter look them up once the benchmarks have finished.
 */
#include "bench/support/MedianReporter.h"

#include <cstring>

namespace bench {

namespace {

bool HasFlag(const std::vector<char*>& args, const char* prefix)
{
    // Starts at 1 because args[0] is the program's name. Comparing the prefix alone lets
    // "--benchmark_repetitions=3" count as given, whatever its value.
    for (size_t i = 1; i < args.size(); ++i)
        if (std::strncmp(args[i], prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

} // namespace

void AddRatioRunFlags(std::vector<char*>& args)
{
    // The texts are static because args keeps bare pointers to them after this function returns.
    static char repetitions[] = "--benchmark_repetitions=7";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    static char minTime[] = "--benchmark_min_time=0.1";
    if (!HasFlag(args, "--benchmark_repetitions")) args.push_back(repetitions);
    if (!HasFlag(args, "--benchmark_enable_random_interleaving")) args.push_back(interleave);
    if (!HasFlag(args, "--benchmark_report_aggregates_only")) args.push_back(aggregates);
    if (!HasFlag(args, "--benchmark_min_time")) args.push_back(minTime);
}

void MedianReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // A single run (no repetitions asked) is its own median.
        const bool bMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool bSingle = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        // Single repetitions of a repeated benchmark and the other aggregates, such as the mean,
        // are passed over. A failed run stores nothing.
        if ((!bMedian && !bSingle) || run.error_occurred) continue;
        std::string name = run.run_name.function_name;
        // Function "Foo" with argument 8 becomes "Foo/8"; suffixes such as "/real_time" are not
        // part of the key.
        if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
        Median& m = m_medians[name];
        m.dTime = run.GetAdjustedRealTime();
        for (const auto& [key, counter] : run.counters)
            m.counters[key] = counter.value;
    }
    // The console gets the full list, including the runs skipped above.
    ConsoleReporter::ReportRuns(runs);
}

double MedianReporter::Time(const std::string& name) const
{
    auto it = m_medians.find(name);
    return it == m_medians.end() ? 0.0 : it->second.dTime;
}

double MedianReporter::Counter(const std::string& name, const std::string& counter) const
{
    auto it = m_medians.find(name);
    if (it == m_medians.end()) return 0.0;
    auto c = it->second.counters.find(counter);
    return c == it->second.counters.end() ? 0.0 : c->second;
}

} // namespace bench
