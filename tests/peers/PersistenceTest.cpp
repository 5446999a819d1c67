// The players' records in SQLite: transactions, the safe-box password's hash, a server killed in the middle of
// its games, and another process holding the database's write lock.
// POSIX first: the wire client's headers before the platform's.
#include "tests/support/RawWireClient.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "peers/LedgerCheck.h"
#include "peers/RequestBodies.h"
#include "peers/server/PlayerDatabase.h"
#include "peers/server/PlayerStore.h"
#include "platform/base/Time.h"
#include "support/TempFolder.h"

// Handed to posix_spawn so that the server runs with the test's own environment.
extern char** environ;

namespace {

// The name is made from the id, so a record read back can be matched to its player: id 1 is named
// 甲1.
PlayerAccount Account(int32_t nUserId, int32_t nSilver)
{
    PlayerAccount a;
    a.nUserId = nUserId;
    a.strName = "甲" + std::to_string(nUserId);
    a.nSilver = nSilver;
    return a;
}

// Owns one running server process. The destructor kills and reaps it, so a test that leaves early
// on a failed assertion leaves no server behind.
class Server {
public:
    // The server's standard output goes to nOutFd, or to /dev/null when that is negative. The
    // caller keeps its own copy of the descriptor and has to close it.
    Server(const std::vector<std::string>& args, int nOutFd = -1)
    {
        std::vector<char*> argv;
        static std::string program = VESK_SERVER_PROGRAM;
        argv.push_back(program.data());
        // argv needs pointers to writable characters, which the const args cannot give, so they
        // point into this copy. It must not change until the spawn is done.
        m_args = args;
        for (std::string& a : m_args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (nOutFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, nOutFd, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        m_bStarted = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Server() { Stop(SIGKILL); }
    bool Started() const { return m_bStarted; }
    // Returns the raw wait status, to be read with the WIF macros; 0 means a normal exit with code
    // 0. It blocks until the process has ended.
    int Stop(int nSignal)
    {
        if (!m_bStarted) return -1;
        // Cleared before the signal so that a second call, such as the destructor's after a test's
        // own Stop, returns -1 and never signals a process id that was already reaped.
        m_bStarted = false;
        ::kill(m_pid, nSignal);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        return status;
    }

private:
    std::vector<std::string> m_args;
    pid_t m_pid = 0;
    bool m_bStarted = false;
};

// Polls 20 times per second of nSeconds, so the default gives up after 1200 rounds of 50 ms plus
// the time of the queries.
bool WaitForGames(const std::string& path, long long n, int nSeconds = 60)
{
    for (int i = 0; i < nSeconds * 20; i++) {
        if (QueryFile(path, "SELECT COUNT(*) FROM games") >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The same sixteen bytes as the PacketCipherKey the tests write to key.ini. If one changes without
// the other, Looker can no longer decode what the server sends.
const BYTE KEY[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

// Another process that takes the database's write lock, holds it, and lets it go.
class LockHolder {
public:
    // Returns once the child has reported the lock or has failed to get it, so a caller that sees
    // Held() knows the lock was taken before its next step. The byte on the pipe is that report.
    LockHolder(const std::string& path, int nHoldMs)
    {
        int ready[2];
        if (pipe(ready) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            sqlite3* db = nullptr;
            // The child leaves through _exit in each case, so it does not run the exit handlers or
            // flush the stream buffers it inherited from the test process.
            if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) _exit(2);
            // The server may be writing at this moment, so the child waits up to 10 s for its turn
            // instead of failing at once.
            sqlite3_busy_timeout(db, 10000);
            // IMMEDIATE takes the write lock at once, without a write; a plain BEGIN would take no
            // lock until the first statement that needs one.
            if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) _exit(3);
            const char c = 1;
            if (write(ready[1], &c, 1) != 1) _exit(4);
            usleep(static_cast<useconds_t>(nHoldMs) * 1000);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(0);
        }
        // The parent's write end has to be closed before the read. Otherwise a child that exits
        // without sending its byte would leave the read waiting forever instead of giving end of
        // file.
        close(ready[1]);
        char c = 0;
        m_bHeld = m_pid > 0 && read(ready[0], &c, 1) == 1;
        close(ready[0]);
    }
    ~LockHolder() { Wait(); }
    bool Held() const { return m_bHeld; }
    // Blocks until the child has let the lock go and exited. True means exit code 0, so each
    // failure code of the child gives false. The pid is then cleared, which makes a later call,
    // also the destructor's, return false without waiting.
    bool Wait()
    {
        if (m_pid <= 0) return false;
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_pid = 0;
    bool m_bHeld = false;
};

// A looker at the first computer-player table of a server program: every result it is shown, with its game.
class Looker {
public:
    explicit Looker(USHORT nPort) : m_client(nPort, KEY)
    {
        // The steps run in order and stop at the first that fails. The login names user 5301 in
        // room 1, table 0 and chair 0, and its last argument sets the look-on word to 1.
        m_bIn = m_client.Connected() && m_client.SendGreeting() &&
                m_client.SendRequest(200110, requests::Login({5301, 1, 0, 0}, 1), TRUE) >= 0;
    }
    bool In() const { return m_bIn; }
    // Reads what comes for that long.
    void Watch(int nMs)
    {
        const DWORD dwStart = GetTickCount();
        // The unsigned difference stays right when the tick counter wraps. Each Receive is given
        // 50 ms, so the loop can run slightly past nMs.
        while (GetTickCount() - dwStart < static_cast<DWORD>(nMs)) {
            AssembledMessage m;
            if (!m_client.Receive(m, 50)) continue;
            NetPacketHead head{};
            std::unique_ptr<NetMessage> msg = RawWireClient::Decode(KEY, m, head);
            if (!msg || m.dwType != FRAGMENT_TYPE_MESSAGE) continue;
            // The game's id is the text in the first 31 bytes of the start notification. strnlen
            // bounds it in case no terminator lies within them.
            if (msg->GetId() == 211040 && msg->dwBodyLength >= 31)
                m_strGame.assign(reinterpret_cast<const char*>(msg->pBody), strnlen(reinterpret_cast<const char*>(msg->pBody), 31));
            // A game the looker came into half-way has no start it saw: its result is not counted.
            if (msg->GetId() == 211080 && !m_strGame.empty()) m_shown.push_back(m_strGame);
            // Forgets the game after its result, so a further result without a new start is not
            // counted under the old id.
            if (msg->GetId() == 211080) m_strGame.clear();
            if (msg->GetId() == 211138) m_nClosed++;
        }
    }
    const std::vector<std::string>& Shown() const { return m_shown; }
    int Closed() const { return m_nClosed; }

private:
    RawWireClient m_client;
    bool m_bIn = false;
    std::string m_strGame;
    std::vector<std::string> m_shown;
    int m_nClosed = 0;
};

// The server's port, from its first line.
USHORT ReadPort(int fd)
{
    std::string text;
    const DWORD dwStart = GetTickCount();
    while (text.find('\n') == std::string::npos && GetTickCount() - dwStart < 10000) {
        // The short poll keeps the read from blocking past the time limit when the server prints
        // nothing.
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c[128];
        const ssize_t n = read(fd, c, sizeof c);
        if (n <= 0) break;
        text.append(c, static_cast<size_t>(n));
    }
    const size_t colon = text.rfind(':');
    return colon == std::string::npos ? 0 : static_cast<USHORT>(std::atoi(text.c_str() + colon + 1));
}

// Adds one count per id, so with distinct ids the sum equals the size of the list when each of
// them is stored exactly once.
long long StoredOf(const std::string& db, const std::vector<std::string>& games)
{
    long long n = 0;
    for (const std::string& id : games)
        n += QueryFile(db, "SELECT COUNT(*) FROM games WHERE game_id = '" + id + "'");
    return n;
}

} // namespace

TEST(PersistenceTest, AGameIsStoredWholeOrNotAtAll)
{
    TempFolder folder;
    std::string path = folder.File("players.db");
    std::string error;
    {
        // This database object lives in its own block so that it is gone before the file is opened
        // again; the values checked below then come from the file.
        PlayerDatabase db;
        ASSERT_TRUE(db.Open(path, error)) << error;
        for (int32_t id : {1, 2, 3, 4})
            ASSERT_TRUE(db.CreatePlayer(Account(id, 1000), error)) << error;
        EXPECT_FALSE(db.CreatePlayer(Account(1, 5), error)) << "a player is created once";

        GameSettlement game;
        game.strGameId = "g1";
        game.nEndKind = 1;
        // The changes add up to 0, so the game moves silver between the four players without
        // making or losing any. Player 1 goes from 1000 to 1300 and player 2 to 800.
        const int32_t changes[4] = {300, -200, 100, -200};
        for (int c = 0; c < 4; c++) {
            SettledChair chair;
            chair.nChair = c;
            chair.nPlace = c + 1;
            chair.nSilverBefore = 1000;
            chair.nSilverChange = changes[c];
            chair.after = Account(c + 1, 1000 + changes[c]);
            chair.after.nGames = 1;
            game.chairs.push_back(chair);
        }
        ASSERT_TRUE(db.SaveGame(game, error)) << error;
        EXPECT_FALSE(db.SaveGame(game, error)) << "a game is stored once";

        // A game naming a player without a record is refused whole: the others keep their silver.
        GameSettlement broken = game;
        broken.strGameId = "g2";
        broken.chairs[3].after = Account(99, 1);
        // The three valid chairs get a silver of 1, which no correct result holds. If the refused
        // game were stored in part, player 1 would read back as 1 instead of 1300.
        for (int c = 0; c < 3; c++)
            broken.chairs[static_cast<size_t>(c)].after.nSilver = 1;
        EXPECT_FALSE(db.SaveGame(broken, error));

        ASSERT_TRUE(db.GrantSilver(2, 200, "top-up", error)) << error;
        EXPECT_FALSE(db.GrantSilver(99, 200, "top-up", error));
    }
    PlayerDatabase db;
    ASSERT_TRUE(db.Open(path, error)) << error;
    PlayerAccount a;
    ASSERT_TRUE(db.LoadPlayer(1, a, error));
    EXPECT_EQ(a.nSilver, 1300);
    EXPECT_EQ(a.strName, "甲1");
    ASSERT_TRUE(db.LoadPlayer(2, a, error));
    EXPECT_EQ(a.nSilver, 1000) << "800 after the game and 200 granted";
    EXPECT_FALSE(db.LoadPlayer(99, a, error));
    EXPECT_TRUE(error.empty()) << "a missing player is no error";
    // Only g1 is left: its second save and the whole of g2 were refused.
    EXPECT_EQ(QueryFile(path, "SELECT COUNT(*) FROM games"), 1);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    // WAL mode is kept in the database file itself, so this separate read-only connection sees
    // what PlayerDatabase has set.
    ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
    sqlite3_finalize(s);
    sqlite3_close(raw);
    CheckLedger(path);
}

TEST(PersistenceTest, TheSafeBoxPasswordIsKeptAsASaltedHash)
{
    TempFolder folder;
    std::string path = folder.File("players.db");
    std::string error;
    PlayerDatabase db;
    ASSERT_TRUE(db.Open(path, error)) << error;
    {
        PlayerStore store(&db);
        store.GetOrCreate(7, "a", 100, false);
        store.GetOrCreate(8, "b", 100, false);
        EXPECT_FALSE(store.CheckSafeBoxPassword(7, "")) << "no password is set";
        ASSERT_TRUE(store.SetSafeBoxPassword(7, "open sesame"));
        ASSERT_TRUE(store.SetSafeBoxPassword(8, "open sesame"));
        EXPECT_FALSE(store.SetSafeBoxPassword(9, "x")) << "an unknown player";
        EXPECT_TRUE(store.CheckSafeBoxPassword(7, "open sesame"));
        EXPECT_FALSE(store.CheckSafeBoxPassword(7, "open sesamE"));
        // Waits for the queued writes, so that the failure count and the queries on the file below
        // see their outcome.
        store.Flush();
        EXPECT_EQ(store.GetWriteFailures(), 0u);
    }
    EXPECT_EQ(QueryFile(path, "SELECT LENGTH(safebox_hash) FROM players WHERE user_id = 7"), 32);
    EXPECT_EQ(QueryFile(path, "SELECT LENGTH(safebox_salt) FROM players WHERE user_id = 7"), 16);
    // Searches for a part of the password in the hash, the salt and the name, so a password kept
    // readable inside a longer value would be found too.
    EXPECT_EQ(QueryFile(path, "SELECT COUNT(*) FROM players WHERE INSTR(safebox_hash, 'sesame') OR "
                              "INSTR(safebox_salt, 'sesame') OR INSTR(name, 'sesame')"),
              0);
    // The join pairs the rows of players 7 and 8, which were given the same password; equal hashes
    // would make the count 1.
    EXPECT_EQ(QueryFile(path, "SELECT COUNT(*) FROM players a JOIN players b ON a.user_id = 7 AND b.user_id = 8 "
                              "WHERE a.safebox_hash = b.safebox_hash"),
              0)
        << "the same password hashes apart under two salts";
    // A new store has nothing of the first one's memory, so a correct answer has to rest on what
    // was written to the file.
    PlayerStore again(&db);
    again.GetOrCreate(7, "a", 100, false);
    EXPECT_TRUE(again.CheckSafeBoxPassword(7, "open sesame")) << "the hash is read back from the database";
}

TEST(PersistenceTest, AServerKilledAmidItsGamesKeepsEveryFinishedOne)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Write("key.ini", "[Keys]\nPacketCipherKey=00112233445566778899aabbccddeeff\n"));
    std::string db = folder.File("players.db");
    // Port 0 lets the system pick a free port. Six tables of four chairs make the 24 players
    // expected below.
    std::vector<std::string> args = {"--port",     "0", "--key-file",   folder.File("key.ini"),
                                     "--db",       db,  "--bot-tables", "6",
                                     "--think-ms", "0", "--seed",       "5"};
    long long nKilledAt = 0;
    {
        Server server(args);
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(WaitForGames(db, 50)) << "the computer players play";
        int status = server.Stop(SIGKILL);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // Counted after the kill, since further games may be stored between the last poll and the
        // signal. The restart is measured against this number.
        nKilledAt = QueryFile(db, "SELECT COUNT(*) FROM games");
    }
    EXPECT_GE(nKilledAt, 50);
    EXPECT_LT(nKilledAt, 400) << "the kill came in the middle of the games";
    CheckLedger(db);
    long long nPlayers = QueryFile(db, "SELECT COUNT(*) FROM players");
    EXPECT_EQ(nPlayers, 24);

    // A restart on the same file goes on from there.
    {
        Server server(args);
        ASSERT_TRUE(server.Started());
        // The wait asks for 30 games beyond those already in the file; the old ones alone would
        // meet a fixed target at once.
        ASSERT_TRUE(WaitForGames(db, nKilledAt + 30));
        // SIGTERM, unlike the kill before, lets the server end in its own way, so a normal exit
        // with code 0 is expected.
        int status = server.Stop(SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CheckLedger(db);
    EXPECT_EQ(QueryFile(db, "SELECT COUNT(*) FROM players"), nPlayers) << "the same players, read back";
    EXPECT_GE(QueryFile(db, "SELECT COUNT(*) FROM games"), nKilledAt + 30);
}

// A server program with one computer-player table and a looker at it.
struct LockedTable {
    // Each step that fails leaves pLooker empty or not logged in, so Ready() alone tells the test
    // whether the files, the pipe, the spawn, the port and the login all worked.
    explicit LockedTable(int nSeed) : db(folder.File("players.db"))
    {
        int out[2];
        // Close-on-exec keeps both original pipe ends out of the server, which gets just the
        // duplicate on its standard output.
        if (!folder.Write("key.ini", "[Keys]\nPacketCipherKey=00112233445566778899aabbccddeeff\n") ||
            pipe2(out, O_CLOEXEC) != 0)
            return;
        pServer = std::make_unique<Server>(std::vector<std::string>{"--port", "0", "--key-file", folder.File("key.ini"),
                                                                     "--db", db, "--bot-tables", "1", "--think-ms",
                                                                     "0", "--seed", std::to_string(nSeed)},
                                           out[1]);
        // With the parent's write end closed, a server that exits early gives ReadPort an end of
        // file instead of a wait for its whole time limit.
        close(out[1]);
        const USHORT nPort = pServer->Started() ? ReadPort(out[0]) : 0;
        close(out[0]);
        if (nPort) pLooker = std::make_unique<Looker>(nPort);
    }
    bool Ready() const { return pLooker && pLooker->In(); }
    // The order of the members matters: db is built from folder, and destruction runs backwards,
    // so the looker disconnects first, then the server is killed, and the folder goes last.
    TempFolder folder;
    std::string db;
    std::unique_ptr<Server> pServer;
    std::unique_ptr<Looker> pLooker;
};

// Another process holds the write lock for 3 s, then the server is killed: a result the looker was shown is
// stored, however the kill fell.
TEST(PersistenceTest, AResultShownWhileAnotherProcessHeldTheWriteLockSurvivesAKill)
{
    LockedTable t(5);
    ASSERT_TRUE(t.Ready());
    Server& server = *t.pServer;
    Looker& looker = *t.pLooker;
    const std::string& db = t.db;
    looker.Watch(1500);
    // Without a result shown by now, the final comparison could pass as 0 equal to 0 and prove
    // nothing.
    ASSERT_GE(looker.Shown().size(), 1u) << "the computer players play";
    // The lock is held for 4 s, under the server's 5 s wait, so a commit is delayed but does not
    // fail. The looker watches for 3 s of it, which puts the kill about 1 s before the lock is let
    // go.
    LockHolder holder(db, 4000);
    ASSERT_TRUE(holder.Held());
    looker.Watch(3000);
    const int status = server.Stop(SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status));
    // The holder must be gone before the file is checked, and its exit code shows that it kept the
    // lock as planned.
    EXPECT_TRUE(holder.Wait());
    EXPECT_EQ(StoredOf(db, looker.Shown()), static_cast<long long>(looker.Shown().size()))
        << "every result the looker was shown is stored";
    CheckLedger(db);
}

// Held past the server's 5 s wait, the lock fails the game's commit: the table is closed without a result, no
// game starts while the lock is held, and play goes on once it is let go.
TEST(PersistenceTest, AWriteLockHeldPastTheWaitClosesTheTableAndPlayResumesAfter)
{
    LockedTable t(7);
    ASSERT_TRUE(t.Ready());
    Server& server = *t.pServer;
    Looker& looker = *t.pLooker;
    const std::string& db = t.db;
    looker.Watch(1000);
    size_t nBefore;
    {
        LockHolder holder(db, 7000);
        ASSERT_TRUE(holder.Held());
        // What was on its way before the lock was taken.
        looker.Watch(300);
        nBefore = looker.Shown().size();
        // 300 ms and 6200 ms make 6.5 s, past the server's 5 s wait but still inside the 7 s hold,
        // so the failed commit and the closing of the table are both seen while the lock is held.
        looker.Watch(6200);
        EXPECT_TRUE(holder.Wait());
    }
    // One more result is allowed for a game that was still on its way when nBefore was taken.
    EXPECT_LE(looker.Shown().size(), nBefore + 1) << "no game is played past a commit that waits";
    EXPECT_GE(looker.Closed(), 1) << "the game that could not be stored closed the table";
    const size_t nHeld = looker.Shown().size();
    looker.Watch(3000);
    EXPECT_GT(looker.Shown().size(), nHeld) << "play resumes once the lock is let go";
    // Stop returns the raw wait status, so 0 rules out an end by a signal as well as an error
    // code.
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    // Compared after the server has stopped, when no game can be added any more; it covers the
    // results from before the lock and those after it.
    EXPECT_EQ(StoredOf(db, looker.Shown()), static_cast<long long>(looker.Shown().size()));
    CheckLedger(db);
}
