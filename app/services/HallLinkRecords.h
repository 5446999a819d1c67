#pragma once
// What the client and the game hall send each other: the kinds of their copy-data messages, the notices the
// client posts to the hall window, and the fixed-layout payloads. Payloads of the hall, and the client's text
// messages, travel enciphered (CHallIpcCipher); the state report travels plain.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "app/services/PlayerRecord.h"
#include "app/services/RoomRecord.h"

static_assert(std::endian::native == std::endian::little, "wire records are laid out as the host lays out structs");

// Copy-data kinds (dwData), hall to client.
constexpr uint32_t HALL_DATA_STARTUP = 1;
constexpr uint32_t HALL_DATA_LOOKER_JOIN = 4;
constexpr uint32_t HALL_DATA_PLAYER_LEFT = 6;
constexpr uint32_t HALL_DATA_SHOW_USER = 7;
constexpr uint32_t HALL_DATA_IGNORED = 13;
constexpr uint32_t HALL_DATA_SIGN_REPLY = 14; // to the wait dialog of the communication thread
// Copy-data kinds, client to hall.
constexpr uint32_t HALL_DATA_STATE = 2;
constexpr uint32_t HALL_DATA_STATE_LOST = 5; // the connection was lost during a game
constexpr uint32_t HALL_DATA_TEXT = 11;

// Notices the client posts to the hall window.
constexpr uint32_t UM_HALL_WINDOW_READY = 0x9105;       // wParam frame window, lParam table number
constexpr uint32_t UM_HALL_MATCH_WINDOW_READY = 0x9118; // wParam frame window, lParam user id
constexpr uint32_t UM_HALL_FORWARD = 0x9107;            // wParam main window, lParam body word 0
constexpr uint32_t UM_HALL_SHOW_USER = 0x9108;          // wParam main window, lParam user id
constexpr uint32_t UM_HALL_SIGN_REQUEST = 0x910C;       // wParam wait dialog, lParam the request's token

constexpr int MATCH_RECORD_SIZE = 1480;
// Where the match record keeps the sign-up fee (its currency, 1 silver or 2 tokens, and its amount).
constexpr int MATCH_FEE_CURRENCY_OFFSET = 64;
constexpr int MATCH_FEE_AMOUNT_OFFSET = 68;
constexpr int MATCH_NAME_OFFSET = 72;
constexpr int MATCH_TEXT2_OFFSET = 200;
constexpr int MATCH_FEE_SILVER = 1;
constexpr int NAME_LIST_SIZE = 360;
constexpr int NAME_LIST_MAX = 60;

// The hall tells the client that a player of its table left.
struct HallPlayerLeft {
    uint32_t dwHallWindow;
    int32_t nUserId;
    int32_t nTableNo;
    int32_t nChairNo;
};
static_assert(sizeof(HallPlayerLeft) == 16);

// State 0: the client could not connect or failed the version check; otherwise the frame's window handle.
struct HallStateReport {
    uint32_t dwState;
    int32_t nUserId;
    int32_t nTableNo;
    int32_t nChairNo;
    int32_t nNewerMajor;
    int32_t nLookOn;
    int32_t bLostDuringGame;
    int32_t nGameId;
    int32_t nNewerMinor;
    int32_t nReserved[38];
};
static_assert(sizeof(HallStateReport) == 188);
static_assert(offsetof(HallStateReport, nNewerMajor) == 16 && offsetof(HallStateReport, nGameId) == 28 &&
              offsetof(HallStateReport, nNewerMinor) == 32);

constexpr int HALL_TEXT_SIZE = 256; // 255 bytes and the NUL
constexpr uint32_t HALL_TEXT_OPEN_URL = 1;

struct HallTextMessage {
    uint32_t dwMainWindow;
    int32_t nUserId;
    int32_t nGameId;
    int32_t nField2;
    uint32_t dwKind;
    char szText[HALL_TEXT_SIZE];
    uint8_t reserved[544 - 20 - HALL_TEXT_SIZE];
};
static_assert(sizeof(HallTextMessage) == 544);
static_assert(offsetof(HallTextMessage, szText) == 20);

constexpr int HALL_SIGN_TEXT_SIZE = 256;

// The hall's answer to a sign request; dwToken echoes the request's lParam.
struct HallSignReply {
    int32_t nUserId;
    int32_t nReserved4;
    char szSign[HALL_SIGN_TEXT_SIZE];
    int32_t nReserved264;
    uint32_t dwToken;
};
static_assert(sizeof(HallSignReply) == 272);
static_assert(offsetof(HallSignReply, szSign) == 8 && offsetof(HallSignReply, dwToken) == 268);
