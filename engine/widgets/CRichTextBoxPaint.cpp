// Painting and scrolling of the rich text box. A paint pass redraws the visible window of the content onto the
// text canvas; where the view only moved, glyphs painted last time are copied from the saved frame instead of
// rendered again, and the result is the same, pixel for pixel, as a fresh render.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/GameCore.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/ObjectModule.h"
#include "engine/text/TextRenderer.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CInlineObject.h"
#include "engine/widgets/CRichTextBox.h"
#include "engine/widgets/CScrollBar.h"

namespace {

// Inline objects hang on the text canvas while they are placed, following its moves, depth and visibility but not
// its size: a text area resized with the window would otherwise hand its whole size to every picture in it.
constexpr uint32_t LINK_PLACED_OBJECT = 0x1980A3 & ~LINK_SIZE;
// Scroll bars follow the box's moves and depth; hidden with it, shown again only if they were shown. Not its
// size: a box sized by its owner would hand the whole box's size to the bar, which the box's own layout gives
// its width and length.
constexpr uint32_t LINK_SCROLL_BAR = (0x190A3 & ~(LINK_SHOW | LINK_HIDE | LINK_SIZE)) | LINK_REMEMBERED_HIDE;
// Bar size when the skin has no image for it.
constexpr int DEFAULT_BAR_SIZE = 16;

} // namespace

void CRichTextBox::ForgetPaintedFrame()
{
    m_nPaintedScrollY = PAINTED_NOWHERE;
}

void CRichTextBox::GetTextViewRect(RECT* out)
{
    if (!out) return;
    const double cx = m_pTextCanvas ? m_pTextCanvas->GetX() : GetX();
    const double cy = m_pTextCanvas ? m_pTextCanvas->GetY() : GetY();
    const int hw = (m_nViewWidth + 1) / 2;
    const int hh = (m_nViewHeight + 1) / 2;
    *out = RECT{static_cast<LONG>(cx - hw), static_cast<LONG>(cy - hh), static_cast<LONG>(cx + hw),
                static_cast<LONG>(cy + hh)};
}

RichTextItem* CRichTextBox::ItemAtY(int y)
{
    for (RichTextItem* it = m_pFirstItem; it; it = it->next)
        if (!it->IsHidden() && it->Bottom() > y) return it;
    return nullptr;
}

void CRichTextBox::PaintItems(BOOL reuse)
{
    m_bLayoutPending = false;
    if (m_nBoxFlags & RICHTEXT_CARET) reuse = FALSE;
    m_nLastPaintTime = GetTime();
    if (m_pCaretCanvas && m_pCaretCanvas->IsVisible()) PlaceImeWindow(m_pCaretItem);
    if (!m_pTextCanvas) return;
    // A bar that comes or goes with this content lays the text out again in the area it leaves and paints it
    // there: what this pass would draw first in the old area is not drawn at all.
    const uint32_t passes = ++m_nPaintPasses;
    UpdateScrollBars();
    if (m_nPaintPasses != passes) return;
    const size_t pixels = static_cast<size_t>(m_nViewWidth) * m_nViewHeight;
    const bool sameSurface = m_pTextCanvas->GetPixels() && m_pTextCanvas->GetSurfaceWidth() == m_nViewWidth &&
                             m_pTextCanvas->GetSurfaceHeight() == m_nViewHeight;
    bool copy = reuse && sameSurface && std::abs(static_cast<int64_t>(m_nScrollY) - m_nPaintedScrollY) < m_nViewHeight;
    if (copy) {
        // Only ever read after this copy: it takes the text area's size here, once for each size, unfilled.
        if (m_nSavedFrameSize != pixels) {
            m_savedFrame.reset(new (std::nothrow) uint32_t[pixels]);
            m_nSavedFrameSize = m_savedFrame ? pixels : 0;
        }
        copy = m_savedFrame != nullptr;
        if (copy) std::memcpy(m_savedFrame.get(), m_pTextCanvas->GetPixels(), pixels * sizeof(uint32_t));
    }
    HideVisibleObjects();
    // A pass begun inside another takes the canvas from a clear state: what the outer one queued is gone.
    m_vecGlyphDraws.clear();
    int lastX = 0;
    int lastY = 0;
    const int bottom = m_nScrollY + m_nViewHeight;
    for (RichTextItem* it = ItemAtY(m_nScrollY); it && it->lineTop < bottom; it = it->next) {
        if (it->IsHidden()) continue;
        if (it->y < bottom && it->Right() >= m_nScrollX && it->x < m_nScrollX + m_nViewWidth)
            DrawItem(it, copy ? TRUE : FALSE);
        lastX = it->x;
        lastY = it->lineTop;
    }
    DrawQueuedGlyphs();
    m_nPaintedLastX = lastX;
    m_nPaintedLastY = lastY;
    Changed();
    m_nPaintedScrollY = m_nScrollY;
    m_nPaintedScrollX = m_nScrollX;
    m_painted = PaintedFrom();
    if (m_pSelFirst) RefreshSelection();
    UpdateScrollBars();
}

void CRichTextBox::DrawItem(RichTextItem* item, BOOL reuse)
{
    if (item->flags & (RICHTEXT_ITEM_NO_PAINT | RICHTEXT_ITEM_HIDDEN)) return;
    if (item->IsObject()) {
        auto* object = dynamic_cast<CInlineObject*>(FindObjectById(item->ObjectId()));
        if (!object) return;
        RECT view;
        GetTextViewRect(&view);
        object->MoveTo(view.left + item->x + (item->width + 1) / 2 - m_nScrollX,
                       view.top + item->y + (item->height + 1) / 2 - m_nScrollY);
        object->SetClip(&view);
        if (IsVisible()) object->ShowObject(m_nLastPaintTime);
        object->SetDepth(m_pTextCanvas->GetDepth() + 0.001);
        object->Changed();
        m_pTextCanvas->AddChild(object, LINK_PLACED_OBJECT);
        m_vecShownObjects.push_back(object->GetId());
        return;
    }
    const int w = item->width;
    const int h = item->height;
    const int newX = item->x - m_nScrollX;
    const int newY = item->y - m_nScrollY;
    const int oldX = item->x - m_nPaintedScrollX;
    const int oldY = item->y - m_nPaintedScrollY;
    // Painted last time: at or before the last item that pass looked at, in text order (lines, then columns).
    const bool before =
        item->lineTop < m_nPaintedLastY || (item->lineTop == m_nPaintedLastY && item->x <= m_nPaintedLastX);
    const bool inOld = before && oldY >= 0 && oldY + h <= m_nViewHeight && oldX >= 0 && oldX + w <= m_nViewWidth;
    const bool inNew = newY >= 0 && newY + h <= m_nViewHeight && newX >= 0 && newX + w <= m_nViewWidth;
    m_vecGlyphDraws.push_back(GlyphDraw{item, newX, newY, oldX, oldY, reuse && inOld && inNew});
}

void CRichTextBox::DrawQueuedGlyphs()
{
    if (m_vecGlyphDraws.empty()) return;
    uint32_t* pixels = m_pTextCanvas->GetPixels();
    ObjectModule* objects = GetObjectModule();
    TextRenderer* renderer = objects ? objects->GetTextRenderer() : nullptr;
    if (!pixels || !renderer) {
        m_vecGlyphDraws.clear();
        return;
    }
    const int surfaceWidth = m_pTextCanvas->GetSurfaceWidth();
    const int surfaceHeight = m_pTextCanvas->GetSurfaceHeight();
    renderer->Lock();
    TextStyle saved;
    renderer->GetStyle(&saved);
    const RichTextItem* styled = nullptr; // the last item whose style the renderer holds
    for (const GlyphDraw& draw : m_vecGlyphDraws) {
        const RichTextItem* item = draw.item;
        if (draw.copied) {
            for (int r = 0; r < item->height; ++r)
                std::memcpy(pixels + static_cast<size_t>(draw.y + r) * m_nViewWidth + draw.x,
                            m_savedFrame.get() + static_cast<size_t>(draw.fromY + r) * m_nViewWidth + draw.fromX,
                            static_cast<size_t>(item->width) * sizeof(uint32_t));
            continue;
        }
        constexpr uint32_t STYLE = RICHTEXT_ITEM_ITALIC | RICHTEXT_ITEM_BOLD | RICHTEXT_ITEM_UNDERLINE;
        if (!styled || styled->height != item->height || ((styled->flags ^ item->flags) & STYLE) ||
            styled->face != item->face || styled->color != item->color) {
            m_pTextCanvas->SetItalic((item->flags & RICHTEXT_ITEM_ITALIC) ? 1 : 0);
            // A glyph without a face (none given, or none left in a full table) is drawn in the first face.
            m_pTextCanvas->SetFont(item->height, (item->flags & RICHTEXT_ITEM_BOLD) ? 700 : 400,
                                   item->face ? item->face : "宋体");
            m_pTextCanvas->SetUnderline((item->flags & RICHTEXT_ITEM_UNDERLINE) ? 1 : 0);
            m_pTextCanvas->SetColor(item->color, 1.0);
            TextStyle style;
            m_pTextCanvas->GetTextStyle(&style);
            renderer->SetStyle(&style);
            styled = item;
        }
        const char* text = item->text;
        if (m_nBoxFlags & RICHTEXT_PASSWORD) text = (item->flags & RICHTEXT_ITEM_DOUBLE_BYTE) ? "**" : "*";
        if (!renderer->DrawGlyphAt(pixels, surfaceWidth, surfaceHeight, draw.x, draw.y, text))
            renderer->DrawText(pixels, surfaceWidth, surfaceHeight, draw.x, draw.y, text, m_pTextCanvas->GetId());
    }
    renderer->SetStyle(&saved);
    renderer->Unlock();
    m_vecGlyphDraws.clear();
    if (auto* ref = dynamic_cast<CImageRef*>(m_pTextCanvas->GetImage())) ref->MarkChanged();
}

void CRichTextBox::HideVisibleObjects()
{
    if (!m_pTextCanvas) return;
    m_pTextCanvas->Clear();
    for (uint32_t id : m_vecShownObjects) {
        if (auto* object = dynamic_cast<CInlineObject*>(FindObjectById(id))) object->HideObject();
        m_pTextCanvas->RemoveChild(id);
    }
    m_vecShownObjects.clear();
    m_pTextCanvas->Changed();
}

void CRichTextBox::UpdateViewRect()
{
    if (!m_pTextCanvas) return;
    RECT view;
    GetTextViewRect(&view);
    m_pTextCanvas->SetClipRect(view.left, view.top, view.right, view.bottom);
    for (uint32_t id : m_vecShownObjects)
        if (auto* object = dynamic_cast<CInlineObject*>(FindObjectById(id))) object->SetClip(&view);
}

CRichTextBox::PaintedContent CRichTextBox::PaintedFrom()
{
    return PaintedContent{m_nContentTop, m_nContentHeight, m_nContentWidth, m_nItemCount, IsVisible() != FALSE};
}

void CRichTextBox::ScrollTo(int offset)
{
    const int fromX = m_nScrollX;
    const int fromY = m_nScrollY;
    if (m_nBoxFlags & RICHTEXT_SINGLE_LINE) {
        m_nScrollX = std::max(offset, 0);
        if (m_nContentWidth < m_nViewWidth)
            m_nScrollX = 0;
        else if (m_nScrollX + m_nViewWidth > m_nContentWidth)
            m_nScrollX = m_nContentWidth - m_nViewWidth;
    } else {
        m_nScrollY = std::max(offset, m_nContentTop);
        if (m_nContentHeight < m_nViewHeight)
            m_nScrollY = m_nContentTop;
        else if (m_nContentHeight + m_nContentTop <= m_nViewHeight + m_nScrollY)
            m_nScrollY = m_nContentHeight - m_nViewHeight + m_nContentTop;
    }
    // A scroll that leaves the view where the last pass painted it, over the content it painted (its lines and
    // extent, the box shown or not; a change of the items that asks for no paint forgets the frame), has nothing
    // to paint. A caret box paints always: its pass places the input window at the caret.
    const bool painted = m_nScrollX == fromX && m_nScrollY == fromY && m_nPaintedScrollX == m_nScrollX &&
                         m_nPaintedScrollY == m_nScrollY && m_painted == PaintedFrom() &&
                         !(m_nBoxFlags & RICHTEXT_CARET);
    if (!painted) RequestLayout();
    if (m_pSelFirst) SetSelection(m_pSelFirst, m_pSelEnd);
}

void CRichTextBox::ScrollToEnd()
{
    if (m_nBoxFlags & RICHTEXT_SINGLE_LINE) {
        if (m_nContentWidth < m_nViewWidth) return;
        m_nScrollX = m_nContentWidth - m_nViewWidth;
    } else {
        if (m_nContentHeight < m_nViewHeight) return;
        m_nScrollY = m_nContentTop + m_nContentHeight - m_nViewHeight;
    }
    RequestLayout();
}

void CRichTextBox::SyncScroll()
{
    if (m_nScrollY == m_nContentTop) return;
    m_nScrollY = m_nContentTop;
    RequestLayout();
}

void CRichTextBox::ScrollUpStep()
{
    if (m_nBoxFlags & RICHTEXT_SINGLE_LINE) {
        if (m_nScrollX > 0) ScrollTo(m_nScrollX - m_nViewWidth);
        return;
    }
    if (m_nScrollY <= m_nContentTop) return;
    const RichTextItem* top = ItemAtY(m_nScrollY);
    const int h = top ? std::max(1, top->Bottom() - top->lineTop) : std::max(1, GetLineStep());
    ScrollTo(std::max(m_nScrollY - 3 * h, m_nContentTop));
}

void CRichTextBox::ScrollDownStep()
{
    if (m_nBoxFlags & RICHTEXT_SINGLE_LINE) {
        if (m_nViewWidth <= m_nContentWidth) ScrollTo(m_nScrollX + m_nViewWidth);
        return;
    }
    if (m_nViewHeight > m_nContentHeight) return;
    const RichTextItem* top = ItemAtY(m_nScrollY);
    const int h = top ? std::max(1, top->Bottom() - top->lineTop) : std::max(1, GetLineStep());
    ScrollTo(std::min(m_nScrollY + 3 * h, m_nContentTop + m_nContentHeight - m_nViewHeight));
}

void CRichTextBox::ScrollStepUp()
{
    ScrollUpStep();
}

void CRichTextBox::ScrollStepDown()
{
    ScrollDownStep();
}

int CRichTextBox::GetLineStep()
{
    if (!m_pTextCanvas) return 0;
    TextStyle style;
    m_pTextCanvas->GetTextStyle(&style);
    return style.size;
}

void CRichTextBox::CreateScrollBar()
{
    const bool horizontal = (m_nBoxFlags & RICHTEXT_SINGLE_LINE) != 0;
    CScrollBar*& slot = horizontal ? m_pHScrollBar : m_pVScrollBar;
    if (slot || !m_pBackCanvas) return;
    const uint32_t first = horizontal ? 27 : 22;
    ImageRefState images[5];
    for (uint32_t i = 0; i < 5; ++i) {
        const char* name = GetString(first + i);
        images[i] = ImageRefState{};
        if (name && *name) FindResource(&images[i], name, 0);
    }
    auto* bar = new CScrollBar();
    AddObject(bar);
    if (horizontal)
        bar->Create(GetId(), 100, images[0].record ? images[0].height : DEFAULT_BAR_SIZE, 0, 0);
    else
        bar->Create(GetId(), images[0].record ? images[0].width : DEFAULT_BAR_SIZE, 100, 1, 0);
    slot = bar;
    bar->SetDepth(m_pBackCanvas->GetDepth() + 0.2);
    m_pBackCanvas->AddChild(bar, LINK_SCROLL_BAR);
    if (images[0].record) bar->SetBackImage(images[0]);
    if (images[1].record) bar->SetThumbImage(images[1]);
    if (images[2].record) bar->SetPatternImage(images[2]);
    if (horizontal) {
        if (images[3].record) bar->SetLeftButton(images[3]);
        if (images[4].record) bar->SetRightButton(images[4]);
    } else {
        if (images[3].record) bar->SetUpButton(images[3]);
        if (images[4].record) bar->SetDownButton(images[4]);
    }
    bar->Hide();
}

int CRichTextBox::OuterWidth() const
{
    return m_nViewWidth + ((m_bVBarShown && m_pVScrollBar) ? static_cast<int>(m_pVScrollBar->GetWidth()) : 0);
}

int CRichTextBox::OuterHeight() const
{
    return m_nViewHeight + ((m_bHBarShown && m_pHScrollBar) ? static_cast<int>(m_pHScrollBar->GetHeight()) : 0);
}

bool CRichTextBox::ShowBar(CScrollBar* bar, bool* shown, bool on)
{
    if (*shown == on) return false;
    const int width = OuterWidth();
    const int height = OuterHeight();
    *shown = on;
    if (on) {
        bar->SetDepth(m_pBackCanvas->GetDepth() + 0.2);
        if (IsVisible()) bar->Show();
    } else {
        bar->Hide();
    }
    bar->Changed();
    SetTextAreaSize(width, height);
    return true;
}

void CRichTextBox::UpdateScrollBars()
{
    // Showing or hiding a bar lays the text out again, which paints, which comes back here.
    if (!(m_nBoxFlags & RICHTEXT_SCROLLBARS) || m_bUpdatingBars || !m_pBackCanvas) return;
    m_bUpdatingBars = true;
    if (m_pVScrollBar) {
        if (m_nContentHeight > m_nViewHeight) {
            ShowBar(m_pVScrollBar, &m_bVBarShown, true);
        } else if (ShowBar(m_pVScrollBar, &m_bVBarShown, false) && m_nContentHeight > m_nViewHeight) {
            // Lines of mixed heights can fall so that the text fits beside the bar but not without it.
            ShowBar(m_pVScrollBar, &m_bVBarShown, true);
        } else if (!m_bVBarShown && m_pVScrollBar->IsVisible()) {
            m_pVScrollBar->Hide();
            m_pVScrollBar->Changed();
        }
        const double page = std::min(m_nViewHeight, m_nContentHeight);
        m_pVScrollBar->SetScrollInfo(m_nScrollY - m_nContentTop, page, m_nContentHeight, GetLineStep());
    }
    if (m_pHScrollBar) {
        if (m_nContentWidth > m_nViewWidth) {
            ShowBar(m_pHScrollBar, &m_bHBarShown, true);
        } else if (!ShowBar(m_pHScrollBar, &m_bHBarShown, false) && m_pHScrollBar->IsVisible()) {
            m_pHScrollBar->Hide();
            m_pHScrollBar->Changed();
        }
        const double page = std::min(m_nViewWidth, m_nContentWidth);
        m_pHScrollBar->SetScrollInfo(m_nScrollX, page, m_nContentWidth, GetLineStep());
    }
    m_bUpdatingBars = false;
}

void CRichTextBox::RedrawBackground()
{
    if (!m_pBackCanvas) return;
    m_pBackCanvas->Clear();
    if (m_nBoxFlags & RICHTEXT_BACK_IMAGE) {
        ImageRefState image;
        FindResource(&image, m_strBackImage, 0);
        m_pBackCanvas->DrawImage(&image, 0, 0, -1, -1, 0.0, 1.0);
    }
    m_pBackCanvas->Changed();
}

void CRichTextBox::SetBackColor(COLORREF color)
{
    m_nBoxFlags = (m_nBoxFlags | RICHTEXT_BACK_COLOR) & ~RICHTEXT_BACK_IMAGE;
    if (m_pBackCanvas) m_pBackCanvas->SetBackColor(color);
    RedrawBackground();
}

void CRichTextBox::SetBackImage(const char* name)
{
    if (m_pBackCanvas) m_pBackCanvas->SetBackColor(IMAGE_DEFAULT_COLOR_KEY);
    m_nBoxFlags = (m_nBoxFlags | RICHTEXT_BACK_IMAGE) & ~RICHTEXT_BACK_COLOR;
    m_strBackImage = name ? name : "";
    RedrawBackground();
}

void CRichTextBox::SetBackSize(int width, int height)
{
    if (!m_pBackCanvas || width < 1 || height < 1) return;
    m_pBackCanvas->ResizeSurface(width, height);
    m_pBackCanvas->Resize(width, height);
    RedrawBackground();
}

void CRichTextBox::DrawBackImage(const ImageRefState* image, int x, int y, int width, int height)
{
    if (!m_pBackCanvas) return;
    m_pBackCanvas->DrawImage(image, x, y, width, height, 0.0, 1.0);
    m_pBackCanvas->Changed();
}
