#pragma once
// One row of a popup menu: a caption with an optional icon to its left and an optional separator under it, drawn
// in four looks (normal, hover, pressed, disabled). A click dispatches the row's record, as a text item does.

#include "engine/image/CImageRef.h"
#include "engine/widgets/CTextItem.h"

class CPopupMenuList : public CTextItem {
public:
    CPopupMenuList() = default;
    ~CPopupMenuList() override = default;

    void SetState(int state) override;
    void SetTextColor(COLORREF colour) override;

    virtual void SetIcon(ImageRefState icon) { m_icon = icon; }
    virtual void SetSeparator(BOOL on);
    // Stores x when above 0; answers the caption's left edge.
    virtual int SetTextX(int x);
    virtual void SetBold(BOOL on) { m_bBold = on; }
    virtual void SetBackgrounds(COLORREF normal, COLORREF hover, COLORREF pressed);
    virtual void SetSeparatorColours(COLORREF dark, COLORREF light);
    virtual void SetSeparatorInset(int pixels) { m_nInset = pixels; }
    // The icon's height when 1 to 23, else 24.
    virtual int GetIconSize();

    CPopupMenuList* GetNext() const { return m_pNext; }
    void SetNext(CPopupMenuList* next) { m_pNext = next; }
    int GetTextX() const { return m_nTextX; }
    BOOL HasSeparator() const { return m_bSeparator; }
    COLORREF GetTextColour() const { return m_crText; }
    int GetDrawnState() const { return m_nState; }

private:
    int m_nInset = 4;
    COLORREF m_crText = 0;
    COLORREF m_crNormal = 0xf0f0f0;
    COLORREF m_crHover = 0xcbdadc;
    COLORREF m_crPressed = 0;
    COLORREF m_crSepDark = 0xa0a0a0;
    COLORREF m_crSepLight = 0xffffff;
    CPopupMenuList* m_pNext = nullptr;
    BOOL m_bSeparator = FALSE;
    ImageRefState m_icon{};
    int m_nTextX = 40;
    BOOL m_bBold = FALSE;
    int m_nState = 0;
};
