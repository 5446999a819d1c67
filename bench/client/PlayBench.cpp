// The whole local game as a player starts it: scripts/play (already built, --no-build) on a private Xvfb, from
// the script's start to the first frame that shows the table with its start button; and one game the player's
// client plays on auto-play against three computer players, with the CPU time and the resident memory (peak and
// at the end) of each process: the hall, the server, the client, and the X server that shows it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <sqlite3.h>
#include <sstream>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/client/TablePixels.h"
#include "tests/support/XScreen.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// What /proc says of a process.
struct ProcessCost {
    double dCpuSeconds = 0;
    double dPeakMiB = 0;
    double dNowMiB = 0;
};

ProcessCost ReadCost(pid_t pid)
{
    ProcessCost cost;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(text.substr(close + 2));
        std::vector<std::string> f;
        std::string s;
        while (fields >> s)
            f.push_back(s);
        // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
        if (f.size() > 13) cost.dCpuSeconds = (std::stod(f[11]) + std::stod(f[12])) / sysconf(_SC_CLK_TCK);
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) cost.dPeakMiB = std::stod(line.substr(6)) / 1024.0;
        if (line.rfind("VmRSS:", 0) == 0) cost.dNowMiB = std::stod(line.substr(6)) / 1024.0;
    }
    return cost;
}

std::vector<pid_t> Children(pid_t pid)
{
    std::vector<pid_t> out;
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = 0;
    while (in >> child)
        out.push_back(child);
    return out;
}

std::string CommandOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

int GamesIn(const std::string& strDb)
{
    sqlite3* db = nullptr;
    int n = 0;
    if (sqlite3_open_v2(strDb.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM games", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

// scripts/play in a private world: its own data and runtime folders and its own X server.
class PlayRun {
public:
    explicit PlayRun(std::string& strWhy)
    {
        char szRoot[] = "/tmp/vesk-play-bench-XXXXXX";
        if (!mkdtemp(szRoot)) return;
        m_strRoot = szRoot;
        for (const char* sub : {"/data", "/run"})
            mkdir((m_strRoot + sub).c_str(), 0700);
        m_pScreen = XScreen::StartPrivate(1280, 1024, strWhy);
    }
    ~PlayRun()
    {
        Stop();
        m_pScreen.reset();
        if (!m_strRoot.empty()) std::system(("rm -rf '" + m_strRoot + "'").c_str());
    }
    bool Ready() const { return m_pScreen != nullptr; }
    const XScreen& Screen() const { return *m_pScreen; }
    std::string Database() const { return m_strRoot + "/data/vesk/server/players.db"; }

    bool Start(const std::vector<std::string>& extra)
    {
        std::vector<std::string> envText;
        for (char** e = environ; *e; ++e) {
            const std::string kv = *e;
            for (const char* drop : {"DISPLAY=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR=", "VESK_DISPLAY=",
                                     "SDL_VIDEODRIVER=", "VESK_PLAY_BUILD="})
                if (kv.rfind(drop, 0) == 0) goto skip;
            envText.push_back(kv);
        skip:;
        }
        envText.push_back("DISPLAY=" + m_pScreen->Name());
        envText.push_back("XDG_DATA_HOME=" + m_strRoot + "/data");
        envText.push_back("XDG_RUNTIME_DIR=" + m_strRoot + "/run");
        // The programs of this build, unless VESK_PLAY_BUILD names another.
        const char* pszBuild = std::getenv("VESK_PLAY_BUILD");
        envText.push_back(std::string("VESK_PLAY_BUILD=") + (pszBuild && *pszBuild ? pszBuild : VESK_BUILD_DIR));
        envText.push_back("SDL_AUDIODRIVER=dummy");
        std::vector<char*> envp;
        for (std::string& s : envText)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = {VESK_SOURCE_DIR "/scripts/play", "--no-build"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string strLog = m_strRoot + "/play.log";
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, strLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int rc = posix_spawn(&m_pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) m_pid = 0;
        return rc == 0;
    }
    // The hall scripts/play started, and the server and the client the hall started.
    bool Processes(pid_t* pHall, pid_t* pServer, pid_t* pClient) const
    {
        *pHall = *pServer = *pClient = 0;
        for (pid_t child : Children(m_pid))
            if (CommandOf(child).find("vesk-hall") != std::string::npos) *pHall = child;
        if (!*pHall) return false;
        for (pid_t child : Children(*pHall)) {
            const std::string cmd = CommandOf(child);
            // The hall's output runs through a tee of scripts/play's; the client is the one with the hall's line.
            if (cmd.find("vesk-server") != std::string::npos) *pServer = child;
            else if (cmd.find("|127.0.0.1|") != std::string::npos) *pClient = child;
        }
        return *pServer && *pClient;
    }
    pid_t ScreenPid() const
    {
        // The private server is this process's child named Xvfb.
        for (pid_t child : Children(getpid()))
            if (CommandOf(child).find("Xvfb") != std::string::npos &&
                CommandOf(child).find("-displayfd") != std::string::npos)
                return child;
        return 0;
    }
    void Stop()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

private:
    std::string m_strRoot;
    std::unique_ptr<XScreen> m_pScreen;
    pid_t m_pid = 0;
};

bool WaitFor(const std::function<bool()>& done, int nMs, int nStepMs)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(nMs);
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(nStepMs));
    }
    return done();
}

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
