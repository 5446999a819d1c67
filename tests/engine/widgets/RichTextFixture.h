#pragma once
// Rich text boxes on the headless widget bench: boxes made as callers make them, glyphs drawn as patterns of
// their own bytes (no fonts needed) and counted, a recording web address opener, and views of the items.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameCore.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/text/GlyphSource.h"
#include "engine/widgets/CRichEditBox.h"
#include "engine/widgets/CRichTextBox.h"
#include "platform/window/Clipboard.h"
#include "platform/window/Input.h"
#include "platform/window/InputRouter.h"
#include "platform/window/Message.h"
#include "platform/base/Process.h"
#include "tests/support/WidgetBench.h"

namespace richtext {

// Each glyph a pattern made from its bytes and size, so that a glyph copied from the wrong place shows; counted.
class PatternGlyphs : public GlyphSource {
public:
    PatternGlyphs(int* count, std::string* log) : m_pCount(count), m_pLog(log) {}
    void RenderGlyph(const GlyphFont& font, const char* character, int length, uint8_t* cell, int cellWidth,
                     int cellHeight) override
    {
        ++*m_pCount;
        m_pLog->append(character, static_cast<size_t>(length));
        uint32_t seed =
            static_cast<uint8_t>(character[0]) * 31u + (length == 2 ? static_cast<uint8_t>(character[1]) : 0);
        seed += static_cast<uint32_t>(font.weight) + static_cast<uint32_t>(font.italic) * 5;
        for (int y = 0; y < cellHeight; ++y)
            for (int x = 0; x < cellWidth; ++x)
                cell[y * cellWidth + x] = ((x * 7 + y * 13 + seed) % 5) < 2 ? 255 : 0;
        if (font.underline)
            for (int x = 0; x < cellWidth; ++x)
                cell[(cellHeight - 1) * cellWidth + x] = 255;
    }

private:
    int* m_pCount;
    std::string* m_pLog;
};

inline std::vector<std::string>& OpenedAddresses()
{
    static std::vector<std::string> opened;
    return opened;
}

inline bool RecordAddress(const std::string& address)
{
    OpenedAddresses().push_back(address);
    return true;
}

inline std::vector<RichTextItem*> Items(CRichTextBox* box)
{
    std::vector<RichTextItem*> items;
    for (RichTextItem* it = box->FirstItem(); it; it = it->next)
        items.push_back(it);
    return items;
}

// The glyphs' bytes, with "@" for each object.
inline std::string Text(CRichTextBox* box)
{
    std::string text;
    for (RichTextItem* it = box->FirstItem(); it; it = it->next)
        text += it->IsObject() ? std::string("@") : std::string(it->text);
    return text;
}

// What CF_TEXT holds, or "<none>".
inline std::string ClipboardText()
{
    if (!OpenClipboard(nullptr)) return "<closed>";
    std::string text = "<none>";
    if (HGLOBAL block = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(block))) {
            text.assign(bytes, strnlen(bytes, GlobalSize(block)));
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return text;
}

inline void SetClipboardText(const char* text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const size_t n = std::strlen(text) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(GlobalLock(block), text, n);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

// A box whose paint marks tests can read.
class ProbeBox : public CRichTextBox {
public:
    int PaintedLastX() const { return m_nPaintedLastX; }
    int PaintedLastY() const { return m_nPaintedLastY; }
    int LayoutX() const { return m_nLayoutX; }
    int LayoutY() const { return m_nLayoutY; }
};

class RichTextTest : public ::testing::Test {
public:
    // Where boxes put the top-left corner of their text area.
    static constexpr int LEFT = 20;
    static constexpr int TOP = 20;

protected:
    RichTextTest()
    {
        b.Objects().GetTextRenderer()->SetGlyphSource(std::make_unique<PatternGlyphs>(&glyphsDrawn, &glyphLog));
        b.Core().SetInt(LUMADEX_SETTING_FONT_HEIGHT, 12);
        platform::SetWebAddressOpener(&RecordAddress);
        OpenedAddresses().clear();
    }
    ~RichTextTest() override { platform::SetWebAddressOpener(nullptr); }

    // The text area's top-left corner at (LEFT, TOP) of the scene.
    template <typename T = CRichTextBox> T* Make(int width, int height, uint32_t flags)
    {
        auto* box = b.Add<T>();
        box->Create(width, height, flags, 0);
        Place(box, width, height);
        return box;
    }
    CRichEditBox* MakeEdit(int width, int height, uint32_t flags)
    {
        auto* box = b.Add<CRichEditBox>();
        box->Create(width, height, flags);
        Place(box, width, height);
        return box;
    }
    void Place(CRichTextBox* box, int width, int height)
    {
        box->MoveTo(LEFT + width / 2, TOP + height / 2);
        box->Show();
        box->Changed();
    }
    // Ctrl held as the window's key messages say.
    void Control(bool down)
    {
        SetFocus(b.Core().GetMainWnd());
        platform::InputRouter::Key(VK_CONTROL, down, 0x1D);
        testimages::PumpMessages();
    }
    // A character typed as the input module hands it on (one byte, or the two of a GBK character).
    void TypeChar(CRichEditBox* box, const char* ch)
    {
        InputState state{};
        state.character[0] = static_cast<uint8_t>(ch[0]);
        if (static_cast<uint8_t>(ch[0]) >= 0x81) state.character[1] = static_cast<uint8_t>(ch[1]);
        const EventRecord record = MakeEventRecord(box->GetId(), LUMADEX_EVENT_CHAR, 0, ToEventParam(&state));
        box->OnEvent(&record);
    }
    void Key(CRichTextBox* box, uint32_t vk)
    {
        InputState state{};
        state.keyDown = vk;
        const EventRecord record = MakeEventRecord(box->GetId(), LUMADEX_EVENT_KEY_DOWN, 0, ToEventParam(&state));
        box->OnEvent(&record);
    }

    widgetbench::WidgetBench b{400, 300};
    int glyphsDrawn = 0;
    std::string glyphLog; // the characters drawn, in order
};

} // namespace richtext
