/*
 * Collects pictures as scaled-down tiles and writes them onto one PNG page with cairo. Add renders
 * a record's frames and its label onto a surface at once, so the record is not needed after the
 * call; Write later places the finished tiles in rows, paints the checkerboard and then the tiles
 * over it. The tile list is the shared state: Add fills it, Write reads it without changing it,
 * and the destructor releases its surfaces. Add has to run before Write for a picture to appear.
 */
#pragma once
// A page showing every picture of the built packs at once: each picture's frames in a row (wrapping), scaled
// down when large, on a checkerboard so that transparency shows, with its name under it.

#include <algorithm>
#include <cairo.h>
#include <string>
#include <vector>

#include "engine/image/ImageRecord.h"

class ContactSheet {
public:
    static constexpr int PAGE_WIDTH = 1800;

    ContactSheet() = default;
    // m_tiles holds raw cairo surfaces that the destructor destroys, so a copied sheet would
    // release them a second time.
    ContactSheet(const ContactSheet&) = delete;
    ContactSheet& operator=(const ContactSheet&) = delete;

    // Adds one decoded 32-bit picture under its (UTF-8) label.
    void Add(const std::string& label, const ImageRecord& image)
    {
        Tile tile;
        tile.label = label;
        const int w = image.width, h = image.height, frames = image.frameCount;
        // The smallest factor wins, and 1.0 prevents enlargement. A 320 x 240 frame gives min(1,
        // 0.5, 0.5) = 0.5, so its cell is 160 x 120 and (1800 - 20) / 162 = 10 columns fit.
        const double scale = std::min({1.0, 160.0 / w, 120.0 / h});
        tile.cw = std::max(1, static_cast<int>(w * scale));
        tile.ch = std::max(1, static_cast<int>(h * scale));
        tile.columns = std::max(1, std::min(frames, (PAGE_WIDTH - 20) / (tile.cw + 2)));
        const int rows = (frames + tile.columns - 1) / tile.columns;
        // At least 120 wide, so that a small picture still has some room for its name; the extra
        // 16 in the height are the label strip.
        tile.w = std::max(tile.columns * (tile.cw + 2), 120);
        tile.h = rows * (tile.ch + 2) + 16;
        tile.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tile.w, tile.h);
        cairo_t* cr = cairo_create(tile.surface);
        for (int f = 0; f < frames; ++f) {
            cairo_surface_t* frame = FrameSurface(image, f);
            cairo_save(cr);
            cairo_translate(cr, (f % tile.columns) * (tile.cw + 2), (f / tile.columns) * (tile.ch + 2));
            cairo_scale(cr, scale, scale);
            cairo_set_source_surface(cr, frame, 0, 0);
            // The filter belongs to the source pattern, so it has to be set after the source is
            // chosen.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_surface_destroy(frame);
        }
        cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 11);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, 0, tile.h - 3);
        cairo_show_text(cr, label.c_str());
        cairo_destroy(cr);
        m_tiles.push_back(tile);
    }

    size_t GetCount() const { return m_tiles.size(); }

    // Lays the tiles out in shelves and writes the page; false when it cannot be written.
    bool Write(const std::string& path)
    {
        int x = 10, y = 10, shelf = 0;
        std::vector<std::pair<int, int>> at;
        for (const Tile& t : m_tiles) {
            // The widest possible tile is 1780, which from x = 10 ends at 1790 and still fits.
            if (x + t.w > PAGE_WIDTH - 10) {
                x = 10;
                y += shelf + 12;
                shelf = 0;
            }
            at.emplace_back(x, y);
            x += t.w + 14;
            shelf = std::max(shelf, t.h);
        }
        const int height = y + shelf + 10;
        cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, PAGE_WIDTH, height);
        cairo_t* cr = cairo_create(page);
        cairo_set_source_rgb(cr, 0.22, 0.22, 0.24);
        cairo_paint(cr);
        for (size_t i = 0; i < m_tiles.size(); ++i) {
            const Tile& t = m_tiles[i];
            // A checkerboard under each picture shows its transparent parts.
            for (int cy = 0; cy < t.h - 16; cy += 8)
                for (int cx = 0; cx < t.w; cx += 8) {
                    const bool dark = ((cx + cy) / 8) % 2;
                    cairo_set_source_rgb(cr, dark ? 0.45 : 0.55, dark ? 0.45 : 0.55, dark ? 0.47 : 0.57);
                    cairo_rectangle(cr, at[i].first + cx, at[i].second + cy, 8, 8);
                    cairo_fill(cr);
                }
            cairo_set_source_surface(cr, t.surface, at[i].first, at[i].second);
            cairo_paint(cr);
        }
        cairo_destroy(cr);
        const bool ok = cairo_surface_write_to_png(page, path.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(page);
        return ok;
    }

    ~ContactSheet()
    {
        for (Tile& t : m_tiles)
            cairo_surface_destroy(t.surface);
    }

    // A frame of a 32-bit record as a premultiplied cairo surface.
    static cairo_surface_t* FrameSurface(const ImageRecord& image, int frame)
    {
        // The caller owns the returned surface and must destroy it. Frames lie one after another
        // in the record, so frame n starts n * width * height pixels in.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
        uint8_t* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        const uint32_t* src =
            reinterpret_cast<const uint32_t*>(image.pixels) + static_cast<size_t>(frame) * image.width * image.height;
        const bool alpha = image.flags & IMAGE_FLAG_ALPHA;
        for (int y = 0; y < image.height; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < image.width; ++x) {
                const uint32_t p = src[static_cast<size_t>(y) * image.width + x];
                const uint32_t a = alpha ? p >> 24 : 255;
                // ARGB32 surfaces hold colours already multiplied by alpha; the 127 rounds to
                // nearest. With c = 200 and a = 128: (25600 + 127) / 255 = 100.
                auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
                row[x] = (a << 24) | (pm((p >> 16) & 0xFF) << 16) | (pm((p >> 8) & 0xFF) << 8) | pm(p & 0xFF);
            }
        }
        // The pixels were written directly into memory, so cairo has to be told that they changed.
        cairo_surface_mark_dirty(s);
        return s;
    }

private:
    struct Tile {
        std::string label;
        int w = 0, h = 0, cw = 0, ch = 0, columns = 1;
        cairo_surface_t* surface = nullptr;
    };
    std::vector<Tile> m_tiles;
};
