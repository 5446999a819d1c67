#pragma once
// System cursors: one stable handle per shape, the current cursor and ShowCursor's display counter.

#include "platform/base/Handles.h"

inline LPCSTR MAKEINTRESOURCE(uintptr_t n) { return reinterpret_cast<LPCSTR>(n); }

inline const LPCSTR IDC_ARROW = MAKEINTRESOURCE(32512);
inline const LPCSTR IDC_IBEAM = MAKEINTRESOURCE(32513);
inline const LPCSTR IDC_WAIT = MAKEINTRESOURCE(32514);
inline const LPCSTR IDC_CROSS = MAKEINTRESOURCE(32515);
inline const LPCSTR IDC_SIZEALL = MAKEINTRESOURCE(32646);
inline const LPCSTR IDC_NO = MAKEINTRESOURCE(32648);
inline const LPCSTR IDC_HAND = MAKEINTRESOURCE(32649);
inline const LPCSTR IDC_APPSTARTING = MAKEINTRESOURCE(32650);

// Only the system cursors exist (hInstance NULL); other names answer NULL.
HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName);
// Cursor files are not read: the engine falls back to its own cursors.
HCURSOR LoadCursorFromFile(LPCSTR lpFileName);
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();
// The display counter: the cursor shows while it is 0 or more. Answers the new count.
int ShowCursor(BOOL bShow);

namespace platform {
class DisplayBackend;
// The IDC_ number of a cursor handle, 0 for none.
int CursorShapeOf(HCURSOR hCursor);
// The current cursor's shape, and its hiding, handed to a display that was still starting when they were set.
void ApplyCursorTo(DisplayBackend* pBackend);
} // namespace platform
