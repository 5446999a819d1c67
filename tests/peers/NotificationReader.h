#pragma once
// The tests' own reader of the game server's notifications: each body is read word by word at the offsets the
// client reads, never through the server's own records, so the two check each other. A reader returns false for
// a body shorter than its notification.

#include <cstdint>
#include <vector>

#include "platform/base/Types.h"

namespace reader {

constexpr int CHAIRS = 4;
constexpr int CARDS = 54;
constexpr int HIDDEN = 54; // the placeholder of a card the receiver may not see

using Body = std::vector<BYTE>;

int32_t Word(const Body& body, size_t offset);
// Card ids from offset up to the first -1, at most n.
std::vector<int32_t> List(const Body& body, size_t offset, int n);

struct Refill {
    int nSprite = -1;
    int nFirstChair = -1;
    std::vector<int32_t> rows[CHAIRS];
    int Count() const;
};

// What every card notification says of the round.
struct Turn {
    DWORD dwId = 0;
    int nActor = -1;
    int nNext = -1;
    int nTurnSeconds = 0;
    bool bRoundOver = false;
    int nPlaces[CHAIRS] = {};
    int nAttacker = -1, nDefender = -1, nHelper = -1;
    Refill refill;
    // 221170
    int nCard = -1;
    int nActorPlace = 0;
    bool bAttackerTurn = false;
    bool bTakeOrPass = false;
    std::vector<int32_t> tableList;
    // 223100
    bool bTake = false, bGive = false, bPass = false;
    // taken cards: 223100, 19840341, 19840343; collector: 19840341, 19840343
    std::vector<int32_t> taken;
    int nCollector = -1;
    // 19840341
    std::vector<int32_t> given;
    // 19840345
    int nSwapCard = -1;
    int nRestartFlag = -1;
    int nRestartChair = -1;
    bool bHandFix = false;
};

// 221170, 223100, 19840341, 19840343, 19840345 or 19840347.
bool ReadTurn(DWORD dwId, const Body& body, Turn& out);

struct CardRecord {
    int32_t nCard, nValue, nSuit, nFace, nStatus, nOwner, nPosition, nGroup;
};

// 211160 and the head of 211040.
struct TableState {
    int nRound = 0;
    int nBaseSilver = 0, nBaseScore = 0;
    int nBanker = -1, nCurrent = -1;
    int nStatus = 0;
    int nTurnSeconds = 0;
    int nHandWords = 0;
    int32_t nHand[8] = {};
    int nFlipped = -1, nFlippedPos = -1;
    int nAttacker = -1, nDefender = -1, nHelper = -1;
    int nFirstDeal = -1;
    // 211160 only
    int nLastChair = -1;
    int nDealPos = 0;
    int32_t nSeatFlags[CHAIRS] = {};
    CardRecord cards[CARDS] = {};
    int nPlaces[CHAIRS] = {};
    int nBodyFlipped = -1;
    int nAttackerTurn = 0;
    std::vector<int32_t> tableList;
};
bool ReadGameStart(const Body& body, TableState& out);
bool ReadTableState(const Body& body, TableState& out);

struct GameResult {
    int nEndKind = 0;
    int nBaseSilver = 0, nBaseScore = 0;
    int32_t nOldScores[CHAIRS] = {}, nOldSilver[CHAIRS] = {};
    int32_t nScoreChanges[CHAIRS] = {}, nSilverChanges[CHAIRS] = {}, nFees[CHAIRS] = {};
    int32_t nPlaces[CHAIRS] = {};
    std::vector<int32_t> handsLeft[CHAIRS];
};
bool ReadGameResult(const Body& body, GameResult& out);

struct PlayerRecord {
    int32_t nUserId = 0, nChair = -1, nTableNo = -1, nSilver = 0, nScore = 0;
};
bool ReadPlayerEntered(const Body& body, PlayerRecord& out);

} // namespace reader
