#pragma once
// The ids, reply codes and body records of tournament rooms. A tournament room is entered with the entry request
// rather than the login; everything else about a match travels in notifications. Records are little-endian
// 32-bit words at fixed offsets, sent whole.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "peers/server/GameWireRecords.h"

constexpr DWORD REQ_ENTER_GAME = 201220;
constexpr DWORD REQ_MATCH_READY = REQ_PLATFORM_201221;         // the match-begin animation is over
constexpr DWORD REQ_MATCH_PLAYER_DETAIL = REQ_PLATFORM_201230; // a player's standing in the match
constexpr DWORD REQ_MATCH_SIGN_UP = REQ_PLATFORM_201231;
constexpr DWORD REQ_MATCH_WITHDRAW = REQ_PLATFORM_201232;

// Replies of the entry request.
constexpr DWORD RPL_MATCH_SEAT = 210500;          // signed up: the player's record and the match's status
constexpr DWORD RPL_MATCH_NO_SIGN_UP = 210521;    // may sign up
constexpr DWORD RPL_MATCH_TEXT_AND_QUIT = 210530; // the body is a text; the client leaves
constexpr DWORD RPL_MATCH_WASHOUT = 210531;       // out of the running match
constexpr DWORD RPL_MATCH_STARTED = 210533;       // began without the player
constexpr DWORD RPL_MATCH_END = 210534;           // over
constexpr DWORD RPL_MATCH_SELF_CANCEL = 210537;   // withdrawn; may sign up again
constexpr DWORD RPL_MATCH_LATE = 210540;          // signed up but away when it began

// Notifications.
constexpr DWORD NTF_MATCH_TABLE = 211150; // a round's table: the start record and its players
constexpr DWORD NTF_MATCH_RANKING = 211170;
constexpr DWORD NTF_MATCH_ENDED = 211190;
constexpr DWORD NTF_MATCH_RESULT = 211191;
constexpr DWORD NTF_MATCH_BEGIN = 211199;
constexpr DWORD NTF_MATCH_SIGNED_UP = 211203;
constexpr DWORD NTF_MATCH_WITHDRAWN = 211204;
constexpr DWORD NTF_MATCH_SIGN_UP_FAILED = 211205;
constexpr DWORD NTF_MATCH_WITHDRAW_FAILED = 211206;
constexpr DWORD NTF_MATCH_PROMOTION = 211220;
constexpr DWORD NTF_MATCH_PLAYER_DETAIL = 211241;
constexpr DWORD NTF_MATCH_SIGN_UP_COUNT = 211242;

constexpr int32_t MATCH_STATE_SIGNING_UP = 100;
constexpr int32_t MATCH_STATE_RUNNING = 500;
constexpr int32_t MATCH_STATE_ENDED = 600;
constexpr int MATCH_TEXT_BYTES = 64;

// 201220: the entry record.
struct MatchEntryRecord {
    int32_t nUserId;
    int32_t nWord1;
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

// 201231 and 201232.
struct MatchSignBody {
    int32_t nUserId;
    int32_t nGameId;
    int32_t nRoomId;
    int32_t nReserved12[11];
};

// 201221.
struct MatchReadyBody {
    int32_t nUserId;
    int32_t nMatchStartWord;
    int32_t nRoomId;
    int32_t nRoomWord130;
    int32_t nReserved16[4];
};

// 201230: the user whose standing is asked for.
struct MatchDetailQuery {
    int32_t nRoomId;
    int32_t nUserId;
    int32_t nTargetUserId;
    int32_t nReserved12[5];
};

// One player of a match, its career standing (level and rank points) and its standing in this match.
struct MatchPlayerRecord {
    int32_t nUserId;
    int32_t nFlags;
    int32_t nCarried[2];
    int32_t nCharacterId;
    char szName[PLAYER_NAME_BYTES];
    char szTag[16];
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

constexpr int MATCH_STATUS_WORDS = 17;
constexpr int MATCH_SEAT_RECORD_BYTES = 260; // the reply carries the player's record only this far

// 210500: the player's record, then the match's status.
struct MatchSeatReply {
    uint8_t record[MATCH_SEAT_RECORD_BYTES];
    int32_t nRoomId;
    int32_t nMatchId;
    int32_t nState;
    int32_t nField;
    int32_t nRound;
    int32_t nReserved20[3];
    int32_t nSecondsToStart;
    int32_t nNextLevelPoints;
    int32_t nReserved40;
    int32_t nSignUpCount;
    int32_t nReserved48[5];
};

// 211150: the table a round seats the player at; its players follow in chair order.
struct MatchStartRecord {
    int32_t nRoomId;
    int32_t nMatchId;
    int32_t nTableNo;
    int32_t nCount;
    int32_t nReserved16[52];
    int32_t nRound;
    int32_t nReserved228[4];
};

// 211170: the head, then one entry per player of the field.
struct MatchRankingHead {
    int32_t nRoomId;
    int32_t nCount;
    int32_t nLeading; // the first this many go on to the next round
    int32_t nMatchId;
    int32_t nRound;
    int32_t bLeading;
};

struct MatchRankingEntry {
    int32_t nUserId;
    int32_t nMatchPoints;
    int32_t nMatchChips;
    int32_t nRank;
    int32_t nGames;
    char szName[PLAYER_NAME_BYTES];
    int32_t nReserved52[3];
};

// 211191: the player's result.
struct MatchResultRecord {
    int32_t nRoomId;
    int32_t nMatchId;
    int32_t nField;
    int32_t nUserId;
    int32_t nMatchPoints;
    int32_t nRank;
    int32_t nRankPointsGained;
    int32_t nTickets;
    int32_t nSilver;
    int32_t nAwardId;
    int32_t nReserved40;
    char szAward[136];
    int32_t nLevel;
    int32_t nRankPoints;
    int32_t nNextLevelPoints;
    int32_t nReserved192[8];
};

// 211190 (the match is over), 211199 (it begins) and 211242 (signed up so far).
struct MatchStatusBody {
    int32_t nRoomId;
    int32_t nMatchId;
    int32_t nValue; // 211190: the rounds played; 211199: the field; 211242: the sign-ups
    int32_t nReserved12[7];
};

// 211203 to 211206: the outcome of a sign-up or a withdrawal; a failure's text at byte 16.
struct MatchSignOutcome {
    int32_t nRoomId;
    int32_t nMatchId;
    int32_t nUserId;
    int32_t nReserved12;
    char szText[MATCH_TEXT_BYTES];
};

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

// 211241: a player's standing, for the detail board.
struct MatchPlayerDetail {
    int32_t nUserId;
    int32_t nWords1[3];
    int32_t nCharacterId;
    char szName[PLAYER_NAME_BYTES];
    char szTag[16];
    int32_t nLevel;
    int32_t nRankPoints;
    int32_t nNextLevelPoints;
    int32_t nWins;
    int32_t nLosses;
    int32_t nDraws;
    int32_t nWords30[2];
    int32_t nReserved100;
    int32_t nMatchWords[8]; // the player record's words from its match rank on
    uint8_t reserved136[24];
};

static_assert(std::endian::native == std::endian::little, "wire records are little-endian");
static_assert(sizeof(MatchEntryRecord) == 176 && offsetof(MatchEntryRecord, machineId) == 28 &&
              offsetof(MatchEntryRecord, nLookOn) == 60 && offsetof(MatchEntryRecord, nRoomWord130) == 68);
static_assert(sizeof(MatchSignBody) == 56 && sizeof(MatchReadyBody) == 32 && sizeof(MatchDetailQuery) == 32);
static_assert(sizeof(MatchPlayerRecord) == 288 && offsetof(MatchPlayerRecord, szName) == 20 &&
              offsetof(MatchPlayerRecord, nLevel) == 96 && offsetof(MatchPlayerRecord, nRankPoints) == 100 &&
              offsetof(MatchPlayerRecord, nWins) == 108 && offsetof(MatchPlayerRecord, nMatchRank) == 184 &&
              offsetof(MatchPlayerRecord, nMatchPoints) == 188 && offsetof(MatchPlayerRecord, nMatchChips) == 192 &&
              offsetof(MatchPlayerRecord, nMatchWins) == 196 && offsetof(MatchPlayerRecord, nMatchGames) == 208 &&
              offsetof(MatchPlayerRecord, nNextLevelPoints) == 264);
static_assert(sizeof(MatchSeatReply) == 328 && offsetof(MatchSeatReply, nState) == 268 &&
              offsetof(MatchSeatReply, nSecondsToStart) == 292 && offsetof(MatchSeatReply, nNextLevelPoints) == 296 &&
              offsetof(MatchSeatReply, nSignUpCount) == 304);
static_assert(sizeof(MatchStartRecord) == 244 && offsetof(MatchStartRecord, nRound) == 224);
static_assert(sizeof(MatchRankingHead) == 24 && sizeof(MatchRankingEntry) == 64 &&
              offsetof(MatchRankingEntry, nRank) == 12);
static_assert(sizeof(MatchResultRecord) == 224 && offsetof(MatchResultRecord, nUserId) == 12 &&
              offsetof(MatchResultRecord, nRank) == 20 && offsetof(MatchResultRecord, nSilver) == 32 &&
              offsetof(MatchResultRecord, szAward) == 44 && offsetof(MatchResultRecord, nLevel) == 180 &&
              offsetof(MatchResultRecord, nNextLevelPoints) == 188);
static_assert(sizeof(MatchStatusBody) == 40 && offsetof(MatchStatusBody, nValue) == 8);
static_assert(sizeof(MatchSignOutcome) == 80 && offsetof(MatchSignOutcome, szText) == 16);
static_assert(sizeof(MatchPromotionBody) == 92 && offsetof(MatchPromotionBody, bPicture) == 16 &&
              offsetof(MatchPromotionBody, nTablesPlaying) == 20 && offsetof(MatchPromotionBody, szText) == 28);
static_assert(sizeof(MatchPlayerDetail) == 160 && offsetof(MatchPlayerDetail, nLevel) == 68 &&
              offsetof(MatchPlayerDetail, nWins) == 80 && offsetof(MatchPlayerDetail, nMatchWords) == 104);
