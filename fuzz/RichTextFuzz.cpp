// Rich-text markup of any bytes in a box on the headless engine: the first bytes choose the box's flags, size and
// line limit, the rest is markup, one AddText for each NUL-ended piece (styles must not leak from one to the next),
// laid out and painted at once (as the edit box does) or on the next tick (as the chat does), its scroll bars
// skinned or in their own look; then the pointer moves over it and clicks, everything is selected and copied, the
// text area shrinks and scrolls, and the box goes with every object it made. Links open nothing.
// The result of an input is where its items ended.
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "engine/paint/CCanvasObject.h"
#include "engine/text/GlyphSource.h"
#include "engine/text/TextRenderer.h"
#include "engine/widgets/CRichTextBox.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzItems.h"
#include "platform/base/Process.h"
#include "tests/support/WidgetBench.h"

namespace {

constexpr int VIEW_WIDTH = 400;
constexpr int VIEW_HEIGHT = 300;

// Glyphs as patterns of their bytes: no fonts needed, and every glyph still costs its drawing. The pixel at
// (x, y) of a glyph is set when (7 x + 13 y + seed) % 5 < 2: a row is the row of seed 0 and row y + 2 seed % 5, so
// every glyph of a width is one run of rows from a strip of that width, made at its first glyph.
class PatternGlyphs : public GlyphSource {
public:
    void RenderGlyph(const GlyphFont& font, const char* character, int length, uint8_t* cell, int cellWidth,
                     int cellHeight) override
    {
        const uint32_t seed = static_cast<uint8_t>(character[0]) * 31u +
                              (length == 2 ? static_cast<uint8_t>(character[1]) : 0) +
                              static_cast<uint32_t>(font.weight);
        if (cellWidth <= 0 || cellHeight <= 0 || cellWidth >= TEXT_MAX_SIZE || cellHeight >= TEXT_MAX_SIZE) return;
        std::unique_ptr<uint8_t[]>& strip = m_strips[cellWidth];
        if (!strip) {
            strip = std::make_unique<uint8_t[]>(static_cast<size_t>(cellWidth) * STRIP_ROWS);
            for (int y = 0; y < STRIP_ROWS; ++y)
                for (int x = 0; x < cellWidth; ++x)
                    strip[static_cast<size_t>(y) * cellWidth + x] = ((x * 7 + y * 13) % 5) < 2 ? 255 : 0;
        }
        const size_t first = (seed % 5) * 2 % 5;
        std::memcpy(cell, strip.get() + first * cellWidth, static_cast<size_t>(cellWidth) * cellHeight);
    }

private:
    static constexpr int STRIP_ROWS = TEXT_MAX_SIZE + 5;
    std::unique_ptr<uint8_t[]> m_strips[TEXT_MAX_SIZE];
};

// A box that answers "url_load=" tags as the chat does: taken when the text is not empty.
class LoadingBox : public CRichTextBox {
public:
    int OnUrlLoad(const char* text, const char* url, int, const char* extra) override
    {
        FUZZ_CHECK(text && url);
        (void)extra;
        return *text ? 1 : 0;
    }
};

bool OpenNothing(const std::string&)
{
    return true;
}

// A skin for the scroll bars, as the program's packs give one, by engine string setting from the first bar one.
constexpr const char* SKIN[] = {"skin_VertBack", "skin_VertBtn",  "skin_VertPattern", "skin_VertUp",
                                "skin_VertDown", "skin_HorzBack", "skin_HorzBtn",     "skin_HorzPattern",
                                "skin_HorzLeft", "skin_HorzRight"};
static_assert(std::size(SKIN) == LUMADEX_SETTING_SCROLLBAR_LAST - LUMADEX_SETTING_SCROLLBAR_FIRST + 1);

widgetbench::WidgetBench& Bench()
{
    static widgetbench::WidgetBench bench(VIEW_WIDTH, VIEW_HEIGHT);
    static const bool ready = [] {
        bench.Objects().GetTextRenderer()->SetGlyphSource(std::make_unique<PatternGlyphs>());
        bench.Core().SetInt(LUMADEX_SETTING_FONT_HEIGHT, 12);
        // Nothing reads what the frames draw: a view of one pixel costs none of their time, and canvases keep
        // no pixels (text is still laid out and drawn, glyph by glyph).
        bench.Paint().SetViewSize(1, 1);
        CCanvasObject::SetPixelsDrawn(false);
        // What markup may name: a picture, an animation of three frames, a button's three states.
        bench.AddSolid("pic", 30, 20, {0x3060c0});
        bench.AddSolid("anim", 16, 16, {0x102030, 0x405060, 0x708090});
        bench.AddSolid("btn", 24, 16, {0x808080, 0xa0a0a0, 0x606060});
        // The bars' skin; each input chooses it or the bars' own look.
        for (size_t i = 0; i < std::size(SKIN); ++i) {
            const uint16_t across = 14, along = (i % 5 == 0) ? 40 : (i % 5 == 1 ? 20 : 14);
            bench.AddSolid(SKIN[i], i < 5 ? across : along, i < 5 ? along : across, {0x404040, 0x808080, 0xa0a0a0});
        }
        platform::SetWebAddressOpener(&OpenNothing);
        return true;
    }();
    (void)ready;
    return bench;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    widgetbench::WidgetBench& b = Bench();
    // The bench as every input finds it: what one input made is gone before the next.
    static const uint32_t s_nObjects = b.Objects().GetObjectCount();
    FUZZ_CHECK(b.Objects().GetObjectCount() == s_nObjects);
    FuzzInput in(data, size);
    const uint8_t choice = in.Byte();
    uint32_t flags = 0;
    if (choice & 0x01) flags |= RICHTEXT_LINKS;
    if (choice & 0x02) flags |= RICHTEXT_URL_LOAD;
    if (choice & 0x04) flags |= RICHTEXT_SELECTION;
    if (choice & 0x08) flags |= RICHTEXT_SCROLLBARS;
    if (choice & 0x10) flags |= RICHTEXT_FOLLOW;
    if (choice & 0x20) flags |= RICHTEXT_SINGLE_LINE;
    if (choice & 0x40) flags |= RICHTEXT_AUTO_HEIGHT;
    if (choice & 0x80) flags |= RICHTEXT_PASSWORD;
    const int width = 8 + (in.Byte() % 40) * 8;
    const int height = 8 + (in.Byte() % 30) * 8;
    const uint8_t lines = in.Byte();
    if (lines & 0x40) flags |= RICHTEXT_IMMEDIATE;
    // Skinned bars, or (no image names) the bars' own look.
    for (size_t i = 0; i < std::size(SKIN); ++i)
        b.Core().SetString(LUMADEX_SETTING_SCROLLBAR_FIRST + static_cast<uint32_t>(i), (lines & 0x20) ? SKIN[i] : "");
    const uint8_t pointX = in.Byte(), pointY = in.Byte();

    CRichTextBox* box = (flags & RICHTEXT_URL_LOAD) ? new LoadingBox() : new CRichTextBox();
    b.Add(box);
    box->Create(width, height, flags, 0);
    box->MoveTo(20 + width / 2, 20 + height / 2);
    box->Show();
    box->Changed();
    if (lines & 0x80) box->SetMaxLines(1 + (lines & 0x0F));

    size_t n = 0;
    const uint8_t* rest = in.Rest(&n);
    const std::string markup(reinterpret_cast<const char*>(rest), n);
    for (size_t at = 0; at <= markup.size();) {
        const size_t end = std::min(markup.find('\0', at), markup.size());
        box->AddText(markup.substr(at, end - at).c_str());
        at = end + 1;
    }
    int count = 0;
    for (RichTextItem* item = box->FirstItem(); item; item = item->next)
        ++count;
    FUZZ_CHECK(count == box->GetItemCount());
    FUZZ_CHECK(box->GetContentHeight() >= 0 && box->GetLineCount() >= 0);

    b.Deliver();
    const int x = 20 + pointX % (width + 8), y = 20 + pointY % (height + 8);
    b.MouseMove(x, y);
    b.Click(x, y);
    box->SelectAll();
    box->CopySelection();
    box->SetTextAreaSize(width / 2 + 1, height / 2 + 1);
    box->ScrollStepUp();
    box->ScrollStepDown();
    b.Deliver();
    if (FuzzResultsKept()) AppendItems(FuzzResult(), *box);
    b.Root()->RemoveObject(box, FALSE);
    b.Deliver();
    b.Step(20);
    // The next input's first press is no second click of this one's: presses at one point within the double-click
    // time make a double click, and two inputs often share the bytes that place theirs. The clock passes that time
    // without the ticks an idle engine would rest through.
    b.Engine().Clock().Advance(DEFAULT_DOUBLE_CLICK_TIME);
    return 0;
}
