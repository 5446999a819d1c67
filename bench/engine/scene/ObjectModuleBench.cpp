// The object module's per-frame work on a scene of 1,000 sprites: an update with some of them changed, the draw
// list build alone, and the hit test that every mouse move makes.

#include <benchmark/benchmark.h>

#include <vector>

#include "tests/support/SceneBench.h"

using enginebench::SceneBench;
using enginebench::TestSprite;

namespace {

constexpr int SCENE_OBJECTS = 1000;

struct Scene {
    Scene() : bench(800, 600, false)
    {
        bench.Paint().m_bKeep = false;
        for (int i = 0; i < SCENE_OBJECTS; ++i) {
            TestSprite* s = bench.AddSprite(10 + (i * 37) % 780, 10 + (i * 53) % 580, 20, 20);
            if (i % 10 == 0) s->SetAngle(15);
            s->SetInputEnabled(TRUE);
            s->Changed();
            sprites.push_back(s);
        }
        bench.Objects().BuildDrawList();
    }
    // Moves n sprites, spread over the scene, by one pixel back or forth.
    void Touch(int n)
    {
        step = -step;
        for (int i = 0; i < n; ++i) {
            TestSprite* s = sprites[(i * SCENE_OBJECTS) / n];
            s->MoveBy(step, 0);
            s->Changed();
        }
    }
    SceneBench bench;
    std::vector<TestSprite*> sprites;
    double step = 1;
};

void BM_ObjectModuleUpdate(benchmark::State& state)
{
    Scene scene;
    int dirty = static_cast<int>(state.range(0));
    for (auto _ : state) {
        scene.Touch(dirty);
        scene.bench.Objects().Update();
    }
    state.counters["lists"] = scene.bench.Paint().m_nLists;
}
BENCHMARK(BM_ObjectModuleUpdate)->Arg(10)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_DrawListBuild(benchmark::State& state)
{
    Scene scene;
    int dirty = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        scene.Touch(dirty);
        state.ResumeTiming();
        scene.bench.Objects().BuildDrawList();
    }
}
BENCHMARK(BM_DrawListBuild)->Arg(10)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_HitTestThrough1000(benchmark::State& state)
{
    Scene scene;
    int i = 0;
    for (auto _ : state) {
        ++i;
        benchmark::DoNotOptimize(scene.bench.Objects().FindAtPoint((i * 7) % 800, (i * 11) % 600));
    }
}
BENCHMARK(BM_HitTestThrough1000)->Unit(benchmark::kMicrosecond);

} // namespace
