/*
 * Reads the pixels, palette and frame delays of the record a reference points to, and selects the
 * frame it shows. HitTest, ColorAt and AlphaAt reach pixel memory through PixelAt and take its
 * null as a miss or 0. The current frame belongs to the reference but the changed flag belongs to
 * the record, so references to one record share that flag. Without a record the queries answer a
 * default instead of failing.
 */
#include "engine/image/CImageRef.h"

const uint8_t* CImageRef::PixelAt(int32_t x, int32_t y) const
{
    const ImageRecord* r = m_state.record;
    if (!r) return nullptr;
    // The index counts pixels, with a negative value for none, so it is scaled by the pixel size
    // below.
    int64_t index = ImagePixelIndex(*r, m_state.frame, x, y);
    if (index < 0) return nullptr;
    return r->pixels + index * ImageBytesPerPixel(*r);
}

BOOL CImageRef::HitTest(int32_t x, int32_t y)
{
    const ImageRecord* r = m_state.record;
    if (!r) return FALSE;
    // The shown rectangle is checked first, since the source offset could otherwise reach a
    // neighbouring picture: with srcX 64 and width 32, x = 32 would test column 96.
    if (x < 0 || y < 0 || x >= m_state.width || y >= m_state.height) return FALSE;
    const uint8_t* p = PixelAt(m_state.srcX + x, m_state.srcY + y);
    if (!p) return FALSE;
    switch (ImageBytesPerPixel(*r)) {
    case 4:
        return p[3] != 0 ? TRUE : FALSE;
    case 1:
        return p[0] != r->colorKey ? TRUE : FALSE;
    default:
        return (p[0] != r->colorKey && p[1] != 0) ? TRUE : FALSE;
    }
}

// SetRecord leaves the stored id alone, so a record with a different id makes the reference
// invalid.
BOOL CImageRef::IsValid()
{
    return m_state.record && m_state.record->imageId == m_state.imageId ? TRUE : FALSE;
}

void CImageRef::MarkChanged()
{
    if (m_state.record) m_state.record->flags |= IMAGE_FLAG_CHANGED;
}

void CImageRef::ClearChanged()
{
    if (m_state.record) m_state.record->flags &= ~IMAGE_FLAG_CHANGED;
}

uint32_t CImageRef::GetColorKey() const
{
    return m_state.record ? m_state.record->colorKey : IMAGE_DEFAULT_COLOR_KEY;
}

uint32_t CImageRef::GetFrameDelay(uint32_t n) const
{
    const ImageRecord* r = m_state.record;
    if (!r || !r->frameDelays || r->frameCount == 0) return 0;
    // The number wraps, so frame 5 of 4 answers the delay of frame 1.
    return r->frameDelays[n % r->frameCount];
}

uint32_t CImageRef::GetTotalDelay() const
{
    const ImageRecord* r = m_state.record;
    if (!r || !r->frameDelays) return 0;
    uint32_t total = 0;
    for (uint32_t i = 0; i < r->frameCount; ++i)
        total += r->frameDelays[i];
    return total;
}

int32_t CImageRef::GetHotSpotX() const
{
    return m_state.record ? m_state.record->hotSpotX : 0;
}
int32_t CImageRef::GetHotSpotY() const
{
    return m_state.record ? m_state.record->hotSpotY : 0;
}

uint32_t CImageRef::ColorAt(int32_t x, int32_t y) const
{
    const uint8_t* p = PixelAt(x, y);
    if (!p) return 0;
    const ImageRecord* r = m_state.record;
    // Pixels are stored blue first while a COLORREF has red in its low byte: bytes 10, 20, 30 in
    // hex become 0x102030.
    if (ImageBytesPerPixel(*r) == 4) return p[2] | (p[1] << 8) | (p[0] << 16);
    uint32_t index = p[0];
    // An index beyond the palette answers black instead of reading past its end. Entries take
    // three bytes, red first, so index 5 starts at byte 15.
    if (index >= r->paletteCount) return 0;
    const uint8_t* e = r->palette + index * 3;
    return e[0] | (e[1] << 8) | (e[2] << 16);
}

uint32_t CImageRef::AlphaAt(int32_t x, int32_t y) const
{
    const uint8_t* p = PixelAt(x, y);
    if (!p) return 0;
    // Two-byte pixels answer their alpha byte alone; unlike HitTest, the transparent index is not
    // considered.
    switch (ImageBytesPerPixel(*m_state.record)) {
    case 4:
        return p[3];
    case 2:
        return p[1];
    default:
        // An 8-bit index has no alpha of its own: opaque unless it is the transparent index.
        return p[0] == m_state.record->colorKey ? 0 : 255;
    }
}

uint32_t CImageRef::GetFrameCount() const
{
    return m_state.record ? m_state.record->frameCount : 0;
}

void CImageRef::SetSize(int32_t width, int32_t height)
{
    m_state.width = width;
    m_state.height = height;
}

uint32_t CImageRef::SetFrame(uint32_t n)
{
    ImageRecord* r = m_state.record;
    if (!r || r->frameCount <= 1) return 0;
    uint32_t frame = n % r->frameCount;
    // The comparison has to come before the frame is stored, or no move would be noticed.
    if (frame != m_state.frame) r->flags |= IMAGE_FLAG_CHANGED;
    m_state.frame = frame;
    return GetFrameDelay(frame);
}

uint32_t CImageRef::NextFrame()
{
    const ImageRecord* r = m_state.record;
    if (!r || r->frameCount <= 1) return 0;
    m_state.frame = (m_state.frame + 1) % r->frameCount;
    return GetFrameDelay(m_state.frame);
}

// Walks the delays from the start frame until their sum passes the time. With delays 100, 200,
// 100, start 2 and time 350 the sums are 100, 200, 400, which selects frame 1.
uint32_t CImageRef::FrameAtTime(uint32_t time, uint32_t startFrame)
{
    const ImageRecord* r = m_state.record;
    if (!r || r->frameCount <= 1 || !r->frameDelays) return startFrame;
    uint32_t total = GetTotalDelay();
    // When all delays are 0 the modulo is skipped, no sum passes the time and the current frame
    // stays.
    if (total != 0) time %= total;
    uint32_t sum = 0;
    for (uint32_t k = 0; k < r->frameCount; ++k) {
        uint32_t f = (startFrame + k) % r->frameCount;
        sum += r->frameDelays[f];
        // The test is strict, so a frame is over at the very ms its delay ends, and frames with a
        // delay of 0 are passed over.
        if (sum > time) {
            if (f != m_state.frame) SetFrame(f);
            break;
        }
    }
    return m_state.frame;
}
