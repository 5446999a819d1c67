#pragma once
// The session data of the application and everything read or written through it: the hall's command line and
// the relaunch line, the player slots (8 chairs, 64 lookers), the look-ups over them, the conversions between the
// player forms, and the loaders of the records the hall and the server send. Every record from outside is checked
// for its length, its counts and its chair numbers before it is copied; its texts end inside their fields.
// UI thread.

#include <map>
#include <memory>
#include <string>

#include "app/GameSessionData.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"

enum class CommandLineResult {
    Ok,
    TooFewFields,
    OutOfRange, // a field that no hall sends (strError names it)
};

class CGameSession {
public:
    CGameSession();

    // Everything zero, table and chair -1.
    void Reset();
    GameSessionData& Data() { return *m_pData; }
    const GameSessionData& Data() const { return *m_pData; }

    // One '|'-separated line, in one pair of double quotes or not. Fields 0 to 8 are required; a port of 0 or a
    // missing one takes nDefaultPort.
    CommandLineResult ParseCommandLine(LPCSTR pszLine, int nDefaultPort, std::string& strError);
    // The line a relaunch starts the program with (look-on 0, relaunch flag 1), in double quotes, at most 255
    // bytes: a long game name is shortened, a number never.
    CString BuildRelaunchLine() const;

    // The command line's fields.
    int GetGameId() const { return m_pData->cmd.nGameId; }
    CString GetServerHost() const { return CString(m_pData->cmd.szServerHost); }
    int GetField2() const { return m_pData->cmd.nField2; }
    DWORD GetHallWindow() const { return m_pData->cmd.dwHallWindow; }
    int GetField4() const { return m_pData->cmd.nField4; }
    int GetUserId() const { return m_pData->cmd.nUserId; }
    int GetTableNo() const { return m_pData->cmd.nTableNo; }
    int GetChairNo() const { return m_pData->cmd.nChairNo; }
    BOOL IsLookOn() const { return m_pData->cmd.nLookOn != 0; }
    int GetField9() const { return m_pData->cmd.nField9; }
    int GetServerPort() const { return m_pData->cmd.nServerPort; }
    CString GetGameName() const { return CString(m_pData->cmd.szGameName); }

    // The room, the table and the tournament.
    const RoomRecord& Room() const { return m_pData->room.room; }
    int GetRoomId() const { return Room().nRoomId; }
    int GetAreaId() const { return Room().nAreaId; }
    CString GetAreaName() const;
    CString GetWebHost1() const;
    CString GetWebHost2() const;
    CString GetRoomName() const;
    DWORD GetRoomTypeFlags() const { return Room().dwTypeFlags; }
    void SetRoomTypeFlags(DWORD dwFlags) { m_pData->room.room.dwTypeFlags = dwFlags; }
    DWORD GetRoomOptions() const { return Room().dwOptions; }
    DWORD GetRoomOptions2() const { return Room().dwOptions2; }
    int GetRoomWord128() const { return Room().nWord128; }
    int GetRoomWord130() const { return Room().nWord130; }
    int GetNoticePeriod() const { return Room().nNoticePeriod; }
    int GetPlayerCount() const { return m_pData->table.nPlayerCount; }
    void SetPlayerCount(int n) { m_pData->table.nPlayerCount = n; }
    CString GetMatchName() const;
    CString GetMatchText2() const;
    int GetMatchExtra() const { return m_pData->matchStart.nExtra; }
    int GetMatchState() const { return m_pData->matchStatus[2]; }

    BOOL IsSilverRoom() const { return (GetRoomTypeFlags() & ROOM_TYPE_SILVER) != 0; }
    BOOL IsNoQuitRoom() const { return (GetRoomTypeFlags() & ROOM_TYPE_NO_QUIT) != 0; }
    BOOL IsRoomFlag8() const { return (GetRoomTypeFlags() & ROOM_TYPE_VOICES) != 0; }
    BOOL IsForceExitOff() const { return (GetRoomOptions() & ROOM_OPTION_FORCE_EXIT_OFF) != 0; }
    BOOL IsRandomSeatRoom() const { return (GetRoomOptions() & ROOM_OPTION_RANDOM_SEAT) != 0; }
    BOOL IsRoomOptionBit40() const { return (GetRoomOptions() & ROOM_OPTION_BIT40) != 0; }
    BOOL IsRoomOptionBit80() const { return (GetRoomOptions() & ROOM_OPTION_BIT80) != 0; }
    BOOL IsRecordingAllowed() const { return (GetRoomOptions2() & ROOM_OPTION2_RECORDING) != 0; }
    BOOL IsCardCounterEnabled() const { return (GetRoomOptions2() & ROOM_OPTION2_CARD_COUNTER) != 0; }
    BOOL CanMoveSilver() const
    {
        return !IsLookOn() && IsSilverRoom() && (GetRoomOptions() & ROOM_OPTION_MOVE_SILVER) != 0;
    }
    BOOL IsMatchStateBelow500() const { return GetMatchState() < 500; }
    BOOL IsMatchStateFrom500() const { return GetMatchState() >= 500; }
    BOOL IsMatchStateFrom600() const { return GetMatchState() >= 600; }

    // Look-ups: chairs first, then lookers; the first match wins.
    PlayerRecord* FindUser(int nUserId);
    BOOL IsPlayerId(int nUserId) const;
    BOOL IsLookerId(int nUserId) const;
    BOOL IsChairTaken(int nChair) const;
    int GetChairUserId(int nChair) const;
    int GetUserChair(int nUserId);
    BOOL IsUserFlag1(int nUserId);
    BOOL IsUserFlag1000(int nUserId);
    int GetUserWordA4(int nUserId);
    CString GetChairUserName(int nChair) const;
    CString GetChairUserLabel(int nChair) const;
    CString GetUserName(int nUserId);
    CString GetUserLabel(int nUserId);
    MatchPlayerRecord* FindMatchPlayer(int nUserId);
    int GetMatchChairValue(int nChair, BOOL bMatch) const;
    CString GetNameListText(int nId) const;
    PlayerRecord* ChairSlot(int nChair);
    PlayerRecord* LookerSlot(int nIndex);

    // Conversions between the player forms.
    void PackPlayerRecord(const PlayerRecord& record, CompactPlayerRecord& out) const;
    void UnpackPlayerRecord(const CompactPlayerRecord& record, PlayerRecord& out) const;
    void UnpackPlayerRecord128(const PlayerRecord128& record, PlayerRecord& out) const;
    void MatchPlayerToRecord(const MatchPlayerRecord& record, int nTableNo, int nChairNo, PlayerRecord& out);

    // Loaders of server bodies: FALSE (and nothing changed) for a body too short for what it claims.
    // FALSE, and nothing changed, for a message that is not whole.
    BOOL LoadTableRecords(const TableRecordsMessage& table);
    BOOL LoadTableRecordsByChair(const TableChangedMessage& table);
    // The seat records of the login reply: every chair's but the own.
    void UpdateOtherPlayers(const SeatRecordsMessage& seats);
    BOOL SetRoomTableInfo(const BYTE* pBody, DWORD nLength);
    BOOL SetMatchStart(const MatchStartMessage& start);

    // The hall's start-up data, deciphered. FALSE with strError for data that does not fit its form, and for
    // data without the player's own record in the chair and look-on state of the command line.
    BOOL LoadStartup(const BYTE* pData, DWORD nLength, std::string& strError);
    BOOL LoadMatchStartup(const BYTE* pData, DWORD nLength, std::string& strError);
    // The first free looker slot takes the record; -1 when none is free or the record is not a looker's.
    int AddLooker(const PlayerRecord& record);
    // The '|'-separated list of level texts (at most 60); it ends at its first empty text.
    void SetNameList(const char* pszList, size_t nSize);

private:
    PlayerRecord* Find(int nUserId, bool bChairs, bool bLookers);
    const PlayerRecord* Find(int nUserId, bool bChairs, bool bLookers) const;

    std::unique_ptr<GameSessionData> m_pData;
    std::map<int, CString> m_nameList;
};

// A player record from outside made safe: its texts end inside their fields.
void TerminatePlayerTexts(PlayerRecord& record);
