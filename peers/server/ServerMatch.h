#pragma once
// One tournament room: people sign up (paying the room's fee) until the countdown that the first sign-up starts
// runs out; then computer players fill the field, the match begins, and it plays elimination rounds at the
// room's tables, four players a table, until the last four have played the final. Every round's game counts its
// score changes as match points; after a round the better half (in whole tables) goes on and the others are out
// with their place. The winner takes the room's prize, the second half of it, the third a quarter; every player
// gains rank points by its place. A new match opens for sign-ups a little while after one ended.
//
// Everything the clients learn comes as the tournament notifications, built here from the room's own state. Safe
// from any thread: the match has one lock, and never calls into a table while it holds it (a table calls back
// into the match when its game is over, under the table's lock).

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "net/protocol/CardRecords.h"
#include "net/protocol/MatchRecords.h"
#include "net/protocol/MessageIds.h"
#include "net/protocol/PlatformRecords.h"
#include "net/protocol/PlayRecords.h"
#include "peers/server/PlayerStore.h"
#include "peers/server/RoomConfig.h"
#include "peers/server/ServerTable.h"

// What the match needs of the server around it.
struct MatchHooks {
    // A notification to one connection.
    std::function<void(DWORD dwConnection, DWORD dwMessageId, const void* pBody, DWORD nLength)> send;
    // The connection's session now sits at this table and chair (its game requests name them).
    std::function<void(DWORD dwConnection, int nTableNo, int nChair)> seat;
    // The match wants RunDue called by then (GetTickCount64 ms).
    std::function<void(ULONGLONG ullDue)> wake;
    std::function<void(const std::string&)> log;
};

constexpr int MATCH_READY_WAIT_MS = 8000;   // the begin animation of the clients
constexpr int MATCH_RESTART_MS = 15000;     // from a match's end to the next one's sign-ups
constexpr int MATCH_RANK_POINTS_STEP = 100; // rank points a level
constexpr int MATCH_TOP_LEVEL = 19;

class ServerMatch {
public:
    ServerMatch(const RoomDefinition& room, std::vector<ServerTable*> tables, PlayerStore& store, MatchHooks hooks,
                uint64_t nSeed);
    ServerMatch(const ServerMatch&) = delete;
    ServerMatch& operator=(const ServerMatch&) = delete;

    // The standing's order among the players still in: more points first, then more wins, then the lower id.
    struct StandingKey {
        int32_t nPoints;
        int32_t nWins;
        int32_t nUserId;
    };
    static bool RanksBefore(const StandingKey& a, const StandingKey& b);

    int32_t GetRoomId() const { return m_room.nRoomId; }
    int32_t GetState() const;
    int32_t GetMatchId() const;
    int GetSignUpCount() const;

    // 201220 of a user on a connection: the reply code, and its body.
    DWORD Enter(const PlayerAccount& account, DWORD dwConnection, std::vector<BYTE>& body);
    // 201231 and 201232: answered with the sign-up and withdrawal notifications.
    void SignUp(const PlayerAccount& account, DWORD dwConnection);
    void Withdraw(int32_t nUserId, DWORD dwConnection);
    // A sign-up made elsewhere (by the hall or an operator): false with the reason when it is refused.
    bool SignUpAccount(const PlayerAccount& account, std::string& strError);
    // 201221: the client's begin animation is over.
    void Ready(int32_t nUserId);
    // 201230: the detail of a player of this match to the asking connection.
    void SendDetail(DWORD dwConnection, int32_t nTargetUserId);
    void ConnectionClosed(int32_t nUserId, DWORD dwConnection);
    // The connections in the room (for the server's own notices).
    std::vector<DWORD> GetConnections() const;

    // Moves the match on; returns when it wants to run again (0: only when something happens).
    ULONGLONG RunDue(ULONGLONG ullNow);

private:
    struct Entrant {
        PlayerAccount account;
        DWORD dwConnection = 0;
        bool bOut = false;
        bool bReady = false;
        int32_t nPoints = 0;
        int32_t nWins = 0, nLosses = 0, nDraws = 0, nGames = 0, nDisconnects = 0;
        int nRank = 0; // the place once out, else the standing of the last ranking
        int nTableNo = -1;
        int nChair = -1;
    };
    enum class Phase { SigningUp, WaitingReady, Playing, Pause, Ended };
    struct TableStart {
        ServerTable* pTable;
        std::vector<MatchSeat> seats;
        std::vector<std::pair<DWORD, int32_t>> reattach; // connection, user: back at a running game
    };
    struct Outgoing {
        DWORD dwConnection;
        DWORD dwMessageId;
        std::vector<BYTE> body;
    };

    // Under m_lock.
    void Queue(DWORD dwConnection, DWORD dwMessageId, std::vector<BYTE> body);
    template <class T> void Queue(DWORD dwConnection, DWORD dwMessageId, const T& record);
    void Flush(std::vector<Outgoing>& out, std::vector<TableStart>& starts);
    void Log(const std::string& strLine) const;
    int CountSignUps() const;
    void SendSignUpCount();
    void SignUpOutcome(DWORD dwConnection, int32_t nUserId, DWORD dwId, const char* pszText);
    bool AddSignUp(const PlayerAccount& account, DWORD dwConnection, std::string& strError);
    MatchPlayerRecord BuildPlayer(const Entrant& e) const;
    MatchPlayerDetail BuildDetail(const Entrant& e) const;
    std::vector<BYTE> BuildSeatReply(const Entrant& e, ULONGLONG ullNow) const;
    std::vector<BYTE> BuildTableStart(int nTableNo, const std::vector<int32_t>& chairs) const;
    std::vector<BYTE> BuildRanking(int nLeading) const;
    std::vector<int32_t> Standing() const; // the field in order: players in play first, then those out by place
    void Begin(ULONGLONG ullNow);
    void StartRound();
    void ApplyOutcome(const MatchGameOutcome& outcome);
    void EndRound(ULONGLONG ullNow);
    void SendResult(Entrant& e, int nRank);
    void OnGameDone(const MatchGameOutcome& outcome);
    int NextField(int nField) const;
    void Reset();

    RoomDefinition m_room;
    std::vector<ServerTable*> m_tables;
    PlayerStore& m_store;
    MatchHooks m_hooks;

    mutable std::mutex m_lock;
    std::mt19937_64 m_random;
    Phase m_phase = Phase::SigningUp;
    int32_t m_nMatchId = 1;
    int m_nRound = 0;
    ULONGLONG m_ullBeginAt = 0; // the countdown's end, 0 while nobody signed up
    ULONGLONG m_ullPhaseEnd = 0;
    std::map<int32_t, Entrant> m_entrants;              // the sign-ups, then the field
    std::map<int32_t, DWORD> m_present;                 // everybody in the room, by user
    std::map<int32_t, int> m_withdrawn, m_late;         // this match's own, by user
    std::map<int, std::vector<int32_t>> m_tablesInPlay; // table -> its users in chair order
    std::vector<MatchGameOutcome> m_done;
    std::vector<Outgoing> m_outgoing;
    std::vector<TableStart> m_starts;
};
