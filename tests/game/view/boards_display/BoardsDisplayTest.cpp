// The table's boards in a real host window on the SDL display of an X server (the Xvfb that the test script starts
// and names in VESK_TEST_DISPLAY): the card counter after a deal, the settings board, the lottery panel and the
// phone board, each shown and found on the screen's pixels. The screens are kept as PNGs in the build tree.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/EngineMessageBox.h"
#include "engine/host/LumadexWnd.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/EngineBoards.h"
#include "game/view/CardMasterPanel.h"
#include "game/view/GameSetBoard.h"
#include "game/view/LotteryBoard.h"
#include "game/view/PhoneNumberBoard.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/backend/SdlBackend.h"
#include "tests/game/view/BoardsBench.h"
#include "tests/support/DemoScene.h"
#include "tests/support/EngineBench.h"
#include "tests/support/HostPump.h"

using namespace viewbench;

namespace {

// Drives one table view in a real window through successive board states and judges each by
// sampling single screen pixels against colour ranges. The process-wide services are set before
// the window exists and reset after it is gone. Events go straight to the view; the host is then
// pumped until a fresh capture shows the expected colours. Board coordinates are relative to the
// window, so both the sampler and the saved picture add this origin.
constexpr int WINDOW_X = 160;
constexpr int WINDOW_Y = 30;
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

class DisplayRoot : public RecordingRoot {
public:
    // The view does not exist until this has run, so the test may read m_pView only after Start.
    void OnCreate() override
    {
        RecordingRoot::OnCreate();
        m_pView = new boardsbench::BoardsView();
        AttachTableView(m_pView);
        const RECT rc{0, 0, GetViewWidth(), GetViewHeight()};
        m_pView->SetRect(&rc);
    }
    boardsbench::BoardsView* m_pView = nullptr;
};

int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }
// Green must lead red by more than 20 and blue by more than 10: 0x206030 is felt (96 against 32
// and 48), 0x505A40 is not (90 against 80).
bool IsFelt(uint32_t rgb) { return Channel(rgb, 8) > Channel(rgb, 16) + 20 && Channel(rgb, 8) > Channel(rgb, 0) + 10; }
// The night-blue field of the dark boards.
bool IsNightBlue(uint32_t rgb) { return Channel(rgb, 0) > Channel(rgb, 16) + 40 && Channel(rgb, 0) < 0xA0; }
// The floor for blue is lower than for red and green, so a warm 0xF0E0C0 passes; plain white
// passes too.
bool IsParchment(uint32_t rgb) { return Channel(rgb, 16) > 0xD0 && Channel(rgb, 8) > 0xC8 && Channel(rgb, 0) > 0xA0; }

void Save(const GdiSurface& screen, const char* name)
{
    GdiSurface window(WIDTH, HEIGHT);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            window.Row(y)[x] = screen.GetPixel(WINDOW_X + x, WINDOW_Y + y);
    SavePng(window, std::string(VESK_ARTIFACT_DIR) + "/" + name);
    // A second copy is optional, and a variable that is set but empty counts as unset.
    if (const char* dir = std::getenv("VESK_SCREENSHOT_DIR"))
        if (*dir) SavePng(window, std::string(dir) + "/" + name);
}

TEST(BoardsDisplayTest, EachBoardShowsOnTheScreen)
{
    std::string why;
    platform::DisplayBackend* backend = hostpump::UseTestDisplay(&why);
    // The skip leaves the test here, before any of the global services below are set, so nothing
    // has to be undone.
    if (!backend) GTEST_SKIP() << why;
    SetEngineMessageBox(hostpump::NoBox);
    SetLumadexModuleFactory(demoscene::DemoModules);
    EngineBoards::Install();
    // Declared outside the inner block, so the folder outlives the app and the window.
    enginebench::TempProgramFolder folder;
    setenv("VESK_PLATFORM_DIR", (builtassets::ProgramFolder() + "/platform").c_str(), 1);
    {
        // The block ends the window first and then the app, both before the services they ran with
        // are reset below.
        TestApp app;
        boardsbench::PrepareTable(app, true, true);
        CLumadexWnd wnd;
        const RECT rc{WINDOW_X, WINDOW_Y, WINDOW_X + WIDTH, WINDOW_Y + HEIGHT};
        ASSERT_TRUE(wnd.Create("vesk", WS_POPUP | WS_VISIBLE, 0, rc, nullptr));
        auto* root = new DisplayRoot();
        app.pRoot = root;
        wnd.Start(root, nullptr);
        boardsbench::BoardsView* v = root->m_pView;
        ASSERT_NE(v, nullptr);
        // Calls the view's handler directly, so the event has been handled when send returns; only
        // the painting still has to be waited for.
        auto send = [&](uint32_t nCode) {
            const EventRecord r = MakeEventRecord(v->GetId(), nCode);
            v->OnEvent(&r);
        };
        DealHands(v, {0, 13, 26, 39, 52, 5, 18, 31}, 8);
        v->boards.FillCardCounter();
        CCardMasterPanel* counter = v->boards.GetCardMaster();
        ASSERT_NE(counter, nullptr);
        send(EVT_GAME_SETTINGS);
        CGameSetBoard* settings = v->boards.GetGameSetBoard();
        ASSERT_NE(settings, nullptr);

        GdiSurface screen;
        // Reads the last capture and takes none itself: at(10, 20) is screen pixel (170, 50).
        // Fractions are cut off.
        auto at = [&](double x, double y) {
            return screen.GetPixel(WINDOW_X + static_cast<int>(x), WINDOW_Y + static_cast<int>(y));
        };
        // Each round captures first and tests only if that worked. The last frame stays in screen,
        // where the failure messages and Save read it.
        auto wait = [&](auto done) { return hostpump::PumpUntil([&] { return backend->CaptureScreen(&screen) && done(); }); };

        // The counter's dark field beside its glyphs; the settings board's parchment between its rows.
        EXPECT_TRUE(wait([&] {
            return IsNightBlue(at(counter->GetRight() - 12, counter->GetBottom() - 12)) &&
                   IsParchment(at(settings->GetX() + 80, settings->GetBottom() - 20));
        })) << std::hex << at(counter->GetRight() - 12, counter->GetBottom() - 12) << " "
            << at(settings->GetX() + 80, settings->GetBottom() - 20);
        Save(screen, "boards-counter-settings.png");

        // The same event that opened the settings board now closes it; its visibility is checked
        // further down.
        send(EVT_GAME_SETTINGS);
        LotteryStateRecord state{};
        state.dwGamesShown = state.dwGamesCounted = 3;
        state.dwDrawsLeft = 2;
        state.dwOpen = 1;
        v->boards.OnLotteryState(state);
        send(EVT_LOTTERY_TOGGLE);
        CCanvasObject* panel = v->boards.Lottery().GetPanel();
        ASSERT_NE(panel, nullptr);
        // The panel's dark field between the ring and the texts, where the settings board's parchment stood.
        EXPECT_TRUE(wait([&] { return IsNightBlue(at(panel->GetX() - 120, panel->GetY() + 30)); }))
            << std::hex << at(panel->GetX() - 120, panel->GetY() + 30);
        EXPECT_FALSE(settings->IsVisible());
        Save(screen, "boards-lottery.png");

        send(EVT_LOTTERY_CLOSE);
        CPhoneNumberBoard* phone = v->boards.Lottery().GetPhoneBoard();
        phone->Show();
        phone->Changed();
        // Any colour but felt passes the first half, so the second half is needed to show that the
        // lottery panel has gone. It still reads the panel's position after the close event, so
        // closing must leave that object alive.
        EXPECT_TRUE(wait([&] { return !IsFelt(at(phone->GetX(), phone->GetTop() + 10)) && !IsNightBlue(at(panel->GetX() - 120, panel->GetY() + 30)); }))
            << std::hex << at(phone->GetX(), phone->GetTop() + 10);
        Save(screen, "boards-phone.png");
        wnd.DestroyWindow();
    }
    SetEngineBoardService(nullptr);
    SetLumadexModuleFactory(nullptr);
    SetEngineMessageBox(nullptr);
    // Ownership of the new backend passes to the platform, and later tests in this process run
    // without the X display.
    platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
}

} // namespace
