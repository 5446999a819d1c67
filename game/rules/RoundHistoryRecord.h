#pragma once
// The scores of the last 30 games of a table. The platform tier fills the first 88 bytes, the game the history
// and the totals. Every field is a little-endian 32-bit word at a fixed offset; the last 16 bytes stay 0.

#include <bit>
#include <cstddef>
#include <cstdint>

constexpr int ROUND_HISTORY_SIZE = 1096;
constexpr int ROUND_HISTORY_BASE_SIZE = 88;
constexpr int ROUND_HISTORY_CHAIRS = 8;
constexpr int ROUND_HISTORY_GAMES = 30;
constexpr int ROUND_HISTORY_LENGTH = 120;

struct RoundHistoryRecord {
    int32_t nTableId;
    int32_t nRoomWord;
    int32_t nChairCount;
    int32_t nBaseScore;
    int32_t nBaseSilver;
    int32_t nChairStatus[ROUND_HISTORY_CHAIRS]; // only the first chair-count words are filled
    int32_t nRoundCount;
    int32_t nHistoryLength;
    int32_t nReserved60[7];
    // chair-major: chair * 30 + (round count - 1) % 30
    int32_t nHistory[ROUND_HISTORY_CHAIRS * ROUND_HISTORY_GAMES];
    int32_t nTotals[ROUND_HISTORY_CHAIRS];
    int32_t nReserved1080[4];
};

static_assert(std::endian::native == std::endian::little, "wire records are little-endian");
static_assert(sizeof(RoundHistoryRecord) == ROUND_HISTORY_SIZE);
static_assert(offsetof(RoundHistoryRecord, nChairStatus) == 20 && offsetof(RoundHistoryRecord, nRoundCount) == 52 &&
              offsetof(RoundHistoryRecord, nHistoryLength) == 56 &&
              offsetof(RoundHistoryRecord, nHistory) == ROUND_HISTORY_BASE_SIZE &&
              offsetof(RoundHistoryRecord, nTotals) == 1048);

// The game slot of a round count (1 in the first game); -1 before the first game.
inline int RoundHistorySlot(int roundCount)
{
    return roundCount < 1 ? -1 : (roundCount - 1) % ROUND_HISTORY_GAMES;
}
