#pragma once
// The borderless window's chrome, drawn by the scene root from the frame images: the table's ground with its halo
// and corners, the title bar with the game's icon and name, the three borders, the six frame buttons and the
// splitter between the table view and the system area; and what the title bar and the buttons do to the window:
// drag, fit to the work area or back to the default size, minimise. Missing images give green strips of the
// default sizes. UI thread.

#include <cstdint>

#include "platform/base/Types.h"

class CButtonObject;
class CCanvasObject;
class CMainGameBase;

constexpr COLORREF CHROME_FALLBACK_COLOR = 0x4cb122;
constexpr int CHROME_TITLE_HEIGHT = 25;
constexpr int CHROME_SIDE_WIDTH = 3;
constexpr int CHROME_BOTTOM_HEIGHT = 3;

class CWindowChrome {
public:
    explicit CWindowChrome(CMainGameBase& root) : m_root(root) {}

    // What is missing of the title bar, the borders, the buttons and the splitter.
    void Create();
    // The ground, then the title bar, the borders and the splitter.
    void DrawTableBackground();
    void DrawFrame();
    void DrawSideBorder(BOOL bLeft);
    void DrawBottomBorder();
    void LayoutSplitter();
    void RefreshTitle();

    BOOL IsFillingWorkArea();
    void ToggleFit();
    void Minimize();
    // x, y: the cursor in window coordinates.
    void BeginDrag(int x, int y);
    void Drag();
    void EndDrag();

    int GetSplitterWidth();
    int GetTitleHeight();
    int GetFitState() const { return m_nFitState; }
    POINT GetRestoredPosition() const { return m_ptRestored; }
    POINT GetDragAnchor() const { return m_ptAnchor; }
    CCanvasObject* GetTitleBar() const { return m_pTitleBar; }
    CCanvasObject* GetTitleText() const { return m_pTitleText; }
    CCanvasObject* GetLeftBorder() const { return m_pLeft; }
    CCanvasObject* GetRightBorder() const { return m_pRight; }
    CCanvasObject* GetBottomBorder() const { return m_pBottom; }
    // close, fit, minimise, settings, help, shop
    CButtonObject* GetButton(int n) const { return n >= 0 && n < 6 ? m_pButtons[n] : nullptr; }

private:
    // The window's rectangle on the screen, and the cursor.
    BOOL GetWindowRect(RECT* pRect);
    void MoveWindow(int x, int y, int w, int h);
    void CollapseOnSmallScreen(int nWidth);
    CCanvasObject* MakeStrip(int w, int h, BOOL bImage);

    CMainGameBase& m_root;
    CCanvasObject* m_pTitleBar = nullptr;
    CCanvasObject* m_pLeft = nullptr;
    CCanvasObject* m_pRight = nullptr;
    CCanvasObject* m_pBottom = nullptr;
    CCanvasObject* m_pTitleText = nullptr;
    CButtonObject* m_pButtons[6] = {};
    int m_nFitState = 1;
    POINT m_ptRestored{100, 100};
    POINT m_ptAnchor{-1, -1};
};

// Button indexes.
constexpr int CHROME_CLOSE = 0;
constexpr int CHROME_FIT = 1;
constexpr int CHROME_MINIMIZE = 2;
constexpr int CHROME_SETTINGS = 3;
constexpr int CHROME_HELP = 4;
constexpr int CHROME_SHOP = 5;
