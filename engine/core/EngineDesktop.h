#pragma once
// What the engine asks of the desktop: the pointer, the system cursor, the main window's place and state.
// The host window installs one backed by the window system; until then, and in tests, a headless desktop
// answers: no pointer movement of its own, a window that is never minimised, a modelled cursor counter.

#include <cstdint>

#include "platform/Types.h"

using CursorHandle = void*;

class EngineDesktop {
public:
    virtual ~EngineDesktop() = default;

    // Screen coordinates.
    virtual BOOL GetCursorPos(POINT* pt) = 0;
    virtual BOOL GetWindowRect(uint32_t hWnd, RECT* rect) = 0;
    virtual BOOL ClientToScreen(uint32_t hWnd, POINT* pt) = 0;
    // The main window of the calling thread; false when there is none.
    virtual BOOL IsMainWindowMinimised() = 0;

    // Answers the new display counter: the cursor shows while it is 0 or more.
    virtual int ShowCursor(BOOL show) = 0;
    virtual CursorHandle SetCursor(CursorHandle cursor) = 0;
    virtual CursorHandle GetArrowCursor() = 0;
    virtual BOOL GetClipCursor(RECT* rect) = 0;
    // Null frees the pointer.
    virtual BOOL ClipCursor(const RECT* rect) = 0;
};

class HeadlessDesktop : public EngineDesktop {
public:
    HeadlessDesktop();

    BOOL GetCursorPos(POINT* pt) override;
    BOOL GetWindowRect(uint32_t hWnd, RECT* rect) override;
    BOOL ClientToScreen(uint32_t hWnd, POINT* pt) override;
    BOOL IsMainWindowMinimised() override { return m_bMinimised ? TRUE : FALSE; }
    int ShowCursor(BOOL show) override;
    CursorHandle SetCursor(CursorHandle cursor) override;
    CursorHandle GetArrowCursor() override;
    BOOL GetClipCursor(RECT* rect) override;
    BOOL ClipCursor(const RECT* rect) override;

    // Scripted state.
    POINT m_ptCursor;
    RECT m_rcWindow;  // screen rectangle of every window; the client origin is its top-left corner
    bool m_bMinimised;
    int m_nCursorCount;
    CursorHandle m_hCursor;  // the one last set
    int m_nSetCursorCalls;
    RECT m_rcClip;
    bool m_bClipped;
};

// Null restores the headless desktop.
void SetEngineDesktop(EngineDesktop* desktop);
EngineDesktop& GetEngineDesktop();
// The built-in headless desktop (also when another is installed).
HeadlessDesktop& GetHeadlessDesktop();
