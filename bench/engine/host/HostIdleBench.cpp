// CPU time of a host window running the engine's own modules on the headless display, over 10 s of 5 ms
// ticks driven by the platform's test clock (no sleeping): a scene where nothing changes, and the same scene
// with one sprite moving across it. Run with --benchmark_counters_tabular=true; "cpu_ms" is per 10 s run.

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "engine/core/EngineMessageBox.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Time.h"
#include "platform/window/Message.h"
#include "tests/support/DemoScene.h"
#include "tests/support/EngineBench.h"
#include "tests/support/HostPump.h"

namespace {

using namespace demoscene;

constexpr int RUN_MS = 10000;

using hostpump::NoBox;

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
        platform::SetTestClock(1000);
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
        platform::ClearTestClock();
    }
    static void Pump() { hostpump::Pump(); }
    void Run(int ms) { hostpump::RunTestClock(ms); }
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
BENCHMARK(BM_HostIdle)->Unit(benchmark::kMillisecond)->Iterations(3);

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
BENCHMARK(BM_HostOneSpriteMoving)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
