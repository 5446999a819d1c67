#pragma once
// The bodies of the card layer every card game of the platform shares: the card-game data (229510 from the client,
// 229500 from the server) with its payloads, a card play (221080), the end of a turn (223000), the turn notices
// (221165, 221168) and a chair's cards shown (229580). The card and game tiers refuse a body shorter than what they
// read, with a line in the log.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/protocol/PlatformRecords.h"

// The largest payload of card-game data either side builds or takes.
constexpr DWORD CARD_GAME_PAYLOAD_MAX = 4096;
constexpr int PLAY_RECORD_CARDS = 64;
constexpr int CHAIR_CARDS_MAX = 64;

// 229500 and 229510: this head, then payload length bytes.
struct CardGameDataHead {
    int32_t nRoomId;
    int32_t nUserId;
    int32_t nSubCode;
    int32_t nZero;
    int32_t nPayloadLength;
};
static_assert(sizeof(CardGameDataHead) == 20 && offsetof(CardGameDataHead, nSubCode) == 8 &&
              offsetof(CardGameDataHead, nPayloadLength) == 16);
constexpr BodyRule RuleOf(const CardGameDataHead*)
{
    return {sizeof(CardGameDataHead), ShortBody::Refuse, "card-game data"};
}

// The head and its payload, which lies inside the body (the body may go on after it).
struct CardGameData {
    CardGameDataHead head;
    std::span<const BYTE> payload;
};
bool Decode(std::span<const BYTE> body, CardGameData& out);
// The head and the payload as one body; empty when the payload is larger than CARD_GAME_PAYLOAD_MAX.
std::vector<BYTE> Encode(const CardGameDataHead& head, std::span<const BYTE> payload);

// A payload that names a chair (sub-codes 19840324, 19840329 and 19840330); shorter than its word it is ignored.
struct ChairPayload {
    int32_t nChair;
};
constexpr BodyRule RuleOf(const ChairPayload*)
{
    return {sizeof(ChairPayload), ShortBody::Refuse, "card command"};
}

// 229580, and the payload of sub-code 19840337: a chair's cards shown face up (count ids, -1 for a card unknown).
struct ChairCardsHead {
    int32_t nWord0;
    int32_t nChair;
    int32_t nCount;
};
static_assert(sizeof(ChairCardsHead) == 12);
constexpr BodyRule RuleOf(const ChairCardsHead*)
{
    return {sizeof(ChairCardsHead), ShortBody::Refuse, "chair cards"};
}
struct ChairCards {
    ChairCardsHead head;
    int32_t nCards[CHAIR_CARDS_MAX]; // -1 after the count
};
// Refuses a body shorter than its head, or whose count is negative, above CHAIR_CARDS_MAX or beyond the body.
bool Decode(std::span<const BYTE> body, ChairCards& out);

// 229550: a looker asks to see the watched player's cards (the identity's user is the looker). The card tier reads
// it whole.
struct LookOnRequestBody : IdentityBody {};
static_assert(sizeof(LookOnRequestBody) == 32);
constexpr BodyRule RuleOf(const LookOnRequestBody*)
{
    return {sizeof(LookOnRequestBody), ShortBody::Refuse, "look-on request"};
}

// 229560, relayed as 229570: the player's answer (a the looker, b 1 allowed). The card tier reads it whole.
struct LookOnAnswerBody : AnswerBody {};
static_assert(sizeof(LookOnAnswerBody) == 40);
constexpr BodyRule RuleOf(const LookOnAnswerBody*)
{
    return {sizeof(LookOnAnswerBody), ShortBody::Refuse, "look-on answer"};
}

// 223100 as the card layer reads it: who passed, who plays next, whether the round is over, the next turn's
// seconds.
struct CardTurnStateBody {
    int32_t nReserved0[2];
    int32_t nChair;
    int32_t nReserved12;
    int32_t nNextChair;
    int32_t bRoundOver;
    int32_t nReserved24[2];
    int32_t nSeconds;
};
static_assert(sizeof(CardTurnStateBody) == 36 && offsetof(CardTurnStateBody, nNextChair) == 16 &&
              offsetof(CardTurnStateBody, nSeconds) == 32);
constexpr BodyRule RuleOf(const CardTurnStateBody*)
{
    return {sizeof(CardTurnStateBody), ShortBody::Refuse, "turn state"};
}

// 221080, and the card layer's 221170: a card play, a 64-byte head whose word 15 counts the card ids that follow.
struct PlayRecord {
    int32_t nWord0;
    int32_t nWord1;
    int32_t nWord2;
    int32_t nChair;     // 3
    int32_t nNextChair; // 4: written by NextActor
    int32_t nNewTurn;   // 5: written by NextActor
    int32_t nWord6[6];
    uint32_t nKinds; // 12: the combination kinds the play may form
    int32_t nWord13[2];
    int32_t nCardCount;                // 15
    int32_t nCards[PLAY_RECORD_CARDS]; // 16..: -1 after the last
};
constexpr size_t PLAY_RECORD_HEAD_SIZE = offsetof(PlayRecord, nCards);
static_assert(sizeof(PlayRecord) == 80 * 4);
static_assert(offsetof(PlayRecord, nChair) == 12 && offsetof(PlayRecord, nKinds) == 48 &&
              offsetof(PlayRecord, nCardCount) == 60 && PLAY_RECORD_HEAD_SIZE == 64);
constexpr BodyRule RuleOf(const PlayRecord*)
{
    return {PLAY_RECORD_HEAD_SIZE, ShortBody::Refuse, "card play"};
}
// The head and its count of ids (the body's length); empty when the count is not 0 to PLAY_RECORD_CARDS.
std::vector<BYTE> Encode(const PlayRecord& record);
// A play exactly as long as its head and its count say; the ids after the count are -1.
bool DecodeExact(std::span<const BYTE> body, PlayRecord& out);
// 221170 as the card layer reads it: the same record, its count 0 to 64 and inside the body, refused otherwise.
bool Decode(std::span<const BYTE> body, PlayRecord& out);

// 223000: the end of an attack, or taking; chair and table number in the other order than the identity's.
struct EndTurnBody {
    int32_t nUserId;
    int32_t nRoomId;
    int32_t nChair;
    int32_t nTableNo;
    int32_t nLastCardChair;
    int32_t nReserved20[9];
};
static_assert(sizeof(EndTurnBody) == 56 && offsetof(EndTurnBody, nLastCardChair) == 16);
constexpr BodyRule RuleOf(const EndTurnBody*)
{
    return {sizeof(EndTurnBody), ShortBody::Refuse, "end of turn"};
}

// 221165: the turn moved on (word 1 the chair that had it). 221168, the turn begun again, is read for its id.
struct TurnNoticeBody {
    int32_t nReserved0;
    int32_t nChair;
};
static_assert(sizeof(TurnNoticeBody) == 8);
constexpr BodyRule RuleOf(const TurnNoticeBody*)
{
    return {sizeof(TurnNoticeBody), ShortBody::Refuse, "turn notice"};
}
