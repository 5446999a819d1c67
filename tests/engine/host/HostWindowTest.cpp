#include "engine/host/LumadexWnd.h"

#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineClock.h"
#include "engine/core/EngineMessageBox.h"
#include "engine/core/RunLog.h"
#include "engine/host/RectPanelObject.h"
#include "engine/paint/GdiPaintModule.h"
#include "engine/scene/InputModule.h"
#include "engine/scene/ObjectModule.h"
#include "engine/scene/PictureObject.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Time.h"
#include "platform/window/Input.h"
#include "platform/window/Message.h"
#include "tests/support/DemoScene.h"
#include "tests/support/EngineBench.h"
#include "tests/support/HostPump.h"
#include "tests/support/RecordingPaintModule.h"
#include "tests/support/ScriptedModule.h"
#include "tests/support/SlowAudioOutput.h"

using enginebench::ModuleTrace;
using enginebench::RecordingPaintModule;
using enginebench::ScriptedModule;
using enginebench::TempProgramFolder;

extern char** environ;

namespace {

class RecordingRoot : public CRectPanelObject {
public:
    void OnCreate() override { ++created; }
    void OnViewResized() override
    {
        ++resized;
        registeredWhenResized = HasModule() != FALSE;
        widthWhenResized = GetViewWidth();
    }
    bool registeredWhenResized = false;
    int widthWhenResized = -1;
    void OnCopyData(COPYDATASTRUCT* data) override
    {
        copied.assign(static_cast<const char*>(data->lpData), data->cbData);
    }
    int created = 0;
    int resized = 0;
    std::string copied;
};

class CountingWnd : public CLumadexWnd {
public:
    void Tick() override
    {
        ++ticks;
        CLumadexWnd::Tick();
    }
    int ticks = 0;
};

RecordingPaintModule* g_pPaint = nullptr;

// The modules of these tests: the real object and input modules and a paint module that records draw lists.
void BenchModules(LumadexModules* out, bool)
{
    out->resource = nullptr;
    out->object = new ObjectModule();
    out->paint = g_pPaint = new RecordingPaintModule();
    out->music = nullptr;
    out->input = new InputModule();
}

ModuleTrace* g_pTrace = nullptr;

// Notes whether the core was set up (its window and default settings there) when the module was loaded.
class CoreCheckingModule : public ScriptedModule {
public:
    using ScriptedModule::ScriptedModule;
    BOOL Init() override
    {
        m_bCoreReady = GetCore() && GetCore()->GetMainWnd() && GetCore()->GetInt(LUMADEX_SETTING_FONT_HEIGHT) == 14;
        return ScriptedModule::Init();
    }
    bool m_bCoreReady = false;
};

std::vector<CoreCheckingModule*> g_checking;

void CheckingModules(LumadexModules* out, bool)
{
    g_checking.clear();
    auto make = [](uint32_t id, const char* name) {
        g_checking.push_back(new CoreCheckingModule(id, name));
        return g_checking.back();
    };
    out->resource = make(LUMADEX_MODULE_RESOURCE, "resource");
    out->object = make(LUMADEX_MODULE_OBJECT, "object");
    out->paint = make(LUMADEX_MODULE_PAINT, "paint");
    out->music = make(LUMADEX_MODULE_MUSIC, "music");
    out->input = make(LUMADEX_MODULE_INPUT, "input");
}

void ScriptedModules(LumadexModules* out, bool withResource)
{
    out->resource = withResource ? new ScriptedModule(LUMADEX_MODULE_RESOURCE, "resource", g_pTrace) : nullptr;
    out->object = new ScriptedModule(LUMADEX_MODULE_OBJECT, "object", g_pTrace);
    out->paint = new ScriptedModule(LUMADEX_MODULE_PAINT, "paint", g_pTrace);
    out->music = new ScriptedModule(LUMADEX_MODULE_MUSIC, "music", g_pTrace);
    out->input = new ScriptedModule(LUMADEX_MODULE_INPUT, "input", g_pTrace);
}

int NoBox(HWND, const char*, const char*, uint32_t)
{
    return 1;
}

class HostWindowTest : public ::testing::Test {
protected:
    HostWindowTest()
    {
        if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
        platform::SetTestClock(1000);
        SetEngineMessageBox(NoBox);
        SetLumadexModuleFactory(BenchModules);
    }
    ~HostWindowTest() override
    {
        for (auto& w : windows)
            if (w->m_hWnd) w->DestroyWindow();
        SetLumadexModuleFactory(nullptr);
        SetEngineMessageBox(nullptr);
        platform::ClearTestClock();
    }
    CountingWnd* Make(int w = 640, int h = 480)
    {
        windows.push_back(std::make_unique<CountingWnd>());
        CountingWnd* wnd = windows.back().get();
        const RECT rc{0, 0, w, h};
        EXPECT_TRUE(wnd->Create("engine", WS_POPUP | WS_VISIBLE, 0, rc, nullptr));
        wnd->GetCore().SetClock(std::make_unique<ManualClock>(0));
        return wnd;
    }
    static int Pump()
    {
        MSG msg;
        int n = 0;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            ++n;
        }
        return n;
    }
    // A window for the modules the factory makes now, not started; its engine runs on the test clock.
    CountingWnd* MakeOnTestClock(int w, int h)
    {
        windows.push_back(std::make_unique<CountingWnd>());
        CountingWnd* wnd = windows.back().get();
        const RECT rc{0, 0, w, h};
        EXPECT_TRUE(wnd->Create("engine", WS_POPUP | WS_VISIBLE, 0, rc, nullptr));
        return wnd;
    }
    static void Run(int ms) { hostpump::RunTestClock(ms); }
    static ObjectModule* Objects(CLumadexWnd* w)
    {
        return dynamic_cast<ObjectModule*>(w->GetCore().FindModule(LUMADEX_MODULE_OBJECT));
    }
    TempProgramFolder folder;
    ModuleTrace trace;
    std::vector<std::unique_ptr<CountingWnd>> windows;
};

TEST_F(HostWindowTest, StartLoadsTheFiveModulesInOrder)
{
    g_pTrace = &trace;
    SetLumadexModuleFactory(ScriptedModules);
    CountingWnd* wnd = Make();
    wnd->Start(nullptr, nullptr);
    const std::vector<std::string> expected = {"resource init", "object init", "paint init", "music init",
                                               "input init"};
    EXPECT_EQ(trace.events, expected);
    EXPECT_EQ(wnd->GetCore().GetModuleCount(), 5u);
    // All enabled; the object and music modules are the ones not protected.
    const struct {
        uint32_t id;
        BOOL protect;
    } loads[] = {{LUMADEX_MODULE_RESOURCE, TRUE},
                 {LUMADEX_MODULE_OBJECT, FALSE},
                 {LUMADEX_MODULE_PAINT, TRUE},
                 {LUMADEX_MODULE_MUSIC, FALSE},
                 {LUMADEX_MODULE_INPUT, TRUE}};
    for (const auto& load : loads) {
        EngineModule* module = wnd->GetCore().FindModule(load.id);
        ASSERT_NE(module, nullptr) << load.id;
        EXPECT_TRUE(module->GetFlags() & MODULE_FLAG_ENABLED) << load.id;
        EXPECT_EQ(module->IsProtected(), load.protect) << load.id;
    }
    // The core's run log was started with the window.
    EXPECT_NE(folder.Read("GameRun.log").find("GameCore Start"), std::string::npos);
    EXPECT_EQ(wnd->GetCore().GetMainWnd(), wnd->m_hWnd);

    // A resource module given to Start is the one loaded; none is made.
    auto* given = new ScriptedModule(LUMADEX_MODULE_RESOURCE, "given", g_pTrace);
    trace.events.clear();
    CountingWnd* other = Make();
    other->Start(nullptr, given);
    ASSERT_FALSE(trace.events.empty());
    EXPECT_EQ(trace.events[0], "given init");
    EXPECT_EQ(other->GetCore().FindModule(LUMADEX_MODULE_RESOURCE), given);

    // The core is set up before the first module loads.
    SetLumadexModuleFactory(CheckingModules);
    Make()->Start(nullptr, nullptr);
    ASSERT_EQ(g_checking.size(), 5u);
    for (CoreCheckingModule* module : g_checking)
        EXPECT_TRUE(module->m_bCoreReady) << module->GetName();
}

TEST_F(HostWindowTest, TheSceneRootIsRegisteredLaidOutAndDrawnOnStart)
{
    CountingWnd* wnd = Make(640, 480);
    EXPECT_EQ(wnd->GetClientWidth(), 640);
    EXPECT_EQ(wnd->GetClientHeight(), 480);
    EXPECT_EQ(wnd->GetScene(), nullptr);
    auto* root = new RecordingRoot();
    wnd->Start(root, nullptr);
    EXPECT_EQ(wnd->GetScene(), root);
    EXPECT_TRUE(root->HasModule());
    EXPECT_EQ(root->created, 1);
    EXPECT_EQ(root->resized, 1);
    // The root is in the scene, and the view has its size, by the time the root lays itself out.
    EXPECT_TRUE(root->registeredWhenResized);
    EXPECT_EQ(root->widthWhenResized, 640);
    const RECT view = Objects(wnd)->GetViewRect();
    EXPECT_EQ(view.right - view.left, 640);
    EXPECT_EQ(view.bottom - view.top, 480);
    EXPECT_EQ(root->GetViewWidth(), 640);
    // Redrawn at once: the whole view went to the paint module.
    ASSERT_FALSE(g_pPaint->m_vecLists.empty());
    const RECT& r = g_pPaint->m_vecLists.back().rects.at(0);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 480);
}

TEST_F(HostWindowTest, ResizingReachesTheViewTheSceneRootAndThePaintModule)
{
    CountingWnd* wnd = Make(640, 480);
    auto* root = new RecordingRoot();
    wnd->Start(root, nullptr);
    const int lists = g_pPaint->m_nLists;

    // Minimising and restoring to the same size change nothing.
    wnd->SendMessage(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    wnd->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));
    EXPECT_EQ(root->resized, 1);
    EXPECT_EQ(g_pPaint->m_nLists, lists);

    wnd->MoveWindow(0, 0, 800, 500);
    Pump();
    EXPECT_EQ(wnd->GetClientWidth(), 800);
    EXPECT_EQ(wnd->GetClientHeight(), 500);
    EXPECT_EQ(root->resized, 2);
    const RECT view = Objects(wnd)->GetViewRect();
    EXPECT_EQ(view.right - view.left, 800);
    EXPECT_EQ(view.bottom - view.top, 500);
    ASSERT_GT(g_pPaint->m_nLists, lists);
    const enginebench::RecordedDrawList last = g_pPaint->m_vecLists.back();
    EXPECT_EQ(last.viewCentreX, 400);
    EXPECT_EQ(last.viewCentreY, 250);
    EXPECT_EQ(last.rects.at(0).right - last.rects.at(0).left, 800);
}

TEST_F(HostWindowTest, InputBeforeStartIsIgnoredEvenFocusAndCapture)
{
    CountingWnd* wnd = Make();
    ::SetFocus(nullptr);
    wnd->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_NE(::GetFocus(), wnd->m_hWnd);
    EXPECT_EQ(::GetCapture(), nullptr);
    wnd->SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(::GetCapture(), nullptr);

    wnd->Start(new RecordingRoot(), nullptr);
    wnd->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(::GetFocus(), wnd->m_hWnd);
    EXPECT_EQ(::GetCapture(), wnd->m_hWnd);
    wnd->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(HostWindowTest, MouseAndKeysReachTheInputModuleAtOnce)
{
    CountingWnd* wnd = Make();
    wnd->Start(new RecordingRoot(), nullptr);
    auto* input = dynamic_cast<InputModule*>(wnd->GetCore().FindModule(LUMADEX_MODULE_INPUT));
    ASSERT_NE(input, nullptr);
    wnd->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(120, 80));
    InputState state;
    input->GetInputState(&state);
    EXPECT_EQ(state.x, 120);
    EXPECT_EQ(state.y, 80);
    wnd->SendMessage(WM_KEYDOWN, 'K', 1);
    input->GetInputState(&state);
    EXPECT_EQ(state.keyDown, static_cast<uint32_t>('K'));
    EXPECT_EQ(wnd->SendMessage(WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(wnd->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(wnd->m_hWnd), 1), 0);
}

TEST_F(HostWindowTest, CopyDataGoesToTheSceneRoot)
{
    CountingWnd* wnd = Make();
    auto* root = new RecordingRoot();
    wnd->Start(root, nullptr);
    char text[] = "hello hall";
    COPYDATASTRUCT cds{1, sizeof(text) - 1, text};
    wnd->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    EXPECT_EQ(root->copied, "hello hall");
}

// Runs only as the process that HostWindowTest.TheFirstWindowOfAProcessTakesTimerId19840323 starts.
TEST_F(HostWindowTest, FirstTimerIdPeer)
{
    const char* pszOut = std::getenv("VESK_TIMER_PEER");
    if (!pszOut) GTEST_SKIP() << "runs as the peer of the first timer id test only";
    CountingWnd* wnd = Make();
    wnd->Start(new RecordingRoot(), nullptr);
    std::ofstream(pszOut) << wnd->GetTimerId() << "\n";
}

TEST_F(HostWindowTest, TheFirstWindowOfAProcessTakesTimerId19840323)
{
    // A process of its own, so that no window before it took an id.
    std::string out = folder.Path() + "timer-id.txt";
    std::vector<std::string> env;
    for (char** p = environ; *p; ++p)
        env.emplace_back(*p);
    env.push_back("VESK_TIMER_PEER=" + out);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe", filter = "--gtest_filter=HostWindowTest.FirstTimerIdPeer";
    char* argv[] = {exe.data(), filter.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    uint32_t id = 0;
    std::ifstream(out) >> id;
    EXPECT_EQ(id, 19840323u);
}

TEST_F(HostWindowTest, TwoHostWindowsTakeConsecutiveTimerIds)
{
    CountingWnd* first = Make();
    CountingWnd* second = Make();
    EXPECT_EQ(first->GetTimerId(), 0u);
    first->Start(new RecordingRoot(), nullptr);
    second->Start(new RecordingRoot(), nullptr);
    // The counter is the process's: in a process of its own the first window gets the first id.
    EXPECT_GE(first->GetTimerId(), LUMADEX_FIRST_TIMER_ID);
    EXPECT_EQ(second->GetTimerId(), first->GetTimerId() + 1);
}

TEST_F(HostWindowTest, TheTimerTicksTheEngineAndStopsWithTheWindow)
{
    CountingWnd* wnd = Make();
    auto* root = new RecordingRoot();
    wnd->Start(root, nullptr);
    Pump();
    platform::AdvanceTestClock(4);
    Pump();
    EXPECT_EQ(wnd->ticks, 0);
    platform::AdvanceTestClock(1);
    Pump();
    EXPECT_EQ(wnd->ticks, 1);
    for (int i = 1; i < 10; ++i) {
        platform::AdvanceTestClock(5);
        Pump();
    }
    EXPECT_EQ(wnd->ticks, 10);
    // A late timer fires once, never in a burst.
    platform::AdvanceTestClock(100);
    Pump();
    EXPECT_EQ(wnd->ticks, 11);

    wnd->DestroyWindow();
    EXPECT_EQ(wnd->GetScene(), nullptr);
    EXPECT_EQ(wnd->GetCore().GetModuleCount(), 0u);
    platform::AdvanceTestClock(100);
    Pump();
    EXPECT_EQ(wnd->ticks, 11);
}

// The engine's own modules on the headless display: the scene is drawn, animates and answers a click.
TEST_F(HostWindowTest, ASceneIsPaintedIntoTheWindowAndAnswersAClick)
{
    using namespace demoscene;
    SetLumadexModuleFactory(DemoModules);
    CountingWnd* wnd = MakeOnTestClock(320, 240);
    auto* root = new DemoRoot();
    wnd->Start(root, nullptr);
    ASSERT_NE(root->m_pButton, nullptr);
    EXPECT_EQ(root->GetViewWidth(), 320);
    Run(60);
    GdiSurface screen;
    ASSERT_TRUE(platform::GetHeadlessBackend()->GetPresented(wnd->m_hWnd, &screen));
    EXPECT_EQ(screen.GetPixel(PICTURE_X, PICTURE_Y), RED);
    EXPECT_EQ(screen.GetPixel(5, 5), 0x000000u);
    EXPECT_EQ(screen.GetPixel(BUTTON_X, BUTTON_Y), GREY);
    const uint32_t firstFrame = screen.GetPixel(SPRITE_X, SPRITE_Y);
    EXPECT_EQ(firstFrame, GREEN);
    Run(100);
    ASSERT_TRUE(platform::GetHeadlessBackend()->GetPresented(wnd->m_hWnd, &screen));
    EXPECT_EQ(screen.GetPixel(SPRITE_X, SPRITE_Y), BLUE);

    wnd->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(BUTTON_X, BUTTON_Y));
    Run(120);
    wnd->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(BUTTON_X, BUTTON_Y));
    wnd->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(BUTTON_X, BUTTON_Y));
    Run(120);
    EXPECT_EQ(root->m_pButton->m_nClicks, 1);
    ASSERT_TRUE(platform::GetHeadlessBackend()->GetPresented(wnd->m_hWnd, &screen));
    EXPECT_EQ(screen.GetPixel(BUTTON_X, BUTTON_Y), YELLOW);
    EXPECT_EQ(screen.GetPixel(PICTURE_X, PICTURE_Y), RED);

    // A new size reaches the paint module too.
    wnd->MoveWindow(0, 0, 400, 300);
    Pump();
    EXPECT_EQ(root->GetViewWidth(), 400);
    EXPECT_EQ(root->GetViewHeight(), 300);
}

TEST_F(HostWindowTest, AHostWindowObjectDeletedWithItsWindowOpenTakesTheEngineDown)
{
    auto wnd = std::make_unique<CountingWnd>();
    const RECT rc{0, 0, 200, 100};
    ASSERT_TRUE(wnd->Create("engine", WS_POPUP | WS_VISIBLE, 0, rc, nullptr));
    wnd->Start(new RecordingRoot(), nullptr);
    const HWND hWnd = wnd->m_hWnd;
    wnd.reset();
    EXPECT_FALSE(IsWindow(hWnd));
    platform::AdvanceTestClock(100);
    Pump();
}

// One red picture that stays where it is until moved.
class StillRoot : public CRectPanelObject {
public:
    void OnCreate() override
    {
        demoscene::AddImage(GetResourceModule(), "still_picture", 20, 20, {demoscene::RED}, 0);
        FillBackground(0x000000);
        ImageRefState state;
        m_pPicture = CreatePicture(FindResource(&state, "still_picture", 0));
        m_pPicture->MoveTo(30, 30);
        m_pPicture->Show();
        m_pPicture->Changed();
    }
    CPictureObject* m_pPicture = nullptr;
};

TEST_F(HostWindowTest, AnIdleEngineRestsAndAnyWorkWakesItAtOnce)
{
    SetLumadexModuleFactory(demoscene::DemoModules);
    CountingWnd* wnd = MakeOnTestClock(200, 150);
    auto* root = new StillRoot();
    wnd->Start(root, nullptr);
    auto presented = [&](int x, int y) {
        GdiSurface screen;
        EXPECT_TRUE(platform::GetHeadlessBackend()->GetPresented(wnd->m_hWnd, &screen));
        return screen.GetPixel(x, y);
    };
    auto rest = [&]() {
        // The last work: the input module's look under the cursor after a frame, at its 100 ms pace, the hover
        // time of a cursor at rest, and the music module's watch of its output's opening, which settles on
        // the real clock.
        Run(static_cast<int>(DEFAULT_HOVER_DELAY) + 200);
        for (int i = 0; i < 500 && wnd->GetCore().GetWakeDelay() != ENGINE_NO_WAKE; ++i) {
            Sleep(10);
            Run(110);
        }
        return wnd->GetCore().IsResting();
    };

    // Drawn; then nothing is scheduled, and no tick runs at all.
    ASSERT_TRUE(rest());
    EXPECT_EQ(presented(35, 35), demoscene::RED);
    int ticks = wnd->ticks;
    Run(10000);
    EXPECT_EQ(wnd->ticks - ticks, 0);

    // Work arriving between ticks, posted or not, brings the next tick within one 5 ms period.
    struct Wake {
        const char* what;
        std::function<void()> arrive;
    };
    CPictureObject* added = nullptr;
    const Wake wakes[] = {
        {"a moved picture",
         [&] {
             root->m_pPicture->MoveTo(100, 30);
             root->m_pPicture->Changed();
         }},
        {"the mouse", [&] { wnd->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5)); }},
        {"a new object",
         [&] {
             ImageRefState state;
             added = root->CreatePicture(root->FindResource(&state, "still_picture", 0));
             added->MoveTo(150, 100);
             added->Show();
         }},
        {"a resize", [&] { wnd->MoveWindow(0, 0, 220, 160); }},
    };
    for (const Wake& w : wakes) {
        ASSERT_TRUE(rest()) << w.what;
        w.arrive();
        EXPECT_FALSE(wnd->GetCore().IsResting()) << w.what;
        ticks = wnd->ticks;
        Run(static_cast<int>(LUMADEX_TICK_MS));
        EXPECT_EQ(wnd->ticks, ticks + 1) << w.what;
    }
    Run(30);
    EXPECT_EQ(presented(105, 35), demoscene::RED);
    EXPECT_EQ(presented(35, 35), 0x000000u);
    EXPECT_EQ(presented(155, 105), demoscene::RED);
}

// Card-sized pictures on a black table, each staying where it is until moved.
class CardsRoot : public CRectPanelObject {
public:
    void OnCreate() override
    {
        demoscene::AddImage(GetResourceModule(), "card", 71, 96, {demoscene::RED}, 0);
        FillBackground(0x000000);
        for (int i = 0; i < 2; ++i) {
            ImageRefState state;
            m_pCards[i] = CreatePicture(FindResource(&state, "card", 0));
            m_pCards[i]->MoveTo(100 + 400 * i, 100 + 250 * i);
            m_pCards[i]->Show();
            m_pCards[i]->Changed();
        }
    }
    CPictureObject* m_pCards[2] = {nullptr, nullptr};
};

// What a frame costs on its road to the screen: converted for the screen, blitted onto the window, presented.
struct FrameCost {
    uint64_t converted;
    uint64_t blitted;
    size_t presented;
};

TEST_F(HostWindowTest, AFrameCarriesOnlyTheRectanglesThatChangedToTheScreen)
{
    SetLumadexModuleFactory(demoscene::DemoModules);
    CountingWnd* wnd = MakeOnTestClock(640, 480);
    auto* root = new CardsRoot();
    wnd->Start(root, nullptr);
    Run(100);
    auto* paint = dynamic_cast<GdiPaintModule*>(wnd->GetCore().FindModule(LUMADEX_MODULE_PAINT));
    ASSERT_NE(paint, nullptr);
    auto cost = [&] {
        return FrameCost{paint->GetConvertedBytes(), paint->GetPresentedPixels(),
                         platform::GetHeadlessBackend()->GetPresentedPixels(wnd->m_hWnd)};
    };
    // A card moved 5 pixels to the right changes its old and new places: one 76 x 96 rectangle.
    const uint64_t moved = 76 * 96;
    struct Case {
        const char* what;
        int cards;
    };
    for (const Case& c : {Case{"one card", 1}, Case{"two cards far apart", 2}}) {
        const FrameCost before = cost();
        for (int i = 0; i < c.cards; ++i) {
            root->m_pCards[i]->MoveTo(root->m_pCards[i]->GetX() + 5, root->m_pCards[i]->GetY());
            root->m_pCards[i]->Changed();
        }
        Run(30);
        const FrameCost after = cost();
        // The whole window would be 307200 pixels; two far-apart cards are not their bounding box either.
        EXPECT_EQ(after.converted - before.converted, moved * 4 * c.cards) << c.what;
        EXPECT_EQ(after.blitted - before.blitted, moved * c.cards) << c.what;
        EXPECT_EQ(after.presented - before.presented, moved * c.cards) << c.what;
    }
    GdiSurface screen;
    ASSERT_TRUE(platform::GetHeadlessBackend()->GetPresented(wnd->m_hWnd, &screen));
    // The first card moved twice, from 64..134 to 74..144; the second once, from 464..534 to 469..539. What they
    // left is the table again.
    EXPECT_EQ(screen.GetPixel(74, 100), demoscene::RED);
    EXPECT_EQ(screen.GetPixel(73, 100), 0x000000u);
    EXPECT_EQ(screen.GetPixel(539, 350), demoscene::RED);
    EXPECT_EQ(screen.GetPixel(468, 350), 0x000000u);
}

// A sign of four 200 ms frames, pulsing without end, as a ready sign at a seat: the scene's only motion.
class PulsingSignRoot : public CRectPanelObject {
public:
    void OnCreate() override
    {
        using namespace demoscene;
        AddImage(GetResourceModule(), "sign", 56, 28, {GREEN, BLUE, GREEN, BLUE}, 200);
        FillBackground(0x000000);
        ImageRefState state;
        m_pSign = CreatePicture(FindResource(&state, "sign", 0));
        m_pSign->MoveTo(300, 200);
        m_pSign->Show();
        m_pSign->Changed();
        PlayFrames(m_pSign, FRAMES_LOOP, -1, 0, 0, nullptr);
    }
    CPictureObject* m_pSign = nullptr;
};

// Without the music module, whose output opens on the real clock.
void SilentDemoModules(LumadexModules* out, bool withResource)
{
    demoscene::DemoModules(out, withResource);
    delete out->music;
    out->music = nullptr;
}

TEST_F(HostWindowTest, APulsingSignRestsBetweenItsStepsAndRepaintsOnlyItself)
{
    SetLumadexModuleFactory(SilentDemoModules);
    CountingWnd* wnd = MakeOnTestClock(640, 480);
    auto* root = new PulsingSignRoot();
    wnd->Start(root, nullptr);
    Run(1000);
    const int ticks = wnd->ticks;
    const size_t presented = platform::GetHeadlessBackend()->GetPresentedPixels(wnd->m_hWnd);
    Run(2000);
    // Ten steps in 2 s: a tick each, where 5 ms ticks would make 400.
    EXPECT_LE(wnd->ticks - ticks, 12);
    EXPECT_GE(wnd->ticks - ticks, 9);
    EXPECT_TRUE(wnd->GetCore().IsResting());
    // Each step shows the sign's own rectangle only.
    const size_t perStep = 56 * 28;
    const size_t shown = platform::GetHeadlessBackend()->GetPresentedPixels(wnd->m_hWnd) - presented;
    EXPECT_GE(shown, perStep * 9);
    EXPECT_LE(shown, perStep * 11);
    // Each frame in its time: 200 ms after a change the other colour shows.
    GdiSurface before, after;
    ASSERT_TRUE(platform::GetHeadlessBackend()->GetPresented(wnd->m_hWnd, &before));
    Run(200);
    ASSERT_TRUE(platform::GetHeadlessBackend()->GetPresented(wnd->m_hWnd, &after));
    EXPECT_NE(before.GetPixel(300, 200), after.GetPixel(300, 200));
}

// Three such signs at three seats, each starting to pulse when the test says, as the players get ready.
class ThreeSignsRoot : public CRectPanelObject {
public:
    void OnCreate() override
    {
        using namespace demoscene;
        AddImage(GetResourceModule(), "sign", 56, 28, {GREEN, BLUE, GREEN, BLUE}, 200);
        FillBackground(0x000000);
        for (int i = 0; i < 3; ++i) {
            ImageRefState state;
            m_pSigns[i] = CreatePicture(FindResource(&state, "sign", 0));
            m_pSigns[i]->MoveTo(100 + 200 * i, 100 + 150 * i);
            m_pSigns[i]->Show();
            m_pSigns[i]->Changed();
        }
    }
    void StartSign(int i) { PlayFrames(m_pSigns[i], FRAMES_LOOP, -1, 0, 0, nullptr); }
    CPictureObject* m_pSigns[3] = {nullptr, nullptr, nullptr};
};

TEST_F(HostWindowTest, PulsingSignsStartedApartChangeTogetherInOneTickAStep)
{
    SetLumadexModuleFactory(SilentDemoModules);
    CountingWnd* wnd = MakeOnTestClock(640, 480);
    auto* root = new ThreeSignsRoot();
    wnd->Start(root, nullptr);
    Run(100);
    // Started 70 and 65 ms apart, off any frame's edge.
    for (int i = 0; i < 3; ++i) {
        root->StartSign(i);
        Run(i == 0 ? 70 : 65);
    }
    Run(1000);
    const int ticks = wnd->ticks;
    const size_t presented = platform::GetHeadlessBackend()->GetPresentedPixels(wnd->m_hWnd);
    // Sampled every 10 ms: the three change frame in the same step (each on its own frame of the four, from
    // where it started), and each frame stays its 200 ms.
    const int x[3] = {110, 310, 510}, y[3] = {110, 260, 410};
    int changes = 0;
    uint32_t last[3] = {};
    for (int t = 0; t < 2000; t += 10) {
        Run(10);
        GdiSurface screen;
        ASSERT_TRUE(platform::GetHeadlessBackend()->GetPresented(wnd->m_hWnd, &screen));
        int changed = 0;
        for (int i = 0; i < 3; ++i) {
            const uint32_t now = screen.GetPixel(x[i], y[i]);
            if (t > 0 && now != last[i]) ++changed;
            last[i] = now;
        }
        EXPECT_TRUE(changed == 0 || changed == 3) << changed << " of the signs changed at " << t;
        if (changed) ++changes;
    }
    EXPECT_GE(changes, 9);
    EXPECT_LE(changes, 10);
    // Ten steps of all three in 2 s: a tick each, where signs stepping on their own would take three.
    EXPECT_LE(wnd->ticks - ticks, 12);
    EXPECT_GE(wnd->ticks - ticks, 9);
    // Each step still shows the three signs' rectangles and nothing else.
    const size_t perStep = 3 * 56 * 28;
    const size_t shown = platform::GetHeadlessBackend()->GetPresentedPixels(wnd->m_hWnd) - presented;
    EXPECT_GE(shown, perStep * 9);
    EXPECT_LE(shown, perStep * 11);
}

std::shared_future<void> g_audioGate;

void SlowAudioModules(LumadexModules* out, bool withResource)
{
    demoscene::DemoModules(out, withResource);
    delete out->music;
    out->music = new MusicModule(std::make_unique<enginebench::SlowAudioOutput>(g_audioGate));
}

TEST_F(HostWindowTest, AnAudioOutputSlowToOpenDoesNotDelayTheFirstFrame)
{
    std::promise<void> open;
    g_audioGate = open.get_future().share();
    SetLumadexModuleFactory(SlowAudioModules);
    CountingWnd* wnd = MakeOnTestClock(200, 150);
    wnd->Start(new StillRoot(), nullptr);
    Run(60);
    // Presented while the output is still opening.
    GdiSurface screen;
    ASSERT_TRUE(platform::GetHeadlessBackend()->GetPresented(wnd->m_hWnd, &screen));
    EXPECT_EQ(screen.GetPixel(35, 35), demoscene::RED);
    auto* music = dynamic_cast<MusicModule*>(wnd->GetCore().FindModule(LUMADEX_MODULE_MUSIC));
    ASSERT_NE(music, nullptr);
    open.set_value();
    EXPECT_TRUE(music->IsLibraryLoaded());
    wnd->DestroyWindow();
    g_audioGate = {};
}

} // namespace
