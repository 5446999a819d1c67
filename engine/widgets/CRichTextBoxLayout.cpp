// The rich text box's item list and its layout: runs are linked in (at the end, or at the caret), lines are
// broken greedily against the text area and bottom-aligned, old lines fall off the top beyond maxLines, and the
// list is edited by deletion and hiding.
#include <algorithm>
#include <new>

#include "engine/paint/CCanvasObject.h"
#include "engine/scene/ObjectModule.h"
#include "engine/widgets/CInlineObject.h"
#include "engine/widgets/CLinkObject.h"
#include "engine/widgets/CRichTextBox.h"
#include "engine/widgets/CScrollBar.h"

// Takes a piece from the pool and builds an empty item in it. The result is null if the pool has
// none to give, which InsertItem accepts.
RichTextItem* CRichTextBox::NewItem()
{
    void* piece = m_itemPool.Alloc(sizeof(RichTextItem));
    return piece ? new (piece) RichTextItem{} : nullptr;
}

// Adds an item to the pending run, which is not part of the list and has no positions until
// CommitLine takes it over.
void CRichTextBox::InsertItem(RichTextItem* item)
{
    if (!item) return;
    item->next = nullptr;
    if (m_pRunLast)
        m_pRunLast->next = item;
    else
        m_pRunFirst = item;
    m_pRunLast = item;
    ++m_nRunCount;
}

// Prepares an object for the text area and makes the item that stands for it. The item keeps the
// object's id and size, not a pointer, so a removed object is later just not found.
RichTextItem* CRichTextBox::NewObjectItem(CInlineObject* object)
{
    if (!object) return nullptr;
    if (GetFlags() & OBJECT_FLAG_TOP_LAYER) object->SetTopLayer();
    RECT view;
    GetTextViewRect(&view);
    object->SetClip(&view);
    object->SetDepth(GetObjectDepth());
    object->Changed();
    RichTextItem* item = NewItem();
    if (!item) return nullptr;
    item->flags = RICHTEXT_ITEM_OBJECT;
    // The item's sizes have 16 bits. Without the clamp a width of 70000 would wrap to 4464; with
    // it the item gets 65535.
    item->width = static_cast<uint16_t>(std::clamp(object->GetPixelWidth(), 0, 0xFFFF));
    item->height = static_cast<uint16_t>(std::clamp(object->GetPixelHeight(), 0, 0xFFFF));
    item->SetObjectId(object->GetId());
    item->spacing = 2 * m_nGlyphSpacing;
    return item;
}

void CRichTextBox::AppendObjectItem(CInlineObject* object)
{
    if (!object) return;
    // The object needs its id first, because the item refers to it by that id.
    if (!object->GetId()) AddObject(object);
    if (object->GetPixelWidth() > m_nViewWidth || object->GetPixelHeight() > m_nViewHeight) {
        const EventRecord fit = MakeEventRecord(0, RICHTEXT_ID_FIT_SIZE, static_cast<EventParam>(m_nViewWidth),
                                                static_cast<EventParam>(m_nViewHeight));
        // The object is asked directly and not through the queue, so its new size is there when
        // NewObjectItem reads it.
        object->OnEvent(&fit);
    }
    PrepareInsertion();
    m_pRunFirst = m_pRunLast = nullptr;
    m_nRunCount = 0;
    InsertItem(NewObjectItem(object));
    CommitLine();
    AfterAppend();
    RequestLayout();
}

// Settles where the next run goes. A box without a caret appends, so the caret item is dropped. In
// one with a caret the new content replaces the selection, and the deletion leaves the caret item
// behind the gap.
void CRichTextBox::PrepareInsertion()
{
    if (!(m_nBoxFlags & RICHTEXT_CARET)) {
        m_pCaretItem = nullptr;
    } else if (m_pSelFirst) {
        DeleteAtCaret();
        ClearSelection();
    }
}

// Moves the pending run into the list, at the caret if there is one, otherwise at the end, where
// it is laid out from the stored end position.
void CRichTextBox::CommitLine()
{
    if (!m_pRunFirst) return;
    RichTextItem* first = m_pRunFirst;
    RichTextItem* last = m_pRunLast;
    const int count = m_nRunCount;
    m_pRunFirst = m_pRunLast = nullptr;
    m_nRunCount = 0;
    // To insert, the list is cut before the caret item, the run is appended, and the rest is put
    // back. With the caret before "c" in "abcd", adding "x" goes through "ab" and "abx" to
    // "abxcd", and the caret still stands before "c".
    if (m_pCaretItem && m_pFirstItem) {
        RichTextItem* tail = m_pCaretItem;
        DetachFrom(tail);
        AppendRun(first);
        AppendRun(tail);
        return;
    }
    if (m_pLastItem)
        m_pLastItem->next = first;
    else
        m_pFirstItem = first;
    // The run is linked in before this call, because Layout may go back to the start of the open
    // line and walk from there into the new items.
    const POINT end = Layout(m_nLayoutX, m_nLayoutY, first, count);
    m_nLayoutX = end.x;
    m_nLayoutY = end.y;
    m_pLastItem = last;
    m_nItemCount += count;
    m_nContentHeight = m_pLastItem->Bottom() - m_nContentTop;
    TrimLines();
}

// Gives the distance from one line's top to the next. Spacing of 0 or more is a share of the
// height, and negative spacing is a fixed number of pixels: for a height of 20, 0.5 gives 30 and
// -4 gives 24.
int CRichTextBox::LineAdvance(int h) const
{
    if (m_dLineSpacing >= 0) return static_cast<int>((m_dLineSpacing + 1.0) * h);
    return static_cast<int>(h - m_dLineSpacing);
}

// The part of LineAdvance beyond the height itself: for a height of 20, a spacing of 0.5 gives 10
// and -4 gives 4.
int CRichTextBox::LineGap(int h) const
{
    return static_cast<int>(m_dLineSpacing >= 0 ? h * m_dLineSpacing : -m_dLineSpacing);
}

// Steps to the next shown item and gives the hidden ones between the position of the item before
// them. They thus belong to a line, which the methods that walk a line by its lineTop depend on.
RichTextItem* CRichTextBox::NextVisibleItem(RichTextItem* item)
{
    if (!item) return nullptr;
    RichTextItem* before = item;
    RichTextItem* it = item->next;
    while (it && it->IsHidden()) {
        it->x = before->x;
        it->y = before->y;
        it->lineTop = before->lineTop;
        before = it;
        it = it->next;
    }
    return it;
}

// Places items from the point given and returns the point where the next one would go. The height
// of an unfinished line is carried between calls in m_nLineHeight, and finished lines are added to
// m_nLineCount. With a view of 100, no spacing and three items 40 wide and 16 high, two fill the
// first line, the third starts the second, and the result is (40, 16).
POINT CRichTextBox::Layout(int x, int y, RichTextItem* first, int count)
{
    if (first && first->IsHidden()) {
        first->x = x;
        first->y = y;
        first->lineTop = y;
        first = NextVisibleItem(first);
    }
    // In single-line mode nothing wraps: the items follow one another to the end of the list, and
    // the content width grows with them.
    if (m_nBoxFlags & RICHTEXT_SINGLE_LINE) {
        m_nLineHeight = m_nViewHeight;
        int rx = x;
        for (RichTextItem* item = first; item; item = NextVisibleItem(item)) {
            item->x = rx;
            rx += item->Advance();
            item->y = std::max(0, item->lineTop - item->height + m_nViewHeight - 1);
            item->lineTop = y;
        }
        m_nContentWidth = std::max(m_nContentWidth, rx);
        return POINT{rx, y};
    }

    const int64_t viewWidth = m_nViewWidth;
    int lineH = m_nLineHeight;
    // Where this call's first item stands on a line begun earlier; 0 means the line starts in this
    // call.
    int startX = x;
    bool lineBreak = false;
    RichTextItem* lineStart = first;
    auto placeLine = [&](RichTextItem* from, RichTextItem* to, int left, int top, int height) {
        int px = left;
        for (RichTextItem* it = from; it && it != to; it = NextVisibleItem(it)) {
            it->x = px;
            it->lineTop = top;
            // Items rest on the bottom of the line: in a line at 40 with height 20, an item 12
            // high gets y 48.
            it->y = top + height - it->height;
            px += it->Advance();
            m_nContentWidth = std::max(m_nContentWidth, px);
        }
    };
    // A line that came from an earlier call and grew taller is laid out again from its start, and painted again.
    auto reopenTallerLine = [&]() {
        // Nothing needs to be redone when the whole line belongs to this call or the height has
        // not grown. Setting startX to 0 at the end makes placeLine begin at the left edge again.
        if (startX == 0 || lineH <= m_nLineHeight) return;
        for (RichTextItem* it = m_pFirstItem; it; it = it->next)
            if (!it->IsHidden() && it->lineTop == y) {
                lineStart = it;
                break;
            }
        m_nPaintedLastX = 0;
        m_nPaintedLastY = y - 1;
        startX = 0;
    };

    // The next line begins with the item given. A line that holds only an item wider than the text area is as
    // high as the item, without the spacing of lines.
    bool wideLine = false;
    auto endLine = [&](RichTextItem* next) {
        ++m_nLineCount;
        y += wideLine ? lineH : LineAdvance(lineH);
        wideLine = false;
        x = 0;
        startX = 0;
        lineH = 0;
        lineBreak = false;
        lineStart = next;
    };

    int n = 0;
    RichTextItem* item = first;
    while (item && n < count) {
        const int adv = item->Advance();
        // This is for the first item of a call: later on, the look-ahead below has already ended a
        // full line. The test for x above 0 keeps an item that is too wide from leaving an empty
        // line in front of it.
        if (x > 0 && x + adv > viewWidth) {
            // The line begun before has no room for this item: it ends without it.
            endLine(item);
        }
        x += adv;
        lineH = std::max<int>(lineH, item->height);
        // An item wider than the text area has a line of its own.
        if (adv > viewWidth) wideLine = lineBreak = true;
        if (item->IsLineBreak()) lineBreak = true;
        ++n;
        RichTextItem* next = NextVisibleItem(item);
        // The next item is looked at now, so a full line is placed as soon as it is known to be
        // full. The placing must come before endLine, which resets the line's start, top and
        // height.
        if (lineBreak || (next && x + next->Advance() > viewWidth)) {
            reopenTallerLine();
            placeLine(lineStart, next, startX, y, lineH);
            endLine(next);
        }
        item = next;
    }
    reopenTallerLine();
    // The last line is placed but not counted, as it can still grow. The next call goes on from
    // the returned point and m_nLineHeight.
    if (lineStart && lineStart != item) placeLine(lineStart, item, startX, y, lineH);
    m_nLineHeight = lineH;
    return POINT{x, y};
}

// Drops lines from the top until the limit holds, then sets the content height. Content taller
// than the view gets some room below it; shorter content is scrolled back to its top.
void CRichTextBox::TrimLines()
{
    // A box keeps at least one finished line, or the loop would wait for a line that can never go.
    const int keep = std::max(m_nMaxLines, 1);
    while (m_nLineCount > keep) {
        const int before = m_nLineCount;
        RemoveFirstLine();
        if (m_nLineCount == before) break;
    }
    if (m_pLastItem) m_nContentHeight = m_pLastItem->Bottom() - m_nContentTop;
    if (m_nContentHeight > m_nViewHeight && m_pLastItem) {
        if (m_nBoxFlags & RICHTEXT_CARET) {
            const int lastLine = m_pLastItem->Bottom() - m_pLastItem->lineTop;
            // A box with a caret gets room for a further line: with a last line of 20, no spacing
            // and a minimum gap of 2, that is 20 pixels.
            m_nContentHeight += std::max(LineAdvance(lastLine), m_nMinLineGap);
        } else {
            m_nContentHeight += m_nMinLineGap;
        }
    } else if (m_nContentHeight < m_nViewHeight) {
        m_nScrollY = m_nContentTop;
    }
}

// Frees the first line without moving the rest: the other items keep their coordinates and
// m_nContentTop goes down instead. If the line reached from 0 to 20, the content now starts at 20.
// Nothing happens with fewer than two finished lines.
void CRichTextBox::RemoveFirstLine()
{
    if (m_nLineCount < 2 || !m_pFirstItem) return;
    const int top = m_pFirstItem->lineTop;
    int bottom = m_pFirstItem->Bottom();
    RichTextItem* it = m_pFirstItem;
    while (it && it->lineTop == top) {
        RichTextItem* next = it->next;
        if (!it->IsHidden()) bottom = std::max(bottom, it->Bottom());
        FreeItem(it);
        --m_nItemCount;
        it = next;
    }
    m_pFirstItem = it;
    // When the last item has gone too, the next text begins below the removed line, at the new
    // content top.
    if (!it) {
        m_pLastItem = nullptr;
        m_nLayoutX = 0;
        m_nLayoutY = bottom;
        m_nLineHeight = 0;
    }
    // The old content top is needed for the difference, so it is replaced afterwards.
    m_nContentHeight -= bottom - m_nContentTop;
    m_nContentTop = bottom;
    if (m_nScrollY < m_nContentTop) m_nScrollY = m_nContentTop;
    --m_nLineCount;
}

// Works out the counts and the content size again from the items' positions, for use after edits.
// Lines are counted by changes of lineTop: tops of 0, 16 and 32 make 2 finished lines, or 3 if the
// layout position already stands below the last item.
void CRichTextBox::RecountLines()
{
    int lines = 0;
    int width = 0;
    int count = 0;
    bool haveTop = false;
    int top = 0;
    const RichTextItem* lastVisible = nullptr;
    for (RichTextItem* it = m_pFirstItem; it; it = it->next) {
        ++count;
        if (it->IsHidden()) continue;
        if (haveTop && it->lineTop != top) ++lines;
        top = it->lineTop;
        haveTop = true;
        width = std::max(width, it->x + it->Advance());
        lastVisible = it;
    }
    // The line being filled is not counted; after a finished last line it is the empty one below it.
    if (lastVisible && !(m_nBoxFlags & RICHTEXT_SINGLE_LINE) && m_nLayoutY != lastVisible->lineTop) ++lines;
    m_nLineCount = lines;
    m_nContentWidth = width;
    m_nItemCount = count;
    m_nContentHeight = lastVisible ? lastVisible->Bottom() - m_nContentTop : 0;
}

// The list is linked forward only, so this walks from its start. The first item has none before it
// and gives null.
RichTextItem* CRichTextBox::PrevItem(const RichTextItem* item)
{
    for (RichTextItem* it = m_pFirstItem; it; it = it->next)
        if (it->next == item) return it;
    return nullptr;
}

RichTextItem* CRichTextBox::LastItemOfLine(RichTextItem* item)
{
    if (!item) return nullptr;
    RichTextItem* last = item;
    // Hidden items carry the lineTop of their line, so they do not end the walk, but they are not
    // returned as its last item.
    for (RichTextItem* it = item->next; it && it->lineTop == item->lineTop; it = it->next)
        if (!it->IsHidden()) last = it;
    return last;
}

bool CRichTextBox::IsInList(const RichTextItem* item) const
{
    for (const RichTextItem* it = m_pFirstItem; it; it = it->next)
        if (it == item) return true;
    return false;
}

// Hidden items count, so an index stays the same when items are hidden or shown. An index outside
// the list gives null.
RichTextItem* CRichTextBox::ItemAtIndex(int index)
{
    if (index < 0) return nullptr;
    RichTextItem* it = m_pFirstItem;
    for (int i = 0; it && i < index; ++i)
        it = it->next;
    return it;
}

// Cuts the list before the item and sets the layout position to where the next run has to go on.
// The cut part stays linked, and the caller must append or free it. Returns the item before the
// cut, or null if the list is now empty.
RichTextItem* CRichTextBox::DetachFrom(RichTextItem* item)
{
    if (!item) return nullptr;
    ForgetPaintedFrame();
    for (RichTextItem* it = item; it; it = it->next)
        --m_nItemCount;
    if (item == m_pFirstItem) {
        m_nLayoutX = 0;
        m_nLayoutY = m_nContentTop;
        m_nLineHeight = 0;
        m_pFirstItem = m_pLastItem = nullptr;
        return nullptr;
    }
    RichTextItem* before = PrevItem(item);
    if (!before) return nullptr;
    before->next = nullptr;
    m_pLastItem = before;
    // Layout starts from this height, so the old one must go, or the line would stay as tall as an
    // item that was cut off.
    m_nLineHeight = 0;
    if (before->IsLineBreak() || before->Advance() > m_nViewWidth) {
        // The line before ended for good: what follows starts the next one.
        m_nLayoutX = 0;
        m_nLayoutY = item->lineTop;
        return before;
    }
    // The rest of the text continues the line of the item before, which is laid out again on its own (it may
    // have been taller for an item that goes) so that what follows fills it from its end.
    RichTextItem* lineFirst = before;
    for (RichTextItem* it = m_pFirstItem; it; it = it->next)
        if (!it->IsHidden() && it->lineTop == before->lineTop) {
            lineFirst = it;
            break;
        }
    int count = 0;
    for (RichTextItem* it = lineFirst; it; it = it->next)
        ++count;
    // Layout counts the lines it finishes, and this line is being laid out a second time, so the
    // count is put back.
    const int lines = m_nLineCount;
    const POINT end = Layout(0, before->lineTop, lineFirst, count);
    m_nLineCount = lines;
    m_nLayoutX = end.x;
    m_nLayoutY = end.y;
    return before;
}

// Links a run to the end of the list, lays it out from the stored position and counts again. The
// run must end in null, as its length is found by walking it. A null run changes nothing.
void CRichTextBox::AppendRun(RichTextItem* first)
{
    if (!first) return;
    int n = 1;
    RichTextItem* last = first;
    while (last->next) {
        last = last->next;
        ++n;
    }
    if (m_pLastItem)
        m_pLastItem->next = first;
    else
        m_pFirstItem = first;
    m_pLastItem = last;
    const POINT end = Layout(m_nLayoutX, m_nLayoutY, first, n);
    m_nLayoutX = end.x;
    m_nLayoutY = end.y;
    m_nItemCount += n;
    RecountLines();
}

// Frees the range without mending the links around it, so the range has to be cut off the list
// first.
void CRichTextBox::FreeItems(RichTextItem* first, RichTextItem* end)
{
    for (RichTextItem* it = first; it && it != end;) {
        RichTextItem* next = it->next;
        FreeItem(it);
        it = next;
    }
}

// Gives an item back together with what hangs on it: an object item takes its object along, and
// the first item of a link takes the link object. The scene objects go first, because they are
// found through the item and its map entry.
void CRichTextBox::FreeItem(RichTextItem* item)
{
    if (!item) return;
    if (item->IsObject()) {
        if (CEngineObject* object = FindObjectById(item->ObjectId())) RemoveObject(object, TRUE);
    } else if ((item->flags & RICHTEXT_ITEM_LINK_TEXT) && (item->flags & RICHTEXT_ITEM_LINK_FIRST)) {
        if (CLinkObject* link = FindLinkObject(item)) RemoveObject(link, TRUE);
    }
    // The pool may hand this address out again, and a new item must not inherit the old link.
    m_linkMap.erase(item);
    // Nothing keeps pointing at an item that goes back to the pool.
    if (m_pCaretItem == item) m_pCaretItem = item->next;
    if (m_pSelFirst == item || m_pSelEnd == item) ClearSelection();
    m_itemPool.Free(item);
}

// Removes the items from first up to end in four steps: cut the list, free the range, append the
// rest again, count. Afterwards the caret item is the one behind the gap, or null at the end of
// the text.
void CRichTextBox::DeleteItems(RichTextItem* first, RichTextItem* end)
{
    if (!first) return;
    // An end that does not follow first would be linked in again after it was left in the list.
    bool endFollows = end == nullptr;
    for (RichTextItem* it = first; it && !endFollows; it = it->next)
        endFollows = it == end;
    // Without an end that follows, everything from first on is deleted.
    if (!endFollows) end = nullptr;
    RichTextItem* before = DetachFrom(first);
    FreeItems(first, end);
    AppendRun(end);
    // AppendRun does not count when there is no rest to append, so the count is made here as well.
    RecountLines();
    m_pCaretItem = before ? before->next : m_pFirstItem;
}

void CRichTextBox::DeleteItem(RichTextItem* item)
{
    if (item) DeleteItems(item, item->next);
}

void CRichTextBox::DeleteItemAt(int index)
{
    if (index < m_nItemCount) DeleteItem(ItemAtIndex(index));
}

// Deletes the first item that stands for this object. If the object is to stay, the item's id is
// set to 0 before the deletion, so FreeItem has no object to remove.
void CRichTextBox::RemoveObjectItem(uint32_t objectId, BOOL removeObject)
{
    if (!objectId) return;
    RichTextItem* item = m_pFirstItem;
    while (item && !(item->IsObject() && item->ObjectId() == objectId))
        item = item->next;
    if (!item) return;
    if (!removeObject) {
        item->SetObjectId(0);
        m_linkMap.erase(item);
    }
    DeleteItems(item, item->next);
}

void CRichTextBox::HideItemAt(int index)
{
    if (index >= m_nItemCount) return;
    RichTextItem* item = ItemAtIndex(index);
    if (!item) return;
    // The item stays in the list and keeps its index. The others keep their places until they are
    // laid out again.
    item->flags |= RICHTEXT_ITEM_HIDDEN;
    if (item->IsObject())
        if (auto* object = dynamic_cast<CInlineObject*>(FindObjectById(item->ObjectId()))) object->HideObject();
    ForgetPaintedFrame();
}

void CRichTextBox::ShowItemAt(int index)
{
    if (index >= m_nItemCount) return;
    if (RichTextItem* item = ItemAtIndex(index)) item->flags &= ~RICHTEXT_ITEM_HIDDEN;
    ForgetPaintedFrame();
}

void CRichTextBox::ShowAllItems()
{
    for (RichTextItem* it = m_pFirstItem; it; it = it->next)
        it->flags &= ~RICHTEXT_ITEM_HIDDEN;
    ForgetPaintedFrame();
}

// Layout reads sizes from the items and not from the objects, so after a resize they are copied
// over here. This has to come before the new layout.
void CRichTextBox::FitObjects()
{
    for (RichTextItem* it = m_pFirstItem; it; it = it->next) {
        if (!it->IsObject()) continue;
        auto* object = dynamic_cast<CInlineObject*>(FindObjectById(it->ObjectId()));
        if (!object) continue;
        const EventRecord fit =
            MakeEventRecord(object->GetId(), RICHTEXT_ID_FIT_SIZE, static_cast<EventParam>(m_nViewWidth),
                            static_cast<EventParam>(m_nViewHeight));
        object->OnEvent(&fit);
        it->width = static_cast<uint16_t>(std::clamp(object->GetPixelWidth(), 0, 0xFFFF));
        it->height = static_cast<uint16_t>(std::clamp(object->GetPixelHeight(), 0, 0xFFFF));
    }
}

// Gathers many requests into one paint: while one is queued, further requests return at once. A
// box in immediate mode paints right here.
void CRichTextBox::RequestLayout()
{
    if (m_bLayoutPending) return;
    if (m_nBoxFlags & RICHTEXT_IMMEDIATE) {
        PaintItems(TRUE);
        return;
    }
    m_bLayoutPending = true;
    const EventRecord paint = MakeEventRecord(GetId(), RICHTEXT_ID_PAINT);
    // If the event could not be queued, the flag must come down, or later requests would wait for
    // a paint that does not come.
    if (!Delay(5, &paint)) m_bLayoutPending = false;
}

void CRichTextBox::Refresh()
{
    RequestLayout();
}

void CRichTextBox::SetMaxLines(int n)
{
    m_nMaxLines = n;
    // A limit below 1 works like 1, since TrimLines keeps one finished line.
    TrimLines();
}

// Splits the outer size between the text and a shown scroll bar, resizes the canvases and objects,
// and lays the whole list out again. Sizes below 1, or a missing text canvas, change nothing.
void CRichTextBox::SetTextAreaSize(int width, int height)
{
    if (!m_pTextCanvas || width < 1 || height < 1) return;
    const double cx = GetX();
    const double cy = GetY();
    if ((m_nBoxFlags & RICHTEXT_SCROLLBARS) && m_bVBarShown && m_pVScrollBar) {
        const int bar = static_cast<int>(m_pVScrollBar->GetWidth());
        m_nViewWidth = std::max(1, width - bar);
        m_nViewHeight = height;
        // Positions are centres. With no margins, a width of 300 around 150 and a bar of 16, the
        // text is 284 wide around 142 and the bar stands at 292, filling 284 to 300.
        m_pTextCanvas->MoveTo(cx + m_nMarginLeft - bar / 2.0, cy + m_nMarginTop);
        m_pVScrollBar->MoveTo(m_pTextCanvas->GetX() + m_nViewWidth / 2.0 + bar / 2.0, m_pTextCanvas->GetY());
        m_pVScrollBar->Resize(bar, height);
    } else if ((m_nBoxFlags & RICHTEXT_SCROLLBARS) && m_bHBarShown && m_pHScrollBar) {
        const int bar = static_cast<int>(m_pHScrollBar->GetHeight());
        m_nViewWidth = width;
        m_nViewHeight = std::max(1, height - bar);
        m_pTextCanvas->MoveTo(cx, cy - bar / 2.0);
        m_pHScrollBar->MoveTo(m_pTextCanvas->GetX(), m_pTextCanvas->GetY() + m_nViewHeight / 2.0 + bar / 2.0);
        m_pHScrollBar->Resize(width, bar);
    } else {
        m_nViewWidth = width;
        m_nViewHeight = height;
        m_pTextCanvas->MoveTo(cx + m_nMarginLeft, cy + m_nMarginTop);
    }
    for (CCanvasObject* canvas : {m_pTextCanvas, m_pSelCanvas}) {
        if (!canvas) continue;
        canvas->ResizeSurface(m_nViewWidth, m_nViewHeight);
        canvas->Resize(m_nViewWidth, m_nViewHeight);
        canvas->Clear();
        canvas->Changed();
    }
    if (m_pSelCanvas) m_pSelCanvas->MoveTo(m_pTextCanvas->GetX(), m_pTextCanvas->GetY());
    FitObjects();
    UpdateViewRect();
    ForgetPaintedFrame();
    if (!m_pFirstItem) {
        m_nContentWidth = m_nContentHeight = 0;
        m_nScrollY = m_nContentTop;
    } else {
        // The item is remembered and not its position, because the new layout changes lineTop.
        RichTextItem* top = ItemAtY(m_nScrollY);
        m_nLayoutX = 0;
        m_nLayoutY = m_nContentTop;
        // Layout adds to the line count and goes on from the line height, so both start from 0 for
        // a full pass.
        m_nLineCount = 0;
        m_nLineHeight = 0;
        if (!(m_nBoxFlags & RICHTEXT_SINGLE_LINE)) m_nContentWidth = 0;
        const POINT end = Layout(0, m_nContentTop, m_pFirstItem, m_nItemCount);
        m_nLayoutX = end.x;
        m_nLayoutY = end.y;
        // The line that stood at the top of the view stays there.
        if (top) m_nScrollY = top->lineTop;
        m_nContentHeight = m_pLastItem->Bottom() - m_nContentTop;
        if (m_nBoxFlags & RICHTEXT_SINGLE_LINE)
            m_nContentWidth = std::max(m_nContentWidth, m_pLastItem->Right());
        else
            m_nContentWidth = m_nViewWidth;
        TrimLines();
        AfterAppend();
    }
    UpdateViewRect();
    PaintItems(FALSE);
}

// Adapts the box after its content has changed: it fits its height to the content if it may, or
// else scrolls so that the end of the text or the caret comes into view.
void CRichTextBox::AfterAppend()
{
    if (m_nBoxFlags & RICHTEXT_AUTO_HEIGHT) {
        if (GetViewHeight() - GetHeight() > m_nContentHeight && m_nViewHeight != m_nContentHeight &&
            m_nContentHeight > 0 && m_pBackCanvas) {
            // The box grows or shrinks to its content, its top edge where it was.
            const double top = GetTop();
            SetBackSize(static_cast<int>(m_pBackCanvas->GetWidth()), m_nContentHeight);
            MoveTo(GetX(), top + m_nContentHeight / 2.0);
            // The height added back is what the text view loses to a horizontal bar, so the view
            // ends up as high as the content. SetTextAreaSize calls this method again, and equal
            // heights then stop the resizing.
            SetTextAreaSize(OuterWidth(), m_nContentHeight + OuterHeight() - m_nViewHeight);
            Changed();
            return;
        }
    }
    if (!(m_nBoxFlags & RICHTEXT_FOLLOW)) return;
    if (!(m_nBoxFlags & RICHTEXT_SINGLE_LINE)) {
        if (!m_pCaretItem) {
            ScrollToEnd();
        } else {
            const int top = m_pCaretItem->lineTop;
            if (top + m_pCaretItem->height >= m_nScrollY + m_nViewHeight || top < m_nScrollY) ScrollTo(top);
        }
        return;
    }
    const int end = m_pCaretItem ? m_pCaretItem->Right() : m_nContentWidth;
    // The end is kept two pixels inside the view: with an end of 250, a view of 200 and a scroll
    // of 40, the scroll becomes 52.
    if (end - m_nScrollX >= m_nViewWidth) m_nScrollX = end - m_nViewWidth + 2;
}

// Empties the box and starts its coordinates at 0 again. The objects go first, while the items
// that name them can still be read.
void CRichTextBox::Clear()
{
    HideVisibleObjects();
    ClearSelection();
    RemoveAllObjects();
    m_pRunFirst = m_pRunLast = nullptr;
    m_nRunCount = 0;
    m_nLayoutX = m_nLayoutY = 0;
    m_nContentTop = 0;
    m_nScrollX = m_nScrollY = 0;
    ForgetPaintedFrame();
    m_nContentHeight = m_nContentWidth = 0;
    m_nLineHeight = 0;
    m_nLineCount = 0;
    m_nItemCount = 0;
    m_pCaretItem = m_pFirstItem = m_pLastItem = nullptr;
    m_nHoverObject = 0;
    m_nFaceCount = m_nCreatedFaceCount;
    if (m_pTextCanvas) {
        m_pTextCanvas->Clear();
        m_pTextCanvas->Changed();
    }
    // This takes back all items at once, so the list, run, caret and selection pointers have to be
    // null by now.
    m_itemPool.Reset();
    UpdateScrollBars();
    // The caret is placed last, because an empty box puts it by the fields reset above.
    if (m_pCaretCanvas && m_pCaretCanvas->IsVisible()) PlaceImeWindow(nullptr);
}

void CRichTextBox::RemoveAllObjects()
{
    for (RichTextItem* it = m_pFirstItem; it; it = it->next)
        if (it->IsObject())
            if (CEngineObject* object = FindObjectById(it->ObjectId())) RemoveObject(object, TRUE);
    // Link objects have no object item of their own and are reached through the map. Ids whose
    // object is already gone are skipped.
    for (const auto& entry : m_linkMap)
        if (CEngineObject* link = FindObjectById(entry.second)) RemoveObject(link, TRUE);
    m_linkMap.clear();
}
