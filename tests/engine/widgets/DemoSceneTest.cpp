// The widget demo in a host window on the headless display: painted, and answering a click on a button and on
// a check box sent as window messages. With VESK_SCREENSHOT naming a file, the painted window is written there
// as a binary PPM.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/core/EngineMessageBox.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CCheckBox.h"
#include "engine/widgets/EngineBoards.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Time.h"
#include "platform/window/Input.h"
#include "platform/window/Message.h"
#include "tests/support/DemoScene.h"
#include "tests/support/HostPump.h"
#include "tests/support/WidgetDemoScene.h"

namespace {

using namespace widgetdemo;
using namespace hostpump;

// Runs the whole widget demo in a real host window on a headless display and checks it from
// outside, by the colours presented and the counters the scene keeps. The constructor installs the
// process-wide hooks (display backend, test clock, message box, module factory, boards) before a
// window exists; the destructor destroys the window and pumps the remaining messages before it
// takes them away. Time moves just when Run advances the test clock, so a test has to run it after
// sending input and before reading pixels. At refreshes the shared screen copy on each call.
class DemoSceneTest : public ::testing::Test {
protected:
    DemoSceneTest()
    {
        // An existing backend is reused, as another test in the same process may have set one.
        if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
        platform::SetTestClock(1000);
        SetEngineMessageBox(NoBox);
        SetLumadexModuleFactory(demoscene::DemoModules);
        EngineBoards::Install();
    }
    ~DemoSceneTest() override
    {
        if (wnd.m_hWnd) wnd.DestroyWindow();
        Pump();
        SetEngineBoardService(nullptr);
        SetLumadexModuleFactory(nullptr);
        SetEngineMessageBox(nullptr);
        platform::ClearTestClock();
    }
    static void Run(int ms) { RunTestClock(ms); }
    uint32_t At(int x, int y)
    {
        platform::GetHeadlessBackend()->GetPresented(wnd.m_hWnd, &screen);
        return screen.GetPixel(x, y);
    }
    void Click(int x, int y)
    {
        // The pointer moves in first and gets time to settle, so the press meets a button already
        // in its hover state. The second run lets the answer be carried out and painted.
        wnd.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        Run(120);
        wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        Run(120);
    }
    CLumadexWnd wnd;
    GdiSurface screen;
};

TEST_F(DemoSceneTest, TheSceneIsPaintedAndItsButtonAndCheckBoxAnswerClicks)
{
    const RECT rc{0, 0, VIEW_WIDTH, VIEW_HEIGHT};
    ASSERT_TRUE(wnd.Create("widgets", WS_POPUP | WS_VISIBLE, 0, rc, nullptr));
    auto* root = new WidgetDemoRoot();
    wnd.Start(root, nullptr);
    Run(600);
    // Centre minus half the size gives the widget's top-left corner; the added offset picks one
    // pixel inside its picture. The same offset, (12, 27) for buttons and (4, 15) for check boxes,
    // goes to ButtonPixel and CheckPixel for the expected colour.
    const int bx = PLAY_X - BUTTON_WIDTH / 2 + 12, by = BUTTONS_Y - BUTTON_HEIGHT / 2 + 27;
    const int cx = root->MusicBoxX() - CHECK_SIZE / 2 + 4, cy = root->MusicBoxY() - CHECK_SIZE / 2 + 15;
    EXPECT_TRUE(SameColour(At(bx, by), ButtonPixel(0, 12, 27))) << std::hex << At(bx, by);
    EXPECT_TRUE(SameColour(At(PASS_X - BUTTON_WIDTH / 2 + 12, by), ButtonPixel(3, 12, 27)))
        << std::hex << At(PASS_X - BUTTON_WIDTH / 2 + 12, by);
    EXPECT_TRUE(SameColour(At(cx, cy), CheckPixel(0, 4, 15))) << std::hex << At(cx, cy);
    // Writes the copy that the last At call fetched, so it has to come after at least one of them.
    if (const char* shot = std::getenv("VESK_SCREENSHOT")) SaveScreenPpm(screen, 0, 0, VIEW_WIDTH, VIEW_HEIGHT, shot);

    Click(PLAY_X, BUTTONS_Y);
    EXPECT_EQ(root->m_nPlays, 1);
    EXPECT_EQ(root->m_nStatusShown, 1);
    // The pointer still rests on the button after the click, hence the hover frame 1. Once the
    // click on the check box has taken the pointer away, the last check expects frame 0 again.
    EXPECT_TRUE(SameColour(At(bx, by), ButtonPixel(1, 12, 27))) << std::hex << At(bx, by);
    Click(root->MusicBoxX(), root->MusicBoxY());
    EXPECT_EQ(root->m_nMusicOn, 1);
    EXPECT_TRUE(SameColour(At(cx, cy), CheckPixel(1, 4, 15))) << std::hex << At(cx, cy);
    EXPECT_TRUE(SameColour(At(bx, by), ButtonPixel(0, 12, 27))) << std::hex << At(bx, by);
}

} // namespace
