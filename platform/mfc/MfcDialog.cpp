/*
 * Builds dialog windows from templates kept in a process-wide map and runs them modeless or modal.
 * Create looks the template up by id, converts its dialog units to pixels, makes the window and
 * its controls, and then sends WM_INITDIALOG. DoModal wraps Create in its own message loop, which
 * runs until EndDialog sets the shared ended flag, the window goes, or the thread is asked to
 * quit.
 */
#include "platform/mfc/MfcDialog.h"

#include "platform/mfc/Afx.h"
#include "platform/window/Cursor.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_templateMutex;
std::map<UINT, DialogTemplate> g_templates;

LPCSTR DialogClass()
{
    return AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                               reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1)));
}

} // namespace

void platform::RegisterDialogTemplate(UINT nIDTemplate, const DialogTemplate& tmpl)
{
    std::lock_guard<std::mutex> lock(g_templateMutex);
    g_templates[nIDTemplate] = tmpl;
}

bool platform::FindDialogTemplate(UINT nIDTemplate, DialogTemplate* pOut)
{
    // The template is copied out under the lock, so the caller reads it without holding the mutex;
    // a null pOut only tests whether the id exists.
    std::lock_guard<std::mutex> lock(g_templateMutex);
    auto it = g_templates.find(nIDTemplate);
    if (it == g_templates.end()) return false;
    if (pOut) *pOut = it->second;
    return true;
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

// Edges are scaled one by one with integer division, so with base units 6 and 12 the span x 1 to 2
// becomes 1 to 3 (1 * 6 / 4 and 2 * 6 / 4).
void CDialog::MapDialogRect(LPRECT lpRect) const
{
    lpRect->left = lpRect->left * m_nBaseUnitX / 4;
    lpRect->right = lpRect->right * m_nBaseUnitX / 4;
    lpRect->top = lpRect->top * m_nBaseUnitY / 8;
    lpRect->bottom = lpRect->bottom * m_nBaseUnitY / 8;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    DialogTemplate tmpl;
    if (!platform::FindDialogTemplate(nIDTemplate, &tmpl)) return FALSE;
    m_nIDHelp = nIDTemplate;
    if (pParentWnd) m_pParentWnd = pParentWnd;
    // Dialog units follow the template's font: a character cell of pt * 96 / 72 pixels high, half as wide.
    m_nBaseUnitY = tmpl.nPointSize > 0 ? (tmpl.nPointSize * 96 + 36) / 72 : 12;
    m_nBaseUnitX = m_nBaseUnitY / 2;
    RECT rc{tmpl.x, tmpl.y, tmpl.x + tmpl.cx, tmpl.y + tmpl.cy};
    MapDialogRect(&rc);
    DWORD dwExStyle = tmpl.dwExStyle;
    if (tmpl.dwStyle & DS_SYSMODAL) dwExStyle |= WS_EX_TOPMOST;
    // Visibility is held back until the controls exist and OnInitDialog has run; without WS_CHILD,
    // hOwner is the owner and not a parent.
    const DWORD dwStyle = tmpl.dwStyle & ~(WS_VISIBLE | WS_CHILD);
    HWND hOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!CreateEx(dwExStyle, DialogClass(), tmpl.strCaption.c_str(), dwStyle, rc.left, rc.top, rc.right - rc.left,
                  rc.bottom - rc.top, hOwner, nullptr)) {
        return FALSE;
    }
    for (const DialogItem& item : tmpl.items) {
        RECT rcItem{item.x, item.y, item.x + item.cx, item.y + item.cy};
        MapDialogRect(&rcItem);
        ::CreateWindowEx(0, item.strClass.c_str(), item.strText.c_str(), item.dwStyle | WS_CHILD, rcItem.left,
                         rcItem.top, rcItem.right - rcItem.left, rcItem.bottom - rcItem.top, m_hWnd,
                         reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.nId)), nullptr, nullptr);
    }
    if (tmpl.dwStyle & DS_CENTER) CenterWindow();
    SendMessage(WM_INITDIALOG, 0, 0);
    if (tmpl.dwStyle & WS_VISIBLE) ShowWindow(SW_SHOWNORMAL);
    return TRUE;
}

INT_PTR CDialog::DoModal()
{
    HWND hOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    // Only an owner that was enabled here is enabled again at the end; one already disabled stays
    // so.
    const bool bOwnerEnabled = hOwner && ::IsWindowEnabled(hOwner);
    m_bModal = true;
    // Reset before Create, because OnInitDialog may already call EndDialog; the loop is then never
    // entered.
    m_bEnded = false;
    m_nModalResult = -1;
    if (!Create(m_nIDHelp, m_pParentWnd)) {
        m_bModal = false;
        return -1;
    }
    if (bOwnerEnabled) ::EnableWindow(hOwner, FALSE);
    if (!m_bEnded) ShowWindow(SW_SHOWNORMAL);
    MSG msg;
    // OnNcDestroy clears m_hWnd, so destroying the window also stops the loop; the result is then
    // still -1 unless EndDialog set one.
    while (!m_bEnded && m_hWnd) {
        const BOOL r = ::GetMessage(&msg, nullptr, 0, 0);
        if (r <= 0) {
            // The loop's quit request ends the dialog and goes on to the outer loop.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    if (bOwnerEnabled && ::IsWindow(hOwner)) ::EnableWindow(hOwner, TRUE);
    if (m_hWnd) DestroyWindow();
    m_bModal = false;
    return m_nModalResult;
}

// A modeless dialog is only hidden and keeps its window. The wake-up goes to the calling thread's
// queue, so a modal dialog must be ended from its own thread.
void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    m_bEnded = true;
    if (!m_bModal) ShowWindow(SW_HIDE);
    ::PostMessage(nullptr, WM_NULL, 0, 0); // wakes the modal loop
}

BOOL CDialog::OnInitDialog() { return TRUE; }
void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_INITDIALOG) {
        *pResult = OnInitDialog();
        return TRUE;
    }
    // Only commands with no control handle in lParam are taken here; a control's own notification
    // goes on to CWnd and OnMessage.
    if (message == WM_COMMAND && lParam == 0) {
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
    }
    return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}
