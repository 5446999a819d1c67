// The codec and the request round trip beside their anchors, every benchmark repeated 7 times with the
// repetitions of all of them interleaved in random order; the closing table gives the ratios of the medians and
// the context switches per trip.

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/MedianReporter.h"

namespace {

// A benchmark's name with its one argument.
std::string Name(const char* pszBase, int nArg)
{
    char name[64];
    std::snprintf(name, sizeof(name), "%s/%d", pszBase, nArg);
    return name;
}

void PrintTable(const bench::MedianReporter& medians)
{
    auto verdict = [](double ratio, double goal) { return ratio <= goal ? "met" : "MISSED"; };
    std::printf("\nMedians of the interleaved repetitions (ours / anchor; below 1 is faster):\n\n");
    std::printf("| work | ours | anchor | ours / anchor | goal |\n|---|---|---|---|---|\n");
    struct CodecRow {
        int nBytes;
        double goal;
    };
    for (const CodecRow& row : {CodecRow{28, 3.0}, CodecRow{652, 1.5}, CodecRow{5000, 1.5}}) {
        double ours = medians.Time(Name("BM_CodecEncodeDecode", row.nBytes)),
               aes = medians.Time(Name("BM_RawAesEcb", row.nBytes));
        if (ours <= 0 || aes <= 0) continue;
        std::printf("| codec encode+decode, %d B | %.0f ns | %.0f ns AES-ECB | %.2f | <= %.1f %s |\n", row.nBytes,
                    ours, aes, ours / aes, row.goal, verdict(ours / aes, row.goal));
    }
    // The goal is the small request's (the version request, answered with 28 bytes); the request of two
    // fragments each way shows that no delayed acknowledgement holds a fragment back.
    struct TripRow {
        int nBody;
        const char* pszWork;
        double goal; // 0: none
    };
    for (const TripRow& row : {TripRow{0, "request round trip (version request)", 1.5},
                               TripRow{6000, "request round trip, 6000 B each way (two fragments)", 0}}) {
        const std::string trip = Name("BM_RequestRoundTrip", row.nBody), ping = Name("BM_TcpPingPong", row.nBody);
        double ours = medians.Time(trip), tcp = medians.Time(ping);
        if (ours <= 0 || tcp <= 0) continue;
        char goal[32] = "";
        if (row.goal > 0) std::snprintf(goal, sizeof(goal), "<= %.1f %s", row.goal, verdict(ours / tcp, row.goal));
        std::printf("| %s | %.1f us, %.2f switches, %.1f us CPU | %.1f us, %.2f switches, %.1f us CPU TCP "
                    "ping-pong | %.2f | %s |\n",
                    row.pszWork, ours, medians.Counter(trip, "switches_per_trip"),
                    medians.Counter(trip, "cpu_us_per_trip"), tcp, medians.Counter(ping, "switches_per_trip"),
                    medians.Counter(ping, "cpu_us_per_trip"), ours / tcp, goal);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    bench::AddRatioRunFlags(args);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable(reporter);
    benchmark::Shutdown();
    return 0;
}
