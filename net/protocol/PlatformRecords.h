#pragma once
// The bodies of the platform's requests, replies and notifications: little-endian 32-bit words and GBK text fields
// at fixed offsets, zero-filled before they are written. A body the client reads is padded to what its reader uses
// (the platform tier's rule) unless its rule says it is refused; a request body the server reads must come whole.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "net/protocol/WireRecord.h"

constexpr int MACHINE_ID_BYTES = 32;
constexpr int PLAYER_NAME_BYTES = 32;
constexpr int PLAYER_TAG_BYTES = 16;
constexpr int CHAT_TEXT_BYTES = 80; // at most 61 bytes of it are sent, and a NUL
constexpr int CHAT_TEXT_CHARS = 61;
constexpr int SERVER_NOTICE_TEXT_BYTES = 256; // 255 bytes and the NUL
constexpr int EXIT_REASON_BYTES = 64;
constexpr int TABLE_CHAIRS_MAX = 8; // the chairs a table record or a player list may name
constexpr int CHAIR_TEXT_BYTES = 52;
constexpr int TIME_WINDOW_SLOTS = 8;
constexpr int PROGRAM_VERSION_MAJOR = 5;
constexpr int PROGRAM_VERSION_MINOR = 0;

// The four words most bodies begin with.
struct IdentityBlock {
    int32_t nUserId;
    int32_t nRoomId;
    int32_t nTableNo;
    int32_t nChair;
};
static_assert(sizeof(IdentityBlock) == 16);

// The identity and four zero words: the start (201160, both ways), the exit query (201130), the table-state query
// (201140), 201161, 201165, 201302, the change of table (201300) and a looker's request to see the hand (229550).
// Its readers use the identity.
struct IdentityBody {
    IdentityBlock id;
    int32_t nReserved16[4];
};
static_assert(sizeof(IdentityBody) == 32);
constexpr BodyRule RuleOf(const IdentityBody*)
{
    return {sizeof(IdentityBlock), ShortBody::Refuse, "identity body"};
}

// ---- Entering and leaving

// 200110: the login record; in a room with option 0x40 the player's compact record follows it.
struct LoginRecord {
    int32_t nUserId;    // word 0 of the own player record
    int32_t nUserFlags; // word 1 of it
    int32_t nGameId;
    int32_t nRoomId;
    int32_t nTableNo;
    int32_t nChair; // -1: any free chair
    char machineId[MACHINE_ID_BYTES];
    int32_t nLookOn;
    int32_t nReserved60[3];
    int32_t nAppValue; // a value of the game's application (0 in this game)
    int32_t nReserved76[3];
    int32_t nRoomWord130;
    int32_t nReserved92[4];
};
static_assert(sizeof(LoginRecord) == 108 && offsetof(LoginRecord, machineId) == 24 &&
              offsetof(LoginRecord, nLookOn) == 56 && offsetof(LoginRecord, nAppValue) == 72 &&
              offsetof(LoginRecord, nRoomWord130) == 88);
constexpr BodyRule RuleOf(const LoginRecord*)
{
    return {sizeof(LoginRecord), ShortBody::Refuse, "login record"};
}

// A player in server messages, in the long login and in replay files.
struct CompactPlayerRecord {
    int32_t nUserId;
    int32_t nUserFlags;
    int32_t nStatus;
    int32_t nTableNo;
    int32_t nChairNo;
    int32_t nCarried1;
    int32_t nCarried2;
    int32_t nNetSpeed;
    int32_t nCharacterId;
    char szName[PLAYER_NAME_BYTES];
    char szTag[PLAYER_TAG_BYTES];
    int32_t nSilver;
    int32_t nLevelId;
    int32_t nScore;
    int32_t nDisconnects;
    int32_t nWins;
    int32_t nLosses;
    int32_t nDraws;
    int32_t nGames;
    int32_t nTimeValue;
    int32_t nReserved78[4];
};
static_assert(sizeof(CompactPlayerRecord) == 136);
static_assert(offsetof(CompactPlayerRecord, nTableNo) == 0x0C && offsetof(CompactPlayerRecord, nChairNo) == 0x10 &&
              offsetof(CompactPlayerRecord, nCharacterId) == 0x20 && offsetof(CompactPlayerRecord, szName) == 0x24 &&
              offsetof(CompactPlayerRecord, szTag) == 0x44 && offsetof(CompactPlayerRecord, nSilver) == 0x54 &&
              offsetof(CompactPlayerRecord, nDisconnects) == 0x60 && offsetof(CompactPlayerRecord, nTimeValue) == 0x74);
// 211011: a player entered; the record is read whole, missing bytes as zeros.
constexpr BodyRule RuleOf(const CompactPlayerRecord*)
{
    return {sizeof(CompactPlayerRecord), ShortBody::Pad, "player"};
}

// 201001's reply: the version the server requires (seven words, the first two read).
struct VersionReply {
    int32_t nMajor;
    int32_t nMinor;
    int32_t nReserved8[5];
};
static_assert(sizeof(VersionReply) == 28);
constexpr BodyRule RuleOf(const VersionReply*)
{
    return {8, ShortBody::Refuse, "version reply"};
}

// 201120 and 201125: who leaves, from where, told by whom.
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
static_assert(sizeof(QuitRecord) == 96 && offsetof(QuitRecord, machineId) == 32);
constexpr BodyRule RuleOf(const QuitRecord*)
{
    return {sizeof(QuitRecord), ShortBody::Refuse, "quit record"};
}

// A reply whose first word is all it says: 201125's 210085 (the seconds to wait), 201130's (the room's type flags).
struct ReplyWord0 {
    int32_t nValue;
};
constexpr BodyRule RuleOf(const ReplyWord0*)
{
    return {sizeof(ReplyWord0), ShortBody::Pad, "reply word"};
}

// 210210's reply in a random-seat room: this head, its count of compact records, then the table state.
struct SeatRecordsHead {
    int32_t nReserved0[2];
    int32_t nCount;
    int32_t nReserved12[12];
};
static_assert(sizeof(SeatRecordsHead) == 60 && offsetof(SeatRecordsHead, nCount) == 8);
constexpr BodyRule RuleOf(const SeatRecordsHead*)
{
    return {sizeof(SeatRecordsHead), ShortBody::Refuse, "seat records"};
}

// 201020: the round trips since the last report.
struct NetStatsBody {
    int32_t nUserId;
    int32_t nAverageMs;
    int32_t nMaxMs;
    int32_t nReserved12;
};
static_assert(sizeof(NetStatsBody) == 16);
constexpr BodyRule RuleOf(const NetStatsBody*)
{
    return {sizeof(NetStatsBody), ShortBody::Refuse, "net stats"};
}

// 201180: the identity and a value the platform's server knows the meaning of.
struct Request201180Body {
    IdentityBlock id;
    int32_t nValue;
    int32_t nReserved20[4];
};
static_assert(sizeof(Request201180Body) == 36);
constexpr BodyRule RuleOf(const Request201180Body*)
{
    return {sizeof(Request201180Body), ShortBody::Refuse, "201180"};
}

// 201162: a notification whose handling failed, and the last one handled.
struct ClientStatusRecord {
    int32_t nUserId;
    int32_t nRoomId;
    int32_t nTableNo;
    int32_t nTableNo2; // the same again
    int32_t nLookOn;
    int32_t nFailedId;
    int32_t nFailedSubCode; // of 229500 only
    int32_t nFailedLength;
    uint32_t dwTick;
    uint32_t dwLast[4]; // the last handled: id, sub-code, length, tick
    int32_t nReserved52[19];
};
static_assert(sizeof(ClientStatusRecord) == 128 && offsetof(ClientStatusRecord, nFailedId) == 20 &&
              offsetof(ClientStatusRecord, dwTick) == 32 && offsetof(ClientStatusRecord, dwLast) == 36);
constexpr BodyRule RuleOf(const ClientStatusRecord*)
{
    return {sizeof(ClientStatusRecord), ShortBody::Refuse, "client status"};
}

// ---- The table's talk

// 201210 and 201211: a chat line; the server relays 201211 as 201210 (its readers: the sender and the text).
struct ChatBody {
    IdentityBlock id;
    char machineId[MACHINE_ID_BYTES];
    char szText[CHAT_TEXT_BYTES];
};
static_assert(sizeof(ChatBody) == 128 && offsetof(ChatBody, machineId) == 16 && offsetof(ChatBody, szText) == 48);
constexpr BodyRule RuleOf(const ChatBody*)
{
    return {offsetof(ChatBody, szText), ShortBody::Pad, "chat line"};
}

// 211200: the table's record of a line (kind 2 a text made by the server, kind 8 a chat line).
struct ChatRecordBody {
    int32_t nUserId;
    int32_t nReserved04;
    int32_t nKind;
    int32_t nReserved12[6];
    char szText[CHAT_TEXT_BYTES];
};
static_assert(sizeof(ChatRecordBody) == 116 && offsetof(ChatRecordBody, nKind) == 8 &&
              offsetof(ChatRecordBody, szText) == 36);
constexpr BodyRule RuleOf(const ChatRecordBody*)
{
    return {offsetof(ChatRecordBody, szText), ShortBody::Pad, "chat record"};
}
constexpr int32_t CHAT_RECORD_READY_TEXT = 2;
constexpr int32_t CHAT_RECORD_LINE = 8;

// 201200: a player hails another.
struct HailBody {
    IdentityBlock id;
    int32_t nTargetUserId;
    int32_t nTargetChair; // -1 when the target sits nowhere
    int32_t nReserved24[4];
};
static_assert(sizeof(HailBody) == 40 && offsetof(HailBody, nTargetUserId) == 16);
constexpr BodyRule RuleOf(const HailBody*)
{
    return {offsetof(HailBody, nTargetChair), ShortBody::Pad, "hail"};
}

// 201212: a player asks the others to let him go.
struct ExitRequestBody {
    IdentityBlock id;
    int32_t nZero;
    char szReason[EXIT_REASON_BYTES];
};
static_assert(sizeof(ExitRequestBody) == 84 && offsetof(ExitRequestBody, szReason) == 20);
constexpr BodyRule RuleOf(const ExitRequestBody*)
{
    return {sizeof(ExitRequestBody), ShortBody::Pad, "exit request"};
}

// The identity and two values: the answer to an exit request (201213; a the asking user, b 1 agreed), to a
// looker's request (229560, relayed as 229570; a the looker, b 1 allowed) and 221070.
struct AnswerBody {
    IdentityBlock id;
    int32_t nValueA;
    int32_t nValueB;
    int32_t nReserved24[4];
};
static_assert(sizeof(AnswerBody) == 40 && offsetof(AnswerBody, nValueA) == 16 && offsetof(AnswerBody, nValueB) == 20);
constexpr BodyRule RuleOf(const AnswerBody*)
{
    return {offsetof(AnswerBody, nReserved24), ShortBody::Pad, "answer"};
}

// ---- Who is at the table

// 211000: the table is closed (word 1 the chair that left, word 2 forced, words 5 and 6 the deductions).
struct TableClosedBody {
    int32_t nReserved0;
    int32_t nChair;
    int32_t bForced;
    int32_t nReserved12[2];
    int32_t nScoreDeduction;
    int32_t nSilverDeduction;
};
static_assert(sizeof(TableClosedBody) == 28 && offsetof(TableClosedBody, nScoreDeduction) == 20);
constexpr BodyRule RuleOf(const TableClosedBody*)
{
    return {sizeof(TableClosedBody), ShortBody::Pad, "table closed"};
}

// 211010: a player left.
struct PlayerLeftBody {
    int32_t nUserId;
    int32_t nChair;
    int32_t nReserved8[5];
    int32_t nTableNo;
    int32_t bAgreedExit;
    int32_t nReserved36;
};
static_assert(sizeof(PlayerLeftBody) == 40 && offsetof(PlayerLeftBody, nTableNo) == 28 &&
              offsetof(PlayerLeftBody, bAgreedExit) == 32);
constexpr BodyRule RuleOf(const PlayerLeftBody*)
{
    return {offsetof(PlayerLeftBody, nReserved36), ShortBody::Pad, "player left"};
}

// A body of one user: a looker left (211020), a player went offline (211240).
struct UserIdBody {
    int32_t nUserId;
};
constexpr BodyRule RuleOf(const UserIdBody*)
{
    return {sizeof(UserIdBody), ShortBody::Pad, "user"};
}

// 211025: a word the hall is told.
struct HallForwardBody {
    int32_t nValue;
};
constexpr BodyRule RuleOf(const HallForwardBody*)
{
    return {sizeof(HallForwardBody), ShortBody::Pad, "hall forward"};
}

// 211028: random seating put the player at a table; words 3 on name the players' user ids, the compact records
// follow the head, and the game's start data follows them.
struct TableRecordsHead {
    int32_t nReserved0;
    int32_t nTableNo;
    int32_t nCount;
    int32_t nUserIds[13];
};
static_assert(sizeof(TableRecordsHead) == 64 && offsetof(TableRecordsHead, nUserIds) == 12);
constexpr BodyRule RuleOf(const TableRecordsHead*)
{
    return {sizeof(TableRecordsHead), ShortBody::Pad, "table records"};
}

// 211700: the player's table was changed: this head, then its count of compact records, each in its own chair.
struct TableChangedHead {
    int32_t nRoomId;
    int32_t nUserId;
    int32_t nTableNo;
    int32_t nMyChair;
    int32_t nCount;
    int32_t nReserved20[12];
};
static_assert(sizeof(TableChangedHead) == 68 && offsetof(TableChangedHead, nCount) == 16);
constexpr BodyRule RuleOf(const TableChangedHead*)
{
    return {sizeof(TableChangedHead), ShortBody::Pad, "table change"};
}

// A head of one of the forms above, padded, and what it counts. The players are taken only when the body holds
// the whole head and as many compact records as it counts, at most a table's chairs; otherwise the message is not
// whole (a log line says why) and what reads it keeps what it had. The rest is what follows the counted records,
// when they are in the body. The login reply's seat records take the players the body holds whole instead.
template <class Head> struct PlayersMessage {
    Head head;
    bool bWhole = false;
    std::vector<CompactPlayerRecord> players;
    std::span<const BYTE> rest;
};
bool Decode(std::span<const BYTE> body, PlayersMessage<TableRecordsHead>& out);
bool Decode(std::span<const BYTE> body, PlayersMessage<TableChangedHead>& out);
bool Decode(std::span<const BYTE> body, PlayersMessage<SeatRecordsHead>& out);
using TableRecordsMessage = PlayersMessage<TableRecordsHead>;
using TableChangedMessage = PlayersMessage<TableChangedHead>;
using SeatRecordsMessage = PlayersMessage<SeatRecordsHead>;

// 211030: players' score, silver and level: a head with the count, then entries of 13 words.
struct PlayerRecordsHead {
    int32_t nCount;
    int32_t nReserved4[4];
};
static_assert(sizeof(PlayerRecordsHead) == 20);
constexpr BodyRule RuleOf(const PlayerRecordsHead*)
{
    return {sizeof(PlayerRecordsHead), ShortBody::Pad, "player records"};
}
struct PlayerRecordsEntry {
    int32_t nUserId;
    int32_t nReserved4;
    int32_t nScore;
    int32_t nSilver;
    int32_t nLevelId;
    char szLevelText[32];
};
static_assert(sizeof(PlayerRecordsEntry) == 52 && offsetof(PlayerRecordsEntry, szLevelText) == 20);
constexpr BodyRule RuleOf(const PlayerRecordsEntry*)
{
    return {sizeof(PlayerRecordsEntry), ShortBody::Refuse, "player record"};
}
// The head padded, and as many entries as it counts and the body holds whole.
struct PlayerRecordsMessage {
    PlayerRecordsHead head;
    std::vector<PlayerRecordsEntry> entries;
};
bool Decode(std::span<const BYTE> body, PlayerRecordsMessage& out);

// ---- A table's end

// 211110, 211130, 211132 (word 0 the player), 211134 (and word 3 the player's rounds), 211136 (word 2 the table's).
struct TableEndBody {
    int32_t nUserId;
    int32_t nReserved4;
    int32_t nTableRounds;
    int32_t nPlayerRounds;
};
static_assert(sizeof(TableEndBody) == 16);
constexpr BodyRule RuleOf(const TableEndBody*)
{
    return {sizeof(TableEndBody), ShortBody::Pad, "table end"};
}

// 211137: the hours the table is open: n windows, their starts from word 7 and ends from word 15 (hours × 100 +
// minutes).
struct TimeWindowBody {
    int32_t nReserved0[2];
    int32_t nCount;
    int32_t nReserved12[4];
    int32_t nStarts[TIME_WINDOW_SLOTS];
    int32_t nEnds[TIME_WINDOW_SLOTS];
};
static_assert(sizeof(TimeWindowBody) == 92 && offsetof(TimeWindowBody, nStarts) == 28 &&
              offsetof(TimeWindowBody, nEnds) == 60);
constexpr BodyRule RuleOf(const TimeWindowBody*)
{
    return {sizeof(TimeWindowBody), ShortBody::Pad, "time window"};
}

// A body whose text runs from byte TEXT_AT to its NUL or the body's end: the server's message box (210530 from byte
// 0), a table's end with the server's text (211138 from byte 8), the tournament's result box (211410 from byte 32).
template <size_t TEXT_AT> struct TextBody {
    static constexpr size_t TEXT_OFFSET = TEXT_AT;
    std::string strText;
};
template <size_t TEXT_AT> bool Decode(std::span<const BYTE> body, TextBody<TEXT_AT>& out)
{
    out.strText = std::string(TextAt(body, TEXT_AT));
    return true;
}
using ServerMessageBoxText = TextBody<0>;
using TableEndServerText = TextBody<8>;
using MatchResultBoxText = TextBody<32>;

// 211138 as the server sends it: the room and table, then the text (GBK, NUL-terminated) from byte 8. The client
// reads it as TableEndServerText.
constexpr int TABLE_END_TEXT_BYTES = 256;
struct TableEndTextBody {
    int32_t nRoomId;
    int32_t nTableNo;
    char szText[TABLE_END_TEXT_BYTES];
};
static_assert(sizeof(TableEndTextBody) == 264 && offsetof(TableEndTextBody, szText) == TableEndServerText::TEXT_OFFSET);
constexpr BodyRule RuleOf(const TableEndTextBody*)
{
    return {offsetof(TableEndTextBody, szText), ShortBody::Pad, "table end text"};
}

// ---- The room's notices

// 211400: a notice of the server's operator.
struct ServerNoticeBody {
    int32_t nSerial; // counts the notices this server has sent
    int32_t nReserved4[7];
    char szText[SERVER_NOTICE_TEXT_BYTES];
};
static_assert(sizeof(ServerNoticeBody) == 288 && offsetof(ServerNoticeBody, szText) == 32);
constexpr BodyRule RuleOf(const ServerNoticeBody*)
{
    return {offsetof(ServerNoticeBody, szText), ShortBody::Pad, "server notice"};
}

// 211243: a text for the system board over the table.
struct SystemBoardBody {
    int32_t nRoomId;
    int32_t nUserId; // the receiver
    int32_t nSerial;
    int32_t nReserved12[3];
    char szText[SERVER_NOTICE_TEXT_BYTES];
};
static_assert(sizeof(SystemBoardBody) == 280 && offsetof(SystemBoardBody, szText) == 24);
constexpr BodyRule RuleOf(const SystemBoardBody*)
{
    return {offsetof(SystemBoardBody, szText), ShortBody::Pad, "system board text"};
}

// 211920: a text for the table view at byte 32.
struct TextEventBody {
    int32_t nReserved0[8];
    char szText[SERVER_NOTICE_TEXT_BYTES];
};
static_assert(sizeof(TextEventBody) == 288 && offsetof(TextEventBody, szText) == 32);
constexpr BodyRule RuleOf(const TextEventBody*)
{
    return {offsetof(TextEventBody, szText), ShortBody::Pad, "text event"};
}

// ---- Chairs' standing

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
static_assert(sizeof(PenaltyBody) == 64 && offsetof(PenaltyBody, nScoreBefore) == 24 &&
              offsetof(PenaltyBody, nSilverChange) == 36 && offsetof(PenaltyBody, nLevel) == 44 &&
              offsetof(PenaltyBody, szLevelName) == 48);
// A body without all its numbers would charge someone with zeros: it is refused.
constexpr BodyRule RuleOf(const PenaltyBody*)
{
    return {offsetof(PenaltyBody, szLevelName), ShortBody::Refuse, "penalty"};
}

// 211600: a chair's silver (or, in a tournament, its chips) changed. Kind 1 and 2 are moves with the safe box,
// which the system area tells; kind 3 a grant of the server's (a computer player's top-up); kind 0 changes nothing.
struct ChairScoreBody {
    int32_t nUserId;
    int32_t nChair;
    int32_t nKind;
    int32_t nAmount;
    int32_t nSilver;     // what the chair holds now
    int32_t nBaseSilver; // 0: not given
};
static_assert(sizeof(ChairScoreBody) == 24 && offsetof(ChairScoreBody, nKind) == 8 &&
              offsetof(ChairScoreBody, nSilver) == 16 && offsetof(ChairScoreBody, nBaseSilver) == 20);
constexpr BodyRule RuleOf(const ChairScoreBody*)
{
    return {sizeof(ChairScoreBody), ShortBody::Refuse, "chair score"};
}
constexpr int32_t CHAIR_SCORE_TAKEN = 1;
constexpr int32_t CHAIR_SCORE_SAVED = 2;
constexpr int32_t CHAIR_SCORE_GRANT = 3;

// 211910: each chair's text.
struct ChairTextsBody {
    char szTexts[TABLE_CHAIRS_MAX][CHAIR_TEXT_BYTES];
};
static_assert(sizeof(ChairTextsBody) == 416);
constexpr BodyRule RuleOf(const ChairTextsBody*)
{
    return {sizeof(ChairTextsBody), ShortBody::Pad, "chair texts"};
}
// The texts padded, and how many chairs' texts begin inside the body: the others are not told.
struct ChairTextsMessage {
    ChairTextsBody texts;
    int nChairs;
};
bool Decode(std::span<const BYTE> body, ChairTextsMessage& out);

// 211800: a player has sat out too many rounds.
struct IdleRoundsBody {
    int32_t nUserId;
    int32_t nChair;
    int32_t nRounds;
};
static_assert(sizeof(IdleRoundsBody) == 12);
constexpr BodyRule RuleOf(const IdleRoundsBody*)
{
    return {sizeof(IdleRoundsBody), ShortBody::Pad, "idle rounds"};
}

// 211900: members' amulets gave chairs their points back (bit 0 of the flags: tell it).
struct AmuletNoticeBody {
    int32_t nFlags;
    int32_t nUserIds[4];
    int32_t nReserved20[4];
    int32_t nPoints[4];
};
static_assert(sizeof(AmuletNoticeBody) == 52 && offsetof(AmuletNoticeBody, nPoints) == 36);
constexpr BodyRule RuleOf(const AmuletNoticeBody*)
{
    return {sizeof(AmuletNoticeBody), ShortBody::Pad, "amulet notice"};
}
