#pragma once
// The body of the engine's popup lists and menus: a bordered box stacking menu items of one size from the top.
// It hides itself when it loses the keyboard focus and when it has no entries; showing, placing and focusing it
// are the caller's. Entries go with the list; none is removed on its own.

#include <cstdint>

#include "engine/core/EventRecord.h"
#include "engine/host/PanelObject.h"

class CCanvasObject;
class CMenuItem;

// How entries hang on the list: shown, hidden, moved and redrawn with it, and stacked just above it.
constexpr uint32_t LINK_LIST_ENTRY = 0x198020;

class CItemList : public CPanelObject {
public:
    CItemList() = default;
    ~CItemList() override = default;

    virtual void Create(int itemWidth, int itemHeight, int fontSize, COLORREF backColour);
    // The fourth argument is not used.
    virtual CMenuItem* AddItem(const char* caption, const EventRecord* click, COLORREF textColour, uint32_t ignored);
    // Activates or deactivates every entry whose click goes to this receiver with this code.
    virtual void EnableItemsFor(uint32_t receiver, uint32_t code, int on);
    virtual void Layout();
    virtual CMenuItem* ItemAt(int index);
    // The first entry whose caption is the text, byte for byte.
    virtual CMenuItem* FindItem(const char* caption);

    int GetItemCount();
    int GetMargin() const { return m_nMargin; }

protected:
    // The entries, chained through CMenuItem::GetNext in the order added.
    CMenuItem* m_pFirst = nullptr;

private:
    CCanvasObject* Canvas();

    int m_nItemWidth = 0;
    int m_nItemHeight = 0;
    int m_nFontSize = 12;
    int m_nMargin = 2;
};
