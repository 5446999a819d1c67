#pragma once
// The stand-in game server and its transport in this process, behind a header of their own: the server's wire
// records and the client's share names.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Types.h"

struct StandInOptions {
    uint64_t nSeed = 2121;
    DWORD dwThinkMs = 50;
    // Keep what the table shows each chair after every action (Watch).
    bool bWatchTables = false;
    // Every turn's wait, in seconds (0: the tables' defaults).
    int nTurnWaitSeconds = 0;
    // The lottery with every draw giving this prize (-1: at random); without it, no lottery.
    bool bLottery = false;
    int nLotteryPrize = -1;
    // Tables of the room that computer players fill and play at from the start (for a looker).
    int nBotTables = 0;
};

// What the server's table showed one chair after its latest action: the table state as a table-state
// notification would carry it, and how many game messages (starts, plays and results) had gone to the chair by
// then. Empty before the first action.
struct WatchedTable {
    std::vector<BYTE> state;
    uint64_t nGameMessages = 0;
    uint64_t nActions = 0; // actions of the table so far
};

class StandInServer {
public:
    StandInServer();
    ~StandInServer();
    // On a free port of 127.0.0.1.
    bool Start(const BYTE* pKey16, std::string* pError, const StandInOptions& options = {});
    void Stop();
    UINT GetPort() const;
    // What the table of the chair's player showed it last (with bWatchTables).
    WatchedTable Watch(int nChair) const;
    // The game messages the stand-in counts for a chair.
    static bool IsGameMessage(DWORD dwId);
    // With the lottery: finished games counted for a player, as the end of a game counts them.
    void AddLotteryGames(int32_t nUserId, int n);

private:
    struct Parts;
    std::unique_ptr<Parts> m_pParts;
};
