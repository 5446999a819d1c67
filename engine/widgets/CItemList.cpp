/*
 * Keeps menu entries in a singly linked chain and stacks them on a bordered canvas that is resized
 * to fit. Create stores the entry size and font size that AddItem hands to each new entry, so it
 * has to come first. AddItem ends in Layout, which places the whole chain again; the lookups and
 * EnableItemsFor walk the same chain.
 */
#include "engine/widgets/CItemList.h"

#include <cstring>

#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CMenuItem.h"

CCanvasObject* CItemList::Canvas()
{
    // Null when the body is missing or is not a canvas; Layout then hides the list.
    return dynamic_cast<CCanvasObject*>(GetBody());
}

void CItemList::Create(int itemWidth, int itemHeight, int fontSize, COLORREF backColour)
{
    m_nItemWidth = itemWidth;
    m_nItemHeight = itemHeight;
    m_nFontSize = fontSize;
    CCanvasObject* canvas = CreateCanvas(itemWidth, itemHeight, backColour);
    if (!canvas) return;
    SetBody(canvas, LINK_BODY);
    SetFocusable(TRUE);
    Bind(LUMADEX_EVENT_FOCUS_LOST, GetId(), LUMADEX_EVENT_HIDE, 0, 0);
    canvas->SetTopLayer();
}

CMenuItem* CItemList::AddItem(const char* caption, const EventRecord* click, COLORREF textColour, uint32_t)
{
    auto* item = new CMenuItem();
    // Until the list's module accepts the entry it still belongs to this method, which therefore
    // deletes it on refusal.
    if (!AddObject(item)) {
        delete item;
        return nullptr;
    }
    item->Create(caption, m_nItemWidth, m_nItemHeight, m_nFontSize, 0xFFFFFF, 0x000000, click);
    item->SetDepth(GetDepth() + 0.01);
    item->SetTextColor(textColour);
    AddChild(item, LINK_LIST_ENTRY);
    if (!m_pFirst) {
        m_pFirst = item;
    } else {
        // Walking to the end keeps the entries in the order added, which is also their order from
        // top to bottom.
        CMenuItem* last = m_pFirst;
        while (last->GetNext())
            last = last->GetNext();
        last->SetNext(item);
    }
    Layout();
    return item;
}

namespace {

bool ClickGoesTo(CMenuItem* item, uint32_t receiver, uint32_t code)
{
    const EventRecord& click = item->GetClickEvent();
    if (click.receiver == receiver && click.code == code) return true;
    // The cursor keeps the place between calls, so it starts at 0 and the same variable is passed
    // each time.
    int cursor = 0;
    for (const EventRecord* t = item->NextSubscription(LUMADEX_EVENT_LCLICK, &cursor); t;
         t = item->NextSubscription(LUMADEX_EVENT_LCLICK, &cursor))
        if (t->receiver == receiver && t->code == code) return true;
    return false;
}

} // namespace

void CItemList::EnableItemsFor(uint32_t receiver, uint32_t code, int on)
{
    // An entry's click goes where its click record says, or where a subscription to its click says.
    for (CMenuItem* item = m_pFirst; item; item = item->GetNext())
        if (ClickGoesTo(item, receiver, code)) item->SetActive(on ? TRUE : FALSE);
}

int CItemList::GetItemCount()
{
    int n = 0;
    for (CMenuItem* item = m_pFirst; item; item = item->GetNext())
        ++n;
    return n;
}

void CItemList::Layout()
{
    CCanvasObject* canvas = Canvas();
    const int n = GetItemCount();
    if (n == 0 || !canvas) {
        // Layout does not show the list again, so after the first entry is added the caller still
        // has to do so.
        Hide();
        Changed();
        return;
    }
    // Three entries of 100 x 20 with a margin of 2 give a canvas of 104 x 64.
    const int w = m_nItemWidth + 2 * m_nMargin;
    const int h = m_nItemHeight * n + 2 * m_nMargin;
    canvas->ResizeSurface(w, h);
    canvas->Resize(w, h);
    canvas->Clear();
    canvas->DrawBorder(0x000000, 1);
    // Entries are placed by their middle, with half sizes rounded up: for a height of 20 and a
    // margin of 2 they lie 12, 32 and 52 below the top. Left and top are read after the resize, so
    // they belong to the new size.
    const int32_t x = static_cast<int32_t>(canvas->GetLeft() + (m_nItemWidth + 1) / 2 + m_nMargin);
    const int32_t y = static_cast<int32_t>(canvas->GetTop() + (m_nItemHeight + 1) / 2 + m_nMargin);
    int i = 0;
    for (CMenuItem* item = m_pFirst; item; item = item->GetNext(), ++i) {
        item->MoveTo(x, y + i * m_nItemHeight);
        item->Changed();
    }
    canvas->Changed();
}

CMenuItem* CItemList::ItemAt(int index)
{
    if (index < 0) return nullptr;
    CMenuItem* item = m_pFirst;
    for (; item && index > 0; --index)
        item = item->GetNext();
    return item;
}

CMenuItem* CItemList::FindItem(const char* caption)
{
    if (!caption) return nullptr;
    for (CMenuItem* item = m_pFirst; item; item = item->GetNext())
        if (std::strcmp(item->GetCaption(), caption) == 0) return item;
    return nullptr;
}
