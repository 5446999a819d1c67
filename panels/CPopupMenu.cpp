/*
 * Keeps the rows in a linked list, in the order they were added, and stacks them on a framed
 * canvas that grows with their number. Create comes first, as it stores the row size and makes the
 * canvas; AddItem then appends a row and runs Layout, which sizes the frame and places the rows
 * again. The setters for backgrounds, separators and centring walk the rows present at the time,
 * so call them once the menu is filled.
 */
#include "panels/CPopupMenu.h"

#include <cstring>

#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "panels/CPopupMenuList.h"
#include "panels/PanelEvents.h"

namespace {

constexpr uint32_t LINK_MENU_ROW = 0x198020;

bool ClickGoesTo(CPopupMenuList* row, uint32_t receiver, uint32_t code)
{
    // A row can hold its target in its own click record or in a left-click subscription, so both
    // are searched; cursor carries the position from one call to the next.
    const EventRecord& click = row->GetClickEvent();
    if (click.receiver == receiver && click.code == code) return true;
    int cursor = 0;
    for (const EventRecord* t = row->NextSubscription(LUMADEX_EVENT_LCLICK, &cursor); t;
         t = row->NextSubscription(LUMADEX_EVENT_LCLICK, &cursor))
        if (t->receiver == receiver && t->code == code) return true;
    return false;
}

} // namespace

CCanvasObject* CPopupMenu::Canvas()
{
    return dynamic_cast<CCanvasObject*>(GetBody());
}

void CPopupMenu::Create(int rowWidth, int rowHeight, int fontSize, COLORREF colour)
{
    m_nRowWidth = rowWidth;
    m_nRowHeight = rowHeight;
    m_nFontSize = fontSize;
    CCanvasObject* canvas = CreateCanvas(rowWidth, rowHeight, colour);
    if (!canvas) return;
    SetBody(canvas, LINK_BODY);
    SetFocusable(TRUE);
    // The menu sends itself the hide event when focus goes, which depends on its being focusable.
    Bind(LUMADEX_EVENT_FOCUS_LOST, GetId(), LUMADEX_EVENT_HIDE, 0, 0);
    SetTopLayer();
}

CPopupMenuList* CPopupMenu::AddItem(const char* caption, const EventRecord* click, COLORREF textColour, BOOL bold)
{
    auto* row = new CPopupMenuList();
    // The row joins the host before Create runs on it; a refused row is deleted here and the
    // caller gets null.
    if (!AddObject(row)) {
        delete row;
        return nullptr;
    }
    row->Create(caption, m_nRowWidth, m_nRowHeight, m_nFontSize, 0xffffff, 0, click);
    row->SetDepth(GetDepth() + 0.01);
    row->SetBold(bold);
    row->SetTextColor(textColour);
    AddChild(row, LINK_MENU_ROW);
    if (!m_pFirst) {
        m_pFirst = row;
    } else {
        CPopupMenuList* last = m_pFirst;
        while (last->GetNext())
            last = last->GetNext();
        last->SetNext(row);
    }
    Layout();
    return row;
}

// The line belongs to the row above it and adds no row or height, so call this between the two
// AddItem calls it is to divide.
int CPopupMenu::AddSeparator()
{
    if (!m_pFirst) return 0;
    CPopupMenuList* last = m_pFirst;
    while (last->GetNext())
        last = last->GetNext();
    last->SetSeparator(TRUE);
    return 1;
}

void CPopupMenu::EnableItemsFor(uint32_t receiver, uint32_t code, BOOL on)
{
    for (CPopupMenuList* row = m_pFirst; row; row = row->GetNext())
        if (ClickGoesTo(row, receiver, code)) row->SetActive(on ? TRUE : FALSE);
}

int CPopupMenu::GetRowCount() const
{
    int n = 0;
    for (CPopupMenuList* row = m_pFirst; row; row = row->GetNext())
        ++n;
    return n;
}

void CPopupMenu::Layout()
{
    CCanvasObject* canvas = Canvas();
    const int n = GetRowCount();
    if (n == 0 || !canvas) {
        Hide();
        Changed();
        return;
    }
    // Three rows of 100 by 20 with a border of 2 make a canvas of 104 by 64.
    const int w = m_nRowWidth + 2 * m_nBorder;
    const int h = n * m_nRowHeight + 2 * m_nBorder;
    canvas->ResizeSurface(w, h);
    canvas->Resize(w, h);
    canvas->Clear();
    // The frame is drawn black again on each layout, so SetFrameColour has to follow the last
    // AddItem to last.
    canvas->DrawBorder(0x000000, 1);
    const double left = canvas->GetLeft();
    const double top = canvas->GetTop();
    int i = 0;
    for (CPopupMenuList* row = m_pFirst; row; row = row->GetNext(), ++i) {
        // MoveTo takes the centre: rows 20 high with a border of 2 get centres 12, 32 and 52 below
        // the top.
        row->MoveTo(static_cast<int>(left + (m_nRowWidth + 1) / 2 + m_nBorder),
                    static_cast<int>(top + (m_nRowHeight + 1) / 2 + m_nBorder + i * m_nRowHeight));
        row->Changed();
    }
    canvas->Changed();
}

CPopupMenuList* CPopupMenu::ItemAt(int index)
{
    if (index < 0) return nullptr;
    CPopupMenuList* row = m_pFirst;
    // An index past the end runs off the list and gives null.
    for (; row && index > 0; --index)
        row = row->GetNext();
    return row;
}

CPopupMenuList* CPopupMenu::FindItem(const char* caption)
{
    if (!caption) return nullptr;
    // With equal captions the one added first is found.
    for (CPopupMenuList* row = m_pFirst; row; row = row->GetNext())
        if (std::strcmp(row->GetCaption().GetString(), caption) == 0) return row;
    return nullptr;
}

void CPopupMenu::SetBackgrounds(COLORREF normal, COLORREF hover, COLORREF pressed)
{
    for (CPopupMenuList* row = m_pFirst; row; row = row->GetNext()) {
        row->SetBackgrounds(normal, hover, pressed);
        // The row's setter only stores the colours; SetState(0) paints them.
        row->SetState(0);
        row->Changed();
    }
}

void CPopupMenu::SetFrameColour(COLORREF colour)
{
    if (CCanvasObject* canvas = Canvas()) {
        canvas->DrawBorder(colour, 1);
        canvas->Changed();
    }
}

void CPopupMenu::SetSeparatorColours(COLORREF dark, COLORREF light)
{
    for (CPopupMenuList* row = m_pFirst; row; row = row->GetNext()) {
        row->SetSeparatorColours(dark, light);
        row->SetState(0);
        row->Changed();
    }
}

void CPopupMenu::SetSeparatorInset(int pixels)
{
    for (CPopupMenuList* row = m_pFirst; row; row = row->GetNext()) {
        row->SetSeparatorInset(pixels);
        row->SetState(0);
        row->Changed();
    }
}

void CPopupMenu::CentreTexts()
{
    for (CPopupMenuList* row = m_pFirst; row; row = row->GetNext()) {
        const double width = row->GetWidth();
        const int bytes = row->GetCaption().GetLength();
        // Half a font size is counted per byte: at size 12, a caption of 8 bytes is 48 wide and
        // starts at 26 in a row of 100. SetTextX ignores a result of 0 or less, so a caption too
        // wide for its row keeps its former position.
        row->SetTextX(static_cast<int>((width - m_nFontSize * bytes * 0.5) * 0.5));
        row->SetState(0);
        row->Changed();
    }
}
