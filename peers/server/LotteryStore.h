#pragma once
// The lottery's records in SQLite (WAL mode; a file of its own or the players' file, or memory): each player's
// games and draws by day, every prize drawn with its time, and the phone numbers given for phone-credit prizes.
// Safe from any thread (one connection, locked).

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

struct LotteryDay {
    int32_t nGames = 0; // counted since the day's last draw
    int32_t nDraws = 0; // drawn today
};

struct LotteryWin {
    std::string strName; // GBK
    std::string strWhen;
    uint32_t dwPrize = 0;
};

class LotteryStore {
public:
    LotteryStore() = default;
    ~LotteryStore();
    LotteryStore(const LotteryStore&) = delete;
    LotteryStore& operator=(const LotteryStore&) = delete;

    // An empty path keeps everything in memory.
    bool Open(const std::string& strPath, std::string& strError);
    void Close();

    LotteryDay LoadDay(int32_t nUserId, const std::string& strDay);
    bool AddGame(int32_t nUserId, const std::string& strDay);
    // The draw is counted, the day's games start again from 0 and the prize is kept.
    bool SaveDraw(int32_t nUserId, const std::string& strDay, const LotteryWin& win);
    // The latest prizes other than nothing, newest first.
    std::vector<LotteryWin> LoadWinners(int nLimit);
    // Whether the user drew that prize on that day.
    bool HasPrizeOn(int32_t nUserId, const std::string& strDay, uint32_t dwPrize);
    // Stores the number on the user's oldest phone-credit prize without one; false when there is none.
    bool ClaimPhoneCredit(int32_t nUserId, const std::string& strNumber);
    // The number given for the user's latest claimed phone-credit prize; empty when none.
    std::string LoadClaimedNumber(int32_t nUserId);

private:
    bool Exec(const char* pszSql, std::string& strError);

    std::mutex m_lock;
    sqlite3* m_pDb = nullptr;
};
