// The codec and the request round trip beside their anchors, every benchmark repeated 7 times with the
// repetitions of all of them interleaved in random order; the closing table gives the ratios of the medians and
// the context switches per trip. Then the codec's cases with a goal run in --codec_launches=N processes of their
// own (10; 0 for none), ours and the anchor taking turns within each, and the worst launch of each case is held
// to its goal. Each launch's row gives the load average and the machine's steal time while it ran, the gauges of
// the core's clock and of what shares its execution units, and where the buffers lie in their pages.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/net/CodecTurns.h"
#include "bench/support/MedianReporter.h"

namespace {

// A benchmark's name with its one argument.
std::string Name(const char* pszBase, int nArg)
{
    char name[64];
    std::snprintf(name, sizeof(name), "%s/%d", pszBase, nArg);
    return name;
}

// The codec's cases held to a goal: ours / anchor at most goal.
struct CodecCase {
    int nBytes;
    double goal;
};
const CodecCase CODEC_CASES[] = {{28, 3.0}, {652, 1.5}, {5000, 1.5}};

const char* Verdict(double ratio, double goal)
{
    return ratio <= goal ? "met" : "MISSED";
}

void PrintTable(const bench::MedianReporter& medians, bool bLaunched)
{
    std::printf("\nMedians of the interleaved repetitions (ours / anchor; below 1 is faster):\n\n");
    std::printf("| work | ours | anchor | ours / anchor | goal |\n|---|---|---|---|---|\n");
    for (const CodecCase& row : CODEC_CASES) {
        double ours = medians.Time(Name("BM_CodecEncodeDecode", row.nBytes)),
               aes = medians.Time(Name("BM_RawAesEcb", row.nBytes));
        if (ours <= 0 || aes <= 0) continue;
        char goal[48];
        if (bLaunched)
            std::snprintf(goal, sizeof(goal), "<= %.1f, in the launches below", row.goal);
        else
            std::snprintf(goal, sizeof(goal), "<= %.1f %s", row.goal, Verdict(ours / aes, row.goal));
        std::printf("| codec encode+decode, %d B | %.0f ns | %.0f ns AES-ECB | %.2f | %s |\n", row.nBytes, ours, aes,
                    ours / aes, goal);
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
        if (row.goal > 0) std::snprintf(goal, sizeof(goal), "<= %.1f %s", row.goal, Verdict(ours / tcp, row.goal));
        std::printf("| %s | %.1f us, %.2f switches, %.1f us CPU | %.1f us, %.2f switches, %.1f us CPU TCP "
                    "ping-pong | %.2f | %s |\n",
                    row.pszWork, ours, medians.Counter(trip, "switches_per_trip"),
                    medians.Counter(trip, "cpu_us_per_trip"), tcp, medians.Counter(ping, "switches_per_trip"),
                    medians.Counter(ping, "cpu_us_per_trip"), ours / tcp, goal);
    }
}

// Rounds of turns a case takes in a launch.
constexpr int CODEC_ROUNDS = 600;

// One launch: every codec case in turns, a CODEC line each.
void RunLaunchChild()
{
    for (const CodecCase& c : CODEC_CASES) {
        const codecbench::TurnResult r = codecbench::RunCodecTurns(c.nBytes, c.goal, CODEC_ROUNDS);
        if (!r.ok) {
            std::fprintf(stderr, "the codec or the anchor did not give the %d-byte message back\n", c.nBytes);
            continue;
        }
        std::printf("CODEC %d %.4f %.2f %.2f %.4f %.4f %.1f %d %s %d %u %u %u %u\n", c.nBytes, r.ratio, r.ours,
                    r.anchor, r.gauge, r.wideGauge, r.slowRounds, r.ops, r.cpus.c_str(), r.moves, r.ourPage, r.anchorIn,
                    r.anchorOut, r.anchorBack);
        std::fflush(stdout);
    }
}

// The machine's steal time and all of its time so far, in ticks, from /proc/stat's first line.
struct MachineTicks {
    unsigned long long steal = 0, total = 0;
};

MachineTicks ReadMachineTicks()
{
    MachineTicks t;
    FILE* f = std::fopen("/proc/stat", "r");
    if (!f) return t;
    unsigned long long v[8] = {};
    if (std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                    &v[7]) == 8) {
        t.steal = v[7];
        for (unsigned long long x : v)
            t.total += x;
    }
    std::fclose(f);
    return t;
}

double LoadAverage()
{
    double load = -1;
    FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f) return load;
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
    return load;
}

// The codec's cases in processes of their own, each with its own heap and its own turn of the machine's load;
// the worst launch of each case is held to its goal.
void PrintLaunches(const char* self, int launches)
{
    if (launches <= 0) return;
    struct Row {
        int launch;
        double load, stealPercent;
        codecbench::TurnResult r;
    };
    std::map<int, std::vector<Row>> rows;
    for (int i = 0; i < launches; ++i) {
        const double load = LoadAverage();
        const MachineTicks before = ReadMachineTicks();
        const std::string cmd = std::string("'") + self + "' --codec_child";
        FILE* child = popen(cmd.c_str(), "r");
        if (!child) break;
        std::vector<std::pair<int, codecbench::TurnResult>> got;
        char line[512];
        while (std::fgets(line, sizeof(line), child)) {
            const char* at = std::strstr(line, "CODEC ");
            if (!at) continue;
            int nBytes = 0;
            char cpus[256] = "?";
            codecbench::TurnResult r;
            if (std::sscanf(at, "CODEC %d %lf %lf %lf %lf %lf %lf %d %255s %d %u %u %u %u", &nBytes, &r.ratio, &r.ours,
                            &r.anchor, &r.gauge, &r.wideGauge, &r.slowRounds, &r.ops, cpus, &r.moves, &r.ourPage,
                            &r.anchorIn, &r.anchorOut, &r.anchorBack) != 14 ||
                r.ratio <= 0)
                continue;
            r.cpus = cpus;
            r.ok = true;
            got.emplace_back(nBytes, r);
        }
        pclose(child);
        const MachineTicks after = ReadMachineTicks();
        const double total = static_cast<double>(after.total - before.total);
        const double steal = total > 0 ? 100.0 * static_cast<double>(after.steal - before.steal) / total : 0;
        for (const auto& [nBytes, r] : got)
            rows[nBytes].push_back({i + 1, load, steal, r});
        std::fprintf(stderr, "codec launch %d of %d done\n", i + 1, launches);
    }
    for (const CodecCase& c : CODEC_CASES) {
        const std::vector<Row>& mine = rows[c.nBytes];
        if (mine.empty()) continue;
        std::printf("\ncodec encode+decode, %d B, in %d launches of its own (medians of %d rounds, ours and the "
                    "anchor in turns of %d operations in the first; the gauges: ns a step of one chain of "
                    "multiply-adds, the core's clock, and of six side by side, what shares its units):\n\n",
                    c.nBytes, static_cast<int>(mine.size()), CODEC_ROUNDS, mine.front().r.ops);
        std::printf("| launch | load | steal | ours ns | anchor ns | one chain ns | six chains ns | ours / anchor "
                    "| rounds over the goal | cipher input, anchor in / out / back mod 4096 | CPUs (moves) |\n"
                    "|---|---|---|---|---|---|---|---|---|---|---|\n");
        for (const Row& row : mine) {
            const codecbench::TurnResult& r = row.r;
            std::printf("| %d%s | %.2f | %.1f %% | %.1f | %.1f | %.3f | %.3f | %.2f | %.0f %% | %u, %u / %u / %u "
                        "| %s (%d) |\n",
                        row.launch, r.ratio > c.goal ? " slow" : "", row.load, row.stealPercent, r.ours, r.anchor,
                        r.gauge, r.wideGauge, r.ratio, r.slowRounds, r.ourPage, r.anchorIn, r.anchorOut, r.anchorBack,
                        r.cpus.c_str(), r.moves);
        }
    }
    std::printf("\nThe codec's cases over the launches (ours / anchor: the worst launch, the median launch, the "
                "best, and the launches over the goal):\n\n");
    std::printf("| work | launches | worst | median | best | launches over the goal |\n|---|---|---|---|---|---|\n");
    for (const CodecCase& c : CODEC_CASES) {
        const std::vector<Row>& mine = rows[c.nBytes];
        if (mine.empty()) continue;
        std::vector<double> ratios;
        for (const Row& row : mine)
            ratios.push_back(row.r.ratio);
        std::sort(ratios.begin(), ratios.end());
        const long over = std::count_if(ratios.begin(), ratios.end(), [&](double x) { return x > c.goal; });
        std::printf("| codec encode+decode, %d B | %d | %.2f (<= %.1f %s) | %.2f | %.2f | %ld |\n", c.nBytes,
                    static_cast<int>(ratios.size()), ratios.back(), c.goal, Verdict(ratios.back(), c.goal),
                    ratios[ratios.size() / 2], ratios.front(), over);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args;
    bool bChild = false;
    int launches = 10;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--codec_child") == 0) {
            bChild = true;
            continue;
        }
        if (std::strncmp(argv[i], "--codec_launches=", 17) == 0) {
            launches = std::max(0, std::atoi(argv[i] + 17));
            continue;
        }
        args.push_back(argv[i]);
    }
    if (bChild) {
        RunLaunchChild();
        return 0;
    }
    bench::AddRatioRunFlags(args);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable(reporter, launches > 0);
    benchmark::Shutdown();
    PrintLaunches(argv[0], launches);
    return 0;
}
