/*
 * Builds, draws and operates the frame of a window that has no system border. Create makes the
 * missing canvases and buttons and binds the title bar's mouse events to codes sent to the root;
 * the draw methods then size, fill and place the pieces from the current view size, so they have
 * to run again when that size changes. Dragging and fitting share m_ptRestored, the window's
 * position when it doesn't fill the work area: Drag updates it and ToggleFit moves the window
 * there. A drag runs from BeginDrag through repeated Drag calls to EndDrag, with m_ptAnchor
 * holding the last cursor position.
 */
#include "app/WindowChrome.h"

#include <algorithm>

#include "app/GameApp.h"
#include "app/MainGameBase.h"
#include "app/SplitterPort.h"
#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CButtonObject.h"
#include "platform/mfc/Afx.h"
#include "platform/window/Gdi.h"
#include "platform/window/Input.h"
#include "platform/window/Window.h"

namespace {

struct FrameButton {
    const char* pszImage;
    uint32_t code;
};

// In the order they are made: close, fit, minimise, settings, help, shop.
const FrameButton FRAME_BUTTONS[6] = {
    {"btnFrameClose", EVT_ROOT_CLOSE}, {"btnFrameFit", EVT_ROOT_FIT},   {"btnFrameMin", EVT_ROOT_MINIMIZE},
    {"btnSet2", EVT_ROOT_SETTINGS},    {"btnHelp2", EVT_ROOT_HELP},     {"btnShop2", EVT_ROOT_SHOP},
};

// The state starts zeroed, and callers test its record to learn whether the image was found.
ImageRefState Image(CMainGameBase& root, const char* pszName)
{
    ImageRefState state{};
    root.FindResource(&state, pszName, 0);
    return state;
}

HWND MainWindow()
{
    CWnd* pMain = AfxGetMainWnd();
    return pMain ? pMain->m_hWnd : nullptr;
}

} // namespace

// Sizes are raised to at least 1. The ground is the colour key when an image will be drawn over
// it, else the fallback colour, which is then all the strip shows.
CCanvasObject* CWindowChrome::MakeStrip(int w, int h, BOOL bImage)
{
    CCanvasObject* pCanvas =
        m_root.CreateCanvas(std::max(1, w), std::max(1, h), bImage ? IMAGE_DEFAULT_COLOR_KEY : CHROME_FALLBACK_COLOR);
    return pCanvas;
}

int CWindowChrome::GetTitleHeight()
{
    const ImageRefState top = Image(m_root, "Frame_Top");
    return top.record && top.height > 0 ? top.height : CHROME_TITLE_HEIGHT;
}

int CWindowChrome::GetSplitterWidth()
{
    if (!m_root.GetSplitter()) return 0;
    return Image(m_root, "左右分隔条_bg").width;
}

// Each piece is made only while its pointer is null, so a repeated call fills gaps and leaves the
// rest alone.
void CWindowChrome::Create()
{
    const int W = m_root.GetViewWidth(), H = m_root.GetViewHeight();
    const ImageRefState top = Image(m_root, "Frame_Top"), bottom = Image(m_root, "Frame_Bottom");
    const ImageRefState left = Image(m_root, "Frame_Left"), right = Image(m_root, "Frame_Right");
    const uint32_t rootId = m_root.GetId();
    if (!m_pTitleBar) {
        m_pTitleBar = MakeStrip(W, GetTitleHeight(), top.record != nullptr);
        if (m_pTitleBar) {
            m_pTitleBar->SetInputEnabled(TRUE);
            m_pTitleBar->Bind(LUMADEX_EVENT_LDOUBLE_CLICK, rootId, EVT_ROOT_FIT, 0, 0);
            m_pTitleBar->Bind(LUMADEX_EVENT_DRAG, rootId, EVT_ROOT_DRAG, 0, 0);
            m_pTitleBar->Bind(LUMADEX_EVENT_LBUTTON_DOWN, rootId, EVT_ROOT_DRAG_BEGIN, 0, 0);
            m_pTitleBar->Bind(LUMADEX_EVENT_LBUTTON_UP, rootId, EVT_ROOT_DRAG_END, 0, 0);
            // Losing the focus ends a drag too, as the button's release may then never arrive
            // here.
            m_pTitleBar->Bind(LUMADEX_EVENT_FOCUS_LOST, rootId, EVT_ROOT_DRAG_END, 0, 0);
        }
    }
    if (!m_pLeft) m_pLeft = MakeStrip(left.record ? left.width : CHROME_SIDE_WIDTH, H, left.record != nullptr);
    if (!m_pRight) m_pRight = MakeStrip(right.record ? right.width : CHROME_SIDE_WIDTH, H, right.record != nullptr);
    if (!m_pBottom)
        m_pBottom = MakeStrip(W, bottom.record ? bottom.height : CHROME_BOTTOM_HEIGHT, bottom.record != nullptr);
    for (int i = 0; i < 6; ++i) {
        if (m_pButtons[i]) continue;
        const char* pszImage = FRAME_BUTTONS[i].pszImage;
        // The fit button shows what a click would do: "btnFrameFit" while the window is fitted,
        // "btnFrameMax" while it has its default size.
        if (i == CHROME_FIT && !m_nFitState) pszImage = "btnFrameMax";
        m_pButtons[i] = m_root.MakeButton(pszImage, MakeEventRecord(rootId, FRAME_BUTTONS[i].code));
        // The highest depth in the chrome; the title bar has 100100, the bottom border 100001 and
        // the side borders 100000.
        m_pButtons[i]->SetDepth(100200.0);
    }
    if (!m_root.m_pSplitter) {
        m_root.m_pSplitter = m_root.CreateSplitter();
        if (CEngineObject* pObject = m_root.m_pSplitter ? m_root.m_pSplitter->GetSplitterObject() : nullptr)
            m_root.AddObject(pObject);
    }
    RECT rc{};
    m_root.GetWorkArea(&rc);
    CollapseOnSmallScreen(rc.right - rc.left);
}

// Only ever collapses: a wider area doesn't open the splitter again. A width of exactly 800 counts
// as small. The first side field keeps its value and the second becomes 0.
void CWindowChrome::CollapseOnSmallScreen(int nWidth)
{
    CSplitterPort* pSplitter = m_root.GetSplitter();
    if (nWidth <= 800 && pSplitter && pSplitter->IsExpanded()) {
        pSplitter->SetCollapsed(TRUE);
        m_root.SetSideFields(m_root.GetSideWidthField(), 0);
    }
}

void CWindowChrome::DrawTableBackground()
{
    const int W = m_root.GetViewWidth(), H = m_root.GetViewHeight();
    const ImageRefState tile = Image(m_root, "TablePatten");
    if (tile.record && tile.width > 0 && tile.height > 0) {
        // Tiles start at the top left and the last ones may overhang: a view 1000 wide with tiles
        // of 300 gets columns at 0, 300, 600 and 900. The size check above also keeps a zero step
        // from looping forever.
        for (int y = 0; y < H; y += tile.height)
            for (int x = 0; x < W; x += tile.width)
                m_root.DrawToBackground(&tile, x, y, tile.width, tile.height, 0.0);
    } else {
        m_root.FillBackground(0x1E5A2E);
    }
    if (m_root.GetTableViewObject()) {
        RECT rc{};
        m_root.GetTableViewRect(&rc);
        const int L = rc.left, T = rc.top, w = rc.right - rc.left, h = rc.bottom - rc.top;
        // The halo is a square of the shorter side, centred in the table view: in 900 by 600 it is
        // 600 wide and starts 150 from the left edge and 0 from the top.
        const int s = std::min(w, h);
        const ImageRefState halo = Image(m_root, "TableHalo");
        if (halo.record && s > 0) m_root.DrawToBackground(&halo, L + w / 2 - s / 2, T + h / 2 - s / 2, s, s, 0.0);
        struct Corner {
            const char* pszName;
            bool bRight, bBottom;
        };
        // Corners keep their own size and sit flush in the view's corners, so the right and bottom
        // ones are set back by their width or height. A missing one is skipped without affecting
        // the others.
        for (const Corner& c : {Corner{"TableCornerLT", false, false}, Corner{"TableCornerRT", true, false},
                                Corner{"TableCornerLB", false, true}, Corner{"TableCornerRB", true, true}}) {
            const ImageRefState img = Image(m_root, c.pszName);
            if (!img.record) continue;
            m_root.DrawToBackground(&img, c.bRight ? L + w - img.width : L, c.bBottom ? T + h - img.height : T,
                                    img.width, img.height, 0.0);
        }
    }
    m_root.DrawFrame();
    m_root.DrawLeftBorder();
    m_root.DrawRightBorder();
    m_root.DrawBottomBorder();
    m_root.LayoutSplitter();
}

void CWindowChrome::DrawFrame()
{
    if (!m_pTitleBar) return;
    const int W = m_root.GetViewWidth();
    const int h = GetTitleHeight();
    // The object and its surface are both resized to the current view, and the surface is cleared
    // because everything on it is drawn anew.
    m_pTitleBar->Resize(W, h);
    m_pTitleBar->ResizeSurface(W, h);
    m_pTitleBar->Clear();
    const ImageRefState top = Image(m_root, "Frame_Top");
    if (top.record && top.width > 0)
        for (int x = 0; x < W; x += top.width)
            m_pTitleBar->DrawImage(&top, x, 0, top.width, top.height, 0.0, 1.0);
    // The patterns come after the tiled strip so that they lie over it, at the left end, the right
    // end and the middle.
    const ImageRefState pl = Image(m_root, "FramePatternLeft"), pr = Image(m_root, "FramePatternRight");
    const ImageRefState pm = Image(m_root, "FramePatternMiddle");
    if (pl.record) m_pTitleBar->DrawImage(&pl, 0, 0, -1, -1, 0.0, 1.0);
    if (pr.record) m_pTitleBar->DrawImage(&pr, W - pr.width, 0, -1, -1, 0.0, 1.0);
    if (pm.record) m_pTitleBar->DrawImage(&pm, W / 2 - pm.width / 2, 0, -1, -1, 0.0, 1.0);
    m_pTitleBar->SetDepth(100100.0);
    // Positions are centres, not corners: a bar of height 25 is placed at y 13. The borders and
    // the splitter are placed the same way.
    m_pTitleBar->MoveTo(W / 2.0, (h + 1) / 2);
    m_pTitleBar->Show();
    m_pTitleBar->Changed();

    const int y = (h + 1) / 2;
    double edge = W - 4;
    // Lays buttons out from right to left, with edge as the right side of the next one. In a view
    // 800 wide with buttons of 30, the first has its centre at 781 and the next starts from edge
    // 766. A button that is null takes no room.
    auto place = [&](CButtonObject* pButton) {
        if (!pButton) return;
        pButton->MoveTo(edge - pButton->GetWidth() / 2, y);
        edge -= pButton->GetWidth();
        pButton->Show();
        pButton->Changed();
    };
    // This order is the one on screen from the right, not that of the indexes: help comes before
    // settings.
    for (int i : {CHROME_CLOSE, CHROME_FIT, CHROME_MINIMIZE, CHROME_HELP, CHROME_SETTINGS, CHROME_SHOP})
        place(m_pButtons[i]);

    // Made at the first drawing, and only then is its text filled in here. Later calls just place
    // it, so a changed name needs RefreshTitle.
    if (!m_pTitleText) {
        m_pTitleText = m_root.CreateCanvas(200, h, IMAGE_DEFAULT_COLOR_KEY);
        if (!m_pTitleText) return;
        m_pTitleBar->AddChild(m_pTitleText, LINK_BODY);
        RefreshTitle();
    }
    m_pTitleText->MoveTo(m_pTitleBar->GetLeft() + 100, m_pTitleBar->GetY());
    // Just above the bar's depth, so the text lies over the bar but stays below the buttons.
    m_pTitleText->SetDepth(m_pTitleBar->GetDepth() + 0.0000001);
    m_pTitleText->Show();
    m_pTitleText->Changed();
}

void CWindowChrome::RefreshTitle()
{
    if (!m_pTitleText) return;
    CGameApp* pApp = CMainGameBase::App();
    const int h = m_pTitleText->GetSurfaceHeight();
    m_pTitleText->Clear();
    m_pTitleText->SetFont(12, 400, "宋体");
    m_pTitleText->SetColor(pApp ? pApp->GetTitleTextColor() : 0, 1.0);
    const ImageRefState icon = Image(m_root, "GameIcon");
    // Centres the icon on the bar's middle row: with a height of 25 and an icon of 16 its top is
    // at 13 - 8 = 5.
    if (icon.record) m_pTitleText->DrawImage(&icon, 10, (h + 1) / 2 - icon.height / 2, -1, -1, 0.0, 1.0);
    CString strName = m_root.GetTitle();
    // The root's own title wins; the application's game name is used only when that is empty.
    if (strName.IsEmpty() && pApp) strName = pApp->GetGameName();
    // Leaves 5 pixels after the icon, which itself starts at 10. Raising the text by 7 from the
    // middle row roughly centres the 12-pixel font.
    m_pTitleText->DrawText(icon.width + 15, (h + 1) / 2 - 7, strName);
    m_pTitleText->Changed();
}

void CWindowChrome::DrawSideBorder(BOOL bLeft)
{
    CCanvasObject* pCanvas = bLeft ? m_pLeft : m_pRight;
    if (!pCanvas) return;
    const int W = m_root.GetViewWidth(), H = m_root.GetViewHeight();
    const ImageRefState img = Image(m_root, bLeft ? "Frame_Left" : "Frame_Right");
    // The same fallback width as in Create, so a border without an image keeps its size.
    const int w = img.record ? img.width : CHROME_SIDE_WIDTH;
    pCanvas->Resize(w, H);
    pCanvas->ResizeSurface(w, H);
    pCanvas->Clear();
    // The border image runs down the whole height.
    if (img.record) pCanvas->DrawImage(&img, 0, 0, w, H, 0.0, 1.0);
    pCanvas->SetDepth(100000.0);
    // In a view 800 wide a border of 3 has its centre at 1.5 on the left and at 798.5 on the
    // right.
    pCanvas->MoveTo(bLeft ? w / 2.0 : W - w / 2.0, H / 2.0);
    pCanvas->Show();
    pCanvas->Changed();
}

void CWindowChrome::DrawBottomBorder()
{
    if (!m_pBottom) return;
    const int W = m_root.GetViewWidth(), H = m_root.GetViewHeight();
    const ImageRefState img = Image(m_root, "Frame_Bottom");
    const int h = img.record ? img.height : CHROME_BOTTOM_HEIGHT;
    m_pBottom->Resize(W, h);
    m_pBottom->ResizeSurface(W, h);
    m_pBottom->Clear();
    if (img.record) m_pBottom->DrawImage(&img, 0, 0, W, h, 0.0, 1.0);
    const ImageRefState left = Image(m_root, "Frame_Left"), right = Image(m_root, "Frame_Right");
    // The bottom strip spans the full width and has a greater depth than the side borders, so
    // their images are repeated at its ends to carry them down through the corners.
    if (left.width > 0) m_pBottom->DrawImage(&left, 0, 0, left.width, h, 0.0, 1.0);
    if (right.width > 0) m_pBottom->DrawImage(&right, W - right.width, 0, right.width, h, 0.0, 1.0);
    m_pBottom->SetDepth(100001.0);
    m_pBottom->MoveTo(W / 2.0, H - h / 2.0);
    m_pBottom->Show();
    m_pBottom->Changed();
}

// Needs the table view's rectangle to be settled, since the bar takes its height and stands
// against its right edge. The buttons come last because they are laid out from the bar's new
// place.
void CWindowChrome::LayoutSplitter()
{
    CSplitterPort* pSplitter = m_root.GetSplitter();
    CEngineObject* pObject = pSplitter ? pSplitter->GetSplitterObject() : nullptr;
    if (!pObject) return;
    RECT rc{};
    m_root.GetTableViewRect(&rc);
    const int w = GetSplitterWidth(), h = rc.bottom - rc.top;
    pObject->Resize(w, h);
    pObject->MoveTo(rc.right + w / 2.0, rc.top + (h + 1) / 2);
    pObject->Show();
    pObject->Changed();
    pSplitter->LayoutButtons();
}

// FALSE without a main window, which callers take as a reason to stop or to fall back on stored
// state.
BOOL CWindowChrome::GetWindowRect(RECT* pRect)
{
    const HWND hMain = MainWindow();
    return hMain && ::GetWindowRect(hMain, pRect);
}

void CWindowChrome::MoveWindow(int x, int y, int w, int h)
{
    if (const HWND hMain = MainWindow()) ::SetWindowPos(hMain, HWND_NOTOPMOST, x, y, w, h, 0);
}

// Compares sizes only, so a window of the work area's size counts as filling it wherever it
// stands. The answer is also stored in the root's flag, and that flag is the answer when the
// window's rectangle can't be had.
BOOL CWindowChrome::IsFillingWorkArea()
{
    RECT rcWork{}, rcWindow{};
    m_root.GetWorkArea(&rcWork);
    if (!GetWindowRect(&rcWindow)) return m_root.GetFillFlag();
    const BOOL bFill = rcWindow.right - rcWindow.left == rcWork.right - rcWork.left &&
                       rcWindow.bottom - rcWindow.top == rcWork.bottom - rcWork.top;
    m_root.SetFillFlag(bFill);
    return bFill;
}

void CWindowChrome::ToggleFit()
{
    RECT rcWork{};
    m_root.GetWorkArea(&rcWork);
    const int nWorkWidth = rcWork.right - rcWork.left;
    CSplitterPort* pSplitter = m_root.GetSplitter();
    const char* pszImage;
    if (m_root.IsFillingWorkArea()) {
        m_root.SetFillFlag(FALSE);
        // Both side fields go back to 250 before the small-width check, which may then close the
        // second one again.
        m_root.SetSideFields(250, 250);
        const int nDefault = m_root.GetDefaultWindowWidth();
        if (nDefault <= 800 && pSplitter && pSplitter->IsExpanded()) {
            pSplitter->SetCollapsed(TRUE);
            m_root.SetSideFields(250, 0);
        }
        // Returns to the last dragged position, or to 100, 100 if the window was never dragged.
        MoveWindow(m_ptRestored.x, m_ptRestored.y, nDefault, m_root.GetDefaultWindowHeight());
        m_nFitState = 0;
        pszImage = "btnFrameMax";
    } else {
        m_root.SetFillFlag(TRUE);
        const int nSide = m_root.GetSideWidth();
        m_root.SetSideFields(nSide, nSide);
        CollapseOnSmallScreen(nWorkWidth);
        MoveWindow(0, 0, nWorkWidth, rcWork.bottom - rcWork.top);
        m_nFitState = 1;
        pszImage = "btnFrameFit";
    }
    // The button's image has to follow the new state, as Create chooses it only once.
    if (CButtonObject* pFit = m_pButtons[CHROME_FIT]) {
        const ImageRefState img = Image(m_root, pszImage);
        pFit->SetImage(&img, 0);
        pFit->Changed();
    }
}

void CWindowChrome::Minimize()
{
    if (const HWND hMain = MainWindow()) {
        ::ShowWindow(hMain, SW_SHOWMINIMIZED);
        ::UpdateWindow(hMain);
    }
}

void CWindowChrome::BeginDrag(int x, int y)
{
    RECT rc{};
    if (!GetWindowRect(&rc)) return;
    // Kept in screen coordinates, because the window moves under the cursor during the drag: a
    // press at 40, 10 in a window at 100, 200 gives 140, 210.
    m_ptAnchor = POINT{x + rc.left, y + rc.top};
}

void CWindowChrome::Drag()
{
    // -1 marks that no drag is under way, so moves without a press do nothing.
    if (m_ptAnchor.x == -1 || m_ptAnchor.y == -1) return;
    POINT c{};
    RECT rc{};
    if (!::GetCursorPos(&c) || !GetWindowRect(&rc)) return;
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (m_root.IsFillingWorkArea()) {
        // The restored window keeps the cursor at the same share of its width.
        if (w > 0 && h > 0) {
            // With a filled width of 1920, a default of 1000 and the cursor at 960, x becomes 920
            // * 960 / 1920 = 460, which puts the cursor at 500, again half the width. Multiplying
            // before dividing keeps the integer result from collapsing to 0.
            m_ptRestored.x = (w - m_root.GetDefaultWindowWidth()) * c.x / w;
            m_ptRestored.y = (h - m_root.GetViewHeight()) * c.y / h;
        }
        // m_ptRestored has to be set by now, as the toggle moves the window there. The next Drag
        // call then moves it as usual.
        m_root.ToggleFit();
        return;
    }
    // Adds only the distance since the last step: from anchor 140, 210 to cursor 150, 205 the
    // window moves by 10 and -5.
    m_ptRestored.x += c.x - m_ptAnchor.x;
    m_ptRestored.y += c.y - m_ptAnchor.y;
    if (const HWND hMain = MainWindow()) {
        ::MoveWindow(hMain, m_ptRestored.x, m_ptRestored.y, w, h, TRUE);
        ::UpdateWindow(hMain);
    }
    // Without this the same distance would be added again at the next step.
    m_ptAnchor = c;
}

void CWindowChrome::EndDrag() { m_ptAnchor = POINT{-1, -1}; }
