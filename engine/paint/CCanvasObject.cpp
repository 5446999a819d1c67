#include "engine/paint/CCanvasObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/core/GameCore.h"
#include "engine/image/DeferredPixels.h"
#include "engine/paint/Rasteriser.h"
#include "engine/paint/SpareSurfaces.h"

namespace {

constexpr uint32_t CANVAS_RECORD_FLAGS = IMAGE_FLAG_COLOR_KEY | IMAGE_FLAG_ALPHA;
constexpr size_t CANVAS_FIT_TEXT_MAX = 259;
constexpr size_t CANVAS_TAG_MAX = 255;

// The key's colour as the colour bytes of a pixel (0x00RRGGBB).
uint32_t KeyWord(COLORREF key) { return ((key & 0xFF) << 16) | (key & 0xFF00) | ((key >> 16) & 0xFF); }

// Byte offsets where the characters of a GBK text start (a byte above 128 leads a two-byte character).
std::vector<size_t> CharStarts(const std::string& text)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size();) {
        starts.push_back(i);
        i += (static_cast<uint8_t>(text[i]) > 128 && i + 1 < text.size()) ? 2 : 1;
    }
    return starts;
}

}  // namespace

CCanvasObject::CCanvasObject() = default;

uint8_t* CCanvasObject::NewSurface(size_t bytes, size_t* capacity, size_t* zeroBytes)
{
    // Bytes, as the record's owner frees them. Where pixels are drawn the canvas writes each of them before it is
    // shown; only where they are not is the block zeroed here.
    *capacity = bytes;
    *zeroBytes = 0;
    if (s_bPixelsDrawn) return new (std::nothrow) uint8_t[bytes];
    if (uint8_t* spare = SpareSurfaces::Take(bytes, capacity, zeroBytes)) return spare;
    uint8_t* block = new (std::nothrow) uint8_t[bytes]();
    if (block) *zeroBytes = bytes;
    return block;
}

void CCanvasObject::GiveSurfaceToSpares()
{
    if (!m_pRecord || !m_pRecord->pixels) return;
    ForgetImagePixels(m_pRecord->pixels);
    SpareSurfaces::Give(m_pRecord->pixels, m_nPixelCapacity, KnownZeroBytes());
    // The record's owner frees what is left of it.
    m_pRecord->pixels = nullptr;
    m_pRecord->pixelBytes = 0;
    m_pPixels = nullptr;
    m_nPixelCapacity = 0;
    SetKnownZeroBytes(0);
}

CCanvasObject::~CCanvasObject()
{
    if (!m_pRecord) return;
    if (!s_bPixelsDrawn) GiveSurfaceToSpares();
    // The paint module frees the record and its pixels; a canvas that never reached an engine does it itself.
    if (m_pCore && m_pCore->FindModule(LUMADEX_MODULE_PAINT)) {
        m_pCore->SendCommand(LUMADEX_MODULE_PAINT, LUMADEX_CMD_FREE_IMAGE, ToModuleParam(m_pRecord), 0);
    } else {
        ::FreeImageRecord(m_pRecord);
        delete m_pRecord;
    }
    m_pRecord = nullptr;
    m_pPixels = nullptr;
}

void CCanvasObject::FillCanvasRecord(int32_t width, int32_t height)
{
    *m_pRecord = ImageRecord{};
    m_pRecord->imageId = CANVAS_IMAGE_ID;
    m_pRecord->width = static_cast<uint16_t>(width);
    m_pRecord->height = static_cast<uint16_t>(height);
    m_pRecord->pixels = reinterpret_cast<uint8_t*>(m_pPixels);
    m_pRecord->pixelBytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
    m_pRecord->colorKey = IMAGE_DEFAULT_COLOR_KEY;
    m_pRecord->frameCount = 1;
    m_pRecord->flags = CANVAS_RECORD_FLAGS;
    m_pRecord->framesPerRow = 1;
}

BOOL CCanvasObject::Create(int32_t width, int32_t height, COLORREF backColor, TextRenderer* renderer)
{
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return FALSE;
    m_pRenderer = renderer;
    // The text it draws blends its glyphs in the rasteriser's rows.
    if (renderer) renderer->SetCoverageBlend(&BlendCoverage);
    m_crBack = backColor;
    m_style = TextStyle{};
    m_style.size = height / 2;
    m_style.weight = 400;
    m_style.wrap = 1;
    m_style.alpha = 255;

    size_t capacity = 0;
    size_t zeroBytes = 0;
    uint8_t* bytes = NewSurface(static_cast<size_t>(width) * height * 4, &capacity, &zeroBytes);
    if (!bytes) return FALSE;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(bytes);
    if (m_pRecord) {
        if (!s_bPixelsDrawn) GiveSurfaceToSpares();
        ::FreeImageRecord(m_pRecord);
    } else {
        m_pRecord = new ImageRecord{};
    }
    m_pPixels = pixels;
    m_nPixelCapacity = capacity;
    SetKnownZeroBytes(zeroBytes);
    FillCanvasRecord(width, height);
    ImageRefState state{};
    state.imageId = CANVAS_IMAGE_ID;
    state.record = m_pRecord;
    state.width = width;
    state.height = height;
    state.matteColor = IMAGE_DEFAULT_COLOR_KEY;
    m_ref.Assign(state);
    m_geom.width = width;
    m_geom.height = height;
    Clear();
    Changed();
    return TRUE;
}

uint32_t CCanvasObject::ColorToPixel(COLORREF color, COLORREF key)
{
    uint32_t word = KeyWord(color);
    return color == key ? word : (0xFF000000u | word);
}

uint32_t* CCanvasObject::PixelPtr(int32_t x, int32_t y)
{
    if (!m_pPixels || x < 0 || y < 0 || x >= GetSurfaceWidth() || y >= GetSurfaceHeight()) return nullptr;
    return m_pPixels + static_cast<size_t>(y) * GetSurfaceWidth() + x;
}

void CCanvasObject::ClearRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (!m_pPixels) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, GetSurfaceWidth());
    bottom = std::min(bottom, GetSurfaceHeight());
    uint32_t pixel = ColorToPixel(m_crBack, GetColorKey());
    for (int32_t y = top; s_bPixelsDrawn && y < bottom && left < right; ++y)
        std::fill_n(PixelPtr(left, y), right - left, pixel);
    MarkImageChanged();
}

void CCanvasObject::Clear()
{
    if (!m_pPixels) return;
    size_t n = static_cast<size_t>(GetSurfaceWidth()) * GetSurfaceHeight();
    if (!s_bPixelsDrawn) n = 0;
    if (m_crBack == GetColorKey())
        std::memset(m_pPixels, 0, n * 4);
    else
        std::fill_n(m_pPixels, n, ColorToPixel(m_crBack, GetColorKey()));
    MarkImageChanged();
}

void CCanvasObject::SetPixel(int32_t x, int32_t y, COLORREF color)
{
    if (!s_bPixelsDrawn) return;
    if (uint32_t* p = PixelPtr(x, y)) *p = ColorToPixel(color, GetColorKey());
}

void CCanvasObject::SetPixelAlpha(int32_t x, int32_t y, double alpha)
{
    if (!s_bPixelsDrawn) return;
    if (uint32_t* p = PixelPtr(x, y)) {
        double a = std::clamp(alpha, 0.0, 1.0);
        *p = (*p & 0xFFFFFFu) | (static_cast<uint32_t>(a * 255) << 24);
    }
}

void CCanvasObject::DrawBorder(COLORREF color, int32_t thickness)
{
    const int32_t w = GetSurfaceWidth(), h = GetSurfaceHeight();
    if (m_pPixels && s_bPixelsDrawn && thickness > 0 && w > 0 && h > 0) {
        // Rows within the thickness of the top or bottom are drawn whole, the others at both ends.
        const uint32_t pixel = ColorToPixel(color, GetColorKey());
        const int32_t t = std::min(thickness, std::max(w, h));
        for (int32_t y = 0; y < h; ++y) {
            uint32_t* row = m_pPixels + static_cast<size_t>(y) * w;
            if (y < t || y >= h - t || 2 * t >= w) {
                std::fill_n(row, w, pixel);
            } else {
                std::fill_n(row, t, pixel);
                std::fill_n(row + w - t, t, pixel);
            }
        }
    }
    MarkImageChanged();
}

void CCanvasObject::DrawDottedBorder(COLORREF color)
{
    int32_t w = GetSurfaceWidth(), h = GetSurfaceHeight();
    if (!s_bPixelsDrawn) w = h = 0;
    for (int32_t x = 0; x < w; x += 2) {
        SetPixel(x, 0, color);
        SetPixel(x, h - 1, color);
    }
    for (int32_t y = 0; y < h; y += 2) {
        SetPixel(0, y, color);
        SetPixel(w - 1, y, color);
    }
    MarkImageChanged();
}

void CCanvasObject::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    COLORREF color = m_style.color;
    if (!s_bPixelsDrawn) x1 = x2 = y1 = y2 = -1;
    // Straight lines walk only the part on the surface, so that far ends cost nothing and cannot overflow.
    if (x1 == x2) {
        const int32_t last = std::min(std::max(y1, y2), GetSurfaceHeight() - 1);
        for (int32_t y = std::max(std::min(y1, y2), 0); y <= last; ++y) SetPixel(x1, y, color);
    } else if (y1 == y2) {
        const int32_t last = std::min(std::max(x1, x2), GetSurfaceWidth() - 1);
        for (int32_t x = std::max(std::min(x1, x2), 0); x <= last; ++x) SetPixel(x, y1, color);
    } else if (std::abs(int64_t{x2} - x1) >= std::abs(int64_t{y2} - y1)) {
        if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
        const int64_t run = int64_t{x2} - x1;
        const double slope = static_cast<double>(int64_t{y2} - y1) / static_cast<double>(run);
        for (int64_t i = std::max<int64_t>(0, -int64_t{x1}); i < run && x1 + i < GetSurfaceWidth(); ++i)
            SetPixel(static_cast<int32_t>(x1 + i), static_cast<int32_t>(y1 + static_cast<double>(i) * slope), color);
    } else {
        if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
        const int64_t run = int64_t{y2} - y1;
        const double slope = static_cast<double>(int64_t{x2} - x1) / static_cast<double>(run);
        for (int64_t i = std::max<int64_t>(0, -int64_t{y1}); i < run && y1 + i < GetSurfaceHeight(); ++i)
            SetPixel(static_cast<int32_t>(x1 + static_cast<double>(i) * slope), static_cast<int32_t>(y1 + i), color);
    }
    MarkImageChanged();
    Changed();
}

bool CCanvasObject::OrderAndClamp(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2)
{
    if (*x1 > *x2) std::swap(*x1, *x2);
    if (*y1 > *y2) std::swap(*y1, *y2);
    *x1 = std::max(*x1, 0);
    *y1 = std::max(*y1, 0);
    if (*x2 >= GetSurfaceWidth()) *x2 = GetSurfaceWidth() - 1;
    if (*y2 >= GetSurfaceHeight()) *y2 = GetSurfaceHeight() - 1;
    return *x1 <= *x2 && *y1 <= *y2;
}

void CCanvasObject::DrawRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, BOOL filled)
{
    if (!OrderAndClamp(&x1, &y1, &x2, &y2) || x1 == x2 || y1 == y2) return;
    COLORREF color = m_style.color;
    if (filled) {
        // The corners are inside the surface once clamped: each row is filled in one go.
        const uint32_t pixel = ColorToPixel(color, GetColorKey());
        for (int32_t y = y1; s_bPixelsDrawn && y <= y2; ++y)
            if (uint32_t* row = PixelPtr(x1, y)) std::fill_n(row, x2 - x1 + 1, pixel);
    } else {
        for (int32_t x = x1; x <= x2; ++x) {
            SetPixel(x, y1, color);
            SetPixel(x, y2, color);
        }
        for (int32_t y = y1; y <= y2; ++y) {
            SetPixel(x1, y, color);
            SetPixel(x2, y, color);
        }
    }
    MarkImageChanged();
    Changed();
}

void CCanvasObject::DrawDottedRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!OrderAndClamp(&x1, &y1, &x2, &y2) || x1 == x2 || y1 == y2) return;
    COLORREF color = m_style.color;
    for (int32_t x = x1; x <= x2; x += 2) {
        SetPixel(x, y1, color);
        SetPixel(x, y2, color);
    }
    for (int32_t y = y1; y <= y2; y += 2) {
        SetPixel(x1, y, color);
        SetPixel(x2, y, color);
    }
    MarkImageChanged();
    Changed();
}

void CCanvasObject::DrawImage(const ImageRefState* state, int32_t x, int32_t y, int32_t width, int32_t height,
                              double angle, double alpha)
{
    if (!state || !state->record || !m_pPixels) return;
    if (width == 0) width = GetSurfaceWidth();
    if (width < 0) width = state->width;
    if (height == 0) height = GetSurfaceHeight();
    if (height < 0) height = state->height;
    RasterTarget dest{m_pPixels, GetSurfaceWidth(), GetSurfaceHeight()};
    DrawParams p{};
    p.angle = angle;
    p.screenX = p.sceneX = x + (width + 1) / 2;
    p.screenY = p.sceneY = y + (height + 1) / 2;
    p.width = width;
    p.height = height;
    p.radius = SpriteRadius(width, height);
    const ImageRecord& record = *state->record;
    if (!s_bPixelsDrawn) {
        MarkImageChanged();
        if (!m_bRunDrawing) Changed();
        return;
    }
    if (!ImagePixelsReady(record.pixels)) return;
    if (record.framesPerRow < 2) {
        int64_t srcY = static_cast<int64_t>(record.height) * state->frame + state->srcY;
        if (srcY <= INT32_MAX)
            RasterizeSprite(dest, &p, record, state->srcX, static_cast<int32_t>(srcY), state->width, state->height,
                            alpha, state->matteColor);
    } else {
        ImageRecord frame = CutImageFrame(record, state->frame);
        RasterizeSprite(dest, &p, frame, state->srcX, state->srcY, state->width, state->height, alpha,
                        state->matteColor);
        delete[] frame.pixels;
    }
    // Only what the picture covered can have taken the key's colour; a turned picture may cover anything.
    if (angle == 0.0)
        KeyPixelsIn(x - 1, y - 1, x + width, y + height);
    else
        ApplyColorKey();
}

void CCanvasObject::KeyPixelsIn(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!OrderAndClamp(&x1, &y1, &x2, &y2)) return;
    const uint32_t key = KeyWord(GetColorKey());
    for (int32_t y = y1; s_bPixelsDrawn && y <= y2; ++y) {
        uint32_t* row = PixelPtr(x1, y);
        for (int32_t x = 0; row && x <= x2 - x1; ++x)
            if ((row[x] & 0xFFFFFFu) == key) row[x] &= 0xFFFFFFu;
    }
    MarkImageChanged();
    if (!m_bRunDrawing) Changed();
}

void CCanvasObject::DrawImageOfRun(const ImageRefState* state, int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_bRunDrawing = true;
    DrawImage(state, x, y, width, height, 0.0, 1.0);
    m_bRunDrawing = false;
}

void CCanvasObject::DrawVertical3(const ImageRefState* top, const ImageRefState* middle, const ImageRefState* bottom)
{
    if (!top || !middle || !bottom) return;
    int32_t h = static_cast<int32_t>(m_geom.height);
    int32_t th = top->height, bh = bottom->height;
    if (h > th + bh) {
        DrawImage(top, 0, 0, 0, th, 0, 1.0);
        DrawImage(middle, 0, th, 0, h - bh - th, 0, 1.0);
        DrawImage(bottom, 0, h - bh, 0, bh, 0, 1.0);
    } else {
        int32_t half = h / 2;
        DrawImage(top, 0, 0, 0, half, 0, 1.0);
        DrawImage(bottom, 0, h - half, 0, half, 0, 1.0);
    }
}

void CCanvasObject::DrawStretchedVertical(ImageRefState state)
{
    DrawStretched(state, true);
}

void CCanvasObject::DrawStretchedHorizontal(ImageRefState state)
{
    DrawStretched(state, false);
}

void CCanvasObject::DrawStretched(const ImageRefState& state, bool vertical)
{
    if (!state.record) return;
    ImageRefState part = state;
    int32_t& srcPos = vertical ? part.srcY : part.srcX;
    int32_t& srcLength = vertical ? part.height : part.width;
    const int32_t s = vertical ? state.height : state.width;
    const int32_t k = (s + 1) / 2 + (vertical ? state.record->hotSpotY : state.record->hotSpotX);
    const int32_t n = static_cast<int32_t>(vertical ? m_geom.height : m_geom.width);
    const int32_t recordLength = vertical ? state.record->height : state.record->width;
    // One piece along the axis, from pos and length long; across the axis it spans the surface.
    auto draw = [&](int32_t pos, int32_t length) {
        if (vertical)
            DrawImage(&part, 0, pos, 0, length, 0, 1.0);
        else
            DrawImage(&part, pos, 0, length, 0, 0, 1.0);
    };
    if (n > 2 * k) {
        srcPos = 0;
        srcLength = k;
        draw(0, k);
        srcPos = k;
        srcLength = recordLength - 2 * k;
        if (srcLength > 0) draw(k, n - 2 * k);
        srcPos = s - k;
        srcLength = k;
        draw(n - k, k);
    } else {
        const int32_t first = (n + 1) / 2, second = n - first;
        srcPos = 0;
        srcLength = first;
        draw(0, first);
        srcPos = s - second;
        srcLength = second;
        // The second half goes after the first, so that an odd length leaves no row or column undrawn.
        if (second > 0) draw(first, second);
    }
}

void CCanvasObject::InvertRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!OrderAndClamp(&x1, &y1, &x2, &y2)) return;
    for (int32_t y = y1; s_bPixelsDrawn && y <= y2; ++y)
        for (int32_t x = x1; x <= x2; ++x) {
            uint32_t* p = PixelPtr(x, y);
            if (*p >> 24) *p = (*p & 0xFF000000u) | (~*p & 0xFFFFFFu);
        }
    ApplyColorKey();
}

void CCanvasObject::FitHeightToText(const char* text, int32_t width)
{
    int32_t height = MeasureText(text, width);
    Resize(width, height);
    ResizeSurface(width, height);
}

void CCanvasObject::ResizeSurface(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || !m_pRecord || !m_pPixels) return;
    if (width == GetSurfaceWidth() && height == GetSurfaceHeight()) {
        // Layouts ask for the size a canvas has most of the time: its pixels stay, its record starts afresh as
        // after any resize.
        FillCanvasRecord(width, height);
        m_ref.SetSize(width, height);
        MarkImageChanged();
        Changed();
        return;
    }
    size_t bytes = static_cast<size_t>(width) * height * 4;
    uint8_t* old = reinterpret_cast<uint8_t*>(m_pPixels);
    size_t oldCapacity = m_nPixelCapacity;
    uint8_t* block = nullptr;
    size_t capacity = 0;
    size_t zeroBytes = 0;
    if (s_bPixelsDrawn) {
        // Scaled straight into the new surface: a layout resizes many canvases at a start, and a block of its own
        // for the scaled pixels was a second allocation, its pages' faults and a copy each time.
        block = NewSurface(bytes, &capacity, &zeroBytes);
        if (block && !ScaleRgbaNearestInto(reinterpret_cast<uint32_t*>(block), m_pPixels, GetSurfaceWidth(), 0, 0,
                                           GetSurfaceWidth(), GetSurfaceHeight(), width, height)) {
            delete[] block;
            block = nullptr;
        }
    } else if (bytes <= oldCapacity) {
        // Nothing of the old surface stays: its block serves the new one.
        zeroBytes = SpareSurfaces::Fit(old, bytes, oldCapacity, KnownZeroBytes());
        block = old;
        capacity = oldCapacity;
        old = nullptr;
    } else {
        block = NewSurface(bytes, &capacity, &zeroBytes);
    }
    if (!block) return;
    const size_t oldZeroBytes = KnownZeroBytes();
    m_pPixels = reinterpret_cast<uint32_t*>(block);
    m_nPixelCapacity = capacity;
    SetKnownZeroBytes(zeroBytes);
    FillCanvasRecord(width, height);
    m_ref.SetSize(width, height);
    MarkImageChanged();
    if (old && !s_bPixelsDrawn)
        SpareSurfaces::Give(old, oldCapacity, oldZeroBytes);
    else
        delete[] old;
    Changed();
}

void CCanvasObject::ApplyColorKey()
{
    if (!m_pPixels) return;
    uint32_t key = KeyWord(GetColorKey());
    size_t n = static_cast<size_t>(GetSurfaceWidth()) * GetSurfaceHeight();
    // Every word is written, keyed or not, so that the compiler turns the loop into vector operations: a canvas
    // is keyed again after each picture drawn into it.
    for (size_t i = 0; s_bPixelsDrawn && i < n; ++i) {
        const uint32_t p = m_pPixels[i];
        m_pPixels[i] = (p & 0xFFFFFFu) == key ? p & 0xFFFFFFu : p;
    }
    MarkImageChanged();
    Changed();
}

void CCanvasObject::BlendColor(COLORREF color, double amount)
{
    if (!m_pPixels) return;
    uint32_t a = static_cast<uint32_t>(std::clamp(amount, 0.0, 1.0) * 255);
    uint32_t k = KeyWord(color);
    size_t n = static_cast<size_t>(GetSurfaceWidth()) * GetSurfaceHeight();
    for (size_t i = 0; s_bPixelsDrawn && i < n; ++i) {
        uint32_t p = m_pPixels[i];
        if (!(p >> 24)) continue;
        uint32_t out = p & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            out |= ((((p >> shift) & 0xFF) * (255 - a) + ((k >> shift) & 0xFF) * a) >> 8) << shift;
        m_pPixels[i] = out;
    }
    MarkImageChanged();
}

void CCanvasObject::MaskAlpha(const ImageRefState* state)
{
    if (!state || !state->record || !m_pPixels) return;
    const ImageRecord& mask = *state->record;
    if (mask.width != GetSurfaceWidth() || mask.height != GetSurfaceHeight()) return;
    bool paletted = mask.palette != nullptr || (mask.flags & IMAGE_FLAG_PALETTED);
    if (paletted && !(mask.flags & IMAGE_FLAG_ALPHA)) return;
    uint32_t bpp = paletted ? 2 : 4;
    for (int32_t y = 0; s_bPixelsDrawn && y < mask.height; ++y)
        for (int32_t x = 0; x < mask.width; ++x) {
            int64_t at = ImagePixelIndex(mask, state->frame, x, y);
            if (at < 0) return;
            uint8_t alpha = mask.pixels[at * bpp + (bpp - 1)];
            if (alpha == 0) *PixelPtr(x, y) &= 0xFFFFFFu;
        }
    MarkImageChanged();
}

void CCanvasObject::Darken()
{
    if (!m_pPixels) return;
    size_t n = static_cast<size_t>(GetSurfaceWidth()) * GetSurfaceHeight();
    for (size_t i = 0; s_bPixelsDrawn && i < n; ++i)
        if (m_pPixels[i] >> 24) m_pPixels[i] = (m_pPixels[i] & 0xFF000000u) | ((m_pPixels[i] >> 1) & 0x7F7F7Fu);
    MarkImageChanged();
}

void CCanvasObject::SetColorKey(COLORREF color)
{
    if (!m_pRecord) return;
    m_pRecord->colorKey = color;
    ApplyColorKey();
}

void CCanvasObject::SetColor(COLORREF color, double alpha)
{
    m_style.color = color;
    m_style.alpha = static_cast<int32_t>(std::clamp(alpha, 0.0, 1.0) * 255);
}

void CCanvasObject::SetFont(int32_t size, int32_t weight, const char* face)
{
    m_style.size = size;
    m_style.weight = weight;
    std::memset(m_style.face, 0, sizeof(m_style.face));
    if (!face) return;
    // At most 31 bytes, never half of a double-byte character.
    size_t n = 0;
    for (size_t len = std::strlen(face); n < len;) {
        size_t step = (static_cast<uint8_t>(face[n]) > 128 && n + 1 < len) ? 2 : 1;
        if (n + step > sizeof(m_style.face) - 1) break;
        n += step;
    }
    std::memcpy(m_style.face, face, n);
}

void CCanvasObject::SetSpacing(int32_t pitch, int32_t rowSpacing)
{
    if (pitch >= 0) m_style.pitch = pitch;
    if (rowSpacing >= 0) m_style.rowspace = rowSpacing;
}

void CCanvasObject::SetMargins(int32_t left, int32_t right)
{
    m_style.leftMargin = left;
    m_style.rightMargin = right;
}

void CCanvasObject::SetTextStyle(const TextStyle* style)
{
    if (style) m_style = *style;
}

void CCanvasObject::DrawText(int32_t x, int32_t y, const char* text)
{
    if (!m_pRenderer || !text || !m_pPixels) return;
    m_pRenderer->Lock();
    TextStyle saved;
    m_pRenderer->GetStyle(&saved);
    m_pRenderer->SetStyle(&m_style);
    // Without pixels kept the text is laid out only: its glyphs would be rendered and blended for nobody.
    m_pRenderer->DrawText(s_bPixelsDrawn ? m_pPixels : nullptr, GetSurfaceWidth(), GetSurfaceHeight(), x, y, text,
                          GetId());
    m_pRenderer->SetStyle(&saved);
    m_pRenderer->Unlock();
    MarkImageChanged();
}

int32_t CCanvasObject::CharWidth(const char* p, int* length) const
{
    if (static_cast<uint8_t>(p[0]) > 128 && p[1] != '\0') {
        *length = 2;
        return m_style.size + 2 * m_style.pitch;
    }
    *length = 1;
    return (m_style.size + 1) / 2 + m_style.pitch;
}

void CCanvasObject::DrawTextCentred(int32_t x, int32_t y, const char* text)
{
    if (!text) return;
    int32_t width = 0;
    for (const char* p = text; *p;) {
        int length;
        width += CharWidth(p, &length);
        p += length;
    }
    DrawText(x - width / 2, y - m_style.size / 2, text);
}

void CCanvasObject::DrawTextLines(const char* text, int32_t y)
{
    if (!text || !m_pRenderer) return;
    int32_t right = GetSurfaceWidth() - m_style.rightMargin;
    int32_t size = m_style.size;
    // Tags are recognised with the canvas's style in the renderer, which is put back afterwards.
    TextStyle saved;
    m_pRenderer->GetStyle(&saved);
    m_pRenderer->SetStyle(&m_style);
    std::vector<std::string> lines;
    std::string line;
    int32_t x = m_style.leftMargin;
    for (const char* p = text; *p;) {
        if (*p == '<') {
            const char* close = std::strchr(p + 1, '>');
            if (close && static_cast<size_t>(close - p - 1) <= CANVAS_TAG_MAX &&
                m_pRenderer->ParseTag(p + 1, static_cast<int>(close - p - 1))) {
                line.append(p, close + 1);
                p = close + 1;
                continue;
            }
        }
        int length;
        int32_t w = CharWidth(p, &length);
        if (x + w > right && !line.empty()) {
            lines.push_back(line);
            line.clear();
            x = m_style.leftMargin;
        }
        line.append(p, length);
        x += w;
        p += length;
    }
    if (!line.empty()) lines.push_back(line);
    m_pRenderer->SetStyle(&saved);

    int32_t centreX = GetSurfaceWidth() / 2;
    int32_t limit = GetSurfaceHeight() - size;
    int32_t m = y + size / 2;
    for (size_t i = 0; i < lines.size(); ++i, m += size + m_style.rowspace) {
        if (m - size / 2 > limit) break;
        std::string shown = lines[i];
        int32_t next = m + size + m_style.rowspace;
        if (i + 1 < lines.size() && next - size / 2 > limit && shown.size() >= 2) {
            // The last line that fits shows the cut, without splitting a double-byte character.
            std::vector<size_t> starts = CharStarts(shown);
            size_t cut = shown.size() >= 3 ? shown.size() - 3 : 0;
            bool onStart = shown.size() >= 3 && std::find(starts.begin(), starts.end(), cut) != starts.end();
            if (onStart)
                shown = shown.substr(0, cut) + "...";
            else
                shown = shown.substr(0, shown.size() - 2) + "..";
        }
        DrawTextCentred(centreX, m, shown.c_str());
    }
}

void CCanvasObject::FitText(const char* text, int32_t size, int32_t marginX, int32_t marginY)
{
    if (!text || !m_pRenderer) return;
    char copy[CANVAS_FIT_TEXT_MAX + 1] = {};
    std::strncpy(copy, text, CANVAS_FIT_TEXT_MAX);
    // A copy cut at its end must not end in half a character.
    std::vector<size_t> starts = CharStarts(copy);
    size_t length = std::strlen(copy);
    if (!starts.empty() && starts.back() + 2 > length && static_cast<uint8_t>(copy[starts.back()]) > 128)
        copy[starts.back()] = '\0';
    TextStyle style = m_style;
    POINT at = m_pRenderer->FitText(GetSurfaceWidth(), GetSurfaceHeight(), copy, &style, marginX, marginY, size);
    m_style = style;
    DrawText(at.x, at.y, copy);
}

int32_t CCanvasObject::MeasureText(const char* text, int32_t width)
{
    if (!m_pRenderer || !text) return 0;
    TextStyle saved;
    m_pRenderer->GetStyle(&saved);
    m_pRenderer->SetStyle(&m_style);
    int32_t height = m_pRenderer->Measure(width, text);
    m_pRenderer->SetStyle(&saved);
    return height;
}

COLORREF CCanvasObject::GetPixel(int32_t x, int32_t y)
{
    uint32_t* p = PixelPtr(x, y);
    if (!p) return 0;
    return ((*p & 0xFF) << 16) | (*p & 0xFF00) | ((*p >> 16) & 0xFF);
}

uint32_t CCanvasObject::GetPixelAlpha(int32_t x, int32_t y)
{
    uint32_t* p = PixelPtr(x, y);
    return p ? (*p >> 24) : 0;
}
