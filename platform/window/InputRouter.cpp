#include "platform/window/InputRouter.h"

#include "platform/base/CodePage.h"
#include "platform/window/Input.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <cstdlib>

namespace platform {


namespace {

std::mutex g_routerMutex;
BYTE g_asyncKeys[256];
struct LastClick {
    HWND hWnd = nullptr;
    UINT uDown = 0;
    uint64_t nTime = 0;
    POINT pt{};
    bool bArmed = false;
} g_lastClick;

WPARAM MouseFlags()
{
    WPARAM w = 0;
    if (g_asyncKeys[VK_LBUTTON] & 0x80) w |= MK_LBUTTON;
    if (g_asyncKeys[VK_RBUTTON] & 0x80) w |= MK_RBUTTON;
    if (g_asyncKeys[VK_MBUTTON] & 0x80) w |= MK_MBUTTON;
    if (g_asyncKeys[VK_SHIFT] & 0x80) w |= MK_SHIFT;
    if (g_asyncKeys[VK_CONTROL] & 0x80) w |= MK_CONTROL;
    return w;
}

bool Enabled(WindowSystem& ws, HWND h)
{
    for (WindowRecord* p = ws.Find(h); p;) {
        if (p->dwStyle & WS_DISABLED) return false;
        if (!(p->dwStyle & WS_CHILD)) return true;
        p = ws.Find(p->hParent);
    }
    return false;
}

void PostInput(WindowSystem& ws, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* p = ws.Find(hWnd);
    if (!p) return;
    MSG msg{hWnd, uMsg, wParam, lParam, static_cast<DWORD>(ws.NowMs()), ws.m_ptCursor};
    p->pQueue->m_posted.push_back(PostedMessage{msg, true});
    p->pQueue->Wake();
}

// Lock held: where a mouse message goes, and the point in its client coordinates.
HWND MouseTarget(WindowSystem& ws, POINT ptScreen, POINT* pClient)
{
    HWND h = ws.m_hCapture ? ws.m_hCapture : WindowAtLocked(ptScreen);
    if (!h || (!ws.m_hCapture && !Enabled(ws, h))) return nullptr;
    POINT org = ws.OriginOnScreen(h);
    *pClient = POINT{ptScreen.x - org.x, ptScreen.y - org.y};
    return h;
}

HWND KeyTarget(WindowSystem& ws) { return ws.m_hFocus ? ws.m_hFocus : ws.m_hActive; }

LPARAM PackPoint(POINT pt) { return MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)); }

// The pointer stays inside the ClipCursor rectangle, as the desktop keeps it there.
POINT Confined(POINT pt)
{
    RECT rc;
    if (!CursorClip(&rc) || IsRectEmpty(&rc)) return pt;
    pt.x = std::max<LONG>(rc.left, std::min<LONG>(pt.x, rc.right - 1));
    pt.y = std::max<LONG>(rc.top, std::min<LONG>(pt.y, rc.bottom - 1));
    return pt;
}

} // namespace

void InputRouter::MouseMove(POINT ptScreen)
{
    ptScreen = Confined(ptScreen);
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> rlock(g_routerMutex);
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    ws.m_ptCursor = ptScreen;
    POINT pt;
    HWND h = MouseTarget(ws, ptScreen, &pt);
    ws.m_hMouseWindow = h;
    if (h) PostInput(ws, h, WM_MOUSEMOVE, MouseFlags(), PackPoint(pt));
}

void InputRouter::MouseButtonEvent(MouseButton button, bool bDown, POINT ptScreen)
{
    ptScreen = Confined(ptScreen);
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> rlock(g_routerMutex);
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    ws.m_ptCursor = ptScreen;
    const UINT vk = button == MouseButton::Left ? VK_LBUTTON : button == MouseButton::Right ? VK_RBUTTON : VK_MBUTTON;
    const UINT uBase = button == MouseButton::Left ? WM_LBUTTONDOWN
                       : button == MouseButton::Right ? WM_RBUTTONDOWN
                                                      : WM_MBUTTONDOWN;
    if (bDown) {
        g_asyncKeys[vk] |= 0x80;
    } else {
        g_asyncKeys[vk] &= static_cast<BYTE>(~0x80);
    }
    POINT pt;
    HWND h = MouseTarget(ws, ptScreen, &pt);
    if (!h) return;
    UINT uMsg = bDown ? uBase : uBase + 1;
    if (bDown) {
        // A second press soon after and close to the first becomes a double click, for classes that ask for it.
        WindowRecord* p = ws.Find(h);
        const uint64_t now = ws.NowMs();
        const bool bDbl = p && (p->pClass->wc.style & CS_DBLCLKS) && g_lastClick.bArmed && g_lastClick.hWnd == h &&
                          g_lastClick.uDown == uBase && now - g_lastClick.nTime <= GetDoubleClickTime() &&
                          std::abs(ptScreen.x - g_lastClick.pt.x) <= 4 && std::abs(ptScreen.y - g_lastClick.pt.y) <= 4;
        if (bDbl) {
            uMsg = uBase + 2;
            g_lastClick.bArmed = false;
        } else {
            g_lastClick = LastClick{h, uBase, now, ptScreen, true};
        }
    }
    PostInput(ws, h, uMsg, MouseFlags(), PackPoint(pt));
}

void InputRouter::MouseWheel(int nDelta, POINT ptScreen)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> rlock(g_routerMutex);
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    ws.m_ptCursor = ptScreen;
    HWND h = KeyTarget(ws);
    if (!h) {
        POINT pt;
        h = MouseTarget(ws, ptScreen, &pt);
    }
    if (!h) return;
    PostInput(ws, h, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(MouseFlags()), static_cast<WORD>(nDelta)),
              PackPoint(ptScreen));
}

void InputRouter::Key(UINT nVirtKey, bool bDown, UINT nScanCode, bool bExtended)
{
    if (nVirtKey == 0 || nVirtKey > 255) return;
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> rlock(g_routerMutex);
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    const bool bWasDown = (g_asyncKeys[nVirtKey] & 0x80) != 0;
    if (bDown) {
        g_asyncKeys[nVirtKey] |= 0x80;
    } else {
        g_asyncKeys[nVirtKey] &= static_cast<BYTE>(~0x80);
    }
    HWND h = KeyTarget(ws);
    if (!h) return;
    const bool bAlt = (g_asyncKeys[VK_MENU] & 0x80) != 0;
    DWORD lParam = 1u | ((nScanCode & 0xFF) << 16);
    if (bExtended) lParam |= 1u << 24;
    if (bAlt) lParam |= 1u << 29;
    if (bWasDown) lParam |= 1u << 30;
    if (!bDown) lParam |= (1u << 30) | (1u << 31);
    const UINT uMsg = bAlt ? (bDown ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (bDown ? WM_KEYDOWN : WM_KEYUP);
    PostInput(ws, h, uMsg, nVirtKey, static_cast<LPARAM>(lParam));
}

void InputRouter::Text(const std::string& strUtf8)
{
    const std::string strGbk = Utf8ToGbk(strUtf8);
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> rlock(g_routerMutex);
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    HWND h = KeyTarget(ws);
    if (!h) return;
    for (char c : strGbk) PostInput(ws, h, WM_CHAR, static_cast<BYTE>(c), 1);
}

void InputRouter::Activate(HWND hTop, bool bActive)
{
    RunOnOwnerThread(hTop, [hTop, bActive] {
        WindowSystem& ws = WindowSystem::Get();
        HWND hFocus = nullptr;
        HWND hRestore = nullptr;
        {
            std::lock_guard<std::mutex> lock(ws.m_mutex);
            if (!ws.Find(hTop)) return;
            if (bActive) {
                ws.m_hForeground = hTop;
                ws.m_hActive = hTop;
                hRestore = ws.m_hLastFocus && ws.TopLevelOf(ws.m_hLastFocus) == hTop ? ws.m_hLastFocus : hTop;
            } else {
                if (ws.m_hForeground == hTop) ws.m_hForeground = nullptr;
                if (ws.m_hFocus && ws.TopLevelOf(ws.m_hFocus) == hTop) hFocus = ws.m_hFocus;
            }
        }
        if (bActive) {
            SendMessage(hTop, WM_ACTIVATE, WA_ACTIVE, 0);
            SetFocus(hRestore);
        } else {
            if (hFocus) {
                SetFocus(nullptr);
                std::lock_guard<std::mutex> lock(ws.m_mutex);
                ws.m_hLastFocus = hFocus;
            }
            SendMessage(hTop, WM_ACTIVATE, WA_INACTIVE, 0);
        }
    });
}

void InputRouter::WindowShow(HWND hTop, int nCmdShow)
{
    RunOnOwnerThread(hTop, [hTop, nCmdShow] { ShowWindow(hTop, nCmdShow); });
}

void InputRouter::WindowClose(HWND hTop) { PostMessage(hTop, WM_CLOSE, 0, 0); }

void InputRouter::WindowMoved(HWND hTop, POINT ptScreen)
{
    RunOnOwnerThread(hTop, [hTop, ptScreen] {
        SetWindowPos(hTop, nullptr, ptScreen.x, ptScreen.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
}

void InputRouter::WindowResized(HWND hTop, int cx, int cy)
{
    RunOnOwnerThread(hTop, [hTop, cx, cy] {
        SetWindowPos(hTop, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
}

} // namespace platform

SHORT GetAsyncKeyState(int nVirtKey)
{
    if (nVirtKey < 0 || nVirtKey > 255) return 0;
    std::lock_guard<std::mutex> lock(platform::g_routerMutex);
    return (platform::g_asyncKeys[nVirtKey] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}
