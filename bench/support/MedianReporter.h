#pragma once
// What a benchmark that compares ours with an anchor needs around Google Benchmark: the run flags that make the
// comparison fair on a shared machine, and a console reporter that keeps each benchmark's median for a closing
// table of ratios.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// Adds, unless the command line already says otherwise: 7 repetitions of every benchmark, the repetitions of all
// of them interleaved in random order (so that a busy moment of the machine falls on both sides alike), only the
// aggregates reported, at least 0.1 s a repetition. args holds argv's pointers, without the closing null.
void AddRatioRunFlags(std::vector<char*>& args);

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // The median real time, in the benchmark's own unit, of the benchmark called name (as registered, with its
    // arguments after a '/'); 0 when it did not run or failed.
    double Time(const std::string& name) const;
    // The median of one of its counters; 0 when there is none.
    double Counter(const std::string& name, const std::string& counter) const;

private:
    struct Median {
        double dTime = 0;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Median> m_medians;
};

} // namespace bench
