#pragma once
// Small generated images for the widget demo: anti-aliased rounded shapes with gradients, drawn into 0xAARRGGBB
// pixel strips (frames stacked top to bottom), so that the widgets look like a finished game's without any art
// of the game.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace widgetart {

struct Pixmap {
    Pixmap(int width, int height, int frameCount = 1)
        : w(width), h(height), frames(frameCount), argb(static_cast<size_t>(width) * height * frameCount, 0)
    {
    }
    uint32_t& At(int frame, int x, int y) { return argb[(static_cast<size_t>(frame) * h + y) * w + x]; }
    int w, h, frames;
    std::vector<uint32_t> argb;
};

inline uint32_t Rgb(int r, int g, int b)
{
    auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return (c(r) << 16) | (c(g) << 8) | c(b);
}
inline int R(uint32_t c)
{
    return (c >> 16) & 0xFF;
}
inline int G(uint32_t c)
{
    return (c >> 8) & 0xFF;
}
inline int B(uint32_t c)
{
    return c & 0xFF;
}

inline uint32_t Mix(uint32_t a, uint32_t b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return Rgb(static_cast<int>(std::lround(R(a) + (R(b) - R(a)) * t)),
               static_cast<int>(std::lround(G(a) + (G(b) - G(a)) * t)),
               static_cast<int>(std::lround(B(a) + (B(b) - B(a)) * t)));
}

// Straight-alpha "over": the colour at coverage alpha on top of what the pixel holds.
inline void Over(uint32_t& pixel, uint32_t rgb, double alpha)
{
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha <= 0) return;
    const double da = (pixel >> 24) / 255.0;
    const double oa = alpha + da * (1 - alpha);
    auto channel = [&](int s, int d) { return static_cast<int>(std::lround((s * alpha + d * da * (1 - alpha)) / oa)); };
    pixel = (static_cast<uint32_t>(std::lround(oa * 255)) << 24) |
            Rgb(channel(R(rgb), R(pixel)), channel(G(rgb), G(pixel)), channel(B(rgb), B(pixel)));
}

// Signed distance from the pixel centre (x + 0.5, y + 0.5) to a rounded rectangle; negative inside.
inline double RoundRectDistance(double x, double y, double l, double t, double r, double b, double radius)
{
    const double px = x + 0.5, py = y + 0.5;
    const double cx = (l + r) / 2, cy = (t + b) / 2;
    const double hx = (r - l) / 2 - radius, hy = (b - t) / 2 - radius;
    const double qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// Fills a rounded rectangle of frame f, its colour a function of the pixel (relative 0..1 down the shape).
inline void FillRoundRect(Pixmap& p, int f, double l, double t, double r, double b, double radius,
                          const std::function<uint32_t(double)>& colour, double opacity = 1.0)
{
    for (int y = std::max(0, static_cast<int>(t) - 1); y < std::min(p.h, static_cast<int>(b) + 1); ++y)
        for (int x = std::max(0, static_cast<int>(l) - 1); x < std::min(p.w, static_cast<int>(r) + 1); ++x) {
            const double coverage = std::clamp(0.5 - RoundRectDistance(x, y, l, t, r, b, radius), 0.0, 1.0);
            if (coverage > 0) Over(p.At(f, x, y), colour((y + 0.5 - t) / std::max(1.0, b - t)), coverage * opacity);
        }
}

inline std::function<uint32_t(double)> Gradient(uint32_t top, uint32_t bottom)
{
    return [=](double v) { return Mix(top, bottom, v); };
}

// A thick anti-aliased line from (x0, y0) to (x1, y1).
inline void Stroke(Pixmap& p, int f, double x0, double y0, double x1, double y1, double width, uint32_t rgb)
{
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const double px = x + 0.5 - x0, py = y + 0.5 - y0, dx = x1 - x0, dy = y1 - y0;
            const double t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            const double d = std::hypot(px - t * dx, py - t * dy) - width / 2;
            Over(p.At(f, x, y), rgb, std::clamp(0.5 - d, 0.0, 1.0));
        }
}

// A filled triangle pointing up (or down), anti-aliased by 4 x 4 samples.
inline void Triangle(Pixmap& p, int f, double cx, double cy, double size, bool up, uint32_t rgb)
{
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            int in = 0;
            for (int s = 0; s < 16; ++s) {
                const double sx = x + (s % 4 + 0.5) / 4 - cx, sy = (y + (s / 4 + 0.5) / 4 - cy) * (up ? 1 : -1);
                const double v = (sy + size / 2) / size; // 0 at the tip, 1 at the base
                in += v >= 0 && v <= 1 && std::fabs(sx) <= v * size * 0.6;
            }
            Over(p.At(f, x, y), rgb, in / 16.0);
        }
}

struct ButtonColours {
    uint32_t top, bottom, border;
};

// Four frames of a rounded, glossy button: normal, hover, pressed, disabled.
inline Pixmap ButtonFrames(int w, int h, const ButtonColours (&states)[4])
{
    Pixmap p(w, h, 4);
    const double radius = h * 0.3;
    for (int f = 0; f < 4; ++f) {
        const ButtonColours& c = states[f];
        FillRoundRect(p, f, 0, 1, w, h, radius, Gradient(0x000000, 0x000000), 0.35); // drop shadow
        FillRoundRect(p, f, 0, 0, w, h - 1, radius, Gradient(c.border, c.border));
        FillRoundRect(p, f, 1.2, 1.2, w - 1.2, h - 2.2, radius - 1, Gradient(c.top, c.bottom));
        if (f != 2) FillRoundRect(p, f, 3, 2.5, w - 3, h / 2.0, radius - 2, Gradient(0xFFFFFF, 0xFFFFFF), 0.28);
    }
    return p;
}

inline const ButtonColours (&GoldButton())[4]
{
    static const ButtonColours colours[4] = {
        {0xFFD66E, 0xD9801A, 0x6E3508},
        {0xFFE9A6, 0xF0A236, 0x80430E},
        {0xB8641A, 0xF0AE48, 0x552804},
        {0xC4C4C4, 0x8A8A8A, 0x505050},
    };
    return colours;
}

inline const ButtonColours (&JadeButton())[4]
{
    static const ButtonColours colours[4] = {
        {0x7FE0C8, 0x1E8C74, 0x0C4A3C},
        {0xA8F0DC, 0x2EA88C, 0x125848},
        {0x1A7A64, 0x5CCCB0, 0x083A2E},
        {0xC4C4C4, 0x8A8A8A, 0x505050},
    };
    return colours;
}

// Two frames of a check box: empty, and filled green with a white tick.
inline Pixmap CheckFrames(int size)
{
    Pixmap p(size, size, 2);
    for (int f = 0; f < 2; ++f) {
        FillRoundRect(p, f, 0, 0, size, size, 4, Gradient(0x5A4326, 0x5A4326));
        if (f == 0)
            FillRoundRect(p, f, 1.5, 1.5, size - 1.5, size - 1.5, 3, Gradient(0xFFFFFF, 0xE6DCC6));
        else
            FillRoundRect(p, f, 1.5, 1.5, size - 1.5, size - 1.5, 3, Gradient(0x5CC85C, 0x2A8A34));
    }
    const double s = size / 20.0;
    Stroke(p, 1, 5 * s, 10.5 * s, 8.8 * s, 14.3 * s, 2.6 * s, 0xFFFFFF);
    Stroke(p, 1, 8.8 * s, 14.3 * s, 15.2 * s, 6 * s, 2.6 * s, 0xFFFFFF);
    return p;
}

// A dialog frame of w x h: dark wood with a gold trim, a light title band of titleHeight, and a transparent
// hole from (side, titleHeight) to (w - side, h - side).
inline Pixmap DialogFrame(int w, int h, int side, int titleHeight)
{
    Pixmap p(w, h, 1);
    FillRoundRect(p, 0, 0, 0, w, h, 10, Gradient(0x7A4A26, 0x3A2010));
    FillRoundRect(p, 0, 3, 3, w - 3, h - 3, 8, Gradient(0xE8C060, 0xB08030));
    FillRoundRect(p, 0, 4.5, 4.5, w - 4.5, h - 4.5, 7, Gradient(0x6A3E1E, 0x4A2A14));
    FillRoundRect(p, 0, 6, 6, w - 6, titleHeight - 3, 5, Gradient(0xFBE9B8, 0xE2BC6A));
    FillRoundRect(p, 0, side - 2, titleHeight - 2, w - side + 2, h - side + 2, 2, Gradient(0xD8B868, 0xD8B868));
    for (int y = titleHeight; y < h - side; ++y)
        for (int x = side; x < w - side; ++x)
            p.At(0, x, y) = 0;
    return p;
}

// A round knob with a soft highlight.
inline Pixmap Knob(int size)
{
    Pixmap p(size, size, 1);
    FillRoundRect(p, 0, 0, 0, size, size, size / 2.0, Gradient(0x8A5A1E, 0x5A3208));
    FillRoundRect(p, 0, 1.5, 1.5, size - 1.5, size - 1.5, size / 2.0 - 1.5, Gradient(0xFFF0C0, 0xD8A040));
    FillRoundRect(p, 0, size * 0.3, size * 0.2, size * 0.7, size * 0.45, size * 0.12, Gradient(0xFFFFFF, 0xFFFFFF),
                  0.6);
    return p;
}

// Small square step buttons of a scroll bar with an arrow, four frames.
inline Pixmap ArrowButton(int size, bool up)
{
    Pixmap p(size, size, 4);
    const uint32_t faces[4][2] = {
        {0xE2D2AE, 0xB89C68}, {0xF2E4C4, 0xCCB07C}, {0xA88C58, 0xD8C49A}, {0xCCCCCC, 0x999999}};
    for (int f = 0; f < 4; ++f) {
        FillRoundRect(p, f, 0, 0, size, size, 3, Gradient(0x5A4326, 0x5A4326));
        FillRoundRect(p, f, 1, 1, size - 1, size - 1, 2, Gradient(faces[f][0], faces[f][1]));
        Triangle(p, f, size / 2.0, size / 2.0, size * 0.42, up, f == 3 ? 0x707070 : 0x4A3010);
    }
    return p;
}

// A felt table: green, lighter in the middle, darkening towards a wooden rim.
inline Pixmap Felt(int w, int h)
{
    Pixmap p(w, h, 1);
    const double cx = w / 2.0, cy = h * 0.45;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = std::hypot((x - cx) / w, (y - cy) / h) * 1.6;
            // A little fixed grain, so the cloth is not flat.
            const int grain = static_cast<int>((x * 7919u + y * 104729u) % 7) - 3;
            const uint32_t c = Mix(0x2F8A4A, 0x0E3A1E, d);
            p.At(0, x, y) = 0xFF000000u | Rgb(R(c) + grain, G(c) + grain, B(c) + grain);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double edge = std::min({x, y, w - 1 - x, h - 1 - y});
            if (edge < 10) p.At(0, x, y) = 0xFF000000u | Mix(0x5A3416, 0x2A1608, edge / 10.0);
        }
    return p;
}

} // namespace widgetart
