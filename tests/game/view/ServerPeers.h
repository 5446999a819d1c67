#pragma once
// The stand-in server's pieces the boards' tests need, behind a header of their own (the server's wire records
// and the client's share names): games of its computer players recorded as one chair received them, and the
// server with its lottery on a free port of 127.0.0.1.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Types.h"

using RecordedMessages = std::vector<std::pair<DWORD, std::vector<BYTE>>>;

// The notifications chair 0 of a computer players' table received in nGames whole games (seeded).
RecordedMessages RecordBotGames(int nGames, uint64_t nSeed, std::string* pError);

class LotteryStandIn {
public:
    LotteryStandIn();
    ~LotteryStandIn();
    // Every draw gives nPrize (-1: at random).
    bool Start(const BYTE* pKey16, int nPrize, std::string* pError);
    void Stop();
    UINT GetPort() const;
    // Counts finished games for a player, as the end of a game does.
    void AddGames(int32_t nUserId, int n);
    // The name the server knows the player by, and the number stored for its phone-credit prize.
    std::string PlayerName(int32_t nUserId);
    std::string ClaimedNumber(int32_t nUserId);

private:
    struct Parts;
    std::unique_ptr<Parts> m_pParts;
};
