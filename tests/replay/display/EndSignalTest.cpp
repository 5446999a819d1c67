// The client playing a replay ends on SIGTERM, SIGINT and SIGHUP as it ends when its window closes (a normal exit,
// not the signal's default death), on the headless display and on the test's X server, also when started with the
// signals blocked, as the stand-in hall starts it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/base/CodePage.h"
#include "tests/support/TempFolder.h"

namespace {

std::string TodaysLog()
{
    const time_t t = time(nullptr);
    char sz[16];
    strftime(sz, sizeof sz, "%Y%m%d", localtime(&t));
    std::ifstream in(std::filesystem::path(VESK_CLIENT_PROGRAM).parent_path() / ("Game" + std::string(sz) + ".log"));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Ending {
    bool bPlayed = false; // the client was playing when the signal came
    bool bExited = false; // it ended by itself, in time
    int nStatus = -1;     // its exit status (or the signal that killed it, negated)
};

Ending PlayAndSignal(const char* pszDisplay, int nSignal)
{
    TempFolder home;
    for (const char* d : {"platform", "system"})
        home.MakeFolder(d);
    const std::string file = home.File("signal-" + std::to_string(getpid()) + "-" + std::to_string(nSignal) +
                                       (pszDisplay ? "-x" : "-headless") + ".zrrep");
    std::filesystem::copy_file(std::string(VESK_FIXTURES_DIR) + "/replay/bot-game-a.zrrep", file);
    std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                    "HOME=" + home.Path(),
                                    "XDG_DATA_HOME=" + home.File("data"),
                                    "XDG_CONFIG_HOME=" + home.File("config"),
                                    "VESK_PLATFORM_DIR=" + home.File("platform"),
                                    "VESK_SYSTEM_DIR=" + home.File("system"),
                                    "VESK_REGISTRY_FILE=" + home.File("registry.dat"),
                                    "LANG=C.UTF-8",
                                    "SDL_AUDIODRIVER=dummy",
                                    "ASAN_OPTIONS=detect_leaks=0"};
    env.push_back(pszDisplay ? std::string("DISPLAY=") + pszDisplay : std::string("VESK_DISPLAY=headless"));
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = VESK_CLIENT_PROGRAM, argument = file;
    char* argv[] = {program.data(), argument.data(), nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&blocked, s);
    posix_spawnattr_setsigmask(&attr, &blocked);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    Ending out;
    if (posix_spawn(&pid, program.c_str(), nullptr, &attr, argv, envp.data()) != 0) return out;
    posix_spawnattr_destroy(&attr);
    const std::string want = Utf8ToGbk("replay: playing " + file);
    for (int i = 0; i < 600 && !out.bPlayed; ++i) {
        usleep(100000);
        out.bPlayed = TodaysLog().find(want) != std::string::npos;
        if (waitpid(pid, nullptr, WNOHANG) == pid) return out;
    }
    kill(pid, nSignal);
    // Ending takes well under a second; the sanitizers' exit takes its own time.
    int status = 0;
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            out.bExited = true;
            out.nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            return out;
        }
        usleep(50000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return out;
}

TEST(EndSignalTest, EachEndSignalEndsTheHeadlessClientAsItsWindowClosing)
{
    for (int nSignal : {SIGTERM, SIGINT, SIGHUP}) {
        const Ending e = PlayAndSignal(nullptr, nSignal);
        EXPECT_TRUE(e.bPlayed) << strsignal(nSignal);
        EXPECT_TRUE(e.bExited) << strsignal(nSignal);
        EXPECT_EQ(e.nStatus, 0) << strsignal(nSignal);
    }
}

TEST(EndSignalTest, SigtermEndsTheClientOnTheXServer)
{
    const char* display = std::getenv("VESK_TEST_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X server named in VESK_TEST_DISPLAY";
    const Ending e = PlayAndSignal(display, SIGTERM);
    EXPECT_TRUE(e.bPlayed);
    EXPECT_TRUE(e.bExited);
    EXPECT_EQ(e.nStatus, 0);
}

} // namespace
