/*
 * Draws playing cards as vector shapes from the context's origin, so a caller places a card by
 * moving the context first. DrawFace lays the card stock, uses the id to choose pips, a large ace,
 * a court or a joker for the middle, then stamps the corner index twice, the second time turned by
 * half. A court is one half-figure painted twice inside a clip. The object holds just the two
 * joker words. Drawing leaves the context's colour and line width changed, but a method that sets
 * a clip or a transform restores it before returning.
 */
#include "tools/assets/CardPainter.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <vector>

#include "tools/assets/AssetPainter.h"
#include "tools/assets/Palette.h"

using namespace palette;

namespace {

// Ids from here up have no suit or rank, so the joker test has to come before the division by 13:
// 52 / 13 would give a fifth suit, 4.
constexpr int SMALL_JOKER = 52;
constexpr int BIG_JOKER = 53;

// The corner index is laid out for a card 50 wide and grows more slowly than the card, as on real decks.
double IndexScale(double w)
{
    // Only 62 percent of the growth beyond 50 is passed on: a card 100 wide gives s = 2 and a
    // scale of 1.62, one 50 wide gives exactly 1.
    const double s = w / 50.0;
    return 1.0 + (s - 1.0) * 0.62;
}

// Places are fractions of the pip area, not of the card; DrawPips maps them to coordinates, so one
// table serves any card size.
struct Pip {
    double col; // 0 left, 0.5 middle, 1 right
    double row; // 0 top .. 1 bottom
};

// Pip places of the cards "2" to "10" (rank 0..8).
const std::vector<Pip>& PipLayout(int rank)
{
    // The entry at index rank holds rank + 2 pips. The index is not checked, so rank must stay
    // within 0..8; DrawFace sends courts and aces elsewhere. The table is static, which keeps the
    // returned reference valid after the call.
    static const std::vector<Pip> layouts[9] = {
        {{0.5, 0}, {0.5, 1}},
        {{0.5, 0}, {0.5, 0.5}, {0.5, 1}},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
        {{0, 0}, {1, 0}, {0.5, 0.5}, {0, 1}, {1, 1}},
        {{0, 0}, {1, 0}, {0, 0.5}, {1, 0.5}, {0, 1}, {1, 1}},
        {{0, 0}, {1, 0}, {0.5, 0.25}, {0, 0.5}, {1, 0.5}, {0, 1}, {1, 1}},
        {{0, 0}, {1, 0}, {0.5, 0.25}, {0, 0.5}, {1, 0.5}, {0.5, 0.75}, {0, 1}, {1, 1}},
        {{0, 0}, {1, 0}, {0, 1.0 / 3}, {1, 1.0 / 3}, {0.5, 0.5}, {0, 2.0 / 3}, {1, 2.0 / 3}, {0, 1}, {1, 1}},
        {{0, 0},
         {1, 0},
         {0.5, 1.0 / 6},
         {0, 1.0 / 3},
         {1, 1.0 / 3},
         {0, 2.0 / 3},
         {1, 2.0 / 3},
         {0.5, 5.0 / 6},
         {0, 1},
         {1, 1}},
    };
    return layouts[rank];
}

// White card stock with a thin grey edge and rounded corners of radius r.
void CardBody(AssetPainter& p, double w, double h, double r)
{
    // The edge is a full-size fill that the white body then covers, not a stroke, so it stays
    // wholly inside w x h.
    cairo_t* cr = p.Context();
    p.RoundedRect(0, 0, w, h, r);
    p.SetColor(CARD_EDGE);
    cairo_fill(cr);
    // Insetting by 1 and taking 1 off the radius keeps both corners concentric, so the edge has
    // the same width around the bends. The radius passed in must therefore be above 1; the callers
    // here give at least 3.
    p.RoundedRect(1, 1, w - 2, h - 2, r - 1);
    p.SetVerticalGradient(0, h, CARD_WHITE, 0xF4EFE2);
    cairo_fill(cr);
}

} // namespace

const char* CardPainter::RankText(int rank)
{
    static const char* const texts[13] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    // Ranks outside the table are clamped: -1 reads as "2" and 13 as "A".
    return texts[std::clamp(rank, 0, 12)];
}

void CardPainter::DrawIndex(AssetPainter& p, int card, double w) const
{
    // All the offsets below are for a card 50 wide and are multiplied by this scale. Height is not
    // needed, since the index hangs from the top left corner.
    const double si = IndexScale(w);
    if (card >= SMALL_JOKER) {
        // Two characters stacked fill the corner the client crops (12 x 28 at the smallest size).
        const std::string& word = card == BIG_JOKER ? m_strJokerBig : m_strJokerSmall;
        const uint32_t color = card == BIG_JOKER ? SUIT_RED : SUIT_BLACK;
        // The split counts bytes, not characters, so both characters must have the same UTF-8
        // length: two of three bytes make 6, cut at 3. Unequal lengths would cut inside a
        // sequence.
        const size_t half = word.size() / 2;
        p.TextFitted(word.substr(0, half), TextFace::SansBold, 1 * si, 1.5 * si, 10 * si, 10.5 * si, color);
        p.TextFitted(word.substr(half), TextFace::SansBold, 1 * si, 14.5 * si, 10 * si, 10.5 * si, color);
        return;
    }
    const int suit = card / 13, rank = card % 13;
    const uint32_t color = AssetPainter::SuitColor(suit);
    // The box is the same for each rank, so the two digits of "10" are squeezed sideways and stay
    // as tall as the other ranks.
    p.TextFitted(RankText(rank), TextFace::SerifBold, 1.2 * si, 2.2 * si, 9.6 * si, 10.6 * si, color, 0.7 * si);
    p.Suit(suit, 6 * si, 20.5 * si, 8.5 * si, color);
}

void CardPainter::DrawPips(AssetPainter& p, int suit, int rank, double w, double h) const
{
    const uint32_t color = AssetPainter::SuitColor(suit);
    // Small cards keep their pips narrower and clear of the corner index.
    const bool small = w < 60;
    const double size = w * (small ? 0.17 : 0.19);
    // The right column mirrors the left about the card's middle. At w = 50 the columns lie at 18
    // and 32, while the index box ends at 10.8; at w = 100 they lie at 33 and 67.
    const double left = w * (small ? 0.36 : 0.33), right = w - left;
    const double top = h * (small ? 0.19 : 0.2), bottom = h - top;
    for (const Pip& pip : PipLayout(rank)) {
        const double x = left + (right - left) * pip.col;
        const double y = top + (bottom - top) * pip.row;
        // Pips strictly below the middle are turned over so the card reads from both ends; those
        // at exactly 0.5 stay upright.
        p.Suit(suit, x, y, size, color, pip.row > 0.5);
    }
}

void CardPainter::DrawCourtFigure(AssetPainter& p, int suit, int rank, double fw, double fh) const
{
    // One half of a double-headed court card, in a box fw x fh with the cut at the bottom.
    cairo_t* cr = p.Context();
    // Diamonds and hearts wear red, clubs and spades dark blue. The jack's cap tests this same
    // value to take the contrasting colour.
    const uint32_t robe = (suit == 0 || suit == 2) ? RED : BLUE_DARK;
    const uint32_t trim = GOLD;
    const double cx = fw / 2;
    // What each court holds, behind the shoulder: the king a sword, the queen a flower, the jack a staff.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Rank 11 is the king, 10 the queen, and the last branch takes the jack, 9. The held object is
    // painted first so that the robe and head, painted later, lie over it.
    if (rank == 11) {
        cairo_move_to(cr, fw * 0.8, fh * 0.98);
        cairo_line_to(cr, fw * 0.8, fh * 0.28);
        cairo_set_line_width(cr, std::max(1.0, fw * 0.05));
        p.SetColor(GREY_LIGHT);
        cairo_stroke(cr);
        cairo_move_to(cr, fw * 0.7, fh * 0.74);
        cairo_line_to(cr, fw * 0.9, fh * 0.74);
        cairo_set_line_width(cr, std::max(1.0, fw * 0.05));
        p.SetColor(GOLD);
        cairo_stroke(cr);
    } else if (rank == 10) {
        cairo_move_to(cr, fw * 0.22, fh * 0.98);
        cairo_line_to(cr, fw * 0.22, fh * 0.5);
        cairo_set_line_width(cr, std::max(0.8, fw * 0.03));
        p.SetColor(GREEN_DARK);
        cairo_stroke(cr);
        // Five petals 72 degrees apart. Both offsets use fw, not fh, so the ring stays round
        // whatever the shape of the box.
        for (int i = 0; i < 5; ++i) {
            const double a = i * 2 * M_PI / 5;
            p.Circle(fw * 0.22 + std::cos(a) * fw * 0.06, fh * 0.46 + std::sin(a) * fw * 0.06, fw * 0.05, RED_LIGHT);
        }
        p.Circle(fw * 0.22, fh * 0.46, fw * 0.04, GOLD);
    } else {
        cairo_move_to(cr, fw * 0.8, fh * 0.98);
        cairo_line_to(cr, fw * 0.8, fh * 0.22);
        cairo_set_line_width(cr, std::max(1.0, fw * 0.04));
        p.SetColor(WOOD_LIGHT);
        cairo_stroke(cr);
        p.Suit(0, fw * 0.8, fh * 0.2, fw * 0.14, GOLD);
    }
    // Painted after the held object so that the robe can cover its lower end, and before the
    // collar, band and head, which sit on top.
    p.Shoulders(fw, fh, fh * 0.58, robe);
    // A gold collar and a front band.
    cairo_new_path(cr);
    cairo_move_to(cr, fw * 0.3, fh * 0.64);
    cairo_curve_to(cr, fw * 0.4, fh * 0.74, fw * 0.6, fh * 0.74, fw * 0.7, fh * 0.64);
    cairo_set_line_width(cr, std::max(1.0, fw * 0.06));
    p.SetColor(trim);
    cairo_stroke(cr);
    cairo_rectangle(cr, cx - fw * 0.05, fh * 0.72, fw * 0.1, fh * 0.28);
    p.SetColor(trim);
    cairo_fill(cr);
    // Head.
    const double headR = fw * 0.165;
    // The radius follows the width and the height of the head follows fh. For a 100 x 140 card the
    // half is 46 x 50.4: the centre is at 22.2, the chin at 29.8, just past the neck at 29.2, and
    // the crown's middle point at 4.3, still inside the box. Check these when changing either
    // factor.
    const double headY = fh * 0.44;
    if (rank == 10) { // the queen's long hair behind the face
        p.FillRoundedRect(cx - headR * 1.35, headY - headR * 1.1, headR * 2.7, headR * 2.6, headR, HAIR);
    }
    // The face must follow the hair and come before the eyes, beard and headwear, which all
    // overlap it.
    p.Circle(cx, headY, headR, SKIN);
    p.Circle(cx - headR * 0.38, headY - headR * 0.05, std::max(0.5, headR * 0.12), INK);
    p.Circle(cx + headR * 0.38, headY - headR * 0.05, std::max(0.5, headR * 0.12), INK);
    if (rank == 11) { // the king's beard
        cairo_new_path(cr);
        cairo_move_to(cr, cx - headR * 0.8, headY + headR * 0.3);
        cairo_curve_to(cr, cx - headR * 0.6, headY + headR * 1.6, cx + headR * 0.6, headY + headR * 1.6,
                       cx + headR * 0.8, headY + headR * 0.3);
        cairo_close_path(cr);
        p.SetColor(GREY_LIGHT);
        cairo_fill(cr);
    }
    // Headwear: crown, tiara or cap.
    const double top = headY - headR;
    // Each headwear shape starts from an empty path; leftover segments would be filled along with
    // it.
    cairo_new_path(cr);
    if (rank == 11) {
        cairo_move_to(cr, cx - headR * 1.05, top + headR * 0.2);
        cairo_line_to(cr, cx - headR * 1.15, top - headR * 1.1);
        cairo_line_to(cr, cx - headR * 0.55, top - headR * 0.45);
        cairo_line_to(cr, cx, top - headR * 1.35);
        cairo_line_to(cr, cx + headR * 0.55, top - headR * 0.45);
        cairo_line_to(cr, cx + headR * 1.15, top - headR * 1.1);
        cairo_line_to(cr, cx + headR * 1.05, top + headR * 0.2);
        cairo_close_path(cr);
        p.SetColor(GOLD);
        cairo_fill(cr);
        p.Circle(cx, top - headR * 0.45, std::max(0.6, headR * 0.18), RED);
    } else if (rank == 10) {
        cairo_move_to(cr, cx - headR * 0.9, top + headR * 0.25);
        cairo_curve_to(cr, cx - headR * 0.5, top - headR * 0.9, cx + headR * 0.5, top - headR * 0.9, cx + headR * 0.9,
                       top + headR * 0.25);
        cairo_close_path(cr);
        p.SetColor(GOLD);
        cairo_fill(cr);
        p.Circle(cx, top - headR * 0.35, std::max(0.6, headR * 0.2), BLUE_LIGHT);
    } else {
        cairo_move_to(cr, cx - headR * 1.2, top + headR * 0.35);
        cairo_curve_to(cr, cx - headR * 1.2, top - headR * 0.8, cx + headR * 1.3, top - headR * 0.9, cx + headR * 1.2,
                       top + headR * 0.35);
        cairo_close_path(cr);
        p.SetColor(robe == RED ? BLUE : RED);
        cairo_fill(cr);
        // The feather.
        cairo_new_path(cr);
        cairo_move_to(cr, cx + headR * 0.6, top - headR * 0.3);
        cairo_curve_to(cr, cx + headR * 1.6, top - headR * 1.4, cx + headR * 2.0, top - headR * 0.6, cx + headR * 1.9,
                       top - headR * 0.1);
        cairo_set_line_width(cr, std::max(1.0, headR * 0.3));
        p.SetColor(GOLD);
        cairo_stroke(cr);
    }
    // The suit beside the head, as the court cards of a real deck carry it.
    p.Suit(suit, fw * 0.16, fh * 0.2, fw * 0.2, AssetPainter::SuitColor(suit));
}

void CardPainter::DrawCourt(AssetPainter& p, int suit, int rank, double w, double h) const
{
    cairo_t* cr = p.Context();
    // The panel is centred: 0.27 + 0.46 + 0.27 and 0.14 + 0.72 + 0.14 both make 1. The half-turn
    // below relies only on the panel's own box.
    const double x0 = w * 0.27, y0 = h * 0.14, fw = w * 0.46, fh = h * 0.72;
    p.FillRoundedRect(x0, y0, fw, fh, 2, 0xF7EBC6);
    // This outer save holds the clip for both halves; the inner saves undo only each half's
    // transform. A cairo clip can only shrink, so restoring is what lifts it.
    cairo_save(cr);
    p.RoundedRect(x0, y0, fw, fh, 2);
    cairo_clip(cr);
    cairo_save(cr);
    cairo_translate(cr, x0, y0);
    // The figure gets half the panel height, which puts its bottom edge on the cut line.
    DrawCourtFigure(p, suit, rank, fw, fh / 2);
    cairo_restore(cr);
    // The lower half is the upper one turned about the centre.
    cairo_save(cr);
    // The origin moves to the panel's far corner before the half-turn, so local (0, 0) lands at
    // bottom right and local (fw, fh / 2) at the left end of the cut. Rotating first would send
    // the translation the opposite way.
    cairo_translate(cr, x0 + fw, y0 + fh);
    cairo_rotate(cr, M_PI);
    DrawCourtFigure(p, suit, rank, fw, fh / 2);
    cairo_restore(cr);
    cairo_restore(cr);
    // Drawn after both halves so that the line covers the seam between them.
    cairo_move_to(cr, x0 + 1, y0 + fh / 2);
    cairo_line_to(cr, x0 + fw - 1, y0 + fh / 2);
    cairo_set_line_width(cr, std::max(0.6, w * 0.012));
    p.SetColor(GOLD_DARK);
    cairo_stroke(cr);
    // The frame waits until the clip is gone, since the clip would cut off the outer half of its
    // stroke.
    p.StrokeRoundedRect(x0, y0, fw, fh, 2, std::max(1.0, w * 0.02), AssetPainter::SuitColor(suit));
}

void CardPainter::DrawJester(AssetPainter& p, bool big, double cx, double cy, double size) const
{
    cairo_t* cr = p.Context();
    const uint32_t c1 = big ? RED : SUIT_BLACK;
    const uint32_t c2 = big ? GOLD : GREY;
    const uint32_t c3 = big ? BLUE : GREY_DARK;
    const double s = size;
    // Collar of points.
    cairo_new_path(cr);
    // Seven corners 0.14 s apart span -0.42 s to 0.42 s. Odd ones drop to 0.5 s and even ones to
    // 0.32 s, which gives three points; the first pass also starts the path at the collar's upper
    // left.
    for (int i = 0; i <= 6; ++i) {
        const double x = cx - s * 0.42 + i * s * 0.14;
        const double y = cy + s * ((i % 2) ? 0.5 : 0.32);
        if (i == 0) cairo_move_to(cr, x, cy + s * 0.22);
        cairo_line_to(cr, x, y);
    }
    cairo_line_to(cr, cx + s * 0.42, cy + s * 0.22);
    cairo_close_path(cr);
    p.SetColor(c2);
    cairo_fill(cr);
    // Face.
    p.Circle(cx, cy + s * 0.08, s * 0.2, SKIN);
    p.Circle(cx - s * 0.07, cy + s * 0.04, std::max(0.6, s * 0.025), INK);
    p.Circle(cx + s * 0.07, cy + s * 0.04, std::max(0.6, s * 0.025), INK);
    cairo_new_path(cr);
    // With y pointing down, angles between 0 and pi lie below the centre, so this arc curves as a
    // smile.
    cairo_arc(cr, cx, cy + s * 0.12, s * 0.09, 0.15 * M_PI, 0.85 * M_PI);
    cairo_set_line_width(cr, std::max(0.8, s * 0.025));
    p.SetColor(big ? RED_DARK : INK);
    cairo_stroke(cr);
    // A three-pointed cap with bells.
    const double capY = cy - s * 0.06;
    // Tip offsets from the centre in units of s, negative y being up; the bells sit on the same
    // places.
    const double tips[3][2] = {{-0.46, -0.42}, {0.0, -0.56}, {0.46, -0.42}};
    const uint32_t colors[3] = {c1, c3, c1};
    for (int i = 0; i < 3; ++i) {
        cairo_new_path(cr);
        // Each horn's base is 0.24 s wide but the next starts only 0.12 s further on, so the bases
        // overlap and leave no gaps; a later horn covers part of the one before.
        cairo_move_to(cr, cx - s * 0.22 + i * s * 0.12, capY);
        cairo_curve_to(cr, cx + s * tips[i][0] * 0.5, capY - s * 0.2, cx + s * tips[i][0] * 0.9,
                       cy + s * tips[i][1] * 0.8, cx + s * tips[i][0], cy + s * tips[i][1]);
        cairo_curve_to(cr, cx + s * tips[i][0] * 0.6, capY - s * 0.1, cx - s * 0.02 + i * s * 0.12, capY - s * 0.04,
                       cx + s * 0.02 + i * s * 0.12, capY);
        cairo_close_path(cr);
        p.SetColor(colors[i]);
        cairo_fill(cr);
        p.Circle(cx + s * tips[i][0], cy + s * tips[i][1], s * 0.05, c2);
    }
    // The band goes on last to hide the joined bases of the horns.
    p.FillRoundedRect(cx - s * 0.25, capY - s * 0.04, s * 0.5, s * 0.08, s * 0.03, c2);
}

void CardPainter::DrawJoker(AssetPainter& p, bool big, double w, double h) const
{
    const double x0 = w * 0.25, y0 = h * 0.12, fw = w * 0.5, fh = h * 0.76;
    p.FillRoundedRect(x0, y0, fw, fh, 2, big ? 0xFBEFD0 : 0xF1EEE8);
    // The jester is slightly wider than the panel: at w = 100 its size is 52.5 and the outer bells
    // reach about 26.8 from the middle, against a half-width of 25. The border drawn later passes
    // over them.
    DrawJester(p, big, w / 2, h * 0.46, fw * 1.05);
    const uint32_t color = big ? SUIT_RED : SUIT_BLACK;
    p.TextFitted("JOKER", TextFace::SerifBold, x0 + fw * 0.08, y0 + fh * 0.8, fw * 0.84, fh * 0.12, color);
    p.StrokeRoundedRect(x0, y0, fw, fh, 2, std::max(1.0, w * 0.02), big ? GOLD_DARK : GREY_DARK);
    // Stars tell the two apart across the table as well.
    const int stars = big ? 2 : 1;
    // One star sits at 0.5 of the panel's width, two at 0.3 and 0.7.
    for (int i = 0; i < stars; ++i)
        p.Star(x0 + fw * (stars == 1 ? 0.5 : 0.3 + 0.4 * i), y0 + fh * 0.1, fw * 0.08, big ? GOLD : GREY_DARK);
}

void CardPainter::DrawFace(AssetPainter& p, int card, double w, double h) const
{
    cairo_t* cr = p.Context();
    CardBody(p, w, h, std::max(3.0, w * 0.085));
    if (card >= SMALL_JOKER) {
        DrawJoker(p, card == BIG_JOKER, w, h);
    } else {
        // For example, id 25 gives suit 1 and rank 12, the ace of clubs; id 37 gives suit 2 and
        // rank 11, the king of hearts.
        const int suit = card / 13, rank = card % 13;
        if (rank <= 8) {
            DrawPips(p, suit, rank, w, h);
        } else if (rank == 12) {
            const double size = w * (suit == 3 ? 0.5 : 0.4);
            // The spade ace is larger and gets a gold rim: a symbol 2 taller is laid under the
            // real one, so this call must come first.
            if (suit == 3) p.Suit(suit, w / 2, h / 2, size + 2, GOLD_DARK);
            p.Suit(suit, w / 2, h / 2, size, AssetPainter::SuitColor(suit));
        } else {
            DrawCourt(p, suit, rank, w, h);
        }
    }
    // The index is drawn over the finished middle, so nothing there can cover it.
    DrawIndex(p, card, w);
    cairo_save(cr);
    // Moving to the bottom right corner and turning by half lets DrawIndex use its top left layout
    // unchanged for the opposite corner.
    cairo_translate(cr, w, h);
    cairo_rotate(cr, M_PI);
    DrawIndex(p, card, w);
    cairo_restore(cr);
}

void CardPainter::DrawBack(AssetPainter& p, double w, double h) const
{
    cairo_t* cr = p.Context();
    CardBody(p, w, h, std::max(3.0, w * 0.085));
    // The white margin around the red field is 7 percent of the width, but at least 2.5.
    const double m = std::max(2.5, w * 0.07);
    const double iw = w - 2 * m, ih = h - 2 * m;
    const double r = std::max(2.0, w * 0.05);
    p.FillRoundedRect(m, m, iw, ih, r, BACK_RED);
    cairo_save(cr);
    p.RoundedRect(m, m, iw, ih, r);
    cairo_clip(cr);
    // A lattice of fine diagonals, the classic back.
    const double step = std::max(4.0, w / 9.0);
    cairo_set_line_width(cr, std::max(0.6, w * 0.012));
    p.SetColor(BACK_RED_LIGHT);
    // Starting at -h matters: each line runs h sideways on its way down, so lines starting at 0
    // would leave a bare triangle at one side. The overshoot beyond the field is cut by the clip.
    for (double d = -h; d < w + h; d += step) {
        cairo_move_to(cr, d, 0);
        cairo_line_to(cr, d + h, h);
        cairo_move_to(cr, d, h);
        cairo_line_to(cr, d + h, 0);
    }
    // One stroke paints the whole lattice collected by the loop.
    cairo_stroke(cr);
    // Small gold dots where the lines cross.
    for (double y = m; y < h; y += step / 2)
        for (double x = m + (static_cast<int>((y - m) / (step / 2)) % 2 ? step / 2 : 0); x < w; x += step)
            p.Circle(x, y, std::max(0.5, w * 0.01), GOLD, 0.8);
    cairo_restore(cr);
    p.StrokeRoundedRect(m + 1.5, m + 1.5, iw - 3, ih - 3, r, std::max(0.8, w * 0.015), GOLD);
    // A medallion in the middle with the four suits.
    const double mr = w * 0.2;
    // Rings come from stacked discs, each covering the middle of the last, so they must go from
    // large to small. At w = 100 the radii are 21, 20, 17.2 and 15.6.
    p.Circle(w / 2, h / 2, mr + 1, GOLD_DARK);
    p.Circle(w / 2, h / 2, mr, BACK_RED);
    p.Circle(w / 2, h / 2, mr * 0.86, GOLD);
    p.Circle(w / 2, h / 2, mr * 0.78, 0x9E1E28);
    // At w = 100 a symbol is 11 tall and its centre 7.6 from the middle, so the upper one reaches
    // 13.1, inside the 15.6 disc.
    const double ss = mr * 0.55;
    p.Suit(3, w / 2, h / 2 - mr * 0.38, ss, GOLD_LIGHT);
    p.Suit(2, w / 2, h / 2 + mr * 0.38, ss, GOLD_LIGHT);
    p.Suit(1, w / 2 - mr * 0.38, h / 2, ss, GOLD_LIGHT);
    p.Suit(0, w / 2 + mr * 0.38, h / 2, ss, GOLD_LIGHT);
}

void CardPainter::DrawCorner(AssetPainter& p, int card, double w, double h) const
{
    // Unlike DrawIndex, the layout here is in fractions of w and h, so the symbols grow fully with
    // the piece.
    CardBody(p, w, h, std::max(3.0, w * 0.15));
    if (card >= SMALL_JOKER) {
        const std::string& word = card == BIG_JOKER ? m_strJokerBig : m_strJokerSmall;
        const uint32_t color = card == BIG_JOKER ? SUIT_RED : SUIT_BLACK;
        // Halved by bytes, with the same need for two characters of equal UTF-8 length as in
        // DrawIndex.
        const size_t half = word.size() / 2;
        p.TextFitted(word.substr(0, half), TextFace::SansBold, w * 0.15, h * 0.08, w * 0.7, h * 0.38, color);
        p.TextFitted(word.substr(half), TextFace::SansBold, w * 0.15, h * 0.52, w * 0.7, h * 0.38, color);
        return;
    }
    const int suit = card / 13, rank = card % 13;
    const uint32_t color = AssetPainter::SuitColor(suit);
    p.TextFitted(RankText(rank), TextFace::SerifBold, w * 0.12, h * 0.08, w * 0.76, h * 0.4, color);
    // The symbol spans 0.53 h to 0.89 h, below the rank box, which ends at 0.48 h.
    p.Suit(suit, w / 2, h * 0.71, h * 0.36, color);
}

void CardPainter::DrawRankGlyph(AssetPainter& p, int value, double w, double h, bool bLight) const
{
    // Values start at 1 where ranks start at 0: 1 is the "2" and 13 the ace, with 14 and 15 the
    // small and big jokers. No ground is painted, so the caller's field shows around the glyph.
    if (value >= 14) {
        // Jokers: a star, red or gold for the big one.
        const uint32_t big = bLight ? GOLD : SUIT_RED, small = bLight ? GREY_LIGHT : SUIT_BLACK;
        p.Star(w / 2, h / 2, h * 0.5, value == 15 ? big : small);
        return;
    }
    // The box is inset by 1 on each side, so w and h must both exceed 2 to leave room for the
    // text.
    p.TextFitted(RankText(value - 1), TextFace::SerifBold, 1, 1, w - 2, h - 2, bLight ? CREAM : INK);
}
