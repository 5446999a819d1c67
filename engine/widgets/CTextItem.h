#pragma once
// A clickable caption drawn by the engine: a canvas of a fixed size with the caption fitted into it, a
// one-pixel border and a look for each of four states. A click dispatches the stored record at once. The OK and
// Cancel items of dialog boards and the entries of item lists are text items. HitTest overrides the engine
// object's (both ask the canvas).

#include <cstdint>

#include "engine/core/EventRecord.h"
#include "engine/host/PanelObject.h"
#include "platform/base/CString.h"

class CCanvasObject;

constexpr int TEXT_ITEM_STATE_NORMAL = 0;
constexpr int TEXT_ITEM_STATE_HOVER = 1;
constexpr int TEXT_ITEM_STATE_PRESSED = 2;
constexpr int TEXT_ITEM_STATE_DISABLED = 3;

class CTextItem : public CPanelObject {
public:
    CTextItem();
    ~CTextItem() override = default;

    uint32_t OnEvent(const EventRecord* record) override;

    // fontSize 0 lets the caption fitting choose; backColour 0xFF00FF leaves the background transparent.
    virtual CCanvasObject* Create(const char* caption, int width, int height, int fontSize, COLORREF backColour,
                                  COLORREF frameColour, const EventRecord* click);
    virtual CCanvasObject* GetCanvas() { return m_pCanvas; }
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual void OnMouseDown();
    virtual void OnClick();
    // Redraws the canvas for TEXT_ITEM_STATE_*; other values only clear it.
    virtual void SetState(int state);
    virtual void SetClickEvent(const EventRecord* click);
    BOOL HitTest(int32_t x, int32_t y) override;
    // Both return the item to its normal look.
    virtual void SetTextColor(COLORREF colour);
    virtual CString GetCaption() { return m_strCaption; }
    virtual void SetCaption(const char* text);
    virtual uint32_t GetHandCursor() { return m_nHandCursor; }
    virtual void SetHandCursor(uint32_t on) { m_nHandCursor = on; }
    virtual void ShowHandCursor();
    virtual void RestoreCursor();

    const EventRecord& GetClickEvent() const { return m_click; }
    int GetFontSize() const { return m_nFontSize; }
    COLORREF GetFrameColour() const { return m_crFrame; }

protected:
    bool InputAccepted();
    // The frame colour with red, green and blue each replaced by 255 minus itself.
    COLORREF InvertedFrameColour() const;

    CCanvasObject* m_pCanvas = nullptr;
    EventRecord m_click{};
    COLORREF m_crBack = 0;
    COLORREF m_crFrame = 0;
    CString m_strCaption;
    int m_nFontSize = 0;
    uint32_t m_nHandCursor = 0;

private:
    void DrawCaption();
};
