// The table view in a real host window on the SDL display of an X server (the Xvfb that the test script starts and
// names in VESK_TEST_DISPLAY): the stand-in server seats its computer players and deals, the four boards and the
// dealt hand are checked on the screen's pixels, and a click sent through the X server raises one of the own cards.
// The screen is kept as a PNG in the build tree (and in VESK_SCREENSHOT_DIR when it names a folder).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/EngineMessageBox.h"
#include "engine/host/LumadexWnd.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/EngineBoards.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/backend/SdlBackend.h"
#include "tests/game/view/TableFeed.h"
#include "tests/support/DemoScene.h"
#include "tests/support/EngineBench.h"
#include "tests/support/HostPump.h"

using namespace viewbench;

namespace {

constexpr int WINDOW_X = 200;
constexpr int WINDOW_Y = 40;
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

// The scene root of the window: the packs, then the view over the whole window.
class DisplayRoot : public RecordingRoot {
public:
    void OnCreate() override
    {
        RecordingRoot::OnCreate();
        m_pView = new TestView();
        AttachTableView(m_pView);
        const RECT rc{0, 0, GetViewWidth(), GetViewHeight()};
        m_pView->SetRect(&rc);
    }
    TestView* m_pView = nullptr;
};

int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// The board's dark plate, drawn a little translucent over the felt.
bool IsBoardPlate(uint32_t rgb)
{
    return Channel(rgb, 16) < 0x50 && Channel(rgb, 8) < 0x50 && Channel(rgb, 0) < 0x50 &&
           Channel(rgb, 16) >= Channel(rgb, 0);
}

bool IsCardWhite(uint32_t rgb) { return Channel(rgb, 16) > 0xD8 && Channel(rgb, 8) > 0xD8 && Channel(rgb, 0) > 0xD0; }

bool IsFelt(uint32_t rgb) { return Channel(rgb, 8) > Channel(rgb, 16) + 20 && Channel(rgb, 8) > Channel(rgb, 0) + 10; }

void Save(const GdiSurface& screen, const char* name)
{
    GdiSurface window(WIDTH, HEIGHT);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            window.Row(y)[x] = screen.GetPixel(WINDOW_X + x, WINDOW_Y + y);
    SavePng(window, std::string(VESK_ARTIFACT_DIR) + "/" + name);
    if (const char* dir = std::getenv("VESK_SCREENSHOT_DIR"))
        if (*dir) SavePng(window, std::string(dir) + "/" + name);
}

TEST(TableDisplayTest, ASeatedTableWithADealtHandShowsOnTheScreenAndAClickRaisesACard)
{
    std::string why;
    platform::DisplayBackend* backend = hostpump::UseTestDisplay(&why);
    if (!backend) GTEST_SKIP() << why;
    SetEngineMessageBox(hostpump::NoBox);
    SetLumadexModuleFactory(demoscene::DemoModules);
    EngineBoards::Install();
    enginebench::TempProgramFolder folder;
    setenv("VESK_PLATFORM_DIR", (builtassets::ProgramFolder() + "/platform").c_str(), 1);
    {
        TestApp app;
        app.SetOwn(1, 5150);
        app.Session().Data().cmd.nTableNo = tablefeed::TABLE;
        app.Session().Data().room.room.nRoomId = tablefeed::ROOM;
        app.SetTypeFlags(ROOM_TYPE_SILVER);
        app.Seat(1, 5150, "牌桌新秀", 2);
        tablefeed::ServerTable server(app);
        ASSERT_TRUE(server.Started()) << server.Error();

        CLumadexWnd wnd;
        const RECT rc{WINDOW_X, WINDOW_Y, WINDOW_X + WIDTH, WINDOW_Y + HEIGHT};
        ASSERT_TRUE(wnd.Create("vesk", WS_POPUP | WS_VISIBLE, 0, rc, nullptr));
        auto* root = new DisplayRoot();
        app.pRoot = root;
        wnd.Start(root, nullptr);
        TestView* v = root->m_pView;
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(server.Enter(&why)) << why;
        v->OnEnterTable();
        auto idle = [](int) {};
        auto seated = [&] {
            for (int seat = 0; seat < 4; ++seat)
                if (v->Board(seat)->GetChair() < 0) return false;
            return true;
        };
        const DWORD t0 = GetTickCount();
        ASSERT_TRUE(tablefeed::PumpUntil(app, v, seated, idle));
        std::printf("seated after %u ms\n", GetTickCount() - t0);
        v->OnStartButton();
        ASSERT_TRUE(tablefeed::PumpUntil(app, v, [&] { return v->CountSprites(-1, SPRITE_STATE_HAND) == 32; }, idle));
        std::printf("dealt after %u ms\n", GetTickCount() - t0);
        EXPECT_EQ(builtassets::DescribeMisses(
                      *dynamic_cast<ResourceModule*>(wnd.GetCore().FindModule(LUMADEX_MODULE_RESOURCE))),
                  "");

        GdiSurface screen;
        auto at = [&](int x, int y) { return screen.GetPixel(WINDOW_X + x, WINDOW_Y + y); };
        // The own cards, highest first, each with its visible strip.
        std::vector<CCardSpriteBase*> own(8, nullptr);
        for (int i = 0; i < 54; ++i)
            if (v->IsOwnHandSprite(v->GetSprite(i))) own[static_cast<size_t>(v->GetSprite(i)->m_nIndex)] = v->GetSprite(i);
        for (CCardSpriteBase* p : own)
            ASSERT_NE(p, nullptr);
        auto strip = [&](CCardSpriteBase* p) {
            return CardPoint{static_cast<int32_t>(p->GetPicture()->GetLeft()) + 8, static_cast<int32_t>(p->GetY()) + 4};
        };
        CCardPlayerBoard* top = v->BoardAtSeat(2);
        CCardPlayerBoard* bottom = v->BoardAtSeat(0);
        // A point of each unturned board away from its text and avatar: between the two.
        const int boardX = BOARD_AVATAR_SLOT_LEFT + BOARD_AVATAR_SLOT_SIZE + 2;
        const int boardY = top->GetBoardCanvas()->GetSurfaceHeight() / 2;
        const CardPoint topPoint{static_cast<int32_t>(top->GetLeft()) + boardX, static_cast<int32_t>(top->GetTop()) + boardY};
        const CardPoint bottomPoint{static_cast<int32_t>(bottom->GetLeft()) + boardX,
                                    static_cast<int32_t>(bottom->GetTop()) + boardY};
        auto painted = [&] {
            if (!backend->CaptureScreen(&screen)) return false;
            for (CCardSpriteBase* p : own)
                if (!IsCardWhite(at(strip(p).x, strip(p).y))) return false;
            return IsBoardPlate(at(topPoint.x, topPoint.y)) && IsBoardPlate(at(bottomPoint.x, bottomPoint.y));
        };
        EXPECT_TRUE(tablefeed::PumpUntil(app, v, painted, idle, nullptr, 5000))
            << std::hex << at(strip(own[0]).x, strip(own[0]).y) << " " << at(topPoint.x, topPoint.y);
        // The turned side boards are not felt at their centres, and the others' hands show their red backs.
        for (int seat : {1, 3}) {
            CCardPlayerBoard* side = v->BoardAtSeat(seat);
            EXPECT_FALSE(IsFelt(at(static_cast<int>(side->GetX()), static_cast<int>(side->GetY())))) << seat;
        }
        for (int seat : {1, 2, 3}) {
            CCardSpriteBase* back = v->FindHandSpriteAt(v->SeatToChair(seat), 0);
            ASSERT_NE(back, nullptr);
            const uint32_t px = at(static_cast<int>(back->GetX()), static_cast<int>(back->GetY()));
            EXPECT_GT(Channel(px, 16), Channel(px, 8) + 40) << seat << " " << std::hex << px;
        }
        Save(screen, "view-display-dealt.png");

        // A click through the X server on the fourth card's strip raises it by 10 pixels: where the felt showed
        // just above the card, the card shows now.
        CCardSpriteBase* card = own[3];
        const int x = strip(card).x, aboveY = static_cast<int>(card->GetPicture()->GetTop()) - 5;
        EXPECT_TRUE(IsFelt(at(x, aboveY))) << std::hex << at(x, aboveY);
        ASSERT_TRUE(platform::SdlPushTestClick(backend, wnd.m_hWnd, x, strip(card).y));
        EXPECT_TRUE(tablefeed::PumpUntil(app, v, [&] {
            return card->m_bRaised && backend->CaptureScreen(&screen) && !IsFelt(at(x, aboveY));
        }, idle, nullptr, 5000)) << card->m_bRaised << " " << std::hex << at(x, aboveY);
        for (CCardSpriteBase* p : own) {
            if (p != card) {
                EXPECT_FALSE(p->m_bRaised);
            }
        }
        Save(screen, "view-display-raised.png");
        // The server's notifications still on their way are freed by the server table.
        wnd.DestroyWindow();
    }
    SetEngineBoardService(nullptr);
    SetLumadexModuleFactory(nullptr);
    SetEngineMessageBox(nullptr);
    platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
}

} // namespace
