/*
 * Checks window geometry, show states, titles, the clipboard and message boxes against the
 * headless display. Each test acts through the Win32-style calls and then looks at up to three
 * places: what those calls report back, which messages the Recorder saw, and what the headless
 * backend holds. Text is GBK on the window side and UTF-8 on the display side, so the title and
 * clipboard tests compare the two encodings of one character. Recorder's Take also empties the
 * record, so tests call it just before the step they want to observe.
 */
#include "tests/platform/window/WindowTestSupport.h"

#include "platform/window/Clipboard.h"
#include "platform/window/Input.h"

#include <cstring>

using namespace windowtest;

namespace {

class WindowDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Headless();
        // Pumping comes before Take because dispatching leftover messages can itself add records.
        PumpAll();
        Recorder::Get().Take();
    }
};

TEST_F(WindowDesktopTest, GeometryOfChildrenAndTopLevelWindows)
{
    HWND hTop = MakeTopLevel(30, 40, 200, 100);
    HWND hChild = CreateWindowEx(0, RecordingClass(), "", WS_CHILD | WS_VISIBLE, 5, 6, 50, 20, hTop, nullptr,
                                 nullptr, nullptr);
    RECT rc;
    ASSERT_TRUE(GetWindowRect(hChild, &rc));
    // The expected edges are the parent's origin plus the child's: 30+5=35 and 40+6=46, then 50
    // and 20 further on. The cast to a const reference gives the temporary RECT an address, valid
    // until the statement ends.
    EXPECT_TRUE(EqualRect(&rc, &(const RECT&)RECT{35, 46, 85, 66}));
    GetClientRect(hChild, &rc);
    EXPECT_TRUE(EqualRect(&rc, &(const RECT&)RECT{0, 0, 50, 20}));
    POINT pt{0, 0};
    ClientToScreen(hChild, &pt);
    EXPECT_EQ(pt.x, 35);
    EXPECT_EQ(pt.y, 46);
    // pt still holds the screen point 35,46, so relative to the parent x is 35-30=5.
    ScreenToClient(hTop, &pt);
    EXPECT_EQ(pt.x, 5);
    // This point lies in both windows and the child wins; 31,41 is left of and above the child's
    // corner at 35,46, so only the parent is hit.
    EXPECT_EQ(WindowFromPoint(POINT{40, 50}), hChild);
    EXPECT_EQ(WindowFromPoint(POINT{31, 41}), hTop);
    EXPECT_EQ(GetParent(hChild), hTop);
    EXPECT_TRUE(IsChild(hTop, hChild));
    Recorder::Get().Take();
    // Position and size both change in one call, and each message must still come exactly once.
    // The child keeps its offset, so its left edge becomes 10+5=15.
    MoveWindow(hTop, 10, 10, 300, 150, TRUE);
    auto seen = Recorder::Get().Take();
    EXPECT_EQ(Recorder::Count(seen, WM_WINDOWPOSCHANGING, hTop), 1);
    EXPECT_EQ(Recorder::Count(seen, WM_SIZE, hTop), 1);
    EXPECT_EQ(Recorder::Count(seen, WM_MOVE, hTop), 1);
    GetWindowRect(hChild, &rc);
    EXPECT_EQ(rc.left, 15);
    DestroyWindow(hTop);
}

TEST_F(WindowDesktopTest, MinimiseMaximiseRestoreAndTopmost)
{
    HWND h = MakeTopLevel(50, 60, 120, 80);
    Recorder::Get().Take();
    ShowWindow(h, SW_SHOWMINIMIZED);
    EXPECT_TRUE(IsIconic(h));
    RECT rc;
    GetClientRect(h, &rc);
    EXPECT_TRUE(IsRectEmpty(&rc));
    auto seen = Recorder::Get().Take();
    // Exactly one is required, so the loop below can't pass by finding no WM_SIZE at all.
    ASSERT_EQ(Recorder::Count(seen, WM_SIZE, h), 1);
    for (const Seen& s : seen) {
        if (s.uMsg == WM_SIZE) {
            EXPECT_EQ(s.wParam, SIZE_MINIMIZED);
            EXPECT_EQ(s.lParam, 0);
        }
    }
    platform::DisplayWindowState state;
    // The display must have been told too, not only the window's own state.
    ASSERT_TRUE(platform::GetHeadlessBackend()->GetWindowState(h, &state));
    EXPECT_TRUE(state.bMinimized);
    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsIconic(h));
    GetWindowRect(h, &rc);
    // Minimising must not lose the old place: 50+120=170 and 60+80=140.
    EXPECT_TRUE(EqualRect(&rc, &(const RECT&)RECT{50, 60, 170, 140}));
    ShowWindow(h, SW_SHOWMAXIMIZED);
    RECT rcWork;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &rcWork, 0);
    GetWindowRect(h, &rc);
    EXPECT_TRUE(EqualRect(&rc, &rcWork));
    ShowWindow(h, SW_RESTORE);
    GetWindowRect(h, &rc);
    EXPECT_EQ(rc.right - rc.left, 120);
    // The zeros are ignored because of SWP_NOSIZE and SWP_NOMOVE; the left edge is still 50 after
    // both calls.
    SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    EXPECT_TRUE(GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetWindowPos(h, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    EXPECT_FALSE(GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
    GetWindowRect(h, &rc);
    EXPECT_EQ(rc.left, 50);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
    DestroyWindow(h);
}

TEST_F(WindowDesktopTest, TitleFlashForegroundAndImeReachTheDisplay)
{
    HWND h = MakeTopLevel(0, 0, 10, 10);
    SetWindowText(h, "\xD6\xD0"); // GBK for U+4E2D
    platform::DisplayWindowState state;
    ASSERT_TRUE(platform::GetHeadlessBackend()->GetWindowState(h, &state));
    EXPECT_EQ(state.strTitleUtf8, "\xE4\xB8\xAD");
    char sz[8];
    // A size of 2 leaves one byte beside the terminating NUL, too little for this two-byte
    // character; a size of 3 holds it whole.
    EXPECT_EQ(GetWindowText(h, sz, 2), 0); // never half a character
    EXPECT_EQ(GetWindowText(h, sz, 3), 2);
    FlashWindow(h, TRUE);
    EXPECT_EQ(platform::GetHeadlessBackend()->GetFlashCount(h), 1);
    EXPECT_TRUE(SetForegroundWindow(h));
    EXPECT_EQ(GetForegroundWindow(), h);
    HIMC himc = ImmGetContext(h);
    ASSERT_TRUE(himc);
    // The window stands at 0,0, so client and screen coordinates are the same here and 7,9 can be
    // compared directly.
    COMPOSITIONFORM cf{CFS_POINT, POINT{7, 9}, {}};
    EXPECT_TRUE(ImmSetCompositionWindow(himc, &cf));
    ImmReleaseContext(h, himc);
    HWND hIme = nullptr;
    RECT rc;
    ASSERT_TRUE(platform::GetHeadlessBackend()->GetImeRect(&hIme, &rc));
    EXPECT_EQ(hIme, h);
    EXPECT_EQ(rc.left, 7);
    EXPECT_EQ(rc.top, 9);
    DestroyWindow(h);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(WindowDesktopTest, ClipboardCarriesGbkTextAsUtf8)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(EmptyClipboard());
    const char text[] = "ab\xD6\xD0\n";
    // sizeof counts the NUL, which marks the end of CF_TEXT data. Once SetClipboardData succeeds
    // the block belongs to the clipboard, so the test doesn't free it.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(text));
    std::memcpy(GlobalLock(h), text, sizeof(text));
    GlobalUnlock(h);
    EXPECT_TRUE(SetClipboardData(CF_TEXT, h));
    EXPECT_TRUE(CloseClipboard());
    std::string strDesktop;
    ASSERT_TRUE(platform::GetHeadlessBackend()->GetClipboardText(&strDesktop));
    EXPECT_EQ(strDesktop, "ab\xE4\xB8\xAD\n");
    // Another program's UTF-8 comes back as GBK; a character GBK lacks becomes "?".
    platform::GetHeadlessBackend()->SetClipboardText("x\xE4\xB8\xAD\xF0\x9F\x98\x80y");
    EXPECT_FALSE(GetClipboardData(CF_TEXT)); // not open
    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL hGot = GetClipboardData(CF_TEXT);
    ASSERT_TRUE(hGot);
    // The four UTF-8 bytes F0 9F 98 80 are one character and so give one question mark, not four.
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(hGot)), "x\xD6\xD0?y");
    GlobalUnlock(hGot);
    CloseClipboard();
    // A block without a NUL ends at its size.
    OpenClipboard(nullptr);
    HGLOBAL hRaw = GlobalAlloc(GMEM_MOVEABLE, 2);
    std::memcpy(GlobalLock(hRaw), "zz", 2);
    GlobalUnlock(hRaw);
    SetClipboardData(CF_TEXT, hRaw);
    CloseClipboard();
    platform::GetHeadlessBackend()->GetClipboardText(&strDesktop);
    EXPECT_EQ(strDesktop, "zz");
}

TEST_F(WindowDesktopTest, MessageBoxesGoToTheHandlerWhileTheCallerKeepsServing)
{
    // A static member of a local struct serves as a plain function inside the test. It answers
    // IDYES only if text, caption and the MB_YESNO bits all arrived unchanged, so IDYES below
    // proves all three.
    struct Local {
        static int Answer(HWND, const char* pszText, const char* pszCaption, UINT uType)
        {
            return std::strcmp(pszText, "q") == 0 && std::strcmp(pszCaption, "c") == 0 && (uType & MB_YESNO) ? IDYES
                                                                                                             : IDNO;
        }
    };
    platform::SetMessageBoxHandler(Local::Answer);
    HWND h = MakeTopLevel(0, 0, 10, 10);
    EXPECT_EQ(MessageBox(h, "q", "c", MB_YESNO | MB_ICONINFORMATION), IDYES);
    // A modal box disables its owner while it is open; the owner must be usable again afterwards.
    EXPECT_TRUE(IsWindowEnabled(h));
    platform::SetMessageBoxHandler(nullptr);
    // The headless display answers with the box's default.
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OK | MB_ICONSTOP), IDOK);
    DestroyWindow(h);
}

} // namespace
