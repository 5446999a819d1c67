#pragma once
// What the engine asks of the desktop: the pointer, the system cursor, the main window's place and state.
// By default the window system answers; tests put a scripted desktop in its place.

#include "platform/base/Handles.h"

class EngineDesktop {
public:
    virtual ~EngineDesktop() = default;

    // Screen coordinates.
    virtual BOOL GetCursorPos(POINT* pt) = 0;
    virtual BOOL GetWindowRect(HWND hWnd, RECT* rect) = 0;
    virtual BOOL ClientToScreen(HWND hWnd, POINT* pt) = 0;
    // The calling thread's main window; false when there is none.
    virtual BOOL IsMainWindowMinimised() = 0;

    // Answers the new display counter: the cursor shows while it is 0 or more.
    virtual int ShowCursor(BOOL show) = 0;
    virtual HCURSOR SetCursor(HCURSOR cursor) = 0;
    virtual HCURSOR GetArrowCursor() = 0;
    // The system hand cursor (IDC_HAND), shown over clickable things.
    virtual HCURSOR GetHandCursor() = 0;
    virtual BOOL GetClipCursor(RECT* rect) = 0;
    // Null frees the pointer.
    virtual BOOL ClipCursor(const RECT* rect) = 0;
};

// Null restores the window system's desktop.
void SetEngineDesktop(EngineDesktop* desktop);
EngineDesktop& GetEngineDesktop();
