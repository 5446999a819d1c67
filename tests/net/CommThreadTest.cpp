// The communication thread: notifications relayed to the target window or freed, the wait popup's texts and
// their time-out (also of a text posted before the thread's windows exist), and the busy indicator's colours.

#include "net/GameCommThread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "net/NetApp.h"
#include "net/ZebSocketClient.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Sync.h"
#include "platform/base/Time.h"
#include "platform/mfc/Afx.h"
#include "platform/window/Window.h"
#include "tests/support/LateDisplay.h"

namespace {

// The ids that reached the target window, in order of arrival; SetUp empties it for each test.
std::vector<DWORD> g_relayed;

LRESULT TargetProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg != UM_NET_PACKET) return DefWindowProc(hWnd, uMsg, wParam, lParam);
    auto* pMessage = reinterpret_cast<NetMessage*>(lParam);
    g_relayed.push_back(pMessage->GetId());
    // The window that receives the message owns both parts and frees them, so the id is read
    // before this.
    FreeNetPacket(reinterpret_cast<NetPacketHead*>(wParam), pMessage);
    return 0;
}

void Pump(DWORD dwMs)
{
    // The unsigned difference stays right when the tick count wraps round to zero.
    const DWORD dwStart = GetTickCount();
    do {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        Sleep(5);
    } while (GetTickCount() - dwStart < dwMs);
}

class CommThreadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A headless backend already in use by an earlier suite is kept.
        if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
        WNDCLASS wc{};
        wc.lpfnWndProc = TargetProc;
        wc.lpszClassName = "CommThreadTestTarget";
        RegisterClass(&wc);
    }
    void SetUp() override
    {
        g_relayed.clear();
        // The thread starts suspended so that m_bAutoDelete is cleared before it can run.
        // Otherwise the object could delete itself at its end, and TearDown would wait on and
        // delete freed memory.
        m_pThread = dynamic_cast<CGameCommThread*>(
            AfxBeginThread(RUNTIME_CLASS(CGameCommThread), 0, 0, CREATE_SUSPENDED));
        ASSERT_NE(m_pThread, nullptr);
        m_pThread->m_bAutoDelete = FALSE;
        m_pThread->ResumeThread();
        ASSERT_TRUE(m_pThread->WaitUntilReady(5000));
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when there may be no thread.
        if (!m_pThread) return;
        m_pThread->PostThreadMessage(UM_COMM_QUIT, 0, 0);
        // The thread uses the object until it ends, so the wait comes before the delete.
        EXPECT_EQ(WaitForSingleObject(m_pThread->m_hThread, 2000), WAIT_OBJECT_0);
        delete m_pThread;
    }
    void PostPacket(DWORD dwId)
    {
        // Both allocations pass to the thread with the message; it relays or frees them, and the
        // test does not touch them again.
        m_pThread->PostThreadMessage(UM_NET_PACKET, reinterpret_cast<WPARAM>(new NetPacketHead{0, 0, 0, 1}),
                                     reinterpret_cast<LPARAM>(NetMessage::Create(dwId, "abc", 3)));
    }

    CGameCommThread* m_pThread = nullptr;
};

TEST_F(CommThreadTest, NotificationsReachTheTargetOnlyWhileItIsNamedAndAlive)
{
    PostPacket(100); // no target yet: freed
    HWND hTarget = CreateWindow("CommThreadTestTarget", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hTarget, nullptr);
    Pump(100);
    m_pThread->PostThreadMessage(UM_COMM_SET_TARGET, reinterpret_cast<WPARAM>(hTarget), 0);
    PostPacket(101);
    PostPacket(102);
    // Waits at most 100 rounds of 10 ms and stops as soon as both have arrived. The exact list
    // then also shows that 100 was not kept for later.
    for (int i = 0; i < 100 && g_relayed.size() < 2; ++i)
        Pump(10);
    EXPECT_EQ(g_relayed, (std::vector<DWORD>{101, 102}));
    DestroyWindow(hTarget);
    PostPacket(103); // the target is gone: freed (the leak check would see it otherwise)
    Pump(100);
    EXPECT_EQ(g_relayed.size(), 2u);
}

TEST_F(CommThreadTest, WaitTextShowsAndHidesItselfAfterItsSeconds)
{
    const HWND hDlg = m_pThread->GetWaitDialogHandle();
    ASSERT_NE(hDlg, nullptr);
    EXPECT_FALSE(IsWindowVisible(hDlg));
    auto post = [&](const char* text, UINT seconds) {
        char* p = nullptr;
        if (text) {
            // The thread takes over this buffer. It is zeroed and one byte longer than the string
            // needs, so the text ends in two zeros.
            p = new char[std::strlen(text) + 2]();
            std::strcpy(p, text);
        }
        m_pThread->PostThreadMessage(UM_COMM_WAIT_TEXT, reinterpret_cast<WPARAM>(p), seconds);
    };
    post("正在连接游戏服务器......", 1);
    Pump(300);
    EXPECT_TRUE(IsWindowVisible(hDlg));
    char szText[64] = {};
    GetWindowText(GetDlgItem(hDlg, IDC_COMM_WAIT_TEXT), szText, sizeof(szText));
    EXPECT_STREQ(szText, "正在连接游戏服务器......");
    // A second text before the first one's second is over restarts the count.
    Pump(500);
    post("second", 1);
    // Now about 1500 ms after the first text but only 700 ms after the second: still visible only
    // if the count was restarted. The next 800 ms go past the second text's own time.
    Pump(700);
    EXPECT_TRUE(IsWindowVisible(hDlg));
    Pump(800);
    EXPECT_FALSE(IsWindowVisible(hDlg));
    // Zero seconds means no time-out: the popup outlasts the 1200 ms and goes only when a null
    // text is posted.
    post("until hidden", 0);
    Pump(1200);
    EXPECT_TRUE(IsWindowVisible(hDlg));
    post(nullptr, 0);
    Pump(200);
    EXPECT_FALSE(IsWindowVisible(hDlg));
}

// A start posts to the thread before its windows exist: they wait for the display's first answers, which come
// late on a display still starting (a just-reset X server); what was posted waits in the queue until then.
TEST(CommThreadStartTest, WhatIsPostedBeforeItsWindowsExistIsHandledOnceTheyDo)
{
    testsupport::LateDisplay display;
    ASSERT_TRUE(display.InUse());
    auto* pThread =
        dynamic_cast<CGameCommThread*>(AfxBeginThread(RUNTIME_CLASS(CGameCommThread), 0, 0, CREATE_SUSPENDED));
    ASSERT_NE(pThread, nullptr);
    pThread->m_bAutoDelete = FALSE;
    pThread->ResumeThread();
    ASSERT_TRUE(pThread->WaitUntilStarted(5000));
    // Shows that the windows are still missing although the thread runs; without this the test
    // would not prove that the text had to wait.
    EXPECT_FALSE(pThread->WaitUntilReady(0));
    char* pText = new char[32]();
    std::strcpy(pText, "正在连接游戏服务器......");
    EXPECT_TRUE(pThread->PostThreadMessage(UM_COMM_WAIT_TEXT, reinterpret_cast<WPARAM>(pText), 0));
    display.Answer();
    ASSERT_TRUE(pThread->WaitUntilReady(5000));
    const HWND hDlg = pThread->GetWaitDialogHandle();
    ASSERT_NE(hDlg, nullptr);
    // Ready means that the windows exist, not that the queued text has been handled, so this polls
    // for up to a second.
    for (int i = 0; i < 200 && !IsWindowVisible(hDlg); ++i)
        Sleep(5);
    EXPECT_TRUE(IsWindowVisible(hDlg));
    char szText[64] = {};
    GetWindowText(GetDlgItem(hDlg, IDC_COMM_WAIT_TEXT), szText, sizeof(szText));
    EXPECT_STREQ(szText, "正在连接游戏服务器......");
    pThread->PostThreadMessage(UM_COMM_QUIT, 0, 0);
    EXPECT_EQ(WaitForSingleObject(pThread->m_hThread, 2000), WAIT_OBJECT_0);
    delete pThread;
}

TEST(ColorBarIndicatorTest, BandsFadeFromTheBrightColourTowardTheBackground)
{
    // Band 3 is colour A, and the others add a third of the difference to B per step, channel by
    // channel. In the second case the top byte goes from 0x1A (26) to 0x42 (66): 40 / 3 is 13, so
    // the bands are 65, 52, 39 and 26, then 39 and 52 again. Counting from A is why band 0 is 0x41
    // and not quite B.
    const struct {
        COLORREF a;
        COLORREF b;
        COLORREF bands[6];
    } cases[] = {
        // red of B 255, A 0: step -85, clamped at 255.
        {0x000000, 0x0000FF, {0x0000FF, 0x0000AA, 0x000055, 0x000000, 0x000055, 0x0000AA}},
        {0x1A462E, 0x429473, {0x419473, 0x347A5C, 0x276045, 0x1A462E, 0x276045, 0x347A5C}},
        {0x808080, 0x808080, {0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080}},
    };
    for (const auto& c : cases) {
        COLORREF bands[6];
        CColorBarIndicator::ComputeBands(c.a, c.b, bands);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(bands[i], c.bands[i]) << std::hex << c.a << " band " << i;
    }
    CColorBarIndicator indicator;
    indicator.SetColors(0x000000, 0x0000FF);
    indicator.Rotate();
    EXPECT_EQ(indicator.GetBandColor(0), 0x0000AAu); // band 0 takes band 5's colour
    // Band 4 takes the colour band 3 had, which is the background.
    EXPECT_EQ(indicator.GetBandColor(4), 0x000000u);
}

} // namespace
