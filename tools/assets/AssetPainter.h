#pragma once
// Drawing helpers over one cairo context: fills, rounded shapes, suit symbols and text in the CJK faces, all in
// the palette's colours (0xRRGGBB). Coordinates are the context's own (the frame's pixels).

#include <cstdint>
#include <string>

#include <cairo.h>

enum class TextFace { Sans, SansBold, Serif, SerifBold };

class AssetPainter {
public:
    explicit AssetPainter(cairo_t* cr) : m_cr(cr) {}
    cairo_t* Context() const { return m_cr; }

    void SetColor(uint32_t rgb, double alpha = 1.0);
    // A linear gradient from (x0, y0) in the first colour to (x1, y1) in the second as the source.
    void SetGradient(double x0, double y0, double x1, double y1, uint32_t from, uint32_t to, double alpha = 1.0);
    void SetVerticalGradient(double y0, double y1, uint32_t top, uint32_t bottom, double alpha = 1.0)
    {
        SetGradient(0, y0, 0, y1, top, bottom, alpha);
    }
    // Across [0, w]: the edge colour at both sides, the middle colour in the middle (a rounded bar of wood).
    void SetAcrossGradient(double w, uint32_t edge, uint32_t middle);
    void RoundedRect(double x, double y, double w, double h, double r);
    void FillRoundedRect(double x, double y, double w, double h, double r, uint32_t rgb, double alpha = 1.0);
    void StrokeRoundedRect(double x, double y, double w, double h, double r, double width, uint32_t rgb,
                           double alpha = 1.0);
    // A raised panel: a gradient body, a light rim on top, a dark rim around.
    void Bevel(double x, double y, double w, double h, double r, uint32_t top, uint32_t bottom, uint32_t rim);
    void Circle(double cx, double cy, double r, uint32_t rgb, double alpha = 1.0);

    // The suit symbol (0 diamonds, 1 clubs, 2 hearts, 3 spades) filled, centred on (cx, cy), size tall,
    // upside down when flipped.
    void Suit(int suit, double cx, double cy, double size, uint32_t rgb, bool flipped = false, double alpha = 1.0);
    static uint32_t SuitColor(int suit);

    // UTF-8 text with its ink box centred in the box, shrunk to fit its width; returns the size used.
    double TextInBox(const std::string& text, TextFace face, double size, double x, double y, double w, double h,
                     uint32_t rgb, double alpha = 1.0);
    // The same, squeezed horizontally to fit rather than shrunk, so that the height stays (card indices).
    // embolden thickens the strokes by that many pixels, for glyphs that must read at a few pixels high.
    void TextFitted(const std::string& text, TextFace face, double x, double y, double w, double h, uint32_t rgb,
                    double embolden = 0);
    // One character of an image font: scaled as the reference character would be to fill the box, so that
    // signs such as '-' keep their own height, and centred in it.
    void GlyphInCell(const std::string& text, TextFace face, double x, double y, double w, double h, uint32_t rgb,
                     const std::string& reference = "0");
    // A caption with a soft shadow below it.
    double Caption(const std::string& text, TextFace face, double size, double x, double y, double w, double h,
                   uint32_t rgb, uint32_t shadow);
    // Text outlined in outline colour first, for light text on busy ground.
    double OutlinedText(const std::string& text, TextFace face, double size, double x, double y, double w, double h,
                        uint32_t rgb, uint32_t outline, double outlineWidth);

    // The rounded shoulders of a bust across [0, w], rising from the bottom to the neck at neckY.
    void Shoulders(double w, double bottom, double neckY, uint32_t rgb);
    // A five-pointed star.
    void Star(double cx, double cy, double r, uint32_t rgb, double alpha = 1.0);

private:
    void SelectFace(TextFace face, double size);
    // Fills (and thickens) the text path of text whose ink box is ext, scaled by sx, sy from (x, y).
    void FillScaledText(const std::string& text, const cairo_text_extents_t& ext, double x, double y, double sx,
                        double sy, uint32_t rgb, double embolden);
    void TextPath(const std::string& text, TextFace face, double size, double x, double y, double w, double h,
                  double* usedSize);

    cairo_t* m_cr;
};
