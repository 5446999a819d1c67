#pragma once
// The message ids, result codes and body records the game server reads and writes. Every body is a record of
// little-endian 32-bit words at fixed offsets; the server copies a received body into a zeroed record only after
// checking its length, and sends records whole.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "game/rules/PlayRecords.h"
#include "platform/base/Types.h"

// Requests (client -> server).
constexpr DWORD REQ_LOGIN_GAME = 200110;
constexpr DWORD REQ_NET_STATS = 201020;
constexpr DWORD REQ_CHECK_VERSION = 201001;
constexpr DWORD REQ_QUIT_GAME = 201120;
constexpr DWORD REQ_QUIT_CHECK = 201125;
constexpr DWORD REQ_EXIT_QUERY = 201130;
constexpr DWORD REQ_PLATFORM_201140 = 201140;
constexpr DWORD REQ_PLATFORM_201161 = 201161;
constexpr DWORD REQ_CLIENT_STATUS = 201162;
constexpr DWORD REQ_PLATFORM_201165 = 201165;
constexpr DWORD REQ_PLATFORM_201180 = 201180;
constexpr DWORD REQ_CHAT = 201211;
constexpr DWORD REQ_PLATFORM_201221 = 201221;
constexpr DWORD REQ_PLATFORM_201230 = 201230;
constexpr DWORD REQ_PLATFORM_201231 = 201231;
constexpr DWORD REQ_PLATFORM_201232 = 201232;
constexpr DWORD REQ_CHANGE_TABLE = 201300;
constexpr DWORD REQ_PLATFORM_201302 = 201302;
constexpr DWORD REQ_CARD_221070 = 221070;
constexpr DWORD REQ_CARD_221080 = 221080;
constexpr DWORD REQ_CARD_223000 = 223000;
constexpr DWORD REQ_CARD_GAME_DATA = 229510;
constexpr DWORD REQ_CARD_229560 = 229560;
constexpr DWORD REQ_PLAY_CARDS = 19840340;
constexpr DWORD REQ_GIVE_UP = 19840342;
constexpr DWORD REQ_SWAP_BOTTOM = 19840344;
constexpr DWORD REQ_PASS_CARDS = 19840346;

// Ids that travel both ways: a request that the server relays as the notification of the same id.
constexpr DWORD NTF_PLAYER_STARTED = 201160;
constexpr DWORD MSG_HAIL_PLAYER = 201200;
constexpr DWORD NTF_CHAT = 201210;
constexpr DWORD NTF_CHAT_RECORD = 211200;
constexpr DWORD MSG_EXIT_REQUEST = 201212;
constexpr DWORD MSG_EXIT_ANSWER = 201213;
constexpr DWORD MSG_LOOK_ON_REQUEST = 229550;

// Notifications (server -> client).
constexpr DWORD NTF_PLAYER_LEFT = 211010;
constexpr DWORD NTF_PLAYER_ENTERED = 211011;
constexpr DWORD NTF_LOOKER_LEFT = 211020;
constexpr DWORD NTF_GAME_START = 211040;
constexpr DWORD NTF_GAME_RESULT = 211080;
constexpr DWORD NTF_TABLE_END_NO_SILVER = 211110;
constexpr DWORD NTF_TABLE_STATE = 211160;
constexpr DWORD NTF_PLAYER_OFFLINE = 211240;
constexpr DWORD NTF_SYSTEM_BOARD_TEXT = 211243;
constexpr DWORD NTF_SERVER_NOTICE = 211400;
constexpr DWORD NTF_PLAYER_PENALTY = 211510;
constexpr DWORD NTF_CHAIR_SCORE = 211600;
constexpr DWORD NTF_TABLE_CHANGED = 211700;
constexpr DWORD NTF_CARD_TO_TABLE = 221170;
constexpr DWORD NTF_TURN_STATE = 223100;
constexpr DWORD NTF_CARD_GAME_DATA = 229500;
constexpr DWORD NTF_LOOK_ON_REPLY = 229570;
constexpr DWORD NTF_CARD_HAND_SHOWN = 229580;
constexpr DWORD NTF_CARDS_PLAYED = 19840341;
constexpr DWORD NTF_GAVE_UP = 19840343;
constexpr DWORD NTF_BOTTOM_SWAPPED = 19840345;
constexpr DWORD NTF_CARDS_PASSED = 19840347;

// Reply codes.
constexpr DWORD RPL_LOGIN_210200 = 210200; // entered a table that is not playing
constexpr DWORD RPL_LOGIN_210210 = 210210; // back at a seat whose game runs
constexpr DWORD RPL_LOGIN_210220 = 210220; // looking on at a game that runs
constexpr DWORD RPL_EXIT_QUERY_OK = 210030;
constexpr DWORD RPL_SEAT_210541 = 210541; // too little silver for the room
constexpr DWORD RPL_SEAT_210542 = 210542; // too much silver for the room
constexpr DWORD RPL_CHANGE_TABLE_TOO_OFTEN = 210550;

// Result codes.
constexpr DWORD RC_SUCCESS = 10;
constexpr DWORD RC_OBJECT_NOT_FOUND = 1000;
constexpr DWORD RC_OBJECT_EXISTS = 1001;
constexpr DWORD RC_REQUEST_FAILED = 1010;
constexpr DWORD RC_INVALID_PARAM = 1011;
constexpr DWORD RC_UNSUPPORTED = 10000;
constexpr DWORD RC_LOOK_ON_NOT_READY = 210010;
constexpr DWORD RC_NO_LOOK_ON_SEAT = 210020;
constexpr DWORD RC_ENTER_FAILED_210060 = 210060;
constexpr DWORD RC_NO_PERMISSION = 60035;

// Card-game data sub-codes (229510 and 229500).
constexpr int32_t CARD_SUB_PLAYER_BACK = 19840324;
constexpr int32_t CARD_SUB_TABLE_RESTORED = 19840325;
constexpr int32_t CARD_SUB_CLOCK_AT_ZERO = 19840327;
constexpr int32_t CARD_SUB_AUTO_PLAY_ON = 19840329;
constexpr int32_t CARD_SUB_AUTO_PLAY_OFF = 19840330;

constexpr int32_t VERSION_MAJOR = 5;
constexpr int32_t VERSION_MINOR = 0;
constexpr int MACHINE_ID_BYTES = 32;
constexpr int PLAYER_NAME_BYTES = 32;


struct LoginRecord {
    int32_t nUserId;
    int32_t nWord1;
    int32_t nGameId;
    int32_t nRoomId;
    int32_t nTableNo;
    int32_t nChair; // -1: any free chair
    char machineId[MACHINE_ID_BYTES];
    int32_t nLookOn;
    int32_t nReserved60[3];
    int32_t nAppValue;
    int32_t nReserved76[3];
    int32_t nRoomWord130;
    int32_t nReserved92[4];
};

// A player in server messages.
struct CompactPlayerRecord {
    int32_t nUserId;
    int32_t nFlags;
    int32_t nStatus;
    int32_t nTableNo;
    int32_t nChair;
    int32_t nCarried1;
    int32_t nCarried2;
    int32_t nNetSpeed;
    int32_t nCharacterId;
    char szName[PLAYER_NAME_BYTES];
    char szTag[16];
    int32_t nSilver;
    int32_t nLevelId;
    int32_t nScore;
    int32_t nDisconnects;
    int32_t nWins;
    int32_t nLosses;
    int32_t nDraws;
    int32_t nGames;
    int32_t nTimeValue;
    int32_t nReserved120[4];
};

struct QuitRecord {
    int32_t nUserId;
    int32_t nRoomId;
    int32_t nTableNo;
    int32_t nChair;
    int32_t bNotMe;
    int32_t nMyTableNo;
    int32_t nMyChair;
    int32_t nMyUserId;
    char machineId[MACHINE_ID_BYTES];
    int32_t nReserved64[8];
};

// Start (201160), exit query (201130), 201165 and other identity-only bodies.
struct IdentityBody {
    IdentityBlock id;
    int32_t nReserved16[4];
};

struct ChatBody {
    IdentityBlock id;
    char machineId[MACHINE_ID_BYTES];
    char szText[80]; // at most 61 characters and a NUL
};

// The table's record of a chat line (kind 8), the sender's own line as it comes back to him.
struct ChatRecordBody {
    int32_t nUserId;
    int32_t nReserved04;
    int32_t nKind;
    int32_t nReserved12[6];
    char szText[80];
};
static_assert(offsetof(ChatRecordBody, nKind) == 8 && offsetof(ChatRecordBody, szText) == 36);

struct HailBody {
    IdentityBlock id;
    int32_t nTargetUserId;
    int32_t nTargetChair;
    int32_t nReserved24[4];
};

struct ExitRequestBody {
    IdentityBlock id;
    int32_t nZero;
    char szReason[64];
};

// Exit answer (201213) and look-on answer (229560): identity, then the two values.
struct AnswerBody {
    IdentityBlock id;
    int32_t nValueA; // the asking user
    int32_t nValueB; // 1 agree / allow
    int32_t nReserved24[4];
};

// 223000: end of an attack, or taking; chair and table number in the other order.
struct EndTurnBody {
    int32_t nUserId;
    int32_t nRoomId;
    int32_t nChair;
    int32_t nTableNo;
    int32_t nLastCardChair;
    int32_t nReserved20[9];
};

struct CardGameDataHead {
    int32_t nRoomId;
    int32_t nUserId;
    int32_t nSubCode;
    int32_t nZero;
    int32_t nPayloadLength;
};

struct PlayerLeftBody {
    int32_t nUserId;
    int32_t nChair;
    int32_t nReserved8[5];
    int32_t nTableNo;
    int32_t bAgreedExit;
    int32_t nReserved36;
};

// 211700: the player's new table and everybody seated at it.
struct TableChangedHead {
    int32_t nRoomId;
    int32_t nUserId;
    int32_t nTableNo;
    int32_t nMyChair;
    int32_t nCount;
    int32_t nReserved20[12];
};

// 211400: a notice of the server's operator, at byte 32.
constexpr int SERVER_NOTICE_TEXT_BYTES = 256; // 255 bytes and the NUL
struct ServerNoticeBody {
    int32_t nSerial; // counts the notices this server has sent
    int32_t nReserved4[7];
    char szText[SERVER_NOTICE_TEXT_BYTES];
};

// 211243: a text for the system board over the table, at byte 24.
struct SystemBoardBody {
    int32_t nRoomId;
    int32_t nUserId; // the receiver
    int32_t nSerial;
    int32_t nReserved12[3];
    char szText[SERVER_NOTICE_TEXT_BYTES];
};

// 211510: what a forced exit cost a chair, with the game it left; the chair's new standing is before + change.
struct PenaltyBody {
    int32_t nUserId;
    int32_t nChair;
    int32_t nRoomId;
    int32_t nTableNo;
    int32_t nReserved16[2];
    int32_t nScoreBefore;
    int32_t nSilverBefore;
    int32_t nScoreChange;
    int32_t nSilverChange;
    int32_t nReserved40;
    int32_t nLevel;
    char szLevelName[16];
};

// 211600: a chair's new silver outside a game result (a computer player's top-up).
struct ChairScoreBody {
    int32_t nUserId;
    int32_t nChair;
    int32_t bApply;
    int32_t nTableNo;
    int32_t nValue;
};

static_assert(std::endian::native == std::endian::little, "wire records are little-endian");
static_assert(sizeof(LoginRecord) == 108 && offsetof(LoginRecord, nLookOn) == 56 &&
              offsetof(LoginRecord, nRoomWord130) == 88);
static_assert(sizeof(CompactPlayerRecord) == 136 && offsetof(CompactPlayerRecord, szName) == 0x24 &&
              offsetof(CompactPlayerRecord, nSilver) == 0x54 && offsetof(CompactPlayerRecord, nTimeValue) == 0x74);
static_assert(sizeof(QuitRecord) == 96);
static_assert(sizeof(IdentityBody) == 32);
static_assert(sizeof(ChatBody) == 128 && offsetof(ChatBody, szText) == 48);
static_assert(sizeof(HailBody) == 40);
static_assert(sizeof(ExitRequestBody) == 84 && offsetof(ExitRequestBody, szReason) == 20);
static_assert(sizeof(AnswerBody) == 40);
static_assert(sizeof(EndTurnBody) == 56);
static_assert(sizeof(CardGameDataHead) == 20);
static_assert(sizeof(PlayerLeftBody) == 40 && offsetof(PlayerLeftBody, nTableNo) == 28);
static_assert(sizeof(TableChangedHead) == 68);
static_assert(sizeof(ServerNoticeBody) == 288 && offsetof(ServerNoticeBody, szText) == 32);
static_assert(sizeof(SystemBoardBody) == 280 && offsetof(SystemBoardBody, szText) == 24);
static_assert(sizeof(PenaltyBody) == 64 && offsetof(PenaltyBody, nScoreBefore) == 24 &&
              offsetof(PenaltyBody, nSilverChange) == 36 && offsetof(PenaltyBody, nLevel) == 44 &&
              offsetof(PenaltyBody, szLevelName) == 48);
static_assert(sizeof(ChairScoreBody) == 20 && offsetof(ChairScoreBody, nValue) == 16);
