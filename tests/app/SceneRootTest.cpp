// The scene root of a started client on the headless display, with the built packs: what it builds, its boxes'
// depths and records, the quit board, the exit-request box of another player, the frame buttons hit by the mouse,
// and the title bar's drag that restores a window filling the work area. VESK_SCREENSHOT names a file for the
// painted window.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/MatchPanels.h"
#include "app/MatchResultDlg.h"
#include "app/WindowChrome.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CEventQueueObject.h"
#include "panels/boxes/CExitRequestBox.h"
#include "platform/base/FileStamp.h"
#include "platform/base/Path.h"
#include "platform/base/Time.h"
#include "platform/window/Input.h"
#include "platform/window/Window.h"
#include "tests/app/SceneSession.h"

using namespace clientsession;

namespace {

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

// 帮助 shows the rules in a box; its OK, or its clock running out, only closes the box: the player stays.
TEST_F(SceneRootTest, TheHelpBoxClosesOnOkAndThePlayerStays)
{
    auto click = [&](CButtonObject* p) {
        const int x = static_cast<int>(p->GetX()), y = static_cast<int>(p->GetY());
        MouseAt(WM_MOUSEMOVE, x, y);
        MouseAt(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        MouseAt(WM_LBUTTONUP, x, y);
    };
    auto helpBox = [&]() -> CSystemInfoBox* {
        for (uint32_t id = 1; id < 5000; ++id)
            if (auto* p = dynamic_cast<CSystemInfoBox*>(Root().FindObjectById(id)); p && p->IsVisible())
                if (p->GetText().Find("先出完牌") >= 0) return p;
        return nullptr;
    };
    click(Root().Chrome().GetButton(CHROME_HELP));
    ASSERT_TRUE(PumpUntil([&] { return helpBox() != nullptr; }, 2000));
    click(helpBox()->GetOkButton());
    PumpFor(1000);
    ASSERT_TRUE(FrameAliveOf()) << "the help box's OK quit the client";
    EXPECT_EQ(helpBox(), nullptr);
    EXPECT_EQ(CountRequests(REQ_EXIT_QUERY), 0u);
    EXPECT_EQ(CountRequests(REQ_QUIT_CHECK), 0u);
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

// A tournament room: the server seats the player 90 seconds before the start and then drives the match with its
// notifications.
TEST_F(SceneRootTest, APlayersPictureIsFoundOnceItIsPutInThePlatformFolder)
{
    // The session's platform folder has no pictures: a character shows its own, else the default one, else none.
    // A picture put there later is the one the next look-up finds, though the folders it was missing from were
    // looked at long after their last change.
    FileStamp::SetClockAheadForTesting(10 * FileStamp::STAMP_SETTLE_NS);
    struct Restore {
        ~Restore() { FileStamp::SetClockAheadForTesting(0); }
    } restore;
    constexpr int kCharacter = 7;
    std::string folder, defaults;
    ASSERT_TRUE(MapPath(m_app->GetCharacterDir(kCharacter).GetString(), folder));
    ASSERT_TRUE(MapPath(m_app->GetCharacterDir(0).GetString(), defaults));
    ASSERT_FALSE(std::filesystem::exists(folder)) << folder;
    for (const char* file : {"32x32.png", "48x48.png", "48X48.png"})
        ASSERT_FALSE(std::filesystem::exists(defaults + file)) << defaults << file;
    const std::string built = std::string(VESK_BUILT_PROGRAM_DIR) + "/platform/Share/Image/Character/0/";
    // Put under another case of its name, which only a fresh look at the folder finds.
    const auto put = [&](const std::string& to, const char* file, const char* as) {
        Sleep(20); // past the file system clock's tick of the folders' last change
        std::filesystem::create_directories(to);
        std::filesystem::copy_file(built + file, to + as, std::filesystem::copy_options::overwrite_existing);
    };
    const auto name = [&](int nSize) { return std::string(Root().GetAvatarImageName(kCharacter, nSize).GetString()); };
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(name(1), "") << pass;
    put(folder, "32x32.png", "32X32.PNG");
    EXPECT_EQ(name(1), "Character7Type1");
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(name(2), "") << "no 48x48 picture of either " << pass;
    put(defaults, "48x48.png", "48X48.png");
    EXPECT_EQ(name(2), "Character0Type2") << "the default's, put later";
}

class MatchSceneTest : public SceneRootTest {
protected:
    void Prepare() override
    {
        options.eScenario = HallScenario::Tournament;
        server.SetHandler(REQ_ENTER_GAME, [](const ServerRequest&) {
            ServerReply reply;
            reply.dwResultCode = RPL_MATCH_SEAT;
            reply.body.assign(328, 0);
            const int32_t uid = 1001, seconds = 90, need = 120;
            std::memcpy(reply.body.data(), &uid, 4);
            std::memcpy(reply.body.data() + 260 + 32, &seconds, 4);
            std::memcpy(reply.body.data() + 260 + 36, &need, 4);
            return reply;
        });
    }
    void Notify(DWORD dwId, std::vector<BYTE> body)
    {
        server.Broadcast(dwId, body.data(), static_cast<DWORD>(body.size()));
    }
};

TEST_F(MatchSceneTest, TheMatchFlowsFromTheSeatToTheResult)
{
    ASSERT_TRUE(m_app->IsMatch());
    CMatchPanels& match = Root().Match();
    ASSERT_NE(Root().GetEventQueue(), nullptr);
    ASSERT_NE(match.GetCountdownText(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !match.GetCountdownString().IsEmpty(); }, 5000));
    // Seated: one tick at once; the give-up button stands at the view's bottom-left corner.
    EXPECT_EQ(match.GetCountdownString(), "比赛倒计时:1分29秒");
    EXPECT_TRUE(match.GetGiveUpButton()->IsVisible());
    EXPECT_NE(match.GetCountdownEvent(), 0u);
    // The sign-up button sends once within its five seconds of rest.
    Root().OnGiveUpClicked();
    Root().OnGiveUpClicked();
    PumpFor(300);
    EXPECT_EQ(CountRequests(201232), 1u);

    // The match begins: the countdown stops, the begin animation plays, then 201221 goes to the server.
    Notify(211199, std::vector<BYTE>(16, 0));
    ASSERT_TRUE(PumpUntil([&] { return m_app->GetSession().GetMatchState() == 500; }, 5000));
    EXPECT_EQ(match.GetCountdownEvent(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return CountRequests(201221) > 0; }, 8000));

    // Tables still playing.
    std::vector<BYTE> promotion(40, 0);
    const int32_t tables = 3, promoted = 8;
    std::memcpy(promotion.data() + 20, &tables, 4);
    std::memcpy(promotion.data() + 24, &promoted, 4);
    Notify(211220, promotion);
    ASSERT_TRUE(PumpUntil([&] { return !match.GetRestString().IsEmpty(); }, 5000));
    EXPECT_EQ(match.GetRestString(), " 还有3桌游戏中，前8名晋级");

    // A failed withdrawal shows the system board with the default text.
    Notify(211206, std::vector<BYTE>(16, 0));
    ASSERT_TRUE(PumpUntil([&] { return Root().GetSystemBoard() && Root().GetSystemBoard()->IsVisible(); }, 5000));

    // The end, then the result: the dialog over its shade with the exchange button.
    Notify(211190, std::vector<BYTE>(40, 0));
    std::vector<BYTE> result(224, 0);
    const int32_t rank = 3, silver = 500;
    std::memcpy(result.data() + 20, &rank, 4);
    std::memcpy(result.data() + 32, &silver, 4);
    Notify(211191, result);
    ASSERT_TRUE(PumpUntil([&] { return Root().Result().GetDialog() && Root().Result().GetDialog()->IsVisible(); }, 5000));
    EXPECT_EQ(m_app->GetSession().GetMatchState(), 600);
    EXPECT_TRUE(Root().Result().GetShade()->IsVisible());
    EXPECT_EQ(Root().Result().GetResultText(), "\r\n  银两   +500\r\n\r\n");
    // A promotion after the end changes nothing.
    std::memcpy(promotion.data() + 20, &promoted, 4);
    Notify(211220, promotion);
    PumpFor(300);
    EXPECT_EQ(match.GetRestString(), " 还有3桌游戏中，前8名晋级");
    Shot();
    Root().CloseMatchResult();
    EXPECT_FALSE(Root().Result().GetDialog()->IsVisible());
    EXPECT_FALSE(Root().Result().GetShade()->IsVisible());
}

} // namespace

