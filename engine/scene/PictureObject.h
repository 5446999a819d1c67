#pragma once
// A scene object that shows one image of the paint module's cache, or one frame of a multi-frame image,
// through the image reference it embeds. The picture never owns the record: the cache does.

#include <cstdint>

#include "engine/image/CImageRef.h"
#include "engine/scene/EngineObject.h"

class CPictureObject : public CEngineObject {
public:
    CPictureObject() = default;
    ~CPictureObject() override = default;

    uint32_t GetKind() override { return OBJECT_KIND_PICTURE; }
    CImageRefBase* GetImage() override { return &m_image; }

    // A non-zero resize flag sizes the object to the image; otherwise the image is drawn scaled to the object.
    virtual void SetImage(const ImageRefState* state, BOOL resize);
    virtual void SetMatteColor(uint32_t color);

    ImageRefState* GetImageState(ImageRefState* out) const;
    uint32_t GetFrameCount() const { return m_image.GetFrameCount(); }
    uint32_t GetFrame() const { return m_image.GetFrame(); }
    uint32_t GetTotalDelay() const { return m_image.GetTotalDelay(); }
    uint32_t GetFrameDelay(uint32_t frame) const { return m_image.GetFrameDelay(frame & 0xffff); }
    // The delays of frames from, from + 1, ... to - 1, wrapping past the last frame when from > to.
    uint32_t GetDelayBetween(uint32_t from, uint32_t to) const;
    // Does not mark the object changed; callers call Changed after it.
    void SetFrame(uint32_t frame) { m_image.SetFrame(frame & 0xffff); }
    void SetFrameAtTime(uint32_t time, uint32_t startFrame) { m_image.FrameAtTime(time, startFrame); }
    void NextFrame() { m_image.NextFrame(); }

    CImageRef& GetImageRef() { return m_image; }

private:
    CImageRef m_image;
};
