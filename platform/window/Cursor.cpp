/*
 * Holds the current cursor and the show counter in atomics and passes changes on to the display. A
 * handle is the address of an entry in a fixed table, so it stays valid for the whole run and has
 * no owner. SetCursor and ShowCursor store first and tell only a ready display; ApplyCursorTo
 * delivers the stored state to one that was not.
 */
#include "platform/window/Cursor.h"

#include "platform/window/DisplayBackend.h"
#include "platform/window/WindowSystem.h"

#include <atomic>

struct HCURSOR__ {
    int nShape;
};

namespace {

HCURSOR__ g_cursors[] = {{32512}, {32513}, {32514}, {32515}, {32646}, {32648}, {32649}, {32650}};
std::atomic<HCURSOR> g_hCurrent{nullptr};
std::atomic<int> g_nShowCount{0};

} // namespace

namespace platform {

int CursorShapeOf(HCURSOR hCursor)
{
    for (HCURSOR__& c : g_cursors) {
        if (&c == hCursor) return c.nShape;
    }
    return 0;
}

void ApplyCursorTo(DisplayBackend* pBackend)
{
    if (HCURSOR hCursor = g_hCurrent.load()) pBackend->SetCursorShape(CursorShapeOf(hCursor));
    if (g_nShowCount.load() < 0) pBackend->SetCursorVisible(false);
}

} // namespace platform

HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName)
{
    if (hInstance) return nullptr;
    // The number travels in the pointer's own value, which is not read as a string.
    const auto n = static_cast<int>(reinterpret_cast<uintptr_t>(lpCursorName));
    for (HCURSOR__& c : g_cursors) {
        if (c.nShape == n) return &c;
    }
    return nullptr;
}

HCURSOR LoadCursorFromFile(LPCSTR /*lpFileName*/) { return nullptr; }

// A display still starting is not waited for (the start's wait cursor, set while the server is reached): it gets
// the shape and visibility asked meanwhile when it is taken.
HCURSOR SetCursor(HCURSOR hCursor)
{
    HCURSOR hOld = g_hCurrent.exchange(hCursor);
    if (hOld != hCursor) {
        if (platform::DisplayBackend* pBackend = platform::WindowSystem::Get().BackendIfReady())
            pBackend->SetCursorShape(platform::CursorShapeOf(hCursor));
    }
    return hOld;
}

HCURSOR GetCursor() { return g_hCurrent.load(); }

int ShowCursor(BOOL bShow)
{
    const int nNew = bShow ? ++g_nShowCount : --g_nShowCount;
    // Only crossing between -1 and 0 reaches the display: two hides count -1, -2 and make one
    // call, and the shows after them make theirs at 0.
    if ((bShow && nNew == 0) || (!bShow && nNew == -1)) {
        if (platform::DisplayBackend* pBackend = platform::WindowSystem::Get().BackendIfReady())
            pBackend->SetCursorVisible(nNew >= 0);
    }
    return nNew;
}
