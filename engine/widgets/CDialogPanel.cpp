/*
 * Builds a window of any size by cutting one frame image along the edges of its hole and
 * stretching the pieces round a client area. LoadFrame fills the source rectangles, SetClientSize
 * derives the destination rectangles from their border sizes, and DrawFrame paints from both, so
 * the cut has to come before the sizing. Caption and client canvases hang on the frame canvas, and
 * DrawFrame sizes and places them again whenever the layout changes. GetClientCanvas makes the
 * client canvas late, while SetClientCanvas swaps in another.
 */
#include "engine/widgets/CDialogPanel.h"

#include "engine/paint/CCanvasObject.h"

namespace {

int32_t Width(const RECT& r)
{
    return r.right - r.left;
}
int32_t Height(const RECT& r)
{
    return r.bottom - r.top;
}

} // namespace

CDialogPanel::CDialogPanel() = default;

void CDialogPanel::Create(const ImageRefState* frame, const ImageRefState* clientImage, int clientWidth,
                          int clientHeight)
{
    if (clientImage) m_clientImage = *clientImage;
    Build(frame, clientWidth, clientHeight);
}

void CDialogPanel::CreateWithColor(const ImageRefState* frame, COLORREF clientColour, int clientWidth, int clientHeight)
{
    m_crClient = clientColour;
    Build(frame, clientWidth, clientHeight);
}

void CDialogPanel::Build(const ImageRefState* frame, int clientWidth, int clientHeight)
{
    // The canvases do not exist yet on a first build, so LoadFrame skips its resizing and the
    // DrawFrame inside SetClientSize returns at once. Only the rectangles are worked out here.
    LoadFrame(frame);
    SetClientSize(clientWidth, clientHeight);
    m_pFrameCanvas = CreateCanvas(100, 100, IMAGE_DEFAULT_COLOR_KEY);
    // A canvas needs a surface to be sized later; DrawFrame gives the caption its size.
    m_pTitleCanvas = CreateCanvas(1, 1, IMAGE_DEFAULT_COLOR_KEY);
    if (!m_pFrameCanvas || !m_pTitleCanvas) return;
    m_pFrameCanvas->SetTopLayer();
    m_pTitleCanvas->SetTopLayer();
    // This is the first call that really draws, now that both canvases exist; it also gives the
    // frame canvas its true size in place of 100 by 100.
    DrawFrame();
    m_pTitleCanvas->SetDepth(m_pFrameCanvas->GetDepth() + 0.01);
    m_pFrameCanvas->AddChild(m_pTitleCanvas, LINK_BODY);
    SetBody(m_pFrameCanvas, LINK_BODY);
}

void CDialogPanel::SetCaption(const char* text)
{
    m_strCaption = text ? text : "";
    RefreshCaption();
}

// The cut is found by looking at the transparency along one column and one row. Take a 100 by 80
// image at 0, 0 with two clear rows on top, a border 10 thick and a hole: the middle column is 50,
// the border starts at row 2, and the hole becomes {10, 12, 90, 70}. The clear rows stay part of
// the top pieces, because the outer rectangle is the whole image.
void CDialogPanel::LoadFrame(const ImageRefState* frame)
{
    m_frameImage = frame ? *frame : ImageRefState{};
    // Old rectangles are emptied first, so that a frame without an image leaves every border size
    // at 0.
    for (RECT& r : m_rcSource)
        r = RECT{0, 0, 0, 0};
    if (m_frameImage.record) {
        CImageRef ref;
        ref.Assign(m_frameImage);
        // Only an alpha of exactly 0 counts as clear; a half-transparent pixel still belongs to
        // the border.
        auto clear = [&ref](int32_t x, int32_t y) { return ref.AlphaAt(x, y) == 0; };
        const int32_t sx = m_frameImage.srcX, sy = m_frameImage.srcY;
        const int32_t w = m_frameImage.width, h = m_frameImage.height;
        const int32_t mx = sx + w / 2;
        int32_t y0 = sy;
        // Clear rows above the border are passed over, or they would be taken for the hole.
        while (y0 < sy + h && clear(mx, y0))
            ++y0;
        int32_t yEnd = sy + h;
        // Clear rows below the border are cut off likewise, so that the search for the hole stops
        // at the last opaque row of the column.
        while (y0 < yEnd - 1 && clear(mx, yEnd - 1))
            --yEnd;
        int32_t holeTop = y0;
        while (holeTop < yEnd && !clear(mx, holeTop))
            ++holeTop;
        // With no hole in the column the cut falls back to the middle row. A solid 100 by 80 image
        // gives the empty hole {50, 40, 50, 40}: four corners of 50 by 40, with edges and client
        // part of no size.
        if (holeTop >= yEnd) holeTop = sy + h / 2;
        const RECT outer{sx, sy, sx + w, sy + h};
        RECT hole{mx, holeTop, mx, holeTop};
        // The hole starts as an empty rectangle and grows pixel by pixel until it meets an opaque
        // pixel or the image edge. Its width is measured on row holeTop and its height on column
        // mx, so a hole that is not rectangular is described by these two lines alone.
        while (hole.left - 1 >= outer.left && clear(hole.left - 1, holeTop))
            --hole.left;
        while (hole.right < outer.right && clear(hole.right, holeTop))
            ++hole.right;
        // Upward growth happens only after the fallback to the middle row; a hole found by the
        // search has an opaque pixel right above it.
        while (hole.top - 1 >= outer.top && clear(mx, hole.top - 1))
            --hole.top;
        while (hole.bottom < outer.bottom && clear(mx, hole.bottom))
            ++hole.bottom;
        const int32_t L = outer.left, T = outer.top, R = outer.right, B = outer.bottom;
        const int32_t l = hole.left, t = hole.top, r = hole.right, b = hole.bottom;
        m_rcSource[DIALOG_PART_WHOLE] = outer;
        m_rcSource[DIALOG_PART_TOP_LEFT] = {L, T, l, t};
        m_rcSource[DIALOG_PART_TOP] = {l, T, r, t};
        m_rcSource[DIALOG_PART_TOP_RIGHT] = {r, T, R, t};
        m_rcSource[DIALOG_PART_LEFT] = {L, t, l, b};
        m_rcSource[DIALOG_PART_CLIENT] = hole;
        m_rcSource[DIALOG_PART_RIGHT] = {r, t, R, b};
        m_rcSource[DIALOG_PART_BOTTOM_LEFT] = {L, b, l, B};
        m_rcSource[DIALOG_PART_BOTTOM] = {l, b, r, B};
        m_rcSource[DIALOG_PART_BOTTOM_RIGHT] = {r, b, R, B};
    }
    // The client area takes up the difference: a canvas 220 wide with new side borders of 20 each
    // gets a client width of 180.
    if (m_pFrameCanvas) {
        // A new frame keeps the panel's outer size.
        const RECT& tl = m_rcSource[DIALOG_PART_TOP_LEFT];
        SetClientSize(
            static_cast<int>(m_pFrameCanvas->GetWidth() - Width(tl) - Width(m_rcSource[DIALOG_PART_TOP_RIGHT])),
            static_cast<int>(m_pFrameCanvas->GetHeight() - Height(tl) - Height(m_rcSource[DIALOG_PART_BOTTOM_LEFT])));
    }
}

// Borders keep their source size and only the middle stretches. With borders of 10 left, 10 right,
// 12 top and 10 bottom, a client of 200 by 100 gives a panel of 220 by 122 and the client
// rectangle {10, 12, 210, 112}.
void CDialogPanel::SetClientSize(int width, int height)
{
    const int32_t tlw = Width(m_rcSource[DIALOG_PART_TOP_LEFT]);
    const int32_t tlh = Height(m_rcSource[DIALOG_PART_TOP_LEFT]);
    // Three corners are enough to know all four borders, since the pieces of the cut share their
    // edges.
    const int32_t trw = Width(m_rcSource[DIALOG_PART_TOP_RIGHT]);
    const int32_t blh = Height(m_rcSource[DIALOG_PART_BOTTOM_LEFT]);
    const int32_t W = tlw + trw + width;
    const int32_t H = tlh + blh + height;
    m_rcDest[DIALOG_PART_WHOLE] = {0, 0, W, H};
    m_rcDest[DIALOG_PART_TOP_LEFT] = {0, 0, tlw, tlh};
    m_rcDest[DIALOG_PART_TOP] = {tlw, 0, W - trw, tlh};
    m_rcDest[DIALOG_PART_TOP_RIGHT] = {W - trw, 0, W, tlh};
    m_rcDest[DIALOG_PART_LEFT] = {0, tlh, tlw, H - blh};
    m_rcDest[DIALOG_PART_CLIENT] = {tlw, tlh, W - trw, H - blh};
    m_rcDest[DIALOG_PART_RIGHT] = {W - trw, tlh, W, H - blh};
    m_rcDest[DIALOG_PART_BOTTOM_LEFT] = {0, H - blh, tlw, H};
    m_rcDest[DIALOG_PART_BOTTOM] = {tlw, H - blh, W - trw, H};
    m_rcDest[DIALOG_PART_BOTTOM_RIGHT] = {W - trw, H - blh, W, H};
    DrawFrame();
}

void CDialogPanel::PlaceClientCanvas()
{
    const RECT& client = m_rcDest[DIALOG_PART_CLIENT];
    // MoveTo takes the centre, hence the half width and height added to the corner of the client
    // area.
    m_pClientCanvas->MoveTo(m_pFrameCanvas->GetLeft() + client.left + m_pClientCanvas->GetWidth() * 0.5,
                            m_pFrameCanvas->GetTop() + client.top + m_pClientCanvas->GetHeight() * 0.5);
}

void CDialogPanel::DrawFrame()
{
    if (!m_pFrameCanvas || !m_pTitleCanvas) return;
    const RECT& whole = m_rcDest[DIALOG_PART_WHOLE];
    // Object size and surface size are set together, so that one surface pixel stays one panel
    // pixel.
    m_pFrameCanvas->Resize(Width(whole), Height(whole));
    m_pFrameCanvas->ResizeSurface(Width(whole), Height(whole));
    const RECT& top = m_rcDest[DIALOG_PART_TOP];
    m_pTitleCanvas->Resize(Width(top), Height(top));
    m_pTitleCanvas->ResizeSurface(Width(top), Height(top));
    const RECT& client = m_rcDest[DIALOG_PART_CLIENT];
    if (m_pClientCanvas) {
        m_pClientCanvas->Resize(Width(client), Height(client));
        m_pClientCanvas->ResizeSurface(Width(client), Height(client));
        PlaceClientCanvas();
    }
    // The caption is drawn again after its surface has been resized, and before it is placed over
    // the top edge.
    RefreshCaption();
    m_pTitleCanvas->MoveTo(m_pFrameCanvas->GetLeft() + top.left + m_pTitleCanvas->GetWidth() * 0.5,
                           m_pFrameCanvas->GetTop() + top.top + m_pTitleCanvas->GetHeight() * 0.5);
    m_pFrameCanvas->Clear();
    for (int part = DIALOG_PART_TOP_LEFT; part <= DIALOG_PART_BOTTOM_RIGHT; ++part) {
        if (part == DIALOG_PART_CLIENT) continue;
        const RECT& src = m_rcSource[part];
        const RECT& dest = m_rcDest[part];
        // An empty part draws nothing (a size of 0 would mean the whole surface to the canvas).
        if (!m_frameImage.record || Width(src) <= 0 || Height(src) <= 0 || Width(dest) <= 0 || Height(dest) <= 0)
            continue;
        // Each piece is the same image reference with a narrower source rectangle, so the frame's
        // other settings carry over.
        ImageRefState piece = m_frameImage;
        piece.srcX = src.left;
        piece.srcY = src.top;
        piece.width = Width(src);
        piece.height = Height(src);
        m_pFrameCanvas->DrawImage(&piece, dest.left, dest.top, Width(dest), Height(dest), 0.0, 1.0);
    }
    if (Width(client) > 0 && Height(client) > 0) {
        // The background goes on the frame canvas, not on the client canvas, so a derived panel
        // can clear its own drawing without losing it.
        if (m_clientImage.record) {
            m_pFrameCanvas->DrawImage(&m_clientImage, client.left, client.top, Width(client), Height(client), 0.0, 1.0);
        } else {
            const COLORREF saved = m_pFrameCanvas->GetColor();
            m_pFrameCanvas->SetColor(m_crClient, 1.0);
            // RECT leaves out its right and bottom edge, so the last pixels filled are right - 1
            // and bottom - 1: 209 and 111 for {10, 12, 210, 112}.
            m_pFrameCanvas->DrawRect(client.left, client.top, client.right - 1, client.bottom - 1, TRUE);
            m_pFrameCanvas->SetColor(saved, 1.0);
        }
    }
    m_pFrameCanvas->Changed();
    m_pTitleCanvas->Changed();
}

void CDialogPanel::RefreshCaption()
{
    if (!m_pTitleCanvas) return;
    m_pTitleCanvas->Clear();
    m_pTitleCanvas->SetFont(14, 400, "宋体");
    m_pTitleCanvas->DrawText(7, 5, m_strCaption);
    m_pTitleCanvas->Changed();
}

void CDialogPanel::GetClientRect(RECT* out) const
{
    if (out) *out = m_rcDest[DIALOG_PART_CLIENT];
}

// Needs both canvases to exist; each caller checks this first.
void CDialogPanel::AttachClientCanvas()
{
    m_pClientCanvas->SetDepth(m_pFrameCanvas->GetDepth() + 0.01);
    if (IsVisible()) m_pClientCanvas->Show();
    m_pClientCanvas->Changed();
    m_pFrameCanvas->AddChild(m_pClientCanvas, LINK_BODY);
}

CCanvasObject* CDialogPanel::GetClientCanvas()
{
    // Without a frame canvas there is nothing to hang it on, so the answer is null.
    if (m_pClientCanvas || !m_pFrameCanvas) return m_pClientCanvas;
    const RECT& client = m_rcDest[DIALOG_PART_CLIENT];
    m_pClientCanvas = CreateCanvas(Width(client), Height(client), IMAGE_DEFAULT_COLOR_KEY);
    if (!m_pClientCanvas) return nullptr;
    m_pClientCanvas->SetTopLayer();
    PlaceClientCanvas();
    AttachClientCanvas();
    return m_pClientCanvas;
}

void CDialogPanel::SetClientCanvas(CCanvasObject* canvas)
{
    if (!m_pFrameCanvas) return;
    // Passing the present canvas again must not remove it. Passing null takes the old one away,
    // and the next GetClientCanvas makes a new one.
    if (m_pClientCanvas && m_pClientCanvas != canvas) {
        // Off the frame first, so that showing the dialog again cannot bring it back before it is gone.
        m_pFrameCanvas->RemoveChild(m_pClientCanvas->GetId());
        RemoveObject(m_pClientCanvas, TRUE);
    }
    m_pClientCanvas = canvas;
    if (m_pClientCanvas) AttachClientCanvas();
}
