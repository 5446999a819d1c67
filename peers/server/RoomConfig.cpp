/*
 * Turns an ini room file into room definitions, level names and connection limits, and holds
 * built-in values until such a file is loaded. Load reads each number through ReadInt over a
 * preset, so a missing key keeps the preset and a bad one ends the load with a message. It builds
 * everything in local copies and replaces the members only at the end, so a refused file leaves
 * the earlier configuration in force. The profile functions get the Windows form of the path,
 * while stat and SectionNames use the POSIX one.
 */
#include "peers/server/RoomConfig.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

#include "platform/base/CodePage.h"
#include "platform/base/Path.h"
#include "platform/base/Profile.h"

namespace {

// Indexed by level number; a name stands until a [Levels] key of the same number replaces it.
const char* const DEFAULT_LEVEL_NAMES[LEVEL_COUNT] = {
    "包身工", "短工", "长工",   "佃户",   "贫农",   "渔夫",   "猎人", "中农", "富农", "掌柜",
    "商人",   "衙役", "小财主", "大财主", "小地主", "大地主", "知县", "通判", "知府", "总督",
};

// Reads one integer setting as text, so that a value beyond 32 bits or with trailing junk is refused rather than
// cut; a missing key keeps the default.
bool ReadInt(const std::string& strFile, const char* pszSection, const char* pszKey, long long nMin, long long nMax,
             int32_t& nValue, std::string& strError)
{
    char szText[64] = {};
    GetPrivateProfileString(pszSection, pszKey, "", szText, sizeof szText, strFile.c_str());
    // An empty text means that the key or its value is missing. The preset is then kept, but it
    // still has to lie in the range.
    if (szText[0] == '\0') return nValue >= nMin && nValue <= nMax;
    char* pEnd = nullptr;
    long long n = std::strtoll(szText, &pEnd, 10);
    // strtoll stops at the first character it cannot use, so 12x leaves pEnd on the x and is
    // refused. A number past 64 bits comes back clamped to the type's limit, which lies outside
    // the ranges asked for here.
    if (!pEnd || *pEnd != '\0' || n < nMin || n > nMax) {
        strError = std::string("[") + pszSection + "] " + pszKey + " must be a whole number from " +
                   std::to_string(nMin) + " to " + std::to_string(nMax);
        return false;
    }
    nValue = static_cast<int32_t>(n);
    return true;
}

// A tournament room's keys; a field that its tables cannot seat at once refuses the file.
bool ReadMatch(const std::string& strFile, const char* pszSection, RoomDefinition& room, std::string& strError)
{
    MatchSettings& m = room.match;
    int32_t nMatch = 0, nAutoPlay = 0;
    if (!ReadInt(strFile, pszSection, "Match", 0, 1, nMatch, strError) ||
        !ReadInt(strFile, pszSection, "MatchPlayers", 4, 64, m.nPlayers, strError) ||
        !ReadInt(strFile, pszSection, "MatchStartSeconds", 1, 86400, m.nStartSeconds, strError) ||
        !ReadInt(strFile, pszSection, "MatchFee", 0, 100000000, m.nFee, strError) ||
        !ReadInt(strFile, pszSection, "MatchPrize", 0, 100000000, m.nPrize, strError) ||
        !ReadInt(strFile, pszSection, "MatchPause", 0, 600, m.nPauseSeconds, strError) ||
        !ReadInt(strFile, pszSection, "MatchAutoPlay", 0, 1, nAutoPlay, strError))
        return false;
    m.bMatch = nMatch != 0;
    m.bAutoPlay = nAutoPlay != 0;
    // Checked for ordinary rooms as well: a MatchPlayers of 10 refuses the file even with Match=0.
    if (m.nPlayers % 4 != 0) {
        strError = std::string("[") + pszSection + "] MatchPlayers must be a multiple of 4";
        return false;
    }
    // Four players share a table and the whole field plays at once: 16 players need 4 tables, so
    // Tables=3 is refused.
    if (m.bMatch && room.nTables < m.nPlayers / 4) {
        strError = std::string("[") + pszSection + "] has fewer tables than its match field needs";
        return false;
    }
    return true;
}

// The sections the file names, as lower-case ASCII: a room the file does not name is no room of it (a file of
// anything but ini text names none).
std::set<std::string> SectionNames(const std::string& strPosixPath)
{
    std::set<std::string> names;
    std::ifstream in(strPosixPath, std::ios::binary);
    std::string strLine;
    while (std::getline(in, strLine)) {
        const size_t nOpen = strLine.find_first_not_of(" \t");
        if (nOpen == std::string::npos || strLine[nOpen] != '[') continue;
        const size_t nClose = strLine.find(']', nOpen);
        if (nClose == std::string::npos) continue;
        // Blanks inside the brackets are kept, so [ Room1 ] does not count as room1, while
        // lower-casing makes [ROOM1] and [Room1] the same name.
        std::string strName = strLine.substr(nOpen + 1, nClose - nOpen - 1);
        for (char& ch : strName)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        names.insert(strName);
    }
    return names;
}

// The most one game can move a chair's silver: the partners' best finish (3 points) at the base silver, whose
// unit grows with the smallest silver at the table, at most the room's MaxSilver.
int64_t LargestSilverChange(const RoomDefinition& room)
{
    const int32_t nRichest = room.nMaxSilver;
    int64_t nBase = static_cast<int64_t>(SilverUnit(&nRichest, 0, 1)) * room.settings.nBaseValue;
    // The cap bounds the base before it is tripled: with WinCap 1000 the result is at most 3000.
    // For other room types WinCap plays no part here.
    if (room.settings.nWinCap > 0 && (room.settings.nRoomType == 0 || room.settings.nRoomType == 1))
        nBase = std::min<int64_t>(nBase, room.settings.nWinCap);
    return 3 * nBase;
}

void SetLevel(LevelNameMap& map, int nId, const char* pszName)
{
    // Zeroed first so that no field is left unset. Storing under the same id replaces the earlier
    // name, which is how Load lays the file's names over the present ones.
    LevelRecord record = {};
    record.nId = nId;
    CopyGbkField(record.szName, pszName);
    map[nId] = record;
}

} // namespace

// Also the starting point of each [RoomN] section in Load, so a change here changes what a missing
// key means in a room file. The score limits span the whole of int32_t and exclude no score until
// a file narrows them.
RoomDefinition RoomConfig::DefaultRoom()
{
    RoomDefinition room;
    room.nRoomId = 1;
    room.strName = "初级场";
    room.nTables = 100;
    room.nRoomTypeFlags = ROOM_TYPE_FLAG_SILVER;
    room.settings.nBaseValue = 1;
    room.settings.nMinSilver = 100;
    room.settings.nRoomType = ROOM_FEE_PER_100;
    room.settings.nFeePer100 = 1;
    room.settings.nMinScore = INT32_MIN;
    room.settings.nMaxScore = INT32_MAX;
    room.nMaxSilver = 100000000;
    room.nStartSilver = 10000;
    return room;
}

// Leaves a usable configuration of one room and the built-in level names, even when Load is not
// called or fails.
RoomConfig::RoomConfig()
{
    m_rooms.push_back(DefaultRoom());
    for (int i = 0; i < LEVEL_COUNT; i++)
        SetLevel(m_levels, i, DEFAULT_LEVEL_NAMES[i]);
}

// The pointer leads into m_rooms, so it is valid only until a successful Load replaces the vector.
// Null when no room has the id.
const RoomDefinition* RoomConfig::FindRoom(int32_t nRoomId) const
{
    for (const RoomDefinition& room : m_rooms)
        if (room.nRoomId == nRoomId) return &room;
    return nullptr;
}

bool RoomConfig::Load(const std::string& strPosixPath, std::string& strError)
{
    struct stat st {};
    // The profile functions would answer for a missing file with the defaults, so its absence has
    // to be noticed here.
    if (::stat(strPosixPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        strError = "no room file " + strPosixPath;
        return false;
    }
    std::string strFile;
    if (!ToWindowsPath(strPosixPath, strFile)) {
        strError = "the room file's name has no GBK form";
        return false;
    }

    // Starts from the built-in limits, not from those of an earlier Load. IdleSeconds begins at 61
    // because an idle client reports every 60 s and could otherwise be dropped between two
    // reports.
    ServerLimits limits;
    if (!ReadInt(strFile, "Server", "MaxConnections", 1, 100000, limits.nMaxConnections, strError) ||
        !ReadInt(strFile, "Server", "MaxPending", 1, 100000, limits.nMaxPending, strError) ||
        !ReadInt(strFile, "Server", "PendingPerPeer", 1, 100000, limits.nPendingPerPeer, strError) ||
        !ReadInt(strFile, "Server", "MaxLookers", 0, 64, limits.nMaxLookersPerTable, strError) ||
        !ReadInt(strFile, "Server", "LoginSeconds", 1, 3600, limits.nLoginSeconds, strError) ||
        !ReadInt(strFile, "Server", "IdleSeconds", 61, 86400, limits.nIdleSeconds, strError))
        return false;

    int nCount = 1;
    if (!ReadInt(strFile, "Rooms", "Count", 1, 64, nCount, strError)) return false;
    const std::set<std::string> sections = SectionNames(strPosixPath);
    std::vector<RoomDefinition> rooms;
    std::set<int32_t> ids;
    for (int i = 1; i <= nCount; i++) {
        char szSection[16];
        std::snprintf(szSection, sizeof szSection, "Room%d", i);
        // Without this test a missing section would read as a room made wholly of defaults:
        // Count=3 with only [Room1] and [Room2] is refused.
        if (!sections.count("room" + std::to_string(i))) {
            strError = std::string("the room file has no room [") + szSection + "]";
            return false;
        }
        // The id defaults to the section's number, so [Room4] without an Id is room 4.
        RoomDefinition room = DefaultRoom();
        room.nRoomId = i;
        RoomSettings& s = room.settings;
        int32_t nSilver = room.IsSilverRoom() ? 1 : 0;
        if (!ReadInt(strFile, szSection, "Id", 1, INT32_MAX, room.nRoomId, strError) ||
            !ReadInt(strFile, szSection, "Tables", 1, 10000, room.nTables, strError) ||
            !ReadInt(strFile, szSection, "Silver", 0, 1, nSilver, strError) ||
            !ReadInt(strFile, szSection, "Type", 0, 9, s.nRoomType, strError) ||
            !ReadInt(strFile, szSection, "BaseValue", 1, 1000000, s.nBaseValue, strError) ||
            !ReadInt(strFile, szSection, "MinSilver", 0, INT32_MAX, s.nMinSilver, strError) ||
            !ReadInt(strFile, szSection, "MaxSilver", 0, INT32_MAX, room.nMaxSilver, strError) ||
            !ReadInt(strFile, szSection, "StartSilver", 0, INT32_MAX, room.nStartSilver, strError) ||
            !ReadInt(strFile, szSection, "FeePer100", 0, 100, s.nFeePer100, strError) ||
            !ReadInt(strFile, szSection, "FixedFee", 0, INT32_MAX, s.nFixedFee, strError) ||
            !ReadInt(strFile, szSection, "FeeRate", 0, 100, s.nFeeRate, strError) ||
            !ReadInt(strFile, szSection, "LossCap", 0, INT32_MAX, s.nLossCap, strError) ||
            !ReadInt(strFile, szSection, "WinCap", 0, INT32_MAX, s.nWinCap, strError) ||
            !ReadInt(strFile, szSection, "TaxRate", 0, 10000, s.nTaxRate, strError) ||
            !ReadInt(strFile, szSection, "TaxThreshold", 0, INT32_MAX, s.nTaxThreshold, strError) ||
            !ReadInt(strFile, szSection, "MinScore", INT32_MIN, INT32_MAX, s.nMinScore, strError) ||
            !ReadInt(strFile, szSection, "MaxScore", INT32_MIN, INT32_MAX, s.nMaxScore, strError) ||
            !ReadInt(strFile, szSection, "ForcedExitScore", 0, 1000000, room.nForcedExitScore, strError) ||
            !ReadInt(strFile, szSection, "ForcedExitSilver", 0, INT32_MAX, room.nForcedExitSilver, strError) ||
            !ReadMatch(strFile, szSection, room, strError))
            return false;
        SafeBoxRules& box = room.safeBox;
        if (!ReadInt(strFile, szSection, "SafeBox", 0, 1, box.nAllowed, strError) ||
            !ReadInt(strFile, szSection, "GiftRounds", 0, 100000, box.nGiftRounds, strError) ||
            !ReadInt(strFile, szSection, "GiftMinutes", 0, 100000, box.nGiftMinutes, strError) ||
            !ReadInt(strFile, szSection, "GiftKeep", 0, INT32_MAX, box.nGiftKeep, strError) ||
            !ReadInt(strFile, szSection, "DailyTake", 0, INT32_MAX, box.nDailyTake, strError) ||
            !ReadInt(strFile, szSection, "KeyFailures", 1, 100, box.nKeyFailures, strError) ||
            !ReadInt(strFile, szSection, "KeyLockSeconds", 0, 86400 * 7, box.nKeyLockSeconds, strError))
            return false;
        // Tested with the defaults filled in: MinSilver=200000000 alone is refused, since
        // MaxSilver stays at 100000000.
        if (room.nMaxSilver < s.nMinSilver || s.nMaxScore < s.nMinScore) {
            strError = std::string("[") + szSection + "] has a maximum below its minimum";
            return false;
        }
        // A new player who could never sit down, or a game whose silver would not fit the records' 32 bits.
        if (nSilver && !room.IsMatchRoom() &&
            (room.nStartSilver < s.nMinSilver || room.nStartSilver > room.nMaxSilver)) {
            strError = std::string("[") + szSection + "] StartSilver " + std::to_string(room.nStartSilver) +
                       " lies outside MinSilver " + std::to_string(s.nMinSilver) + " .. MaxSilver " +
                       std::to_string(room.nMaxSilver);
            return false;
        }
        // LargestSilverChange returns 64 bits, so the sum cannot wrap before it is compared. The
        // richest player's largest win must still fit: MaxSilver=2147483647 leaves no headroom for
        // one.
        if (nSilver && !room.IsMatchRoom() && room.nMaxSilver + LargestSilverChange(room) > INT32_MAX) {
            strError = std::string("[") + szSection + "] BaseValue " + std::to_string(s.nBaseValue) +
                       " can move " + std::to_string(LargestSilverChange(room)) +
                       " silver in one game: past 32 bits at MaxSilver " + std::to_string(room.nMaxSilver);
            return false;
        }
        // Default ids take part too: [Room1] with Id=2 and [Room2] without an Id clash.
        if (!ids.insert(room.nRoomId).second) {
            strError = "two rooms have the id " + std::to_string(room.nRoomId);
            return false;
        }
        // A tournament room gets no silver flag even with Silver=1, as it plays for points.
        room.nRoomTypeFlags = nSilver && !room.IsMatchRoom() ? ROOM_TYPE_FLAG_SILVER : 0;
        char szName[128] = {};
        GetPrivateProfileString(szSection, "Name", room.strName.c_str(), szName, sizeof szName, strFile.c_str());
        room.strName = szName;
        rooms.push_back(room);
    }

    // Names the file leaves out keep their present value, which after an earlier Load may be that
    // file's and not the built-in one.
    LevelNameMap levels = m_levels;
    for (int i = 0; i < LEVEL_COUNT; i++) {
        char szKey[8], szName[64] = {};
        std::snprintf(szKey, sizeof szKey, "%d", i);
        GetPrivateProfileString("Levels", szKey, "", szName, sizeof szName, strFile.c_str());
        if (szName[0]) SetLevel(levels, i, szName);
    }
    m_rooms = rooms;
    m_levels = levels;
    m_limits = limits;
    return true;
}
