// The engine in a real host window on the SDL display of an X server (the Xvfb that the test script starts
// and names in VESK_TEST_DISPLAY): a small scene is drawn, its sprite animates, and a click through the
// desktop turns its button yellow, all read back from the screen's pixels.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/EngineMessageBox.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/backend/SdlBackend.h"
#include "platform/base/Time.h"
#include "platform/window/Message.h"
#include "tests/support/DemoScene.h"
#include "tests/support/EngineBench.h"
#include "tests/support/HostPump.h"

namespace {

using namespace demoscene;
using namespace hostpump;

constexpr int WINDOW_X = 100;
constexpr int WINDOW_Y = 80;

TEST(HostDisplayTest, ASceneOnTheScreenAnimatesAndAnswersAClick)
{
    std::string why;
    platform::DisplayBackend* backend = UseTestDisplay(&why);
    if (!backend) GTEST_SKIP() << why;

    enginebench::TempProgramFolder folder;
    SetEngineMessageBox(NoBox);
    SetLumadexModuleFactory(DemoModules);
    {
        CLumadexWnd wnd;
        const RECT rc{WINDOW_X, WINDOW_Y, WINDOW_X + 320, WINDOW_Y + 240};
        ASSERT_TRUE(wnd.Create("engine", WS_POPUP | WS_VISIBLE, 0, rc, nullptr));
        auto* root = new DemoRoot();
        wnd.Start(root, nullptr);
        ASSERT_NE(root->m_pButton, nullptr);

        GdiSurface screen;
        auto at = [&](int x, int y) { return screen.GetPixel(WINDOW_X + x, WINDOW_Y + y); };
        EXPECT_TRUE(PumpUntil([&] {
            return backend->CaptureScreen(&screen) && at(PICTURE_X, PICTURE_Y) == RED && at(BUTTON_X, BUTTON_Y) == GREY;
        })) << std::hex
            << at(PICTURE_X, PICTURE_Y) << " " << at(BUTTON_X, BUTTON_Y);
        EXPECT_EQ(at(5, 5), 0x000000u);
        // The sprite shows both its frames in turn.
        bool green = false, blue = false;
        EXPECT_TRUE(PumpUntil([&] {
            if (!backend->CaptureScreen(&screen)) return false;
            green = green || at(SPRITE_X, SPRITE_Y) == GREEN;
            blue = blue || at(SPRITE_X, SPRITE_Y) == BLUE;
            return green && blue;
        }));

        ASSERT_TRUE(platform::SdlPushTestClick(backend, wnd.m_hWnd, BUTTON_X, BUTTON_Y));
        EXPECT_TRUE(PumpUntil([&] { return backend->CaptureScreen(&screen) && at(BUTTON_X, BUTTON_Y) == YELLOW; }))
            << std::hex << at(BUTTON_X, BUTTON_Y);
        EXPECT_EQ(root->m_pButton->m_nClicks, 1);
        EXPECT_EQ(at(PICTURE_X, PICTURE_Y), RED);
        wnd.DestroyWindow();
        Pump();
    }
    SetLumadexModuleFactory(nullptr);
    SetEngineMessageBox(nullptr);
    platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
}

} // namespace
