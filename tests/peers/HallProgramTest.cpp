// The vesk-hall program with the vesk-server and vesk programs, each a process of its own, on the headless display:
// the scenarios end as they should, across the window messages between processes.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "net/protocol/MessageIds.h"
#include "net/ZebKeyFile.h"
#include "peers/server/ServerTransport.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/base/Time.h"
#include "tests/support/DailyLog.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace {

// Runs only when the hall starts this binary as its server: a stand-in server that grants the login.
TEST(LoginServer, Serve)
{
    const char* pszKeys = std::getenv("VESK_LOGIN_SERVER_KEYS");
    if (!pszKeys) GTEST_SKIP() << "runs as the hall's server only";
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    CZebKeyFile keys;
    std::string error;
    ASSERT_TRUE(keys.Load(pszKeys, error)) << error;
    ServerOptions options;
    std::memcpy(options.key, keys.GetPacketKey(), 16);
    ServerTransport server;
    server.SetHandler(REQ_LOGIN_GAME, [](const ServerRequest&) {
        ServerReply reply;
        reply.dwResultCode = RPL_LOGIN_210200;
        reply.body.assign(88, 0);
        return reply;
    });
    ASSERT_TRUE(server.Start(options, error)) << error;
    std::printf("vesk-server listening on 127.0.0.1:%u\n", server.GetPort());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&signals, &sig);
    server.Stop();
}

class HallProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Write("keys.ini", "[Keys]\nPacketCipherKey=00112233445566778899aabbccddeeff\n"
                                               "HallIpcKey=8899aabbccddeeff0011223344556677\n"));
        ASSERT_TRUE(m_folder.Write("lsan.supp", "leak:libfontconfig.so\n"));
        setenv("LSAN_OPTIONS", ("suppressions=" + m_folder.File("lsan.supp") + ":print_suppressions=0").c_str(), 1);
        setenv("VESK_DISPLAY", "headless", 1);
        // The hall passes "--port 0 --key-file FILE" to its server.
        ASSERT_TRUE(m_folder.Write("server.sh", "#!/bin/sh\nVESK_LOGIN_SERVER_KEYS=\"$4\" exec '" + SelfPath() +
                                                    "' --gtest_filter=LoginServer.Serve\n"));
        chmod(m_folder.File("server.sh").c_str(), 0755);
    }
    static std::string SelfPath()
    {
        char path[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
        return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
    }
    // Runs vesk-hall with the scenario; the exit status, or -1 when it did not end in time.
    int RunHall(const char* scenario, DWORD dwTimeoutMs, int nSignalAfterMs = -1, bool bOwnServer = true)
    {
        const std::string strServer = bOwnServer ? m_folder.File("server.sh") : std::string(VESK_SERVER_PROGRAM);
        std::vector<std::string> args = {VESK_HALL_PROGRAM, "--server", strServer, "--client",
                                         VESK_CLIENT_PROGRAM, "--key-file", m_folder.File("keys.ini"), "--scenario",
                                         scenario};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, VESK_HALL_PROGRAM, nullptr, nullptr, argv.data(), environ) != 0) return -2;
        const DWORD dwStart = GetTickCount();
        int status = 0;
        bool bSignalled = false;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            const DWORD dwElapsed = GetTickCount() - dwStart;
            if (nSignalAfterMs >= 0 && !bSignalled && dwElapsed >= static_cast<DWORD>(nSignalAfterMs)) {
                kill(pid, SIGTERM);
                bSignalled = true;
            }
            if (dwElapsed > dwTimeoutMs) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            Sleep(20);
        }
        m_dwTookMs = GetTickCount() - dwStart;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
    }
    std::string DailyLog() { return ReadDailyLog(); }

    TempFolder m_folder;
    DWORD m_dwTookMs = 0;
};

TEST_F(HallProgramTest, AHallThatEndsTakesTheClientWithIt)
{
    EXPECT_EQ(RunHall("hall-exit", 40000), 0);
    EXPECT_NE(DailyLog().find("the hall window is gone"), std::string::npos) << DailyLog();
    EXPECT_EQ(DailyLog().find("entering the room failed"), std::string::npos) << DailyLog();
}

TEST_F(HallProgramTest, TheHallRunsTheStandInServerProgram)
{
    // The server's room takes the login; the client stays until the hall ends.
    EXPECT_EQ(RunHall("hall-exit", 40000, -1, false), 0);
    EXPECT_EQ(DailyLog().find("entering the room failed"), std::string::npos) << DailyLog();
    EXPECT_NE(DailyLog().find("the hall window is gone"), std::string::npos) << DailyLog();
}

TEST_F(HallProgramTest, StartupDataWithAnotherChairClosesTheClient)
{
    EXPECT_EQ(RunHall("wrong-chair", 40000), 0);
    EXPECT_NE(DailyLog().find("游戏程序初始化失败!"), std::string::npos) << DailyLog();
}

TEST_F(HallProgramTest, TheHallClosesOnASignalAndTheClientFollows)
{
    EXPECT_EQ(RunHall("normal", 40000, 4000), 0);
    EXPECT_NE(DailyLog().find("the hall window is gone"), std::string::npos) << DailyLog();
}

TEST_F(HallProgramTest, TheHallRunsATournamentOfTheStandInServerProgram)
{
    // The hall's own tournament room: the server takes the entry, the client waits to be signed up.
    EXPECT_EQ(RunHall("tournament", 40000, 6000, false), 0);
    EXPECT_EQ(DailyLog().find("entering the room failed"), std::string::npos) << DailyLog();
    EXPECT_NE(DailyLog().find("the hall window is gone"), std::string::npos) << DailyLog();
}

// Command lines the hall refuses before it starts anything: a table the room does not have, and a port no server
// answers at, which used to end with "ended cleanly" once the client gave up.
TEST_F(HallProgramTest, ATableTheRoomLacksAndAPortWithoutAServerAreRefused)
{
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof addr;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &n);
    const std::string strClosedPort = std::to_string(ntohs(addr.sin_port));
    close(probe);
    const std::string strKeys = m_folder.File("keys.ini");
    const struct {
        std::vector<std::string> args;
        int nStatus;
        const char* pszSaid;
    } kCases[] = {
        {{"--server", VESK_SERVER_PROGRAM, "--table", "101"}, 2, "--table 101: room 1 has 100 tables"},
        {{"--port", strClosedPort}, 1, "no server answers on 127.0.0.1:"},
    };
    for (const auto& c : kCases) {
        std::vector<std::string> args = {VESK_HALL_PROGRAM, "--client", VESK_CLIENT_PROGRAM, "--key-file", strKeys};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int err[2];
        ASSERT_EQ(pipe(err), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, VESK_HALL_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(err[1]);
        std::string strErr;
        char buf[256];
        for (ssize_t got; (got = read(err[0], buf, sizeof buf)) > 0;)
            strErr.append(buf, static_cast<size_t>(got));
        close(err[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.nStatus) << c.pszSaid << ": " << strErr;
        EXPECT_NE(strErr.find(c.pszSaid), std::string::npos) << strErr;
        EXPECT_EQ(strErr.find("ended cleanly"), std::string::npos);
    }
}

} // namespace
