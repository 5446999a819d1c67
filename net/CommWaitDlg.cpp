/*
 * Drives a small popup through its life: OnInitDialog attaches the bar and sends the dialog its
 * skin path, LoadLook turns the skin file into a bitmap and two bar colours, and ShowText and
 * HideText switch visibility with an optional timer. Changes of visibility start and stop the
 * bar's own timer through OnShowWindow. The dialog owns the background bitmap, which is released
 * on reload, on destruction of the window and in the destructor.
 */
#include "net/CommWaitDlg.h"

#include <cstring>

#include "app/services/HallLinkRecords.h"
#include "app/services/TextHelpers.h"
#include "net/NetApp.h"
#include "platform/base/CodePage.h"
#include "platform/base/Profile.h"

namespace {

constexpr int SKIN_PATH_BLOCK = 260;

} // namespace

CCommWaitDlg::CCommWaitDlg(CNetApp* pApp) : CDialog(IDD_COMM_WAIT), m_pApp(pApp) {}

CCommWaitDlg::~CCommWaitDlg()
{
    if (m_hBackground) ::DeleteObject(m_hBackground);
}

void CCommWaitDlg::RegisterTemplate()
{
    // Makes repeated calls harmless. The template has to be registered before the dialog is
    // created from its id.
    if (platform::FindDialogTemplate(IDD_COMM_WAIT, nullptr)) return;
    DialogTemplate tmpl;
    // There is no WS_VISIBLE, so creation leaves the popup hidden until ShowText. Positions and
    // sizes below are dialog units, not pixels.
    tmpl.dwStyle = WS_POPUP | WS_DISABLED | DS_CENTER | DS_SYSMODAL | DS_SETFONT;
    tmpl.dwExStyle = WS_EX_TOOLWINDOW;
    tmpl.cx = 207;
    tmpl.cy = 45;
    tmpl.strFace = "宋体";
    tmpl.nPointSize = 9;
    DialogItem bar;
    bar.strClass = "Static";
    bar.nId = IDC_COMM_WAIT_BAR;
    bar.dwStyle = WS_VISIBLE;
    bar.x = 5;
    bar.y = 32;
    bar.cx = 197;
    bar.cy = 9;
    DialogItem text;
    text.strClass = "Static";
    text.nId = IDC_COMM_WAIT_TEXT;
    text.dwStyle = WS_VISIBLE | SS_CENTER;
    text.x = 17;
    text.y = 12;
    text.cx = 174;
    text.cy = 18;
    tmpl.items = {bar, text};
    platform::RegisterDialogTemplate(IDD_COMM_WAIT, tmpl);
}

BOOL CCommWaitDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The template creates a plain static control; subclassing routes its messages to m_indicator,
    // which must happen before Start can find a window.
    m_indicator.SubclassDlgItem(IDC_COMM_WAIT_BAR, this);
    m_indicator.SetColors(WAIT_BAR_FG_DEFAULT, WAIT_BAR_BG_DEFAULT);
    m_indicator.Start(COMM_WAIT_BAR_PERIOD_MS);
    // The path travels as a heap array because the message's handler deletes what it receives.
    // Another sender must likewise allocate with new char[].
    auto* pPath = new char[SKIN_PATH_BLOCK];
    CopyGbkField(pPath, SKIN_PATH_BLOCK, m_pApp ? m_pApp->GetSkinIniPath().GetString() : "");
    SendMessage(UM_COMM_DLG_SKIN, reinterpret_cast<WPARAM>(pPath), 0);
    return TRUE;
}

BOOL CCommWaitDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // A null path is accepted and returns the popup to its default look.
    if (message != UM_COMM_DLG_SKIN) return CDialog::OnMessage(message, wParam, lParam, pResult);
    auto* pPath = reinterpret_cast<char*>(wParam);
    m_strSkinIniPath = pPath ? pPath : "";
    delete[] pPath;
    LoadLook();
    Invalidate();
    *pResult = 0;
    return TRUE;
}

void CCommWaitDlg::LoadLook()
{
    if (m_hBackground) ::DeleteObject(m_hBackground);
    // Dropped before the skin is read, so that a skin without a bitmap does not keep the previous
    // one.
    m_hBackground = nullptr;
    COLORREF fg = WAIT_BAR_FG_DEFAULT;
    COLORREF bg = WAIT_BAR_BG_DEFAULT;
    if (!m_strSkinIniPath.IsEmpty()) {
        char szName[259] = {};
        GetPrivateProfileString("BitmapResource", "CommDlgBK", "", szName, sizeof(szName), m_strSkinIniPath);
        if (szName[0]) {
            // Relative to the skin file's folder.
            const int nSlash = m_strSkinIniPath.ReverseFind('\\');
            // The folder part keeps its backslash: skins\blue.ini with wait.bmp gives
            // skins\wait.bmp. A path without a backslash leaves the bare file name.
            CString strFile = (nSlash >= 0 ? m_strSkinIniPath.Left(nSlash + 1) : CString()) + szName;
            // A file that cannot be loaded gives null, and painting then falls back to the plain
            // dialog colour.
            m_hBackground = static_cast<HBITMAP>(::LoadImage(nullptr, strFile, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        }
        char szColor[257] = {};
        GetPrivateProfileString("CommColors", "WaitBarfg", "", szColor, sizeof(szColor), m_strSkinIniPath);
        fg = ParseColorTriplet(szColor, WAIT_BAR_FG_DEFAULT);
        GetPrivateProfileString("CommColors", "WaitBarbg", "", szColor, sizeof(szColor), m_strSkinIniPath);
        bg = ParseColorTriplet(szColor, WAIT_BAR_BG_DEFAULT);
    }
    m_indicator.SetColors(fg, bg);
}

void CCommWaitDlg::ShowText(LPCSTR pszText, UINT nSeconds)
{
    Invalidate();
    SetDlgItemText(IDC_COMM_WAIT_TEXT, pszText ? pszText : "");
    SetForegroundWindow();
    ShowWindow(SW_SHOW);
    // The earlier timer goes first, or its remaining time would hide the new text too soon. With 0
    // seconds the text stays until HideText.
    if (m_nAutoHideTimer) KillTimer(m_nAutoHideTimer);
    m_nAutoHideTimer = nSeconds ? SetTimer(COMM_WAIT_AUTO_HIDE_TIMER, nSeconds * 1000) : 0;
}

void CCommWaitDlg::HideText()
{
    ShowWindow(SW_HIDE);
    if (m_nAutoHideTimer) KillTimer(m_nAutoHideTimer);
    m_nAutoHideTimer = 0;
}

// Stretches the bitmap over the whole client area; callers check that there is one. The old object
// is selected back before the memory context is deleted, leaving the bitmap free to be deleted
// later.
void CCommWaitDlg::PaintBackground(HDC hdc)
{
    RECT rc;
    GetClientRect(&rc);
    BITMAP bm{};
    HDC hMem = ::CreateCompatibleDC(hdc);
    ::GetObject(m_hBackground, sizeof(bm), &bm);
    HGDIOBJ hOld = ::SelectObject(hMem, m_hBackground);
    ::StretchBlt(hdc, 0, 0, rc.right, rc.bottom, hMem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    ::SelectObject(hMem, hOld);
    ::DeleteDC(hMem);
}

BOOL CCommWaitDlg::OnEraseBkgnd(HDC hDC)
{
    if (!m_hBackground) return CDialog::OnEraseBkgnd(hDC);
    PaintBackground(hDC);
    return TRUE;
}

void CCommWaitDlg::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    if (hdc) {
        if (m_hBackground) {
            PaintBackground(hdc);
        } else {
            RECT rc;
            GetClientRect(&rc);
            ::FillRect(hdc, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
        }
    }
    ::EndPaint(m_hWnd, &ps);
    // The background was painted across the whole client area, so the bar is asked to draw itself
    // again; FALSE skips the erase.
    m_indicator.Invalidate(FALSE);
}

void CCommWaitDlg::OnShowWindow(BOOL bShow, UINT /*nStatus*/)
{
    // Also reached through the ShowWindow calls in ShowText and HideText, so the bar's timer does
    // not run while the popup is hidden.
    if (bShow) {
        m_indicator.Start(COMM_WAIT_BAR_PERIOD_MS);
    } else {
        m_indicator.Stop();
    }
}

void CCommWaitDlg::OnTimer(UINT_PTR nIDEvent)
{
    // KillTimer does not remove a WM_TIMER already queued; after HideText such a message finds 0
    // here and is ignored. HideText also makes the timer fire just once.
    if (!m_nAutoHideTimer || nIDEvent != m_nAutoHideTimer) return;
    HideText();
}

// The hollow brush and transparent text mode let the popup's background show through behind the
// status text.
HBRUSH CCommWaitDlg::OnCtlColor(HDC hDC, CWnd* /*pWnd*/, UINT /*nCtlColor*/)
{
    ::SetBkMode(hDC, TRANSPARENT);
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void CCommWaitDlg::OnDestroy()
{
    if (m_hBackground) ::DeleteObject(m_hBackground);
    // Nulled so that the destructor does not delete the bitmap again. The timer is killed while
    // the window handle still exists.
    m_hBackground = nullptr;
    if (m_nAutoHideTimer) KillTimer(m_nAutoHideTimer);
    m_nAutoHideTimer = 0;
    CDialog::OnDestroy();
}

BOOL CCommWaitDlg::OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct)
{
    // Runs on the thread that owns this window. The data is valid only until the message returns,
    // so the receiver must copy what it keeps.
    if (pCopyDataStruct && pCopyDataStruct->dwData == HALL_DATA_SIGN_REPLY && m_pApp)
        m_pApp->OnHallSignReply(pCopyDataStruct);
    return CDialog::OnCopyData(pWnd, pCopyDataStruct);
}
