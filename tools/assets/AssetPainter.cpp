/*
 * Draws shapes and text on one cairo context, with y growing downwards. The usual path through a
 * method is to lay out an outline, set the source colour and then fill or stroke, which uses the
 * outline up. Text is measured first, then shrunk or scaled to its box and drawn as an outline
 * too. Colour, font and line width stay set on the context after most calls, so a caller cannot
 * count on its earlier settings.
 */
#include "tools/assets/AssetPainter.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

#include "tools/assets/Palette.h"

namespace {

// Colours are 0xRRGGBB and cairo wants 0 to 1: 0xFF8000 gives 1.0, about 0.502 and 0. Bits above
// the lowest 24 are ignored.
double Red(uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) / 255.0;
}
double Green(uint32_t rgb)
{
    return ((rgb >> 8) & 0xFF) / 255.0;
}
double Blue(uint32_t rgb)
{
    return (rgb & 0xFF) / 255.0;
}

// Unit shapes one unit tall, centred on the origin, pointing up.
void HeartPath(cairo_t* cr)
{
    // Starts at the bottom tip and goes up the left side, then down the right with the same
    // numbers mirrored. A change to one half needs its twin.
    cairo_move_to(cr, 0, 0.5);
    cairo_curve_to(cr, -0.12, 0.34, -0.52, 0.08, -0.52, -0.19);
    cairo_curve_to(cr, -0.52, -0.42, -0.32, -0.52, -0.17, -0.5);
    cairo_curve_to(cr, -0.07, -0.48, 0, -0.4, 0, -0.31);
    cairo_curve_to(cr, 0, -0.4, 0.07, -0.48, 0.17, -0.5);
    cairo_curve_to(cr, 0.32, -0.52, 0.52, -0.42, 0.52, -0.19);
    cairo_curve_to(cr, 0.52, 0.08, 0.12, 0.34, 0, 0.5);
    cairo_close_path(cr);
}

void DiamondPath(cairo_t* cr)
{
    cairo_move_to(cr, 0, -0.5);
    // The control points lie inside the straight edge, so the four sides bow slightly inwards.
    cairo_curve_to(cr, 0.1, -0.32, 0.24, -0.14, 0.4, 0);
    cairo_curve_to(cr, 0.24, 0.14, 0.1, 0.32, 0, 0.5);
    cairo_curve_to(cr, -0.1, 0.32, -0.24, 0.14, -0.4, 0);
    cairo_curve_to(cr, -0.24, -0.14, -0.1, -0.32, 0, -0.5);
    cairo_close_path(cr);
}

// Adds to the current path without clearing it, so the spade and the club can call it last to
// complete their outline.
void StemPath(cairo_t* cr)
{
    cairo_move_to(cr, -0.03, 0.12);
    cairo_curve_to(cr, -0.04, 0.3, -0.12, 0.44, -0.24, 0.5);
    cairo_line_to(cr, 0.24, 0.5);
    cairo_curve_to(cr, 0.12, 0.44, 0.04, 0.3, 0.03, 0.12);
    cairo_close_path(cr);
}

void SpadePath(cairo_t* cr)
{
    cairo_move_to(cr, 0, -0.5);
    cairo_curve_to(cr, -0.12, -0.32, -0.52, -0.1, -0.52, 0.14);
    cairo_curve_to(cr, -0.52, 0.33, -0.34, 0.42, -0.2, 0.4);
    cairo_curve_to(cr, -0.1, 0.39, -0.03, 0.33, 0, 0.26);
    cairo_curve_to(cr, 0.03, 0.33, 0.1, 0.39, 0.2, 0.4);
    cairo_curve_to(cr, 0.34, 0.42, 0.52, 0.33, 0.52, 0.14);
    cairo_curve_to(cr, 0.52, -0.1, 0.12, -0.32, 0, -0.5);
    cairo_close_path(cr);
    StemPath(cr);
}

void ClubPath(cairo_t* cr)
{
    // Without a new sub-path, cairo_arc would draw a line from the current point to the start of
    // the circle.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, -0.25, 0.22, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_arc(cr, -0.26, 0.08, 0.22, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0.26, 0.08, 0.22, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_move_to(cr, -0.12, -0.05);
    cairo_line_to(cr, 0.12, -0.05);
    cairo_line_to(cr, 0.1, 0.14);
    cairo_line_to(cr, -0.1, 0.14);
    cairo_close_path(cr);
    StemPath(cr);
}

// The two serif faces share one family and differ only in weight, which IsBold supplies; the
// others use the sans family.
const char* FaceFamily(TextFace face)
{
    return face == TextFace::Serif || face == TextFace::SerifBold ? "Noto Serif CJK SC" : "Noto Sans CJK SC";
}

bool IsBold(TextFace face)
{
    return face == TextFace::SansBold || face == TextFace::SerifBold;
}

} // namespace

void AssetPainter::SetColor(uint32_t rgb, double alpha)
{
    cairo_set_source_rgba(m_cr, Red(rgb), Green(rgb), Blue(rgb), alpha);
}

void AssetPainter::SetGradient(double x0, double y0, double x1, double y1, uint32_t from, uint32_t to, double alpha)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, Red(from), Green(from), Blue(from), alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, Red(to), Green(to), Blue(to), alpha);
    cairo_set_source(m_cr, p);
    // The context keeps its own reference to the pattern, so only the one made here is released.
    cairo_pattern_destroy(p);
}

// The gradient runs from x = 0 to w in the current coordinates, so the shape to be filled should
// start at the origin's x.
void AssetPainter::SetAcrossGradient(double w, uint32_t edge, uint32_t middle)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, Red(edge), Green(edge), Blue(edge));
    cairo_pattern_add_color_stop_rgb(p, 0.5, Red(middle), Green(middle), Blue(middle));
    cairo_pattern_add_color_stop_rgb(p, 1, Red(edge), Green(edge), Blue(edge));
    cairo_set_source(m_cr, p);
    cairo_pattern_destroy(p);
}

void AssetPainter::RoundedRect(double x, double y, double w, double h, double r)
{
    // A radius over half the shorter side would make the corners overlap: a 10 by 20 box with r =
    // 8 gets 5.
    r = std::max(0.0, std::min(r, std::min(w, h) / 2));
    // Earlier outlines are not cleared, so a path left unfilled would be painted together with
    // this one. The straight sides come from cairo joining each arc to the next.
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(m_cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(m_cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(m_cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(m_cr);
}

void AssetPainter::FillRoundedRect(double x, double y, double w, double h, double r, uint32_t rgb, double alpha)
{
    RoundedRect(x, y, w, h, r);
    SetColor(rgb, alpha);
    cairo_fill(m_cr);
}

void AssetPainter::StrokeRoundedRect(double x, double y, double w, double h, double r, double width, uint32_t rgb,
                                     double alpha)
{
    // A stroke lies half on each side of its line. Moving the line in by half the width keeps the
    // ink in the box: x = 0, w = 10 and width 2 put the line at 1 to 9 and the ink at 0 to 10.
    RoundedRect(x + width / 2, y + width / 2, w - width, h - width, r);
    SetColor(rgb, alpha);
    cairo_set_line_width(m_cr, width);
    cairo_stroke(m_cr);
}

void AssetPainter::Bevel(double x, double y, double w, double h, double r, uint32_t top, uint32_t bottom, uint32_t rim)
{
    // The rim is a full shape, and the smaller gradient shape on top leaves one unit of it showing
    // all round.
    RoundedRect(x, y, w, h, r);
    SetColor(rim);
    cairo_fill(m_cr);
    RoundedRect(x + 1, y + 1, w - 2, h - 2, std::max(0.0, r - 1));
    SetVerticalGradient(y, y + h, top, bottom);
    cairo_fill(m_cr);
    // The light catches the upper edge.
    cairo_save(m_cr);
    // A clip can only be narrowed, so the save and restore around it are what lift it again. The
    // line at y + 2 covers y + 1.5 to y + 2.5, starting right at the clip's top edge.
    RoundedRect(x + 1.5, y + 1.5, w - 3, h - 3, std::max(0.0, r - 1.5));
    cairo_clip(m_cr);
    cairo_set_line_width(m_cr, 1);
    cairo_move_to(m_cr, x + r, y + 2);
    cairo_line_to(m_cr, x + w - r, y + 2);
    cairo_set_source_rgba(m_cr, 1, 1, 1, 0.45);
    cairo_stroke(m_cr);
    cairo_restore(m_cr);
}

void AssetPainter::Circle(double cx, double cy, double r, uint32_t rgb, double alpha)
{
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, cx, cy, r, 0, 2 * M_PI);
    SetColor(rgb, alpha);
    cairo_fill(m_cr);
}

// Suits are 0 diamond, 1 club, 2 heart, and any other number a spade; SuitColor relies on the same
// numbering.
void AssetPainter::Suit(int suit, double cx, double cy, double size, uint32_t rgb, bool flipped, double alpha)
{
    cairo_save(m_cr);
    cairo_translate(m_cr, cx, cy);
    // The unit shape grows to size, which must not be zero, as cairo rejects a scale that cannot
    // be inverted. With cy = 50 and size 20 the heart's tip falls at 60, or at 40 when flipped.
    cairo_scale(m_cr, size, flipped ? -size : size);
    cairo_new_path(m_cr);
    switch (suit) {
    case 0:
        DiamondPath(m_cr);
        break;
    case 1:
        ClubPath(m_cr);
        break;
    case 2:
        HeartPath(m_cr);
        break;
    default:
        SpadePath(m_cr);
        break;
    }
    // Outlines that overlap and run the same way, such as a spade's body and stem, fill as one
    // area; the even-odd rule would leave a gap where they meet.
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    SetColor(rgb, alpha);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

uint32_t AssetPainter::SuitColor(int suit)
{
    return suit == 0 || suit == 2 ? palette::SUIT_RED : palette::SUIT_BLACK;
}

void AssetPainter::SelectFace(TextFace face, double size)
{
    cairo_select_font_face(m_cr, FaceFamily(face), CAIRO_FONT_SLANT_NORMAL,
                           IsBold(face) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(m_cr, size);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // Without hinting, glyph sizes follow the font size smoothly, which the half-step fitting and
    // the scaling from size 100 depend on.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(m_cr, options);
    cairo_font_options_destroy(options);
}

void AssetPainter::TextPath(const std::string& text, TextFace face, double size, double x, double y, double w, double h,
                            double* usedSize)
{
    cairo_text_extents_t ext;
    // Tries the wanted size, then half a unit less each time, until the text fits. It stops at 6
    // even if the text is still too large, so very long text can run out of its box.
    for (;;) {
        SelectFace(face, size);
        cairo_text_extents(m_cr, text.c_str(), &ext);
        if ((ext.x_advance <= w && ext.height <= h) || size <= 6) break;
        size -= 0.5;
    }
    // The ink box is centred; CJK faces' side bearings would pull the advance box off centre.
    const double tx = x + (w - ext.width) / 2 - ext.x_bearing;
    // The bearing is the distance from the baseline to the top of the ink, negative upwards: with
    // h = 20, ink height 14 and bearing -12 the baseline is at y + 15 and the ink covers y + 3 to
    // y + 17.
    const double ty = y + (h - ext.height) / 2 - ext.y_bearing;
    cairo_new_path(m_cr);
    cairo_move_to(m_cr, tx, ty);
    cairo_text_path(m_cr, text.c_str());
    if (usedSize) *usedSize = size;
}

// Returns the size that was really used, so a caller can draw related text to match.
double AssetPainter::TextInBox(const std::string& text, TextFace face, double size, double x, double y, double w,
                               double h, uint32_t rgb, double alpha)
{
    double used = size;
    TextPath(text, face, size, x, y, w, h, &used);
    SetColor(rgb, alpha);
    cairo_fill(m_cr);
    return used;
}

void AssetPainter::FillScaledText(const std::string& text, const cairo_text_extents_t& ext, double x, double y,
                                  double sx, double sy, uint32_t rgb, double embolden)
{
    cairo_save(m_cr);
    cairo_translate(m_cr, x, y);
    cairo_scale(m_cr, sx, sy);
    cairo_new_path(m_cr);
    // Cancels the bearings, so that x and y mean the top left corner of the ink.
    cairo_move_to(m_cr, -ext.x_bearing, -ext.y_bearing);
    cairo_text_path(m_cr, text.c_str());
    // Restoring brings back the old scale but leaves the path, which is not part of the saved
    // state.
    cairo_restore(m_cr);
    SetColor(rgb);
    if (embolden > 0) {
        // The path is kept in pixels, so the stroke thickens by the same amount at every scale.
        cairo_set_line_width(m_cr, embolden);
        cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
        // The fill keeps the path for the stroke, which adds half of embolden on each side.
        cairo_fill_preserve(m_cr);
        cairo_stroke(m_cr);
        return;
    }
    cairo_fill(m_cr);
}

void AssetPainter::TextFitted(const std::string& text, TextFace face, double x, double y, double w, double h,
                              uint32_t rgb, double embolden)
{
    // The size 100 serves only for measuring; the scale factors computed from it set the final
    // size.
    SelectFace(face, 100);
    cairo_text_extents_t ext;
    cairo_text_extents(m_cr, text.c_str(), &ext);
    // Blank text has no ink, and its zero extent would be a divisor below.
    if (ext.width <= 0 || ext.height <= 0) return;
    const double sy = h / ext.height;
    // The height is always filled and only the width gives way: ink of 200 by 80 in a box of 60 by
    // 40 gives sy = 0.5 and sx = 0.3.
    const double sx = std::min(sy, w / ext.width);
    FillScaledText(text, ext, x + (w - ext.width * sx) / 2, y, sx, sy, rgb, embolden);
}

// The scale comes from the reference text, so glyphs drawn with the same reference and cell share
// one height scale, and a small one stays small.
void AssetPainter::GlyphInCell(const std::string& text, TextFace face, double x, double y, double w, double h,
                               uint32_t rgb, const std::string& reference)
{
    SelectFace(face, 100);
    cairo_text_extents_t ref, ext;
    cairo_text_extents(m_cr, reference.c_str(), &ref);
    cairo_text_extents(m_cr, text.c_str(), &ext);
    if (ref.width <= 0 || ref.height <= 0 || ext.width <= 0) return;
    const double sy = h / ref.height;
    // The wider of the two sets the limit, so a glyph broader than the reference is squeezed into
    // the cell instead of spilling over.
    const double sx = std::min(sy, w / std::max(ref.width, ext.width));
    FillScaledText(text, ext, x + (w - ext.width * sx) / 2, y + (h - ext.height * sy) / 2, sx, sy, rgb, 0);
}

double AssetPainter::Caption(const std::string& text, TextFace face, double size, double x, double y, double w,
                             double h, uint32_t rgb, uint32_t shadow)
{
    double used = size;
    TextPath(text, face, size, x, y + 1, w, h, &used);
    SetColor(shadow, 0.55);
    cairo_fill(m_cr);
    // The shadow pass has already found a size that fits, so starting from it gives the text the
    // same size, one unit higher.
    TextPath(text, face, used, x, y, w, h, nullptr);
    SetColor(rgb);
    cairo_fill(m_cr);
    return used;
}

double AssetPainter::OutlinedText(const std::string& text, TextFace face, double size, double x, double y, double w,
                                  double h, uint32_t rgb, uint32_t outline, double outlineWidth)
{
    double used = size;
    TextPath(text, face, size, x, y, w, h, &used);
    cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
    // The fill then covers the inner half of the stroke, so it is drawn twice as wide: an
    // outlineWidth of 2 strokes 4 and leaves 2 visible.
    cairo_set_line_width(m_cr, outlineWidth * 2);
    SetColor(outline);
    cairo_stroke_preserve(m_cr);
    SetColor(rgb);
    cairo_fill(m_cr);
    return used;
}

// The outline is symmetric about w / 2 and starts from x = 0, so the caller moves the origin for
// any other place. With bottom 100 and neckY 60 the rise is 40 and the control points lie at 72
// and 62.
void AssetPainter::Shoulders(double w, double bottom, double neckY, uint32_t rgb)
{
    const double rise = bottom - neckY;
    cairo_new_path(m_cr);
    cairo_move_to(m_cr, w * 0.08, bottom);
    cairo_curve_to(m_cr, w * 0.1, neckY + rise * 0.3, w * 0.25, neckY + rise * 0.05, w / 2, neckY);
    cairo_curve_to(m_cr, w * 0.75, neckY + rise * 0.05, w * 0.9, neckY + rise * 0.3, w * 0.92, bottom);
    cairo_close_path(m_cr);
    SetColor(rgb);
    cairo_fill(m_cr);
}

void AssetPainter::Star(double cx, double cy, double r, uint32_t rgb, double alpha)
{
    cairo_new_path(m_cr);
    for (int i = 0; i < 10; ++i) {
        // Ten corners, 36 degrees apart from the top, alternate between the outer radius and 0.42
        // of it: r = 10 gives inner corners at 4.2.
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rr = (i % 2) ? r * 0.42 : r;
        if (i == 0)
            cairo_move_to(m_cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
        else
            cairo_line_to(m_cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(m_cr);
    SetColor(rgb, alpha);
    cairo_fill(m_cr);
}
