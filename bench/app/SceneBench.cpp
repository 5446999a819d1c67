// The notification handler's dispatch of 10,000 notifications of mixed ids under the scene lock, as the frame
// hands them over; and the scene root's layout when the window changes size (the engine's resize path with the
// chrome redrawn and the children placed), on the headless display with the built packs. Compare the layout
// with bench_engine_scene's BM_ObjectModuleUpdate.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/NotifyHandlerBase.h"
#include "client/MainGame.h"
#include "engine/host/LumadexWnd.h"
#include "engine/image/ResourceModule.h"
#include "engine/paint/GdiPaintModule.h"
#include "engine/scene/InputModule.h"
#include "engine/scene/ObjectModule.h"
#include "net/protocol/MessageIds.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Path.h"
#include "platform/window/Message.h"
#include "platform/window/Window.h"
#include "tests/app/SceneFakes.h"

namespace {

// The factory Host installs. Music stays null, and the resource module is made only when
// withResource is set, so the pointer is null otherwise.
void SilentModules(LumadexModules* out, bool withResource)
{
    out->resource = withResource ? new ResourceModule() : nullptr;
    out->object = new ObjectModule();
    out->paint = new GdiPaintModule();
    out->music = nullptr;
    out->input = new InputModule();
}

// PeekMessage returns false on an empty queue, so this handles what is waiting and returns, where
// GetMessage would block.
void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

class BuiltRoot : public CMainGame {
public:
    std::string GetPackFolder() override
    {
        // The slash goes on before the conversion, so the folder comes back with its trailing
        // separator in the converted form.
        std::string strFolder;
        ToWindowsPath(std::string(VESK_PROGRAM_FOLDER) + "/", strFolder);
        return strFolder;
    }
};

// A host window on the headless display with a scene root.
struct Host {
    CLumadexWnd wnd;
    explicit Host(CRectPanelObject* pRoot, int w = 1280, int h = 984)
    {
        // The backend is shared by the process: a later Host finds it and keeps it. Both it and
        // the module factory are set before the window is created and started.
        if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
        SetLumadexModuleFactory(SilentModules);
        const RECT rc{0, 0, w, h};
        wnd.Create("scene", WS_POPUP | WS_VISIBLE, 0, rc, nullptr);
        wnd.Start(pRoot, nullptr);
        Pump();
    }
    ~Host()
    {
        // The handle is tested because creation may have failed. The factory outlives this object,
        // so it is reset for whoever comes next.
        if (wnd.m_hWnd) wnd.DestroyWindow();
        Pump();
        SetLumadexModuleFactory(nullptr);
    }
};

// Builds an n-byte body, zeroed, with the words packed from offset 0 in the machine's byte order.
// The words must fit: 4 * words.size() <= n. Body(12, {0, 0, 40}) puts 40 at offset 8.
std::vector<BYTE> Body(size_t n, std::initializer_list<int32_t> words)
{
    std::vector<BYTE> b(n, 0);
    size_t i = 0;
    for (int32_t w : words) {
        std::memcpy(b.data() + i, &w, 4);
        i += 4;
    }
    return b;
}

void BM_DispatchMixedNotifications(benchmark::State& state)
{
    scenefakes::SceneApp app;
    app.Seat(0, 1001, "me");
    app.Seat(1, 1002, "other");
    auto* pLockHolder = new CRectPanelObject();
    Host host(pLockHolder);
    CNotifyHandlerBase handler;
    const std::vector<std::pair<DWORD, std::vector<BYTE>>> mixed = {
        {NTF_PLAYER_RECORDS, Body(20 + 2 * 52, {2, 0, 0, 0, 0, 1001, 0, 50, 900, 3})},
        {NTF_CHAT, Body(120, {1002})},
        {NTF_MATCH_SIGN_UP_COUNT, Body(12, {0, 0, 40})},
        {NTF_AMULET_NOTICE, Body(64, {})},
        {NTF_TEXT_EVENT, Body(64, {})},
        {NTF_SERVER_NOTICE, Body(96, {})},
        {MSG_EXIT_ANSWER, Body(24, {1002, 0, 0, 0, 1001, 1})},
        {NTF_PLATFORM_211600, Body(20, {0, 1, 1, 0, 500})},
        {NTF_PLATFORM_211202, Body(8, {})},
        {123456, Body(8, {})},
    };
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            // The ten entries take turns, so a pass dispatches each 1,000 times.
            const auto& [id, body] = mixed[static_cast<size_t>(i) % mixed.size()];
            // The lock is taken anew for each notification and released before AfterNotify, so a
            // pass also times 10,000 lock and unlock pairs.
            pLockHolder->LockCore();
            handler.OnNotify(id, body.data(), static_cast<DWORD>(body.size()));
            pLockHolder->UnlockCore();
            handler.AfterNotify(id, body.data(), static_cast<DWORD>(body.size()));
        }
        // Emptied after each pass so that records don't pile up over the iterations.
        app.calls.clear();
        app.area.lines.clear();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_DispatchMixedNotifications)->Unit(benchmark::kMillisecond);

void BM_SceneRootLayoutOnResize(benchmark::State& state)
{
    auto* pRoot = new BuiltRoot();
    Host host(pRoot);
    bool bWide = false;
    for (auto _ : state) {
        // Flipped before use: the first pass asks for 1280 x 984, the size Host opened with, the
        // second for 1050 x 600, and so on in turn.
        bWide = !bWide;
        ::SetWindowPos(host.wnd.m_hWnd, nullptr, 0, 0, bWide ? 1280 : 1050, bWide ? 984 : 600, SWP_NOZORDER);
        Pump();
    }
}
BENCHMARK(BM_SceneRootLayoutOnResize)->Unit(benchmark::kMicrosecond);

} // namespace
