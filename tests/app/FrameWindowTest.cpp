// The frame window's part in a session: notifications from the server reach the handler under the scene lock,
// messages of an earlier connection and failed hand-overs are dealt with, a lost connection is told once, and the
// hall's going away ends the message loop.

#include "tests/app/ClientSession.h"

#include "net/CardRequestSender.h"
#include "net/GameCommThread.h"
#include "net/ZebSocketClient.h"

using namespace clientsession;

namespace {

// Each test begins with a started client whose login request has reached the server, so there is a
// live connection to post for or to drop.
class FrameWindowTest : public ClientSessionTest {
protected:
    // The base set-up has to run first: it starts the server and fills in the port and key file
    // that StartClient hands to the hall.
    void SetUp() override
    {
        ClientSessionTest::SetUp();
        ASSERT_TRUE(StartClient());
        ASSERT_TRUE(PumpUntil([&] { return CountRequests(REQ_LOGIN_GAME) > 0; }));
    }
    // Posts a packet straight to the frame, past the server, so that a test can choose the
    // connection id. Head and message are allocated here and not freed here; the pointers travel
    // in the message parameters to the frame.
    void PostPacket(DWORD dwConnectionId, DWORD dwId)
    {
        Frame()->PostMessage(UM_NET_PACKET, reinterpret_cast<WPARAM>(new NetPacketHead{0, 0, 0, dwConnectionId}),
                             reinterpret_cast<LPARAM>(NetMessage::Create(dwId, "body", 4)));
    }
    DWORD CurrentConnection() { return static_cast<DWORD>(app->GetRequestSender()->GetConnectionId()); }
};

TEST_F(FrameWindowTest, ServerNotificationsReachTheHandler)
{
    server.Broadcast(211011, "abcd", 4);
    ASSERT_TRUE(PumpUntil([&] { return !app->handler.notified.empty(); }, 5000));
    EXPECT_EQ(app->handler.notified, (std::vector<DWORD>{211011}));
    EXPECT_EQ(app->handler.after, (std::vector<DWORD>{211011}));
    DWORD last[4];
    app->GetLastNotification(last);
    EXPECT_EQ(last[0], 211011u);
    EXPECT_EQ(last[2], 4u);
}

TEST_F(FrameWindowTest, AMessageOfAnEarlierConnectionIsDroppedAndFreed)
{
    PostPacket(CurrentConnection() + 100, 211011);
    // An error under a foreign connection id must neither show a box nor close the current
    // connection.
    PostPacket(CurrentConnection() + 100, NET_MSG_ERROR);
    // A dropped message leaves nothing to wait for, so the test pumps for a fixed time before it
    // looks.
    PumpFor(200);
    EXPECT_TRUE(app->handler.notified.empty());
    EXPECT_TRUE(app->pRoot->boxes.empty());
    EXPECT_TRUE(app->GetRequestSender()->IsConnected());
}

TEST_F(FrameWindowTest, AFailedHandOverIsReportedAndStillNoted)
{
    app->handler.bThrow = true;
    PostPacket(CurrentConnection(), 211020);
    // The handler's exception shows up at the server as a status request, which carries the failed
    // notification's id at offset 20 and its body length, 4, at offset 28.
    ASSERT_TRUE(PumpUntil([&] { return CountRequests(REQ_CLIENT_STATUS) > 0; }, 5000));
    EXPECT_EQ(app->handler.after, (std::vector<DWORD>{211020}));
    const std::vector<BYTE> status = LastRequest(REQ_CLIENT_STATUS);
    ASSERT_EQ(status.size(), 128u);
    EXPECT_EQ(ReadLE32(status.data() + 20), 211020u);
    EXPECT_EQ(ReadLE32(status.data() + 28), 4u);
    // The scene lock was let go: the engine still ticks.
    app->handler.bThrow = false;
    // A second notification can only be counted in the handler if the first, failed one left the
    // frame able to deliver.
    PostPacket(CurrentConnection(), 211021);
    ASSERT_TRUE(PumpUntil([&] { return app->handler.after.size() == 2; }, 5000));
}

TEST_F(FrameWindowTest, ALostConnectionIsToldOnceAndClosesIt)
{
    server.DropConnection(server.GetConnectionIds().front());
    ASSERT_TRUE(PumpUntil([&] { return !app->pRoot->boxes.empty(); }, 5000));
    // Gives a second report time to arrive, so that the comparison with a single box means
    // something.
    PumpFor(300);
    EXPECT_EQ(app->pRoot->boxes, (std::vector<std::string>{"与服务器连接断开。"}));
    EXPECT_FALSE(app->GetRequestSender()->IsConnected());
    EXPECT_TRUE(app->handler.notified.empty());
}

TEST_F(FrameWindowTest, TheHallGoingAwayEndsTheMessageLoop)
{
    hall.CloseWindow();
    bool bQuit = false;
    const DWORD dwStart = GetTickCount();
    // Pump throws WM_QUIT away, so this test runs its own loop to see it. The 3000 ms only bound
    // the wait; the limit being tested is the 1500 ms below.
    while (!bQuit && GetTickCount() - dwStart < 3000) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) bQuit = true;
            DispatchMessage(&msg);
        }
        Sleep(5);
    }
    EXPECT_TRUE(bQuit);
    EXPECT_LE(GetTickCount() - dwStart, 1500u);
    // Without reports or requests.
    EXPECT_EQ(CountRequests(REQ_EXIT_QUERY), 0u);
}

TEST_F(FrameWindowTest, CloseWhileLookingOnLeavesAtOnce)
{
    // Set straight in the session data, as the client was started as a player.
    app->GetSession().Data().cmd.nLookOn = 1;
    Frame()->PostMessage(WM_CLOSE);
    ASSERT_TRUE(PumpUntil([&] { return !FrameAlive(); }, 5000));
    EXPECT_EQ(CountRequests(REQ_EXIT_QUERY), 0u);
    EXPECT_EQ(CountRequests(REQ_QUIT_CHECK), 1u);
    EXPECT_TRUE(hall.WaitForEvent([](const HallEvent& e) { return e.eKind == HallEvent::StateReport; }, 3000));
}

TEST_F(FrameWindowTest, ARefusedLeaveKeepsTheWindow)
{
    server.SetHandler(REQ_EXIT_QUERY, [](const ServerRequest&) {
        ServerReply reply;
        reply.dwResultCode = RPL_EXIT_QUERY_OK;
        return reply;
    });
    app->SetPlaying();
    app->GetSession().Data().room.room.dwOptions |= ROOM_OPTION_FORCE_EXIT_OFF;
    Frame()->PostMessage(WM_CLOSE);
    // The recording root only notes the box and never answers it, so the leave stays unconfirmed
    // and the frame must survive.
    ASSERT_TRUE(PumpUntil([&] { return !app->pRoot->boxes.empty(); }, 5000));
    EXPECT_EQ(app->pRoot->boxes.front(), "游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？");
    EXPECT_TRUE(FrameAlive());
    EXPECT_EQ(CountRequests(REQ_QUIT_CHECK), 0u);
}

} // namespace
