/*
 * Implements the Win32 window calls on records held by the WindowSystem singleton: classes,
 * windows, z-order, focus, timers and top-level pixel surfaces. Calls look up a record under
 * m_mutex, change it or copy out what they need, release the lock, and then send messages or tell
 * the display backend. That order is essential, because window procedures call back into these
 * same functions and the mutex is not recursive. Top-level rectangles are in screen coordinates,
 * child rectangles in the parent's client coordinates. Since a handler may destroy its own window,
 * records are looked up again after messages and no record pointer is kept across them.
 */
#include "platform/window/Window.h"

#include "platform/base/CodePage.h"
#include "platform/window/Cursor.h"
#include "platform/window/DisplayBackend.h"
#include "platform/window/Gdi.h"
#include "platform/window/Input.h"
#include "platform/window/IpcLink.h"
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <unistd.h>

namespace platform {

namespace {

// One-shot hook for the next window this thread creates. CreateWindowEx takes it and clears it, so
// windows made by other threads or from inside message handlers do not run it.
thread_local CreateHook t_pfnCreateHook = nullptr;
thread_local void* t_pCreateContext = nullptr;

// Builds the key of m_classes, which makes class names case-insensitive: "Static" and "STATIC"
// both become "static". A null name becomes the empty string, which RegisterClass refuses to
// register, so looking it up finds nothing.
std::string LowerName(LPCSTR psz)
{
    std::string s = psz ? psz : "";
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Atomic because it is read while painting without m_mutex, possibly on another thread than the
// one that set it. While it is null, static controls paint just their background.
std::atomic<StaticTextPainter> g_pfnStaticPainter{nullptr};

// Static controls: the parent chooses the colours, the program's painter draws the text.
LRESULT StaticProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg != WM_PAINT) return DefWindowProc(hWnd, uMsg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    if (hdc) {
        // The defaults go in before the parent is asked, so whatever WM_CTLCOLORSTATIC sets on the
        // device context overrides them.
        SetBkMode(hdc, OPAQUE);
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        HWND hParent = GetParent(hWnd);
        auto hbr = reinterpret_cast<HBRUSH>(
            hParent ? SendMessage(hParent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hWnd))
                    : 0);
        RECT rc;
        GetClientRect(hWnd, &rc);
        // No brush from the parent: the dialog's face colour. A null brush keeps what lies below.
        if (!hbr) hbr = GetSysColorBrush(COLOR_BTNFACE);
        FillRect(hdc, &rc, hbr);
        // The setters return the previous value, so setting and then restoring is how the parent's
        // choices are read back. The number 0 passed for the colour is just a throwaway value.
        const int nOldMode = SetBkMode(hdc, OPAQUE);
        SetBkMode(hdc, nOldMode);
        const COLORREF text = SetTextColor(hdc, 0);
        SetTextColor(hdc, text);
        if (StaticTextPainter pfn = g_pfnStaticPainter.load()) {
            char szText[1024];
            // Text longer than 1023 bytes is cut here, at a character boundary, by GetWindowText.
            GetWindowText(hWnd, szText, sizeof(szText));
            pfn(hWnd, hdc, rc, szText, static_cast<DWORD>(GetWindowLongPtr(hWnd, GWL_STYLE)), text,
                nOldMode == TRANSPARENT);
        }
        EndPaint(hWnd, &ps);
    }
    // WM_PAINT is answered here in full and does not reach DefWindowProc, which would begin a
    // second paint.
    return 0;
}

// Controls every dialog may hold.
void RegisterBuiltinClasses(WindowSystem& ws)
{
    // The caller holds m_mutex. This runs ahead of each registration, class query and window
    // creation, so a repeated call must cost no more than this lookup.
    if (ws.m_classes.count("static")) return;
    auto p = std::make_shared<ClassRecord>();
    p->strName = "Static";
    p->wc.lpfnWndProc = StaticProc;
    ws.m_classes["static"] = p;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Copies what the backend needs into a value of its own. The caller holds m_mutex here and can
// then release it before handing the copy over.
DisplayWindowState StateOf(WindowSystem& ws, WindowRecord* p)
{
    DisplayWindowState s;
    s.rcScreen = p->rcWindow;
    s.strTitleUtf8 = GbkToUtf8(p->strText);
    s.bVisible = (p->dwStyle & WS_VISIBLE) != 0;
    s.bMinimized = (p->dwStyle & WS_MINIMIZE) != 0;
    s.bMaximized = (p->dwStyle & WS_MAXIMIZE) != 0;
    s.bTopmost = (p->dwExStyle & WS_EX_TOPMOST) != 0;
    s.bToolWindow = (p->dwExStyle & WS_EX_TOOLWINDOW) != 0;
    s.bDisabled = (p->dwStyle & WS_DISABLED) != 0;
    (void)ws;
    return s;
}

// Ownership does not matter here: an owned popup is still top-level, with its own surface and a
// place in m_zOrder.
bool IsTopLevel(const WindowRecord* p) { return !(p->dwStyle & WS_CHILD); }

// Lists a window before its descendants. The caller holds m_mutex. The handle is added even when
// it has no record, so users of the list must check each lookup.
void CollectSubtree(WindowSystem& ws, HWND h, std::vector<HWND>* pOut)
{
    pOut->push_back(h);
    if (WindowRecord* p = ws.Find(h)) {
        std::vector<HWND> kids = p->children;
        for (HWND c : kids) CollectSubtree(ws, c, pOut);
    }
}

// Climbs from h through parent links until it meets hRoot, which itself counts as inside. The
// climb ends at a top-level window, so windows merely owned by hRoot are outside. The caller holds
// m_mutex.
bool IsInSubtree(WindowSystem& ws, HWND hRoot, HWND h)
{
    for (HWND x = h; x;) {
        if (x == hRoot) return true;
        WindowRecord* p = ws.Find(x);
        if (!p || !(p->dwStyle & WS_CHILD)) return false;
        x = p->hParent;
    }
    return false;
}

// WM_DESTROY goes to the parent first and then down. The children are read after the parent's
// handler has run, so a child that the handler destroyed itself is not told twice.
void SendDestroy(HWND h)
{
    SendMessage(h, WM_DESTROY, 0, 0);
    std::vector<HWND> kids;
    {
        WindowSystem& ws = WindowSystem::Get();
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        if (WindowRecord* p = ws.Find(h)) kids = p->children;
    }
    for (HWND c : kids) SendDestroy(c);
}

// WM_NCDESTROY runs the other way, deepest windows first, so a parent gets it as the last of its
// subtree. The records still exist at this point; DestroyWindow erases them afterwards.
void SendNcDestroy(HWND h)
{
    std::vector<HWND> kids;
    {
        WindowSystem& ws = WindowSystem::Get();
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        if (WindowRecord* p = ws.Find(h)) kids = p->children;
    }
    for (HWND c : kids) SendNcDestroy(c);
    SendMessage(h, WM_NCDESTROY, 0, 0);
}

void ResizeSurface(WindowRecord* p)
{
    // Child windows get no surface of their own. The caller holds m_mutex, or is still building
    // the record.
    if (!IsTopLevel(p)) return;
    if (!p->pSurface) p->pSurface = std::make_shared<GdiSurface>();
    const int w = std::max(0, Width(p->rcWindow));
    const int h = std::max(0, Height(p->rcWindow));
    if (p->pSurface->GetWidth() != w || p->pSurface->GetHeight() != h) {
        // A new surface: the backend may still present the old one.
        auto pNew = std::make_shared<GdiSurface>(w, h);
        // The overlapping corner is kept so the window does not go blank before its repaint.
        // Growing from 640x480 to 800x300, for example, copies 300 rows of 640 pixels at 4 bytes
        // each.
        const int cw = std::min(w, p->pSurface->GetWidth());
        const int ch = std::min(h, p->pSurface->GetHeight());
        for (int y = 0; y < ch; ++y) std::memcpy(pNew->Row(y), p->pSurface->Row(y), static_cast<size_t>(cw) * 4);
        p->pSurface = pNew;
    }
}

// What the system invalidates (showing, sizing) is erased first, unlike what the program invalidates.
void InvalidateWhole(WindowRecord* p)
{
    // The old update region lies inside the whole window, so it is dropped rather than merged. The
    // caller holds m_mutex, and the wake-up lets the owning thread notice the pending paint.
    ClearUpdate(p);
    AddUpdate(p, RECT{0, 0, Width(p->rcWindow), Height(p->rcWindow)});
    p->bErase = true;
    if (p->pQueue) p->pQueue->Wake();
}

// Focus leaves hRoot's subtree: the focus window is told, and nothing has the focus.
void DropFocusFrom(HWND hRoot)
{
    WindowSystem& ws = WindowSystem::Get();
    HWND hOld = nullptr;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        if (ws.m_hFocus && IsInSubtree(ws, hRoot, ws.m_hFocus)) {
            hOld = ws.m_hFocus;
            ws.m_hFocus = nullptr;
        }
    }
    // Sent after m_hFocus is cleared and the lock released, so the handler already sees no focus
    // and may set a new one.
    if (hOld) SendMessage(hOld, WM_KILLFOCUS, 0, 0);
}

// Reports the size as it is now, not as the caller believed it to be, since an earlier handler may
// have changed it. A minimised window reports 0 by 0.
void SendSize(HWND h)
{
    WindowSystem& ws = WindowSystem::Get();
    WPARAM type = SIZE_RESTORED;
    int cx = 0;
    int cy = 0;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        WindowRecord* p = ws.Find(h);
        if (!p) return;
        if (p->dwStyle & WS_MINIMIZE) {
            type = SIZE_MINIMIZED;
        } else {
            type = (p->dwStyle & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
            // The whole window size serves as the client size, as in GetClientRect.
            cx = Width(p->rcWindow);
            cy = Height(p->rcWindow);
        }
    }
    SendMessage(h, WM_SIZE, type, MAKELPARAM(static_cast<WORD>(cx), static_cast<WORD>(cy)));
}

// Reports the position from the record: screen coordinates for a top-level window, parent
// coordinates for a child.
void SendMove(HWND h)
{
    WindowSystem& ws = WindowSystem::Get();
    int x = 0;
    int y = 0;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        WindowRecord* p = ws.Find(h);
        if (!p) return;
        x = p->rcWindow.left;
        y = p->rcWindow.top;
    }
    // Each coordinate is cut to 16 bits. A position of -8 travels as 0xFFF8, so the receiver has
    // to read it as a signed short.
    SendMessage(h, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

// The maximised rectangle: the work area, unless the window's WM_GETMINMAXINFO says otherwise.
RECT MaximizedRect(HWND h)
{
    RECT rcWork = WindowSystem::Get().Backend()->GetWorkArea();
    MINMAXINFO mmi{};
    mmi.ptMaxSize = POINT{Width(rcWork), Height(rcWork)};
    mmi.ptMaxPosition = POINT{rcWork.left, rcWork.top};
    mmi.ptMaxTrackSize = mmi.ptMaxSize;
    // The handler edits mmi in place, and a window without an opinion leaves the work area
    // standing. As this sends a message, the caller must not hold m_mutex.
    SendMessage(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // Position plus size gives the far corner: position (0, 30) with size 1920 by 1050 becomes the
    // rectangle (0, 30, 1920, 1080).
    return RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
}

// Makes a top-level window active, foreground and first in z-order, then exchanges the activation
// messages. Child, disabled and unknown windows are left alone. The caller must not hold m_mutex.
void Activate(HWND h)
{
    WindowSystem& ws = WindowSystem::Get();
    HWND hOldActive = nullptr;
    bool bFocus = false;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        WindowRecord* p = ws.Find(h);
        if (!p || !IsTopLevel(p) || (p->dwStyle & WS_DISABLED)) return;
        hOldActive = ws.m_hActive;
        ws.m_hActive = h;
        ws.m_hForeground = h;
        std::erase(ws.m_zOrder, h);
        ws.m_zOrder.insert(ws.m_zOrder.begin(), h);
        // Focus that already sits on a control inside the window stays there. Otherwise the window
        // takes it, but only when it belongs to the calling thread's queue.
        bFocus = !ws.m_hFocus || !IsInSubtree(ws, h, ws.m_hFocus);
        bFocus = bFocus && p->pQueue == CurrentQueue(false);
    }
    // Activating the active window again raises it and may fix the focus, but sends no messages.
    // When the active window changes, the old one hears of it before the new one.
    if (hOldActive != h) {
        if (hOldActive && IsWindow(hOldActive)) {
            SendMessage(hOldActive, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(h));
        }
        SendMessage(h, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(hOldActive));
    }
    if (bFocus) SetFocus(h);
}

} // namespace

void SetStaticTextPainter(StaticTextPainter pfn) { g_pfnStaticPainter = pfn; }

// Both values are per thread and last until the next CreateWindowEx call here, even if that call
// fails. The caller keeps pContext valid until then.
void SetThreadCreateHook(CreateHook pfnHook, void* pContext)
{
    t_pfnCreateHook = pfnHook;
    t_pCreateContext = pContext;
}

// The single step from a message to the window's code. The procedure pointer is copied under the
// lock and called without it, because the procedure may call any window function. An unknown
// window or a null procedure answers 0.
LRESULT InvokeWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC pfn = nullptr;
    {
        WindowSystem& ws = WindowSystem::Get();
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        WindowRecord* p = ws.Find(hWnd);
        if (!p) return 0;
        pfn = p->pfnProc;
    }
    return pfn ? pfn(hWnd, uMsg, wParam, lParam) : 0;
}

// Passes a fresh snapshot to the backend. Children are skipped, having no backend counterpart, and
// so is a window whose WM_CREATE has not finished: CreateWindowEx announces that one through
// OnWindowCreated with its state at that time.
void NotifyBackendChanged(HWND hWnd)
{
    WindowSystem& ws = WindowSystem::Get();
    DisplayWindowState state;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        WindowRecord* p = ws.Find(hWnd);
        if (!p || !IsTopLevel(p) || !p->bCreated) return;
        state = StateOf(ws, p);
    }
    ws.Backend()->OnWindowChanged(hWnd, state);
}

// Spreads an update rectangle down to the visible children beneath it, recursively. The caller
// holds m_mutex and gives rc in the client coordinates of hWnd.
void InvalidateChildrenOver(HWND hWnd, const RECT& rc)
{
    WindowSystem& ws = WindowSystem::Get();
    WindowRecord* p = ws.Find(hWnd);
    if (!p) return;
    for (HWND c : p->children) {
        WindowRecord* pc = ws.Find(c);
        if (!pc || !(pc->dwStyle & WS_VISIBLE)) continue;
        RECT rcHit;
        if (!IntersectRect(&rcHit, &rc, &pc->rcWindow)) continue;
        // Shifts the overlap into the child's own coordinates. With rc (0, 0, 100, 100) and a
        // child at (80, 90, 180, 140), the overlap (80, 90, 100, 100) becomes (0, 0, 20, 10).
        OffsetRect(&rcHit, -pc->rcWindow.left, -pc->rcWindow.top);
        AddUpdate(pc, rcHit);
        InvalidateChildrenOver(c, rcHit);
        if (pc->pQueue) pc->pQueue->Wake();
    }
}

} // namespace platform

using namespace platform;

// The address of a static byte serves as a unique, non-null handle that stays the same for the
// whole run. It is an identity and points at no module data.
HINSTANCE GetModuleHandle(LPCSTR /*lpModuleName*/)
{
    static char s_module;
    return reinterpret_cast<HINSTANCE>(&s_module);
}

BOOL RegisterClass(const WNDCLASS* pWndClass)
{
    if (!pWndClass || !pWndClass->lpszClassName || !*pWndClass->lpszClassName) return FALSE;
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    // The built-in classes go in first, so a program cannot claim the name "static" and a second
    // registration of it fails below.
    RegisterBuiltinClasses(ws);
    const std::string key = LowerName(pWndClass->lpszClassName);
    if (ws.m_classes.count(key)) return FALSE;
    auto p = std::make_shared<ClassRecord>();
    p->strName = pWndClass->lpszClassName;
    p->wc = *pWndClass;
    // The caller's strings may not outlive this call. The name lives on in strName and the record
    // keeps no borrowed pointers.
    p->wc.lpszClassName = nullptr;
    p->wc.lpszMenuName = nullptr;
    ws.m_classes[key] = p;
    return TRUE;
}

// Removes a class that no window uses. Windows hold a pointer to their class record, so use is
// tested by comparing pointers and not names.
BOOL UnregisterClass(LPCSTR lpClassName, HINSTANCE /*hInstance*/)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    const std::string key = LowerName(lpClassName);
    auto it = ws.m_classes.find(key);
    if (it == ws.m_classes.end()) return FALSE;
    for (auto& [id, p] : ws.m_windows) {
        if (p->pClass == it->second) return FALSE; // still in use
    }
    ws.m_classes.erase(it);
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE /*hInstance*/, LPCSTR lpClassName, WNDCLASS* pWndClass)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    RegisterBuiltinClasses(ws);
    auto it = ws.m_classes.find(LowerName(lpClassName));
    if (it == ws.m_classes.end()) return FALSE;
    // A null output pointer turns the call into a plain test of whether the class exists.
    if (pWndClass) {
        *pWndClass = it->second->wc;
        // The name points into the class record and stays valid only while the class is
        // registered.
        pWndClass->lpszClassName = it->second->strName.c_str();
    }
    return TRUE;
}

// Creation runs in stages: record and links under the lock, the thread's hook, the creation
// messages, the backend, and finally size, position and showing. Handlers run from the second
// stage on, so the window can vanish in between. The result is null when it did, or when the class
// or parent is unknown.
HWND CreateWindowEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    WindowSystem& ws = WindowSystem::Get();
    CreateHook pfnHook = t_pfnCreateHook;
    void* pHookContext = t_pCreateContext;
    // Cleared before anything can fail or run a handler, so that the hook cannot leak to a later
    // window or to one created inside WM_CREATE.
    t_pfnCreateHook = nullptr;
    t_pCreateContext = nullptr;

    HWND hWnd = nullptr;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        RegisterBuiltinClasses(ws);
        auto itClass = ws.m_classes.find(LowerName(lpClassName));
        if (itClass == ws.m_classes.end()) return nullptr;
        WindowRecord* pParent = hWndParent ? ws.Find(hWndParent) : nullptr;
        if ((dwStyle & WS_CHILD) && !pParent) return nullptr;
        // A parent or owner must have a record in this process; a handle that only
        // IpcIsRemoteWindow knows is refused here.
        if (hWndParent && !pParent) return nullptr;

        auto pRec = std::make_shared<WindowRecord>();
        hWnd = ws.NewHandle();
        pRec->hWnd = hWnd;
        pRec->pClass = itClass->second;
        // The window has its own copy of the procedure, so subclassing through SetWindowLongPtr
        // affects this window and not others of its class.
        pRec->pfnProc = itClass->second->wc.lpfnWndProc;
        // The creating thread's queue owns the window: its timers live there, and only that thread
        // may destroy it.
        pRec->pQueue = CurrentQueue(true);
        pRec->dwThreadId = pRec->pQueue->m_dwThreadId;
        // Visibility and the minimised / maximised states are applied once the window exists.
        pRec->dwStyle = dwStyle & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
        pRec->dwExStyle = dwExStyle;
        pRec->strText = lpWindowName ? lpWindowName : "";
        pRec->hInstance = hInstance;
        if (dwStyle & WS_CHILD) {
            pRec->hParent = hWndParent;
            // For a child, the menu argument carries the control id that GetDlgItem searches for.
            pRec->nId = static_cast<LONG_PTR>(reinterpret_cast<uintptr_t>(hMenu));
        } else if (pParent) {
            // A child given as parent of a top-level window is replaced by its own top-level
            // window, which becomes the owner. DestroyWindow later takes owned windows down with
            // their owner.
            pRec->hOwner = ws.TopLevelOf(hWndParent);
        }
        // A default x resets y as well, and a default width resets the height, so either pair is
        // taken whole. Otherwise negative sizes become 0.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (nWidth == CW_USEDEFAULT) {
            nWidth = 640;
            nHeight = 480;
        }
        pRec->rcWindow = RECT{x, y, x + std::max(0, nWidth), y + std::max(0, nHeight)};
        pRec->rcRestore = pRec->rcWindow;
        // A window made maximised gets its surface at the maximised size below: one window-sized surface, not
        // one of the first size copied into the next.
        if (!(dwStyle & WS_MAXIMIZE))
            ResizeSurface(pRec.get());
        else if (IsTopLevel(pRec.get()))
            pRec->pSurface = std::make_shared<GdiSurface>();
        ws.m_windows[HwndToId(hWnd)] = pRec;
        pRec->pQueue->m_windows.push_back(hWnd);
        if (dwStyle & WS_CHILD) {
            // New children go to the end of the list, which is the top among siblings, while the
            // front of m_zOrder is the top among top-level windows.
            pParent->children.push_back(hWnd);
        } else {
            ws.m_zOrder.insert(ws.m_zOrder.begin(), hWnd);
        }
    }
    // Runs before the first message, so the hook can attach data or another procedure in time to
    // receive even the creation messages.
    if (pfnHook) pfnHook(hWnd, pHookContext);

    CREATESTRUCT cs{lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, y, x, static_cast<LONG>(dwStyle),
                    lpWindowName, lpClassName, dwExStyle};
    if (!(dwStyle & WS_CHILD)) {
        MINMAXINFO mmi{};
        RECT rcWork = ws.Backend()->GetWorkArea();
        mmi.ptMaxSize = POINT{rcWork.right - rcWork.left, rcWork.bottom - rcWork.top};
        mmi.ptMaxPosition = POINT{rcWork.left, rcWork.top};
        mmi.ptMaxTrackSize = mmi.ptMaxSize;
        SendMessage(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    }
    // WM_NCCREATE refuses the window with 0, WM_CREATE with -1. DestroyWindow then undoes the
    // links made above and also sends the destroy messages, so handlers must cope with a
    // half-built window.
    if (!SendMessage(hWnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        SendMessage(hWnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hWnd);
        return nullptr;
    }
    DisplayWindowState state;
    bool bTop = false;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        WindowRecord* p = ws.Find(hWnd);
        // A creation handler may have destroyed the window and still answered success.
        if (!p) return nullptr;
        // From here on NotifyBackendChanged passes changes on. A title or style set during
        // WM_CREATE is not lost, because the snapshot is taken now.
        p->bCreated = true;
        bTop = IsTopLevel(p);
        state = StateOf(ws, p);
    }
    if (bTop) ws.Backend()->OnWindowCreated(hWnd, state);
    if (dwStyle & WS_MAXIMIZE) {
        ShowWindow(hWnd, (dwStyle & WS_VISIBLE) ? SW_SHOWMAXIMIZED : SW_HIDE);
        if (!(dwStyle & WS_VISIBLE)) {
            // Hidden but maximised: the state is kept for the first show.
            RECT rc = MaximizedRect(hWnd);
            std::lock_guard<std::mutex> lock(ws.m_mutex);
            if (WindowRecord* p = ws.Find(hWnd)) {
                p->dwStyle |= WS_MAXIMIZE;
                p->rcWindow = rc;
                ResizeSurface(p);
            }
        }
    }
    SendSize(hWnd);
    SendMove(hWnd);
    if ((dwStyle & WS_VISIBLE) && !(dwStyle & WS_MAXIMIZE)) {
        ShowWindow(hWnd, (dwStyle & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW);
    }
    // The size, move and show messages above ran program code that may have closed the window.
    return IsWindow(hWnd) ? hWnd : nullptr;
}

HWND CreateWindow(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x, int y, int nWidth, int nHeight,
                  HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    return CreateWindowEx(0, lpClassName, lpWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent, hMenu, hInstance,
                          lpParam);
}

// Takes down owned windows, then tells the subtree, then erases its records. Records survive until
// all destroy messages are done, so handlers can still query their windows.
BOOL DestroyWindow(HWND hWnd)
{
    WindowSystem& ws = WindowSystem::Get();
    std::vector<HWND> owned;
    bool bTop = false;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        WindowRecord* p = ws.Find(hWnd);
        // Only the thread that owns the window may destroy it. Unknown handles and calls from
        // other threads answer FALSE.
        if (!p || p->pQueue != CurrentQueue(false)) return FALSE;
        // A second call from inside WM_DESTROY or WM_CLOSE handling reports success and leaves the
        // work to the call already running.
        if (p->bDestroying) return TRUE;
        p->bDestroying = true;
        bTop = IsTopLevel(p);
        // Handles are gathered first and destroyed without the lock, since each nested call locks
        // again and erases entries from the map being walked here.
        for (auto& [id, pw] : ws.m_windows) {
            if (pw->hOwner == hWnd && !pw->bDestroying) owned.push_back(pw->hWnd);
        }
    }
    for (HWND h : owned) DestroyWindow(h);
    HWND hCaptureLost = nullptr;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        WindowRecord* p = ws.Find(hWnd);
        // Hidden before anyone is told, so that the backend snapshot and queries made by the
        // destroy handlers show the window as gone from the screen.
        if (p) p->dwStyle &= ~WS_VISIBLE;
        if (ws.m_hCapture && IsInSubtree(ws, hWnd, ws.m_hCapture)) {
            // Capture may sit on a descendant. It is cleared under the lock, while the backend
            // call and the message wait until the lock is free.
            hCaptureLost = ws.m_hCapture;
            ws.m_hCapture = nullptr;
        }
    }
    if (bTop) NotifyBackendChanged(hWnd);
    if (hCaptureLost) {
        ws.Backend()->SetMouseCapture(false);
        SendMessage(hCaptureLost, WM_CAPTURECHANGED, 0, 0);
    }
    DropFocusFrom(hWnd);
    SendDestroy(hWnd);
    SendNcDestroy(hWnd);

    std::vector<PostedMessage> discarded;
    std::vector<HWND> subtree;
    std::vector<std::function<void(bool, LRESULT)>> replies;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        // Collected only now because the destroy handlers may have removed or added children.
        CollectSubtree(ws, hWnd, &subtree);
        WindowRecord* p = ws.Find(hWnd);
        if (p && p->hParent && (p->dwStyle & WS_CHILD)) {
            if (WindowRecord* pParent = ws.Find(p->hParent)) {
                std::erase(pParent->children, hWnd);
                RECT rc = p->rcWindow;
                // The child's rectangle is already in the parent's coordinates, so it is exactly
                // the area the parent must repaint.
                AddUpdate(pParent, rc);
                if (pParent->pQueue) pParent->pQueue->Wake();
            }
        }
        for (HWND h : subtree) {
            WindowRecord* pw = ws.Find(h);
            if (!pw) continue;
            MessageQueue* pQueue = pw->pQueue;
            // Posted messages are moved aside under the lock and freed by FreeDiscarded once it is
            // released.
            ws.DiscardPosted(pQueue->m_posted, h, &discarded);
            // Messages sent to it will never be handled: their senders need not wait for the owner's next look.
            ws.ReleaseSenders(pQueue, h, &replies);
            std::erase_if(pQueue->m_timers, [h](const TimerRecord& t) { return t.hWnd == h; });
            std::erase(pQueue->m_windows, h);
            std::erase(ws.m_zOrder, h);
            // Any of these shared handles may point into the subtree, the focus included if a
            // destroy handler set it again. Clearing them keeps later calls from using a dead
            // handle.
            if (ws.m_hFocus == h) ws.m_hFocus = nullptr;
            if (ws.m_hActive == h) ws.m_hActive = nullptr;
            if (ws.m_hForeground == h) ws.m_hForeground = nullptr;
            if (ws.m_hLastFocus == h) ws.m_hLastFocus = nullptr;
            if (ws.m_hMouseWindow == h) ws.m_hMouseWindow = nullptr;
            ws.m_windows.erase(HwndToId(h));
        }
    }
    // Each waiting sender is answered with failure and result 0. The callbacks run without the
    // lock, since what they do is not bounded here.
    for (auto& fn : replies) fn(false, 0);
    // Any window may have been exported, children too: none stays reachable once gone.
    for (HWND h : subtree) IpcForgetWindow(h);
    if (bTop) ws.Backend()->OnWindowDestroyed(hWnd);
    ws.FreeDiscarded(discarded);
    return TRUE;
}

// Default answers for messages a window procedure does not handle. Unlisted messages answer 0,
// which for WM_CREATE means that creation may go on.
LRESULT DefWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    WindowSystem& ws = WindowSystem::Get();
    switch (uMsg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // On Windows this pair is what validates the update region; without it WM_PAINT would keep
        // coming back.
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH hbr = nullptr;
        {
            std::lock_guard<std::mutex> lock(ws.m_mutex);
            if (WindowRecord* p = ws.Find(hWnd)) hbr = p->pClass->wc.hbrBackground;
        }
        // With no class brush, or no device context in wParam, 0 tells the sender that the
        // background was not erased.
        if (!hbr || !wParam) return 0;
        RECT rc;
        GetClientRect(hWnd, &rc);
        FillRect(reinterpret_cast<HDC>(wParam), &rc, hbr);
        return 1;
    }
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SETCURSOR: {
        HWND hParent = nullptr;
        HCURSOR hCursor = nullptr;
        {
            std::lock_guard<std::mutex> lock(ws.m_mutex);
            if (WindowRecord* p = ws.Find(hWnd)) {
                if (p->dwStyle & WS_CHILD) hParent = p->hParent;
                hCursor = p->pClass->wc.hCursor;
            }
        }
        // The parent decides first. As its own default handling asks its parent in turn, the
        // question climbs to the top-level window before a class cursor is used.
        if (hParent && SendMessage(hParent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        if (LOWORD(static_cast<DWORD_PTR>(lParam)) == HTCLIENT && hCursor) {
            SetCursor(hCursor);
            return TRUE;
        }
        return FALSE;
    }
    case WM_SETTEXT:
        // The text messages lead to the direct functions, and those do not send the messages back,
        // so there is no recursion.
        return SetWindowText(hWnd, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT:
        return GetWindowText(hWnd, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
        return GetWindowTextLength(hWnd);
    case WM_MOUSEACTIVATE:
        // The value 1 is MA_ACTIVATE: activate the window and still deliver the click.
        return 1;
    default:
        return 0;
    }
}

// For subclassed windows passing a message to the earlier procedure. A null procedure falls back
// to the default handling.
LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return lpPrevWndFunc ? lpPrevWndFunc(hWnd, uMsg, wParam, lParam) : DefWindowProc(hWnd, uMsg, wParam, lParam);
}

// True for windows of this process and for remote ones known to the IPC link. It takes m_mutex
// itself, so code that holds the lock must use Find instead.
BOOL IsWindow(HWND hWnd)
{
    if (!hWnd) return FALSE;
    {
        WindowSystem& ws = WindowSystem::Get();
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        if (ws.Find(hWnd)) return TRUE;
    }
    return IpcIsRemoteWindow(hWnd) ? TRUE : FALSE;
}

// A child is visible only if its ancestors are too, so the loop climbs until a hidden window or a
// visible top-level one settles it. Owners play no part.
BOOL IsWindowVisible(HWND hWnd)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    for (WindowRecord* p = ws.Find(hWnd); p;) {
        if (!(p->dwStyle & WS_VISIBLE)) return FALSE;
        if (!(p->dwStyle & WS_CHILD)) return TRUE;
        p = ws.Find(p->hParent);
    }
    return FALSE;
}

BOOL IsWindowEnabled(HWND hWnd)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hWnd);
    return p && !(p->dwStyle & WS_DISABLED);
}

// Returns whether the window was disabled before, not whether the call worked; an unknown window
// also gives FALSE.
BOOL EnableWindow(HWND hWnd, BOOL bEnable)
{
    WindowSystem& ws = WindowSystem::Get();
    bool bWasDisabled = false;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        WindowRecord* p = ws.Find(hWnd);
        if (!p) return FALSE;
        bWasDisabled = (p->dwStyle & WS_DISABLED) != 0;
        if (bEnable) {
            p->dwStyle &= ~WS_DISABLED;
        } else {
            p->dwStyle |= WS_DISABLED;
        }
    }
    // No change, no messages. For an enabled window and bEnable TRUE both sides are false, so the
    // call ends here.
    if (bWasDisabled == !bEnable) return bWasDisabled;
    // The disabled bit is already set, so a WM_KILLFOCUS handler that asks sees the new state.
    if (!bEnable) DropFocusFrom(hWnd);
    SendMessage(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    NotifyBackendChanged(hWnd);
    return bWasDisabled;
}

// A window minimised while maximised keeps both style bits, so this and IsZoomed can both be true
// for it.
BOOL IsIconic(HWND hWnd)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hWnd);
    return p && (p->dwStyle & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hWnd)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hWnd);
    return p && (p->dwStyle & WS_MAXIMIZE);
}

// Descendants at any depth count, but a window is not its own child, although IsInSubtree would
// say so.
BOOL IsChild(HWND hWndParent, HWND hWnd)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    return hWnd != hWndParent && IsInSubtree(ws, hWndParent, hWnd);
}

DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* lpdwProcessId)
{
    {
        WindowSystem& ws = WindowSystem::Get();
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        if (WindowRecord* p = ws.Find(hWnd)) {
            if (lpdwProcessId) *lpdwProcessId = static_cast<DWORD>(getpid());
            return p->dwThreadId;
        }
    }
    // Another process's window: its thread is not known here, so the process id stands for it too.
    DWORD dwPid = 0;
    // The result is 0 when the handle is unknown on both sides, and then the caller's variable is
    // left untouched.
    if (!IpcGetRemoteProcessId(hWnd, &dwPid)) return 0;
    if (lpdwProcessId) *lpdwProcessId = dwPid;
    return dwPid;
}

// Answers the parent of a child and the owner of a top-level window, which is null when it has
// none.
HWND GetParent(HWND hWnd)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hWnd);
    if (!p) return nullptr;
    return (p->dwStyle & WS_CHILD) ? p->hParent : p->hOwner;
}

HWND GetWindow(HWND hWnd, UINT uCmd)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hWnd);
    if (!p) return nullptr;
    if (uCmd == GW_OWNER) return p->hOwner;
    // The front of the list is the child added first, which lies lowest among its siblings.
    if (uCmd == GW_CHILD) return p->children.empty() ? nullptr : p->children.front();
    return nullptr;
}

// Searches direct children only, in creation order, so with duplicate ids the earliest child wins.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hDlg);
    if (!p) return nullptr;
    for (HWND c : p->children) {
        WindowRecord* pc = ws.Find(c);
        if (pc && pc->nId == nIDDlgItem) return c;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hWnd);
    return p ? static_cast<int>(p->nId) : 0;
}

LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hWnd);
    if (!p) return 0;
    switch (nIndex) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(p->pfnProc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(p->hInstance);
    case GWLP_ID:
        return p->nId;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(p->dwStyle));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(p->dwExStyle));
    case GWLP_USERDATA:
        return p->nUserData;
    default:
        return 0;
    }
}

// Returns the old value, so an old value of 0 looks the same as failure. An index not listed here
// changes nothing.
LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    WindowSystem& ws = WindowSystem::Get();
    LONG_PTR old = 0;
    bool bStyle = false;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        WindowRecord* p = ws.Find(hWnd);
        if (!p) return 0;
        switch (nIndex) {
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(p->pfnProc);
            p->pfnProc = reinterpret_cast<WNDPROC>(dwNewLong);
            break;
        case GWLP_ID:
            old = p->nId;
            p->nId = dwNewLong;
            break;
        case GWL_STYLE: {
            old = static_cast<LONG>(p->dwStyle);
            // The states that ShowWindow manages stay as they are.
            const DWORD keep = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_CHILD;
            // Bits in keep come from the present style and the rest from the new value. Passing a
            // style without WS_VISIBLE therefore does not hide the window.
            p->dwStyle = (p->dwStyle & keep) | (static_cast<DWORD>(dwNewLong) & ~keep);
            bStyle = true;
            break;
        }
        case GWL_EXSTYLE:
            old = static_cast<LONG>(p->dwExStyle);
            p->dwExStyle = static_cast<DWORD>(dwNewLong);
            bStyle = true;
            break;
        case GWLP_USERDATA:
            old = p->nUserData;
            p->nUserData = dwNewLong;
            break;
        default:
            return 0;
        }
    }
    // Only style changes show up in the backend's snapshot; the other indexes need no notice.
    if (bStyle) NotifyBackendChanged(hWnd);
    return old;
}

BOOL SetWindowText(HWND hWnd, LPCSTR lpString)
{
    WindowSystem& ws = WindowSystem::Get();
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        WindowRecord* p = ws.Find(hWnd);
        if (!p) return FALSE;
        p->strText = lpString ? lpString : "";
        // A child draws its own text and must repaint. A top-level title is shown by the backend,
        // which gets it from the notification below.
        if (p->dwStyle & WS_CHILD) InvalidateWhole(p);
    }
    NotifyBackendChanged(hWnd);
    return TRUE;
}

int GetWindowText(HWND hWnd, LPSTR lpString, int nMaxCount)
{
    if (!lpString || nMaxCount <= 0) return 0;
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hWnd);
    if (!p) {
        lpString[0] = '\0';
        return 0;
    }
    // Leaves one byte for the terminator. For the bytes 41 C4 E3 and nMaxCount 3, n is 2: 41 is
    // taken, the pair C4 E3 would end at 3, so only one byte is copied and returned.
    size_t n = std::min(p->strText.size(), static_cast<size_t>(nMaxCount - 1));
    // A double-byte character is never cut in half.
    size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(p->strText[i]);
        // A lead byte at the very end of the text has no partner and is copied as a single byte.
        if (c >= 0x81 && i + 1 < p->strText.size()) {
            if (i + 2 > n) break;
            i += 2;
        } else {
            ++i;
        }
    }
    std::memcpy(lpString, p->strText.data(), i);
    lpString[i] = '\0';
    return static_cast<int>(i);
}

// Counts bytes without the terminator, so a double-byte character counts as two. A buffer for the
// whole text needs one byte more.
int GetWindowTextLength(HWND hWnd)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hWnd);
    return p ? static_cast<int>(p->strText.size()) : 0;
}

BOOL SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCSTR lpString)
{
    HWND h = GetDlgItem(hDlg, nIDDlgItem);
    return h ? SetWindowText(h, lpString) : FALSE;
}

// Hides, shows, minimises, maximises or restores a window, and returns whether it was visible
// before. The state is read first, messages are sent, and the style is changed under a second lock
// with the window looked up again.
BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    WindowSystem& ws = WindowSystem::Get();
    bool bWasVisible = false;
    bool bWasMin = false;
    bool bWasMax = false;
    bool bTop = false;
    bool bChild = false;
    HWND hParent = nullptr;
    RECT rcInParent{};
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        WindowRecord* p = ws.Find(hWnd);
        if (!p) return FALSE;
        bWasVisible = (p->dwStyle & WS_VISIBLE) != 0;
        bWasMin = (p->dwStyle & WS_MINIMIZE) != 0;
        bWasMax = (p->dwStyle & WS_MAXIMIZE) != 0;
        bTop = IsTopLevel(p);
        bChild = !bTop;
        hParent = p->hParent;
        rcInParent = p->rcWindow;
    }
    const bool bHide = nCmdShow == SW_HIDE;
    const bool bMin = nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINNOACTIVE;
    const bool bMax = nCmdShow == SW_SHOWMAXIMIZED;
    const bool bRestore = nCmdShow == SW_RESTORE || nCmdShow == SW_SHOWNORMAL;
    // Hiding, minimising and the two no-activate commands leave the active window alone. Children
    // are excluded further down, where Activate is called.
    const bool bActivate = !bHide && !bMin && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE;

    if (bHide) {
        if (!bWasVisible) return FALSE;
        SendMessage(hWnd, WM_SHOWWINDOW, FALSE, 0);
        {
            std::lock_guard<std::mutex> lock(ws.m_mutex);
            if (WindowRecord* p = ws.Find(hWnd)) p->dwStyle &= ~WS_VISIBLE;
            if (bChild) {
                if (WindowRecord* pParent = ws.Find(hParent)) {
                    // The area the child covered now shows the parent, which has to paint it.
                    AddUpdate(pParent, rcInParent);
                    pParent->pQueue->Wake();
                }
            }
            if (ws.m_hActive == hWnd) ws.m_hActive = nullptr;
        }
        DropFocusFrom(hWnd);
        NotifyBackendChanged(hWnd);
        return TRUE;
    }
    if (!bWasVisible) SendMessage(hWnd, WM_SHOWWINDOW, TRUE, 0);
    bool bSizeChanged = false;
    RECT rcMax{};
    // Asked for before the lock is taken, as it sends WM_GETMINMAXINFO. A window that was already
    // maximised keeps its rectangle and is not asked again.
    if (bMax && !bWasMax) rcMax = MaximizedRect(hWnd);
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        WindowRecord* p = ws.Find(hWnd);
        if (!p) return FALSE;
        p->dwStyle |= WS_VISIBLE;
        if (bMin && !bWasMin) {
            // rcRestore must hold the normal rectangle. If the window is maximised, that was saved
            // earlier, and saving now would overwrite it with the maximised one.
            if (!bWasMax) p->rcRestore = p->rcWindow;
            p->dwStyle |= WS_MINIMIZE;
            bSizeChanged = true;
        } else if (bMax && (!bWasMax || bWasMin)) {
            // Saves only when coming from the normal state. When coming from minimised, rcRestore
            // was already set on the way down.
            if (!bWasMin && !bWasMax) p->rcRestore = p->rcWindow;
            if (!bWasMax) p->rcWindow = rcMax;
            p->dwStyle = (p->dwStyle | WS_MAXIMIZE) & ~WS_MINIMIZE;
            bSizeChanged = true;
        } else if (bRestore && (bWasMin || bWasMax)) {
            if (bWasMin) {
                // A minimised window that was maximised comes back maximised.
                p->dwStyle &= ~WS_MINIMIZE;
                // If the window was maximised, rcWindow still holds the maximised rectangle and is
                // right as it stands.
                if (!bWasMax) p->rcWindow = p->rcRestore;
            } else {
                p->dwStyle &= ~WS_MAXIMIZE;
                p->rcWindow = p->rcRestore;
            }
            bSizeChanged = true;
        }
        // Shared by all the branches above. It keeps the existing surface if the size did not
        // change.
        ResizeSurface(p);
        if (p->pSurface && !(p->dwStyle & WS_MINIMIZE)) p->pSurface->Prefault();
        InvalidateWhole(p);
        InvalidateChildrenOver(hWnd, p->rcUpdate);
    }
    if (bMin) DropFocusFrom(hWnd);
    if (bSizeChanged) {
        // Sent after the new rectangle is stored, because both helpers read it back from the
        // record.
        SendSize(hWnd);
        SendMove(hWnd);
    }
    NotifyBackendChanged(hWnd);
    if (bTop && bActivate) Activate(hWnd);
    return bWasVisible;
}

// Moves, sizes, raises, shows or hides in one step. The window may adjust the result in
// WM_WINDOWPOSCHANGING before anything is stored, and learns the outcome in WM_WINDOWPOSCHANGED.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags)
{
    WindowSystem& ws = WindowSystem::Get();
    WINDOWPOS wp{hWnd, hWndInsertAfter, x, y, cx, cy, uFlags};
    RECT rcOld{};
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        WindowRecord* p = ws.Find(hWnd);
        if (!p) return FALSE;
        rcOld = p->rcWindow;
        if (uFlags & SWP_NOMOVE) {
            // With SWP_NOMOVE or SWP_NOSIZE the present values are filled in, so the handler sees
            // a complete rectangle and the code below needs no special case.
            wp.x = rcOld.left;
            wp.y = rcOld.top;
        }
        if (uFlags & SWP_NOSIZE) {
            wp.cx = rcOld.right - rcOld.left;
            wp.cy = rcOld.bottom - rcOld.top;
        }
    }
    // The handler may edit position and size in wp, which are read back below. The flags and the
    // insertion handle are taken from the arguments, so edits to those have no effect.
    SendMessage(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    bool bMoved = false;
    bool bSized = false;
    HWND hParent = nullptr;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        WindowRecord* p = ws.Find(hWnd);
        if (!p) return FALSE;
        if (!(uFlags & SWP_NOZORDER) && IsTopLevel(p)) {
            // Topmost is a style bit and not a place in m_zOrder; WindowAtLocked tests the bit to
            // search such windows first.
            if (hWndInsertAfter == HWND_TOPMOST) p->dwExStyle |= WS_EX_TOPMOST;
            if (hWndInsertAfter == HWND_NOTOPMOST) p->dwExStyle &= ~WS_EX_TOPMOST;
            if (hWndInsertAfter != HWND_BOTTOM) {
                std::erase(ws.m_zOrder, hWnd);
                ws.m_zOrder.insert(ws.m_zOrder.begin(), hWnd);
            }
        }
        RECT rcNew{wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy)};
        // Compared with the rectangle from before the message, so a handler that restores the old
        // values in wp leaves both flags false.
        bMoved = rcNew.left != rcOld.left || rcNew.top != rcOld.top;
        bSized = Width(rcNew) != Width(rcOld) || Height(rcNew) != Height(rcOld);
        if (p->dwStyle & (WS_MINIMIZE | WS_MAXIMIZE)) {
            if (bMoved || bSized) {
                // Moving a maximised window makes it a normal one, as dragging it does.
                p->dwStyle &= ~WS_MAXIMIZE;
            }
        }
        p->rcWindow = rcNew;
        // The stored rectangle becomes the one a later restore returns to. For a minimised window
        // the earlier restore rectangle is kept.
        if (!(p->dwStyle & WS_MINIMIZE)) p->rcRestore = rcNew;
        if (bSized) ResizeSurface(p);
        if (uFlags & SWP_SHOWWINDOW) p->dwStyle |= WS_VISIBLE;
        if (uFlags & SWP_HIDEWINDOW) p->dwStyle &= ~WS_VISIBLE;
        // A top-level window that merely moves keeps its pixels in its own surface and needs no
        // repaint. A child shares its ancestor's surface, so it must be drawn again at the new
        // place.
        if (!(uFlags & SWP_NOREDRAW) && (bSized || (bMoved && !IsTopLevel(p)) || (uFlags & SWP_SHOWWINDOW))) {
            InvalidateWhole(p);
            InvalidateChildrenOver(hWnd, p->rcUpdate);
        }
        if (!IsTopLevel(p) && (bMoved || bSized || (uFlags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)))) {
            hParent = p->hParent;
            if (WindowRecord* pParent = ws.Find(hParent)) {
                // The parent repaints the area the child used to cover. The new area is covered by
                // the child's own update.
                AddUpdate(pParent, rcOld);
                pParent->pQueue->Wake();
            }
        }
    }
    SendMessage(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if (bMoved) SendMove(hWnd);
    if (bSized) SendSize(hWnd);
    NotifyBackendChanged(hWnd);
    if ((uFlags & SWP_SHOWWINDOW) && !(uFlags & SWP_NOACTIVATE)) Activate(hWnd);
    return TRUE;
}

// SetWindowPos without any change of z-order or activation. With bRepaint FALSE the window itself
// is not invalidated, though the parent of a moved child still is.
BOOL MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    return SetWindowPos(hWnd, nullptr, x, y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0u : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND hWnd, RECT* lpRect)
{
    if (!lpRect) return FALSE;
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hWnd);
    if (!p) return FALSE;
    // A child's rcWindow is relative to its parent, so the screen origin has to be worked out and
    // only the size comes from the record.
    POINT org = ws.OriginOnScreen(hWnd);
    *lpRect = RECT{org.x, org.y, org.x + Width(p->rcWindow), org.y + Height(p->rcWindow)};
    return TRUE;
}

// The client area starts at (0, 0) and equals the window in size: no frame or caption is
// subtracted. A minimised window has an empty one.
BOOL GetClientRect(HWND hWnd, RECT* lpRect)
{
    if (!lpRect) return FALSE;
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hWnd);
    if (!p) return FALSE;
    if (p->dwStyle & WS_MINIMIZE) {
        *lpRect = RECT{0, 0, 0, 0};
    } else {
        *lpRect = RECT{0, 0, Width(p->rcWindow), Height(p->rcWindow)};
    }
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, POINT* lpPoint)
{
    if (!lpPoint) return FALSE;
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    if (!ws.Find(hWnd)) return FALSE;
    // The client origin is the window's screen origin. For a window at (100, 50), the screen point
    // (130, 70) becomes (30, 20); ClientToScreen adds the same origin back.
    POINT org = ws.OriginOnScreen(hWnd);
    lpPoint->x -= org.x;
    lpPoint->y -= org.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, POINT* lpPoint)
{
    if (!lpPoint) return FALSE;
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    if (!ws.Find(hWnd)) return FALSE;
    POINT org = ws.OriginOnScreen(hWnd);
    lpPoint->x += org.x;
    lpPoint->y += org.y;
    return TRUE;
}

namespace platform {

// Finds the deepest visible window under a screen point, or null. The caller holds m_mutex, as the
// name says.
HWND WindowAtLocked(POINT pt)
{
    WindowSystem& ws = WindowSystem::Get();
    HWND hTop = nullptr;
    for (int pass = 0; pass < 2 && !hTop; ++pass) {
        for (HWND h : ws.m_zOrder) {
            WindowRecord* p = ws.Find(h);
            if (!p || !ws.IsShown(h)) continue;
            // The first pass accepts topmost windows and the second the others, so a topmost
            // window wins even when it stands later in m_zOrder.
            if (((p->dwExStyle & WS_EX_TOPMOST) != 0) != (pass == 0)) continue;
            if (PtInRect(&p->rcWindow, pt)) {
                hTop = h;
                break;
            }
        }
    }
    if (!hTop) return nullptr;
    HWND hHit = hTop;
    for (;;) {
        WindowRecord* p = ws.Find(hHit);
        POINT org = ws.OriginOnScreen(hHit);
        // Child rectangles are relative to the window being searched. For the point (150, 120) and
        // a window at (100, 100), local is (50, 20), which hits a child at (40, 10, 90, 30).
        POINT local{pt.x - org.x, pt.y - org.y};
        HWND hChild = nullptr;
        // Later children lie above earlier ones.
        for (auto it = p->children.rbegin(); it != p->children.rend(); ++it) {
            WindowRecord* pc = ws.Find(*it);
            if (pc && (pc->dwStyle & WS_VISIBLE) && PtInRect(&pc->rcWindow, local)) {
                hChild = *it;
                break;
            }
        }
        // No child contains the point, so the present window is the answer. Otherwise the search
        // goes one level deeper.
        if (!hChild) break;
        hHit = hChild;
    }
    return hHit;
}

} // namespace platform

HWND WindowFromPoint(POINT pt)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    return WindowAtLocked(pt);
}

// Raises the top-level window that contains hWnd within m_zOrder. The active window, the
// foreground window and the focus stay as they are.
BOOL BringWindowToTop(HWND hWnd)
{
    WindowSystem& ws = WindowSystem::Get();
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        HWND hTop = ws.TopLevelOf(hWnd);
        if (!hTop) return FALSE;
        std::erase(ws.m_zOrder, hTop);
        ws.m_zOrder.insert(ws.m_zOrder.begin(), hTop);
    }
    return TRUE;
}

// Records the foreground window, raises it and asks the backend to do the same. No activation
// messages are sent from here and m_hActive is not touched.
BOOL SetForegroundWindow(HWND hWnd)
{
    WindowSystem& ws = WindowSystem::Get();
    HWND hTop = nullptr;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        hTop = ws.TopLevelOf(hWnd);
        if (!hTop) return FALSE;
        ws.m_hForeground = hTop;
        std::erase(ws.m_zOrder, hTop);
        ws.m_zOrder.insert(ws.m_zOrder.begin(), hTop);
    }
    ws.Backend()->SetForeground(hTop);
    return TRUE;
}

HWND GetForegroundWindow()
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    return ws.m_hForeground;
}

HWND GetActiveWindow()
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    return ws.m_hActive;
}

BOOL FlashWindow(HWND hWnd, BOOL bInvert)
{
    WindowSystem& ws = WindowSystem::Get();
    HWND hTop = nullptr;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        hTop = ws.TopLevelOf(hWnd);
        if (!hTop) return FALSE;
    }
    // With bInvert FALSE the call does no more than confirm that the window exists.
    if (bInvert) ws.Backend()->Flash(hTop);
    return TRUE;
}

BOOL SetIcon(HWND hWnd, HICON hIcon)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hWnd);
    if (!p) return FALSE;
    p->hIcon = hIcon;
    return TRUE;
}

// Starts a timer or resets the one with the same window and id. It goes into the queue of the
// thread that owns the window, or of the calling thread when hWnd is null.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    MessageQueue* pQueue = nullptr;
    if (hWnd) {
        WindowRecord* p = ws.Find(hWnd);
        if (!p) return 0;
        pQueue = p->pQueue;
    } else {
        pQueue = CurrentQueue(true);
    }
    // A period of 0 is raised to 1 ms, so a timer is never due again at the very instant it is
    // set.
    const UINT nPeriod = std::max<UINT>(uElapse, 1);
    for (TimerRecord& t : pQueue->m_timers) {
        if (t.hWnd == hWnd && t.nId == nIDEvent) {
            t.nPeriod = nPeriod;
            t.pfnProc = lpTimerFunc;
            // A reset starts the full period again from now. The wake-up lets a waiting owner
            // thread take the new due time into account.
            t.nDue = ws.NowMs() + nPeriod;
            pQueue->Wake();
            return hWnd ? (nIDEvent ? nIDEvent : 1) : nIDEvent;
        }
    }
    if (!hWnd) {
        // Thread timers get an id of their own.
        static UINT_PTR s_nNextThreadTimer = 0x7F00;
        // The first such id is 0x7F01, and the id passed in is ignored unless it matched a running
        // thread timer above. The counter is shared by all threads and guarded by m_mutex.
        nIDEvent = ++s_nNextThreadTimer;
    }
    pQueue->m_timers.push_back(TimerRecord{hWnd, nIDEvent, nPeriod, lpTimerFunc, ws.NowMs() + nPeriod});
    pQueue->Wake();
    // Since 0 means failure, a window timer with id 0 is reported as 1; the stored id remains 0,
    // and KillTimer compares with the stored one.
    return hWnd ? (nIDEvent ? nIDEvent : 1) : nIDEvent;
}

// Answers FALSE when no timer matches. With a null window only the calling thread's own timers are
// searched, so one thread cannot stop another's thread timer.
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    MessageQueue* pQueue = nullptr;
    if (hWnd) {
        WindowRecord* p = ws.Find(hWnd);
        if (!p) return FALSE;
        pQueue = p->pQueue;
    } else {
        pQueue = CurrentQueue(false);
        if (!pQueue) return FALSE;
    }
    const size_t n = std::erase_if(pQueue->m_timers, [&](const TimerRecord& t) {
        return t.hWnd == hWnd && t.nId == uIDEvent;
    });
    return n ? TRUE : FALSE;
}

int GetSystemMetrics(int nIndex)
{
    RECT rc = WindowSystem::Get().Backend()->GetScreenRect();
    // The screen size is asked afresh on each call, so a changed display is noticed. The caption
    // height and double-click area are fixed numbers, and other indexes answer 0.
    switch (nIndex) {
    case SM_CXSCREEN:
        return rc.right - rc.left;
    case SM_CYSCREEN:
        return rc.bottom - rc.top;
    case SM_CYCAPTION:
        return 19;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    default:
        return 0;
    }
}

BOOL SystemParametersInfo(UINT uiAction, UINT /*uiParam*/, LPVOID pvParam, UINT /*fWinIni*/)
{
    // The work area is the one setting supported; other actions answer FALSE and write nothing.
    // pvParam must point to a RECT.
    if (uiAction != SPI_GETWORKAREA || !pvParam) return FALSE;
    *static_cast<RECT*>(pvParam) = WindowSystem::Get().Backend()->GetWorkArea();
    return TRUE;
}

UINT GetDoubleClickTime() { return 500; }
