// A whole game of the real programs on the X server that the test script starts (VESK_TEST_DISPLAY): the stand-in
// hall starts the stand-in server and the client as the local game does; the test presses start on the client's
// window through the X server, the client's clock acts for its chair and then switches auto-play on, and the deal
// and the middle of the game (and, in the whole game, the result box) are checked on the screen's pixels. The
// screens are kept as PNGs in the build tree (and in VESK_SCREENSHOT_DIR when set).

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <csignal>
#include <functional>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/base/Time.h"
#include "platform/window/GdiSurface.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace viewbench {
bool SavePng(const GdiSurface& screen, const std::string& path);
}

namespace {

int Red(uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xFF); }
int Green(uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }
int Blue(uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }
bool IsFelt(uint32_t rgb) { return Green(rgb) > Red(rgb) + 20 && Green(rgb) > Blue(rgb) + 10; }
bool IsCardWhite(uint32_t rgb) { return Red(rgb) > 0xE0 && Green(rgb) > 0xE0 && Blue(rgb) > 0xD8; }

// The client's window on the X server, read and clicked through Xlib.
class Screen {
public:
    explicit Screen(Display* d) : m_d(d) {}
    // The largest mapped top-level window: the client's frame.
    bool FindClient()
    {
        Window root = DefaultRootWindow(m_d), parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(m_d, root, &root, &parent, &children, &n)) return false;
        int best = 0;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(m_d, children[i], &a) || a.map_state != IsViewable) continue;
            if (a.width * a.height > best && a.width >= 640) {
                best = a.width * a.height;
                x = a.x, y = a.y, w = a.width, h = a.height;
            }
        }
        if (children) XFree(children);
        return best > 0;
    }
    bool Capture()
    {
        XImage* img = XGetImage(m_d, DefaultRootWindow(m_d), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                                AllPlanes, ZPixmap);
        if (!img) return false;
        shot.Resize(w, h);
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                shot.Row(row)[col] = static_cast<uint32_t>(XGetPixel(img, col, row)) & 0xFFFFFF;
        XDestroyImage(img);
        return true;
    }
    void Click(int cx, int cy)
    {
        XTestFakeMotionEvent(m_d, -1, x + cx, y + cy, 0);
        XSync(m_d, False);
        Sleep(200);
        XTestFakeButtonEvent(m_d, 1, True, 0);
        XSync(m_d, False);
        Sleep(150);
        XTestFakeButtonEvent(m_d, 1, False, 0);
        XSync(m_d, False);
    }
    uint32_t At(int cx, int cy) const { return shot.GetPixel(cx, cy); }
    // The felt's extent along the row from its left end: the table view's left and right edges (the first run of
    // 20 pixels that are no felt ends it).
    bool FeltRow(int row, int* pLeft, int* pRight) const
    {
        *pLeft = -1;
        int run = 0;
        for (int c = 0; c < w; ++c) {
            if (IsFelt(At(c, row))) {
                if (*pLeft < 0) *pLeft = c;
                *pRight = c;
                run = 0;
            } else if (*pLeft >= 0 && ++run >= 20) {
                break;
            }
        }
        return *pLeft >= 0;
    }
    int CountWhite(int left, int top, int right, int bottom) const
    {
        int n = 0;
        for (int r = top; r < bottom; r += 2)
            for (int c = left; c < right; c += 2) n += IsCardWhite(At(c, r));
        return n;
    }
    int CountNotFelt(int left, int top, int right, int bottom) const
    {
        int n = 0, all = 0;
        for (int r = top; r < bottom; r += 4)
            for (int c = left; c < right; c += 4) {
                n += !IsFelt(At(c, r));
                ++all;
            }
        return all ? 100 * n / all : 0;
    }
    void Save(const char* name) const
    {
        viewbench::SavePng(shot, std::string(VESK_ARTIFACT_DIR) + "/" + name);
        if (const char* dir = std::getenv("VESK_SCREENSHOT_DIR"))
            if (*dir) viewbench::SavePng(shot, std::string(dir) + "/" + name);
    }
    int x = 0, y = 0, w = 0, h = 0;
    GdiSurface shot;

private:
    Display* m_d;
};

// A window that goes between listing and asking is no error of the test's.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

bool WaitFor(const std::function<bool()>& done, DWORD dwMs)
{
    const DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < dwMs) {
        if (done()) return true;
        Sleep(100);
    }
    return false;
}

// Starts the chain, presses start and watches the game: the deal, cards on the table, and with bToTheResult the
// result box.
void PlayOnTheScreen(bool bToTheResult)
{
    const char* pszDisplay = std::getenv("VESK_TEST_DISPLAY");
    if (!pszDisplay || !*pszDisplay) GTEST_SKIP() << "no X server named in VESK_TEST_DISPLAY";
    Display* d = XOpenDisplay(pszDisplay);
    if (!d) GTEST_SKIP() << "the X server " << pszDisplay << " does not answer";
    XSetErrorHandler(IgnoreXError);
    int ev = 0, err = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &ev, &err, &major, &minor)) {
        XCloseDisplay(d);
        GTEST_SKIP() << "the X server has no XTEST";
    }
    TempFolder folder;
    ASSERT_TRUE(folder.Write("keys.ini", "[Keys]\nPacketCipherKey=00112233445566778899aabbccddeeff\n"
                                         "HallIpcKey=8899aabbccddeeff0011223344556677\n"));
    ASSERT_TRUE(folder.Write("lsan.supp", "leak:libfontconfig.so\nleak:libX11.so\nleak:libSDL2\n"));
    // The client reads its packs from the folder of its program, not from the tests' own program folder.
    std::vector<std::string> env = {"DISPLAY=" + std::string(pszDisplay), "SDL_VIDEODRIVER=x11",
                                    "VESK_PLATFORM_DIR=" + folder.File("platform"),
                                    "LSAN_OPTIONS=suppressions=" + folder.File("lsan.supp") + ":print_suppressions=0"};
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        if (s.rfind("DISPLAY=", 0) == 0 || s.rfind("SDL_VIDEODRIVER=", 0) == 0 || s.rfind("HOME=", 0) == 0 ||
            s.rfind("VESK_PLATFORM_DIR=", 0) == 0 || s.rfind("LSAN_OPTIONS=", 0) == 0 || s.rfind("VESK_DISPLAY=", 0) == 0 ||
            s.rfind("VESK_PROGRAM_DIR=", 0) == 0)
            continue;
        env.push_back(s);
    }
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    // The hall starts its server with "--port 0 --key-file FILE"; the computer players think briefly here.
    ASSERT_TRUE(folder.Write("server.sh", std::string("#!/bin/sh\nexec '") + VESK_SERVER_PROGRAM +
                                              "' --think-ms 150 \"$@\"\n"));
    chmod(folder.File("server.sh").c_str(), 0755);
    std::vector<std::string> args = {VESK_HALL_PROGRAM, "--server",   folder.File("server.sh"),  "--client",
                                     VESK_CLIENT_PROGRAM, "--key-file", folder.File("keys.ini"), "--scenario",
                                     "normal"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VESK_HALL_PROGRAM, nullptr, nullptr, argv.data(), envp.data()), 0);

    Screen s(d);
    int left = 0, right = 0;
    auto table = [&] {
        if (!s.FindClient() || !s.Capture()) return false;
        // The system area stands right of the table once the client's scene is up.
        return s.FeltRow(s.h * 3 / 10, &left, &right) && right - left > 400 && right < s.w - 150;
    };
    const bool bTable = WaitFor(table, 60000);
    s.Save("game-display-table.png");
    ASSERT_TRUE(bTable) << "the client's table shows: felt " << left << ".." << right << " of " << s.w << " at " << s.x
                        << "," << s.y;
    // The view: from its left edge (4) to the felt's right, from 25 to 4 above the window's bottom.
    const int L = 4, T = 25, B = s.h - 4, R = right + 1, W = R - L, H = B - T;
    // Start: between games the button stands at half the width and three quarters of the height, or beside the
    // own board; the computer players sit down first.
    // The start button shows once the client has entered the table; it is pressed until it goes.
    auto button = [&] { return s.Capture() && !IsFelt(s.At(W / 2, 3 * H / 4)); };
    ASSERT_TRUE(WaitFor(button, 60000)) << "the start button shows";
    bool bStarted = false;
    for (int i = 0; i < 10 && !bStarted; ++i) {
        s.Click(W / 2, 3 * H / 4);
        bStarted = WaitFor([&] { return s.Capture() && IsFelt(s.At(W / 2, 3 * H / 4)); }, 3000);
    }
    EXPECT_TRUE(bStarted) << "the start button goes when pressed";

    // The deal: cards fly to the own hand at the bottom.
    auto dealt = [&] { return s.Capture() && s.CountWhite(W / 2 - 100, B - 100, W / 2 + 100, B - 40) > 200; };
    s.Save("game-display-start.png");
    const bool bDealt = WaitFor(dealt, 60000);
    if (!bDealt) s.Save("game-display-no-deal.png");
    ASSERT_TRUE(bDealt) << "the own hand is dealt";
    Sleep(1500);
    ASSERT_TRUE(s.Capture());
    s.Save("game-display-deal.png");
    // Every seat has its cards: backs at the three other seats, faces in the own row.
    EXPECT_GT(s.CountWhite(W / 2 - 150, B - 110, W / 2 + 150, B - 30), 400);

    // Nobody plays the client's chair: its clock's time-outs act for it and, the second time, switch auto-play on.
    // The deal's last card lands about ten seconds after the first; then the cards laid lie on the table's middle,
    // still, in two looks a second apart.
    Sleep(12000);
    auto onTable = [&] {
        return s.Capture() && s.CountWhite(L + W / 2 - 160, T + H / 2 - 120, L + W / 2 + 160, T + H / 2 + 130) > 300;
    };
    auto middle = [&] {
        if (!onTable()) return false;
        Sleep(1000);
        return onTable();
    };
    EXPECT_TRUE(WaitFor(middle, 120000)) << "cards lie on the table";
    s.Save("game-display-mid.png");

    if (bToTheResult) {
        // The result box in the middle of the table.
        auto result = [&] {
            return s.Capture() &&
                   s.CountNotFelt(L + W / 2 - 180, T + H / 2 - 100, L + W / 2 + 180, T + H / 2 + 100) > 95;
        };
        // Every laid card takes the client about a second on the screen, the computer players a fraction of it:
        // a whole game runs some four minutes, longer on a loaded machine.
        const bool bResult = WaitFor(result, 480000);
        s.Save(bResult ? "game-display-result.png" : "game-display-no-result.png");
        EXPECT_TRUE(bResult) << "the result box shows";
    }

    kill(pid, SIGTERM);
    int status = 0;
    const DWORD dwStop = GetTickCount();
    while (waitpid(pid, &status, WNOHANG) == 0 && GetTickCount() - dwStop < 20000) Sleep(50);
    if (GetTickCount() - dwStop >= 20000) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    XCloseDisplay(d);
}

TEST(GameDisplayTest, TheRealProgramsDealAndPlayOnTheScreen) { PlayOnTheScreen(false); }

TEST(GameDisplayTest, AWholeGameOfTheRealProgramsEndsInTheResultBox) { PlayOnTheScreen(true); }

} // namespace
