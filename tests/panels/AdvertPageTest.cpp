// The advert tab of a local game: the stand-in hall lays out the platform folder (its key file and the list of
// allowed hosts naming its web host) and serves the advert page the asset builder made; the advert bar, with its
// filter on, shows that page laid out by litehtml, pictures from the built packs and all. Painted headless and read
// back; with VESK_SCREENSHOT naming a file, the view is written there as a binary PPM.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "panels/CAdvertBar.h"
#include "panels/CHtmlViewWindow.h"
#include "peers/hall/StandInHall.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "tests/panels/PanelFixture.h"
#include "tests/support/KeyFileText.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WidgetDemoScene.h"

namespace {

const BYTE PACKET_KEY[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const BYTE HALL_KEY[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
const BYTE ADVERT_KEY[16] = {7, 7, 7, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// The banner's red of the page's style sheet (#7a1c12), as the canvas holds it.
constexpr uint32_t BANNER = 0x7A1C12;

TEST(AdvertPageTest, TheAdvertTabShowsTheHallsPage)
{
    if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
    panelfixture::PanelScene s(640, 480);
    s.bench.Root()->FillBackground(0x1E5A2E);
    s.app.Seat(0, 1001, "我自己");
    // The scene's engine has folders of its own: the hall lays out its platform folder. The pages the asset builder
    // made go where the hall finds them beside the program.
    const std::string web = GetProgramFolderPosix() + "platform/Share/advert/web";
    std::filesystem::create_directories(web);
    std::filesystem::copy(std::string(VESK_BUILT_PROGRAM_DIR) + "/platform/Share/advert/web", web,
                          std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
    TempFolder folder;
    const std::string keys = KeyFileText(PACKET_KEY, HALL_KEY) + "AdvertDomainKey=" + KeyHex(ADVERT_KEY) + "\n";
    ASSERT_TRUE(WriteAllBytesPosix(folder.File("keys.ini"), keys.data(), keys.size()));
    StandInHall hall;
    HallOptions options;
    options.strKeyFile = folder.File("keys.ini");
    options.nServerPort = 1;
    std::string strError;
    ASSERT_TRUE(hall.Start(options, strError)) << strError;

    CSubSystem* area = s.Build(300);
    CAdvertBar* advert = area->GetAdvertBar();
    ASSERT_NE(advert, nullptr);
    const std::string url = "http://127.0.0.1:" + std::to_string(hall.GetWebPort()) + "/advert/window/30/kw.htm";
    advert->NavigateTo(url.c_str());
    advert->ShowAdvert();
    CAdvertHtmlCtrl& page = advert->GetWebControl();
    for (int i = 0; i < 300 && page.IsLoading(); ++i) {
        s.bench.Step(30);
        Sleep(10);
    }
    s.bench.Step(200);
    ASSERT_FALSE(page.IsLoading());
    EXPECT_EQ(page.GetLocationUrl(), url) << "the page was refused or not loaded";

    GdiSurface screen;
    ASSERT_TRUE(s.bench.Presented(&screen));
    ASSERT_NE(page.GetWindow(), nullptr);
    CHtmlViewWindow* window = page.GetWindow();
    const RECT rc{static_cast<LONG>(window->GetLeft()), static_cast<LONG>(window->GetTop()),
                  static_cast<LONG>(window->GetLeft() + window->GetWidth()),
                  static_cast<LONG>(window->GetTop() + window->GetHeight())};
    ASSERT_GT(rc.right - rc.left, 100);
    ASSERT_GT(rc.bottom - rc.top, 60);
    // Not a white box: the page's cream ground, the banner's red and the pictures' colours cover it.
    int white = 0, banner = 0, all = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) {
            const uint32_t c = screen.GetPixel(x, y);
            white += widgetdemo::SameColour(c, 0xFFFFFF);
            banner += widgetdemo::SameColour(c, BANNER);
            ++all;
        }
    EXPECT_LT(white, all / 4) << "the advert tab is blank";
    EXPECT_GT(banner, 500) << "the banner is not drawn";
    if (const char* shot = std::getenv("VESK_SCREENSHOT"))
        widgetdemo::SaveScreenPpm(screen, 0, 0, s.bench.Width(), s.bench.Height(), shot);
}

} // namespace
