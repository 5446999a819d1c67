// The tournament replay upload against a real FTP server on 127.0.0.1 that the test starts (pyftpdlib): a file
// stored byte for byte with its progress, a refused login, a server that stops in the middle of the transfer, one
// that never answers, and nobody listening; the password never in the log. Then a tournament game recorded and
// uploaded by the panel itself.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>
#include <vector>

#include "app/services/LogFile.h"
#include "app/services/MachineIdentity.h"
#include "platform/base/File.h"
#include "replay/FtpUpload.h"
#include "replay/ReplayUploadSettings.h"
#include "tests/replay/ReplayBench.h"
#include "tests/support/DailyLog.h"
#include "tests/support/TempFolder.h"

// POSIX leaves this declaration to the program; posix_spawn gets it so that the server inherits
// the test's environment.
extern char** environ;

namespace {

constexpr char USER[] = "match";
constexpr char PASSWORD[] = "s3cret-Ftp-Pw";

// The server program, started with its arguments; it prints its port first.
class FtpServer {
public:
    // Blocks until the server has printed a line or closed its output. Port 0 afterwards means
    // that it did not start, which callers must check before connecting.
    explicit FtpServer(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {VESK_SYSTEM_PYTHON, std::string(VESK_SOURCE_TESTS) + "/FtpServer.py",
                                         "--root", root.Path(), "--user", USER, "--password", PASSWORD};
        args.insert(args.end(), extra.begin(), extra.end());
        // These pointers lead into the strings of args, so args must not change or go away before
        // posix_spawn has returned. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the write end of the pipe, which is how the port
        // line reaches the read loop below.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // posix_spawn reports failure through its return value and does not search PATH, so the
        // first argument must be a real path. A zero pid marks that there is no process to read
        // from, wait for or kill.
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to drop its own write end. Otherwise read would not see end of file when
        // the server dies before printing a newline, and the loop would hang.
        close(fds[1]);
        std::string line;
        char c;
        while (m_pid && read(fds[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(fds[0]);
        port = line.empty() ? 0 : static_cast<uint32_t>(std::stoul(line));
    }
    ~FtpServer()
    {
        if (m_pid <= 0) return;
        // The kill is followed by a wait so that no zombie stays behind. The root member is
        // destroyed after this body, so the server is gone before its folder object is.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    // How the process ended; -1 while it runs.
    int ExitCode()
    {
        int status = 0;
        // WNOHANG keeps this from blocking. The exit status can be collected once: afterwards
        // m_pid is 0, so later calls return -1 and the destructor does not signal a pid that may
        // belong to another process by then.
        if (m_pid <= 0 || waitpid(m_pid, &status, WNOHANG) != m_pid) return -1;
        m_pid = 0;
        // Death by a signal is reported the way shells do it, so SIGKILL, 9, gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // A missing file and an empty one both give an empty string, and during a transfer the result
    // may be just the part written so far.
    std::string Stored(const std::string& name) const
    {
        std::ifstream in(root.File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    TempFolder root;
    uint32_t port = 0;

private:
    pid_t m_pid = 0;
};

// A port with nobody behind it.
uint32_t ClosedPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    // The port field stays 0, so bind picks a free port and getsockname tells which. The socket is
    // closed without ever listening, so a connection there finds nobody.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

struct Progress {
    uint64_t nLast = 0;
    uint64_t nTotal = 0;
    int nCalls = 0;
};

void OnProgress(void* p, uint64_t nSent, uint64_t nTotal)
{
    auto* progress = static_cast<Progress*>(p);
    // The value is overwritten and not added up, so nSent has to be a running total; the upload
    // test expects it to end at the file size.
    progress->nLast = nSent;
    progress->nTotal = nTotal;
    ++progress->nCalls;
}

// Sets neither the progress callback nor its context, so the job must be zero-initialised before,
// as the callers do with {}. Texts too long for their field are cut by snprintf.
void FillJob(FtpUploadJob& job, const std::string& local, uint32_t port, const char* pszPassword,
             uint32_t nTimeout = 5)
{
    std::snprintf(job.szServer, sizeof job.szServer, "127.0.0.1");
    std::snprintf(job.szRemoteName, sizeof job.szRemoteName, "match_20261219.zrrep");
    std::snprintf(job.szLocalPath, sizeof job.szLocalPath, "%s", local.c_str());
    std::snprintf(job.szUser, sizeof job.szUser, "%s", USER);
    std::snprintf(job.szPassword, sizeof job.szPassword, "%s", pszPassword);
    job.nPort = port;
    job.nTimeoutSeconds = nTimeout;
}

// The product alone repeats every 256 bytes; the shifted term changes every 512, so misplaced
// blocks show up. Byte 0 is 0, while byte 512 is 0 ^ 1 = 1.
std::string Bytes(size_t n)
{
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131) ^ (i >> 9));
    return s;
}

TEST(FtpUploadTest, TheServerStoresTheFileOrTheUploadFailsClearly)
{
    TempFolder local;
    const std::string small = Bytes(70000), big = Bytes(8 << 20);
    ASSERT_TRUE(local.Write("small.zrrep", small));
    ASSERT_TRUE(local.Write("big.zrrep", big));
    struct Case {
        const char* name;
        std::vector<std::string> server; // empty: nobody listens
        const char* file;
        const char* password;
        int result;
    };
    const Case cases[] = {
        {"stored whole", {"--port"}, "small.zrrep", PASSWORD, 1},
        {"a refused login", {"--port"}, "small.zrrep", "wrong", 0},
        {"the server stops in the middle", {"--stop-after", "200000"}, "big.zrrep", PASSWORD, 0},
        {"a server that never answers", {"--mute"}, "small.zrrep", PASSWORD, 0},
        {"nobody listening", {}, "small.zrrep", PASSWORD, 0},
        {"a local file that is not there", {"--port"}, "none.zrrep", PASSWORD, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> extra = c.server;
        // In the table "--port" only marks an ordinary server and is not passed on. An empty list
        // means no server at all, so the two must stay distinguishable.
        if (!extra.empty() && extra[0] == "--port") extra.clear();
        std::unique_ptr<FtpServer> server = c.server.empty() ? nullptr : std::make_unique<FtpServer>(extra);
        const uint32_t port = server ? server->port : ClosedPort();
        ASSERT_NE(port, 0u);
        FtpUploadJob job{};
        // Two seconds instead of the default five keep the case with the silent server short.
        FillJob(job, local.File(c.file), port, c.password, 2);
        Progress progress;
        job.pfnProgress = OnProgress;
        job.pProgressContext = &progress;
        EXPECT_EQ(FtpPutFile(&job), c.result);
        const std::string stored = server ? server->Stored(job.szRemoteName) : "";
        if (c.result) {
            // Comparing inside EXPECT_TRUE keeps 70000 binary bytes out of a failure message,
            // which shows the stored size instead.
            EXPECT_TRUE(stored == small) << stored.size();
            EXPECT_EQ(progress.nLast, small.size());
            EXPECT_EQ(progress.nTotal, small.size());
            EXPECT_STREQ(job.szError, "");
        } else {
            EXPECT_NE(job.szError[0], 0);
            EXPECT_EQ(std::string(job.szError).find(PASSWORD), std::string::npos);
            // A failed transfer may leave a partial file behind, so what is ruled out is the
            // complete size and not the file's existence.
            EXPECT_NE(stored.size(), small.size());
        }
        if (std::string(c.name) == "the server stops in the middle") {
            EXPECT_EQ(server->ExitCode(), 3) << "the server went away in the transfer";
            // The two bounds place the stop inside the transfer: at least one byte reported, but
            // fewer than the 8388608 of the big file.
            EXPECT_GT(progress.nLast, 0u);
            EXPECT_LT(progress.nLast, big.size());
        }
    }
}

TEST(FtpUploadTest, TheWorkerFreesItsJobAndLogsAFailureWithoutThePassword)
{
    ZebLogInit("Game", 0xA001D);
    FtpServer server;
    TempFolder local;
    ASSERT_TRUE(local.Write("r.zrrep", Bytes(5000)));
    // Started and not waited for: the file arrives while this thread goes on.
    ASSERT_TRUE(FtpUploadFile(local.File("r.zrrep").c_str(), "127.0.0.1", "", "r.zrrep", USER, PASSWORD, nullptr, 0,
                              server.port, 5));
    // Polls for up to 500 * 10 ms, about five seconds of sleep. It waits for the full size, since
    // the file can be visible before all its bytes have arrived.
    for (int i = 0; i < 500 && server.Stored("r.zrrep").size() < 5000; ++i)
        Sleep(10);
    EXPECT_EQ(server.Stored("r.zrrep"), Bytes(5000));
    // The worker's own body on this thread: a refused login is logged, the password is not.
    auto* pJob = new FtpUploadJob{};
    FillJob(*pJob, local.File("r.zrrep"), server.port, "wrong-" "s3cret");
    FtpUploadThread(pJob);
    const std::string log = ReadDailyLog();
    EXPECT_NE(log.find("replay upload of"), std::string::npos) << log;
    // The correct password and the wrong one share this fragment, so one search covers both
    // uploads.
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    // Texts that do not fit their fields start nothing.
    const std::string longName(300, 'n');
    EXPECT_FALSE(FtpUploadFile("a", "127.0.0.1", "", longName.c_str(), USER, PASSWORD, nullptr, 0));
    // Here the refusal is for an empty server name, not for a text that is too long.
    EXPECT_FALSE(FtpUploadFile("a", "", "", "a", USER, PASSWORD, nullptr, 0));
}

TEST(FtpUploadTest, SettingsReadableByOthersAreNotUsed)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Write("up.ini", "[FTP]\nServer=127.0.0.1\nPort=2121\nUser=u\nPassword=pw\n"));
    const std::string file = folder.File("up.ini");
    ReplayUploadSettings settings;
    std::string why;
    // The same file is read twice with only its mode changed, so the refusal has to come from the
    // read permission of group and others.
    chmod(file.c_str(), 0644);
    EXPECT_FALSE(ReadReplayUploadSettings(file, settings, why));
    EXPECT_EQ(why.find("pw"), std::string::npos);
    chmod(file.c_str(), 0600);
    ASSERT_TRUE(ReadReplayUploadSettings(file, settings, why)) << why;
    EXPECT_EQ(settings.strServer, "127.0.0.1");
    EXPECT_EQ(settings.nPort, 2121u);
    EXPECT_EQ(settings.strPassword, "pw");
    ASSERT_TRUE(folder.Write("none.ini", "[FTP]\nUser=u\n"));
    // Owner-only mode rules out the permission refusal, leaving the missing server as the cause.
    chmod(folder.File("none.ini").c_str(), 0600);
    EXPECT_FALSE(ReadReplayUploadSettings(folder.File("none.ini"), settings, why)) << "no server, no upload";
}

// A tournament game: the match start opens the recording, the result closes and saves it, and the panel uploads the
// file when the tournament's start record asks for it.
TEST(FtpUploadTest, ASavedTournamentReplayIsUploadedWhenTheMatchAsks)
{
    FtpServer server;
    replaybench::ReplayScene s(true, true);
    std::string settings;
    MapPath(GetPlatformDir() + REPLAY_UPLOAD_SETTINGS_FILE, settings);
    {
        std::ofstream out(settings);
        out << "[FTP]\nServer=127.0.0.1\nPort=" << server.port << "\nUser=" << USER << "\nPassword=" << PASSWORD
            << "\nTimeoutSeconds=5\n";
    }
    // Without this the settings could be refused as readable by others, and no upload would start.
    chmod(settings.c_str(), 0600);
    GameSessionData& data = s.bench.App().Session().Data();
    data.matchStart.nPlayerCount = 4;
    data.matchStart.nTableNo = 3;
    // The array begins at offset 16 and holds 4-byte words, so offset 140 is element (140 - 16) /
    // 4 = 31.
    data.matchStart.nReserved16[(140 - 16) / 4] = 1; // the upload word
    // Copies 84 characters without a terminator. The table block is expected to hold 64 of them,
    // so the recorder must cut the text and end it itself.
    std::memcpy(reinterpret_cast<uint8_t*>(&data.matchStart) + 160, std::string(84, 'T').data(), 84);
    CCardTableView* v = s.bench.Table();
    const std::vector<BYTE> body(4936, 1);
    // The same id appears twice: here, before 211040 has opened a recording, it must leave no
    // record, while at the end it is the result that closes the recording.
    v->RecordNotification(211080, body.data(), 2300);
    v->RecordNotification(211150, body.data(), 244);
    EXPECT_EQ(s.Panel()->GetImage().GetRecordCount(), 0u) << "the match start is not recorded";
    v->RecordNotification(211040, body.data(), 40);
    // This one is expected to be left out: in the saved file 211160 directly follows 211040, and
    // four records remain of the five notifications sent from the start on.
    v->RecordNotification(223100, body.data(), 40);
    v->RecordNotification(211160, body.data(), 4936);
    v->RecordNotification(229500, body.data(), 30);
    v->RecordNotification(211080, body.data(), 2300);
    EXPECT_FALSE(s.Panel()->IsRecording());
    std::string stored;
    // Ends as soon as some name shows up in the server's folder, which can be before the contents
    // are complete.
    for (int i = 0; i < 500 && stored.empty(); ++i) {
        Sleep(10);
        for (const auto& e : std::filesystem::directory_iterator(server.root.Path()))
            stored = e.path().filename().string();
    }
    ASSERT_FALSE(stored.empty()) << ReadDailyLog();
    EXPECT_EQ(stored.substr(stored.size() - 6), ".zrrep");
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 100; ++i) {
        Sleep(10);
        bytes.clear();
        ReadAllBytesPosix(server.root.File(stored), bytes, 1 << 20);
        CReplayImage image(ReplayVariant::B);
        // An upload still in progress does not load as a replay, so the file is read afresh on the
        // next try, up to 100 times 10 ms apart.
        if (image.Load(bytes.data(), static_cast<uint32_t>(bytes.size()), "Vesk") != ReplayError::None) continue;
        // The recording as the tournament policy keeps it: start, table state, card data and result.
        ASSERT_EQ(image.GetRecordCount(), 4u);
        EXPECT_EQ(image.GetRecord(0).dwId, 211040u);
        EXPECT_EQ(image.GetRecord(1).dwId, 211160u);
        EXPECT_EQ(image.GetRecord(3).dwId, 211080u);
        // The start record's text at 160 went into the table block no longer than its field.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.GetTableBlock() + 60)), std::string(64, 'T'));
        // Leaving here is the successful end; running out of tries reaches the failure below.
        return;
    }
    ADD_FAILURE() << "the uploaded file did not load";
}

} // namespace
