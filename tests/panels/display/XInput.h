#pragma once
// A person at an X server, through its test extension: the pointer moved and clicked, keys pressed and text typed,
// as real input events that the server hands to whichever window has them. Apart from the tests, whose headers
// do not mix with X11's macros.

#include <string>

// Moves the pointer to (x, y) and clicks the left button there.
bool XTestClick(const char* display, int x, int y);
// Types ASCII letters, digits, spaces and a few marks, then Return when bEnter.
bool XTestType(const char* display, const std::string& text, bool bEnter);
// Waits until that many windows are shown on the screen (none: what an earlier test left there has gone; one: a
// client's wait popup has gone again); false on time-out.
bool WaitForShownWindows(const char* display, int nWindows, int nTimeoutMs);
inline bool WaitForEmptyScreen(const char* display, int nTimeoutMs) { return WaitForShownWindows(display, 0, nTimeoutMs); }
