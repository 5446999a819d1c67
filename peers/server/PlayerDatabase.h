#pragma once
// The players' records in an SQLite file, in WAL mode: a new player and its starting silver, each finished game's
// settlement (with the penalties of forced exits), each tournament's prize, every silver grant and every move
// between the game and the safe box are written in one transaction each, so a process killed at any moment leaves
// every record as it was before or after one whole step. Silver only ever moves through those steps: a player's
// game and safe-box silver together are always its grants plus its game changes plus its penalties. Safe from any
// thread (one connection, locked).

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "peers/server/PlayerAccount.h"

struct sqlite3;
struct sqlite3_stmt;

class PlayerDatabase {
public:
    PlayerDatabase() = default;
    ~PlayerDatabase();
    PlayerDatabase(const PlayerDatabase&) = delete;
    PlayerDatabase& operator=(const PlayerDatabase&) = delete;

    // Opens or creates the file (its folder must exist) and its tables; refused, with a one-line error, when the
    // file cannot be written, is damaged or holds another version of the records (DatabaseFile).
    bool Open(const std::string& strPath, std::string& strError);
    void Close();
    bool IsOpen() const { return m_pDb != nullptr; }

    // False when the player has no record (or on an error, with the error).
    bool LoadPlayer(int32_t nUserId, PlayerAccount& account, std::string& strError);
    // The new record and its starting silver as the first grant.
    bool CreatePlayer(const PlayerAccount& account, std::string& strError);
    bool SaveGame(const GameSettlement& game, std::string& strError);
    // The prize as a grant and the new tournament standing, in one transaction.
    bool SaveMatch(const MatchSettlement& match, std::string& strError);
    // Adds silver to a player (a computer player's top-up, a tournament's fee or its refund), recorded as a grant.
    bool GrantSilver(int32_t nUserId, int32_t nAmount, const char* pszReason, std::string& strError);
    // Moves silver from the game into the safe box (nToBox < 0: out of it) with its record, in one transaction;
    // refused whole when either side would leave 0 .. 2^31 - 1.
    bool MoveSafeBoxSilver(int32_t nUserId, int32_t nToBox, std::string& strError);
    bool SetSafeBoxPassword(int32_t nUserId, const std::vector<uint8_t>& salt, const std::vector<uint8_t>& hash,
                            std::string& strError);
    // A transaction that writes one page and commits: whether the file can take writes again.
    bool ProbeWrite(std::string& strError);

private:
    bool Exec(const char* pszSql, std::string& strError);
    bool Fail(std::string& strError);
    bool WriteAccount(const PlayerAccount& account, bool bInsert, std::string& strError);
    bool AddGrant(int32_t nUserId, int32_t nAmount, const char* pszReason, std::string& strError);
    bool InTransaction(std::string& strError, const std::function<bool()>& work);

    std::mutex m_lock;
    sqlite3* m_pDb = nullptr;
    // Keyed by the statement's text, which is always a literal of this file.
    std::unordered_map<const char*, sqlite3_stmt*> m_statements;
};
