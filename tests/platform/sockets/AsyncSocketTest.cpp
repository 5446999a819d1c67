// The listener brings the POSIX headers first: the platform header leaves their macros alone.
#include "tests/platform/sockets/LoopbackListener.h"

#include "platform/sockets/AsyncSocket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Time.h"
#include "platform/window/Message.h"
#include "platform/window/Window.h"

namespace {

// Logs each notice as its name and error code, so tests can check order and result together.
// Notices arrive through the message queue, so nothing is logged until the test pumps.
class Recording : public CAsyncSocket {
public:
    std::vector<std::string> events;
    std::string received;

protected:
    void OnConnect(int e) override { events.push_back("connect " + std::to_string(e)); }
    void OnSend(int e) override { events.push_back("send " + std::to_string(e)); }
    void OnReceive(int e) override
    {
        events.push_back("receive " + std::to_string(e));
        char buf[64];
        // Takes at most 64 bytes per notice. The call also matters for what follows, because the
        // next read notice comes only after a Receive. Zero means the end of the stream and a
        // negative value an error, so only positive counts are appended.
        int n = Receive(buf, sizeof(buf));
        if (n > 0) received.append(buf, static_cast<size_t>(n));
    }
    void OnClose(int e) override { events.push_back("close " + std::to_string(e)); }
};

// Pumps the test thread's messages until pred holds.
template <class Pred> bool PumpUntil(Pred pred, DWORD ms = 5000)
{
    DWORD start = GetTickCount();
    MSG msg;
    while (!pred()) {
        // The unsigned difference stays right when the tick count wraps. With a predicate that is
        // always false, the function simply pumps for about ms milliseconds and returns false, and
        // some tests use it that way.
        if (GetTickCount() - start > ms) return false;
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        else
            Sleep(1);
    }
    return true;
}

void UseHeadless()
{
    // The backend is installed once and stays for later tests; the check keeps a second one from
    // replacing it.
    if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
}

} // namespace

TEST(AsyncSocket, ConnectThenWritableThenDataThenClose)
{
    UseHeadless();
    LoopbackListener listener;
    Recording s;
    ASSERT_TRUE(s.Create());
    // A non-blocking connect may finish at once or report WSAEWOULDBLOCK and finish later. Either
    // is fine here, as the outcome is taken from OnConnect.
    if (!s.Connect("127.0.0.1", listener.port)) {
        ASSERT_EQ(CAsyncSocket::GetLastError(), WSAEWOULDBLOCK);
    }
    int peer = ::accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(PumpUntil([&] { return s.events.size() >= 2; }));
    EXPECT_EQ(s.events[0], "connect 0");
    EXPECT_EQ(s.events[1], "send 0");

    ASSERT_EQ(::send(peer, "hello", 5, 0), 5);
    // TCP may deliver the text in pieces, so the waits compare the collected text and not the
    // number of notices.
    ASSERT_TRUE(PumpUntil([&] { return s.received == "hello"; }));
    ASSERT_EQ(::send(peer, " again", 6, 0), 6);
    ASSERT_TRUE(PumpUntil([&] { return s.received == "hello again"; }));
    ::close(peer);
    ASSERT_TRUE(PumpUntil([&] { return !s.events.empty() && s.events.back() == "close 0"; }));
    int closes = 0;
    // rfind with position 0 can match only at the start, so this counts the entries that begin
    // with "close".
    for (auto& e : s.events)
        closes += e.rfind("close", 0) == 0;
    EXPECT_EQ(closes, 1);
    s.Close();
}

TEST(AsyncSocket, RefusedConnectReportsTheError)
{
    UseHeadless();
    USHORT port;
    {
        // Borrows a port from a listener that is gone at the end of this scope, which leaves a
        // port where nobody listens.
        LoopbackListener gone;
        port = gone.port;
    }
    Recording s;
    ASSERT_TRUE(s.Create());
    s.Connect("127.0.0.1", port);
    ASSERT_TRUE(PumpUntil([&] { return !s.events.empty(); }));
    EXPECT_EQ(s.events[0], "connect " + std::to_string(WSAECONNREFUSED));
}

TEST(AsyncSocket, DetachHandsTheSocketOverWithoutClosingIt)
{
    UseHeadless();
    LoopbackListener listener;
    Recording s;
    ASSERT_TRUE(s.Create());
    s.Connect("127.0.0.1", listener.port);
    int peer = ::accept(listener.fd, nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return s.events.size() >= 2; }));
    // From here on the test owns the descriptor. The byte that still reaches the peer after
    // s.Close() shows that the connection stayed open.
    SOCKET raw = s.Detach();
    EXPECT_EQ(s.m_hSocket, INVALID_SOCKET);
    s.Close(); // nothing left to close
    ASSERT_EQ(winsock::send(raw, "x", 1, 0), 1);
    char c = 0;
    EXPECT_EQ(::recv(peer, &c, 1, 0), 1);
    closesocket(raw);
    ::close(peer);
}

TEST(AsyncSocket, ReadNoticeComesAgainOnlyAfterAReceive)
{
    UseHeadless();
    LoopbackListener listener;
    Recording s;
    // FD_WRITE is left out, so no "send" entry follows the connect and waiting for a single event
    // is enough.
    ASSERT_TRUE(s.Create(0, 1, FD_READ | FD_CLOSE | FD_CONNECT));
    s.Connect("127.0.0.1", listener.port);
    int peer = ::accept(listener.fd, nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !s.events.empty(); }));

    // Without a receive in between, more data brings no second notice.
    class Lazy : public CAsyncSocket {
    public:
        int nReads = 0;

    protected:
        // Leaves the data unread on purpose, so the notice is not armed again.
        void OnReceive(int) override { ++nReads; }
    } lazy;
    SOCKET raw = s.Detach();
    ASSERT_TRUE(lazy.Attach(raw, FD_READ | FD_CLOSE));
    ASSERT_EQ(::send(peer, "a", 1, 0), 1);
    ASSERT_TRUE(PumpUntil([&] { return lazy.nReads == 1; }));
    ASSERT_EQ(::send(peer, "b", 1, 0), 1);
    // Pumps for 200 ms to give a wrong second notice time to show up.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(lazy.nReads, 1);
    char buf[4];
    // Takes only "a". With "b" still unread, this Receive arms the notice again, and the second
    // one comes without new data being sent.
    EXPECT_EQ(lazy.Receive(buf, 1), 1);
    ASSERT_TRUE(PumpUntil([&] { return lazy.nReads == 2; }));
    ::close(peer);
}

TEST(AsyncSocket, AReadNoticeWaitingInTheQueueOfAClosedSocketIsDropped)
{
    UseHeadless();
    LoopbackListener listener;
    // Static, because the count has to stay readable after the socket object is deleted, and a
    // local class cannot use the function's automatic variables.
    static int s_nReads = 0;
    class Counting : public CAsyncSocket {
    protected:
        void OnReceive(int) override { ++s_nReads; }
    };
    // The first round closes the socket but keeps the object; the second also deletes it, so a
    // notice delivered late would reach freed memory.
    for (bool bDelete : {false, true}) {
        s_nReads = 0;
        auto* pSocket = new Counting;
        ASSERT_TRUE(pSocket->Create(0, 1, FD_READ | FD_CLOSE));
        pSocket->Connect("127.0.0.1", listener.port);
        int peer = ::accept(listener.fd, nullptr, nullptr);
        ASSERT_EQ(::send(peer, "x", 1, 0), 1);
        // The notice is posted, not yet pumped.
        MSG msg;
        DWORD start = GetTickCount();
        // PM_NOREMOVE only looks, so the notice is still queued when the socket is closed.
        while (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) && GetTickCount() - start < 5000)
            Sleep(1);
        pSocket->Close();
        if (bDelete) {
            delete pSocket;
            // Makes the delete at the end of the round do nothing; in the first round that delete
            // is the one that frees the socket.
            pSocket = nullptr;
        }
        PumpUntil([] { return false; }, 200);
        EXPECT_EQ(s_nReads, 0) << bDelete;
        delete pSocket;
        ::close(peer);
    }
}

TEST(AsyncSocket, ANewSocketUnderAReusedDescriptorGetsOnlyItsOwnNotices)
{
    // A closed descriptor is handed out again at once. The first round leaves a read notice of the old socket in
    // the queue; every round closes a socket that the notices' poll is watching.
    UseHeadless();
    LoopbackListener listener;
    // Repeated because timing decides what the poll is doing when the descriptor is closed and
    // reused.
    for (int nRound = 0; nRound < 100; ++nRound) {
        Recording old;
        ASSERT_TRUE(old.Create());
        old.Connect("127.0.0.1", listener.port);
        int oldPeer = listener.Accept();
        ASSERT_TRUE(PumpUntil([&] { return old.events.size() >= 2; })) << nRound;
        if (nRound == 0) {
            ASSERT_EQ(::send(oldPeer, "x", 1, 0), 1);
            // Sleeps without pumping, so the read notice has time to be posted but stays
            // undelivered until old is closed.
            Sleep(50);
        }
        SOCKET hOld = old.m_hSocket;
        old.Close();

        Recording fresh;
        ASSERT_TRUE(fresh.Create());
        fresh.Connect("127.0.0.1", listener.port);
        int peer = listener.Accept();
        ASSERT_TRUE(PumpUntil([&] { return fresh.events.size() >= 2; })) << nRound;
        // The first round pumps 50 ms longer so that the leftover notice would show. With 0 the
        // pump ends as soon as the tick count moves.
        PumpUntil([] { return false; }, nRound == 0 ? 50 : 0);
        // Only a reused descriptor number puts the case to the test. The exact comparison then
        // catches any stray entry, such as a "receive" meant for the old socket.
        if (fresh.m_hSocket == hOld) {
            EXPECT_EQ(fresh.events, (std::vector<std::string>{"connect 0", "send 0"})) << nRound;
        }
        ::close(peer);
        ::close(oldPeer);
    }
}
