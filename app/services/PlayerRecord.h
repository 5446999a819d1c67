#pragma once
// The forms of a player that cross the hall link and the replay files; the wire's compact form is the protocol
// layer's. Every field is a little-endian 32-bit word or a GBK text field with a NUL inside it, at a fixed offset.

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "wire records are laid out as the host lays out structs");

constexpr int PLAYER_NAME_SIZE = 32;
constexpr int PLAYER_TAG_SIZE = 16;
constexpr int PLAYER_LEVEL_TEXT_SIZE = 16;

// A chair's or a looker's record, as the hall sends it and as the session keeps it.
struct PlayerRecord {
    int32_t nUserId;
    int32_t nUserFlags; // bits 1 and 0x1000 are read
    int32_t nStatus;
    int32_t nReserved0C[2];
    char szName[PLAYER_NAME_SIZE];
    char szTag[PLAYER_TAG_SIZE];
    int32_t nCarried1; // non-zero for a female player
    int32_t nCarried2;
    int32_t nCharacterId;
    int32_t nSilver;
    int32_t nLevelId;
    char szLevelText[PLAYER_LEVEL_TEXT_SIZE];
    int32_t nScore;
    int32_t nExperience; // the time value / 60
    int32_t nDisconnects;
    int32_t nNetSpeed;
    int32_t nWins;
    int32_t nLosses;
    int32_t nDraws;
    int32_t nGames;
    int32_t nTimeValue;
    int32_t nTableNo;
    int32_t nChairNo;
    int32_t nLookOn;
    int32_t nReserved98[3];
    int32_t nWordA4; // a looker with this word set may not ask to see a player's cards
    int32_t nReservedA8[38];
};
static_assert(sizeof(PlayerRecord) == 320);
static_assert(offsetof(PlayerRecord, szName) == 0x14 && offsetof(PlayerRecord, szTag) == 0x34 &&
              offsetof(PlayerRecord, nCarried1) == 0x44 && offsetof(PlayerRecord, nCharacterId) == 0x4C &&
              offsetof(PlayerRecord, nSilver) == 0x50 && offsetof(PlayerRecord, szLevelText) == 0x58 &&
              offsetof(PlayerRecord, nScore) == 0x68 && offsetof(PlayerRecord, nExperience) == 0x6C &&
              offsetof(PlayerRecord, nWins) == 0x78 && offsetof(PlayerRecord, nGames) == 0x84 &&
              offsetof(PlayerRecord, nTimeValue) == 0x88 && offsetof(PlayerRecord, nTableNo) == 0x8C &&
              offsetof(PlayerRecord, nChairNo) == 0x90 && offsetof(PlayerRecord, nLookOn) == 0x94 &&
              offsetof(PlayerRecord, nWordA4) == 0xA4);

// The 128-byte player form of some notifications.
struct PlayerRecord128 {
    int32_t nUserId;
    int32_t nUserFlags;
    int32_t nStatus;
    int32_t nChairNo;
    int32_t nCarried1;
    int32_t nCarried2;
    int32_t nCharacterId;
    char szName[PLAYER_NAME_SIZE];
    char szTag[PLAYER_TAG_SIZE];
    int32_t nSilver;
    int32_t nLevelId;
    char szLevelText[PLAYER_LEVEL_TEXT_SIZE];
    int32_t nScore;
    int32_t nDisconnects;
    int32_t nWins;
    int32_t nLosses;
    int32_t nDraws;
    int32_t nGames;
    int32_t nTimeValue;
};
static_assert(sizeof(PlayerRecord128) == 128);
static_assert(offsetof(PlayerRecord128, szName) == 0x1C && offsetof(PlayerRecord128, szTag) == 0x3C &&
              offsetof(PlayerRecord128, nSilver) == 0x4C && offsetof(PlayerRecord128, szLevelText) == 0x54 &&
              offsetof(PlayerRecord128, nScore) == 0x64 && offsetof(PlayerRecord128, nTimeValue) == 0x7C);
