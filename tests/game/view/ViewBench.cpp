#include "tests/game/view/ViewBench.h"

#include <cairo.h>

namespace viewbench {

bool SavePng(const GdiSurface& screen, const std::string& path)
{
    const int w = screen.GetWidth(), h = screen.GetHeight();
    cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    uint8_t* data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride)[x] = screen.GetPixel(x, y);
    cairo_surface_mark_dirty(png);
    const bool ok = cairo_surface_write_to_png(png, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(png);
    return ok;
}

} // namespace viewbench
