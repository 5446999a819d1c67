#pragma once
// The game server behind the transport: sessions (one per connection), rooms and their tables, the players'
// store with its database, and one handler table for every request id, which later features extend with
// SetHandler. Every request body is checked for its size and its fields before use, and every request that
// names a user, room, table or chair must name the sender's own; anything else is refused with a result code and
// changes nothing.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "peers/server/PlayerDatabase.h"
#include "peers/server/PlayerStore.h"
#include "peers/server/RoomConfig.h"
#include "peers/server/ServerMatch.h"
#include "peers/server/ServerTable.h"
#include "peers/server/ServerTransport.h"
#include "peers/server/TableScheduler.h"

class SafeBoxService;

struct GameServerOptions {
    RoomConfig rooms;
    std::string strDatabasePath; // empty: the players live in memory only
    int nBotChairs = 3;          // chairs computer players may take beside a person
    int nBotTables = 0;          // tables of the first room that computer players fill and play at from the start
    bool bSeeded = false;
    uint64_t nSeed = 0;
    DWORD dwThinkMs = 800;
    DWORD dwGraceMs = 2000;
    int nSchedulerThreads = 2;
    std::string strServerIni; // VeskSvr.ini; empty: the program folder's
    std::string strWelcomeNotice; // GBK; shown on the board of every session that enters a room
    std::function<void(const std::string&)> log;
    TableObserver* pObserver = nullptr; // sees every table from the start
};

// What a server notice is: a text on the board over the table, or the address of a page the client's advert view
// opens (kept by the client as its last server notice).
enum class ServerNoticeKind { Board, Page };

// What a session knows of its connection.
struct GameSession {
    DWORD dwConnectionId = 0;
    std::string strPeer; // the peer's address
    ULONGLONG ullOpened = 0;
    ULONGLONG ullLastRequest = 0;
    bool bLoggedIn = false;
    int32_t nUserId = 0;
    int32_t nRoomId = 0;
    int32_t nTableNo = -1;
    int32_t nChair = -1;
    bool bLookOn = false;
    double dChatTokens = 0;
    ULONGLONG ullChatRefill = 0;
    ULONGLONG ullLastTableChange = 0;
};

struct RequestContext {
    const ServerRequest& request;
    GameSession session; // a copy, as it was when the request arrived
    ServerTable* pTable; // the session's table, or null
};

class GameServer : private TableOutput {
public:
    using Handler = std::function<ServerReply(RequestContext& context)>;
    using OutputTap = std::function<void(DWORD dwConnectionId, DWORD dwMessageId, const std::vector<BYTE>& body)>;

    GameServer();
    ~GameServer() override;
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Hooks itself onto the transport when one is given (its handlers and connection notices); without one,
    // requests come through HandleRequest and notifications go to the output tap.
    bool Start(const GameServerOptions& options, ServerTransport* pTransport, std::string& strError);
    void Stop();

    // Behind a transport, a request that may wait for the database (a login, a safe-box move, a start, a draw...)
    // and every later request of its connection are handled on the server's request threads, in order for each
    // connection, and answered from there: a slow commit never holds the transport's thread, nor another
    // connection's requests. Without a transport every request
    // is handled at once.
    ServerReply HandleRequest(const ServerRequest& request);
    void OnConnectionOpened(DWORD dwConnectionId);
    void OnConnectionClosed(DWORD dwConnectionId);
    // Drops connections that never logged in or went quiet for too long.
    void DropIdleConnections(ULONGLONG ullNow);

    // Replaces or adds the handler of one request id.
    void SetHandler(DWORD dwMessageId, Handler handler);
    // The handler of a request id, empty when none; for a feature that wraps one.
    Handler GetHandler(DWORD dwMessageId) const;
    void SetObserver(TableObserver* pObserver);
    void SetOutputTap(OutputTap tap);
    // Sees every notification after it went out, beside the tap (the lottery follows entries and game ends so).
    void AddOutputWatcher(OutputTap watcher);

    uint64_t GetGamesFinished() const;
    PlayerStore& GetStore() { return *m_pStore; }
    SafeBoxService& GetSafeBox() { return *m_pSafeBox; }
    ServerTable* FindTable(int32_t nRoomId, int nTableNo);
    // The tournament of a match room, or null.
    ServerMatch* FindMatch(int32_t nRoomId);
    bool FindSession(DWORD dwConnectionId, GameSession& session) const;

    // The operator's notice to every session in a room (0: in any room), cut to 255 bytes; returns how many
    // sessions it reached, or -1 for a page that is no http or https address.
    int SendServerNotice(const std::string& strText, ServerNoticeKind eKind, int32_t nRoomId = 0);
    // Signs a user up for the tournament of a match room, as the hall may; false with the reason when refused.
    bool SignUpForMatch(int32_t nRoomId, int32_t nUserId, const std::string& strName, std::string& strError);

    // Sends a notification to one connection (through the transport or the tap).
    void Notify(DWORD dwConnectionId, DWORD dwMessageId, const void* pBody, DWORD nLength);

private:
    void Send(DWORD dwConnectionId, DWORD dwMessageId, const void* pBody, DWORD nLength) override;
    ServerReply Dispatch(const ServerRequest& request);
    void RunDeferred();
    void Log(const std::string& strLine) const;
    void InstallHandlers();
    void RunHousekeeping();
    void WakeHousekeeping(ULONGLONG ullDue);
    void TellMatchGone(int32_t nRoomId, int32_t nUserId, DWORD dwConnectionId);
    // False when the session is gone (its connection closed meanwhile).
    bool UpdateSession(const GameSession& session);
    void SeatSession(DWORD dwConnectionId, int nTableNo, int nChair);
    void SendWelcome(DWORD dwConnectionId, int32_t nRoomId, int32_t nUserId);
    PlayerAccount AccountOf(int32_t nUserId, const RoomDefinition& room, const char* pszName);

    ServerReply OnVersion(RequestContext& c);
    ServerReply OnLogin(RequestContext& c);
    ServerReply OnQuit(RequestContext& c);
    ServerReply OnQuitCheck(RequestContext& c);
    ServerReply OnExitQuery(RequestContext& c);
    ServerReply OnTableStateQuery(RequestContext& c);
    ServerReply OnStart(RequestContext& c);
    ServerReply OnSilverCheck(RequestContext& c);
    ServerReply OnClientStatus(RequestContext& c);
    ServerReply OnHail(RequestContext& c);
    ServerReply OnChat(RequestContext& c);
    ServerReply OnExitRequest(RequestContext& c);
    ServerReply OnExitAnswer(RequestContext& c);
    ServerReply OnChangeTable(RequestContext& c);
    ServerReply OnCardGameData(RequestContext& c);
    ServerReply OnLookOnRequest(RequestContext& c);
    ServerReply OnLookOnAnswer(RequestContext& c);
    ServerReply OnCardPlay(RequestContext& c);
    ServerReply OnEndTurn(RequestContext& c);
    ServerReply OnGiveCards(RequestContext& c);
    ServerReply OnGiveUp(RequestContext& c);
    ServerReply OnSwapBottom(RequestContext& c);
    ServerReply OnPassCards(RequestContext& c);
    ServerReply OnEnterMatch(RequestContext& c);
    ServerReply OnMatchReady(RequestContext& c);
    ServerReply OnMatchDetail(RequestContext& c);
    ServerReply OnMatchSignUp(RequestContext& c);
    ServerReply OnMatchWithdraw(RequestContext& c);

    GameServerOptions m_options;
    ServerTransport* m_pTransport = nullptr;
    std::unique_ptr<PlayerDatabase> m_pDatabase;
    std::unique_ptr<PlayerStore> m_pStore;
    std::unique_ptr<SafeBoxService> m_pSafeBox;
    TableScheduler m_scheduler;
    std::map<int32_t, std::vector<std::unique_ptr<ServerTable>>> m_tables; // by room id; fixed once started
    std::map<int32_t, std::unique_ptr<ServerMatch>> m_matches;             // by room id; fixed once started
    std::atomic<int32_t> m_nNoticeSerial{0};

    mutable std::mutex m_lock;
    std::unordered_map<DWORD, GameSession> m_sessions;
    std::unordered_map<DWORD, Handler> m_handlers;
    OutputTap m_tap;
    std::vector<OutputTap> m_watchers;
    bool m_bRunning = false;

    std::mutex m_deferredLock;
    std::condition_variable m_deferredChanged;
    std::deque<ServerRequest> m_deferred;
    std::unordered_map<DWORD, int> m_deferredByConnection; // requests of each connection waiting there
    std::unordered_set<DWORD> m_deferredBusy; // connections whose request a request thread is handling
    bool m_bSeating = false;                   // a login, entry or change of table is being handled
    bool m_bStopDeferred = false;
    std::vector<std::thread> m_deferredThreads;

    std::mutex m_housekeepingLock;
    std::condition_variable m_housekeepingStop;
    bool m_bStopHousekeeping = false;
    ULONGLONG m_ullMatchDue = 0; // when a match wants to run, 0: none
    struct ClosedMatchSeat {
        int32_t nRoomId;
        int32_t nUserId;
        DWORD dwConnection;
    };
    std::vector<ClosedMatchSeat> m_matchClosed; // closed connections the tournaments are still to be told of
    std::thread m_housekeeping;
};
