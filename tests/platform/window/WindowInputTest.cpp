/*
 * Feeds raw pointer, key and text events into InputRouter and checks which window messages come
 * out, in what order and with which parameters. InputRouter puts events in the queue, PumpAll
 * dispatches them and the Recorder's Take returns what the windows received, so a test follows
 * that order. Some messages, such as those for focus and capture changes, arrive during the call
 * itself and need no pumping. The two Cursor tests at the end check the cursor's shape and show
 * counter as the headless display sees them, including a display that is still starting.
 */
#include "tests/platform/window/WindowTestSupport.h"

#include "platform/base/Sync.h"
#include "platform/base/Time.h"
#include "platform/window/Cursor.h"
#include "platform/window/Input.h"
#include "platform/window/InputRouter.h"
#include "tests/support/LateDisplay.h"

using namespace windowtest;
using platform::InputRouter;
using platform::MouseButton;

namespace {

// A parent with one child, whose numbers all the tests rely on. On the screen the parent covers
// 100,200 to 150,240 and the child, 10,10 further in, covers 110,210 to 130,220; right and bottom
// edges are outside.
class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Headless();
        m_hTop = MakeTopLevel(100, 200, 50, 40);
        m_hChild = CreateWindowEx(0, RecordingClass(), "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 10, m_hTop, nullptr,
                                  nullptr, nullptr);
        ASSERT_TRUE(m_hTop && m_hChild);
        PumpAll();
        Recorder::Get().Take();
    }
    void TearDown() override
    {
        // A test that stops halfway may still hold the capture, and capture and queue outlive the
        // windows' test, so both are cleared here.
        ReleaseCapture();
        DestroyWindow(m_hTop);
        PumpAll();
    }
    HWND m_hTop = nullptr;
    HWND m_hChild = nullptr;
};

TEST_F(WindowInputTest, MovesAskForTheCursorFirstAndCarryClientCoordinates)
{
    // The point is inside the child, whose screen origin is 110,210, so the move must carry 5,5.
    InputRouter::MouseMove(POINT{115, 215});
    PumpAll();
    auto seen = Recorder::Get().Take();
    // The child first, then its parent by default processing, then the move itself.
    ASSERT_EQ(Recorder::Messages(seen), (std::vector<UINT>{WM_SETCURSOR, WM_SETCURSOR, WM_MOUSEMOVE}));
    EXPECT_EQ(seen[0].hWnd, m_hChild);
    // WM_SETCURSOR packs the hit-test result in the low word and the mouse message that caused it
    // in the high word.
    EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(seen[0].lParam)), HTCLIENT);
    EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(seen[0].lParam)), WM_MOUSEMOVE);
    EXPECT_EQ(seen[2].hWnd, m_hChild);
    EXPECT_EQ(GET_X_LPARAM(seen[2].lParam), 5);
    EXPECT_EQ(GET_Y_LPARAM(seen[2].lParam), 5);
    POINT pt;
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 115);
    EXPECT_EQ(pt.y, 215);
    // Outside every window nothing arrives.
    InputRouter::MouseMove(POINT{5, 5});
    EXPECT_EQ(PumpAll(), 0);
}

TEST_F(WindowInputTest, CaptureTakesEveryMouseMessageWithoutCursorRequests)
{
    SetCapture(m_hTop);
    // This point is over the child and the next one outside both windows; the capture sends both
    // to the parent.
    InputRouter::MouseButtonEvent(MouseButton::Left, true, POINT{120, 215});
    InputRouter::MouseMove(POINT{90, 190});
    PumpAll();
    auto seen = Recorder::Get().Take();
    ASSERT_EQ(Recorder::Messages(seen), (std::vector<UINT>{WM_LBUTTONDOWN, WM_MOUSEMOVE}));
    EXPECT_EQ(seen[0].hWnd, m_hTop);
    EXPECT_EQ(seen[0].wParam & MK_LBUTTON, MK_LBUTTON);
    // Client coordinates may be negative: 90-100 and 190-200 both give -10. GET_X_LPARAM keeps the
    // sign, where LOWORD would give 65526.
    EXPECT_EQ(GET_X_LPARAM(seen[1].lParam), -10);
    EXPECT_EQ(GET_Y_LPARAM(seen[1].lParam), -10);
    EXPECT_TRUE(GetKeyState(VK_LBUTTON) & 0x8000);
    ReleaseCapture();
    // There is no PumpAll before this Take: the loss of capture is sent straight to the window,
    // not queued.
    seen = Recorder::Get().Take();
    EXPECT_EQ(Recorder::Count(seen, WM_CAPTURECHANGED, m_hTop), 1);
    // Lets the button go so that the next test doesn't start with it held down.
    InputRouter::MouseButtonEvent(MouseButton::Left, false, POINT{120, 215});
    PumpAll();
    EXPECT_FALSE(GetKeyState(VK_LBUTTON) & 0x8000);
}

TEST_F(WindowInputTest, DoubleClicksOnlyForClassesThatAskForThem)
{
    // Pass 0 registers the window without CS_DBLCLKS and gets two plain presses. Pass 1 has the
    // style, so the second press at the same spot turns into WM_LBUTTONDBLCLK.
    for (int nPass = 0; nPass < 2; ++nPass) {
        HWND h = MakeTopLevel(400, 400, 20, 20, WS_POPUP | WS_VISIBLE, nPass ? CS_DBLCLKS : 0);
        PumpAll();
        Recorder::Get().Take();
        for (int i = 0; i < 2; ++i) {
            InputRouter::MouseButtonEvent(MouseButton::Left, true, POINT{405, 405});
            InputRouter::MouseButtonEvent(MouseButton::Left, false, POINT{405, 405});
        }
        PumpAll();
        auto seen = Recorder::Get().Take();
        EXPECT_EQ(Recorder::Count(seen, WM_LBUTTONDOWN, h), nPass ? 1 : 2);
        EXPECT_EQ(Recorder::Count(seen, WM_LBUTTONDBLCLK, h), nPass ? 1 : 0);
        DestroyWindow(h);
    }
}

TEST_F(WindowInputTest, WheelCarriesScreenCoordinatesToTheFocusWindow)
{
    SetFocus(m_hTop);
    // Drops the messages of the focus change, so that the list below holds the wheel alone.
    Recorder::Get().Take();
    InputRouter::MouseWheel(-WHEEL_DELTA, POINT{130, 220});
    PumpAll();
    auto seen = Recorder::Get().Take();
    ASSERT_EQ(Recorder::Messages(seen), (std::vector<UINT>{WM_MOUSEWHEEL}));
    EXPECT_EQ(seen[0].hWnd, m_hTop);
    // The delta sits in the high word of wParam and is signed; turning the wheel backwards by one
    // notch gives -120.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(seen[0].wParam), -120);
    EXPECT_EQ(GET_X_LPARAM(seen[0].lParam), 130);
    // Unlike the other mouse messages the wheel brings screen coordinates, so the receiver
    // converts them itself: 130-100=30 and 220-200=20.
    POINT pt{GET_X_LPARAM(seen[0].lParam), GET_Y_LPARAM(seen[0].lParam)};
    ScreenToClient(m_hTop, &pt);
    EXPECT_EQ(pt.x, 30);
    EXPECT_EQ(pt.y, 20);
}

TEST_F(WindowInputTest, FocusMovesWithKillAndSetFocusAndKeysFollowIt)
{
    // Showing the window gave it the focus.
    EXPECT_EQ(GetFocus(), m_hTop);
    // Starting without a focus means the first SetFocus has no loser, so only the second one
    // produces a WM_KILLFOCUS.
    SetFocus(nullptr);
    Recorder::Get().Take();
    EXPECT_EQ(SetFocus(m_hTop), nullptr);
    EXPECT_EQ(SetFocus(m_hChild), m_hTop);
    auto seen = Recorder::Get().Take();
    ASSERT_EQ(Recorder::Messages(seen), (std::vector<UINT>{WM_SETFOCUS, WM_KILLFOCUS, WM_SETFOCUS}));
    EXPECT_EQ(seen[1].hWnd, m_hTop);
    // The window losing the focus is told in wParam which one gets it.
    EXPECT_EQ(reinterpret_cast<HWND>(seen[1].wParam), m_hChild);
    InputRouter::Key(VK_CONTROL, true, 0x1D);
    InputRouter::Key('V', true, 0x2F);
    InputRouter::Key('V', true, 0x2F);
    InputRouter::Key('V', false, 0x2F);
    MSG msg;
    // Taken by hand and not dispatched, to show that the key state changes when the message is
    // retrieved. The Recorder therefore never sees this press of Ctrl.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(msg.wParam, VK_CONTROL);
    EXPECT_TRUE(GetKeyState(VK_CONTROL) & 0x8000);
    PumpAll();
    seen = Recorder::Get().Take();
    std::vector<LPARAM> flags;
    for (const Seen& s : seen) {
        if (s.hWnd == m_hChild && (s.uMsg == WM_KEYDOWN || s.uMsg == WM_KEYUP) && s.wParam == 'V') {
            flags.push_back(s.lParam);
        }
    }
    ASSERT_EQ(flags.size(), 3u);
    // The low word is the repeat count, the next byte the scan code 0x2F. Bit 30 says the key was
    // down before and bit 31 that it is being released, so a release has both: 0xC0000000 +
    // 0x002F0001.
    EXPECT_EQ(flags[0], 0x002F0001);             // first press
    EXPECT_EQ(flags[1], 0x402F0001);             // auto-repeat: previous state down
    EXPECT_EQ(static_cast<DWORD>(flags[2]), 0xC02F0001u); // release
    // Ctrl+V also becomes the control character 0x16.
    EXPECT_EQ(Recorder::Count(seen, WM_CHAR, m_hChild), 2);
    // The key state is shared by all windows, so Ctrl must not stay down for later tests.
    InputRouter::Key(VK_CONTROL, false, 0x1D);
    PumpAll();
    EXPECT_FALSE(GetKeyState(VK_CONTROL) & 0x8000);
    // Destroying the focus window tells it it lost the focus.
    Recorder::Get().Take();
    // The parent remains for TearDown, and the focus isn't passed on to it.
    DestroyWindow(m_hChild);
    EXPECT_EQ(Recorder::Count(Recorder::Get().Take(), WM_KILLFOCUS, m_hChild), 1);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowInputTest, TypedTextArrivesAsOneCharPerGbkByte)
{
    SetFocus(m_hTop);
    Recorder::Get().Take();
    InputRouter::Text("a\xE4\xB8\xAD"); // "a" and U+4E2D, GBK D6 D0
    InputRouter::Key(VK_RETURN, true, 0x1C);
    PumpAll();
    auto seen = Recorder::Get().Take();
    std::vector<WPARAM> chars;
    for (const Seen& s : seen) {
        // Return also arrives as a key message, so only WM_CHAR is collected; its character is
        // 0x0D.
        if (s.uMsg == WM_CHAR) chars.push_back(s.wParam);
    }
    EXPECT_EQ(chars, (std::vector<WPARAM>{'a', 0xD6, 0xD0, 0x0D}));
}

TEST_F(WindowInputTest, ClipCursorKeepsThePointerInsideItsRectangle)
{
    RECT rc{100, 200, 150, 240};
    ClipCursor(&rc);
    RECT got;
    GetClipCursor(&got);
    EXPECT_TRUE(EqualRect(&got, &rc));
    // Right and bottom edges don't belong to the rectangle, so 500,500 is pulled back to 149,239.
    InputRouter::MouseMove(POINT{500, 500});
    POINT pt;
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 149);
    EXPECT_EQ(pt.y, 239);
    // The clip is global; without lifting it, the pointer would stay confined in later tests.
    ClipCursor(nullptr);
    GetClipCursor(&got);
    EXPECT_EQ(got.right, GetSystemMetrics(SM_CXSCREEN));
}

TEST_F(WindowInputTest, DisabledWindowsGetNoMouseInput)
{
    EnableWindow(m_hTop, FALSE);
    Recorder::Get().Take();
    // This point is in the parent but outside the child, which starts at 110,210.
    InputRouter::MouseButtonEvent(MouseButton::Left, true, POINT{105, 205});
    InputRouter::MouseButtonEvent(MouseButton::Left, false, POINT{105, 205});
    PumpAll();
    EXPECT_EQ(Recorder::Count(Recorder::Get().Take(), WM_LBUTTONDOWN), 0);
    EnableWindow(m_hTop, TRUE);
}

TEST(Cursor, StableHandlesCounterAndClassCursor)
{
    HCURSOR hArrow = LoadCursor(nullptr, IDC_ARROW);
    EXPECT_TRUE(hArrow);
    EXPECT_EQ(hArrow, LoadCursor(nullptr, IDC_ARROW));
    EXPECT_NE(hArrow, LoadCursor(nullptr, IDC_HAND));
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(12345)), nullptr);
    EXPECT_EQ(LoadCursorFromFile("x.cur"), nullptr);
    Headless();
    SetCursor(LoadCursor(nullptr, IDC_HAND));
    // 32649 is the number behind IDC_HAND.
    EXPECT_EQ(platform::GetHeadlessBackend()->GetCursorShape(), 32649);
    // The cursor is visible while the counter is 0 or more, so two hides need two shows before it
    // comes back.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_FALSE(platform::GetHeadlessBackend()->IsCursorVisible());
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(platform::GetHeadlessBackend()->IsCursorVisible());

    // A class cursor is set on every move by default processing.
    WNDCLASS wc{};
    // The window uses default processing directly, since that is what answers WM_SETCURSOR with
    // the class cursor.
    wc.lpfnWndProc = DefWindowProc;
    wc.hCursor = LoadCursor(nullptr, IDC_WAIT);
    wc.lpszClassName = "VeskTestCursorClass";
    RegisterClass(&wc);
    HWND h = CreateWindowEx(0, "VeskTestCursorClass", "", WS_POPUP | WS_VISIBLE, 600, 600, 10, 10, nullptr, nullptr,
                            nullptr, nullptr);
    PumpAll();
    InputRouter::MouseMove(POINT{605, 605});
    PumpAll();
    EXPECT_EQ(GetCursor(), wc.hCursor);
    DestroyWindow(h);
}

// The start sets the wait cursor while the display is still being made (its X server's first answers late): the
// call does not wait for the display, which gets the shape and the hiding when it is taken.
TEST(Cursor, SetWhileTheDisplayStartsReachesItWhenItIsTaken)
{
    // The cursor outlives this test, so the old one is kept and put back after the late display is
    // gone.
    const HCURSOR hBefore = GetCursor();
    {
        testsupport::LateDisplay display;
        ASSERT_TRUE(display.InUse());
        // Another thread waits for the display meanwhile, as the communication thread's first window does.
        std::thread waiter([] { platform::GetDisplayBackend(); });
        // Gives the other thread time to be waiting for the display before the cursor calls are
        // made.
        Sleep(50);
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        EXPECT_EQ(ShowCursor(FALSE), -1);
        // Must come after the two cursor calls: if they waited for the display, they would hold up
        // the very thread that lets it answer.
        display.Answer();
        // Once the waiter is back the display has been taken, so the backend can be asked for the
        // shape it received.
        waiter.join();
        platform::HeadlessBackend* pDisplay = platform::GetHeadlessBackend();
        ASSERT_NE(pDisplay, nullptr);
        EXPECT_FALSE(testsupport::LateDisplay::GaveUp());
        EXPECT_EQ(pDisplay->GetCursorShape(), 32514);
        EXPECT_FALSE(pDisplay->IsCursorVisible());
        EXPECT_EQ(ShowCursor(TRUE), 0);
        EXPECT_TRUE(pDisplay->IsCursorVisible());
    }
    SetCursor(hBefore);
}

} // namespace
