#pragma once
// The rooms the server holds and their settings, from a room file in ini form, or the built-in defaults:
//
//   [Server]  MaxConnections (logged in), MaxPending (connected, not yet logged in), PendingPerPeer (of those,
//             from one address), MaxLookers (per table), LoginSeconds, IdleSeconds
//   [Rooms]   Count: the rooms are the sections [Room1] .. [RoomN]
//   [RoomN]   Id, Name, Tables, Silver (1: a silver room), Type (fee mode), BaseValue (base score and the base
//             silver's multiplier), MinSilver, MaxSilver, StartSilver (of a new player), FeePer100, FixedFee,
//             FeeRate, LossCap, WinCap, TaxRate, TaxThreshold, MinScore, MaxScore, ForcedExitScore and
//             ForcedExitSilver (what leaving a running game without the others' agreement costs);
//             a tournament room: Match=1 (it plays for points, never silver), MatchPlayers (the field, 4 to 64
//             in fours; computer players fill it), MatchStartSeconds (from the first sign-up to the begin),
//             MatchFee (silver), MatchPrize (the winner's silver; the second gets half, the third a quarter),
//             MatchPause (seconds between rounds), MatchAutoPlay (1: the server plays the people's chairs too,
//             for a match that runs by itself); and the safe box's rules
//   [Levels]  0 .. 19: the level names
//
// Missing keys take the defaults; a value out of its range makes the file refused with a clear error.

#include <cstdint>
#include <string>
#include <vector>

#include "game/rules/GameResultSettlement.h"
#include "game/rules/TableUtilities.h"

constexpr int ROOM_TYPE_FLAG_SILVER = 0x10;

// What a room lets the safe box do ([RoomN] SafeBox, GiftRounds, GiftMinutes, GiftKeep, DailyTake, KeyFailures,
// KeyLockSeconds). The gift rules hold for the silver a new player was given on arrival: its deposits wait for
// that many games and minutes (since the player's connection opened) and leave that much in the game.
struct SafeBoxRules {
    int32_t nAllowed = 1;        // 0: no silver moves in or out in this room
    int32_t nGiftRounds = 0;
    int32_t nGiftMinutes = 0;
    int32_t nGiftKeep = 0;
    int32_t nDailyTake = 0;      // the most a player takes into this room a day; 0 for no limit
    int32_t nKeyFailures = 3;    // wrong challenge results in a row that lock takes
    int32_t nKeyLockSeconds = 600;
};

struct MatchSettings {
    bool bMatch = false;
    int nPlayers = 8;
    int nStartSeconds = 60;
    int32_t nFee = 0;
    int32_t nPrize = 1000;
    int nPauseSeconds = 5;
    bool bAutoPlay = false;
};

struct RoomDefinition {
    int32_t nRoomId = 1;
    std::string strName; // GBK
    int nTables = 100;
    int32_t nRoomTypeFlags = ROOM_TYPE_FLAG_SILVER;
    RoomSettings settings = {};
    int32_t nMaxSilver = 0;
    int32_t nStartSilver = 0;
    SafeBoxRules safeBox;
    int32_t nForcedExitScore = 10;
    int32_t nForcedExitSilver = 100;
    MatchSettings match;

    bool IsSilverRoom() const { return (nRoomTypeFlags & ROOM_TYPE_FLAG_SILVER) != 0; }
    bool IsMatchRoom() const { return match.bMatch; }
};

// Logged-in sessions and connections that have not logged in yet are two pools: a flood of silent connections
// fills only its own, from which the oldest is let go for a newcomer, and one address holds only so much of it.
struct ServerLimits {
    int nMaxConnections = 512;
    int nMaxPending = 1024;
    int nPendingPerPeer = 16;
    int nMaxLookersPerTable = 8;
    int nLoginSeconds = 10;
    int nIdleSeconds = 180; // the client reports every 60 s while it is idle
};

class RoomConfig {
public:
    RoomConfig(); // the defaults
    bool Load(const std::string& strPosixPath, std::string& strError);

    const std::vector<RoomDefinition>& GetRooms() const { return m_rooms; }
    const RoomDefinition* FindRoom(int32_t nRoomId) const;
    const LevelNameMap& GetLevelNames() const { return m_levels; }
    const ServerLimits& GetLimits() const { return m_limits; }

    static RoomDefinition DefaultRoom();

private:
    std::vector<RoomDefinition> m_rooms;
    LevelNameMap m_levels;
    ServerLimits m_limits;
};
