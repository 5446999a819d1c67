// A full table of the view at 1024 x 768 (background, 54 card sprites, four boards, the buttons and counts of a
// dealt game) laid out and repainted through the engine, in full and for a frame in which one card moves (raised
// or lowered), beside the rasteriser's bare blits of the same images at the same places (every drawn object of the
// scene, in draw order; for the one-card frame those that meet its dirty rectangle, clipped to it). The ratio of
// the two is the view's and the engine's overhead over the drawing itself.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/image/CImageRef.h"
#include "engine/paint/Rasteriser.h"
#include "tests/game/view/ViewBench.h"

using namespace viewbench;

namespace {

constexpr int W = 1024, H = 768;

struct Table {
    Table()
        : bench(W, H, [](TestApp& app) {
              SeatFour(app);
              app.SetTypeFlags(ROOM_TYPE_SILVER);
          })
    {
        CCardTableView* v = bench.Table();
        bench.Send(EVT_VIEW_ENTERED_210200);
        bench.Send(EVT_VIEW_START);
        DealHands(v, {3, 16, 29, 42, 7, 20, 33, 46, 52, 53, 12, 25, 38}, 13);
        v->ShowActionButtons(1);
        bench.Step(100);
        for (int i = 0; i < 54; ++i)
            if (v->IsOwnHandSprite(v->GetSprite(i)) && v->GetSprite(i)->m_nIndex == 6) card = v->GetSprite(i);
    }
    ViewBench bench;
    CCardSpriteBase* card = nullptr;
};

// One drawn object as the paint module draws it.
struct Blit {
    DrawParams params;
    ImageRefState state;
    double alpha;
    double layer, depth;
};

std::vector<Blit> CollectBlits(Table& t)
{
    std::vector<Blit> blits;
    ObjectModule& objects = t.bench.Objects();
    const uint32_t count = objects.GetObjectCount();
    uint32_t seen = 0;
    for (uint32_t id = 1; seen < count && id < 100000; ++id) {
        CEngineObject* o = objects.FindById(id);
        if (!o) continue;
        ++seen;
        auto* ref = dynamic_cast<CImageRef*>(o->GetImage());
        GeometryBlock g;
        o->GetGeometry(&g);
        if (!ref || !g.visible || !ref->GetRecord() || g.width <= 0 || g.height <= 0 || g.alpha <= 0) continue;
        Blit b{};
        b.state = ref->GetState();
        b.params.angle = g.angle;
        b.params.width = static_cast<int32_t>(g.width);
        b.params.height = static_cast<int32_t>(g.height);
        b.params.sceneX = b.params.screenX = static_cast<int32_t>(g.x);
        b.params.sceneY = b.params.screenY = static_cast<int32_t>(g.y);
        b.params.radius = SpriteRadius(b.params.width, b.params.height);
        b.params.flags = g.flags;
        b.params.clipLeft = g.clipLeft;
        b.params.clipTop = g.clipTop;
        b.params.clipRight = g.clipRight;
        b.params.clipBottom = g.clipBottom;
        b.alpha = g.alpha;
        b.layer = g.layer;
        b.depth = g.depth;
        blits.push_back(b);
    }
    std::sort(blits.begin(), blits.end(),
              [](const Blit& a, const Blit& b) { return a.layer != b.layer ? a.layer < b.layer : a.depth < b.depth; });
    return blits;
}

void Draw(const RasterTarget& dest, Blit b, const RECT* clip)
{
    if (clip) {
        b.params.flags |= OBJECT_FLAG_CLIP;
        b.params.clipLeft = clip->left;
        b.params.clipTop = clip->top;
        b.params.clipRight = clip->right;
        b.params.clipBottom = clip->bottom;
    }
    const int64_t srcY = static_cast<int64_t>(b.state.record->height) * b.state.frame + b.state.srcY;
    RasterizeSprite(dest, &b.params, *b.state.record, b.state.srcX, static_cast<int32_t>(srcY), b.state.width,
                    b.state.height, b.alpha, b.state.matteColor);
}

void BM_TableFullFrame(benchmark::State& state)
{
    Table t;
    CCardTableView* v = t.bench.Table();
    for (auto _ : state) {
        v->OnViewResized();
        v->RedrawAll();
        t.bench.Objects().Update();
    }
    state.SetLabel("view: layout and repaint");
}
BENCHMARK(BM_TableFullFrame)->Unit(benchmark::kMicrosecond);

void BM_TableOneCardMoves(benchmark::State& state)
{
    Table t;
    t.bench.Objects().Update();
    bool up = false;
    for (auto _ : state) {
        up = !up;
        if (up)
            t.card->Raise();
        else
            t.card->Lower();
        t.bench.Objects().Update();
    }
    state.SetLabel("view: one card raised or lowered");
}
BENCHMARK(BM_TableOneCardMoves)->Unit(benchmark::kMicrosecond);

void BM_BareBlitsFullFrame(benchmark::State& state)
{
    Table t;
    const std::vector<Blit> blits = CollectBlits(t);
    std::vector<uint32_t> pixels(static_cast<size_t>(W) * H);
    const RasterTarget dest{pixels.data(), W, H};
    for (auto _ : state) {
        std::fill(pixels.begin(), pixels.end(), 0xFF1E5A2Eu);
        for (const Blit& b : blits)
            Draw(dest, b, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["sprites"] = static_cast<double>(blits.size());
    state.SetLabel("rasteriser: the same images");
}
BENCHMARK(BM_BareBlitsFullFrame)->Unit(benchmark::kMicrosecond);

void BM_BareBlitsOneCard(benchmark::State& state)
{
    Table t;
    // The card's rectangle raised and lowered: what the one-card frame redraws.
    const RECT rc{static_cast<LONG>(t.card->GetLeft()), static_cast<LONG>(t.card->GetTop()) - CARD_RAISE_PIXELS,
                  static_cast<LONG>(t.card->GetRight()) + 1, static_cast<LONG>(t.card->GetBottom()) + 1};
    std::vector<Blit> blits;
    for (const Blit& b : CollectBlits(t)) {
        RECT box{b.params.screenX - b.params.radius, b.params.screenY - b.params.radius,
                 b.params.screenX + b.params.radius, b.params.screenY + b.params.radius};
        if (box.right > rc.left && box.left < rc.right && box.bottom > rc.top && box.top < rc.bottom) blits.push_back(b);
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(W) * H);
    const RasterTarget dest{pixels.data(), W, H};
    for (auto _ : state) {
        for (const Blit& b : blits)
            Draw(dest, b, &rc);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["sprites"] = static_cast<double>(blits.size());
    state.SetLabel("rasteriser: the same images in the card's rectangle");
}
BENCHMARK(BM_BareBlitsOneCard)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// The object module's update with nothing changed: what a table at rest costs per update.
void BM_TableIdleFrame(benchmark::State& state)
{
    Table t;
    t.bench.Objects().Update();
    for (auto _ : state)
        t.bench.Objects().Update();
}
BENCHMARK(BM_TableIdleFrame)->Unit(benchmark::kMicrosecond);

} // namespace
