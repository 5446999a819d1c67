// Drawing a 40-character Chinese line through the text renderer and the system's fonts: the work a chat line
// or a list row costs, with the renderer's own blend (a pixel at a time) and with the rasteriser's rows that the
// engine's canvases give it. Glyphs come from the renderer's cache after the first run, as they do in play.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/paint/Rasteriser.h"
#include "engine/text/TextRenderer.h"

namespace {

const char LINE[] = "欢迎来到牌桌，祝您游戏愉快！请注意保管好您的银子，切勿轻信他人中奖消息以免上当受骗，谢谢合作";
static_assert(sizeof(LINE) - 1 >= 80, "40 double-byte characters");

struct Line {
    explicit Line(int size) : pixels(static_cast<size_t>(width) * 40, 0)
    {
        renderer.Init();
        std::memcpy(text, LINE, 80);
        text[80] = '\0';
        TextStyle style{};
        std::strcpy(style.face, "宋体");
        style.size = size;
        style.weight = 400;
        style.color = 0x00FFFFFF;
        style.wrap = 1;
        style.alpha = 255;
        renderer.SetStyle(&style);
    }
    static constexpr int width = 40 * 24;
    TextRenderer renderer;
    std::vector<uint32_t> pixels;
    char text[81];
};

void DrawLine(benchmark::State& state, CoverageBlend blend)
{
    Line line(static_cast<int>(state.range(0)));
    line.renderer.SetCoverageBlend(blend);
    for (auto _ : state) {
        line.renderer.Lock();
        line.renderer.DrawText(line.pixels.data(), Line::width, 40, 0, 4, line.text, 0);
        line.renderer.Unlock();
        benchmark::DoNotOptimize(line.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 40);
}

void BM_DrawChineseLine(benchmark::State& state)
{
    DrawLine(state, nullptr);
}
BENCHMARK(BM_DrawChineseLine)->Arg(12)->Arg(16)->Arg(24);

void BM_DrawChineseLineInRows(benchmark::State& state)
{
    DrawLine(state, &BlendCoverage);
}
BENCHMARK(BM_DrawChineseLineInRows)->Arg(12)->Arg(16)->Arg(24);

void BM_MeasureChineseLine(benchmark::State& state)
{
    Line line(12);
    for (auto _ : state)
        benchmark::DoNotOptimize(line.renderer.Measure(200, line.text));
    state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_MeasureChineseLine);

} // namespace
