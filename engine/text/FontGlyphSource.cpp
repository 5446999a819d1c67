/*
 * Turns one GBK character into a cell of coverage bytes, using an ordered chain of installed
 * faces. RenderGlyph decodes the character and looks in a cache kept per font; on a miss Render
 * takes the first face of the chain that has the character, fits its outline to the cell,
 * rasterises it and adds any underline. A chain is built once per face name and boldness, by
 * asking fontconfig for families and opening the files with FreeType. Impl owns the library, the
 * configuration and the opened faces; the chains only borrow them.
 */
#include "engine/text/FontGlyphSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "platform/base/CodePage.h"
#include "platform/base/File.h"

namespace {

// Song and Hei each pick a family list; Named is a name outside the alias table, which fontconfig
// is asked for first.
enum class FaceClass { Song, Hei, Named };

struct FaceAlias {
    const char* name; // GBK
    FaceClass kind;
};

// The game's face names and the kind of Chinese face that stands in for each.
const FaceAlias FACE_ALIASES[] = {
    {"", FaceClass::Song},
    {"宋体", FaceClass::Song},
    {"黑体", FaceClass::Hei},
    {"幼圆", FaceClass::Hei},
};

// Families tried in order; a Song face falls back to a Hei one where no Song face is installed.
const char* const SONG_FAMILIES[] = {"Noto Serif CJK SC", "Source Han Serif SC", "AR PL UMing CN", "Noto Sans CJK SC",
                                     "WenQuanYi Zen Hei"};
const char* const HEI_FAMILIES[] = {"Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Zen Hei",
                                    "Droid Sans Fallback", "Noto Serif CJK SC"};

constexpr FcChar32 PROBE_CHARACTER = 0x4E00; // a face that lacks it is no Chinese face
// Counts cells over all fonts; at the limit the whole cache is dropped, which needs no record of
// use.
constexpr size_t GLYPH_CACHE_LIMIT = 8192;

// The face is borrowed from Impl::opened, so copies of this struct never close it.
struct ResolvedFace {
    FT_Face face;
    bool syntheticBold;
    double baselineRatio; // baseline row as a fraction of the em, from the face's ideographic em box
};

// A glyph taller than the cell (a bracket, a bar) is scaled down to its height, and one that would straddle
// one pixel row too many is moved onto the pixel grid, so that the rendered rows fit the cell whole.
void FitOutline(FT_Outline* outline, int cellHeight)
{
    FT_BBox box;
    FT_Outline_Get_CBox(outline, &box);
    // FreeType outlines are in 26.6 units, 64 to the pixel, so a 16-row cell gives a limit of
    // 1024.
    const FT_Pos limit = static_cast<FT_Pos>(cellHeight) * 64;
    const FT_Pos glyphHeight = box.yMax - box.yMin;
    if (glyphHeight <= 0) return;
    // Pixel rows touched, top rounded up and bottom down: from -10 to 1010 is only 1020 units
    // high, yet touches 17 rows.
    auto rows = [](const FT_BBox& b) { return ((b.yMax + 63) >> 6) - (b.yMin >> 6); };
    if (rows(box) <= cellHeight) return;
    if (glyphHeight > limit) {
        const FT_Fixed scale = FT_DivFix(limit, glyphHeight);
        FT_Matrix matrix{scale, 0, 0, scale};
        FT_Outline_Transform(outline, &matrix);
        FT_Outline_Get_CBox(outline, &box);
    }
    // Lowers the bottom onto a pixel edge: yMin -10 moves down by 54 to -64, yMax 1010 becomes
    // 956, and 16 rows remain.
    if (rows(box) > cellHeight) FT_Outline_Translate(outline, 0, -(box.yMin & 63));
}

FaceClass ClassOf(const char* face)
{
    for (const FaceAlias& alias : FACE_ALIASES)
        if (std::strcmp(alias.name, face) == 0) return alias.kind;
    return FaceClass::Named;
}

} // namespace

struct FontGlyphSource::Impl {
    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    // Keyed by file and index because one collection file can hold several faces. Each pair has
    // one FT_Face, which lets AddFamily find duplicates by comparing pointers.
    std::map<std::pair<std::string, int>, FT_Face> opened;
    std::map<FT_Face, int> pixelSize;
    std::map<std::pair<std::string, bool>, std::vector<ResolvedFace>> chains;
    // Coverage by font, then by character and cell; the last font is remembered, since text runs in one font.
    std::map<std::string, std::unordered_map<uint64_t, std::vector<uint8_t>>> glyphs;
    size_t glyphCount = 0;
    std::string lastFontKey;
    // Points into glyphs, whose nodes stay put on insertion; it must be reset whenever glyphs is
    // cleared.
    std::unordered_map<uint64_t, std::vector<uint8_t>>* lastFont = nullptr;

    std::unordered_map<uint64_t, std::vector<uint8_t>>& FontCache(const GlyphFont& font)
    {
        std::string key(font.face ? font.face : "");
        // Weight is reduced to the bold test that Render uses, so 600 and 700 share their cells.
        const int32_t words[] = {font.size, font.weight >= 600 ? 1 : 0, font.italic ? 1 : 0, font.underline ? 1 : 0};
        key.push_back('\0');
        key.append(reinterpret_cast<const char*>(words), sizeof(words));
        if (lastFont && key == lastFontKey) return *lastFont;
        lastFont = &glyphs[key];
        lastFontKey = std::move(key);
        return *lastFont;
    }

    ~Impl()
    {
        // Faces go before the library: FT_Done_FreeType destroys the faces it still has, and
        // closing them afterwards would touch freed memory.
        for (auto& [key, face] : opened)
            FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
        if (config) FcConfigDestroy(config);
    }

    // The file of the family at the weight; exact asks that the match carries the family name itself.
    bool Match(const char* family, bool bold, bool exact, std::string& file, int& index, bool& realBold)
    {
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) return false;
        if (family) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) return false;
        bool ok = true;
        // FcFontMatch returns its nearest font even when the family is not installed, so without
        // this check the first name in a list would hide the ones after it.
        if (exact && family) {
            ok = false;
            FcChar8* name = nullptr;
            for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &name) == FcResultMatch; ++n)
                if (strcasecmp(reinterpret_cast<const char*>(name), family) == 0) ok = true;
        }
        FcCharSet* charset = nullptr;
        if (ok && (FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) != FcResultMatch ||
                   !FcCharSetHasChar(charset, PROBE_CHARACTER)))
            ok = false;
        FcChar8* path = nullptr;
        if (ok && FcPatternGetString(match, FC_FILE, 0, &path) != FcResultMatch) ok = false;
        if (ok) {
            // The path belongs to match, so it is copied before match is destroyed.
            file = reinterpret_cast<const char*>(path);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
            int weight = FC_WEIGHT_REGULAR;
            FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
            realBold = weight >= FC_WEIGHT_DEMIBOLD;
        }
        FcPatternDestroy(match);
        return ok;
    }

    FT_Face Open(const std::string& file, int index)
    {
        auto found = opened.find({file, index});
        if (found != opened.end()) return found->second;
        FT_Face face = nullptr;
        // A face name comes from settings and markup: whatever file it leads to, only a regular one is opened.
        if (!IsRegularFilePosix(file) || FT_New_Face(library, file.c_str(), index, &face) != 0) face = nullptr;
        // A bitmap-only face has no outline to scale, slant or thicken.
        if (face && !FT_IS_SCALABLE(face)) {
            FT_Done_Face(face);
            face = nullptr;
        }
        if (face) opened[{file, index}] = face;
        return face;
    }

    bool AddFamily(std::vector<ResolvedFace>& chain, const char* family, bool bold, bool exact)
    {
        std::string file;
        int index = 0;
        bool realBold = false;
        if (!Match(family, bold, exact, file, index, realBold)) return false;
        FT_Face face = Open(file, index);
        if (!face) return false;
        // A face already in the chain counts as success: where Song and Hei lead to one file, the
        // second search stops without adding it twice.
        for (const ResolvedFace& r : chain)
            if (r.face == face) return true;
        double ascent = face->ascender, descent = face->descender;
        const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 && os2->sTypoAscender - os2->sTypoDescender > 0) {
            ascent = os2->sTypoAscender;
            descent = os2->sTypoDescender;
        }
        const double box = ascent - descent;
        // The descender is normally negative: ascent 880 and descent -120 make a box of 1000 and a
        // ratio of 0.88.
        const double ratio = box > 0 ? ascent / box : 0.88;
        chain.push_back({face, bold && !realBold, ratio});
        return true;
    }

    void AddClass(std::vector<ResolvedFace>& chain, FaceClass kind, bool bold)
    {
        const bool song = kind != FaceClass::Hei;
        const char* const* families = song ? SONG_FAMILIES : HEI_FAMILIES;
        const size_t count = song ? std::size(SONG_FAMILIES) : std::size(HEI_FAMILIES);
        for (size_t i = 0; i < count; ++i)
            if (AddFamily(chain, families[i], bold, true)) return;
        // No listed family could be used: whatever font fontconfig offers will do, as long as it
        // passes the probe in Match.
        AddFamily(chain, song ? "serif" : "sans-serif", bold, false);
    }

    // The faces tried in order for a character: the named one, then the Song and Hei faces.
    const std::vector<ResolvedFace>& Chain(const char* faceName, bool bold)
    {
        auto key = std::make_pair(std::string(faceName), bold);
        auto found = chains.find(key);
        if (found != chains.end()) return found->second;
        std::vector<ResolvedFace> chain;
        const FaceClass kind = ClassOf(faceName);
        if (kind == FaceClass::Named) {
            bool lossless = false;
            std::string utf8 = GbkToUtf8(faceName, &lossless);
            // A name that does not convert cleanly from GBK is not looked up; the Song and Hei
            // faces serve instead.
            if (lossless && !utf8.empty()) AddFamily(chain, utf8.c_str(), bold, true);
            AddClass(chain, FaceClass::Song, bold);
            AddClass(chain, FaceClass::Hei, bold);
        } else {
            AddClass(chain, kind, bold);
            AddClass(chain, kind == FaceClass::Song ? FaceClass::Hei : FaceClass::Song, bold);
        }
        // An empty chain is stored too, so a failed search is not repeated. Map nodes do not move,
        // which keeps returned references valid.
        return chains.emplace(key, std::move(chain)).first->second;
    }

    void SetSize(FT_Face face, int size)
    {
        auto found = pixelSize.find(face);
        if (found != pixelSize.end() && found->second == size) return;
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
        pixelSize[face] = size;
    }

    void Render(const GlyphFont& font, char32_t code, bool drawGlyph, uint8_t* cell, int width, int height);
};

void FontGlyphSource::Impl::Render(const GlyphFont& font, char32_t code, bool drawGlyph, uint8_t* cell, int width,
                                   int height)
{
    const int size = font.size;
    const bool bold = font.weight >= 600;
    const std::vector<ResolvedFace>& chain = Chain(font.face ? font.face : "", bold);
    const ResolvedFace* use = nullptr;
    FT_UInt glyph = 0;
    for (const ResolvedFace& r : chain) {
        glyph = FT_Get_Char_Index(r.face, code);
        if (glyph) {
            use = &r;
            break;
        }
    }
    // With no face for the character, the first one still gives the baseline and the underline
    // metrics.
    const ResolvedFace* metrics = use ? use : (chain.empty() ? nullptr : &chain.front());
    const double ratio = metrics ? metrics->baselineRatio : 0.88;
    const int baseline = static_cast<int>(std::lround(size * ratio));

    if (drawGlyph && use && code != U' ') {
        FT_Face face = use->face;
        SetSize(face, size);
        // Embedded bitmaps are refused because the slant, the squeeze and the fitting work on
        // outlines.
        const FT_Int32 flags = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT;
        FT_Fixed advance = 0;
        if (FT_Get_Advance(face, glyph, flags, &advance) != 0) advance = static_cast<FT_Fixed>(size) << 16;
        const double advancePx = advance / 65536.0;
        // The layout gives a character a fixed cell: a wider glyph is narrowed into it, a narrower one centred.
        const double squeeze = advancePx > width ? width / advancePx : 1.0;
        // An advance of 10 in a width of 8 gives squeeze 0.8 and no offset; an advance of 12 in 16
        // gives offset 2.
        const double offset = advancePx * squeeze < width ? (width - advancePx * squeeze) / 2.0 : 0.0;
        FT_Matrix matrix;
        matrix.xx = static_cast<FT_Fixed>(squeeze * 0x10000);
        matrix.xy = font.italic ? static_cast<FT_Fixed>(0.2 * 0x10000) : 0;
        matrix.yx = 0;
        matrix.yy = 0x10000;
        FT_Vector delta;
        delta.x = static_cast<FT_Pos>(offset * 64);
        delta.y = 0;
        // The transform stays on the face, which other fonts share, so it is cleared after
        // drawing.
        FT_Set_Transform(face, &matrix, &delta);
        if (FT_Load_Glyph(face, glyph, flags) == 0) {
            FT_GlyphSlot slot = face->glyph;
            if (use->syntheticBold && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
                // A 24th of the em in 26.6 units, at least half a pixel: size 24 gives 1536 / 24 =
                // 64, one pixel.
                const FT_Pos strength =
                    std::max<FT_Pos>(FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24, 32);
                FT_Outline_Embolden(&slot->outline, strength);
            }
            // Fitting comes after thickening, which makes the outline taller.
            if (slot->format == FT_GLYPH_FORMAT_OUTLINE) FitOutline(&slot->outline, height);
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                const FT_Bitmap& bitmap = slot->bitmap;
                const int rows = static_cast<int>(bitmap.rows);
                const int columns = static_cast<int>(bitmap.width);
                int top = baseline - slot->bitmap_top;
                // Keep every glyph whole inside the cell's rows: the em box is placed on the cell, and glyphs
                // that reach beyond it (Latin descenders, tall punctuation) are moved back in.
                if (top + rows > height) top = height - rows;
                // Tested last, so a glyph with more rows than the cell keeps its top and loses its
                // bottom.
                if (top < 0) top = 0;
                const int left = std::max(0, static_cast<int>(slot->bitmap_left));
                for (int r = 0; r < rows; ++r) {
                    const int y = top + r;
                    if (y < 0 || y >= height) continue;
                    const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
                    for (int c = 0; c < columns; ++c) {
                        const int x = left + c;
                        if (x >= width) break;
                        uint8_t& dst = cell[static_cast<size_t>(y) * width + x];
                        dst = std::max<uint8_t>(dst, src[c]);
                    }
                }
            }
        }
        FT_Set_Transform(face, nullptr, nullptr);
    }

    if (font.underline) {
        double position = -0.1 * size, thickness = size / 16.0;
        if (metrics && metrics->face->units_per_EM) {
            const double scale = static_cast<double>(size) / metrics->face->units_per_EM;
            if (metrics->face->underline_thickness > 0) {
                position = metrics->face->underline_position * scale;
                thickness = metrics->face->underline_thickness * scale;
            }
        }
        const int bar = std::max(1, static_cast<int>(std::lround(thickness)));
        // The position is the bar's middle, negative below the baseline: with baseline 14,
        // position -1.6 and bar 1, the row is 14 + lround(1.1) = 15.
        int first = baseline + static_cast<int>(std::lround(-position - bar / 2.0));
        // Moved up until the bar fits; row 0 wins if the bar is thicker than the cell.
        first = std::min(first, height - bar);
        first = std::max(first, 0);
        for (int y = first; y < first + bar && y < height; ++y)
            std::memset(cell + static_cast<size_t>(y) * width, 255, width);
    }
}

FontGlyphSource::FontGlyphSource(std::unique_ptr<Impl> impl) : m_pImpl(std::move(impl)) {}

// Defined here because deleting m_pImpl needs the complete Impl.
FontGlyphSource::~FontGlyphSource() = default;

std::unique_ptr<FontGlyphSource> FontGlyphSource::Create()
{
    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->library) != 0) {
        // Null keeps ~Impl from closing a library that never started.
        impl->library = nullptr;
        return nullptr;
    }
    impl->config = FcInitLoadConfigAndFonts();
    if (!impl->config) return nullptr;
    // Builds the default chain at once: an empty one means that no Chinese face is to be had.
    if (impl->Chain("", false).empty()) return nullptr;
    return std::unique_ptr<FontGlyphSource>(new FontGlyphSource(std::move(impl)));
}

std::string FontGlyphSource::FontFileFor(const char* face, int weight)
{
    const std::vector<ResolvedFace>& chain = m_pImpl->Chain(face ? face : "", weight >= 600);
    if (chain.empty()) return std::string();
    // A chain holds no paths, so the file is found by looking up the face's handle among the
    // opened ones.
    for (const auto& [key, opened] : m_pImpl->opened)
        if (opened == chain.front().face) return key.first;
    return std::string();
}

void FontGlyphSource::RenderGlyph(const GlyphFont& font, const char* character, int length, uint8_t* cell,
                                  int cellWidth, int cellHeight)
{
    // Bad arguments leave the cell as it is.
    if (!character || length < 1 || length > 2 || !cell || cellWidth <= 0 || cellHeight <= 0) return;
    if (font.size <= 0 || font.size >= 300) return;
    size_t used = 0;
    char32_t code = GbkCharToCodePoint(character, static_cast<size_t>(length), &used);
    const unsigned char first = static_cast<unsigned char>(character[0]);
    bool drawGlyph = true;
    if (length == 1 && (first < 0x20 || first == 0x7F)) drawGlyph = false;
    if (code == U'?' && !(length == 1 && first == '?')) drawGlyph = false; // not a GBK character
    if (used != static_cast<size_t>(length)) drawGlyph = false;
    if (!drawGlyph && !font.underline) return;

    // Code point from bit 32, width from bit 16, height from bit 1, flag in bit 0; heights must
    // stay below 32768 to keep clear of the width. The flag separates a real '?' from a failed
    // conversion, which has the same code.
    const uint64_t key = static_cast<uint64_t>(code) << 32 | static_cast<uint64_t>(cellWidth) << 16 |
                         static_cast<uint64_t>(cellHeight) << 1 | (drawGlyph ? 1u : 0u);
    const size_t bytes = static_cast<size_t>(cellWidth) * cellHeight;
    auto* cache = &m_pImpl->FontCache(font);
    auto found = cache->find(key);
    if (found != cache->end()) {
        // Replaces the whole cell with the stored copy, which is right because the caller passes
        // it zeroed.
        std::memcpy(cell, found->second.data(), bytes);
        return;
    }
    m_pImpl->Render(font, code, drawGlyph, cell, cellWidth, cellHeight);
    if (m_pImpl->glyphCount >= GLYPH_CACHE_LIMIT) {
        m_pImpl->glyphs.clear();
        // The pointer and cache both refer to a map just destroyed, so the font's map is fetched
        // afresh before the insertion.
        m_pImpl->lastFont = nullptr;
        m_pImpl->glyphCount = 0;
        cache = &m_pImpl->FontCache(font);
    }
    cache->emplace(key, std::vector<uint8_t>(cell, cell + bytes));
    ++m_pImpl->glyphCount;
}
