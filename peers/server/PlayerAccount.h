#pragma once
// What the server keeps of one player between sessions, and what one finished game changes of it.

#include <cstdint>
#include <string>
#include <vector>

constexpr int ACCOUNT_HISTORY_GAMES = 30;
// Computer players have user ids from here on; no person may log in with one.
constexpr int32_t BOT_USER_ID_BASE = 2000000000;

struct PlayerAccount {
    int32_t nUserId = 0;
    std::string strName; // GBK
    bool bBot = false;
    int32_t nSilver = 0;
    int32_t nScore = 0;
    int32_t nLevel = 0;
    int32_t nGames = 0;
    int32_t nWins = 0;
    int32_t nLosses = 0;
    int32_t nDraws = 0;
    // The last 30 games' results (silver change in silver rooms, else score change), a ring indexed by
    // nHistoryCount % 30; nHistoryCount counts every game.
    int32_t nHistory[ACCOUNT_HISTORY_GAMES] = {};
    int32_t nHistoryCount = 0;
    int32_t nSafeBoxSilver = 0;
    // The tournaments' standing: rank points, won by the places of the matches played.
    int32_t nRankPoints = 0;
    int32_t nMatches = 0;
    // The safe box's protection password as a salted hash; both empty while no password is set.
    std::vector<uint8_t> safeBoxSalt;
    std::vector<uint8_t> safeBoxHash;
};

struct SettledChair {
    int32_t nChair = 0;
    int32_t nPlace = 0;
    int32_t nSilverBefore = 0;
    int32_t nSilverChange = 0;
    int32_t nFee = 0;
    int32_t nScoreBefore = 0;
    int32_t nScoreChange = 0;
    // What leaving the running game without the others' agreement cost, beside the game's own changes (<= 0).
    int32_t nPenaltyScore = 0;
    int32_t nPenaltySilver = 0;
    PlayerAccount after; // the account as the game leaves it, the penalty included
};

struct GameSettlement {
    std::string strGameId;
    int32_t nRoomId = 0;
    int32_t nTableNo = 0;
    int32_t nRound = 0;
    int32_t nBaseSilver = 0;
    int32_t nBaseScore = 0;
    int32_t nEndKind = 0;
    int64_t nEndedAt = 0; // wall-clock seconds
    std::vector<SettledChair> chairs;
};

// What one finished tournament gave a player.
struct MatchSettlement {
    int32_t nUserId = 0;
    int32_t nRoomId = 0;
    int32_t nMatchId = 0;
    int32_t nRank = 0;
    int32_t nPrizeSilver = 0;
    int32_t nRankPointsGained = 0;
};
