#pragma once
// The byte layout of a replay file (".zrrep"): an uncompressed header, then one zlib stream holding the table
// block, one player block per chair (or tournament player), the notification records and, last, the snapshot of
// the dealt hands. Two header variants: A for normal rooms, B for tournament rooms; nothing in a file says which
// one wrote it. Every integer is a little-endian 32-bit word; texts are GBK with a NUL inside their field.

#include <cstddef>
#include <cstdint>

enum class ReplayVariant { A, B };

constexpr char REPLAY_MAGIC[] = "ZrRep";
constexpr size_t REPLAY_MAGIC_LENGTH = 5;
constexpr uint32_t REPLAY_SNAPSHOT_SIZE = 864;
constexpr uint32_t REPLAY_SNAPSHOT_CHAIRS = 4;
constexpr uint32_t REPLAY_SNAPSHOT_CARDS = 54;
// The snapshot is this part of the game result's body.
constexpr uint32_t REPLAY_SNAPSHOT_RESULT_OFFSET = 1420;
// A body claiming more than this is refused before anything is allocated.
constexpr uint32_t REPLAY_MAX_BODY_LENGTH = 64u << 20;
// A file larger than the largest body stored as it is, with its header, is no replay: refused from its size.
constexpr uint32_t REPLAY_MAX_FILE_BYTES = REPLAY_MAX_BODY_LENGTH + (1u << 20);
// A table never has more chairs (A) or tournament players (B) than these.
constexpr int32_t REPLAY_MAX_CHAIRS = 8;
constexpr int32_t REPLAY_MAX_MATCH_PLAYERS = 8;

struct ReplayHeaderA {
    char szMagic[6];
    char szGameName[10];
    int32_t nGameId;
    int32_t nVersionMajor;
    int32_t nVersionMinor;
    uint8_t zero28[24];
    uint32_t nRecordCount;
    uint32_t nLastRecordTime;
    int32_t nSnapshotOffset;
    uint32_t nBodyLength;
    int32_t nUserId;
    int32_t nChairNo;
    int32_t nStartDate;
    int32_t nStartTime;
    int32_t nEndDate;
    int32_t nEndTime;
    uint8_t zero92[16];
};
static_assert(sizeof(ReplayHeaderA) == 108);
static_assert(offsetof(ReplayHeaderA, szGameName) == 6 && offsetof(ReplayHeaderA, nGameId) == 16 &&
              offsetof(ReplayHeaderA, nVersionMajor) == 20 && offsetof(ReplayHeaderA, nRecordCount) == 52 &&
              offsetof(ReplayHeaderA, nLastRecordTime) == 56 && offsetof(ReplayHeaderA, nSnapshotOffset) == 60 &&
              offsetof(ReplayHeaderA, nBodyLength) == 64 && offsetof(ReplayHeaderA, nUserId) == 68 &&
              offsetof(ReplayHeaderA, nChairNo) == 72 && offsetof(ReplayHeaderA, nStartDate) == 76 &&
              offsetof(ReplayHeaderA, nEndTime) == 88);

// The magic has no NUL here: the name that follows starts one byte earlier than in A.
struct ReplayHeaderB {
    char magic[5];
    char szGameName[11];
    int32_t nVersionMajor;
    int32_t nVersionMinor;
    uint8_t zero24[24];
    uint32_t nRecordCount;
    uint32_t nLastRecordTime;
    int32_t nSnapshotOffset;
    uint32_t nBodyLength;
    int32_t nUserId;
    int32_t nChairNo;
    char szMatchName[64];
    int32_t nStartDate;
    int32_t nStartTime;
    int32_t nEndDate;
    int32_t nEndTime;
    int32_t nMatchExtra;
    uint8_t zero156[16];
};
static_assert(sizeof(ReplayHeaderB) == 172);
static_assert(offsetof(ReplayHeaderB, szGameName) == 5 && offsetof(ReplayHeaderB, nVersionMajor) == 16 &&
              offsetof(ReplayHeaderB, nRecordCount) == 48 && offsetof(ReplayHeaderB, nLastRecordTime) == 52 &&
              offsetof(ReplayHeaderB, nSnapshotOffset) == 56 && offsetof(ReplayHeaderB, nBodyLength) == 60 &&
              offsetof(ReplayHeaderB, nUserId) == 64 && offsetof(ReplayHeaderB, nChairNo) == 68 &&
              offsetof(ReplayHeaderB, szMatchName) == 72 && offsetof(ReplayHeaderB, nStartDate) == 136 &&
              offsetof(ReplayHeaderB, nEndTime) == 148 && offsetof(ReplayHeaderB, nMatchExtra) == 152);

struct ReplayTableBlockA {
    int32_t nRoomId;
    int32_t nTableNo;
    int32_t nChairCount;
    int32_t zero12;
    uint32_t dwRoomTypeFlags;
    int32_t nSilverRoom;
    int32_t zero24;
    int32_t nStateWord32; // the table state's word at byte 32
    int32_t nStateWord52; // ... at byte 52
    uint8_t zero36[20];
    int32_t nBaseScore;  // ... at byte 40
    int32_t nBaseSilver; // ... at byte 36
    uint32_t dwRoomOptions;
    uint8_t zero68[148];
};
static_assert(sizeof(ReplayTableBlockA) == 216);
static_assert(offsetof(ReplayTableBlockA, nChairCount) == 8 && offsetof(ReplayTableBlockA, dwRoomTypeFlags) == 16 &&
              offsetof(ReplayTableBlockA, nStateWord32) == 28 && offsetof(ReplayTableBlockA, nBaseScore) == 56 &&
              offsetof(ReplayTableBlockA, dwRoomOptions) == 64);

// Its first 128 bytes are the 128-byte player form.
struct ReplayPlayerBlockA {
    uint8_t player128[128];
    uint8_t zero128[64];
};
static_assert(sizeof(ReplayPlayerBlockA) == 192);

struct ReplayTableBlockB {
    int32_t nRoomId;
    int32_t nMatchExtra;
    int32_t nTableNo;
    int32_t nPlayerCount;
    int32_t words116[7]; // the tournament start record's words at bytes 116 to 140
    char szText144[16];
    char szText160[192];
};
static_assert(sizeof(ReplayTableBlockB) == 252);
static_assert(offsetof(ReplayTableBlockB, nPlayerCount) == 12 && offsetof(ReplayTableBlockB, words116) == 16 &&
              offsetof(ReplayTableBlockB, szText144) == 44 && offsetof(ReplayTableBlockB, szText160) == 60);

struct ReplayPlayerBlockB {
    uint8_t head[20]; // user id, flags and three words
    char szName[32];
    char szTag[16];
    int32_t nWord96;
    int32_t nWord100;
    int32_t nWord264;
    int32_t zero80;
    int32_t nWord184;
    int32_t nWord188;
    int32_t nSilver;
    int32_t nWins;
    int32_t nLosses;
    int32_t nDraws;
    int32_t nGames;
    int32_t nDisconnects;
    uint8_t zero116[64];
};
static_assert(sizeof(ReplayPlayerBlockB) == 180);
static_assert(offsetof(ReplayPlayerBlockB, szName) == 20 && offsetof(ReplayPlayerBlockB, nWord96) == 68 &&
              offsetof(ReplayPlayerBlockB, nWord184) == 84 && offsetof(ReplayPlayerBlockB, nSilver) == 92 &&
              offsetof(ReplayPlayerBlockB, nDisconnects) == 112);

// The head of one record; its payload of nLength bytes follows at once.
struct ReplayRecordHead {
    uint32_t nTime; // ms from the start of the recording
    uint32_t dwId;  // the notification id
    uint32_t nLength;
};
static_assert(sizeof(ReplayRecordHead) == 12);

// Where the two variants keep the words the shared code reads.
struct ReplayLayout {
    uint32_t nHeaderSize;
    uint32_t nNameOffset;
    uint32_t nNameSize;
    uint32_t nVersionOffset;
    uint32_t nRecordCountOffset;
    uint32_t nLastTimeOffset;
    uint32_t nSnapshotOffsetOffset;
    uint32_t nBodyLengthOffset;
    uint32_t nUserIdOffset;
    uint32_t nChairOffset;
    uint32_t nStartDateOffset; // the start time follows, then the end date and the end time
    uint32_t nTableBlockSize;
    uint32_t nPlayerCountOffset; // in the table block
    uint32_t nPlayerBlockSize;
    int32_t nMaxPlayers;
};

constexpr ReplayLayout REPLAY_LAYOUT_A{108, 6, 10, 20, 52, 56, 60, 64, 68, 72, 76, 216, 8, 192, REPLAY_MAX_CHAIRS};
constexpr ReplayLayout REPLAY_LAYOUT_B{172, 5, 11, 16, 48, 52, 56, 60, 64, 68, 136, 252, 12, 180, REPLAY_MAX_MATCH_PLAYERS};

constexpr const ReplayLayout& LayoutOf(ReplayVariant v) { return v == ReplayVariant::A ? REPLAY_LAYOUT_A : REPLAY_LAYOUT_B; }
