/*
 * Stores player accounts and the records of games, matches, grants and safe-box moves in one
 * SQLite connection guarded by m_lock. Public methods take the lock; the helpers WriteAccount,
 * AddGrant and InTransaction expect it held, as the mutex cannot be taken twice by one thread.
 * Changes that touch several rows run as a callback of InTransaction, which commits them together
 * or rolls them back together. Statements are prepared on first use, kept in m_statements and
 * borrowed through Statement, until Close finalises them. Failures come back as false, in most
 * cases with a text in strError.
 */
#include "peers/server/PlayerDatabase.h"

#include <sqlite3.h>

#include <cstring>
#include <ctime>

#include "peers/server/DatabaseFile.h"

namespace {

// The layout below; a file of another version is refused at start.
constexpr int SCHEMA_VERSION = 1;
constexpr int BUSY_TIMEOUT_MS = 5000;

// The salt and hash columns may be NULL and are left out of the insert for a new player, so a new
// account has no password. history holds the raw bytes of the account's ring. Tournament standing
// has a table of its own, with no row until a player's first match.
const char* const SCHEMA = R"(
CREATE TABLE IF NOT EXISTS players (
    user_id INTEGER PRIMARY KEY,
    name BLOB NOT NULL,
    is_bot INTEGER NOT NULL,
    silver INTEGER NOT NULL,
    score INTEGER NOT NULL,
    level INTEGER NOT NULL,
    games INTEGER NOT NULL,
    wins INTEGER NOT NULL,
    losses INTEGER NOT NULL,
    draws INTEGER NOT NULL,
    history BLOB NOT NULL,
    history_count INTEGER NOT NULL,
    safebox_silver INTEGER NOT NULL,
    safebox_salt BLOB,
    safebox_hash BLOB
);
CREATE TABLE IF NOT EXISTS grants (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES players(user_id),
    amount INTEGER NOT NULL,
    reason TEXT NOT NULL,
    at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS games (
    game_id TEXT PRIMARY KEY,
    room_id INTEGER NOT NULL,
    table_no INTEGER NOT NULL,
    round INTEGER NOT NULL,
    base_silver INTEGER NOT NULL,
    base_score INTEGER NOT NULL,
    end_kind INTEGER NOT NULL,
    ended_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS game_players (
    game_id TEXT NOT NULL REFERENCES games(game_id),
    chair INTEGER NOT NULL,
    user_id INTEGER NOT NULL REFERENCES players(user_id),
    place INTEGER NOT NULL,
    silver_before INTEGER NOT NULL,
    silver_change INTEGER NOT NULL,
    fee INTEGER NOT NULL,
    score_before INTEGER NOT NULL,
    score_change INTEGER NOT NULL,
    PRIMARY KEY (game_id, chair)
);
CREATE TABLE IF NOT EXISTS safebox_moves (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES players(user_id),
    to_box INTEGER NOT NULL,
    at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS penalties (
    game_id TEXT NOT NULL REFERENCES games(game_id),
    user_id INTEGER NOT NULL REFERENCES players(user_id),
    score_change INTEGER NOT NULL,
    silver_change INTEGER NOT NULL,
    PRIMARY KEY (game_id, user_id)
);
CREATE TABLE IF NOT EXISTS match_standing (
    user_id INTEGER PRIMARY KEY REFERENCES players(user_id),
    rank_points INTEGER NOT NULL,
    matches INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS match_results (
    room_id INTEGER NOT NULL,
    match_id INTEGER NOT NULL,
    user_id INTEGER NOT NULL REFERENCES players(user_id),
    rank INTEGER NOT NULL,
    prize INTEGER NOT NULL,
    rank_points INTEGER NOT NULL,
    at INTEGER NOT NULL
);
)";

// A statement prepared once per database and kept; bound for one call, then reset with its bindings cleared.
class Statement {
public:
    // The cache is keyed by the address of the SQL text, not by its characters, so pass string
    // literals: a text built at run time could reuse an address and get another query's statement.
    // Two live Statements for the same literal would share one sqlite3_stmt and disturb each
    // other.
    Statement(std::unordered_map<const char*, sqlite3_stmt*>& cache, sqlite3* pDb, const char* pszSql)
    {
        auto it = cache.find(pszSql);
        if (it == cache.end()) {
            sqlite3_stmt* p = nullptr;
            // A failed prepare is not cached, so the next call tries again. m_p stays null, and Ok
            // must be tested before any other use, since the binds do not check it.
            if (sqlite3_prepare_v3(pDb, pszSql, -1, SQLITE_PREPARE_PERSISTENT, &p, nullptr) != SQLITE_OK) {
                sqlite3_finalize(p);
                return;
            }
            it = cache.emplace(pszSql, p).first;
        }
        m_p = it->second;
    }
    ~Statement()
    {
        if (!m_p) return;
        // The reset also ends a query that stopped on a row, as LoadPlayer's does; left open, it
        // would hold its read lock on the database. Clearing the bindings releases the copies made
        // of names and blobs.
        sqlite3_reset(m_p);
        sqlite3_clear_bindings(m_p);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Ok() const { return m_p != nullptr; }
    sqlite3_stmt* Get() const { return m_p; }
    void Int(int i, int64_t v) { sqlite3_bind_int64(m_p, i, v); }
    void Blob(int i, const void* p, size_t n)
    {
        // An empty vector may hand over a null pointer, which sqlite3_bind_blob would store as
        // NULL. A zero-length blob keeps empty apart from NULL and satisfies the NOT NULL columns.
        if (n == 0)
            sqlite3_bind_zeroblob(m_p, i, 0);
        else
            sqlite3_bind_blob(m_p, i, p, static_cast<int>(n), SQLITE_TRANSIENT);
    }
    void Text(int i, const char* psz) { sqlite3_bind_text(m_p, i, psz, -1, SQLITE_TRANSIENT); }
    int Step() { return sqlite3_step(m_p); }

private:
    sqlite3_stmt* m_p = nullptr;
};

std::vector<uint8_t> BlobColumn(sqlite3_stmt* p, int i)
{
    const auto* pBytes = static_cast<const uint8_t*>(sqlite3_column_blob(p, i));
    int n = sqlite3_column_bytes(p, i);
    // NULL and a zero-length blob both become an empty vector, which for the salt and hash means
    // that no password is set.
    return pBytes && n > 0 ? std::vector<uint8_t>(pBytes, pBytes + n) : std::vector<uint8_t>();
}

} // namespace

PlayerDatabase::~PlayerDatabase()
{
    Close();
}

bool PlayerDatabase::Fail(std::string& strError)
{
    // SQLite's message describes the latest call on the connection, so call this straight after
    // the failure, before any other statement runs. The constant false lets callers return it
    // directly.
    strError = m_pDb ? sqlite3_errmsg(m_pDb) : "the database is not open";
    return false;
}

bool PlayerDatabase::Exec(const char* pszSql, std::string& strError)
{
    char* pszMessage = nullptr;
    if (sqlite3_exec(m_pDb, pszSql, nullptr, nullptr, &pszMessage) == SQLITE_OK) return true;
    // The text is copied before SQLite's buffer is freed. sqlite3_free accepts null, so the
    // fallback needs no branch.
    strError = pszMessage ? pszMessage : "sqlite error";
    sqlite3_free(pszMessage);
    return false;
}

bool PlayerDatabase::Open(const std::string& strPath, std::string& strError)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // An open database is kept and the new path ignored; call Close first to change files.
    if (m_pDb) return true;
    m_pDb = DatabaseFile::Open(strPath, {"players", SCHEMA_VERSION, SCHEMA, "players"}, BUSY_TIMEOUT_MS, strError);
    return m_pDb != nullptr;
}

void PlayerDatabase::Close()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Statements go before the connection, because sqlite3_close refuses while any are left.
    // Emptying the cache keeps a later Open from finding statements of the closed connection.
    for (auto& [sql, p] : m_statements)
        sqlite3_finalize(p);
    m_statements.clear();
    if (m_pDb) sqlite3_close(m_pDb);
    m_pDb = nullptr;
}

bool PlayerDatabase::LoadPlayer(int32_t nUserId, PlayerAccount& account, std::string& strError)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_pDb) return Fail(strError);
    Statement s(m_statements, m_pDb,
                "SELECT name, is_bot, silver, score, level, games, wins, losses, draws, history, "
                "history_count, safebox_silver, safebox_salt, safebox_hash FROM players WHERE user_id = ?");
    if (!s.Ok()) return Fail(strError);
    s.Int(1, nUserId);
    int rc = s.Step();
    // An unknown player gives false with an empty strError, while a failure gives false with a
    // text. Callers need that difference to know whether the player may be created.
    if (rc == SQLITE_DONE) {
        strError.clear();
        return false;
    }
    if (rc != SQLITE_ROW) return Fail(strError);
    sqlite3_stmt* p = s.Get();
    // Filled apart and handed over at the end, so the caller's account is unchanged when a later
    // step fails.
    PlayerAccount a;
    a.nUserId = nUserId;
    std::vector<uint8_t> name = BlobColumn(p, 0);
    a.strName.assign(name.begin(), name.end());
    a.bBot = sqlite3_column_int(p, 1) != 0;
    a.nSilver = sqlite3_column_int(p, 2);
    a.nScore = sqlite3_column_int(p, 3);
    a.nLevel = sqlite3_column_int(p, 4);
    a.nGames = sqlite3_column_int(p, 5);
    a.nWins = sqlite3_column_int(p, 6);
    a.nLosses = sqlite3_column_int(p, 7);
    a.nDraws = sqlite3_column_int(p, 8);
    std::vector<uint8_t> history = BlobColumn(p, 9);
    // The blob must be exactly the ring's size, 30 values of 4 bytes or 120 bytes. With any other
    // length the ring stays at zeros, while the count below is still loaded.
    if (history.size() == sizeof a.nHistory) std::memcpy(a.nHistory, history.data(), sizeof a.nHistory);
    a.nHistoryCount = sqlite3_column_int(p, 10);
    a.nSafeBoxSilver = sqlite3_column_int(p, 11);
    a.safeBoxSalt = BlobColumn(p, 12);
    a.safeBoxHash = BlobColumn(p, 13);
    Statement standing(m_statements, m_pDb, "SELECT rank_points, matches FROM match_standing WHERE user_id = ?");
    if (!standing.Ok()) return Fail(strError);
    standing.Int(1, nUserId);
    rc = standing.Step();
    if (rc == SQLITE_ROW) {
        a.nRankPoints = sqlite3_column_int(standing.Get(), 0);
        a.nMatches = sqlite3_column_int(standing.Get(), 1);
    } else if (rc != SQLITE_DONE) {
        // A missing standing row is normal and leaves points and matches at 0; other results
        // besides a row are errors and fail the whole load.
        return Fail(strError);
    }
    account = a;
    return true;
}

// Under m_lock, inside a transaction. A game's update leaves the safe box alone: its silver is the store's,
// moved only by the safe box's own steps.
bool PlayerDatabase::WriteAccount(const PlayerAccount& a, bool bInsert, std::string& strError)
{
    // Both texts number their first 11 parameters alike, so one run of binds serves them. They
    // part at 12, which is the safe-box silver in the insert and the user id in the update; keep
    // the column order in step when adding a field.
    Statement s(m_statements, m_pDb,
                bInsert ? "INSERT INTO players (name, is_bot, silver, score, level, games, wins, losses, draws, "
                          "history, history_count, safebox_silver, user_id) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                        : "UPDATE players SET name = ?, is_bot = ?, silver = ?, score = ?, level = ?, "
                          "games = ?, wins = ?, losses = ?, draws = ?, history = ?, history_count = ? "
                          "WHERE user_id = ?");
    if (!s.Ok()) return Fail(strError);
    s.Blob(1, a.strName.data(), a.strName.size());
    s.Int(2, a.bBot ? 1 : 0);
    s.Int(3, a.nSilver);
    s.Int(4, a.nScore);
    s.Int(5, a.nLevel);
    s.Int(6, a.nGames);
    s.Int(7, a.nWins);
    s.Int(8, a.nLosses);
    s.Int(9, a.nDraws);
    s.Blob(10, a.nHistory, sizeof a.nHistory);
    s.Int(11, a.nHistoryCount);
    if (bInsert) {
        s.Int(12, a.nSafeBoxSilver);
        s.Int(13, a.nUserId);
    } else {
        s.Int(12, a.nUserId);
    }
    if (s.Step() != SQLITE_DONE) return Fail(strError);
    // An update that matches no player still ends as done, so the changed rows are counted. The
    // false makes InTransaction undo the work done before it, such as a game's own rows.
    if (!bInsert && sqlite3_changes(m_pDb) != 1) {
        strError = "no record of player " + std::to_string(a.nUserId);
        return false;
    }
    return true;
}

// Under m_lock: the work in one transaction, rolled back whole when any step fails.
bool PlayerDatabase::InTransaction(std::string& strError, const std::function<bool()>& work)
{
    if (!m_pDb) return Fail(strError);
    // IMMEDIATE takes the write lock before the work starts, so a busy database fails here with
    // nothing to roll back.
    if (!Exec("BEGIN IMMEDIATE", strError)) return false;
    // A failed commit falls through to the rollback as well, so the connection is not left inside
    // a transaction that would make the next BEGIN fail.
    if (work() && Exec("COMMIT", strError)) return true;
    // Work may return false without a text, and SQLite's message is then fetched before ROLLBACK
    // can replace it. This is why callers clear strError first: an old text would hide the real
    // cause.
    if (strError.empty()) Fail(strError);
    std::string strIgnored;
    // Its own error goes to a separate string, so the caller sees why the work failed and not how
    // the rollback went.
    Exec("ROLLBACK", strIgnored);
    return false;
}

bool PlayerDatabase::CreatePlayer(const PlayerAccount& account, std::string& strError)
{
    std::lock_guard<std::mutex> guard(m_lock);
    strError.clear();
    // The opening silver is written twice, as the account's balance and as a grant with the reason
    // start, so the grants explain where it came from. An id that exists already breaks the
    // primary key, and neither row is kept.
    return InTransaction(strError, [&] {
        if (!WriteAccount(account, true, strError)) return false;
        Statement s(m_statements, m_pDb, "INSERT INTO grants (user_id, amount, reason, at) VALUES (?, ?, 'start', ?)");
        if (!s.Ok()) return false;
        s.Int(1, account.nUserId);
        s.Int(2, account.nSilver);
        s.Int(3, static_cast<int64_t>(std::time(nullptr)));
        return s.Step() == SQLITE_DONE;
    });
}

bool PlayerDatabase::SaveGame(const GameSettlement& game, std::string& strError)
{
    std::lock_guard<std::mutex> guard(m_lock);
    strError.clear();
    // The game, its chairs, the penalties and the new accounts stand or fall together. The game id
    // is a primary key, so saving the same game again fails at its first insert and leaves the
    // accounts alone.
    return InTransaction(strError, [&] {
        {
            Statement s(m_statements, m_pDb,
                        "INSERT INTO games (game_id, room_id, table_no, round, base_silver, base_score, end_kind, "
                        "ended_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
            if (!s.Ok()) return false;
            s.Text(1, game.strGameId.c_str());
            s.Int(2, game.nRoomId);
            s.Int(3, game.nTableNo);
            s.Int(4, game.nRound);
            s.Int(5, game.nBaseSilver);
            s.Int(6, game.nBaseScore);
            s.Int(7, game.nEndKind);
            s.Int(8, game.nEndedAt);
            if (s.Step() != SQLITE_DONE) return false;
        }
        for (const SettledChair& c : game.chairs) {
            {
                // Each chair borrows the same cached statement. It has to leave its scope, and so
                // be reset, before the next chair binds its values.
                Statement s(m_statements, m_pDb,
                            "INSERT INTO game_players (game_id, chair, user_id, place, silver_before, silver_change, "
                            "fee, score_before, score_change) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
                if (!s.Ok()) return false;
                s.Text(1, game.strGameId.c_str());
                s.Int(2, c.nChair);
                s.Int(3, c.after.nUserId);
                s.Int(4, c.nPlace);
                s.Int(5, c.nSilverBefore);
                s.Int(6, c.nSilverChange);
                s.Int(7, c.nFee);
                s.Int(8, c.nScoreBefore);
                s.Int(9, c.nScoreChange);
                if (s.Step() != SQLITE_DONE) return false;
            }
            // The penalty is recorded here for the books and not applied: c.after already includes
            // it. Chairs without one get no row.
            if (c.nPenaltyScore != 0 || c.nPenaltySilver != 0) {
                Statement s(m_statements, m_pDb,
                            "INSERT INTO penalties (game_id, user_id, score_change, silver_change) VALUES (?, ?, ?, ?)");
                if (!s.Ok()) return false;
                s.Text(1, game.strGameId.c_str());
                s.Int(2, c.after.nUserId);
                s.Int(3, c.nPenaltyScore);
                s.Int(4, c.nPenaltySilver);
                if (s.Step() != SQLITE_DONE) return false;
            }
            // Writes balances as they are in c.after, not as differences, so that account must
            // already include whatever else the player was credited with. A player without a
            // record undoes the whole game.
            if (!WriteAccount(c.after, false, strError)) return false;
        }
        return true;
    });
}

bool PlayerDatabase::SaveMatch(const MatchSettlement& match, std::string& strError)
{
    std::lock_guard<std::mutex> guard(m_lock);
    strError.clear();
    const int64_t nNow = static_cast<int64_t>(std::time(nullptr));
    return InTransaction(strError, [&] {
        // Uses AddGrant rather than GrantSilver, which would lock m_lock a second time and begin a
        // transaction inside this one. A prize of 0 leaves no grant record.
        if (match.nPrizeSilver != 0 && !AddGrant(match.nUserId, match.nPrizeSilver, "match prize", strError))
            return false;
        // The first match inserts the gained points with a count of 1; later ones add to the row,
        // excluded being the values the insert offered. A standing of 25 points in 3 matches and a
        // gain of 10 gives 35 in 4.
        Statement standing(m_statements, m_pDb,
                           "INSERT INTO match_standing (user_id, rank_points, matches) VALUES (?, ?, 1) "
                           "ON CONFLICT(user_id) DO UPDATE SET rank_points = rank_points + excluded.rank_points, "
                           "matches = matches + 1");
        if (!standing.Ok()) return false;
        standing.Int(1, match.nUserId);
        standing.Int(2, match.nRankPointsGained);
        if (standing.Step() != SQLITE_DONE) return false;
        // The table has no unique key, so nothing here recognises a match that was saved before:
        // pass each player's result once.
        Statement result(m_statements, m_pDb,
                         "INSERT INTO match_results (room_id, match_id, user_id, rank, prize, rank_points, at) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?)");
        if (!result.Ok()) return false;
        result.Int(1, match.nRoomId);
        result.Int(2, match.nMatchId);
        result.Int(3, match.nUserId);
        result.Int(4, match.nRank);
        result.Int(5, match.nPrizeSilver);
        result.Int(6, match.nRankPointsGained);
        result.Int(7, nNow);
        return result.Step() == SQLITE_DONE;
    });
}

bool PlayerDatabase::GrantSilver(int32_t nUserId, int32_t nAmount, const char* pszReason, std::string& strError)
{
    std::lock_guard<std::mutex> guard(m_lock);
    strError.clear();
    // The transaction pairs the new balance with its record, so neither is stored without the
    // other.
    return InTransaction(strError, [&] { return AddGrant(nUserId, nAmount, pszReason, strError); });
}

// Under m_lock, inside a transaction: the player's silver and its grant record.
bool PlayerDatabase::AddGrant(int32_t nUserId, int32_t nAmount, const char* pszReason, std::string& strError)
{
    // Adds to the stored balance instead of writing a value from memory, so the caller need not
    // know what the player has. A copy of the account held elsewhere does not follow by itself.
    Statement up(m_statements, m_pDb, "UPDATE players SET silver = silver + ? WHERE user_id = ?");
    Statement add(m_statements, m_pDb, "INSERT INTO grants (user_id, amount, reason, at) VALUES (?, ?, ?, ?)");
    if (!up.Ok() || !add.Ok()) return false;
    up.Int(1, nAmount);
    up.Int(2, nUserId);
    if (up.Step() != SQLITE_DONE) return false;
    // Without this, a grant to an unknown id would leave a record of silver that reached no
    // account.
    if (sqlite3_changes(m_pDb) != 1) {
        strError = "no record of player " + std::to_string(nUserId);
        return false;
    }
    add.Int(1, nUserId);
    add.Int(2, nAmount);
    // The reason column takes no NULL, so a null pointer is stored as an empty text.
    add.Text(3, pszReason ? pszReason : "");
    add.Int(4, static_cast<int64_t>(std::time(nullptr)));
    return add.Step() == SQLITE_DONE;
}

bool PlayerDatabase::ProbeWrite(std::string& strError)
{
    std::lock_guard<std::mutex> guard(m_lock);
    strError.clear();
    return InTransaction(strError, [&] {
        // Sets the version to itself: the data stays the same, yet the statement needs the write
        // lock and a commit, so a database that cannot be written to fails here.
        return Exec("UPDATE schema_versions SET version = version WHERE store = 'players'", strError);
    });
}

bool PlayerDatabase::SetSafeBoxPassword(int32_t nUserId, const std::vector<uint8_t>& salt,
                                        const std::vector<uint8_t>& hash, std::string& strError)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_pDb) return Fail(strError);
    // One statement sets both columns, so a salt is not stored without its hash. Empty vectors are
    // stored as zero-length blobs, which LoadPlayer reads back as no password.
    Statement s(m_statements, m_pDb, "UPDATE players SET safebox_salt = ?, safebox_hash = ? WHERE user_id = ?");
    if (!s.Ok()) return Fail(strError);
    s.Blob(1, salt.data(), salt.size());
    s.Blob(2, hash.data(), hash.size());
    s.Int(3, nUserId);
    if (s.Step() != SQLITE_DONE) return Fail(strError);
    // An unknown player gives false with strError left as the caller passed it, unlike the
    // failures above, which set it.
    return sqlite3_changes(m_pDb) == 1;
}

bool PlayerDatabase::MoveSafeBoxSilver(int32_t nUserId, int32_t nToBox, std::string& strError)
{
    std::lock_guard<std::mutex> guard(m_lock);
    strError.clear();
    return InTransaction(strError, [&] {
        // Neither side may go below zero or past 32 bits: the row is left as it was rather than cut.
        Statement up(m_statements, m_pDb,
                     "UPDATE players SET silver = silver - ?1, safebox_silver = safebox_silver + ?1 "
                     "WHERE user_id = ?2 AND silver - ?1 BETWEEN 0 AND 2147483647 "
                     "AND safebox_silver + ?1 BETWEEN 0 AND 2147483647");
        Statement add(m_statements, m_pDb, "INSERT INTO safebox_moves (user_id, to_box, at) VALUES (?, ?, ?)");
        if (!up.Ok() || !add.Ok()) return false;
        up.Int(1, nToBox);
        up.Int(2, nUserId);
        if (up.Step() != SQLITE_DONE) return false;
        // An unknown player and a sum out of range both show as no changed row and share one
        // message. The limits are tested by the update itself on the stored values, so no stale
        // balance can slip in between.
        if (sqlite3_changes(m_pDb) != 1) {
            strError = "player " + std::to_string(nUserId) + " cannot move " + std::to_string(nToBox);
            return false;
        }
        // Logged after the balances have moved, in the same transaction, so a refused move leaves
        // no entry. to_box keeps the sign and with it the direction.
        add.Int(1, nUserId);
        add.Int(2, nToBox);
        add.Int(3, static_cast<int64_t>(std::time(nullptr)));
        return add.Step() == SQLITE_DONE;
    });
}
