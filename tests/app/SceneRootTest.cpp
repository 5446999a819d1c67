// The scene root of a started client on the headless display, with the built packs: what it builds, its boxes'
// depths and records, the quit board, the exit-request box of another player, the frame buttons hit by the mouse,
// and the title bar's drag that restores a window filling the work area. VESK_SCREENSHOT names a file for the
// painted window.

#include <cstdlib>

#include "app/MatchPanels.h"
#include "app/WindowChrome.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CEventQueueObject.h"
#include "panels/boxes/CExitRequestBox.h"
#include "platform/window/Input.h"
#include "platform/window/Window.h"
#include "tests/app/ClientSession.h"
#include "tests/support/BuiltAssets.h"
#include "tests/support/ScreenPpm.h"

using namespace clientsession;

namespace {

// The scene root with the packs of the built program folder.
class BuiltRoot : public CMainGame {
public:
    std::string GetPackFolder() override
    {
        std::string strFolder;
        ToWindowsPath(builtassets::ProgramFolder() + "/", strFolder);
        return strFolder;
    }
};

class SceneApp : public CVeskApp {
public:
    CMainGameBase* CreateMainView() override { return pRoot = new BuiltRoot(); }
    CMainGame* pRoot = nullptr;
};

class SceneRootTest : public ClientSessionTest {
protected:
    void SetUp() override
    {
        ClientSessionTest::SetUp();
        std::string strError;
        ASSERT_TRUE(hall.Start(options, strError)) << strError;
        m_app = std::make_unique<SceneApp>();
        m_strLine = hall.BuildCommandLine();
        m_app->m_lpCmdLine = m_strLine.c_str();
        ASSERT_TRUE(m_app->InitInstance());
        ASSERT_TRUE(PumpUntil([&] { return CountRequests(REQ_LOGIN_GAME) > 0; }));
        PumpFor(300);
    }
    void TearDown() override
    {
        if (m_app) {
            if (CGameFrameWnd* pFrame = m_app->GetFrame()) pFrame->DestroyWindow();
            m_app->ExitInstance();
            m_app.reset();
        }
        ClientSessionTest::TearDown();
    }
    CMainGame& Root() { return *m_app->pRoot; }
    bool FrameAliveOf() { return m_app && m_app->GetFrame() && ::IsWindow(m_app->GetFrame()->m_hWnd); }
    HWND Window() { return m_app->GetFrame()->m_hWnd; }
    void MouseAt(UINT msg, int x, int y, WPARAM keys = 0)
    {
        ::SendMessage(Window(), msg, keys, MAKELPARAM(x, y));
        PumpFor(60);
    }
    void Shot()
    {
        const char* shot = std::getenv("VESK_SCREENSHOT");
        GdiSurface screen;
        if (shot && platform::GetHeadlessBackend()->GetPresented(Window(), &screen))
            screenppm::Save(screen, 0, 0, screen.GetWidth(), screen.GetHeight(), shot);
    }
    std::unique_ptr<SceneApp> m_app;
};

TEST_F(SceneRootTest, ANormalRoomHasTheChromeAndNoTournamentObjects)
{
    EXPECT_STREQ(Root().GetName(), "GameFrame");
    EXPECT_EQ(Root().GetInt(50007), 28);
    EXPECT_EQ(Root().GetInt(50009), 26);
    EXPECT_EQ(Root().GetInt(50010), 70);
    EXPECT_EQ(Root().GetInt(50008), 22);
    EXPECT_EQ(Root().GetInt(SETTING_POPUP_COUNTER), 1);
    CWindowChrome& chrome = Root().Chrome();
    ASSERT_NE(chrome.GetTitleBar(), nullptr);
    EXPECT_EQ(chrome.GetTitleBar()->GetHeight(), 25);
    for (int i = 0; i < 6; ++i)
        ASSERT_NE(chrome.GetButton(i), nullptr) << i;
    // The button row ends 4 pixels from the right edge, close first.
    EXPECT_DOUBLE_EQ(chrome.GetButton(CHROME_CLOSE)->GetWidth(), 24);
    EXPECT_DOUBLE_EQ(chrome.GetButton(CHROME_CLOSE)->GetRight(), Root().GetViewWidth() - 4);
    EXPECT_DOUBLE_EQ(chrome.GetButton(CHROME_FIT)->GetRight(), chrome.GetButton(CHROME_CLOSE)->GetLeft());
    EXPECT_EQ(Root().GetEventQueue(), nullptr);
    EXPECT_EQ(Root().Match().GetSignUpButton(), nullptr);
    EXPECT_EQ(Root().Match().GetCountdownText(), nullptr);
    const std::vector<const char*> packs = CMainGame::PackPaths(false, false);
    EXPECT_EQ(packs.size(), 8u);
    EXPECT_EQ(CMainGame::PackPaths(true, true).size(), 10u);
    EXPECT_STREQ(CMainGame::PackPaths(true, true)[2], "skins\\cardmaster.kwr");
    EXPECT_STREQ(CMainGame::PackPaths(true, true)[6], "skins\\replay.kwr");
}

TEST_F(SceneRootTest, BoxesStackAboveEachOtherAndAMessageBoxLeavesOnOk)
{
    const int n = Root().GetInt(SETTING_POPUP_COUNTER);
    m_app->ShowMessageBox("与服务器连接断开。", 30, 0x31, "kwf大哭");
    m_app->ShowConfirmBox("游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？", nullptr, nullptr, 5, 0x35, "kwf疑问");
    PumpFor(200);
    std::vector<CSystemInfoBox*> boxes;
    for (uint32_t id = 1; id < 5000; ++id)
        if (auto* p = dynamic_cast<CSystemInfoBox*>(Root().FindObjectById(id))) boxes.push_back(p);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_DOUBLE_EQ(boxes[0]->GetDepth(), 90000.0 + 2 * (n + 1));
    EXPECT_DOUBLE_EQ(boxes[1]->GetDepth(), 90000.0 + 2 * (n + 2));
    EXPECT_EQ(boxes[0]->GetStyle(), 0x31u);
    Shot();
    // The message box's OK leaves the table: the quit check goes to the server.
    CButtonObject* pOk = boxes[0]->GetOkButton();
    boxes[1]->OnCancel();
    PumpFor(100);
    MouseAt(WM_MOUSEMOVE, static_cast<int>(pOk->GetX()), static_cast<int>(pOk->GetY()));
    MouseAt(WM_LBUTTONDOWN, static_cast<int>(pOk->GetX()), static_cast<int>(pOk->GetY()), MK_LBUTTON);
    MouseAt(WM_LBUTTONUP, static_cast<int>(pOk->GetX()), static_cast<int>(pOk->GetY()));
    EXPECT_TRUE(PumpUntil([&] { return CountRequests(REQ_QUIT_CHECK) > 0; }, 5000));
}

TEST_F(SceneRootTest, TheCloseButtonGoesThroughTheQuitRules)
{
    CButtonObject* pClose = Root().Chrome().GetButton(CHROME_CLOSE);
    const int x = static_cast<int>(pClose->GetX()), y = static_cast<int>(pClose->GetY());
    MouseAt(WM_MOUSEMOVE, x, y);
    MouseAt(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    MouseAt(WM_LBUTTONUP, x, y);
    // Not playing: the exit query, then the quit check, then the window goes.
    EXPECT_TRUE(PumpUntil([&] { return !FrameAliveOf(); }, 5000));
    EXPECT_EQ(CountRequests(REQ_EXIT_QUERY), 1u);
    EXPECT_EQ(CountRequests(REQ_QUIT_CHECK), 1u);
}

TEST_F(SceneRootTest, DraggingTheTitleBarOfAFilledWindowRestoresTheDefaultSize)
{
    RECT rcWork{}, rc{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &rcWork, 0);
    ::GetWindowRect(Window(), &rc);
    ASSERT_EQ(rc.right - rc.left, rcWork.right - rcWork.left);
    EXPECT_EQ(Root().Chrome().GetFitState(), 1);
    MouseAt(WM_MOUSEMOVE, 300, 10);
    MouseAt(WM_LBUTTONDOWN, 300, 10, MK_LBUTTON);
    MouseAt(WM_MOUSEMOVE, 340, 30, MK_LBUTTON);
    MouseAt(WM_MOUSEMOVE, 360, 40, MK_LBUTTON);
    MouseAt(WM_LBUTTONUP, 360, 40);
    PumpFor(200);
    ::GetWindowRect(Window(), &rc);
    EXPECT_EQ(rc.right - rc.left, Root().GetDefaultWindowWidth());
    EXPECT_EQ(rc.bottom - rc.top, 600);
    EXPECT_EQ(Root().Chrome().GetFitState(), 0);
    EXPECT_EQ(Root().Chrome().GetDragAnchor().x, -1);
    // A double click on the title bar fills the work area again.
    MouseAt(WM_LBUTTONDOWN, 300, 10, MK_LBUTTON);
    MouseAt(WM_LBUTTONUP, 300, 10);
    MouseAt(WM_LBUTTONDBLCLK, 300, 10, MK_LBUTTON);
    MouseAt(WM_LBUTTONUP, 300, 10);
    PumpFor(200);
    ::GetWindowRect(Window(), &rc);
    EXPECT_EQ(rc.right - rc.left, rcWork.right - rcWork.left);
    EXPECT_EQ(Root().Chrome().GetFitState(), 1);
}

TEST_F(SceneRootTest, TheQuitBoardAndAnotherPlayersExitRequest)
{
    Root().ShowQuitBoard();
    CCanvasObject* pBoard = Root().GetQuitBoard();
    ASSERT_NE(pBoard, nullptr);
    EXPECT_TRUE(pBoard->IsVisible());
    Root().ShowQuitBoard();
    EXPECT_EQ(Root().GetQuitBoard(), pBoard);

    PlayerRecord& other = *m_app->GetSession().ChairSlot(1);
    other.nUserId = 1002;
    other.nChairNo = 1;
    std::strcpy(other.szName, "张三");
    BYTE body[84] = {};
    const int32_t uid = 1002;
    std::memcpy(body, &uid, 4);
    std::strcpy(reinterpret_cast<char*>(body + 20), "家里有事");
    m_app->GetNotifyHandler()->OnNotify(201212, body, sizeof(body));
    PumpFor(800);
    Shot();
    CExitRequestBox* pBox = nullptr;
    for (uint32_t id = 1; id < 5000 && !pBox; ++id)
        pBox = dynamic_cast<CExitRequestBox*>(Root().FindObjectById(id));
    ASSERT_NE(pBox, nullptr);
    EXPECT_EQ(pBox->GetReason(), "家里有事");
    // Slid in at the bottom-right corner.
    EXPECT_NEAR(pBox->GetRight(), Root().GetViewWidth() - 4, 1.0);
    pBox->OnOk();
    ASSERT_TRUE(PumpUntil([&] { return CountRequests(201213) > 0; }, 5000));
    const std::vector<BYTE> answer = LastRequest(201213);
    ASSERT_GE(answer.size(), 24u);
}

} // namespace
