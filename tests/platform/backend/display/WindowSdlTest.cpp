// The SDL display on a real X server (Xvfb). It uses the server named by
// VESK_TEST_DISPLAY, else starts a private Xvfb, else skips.

#include "tests/platform/window/WindowTestSupport.h"

#include "platform/backend/SdlBackend.h"
#include "platform/base/Time.h"
#include "platform/window/Gdi.h"
#include "platform/window/Input.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace windowtest;

namespace {

// Away from where other display tests sharing the server put their windows.
constexpr int WINDOW_X = 900;
constexpr int WINDOW_Y = 700;

class PrivateXServer {
public:
    ~PrivateXServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // Answers the display name, or empty when none can be had. bOwn: a server of its own even where the test
    // script names one, with no client yet, which ends when its last client leaves (where another would reset).
    std::string Open(bool bOwn = false)
    {
        if (const char* p = std::getenv("VESK_TEST_DISPLAY"); p && *p && !bOwn) return p;
        if (access("/usr/bin/Xvfb", X_OK) != 0) return std::string();
        for (int n = 140; n < 180; ++n) {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (access(lock.c_str(), F_OK) == 0) continue;
            const std::string name = ":" + std::to_string(n);
            m_pid = fork();
            if (m_pid == 0) {
                execl("/usr/bin/Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                      bOwn ? "-terminate" : static_cast<char*>(nullptr), static_cast<char*>(nullptr));
                _exit(127);
            }
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            for (int i = 0; i < 100; ++i) {
                struct stat st;
                if (stat(socket.c_str(), &st) == 0) return name;
                if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) break;
                usleep(50000);
            }
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        return std::string();
    }

private:
    pid_t m_pid = -1;
};

LRESULT PatternProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hWnd, &ps);
        RECT rc;
        GetClientRect(hWnd, &rc);
        RECT left{0, 0, rc.right / 2, rc.bottom};
        RECT right{rc.right / 2, 0, rc.right, rc.bottom};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(hdc, &left, red);
        FillRect(hdc, &right, blue);
        DeleteObject(red);
        DeleteObject(blue);
        EndPaint(hWnd, &ps);
        return 0;
    }
    return RecordingProc(hWnd, uMsg, wParam, lParam);
}

template <class F> bool PumpUntil(F done)
{
    for (int i = 0; i < 500; ++i) {
        PumpAll();
        if (done()) return true;
        Sleep(10);
    }
    return false;
}

// Hands the window system the SDL display on the test's X server; answers why not when it cannot.
std::string UseSdlDisplay(PrivateXServer& server, platform::DisplayBackend** ppBackend, bool bOwnServer = false)
{
    const std::string display = server.Open(bOwnServer);
    if (display.empty()) return "no X server for the display test";
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    auto pSdl = platform::CreateSdlBackend();
    if (!pSdl) return "SDL cannot open " + display;
    *ppBackend = pSdl.get();
    if (!platform::UseDisplayBackend(std::move(pSdl))) return "other windows are still open";
    return std::string();
}

// A 64x48 window, red on the left and blue on the right.
HWND CreatePatternWindow()
{
    WNDCLASS wc{};
    wc.lpfnWndProc = PatternProc;
    wc.lpszClassName = "VeskTestSdlPattern";
    RegisterClass(&wc);
    return CreateWindowEx(0, "VeskTestSdlPattern", "\xB2\xE2\xCA\xD4", WS_POPUP | WS_VISIBLE, WINDOW_X, WINDOW_Y, 64,
                          48, nullptr, nullptr, nullptr, nullptr);
}

TEST(WindowSdl, PaintsToTheScreenAndTurnsDesktopInputIntoMessages)
{
    PrivateXServer server;
    platform::DisplayBackend* pBackend = nullptr;
    if (const std::string why = UseSdlDisplay(server, &pBackend); !why.empty()) GTEST_SKIP() << why;

    HWND h = CreatePatternWindow();
    ASSERT_TRUE(h);
    RECT rcScreen = pBackend->GetScreenRect();
    EXPECT_EQ(rcScreen.right - rcScreen.left, 1280);

    GdiSurface screen;
    const bool bShown = PumpUntil([&] {
        return pBackend->CaptureScreen(&screen) && screen.GetPixel(WINDOW_X + 10, WINDOW_Y + 20) == 0xFF0000u &&
               screen.GetPixel(WINDOW_X + 50, WINDOW_Y + 20) == 0x0000FFu;
    });
    EXPECT_TRUE(bShown) << std::hex << screen.GetPixel(WINDOW_X + 10, WINDOW_Y + 20) << " "
                        << screen.GetPixel(WINDOW_X + 50, WINDOW_Y + 20);
    // The screenshot path sees the same through GetDC(NULL).
    HDC hScreen = GetDC(nullptr);
    EXPECT_EQ(GetPixel(hScreen, WINDOW_X + 10, WINDOW_Y + 20), RGB(255, 0, 0));
    ReleaseDC(nullptr, hScreen);

    // A small change is converted and uploaded alone, not with the rest of the window.
    const size_t uploaded = platform::SdlUploadedPixels(pBackend);
    HDC hdc = GetDC(h);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    const RECT dot{2, 2, 6, 6};
    FillRect(hdc, &dot, green);
    DeleteObject(green);
    ReleaseDC(h, hdc);
    EXPECT_TRUE(PumpUntil([&] {
        return pBackend->CaptureScreen(&screen) && screen.GetPixel(WINDOW_X + 3, WINDOW_Y + 3) == 0x00FF00u;
    }));
    EXPECT_EQ(platform::SdlUploadedPixels(pBackend) - uploaded, 16u);
    EXPECT_EQ(screen.GetPixel(WINDOW_X + 10, WINDOW_Y + 20), 0xFF0000u);

    Recorder::Get().Take();
    ASSERT_TRUE(platform::SdlPushTestClick(pBackend, h, 10, 20));
    std::vector<Seen> seen;
    EXPECT_TRUE(PumpUntil([&] {
        auto more = Recorder::Get().Take();
        seen.insert(seen.end(), more.begin(), more.end());
        return Recorder::Count(seen, WM_LBUTTONUP) > 0;
    }));
    std::vector<UINT> mouse;
    for (const Seen& s : seen) {
        if (s.uMsg == WM_LBUTTONDOWN) {
            EXPECT_EQ(GET_X_LPARAM(s.lParam), 10);
            EXPECT_EQ(GET_Y_LPARAM(s.lParam), 20);
        }
        if (s.uMsg == WM_SETCURSOR || s.uMsg == WM_MOUSEMOVE || s.uMsg == WM_LBUTTONDOWN || s.uMsg == WM_LBUTTONUP) {
            mouse.push_back(s.uMsg);
        }
    }
    ASSERT_FALSE(mouse.empty());
    EXPECT_EQ(mouse.front(), WM_SETCURSOR);
    EXPECT_EQ(Recorder::Count(seen, WM_LBUTTONDOWN), 1);

    SetFocus(h);
    Recorder::Get().Take();
    ASSERT_TRUE(platform::SdlPushTestText(pBackend, h, "\xE4\xB8\xAD"));
    std::vector<WPARAM> chars;
    EXPECT_TRUE(PumpUntil([&] {
        for (const Seen& s : Recorder::Get().Take()) {
            if (s.uMsg == WM_CHAR) chars.push_back(s.wParam);
        }
        return chars.size() >= 2;
    }));
    EXPECT_EQ(chars, (std::vector<WPARAM>{0xD6, 0xD0}));

    DestroyWindow(h);
    PumpAll();
    platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
}

// A bare X server resets itself when its last client leaves, dropping whatever connects meanwhile: the display
// reads the screen's size over a connection of its own before SDL has one, and a start that closed it too early
// left SDL without a display (or its windows gone with the reset), the program painting into a window nobody
// sees. Each round starts a server of its own that no other client has touched and that ends, rather than resets,
// when it is left without one: a start that leaves it so for a moment finds no server at all.
TEST(WindowSdl, OnAServerOfItsOwnEveryStartShowsItsFirstFrame)
{
    if (!std::getenv("VESK_TEST_DISPLAY")) GTEST_SKIP() << "no X server named in VESK_TEST_DISPLAY";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        PrivateXServer server;
        platform::DisplayBackend* pBackend = nullptr;
        const std::string why = UseSdlDisplay(server, &pBackend, true);
        ASSERT_TRUE(why.empty()) << why;
        HWND h = CreatePatternWindow();
        ASSERT_TRUE(h);
        GdiSurface screen;
        EXPECT_TRUE(PumpUntil([&] {
            return pBackend->CaptureScreen(&screen) && screen.GetPixel(WINDOW_X + 10, WINDOW_Y + 20) == 0xFF0000u &&
                   screen.GetPixel(WINDOW_X + 50, WINDOW_Y + 20) == 0x0000FFu;
        }));
        DestroyWindow(h);
        PumpAll();
        platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
        if (HasFailure()) break;
    }
}

// The test's X server runs no window manager, so nothing can minimise a window there: asked to, the window stays
// restored on the screen and takes the next click, instead of standing there taken for minimised.
TEST(WindowSdl, WithoutAWindowManagerMinimiseLeavesTheWindowRestoredAndListening)
{
    PrivateXServer server;
    platform::DisplayBackend* pBackend = nullptr;
    if (const std::string why = UseSdlDisplay(server, &pBackend); !why.empty()) GTEST_SKIP() << why;
    HWND h = CreatePatternWindow();
    ASSERT_TRUE(h);
    GdiSurface screen;
    ASSERT_TRUE(PumpUntil([&] {
        return pBackend->CaptureScreen(&screen) && screen.GetPixel(WINDOW_X + 10, WINDOW_Y + 20) == 0xFF0000u;
    }));

    ShowWindow(h, SW_MINIMIZE);
    EXPECT_TRUE(PumpUntil([&] { return !IsIconic(h); })) << "the window is still taken for minimised";
    Recorder::Get().Take();
    ASSERT_TRUE(platform::SdlPushTestClick(pBackend, h, 10, 20));
    int nDown = 0;
    EXPECT_TRUE(PumpUntil([&] {
        nDown += Recorder::Count(Recorder::Get().Take(), WM_LBUTTONDOWN);
        return nDown > 0;
    })) << "the click reaches the window";

    DestroyWindow(h);
    PumpAll();
    platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
}

} // namespace
