#pragma once
// The outcome of one game, as the server sends it in the game-result notification and as a table builds it at
// the end of a game. Every field is a little-endian 32-bit word at a fixed offset; all others are 0.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "net/protocol/WireRecord.h"

constexpr int GAME_RESULT_SIZE = 2300;
constexpr int RESULT_CHAIRS = 8;
constexpr int RESULT_SEATS = 4;
constexpr int RESULT_HAND_CARDS = 54;
constexpr int LEVEL_NAME_SIZE = 16;
constexpr int RESULT_WAIT_SECONDS = 5;

// End kinds.
constexpr int END_BANKER_WON = 1;
constexpr int END_NO_WINNER = 2;
constexpr int END_BANKER_LOST = 4;
constexpr int END_BANKER_LOST_FORCED = 8;

struct GameResultBlock {
    int32_t nEndKind;
    int32_t nFlags;
    int32_t nChairCount;
    int32_t nRoundCount;
    int32_t nBanker;
    int32_t nSides[RESULT_CHAIRS]; // -1 for no chair
    int32_t bWinner;               // the chair the result was built for is on the winning side
    int32_t nPoints[RESULT_CHAIRS];
    int32_t nBaseScore;
    int32_t nBaseSilver;
    int32_t nOldScores[RESULT_CHAIRS];
    int32_t nOldSilver[RESULT_CHAIRS];
    int32_t nScoreChanges[RESULT_CHAIRS];
    int32_t nSilverChanges[RESULT_CHAIRS];
    int32_t nFees[RESULT_CHAIRS];
    int32_t nLevels[RESULT_CHAIRS];
    char szLevelNames[RESULT_CHAIRS][LEVEL_NAME_SIZE];
    int32_t nNextBaseSilver;
    uint32_t nSkipChairMask; // bit n: chair n
    int32_t nReserved424[3];
    int32_t nPlaces[RESULT_SEATS];
    int32_t nHandsLeft[RESULT_SEATS][RESULT_HAND_CARDS]; // -1 after the last
    int32_t nHandCounts[RESULT_SEATS];
    int32_t nResultValues[RESULT_SEATS];
    int32_t nGameScores[RESULT_SEATS]; // shown signed, "+" for gains
    int32_t nRoundBonus[RESULT_SEATS]; // 1 in the table's third game, 3 in the fifth
    int32_t nWaitSeconds;
    int32_t nShownBaseScore;
    int32_t bScoreDoubled[RESULT_SEATS];
    int32_t bNegativeWaived[RESULT_SEATS];
    int32_t nDealtHands[RESULT_SEATS][RESULT_HAND_CARDS]; // the hands as dealt
    int32_t nReserved2284[4];
};

static_assert(std::endian::native == std::endian::little, "wire records are little-endian");
static_assert(sizeof(GameResultBlock) == GAME_RESULT_SIZE);
static_assert(offsetof(GameResultBlock, nSides) == 20 && offsetof(GameResultBlock, bWinner) == 52 &&
              offsetof(GameResultBlock, nPoints) == 56 && offsetof(GameResultBlock, nBaseScore) == 88 &&
              offsetof(GameResultBlock, nBaseSilver) == 92 && offsetof(GameResultBlock, nOldScores) == 96 &&
              offsetof(GameResultBlock, nOldSilver) == 128 && offsetof(GameResultBlock, nScoreChanges) == 160 &&
              offsetof(GameResultBlock, nSilverChanges) == 192 && offsetof(GameResultBlock, nFees) == 224 &&
              offsetof(GameResultBlock, nLevels) == 256 && offsetof(GameResultBlock, szLevelNames) == 288 &&
              offsetof(GameResultBlock, nNextBaseSilver) == 416 && offsetof(GameResultBlock, nSkipChairMask) == 420 &&
              offsetof(GameResultBlock, nPlaces) == 436 && offsetof(GameResultBlock, nHandsLeft) == 452 &&
              offsetof(GameResultBlock, nHandCounts) == 1316 && offsetof(GameResultBlock, nResultValues) == 1332 &&
              offsetof(GameResultBlock, nGameScores) == 1348 && offsetof(GameResultBlock, nRoundBonus) == 1364 &&
              offsetof(GameResultBlock, nWaitSeconds) == 1380 && offsetof(GameResultBlock, nShownBaseScore) == 1384 &&
              offsetof(GameResultBlock, bScoreDoubled) == 1388 && offsetof(GameResultBlock, bNegativeWaived) == 1404 &&
              offsetof(GameResultBlock, nDealtHands) == 1420 && offsetof(GameResultBlock, nReserved2284) == 2284);

// The game's result (211080) is read whole; a shorter body is refused.
constexpr BodyRule RuleOf(const GameResultBlock*)
{
    return {sizeof(GameResultBlock), ShortBody::Refuse, "game result"};
}
