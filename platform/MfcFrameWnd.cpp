/*
 * Creates a frame window from a rectangle and frees the C++ object when the window is gone. A
 * class without a name gets a registered default with arrow cursor and window background.
 */
#include "platform/MfcFrameWnd.h"

#include "platform/Afx.h"
#include "platform/Cursor.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const RECT CFrameWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR /*lpszMenuName*/, DWORD dwExStyle, void* /*pContext*/)
{
    int x = rect.left;
    int y = rect.top;
    int w = rect.right - rect.left;
    int h = rect.bottom - rect.top;
    // Only left is tested; the marker there makes the whole rectangle default, as rectDefault
    // does.
    if (rect.left == CW_USEDEFAULT) {
        x = y = CW_USEDEFAULT;
        w = h = CW_USEDEFAULT;
    }
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, w, h,
                    pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass) {
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)));
    }
    return TRUE;
}

// The frame must be allocated with new and not touched afterwards.
void CFrameWnd::PostNcDestroy() { delete this; }
