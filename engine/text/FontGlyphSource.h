#pragma once
// Glyphs from the system's fonts through FreeType, faces chosen by fontconfig. The game's face names map to
// Chinese faces: "宋体" (and the empty name) to a Song face, "黑体" and "幼圆" to a Hei face; any other name is
// matched by fontconfig for Chinese text, else the Song face serves. Bold is the face's own when it has one,
// else made by thickening the outline; italic slants the outline. Rendered coverage is cached.

#include <memory>
#include <string>

#include "engine/text/GlyphSource.h"

class FontGlyphSource : public GlyphSource {
public:
    // Null when no Chinese face can be found.
    static std::unique_ptr<FontGlyphSource> Create();
    // The source every renderer of the process shares while any holds it (a later caller waits for its making):
    // they draw from the same faces and the same cache, so each font file is opened and mapped once. Null as
    // Create is.
    static std::shared_ptr<FontGlyphSource> Shared();
    // Makes the shared source on a thread of its own (fontconfig's setup and the faces take milliseconds), so
    // that the first renderer finds it ready.
    static void PrepareShared();
    ~FontGlyphSource() override;

    void RenderGlyph(const GlyphFont& font, const char* character, int length, uint8_t* cell, int cellWidth,
                     int cellHeight) override;

    // The font file that serves the face name at the weight; empty when none does.
    std::string FontFileFor(const char* face, int weight);

private:
    struct Impl;
    explicit FontGlyphSource(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_pImpl;
};
