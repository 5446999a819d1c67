#pragma once
// The room and the table as the hall sends them in its start-up data. Little-endian words and GBK text fields.

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "wire records are laid out as the host lays out structs");

constexpr int ROOM_TEXT_SIZE = 64;
constexpr int ROOM_NAME_SIZE = 76;

// Room type flags.
constexpr uint32_t ROOM_TYPE_SILVER = 0x10;
constexpr uint32_t ROOM_TYPE_VOICES = 0x100;
constexpr uint32_t ROOM_TYPE_NO_QUIT = 0x4000;
// Room options.
constexpr uint32_t ROOM_OPTION_FORCE_EXIT_OFF = 0x2;
constexpr uint32_t ROOM_OPTION_RANDOM_SEAT = 0x8;
constexpr uint32_t ROOM_OPTION_BIT40 = 0x40;
constexpr uint32_t ROOM_OPTION_BIT80 = 0x80;
constexpr uint32_t ROOM_OPTION_LIVE_ENTRY = 0x1000;
constexpr uint32_t ROOM_OPTION_MOVE_SILVER = 0x1000000;
// Room options 2.
constexpr uint32_t ROOM_OPTION2_RECORDING = 0x20000;
constexpr uint32_t ROOM_OPTION2_CARD_COUNTER = 0x40000;

struct RoomRecord {
    int32_t nRoomId;
    int32_t nReserved04[2];
    int32_t nAreaId;
    uint32_t dwTypeFlags;
    char szAreaName[ROOM_TEXT_SIZE];
    char szWebHost1[ROOM_TEXT_SIZE]; // the advert host
    char szWebHost2[ROOM_TEXT_SIZE]; // the host of the tournament notice file
    char szRoomName[ROOM_NAME_SIZE];
    int32_t nNoticePeriod; // seconds
    uint32_t dwOptions;
    int32_t nWord128;
    int32_t nReserved12C;
    int32_t nWord130;
    uint32_t dwOptions2;
    int32_t nReserved138[2];
    int32_t nNameListFlag; // non-zero: the start-up data carries the name list
    int32_t nReserved144[30];
};
static_assert(sizeof(RoomRecord) == 444);
static_assert(offsetof(RoomRecord, nAreaId) == 0x0C && offsetof(RoomRecord, dwTypeFlags) == 0x10 &&
              offsetof(RoomRecord, szAreaName) == 0x14 && offsetof(RoomRecord, szWebHost1) == 0x54 &&
              offsetof(RoomRecord, szWebHost2) == 0x94 && offsetof(RoomRecord, szRoomName) == 0xD4 &&
              offsetof(RoomRecord, nNoticePeriod) == 0x120 && offsetof(RoomRecord, dwOptions) == 0x124 &&
              offsetof(RoomRecord, nWord128) == 0x128 && offsetof(RoomRecord, nWord130) == 0x130 &&
              offsetof(RoomRecord, dwOptions2) == 0x134 && offsetof(RoomRecord, nNameListFlag) == 0x140);

// The room record of a tournament room: the ordinary record and the tournament's own words.
constexpr int MATCH_ROOM_RECORD_SIZE = 572;
struct MatchRoomRecord {
    RoomRecord room;
    uint8_t extra[MATCH_ROOM_RECORD_SIZE - sizeof(RoomRecord)];
};
static_assert(sizeof(MatchRoomRecord) == MATCH_ROOM_RECORD_SIZE);

struct TableRecord {
    int32_t nTableNo;
    int32_t nWord04;
    int32_t nPlayerCount;
    int32_t nLookerCount;
    int32_t nReserved10[40];
};
static_assert(sizeof(TableRecord) == 176);
