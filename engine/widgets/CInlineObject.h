#pragma once
// One item of a rich text box that is not a glyph: a picture, an endlessly looping animation, or a button that
// asks its box to open an address. The box lays it out like a large glyph, places and clips it, and copies it as
// its plain text. The body picture shows the object; frames mean 0 at rest, 1 under the pointer (and after a
// click, and when activated), 2 pressed, 3 inactive, taken modulo the image's frame count.
//
// Names, settled once for the classes that derive from this one: CreateInlinePicture is the picture body's
// creation (the service object's CreatePicture stays reachable); ReservedSlot is the slot that does nothing.

#include <cstdint>

#include "engine/core/EngineEvents.h"
#include "engine/host/PanelObject.h"
#include "engine/image/CImageRef.h"
#include "platform/base/CString.h"

class CPictureObject;

// Posted to a box by its buttons and links: param1 the address text (the sender's own string), param2 the
// sender's id, so that the box can tell a sender that went away before the delivery.
constexpr uint32_t RICHTEXT_ID_OPEN_URL = LUMADEX_EVENT_PRIVATE_BASE + 7;
// Sent by the box to an object larger than its text area: param1 the area's width, param2 its height.
constexpr uint32_t RICHTEXT_ID_FIT_SIZE = 1050;

constexpr uint32_t INLINE_FRAME_NORMAL = 0;
constexpr uint32_t INLINE_FRAME_HOVER = 1;
constexpr uint32_t INLINE_FRAME_PRESSED = 2;
constexpr uint32_t INLINE_FRAME_INACTIVE = 3;

class CInlineObject : public CPanelObject {
public:
    CInlineObject();
    ~CInlineObject() override = default;

    uint32_t OnEvent(const EventRecord* record) override;
    void SetFrame(uint32_t frame);

    // A width or height of 0 is the image's own. Each answers the object's id.
    virtual uint32_t CreateInlinePicture(ImageRefState image, int width, int height);
    virtual uint32_t CreateAnimation(const char* name, int width, int height);
    virtual uint32_t CreateButton(const char* name, uint32_t owner, int width, int height);
    // Called on RICHTEXT_ID_FIT_SIZE; derived objects shrink themselves here.
    virtual void FitSize(int /*maxWidth*/, int /*maxHeight*/) {}
    virtual void SetUrl(const char* text);
    // The paint time is the box's, for derived objects that animate by it.
    virtual void ShowObject(uint32_t paintTime);
    virtual void HideObject();
    // left, top, right, bottom in scene coordinates.
    virtual void SetClip(const RECT* rect);
    virtual void SetPlainText(const char* text);
    virtual CString GetPlainText();
    virtual uint32_t GetBodyId();
    virtual int GetPixelWidth();
    virtual int GetPixelHeight();
    virtual void ReservedSlot() {}

    const CString& GetUrl() const { return m_strUrl; }
    uint32_t GetOwnerId() const { return m_nOwner; }
    CPictureObject* GetPicture() const { return m_pPicture; }

private:
    // The body for the image, sized (0 = the image's own), hung on the object. Null without an engine.
    CPictureObject* MakeBody(const ImageRefState& image, int width, int height);
    void ShowCursor(bool hand);
    void ShowFrameAndChange(uint32_t frame);

    CString m_strPlainText;
    CString m_strUrl;
    uint32_t m_nOwner = 0;
    CPictureObject* m_pPicture = nullptr;
};
