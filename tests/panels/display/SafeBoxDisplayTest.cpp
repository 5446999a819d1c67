// The safe box of the vesk program on the X server of the test script, against the stand-in game server: the
// silver button's menu opens the safe box, a deposit is typed and confirmed in its dialogs, and a take passes the
// protection-password challenge, every step clicked and typed through the X server's test extension and checked
// on the screen, the silver checked where the server keeps it. VESK_SCREENSHOT_DIR names where the pictures go.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "peers/hall/StandInHall.h"
#include "platform/base/Time.h"
#include "tests/panels/display/ProgramOnDisplay.h"
#include "tests/panels/display/TableServer.h"

namespace {

const BYTE PACKET_KEY[16] = {0x1b, 0x7e, 0x42, 0x95, 0x0d, 0xc3, 0x68, 0xaf, 0x24, 0x51, 0xe6, 0x8a, 0x3f, 0x70, 0xb9, 0x06};
const BYTE HALL_KEY[16] = {0xa4, 0x19, 0x5c, 0xe2, 0x37, 0x8b, 0x60, 0xd5, 0x0e, 0x93, 0x4f, 0x21, 0xc8, 0x76, 0xbd, 0x3a};
constexpr int USER = 1001;

bool Greenish(uint32_t p) { return ((p >> 8) & 0xFF) > ((p >> 16) & 0xFF) && ((p >> 8) & 0xFF) > (p & 0xFF); }

// Pixels of the rectangle that differ between two pictures.
int Changed(const ScreenPixels& a, const ScreenPixels& b, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += a.At(x, y) != b.At(x, y);
    return n;
}

class SafeBoxDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_display = std::getenv("VESK_TEST_DISPLAY");
        if (!m_display || !*m_display) GTEST_SKIP() << "no X server named in VESK_TEST_DISPLAY";
        ASSERT_EQ(PrepareProgramOnDisplay(m_display, m_program, m_folder, PACKET_KEY, HALL_KEY), "");
        std::string error;
        ASSERT_TRUE(m_server.Start(PACKET_KEY, "", error)) << error;
    }
    void TearDown() override
    {
        m_hall.Stop();
        m_server.Stop();
    }
    // Waits until the screen differs from the picture in the rectangle by more than n pixels.
    bool WaitForChange(const ScreenPixels& from, int x0, int y0, int x1, int y1, int n, ScreenPixels* out,
                       int nTries = 150)
    {
        for (int i = 0; i < nTries; ++i) {
            if (!CaptureScreen(m_display, out)) return false;
            if (Changed(from, *out, x0, y0, x1, y1) > n) return true;
            Sleep(100);
        }
        return false;
    }
    bool WaitForBalance(int32_t nSilver, int32_t nBox)
    {
        int32_t s = -1, b = -1;
        for (int i = 0; i < 150; ++i) {
            if (m_server.Balance(USER, &s, &b) && s == nSilver && b == nBox) return true;
            Sleep(100);
        }
        ADD_FAILURE() << "silver " << s << ", safe box " << b;
        return false;
    }
    ScreenPixels Screen()
    {
        ScreenPixels s;
        EXPECT_TRUE(CaptureScreen(m_display, &s));
        return s;
    }
    // Clicks until the rectangle changes, for clicks that may be given again (a busy machine may take its time
    // with the first).
    bool ClickUntilChanged(int x, int y, int x0, int y0, int x1, int y1, int n, ScreenPixels* out)
    {
        const ScreenPixels before = Screen();
        for (int nTry = 0; nTry < 3; ++nTry) {
            if (nTry > 0 && CaptureScreen(m_display, out) && Changed(before, *out, x0, y0, x1, y1) > n) return true;
            if (!XTestClick(m_display, x, y)) return false;
            if (WaitForChange(before, x0, y0, x1, y1, n, out, 60)) return true;
        }
        SaveScreenPpm(*out, "safebox-failed.ppm");
        return false;
    }
    // The silver button, then the menu's last row: the safe box opens in the middle of the window.
    bool OpenSafeBox(int W, int H, ScreenPixels* shown)
    {
        ScreenPixels menu;
        if (!ClickUntilChanged(W - 146, H - 52, W - 160, H - 240, W - 54, H - 70, 2000, &menu)) {
            ADD_FAILURE() << "no quick-silver menu";
            return false;
        }
        SaveScreenPpm(menu, "safebox-menu.ppm");
        if (!ClickUntilChanged(W - 107, H - 80, W / 2 - 180, H / 2 - 130, W / 2 + 180, H / 2 + 130, 30000, shown)) {
            ADD_FAILURE() << "no safe box";
            return false;
        }
        // The box is read with a wait popup over the window; the picture is taken once it has gone.
        if (!WaitForShownWindows(m_display, 1, 10000)) {
            ADD_FAILURE() << "the wait popup stays";
            return false;
        }
        Sleep(300);
        *shown = Screen();
        return true;
    }

    const char* m_display = nullptr;
    TempFolder m_program, m_folder;
    TableServer m_server;
    StandInHall m_hall;
};

TEST_F(SafeBoxDisplayTest, ADepositAndAChallengedTakeThroughTheDialogs)
{
    HallOptions options;
    options.strKeyFile = m_folder.File("keys.ini");
    options.strClientProgram = VESK_CLIENT_PROGRAM;
    options.nServerPort = m_server.GetPort();
    options.nUserId = USER;
    options.dwRoomOptions = 0x1000000; // silver may move between the game and the safe box
    std::string error;
    ASSERT_TRUE(m_hall.Start(options, error)) << error;
    ScreenPixels screen;
    bool bShown = false;
    for (int i = 0; i < 300 && !bShown; ++i) {
        Sleep(100);
        ASSERT_TRUE(CaptureScreen(m_display, &screen));
        bShown = m_server.Count(200110) > 0 && Greenish(screen.At(screen.width / 4, screen.height / 2)) &&
                 !Greenish(screen.At(screen.width - 100, screen.height - 40));
    }
    ASSERT_TRUE(bShown) << "the program's window is not on the screen";
    Sleep(1500);
    const int W = screen.width, H = screen.height, cx = W / 2, cy = H / 2;
    ASSERT_TRUE(WaitForBalance(10000, 0));
    ASSERT_TRUE(m_server.SetProtectionPassword(USER, "4321"));

    // The safe box, empty.
    ScreenPixels empty;
    ASSERT_TRUE(OpenSafeBox(W, H, &empty));
    SaveScreenPpm(empty, "safebox-empty.ppm");

    // A deposit of 2500: the dialog, the amount typed, its confirmation.
    ScreenPixels deposit;
    ASSERT_TRUE(ClickUntilChanged(cx, cy + 96, cx - 130, cy - 110, cx + 130, cy + 110, 3000, &deposit))
        << "no deposit dialog";
    ASSERT_TRUE(XTestClick(m_display, cx - 54, cy + 3));
    ASSERT_TRUE(XTestType(m_display, "2500", false));
    Sleep(300);
    SaveScreenPpm(Screen(), "safebox-deposit.ppm");

    ScreenPixels typed = Screen();
    ASSERT_TRUE(XTestClick(m_display, cx - 52, cy + 79));
    ScreenPixels question;
    ASSERT_TRUE(WaitForChange(typed, cx - 150, cy - 70, cx + 150, cy + 70, 3000, &question)) << "no confirmation";
    SaveScreenPpm(question, "safebox-confirm.ppm");
    int32_t s = 0, b = 0;
    ASSERT_TRUE(m_server.Balance(USER, &s, &b));
    EXPECT_EQ(b, 0) << "nothing moves before the player confirms";
    ASSERT_TRUE(XTestClick(m_display, cx - 50, cy + 40));
    ASSERT_TRUE(WaitForBalance(7500, 2500));
    ASSERT_TRUE(WaitForShownWindows(m_display, 1, 10000)) << "the wait popup stays";
    ScreenPixels done;
    ASSERT_TRUE(WaitForChange(question, cx - 150, cy - 70, cx + 150, cy + 70, 1000, &done));
    SaveScreenPpm(done, "safebox-deposited.ppm");
    // Its OK closes the success box and the safe box.
    ASSERT_TRUE(XTestClick(m_display, cx, cy + 40));
    Sleep(800);
    ScreenPixels closed = Screen();
    EXPECT_LT(Changed(screen, closed, cx - 180, cy - 130, cx + 180, cy + 130), 500) << "a dialog stayed open";

    // The safe box again: it shows the stored silver, drawn anew.
    ScreenPixels stored;
    ASSERT_TRUE(OpenSafeBox(W, H, &stored));
    SaveScreenPpm(stored, "safebox-stored.ppm");
    EXPECT_GT(Changed(empty, stored, cx - 120, cy - 40, cx + 120, cy + 10), 100) << "the amount is drawn as before";

    // A take of 1000 behind the challenge.
    ScreenPixels take;
    ASSERT_TRUE(ClickUntilChanged(cx - 104, cy + 96, cx - 130, cy - 110, cx + 130, cy + 110, 3000, &take))
        << "no take dialog";
    ASSERT_TRUE(XTestClick(m_display, cx + 11, cy - 43));
    ASSERT_TRUE(XTestType(m_display, "1000", false));
    Sleep(300);
    typed = Screen();
    ASSERT_TRUE(XTestClick(m_display, cx - 52, cy + 79));
    int32_t nCode = 0;
    for (int i = 0; i < 100 && !m_server.ChallengeCode(USER, &nCode); ++i)
        Sleep(100);
    ASSERT_TRUE(m_server.ChallengeCode(USER, &nCode)) << "no query";
    ASSERT_TRUE(WaitForShownWindows(m_display, 1, 10000)) << "the wait popup stays";
    ScreenPixels challenge;
    ASSERT_TRUE(WaitForChange(typed, cx - 150, cy - 120, cx + 150, cy + 120, 3000, &challenge)) << "no challenge";
    ASSERT_TRUE(XTestClick(m_display, cx + 75, cy + 46));
    ASSERT_TRUE(XTestType(m_display, std::to_string(4321 + nCode), false));
    Sleep(300);
    const ScreenPixels answered = Screen();
    SaveScreenPpm(answered, "safebox-challenge.ppm");
    EXPECT_GT(Changed(challenge, answered, cx + 20, cy + 30, cx + 130, cy + 62), 50) << "the result is not shown";
    ASSERT_TRUE(XTestClick(m_display, cx - 60, cy + 91));
    ASSERT_TRUE(WaitForBalance(8500, 1500));
    ASSERT_TRUE(WaitForShownWindows(m_display, 1, 10000)) << "the wait popup stays";
    // The challenge gives way to the success box once the take is answered; its OK closes the safe box too.
    ScreenPixels taken;
    ASSERT_TRUE(WaitForChange(answered, cx - 150, cy - 120, cx + 150, cy + 120, 5000, &taken)) << "no answer shown";
    SaveScreenPpm(taken, "safebox-taken.ppm");
    ASSERT_TRUE(XTestClick(m_display, cx, cy + 40));
    Sleep(800);
    closed = Screen();
    EXPECT_LT(Changed(screen, closed, cx - 180, cy - 130, cx + 180, cy + 130), 500) << "a dialog stayed open";
    SaveScreenPpm(closed, "safebox-closed.ppm");
    EXPECT_EQ(m_server.Count(200041), 1u);
    EXPECT_EQ(m_server.Count(200042), 1u);
}

} // namespace
