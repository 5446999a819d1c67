// The whole local game as a player starts it: scripts/play (already built, --no-build) on a private Xvfb, from
// the script's start to the first frame that shows the table with its start button; and one game the player's
// client plays on auto-play against three computer players, with the CPU time and the resident memory (peak and
// at the end) of each process: the hall, the server, the client, and the X server that shows it.

#include <benchmark/benchmark.h>

#include <thread>
#include <string>

#include "bench/client/PlayWorld.h"
#include "tests/client/TablePixels.h"
#include "tests/support/XScreen.h"

namespace {

using namespace playworld;
using Clock = std::chrono::steady_clock;

void BM_PlayToFirstTableFrame(benchmark::State& state)
{
    const tablepixels::TableEyes eyes;
    for (auto _ : state) {
        std::string why;
        PlayRun run(why);
        if (!run.Ready()) {
            state.SkipWithError(why.c_str());
            return;
        }
        const Clock::time_point start = Clock::now();
        if (!run.Start({})) {
            state.SkipWithError("scripts/play cannot be started");
            return;
        }
        const bool bShown = WaitFor(
            [&] {
                ScreenShot shot;
                return run.Screen().Capture(&shot) && tablepixels::ShowsFrame(shot) &&
                       eyes.Button(shot, "btn_StartGame");
            },
            60000, 5);
        const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        run.Stop();
        if (!bShown) {
            state.SkipWithError("the table never showed");
            return;
        }
        state.SetIterationTime(dSeconds);
    }
}
BENCHMARK(BM_PlayToFirstTableFrame)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_OneAutoPlayedGame(benchmark::State& state)
{
    const tablepixels::TableEyes eyes;
    for (auto _ : state) {
        std::string why;
        PlayRun run(why);
        if (!run.Ready()) {
            state.SkipWithError(why.c_str());
            return;
        }
        if (!run.Start({"--seed", "11", "--think-ms", "300"})) {
            state.SkipWithError("scripts/play cannot be started");
            return;
        }
        pid_t hall = 0, server = 0, client = 0;
        if (!WaitFor([&] { return run.Processes(&hall, &server, &client); }, 30000, 50) ||
            !WaitFor([&] { return eyes.PressStart(run.Screen()); }, 60000, 200)) {
            state.SkipWithError("the table never showed");
            return;
        }
        if (!eyes.TurnAutoPlayOn(run.Screen())) {
            state.SkipWithError("the client did not go on auto-play");
            return;
        }
        const pid_t screen = run.ScreenPid();
        const pid_t pids[4] = {hall, server, client, screen};
        ProcessCost before[4];
        for (int i = 0; i < 4; ++i)
            before[i] = ReadCost(pids[i]);
        const Clock::time_point start = Clock::now();
        const bool bOver = WaitFor([&] { return GamesIn(run.Database()) >= 1; }, 900000, 500);
        const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        ProcessCost after[4];
        for (int i = 0; i < 4; ++i)
            after[i] = ReadCost(pids[i]);
        run.Stop();
        if (!bOver) {
            state.SkipWithError("the game did not end");
            return;
        }
        state.SetIterationTime(dSeconds);
        const char* names[4] = {"hall", "server", "client", "xvfb"};
        for (int i = 0; i < 4; ++i) {
            const double dCpu = after[i].dCpuSeconds - before[i].dCpuSeconds;
            state.counters[std::string(names[i]) + "_cpu_s"] = dCpu;
            state.counters[std::string(names[i]) + "_core_%"] = 100.0 * dCpu / dSeconds;
            state.counters[std::string(names[i]) + "_peak_MiB"] = after[i].dPeakMiB;
            state.counters[std::string(names[i]) + "_rss_MiB"] = after[i].dNowMiB;
        }
    }
}
BENCHMARK(BM_OneAutoPlayedGame)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
