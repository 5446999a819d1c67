// The rich text box reading markup, beside a plain copy of the same bytes: a megabyte of each shape that once took
// quadratic time (many '<' before one '>', each tag holding the rest of the text) and a 500-line chat. The reader
// is linear when its time per byte stays a fixed multiple of the copy's, whatever the shape.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/GameCore.h"
#include "engine/widgets/CRichTextBox.h"
#include "tests/support/WidgetBench.h"

namespace {

constexpr size_t MEGABYTE = 1 << 20;

std::string Repeat(const std::string& unit, size_t bytes, const std::string& end)
{
    std::string out;
    out.reserve(bytes + end.size());
    while (out.size() + unit.size() <= bytes)
        out += unit;
    return out + end;
}

std::string Chat500()
{
    const char* names[] = {"牌桌老张", "小李飞刀", "快乐王五", "Lucky_Seven"};
    const char* words[] = {"大家好，今天手气怎么样", "这把稳了",        "Trump is hearts, attack with the pair!",
                           "谁跟我一起守住这一轮？", "再来一局！#微笑", "a#<b#>c ## #r红色"};
    std::string out;
    for (int i = 0; i < 500; ++i) {
        if (i % 7 == 0) {
            out += " <z=zr系统通知><c=255> 本周活动详情请看 <url_text=http://game.example/event,活动页面>\r\n";
            continue;
        }
        out += " <m=kwf微笑><c=" + std::to_string(0xCC6600 + i) + ">" + names[i % 4] + "说: <c=4210752" +
               (i % 5 == 0 ? ",e=b" : "") + ">" + words[i % 6] + "<>\n";
    }
    return out;
}

struct Shape {
    const char* name;
    std::string text;
    uint32_t flags;
};

const std::vector<Shape>& Shapes()
{
    static const std::vector<Shape> shapes = {
        {"open_brackets", Repeat("<", MEGABYTE, ">"), 0},
        {"open_bracket_and_letter", Repeat("<x", MEGABYTE, ">"), 0},
        {"empty_picture_values", Repeat("<z=;", MEGABYTE, ">"), 0},
        {"one_item_link_lists", Repeat("<url_text=a", MEGABYTE, ">"), RICHTEXT_LINKS},
        {"load_lists_nobody_takes", Repeat("<url_load=", MEGABYTE, "a,b>"), RICHTEXT_URL_LOAD},
        {"colour_letters_unknown", Repeat("<#q", MEGABYTE, ">"), 0},
        {"chat_500_lines", Chat500(), RICHTEXT_LINKS},
    };
    return shapes;
}

void BM_MarkupReader(benchmark::State& state)
{
    const Shape& shape = Shapes()[static_cast<size_t>(state.range(0))];
    widgetbench::WidgetBench bench{420, 260};
    bench.Core().SetInt(LUMADEX_SETTING_FONT_HEIGHT, 12);
    bench.AddSolid("kwf微笑", 24, 24, {0xE0C020});
    bench.AddSolid("zr系统通知", 32, 16, {0x2060C0});
    auto* box = bench.Add<CRichTextBox>();
    box->Create(400, 236, shape.flags, 0);
    box->SetTextAreaSize(392, 230);
    for (auto _ : state) {
        box->AddText(shape.text.c_str());
        benchmark::DoNotOptimize(box->GetContentHeight());
        state.PauseTiming();
        box->Clear();
        bench.Step(30);
        state.ResumeTiming();
    }
    state.SetLabel(shape.name);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * shape.text.size()));
}
BENCHMARK(BM_MarkupReader)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// The yardstick: the same bytes copied.
void BM_PlainCopy(benchmark::State& state)
{
    const Shape& shape = Shapes()[static_cast<size_t>(state.range(0))];
    std::vector<char> to(shape.text.size() + 1);
    for (auto _ : state) {
        std::memcpy(to.data(), shape.text.c_str(), shape.text.size() + 1);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(shape.name);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * shape.text.size()));
}
BENCHMARK(BM_PlainCopy)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

} // namespace
