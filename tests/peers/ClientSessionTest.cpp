// The message client of net/ against the game server on 127.0.0.1: the session a person's client holds.
// POSIX first: the platform header leaves its macros alone.
#include "tests/support/RawWireClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/ZebSocketClient.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "net/CodecStageHeader.h"
#include "peers/NotificationReader.h"
#include "peers/RequestBodies.h"
#include "peers/server/GameServer.h"
#include "peers/server/ServerTransport.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"
#include "platform/window/Message.h"
#include "support/NotifyThread.h"
#include "support/TempFolder.h"

namespace {

// Both ends must hold the same key: it is copied into the transport's options and given to every
// client here. The copies take 16 bytes, so its length must stay.
const BYTE KEY[16] = {0x31, 0x41, 0x59, 0x26, 0x53, 0x58, 0x97, 0x93, 0x23, 0x84, 0x62, 0x64, 0x33, 0x83, 0x27, 0x95};

using Received = NetNotice;

// Gives each test a fresh game server, its transport and a connected client. The order of the
// start matters: the game is started with the transport it talks through, the transport then has a
// port, and the client connects to that port.
class ClientSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The backend belongs to the whole process, so one that is already set is kept.
        if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
        RegisterZebSocketWindowClass();
    }
    void SetUp() override
    {
        GameServerOptions game;
        game.dwThinkMs = 0;
        game.bSeeded = true;
        game.nSeed = 21;
        std::string error;
        // If an ASSERT in SetUp fails, gtest skips the test body but still runs TearDown, which
        // then closes and stops parts that may not have been started.
        ASSERT_TRUE(m_game.Start(game, &m_transport, error)) << error;
        ServerOptions options;
        std::memcpy(options.key, KEY, 16);
        ASSERT_TRUE(m_transport.Start(options, error)) << error;
        ASSERT_TRUE(m_client.Connect("127.0.0.1", m_transport.GetPort(), 10, nullptr, m_notify.GetId(), FALSE,
                                     GREETING_TEXT, GREETING_LENGTH, 10000));
    }
    void TearDown() override
    {
        // The reverse of the start: first the client, then the transport, and last the game behind
        // it.
        m_client.Close();
        m_transport.Stop();
        m_game.Stop();
    }
    // Folds the outcome into one value: 0 when SendRequest fails, RC_SUCCESS when no reply was
    // asked for, otherwise the id of the reply. Without bWait, RC_SUCCESS says only that the
    // request was sent. *pReply is written only when a reply came, so after a failure it keeps its
    // old content.
    DWORD Request(DWORD dwId, const reader::Body& body, bool bWait, reader::Body* pReply = nullptr)
    {
        std::unique_ptr<NetMessage> req(NetMessage::Create(dwId, body.data(), static_cast<DWORD>(body.size())));
        NetPacketHead head{0, 0, bWait ? 1u : 0u, 0};
        NetMessage reply;
        int nTimedOut = 0;
        BOOL bOk = m_client.SendRequest(&head, req.get(), bWait ? &reply : nullptr, &nTimedOut, 5000, 0, 0, TRUE,
                                        "127.0.0.1", m_transport.GetPort());
        if (!bOk) return 0;
        if (!bWait) return RC_SUCCESS;
        if (pReply) pReply->assign(reply.pBody, reply.pBody + reply.dwBodyLength);
        return reply.GetId();
    }

    // Members are destroyed in reverse order: the client before the thread it notifies, and the
    // game before the transport it was given.
    ServerTransport m_transport;
    GameServer m_game;
    NotifyThread m_notify;
    CZebSocketClient m_client{KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000};
};

} // namespace

TEST_F(ClientSessionTest, LoginStartPlayACardAndSeeTheTableMove)
{
    const requests::Identity me = {5150, 1, 3, 1};
    reader::Body reply;
    ASSERT_EQ(Request(201001, {}, true, &reply), RC_SUCCESS);
    ASSERT_EQ(reader::Word(reply, 0), 5);
    ASSERT_EQ(Request(200110, requests::Login(me), true, &reply), 210200u);
    EXPECT_EQ(reply.size(), 1096u);
    ASSERT_GE(m_notify.WaitForMatch(0, [](const Received& r) { return r.dwId == 211160; }), 0)
        << "the table state follows the login";

    // Sent without waiting for a reply; the game start that follows among the notifications is
    // what shows that it arrived.
    ASSERT_EQ(Request(201160, requests::WithIdentity(32, me), false), RC_SUCCESS);
    int nStart = m_notify.WaitForMatch(0, [](const Received& r) { return r.dwId == 211040; });
    ASSERT_GE(nStart, 0) << "the computer players start with the person";
    reader::TableState start;
    ASSERT_TRUE(reader::ReadGameStart(m_notify.Got()[static_cast<size_t>(nStart)].body, start));
    EXPECT_EQ(start.nHandWords, 8);
    for (int32_t id : start.nHand)
        EXPECT_TRUE(id >= 0 && id < 54) << "the own hand in the game start";

    // Play on until a card of the person's lies on the table.
    size_t nSeen = static_cast<size_t>(nStart);
    // The limit ends the test when turn after turn passes without the person laying a card.
    for (int nTurns = 0; nTurns < 200; nTurns++) {
        int nAt = m_notify.WaitForMatch(nSeen, [&](const Received& r) {
            reader::Turn t;
            reader::TableState s;
            if (r.dwId == 211040 && reader::ReadGameStart(r.body, s)) return s.nCurrent == me.nChair;
            // A step with 0 seconds belongs to the end of the game and asks nobody to act.
            return reader::ReadTurn(r.dwId, r.body, t) && t.nNext == me.nChair && t.nTurnSeconds > 0;
        });
        ASSERT_GE(nAt, 0) << "the person's turn came";
        // One past the match, or the next search would find the same turn again.
        nSeen = static_cast<size_t>(nAt) + 1;
        ASSERT_EQ(Request(201140, requests::WithIdentity(32, me), true, &reply), RC_SUCCESS);
        reader::TableState state;
        ASSERT_TRUE(reader::ReadTableState(reply, state));
        // The action is chosen from a table state asked for after the turn was told, so that state
        // must still name the person as the one to act.
        ASSERT_EQ(state.nCurrent, me.nChair);
        requests::Action a = requests::ChooseAction(state, me);
        ASSERT_EQ(Request(a.dwId, a.body, true), RC_SUCCESS);
        // Only request 221080 lays a card, which the chairs are then told as notification 221170.
        // Any other action uses up the turn, and the loop waits for the next one.
        if (a.dwId != 221080) continue;
        int nLaid = m_notify.WaitForMatch(nSeen, [&](const Received& r) {
            reader::Turn t;
            return r.dwId == 221170 && reader::ReadTurn(r.dwId, r.body, t) && t.nActor == me.nChair;
        });
        ASSERT_GE(nLaid, 0) << "the card laid is told";
        reader::Turn t;
        ASSERT_TRUE(reader::ReadTurn(221170, m_notify.Got()[static_cast<size_t>(nLaid)].body, t));
        EXPECT_EQ(t.nCard, a.nCard);
        EXPECT_EQ(t.tableList.back(), a.nCard);
        EXPECT_NE(t.nNext, me.nChair) << "the turn moves on";
        // The next notification after the person's card answers it: the table moved on.
        EXPECT_GE(m_notify.WaitForMatch(static_cast<size_t>(nLaid) + 1,
                                   [](const Received& r) {
                                       reader::Turn next;
                                       return reader::ReadTurn(r.dwId, r.body, next) || r.dwId == 211080;
                                   }),
                  0);
        return;
    }
    FAIL() << "no card of the person's reached the table";
}

TEST_F(ClientSessionTest, AClosedConnectionLeavesTheSeatToTheServerUntilTheGameEnds)
{
    const requests::Identity me = {5151, 1, 4, 0};
    ASSERT_EQ(Request(200110, requests::Login(me), true), 210200u);
    ASSERT_EQ(Request(201160, requests::WithIdentity(32, me), false), RC_SUCCESS);
    ASSERT_GE(m_notify.WaitForMatch(0, [](const Received& r) { return r.dwId == 211040; }), 0);
    m_client.Close();
    // The server plays the seat out after the think time; the game ends without the person.
    ServerTable* pTable = m_game.FindTable(1, 4);
    ASSERT_NE(pTable, nullptr);
    // Looks every 20 ms, up to 600 times, so about 12 seconds are left for the game to end.
    for (int i = 0; i < 600 && pTable->GetGamesFinished() == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(pTable->GetGamesFinished(), 1u);
    // The seat may be freed a little after the game is counted, so this gets a wait of its own of
    // about 2 seconds.
    for (int i = 0; i < 100 && pTable->FindChairOf(me.nUserId) >= 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(pTable->FindChairOf(me.nUserId), -1) << "the seat is freed once the game is over";
    PlayerAccount account;
    ASSERT_TRUE(m_game.GetStore().Find(me.nUserId, account));
    // Exactly 1 holds because the fixture starts a new game server for each test and this user
    // plays a single game on it.
    EXPECT_EQ(account.nGames, 1) << "the result counts for the person";
}

namespace {

// A raw TCP client that greets and then only watches whether the server closes on it.
bool ClosedWithin(USHORT nPort, int nMs, bool bGreet = true)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    struct ::sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(nPort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect gives false as well, the same answer as for a connection that stayed open.
    if (::connect(fd, reinterpret_cast<struct ::sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return false;
    }
    if (bGreet) {
        CZebBuffer greeting;
        CZebFraming::BuildGreeting(greeting);
        ::send(fd, greeting.GetData(), greeting.GetSize(), MSG_NOSIGNAL);
    }
    pollfd p{fd, POLLIN, 0};
    bool bClosed = false;
    // poll reports a socket as readable for data and for a close alike, and only recv tells them
    // apart: 1 is a byte from the server, 0 an orderly close and -1 an error such as a reset.
    if (::poll(&p, 1, nMs) > 0) {
        BYTE b;
        bClosed = ::recv(fd, &b, 1, 0) <= 0;
    }
    ::close(fd);
    return bClosed;
}

// A TCP client from one of the loopback addresses, greeted; -1 when it cannot connect.
int ConnectFrom(const char* pszFrom, USHORT nPort)
{
    in_addr from{};
    ::inet_pton(AF_INET, pszFrom, &from);
    return ConnectGreetedFrom(ntohl(from.s_addr), nPort);
}

// False on a time-out or when data came, in which case one byte is taken from the stream. The
// socket stays open here; closing it is up to the caller.
bool IsClosed(int fd, int nMs)
{
    pollfd p{fd, POLLIN, 0};
    BYTE b;
    return ::poll(&p, 1, nMs) > 0 && ::recv(fd, &b, 1, 0) <= 0;
}

// The server in-process on its transport, with the limits of a rooms file, and what it logged.
class LimitedServer {
public:
    explicit LimitedServer(const std::string& strServerSection)
    {
        // The steps are chained: a failed write or load keeps the server from being started, and a
        // server that fails to start keeps the transport from it. Started() therefore answers for
        // the whole chain.
        m_bStarted = m_folder.Write("rooms.ini", "[Server]\n" + strServerSection + "[Room1]\n") &&
                     m_game.rooms.Load(m_folder.File("rooms.ini"), m_strError);
        // Set before Start is given the options. The lock lets a line be added on a server thread
        // while a test reads the log, and Log() returns a copy for the same reason.
        m_game.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> guard(m_logLock);
            m_strLog += line + "\n";
        };
        ServerOptions options;
        std::memcpy(options.key, KEY, 16);
        m_bStarted = m_bStarted && m_server.Start(m_game, &m_transport, m_strError) &&
                     m_transport.Start(options, m_strError);
    }
    // Both must be stopped here, before any member goes: the log function uses m_logLock and
    // m_strLog, which are declared after the server and so are destroyed before it.
    ~LimitedServer()
    {
        m_transport.Stop();
        m_server.Stop();
    }
    bool Started() const { return m_bStarted; }
    USHORT Port() const { return m_transport.GetPort(); }
    ServerTransport& Transport() { return m_transport; }
    GameServer& Game() { return m_server; }
    std::string Log()
    {
        std::lock_guard<std::mutex> guard(m_logLock);
        return m_strLog;
    }

private:
    TempFolder m_folder;
    GameServerOptions m_game;
    ServerTransport m_transport;
    GameServer m_server;
    std::string m_strError;
    bool m_bStarted = false;
    std::mutex m_logLock;
    std::string m_strLog;
};

} // namespace

TEST(ServerLimitsTest, ConnectionsBeyondTheLimitAndSilentOnesAreLetGo)
{
    LimitedServer server("MaxConnections=1\nLoginSeconds=1\n");
    ASSERT_TRUE(server.Started());
    // A connection that never logs in is let go after its second, and the log says so.
    const int silent = ConnectFrom("127.0.0.1", server.Port());
    ASSERT_GE(silent, 0);
    EXPECT_TRUE(IsClosed(silent, 5000)) << "no login within a second";
    ::close(silent);
    EXPECT_NE(server.Log().find("dropped: no login within 1 s"), std::string::npos) << server.Log();
    // The connection must be dropped for the missing login and not as an idle player.
    EXPECT_EQ(server.Log().find("idling"), std::string::npos);

    // With its one player logged in, the server takes no other connection.
    RawWireClient player(server.Port(), KEY);
    ASSERT_TRUE(player.Connected() && player.SendGreeting());
    ASSERT_GE(player.SendRequest(200110, requests::Login({31, 1, 0, 0}), TRUE), 0);
    ASSERT_EQ(player.NextReply(), 210200u);
    // 800 ms is less than the one second allowed for a login, so a close within that time is a
    // refusal and not the login deadline.
    EXPECT_TRUE(ClosedWithin(server.Port(), 800)) << "a second player is one too many";
}

// The housekeeping reads its clock before it looks at the connections: one that opened (or asked something) after
// that reading has waited no time at all, not the most there is.
TEST(ServerLimitsTest, ConnectionsNewerThanTheDeadlinesClockAreKept)
{
    LimitedServer server("LoginSeconds=10\nIdleSeconds=120\n");
    ASSERT_TRUE(server.Started());
    // A clock one second in the past makes both connections newer than it. In unsigned arithmetic
    // a plain difference would wrap: 4000 - 5000 becomes 18446744073709550616, far beyond either
    // limit.
    const ULONGLONG ullClock = GetTickCount64() - 1000;
    RawWireClient waiting(server.Port(), KEY);
    RawWireClient player(server.Port(), KEY);
    // This client asks something but does not log in, while the other one does, so the login limit
    // and the idle limit are both put to the test.
    ASSERT_TRUE(waiting.SendGreeting() && waiting.SendRequest(201001, {}, TRUE) >= 0);
    ASSERT_EQ(waiting.NextReply(), RC_SUCCESS);
    ASSERT_TRUE(player.SendGreeting() && player.SendRequest(200110, requests::Login({32, 1, 0, 0}), TRUE) >= 0);
    ASSERT_EQ(player.NextReply(), 210200u);
    server.Game().DropIdleConnections(ullClock);
    EXPECT_EQ(server.Log().find("dropped"), std::string::npos) << server.Log();
    for (RawWireClient* pClient : {&waiting, &player}) {
        ASSERT_GE(pClient->SendRequest(201001, {}, TRUE), 0);
        EXPECT_EQ(pClient->NextReply(), RC_SUCCESS) << "the connection is still open";
    }
}

// Silent connections count against their own pool: one address holds only so much of it, a full pool lets its
// oldest go for a newcomer, and a player's login is never refused for them.
TEST(ServerLimitsTest, AFloodOfSilentConnectionsNeverRefusesALogin)
{
    LimitedServer server("MaxConnections=10\nMaxPending=4\nPendingPerPeer=2\n");
    ASSERT_TRUE(server.Started());
    std::vector<int> flood;
    for (const char* pszFrom : {"127.0.0.2", "127.0.0.2"}) {
        flood.push_back(ConnectFrom(pszFrom, server.Port()));
        // Waiting for the count after each connect fixes the order of arrival, which the check for
        // the oldest connection below relies on.
        ASSERT_TRUE(server.Transport().WaitForConnections(flood.size(), 5000));
    }
    // Kept out of the flood list: it is refused, so it must not be counted as one of those
    // waiting.
    const int third = ConnectFrom("127.0.0.2", server.Port());
    EXPECT_TRUE(IsClosed(third, 2000)) << "a third silent connection from one address is refused";
    ::close(third);
    EXPECT_NE(server.Log().find("2 connections from 127.0.0.2 wait to log in"), std::string::npos) << server.Log();
    // The first address already holds its two, so the rest come from others: 2 + 1 + 1 reaches
    // MaxPending=4.
    for (const char* pszFrom : {"127.0.0.3", "127.0.0.4"}) {
        flood.push_back(ConnectFrom(pszFrom, server.Port()));
        ASSERT_TRUE(server.Transport().WaitForConnections(flood.size(), 5000));
    }
    // The pool is full: the player's connection lets the oldest silent one go, and the login goes through.
    RawWireClient player(server.Port(), KEY);
    ASSERT_TRUE(player.Connected() && player.SendGreeting());
    ASSERT_GE(player.SendRequest(200110, requests::Login({32, 1, 0, 0}), TRUE), 0);
    EXPECT_EQ(player.NextReply(), 210200u);
    EXPECT_TRUE(IsClosed(flood[0], 2000)) << "the oldest silent connection made room";
    // To pass, this check has to wait out its full time, so it is given only 200 ms.
    EXPECT_FALSE(IsClosed(flood[3], 200)) << "the youngest stays";
    for (int fd : flood)
        ::close(fd);
}
