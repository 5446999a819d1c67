/*
 * Creates top-level frames on top of CWnd::CreateEx, filling in default placement and a default
 * window class, and frees the frame object when its window is destroyed.
 */
#include "platform/mfc/MfcFrameWnd.h"

#include "platform/mfc/Afx.h"
#include "platform/window/Cursor.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const RECT CFrameWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR /*lpszMenuName*/, DWORD dwExStyle, void* /*pContext*/)
{
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    int w = CW_USEDEFAULT;
    int h = CW_USEDEFAULT;
    // Only left is tested: {100, 50, 740, 530} gives 640 by 480 at 100, 50.
    if (rect.left != CW_USEDEFAULT) {
        x = rect.left;
        y = rect.top;
        w = rect.right - rect.left;
        h = rect.bottom - rect.top;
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

// Frames must come from new; CreateEx also calls this when PreCreateWindow refuses, so the object
// is gone after that failure.
void CFrameWnd::PostNcDestroy() { delete this; }
