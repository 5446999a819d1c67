// The system area's costs that grow with use: a chat line appended to a chat box that already holds its most
// lines (the oldest goes) and painted, and the advert page laid out and drawn by the web view.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "panels/CAdvertHtmlCtrl.h"
#include "panels/CChatBoxCtrl.h"
#include "tests/panels/PanelFixture.h"

namespace {

const char ADVERT_PAGE[] =
    "<html><head><style>body{margin:6px;background:#fff4d8} .band{background:#c0392b;color:#fff;padding:4px;"
    "font-weight:bold} td{padding:2px 6px;border-bottom:1px solid #d9c79a}</style></head><body>"
    "<div class=\"band\">Vesk Cup</div><p>Join the weekend tournament: four rounds, the best two go on.</p>"
    "<table><tr><th>Rank</th><th>Player</th><th>Score</th></tr><tr><td>1</td><td>Zhang</td><td>3210</td></tr>"
    "<tr><td>2</td><td>Li</td><td>2990</td></tr><tr><td>3</td><td>Wang</td><td>2750</td></tr>"
    "<tr><td>4</td><td>Zhao</td><td>2600</td></tr></table><p><a href=\"a.html\">Sign up</a> | "
    "<a href=\"b.html\">Rules</a> | <a href=\"c.html\">Prizes</a></p><ul><li>Saturday 20:00</li>"
    "<li>Sunday 20:00</li></ul></body></html>";

void BM_ChatLineIntoAFullBox(benchmark::State& state)
{
    panelfixture::PanelScene s;
    s.app.Seat(1, 2002, "牌桌老张");
    CSubSystem* area = s.Build();
    CChatBoxCtrl* chat = area->GetChatCtrl();
    chat->SetMaxLines(500);
    const std::vector<BYTE> body = panelfixture::ChatBody(2002, "大家好，今天手气怎么样#微笑 再来一局！");
    for (int i = 0; i < 520; ++i) s.Send(EVT_SUBSYS_OTHER_CHAT, ToEventParam(body.data()));
    s.bench.Step(40);
    for (auto _ : state) {
        s.Send(EVT_SUBSYS_OTHER_CHAT, ToEventParam(body.data()));
        chat->PaintItems(TRUE);
    }
    state.counters["lines"] = chat->GetLineCount();
}
BENCHMARK(BM_ChatLineIntoAFullBox)->Unit(benchmark::kMicrosecond);

// The page given to the view as fetched: no server, the layout and the drawing only.
class PageView : public CAdvertHtmlCtrl {
public:
    PageView() : CAdvertHtmlCtrl(nullptr) {}
    void Show(const std::string& page) { ShowPage(page, "http://127.0.0.1/ad.html"); }
};

void BM_AdvertPageLaidOutAndDrawn(benchmark::State& state)
{
    panelfixture::PanelScene s;
    auto view = std::make_unique<PageView>();
    view->Create(s.bench.Root(), 0, 0, 280, 170);
    view->ShowWindow(TRUE);
    for (auto _ : state) view->Show(ADVERT_PAGE);
    state.counters["height"] = view->GetDocumentHeight();
}
BENCHMARK(BM_AdvertPageLaidOutAndDrawn)->Unit(benchmark::kMicrosecond);

} // namespace
