// The scene root on a real display: the stand-in hall starts the vesk program in a tournament room of the
// stand-in server; the hall signs the player up, the server seats it and begins the match; the screen shows the
// frame's chrome; a click on the close button of the title bar brings the quit board of a running tournament; the
// server's notice comes up on the board over the table. Each step is checked on the screen's pixels.
// VESK_SCREENSHOT_DIR names where the pictures go.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/protocol/MessageIds.h"
#include "peers/hall/StandInHall.h"
#include "peers/server/ServerTransport.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Time.h"
#include "support/StandInGame.h"
#include "tests/app/display/ScreenCapture.h"
#include "tests/support/KeyFileText.h"
#include "tests/support/TempFolder.h"

namespace {

const BYTE PACKET_KEY[16] = {0x61, 0x1f, 0xa2, 0x0c, 0x93, 0x44, 0x58, 0xbd, 0x7e, 0x25, 0xf2, 0x39, 0xac, 0x80, 0x3d, 0x16};
const BYTE HALL_KEY[16] = {0xd7, 0x4a, 0x68, 0x11, 0x8e, 0x74, 0xe3, 0x3b, 0x97, 0x5d, 0x20, 0xf9, 0x45, 0xba, 0x7c, 0xc2};

bool Greenish(uint32_t p)
{
    return ((p >> 8) & 0xFF) > ((p >> 16) & 0xFF) && ((p >> 8) & 0xFF) > (p & 0xFF);
}

// How many pixels of the rectangle show a board's dark blue (the table is green, the chrome brown, the system area
// cream).
int CountBoard(const ScreenPixels& s, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = s.At(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            n += b > g + 16 && b > r + 16;
        }
    }
    return n;
}

template <typename F> bool CaptureUntil(const char* display, ScreenPixels* screen, F done)
{
    for (int i = 0; i < 150; ++i) {
        if (!CaptureScreen(display, screen)) return false;
        if (done(*screen)) return true;
        Sleep(100);
    }
    return false;
}

bool RequestSeen(ServerTransport& server, DWORD dwId)
{
    for (const ServerRequest& r : server.GetRequests())
        if (r.dwMessageId == dwId) return true;
    return false;
}

template <typename F> bool WaitUntil(F done, int nMs)
{
    for (int i = 0; i < nMs / 10; ++i) {
        if (done()) return true;
        Sleep(10);
    }
    return done();
}

// A tournament of four at one table; the match begins a few seconds after the sign-up.
const char ROOMS[] = "[Rooms]\nCount=1\n[Room1]\nId=1\nTables=1\nStartSilver=1000\nMatch=1\nMatchPlayers=4\n"
                     "MatchStartSeconds=3\nMatchFee=100\nMatchPrize=1000\n";

TEST(SceneDisplayTest, TheChromeTheQuitBoardOfARunningTournamentAndAServerNoticeOnTheScreen)
{
    const char* display = std::getenv("VESK_TEST_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X server named in VESK_TEST_DISPLAY";
    platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
    setenv("DISPLAY", display, 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("VESK_DISPLAY");
    // The client reads the packs of the program folder the build filled, from a folder of its own whose settings
    // the hall may write.
    TempFolder program;
    ASSERT_TRUE(LinkProgramFolder(VESK_CLIENT_PROGRAM, program.Path()));
    setenv("VESK_PROGRAM_DIR", program.Path().c_str(), 1);

    TempFolder folder;
    ASSERT_TRUE(folder.Write("lsan.supp", "leak:libfontconfig.so\n"));
    setenv("LSAN_OPTIONS", ("suppressions=" + folder.File("lsan.supp") + ":print_suppressions=0").c_str(), 1);
    ASSERT_TRUE(folder.Write("keys.ini", KeyFileText(PACKET_KEY, HALL_KEY)));
    ASSERT_TRUE(folder.Write("rooms.ini", ROOMS));
    ServerTransport server;
    ServerOptions serverOptions;
    std::memcpy(serverOptions.key, PACKET_KEY, 16);
    serverOptions.nRequestLogLimit = 1000;
    std::string error;
    StandInGame game;
    ASSERT_TRUE(game.Start(server, folder.File("rooms.ini"), error)) << error;
    ASSERT_TRUE(server.Start(serverOptions, error)) << error;

    HallOptions options;
    options.strRoomsFile = folder.File("rooms.ini");
    options.strKeyFile = folder.File("keys.ini");
    options.strClientProgram = VESK_CLIENT_PROGRAM;
    options.nServerPort = server.GetPort();
    options.eScenario = HallScenario::Tournament;
    StandInHall hall;
    ASSERT_TRUE(hall.Start(options, error)) << error;
    ASSERT_TRUE(hall.WaitForEvent([](const HallEvent& e) { return e.eKind == HallEvent::MatchWindowReady; }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return RequestSeen(server, REQ_ENTER_GAME); }, 30000));

    // The frame: a title bar over the table's ground, with its buttons at the right end.
    ScreenPixels screen;
    ASSERT_TRUE(CaptureUntil(display, &screen, [&](const ScreenPixels& s) {
        return Greenish(s.At(s.width / 4, s.height * 3 / 4)) && !Greenish(s.At(s.width / 2, 12));
    })) << "no chrome";
    SaveScreenPpm(screen, "scene-chrome.ppm");
    const int W = screen.width, H = screen.height;
    EXPECT_NE(screen.At(W - 16, 13), screen.At(W / 2, 13)) << "no close button";

    // Signed up by the hall; the match begins, its animation ends and the round seats the player: a close is
    // answered with the quit board.
    ASSERT_TRUE(game.SignUp(1, options.nUserId, error)) << error;
    ASSERT_TRUE(WaitUntil([&] { return game.GetMatchState(1) == 500; }, 15000)) << "the match began";
    ASSERT_TRUE(WaitUntil([&] { return RequestSeen(server, REQ_PLATFORM_201221); }, 15000)) << "the client is ready";
    Sleep(2500); // the round's banner is gone
    ASSERT_TRUE(ClickScreen(display, W - 16, 13));
    ScreenPixels board;
    // Both boards stand over the table, left of the system area: the quit board in its middle, the notice board a
    // third down, above it.
    const int xTable = W * 3 / 4, yQuit = H / 2, yNotice = H / 3 - 70;
    ASSERT_TRUE(CaptureUntil(display, &board, [&](const ScreenPixels& s) {
        return CountBoard(s, 0, yQuit - 40, xTable, yQuit + 40) > 250 * 80;
    })) << "no quit board";
    SaveScreenPpm(board, "scene-quit-board.ppm");
    EXPECT_TRUE(hall.IsClientRunning());
    for (const ServerRequest& r : server.GetRequests())
        EXPECT_NE(r.dwMessageId, REQ_QUIT_CHECK) << "a running tournament was left";

    // The server's notice: the board over the upper third of the table, above the quit board.
    EXPECT_LT(CountBoard(board, 0, yNotice - 15, xTable, yNotice + 15), 250 * 30 / 10) << "no board before the notice";
    const char text[] = "\xb1\xbe\xb3\xa1\xb1\xc8\xc8\xfc\xb5\xda\xd2\xbb\xc2\xd6"; // 本场比赛第一轮
    ASSERT_EQ(game.SendNotice(text, true), 1);
    ScreenPixels boxed;
    ASSERT_TRUE(CaptureUntil(display, &boxed, [&](const ScreenPixels& s) {
        return CountBoard(s, 0, yNotice - 15, xTable, yNotice + 15) > 250 * 30;
    })) << "no notice board";
    SaveScreenPpm(boxed, "scene-notice.ppm");

    hall.CloseWindow();
    EXPECT_TRUE(hall.WaitForClientExit(5000));
    hall.Stop();
    server.Stop();
    game.Stop();
}

} // namespace
