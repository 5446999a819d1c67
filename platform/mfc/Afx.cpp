/*
 * Implements global MFC helpers on top of the current thread, the application object and the
 * window calls. The main window and the wait cursor each have a fallback for when the first source
 * is missing. Window classes are named after their attributes, so equal requests share one class.
 */
#include "platform/mfc/Afx.h"

#include "platform/window/Cursor.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

CWnd* AfxGetMainWnd()
{
    CWinThread* pThread = AfxGetThread();
    if (pThread && pThread->m_pMainWnd) return pThread->m_pMainWnd;
    CWinApp* pApp = AfxGetApp();
    return pApp ? pApp->m_pMainWnd : nullptr;
}

LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    static std::mutex s_mutex;
    static std::set<std::string> s_names;
    char szName[96];
    // The name holds all four arguments, so a different style or handle gives a different class.
    // At most 63 characters are needed with 64-bit handles.
    std::snprintf(szName, sizeof(szName), "Afx:%x:%llx:%llx:%llx", nClassStyle,
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hCursor)),
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hbrBackground)),
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hIcon)));
    // Held over both the lookup and the registration, so two threads cannot register one name
    // twice.
    std::lock_guard<std::mutex> lock(s_mutex);
    // Set elements do not move and none is erased, so the returned pointer stays valid after later
    // insertions.
    const auto it = s_names.insert(szName).first;
    WNDCLASS wc{};
    if (!::GetClassInfo(nullptr, it->c_str(), &wc)) {
        wc.style = nClassStyle;
        wc.lpfnWndProc = &AfxWndProc;
        wc.hInstance = ::GetModuleHandle(nullptr);
        wc.hIcon = hIcon;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.lpszClassName = it->c_str();
        ::RegisterClass(&wc);
    }
    return it->c_str();
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT /*nIDHelp*/)
{
    CWnd* pMain = AfxGetMainWnd();
    CWinApp* pApp = AfxGetApp();
    return ::MessageBox(pMain ? pMain->m_hWnd : nullptr, lpszText, pApp && pApp->m_pszAppName ? pApp->m_pszAppName : "",
                        nType);
}

void CCmdTarget::BeginWaitCursor()
{
    if (CWinApp* pApp = AfxGetApp()) {
        pApp->BeginWaitCursor();
    } else {
        ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    }
}

void CCmdTarget::EndWaitCursor()
{
    if (CWinApp* pApp = AfxGetApp()) {
        pApp->EndWaitCursor();
    } else {
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    }
}

CWaitCursor::CWaitCursor()
{
    // The target only gives access to the call; the destructor uses another one, so nothing is
    // kept in it between begin and end.
    CCmdTarget target;
    target.BeginWaitCursor();
}

CWaitCursor::~CWaitCursor()
{
    CCmdTarget target;
    target.EndWaitCursor();
}
