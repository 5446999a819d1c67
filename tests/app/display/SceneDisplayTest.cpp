// The scene root on a real display: the stand-in hall starts the vesk program in a tournament room; the server
// seats the player and begins the match; the screen shows the frame's chrome; a click on the close button of the
// title bar brings the quit board of a running tournament; the server's notice comes up in a box above it. Each
// step is checked on the screen's pixels. VESK_SCREENSHOT_DIR names where the pictures go.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/RequestIds.h"
#include "peers/hall/StandInHall.h"
#include "peers/server/ServerTransport.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Time.h"
#include "tests/app/display/ScreenCapture.h"
#include "tests/support/KeyFileText.h"
#include "tests/support/TempFolder.h"

namespace {

const BYTE PACKET_KEY[16] = {0x61, 0x1f, 0xa2, 0x0c, 0x93, 0x44, 0x58, 0xbd, 0x7e, 0x25, 0xf2, 0x39, 0xac, 0x80, 0x3d, 0x16};
const BYTE HALL_KEY[16] = {0xd7, 0x4a, 0x68, 0x11, 0x8e, 0x74, 0xe3, 0x3b, 0x97, 0x5d, 0x20, 0xf9, 0x45, 0xba, 0x7c, 0xc2};

bool Near(uint32_t a, uint32_t b, int d = 3)
{
    for (int s : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > d) return false;
    return true;
}

// How many pixels of the rectangle are near the colour.
int Count(const ScreenPixels& s, int x0, int y0, int x1, int y1, uint32_t colour)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += Near(s.At(x, y), colour);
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

void Put(std::vector<BYTE>& b, size_t nOffset, int32_t v) { std::memcpy(b.data() + nOffset, &v, 4); }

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
    ServerTransport server;
    ServerOptions serverOptions;
    std::memcpy(serverOptions.key, PACKET_KEY, 16);
    serverOptions.nRequestLogLimit = 1000;
    std::string error;
    ASSERT_TRUE(server.Start(serverOptions, error)) << error;
    // Seated in the match, an hour before its start.
    server.SetHandler(REQ_ENTER_GAME, [](const ServerRequest&) {
        ServerReply reply;
        reply.dwResultCode = RPL_MATCH_SEAT;
        reply.body.assign(328, 0);
        Put(reply.body, 0, 1001);
        std::memcpy(reply.body.data() + 20, "\xce\xd2", 2);
        Put(reply.body, 260 + 8 * 4, 3600);
        Put(reply.body, 260 + 9 * 4, 120);
        return reply;
    });

    HallOptions options;
    options.strKeyFile = folder.File("keys.ini");
    options.strClientProgram = VESK_CLIENT_PROGRAM;
    options.nServerPort = server.GetPort();
    options.eScenario = HallScenario::Tournament;
    StandInHall hall;
    ASSERT_TRUE(hall.Start(options, error)) << error;
    ASSERT_TRUE(hall.WaitForEvent([](const HallEvent& e) { return e.eKind == HallEvent::MatchWindowReady; }, 30000));
    bool bEntered = false;
    for (int i = 0; i < 3000 && !bEntered; ++i) {
        for (const ServerRequest& r : server.GetRequests())
            bEntered = bEntered || r.dwMessageId == REQ_ENTER_GAME;
        Sleep(10);
    }
    ASSERT_TRUE(bEntered);

    // The frame: a title bar over the table's ground, with its buttons at the right end.
    ScreenPixels screen;
    auto greenish = [](uint32_t p) { return ((p >> 8) & 0xFF) > ((p >> 16) & 0xFF) && ((p >> 8) & 0xFF) > (p & 0xFF); };
    ASSERT_TRUE(CaptureUntil(display, &screen, [&](const ScreenPixels& s) {
        return greenish(s.At(s.width / 4, s.height * 3 / 4)) && !greenish(s.At(s.width / 2, 12));
    })) << "no chrome";
    SaveScreenPpm(screen, "scene-chrome.ppm");
    const int W = screen.width, H = screen.height;
    const uint32_t ground = screen.At(W / 2, H / 2);
    EXPECT_NE(screen.At(W - 16, 13), screen.At(W / 2, 13)) << "no close button";

    // The match begins: a close is answered with the quit board.
    std::vector<BYTE> begin(16, 0);
    server.Broadcast(211199, begin.data(), static_cast<DWORD>(begin.size()));
    // The countdown gives way to the match's start banner above the table's middle once the client has it.
    ScreenPixels begun;
    ASSERT_TRUE(CaptureUntil(display, &begun, [&](const ScreenPixels& s) {
        int nChanged = 0;
        for (int y = H * 30 / 100; y < H * 40 / 100; ++y)
            for (int x = W * 28 / 100; x < W * 50 / 100; ++x)
                nChanged += s.At(x, y) != screen.At(x, y);
        return nChanged > 2000;
    })) << "the match did not begin";
    ASSERT_TRUE(ClickScreen(display, W - 16, 13));
    ScreenPixels board;
    ASSERT_TRUE(CaptureUntil(display, &board, [&](const ScreenPixels& s) {
        return Count(s, W / 2 - 150, H / 2 - 90, W / 2 + 150, H / 2 + 90, ground) < 300 * 180 / 4;
    })) << "no quit board";
    SaveScreenPpm(board, "scene-quit-board.ppm");
    EXPECT_TRUE(hall.IsClientRunning());
    for (const ServerRequest& r : server.GetRequests())
        EXPECT_NE(r.dwMessageId, REQ_QUIT_CHECK) << "a running tournament was left";

    // The server's notice: a box with its light ground above the board.
    std::vector<BYTE> notice(8, 0);
    const char text[] = "\xb1\xbe\xb3\xa1\xb1\xc8\xc8\xfc\xd2\xd1\xbd\xe1\xca\xf8\xa1\xa3"; // 本场比赛已结束。
    notice.insert(notice.end(), text, text + sizeof(text));
    server.Broadcast(211138, notice.data(), static_cast<DWORD>(notice.size()));
    const uint32_t boxGround = 0xFAF4E6;
    ScreenPixels boxed;
    ASSERT_TRUE(CaptureUntil(display, &boxed, [&](const ScreenPixels& s) {
        return Count(s, W / 2 - 100, H / 2 - 40, W / 2 + 100, H / 2 + 40, boxGround) > 200 * 80 / 3;
    })) << "no notice box";
    SaveScreenPpm(boxed, "scene-notice.ppm");

    hall.CloseWindow();
    EXPECT_TRUE(hall.WaitForClientExit(5000));
    hall.Stop();
    server.Stop();
}

} // namespace
