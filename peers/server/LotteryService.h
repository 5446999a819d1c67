#pragma once
// The lottery of the stand-in server: three counted games give a draw, twice a day. It sends each player the
// lottery state when the player enters a table and after every game the player finished, answers the draw
// request by drawing a prize and sending the draw result to the table, and takes the mobile number of a
// phone-credit winner into its database. Installed on a GameServer (its handlers and an output watcher).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "peers/server/LotteryStore.h"
#include "platform/base/Types.h"

class GameServer;

struct LotteryOptions {
    std::string strDatabasePath; // empty: memory only
    bool bOpen = true;
    int nGamesPerDraw = 3;
    int nDrawsPerDay = 2;
    bool bSeeded = false;
    uint64_t nSeed = 0;
    int nFixedPrize = -1; // a prize code every draw gives, for tests; -1 draws at random
    // The day and the time of a draw as the players see them; the local clock when empty.
    std::function<std::string()> today;
    std::function<std::string()> now;
};

class LotteryService {
public:
    LotteryService() = default;
    LotteryService(const LotteryService&) = delete;
    LotteryService& operator=(const LotteryService&) = delete;

    bool Install(GameServer& server, const LotteryOptions& options, std::string& strError);
    // Counts a finished game for the user (as the end of a game does).
    void AddGame(int32_t nUserId);
    LotteryStore& GetStore() { return m_store; }

private:
    void SendState(DWORD dwConnectionId, int32_t nUserId);
    uint32_t DrawPrize();
    std::string Today() const;
    std::string Now() const;

    GameServer* m_pServer = nullptr;
    LotteryOptions m_options;
    LotteryStore m_store;
    std::mutex m_drawLock;
    std::mt19937_64 m_random;
};
