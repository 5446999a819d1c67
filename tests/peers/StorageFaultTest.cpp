// Storage faults the way SQLite tests its own: the n-th write, sync or lock of two whole games fails, for every n.
// After each fault and a restart, every result a player was shown is stored, no game is stored twice or without
// having been shown, silver is conserved, and the server's memory is the database.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "peers/FaultVfs.h"
#include "peers/LedgerCheck.h"
#include "peers/server/GameServer.h"
#include "peers/server/PlayerDatabase.h"
#include "net/protocol/PlatformRecords.h"
#include "support/TempFolder.h"

namespace {

constexpr int GAMES = 2;
constexpr int32_t FIRST_BOT = BOT_USER_ID_BASE + 10000 * 4; // room 1, table 0, chair 0

struct ShownResult {
    std::string strGameId;
    int32_t nSilverChanges[4];
};

// What a looker of the table saw: each result with the id of its game, and every table closed without one;
// at the n-th result it notes how many writes, syncs and locks the file system had seen.
class Watcher : public TableObserver {
public:
    explicit Watcher(FaultVfs& vfs) : m_vfs(vfs) {}
    void OnTableMessage(int32_t, int, int nChair, DWORD dwId, const std::vector<BYTE>& body) override
    {
        if (nChair != -1) return;
        std::lock_guard<std::mutex> guard(m_lock);
        if (dwId == 211040 && body.size() >= 31) m_strGame.assign(reinterpret_cast<const char*>(body.data()));
        if (dwId == NTF_TABLE_END_SERVER_TEXT) m_nClosed++;
        if (dwId != 211080 || body.size() < sizeof(GameResultBlock)) return;
        GameResultBlock r;
        std::memcpy(&r, body.data(), sizeof r);
        ShownResult shown;
        shown.strGameId = m_strGame;
        std::memcpy(shown.nSilverChanges, r.nSilverChanges, sizeof shown.nSilverChanges);
        m_shown.push_back(shown);
        if (static_cast<int>(m_shown.size()) == GAMES)
            for (int op = 0; op < FaultVfs::OP_COUNT; op++)
                m_nOps[op] = m_vfs.Count(static_cast<FaultVfs::Op>(op));
        m_changed.notify_all();
    }
    bool Wait(int n)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(30), [&] { return static_cast<int>(m_shown.size()) >= n; });
    }
    std::vector<ShownResult> Shown()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_shown;
    }
    int Closed()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_nClosed;
    }
    long long Ops(FaultVfs::Op op)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_nOps[op];
    }

private:
    FaultVfs& m_vfs;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::string m_strGame;
    std::vector<ShownResult> m_shown;
    int m_nClosed = 0;
    long long m_nOps[FaultVfs::OP_COUNT] = {};
};

// The computer players' silver and games as the server's memory holds them, and as the file does.
std::vector<int64_t> Memory(GameServer& server)
{
    std::vector<int64_t> v;
    for (int32_t id = FIRST_BOT; id < FIRST_BOT + 4; id++) {
        PlayerAccount a;
        const bool bKnown = server.GetStore().Find(id, a);
        v.push_back(bKnown ? a.nSilver : -1);
        v.push_back(bKnown ? a.nGames : -1);
    }
    return v;
}

std::vector<int64_t> Stored(const std::string& path)
{
    std::vector<int64_t> v;
    for (int32_t id = FIRST_BOT; id < FIRST_BOT + 4; id++) {
        const std::string where = " FROM players WHERE user_id = " + std::to_string(id);
        const long long nSilver = QueryFile(path, "SELECT silver" + where);
        v.push_back(nSilver);
        v.push_back(nSilver < 0 ? -1 : QueryFile(path, "SELECT games" + where));
    }
    return v;
}

struct Run {
    std::vector<ShownResult> shown;
    int nClosed = 0;
    bool bMemoryIsStored = false;
    long long nOps[FaultVfs::OP_COUNT] = {};
};

// One computer-player table plays until GAMES results were shown; the fault, if any, strikes on the way.
Run PlayGames(FaultVfs& vfs, const std::string& path, FaultVfs::Op op, long long nth, int nError)
{
    Watcher watcher(vfs);
    GameServerOptions options;
    options.strDatabasePath = path;
    options.nBotTables = 1;
    options.dwThinkMs = 0;
    options.bSeeded = true;
    options.nSeed = 11;
    options.pObserver = &watcher;
    if (getenv("FAULT_LOG")) options.log = [](const std::string& l) { fprintf(stderr, "%s\n", l.c_str()); };
    vfs.ResetCounts();
    vfs.FailAt(op, nth, nError);
    Run run;
    GameServer server;
    std::string error;
    if (!server.Start(options, nullptr, error)) {
        // A fault while the file is opened stops the server at once, before any game: nothing to check.
        EXPECT_TRUE(vfs.Struck()) << error;
        run.bMemoryIsStored = true;
        return run;
    }
    EXPECT_TRUE(watcher.Wait(GAMES)) << "play goes on after the fault (" << nth << ")";
    // Memory and file agree whenever no game is half-way into the store: a few looks find such a moment.
    for (int i = 0; i < 50 && !run.bMemoryIsStored; i++) {
        const std::vector<int64_t> before = Stored(path);
        const std::vector<int64_t> memory = Memory(server);
        run.bMemoryIsStored = before == memory && Stored(path) == before;
    }
    server.Stop();
    run.shown = watcher.Shown();
    run.nClosed = watcher.Closed();
    for (int i = 0; i < FaultVfs::OP_COUNT; i++)
        run.nOps[i] = watcher.Ops(static_cast<FaultVfs::Op>(i));
    return run;
}

void CheckAfterRestart(const std::string& path, const Run& run, long long nth)
{
    // The restart: the file opens and passes its checks.
    {
        PlayerDatabase db;
        std::string error;
        ASSERT_TRUE(db.Open(path, error)) << nth << ": " << error;
    }
    for (const ShownResult& shown : run.shown) {
        for (int c = 0; c < 4; c++)
            EXPECT_EQ(QueryFile(path, "SELECT silver_change FROM game_players WHERE game_id = '" + shown.strGameId +
                                          "' AND chair = " + std::to_string(c)),
                      shown.nSilverChanges[c])
                << "fault at " << nth << ": game " << shown.strGameId << " was shown but not stored as shown";
    }
    EXPECT_EQ(QueryFile(path, "SELECT COUNT(*) FROM games"), static_cast<long long>(run.shown.size()))
        << "fault at " << nth << ": every stored game was shown, and once";
    EXPECT_EQ(QueryFile(path, "SELECT (SELECT COALESCE(SUM(silver + safebox_silver), 0) FROM players) + "
                              "(SELECT COALESCE(SUM(fee), 0) FROM game_players) - "
                              "(SELECT COALESCE(SUM(amount), 0) FROM grants) - "
                              "(SELECT COALESCE(SUM(silver_change), 0) FROM penalties)"),
              0)
        << "fault at " << nth << ": silver held plus fees taken is what was granted";
    EXPECT_TRUE(run.bMemoryIsStored) << "fault at " << nth << ": the server's memory is the database";
    CheckLedger(path);
}

// Fails the n-th op of the kind, for every n of this shard up to the count a clean run of GAMES games makes.
// FAULT_AT=n in the environment runs that n alone, FAULT_LOG=1 prints the server's log: for a sweep that fails.
void Sweep(FaultVfs::Op op, int nError, int nShard, int nShards)
{
    FaultVfs vfs;
    long long nOps = 0;
    {
        TempFolder folder;
        const Run clean = PlayGames(vfs, folder.File("players.db"), op, 0, SQLITE_OK);
        ASSERT_GE(clean.shown.size(), static_cast<size_t>(GAMES));
        EXPECT_EQ(clean.nClosed, 0);
        nOps = clean.nOps[op];
    }
    ASSERT_GT(nOps, 0);
    int nStruck = 0, nClosedTables = 0;
    const long long nOnly = getenv("FAULT_AT") ? atoll(getenv("FAULT_AT")) : 0;
    for (long long n = 1 + nShard; n <= nOps; n += nShards) {
        if (nOnly && n != nOnly) continue;
        TempFolder folder;
        const std::string path = folder.File("players.db");
        const Run run = PlayGames(vfs, path, op, n, nError);
        nStruck += vfs.Struck();
        nClosedTables += run.nClosed > 0;
        CheckAfterRestart(path, run, n);
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(nStruck, 0) << "the faults struck";
    // Some faults fall on a game's own commit: those tables were closed without a result.
    if (op == FaultVfs::WRITE) {
        EXPECT_GT(nClosedTables, 0) << "of " << nOps << " writes";
    }
}

TEST(StorageFaultTest, AFullDiskAtEveryWriteOfTwoGamesFirstHalf)
{
    Sweep(FaultVfs::WRITE, SQLITE_FULL, 0, 2);
}

TEST(StorageFaultTest, AFullDiskAtEveryWriteOfTwoGamesSecondHalf)
{
    Sweep(FaultVfs::WRITE, SQLITE_FULL, 1, 2);
}

TEST(StorageFaultTest, AnIoErrorAtEveryWriteOfTwoGamesFirstHalf)
{
    Sweep(FaultVfs::WRITE, SQLITE_IOERR_WRITE, 0, 2);
}

TEST(StorageFaultTest, AnIoErrorAtEveryWriteOfTwoGamesSecondHalf)
{
    Sweep(FaultVfs::WRITE, SQLITE_IOERR_WRITE, 1, 2);
}

TEST(StorageFaultTest, AnIoErrorAtEverySyncOfTwoGames)
{
    Sweep(FaultVfs::SYNC, SQLITE_IOERR_FSYNC, 0, 1);
}

TEST(StorageFaultTest, ABusyLockAtEveryLockOfTwoGames)
{
    Sweep(FaultVfs::LOCK, SQLITE_BUSY, 0, 1);
}

} // namespace
