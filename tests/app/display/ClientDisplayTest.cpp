// The whole start on a real display: the stand-in hall starts the vesk program on the X server the test script
// runs (VESK_TEST_DISPLAY); the client connects to the stand-in server, passes the version check, takes the
// start-up data, logs in and shows its frame window, read back from the screen; closing the hall ends it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/protocol/MessageIds.h"
#include "peers/hall/StandInHall.h"
#include "peers/server/ServerTransport.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Time.h"
#include "tests/app/display/ScreenCapture.h"
#include "tests/support/KeyFileText.h"
#include "tests/support/TempFolder.h"

namespace {

const BYTE PACKET_KEY[16] = {0x52, 0x0e, 0x91, 0x7c, 0x33, 0xa4, 0x08, 0xdb, 0x6f, 0x15, 0xe2, 0x49, 0xbc, 0x70, 0x2d, 0x86};
const BYTE HALL_KEY[16] = {0xc7, 0x3a, 0x58, 0x01, 0x9e, 0x64, 0xf3, 0x2b, 0x87, 0x4d, 0x10, 0xe9, 0x35, 0xaa, 0x6c, 0xd2};

TEST(ClientDisplayTest, TheHallStartsTheClientWhichLogsInShowsItsFrameAndEndsWithTheHall)
{
    const char* display = std::getenv("VESK_TEST_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X server named in VESK_TEST_DISPLAY";
    // This process holds the hall's window only; the client gets the display.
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
    // What the system's font library keeps for the life of a process is not the client's leak.
    ASSERT_TRUE(folder.Write("lsan.supp", "leak:libfontconfig.so\n"));
    setenv("LSAN_OPTIONS", ("suppressions=" + folder.File("lsan.supp") + ":print_suppressions=0").c_str(), 1);
    ASSERT_TRUE(folder.Write("keys.ini",
                             KeyFileText(PACKET_KEY, HALL_KEY)));
    ServerTransport server;
    ServerOptions serverOptions;
    std::memcpy(serverOptions.key, PACKET_KEY, 16);
    serverOptions.nRequestLogLimit = 256; // the test reads the client's requests
    std::string error;
    ASSERT_TRUE(server.Start(serverOptions, error)) << error;
    server.SetHandler(REQ_LOGIN_GAME, [](const ServerRequest&) {
        ServerReply reply;
        reply.dwResultCode = RPL_LOGIN_210200;
        reply.body.assign(88, 0);
        return reply;
    });

    // The version check takes a while: the wait popup shows meanwhile.
    server.SetHandler(REQ_CHECK_VERSION, [](const ServerRequest&) {
        ServerReply reply;
        reply.body.assign(28, 0);
        reply.body[0] = 5;
        reply.dwDelayMs = 2000;
        return reply;
    });

    HallOptions options;
    options.strKeyFile = folder.File("keys.ini");
    options.strClientProgram = VESK_CLIENT_PROGRAM;
    options.nServerPort = server.GetPort();
    StandInHall hall;
    ASSERT_TRUE(hall.Start(options, error)) << error;

    ASSERT_TRUE(server.WaitForRequests(1, 30000));
    Sleep(1000);
    ScreenPixels waiting;
    ASSERT_TRUE(CaptureScreen(display, &waiting));
    SaveScreenPpm(waiting, "client-wait.ppm");
    // The popup stands in the middle of the screen; the corner still shows the empty screen.
    EXPECT_NE(waiting.At(waiting.width / 2, waiting.height / 2), waiting.At(2, 2)) << "no wait popup";

    // The version check comes first, then the frame tells the hall its handle, then the login.
    ASSERT_TRUE(hall.WaitForEvent([](const HallEvent& e) { return e.eKind == HallEvent::WindowReady; }, 30000));
    std::vector<DWORD> order;
    for (int i = 0; i < 3000; ++i) {
        order.clear();
        for (const ServerRequest& r : server.GetRequests())
            order.push_back(r.dwMessageId);
        if (order.size() >= 2) break;
        Sleep(10);
    }
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], REQ_CHECK_VERSION);
    EXPECT_EQ(order[1], REQ_LOGIN_GAME);
    EXPECT_TRUE(hall.IsClientRunning());

    // The frame fills the screen's work area with the table's ground and the title bar.
    ScreenPixels screen;
    std::map<uint32_t, int> colours;
    auto greenish = [](uint32_t p) { return ((p >> 8) & 0xFF) > ((p >> 16) & 0xFF) && ((p >> 8) & 0xFF) > (p & 0xFF); };
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(CaptureScreen(display, &screen));
        colours.clear();
        for (uint32_t p : screen.rgb)
            ++colours[p];
        if (colours.size() > 3 && greenish(screen.At(screen.width / 2, screen.height / 2))) break;
        Sleep(100);
    }
    SaveScreenPpm(screen, "client-frame.ppm");
    EXPECT_GT(colours.size(), 3u) << "the screen is blank";
    EXPECT_TRUE(greenish(screen.At(screen.width / 2, screen.height / 2))) << "no table ground on the screen";
    EXPECT_NE(screen.At(screen.width / 2, 12), screen.At(screen.width / 2, screen.height / 2)) << "no title bar";

    // The hall ends: within about a second the client follows, by itself.
    const DWORD dwClosed = GetTickCount();
    hall.CloseWindow();
    DWORD dwExit = 0;
    EXPECT_TRUE(hall.WaitForClientExit(3000, &dwExit));
    const DWORD dwTook = GetTickCount() - dwClosed;
    std::printf("the client ended %u ms after the hall\n", dwTook);
    EXPECT_LE(dwTook, 2000u);
    EXPECT_EQ(dwExit, 0u);
    hall.Stop();
    server.Stop();
}

} // namespace
