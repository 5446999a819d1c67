// The players' records in SQLite: transactions, the safe-box password's hash, and a server killed in the
// middle of its games.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "peers/LedgerCheck.h"
#include "peers/server/PlayerDatabase.h"
#include "peers/server/PlayerStore.h"
#include "support/TempFolder.h"

extern char** environ;

namespace {

PlayerAccount Account(int32_t nUserId, int32_t nSilver)
{
    PlayerAccount a;
    a.nUserId = nUserId;
    a.strName = "甲" + std::to_string(nUserId);
    a.nSilver = nSilver;
    return a;
}

class Server {
public:
    Server(const std::vector<std::string>& args)
    {
        std::vector<char*> argv;
        static std::string program = VESK_SERVER_PROGRAM;
        argv.push_back(program.data());
        m_args = args;
        for (std::string& a : m_args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        m_bStarted = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Server() { Stop(SIGKILL); }
    bool Started() const { return m_bStarted; }
    int Stop(int nSignal)
    {
        if (!m_bStarted) return -1;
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

bool WaitForGames(const std::string& path, long long n, int nSeconds = 60)
{
    for (int i = 0; i < nSeconds * 20; i++) {
        if (QueryFile(path, "SELECT COUNT(*) FROM games") >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace

TEST(PersistenceTest, AGameIsStoredWholeOrNotAtAll)
{
    TempFolder folder;
    std::string path = folder.File("players.db");
    std::string error;
    {
        PlayerDatabase db;
        ASSERT_TRUE(db.Open(path, error)) << error;
        for (int32_t id : {1, 2, 3, 4})
            ASSERT_TRUE(db.CreatePlayer(Account(id, 1000), error)) << error;
        EXPECT_FALSE(db.CreatePlayer(Account(1, 5), error)) << "a player is created once";

        GameSettlement game;
        game.strGameId = "g1";
        game.nEndKind = 1;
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
    EXPECT_EQ(QueryFile(path, "SELECT COUNT(*) FROM games"), 1);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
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
        store.Flush();
        EXPECT_EQ(store.GetWriteFailures(), 0u);
    }
    EXPECT_EQ(QueryFile(path, "SELECT LENGTH(safebox_hash) FROM players WHERE user_id = 7"), 32);
    EXPECT_EQ(QueryFile(path, "SELECT LENGTH(safebox_salt) FROM players WHERE user_id = 7"), 16);
    EXPECT_EQ(QueryFile(path, "SELECT COUNT(*) FROM players WHERE INSTR(safebox_hash, 'sesame') OR "
                              "INSTR(safebox_salt, 'sesame') OR INSTR(name, 'sesame')"),
              0);
    EXPECT_EQ(QueryFile(path, "SELECT COUNT(*) FROM players a JOIN players b ON a.user_id = 7 AND b.user_id = 8 "
                              "WHERE a.safebox_hash = b.safebox_hash"),
              0)
        << "the same password hashes apart under two salts";
    PlayerStore again(&db);
    again.GetOrCreate(7, "a", 100, false);
    EXPECT_TRUE(again.CheckSafeBoxPassword(7, "open sesame")) << "the hash is read back from the database";
}

TEST(PersistenceTest, AServerKilledAmidItsGamesKeepsEveryFinishedOne)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Write("key.ini", "[Keys]\nPacketCipherKey=00112233445566778899aabbccddeeff\n"));
    std::string db = folder.File("players.db");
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
        ASSERT_TRUE(WaitForGames(db, nKilledAt + 30));
        int status = server.Stop(SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CheckLedger(db);
    EXPECT_EQ(QueryFile(db, "SELECT COUNT(*) FROM players"), nPlayers) << "the same players, read back";
    EXPECT_GE(QueryFile(db, "SELECT COUNT(*) FROM games"), nKilledAt + 30);
}
