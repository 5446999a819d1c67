#pragma once
// Turns one GBK character into 8-bit coverage for the text renderer. The renderer lays text out with its own
// fixed advances, so a source answers only "the coverage of this character in a cell of this size".

#include <cstdint>

struct GlyphFont {
    const char* face; // GBK face name; "" picks the default face
    int32_t size;     // pixel height of the em, 1 to 299
    int32_t weight;   // 400 normal; 600 and more is bold
    int32_t italic;
    int32_t underline;
};

class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    // Draws the character (1 or 2 bytes) into cell, a zeroed block of cellWidth x cellHeight bytes (rows of
    // cellWidth), as a glyph whose em box starts at row 0 and whose origin is column 0; whatever falls outside
    // the cell is cut. An underlined font draws its underline across the cell, for a space too.
    virtual void RenderGlyph(const GlyphFont& font, const char* character, int length, uint8_t* cell, int cellWidth,
                             int cellHeight) = 0;
};
