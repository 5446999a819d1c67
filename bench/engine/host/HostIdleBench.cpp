// CPU time of a host window running the engine's own modules on the headless display, over 10 s of the real
// clock in the window's own message loop (its 5 ms engine timer wakes it as it would in the game): a scene
// where nothing changes, and the same scene with one sprite moving across it. The time counted is the whole
// process's, every thread's, user and system. Run with --benchmark_counters_tabular=true; "cpu_ms" is per 10 s
// run, "cpu_percent" of one core. And the time from starting the engine, with its music module on the system's
// real audio output (or the lack of one), to the first frame presented.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/EngineMessageBox.h"
#include "engine/sound/MusicModule.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/window/Window.h"
#include "platform/window/Message.h"
#include "tests/support/DemoScene.h"
#include "tests/support/EngineBench.h"
#include "tests/support/HostPump.h"

namespace {

using namespace demoscene;

constexpr int RUN_MS = 10000;

using hostpump::NoBox;

void StopLoop(HWND, UINT, UINT_PTR, DWORD)
{
    PostQuitMessage(0);
}

// Every thread of the process, user and system.
double ProcessCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

class StillRoot : public CRectPanelObject {
public:
    void OnCreate() override
    {
        ResourceModule* resources = GetResourceModule();
        AddImage(resources, "bench_picture", 40, 40, {RED}, 0);
        AddImage(resources, "bench_sprite", 30, 30, {GREEN}, 0);
        FillBackground(0x000000);
        ImageRefState state;
        CPictureObject* picture = CreatePicture(FindResource(&state, "bench_picture", 0));
        picture->MoveTo(PICTURE_X, PICTURE_Y);
        picture->Show();
        picture->Changed();
        m_pSprite = CreatePicture(FindResource(&state, "bench_sprite", 0));
        m_pSprite->MoveTo(20, 200);
        m_pSprite->Show();
        m_pSprite->Changed();
    }
    CPictureObject* m_pSprite = nullptr;
};

class CountingWnd : public CLumadexWnd {
public:
    void Tick() override
    {
        ++m_nTicks;
        CLumadexWnd::Tick();
    }
    uint64_t m_nTicks = 0;
};

class HostRun {
public:
    HostRun()
    {
        if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
        SetEngineMessageBox(NoBox);
        SetLumadexModuleFactory(DemoModules);
        const RECT rc{0, 0, 640, 480};
        m_wnd.Create("bench", WS_POPUP | WS_VISIBLE, 0, rc, nullptr);
        m_pRoot = new StillRoot();
        m_wnd.Start(m_pRoot, nullptr);
        Run(200);
    }
    ~HostRun()
    {
        m_wnd.DestroyWindow();
        Pump();
        SetLumadexModuleFactory(nullptr);
        SetEngineMessageBox(nullptr);
    }
    static void Pump() { hostpump::Pump(); }
    // The window's message loop for ms of the real clock; a timer of the thread ends it.
    void Run(int ms)
    {
        const UINT_PTR stop = SetTimer(nullptr, 0, static_cast<UINT>(ms), StopLoop);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        KillTimer(nullptr, stop);
    }
    StillRoot* Root() { return m_pRoot; }
    uint64_t Ticks() const { return m_wnd.m_nTicks; }

private:
    // Before the window, whose engine logs into it.
    enginebench::TempProgramFolder m_folder;
    CountingWnd m_wnd;
    StillRoot* m_pRoot = nullptr;
};

void Report(benchmark::State& state, double cpuMs, uint64_t ticks)
{
    state.counters["ticks"] = benchmark::Counter(static_cast<double>(ticks) / static_cast<double>(state.iterations()));
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs / static_cast<double>(state.iterations()));
    state.counters["cpu_percent"] =
        benchmark::Counter(100.0 * cpuMs / (static_cast<double>(state.iterations()) * RUN_MS));
}

void BM_HostIdle(benchmark::State& state)
{
    HostRun run;
    double cpu = 0;
    const uint64_t ticks = run.Ticks();
    for (auto _ : state) {
        const double start = ProcessCpuMs();
        run.Run(RUN_MS);
        cpu += ProcessCpuMs() - start;
    }
    Report(state, cpu, run.Ticks() - ticks);
}
BENCHMARK(BM_HostIdle)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_HostOneSpriteMoving(benchmark::State& state)
{
    HostRun run;
    double cpu = 0;
    const uint64_t ticks = run.Ticks();
    int direction = 1;
    for (auto _ : state) {
        // Across the view and back, one pixel per 30 ms step: moving for the whole run.
        CPictureObject* sprite = run.Root()->m_pSprite;
        run.Root()->StopTimedEventsOf(sprite->GetId());
        run.Root()->MoveToOverTime(sprite, direction > 0 ? 620 : 20, 200, 1, 0, 0, nullptr);
        direction = -direction;
        const double start = ProcessCpuMs();
        run.Run(RUN_MS);
        cpu += ProcessCpuMs() - start;
    }
    Report(state, cpu, run.Ticks() - ticks);
}
BENCHMARK(BM_HostOneSpriteMoving)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The demo modules with the music module of the game, on whatever audio output the system has.
void ModulesWithRealAudio(LumadexModules* out, bool withResource)
{
    DemoModules(out, withResource);
    delete out->music;
    out->music = new MusicModule();
}

void BM_StartToFirstFrame(benchmark::State& state)
{
    if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
    SetEngineMessageBox(NoBox);
    SetLumadexModuleFactory(ModulesWithRealAudio);
    std::vector<double> starts;
    for (auto _ : state) {
        enginebench::TempProgramFolder folder;
        CountingWnd wnd;
        const RECT rc{0, 0, 640, 480};
        wnd.Create("bench", WS_POPUP | WS_VISIBLE, 0, rc, nullptr);
        const auto t0 = std::chrono::steady_clock::now();
        wnd.Start(new StillRoot(), nullptr);
        GdiSurface screen;
        MSG msg;
        while (!platform::GetHeadlessBackend()->GetPresented(wnd.m_hWnd, &screen) && GetMessage(&msg, nullptr, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(ms / 1000);
        starts.push_back(ms);
        wnd.DestroyWindow();
        HostRun::Pump();
    }
    std::sort(starts.begin(), starts.end());
    state.counters["median_ms"] = starts[starts.size() / 2];
    state.counters["max_ms"] = starts.back();
    SetLumadexModuleFactory(nullptr);
    SetEngineMessageBox(nullptr);
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

} // namespace
