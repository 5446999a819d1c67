// Scenes built over the program folder's packs: the engine draws them from the built assets, and whatever a
// scene asks for that the packs do not answer shows in the resource module's miss log. Scene tests of the
// client plug in the same way: load the packs (tests/support/BuiltAssets.h), build, check DescribeMisses.

#include <gtest/gtest.h>

#include <cairo.h>
#include <memory>
#include <vector>

#include "engine/core/EngineMessageBox.h"
#include "engine/host/LumadexWnd.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Time.h"
#include "platform/window/Message.h"
#include "tests/support/BuiltAssets.h"
#include "tests/support/DemoScene.h"
#include "tests/support/EngineBench.h"
#include "tests/tools/AssetTableScene.h"

namespace {

int NoBox(HWND, const char*, const char*, uint32_t)
{
    return 1;
}

// The demo scene of the engine's tests, over the built packs: it registers its own pictures, so nothing it
// asks for may be missing.
class DemoOverPacks : public demoscene::DemoRoot {
public:
    void OnCreate() override
    {
        if (ResourceModule* resources = GetResourceModule()) builtassets::LoadBuiltPacks(resources);
        DemoRoot::OnCreate();
    }
};

// A scene that asks for a picture (twice) and a sound no asset answers, to show the log at work.
class AskingScene : public AssetTableScene {
public:
    void OnCreate() override
    {
        AssetTableScene::OnCreate();
        Place("NoSuchPicture", 0, 0, 0, 0);
        Place("NoSuchPicture", 1, 0, 0, 0);
        PlaySound("NoSuchSound", 1, nullptr);
    }
};

class AssetSceneTest : public ::testing::Test {
protected:
    AssetSceneTest()
    {
        if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
        platform::SetTestClock(1000);
        SetEngineMessageBox(NoBox);
        SetLumadexModuleFactory(demoscene::DemoModules);
    }
    ~AssetSceneTest() override
    {
        if (m_wnd && m_wnd->m_hWnd) m_wnd->DestroyWindow();
        SetLumadexModuleFactory(nullptr);
        SetEngineMessageBox(nullptr);
        platform::ClearTestClock();
    }
    // Starts the scene in a headless window and lets the engine draw it.
    void Run(CRectPanelObject* root, int w, int h)
    {
        m_wnd = std::make_unique<CLumadexWnd>();
        const RECT rc{0, 0, w, h};
        ASSERT_TRUE(m_wnd->Create("assets", WS_POPUP | WS_VISIBLE, 0, rc, nullptr));
        m_wnd->Start(root, nullptr);
        for (int t = 0; t < 200; t += 5) {
            platform::AdvanceTestClock(5);
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
    }
    ResourceModule* Resources()
    {
        return dynamic_cast<ResourceModule*>(m_wnd->GetCore().FindModule(LUMADEX_MODULE_RESOURCE));
    }
    enginebench::TempProgramFolder m_folder;
    std::unique_ptr<CLumadexWnd> m_wnd;
};

TEST_F(AssetSceneTest, TheDemoSceneFindsEverythingItAsksFor)
{
    Run(new DemoOverPacks(), 320, 240);
    ASSERT_NE(Resources(), nullptr);
    EXPECT_EQ(builtassets::DescribeMisses(*Resources()), "");
}

TEST_F(AssetSceneTest, ANameNoAssetAnswersIsReported)
{
    Run(new AskingScene(), 1024, 700);
    ASSERT_NE(Resources(), nullptr);
    EXPECT_EQ(builtassets::DescribeMisses(*Resources()),
              "NoSuchPicture.imge: not in the manifest\nNoSuchSound.sound: not in the manifest\n");
}

// A table in mid-game drawn by the engine from the packs, kept as a PNG in the build tree.
TEST_F(AssetSceneTest, ATableOfCardsIsDrawnFromThePacks)
{
    auto* scene = new AssetTableScene();
    const int W = 1024, H = 700;
    Run(scene, W, H);
    ASSERT_NE(Resources(), nullptr);
    EXPECT_EQ(scene->m_nPacks, static_cast<int>(builtassets::Packs().size()));
    EXPECT_EQ(builtassets::DescribeMisses(*Resources()), "");
    GdiSurface screen;
    ASSERT_TRUE(platform::GetHeadlessBackend()->GetPresented(m_wnd->m_hWnd, &screen));
    ASSERT_EQ(screen.GetWidth(), W);
    // The felt shows between the seats, green rather than the black the scene was cleared to.
    const uint32_t felt = screen.GetPixel(W / 2, H / 2 + 120);
    EXPECT_GT((felt >> 8) & 0xFF, (felt >> 16) & 0xFF);
    EXPECT_GT((felt >> 8) & 0xFF, 0x30u);

    cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    uint8_t* data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride)[x] = screen.GetPixel(x, y);
    cairo_surface_mark_dirty(png);
    const std::string path = std::string(VESK_ARTIFACT_DIR) + "/assets-table.png";
    EXPECT_EQ(cairo_surface_write_to_png(png, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
    cairo_surface_destroy(png);
}

} // namespace
