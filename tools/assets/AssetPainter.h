#pragma once
// Drawing helpers over one cairo context: fills, rounded shapes, suit symbols and text in the CJK faces, all in
// the palette's colours (0xRRGGBB). Coordinates are the context's own (the frame's pixels).

#include <cstdint>
#include <string>

typedef struct _cairo cairo_t;

enum class TextFace { Sans, SansBold, Serif, SerifBold };

class AssetPainter {
public:
    explicit AssetPainter(cairo_t* cr) : m_cr(cr) {}
    cairo_t* Context() const { return m_cr; }

    void SetColor(uint32_t rgb, double alpha = 1.0);
    // A vertical gradient from top colour to bottom colour over [y0, y1] as the source.
    void SetVerticalGradient(double y0, double y1, uint32_t top, uint32_t bottom, double alpha = 1.0);
    void RoundedRect(double x, double y, double w, double h, double r);
    void FillRoundedRect(double x, double y, double w, double h, double r, uint32_t rgb, double alpha = 1.0);
    void StrokeRoundedRect(double x, double y, double w, double h, double r, double width, uint32_t rgb,
                           double alpha = 1.0);
    // A raised panel: a gradient body, a light rim on top, a dark rim around.
    void Bevel(double x, double y, double w, double h, double r, uint32_t top, uint32_t bottom, uint32_t rim);
    void Circle(double cx, double cy, double r, uint32_t rgb, double alpha = 1.0);

    // The suit symbol (0 diamonds, 1 clubs, 2 hearts, 3 spades) filled, centred on (cx, cy), size tall,
    // upside down when flipped.
    void Suit(int suit, double cx, double cy, double size, uint32_t rgb, bool flipped = false);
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
    double OutlinedText(const std::string& text, TextFace face, double size, double x, double y, double w,
                        double h, uint32_t rgb, uint32_t outline, double outlineWidth);

    // A five-pointed star.
    void Star(double cx, double cy, double r, uint32_t rgb, double alpha = 1.0);

private:
    void SelectFace(TextFace face, double size);
    void TextPath(const std::string& text, TextFace face, double size, double x, double y, double w, double h,
                  double* usedSize);

    cairo_t* m_cr;
};
