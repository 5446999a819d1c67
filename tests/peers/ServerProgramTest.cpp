// The vesk-server program's operator notices: the welcome of --notice, and the lines appended to the
// --notice-file, read by a bare wire client after its login.
// POSIX first: the wire client's headers before the platform's.
#include "tests/support/RawWireClient.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "peers/RequestBodies.h"
#include "platform/base/Time.h"
#include "support/TempFolder.h"

// Starts the server as a child process, learns its port from its standard output, then logs in
// over a raw socket and checks which notices arrive. ServerProgram owns the child from
// construction to destruction. NextNotice consumes the client's messages in order, so the test has
// to ask for notices in the order the server sends them.
extern char** environ;

namespace {

// Has to match the PacketCipherKey hex that the test writes to keys.ini.
const BYTE KEY[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

// The program on a port of its own choosing, read from its first line.
class ServerProgram {
public:
    explicit ServerProgram(std::vector<std::string> args) : m_args(std::move(args))
    {
        int out[2];
        // Close-on-exec keeps both pipe ends out of the child, except the copy that dup2 puts on
        // descriptor 1.
        if (pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<char*> argv;
        for (std::string& a : m_args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        m_bStarted = posix_spawn(&m_pid, m_args[0].c_str(), &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's write end closed, a child that exits early makes read return 0 and
        // ends the loop before the ten seconds are up.
        close(out[1]);
        std::string text;
        const DWORD dwStart = GetTickCount();
        while (m_bStarted && text.find('\n') == std::string::npos && GetTickCount() - dwStart < 10000) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c[128];
            const ssize_t n = read(out[0], c, sizeof c);
            if (n <= 0) break;
            text.append(c, static_cast<size_t>(n));
        }
        close(out[0]);
        // Text ending in ":40123" and a newline gives 40123, as atoi stops at the newline; without
        // a colon the port stays 0, which the test rejects.
        const size_t colon = text.rfind(':');
        if (colon != std::string::npos) m_nPort = static_cast<USHORT>(std::atoi(text.c_str() + colon + 1));
    }
    ~ServerProgram()
    {
        // Without a child m_pid is 0, and kill would signal the test's own process group.
        if (!m_bStarted) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    USHORT GetPort() const { return m_nPort; }

private:
    std::vector<std::string> m_args;
    pid_t m_pid = 0;
    bool m_bStarted = false;
    USHORT m_nPort = 0;
};

// Reads messages until a notification of the id arrives; its body's text at the offset, or "(none)".
std::string NextNotice(RawWireClient& client, DWORD dwId, size_t nTextAt, int nTimeoutMs = 8000)
{
    const DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < static_cast<DWORD>(nTimeoutMs)) {
        AssembledMessage m;
        if (!client.Receive(m, 200)) continue;
        NetPacketHead head{};
        std::unique_ptr<NetMessage> msg = RawWireClient::Decode(KEY, m, head);
        // A message that doesn't match is dropped for good, so a later call can't find it.
        if (!msg || m.dwType != FRAGMENT_TYPE_MESSAGE || msg->GetId() != dwId || msg->dwBodyLength <= nTextAt) continue;
        const char* p = reinterpret_cast<const char*>(msg->pBody + nTextAt);
        // The length is bounded by the body, so text that fills it needs no terminating zero.
        return std::string(p, strnlen(p, msg->dwBodyLength - nTextAt));
    }
    return "(none)";
}

TEST(ServerProgramTest, TheOperatorsNoticesReachALoggedInClient)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Write("keys.ini", "[Keys]\nPacketCipherKey=00112233445566778899aabbccddeeff\n"));
    // Written before the server starts; were it sent, it would arrive in place of a notice
    // expected below.
    ASSERT_TRUE(folder.Write("notices.txt", "an old line is not sent again\n"));
    ServerProgram server({VESK_SERVER_PROGRAM, "--port", "0", "--key-file", folder.File("keys.ini"), "--db",
                          folder.File("players.db"), "--notice", reinterpret_cast<const char*>(u8"欢迎光临"),
                          "--notice-file", folder.File("notices.txt")});
    ASSERT_NE(server.GetPort(), 0) << "the server said its port";
    RawWireClient client(server.GetPort(), KEY);
    ASSERT_TRUE(client.Connected() && client.SendGreeting());
    ASSERT_GE(client.SendRequest(200110, requests::Login({5201, 1, 0, 0}), TRUE), 0);
    EXPECT_EQ(NextNotice(client, 211243, 24), "欢迎光临") << "the welcome on the board, in GBK";

    {
        // Leaving the block closes the stream and flushes the lines before the test waits for
        // them.
        std::ofstream out(folder.File("notices.txt"), std::ios::app | std::ios::binary);
        out << reinterpret_cast<const char*>(u8"服务器将于十分钟后维护") << "\n"
            << "page:http://127.0.0.1/notice.html\n"
            << "a line still being writ";
    }
    EXPECT_EQ(NextNotice(client, 211243, 24), "服务器将于十分钟后维护");
    EXPECT_EQ(NextNotice(client, 211400, 32), "http://127.0.0.1/notice.html") << "a page line";
    {
        std::ofstream out(folder.File("notices.txt"), std::ios::app | std::ios::binary);
        // Completes "writ" to "written", and the newline ends the line.
        out << "ten\n";
    }
    EXPECT_EQ(NextNotice(client, 211243, 24), "a line still being written") << "sent once it is whole";
}

} // namespace
