#pragma once
// A desktop whose pointer, window and cursor tests set and read: the window never moves by itself, the
// cursor's display counter is modelled, nothing is shown.

#include "engine/core/EngineDesktop.h"

namespace enginebench {

class ScriptedDesktop : public EngineDesktop {
public:
    BOOL GetCursorPos(POINT* pt) override
    {
        if (!pt) return FALSE;
        *pt = m_ptCursor;
        return TRUE;
    }
    BOOL GetWindowRect(HWND, RECT* rect) override
    {
        if (!rect) return FALSE;
        *rect = m_rcWindow;
        return TRUE;
    }
    BOOL ClientToScreen(HWND, POINT* pt) override
    {
        if (!pt) return FALSE;
        pt->x += m_rcWindow.left;
        pt->y += m_rcWindow.top;
        return TRUE;
    }
    BOOL IsMainWindowMinimised() override { return m_bMinimised ? TRUE : FALSE; }
    int ShowCursor(BOOL show) override
    {
        m_nCursorCount += show ? 1 : -1;
        return m_nCursorCount;
    }
    HCURSOR SetCursor(HCURSOR cursor) override
    {
        HCURSOR old = m_hCursor;
        m_hCursor = cursor;
        ++m_nSetCursorCalls;
        return old;
    }
    HCURSOR GetArrowCursor() override { return ARROW; }
    HCURSOR GetHandCursor() override { return HAND; }
    BOOL GetClipCursor(RECT* rect) override
    {
        if (!rect) return FALSE;
        *rect = m_bClipped ? m_rcClip : FREE;
        return TRUE;
    }
    BOOL ClipCursor(const RECT* rect) override
    {
        m_bClipped = rect != nullptr;
        if (rect) m_rcClip = *rect;
        return TRUE;
    }

    static inline const RECT FREE{-32768, -32768, 32767, 32767}; // what an unconfined pointer reports
    static inline HCURSOR const ARROW = reinterpret_cast<HCURSOR>(uintptr_t{32512});
    static inline HCURSOR const HAND = reinterpret_cast<HCURSOR>(uintptr_t{32649});

    POINT m_ptCursor{-1, -1};
    RECT m_rcWindow{0, 0, 0, 0}; // of every window; the client origin is its top-left corner
    bool m_bMinimised = false;
    int m_nCursorCount = 0;
    HCURSOR m_hCursor = nullptr;
    int m_nSetCursorCalls = 0;
    RECT m_rcClip{0, 0, 0, 0};
    bool m_bClipped = false;
};

} // namespace enginebench
