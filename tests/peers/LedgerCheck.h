#pragma once
// Reading the players' database as it lies on disk, and the rules every stored state keeps.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

// Reads one number from the database; -1 when the query fails.
inline long long Query(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* s = nullptr;
    long long v = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return v;
}

inline long long QueryFile(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_busy_timeout(db, 2000);
    long long v = Query(db, sql);
    sqlite3_close(db);
    return v;
}

// Every player's silver is its grants, its games and its penalties, and every game moved silver whole: four chairs
// whose changes and fees sum to zero.
inline void CheckLedger(const std::string& path)
{
    EXPECT_EQ(QueryFile(path,
                        "SELECT COUNT(*) FROM players p WHERE p.silver != "
                        "(SELECT COALESCE(SUM(amount), 0) FROM grants g WHERE g.user_id = p.user_id) + "
                        "(SELECT COALESCE(SUM(silver_change), 0) FROM game_players x WHERE x.user_id = p.user_id) + "
                        "(SELECT COALESCE(SUM(silver_change), 0) FROM penalties x WHERE x.user_id = p.user_id)"),
              0)
        << "a player's silver moved outside a game or a grant";
    EXPECT_EQ(QueryFile(path, "SELECT COUNT(*) FROM games g WHERE (SELECT COUNT(*) FROM game_players x "
                              "WHERE x.game_id = g.game_id) != 4"),
              0)
        << "a game stored with fewer than four chairs";
    EXPECT_EQ(QueryFile(path, "SELECT COUNT(*) FROM (SELECT game_id FROM game_players GROUP BY game_id "
                              "HAVING SUM(silver_change + fee) != 0)"),
              0)
        << "a game that did not balance";
    EXPECT_EQ(QueryFile(path, "SELECT COUNT(*) FROM players p WHERE p.games != "
                              "(SELECT COUNT(*) FROM game_players x WHERE x.user_id = p.user_id)"),
              0)
        << "a player's game count that its games do not show";
}
