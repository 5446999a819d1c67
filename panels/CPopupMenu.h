#pragma once
// The platform's drop-down menu: a framed column of rows (CPopupMenuList), each sending its own record when
// clicked. It hides itself when it loses the keyboard focus and while it has no rows; filling, placing, showing
// and focusing it are its owner's, and so is the answer to its rows' events.

#include <cstdint>

#include "engine/core/EventRecord.h"
#include "engine/host/PanelObject.h"

class CCanvasObject;
class CPopupMenuList;

class CPopupMenu : public CPanelObject {
public:
    CPopupMenu() = default;
    ~CPopupMenu() override = default;

    virtual void Create(int rowWidth, int rowHeight, int fontSize, COLORREF colour);
    virtual CPopupMenuList* AddItem(const char* caption, const EventRecord* click, COLORREF textColour, BOOL bold);
    // Marks the last row; 0 without rows.
    virtual int AddSeparator();
    // Every row whose click goes to the receiver with the code is made active or inactive.
    virtual void EnableItemsFor(uint32_t receiver, uint32_t code, BOOL on);
    virtual void Layout();
    virtual CPopupMenuList* ItemAt(int index);
    virtual CPopupMenuList* FindItem(const char* caption);
    virtual void SetBackgrounds(COLORREF normal, COLORREF hover, COLORREF pressed);
    virtual void SetFrameColour(COLORREF colour);
    virtual void SetSeparatorColours(COLORREF dark, COLORREF light);
    virtual void SetSeparatorInset(int pixels);
    // Each caption centred in its row, a double-byte character counted one font size wide.
    virtual void CentreTexts();

    int GetRowCount() const;
    int GetRowWidth() const { return m_nRowWidth; }
    int GetRowHeight() const { return m_nRowHeight; }

private:
    CCanvasObject* Canvas();

    int m_nRowWidth = 0;
    int m_nRowHeight = 0;
    int m_nFontSize = 12;
    int m_nBorder = 2;
    CPopupMenuList* m_pFirst = nullptr;
};
