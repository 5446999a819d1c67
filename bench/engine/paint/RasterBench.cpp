// The rasteriser's main routines on a 71 x 96 card and a 1024 x 768 background, each beside pixman doing the
// same operation in the same run and beside a memcpy of the same bytes; and a whole 1024 x 768 frame of 60
// sprites.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/image/ImageRecord.h"
#include "engine/paint/Rasteriser.h"
#include "engine/scene/GeometryBlock.h"

namespace {

constexpr int VIEW_W = 1024;
constexpr int VIEW_H = 768;
constexpr int CARD_W = 71;
constexpr int CARD_H = 96;

enum class Kind { Opaque, Keyed, Alpha };

// Pixels of a test picture: a card with round transparent corners and a soft edge, or an opaque background.
std::vector<uint32_t> MakePixels(int w, int h, Kind kind)
{
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = (static_cast<uint32_t>(x * 255 / w) << 16) | (static_cast<uint32_t>(y * 255 / h) << 8) | 0x40;
            uint32_t a = 255;
            int dx = std::min(x, w - 1 - x), dy = std::min(y, h - 1 - y);
            if (kind != Kind::Opaque && dx + dy < 6) a = 0;
            if (kind == Kind::Alpha && a && (dx < 2 || dy < 2)) a = 128;
            px[static_cast<size_t>(y) * w + x] = (a << 24) | c;
        }
    return px;
}

struct Picture {
    Picture(int w, int h, Kind kind) : pixels(MakePixels(w, h, kind))
    {
        record.width = static_cast<uint16_t>(w);
        record.height = static_cast<uint16_t>(h);
        record.pixels = reinterpret_cast<uint8_t*>(pixels.data());
        record.pixelBytes = static_cast<uint32_t>(pixels.size() * 4);
        record.frameCount = 1;
        record.framesPerRow = 1;
        record.flags = kind == Kind::Alpha ? IMAGE_FLAG_ALPHA : kind == Kind::Keyed ? IMAGE_FLAG_COLOR_KEY : 0;
        record.colorKey = 0xff00ff;
        // pixman blends premultiplied colour.
        premultiplied = pixels;
        for (uint32_t& p : premultiplied) {
            uint32_t a = p >> 24;
            uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
            p = (a << 24) | (r << 16) | (g << 8) | b;
        }
        image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, premultiplied.data(), w * 4);
    }
    ~Picture() { pixman_image_unref(image); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    std::vector<uint32_t> pixels;
    std::vector<uint32_t> premultiplied;
    ImageRecord record{};
    pixman_image_t* image;
};

struct View {
    View() : pixels(static_cast<size_t>(VIEW_W) * VIEW_H, 0xFF202020u)
    {
        image = pixman_image_create_bits(PIXMAN_a8r8g8b8, VIEW_W, VIEW_H, pixels.data(), VIEW_W * 4);
    }
    ~View() { pixman_image_unref(image); }
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    RasterTarget Target() { return {pixels.data(), VIEW_W, VIEW_H}; }
    std::vector<uint32_t> pixels;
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

// One case: what is drawn and how.
struct Case {
    bool background;
    Kind kind;
    double scale;
    double angle;
    uint32_t flags;
};

void Ours(benchmark::State& state, Case c)
{
    int w = c.background ? VIEW_W : CARD_W, h = c.background ? VIEW_H : CARD_H;
    Picture pic(w, h, c.kind);
    View view;
    int dw = static_cast<int>(w * c.scale), dh = static_cast<int>(h * c.scale);
    for (auto _ : state) {
        DrawParams p = Params(c.background ? VIEW_W / 2 : 300, c.background ? VIEW_H / 2 : 300, dw, dh, c.angle,
                              c.flags);
        RasterizeSprite(view.Target(), &p, pic.record, 0, 0, w, h, 1.0, RASTER_NO_MATTE);
        benchmark::DoNotOptimize(view.pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::min(dw, VIEW_W)) * std::min(dh, VIEW_H) * 4);
}

void Pixman(benchmark::State& state, Case c)
{
    int w = c.background ? VIEW_W : CARD_W, h = c.background ? VIEW_H : CARD_H;
    Picture pic(w, h, c.kind);
    View view;
    int dw = static_cast<int>(w * c.scale), dh = static_cast<int>(h * c.scale);
    int cx = c.background ? VIEW_W / 2 : 300, cy = c.background ? VIEW_H / 2 : 300;
    pixman_op_t op = c.kind == Kind::Opaque ? PIXMAN_OP_SRC : PIXMAN_OP_OVER;
    bool smooth = (c.flags & (OBJECT_FLAG_SMOOTH_ROTATE | OBJECT_FLAG_SMOOTH_SCALE)) != 0;
    // Destination pixels map back to the source: around the destination centre, unturned, unscaled.
    pixman_f_transform ft;
    pixman_f_transform_init_identity(&ft);
    pixman_f_transform_translate(&ft, nullptr, -cx, -cy);
    double r = c.angle * DEGREES_TO_RADIANS;
    pixman_f_transform_rotate(&ft, nullptr, std::cos(r), std::sin(r));
    pixman_f_transform_scale(&ft, nullptr, 1.0 / c.scale, 1.0 / c.scale);
    pixman_f_transform_translate(&ft, nullptr, w / 2.0, h / 2.0);
    pixman_transform t;
    pixman_transform_from_pixman_f_transform(&t, &ft);
    bool transformed = c.scale != 1.0 || c.angle != 0;
    if (transformed) pixman_image_set_transform(pic.image, &t);
    pixman_image_set_filter(pic.image, smooth ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    int side = c.angle != 0 ? 2 * SpriteRadius(dw, dh) : 0;
    int bw = c.angle != 0 ? side : dw, bh = c.angle != 0 ? side : dh;
    int x0 = cx - (c.angle != 0 ? side / 2 : (dw + 1) / 2), y0 = cy - (c.angle != 0 ? side / 2 : (dh + 1) / 2);
    for (auto _ : state) {
        if (transformed)
            pixman_image_composite32(op, pic.image, nullptr, view.image, x0, y0, 0, 0, x0, y0, bw, bh);
        else
            pixman_image_composite32(op, pic.image, nullptr, view.image, 0, 0, 0, 0, x0, y0, dw, dh);
        benchmark::DoNotOptimize(view.pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::min(dw, VIEW_W)) * std::min(dh, VIEW_H) * 4);
}

// The same number of destination bytes: one copy when the rows are whole view rows, else row by row.
void Memcpy(benchmark::State& state, Case c)
{
    int w = c.background ? VIEW_W : CARD_W, h = c.background ? VIEW_H : CARD_H;
    int dw = std::min(static_cast<int>(w * c.scale), VIEW_W), dh = std::min(static_cast<int>(h * c.scale), VIEW_H);
    // Offset by a cache line, so that source and destination rows do not share their address bits below 4 KiB.
    std::vector<uint32_t> src(static_cast<size_t>(dw) * dh + 16, 0xFF123456u);
    View view;
    for (auto _ : state) {
        if (dw == VIEW_W)
            std::memcpy(view.pixels.data(), src.data() + 16, static_cast<size_t>(dw) * dh * 4);
        else
            for (int y = 0; y < dh; ++y)
                std::memcpy(view.pixels.data() + static_cast<size_t>(y) * VIEW_W,
                            src.data() + 16 + static_cast<size_t>(y) * dw, static_cast<size_t>(dw) * 4);
        benchmark::DoNotOptimize(view.pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(dw) * dh * 4);
}

#define RASTER_CASE(name, ...)                                                   \
    BENCHMARK_CAPTURE(Ours, name, Case{__VA_ARGS__})->Unit(benchmark::kMicrosecond);   \
    BENCHMARK_CAPTURE(Pixman, name, Case{__VA_ARGS__})->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(Memcpy, name, Case{__VA_ARGS__})->Unit(benchmark::kMicrosecond)

RASTER_CASE(card_opaque, false, Kind::Opaque, 1.0, 0, 0);
RASTER_CASE(card_keyed, false, Kind::Keyed, 1.0, 0, 0);
RASTER_CASE(card_alpha, false, Kind::Alpha, 1.0, 0, 0);
RASTER_CASE(card_scaled_1_5, false, Kind::Alpha, 1.5, 0, 0);
RASTER_CASE(card_scaled_1_5_smooth, false, Kind::Alpha, 1.5, 0, OBJECT_FLAG_SMOOTH_SCALE);
RASTER_CASE(card_rotated_30, false, Kind::Alpha, 1.0, 30, 0);
RASTER_CASE(card_rotated_30_smooth, false, Kind::Alpha, 1.0, 30, OBJECT_FLAG_SMOOTH_ROTATE);
RASTER_CASE(background_opaque, true, Kind::Opaque, 1.0, 0, 0);
RASTER_CASE(background_keyed, true, Kind::Keyed, 1.0, 0, 0);
RASTER_CASE(background_alpha, true, Kind::Alpha, 1.0, 0, 0);
RASTER_CASE(background_scaled_0_8, true, Kind::Opaque, 0.8, 0, 0);
RASTER_CASE(background_scaled_0_8_smooth, true, Kind::Opaque, 0.8, 0, OBJECT_FLAG_SMOOTH_SCALE);
RASTER_CASE(background_rotated_30, true, Kind::Alpha, 1.0, 30, 0);
RASTER_CASE(background_rotated_30_smooth, true, Kind::Alpha, 1.0, 30, OBJECT_FLAG_SMOOTH_ROTATE);

// A whole frame: the background, then 60 cards with alpha (every third one turned by 15 degrees).
struct Placement {
    int x, y;
    double angle;
};

std::vector<Placement> Placements()
{
    std::vector<Placement> v;
    for (int i = 0; i < 60; ++i) v.push_back({40 + (i % 12) * 80, 60 + (i / 12) * 140, (i % 3 == 0) ? 15.0 : 0.0});
    return v;
}

void BM_Frame60_Ours(benchmark::State& state)
{
    Picture background(VIEW_W, VIEW_H, Kind::Opaque);
    Picture card(CARD_W, CARD_H, Kind::Alpha);
    View view;
    std::vector<Placement> cards = Placements();
    for (auto _ : state) {
        DrawParams p = Params(VIEW_W / 2, VIEW_H / 2, VIEW_W, VIEW_H, 0, 0);
        RasterizeSprite(view.Target(), &p, background.record, 0, 0, VIEW_W, VIEW_H, 1.0, RASTER_NO_MATTE);
        for (const Placement& c : cards) {
            DrawParams q = Params(c.x, c.y, CARD_W, CARD_H, c.angle, 0);
            RasterizeSprite(view.Target(), &q, card.record, 0, 0, CARD_W, CARD_H, 1.0, RASTER_NO_MATTE);
        }
        benchmark::DoNotOptimize(view.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Frame60_Ours)->Unit(benchmark::kMicrosecond);

void BM_Frame60_Pixman(benchmark::State& state)
{
    Picture background(VIEW_W, VIEW_H, Kind::Opaque);
    Picture card(CARD_W, CARD_H, Kind::Alpha);
    Picture turned(CARD_W, CARD_H, Kind::Alpha);
    View view;
    std::vector<Placement> cards = Placements();
    double r = 15 * DEGREES_TO_RADIANS;
    int side = 2 * SpriteRadius(CARD_W, CARD_H);
    pixman_image_set_filter(turned.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, background.image, nullptr, view.image, 0, 0, 0, 0, 0, 0, VIEW_W,
                                 VIEW_H);
        for (const Placement& c : cards) {
            if (c.angle == 0) {
                pixman_image_composite32(PIXMAN_OP_OVER, card.image, nullptr, view.image, 0, 0, 0, 0,
                                         c.x - (CARD_W + 1) / 2, c.y - (CARD_H + 1) / 2, CARD_W, CARD_H);
                continue;
            }
            pixman_f_transform ft;
            pixman_f_transform_init_identity(&ft);
            pixman_f_transform_translate(&ft, nullptr, -c.x, -c.y);
            pixman_f_transform_rotate(&ft, nullptr, std::cos(r), std::sin(r));
            pixman_f_transform_translate(&ft, nullptr, CARD_W / 2.0, CARD_H / 2.0);
            pixman_transform t;
            pixman_transform_from_pixman_f_transform(&t, &ft);
            pixman_image_set_transform(turned.image, &t);
            int x0 = c.x - side / 2, y0 = c.y - side / 2;
            pixman_image_composite32(PIXMAN_OP_OVER, turned.image, nullptr, view.image, x0, y0, 0, 0, x0, y0, side,
                                     side);
        }
        benchmark::DoNotOptimize(view.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Frame60_Pixman)->Unit(benchmark::kMicrosecond);

// The frame's bytes: the background and 60 card boxes, copied.
void BM_Frame60_Memcpy(benchmark::State& state)
{
    std::vector<uint32_t> background(static_cast<size_t>(VIEW_W) * VIEW_H + 16, 0xFF123456u);
    std::vector<uint32_t> card(static_cast<size_t>(CARD_W) * CARD_H, 0xFF654321u);
    View view;
    std::vector<Placement> cards = Placements();
    for (auto _ : state) {
        std::memcpy(view.pixels.data(), background.data() + 16, static_cast<size_t>(VIEW_W) * VIEW_H * 4);
        for (const Placement& c : cards) {
            int x0 = std::max(0, c.x - (CARD_W + 1) / 2), y0 = std::max(0, c.y - (CARD_H + 1) / 2);
            int w = std::min(CARD_W, VIEW_W - x0), h = std::min(CARD_H, VIEW_H - y0);
            for (int y = 0; y < h; ++y)
                std::memcpy(view.pixels.data() + static_cast<size_t>(y0 + y) * VIEW_W + x0,
                            card.data() + static_cast<size_t>(y) * CARD_W, static_cast<size_t>(w) * 4);
        }
        benchmark::DoNotOptimize(view.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Frame60_Memcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
