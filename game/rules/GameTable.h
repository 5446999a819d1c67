/*
 * Keeps the running state of one card table and offers it to derived games, largely through
 * virtual methods they can replace. User records are owned by a single map, and the chairs and
 * looker lists point into it. Per-chair state lies in parallel fixed arrays under one chair index,
 * so seating, turns, status bits and settlement meet through that index. A game goes through the
 * checks of BeginGame, then play under the status and turn fields, and ends in a GameResultBlock
 * from which player records are built. Derived games open optional behaviour by overriding hooks
 * whose base answer is zero or false.
 */
#pragma once
// Platform tier of the table model: chairs, seated players and lookers, status and turn timing, round count and
// banker, begin-of-game checks and the result bookkeeping shared by the card games of the platform.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/base/Sync.h"
#include "platform/base/Types.h"

#include "game/rules/GameResultBlock.h"
#include "game/rules/GameResultSettlement.h"
#include "game/rules/TableRandom.h"
#include "game/rules/TableUtilities.h"

// Sizes the per-chair arrays of CGameTable, so a valid chair index runs from 0 to 7. The chair
// count of a table is a run-time value and must not exceed this, or loops over chairs would leave
// the arrays.
constexpr int MAX_TABLE_CHAIRS = 8;
constexpr int TABLE_INFO_WORDS = 61;
// Width of one chair's row in m_nSavedScores: 8 chairs * 18 words * 4 bytes make 576 bytes in each
// table.
constexpr int SAVED_SCORE_WORDS = 18;
constexpr int SEAT_PAIR_BYTES = 32;
constexpr int SEAT_NAME_BYTES = 52;
constexpr int TEST_SEAT_RECORD_BYTES = 136;
// GetGameIdText hands this buffer out as a C string, so at most 31 characters fit beside the
// terminating zero.
constexpr int GAME_ID_TEXT_BYTES = 32;

// Table flags.
constexpr uint32_t TABLE_FLAG_WILD_APART = 0x1;
// Table flags are single bits in one word and can be combined: a team game with a score limit
// carries 0x1000000 | 0x2000000 = 0x3000000.
constexpr uint32_t TABLE_FLAG_AUCTION_ONE_ROUND = 0x100000;
constexpr uint32_t TABLE_FLAG_LOWER_BIDS_WIN = 0x200000;
constexpr uint32_t TABLE_FLAG_NO_SILVER_CHECK = 0x400000;
constexpr uint32_t TABLE_FLAG_TEAM_GAME = 0x1000000;
constexpr uint32_t TABLE_FLAG_SCORE_LIMIT = 0x2000000;

// Table status bits.
constexpr uint32_t TABLE_STATUS_PLAYING = 0x1;
// The status bits are independent and share m_dwStatus. A table that is playing and in the auction
// reads 0x1 | 0x10 = 0x11, so test a state with & and do not compare the whole word.
constexpr uint32_t TABLE_STATUS_IDLE_MARK = 0x2;
constexpr uint32_t TABLE_STATUS_AUCTION = 0x10;
constexpr uint32_t TABLE_STATUS_FLING = 0x80;
constexpr uint32_t TABLE_STATUS_WAIT_ACTION = 0x100;
constexpr uint32_t TABLE_STATUS_COLLECT = 0x800;
constexpr uint32_t TABLE_STATUS_WAIT = 0x1000;

// Chair status bits.
constexpr uint32_t CHAIR_STATUS_READY = 0x1;
// These bits belong to the per-chair words and reuse numbers of the table status: 0x10 is the
// auction there but CHAIR_STATUS_PLAYED_FOR here, and 0x1000 is a wait there but saved scores
// here. Mixing the two sets compiles without a warning.
constexpr uint32_t CHAIR_STATUS_MARK2 = 0x2;
constexpr uint32_t CHAIR_STATUS_TIMED_OUT = 0x8;
constexpr uint32_t CHAIR_STATUS_PLAYED_FOR = 0x10;
constexpr uint32_t CHAIR_STATUS_AUTO = 0x20;
constexpr uint32_t CHAIR_STATUS_BIT40 = 0x40;
constexpr uint32_t CHAIR_STATUS_SAVED_SCORES = 0x1000;

// Player option bits.
constexpr uint32_t PLAYER_OPTION_BONUS = 0x1;
constexpr uint32_t PLAYER_OPTION_SILVER = 0x4;

// Refusals of BeginGame.
constexpr int BEGIN_ERR_CHAIRS = -10010;
// The refusal codes are negative and distinct, so a single int return can tell the caller which
// check failed. A new code has to keep both properties.
constexpr int BEGIN_ERR_SILVER = -10001;
constexpr int BEGIN_ERR_SCORE_LOW = -10100;
constexpr int BEGIN_ERR_SCORE_HIGH = -10200;
constexpr int BEGIN_ERR_GAMES = -10300;
constexpr int BEGIN_ERR_ROUNDS = -10400;

// The begin-of-game limits beyond the room settings; NO_LIMIT leaves one open.
constexpr int NO_LIMIT = INT32_MAX;
// A default-constructed object restricts nothing: an int32_t count cannot exceed INT32_MAX, and a
// minimum of zero is met by an empty table.
struct BeginLimits {
    int32_t nMaxGames = NO_LIMIT;
    int32_t nMaxRounds = NO_LIMIT;
    // This is a lower bound, so its open value is 0. NO_LIMIT here would demand 2147483647 ready
    // chairs and block each start.
    int32_t nMinReadyChairs = 0;
};

// One user at the table (seated player or looker), as the server keeps it.
struct TableUser {
    int32_t nWord0;
    // The trailing numbers count 4-byte words from the start of the record, so nUserId is word 1
    // at byte offset 4.
    int32_t nUserId;      // 1
    int32_t nOptions;     // 2
    int32_t nChair;       // 3
    int32_t nLookOn;      // 4
    int32_t nAway;        // 5
    int32_t nScore;       // 6
    int32_t nSilver;      // 7
    int32_t nLevel;       // 8
    int32_t nAccumulated; // 9
    int32_t nGamesPlayed; // 10
    int32_t nSeedLow;     // 11: enters the shuffle seed
    int32_t nSeedHigh;    // 12: enters the shuffle seed, times 10
};
// Thirteen words of 4 bytes. Adding or removing a field stops the build here, before code that
// counts on the word positions can go wrong.
static_assert(sizeof(TableUser) == 52);

// Per-player result of a game (29 words).
struct PlayerResultRecord {
    int32_t nUserId; // 0
    int32_t nWord1;
    int32_t nRoomWord; // 2
    int32_t nChair;    // 3
    int32_t nWord4;
    int32_t nBaseScore;    // 5
    int32_t nBaseSilver;   // 6
    int32_t nOldScore;     // 7
    int32_t nOldSilver;    // 8
    int32_t nMinutes;      // 9
    int32_t nSeconds;      // 10
    int32_t nOne;          // 11
    int32_t nZero;         // 12
    int32_t nWin;          // 13
    int32_t nLoss;         // 14
    int32_t nDraw;         // 15
    int32_t nScoreChange;  // 16
    int32_t nSilverChange; // 17
    int32_t nNewLevel;     // 18
    // Sixteen bytes fill words 19 to 22 and leave 15 characters beside a terminating zero.
    // Resizing the name would shift nFee away from word 23.
    char szLevelName[16];  // 19..22
    int32_t nFee;          // 23
    // Words 24 to 28, which bring the record to its 29 words. A new field can take one of these
    // places without changing the size.
    int32_t nReserved[5];
};
static_assert(sizeof(PlayerResultRecord) == 29 * 4);
// The size check alone would miss two fields that changed places. These offsets, bytes 76 and 92,
// also pin where the name and the fee lie.
static_assert(offsetof(PlayerResultRecord, szLevelName) == 19 * 4 && offsetof(PlayerResultRecord, nFee) == 23 * 4);

// Seat list entry built when every chair is ready (13 words).
struct SeatListRecord {
    int32_t nIndex;
    int32_t nUserId;
    int32_t nChair;
    int32_t nScore;
    int32_t nSilver;
    int32_t nLevel;
    // Holds 27 characters and a terminating zero, against 15 in PlayerResultRecord, so a level
    // name that fits here may have to be cut there.
    char szLevelName[28];
};
// Six words and 28 bytes of text give 52 bytes, the same size as TableUser but another layout:
// word 2 is the chair here and the options there. A cast between the two would pass a size check
// and still mix up fields.
static_assert(sizeof(SeatListRecord) == 13 * 4);

class CGameTable {
public:
    // nChairCount must stay within MAX_TABLE_CHAIRS because the member arrays do not grow with it.
    CGameTable(int nTableId, int nRoomWord, int nLevelMultiplier, int nChairCount, uint32_t dwTableFlags,
               int nFifthWord, int nUnused);
    // Virtual so that deleting a derived table through a CGameTable pointer also runs the derived
    // destructor.
    virtual ~CGameTable();

    // A copy would be wrong in two ways: its chair and looker pointers would still refer to the
    // source table's records, and a CRITICAL_SECTION must not be copied.
    CGameTable(const CGameTable&) = delete;
    CGameTable& operator=(const CGameTable&) = delete;

    // Table information from the server.
    virtual void LoadTableInfo(const int32_t* pInfo);
    virtual void ClearTableInfo();
    virtual BOOL HasTableInfo() const;

    // Resets.
    virtual void ResetState(BOOL bAll);
    virtual void ResetChair(int nChair);
    virtual void ResetTable();
    virtual void ResetAll();

    // Users.
    virtual int AddPlayer(std::unique_ptr<TableUser> pUser);
    // As with AddPlayer, passing the unique_ptr by value gives up ownership at the call. A record
    // that is not stored dies with the parameter, so the caller must not go on using a raw pointer
    // to it after a failed add.
    virtual int AddLooker(std::unique_ptr<TableUser> pUser);
    // ppKept lets the caller receive ownership of the record instead of losing it with the seat.
    // The default null declines that.
    virtual int RemovePlayer(int nUserId, std::unique_ptr<TableUser>* ppKept = nullptr);
    virtual int RemoveLooker(int nUserId, int nChair);
    virtual int RemoveUser(int nUserId, BOOL bFromMap);
    virtual BOOL IsSeatedPlayer(int nUserId) const;
    virtual BOOL IsLooker(int nUserId) const;
    virtual BOOL IsFull() const;
    virtual BOOL IsEmpty() const;
    virtual BOOL IsFullAndOpen() const;
    virtual BOOL IsChairInRange(int nChair) const;
    virtual int GetUserCount() const;
    // The result is a borrowed pointer that stays good only while the record is alive. The method
    // is const, but the record it returns is not, so callers can change it.
    virtual TableUser* FindPlayer(int nUserId) const;
    virtual TableUser* FindLooker(int nUserId) const;
    TableUser* GetChairPlayer(int nChair) const;
    int GetLookerCount(int nChair) const;

    // Game start and end.
    virtual void StartGame();
    // Empty hook: a derived table that needs state of its own overrides it, and a table without
    // such state need not.
    virtual void AllocTableState() {}
    virtual int BeginGame(int* pChair, const RoomSettings& room, const BeginLimits& limits);
    virtual void PrepareNextGame();

    // Records.
    virtual int GetRoundHistorySize() const;
    // Each builder is paired with a virtual size getter. A derived table that makes a record
    // longer has to override both, or callers would allocate by the old size.
    virtual int BuildRoundHistory(void* pOut, int nSize);
    virtual int GetTableStateSize() const;
    virtual int BuildSeatSnapshot(void* pOut, int nSize, int nChair, BOOL bHideAll);
    virtual int GetStatusSize() const;
    virtual int BuildStatus(void* pOut, int nSize, int nChair, BOOL bNoHand);
    virtual int GetResultSize() const;
    virtual int BuildGameResult(GameResultBlock* pResult, int nSize, int nChair);
    // The two result flags stay 0 unless a derived table overrides them.
    virtual int ResultFlagA() { return 0; }
    virtual int ResultFlagB() { return 0; }

    // Sides.
    virtual BOOL IsIdle() const;
    virtual int GetSideCount() const;
    virtual int CountChairsOnSide(int nSide) const;
    virtual int CountChairsNotOnSide(int nSide) const;
    virtual int NextChairOnSide(int nChair, int nSide) const;
    virtual int NextChairNotOnSide(int nChair, int nSide) const;
    virtual void ResetSides();
    virtual BOOL IsSame(int a, int b) const;
    int GetSide(int nChair) const;
    void SetSide(int nChair, int nSide);

    // Turns.
    virtual BOOL UpdateFirstGameFlag();
    virtual BOOL GetFirstGameFlag() const;
    virtual int GetCurrentChair() const;
    virtual void StartTurn(int nChair, int nFactor);
    virtual void SetCurrentChair(int nChair);
    virtual void TouchAction();
    virtual int NextChair(int nChair) const;
    virtual int PrevChair(int nChair) const;
    virtual int GiveTurnToBanker();
    virtual int PickFirstChair();
    virtual int PickNextBanker();
    virtual int RecordWord0(const int32_t* pRecord) const;
    virtual int RecordWord1(const int32_t* pRecord) const;

    // Status.
    virtual uint32_t SetStatusBits(uint32_t dwBits);
    virtual void ClearStatusBits(uint32_t dwBits);
    virtual void SetStatus(uint32_t dwStatus);
    virtual uint32_t BeginPlay();
    virtual uint32_t EndPlay();
    virtual void SetWaitBit();
    virtual void ClearWaitBit();
    uint32_t GetStatus() const { return m_dwStatus; }

    // Settlement.
    virtual int SettlePoints(GameResultBlock* pResult, int nSize, int nChair, int32_t* pPoints);
    virtual BOOL IsWinner(const GameResultBlock* pResult, int nSize, int nChair) const;
    virtual void SetLostEnd(BOOL bForced);
    virtual void SetDrawEnd();
    void SetEndKind(int nEndKind) { m_nEndKind = nEndKind; }
    int GetEndKind() const { return m_nEndKind; }
    virtual int GetTableInfoWord1() const;
    virtual int ComputeBaseScore(int nGiven);
    virtual int ComputeBaseSilver(int nMultiplier);
    virtual int LevelOf(int nScore) const;
    // The array parameters carry no length. The caller has to provide one element for each chair
    // that is processed, and pLevels must be writable to the same extent.
    virtual void ComputeLevels(const int32_t* pOldScores, const int32_t* pChanges, int32_t* pLevels) const;
    virtual int ValueForLevel(const int32_t* pScores, int n) const;
    virtual int ComputeSilverUnit(const int32_t* pValues, int x) const;
    virtual void FillLevelNames(GameResultBlock* pResult, const LevelNameMap* pNames) const;
    virtual void FillResultBase(GameResultBlock* pResult);
    virtual int SumChairs(const int32_t* pValues) const;
    virtual void CapLosses(int32_t* pChanges, const int32_t* pSilver) const;
    virtual void TakeFees(int32_t* pChanges, int32_t* pFees, const int32_t* pSilver) const;
    virtual void TakeWinTax(const int32_t* pChanges, int32_t* pTaxes) const;
    virtual int GetFeeUnitCap() const;
    virtual BOOL CheckPositive(int32_t* pFirst, int32_t* pSecond, int nValue) const;
    virtual void RecordScoreHistory(GameResultBlock* pResult, int nSize);
    virtual void ClearResultChanges(GameResultBlock* pResult);
    virtual int BuildPlayerResults(const GameResultBlock* pResult, PlayerResultRecord* pOut, int nMax) const;
    virtual void GetGameTime(int* pSeconds, int* pMinutes) const;
    virtual int ComputeScoreChanges(GameResultBlock* pResult, int nSize, int32_t* pScores, int32_t* pSilver);
    virtual void GetChairScores(GameResultBlock* pResult) const;

    // Predicates and timing.
    virtual BOOL IsPlaying() const;
    virtual BOOL IsEarlyLeave(int nChair, int nSeconds) const;
    virtual int CheckTurnTimeout(int nChair, int nSeconds) const;
    virtual int AreOpponents(int a, int b, int x) const;
    virtual int Negate(int x) const;
    virtual int LimitLoss(int nChair, int nPoints, int* pFee) const;
    virtual int ShareOf(int a, int b, int nAmount) const;
    virtual BOOL IsChairFree(int nChair) const;
    virtual int BuildSeatList(SeatListRecord* pOut, int nMax, const LevelNameMap* pNames) const;
    virtual BOOL IsTeamGame() const;
    virtual BOOL NotAllOption4() const;
    virtual BOOL ReachedScoreLimit(const int32_t* pValues) const;
    virtual BOOL AnyOption400() const;
    virtual BOOL AnyOption80000() const;
    virtual BOOL AnyOption200() const;
    virtual BOOL IsStatus2() const;
    virtual BOOL IsIdleTooLong() const;
    virtual BOOL AnyChairBit1() const;
    virtual BOOL HasUsers() const;
    virtual BOOL IsTurnExpired() const;
    virtual BOOL IsStale() const;
    virtual BOOL IsChairAuto(int nChair) const;
    virtual BOOL IsChairBit10(int nChair) const;
    virtual BOOL IsChairTimedOut(int nChair) const;
    virtual int CountChairEvent(int nChair);
    virtual BOOL AnyChairBit1Flag() const;
    virtual BOOL IsRoundCountZero() const;
    virtual int FinishGame(GameResultBlock* pResult, int nSize, int nChair, BOOL bAborted, const LevelNameMap* pNames);
    virtual void AddResultToPlayers(const PlayerResultRecord* pRecords, int nCount);
    virtual int GetUserWord12(int nUserId) const;
    virtual BOOL IsWithinSecondsOfStart(int nSeconds) const;
    virtual void MarkChairBit2(int nChair);

    // Countdown (its hook never allows one in this system).
    virtual BOOL CountdownAllowed() const { return FALSE; }
    virtual BOOL IsCountdownRunning() const;
    virtual int StartCountdown(BOOL bOn, int nSeconds);
    virtual int GetCountdownSeconds() const;
    virtual int CountKnownUsers() const;
    virtual int GetCountdownLeft(DWORD dwNow) const;
    virtual void ClearCountdown();

    virtual void MarkAbsentPlayers();
    virtual void ZeroThree(int* a, int* b, int* c) const;
    virtual void AddRecordWord9(const PlayerResultRecord* pRecord);
    virtual int BuildSeatedResults(const GameResultBlock* pResult, PlayerResultRecord* pOut, int nMax) const;
    virtual void MarkAbsentChairs(int32_t* pWord) const;
    virtual BOOL ClampToZero(int a, int* b) const;
    virtual void TakeChairFee(int32_t* pChange, int32_t* pFee) const;
    virtual int TakeChairTax(int nGain, int nThreshold) const;
    virtual BOOL CheckPair(int* a, int* b) const;
    virtual BOOL AnyChairBit40() const;
    virtual BOOL AnyChairBit2() const;
    virtual BOOL AnyChairBit1000() const;
    virtual void SaveChairScores(BOOL bWithLookers);
    // Answers no for the base table, so a game that wants the bonus has to override this.
    virtual BOOL BonusAllowed() const { return FALSE; }
    virtual void RandomizeLosses(int32_t* pValues, int32_t* pDiff);
    virtual int RandomBonus(int nValue);
    virtual void GetBonusTable(int* pOdds, int* pShares, int* pPercents, int n) const;
    virtual BOOL CollectChairValues(const int32_t* pValues, int32_t* pUserIds, int32_t* pOut) const;
    virtual int GetHistoryLength() const;

    // Test seats of the stand-alone table.
    virtual void FillTestSeats(int nChair, uint8_t* pRecords, int nCount, const BOOL* pFlags);
    virtual void MakeTestSeatData(int nChair, uint8_t* pRecord);
    virtual void MakeTestSeatPair(int nChair, uint8_t* pRecord);
    virtual void SaveSeatPairs(int nChair, const uint8_t* pRecords, int nCount, const BOOL* pFlags);
    virtual void SaveSeatNames(const uint8_t* pRecords, int nCount, const BOOL* pFlags);
    // Static, so it works without a table. The caller owns the buffer and states its size in
    // nOutSize.
    static void DefaultSeatName(int nChair, char* pOut, int nOutSize);

    // Accessors the derived tiers and the server use.
    int GetTableId() const { return m_nTableId; }
    int GetRoomWord() const { return m_nRoomWord; }
    int GetChairCount() const { return m_nChairCount; }
    uint32_t GetTableFlags() const { return m_dwTableFlags; }
    int GetRoundCount() const { return m_nRoundCount; }
    void SetRoundCount(int n) { m_nRoundCount = n; }
    int GetBankerChair() const { return m_nBankerChair; }
    void SetBankerChair(int nChair);
    int GetGameBaseScore() const { return m_nBaseScore; }
    int GetGameBaseSilver() const { return m_nBaseSilver; }
    void SetBaseSilver(int n) { m_nBaseSilver = n; }
    BOOL GetAllOption2() const { return m_bAllOption2; }
    BOOL GetAllOption4() const { return m_bAllOption4; }
    BOOL GetAllOption4000() const { return m_bAllOption4000; }
    uint32_t GetChairStatus(int nChair) const;
    void SetChairStatus(int nChair, uint32_t dwStatus);
    DWORD GetTurnStartTime() const { return m_dwTurnStart; }
    DWORD GetTurnAllowance() const { return m_dwTurnAllowance; }
    DWORD GetTimeAccount(int nChair) const;
    // Points into the table itself: the text changes when the table writes a new id and is gone
    // with the table. Copy it to keep it.
    const char* GetGameIdText() const { return m_szGameId; }
    // A reference and not a copy, so settings stored later show through it.
    const RoomSettings& GetRoomSettings() const { return m_room; }
    // Callers share the table's own generator, so a draw made outside also affects the sequence
    // the table sees next.
    TableRandom& GetRandom() { return m_random; }

protected:
    void BookPreviousChairTime(DWORD dwNow);
    BOOL ChairHasPlayer(int nChair) const;
    uint32_t SeatedMask() const;

    int m_nTableId;
    int m_nRoomWord;
    int m_nLevelMultiplier;
    int m_nChairCount;
    uint32_t m_dwTableFlags;
    int m_nFifthWord;

    int32_t m_nTableInfo[TABLE_INFO_WORDS];
    // A thread that already holds a critical section can enter it again, so locked methods may
    // call each other, but each enter needs its own leave.
    CRITICAL_SECTION m_lock;
    TableRandom m_random;

    // Sole owner of the user records. Erasing an entry destroys the record, so its chair or looker
    // pointer has to be cleared first.
    std::unordered_map<int32_t, std::unique_ptr<TableUser>> m_users;
    // Borrowed pointers into m_users. They survive growth of that map, because each record is a
    // separate heap object and only its unique_ptr is stored in the map.
    TableUser* m_pChairPlayer[MAX_TABLE_CHAIRS];
    // One map for each chair, holding borrowed pointers. Erasing an entry here does not free the
    // user.
    std::unordered_map<int32_t, TableUser*> m_lookers[MAX_TABLE_CHAIRS];
    uint32_t m_dwChairOptions[MAX_TABLE_CHAIRS];
    int32_t m_nChairPending[MAX_TABLE_CHAIRS];
    int32_t m_nChairWordB[MAX_TABLE_CHAIRS];
    uint32_t m_dwChairStatus[MAX_TABLE_CHAIRS];
    int m_nSide[MAX_TABLE_CHAIRS];
    DWORD m_dwJoinTime[MAX_TABLE_CHAIRS];
    DWORD m_dwTimeAccount[MAX_TABLE_CHAIRS];
    DWORD m_dwChairTurnTime[MAX_TABLE_CHAIRS];
    int m_nEventCount[MAX_TABLE_CHAIRS];
    int m_nAbsentCount[MAX_TABLE_CHAIRS];
    int32_t m_nSavedScores[MAX_TABLE_CHAIRS][SAVED_SCORE_WORDS];
    // Square, so an ordered pair of chairs has its own cell: [2][5] and [5][2] are stored apart.
    int32_t m_nBlockMatrix[MAX_TABLE_CHAIRS][MAX_TABLE_CHAIRS];

    int m_nRoundCount;
    BOOL m_bFirstGame;
    int m_nBankerChair;
    int m_nEndKind;
    int m_nBaseScore;
    int m_nBaseSilver;
    BOOL m_bAllOption2;
    BOOL m_bAllOption4;
    BOOL m_bAllOption4000;
    uint32_t m_dwStatus;
    // The DWORD times are unsigned 32-bit values that wrap. Elapsed time stays right across the
    // wrap when formed by subtraction: 5 - 0xFFFFFFFB gives 10, while comparing the two directly
    // would put them in the wrong order.
    DWORD m_dwLastAction;
    int m_nCurrentChair;
    DWORD m_dwTurnStart;
    DWORD m_dwTurnStart2;
    DWORD m_dwGameStart;
    DWORD m_dwTurnAllowance;
    char m_szGameId[GAME_ID_TEXT_BYTES];
    DWORD m_dwCountdownStart;
    int m_nCountdownSeconds;
    int32_t m_nSeatData[5];
    // Zeroed or defaulted from the start. The plain numbers and arrays of this class have no such
    // initializer, so a new one must be set during construction before it is read.
    RoomSettings m_room = {};

    std::unique_ptr<uint8_t[]> m_pSavedResult;
    // A unique_ptr to an array does not know its length, so this must change together with
    // m_pSavedResult.
    int m_nSavedResultSize;
    // No size is kept beside this buffer or the names below, so allocation and indexing must
    // derive the length in the same way.
    std::unique_ptr<uint8_t[]> m_pSeatPairs;
    std::unique_ptr<uint8_t[]> m_pSeatNames;
};
