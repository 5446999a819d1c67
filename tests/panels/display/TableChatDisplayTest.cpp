// Two clients at one table of the stand-in game server: the vesk program on the X server of the test script,
// started by a stand-in hall, and a second client in this process, started the same way on the headless display.
// A chat line typed into the program's input bar through the X server reaches the second client's chat box, which
// is checked through its items and its pixels; the program's whole window is read back from the screen.
// VESK_SCREENSHOT_DIR names where the pictures go.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "panels/CChatBoxCtrl.h"
#include "panels/CSubSystem.h"
#include "platform/window/Gdi.h"
#include "platform/window/GdiSurface.h"
#include "tests/app/ClientSession.h"
#include "tests/panels/display/ProgramOnDisplay.h"
#include "tests/panels/display/TableServer.h"

namespace {

using clientsession::PumpFor;
using clientsession::PumpUntil;

std::string ChatText(CRichTextBox* box)
{
    std::string text;
    for (RichTextItem* it = box ? box->FirstItem() : nullptr; it; it = it->next)
        if (!it->IsObject()) text += it->text;
    return text;
}

bool Greenish(uint32_t p) { return ((p >> 8) & 0xFF) > ((p >> 16) & 0xFF) && ((p >> 8) & 0xFF) > (p & 0xFF); }

// Pixels of the rectangle that differ between two pictures of one size.
int Changed(const GdiSurface& a, const GdiSurface& b, const RECT& rc)
{
    int n = 0;
    for (int y = rc.top; y < rc.bottom && y < a.GetHeight(); ++y)
        for (int x = rc.left; x < rc.right && x < a.GetWidth(); ++x)
            n += a.GetPixel(x, y) != b.GetPixel(x, y);
    return n;
}

class TableChatDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_display = std::getenv("VESK_TEST_DISPLAY");
        if (!m_display || !*m_display) GTEST_SKIP() << "no X server named in VESK_TEST_DISPLAY";
        // The program gets the X server; the second client here keeps the headless display, without sound.
        ASSERT_EQ(PrepareProgramOnDisplay(m_display, m_program, m_folder, clientsession::PACKET_KEY,
                                          clientsession::HALL_KEY),
                  "");
        SetLumadexModuleFactory(clientsession::SilentModules);

        std::string error;
        ASSERT_TRUE(m_server.Start(clientsession::PACKET_KEY, "", error)) << error;
    }
    void TearDown() override
    {
        if (m_pApp) {
            if (CGameFrameWnd* pFrame = m_pApp->GetFrame()) pFrame->DestroyWindow();
            m_pApp->ExitInstance();
            m_pApp.reset();
        }
        m_hallA.Stop();
        m_hallB.Stop();
        m_server.Stop();
        clientsession::Pump();
    }
    HallOptions Options(int nUserId, int nChair)
    {
        HallOptions o;
        o.strKeyFile = m_folder.File("keys.ini");
        o.nServerPort = m_server.GetPort();
        o.nUserId = nUserId;
        o.nTableNo = 1;
        o.nChairNo = nChair;
        return o;
    }
    size_t Count(DWORD dwId) { return m_server.Count(dwId); }

    const char* m_display = nullptr;
    TempFolder m_program, m_folder;
    TableServer m_server;
    StandInHall m_hallA, m_hallB;
    std::unique_ptr<CVeskApp> m_pApp;
};

TEST_F(TableChatDisplayTest, ALineTypedThroughTheXServerReachesTheSecondClientAtTheTable)
{
    // The program first, at chair 0, on the X server.
    HallOptions a = Options(1001, 0);
    a.strClientProgram = VESK_CLIENT_PROGRAM;
    std::string error;
    ASSERT_TRUE(m_hallA.Start(a, error)) << error;
    ASSERT_TRUE(PumpUntil([&] { return Count(REQ_LOGIN_GAME) >= 1; }, 60000)) << "the program did not log in";

    // The second client here, at chair 1, as the program starts it.
    ASSERT_TRUE(m_hallB.Start(Options(1002, 1), error)) << error;
    m_pApp = std::make_unique<CVeskApp>();
    const std::string line = m_hallB.BuildCommandLine();
    m_pApp->m_lpCmdLine = line.c_str();
    ASSERT_TRUE(m_pApp->InitInstance());
    ASSERT_TRUE(PumpUntil([&] { return Count(REQ_LOGIN_GAME) >= 2; }, 30000)) << "the second client did not log in";
    auto* area = dynamic_cast<CSubSystem*>(m_pApp->GetSubSystem());
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return area->GetChatCtrl() && !ChatText(area->GetChatCtrl()).empty(); }, 20000))
        << "no welcome in the second client's chat";
    PumpFor(1500);
    CGameFrameWnd* pFrame = m_pApp->GetFrame();
    ASSERT_NE(pFrame, nullptr);
    GdiSurface before;
    ASSERT_TRUE(platform::ReadWindowPixels(pFrame->m_hWnd, &before));

    // The program's whole window: the table's ground at the left, the system area at the right.
    ScreenPixels screen;
    bool bShown = false;
    for (int i = 0; i < 200 && !bShown; ++i) {
        PumpFor(100);
        ASSERT_TRUE(CaptureScreen(m_display, &screen));
        bShown = Greenish(screen.At(screen.width / 4, screen.height / 2)) &&
                 !Greenish(screen.At(screen.width - 100, screen.height - 40));
    }
    ASSERT_TRUE(bShown) << "the program's window is not on the screen";
    const int W = screen.width, H = screen.height;

    // Into the input of the program's input bar, as a person types: the field lies in the bar's lower row, at
    // the bottom of the system area.
    const std::string typed = "hello from chair one 42";
    ASSERT_TRUE(XTestClick(m_display, W - 4 - 282 + 70, H - 4 - 64 + 44));
    PumpFor(300);
    ASSERT_TRUE(XTestType(m_display, typed, true));

    // The server relays it; the second client writes it into its chat box.
    ASSERT_TRUE(PumpUntil([&] { return ChatText(area->GetChatCtrl()).find(typed) != std::string::npos; }, 20000))
        << "the line never reached the second client: " << ChatText(area->GetChatCtrl());
    EXPECT_EQ(Count(REQ_CHAT), 1u);
    PumpFor(1500);
    GdiSurface after;
    ASSERT_TRUE(platform::ReadWindowPixels(pFrame->m_hWnd, &after));
    RECT chat{};
    area->GetRect(&chat);
    EXPECT_GT(Changed(before, after, chat), 200) << "the line is not drawn in the second client's chat box";
    RECT table{0, 40, chat.left - 10, after.GetHeight() - 10};
    EXPECT_EQ(Changed(before, after, table), 0) << "the table changed with a chat line";

    // The program shows its own line too, once the table's record of it comes back.
    ScreenPixels echoed;
    bool bEchoed = false;
    for (int i = 0; i < 100 && !bEchoed; ++i) {
        PumpFor(100);
        ASSERT_TRUE(CaptureScreen(m_display, &echoed));
        int n = 0;
        for (int y = H / 2; y < H - 80; ++y)
            for (int x = W - 280; x < W - 10; ++x)
                n += echoed.At(x, y) != screen.At(x, y);
        bEchoed = n > 200;
    }
    SaveScreenPpm(echoed, "table-chat-program.ppm");
    EXPECT_TRUE(bEchoed) << "the program's chat box does not show its line";
    if (const char* dir = std::getenv("VESK_SCREENSHOT_DIR")) {
        ScreenPixels second;
        second.width = after.GetWidth();
        second.height = after.GetHeight();
        for (int y = 0; y < second.height; ++y)
            for (int x = 0; x < second.width; ++x)
                second.rgb.push_back(after.GetPixel(x, y) & 0xFFFFFF);
        SaveScreenPpm(second, "table-chat-second.ppm");
        (void)dir;
    }
}

} // namespace
