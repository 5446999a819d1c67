#pragma once
// A rectangle of a surface written as a binary PPM, for a person to look at what a test drew.

#include <cstdio>

#include "platform/window/GdiSurface.h"

namespace screenppm {

inline void Save(const GdiSurface& screen, int x0, int y0, int w, int h, const char* path)
{
    FILE* f = path ? std::fopen(path, "wb") : nullptr;
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = screen.GetPixel(x0 + x, y0 + y);
            const unsigned char rgb[3] = {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                          static_cast<unsigned char>(c)};
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
}

} // namespace screenppm
