/*
 * Runs the tables and tournaments of a server and connects them to the clients. A request enters
 * at HandleRequest, is dispatched there or queued for the request threads, and Dispatch gives its
 * handler the session and the table it belongs to. Handlers change a copy of the session and store
 * it with UpdateSession, while tables and matches reach clients through Notify. Start builds the
 * tables before it opens the transport's handlers, and Stop cuts off the callers before it takes
 * the tables down. m_lock guards sessions, handlers and taps; the request queue and the
 * housekeeping thread have locks of their own.
 */
#include "peers/server/GameServer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "net/protocol/CardRecords.h"
#include "net/protocol/MatchRecords.h"
#include "net/protocol/MessageIds.h"
#include "net/protocol/PlatformRecords.h"
#include "net/protocol/PlayRecords.h"
#include "peers/server/SafeBoxService.h"
#include "platform/base/CodePage.h"
#include "platform/base/Time.h"

namespace {

// A login is the login record alone or the same record followed by the compact player record,
// which brings the name. OnLogin refuses any other length.
constexpr size_t LOGIN_BODY_SHORT = sizeof(LoginRecord);
constexpr size_t LOGIN_BODY_LONG = sizeof(LoginRecord) + sizeof(CompactPlayerRecord);
// Chat is paid for in tokens: a session starts with five, each line costs one, and one comes back
// per second until there are five again.
constexpr double CHAT_BURST = 5;
constexpr double CHAT_PER_SECOND = 1;
constexpr ULONGLONG TABLE_CHANGE_GAP_MS = 5000;
// Requests that may wait for a commit are handled on this many threads.
constexpr int REQUEST_THREADS = 4;

ServerReply Reply(DWORD dwCode, std::vector<BYTE> body = {})
{
    ServerReply reply;
    reply.dwResultCode = dwCode;
    reply.body = std::move(body);
    return reply;
}

// A request's body is its record, whole: a shorter or longer one is refused.
template <class T> bool ReadBody(const ServerRequest& request, T& out) { return DecodeExact(request.body, out); }

// The identity words of a request must be the sender's own: user, room, table and chair.
DWORD CheckIdentity(const GameSession& s, int32_t nUserId, int32_t nRoomId, int32_t nTableNo, int32_t nChair)
{
    // Login is tested first because the identity words of a session that is not logged in mean
    // nothing, even if they happen to match.
    if (!s.bLoggedIn) return RC_OBJECT_NOT_FOUND;
    if (nUserId != s.nUserId || nRoomId != s.nRoomId || nTableNo != s.nTableNo || nChair != s.nChair)
        return RC_NO_PERMISSION;
    return RC_SUCCESS;
}

DWORD CheckIdentity(const GameSession& s, const IdentityBlock& id)
{
    return CheckIdentity(s, id.nUserId, id.nRoomId, id.nTableNo, id.nChair);
}

// A game request: the sender's identity and a seat, not a looker's chair.
DWORD CheckPlayer(const RequestContext& c, const IdentityBlock& id)
{
    DWORD dwCode = CheckIdentity(c.session, id);
    if (dwCode != RC_SUCCESS) return dwCode;
    // A tournament player who is not seated has no table and is refused here. Handlers that passed
    // this check, directly or through ReadPlayerBody, can therefore use c.pTable without testing
    // it.
    return c.session.bLookOn || !c.pTable ? RC_NO_PERMISSION : RC_SUCCESS;
}

// A fixed-size body that begins with the sender's identity; RC_SUCCESS when it is whole and the sender's own.
template <class T> DWORD ReadIdentityBody(const RequestContext& c, T& body)
{
    if (!ReadBody(c.request, body)) return RC_INVALID_PARAM;
    return CheckIdentity(c.session, body.id);
}

// The same for a seated player's request.
template <class T> DWORD ReadPlayerBody(const RequestContext& c, T& body)
{
    if (!ReadBody(c.request, body)) return RC_INVALID_PARAM;
    return CheckPlayer(c, body.id);
}

// A text field from outside: cut to its field and to whole GBK characters, always ending in a NUL.
template <size_t N> void TerminateText(char (&text)[N], size_t nMax = N - 1)
{
    // The field may arrive without a NUL, so the length is measured in a copy that is forced to
    // end in one. The field is then zeroed before the text goes back, so that bytes the sender
    // left behind the text are not passed on to other clients.
    char copy[N];
    std::memcpy(copy, text, N);
    copy[N - 1] = '\0';
    size_t nLength = GbkFitLength(std::string_view(copy, std::strlen(copy)), std::min(nMax, N - 1));
    std::memset(text, 0, N);
    std::memcpy(text, copy, nLength);
}

// A request of no effect here: answered 10 when its body is its record, 1011 otherwise.
template <class T> ServerReply TakeAndAnswer(RequestContext& c)
{
    T body;
    return Reply(ReadBody(c.request, body) ? RC_SUCCESS : RC_INVALID_PARAM);
}

// A tournament request, whole, of the sender's own user and room.
template <class T> DWORD ReadMatchBody(const RequestContext& c, T& body)
{
    if (!ReadBody(c.request, body)) return RC_INVALID_PARAM;
    // These records are compared by user and room only. Login needs no test here, since Dispatch
    // has already refused tournament requests from a session that is not logged in.
    return body.nUserId == c.session.nUserId && body.nRoomId == c.session.nRoomId ? RC_SUCCESS : RC_NO_PERMISSION;
}

} // namespace

GameServer::GameServer() = default;

GameServer::~GameServer()
{
    // The threads use this object, and destroying a std::thread that is still joinable ends the
    // process, so they have to be joined first. On a server that was never started Stop returns at
    // once.
    Stop();
}

void GameServer::Log(const std::string& strLine) const
{
    if (m_options.log) m_options.log(strLine);
}

bool GameServer::Start(const GameServerOptions& options, ServerTransport* pTransport, std::string& strError)
{
    if (m_bRunning) {
        strError = "already started";
        return false;
    }
    m_options = options;
    m_pTransport = pTransport;
    if (!m_options.strDatabasePath.empty()) {
        m_pDatabase = std::make_unique<PlayerDatabase>();
        // A database that does not open ends Start before a table or a thread exists, and
        // m_bRunning stays false, so Start can be called again.
        if (!m_pDatabase->Open(m_options.strDatabasePath, strError)) {
            m_pDatabase.reset();
            return false;
        }
    }
    m_pStore = std::make_unique<PlayerStore>(m_pDatabase.get(), m_options.log);
    // Tables that waited for the database start their games as soon as it takes writes again.
    m_pStore->SetResumeHandler([this] {
        // Every table is made due at once, since the handler is not told which of them were
        // waiting.
        for (auto& [room, tables] : m_tables)
            for (auto& t : tables)
                m_scheduler.Schedule(t.get(), GetTickCount64());
    });

    const ServerLimits& limits = m_options.rooms.GetLimits();
    TableSettings settings;
    settings.dwThinkMs = m_options.dwThinkMs;
    settings.dwGraceMs = m_options.dwGraceMs;
    // At most VESK_CHAIRS - 1 chairs go to bots, which leaves at least one for a person.
    settings.nBotChairs = std::clamp(m_options.nBotChairs, 0, VESK_CHAIRS - 1);
    settings.bSeeded = m_options.bSeeded;
    settings.nSeed = m_options.nSeed;
    settings.nMaxLookers = limits.nMaxLookersPerTable;
    settings.strServerIni = m_options.strServerIni;
    settings.log = m_options.log;
    TableOutput* pOutput = this;
    for (const RoomDefinition& room : m_options.rooms.GetRooms()) {
        // The map keeps its rooms and tables from Start until Stop, so FindTable and the handlers
        // read it without a lock. What happens inside a table is the table's own affair.
        auto& tables = m_tables[room.nRoomId];
        TableSettings roomSettings = settings;
        roomSettings.bMatchTable = room.IsMatchRoom();
        roomSettings.bServerPlaysPeople = room.IsMatchRoom() && room.match.bAutoPlay;
        std::vector<ServerTable*> list;
        for (int t = 0; t < room.nTables; t++) {
            // Tables are held by pointer so that they stay where they are while the vector grows;
            // the wake-up below and the list given to the match keep their plain addresses.
            tables.push_back(std::make_unique<ServerTable>(room, m_options.rooms.GetLevelNames(), t, roomSettings,
                                                           *m_pStore, pOutput));
            ServerTable* pTable = tables.back().get();
            pTable->SetObserver(m_options.pObserver);
            pTable->SetWakeUp([this, pTable](ULONGLONG ullDue) { m_scheduler.Schedule(pTable, ullDue); });
            list.push_back(pTable);
        }
        if (!room.IsMatchRoom()) continue;
        // The match reaches clients, sessions and the housekeeping thread through these hooks. The
        // seat hook matters for the requests that follow: without it the session would keep its
        // old table and chair, and CheckIdentity would refuse the player at the new seat.
        MatchHooks hooks;
        hooks.send = [this](DWORD dwConnection, DWORD dwId, const void* pBody, DWORD nLength) {
            Notify(dwConnection, dwId, pBody, nLength);
        };
        hooks.seat = [this](DWORD dwConnection, int nTableNo, int nChair) { SeatSession(dwConnection, nTableNo, nChair); };
        hooks.wake = [this](ULONGLONG ullDue) { WakeHousekeeping(ullDue); };
        hooks.log = m_options.log;
        // The room number goes into the seed so that tournaments started from one seed do not all
        // draw alike: seed 1 gives 7922 in room 3 and 7923 in room 4. Without a fixed seed each
        // match gets a random one.
        const uint64_t nSeed = m_options.bSeeded ? m_options.nSeed * 7919u + static_cast<uint64_t>(room.nRoomId)
                                                 : std::random_device()();
        m_matches[room.nRoomId] = std::make_unique<ServerMatch>(room, list, *m_pStore, hooks, nSeed);
    }
    InstallHandlers();
    m_pSafeBox = std::make_unique<SafeBoxService>(*this, m_options.rooms);
    m_pSafeBox->Install();
    m_scheduler.Start(m_options.nSchedulerThreads);
    // Only the first room gets tables filled with bots, and only if it is no tournament room,
    // whose tables are given to its match. A request for 50 bot tables in a room of 20 fills 20.
    if (!m_options.rooms.GetRooms().empty() && !m_options.rooms.GetRooms().front().IsMatchRoom()) {
        auto& first = m_tables[m_options.rooms.GetRooms().front().nRoomId];
        int nBotTables = std::clamp(m_options.nBotTables, 0, static_cast<int>(first.size()));
        for (int t = 0; t < nBotTables; t++)
            first[static_cast<size_t>(t)]->FillWithBots();
    }
    if (m_pTransport) {
        // Requests may arrive as soon as this handler is set, so tables, matches and message
        // handlers have to exist by now. A request deferred before the request threads run waits
        // in the queue until they do.
        m_pTransport->SetDefaultHandler([this](const ServerRequest& r) { return HandleRequest(r); });
        m_pTransport->SetConnectionHandlers([this](DWORD id) { OnConnectionOpened(id); },
                                            [this](DWORD id) { OnConnectionClosed(id); });
    }
    // The stop flags are cleared here because a server may be started again after Stop, which
    // leaves them set.
    m_bStopHousekeeping = false;
    m_housekeeping = std::thread([this] { RunHousekeeping(); });
    // Without a transport nothing is deferred: HandleRequest dispatches on the caller's thread, so
    // no request threads are needed.
    if (m_pTransport) {
        m_bStopDeferred = false;
        for (int i = 0; i < REQUEST_THREADS; i++)
            m_deferredThreads.emplace_back([this] { RunDeferred(); });
    }
    m_bRunning = true;
    return true;
}

void GameServer::Stop()
{
    if (!m_bRunning) return;
    m_bRunning = false;
    // The sources of new work are cut off first: the store's resume handler, then the transport's
    // requests and connection events. Only after that are the threads stopped and the objects they
    // use destroyed.
    m_pStore->SetResumeHandler(nullptr);
    if (m_pTransport) {
        m_pTransport->SetDefaultHandler(nullptr);
        m_pTransport->SetConnectionHandlers(nullptr, nullptr);
    }
    {
        // The flag is set under the lock because the thread tests it under the same lock before it
        // waits; otherwise the wake-up could fall between its test and its wait and be lost.
        std::lock_guard<std::mutex> guard(m_housekeepingLock);
        m_bStopHousekeeping = true;
    }
    m_housekeepingStop.notify_all();
    if (m_housekeeping.joinable()) m_housekeeping.join();
    {
        std::lock_guard<std::mutex> guard(m_deferredLock);
        m_bStopDeferred = true;
        // Requests still in the queue are dropped without an answer. One that is already being
        // handled runs to its end, and the join below waits for it while its table still exists.
        m_deferred.clear();
        m_deferredByConnection.clear();
    }
    m_deferredChanged.notify_all();
    for (std::thread& t : m_deferredThreads)
        t.join();
    m_deferredThreads.clear();
    m_deferredBusy.clear();
    m_bSeating = false;
    // The scheduler holds plain table pointers, so it stops before the tables are cleared. The
    // store is flushed once no table is being run, and outlives the tables and matches that refer
    // to it; the database goes last because the store uses it.
    m_scheduler.Stop();
    m_pStore->Flush();
    m_tables.clear();
    m_pSafeBox.reset();
    m_matches.clear();
    m_pStore.reset();
    m_pDatabase.reset();
    std::lock_guard<std::mutex> guard(m_lock);
    m_sessions.clear();
}

// The housekeeping thread: once a second, the connections that overstayed their welcome are let go; the
// tournaments move on when they are due.
void GameServer::RunHousekeeping()
{
    // The lock covers the due time, the stop flag and the list of closed seats. It is let go
    // around the real work, which may take long and may come back through WakeHousekeeping, where
    // the same lock is taken.
    std::unique_lock<std::mutex> guard(m_housekeepingLock);
    ULONGLONG ullNextDrop = GetTickCount64() + 1000;
    while (!m_bStopHousekeeping) {
        if (!m_matchClosed.empty()) {
            std::vector<ClosedMatchSeat> closed;
            // The whole list is taken in one swap so that the matches are told without the lock.
            // The loop then starts over, because more seats may have been added and the stop flag
            // may have been set meanwhile.
            closed.swap(m_matchClosed);
            guard.unlock();
            for (const ClosedMatchSeat& c : closed)
                if (ServerMatch* pMatch = FindMatch(c.nRoomId)) pMatch->ConnectionClosed(c.nUserId, c.dwConnection);
            guard.lock();
            continue;
        }
        ULONGLONG ullNow = GetTickCount64();
        // A match time of 0 means that none is set. At 4000, with the next drop at 5000 and a
        // match due at 4300, the thread waits 300 ms. A wake-up in between only leads back here,
        // where the wait is worked out afresh.
        ULONGLONG ullWake = m_ullMatchDue && m_ullMatchDue < ullNextDrop ? m_ullMatchDue : ullNextDrop;
        if (ullWake > ullNow) {
            m_housekeepingStop.wait_for(guard, std::chrono::milliseconds(ullWake - ullNow));
            continue;
        }
        const bool bMatches = m_ullMatchDue && ullNow >= m_ullMatchDue;
        // Cleared before the matches run, so that a time one of them asks for through its wake
        // hook during the run is kept and not wiped out afterwards.
        if (bMatches) m_ullMatchDue = 0;
        guard.unlock();
        if (ullNow >= ullNextDrop) {
            DropIdleConnections(ullNow);
            ullNextDrop = ullNow + 1000;
        }
        ULONGLONG ullNext = 0;
        if (bMatches) {
            // One due time stands for all tournaments, so each of them is run and decides for
            // itself whether anything is to be done at this moment. Each returns its next time, or
            // 0 for none, and the earliest is kept.
            for (auto& [id, pMatch] : m_matches) {
                ULONGLONG ullDue = pMatch->RunDue(ullNow);
                if (ullDue && (!ullNext || ullDue < ullNext)) ullNext = ullDue;
            }
        }
        guard.lock();
        // A hook may have set a time while the lock was free; the earlier of the two stays.
        if (ullNext && (!m_ullMatchDue || ullNext < m_ullMatchDue)) m_ullMatchDue = ullNext;
    }
}

void GameServer::WakeHousekeeping(ULONGLONG ullDue)
{
    {
        std::lock_guard<std::mutex> guard(m_housekeepingLock);
        // A wake-up that is already set for the same time or earlier covers this one, since the
        // matches report their next times after each run.
        if (m_ullMatchDue && m_ullMatchDue <= ullDue) return;
        // A due time of 0 would read as none set, so it becomes 1, which is long past and makes
        // the match run at once.
        m_ullMatchDue = std::max<ULONGLONG>(ullDue, 1);
    }
    m_housekeepingStop.notify_all();
}

void GameServer::DropIdleConnections(ULONGLONG ullNow)
{
    const ServerLimits& limits = m_options.rooms.GetLimits();
    // Connections are collected under the lock and dropped after it is released, because the close
    // that follows leads to OnConnectionClosed, which takes m_lock itself.
    std::vector<std::pair<DWORD, std::string>> drop;
    // A connection whose requests wait on the request thread (its login among them) is not quiet.
    std::unordered_map<DWORD, int> waiting;
    {
        std::lock_guard<std::mutex> guard(m_deferredLock);
        // The counts are copied so that the queue's lock and the session lock are not held
        // together here.
        waiting = m_deferredByConnection;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The clock was read before the locks were taken: a connection that opened or asked since has waited 0.
        auto since = [ullNow](ULONGLONG ullThen) { return ullNow > ullThen ? ullNow - ullThen : 0; };
        for (const auto& [id, s] : m_sessions) {
            if (waiting.count(id)) continue;
            // A session that has not asked for anything yet counts as quiet from its opening.
            const ULONGLONG ullQuiet = since(std::max(s.ullLastRequest, s.ullOpened));
            // The time to log in runs from the opening and not from the last request, so version
            // checks do not prolong it. With 30 seconds allowed, a connection that asks every
            // second is still dropped after 30. A session that has quit counts as not logged in
            // too, measured from the same opening.
            if (!s.bLoggedIn && since(s.ullOpened) > static_cast<ULONGLONG>(limits.nLoginSeconds) * 1000)
                drop.emplace_back(id, "no login within " + std::to_string(limits.nLoginSeconds) + " s");
            else if (s.bLoggedIn && ullQuiet > static_cast<ULONGLONG>(limits.nIdleSeconds) * 1000)
                drop.emplace_back(id, "quiet for " + std::to_string(limits.nIdleSeconds) + " s");
        }
    }
    for (const auto& [id, why] : drop) {
        Log("connection " + std::to_string(id) + " dropped: " + why);
        if (m_pTransport) m_pTransport->DropConnection(id);
    }
}

void GameServer::OnConnectionOpened(DWORD dwConnectionId)
{
    const ServerLimits& limits = m_options.rooms.GetLimits();
    const std::string strPeer = m_pTransport ? m_pTransport->GetPeerAddress(dwConnectionId) : std::string();
    std::string strRefused;
    DWORD dwLetGo = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // One pass counts the logged-in sessions, those still waiting to log in and those waiting
        // from the newcomer's address, and finds the oldest waiting one. Two opened in the same
        // millisecond are told apart by their connection number.
        int nLoggedIn = 0, nPending = 0, nFromPeer = 0;
        auto oldest = m_sessions.end();
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
            const GameSession& s = it->second;
            if (s.bLoggedIn) {
                nLoggedIn++;
                continue;
            }
            nPending++;
            nFromPeer += s.strPeer == strPeer;
            if (oldest == m_sessions.end() || std::make_pair(s.ullOpened, it->first) <
                                                  std::make_pair(oldest->second.ullOpened, oldest->first))
                oldest = it;
        }
        // The address limit is tested before the pool is looked at, so a peer that already has its
        // share is refused and no older connection loses its place for it. Logged-in sessions do
        // not count towards the address limit.
        if (nLoggedIn >= limits.nMaxConnections) {
            strRefused = "the server holds its most logged-in players (" + std::to_string(nLoggedIn) + ")";
        } else if (nFromPeer >= limits.nPendingPerPeer) {
            strRefused = std::to_string(nFromPeer) + " connections from " + strPeer + " wait to log in";
        } else {
            // A full pool of connections that have not logged in makes room: the oldest goes.
            if (nPending >= limits.nMaxPending && oldest != m_sessions.end()) {
                // The session is removed here, before the drop, so the pool does not grow: with
                // 100 allowed and 100 waiting, one goes and the newcomer makes it 100 again. When
                // the close is reported later, no session is found and nothing more happens.
                dwLetGo = oldest->first;
                m_sessions.erase(oldest);
            }
            // Only an admitted connection gets a session. Dispatch answers a refused one with
            // RC_OBJECT_NOT_FOUND until the transport has dropped it.
            GameSession s;
            s.dwConnectionId = dwConnectionId;
            s.strPeer = strPeer;
            s.ullOpened = GetTickCount64();
            s.dChatTokens = CHAT_BURST;
            s.ullChatRefill = s.ullOpened;
            m_sessions[dwConnectionId] = s;
        }
    }
    if (dwLetGo) {
        Log("connection " + std::to_string(dwLetGo) + " dropped: the oldest of " +
            std::to_string(limits.nMaxPending) + " connections that have not logged in, for a newcomer");
        if (m_pTransport) m_pTransport->DropConnection(dwLetGo);
    }
    if (!strRefused.empty()) {
        Log("connection " + std::to_string(dwConnectionId) + " refused: " + strRefused);
        if (m_pTransport) m_pTransport->DropConnection(dwConnectionId);
    }
}

void GameServer::OnConnectionClosed(DWORD dwConnectionId)
{
    // The session is copied and erased before the table hears of it, so that the table is called
    // without m_lock; whatever it then pushes goes through Notify, which needs that lock.
    GameSession s;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_sessions.find(dwConnectionId);
        if (it == m_sessions.end()) return;
        s = it->second;
        m_sessions.erase(it);
    }
    // A session whose user logged in on a newer connection was marked as logged out at that
    // moment. Returning here keeps the late close of the old connection from emptying the seat the
    // new one now holds.
    if (!s.bLoggedIn) return;
    if (ServerTable* pTable = FindTable(s.nRoomId, s.nTableNo)) pTable->Leave(s.nUserId, true);
    TellMatchGone(s.nRoomId, s.nUserId, dwConnectionId);
}

// Told on the housekeeping thread: a tournament holds its lock while a fee or prize is committed, and the caller
// may be the transport's thread.
void GameServer::TellMatchGone(int32_t nRoomId, int32_t nUserId, DWORD dwConnectionId)
{
    ServerMatch* pMatch = FindMatch(nRoomId);
    if (!pMatch) return;
    // Without a transport the caller's thread may wait, so the match is told directly and the
    // effect is there when the call returns.
    if (!m_pTransport) {
        pMatch->ConnectionClosed(nUserId, dwConnectionId);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_housekeepingLock);
        m_matchClosed.push_back({nRoomId, nUserId, dwConnectionId});
    }
    m_housekeepingStop.notify_all();
}

ServerMatch* GameServer::FindMatch(int32_t nRoomId)
{
    auto it = m_matches.find(nRoomId);
    return it == m_matches.end() ? nullptr : it->second.get();
}

void GameServer::SeatSession(DWORD dwConnectionId, int nTableNo, int nChair)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_sessions.find(dwConnectionId);
    // A player may have left between the draw of the seat and this call; the session is then gone
    // or logged out, and no seat is written into it.
    if (it == m_sessions.end() || !it->second.bLoggedIn) return;
    it->second.nTableNo = nTableNo;
    it->second.nChair = nChair;
    it->second.bLookOn = false;
}

int GameServer::SendServerNotice(const std::string& strText, ServerNoticeKind eKind, int32_t nRoomId)
{
    // The client opens a page notice in its web view: only web addresses, and nothing that could end the line.
    if (eKind == ServerNoticeKind::Page) {
        const bool bWeb = strText.rfind("http://", 0) == 0 || strText.rfind("https://", 0) == 0;
        const bool bPlain = std::none_of(strText.begin(), strText.end(),
                                         [](char ch) { return static_cast<unsigned char>(ch) <= ' '; });
        // A page address that is too long is refused and not cut, since a shortened address would
        // lead somewhere else. In the test above the cast to unsigned matters: bytes from 128 up
        // would be negative in a signed char and pass for control characters.
        if (!bWeb || !bPlain || strText.size() >= SERVER_NOTICE_TEXT_BYTES) {
            Log("a page notice that is no web address is not sent");
            return -1;
        }
    }
    // Whole characters only, and always a NUL within the field.
    const size_t nLength = GbkFitLength(strText, SERVER_NOTICE_TEXT_BYTES - 1);
    const int32_t nSerial = ++m_nNoticeSerial;
    // The receivers are copied first because Notify takes m_lock, and a std::mutex must not be
    // locked twice by one thread. A room number of 0 addresses every room. The result is the
    // number of sessions addressed, which may be 0, while -1 means a refused page.
    std::vector<std::pair<DWORD, GameSession>> targets;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const auto& [id, s] : m_sessions)
            if (s.bLoggedIn && (nRoomId == 0 || s.nRoomId == nRoomId)) targets.emplace_back(id, s);
    }
    for (const auto& [id, s] : targets) {
        if (eKind == ServerNoticeKind::Page) {
            ServerNoticeBody body = {};
            body.nSerial = nSerial;
            std::memcpy(body.szText, strText.data(), nLength);
            Notify(id, NTF_SERVER_NOTICE, &body, sizeof body);
        } else {
            // A board text names its receiver's room and user, so the body is built anew for each
            // session; the serial is the same for all of them.
            SystemBoardBody body = {};
            body.nRoomId = s.nRoomId;
            body.nUserId = s.nUserId;
            body.nSerial = nSerial;
            std::memcpy(body.szText, strText.data(), nLength);
            Notify(id, NTF_SYSTEM_BOARD_TEXT, &body, sizeof body);
        }
    }
    return static_cast<int>(targets.size());
}

void GameServer::SendWelcome(DWORD dwConnectionId, int32_t nRoomId, int32_t nUserId)
{
    if (m_options.strWelcomeNotice.empty()) return;
    SystemBoardBody body = {};
    body.nRoomId = nRoomId;
    body.nUserId = nUserId;
    body.nSerial = ++m_nNoticeSerial;
    // The body starts zeroed and the text is cut to one byte less than the field, so a NUL follows
    // it.
    std::memcpy(body.szText, m_options.strWelcomeNotice.data(),
                GbkFitLength(m_options.strWelcomeNotice, SERVER_NOTICE_TEXT_BYTES - 1));
    Notify(dwConnectionId, NTF_SYSTEM_BOARD_TEXT, &body, sizeof body);
}

PlayerAccount GameServer::AccountOf(int32_t nUserId, const RoomDefinition& room, const char* pszName)
{
    // A null or empty name is replaced by one made from the user number: user 42 becomes 牌友42. The
    // tournament requests carry no name and rely on this.
    char szName[PLAYER_NAME_BYTES] = {};
    if (pszName && *pszName)
        CopyGbkField(szName, pszName);
    else
        std::snprintf(szName, sizeof szName, "牌友%d", nUserId);
    return m_pStore->GetOrCreate(nUserId, szName, room.nStartSilver, false);
}

bool GameServer::SignUpForMatch(int32_t nRoomId, int32_t nUserId, const std::string& strName, std::string& strError)
{
    ServerMatch* pMatch = FindMatch(nRoomId);
    const RoomDefinition* pRoom = m_options.rooms.FindRoom(nRoomId);
    if (!pMatch || !pRoom) {
        strError = "room " + std::to_string(nRoomId) + " holds no tournament";
        return false;
    }
    // The same range of user numbers that OnLogin and OnEnterMatch accept.
    if (nUserId <= 0 || nUserId >= BOT_USER_ID_BASE) {
        strError = "no such user";
        return false;
    }
    return pMatch->SignUpAccount(AccountOf(nUserId, *pRoom, strName.c_str()), strError);
}

// The caller gets a copy, which may be out of date as soon as the lock is released; changes reach
// the server only through UpdateSession.
bool GameServer::FindSession(DWORD dwConnectionId, GameSession& session) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_sessions.find(dwConnectionId);
    if (it == m_sessions.end()) return false;
    session = it->second;
    return true;
}

bool GameServer::UpdateSession(const GameSession& session)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_sessions.find(session.dwConnectionId);
    // A session is replaced but never created here. False means that the connection closed in the
    // meantime, and a caller that has just taken a seat for it has to give the seat back, as
    // OnLogin does.
    if (it == m_sessions.end()) return false;
    it->second = session;
    return true;
}

ServerTable* GameServer::FindTable(int32_t nRoomId, int nTableNo)
{
    auto it = m_tables.find(nRoomId);
    // A session without a seat has table -1, which ends here as null. Handlers therefore see a
    // missing table and not a wrong one.
    if (it == m_tables.end() || nTableNo < 0 || nTableNo >= static_cast<int>(it->second.size())) return nullptr;
    return it->second[static_cast<size_t>(nTableNo)].get();
}

uint64_t GameServer::GetGamesFinished() const
{
    uint64_t n = 0;
    for (const auto& [room, tables] : m_tables)
        for (const auto& t : tables)
            n += t->GetGamesFinished();
    return n;
}

void GameServer::SetHandler(DWORD dwMessageId, Handler handler)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A later handler for the same message replaces the earlier one. Dispatch works with a copy,
    // so a call already under way finishes with the handler it began with.
    m_handlers[dwMessageId] = std::move(handler);
}

GameServer::Handler GameServer::GetHandler(DWORD dwMessageId) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_handlers.find(dwMessageId);
    return it == m_handlers.end() ? Handler() : it->second;
}

void GameServer::SetObserver(TableObserver* pObserver)
{
    // Reaches the tables that exist now; those built by a later Start take their observer from the
    // options.
    for (auto& [room, tables] : m_tables)
        for (auto& t : tables)
            t->SetObserver(pObserver);
}

void GameServer::SetOutputTap(OutputTap tap)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // There is one tap, and a new one replaces it, while AddOutputWatcher adds to a list. An empty
    // tap switches it off.
    m_tap = std::move(tap);
}

void GameServer::AddOutputWatcher(OutputTap watcher)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_watchers.push_back(std::move(watcher));
}

void GameServer::Send(DWORD dwConnectionId, DWORD dwMessageId, const void* pBody, DWORD nLength)
{
    Notify(dwConnectionId, dwMessageId, pBody, nLength);
}

void GameServer::Notify(DWORD dwConnectionId, DWORD dwMessageId, const void* pBody, DWORD nLength)
{
    if (m_pTransport) m_pTransport->PushNotification(dwConnectionId, dwMessageId, pBody, nLength);
    // The tap and the watchers are copied so that they run without m_lock and may call back into
    // the server. They see each message after it was given to the transport, and also when there
    // is no transport at all.
    OutputTap tap;
    std::vector<OutputTap> watchers;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        tap = m_tap;
        watchers = m_watchers;
    }
    // Nobody listens in the usual case, and the body is then not copied.
    if (!tap && watchers.empty()) return;
    const BYTE* p = static_cast<const BYTE*>(pBody);
    const std::vector<BYTE> body(p, p + nLength);
    if (tap) tap(dwConnectionId, dwMessageId, body);
    for (const OutputTap& watcher : watchers)
        watcher(dwConnectionId, dwMessageId, body);
}

// --- Dispatch -------------------------------------------------------------------------------------------------

// Called on the transport's thread for every request.
ServerReply GameServer::HandleRequest(const ServerRequest& request)
{
    // Requests that go to the request threads. One that waits for a commit and is missing from
    // this list would hold up the transport's thread, and the connections it serves, for that
    // long.
    static const DWORD kMayWrite[] = {REQ_LOGIN_GAME,      REQ_ENTER_GAME,      REQ_SAFEBOX_TAKE,    REQ_SAFEBOX_SAVE,
                                      REQ_PLATFORM_201231, REQ_PLATFORM_201232, NTF_PLAYER_STARTED,  REQ_PLATFORM_201165,
                                      REQ_PLATFORM_201302, REQ_CHANGE_TABLE,    LOTTERY_DRAW,        REQ_LOTTERY_PHONE,
                                      // A tournament holds its lock while a fee or prize is committed.
                                      REQ_PLATFORM_201221, REQ_PLATFORM_201230};
    if (m_pTransport) {
        std::lock_guard<std::mutex> guard(m_deferredLock);
        auto it = m_deferredByConnection.find(request.dwConnectionId);
        const bool bMayWrite = std::find(std::begin(kMayWrite), std::end(kMayWrite), request.dwMessageId) !=
                               std::end(kMayWrite);
        // Once a connection has a request in the queue, whatever it sends next is queued as well,
        // so that its order holds. A table state query sent right behind a login would otherwise
        // be dispatched first and be answered as coming from nobody.
        if (bMayWrite || it != m_deferredByConnection.end()) {
            m_deferred.push_back(request);
            m_deferredByConnection[request.dwConnectionId]++;
            m_deferredChanged.notify_all();
            ServerReply later;
            // Tells the transport that there is no answer yet. RunDeferred sends it later under
            // the request's own sequence number, by which it belongs to the request.
            later.bSend = FALSE;
            return later;
        }
    }
    return Dispatch(request);
}

// A request thread: the deferred requests in the order they came, each answered when it is done. The threads
// share one queue; a connection's requests are taken one at a time, in order, and the requests that seat a user
// one at a time among themselves, so that one user never takes two seats. A request that waits for its commit
// holds its own connection (and seating) only.
void GameServer::RunDeferred()
{
    auto seats = [](const ServerRequest& r) {
        return r.dwMessageId == REQ_LOGIN_GAME || r.dwMessageId == REQ_ENTER_GAME || r.dwMessageId == REQ_CHANGE_TABLE;
    };
    std::unique_lock<std::mutex> guard(m_deferredLock);
    for (;;) {
        auto next = m_deferred.end();
        m_deferredChanged.wait(guard, [&] {
            if (m_bStopDeferred) return true;
            // Takes the oldest request whose connection is not being served, and passes over
            // seating requests while another one runs. With A's login, A's query and B's login
            // queued and A's login running, both others wait: the query for its connection, B's
            // login for the seating. The iterator stays good because the lock is held from here to
            // the erase.
            next = std::find_if(m_deferred.begin(), m_deferred.end(), [&](const ServerRequest& r) {
                return !m_deferredBusy.count(r.dwConnectionId) && !(m_bSeating && seats(r));
            });
            return next != m_deferred.end();
        });
        if (m_bStopDeferred) break;
        const ServerRequest request = std::move(*next);
        m_deferred.erase(next);
        const bool bSeating = seats(request);
        // Marked before the lock is released; otherwise another thread could take the next request
        // of the same connection and overtake this one.
        m_deferredBusy.insert(request.dwConnectionId);
        m_bSeating = m_bSeating || bSeating;
        guard.unlock();
        const ServerReply reply = Dispatch(request);
        // The reply goes out while the connection is still marked busy, so its replies leave in
        // the order of its requests.
        if (request.bNeedReply && reply.bSend) m_pTransport->SendReply(request.dwConnectionId, request.dwSequence, reply);
        guard.lock();
        m_deferredBusy.erase(request.dwConnectionId);
        // Only the thread that set the mark clears it. The others may finish ordinary requests
        // while a seating one is still running.
        if (bSeating) m_bSeating = false;
        auto it = m_deferredByConnection.find(request.dwConnectionId);
        // The count goes down after the work and not when the request leaves the queue, so that
        // HandleRequest keeps deferring what this connection sends while its request is being
        // handled.
        if (it != m_deferredByConnection.end() && --it->second == 0) m_deferredByConnection.erase(it);
        // Every thread is woken, because this may have freed both a connection and the seating,
        // and different requests may be waiting for each.
        m_deferredChanged.notify_all();
    }
}

ServerReply GameServer::Dispatch(const ServerRequest& request)
{
    Handler handler;
    GameSession session;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_sessions.find(request.dwConnectionId);
        // Behind a transport every connection was announced; one that is not known was refused.
        if (it == m_sessions.end() && m_pTransport) return Reply(RC_OBJECT_NOT_FOUND);
        if (it == m_sessions.end()) {
            // In-process use: a connection gets its session with its first request.
            GameSession s;
            s.dwConnectionId = request.dwConnectionId;
            s.ullOpened = GetTickCount64();
            s.dChatTokens = CHAT_BURST;
            s.ullChatRefill = s.ullOpened;
            it = m_sessions.emplace(request.dwConnectionId, s).first;
        }
        // Any request keeps the connection from counting as quiet, even one for which there is no
        // handler.
        it->second.ullLastRequest = GetTickCount64();
        // The session and the handler are copied under one lock and used after it is released,
        // since handlers call UpdateSession and Notify, which take it again.
        session = it->second;
        auto h = m_handlers.find(request.dwMessageId);
        if (h != m_handlers.end()) handler = h->second;
    }
    if (!handler) return Reply(RC_UNSUPPORTED);
    // These are answered before a login. The login and the tournament entry have to be among them,
    // as they are what makes a session logged in.
    bool bOpen = request.dwMessageId == REQ_CHECK_VERSION || request.dwMessageId == REQ_LOGIN_GAME ||
                 request.dwMessageId == REQ_ENTER_GAME || request.dwMessageId == REQ_NET_STATS ||
                 request.dwMessageId == REQ_CLIENT_STATUS;
    if (!bOpen && !session.bLoggedIn) return Reply(RC_OBJECT_NOT_FOUND);
    // The table is null for a session that is not logged in and for a tournament player without a
    // seat, so handlers that do not go through CheckPlayer have to test it.
    RequestContext context{request, session,
                           session.bLoggedIn ? FindTable(session.nRoomId, session.nTableNo) : nullptr};
    return handler(context);
}

void GameServer::InstallHandlers()
{
    using Member = ServerReply (GameServer::*)(RequestContext&);
    // Several messages may share one method, as the two silver checks and the two chat messages
    // do. Adding a handler that can wait for a commit also means adding its message to the list in
    // HandleRequest.
    const struct {
        DWORD dwId;
        Member pfn;
    } kHandlers[] = {
        {REQ_CHECK_VERSION, &GameServer::OnVersion},
        {REQ_LOGIN_GAME, &GameServer::OnLogin},
        {REQ_QUIT_GAME, &GameServer::OnQuit},
        {REQ_QUIT_CHECK, &GameServer::OnQuitCheck},
        {REQ_EXIT_QUERY, &GameServer::OnExitQuery},
        {REQ_PLATFORM_201140, &GameServer::OnTableStateQuery},
        {NTF_PLAYER_STARTED, &GameServer::OnStart},
        {REQ_PLATFORM_201165, &GameServer::OnSilverCheck},
        {REQ_PLATFORM_201302, &GameServer::OnSilverCheck},
        {REQ_CLIENT_STATUS, &GameServer::OnClientStatus},
        {MSG_HAIL_PLAYER, &GameServer::OnHail},
        {NTF_CHAT, &GameServer::OnChat},
        {REQ_CHAT, &GameServer::OnChat},
        {MSG_EXIT_REQUEST, &GameServer::OnExitRequest},
        {MSG_EXIT_ANSWER, &GameServer::OnExitAnswer},
        {REQ_CHANGE_TABLE, &GameServer::OnChangeTable},
        {REQ_CARD_GAME_DATA, &GameServer::OnCardGameData},
        {MSG_LOOK_ON_REQUEST, &GameServer::OnLookOnRequest},
        {REQ_CARD_229560, &GameServer::OnLookOnAnswer},
        {REQ_CARD_221080, &GameServer::OnCardPlay},
        {REQ_CARD_223000, &GameServer::OnEndTurn},
        {REQ_PLAY_CARDS, &GameServer::OnGiveCards},
        {REQ_GIVE_UP, &GameServer::OnGiveUp},
        {REQ_SWAP_BOTTOM, &GameServer::OnSwapBottom},
        {REQ_PASS_CARDS, &GameServer::OnPassCards},
        {REQ_ENTER_GAME, &GameServer::OnEnterMatch},
        {REQ_PLATFORM_201221, &GameServer::OnMatchReady},
        {REQ_PLATFORM_201230, &GameServer::OnMatchDetail},
        {REQ_PLATFORM_201231, &GameServer::OnMatchSignUp},
        {REQ_PLATFORM_201232, &GameServer::OnMatchWithdraw},
    };
    std::lock_guard<std::mutex> guard(m_lock);
    // The method pointer is copied into the lambda, because the array is gone when the handler is
    // called.
    for (const auto& h : kHandlers)
        m_handlers[h.dwId] = [this, pfn = h.pfn](RequestContext& c) { return (this->*pfn)(c); };
    // Requests whose meaning lies with the platform's own server: taken and answered when whole, nothing more.
    m_handlers[REQ_NET_STATS] = &TakeAndAnswer<NetStatsBody>;
    m_handlers[REQ_PLATFORM_201161] = &TakeAndAnswer<IdentityBody>;
    m_handlers[REQ_PLATFORM_201180] = &TakeAndAnswer<Request201180Body>;
    m_handlers[REQ_CARD_221070] = &TakeAndAnswer<AnswerBody>;
}

// --- Platform requests ----------------------------------------------------------------------------------------

ServerReply GameServer::OnVersion(RequestContext& c)
{
    if (!c.request.body.empty()) return Reply(RC_INVALID_PARAM);
    // The answer is seven 32-bit words, 28 bytes in all: the major version, the minor version and
    // five zeros.
    int32_t words[7] = {PROGRAM_VERSION_MAJOR, PROGRAM_VERSION_MINOR, 0, 0, 0, 0, 0};
    return Reply(RC_SUCCESS, std::vector<BYTE>(reinterpret_cast<BYTE*>(words), reinterpret_cast<BYTE*>(words + 7)));
}

ServerReply GameServer::OnLogin(RequestContext& c)
{
    const std::vector<BYTE>& body = c.request.body;
    // The length is settled before anything is decoded, because Decode takes the login record from
    // the front of either form and does not itself tell the two apart.
    if (body.size() != LOGIN_BODY_SHORT && body.size() != LOGIN_BODY_LONG) return Reply(RC_INVALID_PARAM);
    if (c.session.bLoggedIn) return Reply(RC_OBJECT_EXISTS);
    LoginRecord login;
    Decode(body, login);
    if (login.nUserId <= 0 || login.nUserId >= BOT_USER_ID_BASE || (login.nLookOn != 0 && login.nLookOn != 1))
        return Reply(RC_INVALID_PARAM);
    const RoomDefinition* pRoom = m_options.rooms.FindRoom(login.nRoomId);
    // A tournament room is entered with the entry request, and its tables are the match's.
    if (!pRoom || pRoom->IsMatchRoom()) return Reply(RC_ENTER_FAILED_210060);

    char szName[PLAYER_NAME_BYTES] = {};
    if (body.size() == LOGIN_BODY_LONG) {
        CompactPlayerRecord record;
        Decode(std::span<const BYTE>(body).subspan(sizeof login), record);
        TerminateText(record.szName);
        std::memcpy(szName, record.szName, sizeof szName);
    }
    if (szName[0] == '\0') std::snprintf(szName, sizeof szName, "牌友%d", login.nUserId);

    // One session per user: an older connection of the same user is let go, and this one takes over.
    DWORD dwOld = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto& [id, s] : m_sessions) {
            if (id == c.session.dwConnectionId || !s.bLoggedIn || s.nUserId != login.nUserId) continue;
            // Marked as logged out before the drop, so that the close of the old connection leaves
            // the seat alone. This login then finds the seat still held and takes it over.
            s.bLoggedIn = false;
            dwOld = id;
        }
    }
    if (dwOld && m_pTransport) m_pTransport->DropConnection(dwOld);

    // A player never seen before is stored only once seated: a refused login leaves nothing behind.
    PlayerAccount account;
    // The new account exists only in memory at first, with the room's starting silver; the store
    // gets it after the table has accepted the player.
    const bool bNew = !m_pStore->Load(login.nUserId, account);
    if (bNew) {
        account = PlayerAccount();
        account.nUserId = login.nUserId;
        account.strName = szName;
        account.nSilver = pRoom->nStartSilver;
    }
    auto& tables = m_tables[pRoom->nRoomId];
    ServerTable* pTable = nullptr;
    // A user keeps at most one seat: one it still holds wins over the table asked for.
    for (auto& [roomId, list] : m_tables)
        for (auto& t : list)
            if (!pTable && t->FindChairOf(login.nUserId) >= 0) pTable = t.get();
    // A seat still held in another room blocks this login: the player has to go back to that room
    // first, or there would be two seats for one user.
    if (pTable && pTable->GetRoomId() != pRoom->nRoomId) return Reply(RC_ENTER_FAILED_210060);
    // Table -1 asks for any table with a free chair. That holds for players only; someone who
    // wants to look on has to name the table.
    if (!pTable && login.nTableNo == -1 && !login.nLookOn) {
        for (auto& t : tables)
            if (!pTable && t->HasFreeChair()) pTable = t.get();
    }
    if (!pTable) pTable = FindTable(pRoom->nRoomId, login.nTableNo);
    if (!pTable) return Reply(RC_ENTER_FAILED_210060);

    pTable->PrepareBotAccounts();
    // Looking on is granted only to a user without a seat here; one who still has a seat is put
    // back into it even when asking to look on. The chair is then passed as -1, so a user who sits
    // in chair 2 and asks for chair 0 does not move.
    SeatResult seat = login.nLookOn && pTable->FindChairOf(login.nUserId) < 0
                          ? pTable->AddLooker(account, c.session.dwConnectionId, login.nChair)
                          : pTable->SeatPerson(account, c.session.dwConnectionId,
                                               pTable->FindChairOf(login.nUserId) >= 0 ? -1 : login.nChair);
    // These three codes mean that the user was let in; any other is the table's refusal and goes
    // to the client as it is.
    if (seat.dwCode != RPL_LOGIN_210200 && seat.dwCode != RPL_LOGIN_210210 && seat.dwCode != RPL_LOGIN_210220)
        return Reply(seat.dwCode);
    // If the new account cannot be stored, the seat is given up again, so that no game is played
    // for an account the store does not have.
    if (bNew && !m_pStore->Create(account)) {
        pTable->Leave(login.nUserId, true);
        return Reply(RC_ENTER_FAILED_210060);
    }
    GameSession s = c.session;
    s.bLoggedIn = true;
    s.nUserId = login.nUserId;
    s.nRoomId = pRoom->nRoomId;
    s.nTableNo = pTable->GetTableNo();
    s.nChair = seat.nChair;
    // Kept in the session because CheckPlayer uses it to keep lookers from playing for the chair
    // they watch.
    s.bLookOn = seat.dwCode == RPL_LOGIN_210220 || (login.nLookOn && pTable->FindChairOf(login.nUserId) < 0);
    if (!UpdateSession(s)) {
        // The connection closed while the login was on its way: nobody holds the seat.
        pTable->Leave(login.nUserId, true);
        return Reply(RC_OBJECT_NOT_FOUND);
    }
    SendWelcome(s.dwConnectionId, s.nRoomId, s.nUserId);
    return Reply(seat.dwCode, seat.body);
}

ServerReply GameServer::OnQuit(RequestContext& c)
{
    QuitRecord quit;
    if (!ReadBody(c.request, quit)) return Reply(RC_INVALID_PARAM);
    // The client also reports others who left; only the sender's own leaving counts here.
    if (quit.bNotMe || quit.nUserId != c.session.nUserId) return Reply(RC_SUCCESS);
    if (c.pTable) c.pTable->Leave(c.session.nUserId, false);
    TellMatchGone(c.session.nRoomId, c.session.nUserId, c.session.dwConnectionId);
    // The session stays with its open connection, logged out and without a table, so the client
    // may log in again on it.
    GameSession s = c.session;
    s.bLoggedIn = false;
    s.nTableNo = s.nChair = -1;
    UpdateSession(s);
    return Reply(RC_SUCCESS);
}

ServerReply GameServer::OnQuitCheck(RequestContext& c)
{
    // Only the form of the record is checked; leaving itself happens in OnQuit.
    QuitRecord quit;
    if (!ReadBody(c.request, quit)) return Reply(RC_INVALID_PARAM);
    return Reply(RC_SUCCESS);
}

ServerReply GameServer::OnExitQuery(RequestContext& c)
{
    IdentityBody body;
    DWORD dwCode = ReadIdentityBody(c, body);
    if (dwCode != RC_SUCCESS) return Reply(dwCode);
    const RoomDefinition* pRoom = m_options.rooms.FindRoom(c.session.nRoomId);
    // The room's flags go out with either answer, and 0 stands in if the room is not found.
    int32_t words[1] = {pRoom ? pRoom->nRoomTypeFlags : 0};
    std::vector<BYTE> reply(reinterpret_cast<BYTE*>(words), reinterpret_cast<BYTE*>(words + 1));
    // Only a player in a running game goes through the quit rules, unless the others agreed to let it go;
    // everybody else may simply leave.
    bool bPlaying = !c.session.bLookOn && c.pTable && c.pTable->IsPlaying() &&
                    !c.pTable->IsExitAgreed(c.session.nUserId);
    return Reply(bPlaying ? RPL_EXIT_QUERY_OK : RC_SUCCESS, reply);
}

ServerReply GameServer::OnTableStateQuery(RequestContext& c)
{
    IdentityBody body;
    DWORD dwCode = ReadIdentityBody(c, body);
    // An identity error takes precedence over a missing table, so a sender using another's
    // identity is not told whether there is a table.
    if (dwCode != RC_SUCCESS || !c.pTable) return Reply(dwCode != RC_SUCCESS ? dwCode : RC_OBJECT_NOT_FOUND);
    return Reply(RC_SUCCESS, c.pTable->BuildTableStateFor(c.session.nUserId));
}

ServerReply GameServer::OnStart(RequestContext& c)
{
    IdentityBody body;
    DWORD dwCode = ReadPlayerBody(c, body);
    if (dwCode != RC_SUCCESS) return Reply(dwCode);
    return Reply(c.pTable->Start(c.session.nUserId));
}

ServerReply GameServer::OnSilverCheck(RequestContext& c)
{
    IdentityBody body;
    DWORD dwCode = ReadPlayerBody(c, body);
    if (dwCode != RC_SUCCESS) return Reply(dwCode);
    std::vector<BYTE> reply;
    dwCode = c.pTable->CheckSilver(c.session.nUserId, reply);
    return Reply(dwCode, reply);
}

ServerReply GameServer::OnClientStatus(RequestContext& c)
{
    ClientStatusRecord status;
    if (!ReadBody(c.request, status)) return Reply(RC_INVALID_PARAM);
    // The report has no effect on the game: nothing is sent again, and the log line is its only
    // trace.
    Log("connection " + std::to_string(c.session.dwConnectionId) + " failed to handle notification " +
        std::to_string(status.nFailedId) + " (sub-code " + std::to_string(status.nFailedSubCode) + ", " +
        std::to_string(status.nFailedLength) + " bytes)");
    return Reply(RC_SUCCESS);
}

ServerReply GameServer::OnHail(RequestContext& c)
{
    HailBody body;
    DWORD dwCode = ReadIdentityBody(c, body);
    if (dwCode != RC_SUCCESS || !c.pTable) return Reply(dwCode != RC_SUCCESS ? dwCode : RC_OBJECT_NOT_FOUND);
    // The identity in the body was compared with the session, so the table hears who really
    // hailed.
    c.pTable->Relay(MSG_HAIL_PLAYER, &body, sizeof body);
    return Reply(RC_SUCCESS);
}

ServerReply GameServer::OnChat(RequestContext& c)
{
    ChatBody body;
    DWORD dwCode = ReadIdentityBody(c, body);
    if (dwCode != RC_SUCCESS || !c.pTable) return Reply(dwCode != RC_SUCCESS ? dwCode : RC_OBJECT_NOT_FOUND);
    // A few lines at once, then one a second: a client cannot flood its table.
    GameSession s = c.session;
    ULONGLONG ullNow = GetTickCount64();
    // With 0.4 tokens left and 2500 ms gone by, 2.9 are there: the line is sent and 1.9 remain.
    // Dividing by 1000.0 keeps the parts of a second, and the minimum stops a long silence from
    // saving up more than five.
    s.dChatTokens = std::min(CHAT_BURST, s.dChatTokens + (ullNow - s.ullChatRefill) / 1000.0 * CHAT_PER_SECOND);
    s.ullChatRefill = ullNow;
    bool bSend = s.dChatTokens >= 1;
    if (bSend) s.dChatTokens -= 1;
    // Stored for a refused line as well: the refill time has moved on, and the part of a token
    // earned so far would be lost without it.
    UpdateSession(s);
    if (!bSend) return Reply(RC_REQUEST_FAILED);
    // Both text fields go on to other clients, so they are cut and terminated before the relay.
    TerminateText(body.machineId);
    TerminateText(body.szText, CHAT_TEXT_CHARS);
    c.pTable->RelayExcept(c.session.nUserId, NTF_CHAT, &body, sizeof body);
    // The sender's own line comes back to him as the table's record of it, which his chat shows as his.
    ChatRecordBody record{};
    record.nUserId = c.session.nUserId;
    record.nKind = 8;
    std::memcpy(record.szText, body.szText, sizeof record.szText);
    c.pTable->SendTo(c.session.nUserId, NTF_CHAT_RECORD, &record, sizeof record);
    return Reply(RC_SUCCESS);
}

ServerReply GameServer::OnExitRequest(RequestContext& c)
{
    ExitRequestBody body;
    DWORD dwCode = ReadPlayerBody(c, body);
    if (dwCode != RC_SUCCESS) return Reply(dwCode);
    TerminateText(body.szReason);
    c.pTable->ExitRequest(c.session.nUserId, body);
    return Reply(RC_SUCCESS);
}

ServerReply GameServer::OnExitAnswer(RequestContext& c)
{
    AnswerBody body;
    DWORD dwCode = ReadPlayerBody(c, body);
    if (dwCode != RC_SUCCESS) return Reply(dwCode);
    // Only 0 and 1 are answers; anything else is refused and not read as a yes.
    if (body.nValueB != 0 && body.nValueB != 1) return Reply(RC_INVALID_PARAM);
    return Reply(c.pTable->ExitAnswer(c.session.nUserId, body) ? RC_SUCCESS : RC_REQUEST_FAILED);
}

ServerReply GameServer::OnChangeTable(RequestContext& c)
{
    IdentityBody body;
    DWORD dwCode = ReadPlayerBody(c, body);
    if (dwCode != RC_SUCCESS) return Reply(dwCode);
    ULONGLONG ullNow = GetTickCount64();
    // A time of 0 means that the session has not changed tables yet, so the first change is free.
    // After that 4999 ms is too soon and 5000 ms is enough.
    if (c.session.ullLastTableChange && ullNow - c.session.ullLastTableChange < TABLE_CHANGE_GAP_MS)
        return Reply(RPL_CHANGE_TABLE_TOO_OFTEN);
    // Tournament players are placed by their match and may not move by themselves.
    if (FindMatch(c.session.nRoomId)) return Reply(RC_REQUEST_FAILED);
    if (c.pTable->IsPlaying()) return Reply(RC_REQUEST_FAILED);
    auto& tables = m_tables[c.session.nRoomId];
    ServerTable* pNew = nullptr;
    // The search starts behind the present table and goes round once: from table 2 of four it
    // tries 3, 0 and 1. Starting at 1 and ending before the size keeps the present table out, and
    // a room with one table finds nothing.
    for (size_t i = 1; i < tables.size() && !pNew; i++) {
        ServerTable* t = tables[(static_cast<size_t>(c.session.nTableNo) + i) % tables.size()].get();
        if (t->HasFreeChair() && !t->IsPlaying()) pNew = t;
    }
    if (!pNew) return Reply(RC_REQUEST_FAILED);
    PlayerAccount account;
    // Read before the old seat is given up, so that a failure here leaves the player where he was.
    if (!m_pStore->Find(c.session.nUserId, account)) return Reply(RC_OBJECT_NOT_FOUND);
    pNew->PrepareBotAccounts();
    // The old seat goes first, so the user never holds two. With a transport, RunDeferred lets no
    // other login, entry or table change run meanwhile, so none of them can take the chair found
    // above.
    c.pTable->Leave(c.session.nUserId, false);
    SeatResult seat = pNew->SeatPerson(account, c.session.dwConnectionId, -1, true);
    GameSession s = c.session;
    s.ullLastTableChange = ullNow;
    if (seat.dwCode != RPL_LOGIN_210200) {
        // The old seat is already gone at this point, so the session is logged out; the client has
        // to log in again to get a seat.
        s.bLoggedIn = false;
        UpdateSession(s);
        return Reply(RC_REQUEST_FAILED);
    }
    s.nTableNo = pNew->GetTableNo();
    s.nChair = seat.nChair;
    UpdateSession(s);
    return Reply(RC_SUCCESS);
}

// --- Card-game requests ---------------------------------------------------------------------------------------

ServerReply GameServer::OnCardGameData(RequestContext& c)
{
    // The head and exactly its payload, no larger than the one limit both sides keep.
    CardGameData data;
    if (!Decode(c.request.body, data) || data.payload.size() > CARD_GAME_PAYLOAD_MAX ||
        c.request.body.size() != sizeof(CardGameDataHead) + data.payload.size())
        return Reply(RC_INVALID_PARAM);
    const CardGameDataHead& head = data.head;
    if (head.nUserId != c.session.nUserId || head.nRoomId != c.session.nRoomId) return Reply(RC_NO_PERMISSION);
    // Sub-codes other than the clock and the two for auto-play are answered with success and have
    // no further effect.
    if (head.nSubCode == CARD_SUB_CLOCK_AT_ZERO && c.pTable) c.pTable->ClockAtZero(c.session.nUserId);
    // A player's own client plays for it on auto-play; the table only hears that it does.
    if ((head.nSubCode == CARD_SUB_AUTO_PLAY_ON || head.nSubCode == CARD_SUB_AUTO_PLAY_OFF) && c.pTable)
        c.pTable->SetAutoPlay(c.session.nUserId, head.nSubCode == CARD_SUB_AUTO_PLAY_ON);
    return Reply(RC_SUCCESS);
}

ServerReply GameServer::OnLookOnRequest(RequestContext& c)
{
    LookOnRequestBody body;
    // ReadIdentityBody is used and not ReadPlayerBody, since that one refuses lookers, and they
    // are the only ones allowed to ask here.
    DWORD dwCode = ReadIdentityBody(c, body);
    if (dwCode != RC_SUCCESS) return Reply(dwCode);
    if (!c.session.bLookOn || !c.pTable) return Reply(RC_NO_PERMISSION);
    c.pTable->LookOnRequest(c.session.nUserId, body);
    return Reply(RC_SUCCESS);
}

ServerReply GameServer::OnLookOnAnswer(RequestContext& c)
{
    LookOnAnswerBody body;
    DWORD dwCode = ReadPlayerBody(c, body);
    if (dwCode != RC_SUCCESS) return Reply(dwCode);
    if (body.nValueB != 0 && body.nValueB != 1) return Reply(RC_INVALID_PARAM);
    // The first value goes to the table as it came; the second was narrowed to 0 or 1 above, so
    // comparing it with 1 loses nothing.
    c.pTable->LookOnAnswer(c.session.nUserId, body.nValueA, body.nValueB == 1);
    return Reply(RC_SUCCESS);
}

ServerReply GameServer::OnCardPlay(RequestContext& c)
{
    PlayRecord play;
    if (!DecodeExact(c.request.body, play) || play.nCardCount < 1) return Reply(RC_INVALID_PARAM);
    // The play record keeps the identity in its first three words and its chair field, so they are
    // put into a block in the order user, room, table, chair for the common check.
    IdentityBlock id = {play.nWord0, play.nWord1, play.nWord2, play.nChair};
    DWORD dwCode = CheckPlayer(c, id);
    if (dwCode != RC_SUCCESS) return Reply(dwCode);
    return Reply(c.pTable->Play(c.session.nUserId, play));
}

ServerReply GameServer::OnEndTurn(RequestContext& c)
{
    EndTurnBody body;
    if (!ReadBody(c.request, body)) return Reply(RC_INVALID_PARAM);
    // This record has no identity block either, so one is built from its fields.
    IdentityBlock id = {body.nUserId, body.nRoomId, body.nTableNo, body.nChair};
    DWORD dwCode = CheckPlayer(c, id);
    if (dwCode != RC_SUCCESS) return Reply(dwCode);
    return Reply(c.pTable->EndTurn(c.session.nUserId));
}

ServerReply GameServer::OnGiveCards(RequestContext& c)
{
    PlayCardsBody body;
    DWORD dwCode = ReadPlayerBody(c, body);
    if (dwCode != RC_SUCCESS) return Reply(dwCode);
    // The count comes from the client and is bounded before the table gets it together with the
    // array.
    if (body.nCount < 1 || body.nCount > WIRE_CARDS) return Reply(RC_INVALID_PARAM);
    return Reply(c.pTable->Give(c.session.nUserId, body.nCards, body.nCount));
}

ServerReply GameServer::OnGiveUp(RequestContext& c)
{
    GiveUpBody body;
    DWORD dwCode = ReadPlayerBody(c, body);
    if (dwCode != RC_SUCCESS) return Reply(dwCode);
    return Reply(c.pTable->GiveUp(c.session.nUserId));
}

ServerReply GameServer::OnSwapBottom(RequestContext& c)
{
    SwapBottomBody body;
    DWORD dwCode = ReadPlayerBody(c, body);
    if (dwCode != RC_SUCCESS) return Reply(dwCode);
    // Card numbers start at 0, so 0 is a card here and not an empty field.
    if (body.nCard < 0 || body.nCard >= WIRE_CARDS) return Reply(RC_INVALID_PARAM);
    return Reply(c.pTable->SwapBottom(c.session.nUserId, body.nCard));
}

ServerReply GameServer::OnPassCards(RequestContext& c)
{
    PassCardsBody body;
    DWORD dwCode = ReadPlayerBody(c, body);
    if (dwCode != RC_SUCCESS) return Reply(dwCode);
    // The table decides whether the round may be closed now; its code is passed on unchanged.
    return Reply(c.pTable->PassCards(c.session.nUserId));
}

// --- Tournament requests ----------------------------------------------------------------------------------------

ServerReply GameServer::OnEnterMatch(RequestContext& c)
{
    MatchEntryRecord entry;
    if (!ReadBody(c.request, entry)) return Reply(RC_INVALID_PARAM);
    if (entry.nUserId <= 0 || entry.nUserId >= BOT_USER_ID_BASE || (entry.nLookOn != 0 && entry.nLookOn != 1))
        return Reply(RC_INVALID_PARAM);
    ServerMatch* pMatch = FindMatch(entry.nRoomId);
    const RoomDefinition* pRoom = m_options.rooms.FindRoom(entry.nRoomId);
    // Looking on is not offered in a tournament, so such an entry is refused like one for a room
    // without a match.
    if (!pMatch || !pRoom || entry.nLookOn) return Reply(RC_ENTER_FAILED_210060);
    // The client enters again after a sign-up on the same connection; another user or room is refused.
    if (c.session.bLoggedIn && (c.session.nUserId != entry.nUserId || c.session.nRoomId != entry.nRoomId))
        return Reply(RC_OBJECT_EXISTS);
    DWORD dwOld = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto& [id, s] : m_sessions) {
            if (id == c.session.dwConnectionId || !s.bLoggedIn || s.nUserId != entry.nUserId) continue;
            // The same takeover as in OnLogin: the older session is marked first, so its close
            // tells neither a table nor the match that the user has gone.
            s.bLoggedIn = false;
            dwOld = id;
        }
    }
    if (dwOld && m_pTransport) m_pTransport->DropConnection(dwOld);
    // Read from the session as it was before this entry, so that the welcome comes once and not
    // again when the client enters a second time.
    const bool bFirst = !c.session.bLoggedIn;
    GameSession s = c.session;
    s.bLoggedIn = true;
    s.nUserId = entry.nUserId;
    s.nRoomId = entry.nRoomId;
    s.nTableNo = s.nChair = -1;
    s.bLookOn = false;
    // Stored before the match is entered, because SeatSession ignores a session that is not logged
    // in. It must not be stored again after Enter: the copy still has table -1 and would wipe out
    // a seat the match has given meanwhile.
    UpdateSession(s);
    if (bFirst) SendWelcome(s.dwConnectionId, s.nRoomId, s.nUserId);
    std::vector<BYTE> body;
    DWORD dwCode = pMatch->Enter(AccountOf(entry.nUserId, *pRoom, nullptr), s.dwConnectionId, body);
    return Reply(dwCode, body);
}

ServerReply GameServer::OnMatchReady(RequestContext& c)
{
    MatchReadyBody body;
    DWORD dwCode = ReadMatchBody(c, body);
    if (dwCode != RC_SUCCESS) return Reply(dwCode);
    // Without a match the answer is still success, and the ready mark has no effect.
    if (ServerMatch* pMatch = FindMatch(c.session.nRoomId)) pMatch->Ready(c.session.nUserId);
    return Reply(RC_SUCCESS);
}

ServerReply GameServer::OnMatchDetail(RequestContext& c)
{
    MatchDetailQuery query;
    DWORD dwCode = ReadMatchBody(c, query);
    if (dwCode != RC_SUCCESS) return Reply(dwCode);
    ServerMatch* pMatch = FindMatch(c.session.nRoomId);
    if (!pMatch) return Reply(RC_REQUEST_FAILED);
    // The reply is only a code; the match gets the connection so that it can send the detail
    // there.
    pMatch->SendDetail(c.session.dwConnectionId, query.nTargetUserId);
    return Reply(RC_SUCCESS);
}

ServerReply GameServer::OnMatchSignUp(RequestContext& c)
{
    MatchSignBody body;
    DWORD dwCode = ReadMatchBody(c, body);
    if (dwCode != RC_SUCCESS) return Reply(dwCode);
    ServerMatch* pMatch = FindMatch(c.session.nRoomId);
    const RoomDefinition* pRoom = m_options.rooms.FindRoom(c.session.nRoomId);
    if (!pMatch || !pRoom) return Reply(RC_REQUEST_FAILED);
    // Success says only that the request was passed to the match. The match gets the connection
    // along with the account, and its decision is not part of this reply.
    pMatch->SignUp(AccountOf(c.session.nUserId, *pRoom, nullptr), c.session.dwConnectionId);
    return Reply(RC_SUCCESS);
}

ServerReply GameServer::OnMatchWithdraw(RequestContext& c)
{
    MatchSignBody body;
    DWORD dwCode = ReadMatchBody(c, body);
    if (dwCode != RC_SUCCESS) return Reply(dwCode);
    ServerMatch* pMatch = FindMatch(c.session.nRoomId);
    if (!pMatch) return Reply(RC_REQUEST_FAILED);
    // As with the sign-up, the reply does not say what the match made of the withdrawal.
    pMatch->Withdraw(c.session.nUserId, c.session.dwConnectionId);
    return Reply(RC_SUCCESS);
}
