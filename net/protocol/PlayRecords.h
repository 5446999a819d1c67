/*
 * Lays out six fixed-size records as structs of 32-bit words, pins their sizes and key offsets at
 * compile time, and gives each a RuleOf overload that tells how a short body is treated. The two
 * notifications open with the acting player, the four bodies with an IdentityBlock. Field order
 * and width are the wire format itself, so an added, removed or resized field moves everything
 * after it.
 */
#pragma once
// The records of this game's play that travel between the table and its clients: the card laid (221170), the turn
// state (223100), and the bodies of giving cards, giving up, swapping the bottom card and passing, which the client
// sends with defaults and the server sends back filled in (19840340..19840347). Little-endian 32-bit words at fixed
// offsets. The game tier refuses a body shorter than its record, with a line in the log.

#include <cstddef>
#include <cstdint>

#include "net/protocol/PlatformRecords.h"

// These lengths size the arrays inside the records, so changing one shifts later fields and trips
// the assertions below. WIRE_CARDS makes a 216-byte list; a refill table is 4 * 8 words, 128
// bytes.
constexpr int WIRE_CHAIRS = 4;
constexpr int WIRE_CARDS = 54;
constexpr int WIRE_REFILL_ROW = 8;
constexpr int WIRE_HAND_FIX = 12;

// The large arrays come last: nTableList starts at 120 and runs 54 words to 336, where nRefill
// takes the remaining 128 bytes to 464.
struct NotifyCardToTable {
    int32_t nActor;
    int32_t nCard;
    int32_t nNextChair;
    int32_t bRoundOver;
    int32_t nActorPlace;
    int32_t nPlaces[WIRE_CHAIRS];
    int32_t nTurnSeconds;
    int32_t bAttackerTurn;
    int32_t nRefillSprite;
    int32_t nRefillChair;
    int32_t nAttacker;
    int32_t nDefender;
    int32_t nHelper;
    int32_t bTakeOrPass;
    int32_t bHandFix;
    int32_t nHandFix[WIRE_HAND_FIX];
    int32_t nTableList[WIRE_CARDS];
    int32_t nRefill[WIRE_CHAIRS][WIRE_REFILL_ROW];
};

struct NotifyTurnState {
    int32_t nActor;
    int32_t nNextChair;
    int32_t bRoundOver;
    // Reserved fields carry their byte offset in the name, here 12. They hold their place so that
    // nTurnSeconds lands on 20.
    int32_t nReserved12[2];
    int32_t nTurnSeconds;
    int32_t bTake;
    int32_t nRefillSprite;
    int32_t nRefillChair;
    int32_t nAttacker;
    int32_t nDefender;
    int32_t nHelper;
    int32_t bHandFix;
    int32_t nHandFix[WIRE_HAND_FIX];
    int32_t nReserved100;
    int32_t nPlaces[WIRE_CHAIRS];
    int32_t bGive;
    int32_t bPass;
    int32_t nTaken[WIRE_CARDS];
    int32_t nRefill[WIRE_CHAIRS][WIRE_REFILL_ROW];
};

// IdentityBlock takes the first 16 bytes, which puts nActorPlace at 24. The card list spans 54
// words, from 420 to 636, whatever nCount holds, because the record has one fixed length.
struct PlayCardsBody {
    IdentityBlock id;
    int32_t nTurnSeconds;
    int32_t nNextChair;
    int32_t nActorPlace;
    int32_t nPlaces[WIRE_CHAIRS];
    int32_t nRefillSprite;
    int32_t nRefillChair;
    int32_t nAttacker;
    int32_t nDefender;
    int32_t nHelper;
    int32_t nCollector;
    int32_t bRoundOver;
    int32_t nTaken[WIRE_CARDS];
    int32_t nRefill[WIRE_CHAIRS][WIRE_REFILL_ROW];
    int32_t nCount;
    int32_t nCards[WIRE_CARDS];
    int32_t nReserved636[4];
};

// Follows PlayCardsBody up to nHelper at 60, with nReserved24 where nActorPlace stands there. From
// 64 on they differ: bHandFix here, nCollector there.
struct GiveUpBody {
    IdentityBlock id;
    int32_t nTurnSeconds;
    int32_t nNextChair;
    int32_t nReserved24;
    int32_t nPlaces[WIRE_CHAIRS];
    int32_t nRefillSprite;
    int32_t nRefillChair;
    int32_t nAttacker;
    int32_t nDefender;
    int32_t nHelper;
    int32_t bHandFix;
    int32_t nHandFix[WIRE_HAND_FIX];
    int32_t nCollector;
    int32_t bRoundOver;
    int32_t nTaken[WIRE_CARDS];
    int32_t nRefill[WIRE_CHAIRS][WIRE_REFILL_ROW];
    int32_t nReserved468[4];
};

struct SwapBottomBody {
    IdentityBlock id;
    int32_t nCard;
    int32_t bClockStopped; // request: the clock was hidden; notification: 0 restarts the turn below
    int32_t nNextChair;
    int32_t nSeconds;
    int32_t nReserved32[4];
};

// No word lies between nNextChair and nPlaces, so nPlaces to nHandFix sit 4 bytes earlier than in
// GiveUpBody: bHandFix is at 60, not 64.
struct PassCardsBody {
    IdentityBlock id;
    int32_t nTurnSeconds;
    int32_t nNextChair;
    int32_t nPlaces[WIRE_CHAIRS];
    int32_t nRefillSprite;
    int32_t nRefillChair;
    int32_t nAttacker;
    int32_t nDefender;
    int32_t nHelper;
    int32_t bHandFix;
    int32_t nHandFix[WIRE_HAND_FIX];
    int32_t nRefill[WIRE_CHAIRS][WIRE_REFILL_ROW];
    int32_t nReserved240[4];
};

// The build fails when a size or a listed offset moves. Swapping neighbours that are not listed,
// such as nDefender and nHelper, still compiles, so their order has to be kept by hand.
static_assert(sizeof(NotifyCardToTable) == 464 && offsetof(NotifyCardToTable, nTurnSeconds) == 36 &&
              offsetof(NotifyCardToTable, nRefillSprite) == 44 && offsetof(NotifyCardToTable, nAttacker) == 52 &&
              offsetof(NotifyCardToTable, bTakeOrPass) == 64 && offsetof(NotifyCardToTable, nHandFix) == 72 &&
              offsetof(NotifyCardToTable, nTableList) == 120 && offsetof(NotifyCardToTable, nRefill) == 336);
static_assert(sizeof(NotifyTurnState) == 472 && offsetof(NotifyTurnState, nTurnSeconds) == 20 &&
              offsetof(NotifyTurnState, bTake) == 24 && offsetof(NotifyTurnState, nAttacker) == 36 &&
              offsetof(NotifyTurnState, nHandFix) == 52 && offsetof(NotifyTurnState, nPlaces) == 104 &&
              offsetof(NotifyTurnState, bGive) == 120 && offsetof(NotifyTurnState, nTaken) == 128 &&
              offsetof(NotifyTurnState, nRefill) == 344);
static_assert(sizeof(PlayCardsBody) == 652 && offsetof(PlayCardsBody, nActorPlace) == 24 &&
              offsetof(PlayCardsBody, nRefillSprite) == 44 && offsetof(PlayCardsBody, nCollector) == 64 &&
              offsetof(PlayCardsBody, nTaken) == 72 && offsetof(PlayCardsBody, nRefill) == 288 &&
              offsetof(PlayCardsBody, nCount) == 416 && offsetof(PlayCardsBody, nCards) == 420);
static_assert(sizeof(GiveUpBody) == 484 && offsetof(GiveUpBody, nPlaces) == 28 &&
              offsetof(GiveUpBody, bHandFix) == 64 && offsetof(GiveUpBody, nCollector) == 116 &&
              offsetof(GiveUpBody, nTaken) == 124 && offsetof(GiveUpBody, nRefill) == 340);
static_assert(sizeof(SwapBottomBody) == 48 && offsetof(SwapBottomBody, nSeconds) == 28);
static_assert(sizeof(PassCardsBody) == 256 && offsetof(PassCardsBody, nRefillSprite) == 40 &&
              offsetof(PassCardsBody, nAttacker) == 48 && offsetof(PassCardsBody, bHandFix) == 60 &&
              offsetof(PassCardsBody, nRefill) == 112);

// The pointer is unnamed and never read; its type alone picks the overload.
constexpr BodyRule RuleOf(const NotifyCardToTable*)
{
    return {sizeof(NotifyCardToTable), ShortBody::Refuse, "card laid"};
}
constexpr BodyRule RuleOf(const NotifyTurnState*)
{
    return {sizeof(NotifyTurnState), ShortBody::Refuse, "turn state"};
}
constexpr BodyRule RuleOf(const PlayCardsBody*)
{
    return {sizeof(PlayCardsBody), ShortBody::Refuse, "cards given"};
}
constexpr BodyRule RuleOf(const GiveUpBody*)
{
    return {sizeof(GiveUpBody), ShortBody::Refuse, "give-up"};
}
constexpr BodyRule RuleOf(const SwapBottomBody*)
{
    return {sizeof(SwapBottomBody), ShortBody::Refuse, "bottom swap"};
}
constexpr BodyRule RuleOf(const PassCardsBody*)
{
    return {sizeof(PassCardsBody), ShortBody::Refuse, "pass"};
}
