// POSIX first: the platform header leaves its macros alone.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/RawWireClient.h"

#include "net/ZebSocketClient.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "net/CodecStageHeader.h"
#include "net/WireBytes.h"
#include "peers/server/ServerTransport.h"
#include "platform/backend/HeadlessBackend.h"
#include "tests/support/LateDisplay.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"
#include "platform/sockets/AsyncSocket.h"
#include "platform/window/Message.h"
#include "platform/window/Window.h"
#include "support/NotifyThread.h"

namespace {

const BYTE KEY[16] = {0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6, 0x07, 0x18, 0x29, 0x3a, 0x4b, 0x5c, 0x6d, 0x7e, 0x8f, 0x90};

// SO_CONNECT_TIME gives the seconds since the connection was made, or 0xFFFFFFFF while there is
// none. A failed query counts as not connected.
bool IsConnectedSocket(SOCKET s)
{
    DWORD dwSeconds = 0;
    int n = sizeof(dwSeconds);
    return winsock::getsockopt(s, SOL_SOCKET, SO_CONNECT_TIME, reinterpret_cast<char*>(&dwSeconds), &n) == 0 &&
           dwSeconds != 0xFFFFFFFFu;
}

using Received = NetNotice;

// A client that shows what it does on the socket: sends, bytes read once Close has begun, the receive buffer.
class WatchedClient : public CZebSocketClient {
public:
    WatchedClient() : CZebSocketClient(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000) {}
    // Closes here and not in the base destructor, because by then the overrides and counters below
    // would be gone while the socket thread could still be calling RecvSocket.
    ~WatchedClient() override { Close(); }
    // Counts what the socket thread still reads once the close has begun.
    void CloseCounting()
    {
        // The flag goes up before Close starts, so a read that falls between the two is counted as
        // well: the count can come out too high but not too low.
        m_bClosing = true;
        Close();
    }
    size_t GetReceiveCapacity()
    {
        // The shared pointer keeps the session alive while its buffer is looked at. Without a
        // session the capacity is 0.
        std::shared_ptr<SocketSession> p = FirstSocketSession();
        return p ? p->GetReceiveBuffer().GetCapacity() : 0;
    }
    std::atomic<size_t> m_nSends{0};
    std::atomic<size_t> m_nReadWhileClosing{0};
    std::atomic<bool> m_bSlowReader{false}; // a millisecond per read: the peer keeps the socket full
    std::atomic<size_t> m_nEmptyReads{0};   // reads that found nothing

protected:
    int SendSocket(const char* pBuffer, int nLength) override
    {
        // Counts calls, not bytes, so fragments joined into one buffer count once.
        ++m_nSends;
        return CZebSocketClient::SendSocket(pBuffer, nLength);
    }
    int RecvSocket(char* pBuffer, int nLength) override
    {
        if (m_bSlowReader) Sleep(1);
        int n = CZebSocketClient::RecvSocket(pBuffer, nLength);
        if (n > 0 && m_bClosing) m_nReadWhileClosing += static_cast<size_t>(n);
        // The error code is read straight after the receive, before another socket call on this
        // thread can replace it. A peer's close (0) and other errors are not counted.
        if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) ++m_nEmptyReads;
        return n;
    }

private:
    std::atomic<bool> m_bClosing{false};
};

// Gives each test a running server with the same key as the clients, and a thread that collects
// the notices those clients post. Handlers are set for a reversed echo, a withheld reply and a
// late one; a test may add others while the server runs.
class ZebSocketClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The display backend belongs to the process, so it is installed only if no headless one
        // is there yet. It and the window class must be ready before a client connects, since the
        // socket thread makes a window.
        if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
        RegisterZebSocketWindowClass();
    }
    void SetUp() override
    {
        ServerOptions options;
        std::memcpy(options.key, KEY, 16);
        options.nRequestLogLimit = 64;
        std::string error;
        server.SetHandler(229510, [](const ServerRequest& r) {
            ServerReply reply;
            // Sending the body back reversed shows that the reply was made from the request's
            // bytes and put together in the right order.
            reply.body.assign(r.body.rbegin(), r.body.rend());
            return reply;
        });
        server.SetHandler(201130, [](const ServerRequest&) {
            ServerReply reply;
            // The request is received and logged, but nothing is sent back, which leaves the
            // client waiting until its time runs out.
            reply.bSend = FALSE;
            return reply;
        });
        server.SetHandler(201125, [](const ServerRequest&) {
            ServerReply reply;
            reply.dwDelayMs = 400;
            reply.dwResultCode = 210085;
            return reply;
        });
        ASSERT_TRUE(server.Start(options, error)) << error;
    }

    BOOL Connect(CZebSocketClient& client, DWORD dwNotifyThread = 0)
    {
        // A thread id of 0 stands for the fixture's own notify thread. The FALSE after it makes
        // the client speak first and send the greeting; TRUE would make it wait for the peer.
        return client.Connect("127.0.0.1", server.GetPort(), 10, nullptr,
                              dwNotifyThread ? dwNotifyThread : notify.GetId(), FALSE, GREETING_TEXT, GREETING_LENGTH,
                              10000);
    }
    // Sends one request; returns the result and fills the reply.
    BOOL Request(CZebSocketClient& client, DWORD id, const std::vector<BYTE>& body, BOOL wait, DWORD timeoutMs,
                 NetMessage& reply, int& timedOut)
    {
        // The request stays owned here and is freed when this function returns, so SendRequest
        // must be done with it by then, whether or not it waits for a reply.
        std::unique_ptr<NetMessage> req(NetMessage::Create(id, body.data(), static_cast<DWORD>(body.size())));
        // The third field tells the server whether a reply is expected; it shows up there as
        // bNeedReply.
        NetPacketHead head{0, 0, static_cast<DWORD>(wait), 0};
        return client.SendRequest(&head, req.get(), &reply, &timedOut, timeoutMs, 0, 0, TRUE, "127.0.0.1",
                                  server.GetPort());
    }

    // Declared before the server and so destroyed after it. Clients are locals of the test bodies
    // and go before both, so the thread they post to outlives them.
    NotifyThread notify;
    ServerTransport server;
};

} // namespace

TEST_F(ZebSocketClientTest, GreetingThenVersionRequestAndItsResponse)
{
    CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
    ASSERT_TRUE(Connect(client));
    EXPECT_TRUE(client.IsConnected());
    ASSERT_TRUE(server.WaitForConnections(1, 5000)); // the server counts a connection once it has the greeting
    NetMessage reply;
    // Starts at a value that is neither outcome, so the 0 below proves that SendRequest wrote it.
    int timedOut = -1;
    ASSERT_TRUE(Request(client, 201001, {}, TRUE, 15000, reply, timedOut));
    EXPECT_EQ(timedOut, 0);
    EXPECT_EQ(reply.GetId(), 10u);
    ASSERT_EQ(reply.dwBodyLength, 28u);
    EXPECT_EQ(ReadLE32(reply.pBody), 5u);
    std::vector<ServerRequest> requests = server.GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    // Requests are numbered from 1 on each connection; the greeting takes no number.
    EXPECT_EQ(requests[0].dwSequence, 1u);
    EXPECT_TRUE(requests[0].bNeedReply);
}

// A start connects while the display is still being made (an X server's first answers late): the socket thread's
// window waits for it, the connection and its requests do not, and what the server pushes meanwhile arrives once
// the thread is in its loop.
TEST_F(ZebSocketClientTest, WhileTheDisplayStartsTheConnectionAndItsRequestsGoOn)
{
    // Must be in place before Connect, which starts the socket thread that will wait for the
    // display.
    testsupport::LateDisplay display;
    ASSERT_TRUE(display.InUse());
    CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
    EXPECT_TRUE(Connect(client));
    ASSERT_TRUE(server.WaitForConnections(1, 5000));
    NetMessage reply;
    int timedOut = -1;
    EXPECT_TRUE(Request(client, 201001, {}, TRUE, 15000, reply, timedOut));
    EXPECT_EQ(reply.GetId(), 10u);
    // Pushed before the display answers, so it comes in while the socket thread is not yet in its
    // loop and has to be kept for it.
    ASSERT_TRUE(server.PushNotification(server.GetConnectionIds()[0], 211300, nullptr, 0));
    display.Answer();
    EXPECT_TRUE(notify.WaitFor(1));
    client.Close();
}

TEST_F(ZebSocketClientTest, NotificationsReachTheNotifyThreadInOrder)
{
    CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
    ASSERT_TRUE(Connect(client));
    ASSERT_TRUE(server.WaitForConnections(1, 5000));
    DWORD conn = server.GetConnectionIds()[0];
    std::vector<BYTE> body(40, 7);
    ASSERT_TRUE(server.PushNotification(conn, 201210, body.data(), 40));
    ASSERT_TRUE(server.PushNotification(conn, 211300, nullptr, 0));
    ASSERT_TRUE(notify.WaitFor(2));
    std::vector<Received> got = notify.Got();
    EXPECT_EQ(got[0].dwId, 201210u);
    EXPECT_EQ(got[0].body, body);
    // The notice names the connection and socket it came from, so a receiver can tell it from one
    // left over from an earlier connection.
    EXPECT_EQ(got[0].head.dwConnectionId, static_cast<DWORD>(client.GetConnectionId()));
    EXPECT_EQ(got[0].head.dwSocket, client.GetSocket());
    EXPECT_EQ(got[0].head.dwSequence, 1u);
    EXPECT_EQ(got[1].dwId, 211300u);
    // Notifications carry a sequence of their own, 1 and then 2 here, without any request having
    // been sent.
    EXPECT_EQ(got[1].head.dwSequence, 2u);
    EXPECT_TRUE(got[1].body.empty());
}

TEST_F(ZebSocketClientTest, NotificationsThatCannotBePostedAreFreed)
{
    // No thread has this id, so every post fails; the leak check at exit sees a record that was not freed.
    const DWORD dwNoThread = 0x7FFFFFF0;
    CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
    ASSERT_TRUE(Connect(client, dwNoThread));
    ASSERT_TRUE(server.WaitForConnections(1, 5000));
    std::vector<BYTE> body(300, 9);
    ASSERT_TRUE(server.PushNotification(server.GetConnectionIds()[0], 211160, body.data(), 300));
    // The socket thread handles what arrives in order: once the reply is in, the notification has been handled.
    NetMessage reply;
    int timedOut = 0;
    ASSERT_TRUE(Request(client, 201001, {}, TRUE, 5000, reply, timedOut));
    // The fixture's thread was not the one given to Connect, so a notice here would mean the
    // client had posted to the wrong thread.
    EXPECT_TRUE(notify.Got().empty());
}

TEST_F(ZebSocketClientTest, LargeMessagesTravelInSeveralFragmentsBothWays)
{
    CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
    ASSERT_TRUE(Connect(client));
    ASSERT_TRUE(server.WaitForConnections(1, 5000));
    std::vector<BYTE> big(20000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<BYTE>(i * 13 + (i >> 7));
    NetMessage reply;
    int timedOut = 0;
    ASSERT_TRUE(Request(client, 229510, big, TRUE, 5000, reply, timedOut));
    ASSERT_EQ(reply.dwBodyLength, big.size());
    // Compares from the end of the sent data, since this handler reverses the body. The lengths
    // have been found equal just before, so the comparison stays inside the reply.
    EXPECT_TRUE(std::equal(big.rbegin(), big.rend(), reply.pBody));

    DWORD conn = server.GetConnectionIds()[0];
    ASSERT_TRUE(server.PushNotification(conn, 211160, big.data(), static_cast<DWORD>(big.size())));
    ASSERT_TRUE(notify.WaitFor(1));
    EXPECT_EQ(notify.Got()[0].body, big);
}

TEST_F(ZebSocketClientTest, WithheldReplyTimesOutAndALateOneIsIgnored)
{
    CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
    ASSERT_TRUE(Connect(client));
    NetMessage reply;
    int timedOut = 0;
    EXPECT_FALSE(Request(client, 201130, {}, TRUE, 300, reply, timedOut));
    EXPECT_EQ(timedOut, 1);
    // 201125 answers after 400 ms: too late for 100 ms, and the next request must not take it for its own.
    EXPECT_FALSE(Request(client, 201125, {}, TRUE, 100, reply, timedOut));
    EXPECT_EQ(timedOut, 1);
    ASSERT_TRUE(Request(client, 201001, {}, TRUE, 5000, reply, timedOut));
    EXPECT_EQ(reply.GetId(), 10u);
    // The late response is due 400 ms after its request, so 600 ms more lets it come in with
    // nobody waiting for it before the last request goes out.
    Sleep(600);
    ASSERT_TRUE(Request(client, 201001, {}, TRUE, 5000, reply, timedOut));
    EXPECT_EQ(reply.GetId(), 10u);
    // The late response did not count as a protocol error.
    EXPECT_TRUE(notify.Got().empty());
}

TEST_F(ZebSocketClientTest, NoWaitRequestIsSentAndGetsNoReply)
{
    CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
    ASSERT_TRUE(Connect(client));
    NetMessage reply;
    int timedOut = 0;
    // Without a wait the call succeeds once the request is sent, even with a time-out of 0. The
    // server may not have seen it yet, so the test waits for it there.
    ASSERT_TRUE(Request(client, 201020, std::vector<BYTE>(16, 3), FALSE, 0, reply, timedOut));
    ASSERT_TRUE(server.WaitForRequests(1, 5000));
    EXPECT_FALSE(server.GetRequests()[0].bNeedReply);
    // The reply object is left as it was constructed, with id 0.
    EXPECT_EQ(reply.GetId(), 0u);
}

TEST_F(ZebSocketClientTest, DroppedConnectionIsMessage1AndRequestsFail)
{
    CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
    ASSERT_TRUE(Connect(client));
    ASSERT_TRUE(server.WaitForConnections(1, 5000));
    // Taken before the drop, to compare with the id in the notice that reports it.
    LONG id = client.GetConnectionId();
    ASSERT_TRUE(server.DropConnection(server.GetConnectionIds()[0]));
    ASSERT_TRUE(notify.WaitFor(1));
    Received r = notify.Got()[0];
    EXPECT_EQ(r.dwId, NET_MSG_CLOSED);
    EXPECT_EQ(r.head.dwConnectionId, static_cast<DWORD>(id));
    EXPECT_EQ(r.head.dwSequence, 0u);
    EXPECT_TRUE(r.body.empty());
    // Gives a second closed notice time to show up; one drop must be told once.
    Sleep(50);
    EXPECT_EQ(notify.Got().size(), 1u);
}

TEST_F(ZebSocketClientTest, ProtocolErrorsAreMessage2AndTheConnectionStays)
{
    CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
    ASSERT_TRUE(Connect(client));
    ASSERT_TRUE(server.WaitForConnections(1, 5000));
    DWORD conn = server.GetConnectionIds()[0];
    // The unit's length is still right, so the client can reject the content, report it and find
    // the start of the next unit. The request further down proves that the stream stays readable
    // after both kinds of damage.
    ASSERT_TRUE(server.SendNotificationWithBadCrc(conn, 211400));
    ASSERT_TRUE(notify.WaitFor(1));
    EXPECT_EQ(notify.Got()[0].dwId, NET_MSG_ERROR);
    ASSERT_TRUE(server.SendNotificationWithLyingChunkLength(conn, 211400));
    ASSERT_TRUE(notify.WaitFor(2));
    EXPECT_EQ(notify.Got()[1].dwId, NET_MSG_ERROR);
    NetMessage reply;
    int timedOut = 0;
    EXPECT_TRUE(Request(client, 201001, {}, TRUE, 5000, reply, timedOut));

    // A length beyond any unit is refused at once, before its bytes are waited for; it is reported once.
    ASSERT_TRUE(server.SendUnitWithLength(conn, 0x7FFFFFF0));
    ASSERT_TRUE(notify.WaitFor(3));
    // With a false length there is no telling where the next unit begins, so this valid
    // notification is not delivered: after 200 ms the count is still 3, the last being the error.
    ASSERT_TRUE(server.PushNotification(conn, 211300, nullptr, 0));
    Sleep(200);
    std::vector<Received> got = notify.Got();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].dwId, NET_MSG_ERROR);
}

TEST_F(ZebSocketClientTest, ReconnectGetsANewIdAndRestartsTheSequence)
{
    CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
    ASSERT_TRUE(Connect(client));
    LONG first = client.GetConnectionId();
    NetMessage reply;
    int timedOut = 0;
    ASSERT_TRUE(Request(client, 201001, {}, TRUE, 5000, reply, timedOut));
    ASSERT_TRUE(Request(client, 201001, {}, TRUE, 5000, reply, timedOut));
    // Connecting again without a Close replaces the running connection.
    ASSERT_TRUE(Connect(client));
    EXPECT_EQ(client.GetConnectionId(), first + 1);
    ASSERT_TRUE(Request(client, 201001, {}, TRUE, 5000, reply, timedOut));
    std::vector<ServerRequest> requests = server.GetRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].dwSequence, 2u);
    // The log holds sequences 1 and 2 from the first connection and 1 from the second, so the
    // counter belongs to the connection and not to the client.
    EXPECT_EQ(requests[2].dwSequence, 1u);
    EXPECT_NE(requests[2].dwConnectionId, requests[1].dwConnectionId);
    client.Close();
    EXPECT_EQ(client.GetConnectionId(), 0);
    EXPECT_EQ(client.GetSocket(), INVALID_SOCKET);
    // SendRequest is given the address and port, yet after Close it fails and does not connect
    // again by itself.
    EXPECT_FALSE(Request(client, 201001, {}, TRUE, 1000, reply, timedOut));
    // A second Close on a closed client does nothing.
    client.Close();
}

TEST_F(ZebSocketClientTest, CloseOnAnotherThreadWakesTheWaitingRequest)
{
    CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
    ASSERT_TRUE(Connect(client));
    std::thread closer([&] {
        // Once the server has the request the client has sent it; the further 100 ms let it settle
        // into its wait, so that Close meets a sleeping request.
        server.WaitForRequests(1, 5000);
        Sleep(100);
        client.Close();
    });
    NetMessage reply;
    int timedOut = 0;
    DWORD start = GetTickCount();
    EXPECT_FALSE(Request(client, 201130, {}, TRUE, 20000, reply, timedOut));
    // Well under the 20000 ms time-out, so the wait can have ended early only because of Close.
    // The unsigned subtraction stays right when the tick count wraps.
    EXPECT_LT(GetTickCount() - start, 10000u);
    // A request woken by Close reports the same as one whose time ran out, so a caller cannot tell
    // the two apart by this flag.
    EXPECT_EQ(timedOut, 1);
    closer.join();
    EXPECT_EQ(client.GetConnectionId(), 0);
}

TEST_F(ZebSocketClientTest, ConnectFailuresLeaveTheClientClosed)
{
    CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
    // The .invalid domain is reserved and never resolves, so this fails at the name lookup, before
    // there is any peer to reach.
    EXPECT_FALSE(client.Connect("no-such-host.invalid", 1, 2, nullptr, notify.GetId(), FALSE, GREETING_TEXT,
                                GREETING_LENGTH, 1000));
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_EQ(client.GetSocket(), INVALID_SOCKET);
    EXPECT_EQ(client.GetConnectionId(), 0);

    // The port is noted while the server runs. After Stop nobody listens there, so this attempt
    // gets past the address and fails at the connection itself.
    USHORT port = server.GetPort();
    server.Stop();
    EXPECT_FALSE(
        client.Connect("127.0.0.1", port, 2, nullptr, notify.GetId(), FALSE, GREETING_TEXT, GREETING_LENGTH, 1000));
    EXPECT_EQ(client.GetConnectionId(), 0);

    CZebSocketClient keyless(nullptr, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
    EXPECT_FALSE(
        keyless.Connect("127.0.0.1", port, 2, nullptr, notify.GetId(), FALSE, GREETING_TEXT, GREETING_LENGTH, 1000));
}

TEST_F(ZebSocketClientTest, WaitPeerFirstSendsNoGreeting)
{
    ServerTransport quiet;
    ServerOptions options;
    std::memcpy(options.key, KEY, 16);
    // The client sends no greeting in this mode, so the server must count a connection without
    // one, or WaitForConnections below would not see it.
    options.bRequireGreeting = FALSE;
    options.nRequestLogLimit = 64;
    std::string error;
    ASSERT_TRUE(quiet.Start(options, error));
    CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
    // Nobody speaks first: the wait runs out.
    EXPECT_FALSE(client.Connect("127.0.0.1", quiet.GetPort(), 5, nullptr, notify.GetId(), TRUE, GREETING_TEXT,
                                GREETING_LENGTH, 300));
    client.Close();
    // Waits up to 5 seconds (500 times 10 ms) for the server to forget the first connection.
    // Otherwise the speaker could take its id for the new one and send the bytes to a dead
    // connection.
    for (int i = 0; i < 500 && !quiet.GetConnectionIds().empty(); ++i)
        Sleep(10);
    ASSERT_TRUE(quiet.GetConnectionIds().empty());
    // Runs on its own thread because Connect does not return until the peer has spoken.
    std::thread speaker([&] {
        quiet.WaitForConnections(1, 5000);
        // Three bytes are enough to end the wait for the peer. They are too few to make a unit,
        // and the check at the end shows that they raise no notice either.
        quiet.SendRaw(quiet.GetConnectionIds()[0], {1, 2, 3});
    });
    EXPECT_TRUE(client.Connect("127.0.0.1", quiet.GetPort(), 5, nullptr, notify.GetId(), TRUE, GREETING_TEXT,
                               GREETING_LENGTH, 5000));
    speaker.join();
    EXPECT_TRUE(quiet.GetRequests().empty());
    EXPECT_TRUE(notify.Got().empty());
}

TEST_F(ZebSocketClientTest, AttachRunsAConnectionHandedOverByAnotherSocket)
{
    // As after a proxy handshake: the handshake socket is non-blocking and gives its handle up.
    CAsyncSocket tunnel;
    ASSERT_TRUE(tunnel.Create());
    tunnel.Connect("127.0.0.1", server.GetPort());
    DWORD start = GetTickCount();
    MSG msg;
    int nError = 0, nLength = sizeof(nError);
    while (!IsConnectedSocket(tunnel.m_hSocket) && GetTickCount() - start < 5000) {
        // CAsyncSocket learns of its connection through window messages, so the thread has to
        // dispatch them while it waits. The loop gives up after 5 seconds.
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        Sleep(1);
    }
    // Reads the pending socket error: a refused connect also ends up here once the loop gives up,
    // and would show as a nonzero code.
    winsock::getsockopt(tunnel.m_hSocket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&nError), &nLength);
    ASSERT_EQ(nError, 0);
    // Detach takes the handle away from the tunnel, so its destructor does not close the socket
    // that the client now runs.
    SOCKET s = tunnel.Detach();
    CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
    ASSERT_TRUE(client.Attach(s, nullptr, notify.GetId(), FALSE, GREETING_TEXT, GREETING_LENGTH, 10000, nullptr, 0, 5));
    // The server counts the connection only with its greeting, so this also proves that Attach
    // sent it.
    ASSERT_TRUE(server.WaitForConnections(1, 5000));
    NetMessage reply;
    int timedOut = 0;
    ASSERT_TRUE(Request(client, 201001, {}, TRUE, 5000, reply, timedOut));
    EXPECT_EQ(reply.GetId(), 10u);
    client.Close();
    EXPECT_EQ(client.GetSocket(), INVALID_SOCKET);
}

TEST_F(ZebSocketClientTest, ConnectIsBoundedByItsTimeOut)
{
    // A listener whose accept queue is full drops new handshakes, so a connect to it never completes.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    struct ::sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the zeroed address is 0, so the system picks a free one; getsockname below reads
    // back which.
    ASSERT_EQ(::bind(listener, reinterpret_cast<struct ::sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t n = sizeof(a);
    ::getsockname(listener, reinterpret_cast<struct ::sockaddr*>(&a), &n);
    std::vector<int> fillers;
    // Three connects are more than a backlog of 0 leaves room for. The sockets are non-blocking,
    // so connect returns at once even for those that will never be accepted.
    for (int i = 0; i < 3; ++i) {
        int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(f, reinterpret_cast<struct ::sockaddr*>(&a), sizeof(a));
        fillers.push_back(f);
    }
    // Lets the fillers' handshakes finish and take up the queue before the client tries.
    Sleep(100);
    CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
    DWORD start = GetTickCount();
    EXPECT_FALSE(client.Connect("127.0.0.1", ntohs(a.sin_port), 1, nullptr, notify.GetId(), FALSE, GREETING_TEXT,
                                GREETING_LENGTH, 1000));
    // Leaves slack for a slow machine, yet is far below the time a system normally goes on
    // retrying an unanswered handshake.
    EXPECT_LT(GetTickCount() - start, 8000u);
    EXPECT_EQ(client.GetConnectionId(), 0);
    for (int f : fillers)
        ::close(f);
    ::close(listener);
}

TEST_F(ZebSocketClientTest, AReplyBehindARejectedUnitInTheSameReadReachesItsRequest)
{
    // The handler puts a unit the client must reject and the reply into one write.
    struct Case {
        const char* what;
        std::vector<BYTE> bad; // empty: a notification with a broken CRC
    };
    std::vector<Case> cases = {{"bad CRC", {}}};
    // The shared list of rejected units joins the CRC case, so one loop covers them all.
    for (auto& [what, unit] : RejectedUnits())
        cases.push_back({what, unit});
    for (const Case& c : cases) {
        server.SetHandler(229601, [&](const ServerRequest& r) {
            std::vector<BYTE> wire = c.bad;
            if (wire.empty()) {
                auto units = server.BuildUnits(r.dwConnectionId, FRAGMENT_TYPE_MESSAGE, 0, 211400, nullptr, 0);
                // Flipping one bit in the last byte of the last unit breaks its checksum but
                // leaves its length true, so the reply behind it can still be found.
                units.back().back() ^= 0x40;
                for (auto& u : units)
                    wire.insert(wire.end(), u.begin(), u.end());
            }
            // The reply is built by hand with the request's own sequence number; that is how the
            // waiting request recognises it.
            for (auto& u : server.BuildUnits(r.dwConnectionId, FRAGMENT_TYPE_RESPONSE, r.dwSequence, 10, "ok", 2))
                wire.insert(wire.end(), u.begin(), u.end());
            server.SendRaw(r.dwConnectionId, wire);
            ServerReply reply;
            // The reply has already gone out in the raw bytes, so the server must not send
            // another.
            reply.bSend = FALSE;
            return reply;
        });
        // A new thread for each case, so the first notice it holds belongs to this case and not to
        // an earlier one. It is declared before the client and outlives it.
        NotifyThread errors;
        CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
        ASSERT_TRUE(Connect(client, errors.GetId()));
        NetMessage reply;
        int timedOut = 0;
        // Succeeds only if the reader goes on to the next unit after rejecting one: nothing more
        // arrives that could wake it for the bytes already read.
        ASSERT_TRUE(Request(client, 229601, {}, TRUE, 10000, reply, timedOut)) << c.what;
        ASSERT_EQ(reply.dwBodyLength, 2u) << c.what;
        EXPECT_EQ(std::memcmp(reply.pBody, "ok", 2), 0);
        ASSERT_TRUE(errors.WaitFor(1)) << c.what;
        EXPECT_EQ(errors.Got()[0].dwId, NET_MSG_ERROR) << c.what;
    }
}

TEST_F(ZebSocketClientTest, HundredThousandNotificationsArriveInOrderThroughASmallBuffer)
{
    WatchedClient client;
    ASSERT_TRUE(Connect(client));
    ASSERT_TRUE(server.WaitForConnections(1, 5000));
    DWORD conn = server.GetConnectionIds()[0];
    constexpr DWORD N = 100000;
    // Each notification carries its own index, so a lost, doubled or swapped one shows at the
    // first position where it matters.
    for (DWORD i = 0; i < N; ++i)
        ASSERT_TRUE(server.PushNotification(conn, 211300, &i, 4));
    ASSERT_TRUE(notify.WaitFor(N, 120000));
    std::vector<Received> got = notify.Got();
    for (DWORD i = 0; i < N; ++i) {
        ASSERT_EQ(got[i].body.size(), 4u);
        ASSERT_EQ(ReadLE32(got[i].body.data()), i);
    }
    // What a turn reads is handled before the next: the buffer never holds more than a turn and a partial unit.
    EXPECT_LE(client.GetReceiveCapacity(), 128u << 10);
}

TEST_F(ZebSocketClientTest, CloseDuringAFloodStopsTheSocketThreadWithinATurn)
{
    // The flood outruns the reader, so the socket never runs dry before the close: a thread that read until
    // it did would never see the close.
    ServerOptions options;
    std::memcpy(options.key, KEY, 16);
    // Allows 536870912 bytes of unsent output. The largest flood has 192000000 bytes of bodies, so
    // the server can queue far ahead of a slow reader without giving up.
    options.nOutputLimit = 512u << 20;
    std::string error;
    // Options are taken at Start, so the fixture's server is stopped and started again with the
    // larger limit.
    server.Stop();
    ASSERT_TRUE(server.Start(options, error)) << error;
    WatchedClient client;
    // Set before Connect, so that the socket thread is slow from its first read.
    client.m_bSlowReader = true;
    ASSERT_TRUE(Connect(client));
    ASSERT_TRUE(server.WaitForConnections(1, 5000));
    DWORD conn = server.GetConnectionIds()[0];
    std::atomic<bool> bStop{false};
    std::thread flood([&] {
        std::vector<BYTE> body(64, 0x5A);
        // Ends when the test says so or when a push fails, as it may once the client has closed
        // the connection.
        for (int i = 0; i < 3000000 && !bStop; ++i)
            if (!server.PushNotification(conn, 211300, body.data(), 64)) break;
    });
    // With 5000 notices in, the socket thread is in the middle of the flood when Close comes.
    ASSERT_TRUE(notify.WaitFor(5000, 60000));
    client.CloseCounting();
    size_t nAfter = client.m_nReadWhileClosing;
    bStop = true;
    flood.join();
    EXPECT_EQ(client.GetConnectionId(), 0);
    // At most 69632 bytes may still be read after the close has begun. A thread that drained the
    // socket first would go far beyond this.
    EXPECT_LE(nAfter, 65536u + 4096u);
}

TEST_F(ZebSocketClientTest, ARequestOfTwoFragmentsLeavesInOneSendWithoutDelay)
{
    WatchedClient client;
    ASSERT_TRUE(Connect(client));
    int nNoDelay = 0, nLength = sizeof(nNoDelay);
    ASSERT_EQ(winsock::getsockopt(client.GetSocket(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&nNoDelay),
                                  &nLength),
              0);
    // With TCP_NODELAY set, a small packet leaves at once and does not wait for the
    // acknowledgement of the one before.
    EXPECT_NE(nNoDelay, 0);
    // Connect may have sent through SendSocket too, so the count starts afresh for the request.
    client.m_nSends = 0;
    NetMessage reply;
    int timedOut = 0;
    ASSERT_TRUE(Request(client, 229510, std::vector<BYTE>(6000, 1), TRUE, 5000, reply, timedOut));
    EXPECT_EQ(reply.dwBodyLength, 6000u);
    // The request has left by the time its reply is in, so the count is final. A value of 2 would
    // mean one send per fragment.
    EXPECT_EQ(client.m_nSends, 1u);
}

TEST_F(ZebSocketClientTest, NotificationsAroundAWaitedReplyKeepTheirOrderAndNoReadComesBackEmpty)
{
    // The reply comes behind two notifications; a third follows it once the request has returned.
    server.SetHandler(229602, [&](const ServerRequest& r) {
        // Pushed before the handler returns, so both notifications are ahead of the reply in the
        // stream, and the waiting request has to pass over them without losing them.
        for (DWORD i = 1; i <= 2; ++i)
            server.PushNotification(r.dwConnectionId, 211300, &i, 4);
        ServerReply reply;
        reply.body = r.body;
        return reply;
    });
    WatchedClient client;
    ASSERT_TRUE(Connect(client));
    ASSERT_TRUE(server.WaitForConnections(1, 5000));
    const DWORD conn = server.GetConnectionIds()[0];
    constexpr DWORD ROUNDS = 20;
    for (DWORD round = 0; round < ROUNDS; ++round) {
        NetMessage reply;
        int timedOut = 0;
        ASSERT_TRUE(Request(client, 229602, {static_cast<BYTE>(round)}, TRUE, 5000, reply, timedOut));
        ASSERT_EQ(reply.dwBodyLength, 1u);
        // The body is the round number sent back, so a reply left over from another round would
        // not match.
        EXPECT_EQ(reply.pBody[0], round);
        const DWORD third = 3;
        ASSERT_TRUE(server.PushNotification(conn, 211300, &third, 4));
        // Waits for 3 notices after the first round, 6 after the second and 60 after the last. The
        // third one is thus in before the next request starts, which keeps the rounds from mixing.
        ASSERT_TRUE(notify.WaitFor(3 * (round + 1))) << "round " << round;
    }
    std::vector<Received> got = notify.Got();
    ASSERT_EQ(got.size(), 3 * ROUNDS);
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].body.size(), 4u);
        // Positions 0, 1 and 2 must hold 1, 2 and 3, and position 3 starts again at 1.
        EXPECT_EQ(ReadLE32(got[i].body.data()), i % 3 + 1) << "notification " << i;
    }
    // Every read was woken by something to read: a short one ends the turn without asking again.
    EXPECT_EQ(client.m_nEmptyReads, 0u);
}

TEST_F(ZebSocketClientTest, ADropWhileARequestWaitsIsToldOnceAndTheRequestFails)
{
    WatchedClient client;
    ASSERT_TRUE(Connect(client));
    ASSERT_TRUE(server.WaitForConnections(1, 5000));
    std::thread dropper([&] {
        // The drop waits until the server has the request, so it hits a client that has sent and
        // is waiting for a reply that will not come.
        server.WaitForRequests(1, 5000);
        server.DropConnection(server.GetConnectionIds()[0]);
    });
    NetMessage reply;
    int timedOut = 0;
    EXPECT_FALSE(Request(client, 201130, {}, TRUE, 1000, reply, timedOut));
    // A lost connection reaches the caller as a time-out; that the peer has gone is told by the
    // notice alone.
    EXPECT_EQ(timedOut, 1);
    dropper.join();
    ASSERT_TRUE(notify.WaitFor(1));
    EXPECT_EQ(notify.Got()[0].dwId, NET_MSG_CLOSED);
    // Nothing more is read from a closed socket, by the request or by the socket thread.
    EXPECT_FALSE(Request(client, 201001, {}, TRUE, 300, reply, timedOut));
    Sleep(50);
    // The failed second request must not report the same drop again.
    EXPECT_EQ(notify.Got().size(), 1u);
}
