/*
 * Keeps what the client knows of its room, table, players and lookers in one flat block of bytes,
 * plus a list of level names. ParseCommandLine comes first, because LoadStartup checks the records
 * it stores against the player's own id and chair. Server messages then replace parts of the
 * block, with player entries converted from their wire form to a PlayerRecord. The chair and
 * looker arrays are searched by Find, and a slot whose user id is 0 is empty. Lookups that find
 * nothing give null, 0, -1 or an empty text, so a caller has to allow for them.
 */
#include "app/GameSession.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "app/services/TextHelpers.h"
#include "platform/base/CodePage.h"

namespace {

// Leading decimal digits with an optional sign; anything else reads as 0. Values beyond 32 bits saturate.
int32_t ParseNumber(const char* p)
{
    if (!p) return 0;
    const bool bNegative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        // Capping at INT_MAX + 1 at each digit keeps the long long from overflowing on long input,
        // and still lets "-2147483648" come out exact; without the sign the clamp brings the same
        // digits down to 2147483647. "12a" gives 12, and a null pointer 0.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
        ++p;
    }
    if (bNegative) value = -value;
    return static_cast<int32_t>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

bool IsHostText(const char* p)
{
    if (!*p) return false;
    for (; *p; ++p) {
        // The cast matters: isalnum is undefined for a negative char, which bytes above 127 are
        // where char is signed.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '_')) return false;
    }
    return true;
}

// Copies rather than casts, as the body may not be aligned for an int. It knows no length: reading
// word n needs 4 * n + 4 bytes, which the caller has to have checked.
int32_t Word(const BYTE* p, DWORD nWord)
{
    int32_t v;
    std::memcpy(&v, p + nWord * 4, 4);
    return v;
}

template <size_t N> CString FieldString(const char (&field)[N]) { return CString(FieldText(field, N).c_str()); }

} // namespace

void TerminatePlayerTexts(PlayerRecord& record)
{
    // Each text is first copied into a string of its own, since source and destination are the
    // same field.
    CopyGbkField(record.szName, std::string(FieldText(record.szName, sizeof(record.szName))).c_str());
    CopyGbkField(record.szTag, std::string(FieldText(record.szTag, sizeof(record.szTag))).c_str());
    CopyGbkField(record.szLevelText, std::string(FieldText(record.szLevelText, sizeof(record.szLevelText))).c_str());
}

static_assert(std::is_trivially_default_constructible_v<GameSessionData> && std::is_trivially_copyable_v<GameSessionData>,
              "the session block is bytes alone: zeroed by memset");

// The block is made without zeroing (a record of bytes alone): Reset zeroes it once.
CGameSession::CGameSession() : m_pData(new GameSessionData) { Reset(); }

void CGameSession::Reset()
{
    std::memset(m_pData.get(), 0, sizeof(GameSessionData));
    // After the zeroing, table and chair are set to -1 because 0 is a valid number for both.
    m_pData->cmd.nTableNo = -1;
    m_pData->cmd.nChairNo = -1;
    m_nameList.clear();
}

CommandLineResult CGameSession::ParseCommandLine(LPCSTR pszLine, int nDefaultPort, std::string& strError)
{
    std::string line = pszLine ? pszLine : "";
    // A line that opens with a quote loses its first and last characters, so "5|h|1" in quotes
    // becomes 5|h|1; a lone quote becomes an empty line and fails the field count.
    if (!line.empty() && line.front() == '"') line = line.size() >= 2 ? line.substr(1, line.size() - 2) : "";
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    char* fields[COMMAND_LINE_MAX_SPLIT];
    const int nFields = SplitByBar(buffer.data(), fields, COMMAND_LINE_MAX_SPLIT, nullptr);
    if (nFields < COMMAND_LINE_MIN_FIELDS) {
        strError = "the command line holds " + std::to_string(nFields) + " fields, at least 9 are needed";
        return CommandLineResult::TooFewFields;
    }
    // Missing fields read as null. Fields 0 to 8 exist once the count check has passed, which is
    // why field(1) goes to strlen untested; the later ones are tested before use.
    auto field = [&](int i) -> const char* { return i < nFields ? fields[i] : nullptr; };
    // Works on a copy, which is stored only after the last check: a refused line leaves the
    // session as it was.
    HallCommandLine cmd = m_pData->cmd;
    cmd.nGameId = ParseNumber(field(0));
    if (std::strlen(field(1)) >= SESSION_HOST_SIZE || !IsHostText(field(1))) {
        strError = "field 1 (server host) is empty, longer than 31 bytes or not a host name";
        return CommandLineResult::OutOfRange;
    }
    CopyGbkField(cmd.szServerHost, field(1));
    cmd.nField2 = ParseNumber(field(2));
    // The handle is read as a signed number, so one with its top bit set arrives with a minus sign
    // and the cast restores it: -2147483647 becomes 0x80000001.
    cmd.dwHallWindow = static_cast<uint32_t>(ParseNumber(field(3)));
    cmd.nField4 = ParseNumber(field(4));
    cmd.nUserId = ParseNumber(field(5));
    cmd.nTableNo = ParseNumber(field(6));
    cmd.nChairNo = ParseNumber(field(7));
    cmd.nLookOn = ParseNumber(field(8));
    struct Check {
        bool bBad;
        const char* pszWhat;
    };
    const Check checks[] = {
        {cmd.dwHallWindow == 0, "field 3 (hall window) is 0"},
        {cmd.nUserId <= 0, "field 5 (user id) is not positive"},
        {cmd.nTableNo < 0, "field 6 (table) is negative"},
        {cmd.nChairNo < 0 || cmd.nChairNo >= SESSION_CHAIRS, "field 7 (chair) is outside 0 to 7"},
        {cmd.nLookOn != 0 && cmd.nLookOn != 1, "field 8 (look-on) is neither 0 nor 1"},
    };
    for (const Check& c : checks) {
        if (c.bBad) {
            strError = c.pszWhat;
            return CommandLineResult::OutOfRange;
        }
    }
    if (field(9)) cmd.nField9 = ParseNumber(field(9));
    if (field(10)) CopyGbkField(cmd.szGameName, field(10));
    if (field(11)) {
        cmd.nServerPort = ParseNumber(field(11));
        if (cmd.nServerPort < 0 || cmd.nServerPort > 65535) {
            strError = "field 11 (port) is outside 0 to 65535";
            return CommandLineResult::OutOfRange;
        }
    }
    if (cmd.nServerPort == 0) cmd.nServerPort = nDefaultPort;
    m_pData->cmd = cmd;
    RoomRecord& room = m_pData->room.room;
    if (field(12)) room.dwTypeFlags = static_cast<uint32_t>(ParseNumber(field(12)));
    if (field(13)) room.dwOptions = static_cast<uint32_t>(ParseNumber(field(13)));
    if (field(14)) room.dwOptions2 = static_cast<uint32_t>(ParseNumber(field(14)));
    return CommandLineResult::Ok;
}

CString CGameSession::BuildRelaunchLine() const
{
    const HallCommandLine& c = m_pData->cmd;
    const RoomRecord& r = Room();
    CString head;
    // Writes the fields in the order ParseCommandLine reads them, with field 8 fixed to 0, so the
    // relaunched client takes a seat even if this one looked on, and field 9 fixed to 1. %d suits
    // the unsigned values too, since ParseNumber and its cast bring back the same bits.
    head.Format("\"%d|%s|%d|%d|%d|%d|%d|%d|0|1|", c.nGameId, c.szServerHost, c.nField2,
                static_cast<int>(c.dwHallWindow), c.nField4, c.nUserId, c.nTableNo, c.nChairNo);
    CString tail;
    tail.Format("|%d|%d|%d|%d\"", c.nServerPort, static_cast<int>(r.dwTypeFlags), static_cast<int>(r.dwOptions),
                static_cast<int>(r.dwOptions2));
    // The game name is the one part that gives way: head and tail are kept complete, and the name
    // gets what RELAUNCH_LINE_MAX leaves. With no room left it is dropped, and its field stays
    // empty.
    const int nRoom = RELAUNCH_LINE_MAX - head.GetLength() - tail.GetLength();
    const std::string name = FieldText(c.szGameName, sizeof(c.szGameName));
    const size_t nName = nRoom > 0 ? GbkFitLength(name, static_cast<size_t>(nRoom)) : 0;
    return head + CString(name.substr(0, nName).c_str()) + tail;
}

CString CGameSession::GetAreaName() const { return FieldString(Room().szAreaName); }
CString CGameSession::GetWebHost1() const { return FieldString(Room().szWebHost1); }
CString CGameSession::GetWebHost2() const { return FieldString(Room().szWebHost2); }
CString CGameSession::GetRoomName() const { return FieldString(Room().szRoomName); }

// The two texts share the match record: the bound of this one is the distance to where the second
// begins, and the second may run to the record's end.
CString CGameSession::GetMatchName() const
{
    return CString(FieldText(reinterpret_cast<const char*>(m_pData->matchRecord) + MATCH_NAME_OFFSET,
                             MATCH_TEXT2_OFFSET - MATCH_NAME_OFFSET)
                       .c_str());
}

CString CGameSession::GetMatchText2() const
{
    return CString(FieldText(reinterpret_cast<const char*>(m_pData->matchRecord) + MATCH_TEXT2_OFFSET,
                             MATCH_RECORD_SIZE - MATCH_TEXT2_OFFSET)
                       .c_str());
}

PlayerRecord* CGameSession::Find(int nUserId, bool bChairs, bool bLookers)
{
    return const_cast<PlayerRecord*>(std::as_const(*this).Find(nUserId, bChairs, bLookers));
}

const PlayerRecord* CGameSession::Find(int nUserId, bool bChairs, bool bLookers) const
{
    // Free slots have user id 0, so a search for 0 would return the first free slot as if it were
    // a user. With both flags set, chairs win over lookers.
    if (nUserId == 0) return nullptr;
    if (bChairs) {
        for (const PlayerRecord& r : m_pData->chairs)
            if (r.nUserId == nUserId) return &r;
    }
    if (bLookers) {
        for (const PlayerRecord& r : m_pData->lookers)
            if (r.nUserId == nUserId) return &r;
    }
    return nullptr;
}

PlayerRecord* CGameSession::FindUser(int nUserId) { return Find(nUserId, true, true); }
BOOL CGameSession::IsPlayerId(int nUserId) const { return Find(nUserId, true, false) != nullptr; }
BOOL CGameSession::IsLookerId(int nUserId) const { return !IsPlayerId(nUserId) && Find(nUserId, false, true); }

PlayerRecord* CGameSession::ChairSlot(int nChair)
{
    return nChair >= 0 && nChair < SESSION_CHAIRS ? &m_pData->chairs[nChair] : nullptr;
}

PlayerRecord* CGameSession::LookerSlot(int nIndex)
{
    return nIndex >= 0 && nIndex < SESSION_LOOKERS ? &m_pData->lookers[nIndex] : nullptr;
}

BOOL CGameSession::IsChairTaken(int nChair) const { return GetChairUserId(nChair) != 0; }

int CGameSession::GetChairUserId(int nChair) const
{
    return nChair >= 0 && nChair < SESSION_CHAIRS ? m_pData->chairs[nChair].nUserId : 0;
}

int CGameSession::GetUserChair(int nUserId)
{
    const PlayerRecord* p = FindUser(nUserId);
    // The chair comes from the record, not from the slot's index, so a looker yields the chair its
    // record names.
    return p ? p->nChairNo : -1;
}

BOOL CGameSession::IsUserFlag1(int nUserId)
{
    const PlayerRecord* p = FindUser(nUserId);
    return p && (p->nUserFlags & 0x1);
}

BOOL CGameSession::IsUserFlag1000(int nUserId)
{
    // Searches lookers first, the reverse of FindUser, so for a user in both arrays the looker
    // record's bit decides.
    const PlayerRecord* pLooker = Find(nUserId, false, true);
    const PlayerRecord* p = pLooker ? pLooker : Find(nUserId, true, false);
    return p && (p->nUserFlags & 0x1000);
}

int CGameSession::GetUserWordA4(int nUserId)
{
    const PlayerRecord* p = FindUser(nUserId);
    return p ? p->nWordA4 : 0;
}

namespace {

CString Label(const PlayerRecord& r)
{
    const std::string name = FieldText(r.szName, sizeof(r.szName));
    const std::string tag = FieldText(r.szTag, sizeof(r.szTag));
    CString out;
    // A user "Lin" with the tag "A" becomes "Lin[A]"; without a tag the brackets are left out.
    if (tag.empty()) {
        out = name.c_str();
    } else {
        out.Format("%s[%s]", name.c_str(), tag.c_str());
    }
    return out;
}

} // namespace

CString CGameSession::GetChairUserName(int nChair) const
{
    if (nChair < 0 || nChair >= SESSION_CHAIRS) return CString();
    return FieldString(m_pData->chairs[nChair].szName);
}

CString CGameSession::GetChairUserLabel(int nChair) const
{
    if (nChair < 0 || nChair >= SESSION_CHAIRS) return CString();
    return Label(m_pData->chairs[nChair]);
}

CString CGameSession::GetUserName(int nUserId)
{
    const PlayerRecord* p = FindUser(nUserId);
    return p ? FieldString(p->szName) : CString();
}

CString CGameSession::GetUserLabel(int nUserId)
{
    const PlayerRecord* p = FindUser(nUserId);
    return p ? Label(*p) : CString();
}

MatchPlayerRecord* CGameSession::FindMatchPlayer(int nUserId)
{
    if (nUserId == 0) return nullptr;
    for (MatchPlayerRecord& r : m_pData->matchPlayers)
        if (r.nUserId == nUserId) return &r;
    return nullptr;
}

int CGameSession::GetMatchChairValue(int nChair, BOOL bMatch) const
{
    if (!bMatch || nChair < 0 || nChair >= MATCH_PLAYERS) return -1;
    const MatchPlayerRecord& r = m_pData->matchPlayers[nChair];
    // Byte offsets become word numbers: 88 / 4 is word 22, which has to be nonzero before word 24
    // counts. A chair outside the range or bMatch FALSE gives -1 too.
    return MatchWord(r, 88 / 4) ? MatchWord(r, 96 / 4) : -1;
}

CString CGameSession::GetNameListText(int nId) const
{
    auto it = m_nameList.find(nId);
    return it == m_nameList.end() ? CString() : it->second;
}

void CGameSession::PackPlayerRecord(const PlayerRecord& r, CompactPlayerRecord& out) const
{
    // Zeroing first clears whatever the lines below do not set, so no leftover memory stays in the
    // record. The level text is not copied; UnpackPlayerRecord finds it again by nLevelId.
    std::memset(&out, 0, sizeof(out));
    out.nUserId = r.nUserId;
    out.nUserFlags = r.nUserFlags;
    out.nStatus = r.nStatus;
    out.nTableNo = r.nTableNo;
    out.nChairNo = r.nChairNo;
    out.nCarried1 = r.nCarried1;
    out.nCarried2 = r.nCarried2;
    out.nNetSpeed = r.nNetSpeed;
    out.nCharacterId = r.nCharacterId;
    CopyGbkField(out.szName, FieldText(r.szName, sizeof(r.szName)).c_str());
    CopyGbkField(out.szTag, FieldText(r.szTag, sizeof(r.szTag)).c_str());
    out.nSilver = r.nSilver;
    out.nLevelId = r.nLevelId;
    out.nScore = r.nScore;
    out.nDisconnects = r.nDisconnects;
    out.nWins = r.nWins;
    out.nLosses = r.nLosses;
    out.nDraws = r.nDraws;
    out.nGames = r.nGames;
    out.nTimeValue = r.nTimeValue;
}

namespace {

// The fields the player forms share, by name.
template <typename From> void CopySharedFields(const From& r, PlayerRecord& out)
{
    // The whole target is cleared, so callers have to set the table number, net speed and level
    // text after this call, not before.
    std::memset(&out, 0, sizeof(out));
    out.nUserId = r.nUserId;
    out.nUserFlags = r.nUserFlags;
    out.nStatus = r.nStatus;
    out.nChairNo = r.nChairNo;
    out.nCarried1 = r.nCarried1;
    out.nCarried2 = r.nCarried2;
    out.nCharacterId = r.nCharacterId;
    CopyGbkField(out.szName, FieldText(r.szName, sizeof(r.szName)).c_str());
    CopyGbkField(out.szTag, FieldText(r.szTag, sizeof(r.szTag)).c_str());
    out.nSilver = r.nSilver;
    out.nLevelId = r.nLevelId;
    out.nScore = r.nScore;
    out.nDisconnects = r.nDisconnects;
    out.nWins = r.nWins;
    out.nLosses = r.nLosses;
    out.nDraws = r.nDraws;
    out.nGames = r.nGames;
    out.nTimeValue = r.nTimeValue;
    // Whole 60ths of the time value, rounded down: 150 gives 2.
    out.nExperience = r.nTimeValue / 60;
}

} // namespace

void CGameSession::UnpackPlayerRecord(const CompactPlayerRecord& r, PlayerRecord& out) const
{
    CopySharedFields(r, out);
    out.nTableNo = r.nTableNo;
    out.nNetSpeed = r.nNetSpeed;
    // The level text is looked up by id, so SetNameList has to have run before; an id that is not
    // in the list gives an empty text.
    CopyGbkField(out.szLevelText, GetNameListText(r.nLevelId).GetString());
}

void CGameSession::UnpackPlayerRecord128(const PlayerRecord128& r, PlayerRecord& out) const
{
    CopySharedFields(r, out);
    CopyGbkField(out.szLevelText, FieldText(r.szLevelText, sizeof(r.szLevelText)).c_str());
}

void CGameSession::MatchPlayerToRecord(const MatchPlayerRecord& r, int nTableNo, int nChairNo, PlayerRecord& out)
{
    std::memset(&out, 0, sizeof(out));
    out.nUserId = r.nUserId;
    out.nUserFlags = r.nUserFlags;
    CopyGbkField(out.szName, FieldText(r.szName, sizeof(r.szName)).c_str());
    CopyGbkField(out.szTag, FieldText(r.szTag, sizeof(r.szTag)).c_str());
    out.nCarried1 = r.nCarried1;
    out.nCarried2 = r.nCarried2;
    out.nCharacterId = r.nCharacterId;
    // MatchWord counts in 4-byte words, so word 48 is byte 192. The words are not in the order of
    // the fields: the disconnects sit at 53, behind the games at 52. Status, level, score and
    // experience stay 0.
    out.nSilver = MatchWord(r, 48);
    out.nDisconnects = MatchWord(r, 53);
    out.nWins = MatchWord(r, 49);
    out.nLosses = MatchWord(r, 50);
    out.nDraws = MatchWord(r, 51);
    out.nGames = MatchWord(r, 52);
    out.nTimeValue = MatchWord(r, 54);
    out.nTableNo = nTableNo;
    out.nChairNo = nChairNo;
    // The client's own record also sets the session's table and chair. The test for 0 keeps an
    // empty record from matching a session that has no user id.
    if (r.nUserId != 0 && r.nUserId == GetUserId()) {
        m_pData->cmd.nChairNo = nChairNo;
        m_pData->cmd.nTableNo = nTableNo;
    }
}

BOOL CGameSession::LoadTableRecords(const TableRecordsMessage& table)
{
    if (!table.bWhole) return FALSE;
    const int n = static_cast<int>(table.players.size());
    // The ids stand in words 3 to 15; a table has at most 8 chairs.
    for (int i = 0; i < n; ++i) {
        // On this path a player's chair is the position in the message, for the client's own chair
        // as for the slots below; the chair number inside each record is not used to place it.
        if (table.head.nUserIds[i] == GetUserId()) m_pData->cmd.nChairNo = i;
    }
    m_pData->cmd.nTableNo = table.head.nTableNo;
    m_pData->table.nPlayerCount = n;
    // Cleared first, so chairs beyond the n records read as empty.
    std::memset(m_pData->chairs, 0, sizeof(m_pData->chairs));
    for (int i = 0; i < n; ++i)
        UnpackPlayerRecord(table.players[static_cast<size_t>(i)], m_pData->chairs[i]);
    return TRUE;
}

BOOL CGameSession::LoadTableRecordsByChair(const TableChangedMessage& table)
{
    if (!table.bWhole) return FALSE;
    const int32_t nChair = table.head.nMyChair;
    m_pData->cmd.nTableNo = table.head.nTableNo;
    if (nChair >= 0 && nChair < SESSION_CHAIRS) m_pData->cmd.nChairNo = nChair;
    // Places each record by its own chair number and does not clear the chairs first: those the
    // message does not name keep their record. ChairSlot gives null for a number outside 0 to 7,
    // and that record is dropped.
    for (const CompactPlayerRecord& r : table.players)
        if (PlayerRecord* pSlot = ChairSlot(r.nChairNo)) UnpackPlayerRecord(r, *pSlot);
    return TRUE;
}

void CGameSession::UpdateOtherPlayers(const SeatRecordsMessage& seats)
{
    for (const CompactPlayerRecord& r : seats.players) {
        // The client's own record stays as it is, even when the message brings one for its chair.
        if (r.nChairNo == GetChairNo()) continue;
        if (PlayerRecord* pSlot = ChairSlot(r.nChairNo)) UnpackPlayerRecord(r, *pSlot);
    }
}

BOOL CGameSession::SetRoomTableInfo(const BYTE* pBody, DWORD nLength)
{
    // The highest word read is 16, bytes 64 to 67, hence 68.
    if (!pBody || nLength < 68) return FALSE;
    m_pData->room.room.nRoomId = Word(pBody, 0);
    m_pData->cmd.nTableNo = Word(pBody, 1);
    m_pData->table.nPlayerCount = Word(pBody, 2);
    m_pData->room.room.dwTypeFlags = static_cast<uint32_t>(Word(pBody, 4));
    m_pData->room.room.dwOptions = static_cast<uint32_t>(Word(pBody, 16));
    return TRUE;
}

BOOL CGameSession::SetMatchStart(const MatchStartMessage& start)
{
    m_pData->matchStart = start.start;
    const int n = static_cast<int>(std::min<size_t>(start.players.size(), MATCH_PLAYERS));
    std::memset(m_pData->matchPlayers, 0, sizeof(m_pData->matchPlayers));
    std::copy(start.players.begin(), start.players.begin() + n, m_pData->matchPlayers);
    m_pData->nMatchPlayerCount = n;
    m_pData->room.room.nRoomId = m_pData->matchStart.nRoomId;
    m_pData->nMatchExtra = m_pData->matchStart.nExtra;
    m_pData->cmd.nTableNo = m_pData->matchStart.nTableNo;
    m_pData->table.nPlayerCount = n;
    // The chairs are rebuilt from the stored match players; each one's position becomes its chair,
    // and MatchPlayerToRecord sets the session's own chair on the way.
    std::memset(m_pData->chairs, 0, sizeof(m_pData->chairs));
    for (int i = 0; i < n; ++i)
        MatchPlayerToRecord(m_pData->matchPlayers[i], m_pData->matchStart.nTableNo, i, m_pData->chairs[i]);
    return TRUE;
}

BOOL CGameSession::LoadStartup(const BYTE* pData, DWORD nLength, std::string& strError)
{
    // The data is one run: room, table, players, lookers, and the name list if the room's flag is
    // set. Nothing is stored until the counts and the length have been checked.
    constexpr DWORD HEAD = sizeof(RoomRecord) + sizeof(TableRecord);
    if (!pData || nLength < HEAD) {
        strError = "start-up data of " + std::to_string(nLength) + " bytes is shorter than its room and table";
        return FALSE;
    }
    RoomRecord room;
    TableRecord table;
    std::memcpy(&room, pData, sizeof(room));
    std::memcpy(&table, pData + sizeof(room), sizeof(table));
    const int nPlayers = table.nPlayerCount;
    const int nLookers = table.nLookerCount;
    // Checked before the size is computed: negative or huge counts would otherwise wrap in the
    // unsigned arithmetic and let short data pass.
    if (nPlayers < 0 || nPlayers > SESSION_CHAIRS || nLookers < 0 || nLookers > SESSION_LOOKERS) {
        strError = "start-up data names " + std::to_string(nPlayers) + " players and " + std::to_string(nLookers) +
                   " lookers";
        return FALSE;
    }
    // With 3 players, 1 looker and no name list, four records follow the head; at 320 bytes each,
    // that is 1280 more.
    const DWORD nNeed = HEAD + static_cast<DWORD>(nPlayers + nLookers) * sizeof(PlayerRecord) +
                        (room.nNameListFlag ? NAME_LIST_SIZE : 0);
    if (nLength < nNeed) {
        strError = "start-up data of " + std::to_string(nLength) + " bytes, its records need " + std::to_string(nNeed);
        return FALSE;
    }
    CopyGbkField(room.szAreaName, FieldText(room.szAreaName, sizeof(room.szAreaName)).c_str());
    CopyGbkField(room.szWebHost1, FieldText(room.szWebHost1, sizeof(room.szWebHost1)).c_str());
    CopyGbkField(room.szWebHost2, FieldText(room.szWebHost2, sizeof(room.szWebHost2)).c_str());
    CopyGbkField(room.szRoomName, FieldText(room.szRoomName, sizeof(room.szRoomName)).c_str());
    std::memset(&m_pData->room, 0, sizeof(m_pData->room));
    m_pData->room.room = room;
    m_pData->table = table;
    std::memset(m_pData->chairs, 0, sizeof(m_pData->chairs));
    std::memset(m_pData->lookers, 0, sizeof(m_pData->lookers));
    // Under this condition players with the left-out status are skipped, except the one in the
    // client's own chair, whose record the check at the end needs.
    const bool bSkipLeft = (room.dwOptions & ROOM_OPTION_BIT40) && !(room.dwOptions & ROOM_OPTION_FORCE_EXIT_OFF);
    const BYTE* p = pData + HEAD;
    int nKept = 0;
    for (int i = 0; i < nPlayers; ++i, p += sizeof(PlayerRecord)) {
        PlayerRecord r;
        std::memcpy(&r, p, sizeof(r));
        TerminatePlayerTexts(r);
        // The continue still runs the loop's step on p, so a skipped record does not shift the
        // ones behind it.
        if (bSkipLeft && r.nChairNo != GetChairNo() && r.nStatus == PLAYER_STATUS_LEFT_OUT) continue;
        PlayerRecord* pSlot = ChairSlot(r.nChairNo);
        if (!pSlot) continue;
        *pSlot = r;
        ++nKept;
    }
    // The count named in the data gives way to the number of records taken over.
    m_pData->table.nPlayerCount = nKept;
    for (int i = 0; i < nLookers; ++i, p += sizeof(PlayerRecord)) {
        std::memcpy(&m_pData->lookers[i], p, sizeof(PlayerRecord));
        TerminatePlayerTexts(m_pData->lookers[i]);
    }
    // Both loops have advanced p past all the records, kept or not, so it now stands at the list.
    if (room.nNameListFlag) SetNameList(reinterpret_cast<const char*>(p), NAME_LIST_SIZE);
    const PlayerRecord* pMe = FindUser(GetUserId());
    // The client must find itself in the data with the chair and look-on state it was started
    // with. This test runs last, on the filled slots, so the session already holds the new data
    // when it fails.
    if (!pMe || (pMe->nLookOn != 0) != (IsLookOn() != 0) || pMe->nChairNo != GetChairNo()) {
        strError = pMe ? "the player's own record has another chair or look-on state"
                       : "the start-up data holds no record of the player";
        return FALSE;
    }
    return TRUE;
}

BOOL CGameSession::LoadMatchStartup(const BYTE* pData, DWORD nLength, std::string& strError)
{
    constexpr DWORD NEED = MATCH_ROOM_RECORD_SIZE + sizeof(TableRecord) + sizeof(PlayerRecord) + MATCH_RECORD_SIZE;
    if (!pData || nLength < NEED) {
        strError = "tournament start-up data of " + std::to_string(nLength) + " bytes, its records need " +
                   std::to_string(NEED);
        return FALSE;
    }
    std::memcpy(&m_pData->room, pData, MATCH_ROOM_RECORD_SIZE);
    std::memcpy(&m_pData->table, pData + MATCH_ROOM_RECORD_SIZE, sizeof(TableRecord));
    std::memset(m_pData->chairs, 0, sizeof(m_pData->chairs));
    // Tournament data carries a single player record, which goes to chair 0; the session's own
    // chair is set to 0 below to match.
    std::memcpy(&m_pData->chairs[0], pData + MATCH_ROOM_RECORD_SIZE + sizeof(TableRecord), sizeof(PlayerRecord));
    TerminatePlayerTexts(m_pData->chairs[0]);
    std::memcpy(m_pData->matchRecord, pData + MATCH_ROOM_RECORD_SIZE + sizeof(TableRecord) + sizeof(PlayerRecord),
                MATCH_RECORD_SIZE);
    // Ends the second match text, which may run to the record's last byte.
    m_pData->matchRecord[MATCH_RECORD_SIZE - 1] = 0;
    m_pData->cmd.nChairNo = 0;
    return TRUE;
}

int CGameSession::AddLooker(const PlayerRecord& record)
{
    // Id 0 is refused because the slot would still look free while nLookerCount had gone up.
    if (record.nUserId == 0) return -1;
    for (int i = 0; i < SESSION_LOOKERS; ++i) {
        if (m_pData->lookers[i].nUserId == 0) {
            m_pData->lookers[i] = record;
            TerminatePlayerTexts(m_pData->lookers[i]);
            ++m_pData->table.nLookerCount;
            return i;
        }
    }
    return -1;
}

void CGameSession::SetNameList(const char* pszList, size_t nSize)
{
    m_nameList.clear();
    // Reading is bounded by nSize, so the list needs no zero byte of its own; the vector then
    // gives SplitByBar a writable, zero-ended copy.
    std::string text = FieldText(pszList, nSize);
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    char* fields[NAME_LIST_MAX];
    const int n = SplitByBar(buffer.data(), fields, NAME_LIST_MAX, nullptr);
    for (int i = 0; i < n; ++i) {
        // The last field keeps what follows the 60th text: only up to its own bar counts.
        if (char* bar = std::strchr(fields[i], '|')) *bar = '\0';
        // The first empty text ends the list. Keys are positions from 0: "a|b|c" stores a under 0,
        // b under 1 and c under 2, and UnpackPlayerRecord looks up nLevelId by that number.
        if (!fields[i][0]) break;
        m_nameList[i] = fields[i];
    }
}
