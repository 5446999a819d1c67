#pragma once
// The whole state of one table of this game, as the server sends it and as a table that runs a game builds it:
// a 152-byte header (which also travels alone as one chair's status), the state body, four seat timer records
// and a zero tail. Every field is a little-endian 32-bit word at a fixed offset.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "net/protocol/WireRecord.h"

constexpr int TABLE_CHAIRS = 4;
constexpr int TABLE_STATUS_CHAIRS = 8;
constexpr int TABLE_CARD_COUNT = 54;
constexpr int HISTORY_GAMES = 30;
constexpr int GAME_ID_TEXT_SIZE = 32;
constexpr int STATUS_HAND_CARDS = 8;

constexpr int TABLE_STATE_SIZE = 4936;
constexpr int TABLE_STATUS_SIZE = 152;
constexpr int TABLE_STATE_BODY_OFFSET = 152;
constexpr int TABLE_STATE_BODY_SIZE = 4528;
constexpr int SEAT_RECORDS_OFFSET = 4680;
constexpr int SEAT_RECORD_SIZE = 60;

// Card record status.
constexpr int CARD_IN_DECK = 0;
constexpr int CARD_IN_HAND = 1;
constexpr int CARD_ON_TABLE = 2;
constexpr int CARD_DONE = 3;

constexpr int DEFAULT_THROW_WAIT = 20;
constexpr int DEFAULT_FLING_WAIT = 10;
constexpr int DEFAULT_COLLECT_WAIT = 8;

struct CardRecord {
    int32_t nCard;
    int32_t nValue;
    int32_t nSuit;
    int32_t nFace;
    int32_t nStatus;  // CARD_IN_DECK .. CARD_DONE
    int32_t nOwner;   // -1 while in the deck
    int32_t nDeckPos; // 0..53 while in the deck, 0 once dealt or played
    // 1 once put on the table; in a snapshot sent to a chair, the owner's hand size for a card in a hand.
    int32_t nPlayed;
};

struct SeatTimerRecord {
    int32_t nSecondsLeft; // of the chair's turn, as the server counts it
    int32_t nThrowWait;
    int32_t nFlingWait;
    int32_t nCollectWait;
    int32_t nUsedSeconds;
    int32_t nHandCount;
    int32_t nPlayedForCount; // cards put down while the chair was played for
    int32_t nReserved28;
    int32_t nReserved32;
    int32_t nResultValue; // copied into the game result's per-chair values
    int32_t nGameScore;   // copied into the game result's per-chair scores
    int32_t nReserved44[4];
};

// The header; alone it is one chair's status, with 8 in nHandWords and that chair's hand in nHand.
struct TableStatusHeader {
    char szGameId[GAME_ID_TEXT_SIZE]; // 30 lowercase hex digits and a NUL; empty before the first game
    int32_t nRoundCount;              // games begun at this table, 1 in the first
    int32_t nBaseSilver;
    int32_t nBaseScore;
    int32_t bAllSilverSettled; // every seated player has player flag 4
    int32_t bAllFlag4000;      // every seated player has player flag 0x4000
    int32_t nBanker;
    int32_t nCurrentChair;
    int32_t nStatus;
    int32_t nWaitSeconds; // throw wait, or the current chair's fling or collect wait
    int32_t nFixed90;
    int32_t nFixed3;
    int32_t nHandWords;
    int32_t nHand[STATUS_HAND_CARDS];
    int32_t nFlippedCard;
    int32_t nFlippedPos;
    int32_t nAttacker;
    int32_t nDefender;
    int32_t nHelper;
    int32_t nFirstDealChair;
    int32_t nSpentSeconds; // by the current chair on this action
    int32_t nReserved140[3];
};

struct VeskTableBody {
    int32_t nLastChair; // last chair that put a card down in this round; -1 while the round is open
    int32_t nAttackData[68];
    int32_t nDealPos;
    int32_t nLevel;
    int32_t nChairStatus[TABLE_STATUS_CHAIRS];
    CardRecord cards[TABLE_CARD_COUNT]; // deck order
    int32_t nReserved2196[4];
    int32_t nPlaces[TABLE_CHAIRS]; // 0 still playing, 1 first out .. 4 last
    int32_t nReserved2228[24];
    int32_t nReserved2324[2];
    int32_t nHistory[TABLE_STATUS_CHAIRS * HISTORY_GAMES]; // chair-major: chair * 30 + game slot
    int32_t nTotals[TABLE_STATUS_CHAIRS];
    int32_t nFlippedCard; // its suit is the trump suit (5: no trump)
    int32_t nFlippedPos;
    int32_t nThrowIn; // 1: the next card is an attack, 0: a defence
    int32_t nAttacker;
    int32_t nDefender;
    int32_t nHelper;
    int32_t nTableCards[TABLE_CARD_COUNT]; // in the order put down, -1 after the last
    int32_t nLastRoundKind;
    int32_t nLastRoundCards[TABLE_CARD_COUNT];
    int32_t nPlayedCards[TABLE_CHAIRS][TABLE_CARD_COUNT];
    int32_t nPlayedCounts[TABLE_CHAIRS];
    int32_t nReserved4664[4];
};

struct VeskTableState {
    TableStatusHeader header;
    VeskTableBody body;
    SeatTimerRecord seats[TABLE_CHAIRS];
    int32_t nTail[4];
};

static_assert(std::endian::native == std::endian::little, "wire records are little-endian");
static_assert(sizeof(CardRecord) == 32);
static_assert(sizeof(SeatTimerRecord) == SEAT_RECORD_SIZE);
static_assert(offsetof(SeatTimerRecord, nThrowWait) == 4 && offsetof(SeatTimerRecord, nFlingWait) == 8 &&
              offsetof(SeatTimerRecord, nCollectWait) == 12 && offsetof(SeatTimerRecord, nUsedSeconds) == 16 &&
              offsetof(SeatTimerRecord, nHandCount) == 20 && offsetof(SeatTimerRecord, nPlayedForCount) == 24 &&
              offsetof(SeatTimerRecord, nResultValue) == 36 && offsetof(SeatTimerRecord, nGameScore) == 40);
static_assert(sizeof(TableStatusHeader) == TABLE_STATUS_SIZE);
static_assert(offsetof(TableStatusHeader, nRoundCount) == 32 && offsetof(TableStatusHeader, nBaseSilver) == 36 &&
              offsetof(TableStatusHeader, nBaseScore) == 40 && offsetof(TableStatusHeader, nBanker) == 52 &&
              offsetof(TableStatusHeader, nCurrentChair) == 56 && offsetof(TableStatusHeader, nStatus) == 60 &&
              offsetof(TableStatusHeader, nWaitSeconds) == 64 && offsetof(TableStatusHeader, nHandWords) == 76 &&
              offsetof(TableStatusHeader, nHand) == 80 && offsetof(TableStatusHeader, nFlippedCard) == 112 &&
              offsetof(TableStatusHeader, nFlippedPos) == 116 && offsetof(TableStatusHeader, nAttacker) == 120 &&
              offsetof(TableStatusHeader, nDefender) == 124 && offsetof(TableStatusHeader, nHelper) == 128 &&
              offsetof(TableStatusHeader, nFirstDealChair) == 132 && offsetof(TableStatusHeader, nSpentSeconds) == 136);
static_assert(sizeof(VeskTableBody) == TABLE_STATE_BODY_SIZE);
static_assert(sizeof(VeskTableState) == TABLE_STATE_SIZE);
static_assert(offsetof(VeskTableState, body) == TABLE_STATE_BODY_OFFSET);
static_assert(offsetof(VeskTableState, body.nLastChair) == 152 && offsetof(VeskTableState, body.nDealPos) == 428 &&
              offsetof(VeskTableState, body.nLevel) == 432 && offsetof(VeskTableState, body.nChairStatus) == 436 &&
              offsetof(VeskTableState, body.cards) == 468 && offsetof(VeskTableState, body.nPlaces) == 2212 &&
              offsetof(VeskTableState, body.nReserved2228) == 2228 &&
              offsetof(VeskTableState, body.nReserved2324) == 2324 && offsetof(VeskTableState, body.nHistory) == 2332 &&
              offsetof(VeskTableState, body.nTotals) == 3292 && offsetof(VeskTableState, body.nFlippedCard) == 3324 &&
              offsetof(VeskTableState, body.nFlippedPos) == 3328 && offsetof(VeskTableState, body.nThrowIn) == 3332 &&
              offsetof(VeskTableState, body.nAttacker) == 3336 && offsetof(VeskTableState, body.nDefender) == 3340 &&
              offsetof(VeskTableState, body.nHelper) == 3344 && offsetof(VeskTableState, body.nTableCards) == 3348 &&
              offsetof(VeskTableState, body.nLastRoundKind) == 3564 &&
              offsetof(VeskTableState, body.nLastRoundCards) == 3568 &&
              offsetof(VeskTableState, body.nPlayedCards) == 3784 &&
              offsetof(VeskTableState, body.nPlayedCounts) == 4648);
static_assert(offsetof(VeskTableState, seats) == SEAT_RECORDS_OFFSET && offsetof(VeskTableState, nTail) == 4920);

// Clears a state for a new table: all zero, then the round open (last chair -1), level 1, header words 20..37 and
// the first 36 body words -1, the 24 words at 2228 -1 and every seat's throw wait 20. Card records stay zero
// until a deal fills them. Does nothing for a null state.
void ResetTableState(VeskTableState* state);

// The game's start (211040) is read from its header, the table state (211160) whole; a shorter body is refused.
constexpr BodyRule RuleOf(const TableStatusHeader*)
{
    return {sizeof(TableStatusHeader), ShortBody::Refuse, "game start"};
}
constexpr BodyRule RuleOf(const VeskTableState*) { return {sizeof(VeskTableState), ShortBody::Refuse, "table state"}; }
