#pragma once
// The records of tournament rooms. A tournament room is entered with the entry request (201220) rather than the
// login; everything else about a tournament travels in notifications. Read padded to their size by the platform
// tier; the server takes a request only whole.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/protocol/PlatformRecords.h"

constexpr int32_t MATCH_STATE_SIGNING_UP = 100;
constexpr int32_t MATCH_STATE_RUNNING = 500;
constexpr int32_t MATCH_STATE_ENDED = 600;
constexpr int MATCH_TEXT_BYTES = 64;
constexpr int MATCH_STATUS_WORDS = 17;
constexpr int MATCH_SEAT_RECORD_BYTES = 260; // the entry reply carries the player's record only this far
constexpr int MATCH_TABLE_PLAYERS = 8;
constexpr int RANKING_ENTRIES_MAX = 100;

// 201220: the entry record.
struct MatchEntryRecord {
    int32_t nUserId;
    int32_t nUserFlags;
    int32_t nGameId;
    int32_t nMatchStartWord;
    int32_t nRoomId;
    int32_t nTableNo;
    int32_t nChair;
    char machineId[MACHINE_ID_BYTES];
    int32_t nLookOn;
    int32_t nRoomWord128;
    int32_t nRoomWord130;
    int32_t nReserved72[26];
};
static_assert(sizeof(MatchEntryRecord) == 176 && offsetof(MatchEntryRecord, machineId) == 28 &&
              offsetof(MatchEntryRecord, nLookOn) == 60 && offsetof(MatchEntryRecord, nRoomWord130) == 68);
constexpr BodyRule RuleOf(const MatchEntryRecord*)
{
    return {sizeof(MatchEntryRecord), ShortBody::Refuse, "match entry"};
}

// 201231 (sign up) and 201232 (withdraw).
struct MatchSignBody {
    int32_t nUserId;
    int32_t nGameId;
    int32_t nRoomId;
    int32_t nReserved12[11];
};
static_assert(sizeof(MatchSignBody) == 56);
constexpr BodyRule RuleOf(const MatchSignBody*)
{
    return {sizeof(MatchSignBody), ShortBody::Refuse, "match sign"};
}

// 201221: the tournament's begin has been shown.
struct MatchReadyBody {
    int32_t nUserId;
    int32_t nMatchStartWord;
    int32_t nRoomId;
    int32_t nRoomWord130;
    int32_t nReserved16[4];
};
static_assert(sizeof(MatchReadyBody) == 32);
constexpr BodyRule RuleOf(const MatchReadyBody*)
{
    return {sizeof(MatchReadyBody), ShortBody::Refuse, "match ready"};
}

// 201230: the user whose standing is asked for.
struct MatchDetailQuery {
    int32_t nRoomId;
    int32_t nUserId;
    int32_t nTargetUserId;
    int32_t nReserved12[5];
};
static_assert(sizeof(MatchDetailQuery) == 32);
constexpr BodyRule RuleOf(const MatchDetailQuery*)
{
    return {sizeof(MatchDetailQuery), ShortBody::Refuse, "match detail query"};
}

// One player of a tournament: its career standing (level and rank points) and its standing in this tournament.
// Its words are also read by number (word 24 the level, 46 on this tournament's).
struct MatchPlayerRecord {
    int32_t nUserId;
    int32_t nUserFlags;
    int32_t nCarried1;
    int32_t nCarried2;
    int32_t nCharacterId;
    char szName[PLAYER_NAME_BYTES];
    char szTag[PLAYER_TAG_BYTES];
    int32_t nReserved68[7];
    int32_t nLevel;
    int32_t nRankPoints;
    int32_t nReserved104;
    int32_t nWins; // career
    int32_t nLosses;
    int32_t nDraws;
    int32_t nReserved120[16];
    int32_t nMatchRank;
    int32_t nMatchPoints;
    int32_t nMatchChips;
    int32_t nMatchWins;
    int32_t nMatchLosses;
    int32_t nMatchDraws;
    int32_t nMatchGames;
    int32_t nDisconnects;
    int32_t nTimeValue;
    int32_t nReserved220[11];
    int32_t nNextLevelPoints;
    int32_t nReserved268[5];
};
static_assert(sizeof(MatchPlayerRecord) == 288 && offsetof(MatchPlayerRecord, szName) == 20 &&
              offsetof(MatchPlayerRecord, szTag) == 52 && offsetof(MatchPlayerRecord, nLevel) == 96 &&
              offsetof(MatchPlayerRecord, nRankPoints) == 100 && offsetof(MatchPlayerRecord, nWins) == 108 &&
              offsetof(MatchPlayerRecord, nMatchRank) == 184 && offsetof(MatchPlayerRecord, nMatchPoints) == 188 &&
              offsetof(MatchPlayerRecord, nMatchChips) == 192 && offsetof(MatchPlayerRecord, nMatchWins) == 196 &&
              offsetof(MatchPlayerRecord, nMatchGames) == 208 && offsetof(MatchPlayerRecord, nNextLevelPoints) == 264);
constexpr BodyRule RuleOf(const MatchPlayerRecord*)
{
    return {sizeof(MatchPlayerRecord), ShortBody::Pad, "match player"};
}

// 210500: the player's record as far as it goes, then the tournament's status words.
struct MatchSeatReply {
    uint8_t record[MATCH_SEAT_RECORD_BYTES];
    int32_t nRoomId;
    int32_t nMatchId;
    int32_t nState;
    int32_t nField;
    int32_t nRound;
    int32_t nReserved20[3];
    int32_t nSecondsToStart;
    int32_t nNextLevelPoints; // word 74 of the reply
    int32_t nReserved40;
    int32_t nSignUpCount;
    int32_t nReserved48[5];
};
static_assert(sizeof(MatchSeatReply) == MATCH_SEAT_RECORD_BYTES + 4 * MATCH_STATUS_WORDS);
static_assert(offsetof(MatchSeatReply, nRoomId) == 260 && offsetof(MatchSeatReply, nState) == 268 &&
              offsetof(MatchSeatReply, nSecondsToStart) == 292 && offsetof(MatchSeatReply, nNextLevelPoints) == 296 &&
              offsetof(MatchSeatReply, nSignUpCount) == 304);
constexpr BodyRule RuleOf(const MatchSeatReply*)
{
    return {sizeof(MatchSeatReply), ShortBody::Pad, "match seat"};
}

// 211150: the table a round seats the player at; its players follow in chair order.
struct MatchStartRecord {
    int32_t nRoomId;
    int32_t nExtra; // the tournament's start word, which later requests carry
    int32_t nTableNo;
    int32_t nPlayerCount;
    int32_t nReserved16[52];
    int32_t nRound;
    int32_t nReserved228[4];
};
static_assert(sizeof(MatchStartRecord) == 244 && offsetof(MatchStartRecord, nRound) == 224);
constexpr BodyRule RuleOf(const MatchStartRecord*)
{
    return {sizeof(MatchStartRecord), ShortBody::Refuse, "match start"};
}
// The start record and as many players as it counts, the body holds whole and a table seats.
struct MatchStartMessage {
    MatchStartRecord start;
    std::vector<MatchPlayerRecord> players;
};
bool Decode(std::span<const BYTE> body, MatchStartMessage& out);

// 211170: the ranking's head, then one entry per player of the field.
struct MatchRankingHeader {
    int32_t nRoomId;
    int32_t nEntryCount;
    int32_t nPromotedCount; // the first this many go on to the next round
    int32_t nRemaining;     // players still in the tournament
    int32_t nBoardValue;    // what the table's boards show beside the score
    int32_t nPromotionFlag;
};
static_assert(sizeof(MatchRankingHeader) == 24);
constexpr BodyRule RuleOf(const MatchRankingHeader*)
{
    return {sizeof(MatchRankingHeader), ShortBody::Pad, "ranking"};
}

struct MatchRankingEntry {
    uint32_t nUserId;
    int32_t nValue; // the tournament points, the list's third column
    int32_t nChips;
    int32_t nRank;
    int32_t nState; // -4, -2 and -1: the rank alone is shown
    int32_t nOut;
    int32_t nUnused18[2];
    char szName[PLAYER_NAME_BYTES];
};
static_assert(sizeof(MatchRankingEntry) == 64 && offsetof(MatchRankingEntry, nRank) == 12 &&
              offsetof(MatchRankingEntry, szName) == 32);
constexpr BodyRule RuleOf(const MatchRankingEntry*)
{
    return {sizeof(MatchRankingEntry), ShortBody::Refuse, "ranking entry"};
}
// The head padded, and as many entries as it counts, the body holds whole and the ranking keeps.
struct MatchRankingMessage {
    MatchRankingHeader head;
    std::vector<MatchRankingEntry> entries;
};
bool Decode(std::span<const BYTE> body, MatchRankingMessage& out);

// 211191: the player's tournament result.
struct MatchResultRecord {
    int32_t nRoomId;
    int32_t nMatchId;
    int32_t nField;
    int32_t nUserId;
    int32_t nMatchValue; // kept for the match list
    int32_t nRank;
    int32_t nRankPointsGained;
    int32_t nTickets;
    int32_t nSilver;
    int32_t nAwardId; // above 0: an award was won
    int32_t nReserved40;
    char szAwardText[136];
    int32_t nLevel;
    int32_t nRankPoints; // after the tournament
    int32_t nNextLevelPoints;
    int32_t nReserved192[8];
};
static_assert(sizeof(MatchResultRecord) == 224 && offsetof(MatchResultRecord, nUserId) == 12 &&
              offsetof(MatchResultRecord, nRank) == 20 && offsetof(MatchResultRecord, nSilver) == 32 &&
              offsetof(MatchResultRecord, nAwardId) == 36 && offsetof(MatchResultRecord, szAwardText) == 44 &&
              offsetof(MatchResultRecord, nLevel) == 180 && offsetof(MatchResultRecord, nRankPoints) == 184 &&
              offsetof(MatchResultRecord, nNextLevelPoints) == 188);
constexpr BodyRule RuleOf(const MatchResultRecord*)
{
    return {sizeof(MatchResultRecord), ShortBody::Pad, "match result"};
}

// 211190 (the tournament is over), 211199 (it begins), 211210 (the out places are full) and 211242 (signed up so
// far): the room, the tournament and one value.
struct MatchStatusBody {
    int32_t nRoomId;
    int32_t nMatchId;
    int32_t nValue; // 211190: the rounds played; 211199: the field; 211210: the places that go on; 211242: sign-ups
    int32_t nReserved12[7];
};
static_assert(sizeof(MatchStatusBody) == 40 && offsetof(MatchStatusBody, nValue) == 8);
constexpr BodyRule RuleOf(const MatchStatusBody*)
{
    return {sizeof(MatchStatusBody), ShortBody::Pad, "match status"};
}

// 211203 to 211206: the outcome of a sign-up or a withdrawal; a failure's text at byte 16.
struct MatchSignOutcome {
    int32_t nRoomId;
    int32_t nMatchId;
    int32_t nUserId;
    int32_t nReserved12;
    char szText[MATCH_TEXT_BYTES];
};
static_assert(sizeof(MatchSignOutcome) == 80 && offsetof(MatchSignOutcome, szText) == 16);
constexpr BodyRule RuleOf(const MatchSignOutcome*)
{
    return {offsetof(MatchSignOutcome, szText), ShortBody::Pad, "match sign outcome"};
}

// 211220: tables of the round still playing, the places that go on, and a picture name or a line of text.
struct MatchPromotionBody {
    int32_t nRoomId;
    int32_t nMatchId;
    int32_t nRound;
    int32_t nReserved12;
    int32_t bPicture;
    int32_t nTablesPlaying;
    int32_t nPromoted;
    char szText[MATCH_TEXT_BYTES];
};
static_assert(sizeof(MatchPromotionBody) == 92 && offsetof(MatchPromotionBody, bPicture) == 16 &&
              offsetof(MatchPromotionBody, nTablesPlaying) == 20 && offsetof(MatchPromotionBody, szText) == 28);
constexpr BodyRule RuleOf(const MatchPromotionBody*)
{
    return {offsetof(MatchPromotionBody, szText), ShortBody::Pad, "match promotion"};
}

// 211241: a tournament player's standing, for the detail board; also made from a MatchPlayerRecord (its words in
// brackets).
struct MatchPlayerDetail {
    int32_t nUserId;
    int32_t nWords1[3]; // [1..3]
    int32_t nCharacterId;
    char szName[PLAYER_NAME_BYTES];
    char szTag[PLAYER_TAG_BYTES];
    int32_t nLevel;           // [24]
    int32_t nRankPoints;      // [25]
    int32_t nNextLevelPoints; // [66]
    int32_t nWins;            // [27]
    int32_t nLosses;
    int32_t nDraws;
    int32_t nWords30[2]; // [30, 31]
    int32_t nZero;
    int32_t nWords46[8]; // [46..53]; 3, 4, 5: this tournament's wins, losses, draws
    uint8_t reserved[24];
};
static_assert(sizeof(MatchPlayerDetail) == 160);
static_assert(offsetof(MatchPlayerDetail, nCharacterId) == 16 && offsetof(MatchPlayerDetail, szName) == 20 &&
              offsetof(MatchPlayerDetail, nLevel) == 68 && offsetof(MatchPlayerDetail, nWins) == 80 &&
              offsetof(MatchPlayerDetail, nWords46) == 104 && offsetof(MatchPlayerDetail, reserved) == 136);
constexpr BodyRule RuleOf(const MatchPlayerDetail*)
{
    return {sizeof(MatchPlayerDetail), ShortBody::Pad, "match player detail"};
}
