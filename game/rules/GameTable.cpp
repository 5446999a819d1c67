/*
 * Runs one game table: who sits or looks on at which chair, whose turn it is, and how a round
 * starts, settles and resets. The map m_users owns the user objects, while m_pChairPlayer and
 * m_lookers hold raw pointers into it, so those links must go when a user is erased. A round goes
 * through BeginGame, which checks, counts and sets up, then turn calls, then FinishGame, which
 * builds the result and writes it back to the seated players, then PrepareNextGame. Flags, room
 * settings and base values fixed in BeginGame steer the later settlement. The methods here do not
 * enter m_lock, so locking is up to the caller.
 */
#include "game/rules/GameTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/services/GuidText.h"
#include "platform/base/CodePage.h"
#include "platform/base/Time.h"

namespace {

// BuildRoundHistory fills bytes 0 to 59 of this block and leaves the rest zero, so its offsets and
// this size have to change together.
constexpr int ROUND_HISTORY_BASE_BYTES = 88;
constexpr int PLATFORM_RESULT_BYTES = 432;
constexpr DWORD IDLE_TOO_LONG_MS = 60000;
constexpr DWORD STALE_IDLE_MS = 120000;
constexpr DWORD STALE_PLAYING_EXTRA_MS = 10000;

template <typename T> void CopyWords(void* pOut, int nOffset, const T* pValues, int nCount)
{
    std::memcpy(static_cast<uint8_t*>(pOut) + nOffset, pValues, sizeof(T) * static_cast<size_t>(nCount));
}

// Copying the bytes lets nOffset be unaligned. The value lands in the machine's own byte order,
// and the caller must make sure four bytes are there.
void PutWord(void* pOut, int nOffset, int32_t nValue)
{
    std::memcpy(static_cast<uint8_t*>(pOut) + nOffset, &nValue, sizeof nValue);
}

// Counterpart of PutWord, with the same freedom of alignment and no bounds check of its own.
int32_t GetWord(const uint8_t* p, int nOffset)
{
    int32_t n;
    std::memcpy(&n, p + nOffset, sizeof n);
    return n;
}

} // namespace

// The chair count is clamped to 1..MAX_TABLE_CHAIRS here once. The per-chair arrays, the loops
// over chairs and the modulo in NextChair and PrevChair all rest on it: a count of 0 would divide
// by zero, and a larger one would run past the arrays.
CGameTable::CGameTable(int nTableId, int nRoomWord, int nLevelMultiplier, int nChairCount, uint32_t dwTableFlags,
                       int nFifthWord, int /*nUnused*/)
    : m_nTableId(nTableId), m_nRoomWord(nRoomWord), m_nLevelMultiplier(nLevelMultiplier),
      m_nChairCount(std::clamp(nChairCount, 1, MAX_TABLE_CHAIRS)), m_dwTableFlags(dwTableFlags),
      m_nFifthWord(nFifthWord)
{
    InitializeCriticalSection(&m_lock);
    std::memset(m_szGameId, 0, sizeof m_szGameId);
    std::fill(std::begin(m_pChairPlayer), std::end(m_pChairPlayer), nullptr);
    m_nSavedResultSize = 0;
    m_nRoundCount = 0;
    m_bFirstGame = FALSE;
    m_nBankerChair = 0;
    // Naming the class fixes which version runs. Virtual dispatch from a constructor would not
    // reach a derived class anyway.
    CGameTable::ResetState(TRUE);
    CGameTable::ClearTableInfo();
    std::memset(m_nSavedScores, 0, sizeof m_nSavedScores);
}

CGameTable::~CGameTable()
{
    // Drops the raw chair and looker links and destroys the owned users while the other members
    // still exist. The critical section goes last.
    CGameTable::ResetState(TRUE);
    m_pSeatPairs.reset();
    m_pSeatNames.reset();
    DeleteCriticalSection(&m_lock);
}

// pInfo must cover the whole of m_nTableInfo, as no length is passed. A null pointer leaves the
// table unchanged.
void CGameTable::LoadTableInfo(const int32_t* pInfo)
{
    if (!pInfo) return;
    std::memcpy(m_nTableInfo, pInfo, sizeof m_nTableInfo);
    // The round count is taken over from word 30, so the round limit in BeginGame counts on from
    // the loaded value.
    m_nRoundCount = m_nTableInfo[30];
    DWORD dwNow = GetTickCount();
    m_dwLastAction = dwNow;
    m_dwTurnStart = dwNow;
    m_dwTurnStart2 = dwNow;
    // This replaces the whole status word, so a playing or wait bit set earlier is gone after a
    // load.
    m_dwStatus = TABLE_STATUS_IDLE_MARK;
}

void CGameTable::ClearTableInfo()
{
    std::memset(m_nTableInfo, 0, sizeof m_nTableInfo);
}

// Word 1 doubles as the mark that table info was loaded; ClearTableInfo zeroes it again.
BOOL CGameTable::HasTableInfo() const
{
    return m_nTableInfo[1] != 0;
}

// Resets at two depths. With bAll TRUE users, seats, sides, banker and round count go as well;
// with FALSE those stay, along with chair status, base score and base silver, so the same players
// can go on to another round. Time accounts, turn data, saved scores, end kind, countdown and game
// id are cleared either way.
void CGameTable::ResetState(BOOL bAll)
{
    DWORD dwNow = GetTickCount();
    if (bAll) {
        // The looker maps and chair slots point at objects owned by m_users, so they are emptied
        // before m_users.clear() destroys those objects.
        for (auto& lookers : m_lookers)
            lookers.clear();
        std::fill(std::begin(m_pChairPlayer), std::end(m_pChairPlayer), nullptr);
        m_users.clear();
        std::fill(std::begin(m_dwChairOptions), std::end(m_dwChairOptions), 0u);
        std::fill(std::begin(m_nChairPending), std::end(m_nChairPending), 0);
        std::fill(std::begin(m_nChairWordB), std::end(m_nChairWordB), 0);
        std::fill(std::begin(m_dwChairStatus), std::end(m_dwChairStatus), 0u);
        std::fill(std::begin(m_nSide), std::end(m_nSide), -1);
        std::fill(std::begin(m_dwJoinTime), std::end(m_dwJoinTime), 0u);
        std::fill(std::begin(m_nAbsentCount), std::end(m_nAbsentCount), 0);
        m_bFirstGame = FALSE;
        m_nRoundCount = 0;
        m_nBankerChair = 0;
        std::fill(std::begin(m_nEventCount), std::end(m_nEventCount), 0);
        m_nSavedResultSize = 0;
        // The size is built from the same product as the allocation in SaveSeatPairs. The block is
        // wiped but kept, ready for the next players.
        if (m_pSeatPairs)
            std::memset(m_pSeatPairs.get(), 0, static_cast<size_t>(m_nChairCount * m_nChairCount * SEAT_PAIR_BYTES));
        if (m_pSeatNames) std::memset(m_pSeatNames.get(), 0, static_cast<size_t>(m_nChairCount * SEAT_NAME_BYTES));
        m_dwGameStart = dwNow;
    }
    std::memset(m_szGameId, 0, sizeof m_szGameId);
    m_dwStatus = 0;
    m_dwLastAction = dwNow;
    m_nCurrentChair = -1;
    m_dwTurnStart = 0;
    m_dwTurnStart2 = 0;
    m_dwTurnAllowance = 0;
    std::fill(std::begin(m_dwTimeAccount), std::end(m_dwTimeAccount), 0u);
    std::fill(std::begin(m_dwChairTurnTime), std::end(m_dwChairTurnTime), 0u);
    std::fill(std::begin(m_nEventCount), std::end(m_nEventCount), 0);
    std::memset(m_nBlockMatrix, 0, sizeof m_nBlockMatrix);
    m_pSavedResult.reset();
    m_nSavedResultSize = 0;
    m_nEndKind = 0;
    ClearCountdown();
    std::memset(m_nSeatData, 0, sizeof m_nSeatData);
    std::memset(m_nSavedScores, 0, sizeof m_nSavedScores);
    // The base values survive a reset between rounds and are zeroed only on a full one.
    m_nBaseScore = bAll ? 0 : m_nBaseScore;
    m_nBaseSilver = bAll ? 0 : m_nBaseSilver;
    if (bAll) {
        m_bAllOption2 = m_bAllOption4 = m_bAllOption4000 = FALSE;
    }
}

// Cuts the chair's links without freeing anyone: the user objects stay in m_users, and erasing
// them there is the caller's job. It never follows the old player pointer, so it may run after
// that user is destroyed, as RemovePlayer does.
void CGameTable::ResetChair(int nChair)
{
    if (!IsChairInRange(nChair)) return;
    m_pChairPlayer[nChair] = nullptr;
    m_lookers[nChair].clear();
    m_dwChairOptions[nChair] = 0;
    m_dwChairStatus[nChair] = 0;
    m_nSide[nChair] = -1;
    m_dwJoinTime[nChair] = 0;
    m_dwChairTurnTime[nChair] = 0;
    m_dwTimeAccount[nChair] = 0;
    m_nEventCount[nChair] = 0;
    m_nAbsentCount[nChair] = 0;
}

// Returns the table to round zero but leaves seats, lookers, chair status and sides alone, unlike
// ResetState(TRUE).
void CGameTable::ResetTable()
{
    m_nRoundCount = 0;
    m_nBankerChair = 0;
    m_dwStatus = 0;
    m_nCurrentChair = -1;
    m_nBaseScore = 0;
    m_nBaseSilver = 0;
    std::fill(std::begin(m_dwTimeAccount), std::end(m_dwTimeAccount), 0u);
    std::fill(std::begin(m_dwChairTurnTime), std::end(m_dwChairTurnTime), 0u);
    std::memset(m_nSavedScores, 0, sizeof m_nSavedScores);
    m_pSavedResult.reset();
    m_nSavedResultSize = 0;
}

void CGameTable::ResetAll()
{
    ResetState(TRUE);
}

// Returns the new user count, or -1 for a null user, a chair out of range or taken, or an id
// already at the table. The pointer comes in by value, so a refused user is destroyed when the
// call ends. Lookers count towards the id check, so a looker has to be removed before taking a
// seat.
int CGameTable::AddPlayer(std::unique_ptr<TableUser> pUser)
{
    if (!pUser) return -1;
    int nChair = pUser->nChair;
    if (!IsChairInRange(nChair) || m_pChairPlayer[nChair]) return -1;
    if (m_users.count(pUser->nUserId)) return -1;
    pUser->nLookOn = 0;
    // The raw pointer is taken before ownership moves into the map, since pUser is empty
    // afterwards.
    TableUser* pRaw = pUser.get();
    m_users.emplace(pRaw->nUserId, std::move(pUser));
    m_pChairPlayer[nChair] = pRaw;
    // A newcomer must be marked afresh through MarkChairBit2, or MarkAbsentPlayers counts the
    // chair as absent at the next start.
    m_dwChairStatus[nChair] &= ~CHAIR_STATUS_MARK2;
    m_dwChairOptions[nChair] = static_cast<uint32_t>(pRaw->nOptions);
    m_dwJoinTime[nChair] = GetTickCount();
    return GetUserCount();
}

// The chair need not hold a player, and one chair can have several lookers. The return values
// follow AddPlayer.
int CGameTable::AddLooker(std::unique_ptr<TableUser> pUser)
{
    if (!pUser) return -1;
    int nChair = pUser->nChair;
    if (!IsChairInRange(nChair) || m_users.count(pUser->nUserId)) return -1;
    // Zero in nLookOn means a seated player, so a looker arriving with zero gets 1. Other non-zero
    // values are kept.
    if (pUser->nLookOn == 0) pUser->nLookOn = 1;
    TableUser* pRaw = pUser.get();
    m_users.emplace(pRaw->nUserId, std::move(pUser));
    m_lookers[nChair][pRaw->nUserId] = pRaw;
    return GetUserCount();
}

// Takes a user out whatever the role, freeing the chair if there is one. With ppKept the object is
// handed to the caller; without it the erase destroys it. An unknown id gives -1 and leaves
// *ppKept untouched.
int CGameTable::RemovePlayer(int nUserId, std::unique_ptr<TableUser>* ppKept)
{
    auto it = m_users.find(nUserId);
    if (it == m_users.end()) return -1;
    TableUser* pUser = it->second.get();
    int nChair = -1;
    // The chair is found by comparing pointers instead of trusting pUser->nChair, and while the
    // user still exists. It stays -1 for a looker, so no chair is reset then.
    for (int c = 0; c < m_nChairCount; c++)
        if (m_pChairPlayer[c] == pUser) nChair = c;
    for (auto& lookers : m_lookers)
        lookers.erase(nUserId);
    // The move leaves an empty pointer in the map, which the erase on the next line removes.
    if (ppKept) *ppKept = std::move(it->second);
    m_users.erase(it);
    if (nChair >= 0) ResetChair(nChair);
    return GetUserCount();
}

// Refuses a seated player, whose chair slot would otherwise keep pointing at a destroyed object.
// nChair must be the chair the looker was added to, because no other chair's looker map is
// searched.
int CGameTable::RemoveLooker(int nUserId, int nChair)
{
    if (!IsChairInRange(nChair)) return -1;
    auto it = m_users.find(nUserId);
    if (it == m_users.end() || it->second->nLookOn == 0) return -1;
    m_lookers[nChair].erase(nUserId);
    m_users.erase(it);
    return GetUserCount();
}

// With bFromMap FALSE only the looker links go and the user stays owned by the table. An unknown
// id is not an error here: the current user count comes back, not -1.
int CGameTable::RemoveUser(int nUserId, BOOL bFromMap)
{
    for (auto& lookers : m_lookers)
        lookers.erase(nUserId);
    if (bFromMap) {
        auto it = m_users.find(nUserId);
        if (it != m_users.end()) {
            for (int c = 0; c < m_nChairCount; c++)
                if (m_pChairPlayer[c] == it->second.get()) ResetChair(c);
            m_users.erase(it);
        }
    }
    return GetUserCount();
}

BOOL CGameTable::IsSeatedPlayer(int nUserId) const
{
    auto it = m_users.find(nUserId);
    return it != m_users.end() && it->second->nLookOn == 0;
}

BOOL CGameTable::IsLooker(int nUserId) const
{
    auto it = m_users.find(nUserId);
    return it != m_users.end() && it->second->nLookOn != 0;
}

// Lookers are users too; a table is full when every chair holds a player.
BOOL CGameTable::IsFull() const
{
    for (int c = 0; c < m_nChairCount; c++)
        if (!m_pChairPlayer[c]) return FALSE;
    return TRUE;
}

BOOL CGameTable::IsEmpty() const
{
    return m_users.empty();
}

BOOL CGameTable::IsFullAndOpen() const
{
    return IsFull() && m_nTableInfo[1] != 0;
}

BOOL CGameTable::IsChairInRange(int nChair) const
{
    return nChair >= 0 && nChair < m_nChairCount;
}

int CGameTable::GetUserCount() const
{
    return static_cast<int>(m_users.size());
}

// The pointer still belongs to m_users and is good only until that user is removed or the table
// fully reset.
TableUser* CGameTable::FindPlayer(int nUserId) const
{
    auto it = m_users.find(nUserId);
    return it != m_users.end() && it->second->nLookOn == 0 ? it->second.get() : nullptr;
}

TableUser* CGameTable::FindLooker(int nUserId) const
{
    auto it = m_users.find(nUserId);
    return it != m_users.end() && it->second->nLookOn != 0 ? it->second.get() : nullptr;
}

TableUser* CGameTable::GetChairPlayer(int nChair) const
{
    return IsChairInRange(nChair) ? m_pChairPlayer[nChair] : nullptr;
}

int CGameTable::GetLookerCount(int nChair) const
{
    return IsChairInRange(nChair) ? static_cast<int>(m_lookers[nChair].size()) : 0;
}

BOOL CGameTable::ChairHasPlayer(int nChair) const
{
    return IsChairInRange(nChair) && m_pChairPlayer[nChair] != nullptr;
}

// Draws the banker at random. BeginGame calls this before GiveTurnToBanker, so the chair drawn
// here also gets the first turn.
void CGameTable::StartGame()
{
    SetBankerChair(PickFirstChair());
}

// A chair out of range is ignored and the earlier banker stays.
void CGameTable::SetBankerChair(int nChair)
{
    if (IsChairInRange(nChair)) m_nBankerChair = nChair;
}

// Every check runs before anything is counted, so a refused start leaves the round and game counts alone.
int CGameTable::BeginGame(int* pChair, const RoomSettings& room, const BeginLimits& limits)
{
    // *pChair is written only when one chair is to blame. Refusals that concern the whole table
    // pass -1 and leave the caller's value as it was.
    auto refuse = [pChair](int nCode, int nChair) {
        if (pChair && nChair >= 0) *pChair = nChair;
        return nCode;
    };

    BOOL bPartial = FALSE;
    if (AnyChairBit1000() && !AnyChairBit2()) {
        int nReady = 0;
        for (int c = 0; c < m_nChairCount; c++)
            if (m_dwChairStatus[c] & CHAIR_STATUS_MARK2) nReady++;
        if (nReady < limits.nMinReadyChairs) return refuse(BEGIN_ERR_CHAIRS, -1);
        bPartial = TRUE;
    } else {
        // On this path a player is needed in every chair, and the lowest empty chair is the one
        // reported.
        for (int c = 0; c < m_nChairCount; c++)
            if (!m_pChairPlayer[c]) return refuse(BEGIN_ERR_CHAIRS, c);
    }

    int32_t nOptions[MAX_TABLE_CHAIRS];
    // Options are packed without gaps, so nFilled and not the chair count is the length for the
    // flag tests. With nFilled at 0 the three flags are FALSE, so an empty table does not pass as
    // unanimous.
    int nFilled = 0;
    for (int c = 0; c < m_nChairCount; c++)
        if (m_pChairPlayer[c]) nOptions[nFilled++] = m_pChairPlayer[c]->nOptions;
    if (!bPartial && nFilled < m_nChairCount) nFilled = 0;
    BOOL bAll2 = nFilled > 0 && AllHaveFlag2(nOptions, nFilled);
    BOOL bAll4 = nFilled > 0 && AllHaveFlag4(nOptions, nFilled);
    BOOL bAll4000 = nFilled > 0 && AllHaveFlag4000(nOptions, nFilled);

    int nBaseSilver = m_nBaseSilver;
    // Silver is checked only if all seated players carry option 4 and the table flag does not
    // switch the check off. Otherwise m_nBaseSilver keeps the value it had before the start.
    BOOL bSilverCheck = bAll4 && !(m_dwTableFlags & TABLE_FLAG_NO_SILVER_CHECK);
    if (bSilverCheck) {
        // The base silver follows the new room and flags; they are put back should a check refuse the start.
        RoomSettings savedRoom = m_room;
        BOOL bSaved = m_bAllOption2;
        m_room = room;
        m_bAllOption2 = bAll2;
        // ComputeBaseSilver reads the win cap, the room type and m_bAllOption2 from members, which
        // is why they are swapped around this call instead of being passed in.
        nBaseSilver = ComputeBaseSilver(room.nBaseValue);
        m_room = savedRoom;
        m_bAllOption2 = bSaved;
        for (int c = 0; c < m_nChairCount; c++)
            if (m_pChairPlayer[c] && m_pChairPlayer[c]->nSilver < room.nMinSilver) return refuse(BEGIN_ERR_SILVER, c);
    }
    for (int c = 0; c < m_nChairCount; c++) {
        const TableUser* p = m_pChairPlayer[c];
        if (!p) continue;
        // Both limits are inclusive: with a range of 100 to 500, scores of 100 and 500 may play,
        // while 99 and 501 are refused.
        if (p->nScore < room.nMinScore) return refuse(BEGIN_ERR_SCORE_LOW, c);
        if (p->nScore > room.nMaxScore) return refuse(BEGIN_ERR_SCORE_HIGH, c);
    }
    for (int c = 0; c < m_nChairCount; c++) {
        const TableUser* p = m_pChairPlayer[c];
        // The coming game is counted in: with a limit of 10, a player with 9 games may start and
        // one with 10 may not. Widening to 64 bits keeps the + 1 from overflowing.
        if (p && static_cast<int64_t>(p->nGamesPlayed) + 1 > limits.nMaxGames) return refuse(BEGIN_ERR_GAMES, c);
    }
    if (static_cast<int64_t>(m_nRoundCount) + 1 > limits.nMaxRounds) return refuse(BEGIN_ERR_ROUNDS, -1);

    // From here on nothing can refuse, so the changes begin. The count has to rise before
    // UpdateFirstGameFlag, which looks for exactly 1.
    m_nRoundCount++;
    m_dwGameStart = GetTickCount();
    m_nBaseScore = ComputeBaseScore(room.nBaseValue);
    m_bAllOption2 = bAll2;
    m_bAllOption4 = bAll4;
    m_bAllOption4000 = bAll4000;
    // The settings are kept for the whole round: fees, caps, score limit and game time read m_room
    // long after the caller's copy may have gone.
    m_room = room;
    ClearCountdown();
    MarkAbsentPlayers();
    if (bSilverCheck) m_nBaseSilver = nBaseSilver;
    for (int c = 0; c < m_nChairCount; c++)
        if (m_pChairPlayer[c]) m_pChairPlayer[c]->nGamesPlayed++;

    // The copy is made before play starts, so GetChairScores can later return the scores and
    // silver the round began with.
    SaveChairScores(FALSE);
    AllocTableState();
    StartGame();
    BeginPlay();
    // Needs the banker from StartGame. SetCurrentChair restarts the turn clock but sets no
    // allowance; that is up to StartTurn.
    GiveTurnToBanker();
    // Each chair starts as its own side, so a game with partners has to call SetSide after this
    // point.
    ResetSides();
    UpdateFirstGameFlag();
    NewGuidText(m_szGameId);
    return 1;
}

void CGameTable::PrepareNextGame()
{
    // With no winner the banker stays where it was rather than pointing at no chair.
    SetBankerChair(PickNextBanker());
    // The reset comes second because it wipes the end kind and saved scores. It leaves the banker
    // just chosen, the seats and the round count in place.
    ResetState(FALSE);
}

int CGameTable::GetRoundHistorySize() const
{
    return ROUND_HISTORY_BASE_BYTES;
}

// Returns the bytes written, or 0 without touching the buffer when it is null or too small.
int CGameTable::BuildRoundHistory(void* pOut, int nSize)
{
    if (!pOut || nSize < ROUND_HISTORY_BASE_BYTES) return 0;
    std::memset(pOut, 0, ROUND_HISTORY_BASE_BYTES);
    PutWord(pOut, 0, m_nTableId);
    PutWord(pOut, 4, m_nRoomWord);
    PutWord(pOut, 8, m_nChairCount);
    PutWord(pOut, 12, m_nBaseScore);
    PutWord(pOut, 16, m_nBaseSilver);
    // Chair words start at byte 20, so eight chairs end exactly at the round count in byte 52. At
    // a table of four, bytes 36 to 51 stay zero.
    for (int c = 0; c < m_nChairCount; c++)
        PutWord(pOut, 20 + 4 * c, static_cast<int32_t>(m_dwChairStatus[c]));
    PutWord(pOut, 52, m_nRoundCount);
    PutWord(pOut, 56, GetHistoryLength());
    return ROUND_HISTORY_BASE_BYTES;
}

int CGameTable::GetTableStateSize() const
{
    return 0;
}

// Wipes the caller's buffer so that no old bytes are left in it, and returns 0 as the length
// written.
int CGameTable::BuildSeatSnapshot(void* pOut, int nSize, int, BOOL)
{
    if (pOut && nSize > 0) std::memset(pOut, 0, static_cast<size_t>(nSize));
    return 0;
}

int CGameTable::GetStatusSize() const
{
    return 0;
}

int CGameTable::BuildStatus(void* pOut, int nSize, int, BOOL)
{
    if (pOut && nSize > 0) std::memset(pOut, 0, static_cast<size_t>(nSize));
    return 0;
}

// This is also the smallest buffer BuildGameResult accepts.
int CGameTable::GetResultSize() const
{
    return PLATFORM_RESULT_BYTES;
}

BOOL CGameTable::IsIdle() const
{
    return !(m_dwStatus & TABLE_STATUS_PLAYING);
}

// Counts a chair only if no lower chair has the same side, so sides 0, 1, 0, 1 give 2. Unset sides
// are all -1 and count together as one.
int CGameTable::GetSideCount() const
{
    int nCount = 0;
    for (int c = 0; c < m_nChairCount; c++) {
        bool bSeen = false;
        for (int d = 0; d < c; d++)
            if (m_nSide[d] == m_nSide[c]) bSeen = true;
        if (!bSeen) nCount++;
    }
    return nCount;
}

int CGameTable::CountChairsOnSide(int nSide) const
{
    int n = 0;
    for (int c = 0; c < m_nChairCount; c++)
        if (m_nSide[c] == nSide) n++;
    return n;
}

int CGameTable::CountChairsNotOnSide(int nSide) const
{
    return m_nChairCount - CountChairsOnSide(nSide);
}

// Walks in turn order for at most m_nChairCount - 1 steps, so the starting chair is not returned
// even if it is on nSide. At a table of four, a search from chair 0 looks at 3, 2 and 1; -1 means
// none matched.
int CGameTable::NextChairOnSide(int nChair, int nSide) const
{
    if (!IsChairInRange(nChair)) return -1;
    int c = nChair;
    for (int i = 1; i < m_nChairCount; i++) {
        c = NextChair(c);
        if (m_nSide[c] == nSide) return c;
    }
    return -1;
}

int CGameTable::NextChairNotOnSide(int nChair, int nSide) const
{
    if (!IsChairInRange(nChair)) return -1;
    int c = nChair;
    for (int i = 1; i < m_nChairCount; i++) {
        c = NextChair(c);
        if (m_nSide[c] != nSide) return c;
    }
    return -1;
}

void CGameTable::ResetSides()
{
    for (int c = 0; c < m_nChairCount; c++)
        m_nSide[c] = c;
}

BOOL CGameTable::IsSame(int a, int b) const
{
    return a == b;
}

int CGameTable::GetSide(int nChair) const
{
    return IsChairInRange(nChair) ? m_nSide[nChair] : -1;
}

void CGameTable::SetSide(int nChair, int nSide)
{
    if (IsChairInRange(nChair)) m_nSide[nChair] = nSide;
}

// The flag latches: it is set in round one and later calls do not lower it. A full ResetState
// does.
BOOL CGameTable::UpdateFirstGameFlag()
{
    if (m_nRoundCount == 1) m_bFirstGame = TRUE;
    return m_bFirstGame;
}

BOOL CGameTable::GetFirstGameFlag() const
{
    return m_bFirstGame;
}

int CGameTable::GetCurrentChair() const
{
    return m_nCurrentChair;
}

// Must run before m_nCurrentChair and m_dwTurnStart are overwritten, or the time goes to the wrong
// chair. A turn begun at tick 1000 and ended at 4500 adds 3500 ms. Unsigned subtraction stays
// right when the tick count wraps, and with no current chair (-1) nothing is booked.
void CGameTable::BookPreviousChairTime(DWORD dwNow)
{
    if (IsChairInRange(m_nCurrentChair)) m_dwTimeAccount[m_nCurrentChair] += dwNow - m_dwTurnStart;
}

// Closes the running turn and opens a new one with a fresh allowance. It also stamps the chair's
// own turn time, which IsChairTimedOut measures from.
void CGameTable::StartTurn(int nChair, int nFactor)
{
    DWORD dwNow = GetTickCount();
    BookPreviousChairTime(dwNow);
    m_nCurrentChair = nChair;
    m_dwTurnStart = dwNow;
    m_dwTurnStart2 = dwNow;
    m_dwLastAction = dwNow;
    if (IsChairInRange(nChair)) m_dwChairTurnTime[nChair] = dwNow;
    // This comes to nFactor + 1 seconds: factor 0 gives 5 * 200 = 1000 ms and factor 14 gives 75 *
    // 200 = 15000 ms.
    m_dwTurnAllowance = static_cast<DWORD>((nFactor * 5 + 5) * 200);
}

// Moves the turn as StartTurn does but leaves the allowance and the chair's own turn time as they
// were.
void CGameTable::SetCurrentChair(int nChair)
{
    DWORD dwNow = GetTickCount();
    BookPreviousChairTime(dwNow);
    m_nCurrentChair = nChair;
    m_dwTurnStart = dwNow;
    m_dwTurnStart2 = dwNow;
    m_dwLastAction = dwNow;
}

void CGameTable::TouchAction()
{
    m_dwLastAction = GetTickCount();
}

// Play runs towards lower chair numbers. Adding the chair count first keeps the left side of the
// modulo from going negative: with four chairs, chair 0 gives (4 + 0 - 1) % 4 = 3.
int CGameTable::NextChair(int nChair) const
{
    return (m_nChairCount + nChair - 1) % m_nChairCount;
}

int CGameTable::PrevChair(int nChair) const
{
    return (nChair + 1) % m_nChairCount;
}

int CGameTable::GiveTurnToBanker()
{
    SetCurrentChair(m_nBankerChair);
    return m_nCurrentChair;
}

int CGameTable::PickFirstChair()
{
    return RandomBelow(m_random, m_nChairCount);
}

int CGameTable::PickNextBanker()
{
    return RandomBelow(m_random, m_nChairCount);
}

int CGameTable::RecordWord0(const int32_t* pRecord) const
{
    return pRecord ? pRecord[0] : 0;
}

int CGameTable::RecordWord1(const int32_t* pRecord) const
{
    return pRecord ? pRecord[1] : 0;
}

// Adds bits to those already set and returns the whole word. Even a call with 0 counts as
// activity, since it renews the last action time.
uint32_t CGameTable::SetStatusBits(uint32_t dwBits)
{
    m_dwStatus |= dwBits;
    // Playing and the idle mark exclude each other here, so IsStatus2 turns FALSE once play
    // begins.
    if (dwBits & TABLE_STATUS_PLAYING) m_dwStatus &= ~TABLE_STATUS_IDLE_MARK;
    m_dwLastAction = GetTickCount();
    return m_dwStatus;
}

void CGameTable::ClearStatusBits(uint32_t dwBits)
{
    m_dwStatus &= ~dwBits;
    m_dwLastAction = GetTickCount();
}

// Replaces the word as given; the rule that playing clears the idle mark is not applied on this
// path.
void CGameTable::SetStatus(uint32_t dwStatus)
{
    m_dwStatus = dwStatus;
    m_dwLastAction = GetTickCount();
}

uint32_t CGameTable::BeginPlay()
{
    return SetStatusBits(TABLE_STATUS_PLAYING);
}

uint32_t CGameTable::EndPlay()
{
    return SetStatusBits(0);
}

void CGameTable::SetWaitBit()
{
    SetStatusBits(TABLE_STATUS_WAIT);
}

void CGameTable::ClearWaitBit()
{
    ClearStatusBits(TABLE_STATUS_WAIT);
}

// Leaves the block alone, so BuildGameResult goes on with the points already in it.
int CGameTable::SettlePoints(GameResultBlock*, int, int, int32_t*)
{
    return 0;
}

// Decides by side, not by chair. With sides 0, 1, 0, 1 and banker 2, a banker win makes chairs 0
// and 2 winners, and either kind of banker loss makes it 1 and 3. Any other end kind has no
// winner.
BOOL CGameTable::IsWinner(const GameResultBlock*, int, int nChair) const
{
    if (!IsChairInRange(nChair)) return FALSE;
    int nBankerSide = GetSide(m_nBankerChair);
    if (m_nEndKind == END_BANKER_WON) return m_nSide[nChair] == nBankerSide;
    if (m_nEndKind == END_BANKER_LOST || m_nEndKind == END_BANKER_LOST_FORCED) return m_nSide[nChair] != nBankerSide;
    return FALSE;
}

// Both kinds count as the same loss in IsWinner; the distinction is carried on in the result's
// nEndKind.
void CGameTable::SetLostEnd(BOOL bForced)
{
    m_nEndKind = bForced ? END_BANKER_LOST_FORCED : END_BANKER_LOST;
}

void CGameTable::SetDrawEnd()
{
    m_nEndKind = END_NO_WINNER;
}

int CGameTable::GetTableInfoWord1() const
{
    return m_nTableInfo[1];
}

// A positive given value wins outright. Otherwise the seated players' scores are packed and
// ValueForLevel decides, falling back on its default when nobody is seated.
int CGameTable::ComputeBaseScore(int nGiven)
{
    if (nGiven > 0) return nGiven;
    int32_t nScores[MAX_TABLE_CHAIRS];
    int n = 0;
    for (int c = 0; c < m_nChairCount; c++)
        if (m_pChairPlayer[c]) nScores[n++] = m_pChairPlayer[c]->nScore;
    if (n == 0) return ValueForLevel(nullptr, 0);
    return ValueForLevel(nScores, n);
}

// Works out a unit from the seated players' silver, multiplies it and then applies the room's win
// cap. It reads m_room and m_bAllOption2, so both must be current when it is called. Without
// players it is 0.
int CGameTable::ComputeBaseSilver(int nMultiplier)
{
    int32_t nSilver[MAX_TABLE_CHAIRS];
    int n = 0;
    for (int c = 0; c < m_nChairCount; c++)
        if (m_pChairPlayer[c]) nSilver[n++] = m_pChairPlayer[c]->nSilver;
    if (n == 0) return 0;
    int nUnit = ComputeSilverUnit(nSilver, m_bAllOption2 ? 0 : m_nRoomWord);
    // The product is formed in 64 bits and clamped to int range at the end, so large stakes do not
    // wrap.
    int64_t nValue = static_cast<int64_t>(nUnit) * nMultiplier;
    int nWinCap = m_room.nWinCap;
    if (nWinCap > 0) {
        if (m_room.nRoomType == 0 || m_room.nRoomType == 1) {
            // A plain upper limit: a unit of 50 times 4 is 200, and a cap of 150 brings it to 150.
            nValue = std::min<int64_t>(nValue, nWinCap);
        } else if (m_room.nRoomType >= 7 && m_room.nRoomType <= 9) {
            int nSmallest = INT32_MAX;
            for (int i = 0; i < n; i++)
                if (nSilver[i] > 0) nSmallest = std::min(nSmallest, static_cast<int>(nSilver[i]));
            // For these room types the cap replaces the value, even a lower one, once the poorest
            // player with positive silver can cover it. With a cap of 500 and a smallest holding
            // of 800 the result is 500 for a product of 200 or of 900; with a smallest holding of
            // 300 the product stands. INT32_MAX means that nobody had positive silver.
            if (nSmallest != INT32_MAX && nSmallest >= nWinCap) nValue = nWinCap;
        }
    }
    return static_cast<int>(std::clamp<int64_t>(nValue, INT32_MIN, INT32_MAX));
}

int CGameTable::LevelOf(int nScore) const
{
    return LevelFromScore(nScore, m_nLevelMultiplier);
}

// Levels follow the score after the change, so the changes must be final by now. The three arrays
// need an entry for each chair.
void CGameTable::ComputeLevels(const int32_t* pOldScores, const int32_t* pChanges, int32_t* pLevels) const
{
    for (int c = 0; c < m_nChairCount; c++)
        pLevels[c] = LevelOf(pOldScores[c] + pChanges[c]);
}

// Loaded table info has priority with its word 31, then comes the lowest level value when there
// are no scores, and only then the scores themselves.
int CGameTable::ValueForLevel(const int32_t* pScores, int n) const
{
    if (HasTableInfo()) return m_nTableInfo[31];
    if (!pScores || n < 1) return LevelValues[0];
    return ValueByLevel(pScores, 0, n, m_nLevelMultiplier);
}

// Takes the length of pValues from the number of seated players, so the caller must pack one value
// per seated player. At least 1 is passed on even for an empty table.
int CGameTable::ComputeSilverUnit(const int32_t* pValues, int x) const
{
    int n = 0;
    for (int c = 0; c < m_nChairCount; c++)
        if (m_pChairPlayer[c]) n++;
    return SilverUnit(pValues, x, std::max(n, 1));
}

// Does nothing while a chair has its ready bit set, so names already in the block stay. Without a
// name map the fields are filled with an empty name.
void CGameTable::FillLevelNames(GameResultBlock* pResult, const LevelNameMap* pNames) const
{
    if (!pResult || AnyChairBit1()) return;
    for (int c = 0; c < m_nChairCount; c++) {
        char szName[64] = {};
        if (pNames) LookupLevelName(*pNames, pResult->nLevels[c], szName, sizeof szName);
        CopyGbkField(pResult->szLevelNames[c], sizeof pResult->szLevelNames[c], szName);
    }
}

// FinishGame calls this after the players' silver has been updated, so the next base silver comes
// from the new holdings.
void CGameTable::FillResultBase(GameResultBlock* pResult)
{
    if (pResult) pResult->nNextBaseSilver = ComputeBaseSilver(m_room.nBaseValue);
}

int CGameTable::SumChairs(const int32_t* pValues) const
{
    return SumInts(pValues, m_nChairCount);
}

int CGameTable::GetFeeUnitCap() const
{
    return FEE_UNIT_CAP;
}

BOOL CGameTable::CheckPositive(int32_t* pFirst, int32_t* pSecond, int nValue) const
{
    // The leading colons pick the free function; without them the member would call itself. The
    // other wrappers below need them for the same reason.
    return ::CheckPositive(pFirst, pSecond, m_nChairCount, nValue);
}

// Bit c stands for chair c, so players in chairs 0 and 2 give 5.
uint32_t CGameTable::SeatedMask() const
{
    uint32_t dwMask = 0;
    for (int c = 0; c < m_nChairCount; c++)
        if (m_pChairPlayer[c]) dwMask |= 1u << c;
    return dwMask;
}

void CGameTable::CapLosses(int32_t* pChanges, const int32_t* pSilver) const
{
    ::CapLosses(pChanges, pSilver, SeatedMask(), m_nChairCount, (m_dwTableFlags & TABLE_FLAG_OWN_SILVER_LIMIT) != 0);
}

void CGameTable::TakeFees(int32_t* pChanges, int32_t* pFees, const int32_t* pSilver) const
{
    ::TakeFees(pChanges, pFees, pSilver, SeatedMask(), m_nChairCount, m_room);
}

void CGameTable::TakeWinTax(const int32_t* pChanges, int32_t* pTaxes) const
{
    ::TakeWinTax(pChanges, pTaxes, SeatedMask(), m_nChairCount, m_room);
}

void CGameTable::TakeChairFee(int32_t* pChange, int32_t* pFee) const
{
    ::TakeChairFee(pChange, pFee, m_room);
}

int CGameTable::TakeChairTax(int nGain, int nThreshold) const
{
    return ::TakeChairTax(nGain, nThreshold);
}

// The platform's result steps, after the game has written its own fields.
int CGameTable::BuildGameResult(GameResultBlock* pResult, int nSize, int nChair)
{
    if (!pResult || nSize < GetResultSize()) return 0;
    pResult->nEndKind = m_nEndKind;
    pResult->nChairCount = m_nChairCount;
    pResult->nRoundCount = m_nRoundCount;
    pResult->nBanker = m_nBankerChair;
    // The block has room for more chairs than a table may use, and the spare entries are set to
    // -1.
    for (int c = 0; c < RESULT_CHAIRS; c++)
        pResult->nSides[c] = c < m_nChairCount ? m_nSide[c] : -1;
    pResult->nBaseScore = m_nBaseScore;
    pResult->nBaseSilver = m_nBaseSilver;

    // The old values come first, because the silver settlement and the levels below build on them.
    GetChairScores(pResult);
    SettlePoints(pResult, nSize, nChair, pResult->nPoints);
    pResult->bWinner = IsWinner(pResult, nSize, nChair);
    // This step can still alter losses and silver, so it has to run before SettleSilver and
    // ComputeLevels.
    ComputeScoreChanges(pResult, nSize, pResult->nScoreChanges, pResult->nSilverChanges);

    // Silver moves only if all seated players had option 4 at the start and a base silver is set;
    // otherwise the silver changes stay as they are.
    if (m_bAllOption4 && m_nBaseSilver != 0)
        SettleSilver(pResult->nSilverChanges, pResult->nFees, pResult->nOldSilver, SeatedMask(), m_nChairCount, m_room,
                     m_dwTableFlags);

    ComputeLevels(pResult->nOldScores, pResult->nScoreChanges, pResult->nLevels);
    // The flags are added with OR to keep those the game has put in the block.
    pResult->nFlags |= ResultFlagA() | ResultFlagB();
    return 1;
}

// Makes the result final by setting each seated player to old value plus change, not by adding to
// the current value. Repeating it with the same block therefore gives the same numbers.
void CGameTable::RecordScoreHistory(GameResultBlock* pResult, int)
{
    if (!pResult) return;
    BOOL bSilver = m_bAllOption4 && m_nBaseSilver != 0;
    for (int c = 0; c < m_nChairCount; c++) {
        TableUser* p = m_pChairPlayer[c];
        if (!p) continue;
        p->nScore = pResult->nOldScores[c] + pResult->nScoreChanges[c];
        p->nLevel = pResult->nLevels[c];
        // Silver is floored at zero: 300 with a change of -500 leaves 0, not -200.
        if (bSilver) p->nSilver = std::max(0, pResult->nOldSilver[c] + pResult->nSilverChanges[c]);
    }
}

// For an aborted round: zero changes and the level the player already has, so the block shows
// nothing gained or lost. Empty chairs are skipped.
void CGameTable::ClearResultChanges(GameResultBlock* pResult)
{
    if (!pResult) return;
    for (int c = 0; c < m_nChairCount; c++) {
        if (!m_pChairPlayer[c]) continue;
        pResult->nScoreChanges[c] = 0;
        pResult->nSilverChanges[c] = 0;
        pResult->nLevels[c] = m_pChairPlayer[c]->nLevel;
    }
}

// Writes one record per seated player without gaps, so a record's index can differ from its chair,
// which nChair holds. It stops at nMax and returns the number written.
int CGameTable::BuildPlayerResults(const GameResultBlock* pResult, PlayerResultRecord* pOut, int nMax) const
{
    if (!pResult || !pOut) return 0;
    int nSeconds = 0, nMinutes = 0;
    // The time is read once before the loop so that all records of a round agree.
    GetGameTime(&nSeconds, &nMinutes);
    int n = 0;
    for (int c = 0; c < m_nChairCount && n < nMax; c++) {
        const TableUser* p = m_pChairPlayer[c];
        if (!p) continue;
        PlayerResultRecord& r = pOut[n++];
        std::memset(&r, 0, sizeof r);
        r.nUserId = p->nUserId;
        r.nRoomWord = m_nRoomWord;
        r.nChair = c;
        r.nBaseScore = m_nBaseScore;
        r.nBaseSilver = m_nBaseSilver;
        r.nOldScore = pResult->nOldScores[c];
        r.nOldSilver = pResult->nOldSilver[c];
        r.nMinutes = nMinutes;
        r.nSeconds = nSeconds;
        r.nOne = 1;
        // Exactly one of win, loss and draw is 1, judged by the score change alone and not by
        // bWinner.
        r.nWin = pResult->nScoreChanges[c] > 0;
        r.nLoss = pResult->nScoreChanges[c] < 0;
        r.nDraw = pResult->nScoreChanges[c] == 0;
        r.nScoreChange = pResult->nScoreChanges[c];
        r.nSilverChange = pResult->nSilverChanges[c];
        r.nNewLevel = pResult->nLevels[c];
        CopyGbkField(r.szLevelName, sizeof r.szLevelName, pResult->szLevelNames[c]);
        r.nFee = pResult->nFees[c];
    }
    return n;
}

// The setting is in ms while the elapsed time is in seconds: the cap is converted, and clamps rather than zeroes.
void CGameTable::GetGameTime(int* pSeconds, int* pMinutes) const
{
    // A cap of zero or less falls back to 60000 ms, which becomes 60 seconds below. The division
    // cuts off fractions: 25500 ms gives 25.
    int nCapMs = m_room.nGameTimeCapMs > 0 ? m_room.nGameTimeCapMs : 60000;
    ElapsedSecondsAndMinutes(m_dwGameStart, pSeconds, pMinutes, nCapMs / 1000);
}

// Leaves the changes as the game wrote them unless a bonus is allowed, in which case losses may be
// redrawn.
int CGameTable::ComputeScoreChanges(GameResultBlock*, int, int32_t* pScores, int32_t* pSilver)
{
    if (BonusAllowed() && pScores && pSilver) RandomizeLosses(pScores, pSilver);
    return 0;
}

void CGameTable::GetChairScores(GameResultBlock* pResult) const
{
    if (!pResult) return;
    // One chair with the saved-scores bit switches the whole table to the copy made at the start,
    // so a chair whose player has left still has values. Words 6 and 7 of that copy must be score
    // and silver, as SaveChairScores stores them by position.
    BOOL bSaved = AnyChairBit1000();
    for (int c = 0; c < m_nChairCount; c++) {
        if (bSaved) {
            pResult->nOldScores[c] = m_nSavedScores[c][6];
            pResult->nOldSilver[c] = m_nSavedScores[c][7];
        } else if (m_pChairPlayer[c]) {
            pResult->nOldScores[c] = m_pChairPlayer[c]->nScore;
            pResult->nOldSilver[c] = m_pChairPlayer[c]->nSilver;
        }
    }
}

BOOL CGameTable::IsPlaying() const
{
    return (m_dwStatus & TABLE_STATUS_PLAYING) != 0;
}

// Applies only before the first round of a table with loaded info. The limit is exclusive: with 30
// seconds, 29999 ms is early and 30000 ms is not.
BOOL CGameTable::IsEarlyLeave(int nChair, int nSeconds) const
{
    if (IsPlaying() || m_nRoundCount != 0 || !IsChairInRange(nChair) || !HasTableInfo()) return FALSE;
    return GetTickCount() - m_dwJoinTime[nChair] < static_cast<DWORD>(nSeconds) * 1000u;
}

// Answers with the chair that is holding up the game when a different chair asks and nothing has
// happened for more than nSeconds. In other cases it returns nChair, so a result unlike the
// argument signals the timeout.
int CGameTable::CheckTurnTimeout(int nChair, int nSeconds) const
{
    if (nChair != m_nCurrentChair && GetTickCount() - m_dwLastAction > static_cast<DWORD>(nSeconds) * 1000u)
        return m_nCurrentChair;
    return nChair;
}

// For two different valid chairs this is 1 or 0 by side. For the same chair or one out of range it
// is -x, so x of 1 gives -1, which still tests as true.
int CGameTable::AreOpponents(int a, int b, int x) const
{
    if (a != b && IsChairInRange(a) && IsChairInRange(b)) return m_nSide[a] != m_nSide[b];
    return -x;
}

int CGameTable::Negate(int x) const
{
    return -x;
}

// An empty chair counts as holding no silver. The local fee gives the free function a place to
// write even if the caller passes no pFee.
int CGameTable::LimitLoss(int nChair, int nPoints, int* pFee) const
{
    const TableUser* p = GetChairPlayer(nChair);
    int32_t nFee = 0;
    int nLoss = ::LimitLoss(m_nBaseSilver, nPoints, p ? p->nSilver : 0, m_room, &nFee);
    if (pFee) *pFee = nFee;
    return nLoss;
}

// Splits nAmount over the side of chair b and returns the part for chair a, which is not checked
// to be on that side. If that side has no chairs, the full amount comes back.
int CGameTable::ShareOf(int a, int b, int nAmount) const
{
    int nSide = GetSide(b);
    int nCount = CountChairsOnSide(nSide);
    if (nCount < 1) return nAmount;
    int nShare = nAmount / nCount;
    int nFirst = -1;
    for (int c = 0; c < m_nChairCount && nFirst < 0; c++)
        if (m_nSide[c] == nSide) nFirst = c;
    // The lowest chair of the side takes the remainder, so the parts add up: 10 over three chairs
    // is 4, 3 and 3, and -10 is -4, -3 and -3.
    return a == nFirst ? nShare + nAmount % nCount : nShare;
}

// FALSE as soon as one other chair has neither a pending value nor an entry in this chair's row of
// the block matrix. A chair out of range counts as free.
BOOL CGameTable::IsChairFree(int nChair) const
{
    if (!IsChairInRange(nChair)) return TRUE;
    for (int c = 0; c < m_nChairCount; c++) {
        if (c == nChair) continue;
        if (m_nChairPending[c] == 0 && m_nBlockMatrix[nChair][c] == 0) return FALSE;
    }
    return TRUE;
}

// Gives nothing until all chairs, empty ones included, have the ready bit. After that an empty
// chair still gets a record, with its number and zero user data.
int CGameTable::BuildSeatList(SeatListRecord* pOut, int nMax, const LevelNameMap* pNames) const
{
    if (!pOut) return 0;
    for (int c = 0; c < m_nChairCount; c++)
        if (!(m_dwChairStatus[c] & CHAIR_STATUS_READY)) return 0;
    int n = 0;
    for (int c = 0; c < m_nChairCount && n < nMax; c++) {
        SeatListRecord& r = pOut[n];
        std::memset(&r, 0, sizeof r);
        r.nIndex = n;
        r.nChair = c;
        if (const TableUser* p = m_pChairPlayer[c]) {
            r.nUserId = p->nUserId;
            r.nScore = p->nScore;
            r.nSilver = p->nSilver;
            r.nLevel = p->nLevel;
            char szName[64] = {};
            if (pNames) LookupLevelName(*pNames, p->nLevel, szName, sizeof szName);
            CopyGbkField(r.szLevelName, sizeof r.szLevelName, szName);
        }
        n++;
    }
    return n;
}

BOOL CGameTable::IsTeamGame() const
{
    if (m_dwTableFlags & TABLE_FLAG_TEAM_GAME) return TRUE;
    for (int c = 0; c < m_nChairCount; c++)
        if (m_pChairPlayer[c] && (m_pChairPlayer[c]->nOptions & 0x100000)) return TRUE;
    return FALSE;
}

BOOL CGameTable::NotAllOption4() const
{
    for (int c = 0; c < m_nChairCount; c++)
        if (m_pChairPlayer[c] && !(m_pChairPlayer[c]->nOptions & PLAYER_OPTION_SILVER)) return TRUE;
    return FALSE;
}

// pValues needs an entry for each chair. Reaching the threshold exactly is enough.
BOOL CGameTable::ReachedScoreLimit(const int32_t* pValues) const
{
    if (!(m_dwTableFlags & TABLE_FLAG_SCORE_LIMIT) || !pValues) return FALSE;
    for (int c = 0; c < m_nChairCount; c++)
        if (pValues[c] >= m_room.nScoreThreshold) return TRUE;
    return FALSE;
}

namespace {
BOOL AnyPlayerOption(TableUser* const* pPlayers, int nCount, int32_t nOption)
{
    for (int c = 0; c < nCount; c++)
        if (pPlayers[c] && (pPlayers[c]->nOptions & nOption)) return TRUE;
    return FALSE;
}
} // namespace

BOOL CGameTable::AnyOption400() const
{
    return AnyPlayerOption(m_pChairPlayer, m_nChairCount, 0x400);
}

BOOL CGameTable::AnyOption80000() const
{
    return AnyPlayerOption(m_pChairPlayer, m_nChairCount, 0x80000);
}

BOOL CGameTable::AnyOption200() const
{
    return AnyPlayerOption(m_pChairPlayer, m_nChairCount, 0x200);
}

BOOL CGameTable::IsStatus2() const
{
    return (m_dwStatus & TABLE_STATUS_IDLE_MARK) != 0;
}

// Word 34 of the table info switches this check on; without it an idle table is not reported here.
BOOL CGameTable::IsIdleTooLong() const
{
    return m_nTableInfo[34] != 0 && GetTickCount() - m_dwLastAction > IDLE_TOO_LONG_MS;
}

BOOL CGameTable::AnyChairBit1() const
{
    for (int c = 0; c < m_nChairCount; c++)
        if (m_dwChairStatus[c] & CHAIR_STATUS_READY) return TRUE;
    return FALSE;
}

BOOL CGameTable::HasUsers() const
{
    return !m_users.empty();
}

// The allowance comes from StartTurn. While it is 0, as after a reset, the turn counts as expired
// at once.
BOOL CGameTable::IsTurnExpired() const
{
    return GetTickCount() - m_dwTurnStart >= m_dwTurnAllowance;
}

// A running game gets twice the turn allowance plus ten seconds: with 15000 ms it is stale from
// 40000 ms after the turn began. Otherwise two minutes without an action decide.
BOOL CGameTable::IsStale() const
{
    DWORD dwNow = GetTickCount();
    if (IsPlaying()) return dwNow - m_dwTurnStart >= 2 * m_dwTurnAllowance + STALE_PLAYING_EXTRA_MS;
    return dwNow - m_dwLastAction > STALE_IDLE_MS;
}

BOOL CGameTable::IsChairAuto(int nChair) const
{
    return IsChairInRange(nChair) && (m_dwChairStatus[nChair] & (CHAIR_STATUS_AUTO | CHAIR_STATUS_TIMED_OUT));
}

BOOL CGameTable::IsChairBit10(int nChair) const
{
    return IsChairInRange(nChair) && (m_dwChairStatus[nChair] & CHAIR_STATUS_PLAYED_FOR);
}

// The status bit settles it at once; otherwise time runs from the chair's own stamp, which
// StartTurn sets. The result therefore means something only for a chair that has been given a turn
// that way.
BOOL CGameTable::IsChairTimedOut(int nChair) const
{
    if (!IsChairInRange(nChair)) return FALSE;
    if (m_dwChairStatus[nChair] & CHAIR_STATUS_TIMED_OUT) return TRUE;
    return GetTickCount() - m_dwChairTurnTime[nChair] > m_dwTurnAllowance;
}

int CGameTable::CountChairEvent(int nChair)
{
    if (!IsChairInRange(nChair)) return 0;
    return ++m_nEventCount[nChair];
}

BOOL CGameTable::AnyChairBit1Flag() const
{
    return AnyChairBit1() ? 1 : 0;
}

BOOL CGameTable::IsRoundCountZero() const
{
    return m_nRoundCount == 0;
}

// Builds the result, then either cancels or records it, then fills in names and the next base
// silver. Level names have to follow the choice between cancelling and recording, because
// ClearResultChanges can still put levels back.
int CGameTable::FinishGame(GameResultBlock* pResult, int nSize, int nChair, BOOL bAborted, const LevelNameMap* pNames)
{
    if (!pResult) return 0;
    BuildGameResult(pResult, nSize, nChair);
    if (bAborted)
        ClearResultChanges(pResult);
    else
        RecordScoreHistory(pResult, nSize);
    FillLevelNames(pResult, pNames);
    FillResultBase(pResult);
    return 1;
}

void CGameTable::AddResultToPlayers(const PlayerResultRecord* pRecords, int nCount)
{
    for (int i = 0; pRecords && i < nCount; i++)
        AddRecordWord9(&pRecords[i]);
}

int CGameTable::GetUserWord12(int nUserId) const
{
    auto it = m_users.find(nUserId);
    return it != m_users.end() ? it->second->nSeedHigh : 0;
}

BOOL CGameTable::IsWithinSecondsOfStart(int nSeconds) const
{
    return GetTickCount() - m_dwGameStart < static_cast<DWORD>(nSeconds) * 1000u;
}

// Marks the chair as present for the next start: MarkAbsentPlayers passes over chairs with this
// bit.
void CGameTable::MarkChairBit2(int nChair)
{
    if (IsChairInRange(nChair)) m_dwChairStatus[nChair] |= CHAIR_STATUS_MARK2;
}

BOOL CGameTable::IsCountdownRunning() const
{
    return IsIdle() && CountdownAllowed() && m_nCountdownSeconds > 0;
}

// A running countdown is not restarted: a second start returns 0 and the first one continues.
// Stopping succeeds even if none was running.
int CGameTable::StartCountdown(BOOL bOn, int nSeconds)
{
    if (!CountdownAllowed()) return 0;
    if (!bOn) {
        ClearCountdown();
        return 1;
    }
    if (nSeconds < 1 || m_nCountdownSeconds > 0) return 0;
    m_nCountdownSeconds = nSeconds;
    m_dwCountdownStart = GetTickCount();
    return 1;
}

int CGameTable::GetCountdownSeconds() const
{
    return m_nCountdownSeconds;
}

int CGameTable::CountKnownUsers() const
{
    int n = 0;
    for (int c = 0; c < m_nChairCount; c++)
        if (m_pChairPlayer[c] && m_pChairPlayer[c]->nUserId > 0) n++;
    return n;
}

// Zero means only that no countdown is set. At least one second counts as passed, and an overdue
// countdown shows 2. Of 10 seconds, 9 are left after 0.4 s and 7 after 3.7 s; after 12 s the
// answer is 2.
int CGameTable::GetCountdownLeft(DWORD dwNow) const
{
    if (m_nCountdownSeconds <= 0) return 0;
    int nPassed = static_cast<int>(std::max<DWORD>((dwNow - m_dwCountdownStart) / 1000, 1));
    int nLeft = m_nCountdownSeconds - nPassed;
    return nLeft > 0 ? nLeft : 2;
}

void CGameTable::ClearCountdown()
{
    m_dwCountdownStart = 0;
    m_nCountdownSeconds = 0;
}

// An absent player keeps the chair and still takes part in the round. The count builds up over
// rounds, since ResetState(FALSE) does not clear it.
void CGameTable::MarkAbsentPlayers()
{
    for (int c = 0; c < m_nChairCount; c++) {
        TableUser* p = m_pChairPlayer[c];
        if (p && !(m_dwChairStatus[c] & CHAIR_STATUS_MARK2)) {
            p->nAway = 1;
            m_nAbsentCount[c]++;
        }
    }
}

void CGameTable::ZeroThree(int* a, int* b, int* c) const
{
    if (a) *a = 0;
    if (b) *b = 0;
    if (c) *c = 0;
}

// Finds the player by the chair in the record and not by user id, so it has to run before seats
// change hands.
void CGameTable::AddRecordWord9(const PlayerResultRecord* pRecord)
{
    if (!pRecord) return;
    if (TableUser* p = GetChairPlayer(pRecord->nChair)) p->nAccumulated += pRecord->nMinutes;
}

int CGameTable::BuildSeatedResults(const GameResultBlock* pResult, PlayerResultRecord* pOut, int nMax) const
{
    return BuildPlayerResults(pResult, pOut, nMax);
}

// Bits are added to what is in *pWord, so the caller must set a starting value. With four chairs
// and 1 and 3 empty, 10 is added.
void CGameTable::MarkAbsentChairs(int32_t* pWord) const
{
    if (!pWord) return;
    for (int c = 0; c < m_nChairCount; c++)
        if (!m_pChairPlayer[c]) *pWord |= 1 << c;
}

BOOL CGameTable::ClampToZero(int a, int* b) const
{
    // The sum is tested in 64 bits. If it is negative, *b is raised until the two cancel out: a of
    // 100 with *b of -150 makes *b -100 and returns FALSE.
    if (static_cast<int64_t>(a) + *b >= 0) return TRUE;
    *b = -a;
    return FALSE;
}

BOOL CGameTable::CheckPair(int* a, int* b) const
{
    // A sum of zero or less passes untouched: 3 and -3 stay. With 3 and -2 the sum is 1, so both
    // are zeroed and FALSE is returned.
    if (static_cast<int64_t>(*a) + *b < 1) return TRUE;
    *a = *b = 0;
    return FALSE;
}

BOOL CGameTable::AnyChairBit40() const
{
    for (int c = 0; c < m_nChairCount; c++)
        if (m_dwChairStatus[c] & CHAIR_STATUS_BIT40) return TRUE;
    return FALSE;
}

BOOL CGameTable::AnyChairBit2() const
{
    for (int c = 0; c < m_nChairCount; c++)
        if (m_dwChairStatus[c] & CHAIR_STATUS_MARK2) return TRUE;
    return FALSE;
}

BOOL CGameTable::AnyChairBit1000() const
{
    for (int c = 0; c < m_nChairCount; c++)
        if (m_dwChairStatus[c] & CHAIR_STATUS_SAVED_SCORES) return TRUE;
    return FALSE;
}

// Keeps the user id (word 0) and the player words 1..9 in their own places; GetChairScores reads score and silver
// back from here.
void CGameTable::SaveChairScores(BOOL)
{
    for (int c = 0; c < m_nChairCount; c++) {
        // Clearing the row first keeps the words of an earlier player from showing up under an
        // empty chair.
        std::fill(std::begin(m_nSavedScores[c]), std::end(m_nSavedScores[c]), 0);
        const TableUser* p = m_pChairPlayer[c];
        if (!p) continue;
        m_nSavedScores[c][0] = p->nUserId;
        int32_t nWords[sizeof(TableUser) / sizeof(int32_t)];
        // Words are taken by their position in TableUser, so adding or moving a field near its
        // start shifts what is saved and breaks the indexes GetChairScores uses.
        std::memcpy(nWords, p, sizeof nWords);
        for (int i = 1; i <= 9; i++)
            m_nSavedScores[c][i] = nWords[i];
    }
}

// Touches only seated chairs that have the ready bit and a loss. The difference goes to pDiff so
// both lists stay in step: a loss of -100 redrawn as -60 adds 40 there.
void CGameTable::RandomizeLosses(int32_t* pValues, int32_t* pDiff)
{
    for (int c = 0; c < m_nChairCount; c++) {
        if (!m_pChairPlayer[c] || !(m_dwChairStatus[c] & CHAIR_STATUS_READY) || pValues[c] >= 0) continue;
        int nNew = RandomBonus(pValues[c]);
        pDiff[c] += nNew - pValues[c];
        pValues[c] = nNew;
    }
}

int CGameTable::RandomBonus(int nValue)
{
    return ::RandomBonus(nValue, m_random);
}

void CGameTable::GetBonusTable(int* pOdds, int* pShares, int* pPercents, int n) const
{
    int32_t nOdds = 0;
    ::GetBonusTable(&nOdds, pShares, pPercents, n);
    if (pOdds) *pOdds = nOdds;
}

// Both output arrays get an entry for each chair, zero where the player is missing, lacks the
// bonus option or has no positive value. The return value tells whether there is anything to use.
BOOL CGameTable::CollectChairValues(const int32_t* pValues, int32_t* pUserIds, int32_t* pOut) const
{
    BOOL bAny = FALSE;
    for (int c = 0; c < m_nChairCount; c++) {
        pUserIds[c] = 0;
        pOut[c] = 0;
        const TableUser* p = m_pChairPlayer[c];
        if (p && pValues[c] > 0 && (p->nOptions & PLAYER_OPTION_BONUS)) {
            pUserIds[c] = p->nUserId;
            pOut[c] = pValues[c];
            bAny = TRUE;
        }
    }
    return bAny;
}

int CGameTable::GetHistoryLength() const
{
    return 120;
}

namespace {
// Byte offsets within a test seat record. The fields adjoin: the name at 36 with 32 bytes ends
// where the tag begins at 68, and the tag's 16 bytes end at the silver in 84.
constexpr int TEST_SEAT_CHAIR = 16;
constexpr int TEST_SEAT_FLAGS = 4;
constexpr int TEST_SEAT_NAME = 36;
constexpr int TEST_SEAT_NAME_BYTES = 32;
constexpr int TEST_SEAT_TAG = 68;
constexpr int TEST_SEAT_SILVER = 84;
constexpr int TEST_SEAT_LEVEL = 88;
constexpr int TEST_SEAT_SCORE = 92;
} // namespace

// The records must already carry their chair number, because it is read and not written here. The
// pairs are saved after the data is made, so MakeTestSeatPair can bring back the same values
// later.
void CGameTable::FillTestSeats(int nChair, uint8_t* pRecords, int nCount, const BOOL* pFlags)
{
    if (!pRecords || !pFlags) return;
    for (int i = 0; i < nCount; i++)
        if (pFlags[i] && i != nChair) MakeTestSeatData(nChair, pRecords + i * TEST_SEAT_RECORD_BYTES);
    SaveSeatPairs(nChair, pRecords, nCount, pFlags);
}

// The table's own generator serves the test data too: reseeding from the clock would make it predictable.
void CGameTable::MakeTestSeatData(int, uint8_t* pRecord)
{
    if (!pRecord) return;
    int nRecordChair = GetWord(pRecord, TEST_SEAT_CHAIR);
    // About one record in ten gets the value 1.
    PutWord(pRecord, TEST_SEAT_FLAGS, m_random.Next() % 100 < 10 ? 1 : 0);
    int nByte20 = m_random.Next() % 2;
    PutWord(pRecord, 20, nByte20);
    PutWord(pRecord, 24, m_random.Next() % 107);
    PutWord(pRecord, 28, 10 + m_random.Next() % 91);
    int nByte32 = m_random.Next() % 187;
    // The small values must agree with the word at byte 20: 1 becomes 0 when that word is 0, and 0
    // becomes 1 when it is 1. Other draws pass unchanged.
    if (nByte20 == 0 && nByte32 == 1)
        nByte32 = 0;
    else if (nByte20 == 1 && nByte32 == 0)
        nByte32 = 1;
    PutWord(pRecord, 32, nByte32);
    char szName[TEST_SEAT_NAME_BYTES];
    DefaultSeatName(nRecordChair, szName, sizeof szName);
    // Clearing the field first leaves no old bytes behind a short name.
    std::memset(pRecord + TEST_SEAT_NAME, 0, TEST_SEAT_NAME_BYTES);
    std::snprintf(reinterpret_cast<char*>(pRecord + TEST_SEAT_NAME), TEST_SEAT_NAME_BYTES, "%s", szName);
    std::memset(pRecord + TEST_SEAT_TAG, 0, 16);
    PutWord(pRecord, TEST_SEAT_SILVER, 1000);
    PutWord(pRecord, TEST_SEAT_LEVEL, LevelOf(100));
    PutWord(pRecord, TEST_SEAT_SCORE, 100);
    // Clears bytes 96 to 119, so a record must be at least 120 bytes long.
    std::memset(pRecord + 96, 0, 24);
}

// Makes fresh data, then puts words 5, 6 and 8 back to what this chair was shown of the other one
// before. If no pairs have been saved or a chair is out of range, the random values stand.
void CGameTable::MakeTestSeatPair(int nChair, uint8_t* pRecord)
{
    if (!pRecord) return;
    MakeTestSeatData(nChair, pRecord);
    int nOther = GetWord(pRecord, TEST_SEAT_CHAIR);
    if (!m_pSeatPairs || !IsChairInRange(nChair) || !IsChairInRange(nOther)) return;
    // Rows are the viewing chair and columns the other one: with four chairs, chair 1 looking at
    // chair 2 uses entry 1 * 4 + 2 = 6.
    const uint8_t* pEntry = m_pSeatPairs.get() + (nChair * m_nChairCount + nOther) * SEAT_PAIR_BYTES;
    for (int w : {5, 6, 8})
        PutWord(pRecord, 4 * w, GetWord(pEntry, 4 * w));
}

// The block is allocated on first use and starts zeroed. Words keep the same offsets as in the
// record, so an entry must hold at least the 36 bytes up to the end of word 8.
void CGameTable::SaveSeatPairs(int nChair, const uint8_t* pRecords, int nCount, const BOOL* pFlags)
{
    if (!pRecords || !pFlags || !IsChairInRange(nChair)) return;
    if (!m_pSeatPairs) {
        size_t nBytes = static_cast<size_t>(m_nChairCount * m_nChairCount * SEAT_PAIR_BYTES);
        m_pSeatPairs = std::make_unique<uint8_t[]>(nBytes);
    }
    for (int i = 0; i < nCount; i++) {
        if (!pFlags[i] || i == nChair) continue;
        const uint8_t* pRecord = pRecords + i * TEST_SEAT_RECORD_BYTES;
        int nOther = GetWord(pRecord, TEST_SEAT_CHAIR);
        if (!IsChairInRange(nOther)) continue;
        uint8_t* pEntry = m_pSeatPairs.get() + (nChair * m_nChairCount + nOther) * SEAT_PAIR_BYTES;
        for (int w : {5, 6, 8})
            PutWord(pEntry, 4 * w, GetWord(pRecord, 4 * w));
    }
}

// Names are kept once per chair and not per pair, so a later save for the same chair replaces the
// earlier name.
void CGameTable::SaveSeatNames(const uint8_t* pRecords, int nCount, const BOOL* pFlags)
{
    if (!pRecords || !pFlags) return;
    if (!m_pSeatNames) m_pSeatNames = std::make_unique<uint8_t[]>(static_cast<size_t>(m_nChairCount * SEAT_NAME_BYTES));
    for (int i = 0; i < nCount; i++) {
        if (!pFlags[i]) continue;
        const uint8_t* pRecord = pRecords + i * TEST_SEAT_RECORD_BYTES;
        int nOther = GetWord(pRecord, TEST_SEAT_CHAIR);
        if (!IsChairInRange(nOther)) continue;
        // The extra zeroed byte ends the string even when the name fills all 32 bytes of its
        // field.
        char szName[TEST_SEAT_NAME_BYTES + 1] = {};
        std::memcpy(szName, pRecord + TEST_SEAT_NAME, TEST_SEAT_NAME_BYTES);
        char* pSlot = reinterpret_cast<char*>(m_pSeatNames.get() + nOther * SEAT_NAME_BYTES);
        CopyGbkField(pSlot, SEAT_NAME_BYTES, szName);
    }
}

// Joins a fixed name and a mark for the chair. A chair outside the list gets the name without a
// mark, and a null or empty output buffer is left alone.
void CGameTable::DefaultSeatName(int nChair, char* pOut, int nOutSize)
{
    static const char* const kMarks[MAX_TABLE_CHAIRS] = {"【甲】", "【乙】", "【丙】", "【丁】",
                                                         "【戊】", "【己】", "【庚】", "【辛】"};
    if (!pOut || nOutSize < 1) return;
    char szName[64];
    std::snprintf(szName, sizeof szName, "%s%s", "游戏玩家",
                  nChair >= 0 && nChair < MAX_TABLE_CHAIRS ? kMarks[nChair] : "");
    CopyGbkField(pOut, static_cast<size_t>(nOutSize), szName);
}

uint32_t CGameTable::GetChairStatus(int nChair) const
{
    return IsChairInRange(nChair) ? m_dwChairStatus[nChair] : 0;
}

void CGameTable::SetChairStatus(int nChair, uint32_t dwStatus)
{
    if (IsChairInRange(nChair)) m_dwChairStatus[nChair] = dwStatus;
}

DWORD CGameTable::GetTimeAccount(int nChair) const
{
    return IsChairInRange(nChair) ? m_dwTimeAccount[nChair] : 0;
}
