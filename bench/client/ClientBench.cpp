// What a player's machine pays for the client, measured on the real programs: scripts/play (already built) at a
// local table on a private 1280 x 1024 Xvfb, the client's own /proc figures (every thread, user and system):
//   rest   - sitting at the table before the start, the three computer players' ready signs pulsing;
//   deal   - the first seconds after the start, the cards flying to the hands;
//   game   - from the start to the result in the database, the client on auto-play;
//   memory - resident memory after each of several games (flat when nothing leaks), and the threads;
//   start  - exec to the first frame (the frame's ready notice to the hall) beside a bare SDL2 program that
//            opens a window and presents one frame, on one more private Xvfb (bench_app's two start cases).
// It prints a table and then one JSON document of the same figures; --json=FILE writes the document there too.
// A part that cannot run (no Xvfb, no built programs) says why in the document.
// Options: --games=N (5), --rest-seconds=S (20), --deal-seconds=S (4), --think-ms=MS (300), --seed=S (11).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/client/PlayWorld.h"
#include "tests/client/TablePixels.h"

using namespace playworld;

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int nGames = 5;
    int nRestSeconds = 20;
    int nDealSeconds = 4;
    int nThinkMs = 300;
    int nSeed = 11;
    std::string strJson;
};

Options ParseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name, int* out) {
            const std::string prefix = std::string("--") + name + "=";
            if (a.rfind(prefix, 0) != 0) return false;
            *out = std::max(0, std::atoi(a.c_str() + prefix.size()));
            return true;
        };
        if (value("games", &o.nGames) || value("rest-seconds", &o.nRestSeconds) || value("deal-seconds", &o.nDealSeconds) ||
            value("think-ms", &o.nThinkMs) || value("seed", &o.nSeed))
            continue;
        if (a.rfind("--json=", 0) == 0) {
            o.strJson = a.substr(7);
            continue;
        }
        // Google Benchmark's flags that scripts/bench passes to every benchmark are not ours.
        if (a.rfind("--benchmark_", 0) == 0) continue;
        std::fprintf(stderr, "bench_client: unknown option %s\n", a.c_str());
        std::exit(2);
    }
    return o;
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// CPU share of a core over a span, from two readings.
double CoreShare(const ProcessCost& before, const ProcessCost& after, double dSeconds)
{
    return dSeconds > 0 ? 100.0 * (after.dCpuSeconds - before.dCpuSeconds) / dSeconds : 0;
}

struct TableFigures {
    bool bOk = false;
    std::string strWhy;
    double dRestPercent = 0;
    double dDealPercent = 0;
    double dGamePercent = 0;
    double dGameSeconds = 0;
    std::vector<double> vecResidentAfterGame; // MiB
    double dResidentAtRest = 0;
    double dPeakResident = 0;
    int nThreadsAtRest = 0;
    double dScreenGamePercent = 0; // the X server's share through the first game
};

TableFigures MeasureTable(const Options& o)
{
    TableFigures t;
    const tablepixels::TableEyes eyes;
    if (!eyes.Loaded()) {
        t.strWhy = "the table's pictures are missing: " + eyes.Missing();
        return t;
    }
    PlayRun run(t.strWhy);
    if (!run.Ready()) return t;
    if (!run.Start({"--seed", std::to_string(o.nSeed), "--think-ms", std::to_string(o.nThinkMs)})) {
        t.strWhy = "scripts/play cannot be started";
        return t;
    }
    pid_t hall = 0, server = 0, client = 0;
    if (!WaitFor([&] { return run.Processes(&hall, &server, &client); }, 30000, 50) ||
        !WaitFor(
            [&] {
                ScreenShot shot;
                return run.Screen().Capture(&shot) && eyes.Button(shot, "btn_StartGame");
            },
            60000, 100)) {
        t.strWhy = "the table never showed";
        return t;
    }
    // At rest: the table drawn, the computer players ready, nothing asked of the client.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ProcessCost before = ReadCost(client);
    Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(o.nRestSeconds));
    ProcessCost after = ReadCost(client);
    t.dRestPercent = CoreShare(before, after, std::chrono::duration<double>(Clock::now() - start).count());
    t.dResidentAtRest = after.dNowMiB;
    t.nThreadsAtRest = after.nThreads;

    const pid_t screen = run.ScreenPid();
    for (int game = 0; game < o.nGames; ++game) {
        if (!WaitFor([&] { return eyes.PressStart(run.Screen()); }, 60000, 200)) {
            t.strWhy = "no start button for game " + std::to_string(game + 1);
            return t;
        }
        const ProcessCost gameBefore = ReadCost(client);
        const ProcessCost screenBefore = ReadCost(screen);
        const Clock::time_point gameStart = Clock::now();
        if (game == 0) {
            // The deal: the cards fly while the client's chair waits for its first turn.
            std::this_thread::sleep_for(std::chrono::seconds(o.nDealSeconds));
            t.dDealPercent = CoreShare(gameBefore, ReadCost(client),
                                       std::chrono::duration<double>(Clock::now() - gameStart).count());
            if (!eyes.TurnAutoPlayOn(run.Screen())) {
                t.strWhy = "the client did not go on auto-play";
                return t;
            }
        } else {
            // A new game may start with auto-play off again; without it each turn waits for its clock.
            eyes.TurnAutoPlayOn(run.Screen());
        }
        if (!WaitFor([&] { return GamesIn(run.Database()) >= game + 1; }, 900000, 500)) {
            t.strWhy = "game " + std::to_string(game + 1) + " did not end";
            return t;
        }
        const double dSeconds = std::chrono::duration<double>(Clock::now() - gameStart).count();
        const ProcessCost gameAfter = ReadCost(client);
        if (game == 0) {
            t.dGameSeconds = dSeconds;
            t.dGamePercent = CoreShare(gameBefore, gameAfter, dSeconds);
            t.dScreenGamePercent = CoreShare(screenBefore, ReadCost(screen), dSeconds);
        }
        t.vecResidentAfterGame.push_back(gameAfter.dNowMiB);
        t.dPeakResident = gameAfter.dPeakMiB;
    }
    run.Stop();
    t.bOk = true;
    return t;
}

struct StartFigures {
    bool bOk = false;
    std::string strWhy;
    double dClientMs = 0;
    double dBareMs = 0;
};

// bench_app's start case of the two programs taking turns, on a private X server of this benchmark's, read from
// its JSON: the medians of both and their ratio.
StartFigures MeasureStart()
{
    StartFigures s;
    std::unique_ptr<XScreen> screen = XScreen::StartPrivate(1280, 1024, s.strWhy);
    if (!screen) return s;
    char szOut[] = "/tmp/vesk-client-bench-XXXXXX";
    const int fd = mkstemp(szOut);
    if (fd < 0) {
        s.strWhy = "no file for bench_app's output";
        return s;
    }
    close(fd);
    const std::string cmd = "DISPLAY=" + screen->Name() + " VESK_DISPLAY= SDL_AUDIODRIVER=dummy '" VESK_BUILD_DIR
                            "/bench/bench_app' --benchmark_filter='BM_StartBesideBare' "
                            "--benchmark_format=json >'" + std::string(szOut) + "' 2>/dev/null";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(szOut);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(szOut);
    if (rc != 0) {
        s.strWhy = "bench_app failed";
        return s;
    }
    const auto counter = [&](const char* pszName) {
        const std::regex entry(std::string("\"name\": \"BM_StartBesideBare[^\"]*\",[^}]*?\"") + pszName +
                               "\": ([0-9.e+]+)");
        std::smatch m;
        return std::regex_search(text, m, entry) ? std::stod(m[1]) : 0.0;
    };
    s.dClientMs = counter("client_ms");
    s.dBareMs = counter("bare_ms");
    s.bOk = s.dClientMs > 0 && s.dBareMs > 0;
    if (!s.bOk) s.strWhy = "bench_app gave no start times";
    return s;
}

std::string Number(double v)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%.2f", v);
    return sz;
}

std::string JsonText(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = ParseOptions(argc, argv);
    const std::string loadBefore = LoadAverage();
    const TableFigures t = MeasureTable(o);
    const StartFigures s = MeasureStart();
    const std::string loadAfter = LoadAverage();

    double dGrowth = 0;
    if (t.vecResidentAfterGame.size() > 1) dGrowth = t.vecResidentAfterGame.back() - t.vecResidentAfterGame.front();
    const double dRatio = s.bOk ? s.dClientMs / s.dBareMs : 0;
    double dResidentMax = t.dResidentAtRest;
    for (double v : t.vecResidentAfterGame) dResidentMax = std::max(dResidentMax, v);

    std::printf("load average %s at the start, %s at the end\n", loadBefore.c_str(), loadAfter.c_str());
    if (!t.bOk) std::printf("the table: %s\n", t.strWhy.c_str());
    if (!s.bOk) std::printf("the start: %s\n", s.strWhy.c_str());
    std::printf("| state | measured | goal |\n|---|---|---|\n");
    std::printf("| at the table, at rest (%d s) | %.2f %% of a core | <= 1 %% |\n", o.nRestSeconds, t.dRestPercent);
    std::printf("| a game (%.0f s, auto-play) | %.2f %% | <= 5 %% |\n", t.dGameSeconds, t.dGamePercent);
    std::printf("| the deal (first %d s) | %.2f %% | <= 15 %% |\n", o.nDealSeconds, t.dDealPercent);
    std::printf("| resident memory, at rest / peak / after each of %zu games | %.1f / %.1f / ", t.vecResidentAfterGame.size(),
                t.dResidentAtRest, t.dPeakResident);
    for (size_t i = 0; i < t.vecResidentAfterGame.size(); ++i)
        std::printf("%s%.1f", i ? ", " : "", t.vecResidentAfterGame[i]);
    std::printf(" MiB, %d threads | <= 100 MiB, flat |\n", t.nThreadsAtRest);
    std::printf("| start, exec to the first frame (medians, the two taking turns) | %.1f ms, bare SDL2 %.1f ms: %.2fx | <= 1.5x |\n", s.dClientMs,
                s.dBareMs, dRatio);
    std::printf("| the X server through the game | %.2f %% | |\n", t.dScreenGamePercent);

    std::ostringstream json;
    json << "{\n  \"load_average\": {\"start\": " << JsonText(loadBefore) << ", \"end\": " << JsonText(loadAfter)
         << "},\n";
    json << "  \"table\": {\"ok\": " << (t.bOk ? "true" : "false") << ", \"error\": " << JsonText(t.strWhy) << ",\n";
    json << "    \"rest_core_percent\": " << Number(t.dRestPercent) << ", \"rest_seconds\": " << o.nRestSeconds << ",\n";
    json << "    \"deal_core_percent\": " << Number(t.dDealPercent) << ", \"deal_seconds\": " << o.nDealSeconds << ",\n";
    json << "    \"game_core_percent\": " << Number(t.dGamePercent) << ", \"game_seconds\": " << Number(t.dGameSeconds)
         << ",\n";
    json << "    \"xvfb_game_core_percent\": " << Number(t.dScreenGamePercent) << ",\n";
    json << "    \"resident_mib\": {\"rest\": " << Number(t.dResidentAtRest) << ", \"peak\": " << Number(t.dPeakResident)
         << ", \"after_each_game\": [";
    for (size_t i = 0; i < t.vecResidentAfterGame.size(); ++i) json << (i ? ", " : "") << Number(t.vecResidentAfterGame[i]);
    json << "], \"growth_first_to_last_game\": " << Number(dGrowth) << "},\n";
    json << "    \"threads_at_rest\": " << t.nThreadsAtRest << "},\n";
    json << "  \"start\": {\"ok\": " << (s.bOk ? "true" : "false") << ", \"error\": " << JsonText(s.strWhy)
         << ", \"client_ms\": " << Number(s.dClientMs) << ", \"bare_sdl_ms\": " << Number(s.dBareMs)
         << ", \"ratio\": " << Number(dRatio) << "},\n";
    json << "  \"goals\": {\"rest_core_percent\": 1, \"game_core_percent\": 5, \"deal_core_percent\": 15, "
            "\"resident_mib\": 100, \"start_ratio\": 1.5},\n";
    const bool bMet = t.bOk && s.bOk && t.dRestPercent <= 1 && t.dGamePercent <= 5 && t.dDealPercent <= 15 &&
                      dResidentMax <= 100 && dRatio <= 1.5;
    json << "  \"all_goals_met\": " << (bMet ? "true" : "false") << "\n}\n";
    std::printf("%s", json.str().c_str());
    if (!o.strJson.empty()) std::ofstream(o.strJson) << json.str();
    // What could not be measured is in the document ("ok": false, "error"); scripts/bench goes on with the rest.
    return 0;
}
