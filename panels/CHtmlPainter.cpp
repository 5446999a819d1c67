/*
 * Answers what litehtml asks while it parses, lays out and draws a page: fonts and widths, picture
 * sizes, style sheets, and the painting itself, done on the canvas that travels as the drawing
 * handle. Text is measured and advanced by the same fixed character widths, so layout and drawing
 * agree. Addresses are made absolute before they reach the host, which holds the pictures and
 * sheets and takes clicks and the pointer shape. Painting is held to a stack of clip boxes.
 * Separate passes over the raw page text close open style comments and bound the nesting of
 * tables; they belong before the document is made.
 */
#include "panels/CHtmlPainter.h"

#include <gumbo.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/paint/CCanvasObject.h"
#include "platform/base/CodePage.h"

namespace {

constexpr int DEFAULT_FONT_SIZE = 12;
constexpr int MAX_TILES = 4096;

COLORREF ToColorRef(const litehtml::web_color& c)
{
    // Red goes in the lowest byte: red 255, green 128, blue 0 gives 0x0080FF.
    return static_cast<COLORREF>(c.red | (c.green << 8) | (c.blue << 16));
}

CCanvasObject* CanvasOf(litehtml::uint_ptr hdc)
{
    return reinterpret_cast<CCanvasObject*>(hdc);
}

// litehtml has no default look for elements of its own, so blocks, tables, list items and hidden
// elements such as script get theirs from these rules. A page's own sheets are applied over them.
const char MASTER_CSS[] = R"(
html { display: block; }
head, script, style, title, meta, link, noscript, template { display: none; }
body { display: block; margin: 8px; }
div, p, blockquote, form, header, footer, section, article, nav, aside, main, address, center, figure, hr { display: block; }
p, blockquote, ul, ol, dl, figure { margin-top: 1em; margin-bottom: 1em; }
blockquote { margin-left: 40px; margin-right: 40px; }
center { text-align: center; }
h1, h2, h3, h4, h5, h6 { display: block; font-weight: bold; }
h1 { font-size: 2em; margin: 0.67em 0; }
h2 { font-size: 1.5em; margin: 0.75em 0; }
h3 { font-size: 1.17em; margin: 0.83em 0; }
h4 { margin: 1.12em 0; }
h5 { font-size: 0.83em; margin: 1.5em 0; }
h6 { font-size: 0.75em; margin: 1.67em 0; }
b, strong, th { font-weight: bold; }
i, em, cite, var, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: smaller; }
big { font-size: larger; }
sub { vertical-align: sub; font-size: smaller; }
sup { vertical-align: super; font-size: smaller; }
pre, code, tt, kbd, samp { font-family: monospace; }
pre { display: block; white-space: pre; margin: 1em 0; }
a:link, a:visited, a { color: #0000ee; text-decoration: underline; cursor: pointer; }
img { display: inline-block; }
br { display: block; }
ul, ol, menu, dir { display: block; padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
li { display: list-item; }
dl { display: block; }
dt { display: block; }
dd { display: block; margin-left: 40px; }
hr { border: 1px inset; margin: 0.5em auto; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
input, button, select, textarea { display: inline-block; }
)";

} // namespace

const char* CHtmlPainter::MasterStyleSheet()
{
    return MASTER_CSS;
}

int CHtmlPainter::TextWidth(const std::string& strGbk, int nSize)
{
    int w = 0;
    for (size_t i = 0; i < strGbk.size();) {
        const size_t k = GbkCharSize(strGbk.data() + i, strGbk.size() - i);
        // A two-byte character is as wide as the font size and a single byte half of it, rounded
        // up: at size 13 two letters and one Chinese character take 7 + 7 + 13 = 27.
        w += k == 2 ? nSize : (nSize + 1) / 2;
        // Moves on by at least one byte, so the loop ends even when no character size is reported.
        i += k ? k : 1;
    }
    return w;
}

std::string CHtmlPainter::Resolve(const char* pszUrl, const char* pszBase) const
{
    if (!pszUrl) return std::string();
    // A missing or empty base falls back to the page's; with neither, the address is returned
    // unchanged.
    const std::string base = (pszBase && *pszBase) ? pszBase : m_strBase;
    if (base.empty()) return pszUrl;
    return litehtml::resolve(litehtml::url(base), litehtml::url(pszUrl)).string();
}

const CHtmlPainter::Font* CHtmlPainter::FontOf(litehtml::uint_ptr hFont) const
{
    // A handle is the font's index plus one, which leaves 0 to mean no font. The pointer is good
    // only until create_font next grows the vector.
    return (hFont >= 1 && hFont <= m_fonts.size()) ? &m_fonts[hFont - 1] : nullptr;
}

litehtml::uint_ptr CHtmlPainter::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                             litehtml::font_style italic, unsigned int decoration,
                                             litehtml::font_metrics* fm)
{
    // The size is held within 1 to 96, and underline is the one decoration kept.
    Font font{std::clamp(size, 1, 96), weight, italic == litehtml::fontStyleItalic ? 1 : 0,
              (decoration & litehtml::font_decoration_underline) ? 1 : 0, "宋体"};
    const std::string face = faceName ? faceName : "";
    // Every requested face ends up as one of two; a name that matches none of these keeps the
    // first.
    if (face.find("黑") != std::string::npos || face.find("Hei") != std::string::npos ||
        face.find("sans") != std::string::npos)
        font.face = "黑体";
    if (fm) {
        // The line is exactly as high as the font size, which draw_text counts on for its box.
        // Size 12 gives ascent 10, descent 2 and x-height 6.
        fm->height = font.size;
        fm->ascent = font.size * 7 / 8;
        fm->descent = font.size - fm->ascent;
        fm->x_height = font.size / 2;
        // Spaces have to be drawn under an underline, or the line would break between words.
        fm->draw_spaces = font.underline != 0;
    }
    m_fonts.push_back(font);
    // The size after the push is the index plus one that FontOf expects.
    return m_fonts.size();
}

void CHtmlPainter::delete_font(litehtml::uint_ptr /*hFont*/)
{
    // Fonts are small records kept for the document's life; their handles stay valid.
}

int CHtmlPainter::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont)
{
    const Font* font = FontOf(hFont);
    if (!text || !font) return 0;
    // TextWidth counts GBK bytes, while litehtml hands its text over in UTF-8.
    return TextWidth(Utf8ToGbk(text), font->size);
}

void CHtmlPainter::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                             litehtml::web_color color, const litehtml::position& pos)
{
    CCanvasObject* canvas = CanvasOf(hdc);
    const Font* font = FontOf(hFont);
    if (!canvas || !font || !text) return;
    // A width of at least 1 keeps a box of no width from being rejected. The clipped box only
    // decides whether to draw: the text itself starts at pos and is not cut to it.
    int x1 = pos.x, y1 = pos.y, x2 = pos.x + std::max(1, pos.width), y2 = pos.y + font->size;
    if (!Clip(&x1, &y1, &x2, &y2)) return;
    if (pos.y + font->size <= 0 || pos.y >= canvas->GetSurfaceHeight()) return;
    canvas->SetFont(font->size, font->weight >= 600 ? 700 : 400, font->face.c_str());
    canvas->SetItalic(font->italic);
    canvas->SetUnderline(font->underline);
    TextStyle style;
    // The style is read first so that fields not set here keep their values. litehtml has already
    // broken the lines and placed each piece, so wrapping and margins must add nothing.
    canvas->GetTextStyle(&style);
    style.wrap = 0;
    style.leftMargin = 0;
    style.rightMargin = 0;
    style.pitch = 0;
    canvas->SetTextStyle(&style);
    canvas->SetColor(ToColorRef(color), color.alpha / 255.0);
    // The renderer reads "<...>" as its own tags: a page's '<' is drawn on its own, where it can start none.
    const std::string gbk = Utf8ToGbk(text);
    // At size 12 the text "a<b" is drawn as "a" at x, "<" at x + 6 and "b" at x + 12, the same
    // advance TextWidth gives the whole string.
    int x = pos.x;
    size_t start = 0;
    while (start < gbk.size()) {
        size_t lt = start;
        while (lt < gbk.size() && gbk[lt] != '<')
            lt += std::max<size_t>(1, GbkCharSize(gbk.data() + lt, gbk.size() - lt));
        const std::string piece = gbk.substr(start, lt - start);
        if (!piece.empty()) {
            canvas->DrawText(x, pos.y, piece.c_str());
            x += TextWidth(piece, font->size);
        }
        if (lt < gbk.size()) {
            canvas->DrawText(x, pos.y, "<");
            x += (font->size + 1) / 2;
        }
        // Steps over the '<' just drawn; when none was found this lands past the end and finishes
        // the loop.
        start = lt + 1;
    }
}

int CHtmlPainter::pt_to_px(int pt) const
{
    // Whole-number arithmetic at 96 dots per inch: 12 points are 16 pixels, and 10 points are 13.
    return pt * 96 / 72;
}

int CHtmlPainter::get_default_font_size() const
{
    return DEFAULT_FONT_SIZE;
}

const litehtml::tchar_t* CHtmlPainter::get_default_font_name() const
{
    return "宋体";
}

void CHtmlPainter::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker)
{
    CCanvasObject* canvas = CanvasOf(hdc);
    if (!canvas) return;
    if (!marker.image.empty()) {
        // Until the marker's picture is ready, the plain marker below takes its place.
        if (const ImageRefState* image = m_pHost->FindImage(Resolve(marker.image.c_str(), marker.baseurl))) {
            DrawPicture(canvas, *image, marker.pos.x, marker.pos.y, marker.pos.width, marker.pos.height);
            return;
        }
    }
    if (marker.marker_type == litehtml::list_style_type_none) return;
    // Any marker type other than none becomes a filled square, sized by the shorter side of its
    // box and at least 2 pixels.
    const int s = std::max(2, std::min(marker.pos.width, marker.pos.height));
    FillRect(canvas, marker.pos.x, marker.pos.y, s, s, marker.color);
}

void CHtmlPainter::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool)
{
    // This only asks; the picture turns up later through FindImage.
    if (src && *src) m_pHost->RequestImage(Resolve(src, baseurl));
}

void CHtmlPainter::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz)
{
    // The size stays 0 x 0 until the picture is ready, and the host lays the page out again when
    // it is.
    sz.width = sz.height = 0;
    if (!src) return;
    if (const ImageRefState* image = m_pHost->FindImage(Resolve(src, baseurl))) {
        sz.width = image->width;
        sz.height = image->height;
    }
}

bool CHtmlPainter::Clip(int* x1, int* y1, int* x2, int* y2) const
{
    // Narrows the caller's box by every clip on the stack: 0 to 100 under a clip at 20 with width
    // 50 becomes 20 to 70. False means nothing is left, and the corners are then of no use.
    for (const litehtml::position& c : m_clips) {
        *x1 = std::max(*x1, c.x);
        *y1 = std::max(*y1, c.y);
        *x2 = std::min(*x2, c.x + c.width);
        *y2 = std::min(*y2, c.y + c.height);
    }
    return *x2 > *x1 && *y2 > *y1;
}

void CHtmlPainter::FillRect(CCanvasObject* pCanvas, int x, int y, int w, int h, const litehtml::web_color& colour)
{
    if (colour.alpha == 0 || w <= 0 || h <= 0) return;
    int x1 = x, y1 = y, x2 = x + w, y2 = y + h;
    if (!Clip(&x1, &y1, &x2, &y2)) return;
    pCanvas->SetColor(ToColorRef(colour), colour.alpha / 255.0);
    // The far corner is passed as the last pixel inside, so a box at 0 with width 10 runs from 0
    // to 9.
    pCanvas->DrawRect(x1, y1, x2 - 1, y2 - 1, TRUE);
}

void CHtmlPainter::DrawPicture(CCanvasObject* pCanvas, const ImageRefState& image, int x, int y, int w, int h)
{
    if (!image.record || w <= 0 || h <= 0 || image.width <= 0 || image.height <= 0) return;
    int x1 = x, y1 = y, x2 = x + w, y2 = y + h;
    if (!Clip(&x1, &y1, &x2, &y2)) return;
    // Only the visible part of the source, scaled as the whole would be.
    ImageRefState part = image;
    // The cut is scaled back to source pixels: a picture 100 wide shown 50 wide with 10 cut off on
    // the left starts 20 further in and takes 80. The minimum of 1 keeps rounding from leaving an
    // empty source.
    part.srcX += (x1 - x) * image.width / w;
    part.srcY += (y1 - y) * image.height / h;
    part.width = std::max(1, (x2 - x1) * image.width / w);
    part.height = std::max(1, (y2 - y1) * image.height / h);
    pCanvas->DrawImage(&part, x1, y1, x2 - x1, y2 - y1, 0.0, 1.0);
}

void CHtmlPainter::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg)
{
    CCanvasObject* canvas = CanvasOf(hdc);
    if (!canvas) return;
    // Pushed so that tiles reaching over the edge are cut at the box, and popped at the end. A
    // return added in between would leave it on the stack for later drawing.
    m_clips.push_back(bg.clip_box);
    if (bg.image.empty()) {
        FillRect(canvas, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height, bg.color);
    } else if (const ImageRefState* image = m_pHost->FindImage(Resolve(bg.image.c_str(), bg.baseurl.c_str()))) {
        // A size that is not set falls back to the picture's own.
        const int w = bg.image_size.width > 0 ? bg.image_size.width : image->width;
        const int h = bg.image_size.height > 0 ? bg.image_size.height : image->height;
        const bool bX = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x;
        const bool bY = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y;
        int x0 = bg.position_x, y0 = bg.position_y;
        // Moves the start back by whole tiles to the left of the box: a position of 25 with tiles
        // 10 wide and the box at 0 starts at -5, which keeps the pattern in phase.
        if (bX && w > 0) x0 -= ((x0 - bg.clip_box.x) / w + 1) * w;
        if (bY && h > 0) y0 -= ((y0 - bg.clip_box.y) / h + 1) * h;
        int tiles = 0;
        // The tile limit bounds the work when a tiny picture covers a large area.
        for (int y = y0; y < bg.clip_box.y + bg.clip_box.height && tiles < MAX_TILES; y += h) {
            for (int x = x0; x < bg.clip_box.x + bg.clip_box.width && tiles < MAX_TILES; x += w) {
                DrawPicture(canvas, *image, x, y, w, h);
                ++tiles;
                // Without repetition one tile is enough. The width test also keeps the loop from
                // stepping by zero.
                if (!bX || w <= 0) break;
            }
            if (!bY || h <= 0) break;
        }
    }
    m_clips.pop_back();
}

void CHtmlPainter::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& p,
                                bool)
{
    CCanvasObject* canvas = CanvasOf(hdc);
    if (!canvas) return;
    // A side counts only with a width and a visible style; whichever style that is, it is painted
    // solid.
    auto drawn = [](const litehtml::border& b) {
        return b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden;
    };
    // The sides lie inside the box and overlap at the corners, where left and right are painted
    // last and so cover top and bottom. The radii are not used.
    if (drawn(borders.top)) FillRect(canvas, p.x, p.y, p.width, borders.top.width, borders.top.color);
    if (drawn(borders.bottom))
        FillRect(canvas, p.x, p.y + p.height - borders.bottom.width, p.width, borders.bottom.width,
                 borders.bottom.color);
    if (drawn(borders.left)) FillRect(canvas, p.x, p.y, borders.left.width, p.height, borders.left.color);
    if (drawn(borders.right))
        FillRect(canvas, p.x + p.width - borders.right.width, p.y, borders.right.width, p.height, borders.right.color);
}

void CHtmlPainter::set_caption(const litehtml::tchar_t* caption)
{
    m_strCaption = caption ? caption : "";
}

void CHtmlPainter::set_base_url(const litehtml::tchar_t* base_url)
{
    // Resolved against the base in force, so a relative base works; an empty one leaves the page's
    // address as it is.
    if (base_url && *base_url) m_strBase = Resolve(base_url, nullptr);
}

// litehtml brings linked style sheets in through import_css, so nothing is left to do here.
void CHtmlPainter::link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) {}

void CHtmlPainter::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&)
{
    if (url && *url) m_pHost->OnAnchorClick(Resolve(url, nullptr));
}

void CHtmlPainter::set_cursor(const litehtml::tchar_t* cursor)
{
    // Any other shape, or none, gives the ordinary pointer back.
    m_pHost->SetPointer(cursor && std::strcmp(cursor, "pointer") == 0);
}

void CHtmlPainter::transform_text(litehtml::tstring& text, litehtml::text_transform tt)
{
    // Only ASCII letters change, so the bytes of multi-byte UTF-8 characters stay whole. Other
    // transforms leave the text as it is.
    if (tt == litehtml::text_transform_uppercase)
        for (char& c : text)
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (tt == litehtml::text_transform_lowercase)
        for (char& c : text)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

void CHtmlPainter::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl)
{
    const std::string absolute = Resolve(url.c_str(), baseurl.c_str());
    const std::string* sheet = m_pHost->FindStyleSheet(absolute);
    // A sheet not yet fetched reads as empty for now; the host parses the page again when all of
    // them are in.
    text = sheet ? *sheet : std::string();
    CloseOpenSheetComment(text);
    // Handed back to litehtml so that relative addresses inside the sheet are resolved against the
    // sheet and not the page.
    baseurl = absolute;
}

namespace {

// Whether the sheet reader meets a comment with no end as it takes the sheet's comments out: each time the first
// "/*" of what is left, up to the first "*/" after it. What a comment leaves around it can make a new "/*" (a '/'
// before it and a '*' after), so this follows what is left, in one pass.
bool HasOpenComment(std::string_view sheet)
{
    std::string left; // never holds "/*": a '*' after a '/' left starts a comment
    for (size_t i = 0; i < sheet.size();) {
        if (sheet[i] == '*' && !left.empty() && left.back() == '/') {
            const size_t end = sheet.find("*/", i + 1);
            if (end == std::string_view::npos) return true;
            left.pop_back();
            i = end + 2;
            continue;
        }
        left.push_back(sheet[i++]);
    }
    return false;
}

} // namespace

void CHtmlPainter::CloseOpenSheetComment(std::string& strSheet)
{
    if (strSheet.find("/*") != std::string::npos && HasOpenComment(strSheet)) strSheet += "*/";
}

void CHtmlPainter::CloseOpenStyleComments(std::string& strPage)
{
    // The layout is handed the page up to its first NUL.
    const std::string_view page(strPage.c_str());
    if (page.find("/*") == std::string_view::npos) return;
    // The page read as the layout reads it; a style element's text is what its text children hold, and the last of
    // them ends where its end tag starts (or the page ends).
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    if (!output) return;
    std::vector<size_t> closeAt;
    // Held in a std::function so that the lambda can call itself.
    std::function<void(const GumboNode*)> walk = [&](const GumboNode* node) {
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE && node->type != GUMBO_NODE_DOCUMENT)
            return;
        // The document node keeps its children in another member of the union than elements and
        // templates do.
        const GumboVector& children =
            node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
        if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_STYLE) {
            std::string text;
            size_t end = 0;
            for (unsigned i = 0; i < children.length; ++i) {
                const auto* child = static_cast<const GumboNode*>(children.data[i]);
                if (child->type != GUMBO_NODE_TEXT && child->type != GUMBO_NODE_WHITESPACE &&
                    child->type != GUMBO_NODE_CDATA)
                    continue;
                text += child->v.text.text;
                const GumboStringPiece& original = child->v.text.original_text;
                // Only text that lies within the page's buffer can give a place to insert at; end
                // stays 0 when none does.
                if (original.data >= page.data() && original.data + original.length <= page.data() + page.size())
                    end = std::max(end, static_cast<size_t>(original.data - page.data()) + original.length);
            }
            if (end > 0 && HasOpenComment(text)) closeAt.push_back(end);
            // Nothing below a style element needs a visit.
            return;
        }
        for (unsigned i = 0; i < children.length; ++i) walk(static_cast<const GumboNode*>(children.data[i]));
    };
    walk(output->document);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    std::sort(closeAt.begin(), closeAt.end());
    // Inserted from the back so that the earlier places stay right: with places 50 and 200,
    // starting at 50 would shift the other to 202.
    for (auto it = closeAt.rbegin(); it != closeAt.rend(); ++it) strPage.insert(*it, "*/");
}

bool CHtmlPainter::TablesNestWithin(const std::string& strPage, int nMaxDepth)
{
    const std::string_view page(strPage.c_str());
    // A page with no more table tags than the bound cannot nest them past it: most pages are not parsed again.
    const auto isTableTag = [&page](size_t at) {
        static constexpr char NAME[] = "table";
        // The array's size counts its closing NUL, which makes it 6, just the length of "<table".
        if (page.size() - at < sizeof(NAME)) return false;
        for (size_t i = 0; i + 1 < sizeof(NAME); ++i)
            if ((page[at + 1 + i] | 0x20) != NAME[i]) return false;
        return true;
    };
    int nTags = 0;
    // Counting stops as soon as the bound is passed, since the exact number no longer matters.
    for (size_t at = page.find('<'); at != std::string_view::npos && nTags <= nMaxDepth; at = page.find('<', at + 1))
        if (isTableTag(at)) ++nTags;
    if (nTags <= nMaxDepth) return true;
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    // A page that cannot be parsed is treated as nested too deep.
    if (!output) return false;
    // Walked with a stack of its own: the page's elements may nest far deeper than its tables.
    std::vector<std::pair<const GumboNode*, int>> stack{{output->document, 0}};
    bool bWithin = true;
    while (bWithin && !stack.empty()) {
        // Copied out of the stack, because the entry is popped at once and the pushes below may
        // move the storage.
        const auto [node, nTables] = stack.back();
        stack.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE && node->type != GUMBO_NODE_DOCUMENT)
            continue;
        const bool bTable = node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_TABLE;
        // The depth counts the tables on the way down from the root: a table in another's cell is
        // at 2, while two side by side are both at 1.
        const int nDepth = nTables + (bTable ? 1 : 0);
        if (nDepth > nMaxDepth) bWithin = false;
        const GumboVector& children =
            node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
        for (unsigned i = 0; i < children.length; ++i)
            stack.emplace_back(static_cast<const GumboNode*>(children.data[i]), nDepth);
    }
    // Both outcomes leave the loop through here, so the parse tree is always released.
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return bWithin;
}

void CHtmlPainter::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool)
{
    // Clip applies all the boxes on the stack, so a nested one can only narrow the area. Each push
    // is undone by a del_clip; the corner radii are ignored.
    m_clips.push_back(pos);
}

void CHtmlPainter::del_clip()
{
    if (!m_clips.empty()) m_clips.pop_back();
}

void CHtmlPainter::get_client_rect(litehtml::position& client) const
{
    int w = 0, h = 0;
    m_pHost->GetClientSize(&w, &h);
    client = litehtml::position(0, 0, w, h);
}

std::shared_ptr<litehtml::element> CHtmlPainter::create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                                const std::shared_ptr<litehtml::document>&)
{
    // Null tells litehtml to make its own element for the tag.
    return nullptr;
}

void CHtmlPainter::get_media_features(litehtml::media_features& media) const
{
    int w = 0, h = 0;
    m_pHost->GetClientSize(&w, &h);
    media.type = litehtml::media_type_screen;
    // The window's size stands for the device as well, so width queries in a sheet follow the view
    // and not the screen.
    media.width = media.device_width = w;
    media.height = media.device_height = h;
    media.color = 8;
    media.color_index = 256;
    media.monochrome = 0;
    // The same 96 dots per inch that pt_to_px reckons with.
    media.resolution = 96;
}

void CHtmlPainter::get_language(litehtml::tstring& language, litehtml::tstring& culture) const
{
    // litehtml matches :lang selectors against these, so pages are read as zh-CN.
    language = "zh";
    culture = "CN";
}
