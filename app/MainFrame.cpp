/*
 * Builds the base frame, then its dialog bar; if either fails, -1 aborts the window's creation.
 */
#include "app/MainFrame.h"

IMPLEMENT_DYNCREATE(CMainFrame, CGameFrameWnd)

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CGameFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
    if (!m_wndDialogBar.Create(this, IDD_TOP_BAR, TOP_BAR_STYLE, IDD_TOP_BAR)) return -1;
    return 0;
}
