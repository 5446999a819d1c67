/*
 * Paints the pictures a manifest describes from vector shapes, gradients and text. Draw looks the
 * entry's style up in Find's table of member functions and calls the chosen one for each frame of
 * the strip, with a context and painter opened for that frame. The style methods keep no state of
 * their own: what they paint follows from the entry's settings, the frame index and the frame's
 * size. File-local helpers turn setting names into colours and tones, and some styles build on
 * others, as ResultBox does on Panel and IconButton on Glyph. Within a method the order of calls
 * matters, since later shapes cover earlier ones.
 */
#include "tools/assets/ArtPainter.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tools/assets/AssetPainter.h"
#include "tools/assets/FrameStrip.h"
#include "tools/assets/Palette.h"

using namespace palette;

namespace {

// Blends two 0xRRGGBB colours channel by channel: t = 0 gives a, t = 1 gives b. Mix(0x000000,
// 0xFFFFFF, 0.2) computes 255 * 0.2 = 51 for each channel and returns 0x333333. The top byte of
// both inputs is dropped.
uint32_t Mix(uint32_t a, uint32_t b, double t)
{
    auto ch = [&](int shift) {
        // The clamp below keeps a t outside 0 to 1 from carrying one channel into its neighbour.
        const double x = ((a >> shift) & 0xFF) * (1 - t) + ((b >> shift) & 0xFF) * t;
        return static_cast<uint32_t>(std::lround(std::clamp(x, 0.0, 255.0))) << shift;
    };
    return ch(16) | ch(8) | ch(0);
}

// The colours of a raised body as 0xRRGGBB: the two ends of its vertical gradient, its outline,
// and the caption with the shadow behind it.
struct Tone {
    uint32_t top, bottom, rim, text, shadow;
};

// A name that matches none of these, an empty one included, gives the blue tone and no error, so a
// misspelt tone shows up only as a blue picture.
Tone ToneNamed(const std::string& name)
{
    if (name == "gold") return {GOLD_LIGHT, GOLD, 0x6E4A0A, 0x3E2408, 0xFFF4D0};
    if (name == "red") return {RED_LIGHT, RED_DARK, 0x4A0808, CREAM, 0x2A0404};
    if (name == "green") return {GREEN_LIGHT, GREEN_DARK, 0x0F3316, CREAM, 0x05200A};
    if (name == "wood") return {WOOD_LIGHT, WOOD_DARK, 0x2A1608, GOLD_LIGHT, 0x1A0C04};
    if (name == "grey") return {GREY_LIGHT, GREY, GREY_DARK, 0xF4F1EA, GREY_DARK};
    return {BLUE_LIGHT, BLUE_DARK, 0x0E2540, CREAM, 0x061426};
}

// The look of a button frame: 0 normal, 1 hover (lit), 2 pressed (darker), 3 disabled (grey).
Tone ToneForFrame(const Tone& base, int frame)
{
    switch (frame) {
    case 1:
        // Both ends move towards white while rim and text stay, so the caption keeps its colour
        // under the mouse.
        return {Mix(base.top, 0xFFFFFF, 0.3), Mix(base.bottom, 0xFFFFFF, 0.2), base.rim, base.text, base.shadow};
    case 2:
        // Top and bottom change places as well as darkening: the light end of the gradient is now
        // below, which makes the body look sunken.
        return {Mix(base.bottom, 0x000000, 0.1), Mix(base.top, 0x000000, 0.15), base.rim, base.text, base.shadow};
    case 3:
        // The base tone is dropped altogether, so a disabled gold button looks the same as a
        // disabled blue one.
        return ToneNamed("grey");
    default:
        return base;
    }
}

uint32_t ColorNamed(const std::string& name, uint32_t fallback)
{
    // Built once, on the first call. An unknown or missing colour name is not an error; the
    // caller's fallback is used.
    static const std::map<std::string, uint32_t> colors = {{"gold", GOLD_LIGHT}, {"cream", CREAM},     {"ink", INK},
                                                           {"red", RED},         {"blue", BLUE},       {"green", GREEN},
                                                           {"grey", GREY},       {"white", CARD_WHITE}};
    auto it = colors.find(name);
    return it == colors.end() ? fallback : it->second;
}

// An entry's n-th text of a comma list, or its single text.
std::string TextFor(const ManifestEntry& e, int frame)
{
    // The list wins over the single text, and the frame index wraps: with three texts, frame 4
    // takes index 4 % 3 = 1. Without a list, the frames share one text.
    const std::vector<std::string> texts = e.ListSetting("texts");
    if (!texts.empty()) return texts[static_cast<size_t>(frame) % texts.size()];
    return e.Setting("text");
}

// A board: a wooden rim, a gold line and a parchment field.
void Board(AssetPainter& p, double x, double y, double w, double h, double r)
{
    // The three layers are inset by 0, 4 and 6 pixels and their radii shrink with them, so the
    // curves stay roughly parallel: r = 10 gives 10, 7 and 5. The lower limit of 1 keeps small
    // boards from reaching a zero or negative radius.
    p.Bevel(x, y, w, h, r, WOOD_LIGHT, WOOD_DARK, 0x24140A);
    p.StrokeRoundedRect(x + 4, y + 4, w - 8, h - 8, std::max(1.0, r - 3), 1.2, GOLD);
    p.RoundedRect(x + 6, y + 6, w - 12, h - 12, std::max(1.0, r - 5));
    p.SetVerticalGradient(y, y + h, CREAM, PARCHMENT);
    cairo_fill(p.Context());
    // Small boards stop here, as the inner line and the corner suits would crowd what the client
    // puts on them.
    if (w < 150 || h < 80) return;
    // Large boards carry a fine inner line and a suit in each corner.
    p.StrokeRoundedRect(x + 10, y + 10, w - 20, h - 20, std::max(1.0, r - 7), 0.8, GOLD, 0.7);
    const double inset = 17;
    p.Suit(3, x + inset, y + inset, 9, GOLD, false, 0.8);
    p.Suit(2, x + w - inset, y + inset, 9, GOLD, false, 0.8);
    p.Suit(1, x + inset, y + h - inset, 9, GOLD, false, 0.8);
    p.Suit(0, x + w - inset, y + h - inset, 9, GOLD, false, 0.8);
}

} // namespace

// Gives the method for a style name, or nullptr when the name is not in the table. A new style
// needs its method and a line here; until that line exists, Knows and Draw both treat the name as
// unknown.
ArtPainter::Style ArtPainter::Find(const std::string& style)
{
    // Pointers to member functions, so the caller has to supply the object: Draw does it with
    // this->*style.
    static const std::map<std::string, Style> styles = {
        {"slot", &ArtPainter::Slot},
        {"panel", &ArtPainter::Panel},
        {"trumpframe", &ArtPainter::TrumpFrame},
        {"suitbutton", &ArtPainter::SuitButton},
        {"felt", &ArtPainter::Felt},
        {"tile", &ArtPainter::Tile},
        {"paper", &ArtPainter::Paper},
        {"halo", &ArtPainter::Halo},
        {"corner-ornament", &ArtPainter::CornerOrnament},
        {"label", &ArtPainter::Label},
        {"blink", &ArtPainter::Blink},
        {"dots", &ArtPainter::Dots},
        {"badge", &ArtPainter::Badge},
        {"avatarmark", &ArtPainter::AvatarMark},
        {"seal", &ArtPainter::Seal},
        {"bomb", &ArtPainter::Bomb},
        {"playerboard", &ArtPainter::PlayerBoard},
        {"ribbon", &ArtPainter::Ribbon},
        {"medal", &ArtPainter::Medal},
        {"digits", &ArtPainter::Digits},
        {"word", &ArtPainter::Word},
        {"button", &ArtPainter::Button},
        {"chrome", &ArtPainter::Chrome},
        {"iconbutton", &ArtPainter::IconButton},
        {"gameicon", &ArtPainter::GameIcon},
        {"splitter", &ArtPainter::Splitter},
        {"resultbox", &ArtPainter::ResultBox},
        {"nineframe", &ArtPainter::NineFrame},
        {"facebg", &ArtPainter::FaceBackground},
        {"checkbox", &ArtPainter::CheckBox},
        {"face", &ArtPainter::Face},
        {"plaque", &ArtPainter::Plaque},
        {"bar", &ArtPainter::Bar},
        {"header", &ArtPainter::Header},
        {"rows", &ArtPainter::Rows},
        {"inputbox", &ArtPainter::InputBox},
        {"arrow", &ArtPainter::Arrow},
        {"tab", &ArtPainter::Tab},
        {"divider", &ArtPainter::Divider},
        {"scroll", &ArtPainter::Scroll},
        {"coin", &ArtPainter::Coin},
        {"safe", &ArtPainter::Safe},
        {"key", &ArtPainter::Key},
        {"waitbar", &ArtPainter::WaitBar},
        {"progress", &ArtPainter::Progress},
        {"chest", &ArtPainter::Chest},
        {"prize", &ArtPainter::Prize},
        {"banner", &ArtPainter::Banner},
        {"mark", &ArtPainter::Mark},
        {"avatar", &ArtPainter::Avatar},
        {"replayicon", &ArtPainter::ReplayIcon},
    };
    auto it = styles.find(style);
    return it == styles.end() ? nullptr : it->second;
}

// Uses the same lookup as Draw, so the two cannot disagree about a style.
bool ArtPainter::Knows(const std::string& style)
{
    return Find(style) != nullptr;
}

// Returns false for an unknown style before a frame is opened, which leaves the strip as it was.
// The error pointer may be null. Once a style is found the result is true, because the style
// methods report nothing back.
bool ArtPainter::Draw(const ManifestEntry& entry, FrameStrip& strip, std::string* error) const
{
    const Style style = Find(entry.style);
    if (!style) {
        if (error) *error = "no picture style \"" + entry.style + "\"";
        return false;
    }
    for (int f = 0; f < strip.GetFrames(); ++f) {
        // The context is released at the end of this pass, so a dash, line width or operator that
        // a style leaves behind goes with it.
        cairo_t* cr = strip.OpenFrame(f);
        AssetPainter painter(cr);
        (this->*style)(entry, painter, f, strip.GetWidth(), strip.GetHeight());
        cairo_destroy(cr);
    }
    return true;
}

void ArtPainter::Slot(const ManifestEntry&, AssetPainter& p, int, double w, double h) const
{
    cairo_t* cr = p.Context();
    // A faint dark fill lies under the dashes, so the empty place shows on the table without
    // hiding it.
    p.FillRoundedRect(1, 1, w - 2, h - 2, w * 0.09, 0x000000, 0.18);
    p.RoundedRect(2, 2, w - 4, h - 4, w * 0.08);
    // Five units drawn, three left out. The pattern would apply to later strokes on this context
    // too; here the outline is the last one.
    const double dash[] = {5, 3};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 1.5);
    p.SetColor(GOLD_LIGHT, 0.75);
    cairo_stroke(cr);
}

// A board with three optional additions, chosen by the entry: dark lays a blue field over the
// parchment, title adds a plate at the top, and bmp adds a soft strip near the foot. ResultBox
// calls this first, so the same settings work there.
void ArtPainter::Panel(const ManifestEntry& e, AssetPainter& p, int, double w, double h) const
{
    Board(p, 0, 0, w, h, std::min(10.0, h / 4));
    if (e.IntSetting("dark", 0)) {
        // A night-blue field inside the rim, for light text.
        p.FillRoundedRect(7, 7, w - 14, h - 14, std::max(1.0, std::min(10.0, h / 4) - 5), BLUE_DARK, 0.95);
        // Inset 7 lies just inside the board's parchment at 6, and the radius follows the same r -
        // 5 rule, so the rim and gold line around it stay visible.
        p.StrokeRoundedRect(7, 7, w - 14, h - 14, std::max(1.0, std::min(10.0, h / 4) - 5), 1.0, GOLD);
    }
    const std::string title = e.Setting("title");
    if (!title.empty()) {
        // The plate takes a fifth of the height but at most 30 pixels, and the middle half of the
        // width: a 200 x 100 panel gets a plate of 100 x 20 starting at x = 50.
        const double bh = std::min(30.0, h * 0.2);
        p.FillRoundedRect(w * 0.25, 2, w * 0.5, bh, bh / 2, WOOD_DARK);
        p.StrokeRoundedRect(w * 0.25, 2, w * 0.5, bh, bh / 2, 1.2, GOLD);
        p.Caption(title, TextFace::SansBold, bh * 0.6, w * 0.25, 2, w * 0.5, bh, GOLD_LIGHT, 0x000000);
    }
    if (e.IntSetting("bmp", 0)) {
        // The wait popup's background: a softer field, no title.
        p.FillRoundedRect(10, h - 22, w - 20, 10, 5, WOOD_DARK, 0.25);
    }
}

void ArtPainter::TrumpFrame(const ManifestEntry& e, AssetPainter& p, int, double, double h) const
{
    // The three pieces are cut from one 144 x 61 frame: 12 left, 120 middle, 12 right (drawn at x = 132).
    const std::string part = e.Setting("part");
    cairo_t* cr = p.Context();
    cairo_save(cr);
    // After the shift, coordinates are those of the whole 144-wide frame, and the piece shows its
    // own section: x = 12 of the frame falls on x = 0 of the middle piece.
    if (part == "middle") cairo_translate(cr, -12, 0);
    if (part == "right") cairo_translate(cr, -132, 0);
    // The middle shape is 168 wide and starts at -12. After the shift of -12 its outline runs from
    // -23 to 143 on a 120-wide piece, so both rounded ends fall outside and the edges stay
    // straight.
    const double fw = part == "middle" ? 144 + 24 : 144;
    // The middle piece may be stretched: it shows no rounded ends of its own.
    const double fx = part == "middle" ? -12 : 0;
    p.RoundedRect(fx + 1, 1, fw - 2, h - 2, 12);
    p.SetVerticalGradient(0, h, 0x3A2412, 0x1E1008, 0.88);
    cairo_fill(cr);
    p.StrokeRoundedRect(fx + 1, 1, fw - 2, h - 2, 12, 2, GOLD);
    p.StrokeRoundedRect(fx + 5, 5, fw - 10, h - 10, 9, 0.8, GOLD_DARK);
    cairo_restore(cr);
}

// A round button with a suit on it. The tone's rim colour forms the outer disc, the pale face
// covers it two pixels in, and a gold ring marks the edge; hover brightens the ring, pressing
// moves the suit down by one pixel, and the disabled frame turns face and suit grey.
void ArtPainter::SuitButton(const ManifestEntry& e, AssetPainter& p, int frame, double w, double h) const
{
    const int suit = e.IntSetting("suit", 0);
    const Tone t = ToneForFrame(ToneNamed("gold"), frame);
    const double off = frame == 2 ? 1 : 0;
    cairo_t* cr = p.Context();
    p.Circle(w / 2, h / 2, w / 2 - 0.5, t.rim);
    // Starts a fresh sub-path, so the arc is not joined by a line to an earlier point.
    cairo_new_sub_path(cr);
    cairo_arc(cr, w / 2, h / 2, w / 2 - 2, 0, 2 * M_PI);
    p.SetVerticalGradient(0, h, frame == 3 ? GREY_LIGHT : CARD_WHITE, frame == 3 ? GREY : PARCHMENT);
    cairo_fill(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, w / 2, h / 2, w / 2 - 3, 0, 2 * M_PI);
    cairo_set_line_width(cr, 1.5);
    p.SetColor(frame == 1 ? GOLD_LIGHT : t.bottom);
    cairo_stroke(cr);
    p.Suit(suit, w / 2, h / 2 + off, h * 0.5, frame == 3 ? GREY_DARK : AssetPainter::SuitColor(suit));
}

void ArtPainter::Felt(const ManifestEntry&, AssetPainter& p, int, double w, double h) const
{
    cairo_t* cr = p.Context();
    // The inner circle sits slightly above the outer one, which moves the light spot a little
    // above the middle. The last stop is reached at 62 percent of the width from the centre, past
    // the left and right edges.
    cairo_pattern_t* g = cairo_pattern_create_radial(w / 2, h * 0.45, h * 0.05, w / 2, h * 0.5, w * 0.62);
    auto stop = [g](double at, uint32_t c) {
        cairo_pattern_add_color_stop_rgb(g, at, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                         (c & 0xFF) / 255.0);
    };
    stop(0, FELT_LIGHT);
    stop(0.55, FELT);
    stop(1, FELT_DARK);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    // A faint woven diamond pattern gives the cloth its texture.
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.035);
    // Starting at -h lets the slanting lines that enter through the left edge cover the lower left
    // corner too. Both directions go into one path and are stroked together, so the translucent
    // lines do not become brighter where they cross.
    for (double d = -h; d < w; d += 12) {
        cairo_move_to(cr, d, 0);
        cairo_line_to(cr, d + h, h);
        cairo_move_to(cr, d + h, 0);
        cairo_line_to(cr, d, h);
    }
    cairo_stroke(cr);
    // The table's own mark in the middle, very light.
    cairo_set_line_width(cr, 2);
    cairo_set_source_rgba(cr, 1, 0.95, 0.7, 0.08);
    cairo_save(cr);
    // An ellipse made from a unit circle under a scaled matrix. The matrix is restored before the
    // stroke; otherwise the pen would be scaled as well and the line would be very thick and
    // uneven.
    cairo_translate(cr, w / 2, h / 2);
    cairo_scale(cr, w * 0.3, h * 0.22);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_stroke(cr);
    // The four suits stand 40 apart around the centre, at offsets -60, -20, 20 and 60.
    for (int s = 0; s < 4; ++s)
        p.Suit(s, w / 2 + (s - 1.5) * 40, h / 2, 22, 0xFFF4C8, false, 0.1);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void ArtPainter::Tile(const ManifestEntry&, AssetPainter& p, int, double w, double h) const
{
    cairo_t* cr = p.Context();
    p.SetColor(FELT_DARK);
    cairo_paint(cr);
    // Seamless: the motif sits on the tile's corners and centre.
    const double pts[5][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}, {w / 2, h / 2}};
    // A corner diamond is cut to a quarter by the tile's edge; where four tiles meet, the quarters
    // join into a full one. Moving a corner point inwards would break the pattern at the seams.
    for (const auto& pt : pts) {
        cairo_new_path(cr);
        cairo_move_to(cr, pt[0], pt[1] - h * 0.18);
        cairo_line_to(cr, pt[0] + w * 0.12, pt[1]);
        cairo_line_to(cr, pt[0], pt[1] + h * 0.18);
        cairo_line_to(cr, pt[0] - w * 0.12, pt[1]);
        cairo_close_path(cr);
        p.SetColor(FELT, 0.9);
        cairo_fill(cr);
    }
}

void ArtPainter::Paper(const ManifestEntry&, AssetPainter& p, int, double w, double h) const
{
    // A page to write chat on: cream, a faint rule and a darker edge at either side; seamless from top to bottom.
    cairo_t* cr = p.Context();
    p.SetColor(CREAM);
    cairo_paint(cr);
    // The rule lies in the last row alone, so stacked pages show one line at each joint and not a
    // double one.
    p.SetColor(PARCHMENT, 0.8);
    cairo_rectangle(cr, 0, h - 1, w, 1);
    cairo_fill(cr);
    p.SetColor(WOOD_LIGHT, 0.6);
    cairo_rectangle(cr, 0, 0, 2, h);
    cairo_rectangle(cr, w - 2, 0, 2, h);
    cairo_fill(cr);
}

void ArtPainter::Halo(const ManifestEntry&, AssetPainter& p, int, double w, double h) const
{
    cairo_t* cr = p.Context();
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    // With the matrix scaled to half the frame, the unit circle and its gradient both stretch to
    // the frame's shape. The fill has to come before the restore, and the alpha reaches 0 exactly
    // at the rim, so no edge shows.
    cairo_scale(cr, w / 2, h / 2);
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.92, 0.6, 0.32);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.92, 0.6, 0);
    cairo_set_source(cr, g);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_restore(cr);
}

// The setting's first letter picks the side and the second the height: R mirrors left to right, B
// top to bottom, and other letters keep the top-left form. LT is the default.
void ArtPainter::CornerOrnament(const ManifestEntry& e, AssetPainter& p, int, double w, double h) const
{
    cairo_t* cr = p.Context();
    const std::string at = e.Setting("at", "LT");
    cairo_save(cr);
    // Drawn for the top-left corner and mirrored into the others.
    if (at[0] == 'R') {
        // Move, then flip: x becomes w - x. In a 40-wide frame the line drawn at x = 3 lands at x
        // = 37.
        cairo_translate(cr, w, 0);
        cairo_scale(cr, -1, 1);
    }
    if (at[1] == 'B') {
        cairo_translate(cr, 0, h);
        cairo_scale(cr, 1, -1);
    }
    cairo_set_line_width(cr, 2.5);
    p.SetColor(GOLD);
    cairo_move_to(cr, 3, h - 4);
    cairo_line_to(cr, 3, 3);
    cairo_line_to(cr, w - 4, 3);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1.2);
    p.SetColor(GOLD_LIGHT);
    cairo_new_path(cr);
    // With y pointing down, 0 to 90 degrees runs from the right to straight below, so the quarter
    // circle opens into the picture from the corner at (3, 3).
    cairo_arc(cr, 3, 3, w * 0.45, 0, M_PI / 2);
    cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_arc(cr, 3, 3, w * 0.3, 0, M_PI / 2);
    cairo_stroke(cr);
    p.Circle(w * 0.22, h * 0.22, 3.5, GOLD);
    p.Circle(w * 0.22, h * 0.22, 1.8, RED);
    cairo_restore(cr);
}

// Outlined text on a transparent ground. The outline is chosen against the text colour: ink gets a
// thin cream one, other colours a thicker dark one, so the words read on light and dark
// backgrounds.
void ArtPainter::Label(const ManifestEntry& e, AssetPainter& p, int frame, double w, double h) const
{
    const uint32_t color = ColorNamed(e.Setting("color"), GOLD_LIGHT);
    // In pixels; without a setting it is 70 percent of the height, cut to a whole number: h = 24
    // gives 16.
    const double size = e.IntSetting("size", static_cast<int>(h * 0.7));
    const uint32_t outline = color == INK ? CREAM : 0x1A0E04;
    // half=right leaves the left half free for a number the client draws there.
    const double x = e.Setting("half") == "right" ? w / 2 : 1;
    // The box ends one pixel before the right edge in both cases: for w = 100 it is 1 to 99, or 50
    // to 99 with half=right.
    p.OutlinedText(TextFor(e, frame), TextFace::SansBold, size, x, 1, w - x - 1, h - 2, color, outline,
                   color == INK ? 0.8 : 1.6);
}

void ArtPainter::Blink(const ManifestEntry& e, AssetPainter& p, int frame, double w, double h) const
{
    // Down and up again, so that the step from the last frame back to the first is no larger than
    // the others. Plate, outline and text are multiplied by the same value and fade together.
    const double alpha[] = {1.0, 0.85, 0.65, 0.85};
    p.FillRoundedRect(0, 0, w, h, h / 2, 0x000000, 0.55 * alpha[frame % 4]);
    p.StrokeRoundedRect(0, 0, w, h, h / 2, 1, GOLD, alpha[frame % 4]);
    p.TextInBox(e.Setting("text"), TextFace::SansBold, e.IntSetting("size", 15), 8, 2, w - 16, h - 4, GOLD_LIGHT,
                alpha[frame % 4]);
}

// A dark pill with a caption on the left and three waiting dots in a space of 0.9 times the height
// on the right. The caption's box ends where that space starts, so long text does not run under
// the dots.
void ArtPainter::Dots(const ManifestEntry& e, AssetPainter& p, int frame, double w, double h) const
{
    p.FillRoundedRect(0, 0, w, h, h / 2, 0x000000, 0.6);
    p.StrokeRoundedRect(0, 0, w, h, h / 2, 1.2, GOLD);
    const double dotsW = h * 0.9;
    const double used =
        p.Caption(e.Setting("text"), TextFace::SansBold, h * 0.5, h * 0.4, 0, w - dotsW - h * 0.4, h, CREAM, 0x000000);
    (void)used;
    // The number of lit dots grows from 0 to 3 and starts over; frame 2 lights the first two.
    const int lit = frame % 4;
    for (int i = 0; i < 3; ++i)
        p.Circle(w - dotsW + i * dotsW / 3.2, h / 2, h * 0.07, i < lit ? GOLD_LIGHT : GREY_DARK);
}

// A pill that pulses over four frames. Only the top colour is lightened, strongest at frame 2,
// while the lower edge, rim and caption stay steady.
void ArtPainter::Badge(const ManifestEntry& e, AssetPainter& p, int frame, double w, double h) const
{
    Tone t = ToneNamed(e.Setting("tone", "green"));
    const double lift[] = {0, 0.15, 0.3, 0.15};
    t.top = Mix(t.top, 0xFFFFFF, lift[frame % 4]);
    p.Bevel(0.5, 0.5, w - 1, h - 1, h / 2, t.top, t.bottom, t.rim);
    p.Caption(e.Setting("text"), TextFace::SansBold, h * 0.6, 0, 0, w, h, t.text, t.shadow);
}

void ArtPainter::AvatarMark(const ManifestEntry& e, AssetPainter& p, int frame, double w, double h) const
{
    cairo_t* cr = p.Context();
    const Tone t = ToneNamed(e.Setting("tone", "blue"));
    p.Circle(w / 2, h / 2, w / 2 - 1, 0x000000, 0.5);
    p.Circle(w / 2, h / 2, w / 2 - 4, t.bottom);
    // A bright arc goes round, one quarter a frame.
    cairo_new_path(cr);
    // Starts at twelve o'clock and moves clockwise by 90 degrees a frame, since y points down. The
    // arc is 126 degrees long, so consecutive positions overlap, and four frames close the circle.
    const double a0 = -M_PI / 2 + frame * M_PI / 2;
    cairo_arc(cr, w / 2, h / 2, w / 2 - 2.5, a0, a0 + M_PI * 0.7);
    cairo_set_line_width(cr, 3);
    p.SetColor(GOLD_LIGHT);
    cairo_stroke(cr);
    p.Caption(e.Setting("text"), TextFace::SansBold, h * 0.3, 4, 4, w - 8, h - 8, CREAM, 0x000000);
}

void ArtPainter::Seal(const ManifestEntry& e, AssetPainter& p, int frame, double w, double h) const
{
    const std::vector<std::string> tones = e.ListSetting("tones");
    // With a tones list each frame takes its own tone, wrapping at the end of the list. Without
    // one the frames share a single tone, red by default.
    const std::string toneName = tones.empty() ? e.Setting("tone", "red") : tones[frame % tones.size()];
    Tone t = ToneNamed(toneName);
    // Frames of a single tone would look alike, so the odd ones get a lighter top and the seal
    // blinks. A tones list already supplies the change and is left as it is.
    if (tones.empty() && frame % 2) t.top = Mix(t.top, 0xFFFFFF, 0.3);
    const double r = std::max(2.0, w * 0.2);
    p.Bevel(0.5, 0.5, w - 1, h - 1, r, t.top, t.bottom, t.rim);
    p.Caption(TextFor(e, frame), TextFace::SansBold, h * 0.72, 1, 1, w - 2, h - 2, t.text, t.shadow);
}

// Sizes and positions are fractions of the frame, so the same drawing serves as a style of its own
// and as the bomb mood in Face. The order builds it up: body, highlight, neck, fuse, then the
// spark.
void ArtPainter::Bomb(const ManifestEntry&, AssetPainter& p, int, double w, double h) const
{
    cairo_t* cr = p.Context();
    p.Circle(w * 0.45, h * 0.58, w * 0.36, 0x101010);
    p.Circle(w * 0.35, h * 0.47, w * 0.1, 0x6A6A6A);
    p.FillRoundedRect(w * 0.55, h * 0.14, w * 0.18, h * 0.16, 1, GREY_DARK);
    cairo_new_path(cr);
    cairo_move_to(cr, w * 0.66, h * 0.16);
    // The fuse leaves the neck and ends at (0.84, 0.18), almost at the centre of the two stars,
    // which cover its end.
    cairo_curve_to(cr, w * 0.7, h * 0.02, w * 0.86, h * 0.08, w * 0.84, h * 0.18);
    cairo_set_line_width(cr, 1.4);
    p.SetColor(WOOD_LIGHT);
    cairo_stroke(cr);
    p.Star(w * 0.86, h * 0.16, w * 0.16, GOLD_LIGHT);
    p.Star(w * 0.86, h * 0.16, w * 0.08, RED_LIGHT);
}

void ArtPainter::PlayerBoard(const ManifestEntry&, AssetPainter& p, int frame, double w, double h) const
{
    // Frames: 0 plain, 1 hovered, 2 the seat's turn, 3 its turn and hovered.
    cairo_t* cr = p.Context();
    // Two independent states in one index: frame 2 and up means the turn, odd means hovered. Frame
    // 3 gives both, so it has the bright thick border as well as the lighter ground.
    const bool turn = frame >= 2, hover = frame % 2 == 1;
    p.RoundedRect(1, 1, w - 2, h - 2, 8);
    p.SetVerticalGradient(0, h, hover ? 0x4A3018 : 0x3A2412, 0x1C1008, 0.9);
    cairo_fill(cr);
    p.StrokeRoundedRect(1, 1, w - 2, h - 2, 8, turn ? 2.5 : 1.2, turn ? GOLD_LIGHT : GOLD_DARK);
    if (turn) p.StrokeRoundedRect(3.5, 3.5, w - 7, h - 7, 6, 1, GOLD, 0.6);
    // The avatar's place and two text lines.
    p.FillRoundedRect(5, (h - 46) / 2, 46, 46, 5, 0x000000, 0.35);
    // The avatar's box is a fixed 46 pixels and centred in the height. It ends at x = 51; the text
    // strips start 5 further on at 56, and their width of w - 62 leaves 6 pixels at the right.
    p.StrokeRoundedRect(5, (h - 46) / 2, 46, 46, 5, 1, GOLD_DARK);
    p.FillRoundedRect(56, h * 0.18, w - 62, h * 0.3, 3, 0x000000, 0.25);
    p.FillRoundedRect(56, h * 0.56, w - 62, h * 0.28, 3, 0x000000, 0.25);
}

void ArtPainter::Ribbon(const ManifestEntry& e, AssetPainter& p, int frame, double w, double h) const
{
    // Light and dark end of the gradient for each frame: gold, silver-like, bronze-like and grey.
    static const uint32_t medals[4][2] = {
        {GOLD_LIGHT, GOLD_DARK}, {0xF2F2F2, 0x9A9A9A}, {0xE8A970, 0x8A4A1E}, {GREY_LIGHT, GREY_DARK}};
    const auto& m = medals[frame % 4];
    p.Bevel(0.5, 0.5, w - 1, h - 1, h / 2, m[0], m[1], 0x2A1C10);
    // Frame 3 is the grey one and takes cream text on black; the others take ink with a white
    // shadow.
    p.Caption(TextFor(e, frame), TextFace::SansBold, h * 0.62, 2, 0, w - 4, h, frame == 3 ? CREAM : INK,
              frame == 3 ? 0x000000 : 0xFFFFFF);
}

void ArtPainter::Digits(const ManifestEntry& e, AssetPainter& p, int frame, double w, double h) const
{
    // One character (UTF-8) per frame, so that a strip can hold the words of an image-font text too.
    const std::string chars = e.Setting("chars", "0123456789");
    std::vector<std::string> glyphs;
    // Splits the text at the lead bytes of UTF-8: below 0x80 a character has one byte, below 0xE0
    // two, below 0xF0 three, otherwise four. E4 B8 87 starts with 0xE4, so three bytes go into one
    // entry. Cutting by single bytes would tear such characters apart. The text has to be valid
    // UTF-8 starting at a lead byte.
    for (size_t i = 0; i < chars.size();) {
        const unsigned char c = static_cast<unsigned char>(chars[i]);
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        glyphs.push_back(chars.substr(i, n));
        i += n;
    }
    const std::string ch = glyphs[static_cast<size_t>(frame) % glyphs.size()];
    const uint32_t color = ColorNamed(e.Setting("color"), GOLD_LIGHT);
    // Ink digits are meant for light ground and need no shadow, so they can use nearly the whole
    // cell.
    if (color == INK) {
        p.GlyphInCell(ch, TextFace::SansBold, 0.5, 0.5, w - 1, h - 1, INK);
        return;
    }
    // Light digits carry a dark shadow so that they read on felt and on boards alike.
    cairo_t* cr = p.Context();
    // Shadow first, then the same glyph in the same cell moved 0.8 up and to the left. The wider
    // inset of 1.5 gives that shift room inside the frame.
    p.GlyphInCell(ch, TextFace::SansBold, 1.5, 1.5, w - 3, h - 3, 0x1A0E04);
    cairo_save(cr);
    cairo_translate(cr, -0.8, -0.8);
    p.GlyphInCell(ch, TextFace::SansBold, 1.5, 1.5, w - 3, h - 3, color);
    cairo_restore(cr);
}

// One text for the whole picture, whatever the frame. Ink is drawn plain and may take the full
// height; other colours get a dark outline, so their default size drops to 90 percent to leave
// room for it.
void ArtPainter::Word(const ManifestEntry& e, AssetPainter& p, int, double w, double h) const
{
    const uint32_t color = ColorNamed(e.Setting("color"), GOLD_LIGHT);
    if (color == INK) {
        p.TextInBox(e.Setting("text"), TextFace::SansBold, e.IntSetting("size", static_cast<int>(h)), 0, 0, w, h, INK);
        return;
    }
    p.OutlinedText(e.Setting("text"), TextFace::SansBold, e.IntSetting("size", static_cast<int>(h * 0.9)), 1, 1, w - 2,
                   h - 2, color, 0x1A0E04, 1.2);
}

// A push button whose four frames follow ToneForFrame. Without a text setting only the body is
// painted.
void ArtPainter::Button(const ManifestEntry& e, AssetPainter& p, int frame, double w, double h) const
{
    const Tone t = ToneForFrame(ToneNamed(e.Setting("tone", "blue")), frame);
    const double off = frame == 2 ? 1 : 0;
    const double r = std::min(8.0, h * 0.3);
    // A soft drop shadow under the body, except when pressed in.
    if (frame != 2) p.FillRoundedRect(1, 2, w - 2, h - 2, r, 0x000000, 0.3);
    // The body is two pixels lower than the frame, which leaves space for the shadow and the
    // press. For h = 32 it spans 0.5 to 30.5, and 1.5 to 31.5 when pressed; the caption moves down
    // by the same pixel.
    p.Bevel(0.5, 0.5 + off, w - 1, h - 2, r, t.top, t.bottom, t.rim);
    const std::string text = e.Setting("text");
    if (!text.empty())
        p.Caption(text, TextFace::SansBold, e.IntSetting("size", static_cast<int>(h * 0.52)), 4, off, w - 8, h - 2,
                  t.text, t.shadow);
}

// Pieces of a window border, chosen by part. The sides have a gradient across their width and
// nothing else, the bottom has a vertical one, and the remaining parts add a gold line below and a
// light line above.
void ArtPainter::Chrome(const ManifestEntry& e, AssetPainter& p, int, double w, double h) const
{
    cairo_t* cr = p.Context();
    const std::string part = e.Setting("part");
    if (part == "left" || part == "right") {
        p.SetAcrossGradient(w, WOOD_DARK, WOOD_LIGHT);
        cairo_paint(cr);
        return;
    }
    p.SetVerticalGradient(0, h, WOOD_LIGHT, WOOD_DARK);
    cairo_paint(cr);
    // The bottom piece ends here, without the gold line and the highlight of the title bar.
    if (part == "bottom") return;
    p.SetColor(GOLD);
    cairo_rectangle(cr, 0, h - 1.5, w, 1.5);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
    cairo_rectangle(cr, 0, 0, w, 1);
    cairo_fill(cr);
    if (part == "patternleft" || part == "patternright" || part == "patternmiddle") {
        // A band of small suit marks in the title bar.
        for (int i = 0; i * 16 + 8 < w; ++i)
            p.Suit(i % 4, i * 16 + 8, h / 2, 8, GOLD_DARK);
        // The end pieces cover their marks with wood colour that is solid at the outer end and
        // clear at the inner one, so the marks seem to emerge towards the middle piece. The right
        // piece uses the same gradient mirrored.
        if (part != "patternmiddle") {
            cairo_save(cr);
            if (part == "patternright") {
                cairo_translate(cr, w, 0);
                cairo_scale(cr, -1, 1);
            }
            cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, 0);
            cairo_pattern_add_color_stop_rgba(g, 0, 0.48, 0.29, 0.13, 1);
            cairo_pattern_add_color_stop_rgba(g, 1, 0.48, 0.29, 0.13, 0);
            cairo_set_source(cr, g);
            // From y = 1 to h - 1.5, which spares the highlight above and the gold line below.
            cairo_rectangle(cr, 0, 1, w, h - 2.5);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
            cairo_restore(cr);
        }
    }
}

// Draws a named symbol in the middle of a box. An unknown name paints nothing, though the pen
// settings and colour are changed all the same, and they stay changed for the caller. The symbols
// are made of strokes or filled shapes in the given colour; face ignores that colour, and camera
// and safe use fixed ones for details.
void ArtPainter::Glyph(AssetPainter& p, const std::string& glyph, double x, double y, double w, double h,
                       uint32_t color) const
{
    cairo_t* cr = p.Context();
    const double cx = x + w / 2, cy = y + h / 2, s = std::min(w, h);
    cairo_new_path(cr);
    cairo_set_line_width(cr, std::max(1.2, s * 0.14));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    p.SetColor(color);
    // Fills at once with the current colour, so the path is empty again afterwards and the next
    // shape can start clean.
    auto tri = [&](double ax, double ay, double bx, double by, double qx, double qy) {
        cairo_move_to(cr, ax, ay);
        cairo_line_to(cr, bx, by);
        cairo_line_to(cr, qx, qy);
        cairo_close_path(cr);
        cairo_fill(cr);
    };
    // Half the symbol's usual extent, taken from the shorter side so that it keeps its proportions
    // in a long box. A 20 x 40 box gives s = 20 and k = 6, so the cross spans 12 pixels.
    const double k = s * 0.3;
    if (glyph == "close") {
        cairo_move_to(cr, cx - k, cy - k);
        cairo_line_to(cr, cx + k, cy + k);
        cairo_move_to(cr, cx + k, cy - k);
        cairo_line_to(cr, cx - k, cy + k);
        cairo_stroke(cr);
    } else if (glyph == "min") {
        cairo_move_to(cr, cx - k, cy + k * 0.7);
        cairo_line_to(cr, cx + k, cy + k * 0.7);
        cairo_stroke(cr);
    } else if (glyph == "max") {
        cairo_rectangle(cr, cx - k, cy - k * 0.85, 2 * k, 1.7 * k);
        cairo_stroke(cr);
    } else if (glyph == "fit") {
        cairo_rectangle(cr, cx - k * 0.6, cy - k, 1.5 * k, 1.2 * k);
        cairo_rectangle(cr, cx - k, cy - k * 0.3, 1.4 * k, 1.2 * k);
        // A thinner pen than for the other outlines, because the two overlapping windows lie close
        // together. It is set before the stroke that draws both.
        cairo_set_line_width(cr, std::max(1.0, s * 0.1));
        cairo_stroke(cr);
    } else if (glyph == "left" || glyph == "prev") {
        // The left and prev symbols share the triangle; prev adds a bar at its tip. The branch for
        // right, play and next mirrors this.
        tri(cx + k * 0.6, cy - k, cx + k * 0.6, cy + k, cx - k * 0.8, cy);
        if (glyph == "prev") {
            cairo_rectangle(cr, cx - k * 1.1, cy - k, k * 0.35, 2 * k);
            cairo_fill(cr);
        }
    } else if (glyph == "right" || glyph == "play" || glyph == "next") {
        tri(cx - k * 0.6, cy - k, cx - k * 0.6, cy + k, cx + k * 0.8, cy);
        if (glyph == "next") {
            cairo_rectangle(cr, cx + k * 0.75, cy - k, k * 0.35, 2 * k);
            cairo_fill(cr);
        }
    } else if (glyph == "up") {
        tri(cx - k, cy + k * 0.6, cx + k, cy + k * 0.6, cx, cy - k * 0.8);
    } else if (glyph == "down") {
        tri(cx - k, cy - k * 0.6, cx + k, cy - k * 0.6, cx, cy + k * 0.8);
    } else if (glyph == "stop") {
        cairo_rectangle(cr, cx - k * 0.8, cy - k * 0.8, 1.6 * k, 1.6 * k);
        cairo_fill(cr);
    } else if (glyph == "reset") {
        // The arc covers 315 degrees, from -63 to 252, and leaves its gap at the top. The triangle
        // is placed at the arc's starting end and forms the arrowhead.
        cairo_arc(cr, cx, cy, k, -M_PI * 0.35, M_PI * 1.4);
        cairo_stroke(cr);
        tri(cx + k * 0.35, cy - k * 1.35, cx + k * 1.15, cy - k * 0.9, cx + k * 0.3, cy - k * 0.35);
    } else if (glyph == "open") {
        cairo_move_to(cr, cx - k, cy + k);
        cairo_line_to(cr, cx - k, cy - k * 0.8);
        cairo_line_to(cr, cx - k * 0.2, cy - k * 0.8);
        cairo_line_to(cr, cx, cy - k * 0.5);
        cairo_line_to(cr, cx + k, cy - k * 0.5);
        cairo_line_to(cr, cx + k, cy + k);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else if (glyph == "menu") {
        for (int i = -1; i <= 1; ++i) {
            cairo_move_to(cr, cx - k, cy + i * k * 0.7);
            cairo_line_to(cr, cx + k, cy + i * k * 0.7);
        }
        cairo_stroke(cr);
    } else if (glyph == "face") {
        p.Circle(cx, cy, k * 1.2, GOLD_LIGHT);
        p.Circle(cx - k * 0.4, cy - k * 0.25, k * 0.16, INK);
        p.Circle(cx + k * 0.4, cy - k * 0.25, k * 0.16, INK);
        cairo_new_path(cr);
        cairo_arc(cr, cx, cy + k * 0.05, k * 0.6, 0.2 * M_PI, 0.8 * M_PI);
        cairo_set_line_width(cr, std::max(1.0, s * 0.08));
        // The head changed the colour to gold and the eyes are painted separately, so ink has to
        // be chosen again for the mouth.
        p.SetColor(INK);
        cairo_stroke(cr);
    } else if (glyph == "clear") {
        // A broom: a handle and bristles.
        cairo_move_to(cr, cx + k, cy - k);
        cairo_line_to(cr, cx - k * 0.1, cy + k * 0.1);
        cairo_stroke(cr);
        tri(cx - k * 0.4, cy - k * 0.2, cx + k * 0.3, cy + k * 0.5, cx - k * 1.1, cy + k * 1.1);
    } else if (glyph == "camera") {
        cairo_rectangle(cr, cx - k * 1.1, cy - k * 0.6, 2.2 * k, 1.6 * k);
        cairo_fill(cr);
        cairo_rectangle(cr, cx - k * 0.4, cy - k * 0.95, 0.8 * k, 0.4 * k);
        cairo_fill(cr);
        p.Circle(cx, cy + k * 0.2, k * 0.45, BLUE_DARK);
    } else if (glyph == "flag") {
        cairo_move_to(cr, cx - k * 0.8, cy + k * 1.1);
        cairo_line_to(cr, cx - k * 0.8, cy - k);
        cairo_stroke(cr);
        tri(cx - k * 0.7, cy - k, cx + k * 1.1, cy - k * 0.45, cx - k * 0.7, cy + k * 0.1);
    } else if (glyph == "safe") {
        cairo_rectangle(cr, cx - k, cy - k, 2 * k, 2 * k);
        cairo_fill(cr);
        p.Circle(cx, cy, k * 0.5, GREY_DARK);
        // The knob's centre goes back to the symbol's colour, which makes the dark disc read as a
        // ring.
        p.Circle(cx, cy, k * 0.2, color);
    }
}

void ArtPainter::IconButton(const ManifestEntry& e, AssetPainter& p, int frame, double w, double h) const
{
    const std::string glyph = e.Setting("glyph");
    // Closing stands out in red; the other symbols sit on wood.
    Tone base = glyph == "close" ? ToneNamed("red") : ToneNamed("wood");
    const Tone t = ToneForFrame(base, frame);
    const double off = frame == 2 ? 1 : 0;
    // When pressed the body sinks by half a pixel and the symbol by a whole one, so the symbol
    // moves visibly against its button.
    p.Bevel(0.5, 0.5 + off * 0.5, w - 1, h - 1, std::min(5.0, h * 0.25), t.top, t.bottom, t.rim);
    // A fifth of the shorter side is left free all round: a 20 x 20 button gives the symbol a box
    // of 12 x 12.
    const double inset = std::min(w, h) * 0.2;
    Glyph(p, glyph, inset, inset + off, w - 2 * inset, h - 2 * inset, frame == 3 ? 0xEEEEEE : CREAM);
}

void ArtPainter::GameIcon(const ManifestEntry&, AssetPainter& p, int, double w, double h) const
{
    cairo_t* cr = p.Context();
    for (int i = 0; i < 2; ++i) {
        cairo_save(cr);
        // The origin moves to the lower middle, so both cards turn about the same point and fan
        // out above it. The first leans left by 0.3 radians, about 17 degrees; the second leans
        // right and lies on top.
        cairo_translate(cr, w / 2, h * 0.9);
        cairo_rotate(cr, (i ? 0.3 : -0.3));
        p.FillRoundedRect(-w * 0.28, -h * 0.8, w * 0.56, h * 0.76, 2, CARD_EDGE);
        // Drawn 0.8 smaller on each side than the shape before it, which leaves a thin border in
        // the edge colour.
        p.FillRoundedRect(-w * 0.28 + 0.8, -h * 0.8 + 0.8, w * 0.56 - 1.6, h * 0.76 - 1.6, 1.5, CARD_WHITE);
        p.Suit(i ? 2 : 3, 0, -h * 0.42, h * 0.34, i ? SUIT_RED : SUIT_BLACK);
        cairo_restore(cr);
    }
}

void ArtPainter::Splitter(const ManifestEntry&, AssetPainter& p, int, double w, double h) const
{
    cairo_t* cr = p.Context();
    p.SetAcrossGradient(w, WOOD_DARK, WOOD_LIGHT);
    cairo_paint(cr);
    // Five grip dots, 6 apart, from 12 above the middle to 12 below it.
    for (int i = -2; i <= 2; ++i)
        p.Circle(w / 2, h / 2 + i * 6, 1.2, GOLD_LIGHT);
}

void ArtPainter::ResultBox(const ManifestEntry& e, AssetPainter& p, int frame, double w, double h) const
{
    // The ground comes first, with the entry's own panel settings; the rows and headings below are
    // laid over it.
    Panel(e, p, frame, w, h);
    cairo_t* cr = p.Context();
    // The client writes four rows at y = 87 + 39 i: the place medal at x 17, the avatar centred on 55, the name
    // from 80, the two values about 287 and 400 and the badge from 425; the footer at (31, 241). The names come
    // in a pale green and the own one in gold, the values in cream digits: the field is dark for all of them.
    const double x0 = 12, x1 = w - 12;
    p.FillRoundedRect(x0 + 4, 56, x1 - x0 - 8, 26, 4, WOOD_DARK);
    // Heading name:centre x pairs, so that each heading stands over what the client writes under it.
    for (const std::string& item : e.ListSetting("heads")) {
        // For "Score:287" the text is "Score" and its 90-wide box runs from 242 to 332. Without a
        // colon, find gives npos, the whole item becomes the text and it is centred on the panel.
        const size_t colon = item.find(':');
        const std::string text = item.substr(0, colon);
        const double cx = colon == std::string::npos ? w / 2 : std::atof(item.c_str() + colon + 1);
        p.TextInBox(text, TextFace::SansBold, 14, cx - 45, 56, 90, 26, GOLD_LIGHT);
    }
    for (int i = 0; i < 4; ++i) {
        // Rows 0 and 2 get a light band, at y = 84 and 162. A row is 39 high and the band 37, so a
        // small gap remains.
        if (i % 2 == 0) p.FillRoundedRect(x0 + 4, 84 + 39 * i, x1 - x0 - 8, 37, 3, BLUE_LIGHT, 0.16);
    }
    cairo_set_line_width(cr, 1);
    p.SetColor(GOLD, 0.7);
    // The last row ends at 84 + 3 * 39 + 37 = 238. The half pixel makes the one-pixel line fill a
    // single row sharply; at 238 it would blur over two.
    cairo_move_to(cr, x0 + 4, 238.5);
    cairo_line_to(cr, x1 - 4, 238.5);
    cairo_stroke(cr);
}

void ArtPainter::Medal(const ManifestEntry& e, AssetPainter& p, int frame, double w, double h) const
{
    // A place medal narrow enough to stand left of the result box's avatars: two ribbon tails and a disc with
    // the place's one character.
    static const uint32_t medals[4][2] = {
        {GOLD_LIGHT, GOLD_DARK}, {0xF2F2F2, 0x8A8A8A}, {0xE8A970, 0x8A4A1E}, {GREY_LIGHT, GREY_DARK}};
    static const uint32_t tails[4] = {RED, BLUE, GREEN, GREY_DARK};
    const auto& m = medals[frame % 4];
    cairo_t* cr = p.Context();
    // Limited by the width or by the height less 4, so that a strip above the disc stays free for
    // the tails. A 20 x 30 medal gets r = 9.5 and its centre at y = 20.
    const double r = std::min(w, h - 4) / 2 - 0.5;
    const double cx = w / 2, cy = h - r - 0.5;
    p.SetColor(tails[frame % 4]);
    // Both tails form one path and are filled together. They end at half a radius above the disc's
    // centre, inside the disc, which is drawn afterwards and hides their lower edges.
    cairo_move_to(cr, cx - r * 0.9, 0);
    cairo_line_to(cr, cx - r * 0.1, 0);
    cairo_line_to(cr, cx + r * 0.25, cy - r * 0.5);
    cairo_line_to(cr, cx - r * 0.45, cy - r * 0.5);
    cairo_close_path(cr);
    cairo_move_to(cr, cx + r * 0.9, 0);
    cairo_line_to(cr, cx + r * 0.1, 0);
    cairo_line_to(cr, cx - r * 0.25, cy - r * 0.5);
    cairo_line_to(cr, cx + r * 0.45, cy - r * 0.5);
    cairo_close_path(cr);
    cairo_fill(cr);
    p.Circle(cx, cy, r, 0x2A1C10);
    p.SetGradient(cx, cy - r, cx, cy + r, m[0], m[1]);
    // One pixel smaller than the dark disc beneath, so that a rim remains.
    cairo_arc(cr, cx, cy, r - 1, 0, 2 * M_PI);
    cairo_fill(cr);
    p.Caption(TextFor(e, frame), TextFace::SansBold, r * 1.3, cx - r, cy - r, 2 * r, 2 * r, frame == 3 ? CREAM : INK,
              frame == 3 ? 0x000000 : 0xFFFFFF);
}

void ArtPainter::NineFrame(const ManifestEntry&, AssetPainter& p, int frame, double w, double h) const
{
    // A dialog frame with a transparent hole, from which the dialog finds its nine parts: a 28-pixel title
    // band, 6-pixel sides and an 8-pixel foot around the client area.
    cairo_t* cr = p.Context();
    const double title = 28, side = 6, foot = 8;
    // Frame 0 is wood and the others are blue; the border covers the whole area first, and the
    // hole is cut at the end.
    p.Bevel(0, 0, w, h, 8, frame ? BLUE_LIGHT : WOOD_LIGHT, frame ? BLUE_DARK : WOOD_DARK, 0x1A0E06);
    p.SetVerticalGradient(0, title, frame ? BLUE_LIGHT : WOOD_LIGHT, frame ? BLUE : WOOD);
    p.RoundedRect(1, 1, w - 2, title, 7);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1);
    p.SetColor(GOLD);
    // The gold line runs 1.5 outside the hole and is 1 wide, so it ends one pixel before the hole
    // and the cut does not touch it.
    cairo_rectangle(cr, side - 1.5, title - 1.5, w - 2 * side + 3, h - title - foot + 3);
    cairo_stroke(cr);
    for (int i = 0; i < 3; ++i)
        p.Suit(i == 1 ? 2 : 3, w - 50 + i * 12, title / 2, 8, GOLD_LIGHT);
    // Painting nothing would leave the wood in place; CLEAR erases it to full transparency. A 200
    // x 150 frame gets a hole of 188 x 114 at (6, 28). The normal operator is set again, as later
    // drawing would erase too.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    // These sizes have to agree with where the dialog looks for the parts, so change them together
    // with the line around them.
    cairo_rectangle(cr, side, title, w - 2 * side, h - title - foot);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void ArtPainter::FaceBackground(const ManifestEntry&, AssetPainter& p, int, double w, double h) const
{
    p.Bevel(0.5, 0.5, w - 1, h - 1, 8, GOLD_LIGHT, GOLD_DARK, 0x3A2408);
    p.FillRoundedRect(4, 4, w - 8, h - 8, 6, CREAM);
}

void ArtPainter::CheckBox(const ManifestEntry&, AssetPainter& p, int frame, double w, double h) const
{
    cairo_t* cr = p.Context();
    p.FillRoundedRect(0.5, 0.5, w - 1, h - 1, 3, WOOD_DARK);
    p.FillRoundedRect(2, 2, w - 4, h - 4, 2, CARD_WHITE);
    // The tick appears in frame 1 alone; other frames show the empty box.
    if (frame == 1) {
        cairo_new_path(cr);
        cairo_move_to(cr, w * 0.22, h * 0.52);
        cairo_line_to(cr, w * 0.43, h * 0.74);
        cairo_line_to(cr, w * 0.8, h * 0.26);
        cairo_set_line_width(cr, 2.2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        p.SetColor(GREEN_DARK);
        cairo_stroke(cr);
    }
}

// Paints a small animated face, or an object for heart, rose, bomb and cheers, which return early.
// For a face the order is head, eyes and mouth, then what lies beside it. An unknown mood ends in
// the last branch and gets a plain smile. Sizes are taken from the shorter side, so the face stays
// round.
void ArtPainter::Face(const ManifestEntry& e, AssetPainter& p, int frame, double w, double h) const
{
    cairo_t* cr = p.Context();
    const std::string mood = e.Setting("mood");
    const double s = std::min(w, h);
    // The offsets for four frames are 0, -3, -6 and -3 percent of the size: up and back down, so
    // the loop closes smoothly.
    const double bob = (frame % 4 == 1 || frame % 4 == 3) ? -s * 0.03 : (frame % 4 == 2 ? -s * 0.06 : 0);
    const double cx = w / 2, cy = h / 2 + bob + s * 0.03, r = s * 0.4;
    // Objects rather than faces.
    if (mood == "heart") {
        // The heart swells by a tenth on odd frames, in addition to the movement above.
        const double beat = frame % 2 ? 1.1 : 1.0;
        p.Suit(2, cx, cy, s * 0.75 * beat, RED);
        return;
    }
    if (mood == "rose") {
        p.Circle(cx, cy - s * 0.12, s * 0.22, RED);
        p.Circle(cx - s * 0.06, cy - s * 0.16, s * 0.1, RED_LIGHT);
        cairo_move_to(cr, cx, cy + s * 0.08);
        cairo_line_to(cr, cx, cy + s * 0.45);
        cairo_set_line_width(cr, s * 0.06);
        p.SetColor(GREEN_DARK);
        cairo_stroke(cr);
        p.Circle(cx + s * 0.1, cy + s * 0.28, s * 0.08, GREEN);
        return;
    }
    if (mood == "bomb") {
        Bomb(e, p, frame, w, h);
        return;
    }
    if (mood == "cheers") {
        for (int i = 0; i < 2; ++i) {
            const double x = cx + (i ? s * 0.16 : -s * 0.16);
            p.FillRoundedRect(x - s * 0.13, cy - s * 0.25, s * 0.26, s * 0.5, s * 0.05, GOLD);
            p.FillRoundedRect(x - s * 0.13, cy - s * 0.3, s * 0.26, s * 0.12, s * 0.05, CREAM);
        }
        return;
    }
    const bool red = mood == "angry";
    // A slightly larger dark disc, of which only the edge stays visible as an outline.
    p.Circle(cx, cy, r + std::max(0.8, s * 0.03), 0x8A5A08);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    // The inner circle is moved up and to the left, which gives the head its highlight. Only the
    // outer colour differs for the angry mood.
    cairo_pattern_t* g = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.4, r * 0.1, cx, cy, r);
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.95, 0.6);
    if (red)
        cairo_pattern_add_color_stop_rgb(g, 1, 0.9, 0.35, 0.2);
    else
        cairo_pattern_add_color_stop_rgb(g, 1, 0.95, 0.72, 0.15);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    const double lw = std::max(1.0, s * 0.05);
    cairo_set_line_width(cr, lw);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The eyes close in the last of four frames, for the moods that pass this flag on.
    const bool blink = frame % 4 == 3;
    const double ex = r * 0.38, ey = cy - r * 0.2, er = std::max(0.8, r * 0.12);
    // Paints both eyes, mirrored about the centre by side = -1 and 1. Closed ones are short lines
    // with the pen set above, open ones are dots.
    auto eyes = [&](bool closed) {
        for (int side = -1; side <= 1; side += 2) {
            if (closed) {
                cairo_new_path(cr);
                cairo_move_to(cr, cx + side * ex - er, ey);
                cairo_line_to(cr, cx + side * ex + er, ey);
                p.SetColor(INK);
                cairo_stroke(cr);
            } else {
                p.Circle(cx + side * ex, ey, er, INK);
            }
        }
    };
    // Angles decide the expression, as y points down: an arc between 0 and pi is the lower part of
    // the circle and smiles, one between pi and 2 pi is the upper part and frowns. A frown
    // therefore needs its centre further down.
    auto mouth = [&](double from, double to, double my, double mr) {
        cairo_new_path(cr);
        cairo_arc(cr, cx, my, mr, from, to);
        p.SetColor(INK);
        cairo_stroke(cr);
    };
    if (mood == "laugh" || mood == "win" || mood == "rich" || mood == "money" || mood == "clap" || mood == "cards") {
        // Laughing keeps the eyes shut throughout; the other moods here only blink.
        eyes(mood == "laugh" ? true : blink);
        cairo_new_path(cr);
        cairo_arc(cr, cx, cy + r * 0.1, r * 0.5, 0.05 * M_PI, 0.95 * M_PI);
        // Closing the arc with a straight line turns the smile into an open mouth that can be
        // filled.
        cairo_close_path(cr);
        p.SetColor(RED_DARK);
        cairo_fill(cr);
    } else if (mood == "cry" || mood == "sorry" || mood == "broke") {
        eyes(true);
        mouth(1.15 * M_PI, 1.85 * M_PI, cy + r * 0.65, r * 0.35);
        if (mood == "cry") {
            // The tears fall by 0.12 of the radius a frame and jump back to the eyes after the
            // fourth.
            const double drop = (frame % 4) * r * 0.12;
            p.Circle(cx - ex, ey + r * 0.3 + drop, er * 1.1, BLUE_LIGHT);
            p.Circle(cx + ex, ey + r * 0.3 + drop, er * 1.1, BLUE_LIGHT);
        }
    } else if (mood == "surprise" || mood == "ask") {
        eyes(false);
        p.Circle(cx, cy + r * 0.38, r * 0.16, INK);
    } else if (mood == "angry") {
        eyes(false);
        cairo_new_path(cr);
        cairo_move_to(cr, cx - ex - er * 1.5, ey - er * 2.4);
        cairo_line_to(cr, cx - ex + er * 1.5, ey - er * 1.2);
        cairo_move_to(cr, cx + ex + er * 1.5, ey - er * 2.4);
        cairo_line_to(cr, cx + ex - er * 1.5, ey - er * 1.2);
        p.SetColor(INK);
        cairo_stroke(cr);
        mouth(1.2 * M_PI, 1.8 * M_PI, cy + r * 0.7, r * 0.35);
    } else if (mood == "sleep") {
        eyes(true);
        mouth(0.2 * M_PI, 0.8 * M_PI, cy + r * 0.2, r * 0.2);
    } else if (mood == "cool") {
        // The glasses replace the eyes, so none are drawn under them.
        p.FillRoundedRect(cx - r * 0.75, ey - er * 1.4, r * 1.5, er * 2.6, er, INK);
        mouth(0.15 * M_PI, 0.85 * M_PI, cy + r * 0.1, r * 0.45);
    } else {
        // Also the face for bye and shy; shy adds the two translucent cheeks.
        eyes(blink);
        mouth(0.15 * M_PI, 0.85 * M_PI, cy + r * 0.05, r * 0.5);
        if (mood == "shy") {
            p.Circle(cx - r * 0.55, cy + r * 0.2, r * 0.16, RED_LIGHT, 0.6);
            p.Circle(cx + r * 0.55, cy + r * 0.2, r * 0.16, RED_LIGHT, 0.6);
        }
    }
    // What the mood holds or shows beside the face.
    const double ax = cx + r * 0.85, ay = cy - r * 0.75, as = s * 0.28;
    if (mood == "ask") p.TextInBox("?", TextFace::SansBold, as * 1.6, ax - as / 2, ay - as / 2, as, as * 1.2, BLUE);
    if (mood == "sleep") p.TextInBox("z", TextFace::SansBold, as * 1.4, ax - as / 2, ay - as / 2, as, as, BLUE);
    if (mood == "rich" || mood == "money") {
        p.Circle(ax, ay + as * 0.2, as * 0.5, GOLD_DARK);
        p.Circle(ax, ay + as * 0.2, as * 0.4, GOLD);
    }
    if (mood == "cards") {
        cairo_save(cr);
        // The card is turned about its own centre, so the origin is moved there before the
        // rotation and the shapes are given around (0, 0).
        cairo_translate(cr, ax - as * 0.1, ay + as * 0.2);
        cairo_rotate(cr, 0.25);
        p.FillRoundedRect(-as * 0.35, -as * 0.5, as * 0.7, as, 1.5, CARD_EDGE);
        p.FillRoundedRect(-as * 0.35 + 0.7, -as * 0.5 + 0.7, as * 0.7 - 1.4, as - 1.4, 1, CARD_WHITE);
        p.Suit(2, 0, 0, as * 0.5, SUIT_RED);
        cairo_restore(cr);
    }
    if (mood == "win") p.Star(ax, ay, as * 0.5, GOLD_LIGHT);
    if (mood == "bye" || mood == "clap") {
        // The hand swings between two angles on even and odd frames. It too is drawn around a
        // moved origin, slightly above the pivot.
        const double wave = frame % 2 ? 0.3 : -0.1;
        cairo_save(cr);
        cairo_translate(cr, ax, ay + as * 0.6);
        cairo_rotate(cr, wave);
        p.FillRoundedRect(-as * 0.25, -as * 0.4, as * 0.5, as * 0.7, as * 0.2, 0xF5C060);
        cairo_restore(cr);
    }
}

void ArtPainter::Plaque(const ManifestEntry& e, AssetPainter& p, int frame, double w, double h) const
{
    p.Bevel(0.5, 0.5, w - 1, h - 1, std::min(10.0, h / 3), WOOD_LIGHT, WOOD_DARK, 0x1A0E06);
    // Inset 3.5, with a radius two below the body's unless the limit of 8 applies: h = 24 gives 8
    // outside and 6 inside.
    p.StrokeRoundedRect(3.5, 3.5, w - 7, h - 7, std::min(8.0, h / 3 - 2), 1.2, GOLD);
    const std::string text = TextFor(e, frame);
    if (!text.empty())
        p.Caption(text, TextFace::SansBold, e.IntSetting("size", static_cast<int>(h * 0.42)), 10, 2, w - 20, h - 4,
                  GOLD_LIGHT, 0x000000);
}

void ArtPainter::Bar(const ManifestEntry&, AssetPainter& p, int frame, double w, double h) const
{
    cairo_t* cr = p.Context();
    // Each frame has a darker upper end than the one before. In frame 2 both ends are the same
    // colour, so the bar is flat.
    const uint32_t tops[3] = {WOOD_LIGHT, WOOD, WOOD_DARK};
    p.SetVerticalGradient(0, h, tops[frame % 3], WOOD_DARK);
    cairo_paint(cr);
    p.SetColor(GOLD);
    cairo_rectangle(cr, 0, 0, w, 1);
    cairo_rectangle(cr, 0, h - 1, w, 1);
    cairo_fill(cr);
    // A translucent dark field, 4 pixels in, makes the middle look recessed.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_rectangle(cr, 4, 4, w - 8, h - 8);
    cairo_fill(cr);
}

void ArtPainter::Header(const ManifestEntry& e, AssetPainter& p, int, double w, double h) const
{
    cairo_t* cr = p.Context();
    p.SetVerticalGradient(0, h, WOOD_LIGHT, WOOD_DARK);
    cairo_paint(cr);
    p.SetColor(GOLD);
    cairo_rectangle(cr, 0, h - 1, w, 1);
    cairo_fill(cr);
    const std::vector<std::string> heads = e.ListSetting("heads");
    for (size_t i = 0; i < heads.size(); ++i) {
        // Equal columns: three headings in 300 pixels get 100 each, starting at 0, 100 and 200.
        // The division is inside the loop, so an entry without headings is fine and shows just the
        // bar.
        const double cw = w / heads.size();
        p.Caption(heads[i], TextFace::SansBold, std::min(13.0, h * 0.6), cw * i, 0, cw, h, GOLD_LIGHT, 0x000000);
    }
}

void ArtPainter::Rows(const ManifestEntry&, AssetPainter& p, int frame, double w, double h) const
{
    cairo_t* cr = p.Context();
    // One ground colour a frame, repeating after five. Frame 0 also gets an outline below, which
    // sets it apart from the plain rows.
    static const uint32_t fills[5] = {0xFFE9A8, CREAM, PARCHMENT, 0xDCE8F2, 0xDDEBD6};
    p.SetColor(fills[frame % 5]);
    cairo_paint(cr);
    p.SetColor(GOLD_DARK, 0.35);
    cairo_rectangle(cr, 0, h - 1, w, 1);
    cairo_fill(cr);
    if (frame == 0) p.StrokeRoundedRect(0, 0, w, h, 2, 1, GOLD_DARK);
}

void ArtPainter::InputBox(const ManifestEntry&, AssetPainter& p, int, double w, double h) const
{
    p.FillRoundedRect(0, 0, w, h, 4, WOOD_DARK);
    p.FillRoundedRect(1.5, 1.5, w - 3, h - 3, 3, CARD_WHITE);
    // A faint shadow under the upper edge makes the field look set in.
    p.FillRoundedRect(1.5, 1.5, w - 3, 3, 2, 0x000000, 0.08);
}

void ArtPainter::Arrow(const ManifestEntry& e, AssetPainter& p, int frame, double w, double h) const
{
    p.FillRoundedRect(0, 0, w, h, 2, frame ? WOOD_LIGHT : WOOD);
    // The symbol's box is as wide as the button, twice as high and centred: w = 10 and h = 60 give
    // y from 20 to 40. The width is then the shorter side and sets the arrow's size. Directions
    // other than left point right.
    Glyph(p, e.Setting("dir") == "left" ? "left" : "right", 0, h / 2 - w, w, 2 * w, frame ? CREAM : GOLD_LIGHT);
}

void ArtPainter::Tab(const ManifestEntry& e, AssetPainter& p, int frame, double w, double h) const
{
    cairo_t* cr = p.Context();
    // Pressed is the latched look: the tab joins the parchment below it.
    const uint32_t top = frame == 2 ? CREAM : frame == 1 ? WOOD_LIGHT : WOOD;
    // The latched frame has cream above and parchment below; the disabled one ends in grey.
    const uint32_t bottom = frame == 2 ? PARCHMENT : frame == 3 ? GREY : WOOD_DARK;
    // Up the left side, round the two upper corners and down the right side; the lower corners
    // stay square because the tab stands on the page below.
    cairo_new_path(cr);
    cairo_move_to(cr, 0.5, h);
    cairo_line_to(cr, 0.5, 6);
    cairo_arc(cr, 6.5, 6.5, 6, M_PI, 1.5 * M_PI);
    cairo_arc(cr, w - 6.5, 6.5, 6, 1.5 * M_PI, 2 * M_PI);
    cairo_line_to(cr, w - 0.5, h);
    cairo_close_path(cr);
    p.SetVerticalGradient(0, h, top, bottom);
    // Keeps the path, so the stroke after it can outline the same shape.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    p.SetColor(GOLD_DARK);
    cairo_stroke(cr);
    p.Caption(e.Setting("text"), TextFace::SansBold, h * 0.55, 2, 1, w - 4, h - 1, frame == 2 ? INK : GOLD_LIGHT,
              frame == 2 ? 0xFFFFFF : 0x000000);
}

void ArtPainter::Divider(const ManifestEntry&, AssetPainter& p, int, double w, double h) const
{
    cairo_t* cr = p.Context();
    // The direction comes from the frame's shape and needs no setting; a square counts as
    // horizontal. A dark half beside a light half then reads as a groove.
    const bool vertical = h > w;
    p.SetColor(WOOD_DARK);
    cairo_rectangle(cr, 0, 0, vertical ? w / 2 : w, vertical ? h : h / 2);
    cairo_fill(cr);
    p.SetColor(GOLD_LIGHT, 0.8);
    cairo_rectangle(cr, vertical ? w / 2 : 0, vertical ? 0 : h / 2, vertical ? w / 2 : w, vertical ? h : h / 2);
    cairo_fill(cr);
}

// One scroll bar piece chosen by part: back is the track, thumb the movable body with button
// frames, grip the lines on it. Another or missing part gives a flat dark fill.
void ArtPainter::Scroll(const ManifestEntry& e, AssetPainter& p, int frame, double w, double h) const
{
    cairo_t* cr = p.Context();
    const std::string part = e.Setting("part");
    const bool vertical = e.Setting("dir") == "vert";
    if (part == "back") {
        p.FillRoundedRect(0, 0, w, h, std::min(w, h) / 2, WOOD_DARK, 0.85);
        p.FillRoundedRect(2, 2, w - 4, h - 4, std::min(w, h) / 2 - 2, 0x000000, 0.2);
    } else if (part == "thumb") {
        const Tone t = ToneForFrame(ToneNamed("gold"), frame);
        // The gradient runs across the bar: left to right on a vertical thumb, top to bottom on a
        // horizontal one.
        if (vertical)
            p.SetGradient(0, 0, w, 0, t.top, t.bottom);
        else
            p.SetVerticalGradient(0, h, t.top, t.bottom);
        p.RoundedRect(1, 1, w - 2, h - 2, std::min(w, h) / 2 - 1);
        cairo_fill(cr);
        p.StrokeRoundedRect(0.5, 0.5, w - 1, h - 1, std::min(w, h) / 2, 1, t.rim);
    } else if (part == "grip") {
        // Three one-pixel lines, 2.5 apart, at right angles to the direction of travel. They are
        // collected in one path and filled together after the loop.
        for (int i = -1; i <= 1; ++i) {
            if (vertical)
                cairo_rectangle(cr, 1, h / 2 + i * 2.5 - 0.5, w - 2, 1);
            else
                cairo_rectangle(cr, w / 2 + i * 2.5 - 0.5, 1, 1, h - 2);
        }
        p.SetColor(WOOD_DARK);
        cairo_fill(cr);
    } else {
        p.SetColor(WOOD_DARK, 0.85);
        cairo_paint(cr);
    }
}

void ArtPainter::Coin(const ManifestEntry&, AssetPainter& p, int, double w, double h) const
{
    if (w <= 0) return;
    cairo_t* cr = p.Context();
    p.Circle(w / 2, h / 2, w / 2 - 0.5, GOLD_DARK);
    p.Circle(w / 2, h / 2, w / 2 - 2, GOLD);
    // Half transparent, so the middle becomes only a little lighter than the gold ring around it.
    p.Circle(w / 2, h / 2, w / 2 - 4, GOLD_LIGHT, 0.5);
    // The square hole of an old coin.
    cairo_rectangle(cr, w / 2 - w * 0.12, h / 2 - h * 0.12, w * 0.24, h * 0.24);
    p.SetColor(GOLD_DARK);
    cairo_fill(cr);
}

void ArtPainter::Safe(const ManifestEntry&, AssetPainter& p, int, double w, double h) const
{
    // The layers go from outside to inside: body, door line, then the knob with its hole. The knob
    // sits half a pixel low, as the body does.
    p.Bevel(1, 2, w - 2, h - 3, 3, GREY_LIGHT, GREY_DARK, INK);
    p.StrokeRoundedRect(4, 5, w - 8, h - 9, 2, 1, INK, 0.6);
    p.Circle(w / 2, h / 2 + 0.5, w * 0.18, GOLD);
    p.Circle(w / 2, h / 2 + 0.5, w * 0.08, INK);
}

void ArtPainter::Key(const ManifestEntry&, AssetPainter& p, int, double w, double h) const
{
    cairo_t* cr = p.Context();
    p.Circle(w * 0.3, h * 0.35, w * 0.2, GOLD_DARK);
    p.Circle(w * 0.3, h * 0.35, w * 0.17, GOLD);
    p.Circle(w * 0.3, h * 0.35, w * 0.07, 0x3A2408);
    cairo_new_path(cr);
    // The shaft starts on the ring's edge and runs to the lower right. The two teeth branch off
    // it, in the same gold but with a thinner pen.
    cairo_move_to(cr, w * 0.42, h * 0.47);
    cairo_line_to(cr, w * 0.85, h * 0.88);
    cairo_set_line_width(cr, w * 0.1);
    p.SetColor(GOLD);
    cairo_stroke(cr);
    cairo_move_to(cr, w * 0.68, h * 0.72);
    cairo_line_to(cr, w * 0.6, h * 0.8);
    cairo_move_to(cr, w * 0.78, h * 0.82);
    cairo_line_to(cr, w * 0.7, h * 0.9);
    cairo_set_line_width(cr, w * 0.07);
    cairo_stroke(cr);
}

void ArtPainter::WaitBar(const ManifestEntry& e, AssetPainter& p, int, double w, double h) const
{
    // The fg part is the green fill; whatever else is asked for gives the dark track. Both have
    // the same outline, so the fill lies exactly over the track.
    if (e.Setting("part") == "fg")
        p.Bevel(0, 0, w, h, h / 2, GREEN_LIGHT, GREEN_DARK, 0x0F3316);
    else
        p.Bevel(0, 0, w, h, h / 2, 0x3A3A34, 0x1E1E1A, 0x000000);
}

void ArtPainter::Progress(const ManifestEntry&, AssetPainter& p, int frame, double w, double h) const
{
    // Frame 0 is the bar, frame 1 the fill drawn over it.
    if (frame == 0)
        p.Bevel(0, 0, w, h, h / 2, 0x2A1C10, 0x4A3420, 0x000000);
    else
        p.Bevel(0, 0, w, h, h / 2, GOLD_LIGHT, GOLD_DARK, 0x6E4A0A);
}

void ArtPainter::Chest(const ManifestEntry&, AssetPainter& p, int frame, double w, double h) const
{
    cairo_t* cr = p.Context();
    // Swings between 0.05 and 0.45 and repeats after eight frames, since 8 * pi / 4 is a full
    // turn. The centre of the glow adds 0.3 and so reaches at most 0.75.
    const double glow = 0.25 + 0.2 * std::sin(frame * M_PI / 4);
    cairo_pattern_t* g = cairo_pattern_create_radial(w / 2, h * 0.5, 0, w / 2, h * 0.5, w / 2);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.9, 0.5, glow + 0.3);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.9, 0.5, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    // Rays turn slowly.
    cairo_save(cr);
    cairo_translate(cr, w / 2, h * 0.5);
    // In eight frames the rays turn by 8 * pi / 32 = pi / 4, the angle between two of them. The
    // ninth frame would look like the first, so an eight-frame loop closes for both rays and glow.
    cairo_rotate(cr, frame * M_PI / 32);
    for (int i = 0; i < 8; ++i) {
        // The turns add up, and points are fixed under the matrix in force when they are added.
        // The eight triangles thus stay in place in one path and are filled once, without brighter
        // spots where they meet.
        cairo_rotate(cr, M_PI / 4);
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, -w * 0.05, -w * 0.48);
        cairo_line_to(cr, w * 0.05, -w * 0.48);
        cairo_close_path(cr);
    }
    cairo_set_source_rgba(cr, 1, 0.95, 0.6, glow);
    cairo_fill(cr);
    cairo_restore(cr);
    // The chest covers the rays' centre: body, lid, the gold band over their joint, then the lock
    // and its hole.
    p.Bevel(w * 0.18, h * 0.45, w * 0.64, h * 0.36, 4, WOOD_LIGHT, WOOD_DARK, 0x1A0E06);
    p.Bevel(w * 0.16, h * 0.3, w * 0.68, h * 0.18, 6, WOOD_LIGHT, WOOD, 0x1A0E06);
    p.FillRoundedRect(w * 0.16, h * 0.44, w * 0.68, h * 0.05, 1, GOLD);
    p.FillRoundedRect(w * 0.44, h * 0.4, w * 0.12, h * 0.16, 2, GOLD_LIGHT);
    p.Circle(w / 2, h * 0.49, w * 0.025, INK);
}

void ArtPainter::Prize(const ManifestEntry& e, AssetPainter& p, int frame, double w, double h) const
{
    // Frame 0 dark (a prize the ring passes), frame 1 lit (where it stops).
    const bool lit = frame == 1 || e.IntSetting("single", 0);
    // The single setting lights the picture whatever its frame. From here on, lit picks one of two
    // colours for each shape, while the shapes stay the same, so the frames can replace one
    // another without a jump.
    p.Bevel(0.5, 0.5, w - 1, h - 1, 8, lit ? GOLD_LIGHT : 0x6A5A44, lit ? GOLD : 0x3A2E20, 0x1A0E06);
    p.FillRoundedRect(5, 5, w - 10, h * 0.62, 6, lit ? CREAM : 0x4A4034);
    // A gift box.
    const double bx = w * 0.3, by = h * 0.16, bw = w * 0.4, bh = h * 0.36;
    p.FillRoundedRect(bx, by + bh * 0.25, bw, bh * 0.75, 2, lit ? RED : RED_DARK);
    // The lid is 2 pixels wider than the box on either side and overlaps its upper edge; the
    // vertical ribbon and the two loops of the bow come after it.
    p.FillRoundedRect(bx - 2, by + bh * 0.1, bw + 4, bh * 0.25, 2, lit ? RED_LIGHT : RED_DARK);
    p.FillRoundedRect(bx + bw * 0.42, by + bh * 0.1, bw * 0.16, bh * 0.9, 1, lit ? GOLD_LIGHT : GOLD_DARK);
    p.Circle(bx + bw * 0.35, by + bh * 0.05, bw * 0.14, lit ? GOLD_LIGHT : GOLD_DARK);
    p.Circle(bx + bw * 0.65, by + bh * 0.05, bw * 0.14, lit ? GOLD_LIGHT : GOLD_DARK);
    p.Caption(e.Setting("text"), TextFace::SansBold, h * 0.2, 3, h * 0.68, w - 6, h * 0.28, lit ? INK : GREY_LIGHT,
              lit ? 0xFFFFFF : 0x000000);
}

void ArtPainter::Banner(const ManifestEntry& e, AssetPainter& p, int, double w, double h) const
{
    cairo_t* cr = p.Context();
    // Swallow-tailed ends behind the band.
    for (int side = 0; side < 2; ++side) {
        // The second pass flips x to w - x, so one set of points gives both ends. The restore at
        // the end keeps the flip away from the band and the caption.
        cairo_save(cr);
        if (side) {
            cairo_translate(cr, w, 0);
            cairo_scale(cr, -1, 1);
        }
        cairo_new_path(cr);
        cairo_move_to(cr, 0, h * 0.2);
        cairo_line_to(cr, w * 0.1, h * 0.2);
        cairo_line_to(cr, w * 0.1, h * 0.95);
        cairo_line_to(cr, 0, h * 0.95);
        // This point is further in than the two outer corners and makes the notch of the tail.
        cairo_line_to(cr, w * 0.04, h * 0.58);
        cairo_close_path(cr);
        p.SetColor(RED_DARK);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // The band starts at 6 percent of the width and the tails reach to 10, so it hides their inner
    // ends.
    p.Bevel(w * 0.06, 1, w * 0.88, h * 0.8, 3, RED_LIGHT, RED, RED_DARK);
    p.StrokeRoundedRect(w * 0.06 + 3, 4, w * 0.88 - 6, h * 0.8 - 6, 2, 1, GOLD);
    p.Caption(e.Setting("text"), TextFace::SansBold, h * 0.46, w * 0.1, 1, w * 0.8, h * 0.8, GOLD_LIGHT, 0x3A0000);
}

void ArtPainter::Mark(const ManifestEntry&, AssetPainter& p, int, double w, double h) const
{
    p.Circle(w / 2, h / 2, w / 2 - 0.5, 0x6E4A0A);
    p.Circle(w / 2, h / 2, w / 2 - 1.5, GOLD);
    p.Star(w / 2, h / 2 + 0.5, w * 0.34, GOLD_LIGHT);
}

void ArtPainter::Avatar(const ManifestEntry& e, AssetPainter& p, int, double w, double h) const
{
    cairo_t* cr = p.Context();
    // Wraps after four, so character 5 looks like character 1. It picks the shirt, the hair and,
    // through odd numbers, the female figure.
    const int who = e.IntSetting("character", 0) % 4;
    static const uint32_t shirts[4] = {BLUE, RED, GREEN, 0x6A3D8A};
    static const uint32_t hairs[4] = {HAIR, 0x1A1410, 0x8A5A2A, 0x2A1A10};
    const bool female = who % 2 == 1;
    // One style serves both shapes: a 60 x 100 frame is higher than 90 and gets a standing figure,
    // a 60 x 60 one gets head and shoulders.
    const bool full = h > w * 1.5;
    // Ground: a soft round-cornered backdrop.
    p.RoundedRect(0, 0, w, h, std::min(w, h) * 0.12);
    p.SetVerticalGradient(0, h, 0xF6EBD0, 0xD8C49A);
    cairo_fill(cr);
    const double cx = w / 2;
    // The head is placed in fractions of the frame: 100 x 200 gives a radius of 17 at y = 34, and
    // 100 x 100 gives 24 at y = 42.
    const double headR = full ? w * 0.17 : w * 0.24;
    const double headY = full ? h * 0.17 : h * 0.42;
    const uint32_t shirt = shirts[who];
    if (full) {
        // Legs, body and arms of a standing figure.
        p.FillRoundedRect(cx - w * 0.16, h * 0.56, w * 0.14, h * 0.38, w * 0.04, 0x2A2A34);
        p.FillRoundedRect(cx + w * 0.02, h * 0.56, w * 0.14, h * 0.38, w * 0.04, 0x2A2A34);
        p.FillRoundedRect(cx - w * 0.22, h * 0.93, w * 0.2, h * 0.04, w * 0.02, INK);
        p.FillRoundedRect(cx + w * 0.02, h * 0.93, w * 0.2, h * 0.04, w * 0.02, INK);
        p.FillRoundedRect(cx - w * 0.26, h * 0.27, w * 0.52, h * 0.34, w * 0.1, shirt);
        // A skirt in the shirt's colour, widening downwards over the body's lower end and the tops
        // of the legs.
        if (female) {
            cairo_new_path(cr);
            cairo_move_to(cr, cx - w * 0.22, h * 0.48);
            cairo_line_to(cr, cx + w * 0.22, h * 0.48);
            cairo_line_to(cr, cx + w * 0.32, h * 0.7);
            cairo_line_to(cr, cx - w * 0.32, h * 0.7);
            cairo_close_path(cr);
            p.SetColor(shirt);
            cairo_fill(cr);
        }
        p.FillRoundedRect(cx - w * 0.38, h * 0.28, w * 0.12, h * 0.3, w * 0.06, shirt);
        p.FillRoundedRect(cx + w * 0.26, h * 0.28, w * 0.12, h * 0.3, w * 0.06, shirt);
        p.Circle(cx - w * 0.32, h * 0.59, w * 0.06, SKIN);
        p.Circle(cx + w * 0.32, h * 0.59, w * 0.06, SKIN);
    } else {
        p.Shoulders(w, h, h * 0.66, shirt);
    }
    // Long hair goes behind the head, so it has to be drawn before the face covers its middle.
    if (female) p.FillRoundedRect(cx - headR * 1.25, headY - headR * 1.1, headR * 2.5, headR * 2.7, headR, hairs[who]);
    p.Circle(cx, headY, headR, SKIN);
    cairo_new_path(cr);
    // The upper arc closed by a straight line makes a cap of hair, slightly wider than the head so
    // that no skin shows at its edge. It comes after the face and before the eyes.
    cairo_arc(cr, cx, headY - headR * 0.15, headR * 1.02, M_PI * 1.05, M_PI * 1.95);
    cairo_close_path(cr);
    p.SetColor(hairs[who]);
    cairo_fill(cr);
    p.Circle(cx - headR * 0.38, headY + headR * 0.1, std::max(0.8, headR * 0.11), INK);
    p.Circle(cx + headR * 0.38, headY + headR * 0.1, std::max(0.8, headR * 0.11), INK);
    cairo_new_path(cr);
    cairo_arc(cr, cx, headY + headR * 0.3, headR * 0.35, 0.2 * M_PI, 0.8 * M_PI);
    cairo_set_line_width(cr, std::max(0.8, headR * 0.1));
    p.SetColor(RED_DARK);
    cairo_stroke(cr);
}

void ArtPainter::ReplayIcon(const ManifestEntry&, AssetPainter& p, int, double w, double h) const
{
    p.Bevel(1, 1, w - 2, h - 2, 6, GOLD_LIGHT, GOLD_DARK, 0x3A2408);
    // The symbol gets the middle 60 percent of the frame, and since Glyph uses 0.3 of that on each
    // side, a wide gold margin remains.
    Glyph(p, "play", w * 0.2, h * 0.2, w * 0.6, h * 0.6, RED_DARK);
}
