#pragma once
// What the window layer asks of a display: presenting top-level surfaces, the pointer, the clipboard, the input
// method and the desktop's geometry. Calls come from any thread holding no window lock; input travels the other way
// through InputRouter.

#include "platform/base/Handles.h"
#include "platform/window/GdiSurface.h"

#include <memory>
#include <mutex>
#include <string>

namespace platform {

// A top-level window as the display sees it: screen rectangle, title (UTF-8) and state.
struct DisplayWindowState {
    RECT rcScreen{};
    std::string strTitleUtf8;
    bool bVisible = false;
    bool bMinimized = false;
    bool bMaximized = false;
    bool bTopmost = false;
    bool bToolWindow = false;
    bool bDisabled = false;
};

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    virtual const char* GetName() const = 0;

    virtual RECT GetScreenRect() = 0;
    virtual RECT GetWorkArea() = 0;

    virtual void OnWindowCreated(HWND hWnd, const DisplayWindowState& state) = 0;
    virtual void OnWindowChanged(HWND hWnd, const DisplayWindowState& state) = 0;
    virtual void OnWindowDestroyed(HWND hWnd) = 0;
    // The pixels of the nRects rectangles (surface coordinates, inside the surface) changed: only those are
    // copied and uploaded.
    virtual void Present(HWND hWnd, const GdiSurface& surface, const RECT* prcDirty, int nRects) = 0;
    virtual void SetForeground(HWND hWnd) = 0;
    virtual void Flash(HWND hWnd) = 0;

    // nShape is an IDC_ value, 0 for none; visibility follows ShowCursor's counter.
    virtual void SetCursorShape(int nShape) = 0;
    virtual void SetCursorVisible(bool bVisible) = 0;
    virtual void SetCursorClip(const RECT* prcScreen) = 0;
    virtual void SetMouseCapture(bool bCapture) = 0;

    virtual bool SetClipboardText(const std::string& strUtf8) = 0;
    virtual bool GetClipboardText(std::string* pstrUtf8) = 0;
    // rcClient is in the window's client coordinates.
    virtual void SetImeRect(HWND hWnd, const RECT& rcClient) = 0;

    // The whole screen as the desktop shows it.
    virtual bool CaptureScreen(GdiSurface* pOut) = 0;

    // A modal box of the desktop's own, shown from a helper thread; -1 when the display has none.
    virtual int ShowMessageBox(const std::string& /*strTextUtf8*/, const std::string& /*strCaptionUtf8*/,
                               UINT /*uType*/)
    {
        return -1;
    }
};

// How the program makes its display, handed in before its first window (the backend library offers
// CreateDefaultBackend); the window system makes the display at first use, so it never sees a concrete one. A
// program that hands in none has no display: its windows are kept, never shown.
using DisplayBackendFactory = std::unique_ptr<DisplayBackend> (*)();
void SetDisplayBackendFactory(DisplayBackendFactory factory);
// Starts making the display on a thread of its own (a factory handed in, no display made or being made yet), so
// that a program does its own work while the display's server answers; the first use of the display waits for
// what is left of its start. Call it after the end signals are caught, as any thread is started.
void StartDisplay();
// The VESK_DISPLAY setting asks for no window ("headless"): nobody sees what the client draws.
bool IsWindowlessByChoice();
// The display and the sound output start parts of the same media library (SDL) on threads of their own, and its
// start is not safe on two threads at once (both set up its event queue and hints): each start holds this.
std::mutex& MediaLibraryStartMutex();

} // namespace platform
