#pragma once
// One table of a room: four chairs taken by people or computer players, the lookers of each chair, the started
// marks, and the games the chairs play by the round flow. The table turns every accepted action into the
// notification of that action for each receiver, with what that receiver may see of the hands, acts for
// computer players and idle or absent people when their time comes, settles every finished game and hands it to
// the player store.
//
// Every public call locks the table; the table calls out only to its output, its observer, the player store and
// the scheduler, none of which calls back into a table.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/rules/VeskTable.h"
#include "net/protocol/CardRecords.h"
#include "net/protocol/MessageIds.h"
#include "net/protocol/PlatformRecords.h"
#include "net/protocol/PlayRecords.h"
#include "peers/server/BotPlayer.h"
#include "peers/server/PlayerStore.h"
#include "peers/server/RoomConfig.h"
#include "peers/server/RoundFlow.h"

// Where a table's messages go: one connection's notification.
class TableOutput {
public:
    virtual ~TableOutput() = default;
    virtual void Send(DWORD dwConnectionId, DWORD dwMessageId, const void* pBody, DWORD nLength) = 0;
};

// Sees every message as built for each chair, computer players' included (chair -1: a looker that may see no
// hand); for tests and tools.
class TableObserver {
public:
    virtual ~TableObserver() = default;
    virtual void OnTableMessage(int32_t nRoomId, int nTableNo, int nChair, DWORD dwMessageId,
                                const std::vector<BYTE>& body) = 0;
    // An observer that wants them also gets, after every action of a game, the table state as each chair (and a
    // looker) would see it in a table-state notification; they are never sent.
    virtual bool WantsTableStates() const { return false; }
};

// A player a match puts at a tournament table, in chair order, with its points in the match.
struct MatchSeat {
    PlayerAccount account;
    DWORD dwConnection = 0; // 0: away (or a computer player): the server plays the chair
    int32_t nMatchPoints = 0;
};

// How a tournament table's game ended.
struct MatchGameOutcome {
    int nTableNo = 0;
    int32_t nUserIds[VESK_CHAIRS] = {};
    int32_t nPlaces[VESK_CHAIRS] = {};
    int32_t nScoreChanges[VESK_CHAIRS] = {};
    bool bScored = false; // false: the game could not begin or ended without scores
};
using MatchGameDone = std::function<void(const MatchGameOutcome& outcome)>;

// When a table wants its next turn: a time in GetTickCount64 ms, 0 for never.
using TableWakeUp = std::function<void(ULONGLONG ullDue)>;

struct TableSettings {
    DWORD dwThinkMs = 800;
    DWORD dwGraceMs = 2000;
    int nBotChairs = 3; // chairs computer players may take beside a person
    bool bBotTable = false;
    bool bSeeded = false;
    uint64_t nSeed = 0;
    int nMaxLookers = 8;
    // A tournament table: the match seats its players and begins its games (BeginMatchGame); nobody logs in, no
    // start is pressed, no computer player comes of its own, and the games leave the players' records alone.
    bool bMatchTable = false;
    // The server plays the people's chairs as it plays the computer players' (they may still act first).
    bool bServerPlaysPeople = false;
    std::string strServerIni; // VeskSvr.ini; empty: the program folder's
    std::function<void(const std::string&)> log;
};

// What seating a person or a looker came to.
struct SeatResult {
    DWORD dwCode = RC_SUCCESS; // a login reply code, or a refusal
    int nChair = -1;
    std::vector<BYTE> body; // the login reply's body
};

class ServerTable {
public:
    ServerTable(const RoomDefinition& room, const LevelNameMap& levels, int nTableNo, const TableSettings& settings,
                PlayerStore& store, TableOutput* pOutput);
    ~ServerTable();
    ServerTable(const ServerTable&) = delete;
    ServerTable& operator=(const ServerTable&) = delete;

    void SetObserver(TableObserver* pObserver);
    void SetWakeUp(TableWakeUp wakeUp);

    int GetTableNo() const { return m_nTableNo; }
    int32_t GetRoomId() const { return m_room.nRoomId; }
    bool IsPlaying() const;
    bool HasFreeChair() const;
    uint64_t GetGamesFinished() const;
    // The chair the user holds, -1 when none.
    int FindChairOf(int32_t nUserId) const;

    // A computer-player table fills all four chairs and starts at once.
    void FillWithBots();
    // Reads or stores the records of the computer players the empty chairs may take, without the table's lock:
    // seating them then waits for no commit. Called before a person is seated.
    void PrepareBotAccounts();

    // People and lookers. nChair -1 picks a free chair. After a change of table the newcomer gets the table's
    // players in one table-changed notification rather than one by one.
    SeatResult SeatPerson(const PlayerAccount& account, DWORD dwConnection, int nChair, bool bTableChange = false);
    SeatResult AddLooker(const PlayerAccount& account, DWORD dwConnection, int nChair);
    // The user leaves (quit) or its connection is gone; during a game a person keeps the seat, played by the
    // server, until the game ends.
    void Leave(int32_t nUserId, bool bConnectionLost);

    // A tournament table seats the four players and begins their game at once; false when it is not a
    // tournament table, is playing, or the seats are not four. done runs once the game is over (also when it
    // could not begin), under the table's lock, so it must not call into a table; the table is empty by then.
    bool BeginMatchGame(const std::vector<MatchSeat>& seats, MatchGameDone done);
    // A person of the running tournament game back on a new connection: it gets the table as it stands.
    bool ReattachMatchPerson(int32_t nUserId, DWORD dwConnection);

    // Requests of the user at its chair (its identity already checked); each returns a reply code.
    DWORD Start(int32_t nUserId);
    DWORD CheckSilver(int32_t nUserId, std::vector<BYTE>& body); // 201165: 10, or 210541 / 210542 with the body
    DWORD Play(int32_t nUserId, const PlayRecord& play);
    DWORD EndTurn(int32_t nUserId);
    DWORD Give(int32_t nUserId, const int32_t* pCards, int nCount);
    DWORD GiveUp(int32_t nUserId);
    DWORD PassCards(int32_t nUserId);
    DWORD SwapBottom(int32_t nUserId, int nCard);
    void ClockAtZero(int32_t nUserId);
    // Tells the table that the player's client plays for it, or no longer does; lookers cannot.
    void SetAutoPlay(int32_t nUserId, bool bOn);
    // Runs a change of a seated person's silver under the table's lock, between games and before the person has
    // pressed start, then takes the account back from the store: 229601 while a game is played, 229600 once
    // started, 60035 without a seat; else what the change answers.
    DWORD ChangeSilverBetweenGames(int32_t nUserId, const std::function<DWORD(int nChair)>& change);

    // Relays to everybody at the table.
    void Relay(DWORD dwMessageId, const void* pBody, DWORD nLength);
    // To one user at the table.
    void SendTo(int32_t nUserId, DWORD dwMessageId, const void* pBody, DWORD nLength);
    // To everybody at the table but that user.
    void RelayExcept(int32_t nUserId, DWORD dwMessageId, const void* pBody, DWORD nLength);
    // An exit request goes to the others; during a game it is agreed once every other person at the table who is
    // there has agreed (the computer players agree at once), and a refusal ends it. Quitting a running game
    // without that agreement is a forced exit: at the game's end it costs the room's forced-exit score and silver.
    void ExitRequest(int32_t nUserId, const ExitRequestBody& body);
    // The answer of the user at its chair to the asker named in the body; false when there is no such request.
    bool ExitAnswer(int32_t nUserId, const AnswerBody& body);
    // The user may leave the running game without a penalty: the others agreed.
    bool IsExitAgreed(int32_t nUserId) const;
    void LookOnRequest(int32_t nLookerId, const IdentityBody& body);
    void LookOnAnswer(int32_t nUserId, int32_t nLookerId, bool bAllow);

    // The table state as that user may see it.
    std::vector<BYTE> BuildTableStateFor(int32_t nUserId);

    // Acts for whoever is due; returns the next due time (0: nothing due).
    ULONGLONG RunDue(ULONGLONG ullNow);

private:
    enum class SeatKind { Empty, Person, Bot };
    struct Seat {
        SeatKind kind = SeatKind::Empty;
        PlayerAccount account;
        DWORD dwConnection = 0; // 0 while a person is away
        bool bStarted = false;
        bool bLeaving = false; // the person left during a game; the seat is freed at its end
        bool bExitAsked = false; // an exit request waits for the others' answers
        std::vector<int32_t> exitAgreedBy;
        bool bExitAgreed = false;
        bool bForcedExit = false; // quit the running game without the others' agreement
        int32_t nMatchPoints = 0;
        bool bTopUpRefused = false; // a computer player's top-up that cannot be stored is not asked for again
    };
    struct Looker {
        PlayerAccount account;
        DWORD dwConnection = 0;
        int nChair = 0;
        bool bMaySee = false;
    };
    struct Receiver {
        DWORD dwConnection;
        int nChair;         // the chair it plays, or -1
        uint32_t dwSeeMask; // chairs whose hands it may see
    };

    // A message left in order while the last game is being stored, to go once it is (or not, for the result).
    struct HeldMessage {
        bool bObserver = false;
        DWORD dwConnection = 0;
        int nChair = -1;
        DWORD dwMessageId = 0;
        std::vector<BYTE> body;
        bool bOfResult = false; // the game's result or a penalty: dropped when the game was not stored
    };
    void Out(DWORD dwConnection, DWORD dwMessageId, const void* pBody, DWORD nLength);
    void Observe(int nChair, DWORD dwMessageId, const std::vector<BYTE>& body);
    void OnGameStored(uint64_t nSerial, bool bStored);
    void SendTableEndText(const std::vector<DWORD>& connections, const char* pszText);
    void EndGameWithoutResult(const std::string& strWhy);
    void CloseFinishedGame();
    bool IsServerPlayed(int nChair) const;
    // To that user (bToUser) or to everybody else at the table.
    void SendWhere(int32_t nUserId, bool bToUser, DWORD dwMessageId, const void* pBody, DWORD nLength);
    std::vector<Receiver> Receivers() const;
    void Emit(DWORD dwMessageId, const std::function<std::vector<BYTE>(uint32_t dwSeeMask, int nChair)>& build);
    void EmitAll(DWORD dwMessageId, const void* pBody, DWORD nLength);
    void SendPlayerEntered(int nChair, DWORD dwOnlyTo, DWORD dwNotTo = 0);
    CompactPlayerRecord MakeCompactRecord(int nChair) const;
    void SendPlayerLeft(int nChair, int32_t nUserId, bool bAgreedExit);
    void SendChairSilver(int nChair, int32_t nGranted);
    void CheckExitAgreed(int nChair);
    void ClearExitRequests();
    PenaltyBody ChargeForcedExit(int nChair, const GameResultBlock& result, SettledChair& chair);
    void FinishMatchGame(GameResultBlock& result);
    void EndMatch(const MatchGameOutcome& outcome);
    void SendCardGameData(int32_t nSubCode, int32_t nPayload);
    void FillEmptyChairsWithBots(DWORD dwNotTo = 0);
    void RemoveBots();
    void FreeSeat(int nChair);
    std::vector<BYTE> BuildTableState(int nChair, uint32_t dwSeeMask);
    std::vector<BYTE> BuildRoundHistory();

    DWORD Act(int nChair, const std::function<DWORD(FlowEvent&)>& action);
    void Publish(const FlowEvent& ev);
    void ObserveTableStates();
    std::vector<BYTE> BuildEventBody(const FlowEvent& ev, uint32_t dwSeeMask) const;
    bool ActForCurrent();
    bool TryStartGame();
    void BeginGame();
    void FinishGame();
    bool TopUpBot(int nChair);
    void OnToppedUp(int nChair, int32_t nUserId, int64_t nAmount, bool bStored);
    int32_t BotUserId(int nChair) const;
    void SyncTableUser(int nChair);
    void Log(const std::string& strLine) const;
    void Reschedule();
    int ChairOfUser(int32_t nUserId) const;
    Looker* FindLooker(int32_t nUserId);

    RoomDefinition m_room;
    const LevelNameMap& m_levels;
    int m_nTableNo;
    TableSettings m_settings;
    PlayerStore& m_store;
    TableOutput* m_pOutput;
    TableObserver* m_pObserver = nullptr;
    TableWakeUp m_wakeUp;

    mutable std::mutex m_lock;
    std::unique_ptr<CVeskTable> m_pRules;
    RoundFlow m_flow;
    Seat m_seats[VESK_CHAIRS];
    std::vector<Looker> m_lookers;
    bool m_bPlaying = false;
    // The last game is on its way to the database (its serial; 0 when none): what the table sends waits in
    // m_held, the result first, until the store tells how it went.
    uint64_t m_nStoring = 0;
    uint64_t m_nStoreSerial = 0;
    bool m_bResultMessages = false;
    std::vector<HeldMessage> m_held;
    int m_nTopUps = 0;      // computer players' grants on their way to the database; the game waits for them
    int m_nSilverMoves = 0; // safe-box moves waiting for their commit without the lock; no game begins meanwhile
    ULONGLONG m_ullTurnStart = 0;
    int m_nTurnSeconds = 0;
    ULONGLONG m_ullBotStartDue = 0;
    bool m_bBotsMissing = false; // a computer player could not sit down for want of a stored record
    uint64_t m_nGamesFinished = 0;
    MatchGameDone m_matchDone;
};
