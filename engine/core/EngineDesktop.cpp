#include "engine/core/EngineDesktop.h"

namespace {
EngineDesktop* g_pDesktop = nullptr;
int g_nArrow = 0;  // its address stands for the arrow cursor
}  // namespace

HeadlessDesktop::HeadlessDesktop()
    : m_ptCursor{-1, -1},
      m_rcWindow{0, 0, 0, 0},
      m_bMinimised(false),
      m_nCursorCount(0),
      m_hCursor(nullptr),
      m_nSetCursorCalls(0),
      m_rcClip{0, 0, 0, 0},
      m_bClipped(false)
{
}

BOOL HeadlessDesktop::GetCursorPos(POINT* pt)
{
    if (!pt) return FALSE;
    *pt = m_ptCursor;
    return TRUE;
}

BOOL HeadlessDesktop::GetWindowRect(uint32_t /*hWnd*/, RECT* rect)
{
    if (!rect) return FALSE;
    *rect = m_rcWindow;
    return TRUE;
}

BOOL HeadlessDesktop::ClientToScreen(uint32_t /*hWnd*/, POINT* pt)
{
    if (!pt) return FALSE;
    pt->x += m_rcWindow.left;
    pt->y += m_rcWindow.top;
    return TRUE;
}

int HeadlessDesktop::ShowCursor(BOOL show)
{
    m_nCursorCount += show ? 1 : -1;
    return m_nCursorCount;
}

CursorHandle HeadlessDesktop::SetCursor(CursorHandle cursor)
{
    CursorHandle old = m_hCursor;
    m_hCursor = cursor;
    ++m_nSetCursorCalls;
    return old;
}

CursorHandle HeadlessDesktop::GetArrowCursor() { return &g_nArrow; }

BOOL HeadlessDesktop::GetClipCursor(RECT* rect)
{
    if (!rect) return FALSE;
    // Unconfined, the pointer may go anywhere.
    *rect = m_bClipped ? m_rcClip : RECT{-32768, -32768, 32767, 32767};
    return TRUE;
}

BOOL HeadlessDesktop::ClipCursor(const RECT* rect)
{
    m_bClipped = rect != nullptr;
    if (rect) m_rcClip = *rect;
    return TRUE;
}

HeadlessDesktop& GetHeadlessDesktop()
{
    static HeadlessDesktop desktop;
    return desktop;
}

void SetEngineDesktop(EngineDesktop* desktop) { g_pDesktop = desktop; }

EngineDesktop& GetEngineDesktop() { return g_pDesktop ? *g_pDesktop : GetHeadlessDesktop(); }
