// The chat box at work, beside Pango doing the same: laying out a 500-line chat history with colours, faces and
// links (and drawing the view at its end), appending one line to a full box and painting it, and scrolling by
// three lines. Pango gets the same text and styles as its own markup, faces as 24 x 24 shapes, on the same
// fontconfig fonts; it has no incremental append, so an appended line is a new layout of the whole history.

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/GameCore.h"
#include "engine/widgets/CRichTextBox.h"
#include "platform/base/CodePage.h"
#include "tests/support/WidgetBench.h"

namespace {

// Builds one synthetic chat history and times the chat box and Pango on it. ChatHistory makes
// lines of pieces, Markup and PangoMarkup write each line in the syntax of its engine, and the
// constructors of ChatBox and PangoChat do this once, so the conversion stays out of the timed
// loops. Both hold LINES + 64 lines, the surplus serving the append benchmarks. The box keeps its
// content between calls and is settled with the clock paused, while PangoChat::Set replaces the
// whole layout and has to run before Draw.
constexpr int BOX_W = 400, BOX_H = 236;
// Shared by the box's text area and Pango's surface and wrap width, so both sides break lines at
// the same width.
constexpr int TEXT_W = 392, TEXT_H = 230;
constexpr int LINES = 500;
constexpr int FACE = 24;

// One piece of a chat line: text in a colour (0x00BBGGRR) and style, a face, or a link.
struct Piece {
    std::string text; // GBK
    COLORREF colour;
    bool bold = false;
    bool underline = false;
    // A face's text and colour are ignored by both markups. Markup also ignores a link's colour
    // and style, but PangoMarkup treats a link as text, so there its look comes from those fields.
    enum { TEXT, FACE_PICTURE, LINK } kind = TEXT;
};

std::vector<std::vector<Piece>> ChatHistory(int lines)
{
    const char* names[] = {"牌桌老张", "小李飞刀", "快乐王五", "Lucky_Seven"};
    const COLORREF nameColours[] = {0xCC6600, 0x008000, 0x1980CC, 0x8000C0};
    const char* words[] = {"大家好，今天手气怎么样",
                           "这把稳了",
                           "Trump is hearts, attack with the pair!",
                           "谁跟我一起守住这一轮？",
                           "好的收到，我来帮忙。",
                           "再来一局！",
                           "加油",
                           "哈哈哈哈哈哈"};
    std::vector<std::vector<Piece>> history;
    for (int i = 0; i < lines; ++i) {
        std::vector<Piece> line;
        char time[16];
        std::snprintf(time, sizeof(time), "[20:%02d] ", i % 60);
        if (i % 7 == 0) {
            line.push_back({"系统通知：", 0x0000FF, true});
            line.push_back({"本周活动详情请看 ", 0x0000FF});
            line.push_back({"活动页面", RICHTEXT_LINK_COLOUR, false, true, Piece::LINK});
        } else {
            line.push_back({time, 0x808080});
            line.push_back({names[i % 4], nameColours[i % 4], i % 3 == 0});
            line.push_back({"：", 0x202020});
            line.push_back({words[i % 8], 0x202020, i % 5 == 0, i % 6 == 0});
            if (i % 3 == 1) line.push_back({"", 0, false, false, Piece::FACE_PICTURE});
        }
        history.push_back(line);
    }
    return history;
}

// The box's markup of a line.
std::string Markup(const std::vector<Piece>& line)
{
    std::string out;
    for (const Piece& p : line) {
        if (p.kind == Piece::FACE_PICTURE) {
            out += "<m=kwf微笑>";
        } else if (p.kind == Piece::LINK) {
            out += "<url_text=http://game.example/event," + p.text + ">";
        } else {
            // The colour is written in decimal: a bold piece in 0x0000FF opens with <c=255,e=b>.
            out += "<c=" + std::to_string(p.colour) + (p.bold ? ",e=b" : "") + (p.underline ? ",e=u" : "") + ">" +
                   p.text + "<>";
        }
    }
    return out + "\r\n";
}

// Pango's markup of a line (UTF-8); a face is U+FFFC, given its shape afterwards.
std::string PangoMarkup(const std::vector<Piece>& line)
{
    std::string out;
    for (const Piece& p : line) {
        if (p.kind == Piece::FACE_PICTURE) {
            // Set searches the parsed text for these same three bytes, so the two must change
            // together.
            out += "\xEF\xBF\xBC";
            continue;
        }
        char colour[16];
        // COLORREF keeps red in its low byte and Pango wants red first, so 0xCC6600 becomes
        // #0066CC.
        std::snprintf(colour, sizeof(colour), "#%02X%02X%02X", p.colour & 0xFF, (p.colour >> 8) & 0xFF,
                      (p.colour >> 16) & 0xFF);
        // Escaping keeps characters such as & and < from being parsed as markup. The result is a
        // new allocation, hence the g_free below.
        gchar* escaped = g_markup_escape_text(GbkToUtf8(p.text).c_str(), -1);
        out += std::string("<span foreground=\"") + colour + "\"" + (p.bold ? " weight=\"bold\"" : "") +
               (p.underline ? " underline=\"single\"" : "") + ">" + escaped + "</span>";
        g_free(escaped);
    }
    return out + "\n";
}

class ChatBox {
public:
    ChatBox()
    {
        bench.Core().SetInt(LUMADEX_SETTING_FONT_HEIGHT, 12);
        bench.AddSolid("kwf微笑", FACE, FACE, {0xE0C020, 0xE0C030, 0xE0C040, 0xE0C050});
        box = bench.Add<CRichTextBox>();
        box->Create(BOX_W, BOX_H, RICHTEXT_SCROLLBARS | RICHTEXT_FOLLOW | RICHTEXT_SELECTION | RICHTEXT_LINKS, 0);
        box->SetBackColor(0xE8F2F6);
        box->MoveTo(BOX_W / 2 + 10, BOX_H / 2 + 10);
        box->SetTextAreaSize(TEXT_W, TEXT_H);
        box->Show();
        for (const auto& line : ChatHistory(LINES + 64))
            lines.push_back(Markup(line));
    }
    // Lets the engine run what the box left it (removals of old objects, the deferred paint), untimed.
    void Settle(benchmark::State& state)
    {
        // Pausing is valid only inside the benchmark loop, so Settle must be called from there.
        state.PauseTiming();
        bench.Step(30);
        state.ResumeTiming();
    }
    void Fill()
    {
        // Without clearing, each iteration would add another 500 lines to those already there.
        box->Clear();
        for (int i = 0; i < LINES; ++i)
            box->AddText(lines[i].c_str());
    }
    widgetbench::WidgetBench bench{BOX_W + 20, BOX_H + 20};
    CRichTextBox* box = nullptr;
    std::vector<std::string> lines;
};

void BM_ChatLayout500(benchmark::State& state)
{
    ChatBox chat;
    for (auto _ : state) {
        chat.Fill();
        benchmark::DoNotOptimize(chat.box->GetContentHeight());
        chat.Settle(state);
    }
    state.SetItemsProcessed(state.iterations() * LINES);
}
BENCHMARK(BM_ChatLayout500)->Unit(benchmark::kMillisecond);

void BM_ChatLayoutAndDraw500(benchmark::State& state)
{
    ChatBox chat;
    for (auto _ : state) {
        chat.Fill();
        // Painted directly so that the drawing is timed; a paint left to Settle would fall in the
        // pause.
        chat.box->PaintItems(FALSE);
        chat.Settle(state);
    }
    state.SetItemsProcessed(state.iterations() * LINES);
}
BENCHMARK(BM_ChatLayoutAndDraw500)->Unit(benchmark::kMillisecond);

void BM_ChatAppendLineToFullBox(benchmark::State& state)
{
    ChatBox chat;
    // The cap equals the number of lines Fill adds, so the timed appends start from a box already
    // at its limit.
    chat.box->SetMaxLines(LINES);
    chat.Fill();
    chat.box->PaintItems(FALSE);
    size_t next = LINES;
    for (auto _ : state) {
        chat.box->AddText(chat.lines[next].c_str());
        chat.box->PaintItems(TRUE);
        next = next + 1 < chat.lines.size() ? next + 1 : LINES;
        // Within that range only 512 is a multiple of 64, so the box settles once in 64 appends.
        if (next % 64 == 0) chat.Settle(state);
    }
}
BENCHMARK(BM_ChatAppendLineToFullBox)->Unit(benchmark::kMicrosecond);

void BM_ChatScrollThreeLines(benchmark::State& state)
{
    ChatBox chat;
    chat.Fill();
    // Starting in the middle leaves room both ways, and alternating the direction keeps the view
    // there however many iterations run.
    chat.box->ScrollTo(chat.box->GetContentTop() + chat.box->GetContentHeight() / 2);
    chat.box->PaintItems(TRUE);
    bool up = true;
    for (auto _ : state) {
        if (up)
            chat.box->ScrollStepUp();
        else
            chat.box->ScrollStepDown();
        chat.box->PaintItems(TRUE);
        up = !up;
    }
}
BENCHMARK(BM_ChatScrollThreeLines)->Unit(benchmark::kMicrosecond);

// Pango's layout of the same history.
class PangoChat {
public:
    PangoChat()
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, TEXT_W, TEXT_H);
        cr = cairo_create(surface);
        layout = pango_cairo_create_layout(cr);
        font = pango_font_description_from_string("serif");
        // An absolute size is in device units, so this is 12 pixels whatever the resolution,
        // matching the box's font height setting.
        pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_width(layout, TEXT_W * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        for (const auto& line : ChatHistory(LINES + 64))
            lines.push_back(PangoMarkup(line));
    }
    ~PangoChat()
    {
        g_object_unref(layout);
        pango_font_description_free(font);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // The markup of lines [first, first + count) with a shape for every face; answers the height.
    int Set(size_t first, size_t count)
    {
        std::string markup;
        for (size_t i = first; i < first + count; ++i)
            markup += lines[i];
        PangoAttrList* attrs = nullptr;
        char* text = nullptr;
        // On a markup error the layout keeps its former content and the height is 0.
        if (!pango_parse_markup(markup.c_str(), -1, 0, &attrs, &text, nullptr, nullptr)) return 0;
        // The y is relative to the baseline: -24 * 3 / 4 puts the top 18 pixels above it and
        // leaves 6 below.
        const PangoRectangle shape{0, -FACE * PANGO_SCALE * 3 / 4, FACE * PANGO_SCALE, FACE * PANGO_SCALE};
        // Attribute indices are byte offsets into the text without tags, so the search runs over
        // text and not markup.
        for (const char* p = text; (p = std::strstr(p, "\xEF\xBF\xBC")); p += 3) {
            PangoAttribute* a = pango_attr_shape_new(&shape, &shape);
            a->start_index = static_cast<guint>(p - text);
            a->end_index = a->start_index + 3;
            // The list takes ownership of the attribute, so it isn't freed here.
            pango_attr_list_insert(attrs, a);
        }
        pango_layout_set_text(layout, text, -1);
        pango_layout_set_attributes(layout, attrs);
        // The layout holds its own reference to the attributes and its own copy of the text, so
        // both can be released.
        pango_attr_list_unref(attrs);
        g_free(text);
        int w = 0, h = 0;
        // Pango lays out lazily; asking for the size forces the work into the caller's timing.
        pango_layout_get_pixel_size(layout, &w, &h);
        return h;
    }
    void Draw(int offset)
    {
        // The box's background 0xE8F2F6 as fractions: 0xF6 / 255 is about 0.96 for red.
        cairo_set_source_rgb(cr, 0.96, 0.95, 0.91);
        cairo_paint(cr);
        // Moves the layout up so that row offset lands at the top of the surface; the height less
        // TEXT_H shows the last 230 rows.
        cairo_move_to(cr, 0, -offset);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        pango_cairo_show_layout(cr, layout);
        cairo_surface_flush(surface);
    }
    cairo_surface_t* surface;
    cairo_t* cr;
    PangoLayout* layout;
    PangoFontDescription* font;
    std::vector<std::string> lines;
};

void BM_PangoChatLayout500(benchmark::State& state)
{
    PangoChat chat;
    for (auto _ : state)
        benchmark::DoNotOptimize(chat.Set(0, LINES));
    state.SetItemsProcessed(state.iterations() * LINES);
}
BENCHMARK(BM_PangoChatLayout500)->Unit(benchmark::kMillisecond);

void BM_PangoChatLayoutAndDraw500(benchmark::State& state)
{
    PangoChat chat;
    for (auto _ : state) {
        const int h = chat.Set(0, LINES);
        chat.Draw(h - TEXT_H);
    }
    state.SetItemsProcessed(state.iterations() * LINES);
}
BENCHMARK(BM_PangoChatLayoutAndDraw500)->Unit(benchmark::kMillisecond);

void BM_PangoChatAppendLineToFullBox(benchmark::State& state)
{
    PangoChat chat;
    size_t first = 0;
    for (auto _ : state) {
        first = first + 1 < 64 ? first + 1 : 0;
        const int h = chat.Set(first, LINES);
        chat.Draw(h - TEXT_H);
    }
}
BENCHMARK(BM_PangoChatAppendLineToFullBox)->Unit(benchmark::kMicrosecond);

void BM_PangoChatScrollThreeLines(benchmark::State& state)
{
    PangoChat chat;
    const int h = chat.Set(0, LINES);
    int offset = h / 2;
    bool up = true;
    for (auto _ : state) {
        // Three lines at the 12-pixel font height. The layout was set before the loop, so only
        // drawing is timed.
        offset += up ? -36 : 36;
        chat.Draw(offset);
        up = !up;
    }
}
BENCHMARK(BM_PangoChatScrollThreeLines)->Unit(benchmark::kMicrosecond);

} // namespace
