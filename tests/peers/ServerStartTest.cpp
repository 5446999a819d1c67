// What the vesk-server program does with its command line and its files before it serves anybody: usage errors
// name their option, and a database it could not keep its games in stops it with one clear line and status 1.
#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "peers/LedgerCheck.h"
#include "peers/server/PlayerDatabase.h"
#include "support/TempFolder.h"

namespace {

struct Outcome {
    int nStatus = -1; // the exit status, -1 when it did not exit by itself in time
    std::string strOut, strErr;
};

// Runs the program to its end (at most 20 s); bNobody runs it as the unprivileged user, for whom file modes
// hold (the tests may run as root).
Outcome RunProgram(const std::vector<std::string>& args, bool bNobody = false)
{
    Outcome o;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return o;
    std::vector<std::string> all = {VESK_SERVER_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (bNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        execv(argv[0], argv.data());
        _exit(98);
    }
    close(out[1]);
    close(err[1]);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int nOpen = 2;
    for (int nWaited = 0; nOpen > 0 && nWaited < 20000;) {
        if (poll(fds, 2, 100) <= 0) {
            nWaited += 100;
            continue;
        }
        for (int i = 0; i < 2; i++) {
            if (!fds[i].revents) continue;
            char buf[512];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                fds[i].fd = -fds[i].fd - 1;
                nOpen--;
                continue;
            }
            (i == 0 ? o.strOut : o.strErr).append(buf, static_cast<size_t>(n));
        }
    }
    close(out[0]);
    close(err[0]);
    int status = 0;
    if (nOpen > 0) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    if (nOpen == 0 && WIFEXITED(status)) o.nStatus = WEXITSTATUS(status);
    return o;
}

// The file with one 4096-byte page (counted from 0) overwritten.
std::string Damaged(std::string bytes, int nPage)
{
    for (size_t i = 0; i < 4096; i++)
        bytes[static_cast<size_t>(nPage) * 4096 + i] = static_cast<char>(0xA5 ^ i);
    return bytes;
}

// The page (from 0) of the index that keeps the games' ids apart.
int IndexPage(const std::string& db)
{
    return static_cast<int>(QueryFile(db, "SELECT rootpage FROM sqlite_master WHERE name = 'sqlite_autoindex_games_1'")) - 1;
}

int Lines(const std::string& s)
{
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

class ServerStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Write("key.ini", "[Keys]\nPacketCipherKey=00112233445566778899aabbccddeeff\n"));
        // The unprivileged user must reach the folder to be refused for the file's own mode.
        chmod(m_folder.Path().c_str(), 0777);
    }
    std::vector<std::string> Args(std::vector<std::string> more) const
    {
        std::vector<std::string> args = {"--port", "0", "--key-file", m_folder.File("key.ini")};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    TempFolder m_folder;
};

TEST_F(ServerStartTest, HelpGoesToStandardOutputAndUsageErrorsNameTheOption)
{
    const Outcome help = RunProgram({"--help"});
    EXPECT_EQ(help.nStatus, 0);
    EXPECT_NE(help.strOut.find("usage: vesk-server"), std::string::npos);
    EXPECT_TRUE(help.strErr.empty()) << help.strErr;

    const std::string db = m_folder.File("players.db");
    const struct {
        std::vector<std::string> args;
        int nStatus;
        const char* pszNamed;
    } kCases[] = {
        {{"--bogus", "1"}, 2, "--bogus"},
        {Args({"--bots"}), 2, "--bots needs a value"},
        {{"--port", "65536", "--key-file", "k"}, 2, "--port"},
        {{"--port", "abc", "--key-file", "k"}, 2, "'abc'"},
        {{"--key-file", "k"}, 2, "--port"},
        {{"--port", "0"}, 2, "--key-file"},
        {Args({"--db", ""}), 2, "--db needs a file name"},
        {Args({"--db", db, "--server-ini", m_folder.File("missing.ini")}), 1, "missing.ini"},
        {Args({"--db", db, "--bot-tables", "101"}), 2, "--bot-tables 101: the first room has 100 tables"},
    };
    for (const auto& c : kCases) {
        const Outcome o = RunProgram(c.args);
        EXPECT_EQ(o.nStatus, c.nStatus) << c.pszNamed << ": " << o.strErr;
        EXPECT_NE(o.strErr.find(c.pszNamed), std::string::npos) << o.strErr;
        EXPECT_EQ(Lines(o.strErr), 1) << o.strErr;
    }
    EXPECT_FALSE(std::ifstream(db).good()) << "no database was made for a command line that was refused";
}

// A file the server could not keep its games in: one it may only read, a damaged one, one of another version,
// and a lottery store of another version in the same file.
TEST_F(ServerStartTest, ADatabaseItCannotKeepGamesInIsRefusedWithOneLine)
{
    const std::string db = m_folder.File("players.db");
    {
        PlayerDatabase database;
        std::string error;
        ASSERT_TRUE(database.Open(db, error)) << error;
        PlayerAccount a;
        for (int32_t id = 1; id <= 200; id++) {
            a.nUserId = id;
            a.strName = std::string(60, 'x');
            a.nSilver = 1000;
            ASSERT_TRUE(database.CreatePlayer(a, error)) << error;
        }
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE;", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    std::ifstream in(db, std::ios::binary);
    const std::string strGood((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(strGood.size(), 8192u);

    auto restore = [&](const std::string& bytes) {
        unlink((db + "-wal").c_str());
        unlink((db + "-shm").c_str());
        std::ofstream(db, std::ios::binary | std::ios::trunc) << bytes;
        chmod(db.c_str(), 0666);
    };
    const struct {
        const char* pszName;
        std::function<void()> damage;
        const char* pszSaid;
    } kCases[] = {
        {"mode 444", [&] { chmod(db.c_str(), 0444); }, "can only be read"},
        {"the players' table's first page overwritten", [&] { restore(Damaged(strGood, 1)); }, "is damaged"},
        {"an index page overwritten", [&] { restore(Damaged(strGood, IndexPage(db))); }, "is damaged"},
        {"another version of the players' records",
         [&] {
             sqlite3* p = nullptr;
             sqlite3_open(db.c_str(), &p);
             sqlite3_exec(p, "UPDATE schema_versions SET version = 7 WHERE store = 'players'", nullptr, nullptr,
                          nullptr);
             sqlite3_close(p);
         },
         "holds version 7 of the players records"},
        {"another version of the lottery's records",
         [&] {
             sqlite3* p = nullptr;
             sqlite3_open(db.c_str(), &p);
             sqlite3_exec(p, "INSERT INTO schema_versions (store, version) VALUES ('lottery', 9)", nullptr, nullptr,
                          nullptr);
             sqlite3_close(p);
         },
         "holds version 9 of the lottery records"},
    };
    for (const auto& c : kCases) {
        restore(strGood);
        c.damage();
        const Outcome o = RunProgram(Args({"--db", db}), true);
        EXPECT_EQ(o.nStatus, 1) << c.pszName << ": " << o.strErr;
        EXPECT_NE(o.strErr.find(c.pszSaid), std::string::npos) << c.pszName << ": " << o.strErr;
        EXPECT_NE(o.strErr.find(db), std::string::npos) << "the file is named";
        EXPECT_EQ(Lines(o.strErr), 1) << o.strErr;
        EXPECT_EQ(o.strOut.find("listening"), std::string::npos) << c.pszName;
    }
    restore(strGood);
    EXPECT_EQ(QueryFile(db, "SELECT COUNT(*) FROM players"), 200) << "the good file still reads";
}

} // namespace
