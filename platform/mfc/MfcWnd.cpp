/*
 * Ties window handles to CWnd objects and turns window messages into handler calls. CreateEx and
 * SubclassWindow enter the object in the permanent map and make AfxWndProc the window's procedure;
 * AfxWndProc finds the object and calls WindowProc, which goes through OnWndMsg to the handler.
 * Default replays the message on top of a per-thread stack to the former or system procedure. At
 * WM_NCDESTROY the object is detached and PostNcDestroy may delete it. One mutex guards both maps,
 * and no window call that sends messages may be made under it.
 */
#include "platform/mfc/MfcWnd.h"

#include "platform/mfc/Afx.h"
#include "platform/mfc/MfcWinThread.h"
#include "platform/window/Cursor.h"
#include "platform/window/Input.h"
#include "platform/window/WindowSystem.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

const CRuntimeClass CObject::classCObject = {"CObject", nullptr, nullptr};
const CRuntimeClass CCmdTarget::classCCmdTarget = {"CCmdTarget", nullptr, RUNTIME_CLASS(CObject)};
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace {

// Never destroyed: windows may outlive static destruction on threads that are still running.
std::mutex& g_mapMutex = *new std::mutex;
std::map<HWND, CWnd*>& g_permanent = *new std::map<HWND, CWnd*>;
// Wrappers made by FromHandle for windows without an attached object; the map owns them.
std::map<HWND, std::unique_ptr<CWnd>>& g_temporary = *new std::map<HWND, std::unique_ptr<CWnd>>;

struct CurrentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// A stack, because a handler can send messages that run AfxWndProc again on the same thread; the
// top is the message being handled now.
thread_local std::vector<CurrentMessage> t_messages;

} // namespace

// Order markers rather than real windows: they are not in the permanent map, so their destruction
// destroys no window.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd::CWnd() = default;
CWnd::CWnd(HWND hSpecial) : m_hWnd(hSpecial) {}

// The derived parts are already gone here, so messages sent by this destruction reach CWnd's own
// handlers; a class that needs its OnDestroy must destroy the window earlier.
CWnd::~CWnd()
{
    if (!m_hWnd) return;
    bool bPermanent = false;
    {
        std::lock_guard<std::mutex> lock(g_mapMutex);
        auto it = g_permanent.find(m_hWnd);
        // Only the attached object takes the window down with it; a temporary or special one just
        // lets go.
        bPermanent = it != g_permanent.end() && it->second == this;
    }
    if (bPermanent && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
    if (m_hWnd) Detach();
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(g_mapMutex);
    auto it = g_permanent.find(hWnd);
    return it == g_permanent.end() ? nullptr : it->second;
}

// The caller does not own the answer and must not keep a temporary object: it is dropped when the
// window is detached, or by the clean-up below once the window is gone.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd) return nullptr;
    if (CWnd* p = FromHandlePermanent(hWnd)) return p;
    std::lock_guard<std::mutex> lock(g_mapMutex);
    auto it = g_temporary.find(hWnd);
    if (it != g_temporary.end()) return it->second.get();
    // Dead handles still get an object, so that callers comparing or reading m_hWnd stay safe; objects of windows
    // that are gone are dropped now and then.
    if (g_temporary.size() > 256) {
        for (auto itOld = g_temporary.begin(); itOld != g_temporary.end();) {
            if (!::IsWindow(itOld->first)) {
                // Cleared first, because a CWnd destructor with a handle would lock g_mapMutex,
                // which is already held here.
                itOld->second->m_hWnd = nullptr;
                itOld = g_temporary.erase(itOld);
            } else {
                ++itOld;
            }
        }
    }
    auto p = std::unique_ptr<CWnd>(new CWnd());
    p->m_hWnd = hWnd;
    CWnd* pRaw = p.get();
    g_temporary[hWnd] = std::move(p);
    return pRaw;
}

BOOL CWnd::Attach(HWND hWndNew)
{
    // One object holds one handle at a time. The window's procedure is untouched here;
    // SubclassWindow changes it.
    if (!hWndNew || m_hWnd) return FALSE;
    std::lock_guard<std::mutex> lock(g_mapMutex);
    m_hWnd = hWndNew;
    g_permanent[hWndNew] = this;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (!h) return nullptr;
    std::unique_ptr<CWnd> pTemp;
    {
        std::lock_guard<std::mutex> lock(g_mapMutex);
        auto it = g_permanent.find(h);
        // Another object may have attached the same handle since, and its entry must stay.
        if (it != g_permanent.end() && it->second == this) g_permanent.erase(it);
        auto itTemp = g_temporary.find(h);
        // A temporary object that detaches itself is not erased, as that would delete it in the
        // middle of this call.
        if (itTemp != g_temporary.end() && itTemp->second.get() != this) {
            pTemp = std::move(itTemp->second);
            g_temporary.erase(itTemp);
        }
    }
    // With no handle, its destructor returns at once when pTemp goes out of scope, outside the
    // lock.
    if (pTemp) pTemp->m_hWnd = nullptr;
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    // Attached before the procedure changes, so that AfxWndProc finds the object from its first
    // message on.
    if (!Attach(hWnd)) return FALSE;
    auto pfnOld = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // If AfxWndProc were kept as its own predecessor, DefWindowProc would call it again without
    // end.
    m_pfnSuper = pfnOld == &AfxWndProc ? nullptr : pfnOld;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    if (!pParent) return FALSE;
    HWND h = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
    return h ? SubclassWindow(h) : FALSE;
}

void AfxAttachOnCreate(HWND hWnd, void* pContext)
{
    auto* pWnd = static_cast<CWnd*>(pContext);
    pWnd->SubclassWindow(hWnd);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void* /*pContext*/)
{
    // WS_CHILD is forced, and for a child the menu argument carries the control id.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID)));
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    if (m_hWnd) return FALSE;
    // The fields run in structure order, height before width and y before x.
    CREATESTRUCT cs{lpParam, ::GetModuleHandle(nullptr), nIDorHMenu, hWndParent, nHeight, nWidth, y, x,
                    static_cast<LONG>(dwStyle), lpszWindowName, lpszClassName, dwExStyle};
    if (!PreCreateWindow(cs)) {
        // PostNcDestroy may delete the object, as CFrameWnd does, so no member is touched
        // afterwards.
        PostNcDestroy();
        return FALSE;
    }
    // The hook belongs to the thread and is taken away right after the call, so that windows
    // created later by other means are not attached to this object.
    platform::SetThreadCreateHook(&AfxAttachOnCreate, this);
    HWND h = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                              cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    platform::SetThreadCreateHook(nullptr, nullptr);
    return h != nullptr;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID)), lpParam);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    // m_hWnd is cleared by OnNcDestroy during the call, and an object such as CFrameWnd is deleted
    // before it returns.
    return ::DestroyWindow(m_hWnd);
}

LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!pWnd) return ::DefWindowProc(hWnd, message, wParam, lParam);
    t_messages.push_back(CurrentMessage{message, wParam, lParam});
    // The handler may delete pWnd, so only the thread's stack is used after this.
    LRESULT r = pWnd->WindowProc(message, wParam, lParam);
    t_messages.pop_back();
    return r;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult)) lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Passes the message on as it arrived: changes a handler makes to its own arguments are not seen,
// except through pointers. Answers 0 when no message is being handled.
LRESULT CWnd::Default()
{
    if (t_messages.empty()) return 0;
    const CurrentMessage m = t_messages.back();
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG* /*pMsg*/) { return FALSE; }
void CWnd::PostNcDestroy() {}

BOOL CWnd::OnMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/, LRESULT* /*pResult*/) { return FALSE; }

// Messages listed here are unpacked and answer TRUE, so the system's handling happens only where
// the handler calls for it; handlers without a result leave 0.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const UINT nFlags = static_cast<UINT>(wParam);
    const CPoint pt(lParam);
    *pResult = 0;
    switch (message) {
    case WM_CREATE:
        *pResult = OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));
        return TRUE;
    case WM_DESTROY:
        OnDestroy();
        return TRUE;
    // TRUE matters here: WindowProc then leaves the object alone, which PostNcDestroy may have
    // deleted.
    case WM_NCDESTROY:
        OnNcDestroy();
        return TRUE;
    case WM_ENDSESSION:
        OnEndSession(static_cast<BOOL>(wParam));
        return TRUE;
    case WM_CLOSE:
        OnClose();
        return TRUE;
    case WM_PAINT:
        OnPaint();
        return TRUE;
    case WM_ERASEBKGND:
        *pResult = OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
        return TRUE;
    case WM_SIZE:
        OnSize(nFlags, static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))),
               static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam))));
        return TRUE;
    case WM_MOVE:
        OnMove(pt.x, pt.y);
        return TRUE;
    case WM_TIMER:
        OnTimer(wParam);
        return TRUE;
    case WM_SHOWWINDOW:
        OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
        return TRUE;
    case WM_ACTIVATE:
        OnActivate(LOWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam));
        return TRUE;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return TRUE;
    case WM_WINDOWPOSCHANGING:
        OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam));
        return TRUE;
    case WM_WINDOWPOSCHANGED:
        OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam));
        return TRUE;
    case WM_SETCURSOR:
        *pResult = OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),
                               LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam)));
        return TRUE;
    case WM_MOUSEMOVE:
        OnMouseMove(nFlags, pt);
        return TRUE;
    case WM_LBUTTONDOWN:
        OnLButtonDown(nFlags, pt);
        return TRUE;
    case WM_LBUTTONUP:
        OnLButtonUp(nFlags, pt);
        return TRUE;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(nFlags, pt);
        return TRUE;
    case WM_RBUTTONDOWN:
        OnRButtonDown(nFlags, pt);
        return TRUE;
    case WM_RBUTTONUP:
        OnRButtonUp(nFlags, pt);
        return TRUE;
    case WM_RBUTTONDBLCLK:
        OnRButtonDblClk(nFlags, pt);
        return TRUE;
    case WM_MBUTTONDOWN:
        OnMButtonDown(nFlags, pt);
        return TRUE;
    case WM_MBUTTONUP:
        OnMButtonUp(nFlags, pt);
        return TRUE;
    // The high word is signed: 0xFF88 is a turn of -120.
    case WM_MOUSEWHEEL:
        *pResult = OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), pt);
        return TRUE;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),
                  HIWORD(static_cast<DWORD_PTR>(lParam)));
        return TRUE;
    case WM_KEYUP:
        OnKeyUp(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),
                HIWORD(static_cast<DWORD_PTR>(lParam)));
        return TRUE;
    case WM_CHAR:
        OnChar(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),
               HIWORD(static_cast<DWORD_PTR>(lParam)));
        return TRUE;
    case WM_SETFOCUS:
        OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        return TRUE;
    case WM_KILLFOCUS:
        OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        return TRUE;
    case WM_CAPTURECHANGED:
        OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)));
        return TRUE;
    case WM_COPYDATA:
        *pResult = OnCopyData(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),
                              reinterpret_cast<COPYDATASTRUCT*>(lParam));
        return TRUE;
    case WM_CTLCOLORSTATIC:
        *pResult = reinterpret_cast<LRESULT>(OnCtlColor(reinterpret_cast<HDC>(wParam),
                                                        CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), 6));
        return TRUE;
    default:
        // Messages not listed above go to OnMessage; FALSE there leads to DefWindowProc.
        return OnMessage(message, wParam, lParam, pResult);
    }
}

// By the Win32 rule, an override that answers -1 stops the window's creation.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }

void CWnd::OnNcDestroy()
{
    // The thread's main window takes the thread's message loop with it.
    CWinThread* pThread = AfxGetThread();
    // Ends that thread's Run; the pointer is cleared so that nobody uses a window that is gone.
    if (pThread && pThread->m_pMainWnd == this) {
        ::PostQuitMessage(0);
        pThread->m_pMainWnd = nullptr;
    }
    // Default needs m_hWnd, Detach clears it, and PostNcDestroy comes last because it may delete
    // the object.
    Default();
    Detach();
    PostNcDestroy();
}

// The default handling of WM_CLOSE destroys the window, so an override that does not call this
// keeps it open.
void CWnd::OnClose() { Default(); }
// Unlike the handlers around it, this does not call Default; ending the program is left to an
// override.
void CWnd::OnEndSession(BOOL /*bEnding*/) {}
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(HDC) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }
HBRUSH CWnd::OnCtlColor(HDC, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }

CWnd* CWnd::SetFocus() { return CWnd::FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::SetCapture() { return CWnd::FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetFocus() { return CWnd::FromHandle(::GetFocus()); }
CWnd* CWnd::GetCapture() { return CWnd::FromHandle(::GetCapture()); }

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    // Only the origin is converted and the rectangle shifted by it, so its size stays: with the
    // client area at screen 100, 50 the shift is -100, -50 and left 130 becomes 30.
    POINT org{0, 0};
    ::ScreenToClient(m_hWnd, &org);
    ::OffsetRect(lpRect, org.x, org.y);
}

void CWnd::ClientToScreen(LPRECT lpRect) const
{
    POINT org{0, 0};
    ::ClientToScreen(m_hWnd, &org);
    ::OffsetRect(lpRect, org.x, org.y);
}

CWnd* CWnd::GetDlgItem(int nID) const { return CWnd::FromHandle(::GetDlgItem(m_hWnd, nID)); }
CWnd* CWnd::GetParent() const { return CWnd::FromHandle(::GetParent(m_hWnd)); }

HICON CWnd::SetIcon(HICON hIcon, BOOL /*bBigIcon*/)
{
    ::SetIcon(m_hWnd, hIcon);
    return nullptr;
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    RECT rcArea;
    HWND hOwner = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    // An owner that is hidden or minimised gives no useful place, so the work area is used.
    if (!hOwner || !::IsWindowVisible(hOwner) || ::IsIconic(hOwner)) {
        ::SystemParametersInfo(SPI_GETWORKAREA, 0, &rcArea, 0);
    } else {
        ::GetWindowRect(hOwner, &rcArea);
    }
    RECT rc;
    ::GetWindowRect(m_hWnd, &rc);
    // Half the spare space goes on each side: an area from 100 to 900 and a width of 300 give 100
    // + (800 - 300) / 2 = 350. A window larger than the area sticks out on both sides.
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    ::SetWindowPos(m_hWnd, nullptr, rcArea.left + (rcArea.right - rcArea.left - w) / 2,
                   rcArea.top + (rcArea.bottom - rcArea.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    // Without a caption the application's name is shown, or an empty title when there is no
    // application object or name.
    if (!lpszCaption) {
        CWinApp* pApp = AfxGetApp();
        lpszCaption = pApp && pApp->m_pszAppName ? pApp->m_pszAppName : "";
    }
    return ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}
