#pragma once
// The tournament's ranking as the application keeps it: a header and 64-byte entries, read field by field.

#include <cstdint>
#include <cstring>

struct MatchRankingHeader {
    int32_t nUnused;
    int32_t nEntryCount;
    int32_t nPromotedCount;
    int32_t nRemaining;
    int32_t nBoardValue;
    int32_t nPromotionFlag;
};
static_assert(sizeof(MatchRankingHeader) == 24);

struct MatchRankingEntry {
    uint32_t nUserId;
    int32_t nValue; // the third column
    int32_t nUnused08;
    int32_t nRank;
    int32_t nState; // -4, -2 and -1: the rank alone is shown
    int32_t nOut;
    int32_t nUnused18[2];
    char szName[32];
};
static_assert(sizeof(MatchRankingEntry) == 64);
// Where the application keeps the seconds of the tournament (negative: how long it has been running).
constexpr int MATCH_STATUS_CLOCK_WORD = 8;
