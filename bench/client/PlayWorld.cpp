/*
 * Runs the local game through scripts/play in a throwaway folder with its own X screen, and
 * measures the processes that result. The constructor makes the folder and the screen, Start
 * launches the script with an environment pointing at both, and Processes walks down from the
 * script's pid to the hall and from there to the server and client. Their pids can then go to
 * ReadCost, while WaitFor serves to poll for a state that takes time to arrive. Start dereferences
 * the screen, so Ready() must be true before it is called.
 */
#include "bench/client/PlayWorld.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sqlite3.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace playworld {

namespace {

using Clock = std::chrono::steady_clock;

// The kernel lists children per thread, and this reads the main thread's list only: a child
// started by another thread does not appear. A process that has gone gives an empty list.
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
    // The kernel separates arguments with NUL bytes; as spaces they make one line that callers can
    // search.
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

} // namespace

ProcessCost ReadCost(pid_t pid)
{
    ProcessCost cost;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name in parentheses may itself hold spaces or brackets, so fields are counted from the
    // last ')'. f[0] is then field 3, the state, which puts field 14 at f[11].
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
        // The kernel gives kB, and stod stops at the unit: "204800 kB" becomes 200 MiB.
        if (line.rfind("VmHWM:", 0) == 0) cost.dPeakMiB = std::stod(line.substr(6)) / 1024.0;
        if (line.rfind("VmRSS:", 0) == 0) cost.dNowMiB = std::stod(line.substr(6)) / 1024.0;
        if (line.rfind("Threads:", 0) == 0) cost.nThreads = std::stoi(line.substr(8));
    }
    return cost;
}

// Answers 0 both for an empty table and for a database that cannot be opened or queried yet.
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

bool WaitFor(const std::function<bool()>& done, int nMs, int nStepMs)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(nMs);
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(nStepMs));
    }
    // One last try after the deadline, so a condition met during the final sleep still counts, and
    // nMs of 0 still asks once.
    return done();
}

PlayRun::PlayRun(std::string& strWhy, int nWidth, int nHeight)
{
    char szRoot[] = "/tmp/vesk-play-bench-XXXXXX";
    if (!mkdtemp(szRoot)) return;
    m_strRoot = szRoot;
    for (const char* sub : {"/data", "/run"})
        mkdir((m_strRoot + sub).c_str(), 0700);
    m_pScreen = XScreen::StartPrivate(nWidth, nHeight, strWhy);
}

PlayRun::~PlayRun()
{
    // The game is stopped before its screen goes, and the folder is removed last because both may
    // still be using it.
    Stop();
    m_pScreen.reset();
    if (!m_strRoot.empty()) std::system(("rm -rf '" + m_strRoot + "'").c_str());
}

bool PlayRun::Start(const std::vector<std::string>& extra, const std::vector<std::string>& env)
{
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        bool keep = true;
        for (const char* drop : {"DISPLAY=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR=", "VESK_DISPLAY=", "SDL_VIDEODRIVER=",
                                 "VESK_PLAY_BUILD="})
            keep = keep && kv.rfind(drop, 0) != 0;
        if (keep) envText.push_back(kv);
    }
    envText.push_back("DISPLAY=" + m_pScreen->Name());
    envText.push_back("XDG_DATA_HOME=" + m_strRoot + "/data");
    envText.push_back("XDG_RUNTIME_DIR=" + m_strRoot + "/run");
    // The programs of this build, unless VESK_PLAY_BUILD names another.
    const char* pszBuild = std::getenv("VESK_PLAY_BUILD");
    envText.push_back(std::string("VESK_PLAY_BUILD=") + (pszBuild && *pszBuild ? pszBuild : VESK_BUILD_DIR));
    envText.push_back("SDL_AUDIODRIVER=dummy");
    envText.insert(envText.end(), env.begin(), env.end());
    // envp and argv hold pointers into the strings, so envText and args must not change from here
    // until the spawn.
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
    // Must follow the opening of descriptor 1, so that errors land in play.log too.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawn(&m_pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn leaves the pid unspecified; 0 makes Stop do nothing.
    if (rc != 0) m_pid = 0;
    return rc == 0;
}

// False until all three are running, so it can be polled; pids found so far are filled in even
// then.
bool PlayRun::Processes(pid_t* pHall, pid_t* pServer, pid_t* pClient) const
{
    *pHall = *pServer = *pClient = 0;
    for (pid_t child : Children(m_pid))
        if (CommandOf(child).find("vesk-hall") != std::string::npos) *pHall = child;
    if (!*pHall) return false;
    for (pid_t child : Children(*pHall)) {
        const std::string cmd = CommandOf(child);
        // The hall's output runs through a tee of scripts/play's; the client is the one with the hall's line.
        if (cmd.find("vesk-server") != std::string::npos)
            *pServer = child;
        else if (cmd.find("|127.0.0.1|") != std::string::npos)
            *pClient = child;
    }
    return *pServer && *pClient;
}

pid_t PlayRun::ScreenPid() const
{
    // The private server is this process's child named Xvfb.
    for (pid_t child : Children(getpid()))
        if (CommandOf(child).find("Xvfb") != std::string::npos && CommandOf(child).find("-displayfd") != std::string::npos)
            return child;
    return 0;
}

void PlayRun::Stop()
{
    // Also guards kill, since pid 0 would signal this process's own group.
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    // Blocks until the script exits, and reaps it.
    waitpid(m_pid, nullptr, 0);
    m_pid = 0;
}

} // namespace playworld
