/*
 * Forwards the engine's pointer, cursor and window requests to the system, unless another desktop
 * has been installed. GetEngineDesktop makes that choice at each call, so a reference kept from
 * before SetEngineDesktop still leads to the earlier desktop.
 */
#include "engine/core/EngineDesktop.h"

#include "platform/mfc/Afx.h"
#include "platform/window/Cursor.h"
#include "platform/window/Input.h"
#include "platform/window/Window.h"

namespace {

class WindowSystemDesktop : public EngineDesktop {
public:
    // The leading :: matters here and below: without it the name would find this method itself and
    // recurse without end.
    BOOL GetCursorPos(POINT* pt) override { return ::GetCursorPos(pt); }
    BOOL GetWindowRect(HWND hWnd, RECT* rect) override { return ::GetWindowRect(hWnd, rect); }
    BOOL ClientToScreen(HWND hWnd, POINT* pt) override { return ::ClientToScreen(hWnd, pt); }
    BOOL IsMainWindowMinimised() override
    {
        CWnd* main = AfxGetMainWnd();
        return (main && main->GetSafeHwnd()) ? ::IsIconic(main->GetSafeHwnd()) : FALSE;
    }
    int ShowCursor(BOOL show) override { return ::ShowCursor(show); }
    HCURSOR SetCursor(HCURSOR cursor) override { return ::SetCursor(cursor); }
    HCURSOR GetArrowCursor() override { return ::LoadCursor(nullptr, IDC_ARROW); }
    HCURSOR GetHandCursor() override { return ::LoadCursor(nullptr, IDC_HAND); }
    BOOL GetClipCursor(RECT* rect) override { return ::GetClipCursor(rect); }
    BOOL ClipCursor(const RECT* rect) override { return ::ClipCursor(rect); }
};

// Not owned: an installed desktop must live until it is replaced or cleared with null.
EngineDesktop* g_pDesktop = nullptr;

} // namespace

void SetEngineDesktop(EngineDesktop* desktop)
{
    g_pDesktop = desktop;
}

EngineDesktop& GetEngineDesktop()
{
    // Built on the first call, whether or not another desktop is installed.
    static WindowSystemDesktop windowSystem;
    return g_pDesktop ? *g_pDesktop : windowSystem;
}
