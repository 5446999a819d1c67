/*
 * Keeps the lottery's day counts and drawn prizes in one SQLite connection, with m_lock held for
 * the whole of each call. A call prepares its statements, binds, steps and finalises them before
 * it returns, so nothing of SQLite's outlives the lock. A draw touches both tables and therefore
 * runs in a transaction; the other changes are single statements. Before Open or after Close the
 * calls do no harm: reads give empty results and writes give false.
 */
#include "peers/server/LotteryStore.h"

#include <sqlite3.h>

#include <ctime>

#include "peers/server/DatabaseFile.h"

namespace {

// One row per user and day is what the ON CONFLICT clauses below rely on. AUTOINCREMENT never
// reuses an id, so a higher id means a later draw.
const char* const SCHEMA = R"(
CREATE TABLE IF NOT EXISTS lottery_days (
    user_id INTEGER NOT NULL,
    day TEXT NOT NULL,
    games INTEGER NOT NULL,
    draws INTEGER NOT NULL,
    PRIMARY KEY (user_id, day)
);
CREATE TABLE IF NOT EXISTS lottery_prizes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL,
    name BLOB NOT NULL,
    day TEXT NOT NULL,
    drawn_at TEXT NOT NULL,
    prize INTEGER NOT NULL,
    phone TEXT,
    claimed_at INTEGER
);
)";

// Prepared for one call and finalised with it.
class Query {
public:
    Query(sqlite3* pDb, const char* pszSql)
    {
        // With no database or a statement that will not prepare, m_p stays null. The binds then do
        // nothing and Row and Done give false, so callers can chain calls and test just the end.
        if (pDb && sqlite3_prepare_v2(pDb, pszSql, -1, &m_p, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_p);
            m_p = nullptr;
        }
    }
    ~Query() { sqlite3_finalize(m_p); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    explicit operator bool() const { return m_p != nullptr; }
    Query& Int(int i, int64_t v)
    {
        if (m_p) sqlite3_bind_int64(m_p, i, v);
        return *this;
    }
    Query& Text(int i, const std::string& s)
    {
        // Parameters count from 1 and columns from 0. SQLITE_TRANSIENT makes SQLite copy the
        // bytes, so the string may go away before the step.
        if (m_p) sqlite3_bind_text(m_p, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Query& Blob(int i, const std::string& s)
    {
        if (m_p) sqlite3_bind_blob(m_p, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        return *this;
    }
    bool Row() { return m_p && sqlite3_step(m_p) == SQLITE_ROW; }
    bool Done() { return m_p && sqlite3_step(m_p) == SQLITE_DONE; }
    int64_t ColumnInt(int i) { return sqlite3_column_int64(m_p, i); }
    std::string ColumnBytes(int i)
    {
        // The pointer is null for NULL and for a zero-length value, and both come back as an empty
        // string. Valid only after Row has given true.
        const void* p = sqlite3_column_blob(m_p, i);
        const int n = sqlite3_column_bytes(m_p, i);
        return p && n > 0 ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }

private:
    sqlite3_stmt* m_p = nullptr;
};

} // namespace

LotteryStore::~LotteryStore() { Close(); }

bool LotteryStore::Exec(const char* pszSql, std::string& strError)
{
    char* pszMessage = nullptr;
    if (sqlite3_exec(m_pDb, pszSql, nullptr, nullptr, &pszMessage) == SQLITE_OK) return true;
    strError = pszMessage ? pszMessage : sqlite3_errmsg(m_pDb);
    sqlite3_free(pszMessage);
    return false;
}

bool LotteryStore::Open(const std::string& strPath, std::string& strError)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A second Open keeps the present connection and ignores the new path.
    if (m_pDb) return true;
    m_pDb = DatabaseFile::Open(strPath.empty() ? ":memory:" : strPath, {"lottery", 1, SCHEMA, "lottery_days"}, 2000,
                               strError);
    return m_pDb != nullptr;
}

void LotteryStore::Close()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // sqlite3_close refuses while statements are open; none are, since each Query ends before its
    // call releases the lock.
    if (m_pDb) sqlite3_close(m_pDb);
    m_pDb = nullptr;
}

LotteryDay LotteryStore::LoadDay(int32_t nUserId, const std::string& strDay)
{
    std::lock_guard<std::mutex> guard(m_lock);
    LotteryDay day;
    Query q(m_pDb, "SELECT games, draws FROM lottery_days WHERE user_id = ?1 AND day = ?2");
    q.Int(1, nUserId).Text(2, strDay);
    // No row leaves the zeros of a fresh day. A failed query gives the same result, so the caller
    // cannot tell the two apart.
    if (q.Row()) {
        day.nGames = static_cast<int32_t>(q.ColumnInt(0));
        day.nDraws = static_cast<int32_t>(q.ColumnInt(1));
    }
    return day;
}

bool LotteryStore::AddGame(int32_t nUserId, const std::string& strDay)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The day's first game inserts the row with 1 game and 0 draws, and later ones add 1. After a
    // draw has set the count to 0, the next game makes it 1.
    Query q(m_pDb, "INSERT INTO lottery_days (user_id, day, games, draws) VALUES (?1, ?2, 1, 0) "
                   "ON CONFLICT (user_id, day) DO UPDATE SET games = games + 1");
    return q.Int(1, nUserId).Text(2, strDay).Done();
}

bool LotteryStore::SaveDraw(int32_t nUserId, const std::string& strDay, const LotteryWin& win)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // IMMEDIATE takes the write lock at once, so a conflict with another connection shows here,
    // before anything has changed.
    if (!m_pDb || sqlite3_exec(m_pDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    bool bOk;
    {
        // Whether the user has earned the draw is the caller's check. Surplus games are lost: 4
        // games and 0 draws become 0 games and 1 draw.
        Query day(m_pDb, "INSERT INTO lottery_days (user_id, day, games, draws) VALUES (?1, ?2, 0, 1) "
                         "ON CONFLICT (user_id, day) DO UPDATE SET games = 0, draws = draws + 1");
        bOk = day.Int(1, nUserId).Text(2, strDay).Done();
        Query prize(m_pDb, "INSERT INTO lottery_prizes (user_id, name, day, drawn_at, prize) VALUES (?1, ?2, ?3, ?4, ?5)");
        // Skipped when the count failed. The block around both statements finalises them before
        // the transaction is ended.
        bOk = bOk && prize.Int(1, nUserId).Blob(2, win.strName).Text(3, strDay).Text(4, win.strWhen)
                         .Int(5, win.dwPrize).Done();
    }
    sqlite3_exec(m_pDb, bOk ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    return bOk;
}

std::vector<LotteryWin> LotteryStore::LoadWinners(int nLimit)
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<LotteryWin> wins;
    // Ordered by id because drawn_at is display text that, in the service's own format, has no
    // year.
    Query q(m_pDb, "SELECT name, drawn_at, prize FROM lottery_prizes WHERE prize <> 0 ORDER BY id DESC LIMIT ?1");
    q.Int(1, nLimit);
    while (q.Row())
        wins.push_back({q.ColumnBytes(0), q.ColumnBytes(1), static_cast<uint32_t>(q.ColumnInt(2))});
    return wins;
}

bool LotteryStore::HasPrizeOn(int32_t nUserId, const std::string& strDay, uint32_t dwPrize)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Query q(m_pDb, "SELECT 1 FROM lottery_prizes WHERE user_id = ?1 AND day = ?2 AND prize = ?3 LIMIT 1");
    q.Int(1, nUserId).Text(2, strDay).Int(3, dwPrize);
    return q.Row();
}

bool LotteryStore::ClaimPhoneCredit(int32_t nUserId, const std::string& strNumber)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The inner query picks one prize, so a number fills one row. With unclaimed prizes 4 and 9,
    // the first call fills 4, the second 9 and a third finds no id and changes nothing.
    Query q(m_pDb, "UPDATE lottery_prizes SET phone = ?2, claimed_at = ?3 WHERE id = (SELECT id FROM lottery_prizes "
                   "WHERE user_id = ?1 AND prize = 19 AND phone IS NULL ORDER BY id LIMIT 1)");
    if (!q.Int(1, nUserId).Text(2, strNumber).Int(3, static_cast<int64_t>(std::time(nullptr))).Done()) return false;
    // An update that matches no row still ends as done, so the count of changed rows decides. It
    // is read under the lock, before another call can replace it.
    return sqlite3_changes(m_pDb) == 1;
}

std::string LotteryStore::LoadClaimedNumber(int32_t nUserId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Latest goes by when the prize was drawn, not by when the number was given.
    Query q(m_pDb, "SELECT phone FROM lottery_prizes WHERE user_id = ?1 AND phone IS NOT NULL ORDER BY id DESC LIMIT 1");
    q.Int(1, nUserId);
    return q.Row() ? q.ColumnBytes(0) : std::string();
}
