#include "platform/window/Input.h"

#include "platform/window/DisplayBackend.h"
#include "platform/window/Message.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSystem.h"

#include <atomic>

namespace {

using namespace platform;

std::mutex g_clipMutex;
bool g_bClip = false;
RECT g_rcClip{};

} // namespace

SHORT GetKeyState(int nVirtKey)
{
    if (nVirtKey < 0 || nVirtKey > 255) return 0;
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    const BYTE b = ws.m_keyState[nVirtKey];
    return static_cast<SHORT>(((b & 0x80) ? 0x8000 : 0) | (b & 0x01));
}

HWND SetFocus(HWND hWnd)
{
    WindowSystem& ws = WindowSystem::Get();
    HWND hOld = nullptr;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        if (hWnd) {
            WindowRecord* p = ws.Find(hWnd);
            if (!p || (p->dwStyle & WS_DISABLED) || p->bDestroying) return nullptr;
        }
        hOld = ws.m_hFocus;
        if (hOld == hWnd) return hOld;
        ws.m_hFocus = hWnd;
        if (hWnd) ws.m_hLastFocus = hWnd;
    }
    if (hOld) SendMessage(hOld, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (hWnd) SendMessage(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(hOld), 0);
    return hOld;
}

HWND GetFocus()
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    return ws.m_hFocus;
}

HWND SetCapture(HWND hWnd)
{
    WindowSystem& ws = WindowSystem::Get();
    HWND hOld = nullptr;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        if (!ws.Find(hWnd)) return nullptr;
        hOld = ws.m_hCapture;
        ws.m_hCapture = hWnd;
    }
    if (hOld != hWnd) {
        ws.Backend()->SetMouseCapture(true);
        if (hOld) SendMessage(hOld, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    }
    return hOld;
}

BOOL ReleaseCapture()
{
    WindowSystem& ws = WindowSystem::Get();
    HWND hOld = nullptr;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        hOld = ws.m_hCapture;
        ws.m_hCapture = nullptr;
    }
    if (hOld) {
        ws.Backend()->SetMouseCapture(false);
        SendMessage(hOld, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

HWND GetCapture()
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    return ws.m_hCapture;
}

BOOL GetCursorPos(POINT* lpPoint)
{
    if (!lpPoint) return FALSE;
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    *lpPoint = ws.m_ptCursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    ws.m_ptCursor = POINT{x, y};
    return TRUE;
}

BOOL ClipCursor(const RECT* lpRect)
{
    {
        std::lock_guard<std::mutex> lock(g_clipMutex);
        g_bClip = lpRect != nullptr;
        if (lpRect) g_rcClip = *lpRect;
    }
    WindowSystem::Get().Backend()->SetCursorClip(lpRect);
    return TRUE;
}

BOOL GetClipCursor(RECT* lpRect)
{
    if (!lpRect) return FALSE;
    {
        std::lock_guard<std::mutex> lock(g_clipMutex);
        if (g_bClip) {
            *lpRect = g_rcClip;
            return TRUE;
        }
    }
    *lpRect = WindowSystem::Get().Backend()->GetScreenRect();
    return TRUE;
}

namespace platform {

bool CursorClip(RECT* pRect)
{
    std::lock_guard<std::mutex> lock(g_clipMutex);
    if (g_bClip && pRect) *pRect = g_rcClip;
    return g_bClip;
}

} // namespace platform

HIMC ImmGetContext(HWND hWnd)
{
    if (!IsWindow(hWnd)) return nullptr;
    return reinterpret_cast<HIMC>(hWnd);
}

BOOL ImmSetCompositionWindow(HIMC hIMC, const COMPOSITIONFORM* lpCompForm)
{
    if (!hIMC || !lpCompForm) return FALSE;
    HWND hWnd = reinterpret_cast<HWND>(hIMC);
    if (!IsWindow(hWnd)) return FALSE;
    RECT rc;
    if (lpCompForm->dwStyle & CFS_RECT) {
        rc = lpCompForm->rcArea;
    } else {
        // A caret point: the composition window opens below a line of text there.
        rc = RECT{lpCompForm->ptCurrentPos.x, lpCompForm->ptCurrentPos.y, lpCompForm->ptCurrentPos.x + 1,
                  lpCompForm->ptCurrentPos.y + 16};
    }
    WindowSystem::Get().Backend()->SetImeRect(hWnd, rc);
    return TRUE;
}

BOOL ImmReleaseContext(HWND /*hWnd*/, HIMC /*hIMC*/) { return TRUE; }
