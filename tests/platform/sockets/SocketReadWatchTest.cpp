// The listener brings the POSIX headers first: the platform header leaves their macros alone.
#include "tests/platform/sockets/LoopbackListener.h"

#include "platform/sockets/SocketReadWatch.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Sync.h"
#include "platform/base/Thread.h"
#include "platform/window/Message.h"

namespace {

constexpr DWORD LONG_WAIT_MS = 10000;

// A connected pair: ours (a platform socket) and the peer's descriptor.
class SocketPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
        s = winsock::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        ASSERT_NE(s, INVALID_SOCKET);
        SOCKADDR_IN a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(listener.port);
        a.sin_addr.s_addr = winsock::inet_addr("127.0.0.1");
        ASSERT_EQ(winsock::connect(s, reinterpret_cast<SOCKADDR*>(&a), sizeof(a)), 0);
        peer = listener.Accept();
        ASSERT_GE(peer, 0);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void TearDown() override
    {
        if (peer >= 0) ::close(peer);
        if (s != INVALID_SOCKET) closesocket(s);
    }
    void PeerSends() { ASSERT_EQ(::send(peer, "x", 1, 0), 1); }
    // What the wait that ends for a posted message leaves in the queue is taken out again.
    DWORD WaitWithAPost(platform::SocketReadWatch& watch)
    {
        const DWORD tid = GetCurrentThreadId();
        std::thread poster([tid] { PostThreadMessage(tid, WM_USER + 7, 0, 0); });
        DWORD r = watch.MsgWait(LONG_WAIT_MS, QS_ALLINPUT);
        poster.join();
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        return r;
    }

    LoopbackListener listener;
    SOCKET s = INVALID_SOCKET;
    int peer = -1;
};

} // namespace

TEST_F(SocketPair, AReadWatchWakesForDataOnlyWhileEnabled)
{
    platform::SocketReadWatch watch;
    ASSERT_TRUE(watch.Open(s));
    EXPECT_EQ(watch.MsgWait(0, QS_ALLINPUT), WAIT_TIMEOUT);
    PeerSends();
    EXPECT_EQ(watch.MsgWait(LONG_WAIT_MS, QS_ALLINPUT), WAIT_OBJECT_0);

    // Lifted, the watch leaves the waiting data to another reader: only the queue ends the wait.
    watch.Enable(FALSE);
    watch.Enable(FALSE);
    EXPECT_EQ(watch.MsgWait(0, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_EQ(WaitWithAPost(watch), WAIT_OBJECT_0 + 1);
    PeerSends();
    EXPECT_EQ(watch.MsgWait(20, QS_ALLINPUT), WAIT_TIMEOUT);

    // Given back, it wakes at once for what came meanwhile, and sleeps again once that has been read.
    watch.Enable(TRUE);
    EXPECT_EQ(watch.MsgWait(LONG_WAIT_MS, QS_ALLINPUT), WAIT_OBJECT_0);
    char buf[8];
    ASSERT_EQ(winsock::recv(s, buf, sizeof(buf), 0), 2);
    EXPECT_EQ(watch.MsgWait(0, QS_ALLINPUT), WAIT_TIMEOUT);

    // The peer's close is something to read; lent, the watch is not told of it.
    ::close(peer);
    peer = -1;
    EXPECT_EQ(watch.MsgWait(LONG_WAIT_MS, QS_ALLINPUT), WAIT_OBJECT_0);
    watch.Enable(FALSE);
    EXPECT_EQ(watch.MsgWait(20, QS_ALLINPUT), WAIT_TIMEOUT);
    // A hang-up both ways is told even while lent; once stopped, nothing of the socket is.
    ASSERT_EQ(winsock::shutdown(s, SHUT_WR), 0);
    EXPECT_EQ(watch.MsgWait(LONG_WAIT_MS, QS_ALLINPUT), WAIT_OBJECT_0);
    watch.Stop();
    watch.Enable(TRUE);
    EXPECT_EQ(WaitWithAPost(watch), WAIT_OBJECT_0 + 1);
    watch.Close();
    EXPECT_EQ(WaitWithAPost(watch), WAIT_OBJECT_0 + 1);
}

TEST_F(SocketPair, AWaitForTheSocketOrAnEventPutsTheEventFirst)
{
    HANDLE hStop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    long lReady = -1;
    EXPECT_EQ(platform::WaitForSocketOrEvent(s, FD_READ, hStop, 0, &lReady), WAIT_TIMEOUT);
    EXPECT_EQ(lReady, 0);
    // An empty send buffer has room.
    EXPECT_EQ(platform::WaitForSocketOrEvent(s, FD_WRITE, hStop, LONG_WAIT_MS, &lReady), WAIT_OBJECT_0);
    EXPECT_EQ(lReady, FD_WRITE);
    PeerSends();
    EXPECT_EQ(platform::WaitForSocketOrEvent(s, FD_READ, hStop, LONG_WAIT_MS, &lReady), WAIT_OBJECT_0);
    EXPECT_EQ(lReady, FD_READ);

    // Set, the event wins over the data waiting; set by another thread, it ends a wait with nothing to read.
    SetEvent(hStop);
    EXPECT_EQ(platform::WaitForSocketOrEvent(s, FD_READ, hStop, LONG_WAIT_MS, &lReady), WAIT_OBJECT_0 + 1);
    char buf[8];
    ASSERT_EQ(winsock::recv(s, buf, sizeof(buf), 0), 1);
    ResetEvent(hStop);
    std::thread setter([hStop] { SetEvent(hStop); });
    EXPECT_EQ(platform::WaitForSocketOrEvent(s, FD_READ, hStop, LONG_WAIT_MS, &lReady), WAIT_OBJECT_0 + 1);
    setter.join();

    // What cannot be polled fails.
    HANDLE hAuto = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(platform::WaitForSocketOrEvent(s, FD_READ, hAuto, 0, &lReady), WAIT_FAILED);
    EXPECT_EQ(platform::WaitForSocketOrEvent(INVALID_SOCKET, FD_READ, hStop, 0, &lReady), WAIT_FAILED);
    CloseHandle(hAuto);
    CloseHandle(hStop);
}
