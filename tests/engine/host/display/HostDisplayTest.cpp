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

namespace {

using namespace demoscene;

constexpr int WINDOW_X = 100;
constexpr int WINDOW_Y = 80;

void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// Pumps the window's messages (the engine ticks on its timer) until done() or about five seconds.
template <typename F> bool PumpUntil(F done)
{
    for (int i = 0; i < 500; ++i) {
        Pump();
        if (done()) return true;
        Sleep(10);
    }
    return false;
}

int NoBox(HWND, const char*, const char*, uint32_t)
{
    return 1;
}

TEST(HostDisplayTest, ASceneOnTheScreenAnimatesAndAnswersAClick)
{
    const char* display = std::getenv("VESK_TEST_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X server named in VESK_TEST_DISPLAY";
    setenv("DISPLAY", display, 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    auto sdl = platform::CreateSdlBackend();
    if (!sdl) GTEST_SKIP() << "SDL cannot open " << display;
    platform::DisplayBackend* backend = sdl.get();
    if (!platform::UseDisplayBackend(std::move(sdl))) GTEST_SKIP() << "other windows are still open";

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
