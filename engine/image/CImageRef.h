#pragma once
// The reference through which a picture or a canvas shows an image record: which record (by pointer and by
// image id, since cached records can be freed and reloaded), which rectangle of it, which frame, the matte
// colour and the name key under which the record can be found again. A reference never owns its record.

#include <cstdint>

#include "engine/core/NameKey.h"
#include "engine/image/CImageRefBase.h"
#include "engine/image/ImageRecord.h"

struct ImageRefState {
    uint32_t imageId; // the record's id when the state was made
    ImageRecord* record;
    int32_t srcX;
    int32_t srcY;
    int32_t width;
    int32_t height;
    uint32_t frame;
    uint32_t matteColor; // IMAGE_DEFAULT_COLOR_KEY = none
    NameKey key;         // of the image name followed by ".imge"; zero for a canvas's own image
};

class CImageRef : public CImageRefBase {
public:
    CImageRef() = default;
    ~CImageRef() override = default;

    BOOL IsHidden() override { return FALSE; }
    // (x, y) inside the shown rectangle, tested on the pixel at the source offset: opaque (32-bit), not the
    // transparent index (paletted), or both (index with alpha).
    BOOL HitTest(int32_t x, int32_t y) override;
    // The pointed-to record is still the one the state was made for.
    BOOL IsValid() override;

    void Assign(const ImageRefState& state) { m_state = state; }
    ImageRecord* GetRecord() const { return m_state.record; }
    // Replaces the record pointer only; the image id stays.
    void SetRecord(ImageRecord* record) { m_state.record = record; }
    void MarkChanged();
    void ClearChanged();
    uint32_t GetColorKey() const;
    ImageRefState GetState() const { return m_state; }
    int32_t GetSrcX() const { return m_state.srcX; }
    int32_t GetSrcY() const { return m_state.srcY; }
    int32_t GetWidth() const { return m_state.width; }
    int32_t GetHeight() const { return m_state.height; }
    uint32_t GetFrameDelay(uint32_t n) const;
    uint32_t GetTotalDelay() const;
    uint32_t GetFrame() const { return m_state.frame; }
    uint32_t GetMatteColor() const { return m_state.matteColor; }
    int32_t GetHotSpotX() const;
    int32_t GetHotSpotY() const;
    // COLORREF and alpha of pixel (x, y) of the current frame, without source offset; 0 outside the frame.
    uint32_t ColorAt(int32_t x, int32_t y) const;
    uint32_t AlphaAt(int32_t x, int32_t y) const;
    uint32_t GetFrameCount() const;
    NameKey GetNameKey() const { return m_state.key; }
    uint32_t GetImageId() const { return m_state.imageId; }
    void SetSize(int32_t width, int32_t height);
    // Selects frame n modulo the frame count (marking the record changed when it moved); answers the new
    // frame's delay, or 0 for a missing or single-frame image.
    uint32_t SetFrame(uint32_t n);
    // Selects the frame shown `time` ms after frame `startFrame` began, cycling. Answers startFrame when the
    // image has no record, one frame or no delays; otherwise the frame now current.
    uint32_t FrameAtTime(uint32_t time, uint32_t startFrame);
    // Steps to the next frame without marking a change; answers its delay (0 for a single frame).
    uint32_t NextFrame();
    void SetMatteColor(uint32_t color) { m_state.matteColor = color; }

    uint32_t GetLastRefresh() const { return m_nLastRefresh; }
    void SetLastRefresh(uint32_t ms) { m_nLastRefresh = ms; }

private:
    // The bytes of pixel (x, y) of the current frame, or null outside the frame or buffer.
    const uint8_t* PixelAt(int32_t x, int32_t y) const;

    uint32_t m_nLastRefresh = 0;
    ImageRefState m_state{};
};
