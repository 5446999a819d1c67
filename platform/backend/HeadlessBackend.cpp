/*
 * Plays the display in memory and chooses which display a program gets. A window has to be
 * announced through OnWindowCreated first; presents, changes and flashes for an unknown handle are
 * ignored, and queries give false or 0. Present keeps a copy of each window's pixels, which
 * CaptureScreen later lays over one another using the last reported state. One mutex guards
 * windows, z-order, clipboard, cursor and input rectangle, so painting threads and readers can
 * overlap.
 */
#include "platform/backend/HeadlessBackend.h"

#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform {

std::unique_ptr<DisplayBackend> CreateSdlBackend();

// The taskbar takes its height from the bottom of the work area: with the defaults, 1024 - 40
// leaves 984.
HeadlessBackend::HeadlessBackend(int nScreenWidth, int nScreenHeight, int nTaskbarHeight)
    : m_rcScreen{0, 0, nScreenWidth, nScreenHeight}, m_rcWork{0, 0, nScreenWidth, nScreenHeight - nTaskbarHeight}
{
}

RECT HeadlessBackend::GetScreenRect() { return m_rcScreen; }
RECT HeadlessBackend::GetWorkArea() { return m_rcWork; }

void HeadlessBackend::OnWindowCreated(HWND hWnd, const DisplayWindowState& state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_windows[hWnd].state = state;
    // The front of the vector is the top of the z-order; a new window starts there even while
    // hidden.
    m_zOrder.insert(m_zOrder.begin(), hWnd);
}

void HeadlessBackend::OnWindowChanged(HWND hWnd, const DisplayWindowState& state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_windows.find(hWnd);
    // A late change for a destroyed window must not bring its entry back, as operator[] would.
    if (it == m_windows.end()) return;
    it->second.state = state;
}

void HeadlessBackend::OnWindowDestroyed(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_windows.erase(hWnd);
    std::erase(m_zOrder, hWnd);
}

void HeadlessBackend::Present(HWND hWnd, const GdiSurface& surface, const RECT* prcDirty, int nRects)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_windows.find(hWnd);
    if (it == m_windows.end()) return;
    GdiSurface& dst = it->second.pixels;
    // The first present and any change of size copy the whole surface and count all its pixels,
    // whatever the dirty list says, because the old copy has no matching rows. Resizing through
    // OnWindowChanged alone leaves the old pixels until the next present.
    if (dst.GetWidth() != surface.GetWidth() || dst.GetHeight() != surface.GetHeight()) {
        dst = surface;
        it->second.nPresentedPixels += surface.PixelCount();
    } else {
        // Rectangles must lie within the surface, as nothing is clipped here. Pixels take 4 bytes,
        // and a 10 by 5 rectangle adds 50 to the count; overlapping rectangles are counted twice.
        for (int i = 0; i < nRects; ++i) {
            const RECT& rc = prcDirty[i];
            const size_t n = static_cast<size_t>(rc.right - rc.left);
            for (int y = rc.top; y < rc.bottom; ++y)
                std::memcpy(dst.Row(y) + rc.left, surface.Row(y) + rc.left, n * 4);
            it->second.nPresentedPixels += n * static_cast<size_t>(rc.bottom - rc.top);
        }
    }
    ++it->second.nPresents;
}

void HeadlessBackend::SetForeground(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Without this check an unknown handle would enter the z-order with no window behind it.
    if (!m_windows.count(hWnd)) return;
    std::erase(m_zOrder, hWnd);
    m_zOrder.insert(m_zOrder.begin(), hWnd);
}

void HeadlessBackend::Flash(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_windows.find(hWnd);
    if (it != m_windows.end()) ++it->second.nFlashes;
}

void HeadlessBackend::SetCursorShape(int nShape)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nCursorShape = nShape;
}

void HeadlessBackend::SetCursorVisible(bool bVisible)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bCursorVisible = bVisible;
}

void HeadlessBackend::SetCursorClip(const RECT* /*prcScreen*/) {}
void HeadlessBackend::SetMouseCapture(bool /*bCapture*/) {}

bool HeadlessBackend::SetClipboardText(const std::string& strUtf8)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strClipboard = strUtf8;
    // Tells a clipboard holding empty text from one never set; only the latter makes
    // GetClipboardText fail.
    m_bClipboard = true;
    return true;
}

bool HeadlessBackend::GetClipboardText(std::string* pstrUtf8)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bClipboard) return false;
    *pstrUtf8 = m_strClipboard;
    return true;
}

void HeadlessBackend::SetImeRect(HWND hWnd, const RECT& rcClient)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hImeWindow = hWnd;
    m_rcIme = rcClient;
}

bool HeadlessBackend::CaptureScreen(GdiSurface* pOut)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    pOut->Resize(m_rcScreen.right - m_rcScreen.left, m_rcScreen.bottom - m_rcScreen.top);
    // Back to front; topmost windows above the rest.
    std::vector<HWND> order(m_zOrder.rbegin(), m_zOrder.rend());
    // The stable sort keeps the z-order within each group. Front to back A, B (topmost), C is
    // reversed to C, B, A and sorted to C, A, B, so B is painted last. The lookups find existing
    // entries because both containers gain and lose handles together.
    std::stable_sort(order.begin(), order.end(), [&](HWND a, HWND b) {
        return !m_windows[a].state.bTopmost && m_windows[b].state.bTopmost;
    });
    for (HWND h : order) {
        const Shown& s = m_windows[h];
        if (!s.state.bVisible || s.state.bMinimized) continue;
        for (int y = 0; y < s.pixels.GetHeight(); ++y) {
            const int sy = s.state.rcScreen.top + y;
            // Parts off the screen are skipped: for a window at left = -5, columns 0 to 4 are
            // dropped and column 5 lands at x = 0.
            if (sy < 0 || sy >= pOut->GetHeight()) continue;
            for (int x = 0; x < s.pixels.GetWidth(); ++x) {
                const int sx = s.state.rcScreen.left + x;
                if (sx < 0 || sx >= pOut->GetWidth()) continue;
                // Alpha is forced to opaque and nothing is blended: a later window simply replaces
                // what lies under it.
                pOut->Row(sy)[sx] = s.pixels.Row(y)[x] | 0xFF000000u;
            }
        }
    }
    return true;
}

bool HeadlessBackend::GetWindowState(HWND hWnd, DisplayWindowState* pState)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_windows.find(hWnd);
    if (it == m_windows.end()) return false;
    *pState = it->second.state;
    return true;
}

// Hands out a copy made under the lock, so later presents don't alter what the caller holds.
bool HeadlessBackend::GetPresented(HWND hWnd, GdiSurface* pOut)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_windows.find(hWnd);
    if (it == m_windows.end()) return false;
    *pOut = it->second.pixels;
    return true;
}

int HeadlessBackend::GetPresentCount(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_windows.find(hWnd);
    return it == m_windows.end() ? 0 : it->second.nPresents;
}

size_t HeadlessBackend::GetPresentedPixels(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_windows.find(hWnd);
    return it == m_windows.end() ? 0 : it->second.nPresentedPixels;
}

int HeadlessBackend::GetCursorShape()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nCursorShape;
}

bool HeadlessBackend::IsCursorVisible()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bCursorVisible;
}

int HeadlessBackend::GetFlashCount(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_windows.find(hWnd);
    return it == m_windows.end() ? 0 : it->second.nFlashes;
}

bool HeadlessBackend::GetImeRect(HWND* phWnd, RECT* pRect)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Fails until a window has set its rectangle. Either output pointer may be null when the
    // caller wants only the other.
    if (!m_hImeWindow) return false;
    if (phWnd) *phWnd = m_hImeWindow;
    if (pRect) *pRect = m_rcIme;
    return true;
}

std::unique_ptr<DisplayBackend> CreateDefaultBackend()
{
    const bool bWantHeadless = IsWindowlessByChoice();
    const char* pszDisplay = std::getenv("DISPLAY");
    const char* pszWayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    const bool bHasDisplay = (pszDisplay && *pszDisplay) || (pszWayland && *pszWayland);
    if (!bWantHeadless && bHasDisplay) {
        // A null result means SDL could not start; the program then goes on with the headless
        // display.
        if (auto p = CreateSdlBackend()) return p;
    }
    return std::make_unique<HeadlessBackend>();
}

// Takes ownership either way: when a window exists, the backend passed in is destroyed on return
// and the current one stays.
bool UseDisplayBackend(std::unique_ptr<DisplayBackend> pBackend)
{
    WindowSystem& ws = WindowSystem::Get();
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        if (!ws.m_windows.empty()) return false;
    }
    ws.SetBackend(std::move(pBackend));
    return true;
}

DisplayBackend* GetDisplayBackend() { return WindowSystem::Get().Backend(); }

// The cast gives null when another kind of display is in use.
HeadlessBackend* GetHeadlessBackend() { return dynamic_cast<HeadlessBackend*>(WindowSystem::Get().PeekBackend()); }

} // namespace platform
