// The rasteriser's main routines on a 71 x 96 card and a 1024 x 768 background, and a whole 1024 x 768 frame
// of a background and 60 cards, each beside pixman doing the same operation in the same run and beside a
// memcpy of the same bytes with the same strides and alignment. Before timing, every case is drawn once by
// both and the pixels compared: the run stops when they differ by more than the rounding of the two rules
// (and, where the picture is scaled or turned, more than where the two place a sample differently).
//
// By default each benchmark runs 7 times, the repetitions of all of them interleaved in random order, and
// the closing table gives the ratios of the medians. --raster_path=scalar|sse2|avx2|avx512 forces a path. Then the
// card cases with a goal run in --raster_launches=N processes of their own (10; 0 for none), the three draws
// of a case taking turns within each, and the worst launch of each is reported beside its goals
// (--raster_cases=card_alpha,card_scaled_1_5_smooth,... chooses the cases; card_keyed too). --raster_stride=N (pixels a
// row, 1024 and more) and --raster_offset=N (bytes past a page) move the destination's rows, for all three;
// --raster_source=N (bytes past a page, 64 unless said) moves the pictures' first pixel.
// --raster_store_bypass=off runs each launch with speculative store bypass disabled for the process (loads
// never pass earlier stores whose addresses are not yet known). Each launch's row gives the kernel's
// speculation state of the process and the CPUs its rounds ran on.

#include <benchmark/benchmark.h>
#include <pixman.h>
#include <sched.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/MedianReporter.h"
#include "engine/image/ImageRecord.h"
#include "engine/paint/Rasteriser.h"
#include "engine/scene/GeometryBlock.h"

namespace {

constexpr int VIEW_W = 1024;
constexpr int VIEW_H = 768;
constexpr int CARD_W = 71;
constexpr int CARD_H = 96;
constexpr uint32_t VIEW_FILL = 0xFF202020u;

enum class Kind { OPAQUE, KEYED, ALPHA };

// Pixels of a test picture: a card with cut transparent corners and a soft edge, or an opaque background.
std::vector<uint32_t> MakePixels(int w, int h, Kind kind)
{
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Blue in a triangle wave, steep enough that a sample one pixel off shows.
            int t = (x * 12 + y * 7) % 510;
            uint32_t c = (static_cast<uint32_t>(x * 255 / w) << 16) | (static_cast<uint32_t>(y * 255 / h) << 8) |
                         static_cast<uint32_t>(t < 255 ? t : 510 - t);
            uint32_t a = 255;
            int dx = std::min(x, w - 1 - x), dy = std::min(y, h - 1 - y);
            if (kind != Kind::OPAQUE && dx + dy < 6) a = 0;
            if (kind == Kind::ALPHA && a && (dx < 2 || dy < 2)) a = 128;
            px[static_cast<size_t>(y) * w + x] = (a << 24) | c;
        }
    return px;
}

// Bytes past a page where a picture's first pixel lies (--raster_source=N).
int g_sourceOffset = 64;

// The picture as the rasteriser reads it and, premultiplied, as pixman does. Both copies start at the same
// place in a 4 KiB page, so that neither meets the destination's rows at a friendlier address than the other.
struct Picture {
    Picture(int w, int h, Kind kind) : width(w), height(h)
    {
        const std::vector<uint32_t> source = MakePixels(w, h, kind);
        const size_t words = source.size(), page = 1024, span = (words + page - 1) / page * page;
        m_storage.reset(new uint32_t[2 * span + 2 * page]);
        uintptr_t base = reinterpret_cast<uintptr_t>(m_storage.get());
        base = (base + 4095) / 4096 * 4096 + static_cast<uintptr_t>(g_sourceOffset);
        pixels = reinterpret_cast<uint32_t*>(base);
        // Opaque colour is its own premultiplied form: then both read the very same memory, whose physical
        // pages decide how the rows of a copy meet in the caches.
        premultiplied = kind == Kind::OPAQUE ? pixels : pixels + span;
        std::copy(source.begin(), source.end(), pixels);
        for (size_t i = 0; i < words; ++i) {
            uint32_t p = source[i], a = p >> 24;
            uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
            premultiplied[i] = (a << 24) | (r << 16) | (g << 8) | b;
        }
        record.width = static_cast<uint16_t>(w);
        record.height = static_cast<uint16_t>(h);
        record.pixels = reinterpret_cast<uint8_t*>(pixels);
        record.pixelBytes = static_cast<uint32_t>(words * 4);
        record.frameCount = 1;
        record.framesPerRow = 1;
        record.flags = kind == Kind::ALPHA ? IMAGE_FLAG_ALPHA : kind == Kind::KEYED ? IMAGE_FLAG_COLOR_KEY : 0;
        record.colorKey = 0xff00ff;
        image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, premultiplied, w * 4);
    }
    ~Picture() { pixman_image_unref(image); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    int width;
    int height;
    uint32_t* pixels;
    uint32_t* premultiplied;
    ImageRecord record{};
    pixman_image_t* image;

private:
    std::unique_ptr<uint32_t[]> m_storage;
};

// Pixels from one row of the destination to the next (the view's width unless --raster_stride=N says).
int g_viewStride = VIEW_W;
// Bytes past a page where the destination starts (--raster_offset=N).
int g_viewOffset = 0;

// The destination, on a cache line as the paint module allocates its frame (unless --raster_offset says),
// rows 4 KiB apart as the client's 1024-pixel view has them: the same for all three.
struct View {
    View() : stride(g_viewStride), words(static_cast<size_t>(stride) * VIEW_H), m_storage(new uint32_t[words + 2048])
    {
        uintptr_t base = reinterpret_cast<uintptr_t>(m_storage.get());
        pixels = reinterpret_cast<uint32_t*>((base + 4095) / 4096 * 4096 + g_viewOffset);
        Clear();
        image = pixman_image_create_bits(PIXMAN_a8r8g8b8, VIEW_W, VIEW_H, pixels, stride * 4);
    }
    ~View() { pixman_image_unref(image); }
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    RasterTarget Target() { return {pixels, VIEW_W, VIEW_H, stride}; }
    void Clear() { std::fill(pixels, pixels + words, VIEW_FILL); }
    // The visible pixels, rows packed.
    std::vector<uint32_t> Copy() const
    {
        std::vector<uint32_t> out(static_cast<size_t>(VIEW_W) * VIEW_H);
        for (int y = 0; y < VIEW_H; ++y)
            std::copy_n(Row(y), VIEW_W, out.begin() + static_cast<ptrdiff_t>(y) * VIEW_W);
        return out;
    }
    uint32_t* Row(int y) const { return pixels + static_cast<size_t>(y) * stride; }

    int stride;
    size_t words;
    std::unique_ptr<uint32_t[]> m_storage;
    uint32_t* pixels;
    pixman_image_t* image;
};

DrawParams Params(int cx, int cy, int w, int h, double angle, uint32_t flags)
{
    DrawParams p{};
    p.angle = angle;
    p.screenX = p.sceneX = cx;
    p.screenY = p.sceneY = cy;
    p.width = w;
    p.height = h;
    p.radius = SpriteRadius(w, h);
    p.flags = flags;
    return p;
}

// The transform that makes pixman sample where the rasteriser does, with the rasteriser's own fixed-point
// steps and turn. pixman maps the centre of each destination pixel to a source point and takes the pixel
// under it less 1/65536 (nearest) or interpolates at it less half a pixel (bilinear); the rasteriser maps whole
// pixel positions in fixed point.
pixman_transform_t TransformFor(int cx, int cy, int w, int h, int dw, int dh, double angle, bool smooth)
{
    const double e = 1.0 / 65536;
    pixman_f_transform_t f;
    pixman_f_transform_init_identity(&f);
    if (angle == 0) {
        // Scaling: positions start at half a pixel (nearest) or 0 (bilinear) and step as the rasteriser's do.
        auto step = [smooth](int from, int to) {
            if (from < 2 || to < 2) return 0.0;
            return smooth ? static_cast<double>(((int64_t{from} << 16) - 0x10000) / (to - 1)) / 65536
                          : static_cast<double>(((int64_t{from} << 10) - 1024) / (to - 1)) / 1024;
        };
        double sx = step(w, dw), sy = step(h, dh), start = smooth ? 0.5 : 0.5 + e;
        int x0 = cx - (dw + 1) / 2, y0 = cy - (dh + 1) / 2;
        f.m[0][0] = sx;
        f.m[0][2] = start - (x0 + 0.5) * sx;
        f.m[1][1] = sy;
        f.m[1][2] = start - (y0 + 0.5) * sy;
    } else {
        double scale = smooth ? 65536 : 1024, r = angle * DEGREES_TO_RADIANS;
        double c = std::trunc(std::cos(r) * scale) / scale, s = std::trunc(std::sin(r) * scale) / scale;
        // u, v: the destination pixel less the centre. Nearest: x = floor(u c - v s) + (w + 1) / 2 and
        // y = (h + 1) / 2 - floor(-u s - v c); bilinear at (u c - v s + (w + 1) / 2, u s + v c + (h + 1) / 2).
        double ox = smooth ? (w + 1) / 2.0 + 0.5 : (w + 1) / 2 + e;
        double oy = smooth ? (h + 1) / 2.0 + 0.5 : (h + 1) / 2 + 1;
        double u0 = -(cx + 0.5), v0 = -(cy + 0.5);
        f.m[0][0] = c;
        f.m[0][1] = -s;
        f.m[0][2] = u0 * c - v0 * s + ox;
        f.m[1][0] = s;
        f.m[1][1] = c;
        f.m[1][2] = u0 * s + v0 * c + oy;
    }
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &f);
    return t;
}

// One sprite: the rasteriser's draw, pixman's and a copy of as many bytes in the same layout.
struct Case {
    const char* name;
    bool background;
    Kind kind;
    double scale;
    double angle;
    uint32_t flags;
};

class SpriteScene {
public:
    explicit SpriteScene(const Case& c)
        : m_case(c), m_w(c.background ? VIEW_W : CARD_W), m_h(c.background ? VIEW_H : CARD_H), m_pic(m_w, m_h, c.kind)
    {
        m_dw = static_cast<int>(m_w * c.scale);
        m_dh = static_cast<int>(m_h * c.scale);
        m_cx = c.background ? VIEW_W / 2 : 300;
        m_cy = c.background ? VIEW_H / 2 : 300;
        bool smooth = (c.flags & (OBJECT_FLAG_SMOOTH_ROTATE | OBJECT_FLAG_SMOOTH_SCALE)) != 0;
        m_transformed = c.scale != 1.0 || c.angle != 0;
        if (m_transformed) {
            pixman_transform_t t = TransformFor(m_cx, m_cy, m_w, m_h, m_dw, m_dh, c.angle, smooth);
            pixman_image_set_transform(m_pic.image, &t);
        }
        pixman_image_set_filter(m_pic.image, smooth ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
        // The box both draw: the scaled box, or the square of the turned one.
        int side = 2 * SpriteRadius(m_dw, m_dh);
        m_bw = c.angle != 0 ? side : m_dw;
        m_bh = c.angle != 0 ? side : m_dh;
        m_x0 = c.angle != 0 ? m_cx - side / 2 : m_cx - (m_dw + 1) / 2;
        m_y0 = c.angle != 0 ? m_cy - side / 2 : m_cy - (m_dh + 1) / 2;
        // The copy's source: the picture itself where the rasteriser reads it, else a buffer of the box.
        m_copyStride = m_transformed ? m_bw : m_w;
        if (m_transformed) m_copySource.assign(static_cast<size_t>(m_bw) * m_bh, 0xFF123456u);
    }

    void Ours()
    {
        DrawParams p = Params(m_cx, m_cy, m_dw, m_dh, m_case.angle, m_case.flags);
        RasterizeSprite(m_view.Target(), &p, m_pic.record, 0, 0, m_w, m_h, 1.0, RASTER_NO_MATTE);
    }

    void Pixman()
    {
        pixman_op_t op = m_case.kind == Kind::OPAQUE ? PIXMAN_OP_SRC : PIXMAN_OP_OVER;
        if (m_transformed)
            pixman_image_composite32(op, m_pic.image, nullptr, m_view.image, m_x0, m_y0, 0, 0, m_x0, m_y0, m_bw, m_bh);
        else
            pixman_image_composite32(op, m_pic.image, nullptr, m_view.image, 0, 0, 0, 0, m_x0, m_y0, m_dw, m_dh);
    }

    void Memcpy()
    {
        const uint32_t* src = m_transformed ? m_copySource.data() : m_pic.pixels;
        int x0 = std::max(m_x0, 0), y0 = std::max(m_y0, 0);
        int x1 = std::min(m_x0 + m_bw, VIEW_W), y1 = std::min(m_y0 + m_bh, VIEW_H);
        size_t n = static_cast<size_t>(x1 - x0);
        src += static_cast<size_t>(y0 - m_y0) * m_copyStride + (x0 - m_x0);
        uint32_t* d = m_view.Row(y0) + x0;
        const size_t dStride = static_cast<size_t>(m_view.stride);
        if (n == dStride && m_copyStride == VIEW_W) {
            std::memcpy(d, src, n * static_cast<size_t>(y1 - y0) * 4);
            return;
        }
        for (int y = y0; y < y1; ++y, src += m_copyStride, d += dStride) std::memcpy(d, src, n * 4);
    }

    // Destination bytes a draw writes, for the throughput column.
    int64_t Bytes() const { return static_cast<int64_t>(std::min(m_bw, VIEW_W)) * std::min(m_bh, VIEW_H) * 4; }
    bool Transformed() const { return m_transformed; }
    // Bytes from the first row's destination to its source, modulo a page: the address bits the processor
    // compares when it decides whether a load may pass earlier stores.
    int PageDistance() const
    {
        const uintptr_t s = reinterpret_cast<uintptr_t>(m_pic.pixels),
                        d = reinterpret_cast<uintptr_t>(m_view.Row(std::max(m_y0, 0)) + std::max(m_x0, 0));
        return static_cast<int>((s - d) & 4095);
    }
    View& Target() { return m_view; }

private:
    Case m_case;
    int m_w, m_h;
    Picture m_pic;
    View m_view;
    int m_dw = 0, m_dh = 0, m_cx = 0, m_cy = 0;
    int m_bw = 0, m_bh = 0, m_x0 = 0, m_y0 = 0;
    bool m_transformed = false;
    int m_copyStride = 0;
    std::vector<uint32_t> m_copySource;
};

const Case CASES[] = {
    {"card_opaque", false, Kind::OPAQUE, 1.0, 0, 0},
    {"card_keyed", false, Kind::KEYED, 1.0, 0, 0},
    {"card_alpha", false, Kind::ALPHA, 1.0, 0, 0},
    {"card_scaled_1_5", false, Kind::ALPHA, 1.5, 0, 0},
    {"card_scaled_1_5_smooth", false, Kind::ALPHA, 1.5, 0, OBJECT_FLAG_SMOOTH_SCALE},
    {"card_rotated_30", false, Kind::ALPHA, 1.0, 30, 0},
    {"card_rotated_30_smooth", false, Kind::ALPHA, 1.0, 30, OBJECT_FLAG_SMOOTH_ROTATE},
    {"background_opaque", true, Kind::OPAQUE, 1.0, 0, 0},
    {"background_keyed", true, Kind::KEYED, 1.0, 0, 0},
    {"background_alpha", true, Kind::ALPHA, 1.0, 0, 0},
    {"background_scaled_0_8", true, Kind::OPAQUE, 0.8, 0, 0},
    {"background_scaled_0_8_smooth", true, Kind::OPAQUE, 0.8, 0, OBJECT_FLAG_SMOOTH_SCALE},
    {"background_rotated_30", true, Kind::ALPHA, 1.0, 30, 0},
    {"background_rotated_30_smooth", true, Kind::ALPHA, 1.0, 30, OBJECT_FLAG_SMOOTH_ROTATE},
};

// A whole frame: the background, then 60 cards with alpha (every third one turned by 15 degrees).
class FrameScene {
public:
    FrameScene() : m_background(VIEW_W, VIEW_H, Kind::OPAQUE), m_card(CARD_W, CARD_H, Kind::ALPHA)
    {
        for (int i = 0; i < 60; ++i)
            m_cards.push_back({40 + (i % 12) * 80, 60 + (i / 12) * 140, (i % 3 == 0) ? 15.0 : 0.0, nullptr});
        for (Placement& c : m_cards) {
            if (c.angle == 0) continue;
            // pixman keeps one transform an image: each turned card has a picture of its own.
            c.turned = std::make_unique<Picture>(CARD_W, CARD_H, Kind::ALPHA);
            pixman_transform_t t = TransformFor(c.x, c.y, CARD_W, CARD_H, CARD_W, CARD_H, c.angle, false);
            pixman_image_set_transform(c.turned->image, &t);
            pixman_image_set_filter(c.turned->image, PIXMAN_FILTER_NEAREST, nullptr, 0);
        }
        m_turnedBox.assign(static_cast<size_t>(Side()) * Side(), 0xFF654321u);
    }

    void Ours()
    {
        DrawParams p = Params(VIEW_W / 2, VIEW_H / 2, VIEW_W, VIEW_H, 0, 0);
        RasterizeSprite(m_view.Target(), &p, m_background.record, 0, 0, VIEW_W, VIEW_H, 1.0, RASTER_NO_MATTE);
        for (const Placement& c : m_cards) {
            DrawParams q = Params(c.x, c.y, CARD_W, CARD_H, c.angle, 0);
            RasterizeSprite(m_view.Target(), &q, m_card.record, 0, 0, CARD_W, CARD_H, 1.0, RASTER_NO_MATTE);
        }
    }

    void Pixman()
    {
        pixman_image_composite32(PIXMAN_OP_SRC, m_background.image, nullptr, m_view.image, 0, 0, 0, 0, 0, 0, VIEW_W,
                                 VIEW_H);
        for (const Placement& c : m_cards) {
            if (!c.turned) {
                pixman_image_composite32(PIXMAN_OP_OVER, m_card.image, nullptr, m_view.image, 0, 0, 0, 0,
                                         c.x - (CARD_W + 1) / 2, c.y - (CARD_H + 1) / 2, CARD_W, CARD_H);
                continue;
            }
            int x0 = c.x - Side() / 2, y0 = c.y - Side() / 2;
            pixman_image_composite32(PIXMAN_OP_OVER, c.turned->image, nullptr, m_view.image, x0, y0, 0, 0, x0, y0,
                                     Side(), Side());
        }
    }

    // The frame's bytes: the background, each card's box from the card and each turned card's square.
    void Memcpy()
    {
        if (m_view.stride == VIEW_W)
            std::memcpy(m_view.pixels, m_background.pixels, static_cast<size_t>(VIEW_W) * VIEW_H * 4);
        else
            for (int y = 0; y < VIEW_H; ++y)
                std::memcpy(m_view.Row(y), m_background.pixels + static_cast<size_t>(y) * VIEW_W, VIEW_W * 4);
        for (const Placement& c : m_cards) {
            bool turned = c.angle != 0;
            int bw = turned ? Side() : CARD_W, bh = turned ? Side() : CARD_H;
            int x0 = turned ? c.x - Side() / 2 : c.x - (CARD_W + 1) / 2, y0 = turned ? c.y - Side() / 2 : c.y - (CARD_H + 1) / 2;
            const uint32_t* src = turned ? m_turnedBox.data() : m_card.pixels;
            int cx0 = std::max(x0, 0), cy0 = std::max(y0, 0), cx1 = std::min(x0 + bw, VIEW_W), cy1 = std::min(y0 + bh, VIEW_H);
            for (int y = cy0; y < cy1; ++y)
                std::memcpy(m_view.Row(y) + cx0,
                            src + static_cast<size_t>(y - y0) * bw + (cx0 - x0), static_cast<size_t>(cx1 - cx0) * 4);
        }
    }

    View& Target() { return m_view; }

private:
    struct Placement {
        int x, y;
        double angle;
        std::unique_ptr<Picture> turned;
    };
    static int Side() { return 2 * SpriteRadius(CARD_W, CARD_H); }

    Picture m_background;
    Picture m_card;
    std::vector<Placement> m_cards;
    std::vector<uint32_t> m_turnedBox;
    View m_view;
};

// A pixman result back in the rasteriser's terms: colour un-premultiplied where alpha is not 0.
uint32_t Unpremultiply(uint32_t p)
{
    uint32_t a = p >> 24;
    if (a == 0 || a == 255) return p;
    auto channel = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (channel((p >> 16) & 0xFF) << 16) | (channel((p >> 8) & 0xFF) << 8) | channel(p & 0xFF);
}

// Channels further apart than the two rules' rounding: the rasteriser shifts by 8 where pixman divides by
// 255 and rounds, and pixman's source was premultiplied once, rounded too.
constexpr int ROUNDING = 3;

bool Near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8) {
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > ROUNDING || d < -ROUNDING) return false;
    }
    return true;
}

// The share, in percent, of the pixels that either draws, away from the outline of what is drawn, that one
// draw of ours and one of pixman's leave further apart than the rounding. Near the outline the two rules
// differ by design: the rasteriser takes the samples of the source's border rows and columns from the nearest
// pixel where pixman blends them with the transparent outside.
template <typename Scene>
double PercentApart(Scene& scene)
{
    constexpr int RING = 2;
    scene.Target().Clear();
    scene.Ours();
    std::vector<uint32_t> ours = scene.Target().Copy();
    scene.Target().Clear();
    scene.Pixman();
    std::vector<uint32_t> theirs = scene.Target().Copy();
    scene.Target().Clear();
    auto at = [](int x, int y) { return static_cast<size_t>(y) * VIEW_W + x; };
    auto drawnAt = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < VIEW_W && y < VIEW_H && (ours[at(x, y)] != VIEW_FILL || theirs[at(x, y)] != VIEW_FILL);
    };
    size_t apart = 0, drawn = 0;
    for (int y = RING; y < VIEW_H - RING; ++y)
        for (int x = RING; x < VIEW_W - RING; ++x) {
            if (!drawnAt(x, y)) continue;
            bool outline = false;
            for (int dy = -RING; dy <= RING && !outline; ++dy)
                for (int dx = -RING; dx <= RING && !outline; ++dx) outline = !drawnAt(x + dx, y + dy);
            if (outline) continue;
            ++drawn;
            if (!Near(ours[at(x, y)], Unpremultiply(theirs[at(x, y)]))) ++apart;
        }
    return drawn ? 100.0 * static_cast<double>(apart) / static_cast<double>(drawn) : 100.0;
}

// Where the picture is scaled or turned, the two place a few samples one source pixel apart (fixed point
// against floating point) and weigh bilinear samples with 8 and 7 bits: no more than this share may differ
// then. Untransformed draws must agree everywhere.
constexpr double TRANSFORMED_PERCENT = 1.0;

bool CheckSamePixels()
{
    bool ok = true;
    for (const Case& c : CASES) {
        SpriteScene scene(c);
        double percent = PercentApart(scene);
        double allowed = scene.Transformed() ? TRANSFORMED_PERCENT : 0.0;
        std::printf("same pixels: %-30s %7.3f %% of the pixels drawn apart inside the outline (allowed %.1f %%)\n", c.name, percent, allowed);
        ok = ok && percent <= allowed;
    }
    FrameScene frame;
    double percent = PercentApart(frame);
    std::printf("same pixels: %-30s %7.3f %% of the pixels drawn apart inside the outline (allowed %.1f %%)\n", "frame_60", percent,
                TRANSFORMED_PERCENT);
    return ok && percent <= TRANSFORMED_PERCENT;
}

template <typename Scene, void (Scene::*DRAW)()>
void Run(benchmark::State& state, Scene& scene)
{
    for (auto _ : state) {
        (scene.*DRAW)();
        benchmark::DoNotOptimize(scene.Target().pixels);
        benchmark::ClobberMemory();
    }
}

void RegisterAll()
{
    // Scenes live for the whole run: the benchmarks' repetitions interleave.
    static std::vector<std::unique_ptr<SpriteScene>> scenes;
    static FrameScene* frame = new FrameScene();
    for (const Case& c : CASES) {
        scenes.push_back(std::make_unique<SpriteScene>(c));
        SpriteScene* s = scenes.back().get();
        auto bytes = [s](benchmark::State& state) { state.SetBytesProcessed(state.iterations() * s->Bytes()); };
        benchmark::RegisterBenchmark((std::string("Ours/") + c.name).c_str(), [s, bytes](benchmark::State& st) {
            Run<SpriteScene, &SpriteScene::Ours>(st, *s);
            bytes(st);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("Pixman/") + c.name).c_str(), [s, bytes](benchmark::State& st) {
            Run<SpriteScene, &SpriteScene::Pixman>(st, *s);
            bytes(st);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("Memcpy/") + c.name).c_str(), [s, bytes](benchmark::State& st) {
            Run<SpriteScene, &SpriteScene::Memcpy>(st, *s);
            bytes(st);
        })->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("Ours/frame_60", [](benchmark::State& st) { Run<FrameScene, &FrameScene::Ours>(st, *frame); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Pixman/frame_60",
                                 [](benchmark::State& st) { Run<FrameScene, &FrameScene::Pixman>(st, *frame); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Memcpy/frame_60",
                                 [](benchmark::State& st) { Run<FrameScene, &FrameScene::Memcpy>(st, *frame); })
        ->Unit(benchmark::kMicrosecond);
}

// The closing table: ours beside each anchor, from the medians. The cases named in launched are held to their
// goals by the launches timed in turns, below: repetitions timed one after another can put a slow second of
// the machine on one side alone, which a card's few microseconds show most.
void PrintTable(const bench::MedianReporter& medians, const char* path, const std::set<std::string>& launched)
{
    struct Row {
        const char* work;
        const char* name;
        double goal; // ours / pixman at most; 0: no goal
    };
    const Row rows[] = {
        {"alpha blend, card", "card_alpha", 0.8},
        {"alpha blend, full frame", "background_alpha", 0.8},
        {"bilinear scaling, card", "card_scaled_1_5_smooth", 1.0},
        {"bilinear scaling, full frame", "background_scaled_0_8_smooth", 1.0},
        {"nearest scaling, card", "card_scaled_1_5", 1.0},
        {"nearest scaling, full frame", "background_scaled_0_8", 1.0},
        {"rotation 30, nearest, card", "card_rotated_30", 1.0},
        {"rotation 30, nearest, full frame", "background_rotated_30", 1.0},
        {"rotation 30, smooth, card", "card_rotated_30_smooth", 1.0},
        {"rotation 30, smooth, full frame", "background_rotated_30_smooth", 1.0},
        {"opaque copy of a card", "card_opaque", 1.0},
        {"opaque copy, full frame", "background_opaque", 0},
        {"keyed copy, card", "card_keyed", 0},
        {"keyed copy, full frame", "background_keyed", 0},
        {"a frame of a background and 60 cards", "frame_60", 1.0},
    };
    std::printf("\nMedians of the interleaved repetitions, path %s (ours / anchor; below 1 is faster):\n\n", path);
    std::printf("| work | ours us | pixman us | memcpy us | ours / pixman | ours / memcpy | goal |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Row& row : rows) {
        const std::string name = row.name;
        double ours = medians.Time("Ours/" + name), pixman = medians.Time("Pixman/" + name),
               copy = medians.Time("Memcpy/" + name);
        if (ours <= 0 || pixman <= 0 || copy <= 0) continue;
        char goal[48] = "";
        if (row.goal > 0 && launched.count(name))
            std::snprintf(goal, sizeof(goal), "<= %.1f, in the launches below", row.goal);
        else if (row.goal > 0)
            std::snprintf(goal, sizeof(goal), "<= %.1f %s", row.goal, ours / pixman <= row.goal ? "met" : "MISSED");
        std::printf("| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %s |\n", row.work, ours, pixman, copy, ours / pixman,
                    ours / copy, goal);
    }
}

// This machine's speed for the same draw changes from one second to the next (by up to two times, with the
// load of the cores around it), so repetitions timed one after the other can meet different machines. Here
// the three draws of a case take turns of about 2.4 ms each (2000 draws of the opaque card copy, fewer of the
// slower cases), the order turning every round, and each round's ratios compare draws made under the same
// conditions; the medians of the rounds' ratios and times are reported.
struct PairedRatios {
    double toPixman = 0, toCopy = 0;
    double ours = 0, pixman = 0, copy = 0; // us
    double slowRounds = 0;                  // percent of the rounds over a goal of the case
    std::string cpus;                       // the CPUs the rounds ran on, as "3,7"
    int moves = 0;                          // rounds on another CPU than the round before
    int draws = 0;                          // draws a turn
};

// The card cases held to a goal, as the launches time them: ours / pixman at most toPixman, ours / memcpy
// at most toCopy (0: none).
struct LaunchCase {
    const char* name;
    const char* work;
    double toPixman, toCopy;
};

const LaunchCase LAUNCH_CASES[] = {
    {"card_opaque", "opaque copy of a card", 1.0, 1.2},
    {"card_alpha", "alpha blend, card", 0.8, 0},
    {"card_scaled_1_5_smooth", "bilinear scaling, card", 1.0, 0},
    {"card_scaled_1_5", "nearest scaling, card", 1.0, 0},
    {"card_rotated_30", "rotation 30, nearest, card", 1.0, 0},
    {"card_rotated_30_smooth", "rotation 30, smooth, card", 1.0, 0},
    {"card_keyed", "keyed copy, card", 0, 0},
};

bool OverGoal(const LaunchCase& c, double toPixman, double toCopy)
{
    return (c.toPixman > 0 && toPixman > c.toPixman) || (c.toCopy > 0 && toCopy > c.toCopy);
}

double NowUs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// Draws a turn: as many of the slowest of the three as fill TURN_US, at most 2000 and at least 20.
int DrawsPerTurn(SpriteScene& scene)
{
    constexpr double TURN_US = 2400;
    void (SpriteScene::*const draw[3])() = {&SpriteScene::Ours, &SpriteScene::Pixman, &SpriteScene::Memcpy};
    double slowest = 0;
    for (auto d : draw) {
        for (int i = 0; i < 20; ++i) (scene.*d)();
        const double start = NowUs();
        for (int i = 0; i < 50; ++i) {
            (scene.*d)();
            benchmark::ClobberMemory();
        }
        slowest = std::max(slowest, (NowUs() - start) / 50);
    }
    return std::clamp(static_cast<int>(TURN_US / std::max(slowest, 1e-3)), 20, 2000);
}

PairedRatios RunPaired(SpriteScene& scene, const LaunchCase& goal, int rounds)
{
    void (SpriteScene::*const draw[3])() = {&SpriteScene::Ours, &SpriteScene::Pixman, &SpriteScene::Memcpy};
    const int draws = DrawsPerTurn(scene);
    std::vector<double> toPixman, toCopy, times[3];
    int slow = 0, moves = 0, lastCpu = -1;
    std::set<int> cpus;
    for (int r = 0; r < rounds; ++r) {
        const int cpu = sched_getcpu();
        cpus.insert(cpu);
        if (lastCpu >= 0 && cpu != lastCpu) ++moves;
        lastCpu = cpu;
        double us[3] = {};
        for (int k = 0; k < 3; ++k) {
            const int which = (k + r) % 3;
            for (int i = 0; i < draws / 8; ++i) (scene.*draw[which])();
            const double start = NowUs();
            for (int i = 0; i < draws; ++i) {
                (scene.*draw[which])();
                benchmark::ClobberMemory();
            }
            us[which] = (NowUs() - start) / draws;
        }
        for (int k = 0; k < 3; ++k) times[k].push_back(us[k]);
        toPixman.push_back(us[0] / us[1]);
        toCopy.push_back(us[0] / us[2]);
        if (OverGoal(goal, us[0] / us[1], us[0] / us[2])) ++slow;
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::string cpuList;
    for (int c : cpus) {
        if (!cpuList.empty()) cpuList += ',';
        cpuList += std::to_string(c);
    }
    return {median(toPixman), median(toCopy), median(times[0]), median(times[1]), median(times[2]),
            rounds > 0 ? 100.0 * slow / rounds : 0.0, cpuList, moves, draws};
}

// The kernel's word for one of the process's speculation controls in /proc/self/status ("thread
// vulnerable", "thread force mitigated", ...), spaces made dashes so that it reads as one field.
std::string SpeculationState(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        value.erase(0, value.find_first_not_of(" \t"));
        std::replace(value.begin(), value.end(), ' ', '-');
        return value.empty() ? "-" : value;
    }
    return "unknown";
}

const LaunchCase* FindLaunchCase(const std::string& name)
{
    for (const LaunchCase& c : LAUNCH_CASES)
        if (name == c.name) return &c;
    return nullptr;
}

const Case* FindCase(const std::string& name)
{
    for (const Case& c : CASES)
        if (name == c.name) return &c;
    return nullptr;
}

// The cases a launch times (--raster_cases=a,b,...; every card case with a goal unless said), in order.
std::vector<const LaunchCase*> g_launchCases;

bool ChooseLaunchCases(const std::string& list)
{
    g_launchCases.clear();
    size_t from = 0;
    while (from <= list.size()) {
        const size_t comma = std::min(list.find(',', from), list.size());
        const std::string name = list.substr(from, comma - from);
        const LaunchCase* c = FindLaunchCase(name);
        if (!c) {
            std::fprintf(stderr, "no card case called '%s' to launch\n", name.c_str());
            return false;
        }
        g_launchCases.push_back(c);
        from = comma + 1;
    }
    return true;
}

// One launch: every chosen case in turns, a LAUNCH line each.
void RunLaunchChild()
{
    for (const LaunchCase* c : g_launchCases) {
        SpriteScene scene(*FindCase(c->name));
        const PairedRatios r = RunPaired(scene, *c, 300);
        std::printf("LAUNCH %s %.4f %.4f %.3f %.3f %.3f %d %.1f %s %s %s %d %d\n", c->name, r.toPixman, r.toCopy,
                    r.ours, r.pixman, r.copy, scene.PageDistance(), r.slowRounds,
                    SpeculationState("Speculation_Store_Bypass").c_str(),
                    SpeculationState("SpeculationIndirectBranch").c_str(), r.cpus.c_str(), r.moves, r.draws);
        std::fflush(stdout);
    }
}

// The card cases in processes of their own, each with its own pages and its own turn of the machine's
// load (every case of a launch in one process, one after another); the worst launch of each case is held to
// its goals.
void PrintLaunches(const char* self, const std::string& flags, int launches)
{
    if (launches <= 0 || g_launchCases.empty()) return;
    struct Result {
        int launch;
        PairedRatios r;
        int distance;
        std::string bypass, branch;
    };
    std::map<std::string, std::vector<Result>> results;
    for (int i = 0; i < launches; ++i) {
        const std::string cmd = std::string("'") + self + "' --raster_child" + flags + " 2>/dev/null";
        FILE* child = popen(cmd.c_str(), "r");
        if (!child) break;
        char line[768];
        while (std::fgets(line, sizeof(line), child)) {
            const char* at = std::strstr(line, "LAUNCH ");
            if (!at) continue;
            char name[64] = "", bypass[64] = "?", branch[64] = "?", cpus[256] = "?";
            PairedRatios r;
            int distance = -1;
            if (std::sscanf(at, "LAUNCH %63s %lf %lf %lf %lf %lf %d %lf %63s %63s %255s %d %d", name, &r.toPixman,
                            &r.toCopy, &r.ours, &r.pixman, &r.copy, &distance, &r.slowRounds, bypass, branch, cpus,
                            &r.moves, &r.draws) != 13 ||
                r.toPixman <= 0 || r.toCopy <= 0)
                continue;
            r.cpus = cpus;
            results[name].push_back({i + 1, r, distance, bypass, branch});
        }
        pclose(child);
        std::fprintf(stderr, "launch %d of %d done\n", i + 1, launches);
    }
    auto goalText = [](double value, double goal) {
        char text[48];
        if (goal > 0)
            std::snprintf(text, sizeof(text), "%.2f (<= %.1f %s)", value, goal, value <= goal ? "met" : "MISSED");
        else
            std::snprintf(text, sizeof(text), "%.2f", value);
        return std::string(text);
    };
    for (const LaunchCase* c : g_launchCases) {
        const std::vector<Result>& rows = results[c->name];
        if (rows.empty()) continue;
        std::printf("\n%s (%s) in %d launches of its own (medians of 300 rounds in turns each, %d draws a turn "
                    "in the first):\n\n",
                    c->work, c->name, static_cast<int>(rows.size()), rows.front().r.draws);
        std::printf("| launch | source - destination mod 4096 | ours us | pixman us | memcpy us | ours / pixman "
                    "| ours / memcpy | rounds over a goal | store bypass | indirect branch | CPUs (moves) |\n"
                    "|---|---|---|---|---|---|---|---|---|---|---|\n");
        double worstPixman = 0, worstCopy = 0;
        for (const Result& row : rows) {
            const PairedRatios& r = row.r;
            std::printf("| %d%s | %d | %.3f | %.3f | %.3f | %.2f | %.2f | %.0f %% | %s | %s | %s (%d) |\n", row.launch,
                        OverGoal(*c, r.toPixman, r.toCopy) ? " slow" : "", row.distance, r.ours, r.pixman, r.copy,
                        r.toPixman, r.toCopy, r.slowRounds, row.bypass.c_str(), row.branch.c_str(), r.cpus.c_str(),
                        r.moves);
            worstPixman = std::max(worstPixman, r.toPixman);
            worstCopy = std::max(worstCopy, r.toCopy);
        }
        std::printf("| worst | | | | | %s | %s | |\n", goalText(worstPixman, c->toPixman).c_str(),
                    goalText(worstCopy, c->toCopy).c_str());
    }
    std::printf("\nThe card cases over the launches (the worst launch, the mean, and the launches over a goal):\n\n");
    std::printf("| work | launches | worst ours / pixman | worst ours / memcpy | mean ours / pixman "
                "| mean ours / memcpy | launches over a goal |\n|---|---|---|---|---|---|---|\n");
    for (const LaunchCase* c : g_launchCases) {
        const std::vector<Result>& rows = results[c->name];
        if (rows.empty()) continue;
        double worstPixman = 0, worstCopy = 0, sumPixman = 0, sumCopy = 0;
        int over = 0;
        for (const Result& row : rows) {
            worstPixman = std::max(worstPixman, row.r.toPixman);
            worstCopy = std::max(worstCopy, row.r.toCopy);
            sumPixman += row.r.toPixman;
            sumCopy += row.r.toCopy;
            over += OverGoal(*c, row.r.toPixman, row.r.toCopy) ? 1 : 0;
        }
        const double n = static_cast<double>(rows.size());
        std::printf("| %s | %d | %s | %s | %.2f | %.2f | %d |\n", c->work, static_cast<int>(rows.size()),
                    goalText(worstPixman, c->toPixman).c_str(), goalText(worstCopy, c->toCopy).c_str(), sumPixman / n,
                    sumCopy / n, over);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const char* pathName = "as chosen";
    std::string childFlags; // what the launches of the card copy are run with
    bool child = false, storeBypassOff = false;
    int launches = 10;
    std::vector<char*> args;
    for (const LaunchCase& c : LAUNCH_CASES)
        if (c.toPixman > 0) g_launchCases.push_back(&c);
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--raster_child") == 0) {
            child = true;
            continue;
        }
        if (std::strncmp(argv[i], "--raster_launches=", 18) == 0) {
            launches = std::atoi(argv[i] + 18);
            continue;
        }
        if (std::strncmp(argv[i], "--raster_stride=", 16) == 0) {
            childFlags += std::string(" ") + argv[i];
            g_viewStride = std::max(VIEW_W, std::atoi(argv[i] + 16));
            continue;
        }
        if (std::strncmp(argv[i], "--raster_offset=", 16) == 0) {
            childFlags += std::string(" ") + argv[i];
            g_viewOffset = std::clamp(std::atoi(argv[i] + 16), 0, 4095) / 4 * 4;
            continue;
        }
        if (std::strncmp(argv[i], "--raster_source=", 16) == 0) {
            childFlags += std::string(" ") + argv[i];
            g_sourceOffset = std::clamp(std::atoi(argv[i] + 16), 0, 4095) / 4 * 4;
            continue;
        }
        if (std::strncmp(argv[i], "--raster_cases=", 15) == 0) {
            childFlags += std::string(" ") + argv[i];
            if (!ChooseLaunchCases(argv[i] + 15)) return 2;
            continue;
        }
        if (std::strcmp(argv[i], "--raster_store_bypass=off") == 0) {
            childFlags += std::string(" ") + argv[i];
            storeBypassOff = true;
            continue;
        }
        if (std::strncmp(argv[i], "--raster_path=", 14) == 0) {
            childFlags += std::string(" ") + argv[i];
            std::string want = argv[i] + 14;
            RasterPath path = want == "scalar" ? RasterPath::SCALAR
                              : want == "sse2"   ? RasterPath::SSE2
                              : want == "avx2"   ? RasterPath::AVX2
                                                 : RasterPath::AVX512;
            if (!SetRasterPath(path)) {
                std::fprintf(stderr, "this machine cannot run the %s path\n", want.c_str());
                return 2;
            }
            continue;
        }
        args.push_back(argv[i]);
    }
    switch (GetRasterPath()) {
    case RasterPath::SCALAR:
        pathName = "scalar";
        break;
    case RasterPath::SSE2:
        pathName = "SSE2";
        break;
    case RasterPath::AVX2:
        pathName = "AVX2";
        break;
    case RasterPath::AVX512:
        pathName = "AVX2 with the AVX-512 copy";
        break;
    }
    bench::AddRatioRunFlags(args);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

    if (child) {
        if (storeBypassOff && prctl(PR_SET_SPECULATION_CTRL, PR_SPEC_STORE_BYPASS, PR_SPEC_DISABLE, 0, 0) != 0)
            std::perror("PR_SET_SPECULATION_CTRL");
        RunLaunchChild();
        return 0;
    }
    std::printf("raster path: %s\n", pathName);
    if (!CheckSamePixels()) {
        std::fprintf(stderr, "the rasteriser and pixman drew different pictures: the timings would not compare\n");
        return 1;
    }
    RegisterAll();
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::set<std::string> launched;
    if (launches > 0)
        for (const LaunchCase* c : g_launchCases) launched.insert(c->name);
    PrintTable(reporter, pathName, launched);
    benchmark::Shutdown();
    PrintLaunches(argv[0], childFlags, launches);
    return 0;
}
