// The interactive side of the rich text box: its events, hit tests, hover over links, link opening, mouse
// selection, copy and paste through the clipboard, the caret with the input method's window, caret movement and
// deletion.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/GameCore.h"
#include "engine/core/RunLog.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/InputState.h"
#include "engine/scene/ObjectModule.h"
#include "engine/widgets/CInlineObject.h"
#include "engine/widgets/CLinkObject.h"
#include "engine/widgets/CRichTextBox.h"
#include "engine/widgets/HoverCursor.h"
#include "engine/widgets/ScrollState.h"
#include "platform/base/CodePage.h"
#include "platform/base/Process.h"
#include "platform/window/Clipboard.h"
#include "platform/window/Input.h"
#include "platform/window/Window.h"

namespace {

// The caret hangs on the selection canvas.
constexpr uint32_t LINK_CARET = 0x1C0A3;
constexpr uint32_t CARET_BLINK_MS = 500;
// A letter's virtual key code is the ASCII code of its capital, so the test in OnKeyDown holds
// with or without Shift.
constexpr uint32_t VK_COPY_LETTER = 'C';
// What of a refused address goes to the log.
constexpr size_t LOGGED_ADDRESS_BYTES = 200;

bool ControlDown()
{
    // GetKeyState puts "held down" in the high bit and the toggle state in the low bit; the mask
    // keeps the toggle out.
    return (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

// A refused address as one printable log line.
std::string LoggedAddress(const char* url)
{
    std::string text(url, GbkFitLength(url, LOGGED_ADDRESS_BYTES));
    // A newline in the address would otherwise start a new log line. The cast makes bytes from
    // 0x80 up compare as large values, so double-byte text is kept and not turned into question
    // marks.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

} // namespace

// Sends a record to its handler by code. Mouse, wheel, key, text and paint events report 1; the
// scroll position and the two link opening events report 0, as does a null record. Codes not
// listed go to the base panel.
uint32_t CRichTextBox::OnEvent(const EventRecord* record)
{
    if (!record) return 0;
    InputState held{};
    const InputState* state = FromEventParam<const InputState>(record->param2);
    // An input event without a state in param2 reads the current one. The structure it fills is
    // declared outside the switch because the cases below read through the pointer.
    if (IsInputEventCode(record->code) && !state) state = GetInputState(&held);
    switch (record->code) {
    case LUMADEX_EVENT_MOUSE_MOVE:
        OnMouseMove(state->x, state->y);
        return 1;
    case LUMADEX_EVENT_LBUTTON_DOWN:
        OnLButtonDown(state->x, state->y);
        return 1;
    case LUMADEX_EVENT_LBUTTON_UP:
        OnLButtonUp(state->x, state->y);
        return 1;
    case LUMADEX_EVENT_DRAG:
        if (m_nBoxFlags & RICHTEXT_SELECTION) OnDrag(state->x, state->y);
        return 1;
    case LUMADEX_EVENT_LDOUBLE_CLICK:
        OnDoubleClick(state->x, state->y);
        return 1;
    case LUMADEX_EVENT_WHEEL_UP:
    case LUMADEX_EVENT_SCROLL_STEP_UP:
        ScrollStepUp();
        return 1;
    case LUMADEX_EVENT_WHEEL_DOWN:
    case LUMADEX_EVENT_SCROLL_STEP_DOWN:
        ScrollStepDown();
        return 1;
    case LUMADEX_EVENT_KEY_DOWN:
        OnKeyDown(state->keyDown, state->keyFlags);
        return 1;
    case LUMADEX_EVENT_FOCUS_LOST:
        OnFocusLost();
        return 1;
    case LUMADEX_EVENT_SCROLL_POS:
        // The position counts from the top of the content that is left, while ScrollTo takes
        // content coordinates. After trimmed lines have moved m_nContentTop to 120, position 30
        // scrolls to 150.
        if (const auto* scroll = FromEventParam<const ScrollState>(record->param1))
            ScrollTo(m_nContentTop + static_cast<int>(scroll->position));
        return 0;
    case LUMADEX_EVENT_SYSTEM_NOTE:
    case RICHTEXT_ID_APPEND_TEXT:
        AddTextAndFree(FromEventParam<char>(record->param1));
        return 1;
    case RICHTEXT_ID_PAINT:
        // Every paint takes the request down: one that ran since this was queued has drawn what it was for.
        if (m_bLayoutPending) PaintItems(TRUE);
        return 1;
    case RICHTEXT_ID_COPY:
        CopySelection();
        return 1;
    case RICHTEXT_ID_ITEM_CLICK:
        if (const auto* point = FromEventParam<const POINT>(record->param2)) OnItemClick(point->x, point->y);
        return 1;
    case RICHTEXT_ID_CLEAR:
        Clear();
        return 1;
    case RICHTEXT_ID_OPEN_URL_RUN: {
        // A posted item may have gone back to the pool before the delivery.
        auto* item = FromEventParam<RichTextItem>(record->param1);
        // IsInList compares addresses along the list and reads nothing through this pointer, so it
        // can be asked about an item that was freed meanwhile.
        if (item && IsInList(item)) OpenUrlRun(item);
        return 0;
    }
    case RICHTEXT_ID_OPEN_URL: {
        const char* url = FromEventParam<const char>(record->param1);
        // A param2 other than 0 is the sender's object id, and the address is then asked of that
        // object now instead of being read from param1. A sender that is gone, or is neither of
        // the two kinds, opens nothing.
        if (record->param2) {
            // The address is the sender's own text: a sender that has gone took it along.
            CEngineObject* sender = FindObjectById(static_cast<uint32_t>(record->param2));
            if (auto* button = dynamic_cast<CInlineObject*>(sender))
                url = button->GetUrl();
            else if (auto* link = dynamic_cast<CLinkObject*>(sender))
                url = link->GetUrl();
            else
                url = nullptr;
        }
        if (url) OpenUrl(url);
        return 0;
    }
    default:
        return CPanelObject::OnEvent(record);
    }
}

// Item positions are stored in content coordinates, so a pointer position passes through here
// before the hit tests. With the view's left edge at 100 and a horizontal scroll of 30, x 150
// becomes 80.
POINT CRichTextBox::ScreenToContent(POINT point)
{
    RECT view;
    GetTextViewRect(&view);
    return POINT{point.x - view.left + m_nScrollX, point.y - view.top + m_nScrollY};
}

// Finds the visible item under a content point, or null. The gap below a line belongs to that
// line, so no dead strip lies between lines: if Bottom() is 16 below lineTop and the spacing is
// 0.5, the gap is 8 and hits reach 24 pixels down.
RichTextItem* CRichTextBox::ItemAt(int x, int y)
{
    for (RichTextItem* it = m_pFirstItem; it; it = it->next) {
        if (it->IsHidden()) continue;
        const int gap = LineGap(it->Bottom() - it->lineTop);
        if (it->x <= x && x < it->x + it->Advance() && it->lineTop <= y && y < it->Bottom() + gap) return it;
    }
    return nullptr;
}

// Gives the item the caret would stand before, with null for the end of the text. The middle of
// the glyph decides: for an item at x 40 with width 10, a press at 44 gives that item and one at
// 46 the next visible one. A point in no line gives null too.
RichTextItem* CRichTextBox::CaretItemAt(int x, int y)
{
    const bool wrapping = !(m_nBoxFlags & RICHTEXT_SINGLE_LINE);
    RichTextItem* lastOnLine = nullptr;
    for (RichTextItem* it = m_pFirstItem; it; it = it->next) {
        if (it->IsHidden()) continue;
        if (y < it->lineTop || y >= it->Bottom() + LineGap(it->Bottom() - it->lineTop)) {
            // Items stand in line order, so once a line has matched, the first visible item
            // outside it ends the search.
            if (lastOnLine) break;
            continue;
        }
        if (x < it->x + it->width / 2) return it;
        if (x < it->x + it->Advance()) return NextVisibleItem(it);
        // The place after a line break is the start of the next line. Giving the break itself
        // keeps the caret on the line that was pressed.
        if (wrapping && it->IsLineBreak()) return it;
        lastOnLine = it;
    }
    // Right of a line's end: after its last item.
    return lastOnLine ? NextVisibleItem(lastOnLine) : nullptr;
}

// Finds the exclusive end of a selection with the same half-glyph rule as CaretItemAt. It differs
// past a line break, where it gives the item after the break so that the break is selected too,
// and above the text, where null would select down to the end of the list. Below all lines it does
// give null.
RichTextItem* CRichTextBox::SelectionEndAt(int x, int y)
{
    RichTextItem* lastOnLine = nullptr;
    for (RichTextItem* it = m_pFirstItem; it; it = it->next) {
        if (it->IsHidden()) continue;
        if (y < it->lineTop || y >= it->Bottom() + LineGap(it->Bottom() - it->lineTop)) {
            if (lastOnLine) break;
            // A point above every line, or in no line, ends at the first item of a later line.
            if (it->lineTop > y) return it;
            continue;
        }
        if (x < it->x + it->width / 2) return it;
        if (x < it->x + it->Advance()) return NextVisibleItem(it);
        lastOnLine = it;
    }
    return lastOnLine ? NextVisibleItem(lastOnLine) : nullptr;
}

// The map holds ids and not pointers, so a link object that was removed from the scene comes out
// as null here. The key is the first item of the link.
CLinkObject* CRichTextBox::FindLinkObject(const RichTextItem* item)
{
    auto it = m_linkMap.find(item);
    return it == m_linkMap.end() ? nullptr : dynamic_cast<CLinkObject*>(FindObjectById(it->second));
}

void CRichTextBox::MapLinkItem(const RichTextItem* item, uint32_t objectId)
{
    // An item that is already mapped keeps its first entry, since emplace does not overwrite.
    // FreeItem erases the entry along with the item.
    if (item) m_linkMap.emplace(item, objectId);
}

// Finds the link around an item by walking the list: the latest link start is remembered, and the
// first link end at or after the item settles it. The item must carry RICHTEXT_ITEM_LINK_TEXT,
// because a plain item in front of a link would be answered with that link. The start is tested
// before the end, so a link of one item with both flags works.
CLinkObject* CRichTextBox::LinkObjectOfItem(const RichTextItem* item)
{
    const RichTextItem* start = nullptr;
    bool passed = false;
    for (const RichTextItem* it = m_pFirstItem; it; it = it->next) {
        if (it->flags & RICHTEXT_ITEM_LINK_FIRST) start = it;
        if (it == item) passed = true;
        if (it->flags & RICHTEXT_ITEM_LINK_LAST) {
            if (passed) return start ? FindLinkObject(start) : nullptr;
            // A link whose start has gone is no link of the items after it.
            start = nullptr;
        }
    }
    return nullptr;
}

void CRichTextBox::OpenUrl(const char* url)
{
    if (!url) return;
    HWND hWnd = m_pCore ? m_pCore->GetMainWnd() : nullptr;
    // ShellExecute reports success with a value above 32; values up to 32 are error codes.
    if (ShellExecute(hWnd, nullptr, "iexplore", url, nullptr, SW_SHOWNORMAL) <= 32)
        RunLog("link not opened: \"%s\"", LoggedAddress(url).c_str());
}

// Opens the address that the item is part of. The address is spread over neighbouring items with
// the URL_RUN flag, so their text is joined. A run that ends without having met the item is thrown
// away, and the one that holds it is opened. Objects inside a run add no text but do not end it.
void CRichTextBox::OpenUrlRun(RichTextItem* item)
{
    std::string run;
    bool holds = false;
    for (RichTextItem* it = m_pFirstItem; it; it = it->next) {
        if (it->flags & RICHTEXT_ITEM_URL_RUN) {
            if (!it->IsObject()) run += it->text;
            holds = holds || it == item;
            continue;
        }
        if (holds) break;
        run.clear();
    }
    // A run that reaches the end of the list leaves the loop without a break, so it is opened from
    // here as well.
    if (holds) OpenUrl(run.c_str());
}

void CRichTextBox::ShowHandCursor()
{
    HoverCursor::ShowHand(this);
}

void CRichTextBox::ShowNormalCursor()
{
    HoverCursor::Restore(this);
}

// Keeps the hover state in step with the pointer. A link object gets OnEnter once when the pointer
// comes in and OnLeave when it goes; an address run has no object and just changes the cursor. The
// link calls take the position as it came in, not the content point.
void CRichTextBox::OnMouseMove(int x, int y)
{
    const POINT p = ScreenToContent(POINT{x, y});
    RichTextItem* item = ItemAt(p.x, p.y);
    if (item && (item->flags & RICHTEXT_ITEM_LINK_TEXT) && !(item->flags & RICHTEXT_ITEM_URL_RUN)) {
        CLinkObject* link = LinkObjectOfItem(item);
        if (!link) return;
        if (link->GetId() != m_nHoverObject) {
            // The old link is left before the new one is entered. It is looked up by id because it
            // may have been removed since the last move.
            if (auto* old = dynamic_cast<CLinkObject*>(FindObjectById(m_nHoverObject))) old->OnLeave(x, y);
            link->OnEnter(x, y);
        }
        link->ShowHandCursor(x, y);
        m_nHoverObject = link->GetId();
        return;
    }
    if (item && (item->flags & RICHTEXT_ITEM_URL_RUN))
        ShowHandCursor();
    else
        ShowNormalCursor();
    if (auto* old = dynamic_cast<CLinkObject*>(FindObjectById(m_nHoverObject))) old->OnLeave(x, y);
    // With the id back at 0, the pointer's return to the same link counts as a new entry.
    m_nHoverObject = 0;
}

// Takes the focus, lets a link under the pointer react, and then starts a selection if the box
// allows one. Links work without the selection flag, since that test comes after them.
void CRichTextBox::OnLButtonDown(int x, int y)
{
    SetFocusObject(GetId());
    const POINT p = ScreenToContent(POINT{x, y});
    // Links open under the pointer; the caret goes between the glyphs nearest to it.
    if (RichTextItem* under = ItemAt(p.x, p.y)) {
        if (under->flags & RICHTEXT_ITEM_URL_RUN) {
            OpenUrlRun(under);
        } else if (under->flags & RICHTEXT_ITEM_LINK_TEXT) {
            if (CLinkObject* link = LinkObjectOfItem(under)) link->OnClick(x, y);
        }
    }
    if (!(m_nBoxFlags & RICHTEXT_SELECTION)) return;
    // This must come before the last line of the method, because ClearSelection also lowers
    // m_bSelecting.
    if (m_pSelFirst) ClearSelection();
    PlaceImeWindow(CaretItemAt(p.x, p.y));
    // The anchor is kept in content coordinates, so it stays on the same text while a drag scrolls
    // the view.
    m_nSelAnchorX = m_nSelEndX = p.x;
    m_nSelAnchorY = m_nSelEndY = p.y;
    m_bSelecting = true;
}

void CRichTextBox::OnLButtonUp(int, int)
{
    // The selected range stays. Lowering the flag lets CopySelection and the caret methods work
    // again, as they refuse while a drag is on.
    m_bSelecting = false;
}

// Moves the free end of the selection to the pointer. A pointer outside the view is first pulled
// back to its edge, and a point on an edge scrolls by one step for each drag event, so pulling
// beyond the view keeps the text moving.
void CRichTextBox::OnDrag(int x, int y)
{
    if (!(m_nBoxFlags & RICHTEXT_SELECTION) || !m_bSelecting) return;
    RECT view;
    GetTextViewRect(&view);
    // Above the view the end goes to the top left corner and below it to the bottom right one, so
    // the edge lines are taken in full wherever the pointer is sideways.
    if (y < view.top) {
        x = view.left;
        y = view.top;
    } else if (y >= view.bottom) {
        x = view.right - 1;
        y = view.bottom - 1;
    } else if (x < view.left) {
        x = view.left;
    }
    if (x >= view.right) x = view.right - 1;
    POINT p = ScreenToContent(POINT{x, y});
    if (p.y == m_nScrollY) {
        ScrollUpStep();
        // The scroll position may have changed in the step, so the end point is put back on the
        // view's edge. Without this it would stay on the line that stood there before.
        p.y = m_nScrollY;
    } else if (p.y == m_nScrollY + m_nViewHeight - 1) {
        ScrollDownStep();
        p.y = m_nScrollY + m_nViewHeight - 1;
    }
    // Sideways scrolling goes by half the font height, at least one pixel: a height of 16 gives
    // steps of 8. A font height that is not positive uses the fallback.
    const int step = std::max(1, (m_font.lfHeight > 0 ? m_font.lfHeight : RICHTEXT_FALLBACK_FONT_HEIGHT) / 2);
    if (p.x == m_nScrollX && m_nScrollX >= 1) {
        m_nScrollX = std::max(0, m_nScrollX - step);
        RequestLayout();
    } else if (p.x == m_nScrollX + m_nViewWidth - 1 && m_nContentWidth > m_nViewWidth + m_nScrollX) {
        // The scroll stops where the content's right edge meets the view's. With content 300 wide,
        // a view of 200 and a scroll of 95, a step of 8 gives 100 and not 103.
        m_nScrollX = std::min(m_nScrollX + step, m_nContentWidth - m_nViewWidth);
        RequestLayout();
    }
    m_nSelEndX = p.x;
    m_nSelEndY = p.y;
    RefreshSelection();
}

void CRichTextBox::OnKeyDown(uint32_t key, uint32_t)
{
    if (m_bSelecting) return;
    if (key == VK_COPY_LETTER && ControlDown()) CopySelection();
}

// Selects the double-byte character under the pointer, or the word around it for other items. A
// press beside the text selects nothing.
void CRichTextBox::OnDoubleClick(int x, int y)
{
    if (!(m_nBoxFlags & RICHTEXT_SELECTION)) return;
    const POINT p = ScreenToContent(POINT{x, y});
    if (m_bSelecting) ClearSelection();
    RichTextItem* item = ItemAt(p.x, p.y);
    if (!item) return;
    m_bSelecting = true;
    if (item->flags & RICHTEXT_ITEM_DOUBLE_BYTE) {
        // The character alone, whichever half was pressed.
        m_nSelAnchorX = item->x;
        m_nSelAnchorY = m_nSelEndY = item->lineTop;
        m_nSelEndX = item->Right();
        SetSelection(item, NextVisibleItem(item));
    } else {
        SelectWord(p.x, p.y);
    }
    // The selection is finished at once: OnDrag does not stretch it while this flag is down, and
    // CopySelection can run.
    m_bSelecting = false;
}

// Selects the items between the nearest space or line break on both sides. In "go to it", with one
// character per item, a press on the "o" of "to" starts after the first space and ends before the
// second. A pressed space or break is selected alone. The point is in content coordinates.
void CRichTextBox::SelectWord(int x, int y)
{
    RichTextItem* item = ItemAt(x, y);
    if (!item) return;
    auto delimiter = [](const RichTextItem* it) {
        return it->IsLineBreak() || ((it->flags & RICHTEXT_ITEM_SINGLE_BYTE) && it->text[0] == ' ');
    };
    if (delimiter(item)) {
        SetSelection(item, NextVisibleItem(item));
        return;
    }
    RichTextItem* start = m_pFirstItem;
    // The start moves behind each visible delimiter in front of the item, so the last one wins;
    // with none, the word begins at the start of the list.
    for (RichTextItem* it = m_pFirstItem; it && it != item; it = it->next)
        if (!it->IsHidden() && delimiter(it)) start = it->next;
    RichTextItem* last = item;
    RichTextItem* end = item->next;
    while (end && (end->IsHidden() || !delimiter(end))) {
        // The range ends at the delimiter or at null, but the end corner needs the last glyph that
        // is shown, so it is tracked apart.
        if (!end->IsHidden()) last = end;
        end = end->next;
    }
    m_nSelAnchorX = start->x;
    m_nSelAnchorY = start->lineTop;
    m_nSelEndX = last->Right();
    m_nSelEndY = last->lineTop;
    SetSelection(start, end);
}

// Tells whether a stands before b in the list. Null stands for the end of the text and so comes
// after all items; equal arguments give false.
bool CRichTextBox::Precedes(const RichTextItem* a, const RichTextItem* b) const
{
    if (a == b || !a) return false;
    if (!b) return true;
    for (const RichTextItem* it = m_pFirstItem; it; it = it->next) {
        if (it == a) return true;
        if (it == b) return false;
    }
    return false;
}

void CRichTextBox::RefreshSelection()
{
    if (!m_bSelecting) {
        // Items may have moved: the boxes are drawn again where they stand now.
        if (m_pSelFirst) SetSelection(m_pSelFirst, m_pSelEnd);
        return;
    }
    // While dragging, both ends are found anew from their points, so they follow scrolling and new
    // layouts.
    RichTextItem* a = CaretItemAt(m_nSelAnchorX, m_nSelAnchorY);
    RichTextItem* b = SelectionEndAt(m_nSelEndX, m_nSelEndY);
    // Dragging backwards puts the free end first, and the range must run forward. An anchor past
    // the end of the text is null, counts as the later one, and becomes the open end.
    if (Precedes(b, a)) std::swap(a, b);
    SetSelection(a, b);
}

// Makes the range from first up to, but without, end the selection, where a null end means the
// rest of the list. A null first leaves the old selection as it is. The caret is hidden because
// the range takes its place; without a selection canvas just the range is kept.
void CRichTextBox::SetSelection(RichTextItem* first, RichTextItem* end)
{
    if (!first) return;
    HideCaret();
    m_pSelFirst = first;
    m_pSelEnd = end;
    if (!m_pSelCanvas) return;
    m_pSelCanvas->Show();
    m_pSelCanvas->Clear();
    // Side by side boxes of one line are drawn as one: a line of glyphs is one rectangle, not one each. Only boxes
    // that keep two columns or more inside the view join one, so that what is drawn stays the same.
    struct Span {
        int left, top, right, bottom; // right and bottom inclusive, left and right inside the view
    } span{};
    bool open = false;
    auto flush = [&]() {
        if (open) m_pSelCanvas->DrawRect(span.left, span.top, span.right, span.bottom, TRUE);
        open = false;
    };
    for (RichTextItem* it = first; it && it != end; it = it->next) {
        if (it->IsHidden()) continue;
        const int gap = LineGap(it->Bottom() - it->lineTop);
        const int left = it->x - m_nScrollX;
        const int top = it->lineTop - m_nScrollY;
        const int right = it->x + it->Advance() - m_nScrollX;
        const int bottom = it->Bottom() + gap - m_nScrollY;
        if (bottom <= 0 || top >= m_nViewHeight || right <= 0 || left >= m_nViewWidth) continue;
        const int shownLeft = std::max(left, 0);
        const int shownRight = std::min(right - 1, m_nViewWidth - 1);
        // A box that keeps one column or none inside the view is drawn alone with its full bounds.
        // The open span is flushed first, so the drawing order stays that of the items.
        if (shownRight <= shownLeft) {
            flush();
            m_pSelCanvas->DrawRect(left, top, right - 1, bottom - 1, TRUE);
            continue;
        }
        // Boxes join if they share top and bottom and leave no column between them: a span whose
        // last column is 19 takes a box that starts at 20.
        if (open && span.top == top && span.bottom == bottom - 1 && span.right + 1 == shownLeft) {
            span.right = shownRight;
            continue;
        }
        flush();
        span = Span{shownLeft, top, shownRight, bottom - 1};
        open = true;
    }
    flush();
    m_pSelCanvas->Changed();
}

// Drops the selection and ends a drag. It reads no item, so FreeItem can call it while the range
// is being freed.
void CRichTextBox::ClearSelection()
{
    if (m_pSelCanvas) {
        m_pSelCanvas->Hide();
        m_pSelCanvas->Clear();
        m_pSelCanvas->Changed();
    }
    m_pSelFirst = m_pSelEnd = nullptr;
    m_bSelecting = false;
}

void CRichTextBox::SelectAll()
{
    // In an empty box the first item is null and SetSelection returns without a change.
    SetSelection(m_pFirstItem, nullptr);
}

void CRichTextBox::CopySelection()
{
    if (m_bSelecting) return;
    // A password shows as stars; it never leaves the box in clear.
    if (m_nBoxFlags & RICHTEXT_PASSWORD) return;
    std::string text;
    // The text is gathered before the clipboard is opened, so the clipboard is held for a short
    // time. Hidden items are left out, and an object gives its plain text.
    for (RichTextItem* it = m_pSelFirst; it && it != m_pSelEnd; it = it->next) {
        if (it->IsHidden()) continue;
        if (it->IsObject()) {
            if (auto* object = dynamic_cast<CInlineObject*>(FindObjectById(it->ObjectId())))
                text += object->GetPlainText().GetString();
        } else {
            text += it->text;
        }
    }
    HWND hWnd = m_pCore ? m_pCore->GetMainWnd() : nullptr;
    if (!OpenClipboard(hWnd)) return;
    EmptyClipboard();
    // SetClipboardData wants a movable block, and CF_TEXT ends with a NUL, hence the extra byte.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (auto* bytes = block ? static_cast<char*>(GlobalLock(block)) : nullptr) {
        std::memcpy(bytes, text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        // After a successful call the block belongs to the system and must not be freed here;
        // after a failed one it is still ours.
        if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
    } else if (block) {
        GlobalFree(block);
    }
    CloseClipboard();
}

// Adds the clipboard's text to the box. The text is copied out and the clipboard closed before
// AddText runs. The block stays the clipboard's, so it is unlocked but not freed.
void CRichTextBox::GetClipboardText()
{
    HWND hWnd = m_pCore ? m_pCore->GetMainWnd() : nullptr;
    if (!OpenClipboard(hWnd)) return;
    std::string text;
    if (HGLOBAL block = GetClipboardData(CF_TEXT)) {
        if (const auto* bytes = static_cast<const char*>(GlobalLock(block))) {
            // The block's own size bounds the text, with or without its NUL.
            const size_t size = GlobalSize(block);
            text.assign(bytes, strnlen(bytes, size));
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    if (!text.empty()) AddText(text.c_str());
}

// Makes the caret canvas once, and not before the text canvas exists. It hangs on the selection
// canvas if there is one, slightly apart in depth, and is clipped to the text view.
void CRichTextBox::CreateCaret()
{
    if (m_pCaretCanvas || !m_pTextCanvas) return;
    m_pCaretCanvas = CreateCanvas(1, 10, 0);
    if (!m_pCaretCanvas) return;
    CEngineObject* under = m_pSelCanvas ? static_cast<CEngineObject*>(m_pSelCanvas) : m_pTextCanvas;
    m_pCaretCanvas->SetDepth(under->GetDepth() + 0.01);
    RECT view;
    GetTextViewRect(&view);
    m_pCaretCanvas->SetClipRect(view.left, view.top, view.right, view.bottom);
    under->AddChild(m_pCaretCanvas, LINK_CARET);
}

// Puts the caret before the item, or at the end of the text for null, and moves the input method's
// window there. With no items at all it takes the top left corner of the view.
void CRichTextBox::PlaceImeWindow(RichTextItem* item)
{
    // This is set even without a caret canvas, because CommitLine inserts new text before this
    // item.
    m_pCaretItem = item;
    if (!m_pCaretCanvas) return;
    RECT view;
    GetTextViewRect(&view);
    int x = view.left + 1;
    int height = 0;
    int bottom = 0;
    if (item) {
        height = item->Bottom() - item->lineTop;
        bottom = view.top + item->lineTop - m_nScrollY + height;
        x = view.left + item->x - m_nScrollX;
    } else if (RichTextItem* last = m_pLastItem) {
        height = last->Bottom() - last->lineTop;
        if (last->IsLineBreak() && !(m_nBoxFlags & RICHTEXT_SINGLE_LINE)) {
            // The start of the line after the break, where the next character goes.
            bottom = view.top + m_nLayoutY - m_nScrollY + height;
        } else {
            bottom = view.top + last->lineTop - m_nScrollY + height;
            x = view.left + last->Right() - m_nScrollX;
        }
    } else {
        height = (m_nBoxFlags & RICHTEXT_SINGLE_LINE) ? m_nViewHeight
                 : m_font.lfHeight > 0                ? m_font.lfHeight
                                                      : RICHTEXT_FALLBACK_FONT_HEIGHT;
        bottom = view.top + height;
    }
    height = std::max(height, 1);
    m_pCaretCanvas->ResizeSurface(1, height);
    m_pCaretCanvas->Resize(1, height);
    m_pCaretCanvas->Clear();
    m_pCaretCanvas->Show();
    // MoveTo gets the middle of the caret. With the view's top at 100, a line at 40, a scroll of
    // 20 and a height of 16, the bottom is 136 and the middle 128.
    m_pCaretCanvas->MoveTo(x + 1, bottom - height / 2.0);
    m_pCaretCanvas->SetAlpha(1.0);
    m_pCaretCanvas->Changed();
    // The blink of the earlier place is stopped first, or two of them would work on the same
    // alpha.
    StopTimedEventsOf(m_pCaretCanvas->GetId());
    BlinkAlpha(m_pCaretCanvas, 1.0, -1, CARET_BLINK_MS, 1.0, 0.0, nullptr);
    HWND hWnd = m_pCore ? m_pCore->GetMainWnd() : nullptr;
    if (HIMC context = ImmGetContext(hWnd)) {
        // The window wants client coordinates; the scene's are offset by the view's corner.
        RECT scene{0, 0, 0, 0};
        if (ObjectModule* objects = GetObjectModule()) scene = objects->GetViewRect();
        COMPOSITIONFORM form{};
        form.dwStyle = CFS_POINT;
        form.ptCurrentPos = POINT{static_cast<LONG>(m_pCaretCanvas->GetLeft()) - scene.left,
                                  static_cast<LONG>(m_pCaretCanvas->GetTop()) - scene.top};
        ImmSetCompositionWindow(context, &form);
        ImmReleaseContext(hWnd, context);
    }
}

// Hides the caret but keeps m_pCaretItem, so the insertion place outlives the drawing.
void CRichTextBox::HideCaret()
{
    if (!m_pCaretCanvas) return;
    StopTimedEventsOf(m_pCaretCanvas->GetId());
    m_pCaretCanvas->Hide();
    m_pCaretCanvas->Changed();
}

void CRichTextBox::OnFocusLost()
{
    // Without a caret item, later text is appended at the end.
    m_pCaretItem = nullptr;
    HideCaret();
    if (m_nBoxFlags & RICHTEXT_HIDE_ON_FOCUS_LOSS) {
        Hide();
        Changed();
    }
}

bool CRichTextBox::CaretShown() const
{
    return m_pCaretCanvas && m_pCaretCanvas->IsVisible();
}

// With a selection the caret goes to its start and the selection is dropped; the start is saved
// first because ClearSelection nulls it. Otherwise it moves one item back, where the place before
// null is the last item.
void CRichTextBox::CaretLeft()
{
    if (m_bSelecting) return;
    if (m_pSelFirst) {
        RichTextItem* to = m_pSelFirst;
        ClearSelection();
        PlaceImeWindow(to);
        return;
    }
    if (!CaretShown() || !m_pFirstItem || m_pCaretItem == m_pFirstItem) return;
    RichTextItem* before = m_pCaretItem ? PrevItem(m_pCaretItem) : m_pLastItem;
    if (!before) return;
    m_pCaretItem = before;
    if (before->x < m_nScrollX) {
        m_nScrollX = before->x;
        RequestLayout();
    } else if (before->lineTop < m_nScrollY) {
        ScrollUpStep();
    } else {
        PlaceImeWindow(before);
    }
}

// With a selection the caret goes to its end; otherwise it moves one item on. Past the last item
// it becomes null, the end of the text, and there it stays.
void CRichTextBox::CaretRight()
{
    if (m_bSelecting) return;
    if (m_pSelFirst) {
        RichTextItem* to = m_pSelEnd;
        ClearSelection();
        PlaceImeWindow(to);
        return;
    }
    if (!CaretShown() || !m_pCaretItem) return;
    RichTextItem* next = m_pCaretItem->next;
    m_pCaretItem = next;
    if (!next) {
        ScrollToEnd();
        PlaceImeWindow(nullptr);
        return;
    }
    if (m_nBoxFlags & RICHTEXT_SINGLE_LINE) {
        // Two pixels are kept free right of the item. With a right edge of 250, a view of 200 and
        // a scroll of 40, 252 is beyond 240 and the scroll becomes 52.
        if (next->Right() + 2 > m_nScrollX + m_nViewWidth) {
            m_nScrollX = next->Right() - m_nViewWidth + 2;
            RequestLayout();
            return;
        }
    } else if (next->Bottom() > m_nScrollY + m_nViewHeight) {
        ScrollDownStep();
        return;
    }
    PlaceImeWindow(next);
}

RichTextItem* CRichTextBox::CaretTargetOnLine(RichTextItem* lineItem, int x)
{
    if (!lineItem) return nullptr;
    // The probe is the last pixel row above the line's Bottom(). Past the end of a wrapped line
    // CaretItemAt gives an item of the next line, which the test of lineTop below turns down.
    RichTextItem* target = CaretItemAt(x, lineItem->Bottom() - 1);
    if (target && target->lineTop == lineItem->lineTop) return target;
    // Past the end of a wrapped line: before its last item.
    RichTextItem* first = lineItem;
    for (RichTextItem* it = m_pFirstItem; it; it = it->next)
        if (!it->IsHidden() && it->lineTop == lineItem->lineTop) {
            first = it;
            break;
        }
    return LastItemOfLine(first);
}

// Moves the caret to the line above, near the same x. At the end of the text there is no caret
// item, so the position comes from the last item, or from the empty line after a closing break.
void CRichTextBox::CaretUp()
{
    if (!m_pFirstItem || m_bSelecting) return;
    if (m_pSelFirst) {
        m_pCaretItem = m_pSelFirst;
        ClearSelection();
    }
    if (!CaretShown()) return;
    // The line the caret stands on, and where on it.
    int lineTop;
    int x;
    if (m_pCaretItem) {
        lineTop = m_pCaretItem->lineTop;
        x = m_pCaretItem->x;
    } else if (m_pLastItem->IsLineBreak() && !(m_nBoxFlags & RICHTEXT_SINGLE_LINE)) {
        lineTop = m_nLayoutY;
        x = 0;
    } else {
        lineTop = m_pLastItem->lineTop;
        x = m_pLastItem->Right();
    }
    RichTextItem* above = nullptr;
    // The last match wins, so this ends with the last visible item of the nearest line above. On
    // the first line there is none and the caret stays.
    for (RichTextItem* it = m_pFirstItem; it && it != m_pCaretItem; it = it->next)
        if (!it->IsHidden() && it->lineTop < lineTop) above = it;
    if (!above) return;
    RichTextItem* target = CaretTargetOnLine(above, x);
    if (!target) return;
    m_pCaretItem = target;
    if (target->lineTop < m_nScrollY) {
        ScrollUpStep();
        return;
    }
    PlaceImeWindow(target);
}

void CRichTextBox::CaretDown()
{
    if (!m_pFirstItem || m_bSelecting) return;
    if (m_pSelFirst) {
        m_pCaretItem = m_pSelEnd;
        ClearSelection();
    }
    if (!CaretShown() || !m_pCaretItem) return;
    RichTextItem* below = m_pCaretItem->next;
    // The rest of the caret's line is passed over, and hidden items too, as the caret does not
    // stand on them.
    while (below && (below->IsHidden() || below->lineTop == m_pCaretItem->lineTop))
        below = below->next;
    if (!below) {
        ScrollToEnd();
        PlaceImeWindow(nullptr);
        return;
    }
    RichTextItem* target = CaretTargetOnLine(below, m_pCaretItem->x);
    if (!target) return;
    m_pCaretItem = target;
    if (target->Bottom() >= m_nScrollY + m_nViewHeight) {
        ScrollDownStep();
        return;
    }
    PlaceImeWindow(target);
}

// Deletes the selected range and tells whether there was one, so that the callers delete nothing
// more.
bool CRichTextBox::DeleteSelection()
{
    if (!m_pSelFirst) return false;
    DeleteItems(m_pSelFirst, m_pSelEnd);
    ClearSelection();
    // DeleteItems has set m_pCaretItem to the item behind the range, so the caret closes up to the
    // gap.
    PlaceImeWindow(m_pCaretItem);
    RecountLines();
    RequestLayout();
    return true;
}

void CRichTextBox::DeleteAtCaret()
{
    // The order of the tests matters: DeleteSelection does its work here, and a true result ends
    // the method. It comes before the caret test because SetSelection hides the caret.
    if (!m_pFirstItem || DeleteSelection() || !CaretShown()) return;
    if (m_pCaretItem) DeleteItems(m_pCaretItem, m_pCaretItem->next);
    RecountLines();
    RequestLayout();
}

void CRichTextBox::DeleteBeforeCaret()
{
    if (!m_pFirstItem || DeleteSelection() || !CaretShown() || m_pCaretItem == m_pFirstItem) return;
    RichTextItem* before = m_pCaretItem ? PrevItem(m_pCaretItem) : m_pLastItem;
    if (!before) return;
    // The view follows the text that closes up, but not past 0: a scroll of 5 and a width of 8
    // give 0. The width must be read before DeleteItems frees the item.
    if ((m_nBoxFlags & RICHTEXT_SINGLE_LINE) && m_nScrollX > 0) m_nScrollX = std::max(0, m_nScrollX - before->width);
    DeleteItems(before, before->next);
    RecountLines();
    RequestLayout();
}
