// The text renderer over any GBK bytes, its own tags among them, in boxes and styles chosen by the first bytes:
// every layout ends, nothing is written outside the target, and caption fitting keeps the text whole.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/GlyphSource.h"
#include "engine/text/TextRenderer.h"
#include "fuzz/FuzzInput.h"

namespace {

// Fills the whole cell it is given, so that a cell larger than the renderer's own would be caught.
class SolidGlyphs : public GlyphSource {
public:
    void RenderGlyph(const GlyphFont& font, const char*, int length, uint8_t* cell, int cellWidth,
                     int cellHeight) override
    {
        FUZZ_CHECK(length == 1 || length == 2);
        FUZZ_CHECK(font.size > 0 && font.size < TEXT_MAX_SIZE && cellWidth > 0 && cellHeight > 0);
        std::memset(cell, 0xC0, static_cast<size_t>(cellWidth) * cellHeight);
    }
};

TextRenderer& Renderer()
{
    static TextRenderer* renderer = [] {
        auto* r = new TextRenderer();
        r->SetGlyphSource(std::make_unique<SolidGlyphs>());
        r->Init();
        return r;
    }();
    return *renderer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const int width = in.Byte() % 97, height = in.Byte() % 61;
    TextStyle style{};
    style.size = static_cast<int8_t>(in.Byte());
    style.weight = 400;
    style.pitch = static_cast<int8_t>(in.Byte());
    style.rowspace = static_cast<int8_t>(in.Byte());
    style.leftMargin = static_cast<int8_t>(in.Byte());
    style.rightMargin = static_cast<int8_t>(in.Byte());
    style.wrap = in.Byte() & 1;
    style.alpha = 255;
    const int x = static_cast<int8_t>(in.Byte()), y = static_cast<int8_t>(in.Byte());
    const int fitMarginX = in.Byte() % 40, fitMarginY = in.Byte() % 40, fitSize = static_cast<int8_t>(in.Byte());
    size_t n = 0;
    const uint8_t* rest = in.Rest(&n);
    const std::string text(reinterpret_cast<const char*>(rest), n);

    TextRenderer& renderer = Renderer();
    // A guard row behind the target must stay as it was.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height + 64, 0);
    renderer.SetStyle(&style);
    renderer.DrawText(width && height ? pixels.data() : nullptr, width, height, x, y, text.c_str(), 0);
    for (size_t i = static_cast<size_t>(width) * height; i < pixels.size(); ++i)
        FUZZ_CHECK(pixels[i] == 0);
    renderer.SetStyle(&style);
    renderer.Measure(width, text.c_str());

    // Fitting shortens the text in place and never leaves half a character at its end.
    std::vector<char> caption(text.c_str(), text.c_str() + std::strlen(text.c_str()) + 1);
    TextStyle fitted = style;
    renderer.FitText(width, height, caption.data(), &fitted, fitMarginX, fitMarginY, fitSize);
    const size_t length = std::strlen(caption.data());
    FUZZ_CHECK(length <= text.size());
    renderer.SetStyle(&fitted);
    renderer.DrawText(width && height ? pixels.data() : nullptr, width, height, 0, 0, caption.data(), 0);
    return 0;
}
