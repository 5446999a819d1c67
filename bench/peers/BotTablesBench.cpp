// 100 tables of four computer players, no think time, playing as fast as they can for 10 s: games per second,
// CPU time per game and resident memory, with the players' database off and on.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "peers/server/GameServer.h"

namespace {

constexpr int TABLES = 100;
constexpr int SECONDS = 10;

// User plus system time of the whole process, so the server's threads count as well as the caller;
// only differences between two calls are used.
double CpuSeconds()
{
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Scans the status file word by word until the VmRSS label, whose next word is in kB: 51200 gives
// 50. Without that label the result is 0.
double ResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
    }
    return 0;
}

void BM_BotTables(benchmark::State& state)
{
    bool bDatabase = state.range(0) != 0;
    // A writable array, because mkdtemp replaces the X's in place.
    char szFolder[] = "/tmp/vesk-bench-XXXXXX";
    if (!mkdtemp(szFolder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string strDb = std::string(szFolder) + "/players.db";
    for (auto _ : state) {
        GameServerOptions options;
        options.nBotTables = TABLES;
        options.dwThinkMs = 0;
        options.bSeeded = true;
        options.nSeed = 1;
        options.nSchedulerThreads = static_cast<int>(state.range(1));
        if (bDatabase) options.strDatabasePath = strDb;
        GameServer server;
        std::string error;
        if (!server.Start(options, nullptr, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        // A second to settle (accounts created, first games under way), then the measured ten.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // Baselines taken after the settling second, so start-up work stays out of the differences
        // below.
        uint64_t nGames0 = server.GetGamesFinished();
        double dCpu0 = CpuSeconds();
        auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(SECONDS));
        uint64_t nGames = server.GetGamesFinished() - nGames0;
        double dCpu = CpuSeconds() - dCpu0;
        // The measured wall time is the divisor, since a sleep may overrun its 10 s.
        double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Read before Stop, while the tables are still in memory.
        double dRss = ResidentMegabytes();
        server.Stop();
        state.counters["games"] = static_cast<double>(nGames);
        state.counters["games_per_s"] = nGames / dWall;
        // CPU seconds to microseconds per game: 20 s over 40000 games gives 500. No finished game
        // gives 0 instead of a division by zero.
        state.counters["cpu_us_per_game"] = nGames ? dCpu * 1e6 / nGames : 0;
        state.counters["rss_MB"] = dRss;
    }
    // A failed start also arrives here. rmdir needs an empty folder, so the files go first; with
    // the database off, removing absent ones does no harm.
    std::remove(strDb.c_str());
    std::remove((strDb + "-wal").c_str());
    std::remove((strDb + "-shm").c_str());
    rmdir(szFolder);
}

} // namespace

// One iteration per case, so each starts with a fresh folder. Real time is reported because the
// benchmark's thread mostly sleeps.
BENCHMARK(BM_BotTables)
    ->ArgNames({"database", "threads"})
    ->Args({0, 2})
    ->Args({1, 2})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
