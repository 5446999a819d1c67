// Widgets against the same scene of plain pictures: hit-testing and dispatching a click (pointer onto one of
// 200 buttons, press, release, the object module's update that delivers it), and repainting a 1024 x 768 view
// of 200 buttons with one in hover, in full and as the hover moves. "plain" is the scene without widgets: 200
// pictures of the same image whose click is subscribed to the same receiver.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "tests/support/SceneBench.h"
#include "tests/support/TestPictures.h"
#include "tests/support/WidgetBench.h"

namespace {

constexpr int VIEW_W = 1024, VIEW_H = 768;
constexpr int COUNT = 200, COLUMNS = 20;
constexpr int ITEM_W = 48, ITEM_H = 24;
constexpr uint32_t CLICKED = 80000146;

int ItemX(int i)
{
    return 30 + (i % COLUMNS) * 50;
}
int ItemY(int i)
{
    return 40 + (i / COLUMNS) * 70;
}

class Receiver : public CEngineObject {
public:
    uint32_t OnEvent(const EventRecord* record) override
    {
        clicks += record->code == CLICKED;
        return 0;
    }
    int clicks = 0;
};

// 200 buttons or 200 plain pictures on an engine, from the image state given.
template <typename Bench> struct Scene {
    Scene(Bench& bench, CEngineObject* root, const ImageRefState& image, bool widgets) : m_bench(bench)
    {
        m_pReceiver = new Receiver();
        root->AddObject(m_pReceiver);
        const EventRecord click = MakeEventRecord(m_pReceiver->GetId(), CLICKED);
        for (int i = 0; i < COUNT; ++i) {
            CEngineObject* item = nullptr;
            if (widgets) {
                auto* button = new CButtonObject();
                root->AddObject(button);
                button->Create(&image, &click, 0, OBJECT_FLAG_PIXEL_HIT);
                item = button;
            } else {
                auto* picture = new CPictureObject();
                root->AddObject(picture);
                picture->SetImage(&image, TRUE);
                picture->AddFlags(OBJECT_FLAG_PIXEL_HIT);
                picture->Bind(LUMADEX_EVENT_LCLICK, m_pReceiver->GetId(), CLICKED, 0, 0);
                item = picture;
            }
            item->MoveTo(ItemX(i), ItemY(i));
            item->Show();
            item->Changed();
            m_vecItems.push_back(item);
        }
    }
    Bench& m_bench;
    Receiver* m_pReceiver = nullptr;
    std::vector<CEngineObject*> m_vecItems;
};

// Hit test and dispatch: the object module's bench (a recording paint module), images owned by the bench; each
// click is followed by the 20 ms of core ticks that deliver it.
void BM_ClickThrough200(benchmark::State& state)
{
    const bool widgets = state.range(0) != 0;
    enginebench::SceneBench bench(VIEW_W, VIEW_H);
    bench.Paint().m_bKeep = false;
    enginebench::TestFrames frames(7, ITEM_W, ITEM_H, 4, 0);
    auto* root = bench.Add(new CPanelObject());
    Scene<enginebench::SceneBench> scene(bench, root, frames.State(), widgets);
    bench.Objects().Update();
    int i = 0;
    for (auto _ : state) {
        const int x = ItemX(i), y = ItemY(i);
        i = (i + 37) % COUNT;
        bench.Input().OnMouseMove(x, y, 0);
        bench.Input().OnLButtonDown(x, y, 0);
        bench.Input().OnLButtonUp(x, y, 0);
        // The raised events travel as posted commands: the core's ticks hand them to the object module.
        bench.Deliver();
    }
    if (scene.m_pReceiver->clicks != static_cast<int>(state.iterations())) state.SkipWithError("a click was lost");
    state.SetLabel(widgets ? "buttons" : "plain");
}
BENCHMARK(BM_ClickThrough200)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Repainting on the engine's GDI paint module and a headless window.
struct PaintScene {
    explicit PaintScene(bool widgets) : bench(VIEW_W, VIEW_H)
    {
        bench.AddSolid("btn", ITEM_W, ITEM_H, {0x806030, 0xA08050, 0x604020, 0x808080});
        bench.Root()->FillBackground(0x204020);
        scene = std::make_unique<Scene<widgetbench::WidgetBench>>(bench, bench.Root(), bench.Image("btn"), widgets);
        bench.Objects().Update();
        hover = Hover(0);
    }
    // One item in its hover look: a button's own, a picture's second frame.
    CEngineObject* Hover(int i)
    {
        CEngineObject* item = scene->m_vecItems[i];
        if (auto* button = dynamic_cast<CButtonObject*>(item)) {
            if (hover) dynamic_cast<CButtonObject*>(hover)->OnMouseLeave();
            button->OnMouseEnter();
        } else if (auto* picture = dynamic_cast<CPictureObject*>(item)) {
            if (auto* old = dynamic_cast<CPictureObject*>(hover)) {
                old->SetFrame(0);
                old->Changed();
            }
            picture->SetFrame(1);
            picture->Changed();
        }
        return item;
    }
    widgetbench::WidgetBench bench;
    std::unique_ptr<Scene<widgetbench::WidgetBench>> scene;
    CEngineObject* hover = nullptr;
};

void BM_RepaintAll200OneHover(benchmark::State& state)
{
    const bool widgets = state.range(0) != 0;
    PaintScene scene(widgets);
    for (auto _ : state) {
        scene.bench.Root()->RedrawAll();
        scene.bench.Objects().Update();
    }
    state.SetLabel(widgets ? "buttons" : "plain");
}
BENCHMARK(BM_RepaintAll200OneHover)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_RepaintHoverMoves200(benchmark::State& state)
{
    const bool widgets = state.range(0) != 0;
    PaintScene scene(widgets);
    int i = 0;
    for (auto _ : state) {
        i = (i + 37) % COUNT;
        scene.hover = scene.Hover(i);
        scene.bench.Objects().Update();
    }
    state.SetLabel(widgets ? "buttons" : "plain");
}
BENCHMARK(BM_RepaintHoverMoves200)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
