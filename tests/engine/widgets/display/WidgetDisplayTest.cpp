// The widget demo in a real host window on the SDL display of an X server (the Xvfb that the test script
// starts and names in VESK_TEST_DISPLAY): the scene is painted, a button and a check box are clicked through
// the X server, and the screen's pixels and the events that came back are checked. With VESK_SCREENSHOT naming
// a file, the first painted screen is written there as a binary PPM.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/EngineMessageBox.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CCheckBox.h"
#include "engine/widgets/CItemList.h"
#include "engine/widgets/EngineBoards.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/backend/SdlBackend.h"
#include "platform/base/Time.h"
#include "platform/window/Message.h"
#include "tests/support/DemoScene.h"
#include "tests/support/EngineBench.h"
#include "tests/support/HostPump.h"
#include "tests/support/WidgetDemoScene.h"

namespace {

using namespace widgetdemo;
using namespace hostpump;

// Away from the other display tests' windows, and from the pointer where the X server starts it (the middle of
// the screen), so that the first click enters the window from outside.
constexpr int WINDOW_X = 620;
constexpr int WINDOW_Y = 10;

TEST(WidgetDisplayTest, TheDemoIsPaintedAndAButtonAndACheckBoxAnswerClicksThroughTheXServer)
{
    std::string why;
    platform::DisplayBackend* backend = UseTestDisplay(&why);
    if (!backend) GTEST_SKIP() << why;

    enginebench::TempProgramFolder folder;
    SetEngineMessageBox(NoBox);
    SetLumadexModuleFactory(demoscene::DemoModules);
    EngineBoards::Install();
    {
        CLumadexWnd wnd;
        const RECT rc{WINDOW_X, WINDOW_Y, WINDOW_X + VIEW_WIDTH, WINDOW_Y + VIEW_HEIGHT};
        ASSERT_TRUE(wnd.Create("widgets", WS_POPUP | WS_VISIBLE, 0, rc, nullptr));
        auto* root = new WidgetDemoRoot();
        wnd.Start(root, nullptr);
        ASSERT_NE(root->m_pPlay, nullptr);
        ASSERT_NE(root->m_pMusic, nullptr);

        GdiSurface screen;
        auto at = [&](int x, int y) { return screen.GetPixel(WINDOW_X + x, WINDOW_Y + y); };
        // A point of the play button's lower left, off its caption; and of the music box's lower left, off its tick.
        const int bx = PLAY_X - BUTTON_WIDTH / 2 + 12, by = BUTTONS_Y - BUTTON_HEIGHT / 2 + 27;
        const int cx = root->MusicBoxX() - CHECK_SIZE / 2 + 4, cy = root->MusicBoxY() - CHECK_SIZE / 2 + 15;
        auto button = [&] { return at(bx, by); };
        auto box = [&] { return at(cx, cy); };
        EXPECT_TRUE(PumpUntil([&] {
            return backend->CaptureScreen(&screen) && SameColour(button(), ButtonPixel(0, 12, 27)) &&
                   SameColour(box(), CheckPixel(0, 4, 15));
        })) << std::hex
            << button() << " " << box();
        // The disabled button shows its fourth frame.
        EXPECT_TRUE(SameColour(at(PASS_X - BUTTON_WIDTH / 2 + 12, by), ButtonPixel(3, 12, 27)))
            << std::hex << at(PASS_X - BUTTON_WIDTH / 2 + 12, by);
        if (const char* shot = std::getenv("VESK_SCREENSHOT")) {
            // Once the boards have faded in.
            PumpUntil([&] { return false; });
            backend->CaptureScreen(&screen);
            SaveScreenPpm(screen, WINDOW_X, WINDOW_Y, VIEW_WIDTH, VIEW_HEIGHT, shot);
        }

        // A first click on the bare table takes the keyboard focus from the open menu, which closes.
        ASSERT_TRUE(platform::SdlPushTestClick(backend, wnd.m_hWnd, 60, 300));
        EXPECT_TRUE(PumpUntil([&] { return !root->m_pMenu->IsVisible(); }));
        ASSERT_TRUE(platform::SdlPushTestClick(backend, wnd.m_hWnd, PLAY_X, BUTTONS_Y));
        // The click came back to the scene, its status went through the event queue, and the pointer resting on
        // the button shows its hover frame.
        EXPECT_TRUE(PumpUntil([&] {
            return root->m_nPlays == 1 && root->m_nStatusShown == 1 && backend->CaptureScreen(&screen) &&
                   SameColour(button(), ButtonPixel(1, 12, 27));
        })) << root->m_nPlays
            << " " << std::hex << button();

        ASSERT_TRUE(platform::SdlPushTestClick(backend, wnd.m_hWnd, root->MusicBoxX(), root->MusicBoxY()));
        EXPECT_TRUE(PumpUntil([&] {
            return root->m_nMusicOn == 1 && backend->CaptureScreen(&screen) && SameColour(box(), CheckPixel(1, 4, 15));
        })) << root->m_nMusicOn
            << " " << std::hex << box();
        EXPECT_EQ(root->m_pMusic->IsChecked(), 1);
        EXPECT_EQ(root->m_nMusicOff, 0);
        EXPECT_EQ(root->m_nPlays, 1);
        // The button went back to normal once the pointer left it.
        EXPECT_TRUE(SameColour(button(), ButtonPixel(0, 12, 27))) << std::hex << button();
        wnd.DestroyWindow();
        Pump();
    }
    SetEngineBoardService(nullptr);
    SetLumadexModuleFactory(nullptr);
    SetEngineMessageBox(nullptr);
    platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
}

} // namespace
