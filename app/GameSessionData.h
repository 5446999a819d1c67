#pragma once
// The session: what the hall's command line and start-up data say, and what notifications change later. Records
// that arrive from the hall or the server keep their wire layout.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/services/HallLinkRecords.h"
#include "app/services/PlayerRecord.h"
#include "app/services/RoomRecord.h"
#include "game/rules/RoundHistoryRecord.h"
#include "net/protocol/MatchRecords.h"

constexpr int SESSION_CHAIRS = 8;
constexpr int SESSION_LOOKERS = 64;
constexpr int SESSION_HOST_SIZE = 32;       // 31 bytes and the NUL
constexpr int SESSION_GAME_NAME_SIZE = 128; // 127 bytes and the NUL
constexpr int DEFAULT_SERVER_PORT = 21468;
constexpr int COMMAND_LINE_MIN_FIELDS = 9;
constexpr int COMMAND_LINE_MAX_SPLIT = 30;
constexpr int COMMAND_LINE_FIELDS = 15;
constexpr int RELAUNCH_LINE_MAX = 255;
constexpr int LAST_RESULT_SIZE = 432;
constexpr int MATCH_PLAYERS = 8;
constexpr int RANKING_HEAD_SIZE = sizeof(MatchRankingHeader);
constexpr int RANKING_ENTRY_SIZE = sizeof(MatchRankingEntry);
constexpr int RANKING_ENTRIES = RANKING_ENTRIES_MAX;
constexpr int PLAYER_STATUS_LEFT_OUT = 12;

// The fields of the hall's command line, as the session keeps them.
struct HallCommandLine {
    int32_t nGameId;
    char szServerHost[SESSION_HOST_SIZE];
    int32_t nField2;
    uint32_t dwHallWindow;
    int32_t nField4;
    int32_t nUserId;
    int32_t nTableNo;
    int32_t nChairNo;
    int32_t nLookOn;
    int32_t nField9; // 1 when started by a relaunch or a restart
    char szGameName[SESSION_GAME_NAME_SIZE];
    int32_t nServerPort;
};

// Word n of a tournament player (0 for a word outside the record).
inline int32_t MatchWord(const MatchPlayerRecord& record, int nWord)
{
    if (nWord < 0 || nWord >= static_cast<int>(sizeof(record) / 4)) return 0;
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&record) + nWord * 4, 4);
    return v;
}
inline void SetMatchWord(MatchPlayerRecord& record, int nWord, int32_t nValue)
{
    if (nWord < 0 || nWord >= static_cast<int>(sizeof(record) / 4)) return;
    std::memcpy(reinterpret_cast<uint8_t*>(&record) + nWord * 4, &nValue, 4);
}

struct MatchRanking {
    uint8_t head[RANKING_HEAD_SIZE];
    uint8_t entries[RANKING_ENTRIES][RANKING_ENTRY_SIZE];
};

struct GameSessionData {
    HallCommandLine cmd;
    // Room space for the tournament form; its first 444 bytes are the RoomRecord.
    MatchRoomRecord room;
    TableRecord table;
    uint8_t matchRecord[MATCH_RECORD_SIZE];
    uint8_t lastResult[LAST_RESULT_SIZE];
    PlayerRecord chairs[SESSION_CHAIRS];
    PlayerRecord lookers[SESSION_LOOKERS];
    MatchStartRecord matchStart;
    int32_t nMatchExtra;
    MatchPlayerRecord matchPlayers[MATCH_PLAYERS];
    int32_t nMatchPlayerCount;
    int32_t matchStatus[MATCH_STATUS_WORDS]; // word 2: the tournament state
    MatchRanking ranking;
    RoundHistoryRecord roundHistory;
    char szLastServerNotice[256];
    // From the player's tournament result, for the match list.
    int32_t nMatchResultValue;
    int32_t nMatchResultRank;
};
