#pragma once
// The engine's push button (object kind 8): a panel whose body is a picture of four frames (normal, hover,
// pressed, disabled), an optional caption canvas over it, up to four sound names and one stored event record,
// dispatched at once when the button is clicked. Built in four steps: new, the constructor, AddObject on the
// parent, Create.
//
// Names, settled once for the classes that derive from this one: HitTest overrides the engine object's (both
// ask the picture); RestoreCursor is the hover cursor's, the engine object keeps no cursor operation of that
// name. Other pieces call SetDown / IsDown "SetLatched" / "IsLatched", SetFireOnPress "Disable", SetImage
// "SetPicture" and SetHandCursor "SetOption".

#include <cstdint>

#include "engine/core/EventRecord.h"
#include "engine/host/PanelObject.h"
#include "platform/base/CString.h"

class CCanvasObject;
class CPictureObject;
struct ImageRefState;

constexpr uint32_t BUTTON_FLAG_DOWN = 1;
constexpr uint32_t BUTTON_FLAG_FIRE_ON_PRESS = 2;
constexpr uint32_t BUTTON_FLAG_ENTER_KEY = 4;

constexpr uint32_t BUTTON_FRAME_NORMAL = 0;
constexpr uint32_t BUTTON_FRAME_HOVER = 1;
constexpr uint32_t BUTTON_FRAME_PRESSED = 2;
constexpr uint32_t BUTTON_FRAME_DISABLED = 3;

// Sound names by index.
constexpr int BUTTON_SOUND_LEAVE = 0;
constexpr int BUTTON_SOUND_ENTER = 1;
constexpr int BUTTON_SOUND_PRESS = 2;
constexpr int BUTTON_SOUND_COUNT = 4;

class CButtonObject : public CPanelObject {
public:
    CButtonObject();
    ~CButtonObject() override = default;

    uint32_t GetKind() override { return OBJECT_KIND_BUTTON; }
    uint32_t OnEvent(const EventRecord* record) override;

    // flags: BUTTON_FLAG_* to set (ENTER_KEY makes the button focusable and fire on Enter); bodyFlags: object
    // flags added to the picture (4: hit tests follow the image's opaque pixels). A null click leaves it zero.
    virtual void Create(const ImageRefState* image, const EventRecord* click, uint32_t flags, uint32_t bodyFlags);
    virtual void SetClickEvent(const EventRecord* click);
    virtual void SetImage(const ImageRefState* image, uint32_t resize);
    // Made on the first call, the picture's size, transparent.
    virtual CCanvasObject* GetCaptionCanvas();
    // Sound name by index (BUTTON_SOUND_*); empty plays nothing.
    virtual void SetString(int index, const char* name);
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual void OnMouseDown();
    virtual void OnClick();
    virtual void ShowPressedFrame();
    virtual void ShowNormalFrame();
    BOOL HitTest(int32_t x, int32_t y) override;
    virtual void SetFrame(int frame);
    virtual int GetFrame();
    // Dispatches the click record whatever the flags.
    virtual void FireClick();
    // Draws the text centred over the caption canvas, over whatever was drawn before.
    virtual void SetCaption(const char* text, COLORREF colour, int size);
    virtual void SetFireOnPress();
    virtual void ClearFireOnPress();
    // A button held down shows its pressed frame whatever the pointer does, until released with 0.
    virtual void SetDown(int down);
    virtual int IsDown();
    virtual uint32_t GetHandCursor() { return m_nHandCursor; }
    virtual void SetHandCursor(uint32_t on) { m_nHandCursor = on; }
    virtual void ShowHandCursor();
    virtual void RestoreCursor();

    CPictureObject* GetPicture() const { return m_pPicture; }
    const EventRecord& GetClickEvent() const { return m_click; }
    uint32_t GetStateFlags() const { return m_nFlags; }
    const CString& GetSound(int index) const { return m_strSounds[index & 3]; }

private:
    bool InputAccepted();
    void ShowFrame(uint32_t frame);
    void PlayButtonSound(int index);
    // Whether the current pointer position (or the one carried by an input event) is on the button.
    bool PointerOver(const EventRecord* record);

    CCanvasObject* m_pCaption = nullptr;
    CPictureObject* m_pPicture = nullptr;
    EventRecord m_click{};
    CString m_strSounds[BUTTON_SOUND_COUNT];
    uint32_t m_nFlags = 0;
    uint32_t m_nHandCursor = 0;
};
