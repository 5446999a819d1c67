#pragma once
// A person at an X server, through its test extension: the pointer moved and clicked, keys pressed and text typed,
// as real input events that the server hands to whichever window has them. Apart from the tests, whose headers
// do not mix with X11's macros.

#include <string>

// Moves the pointer to (x, y) and clicks the left button there.
bool XTestClick(const char* display, int x, int y);
// Types ASCII letters, digits, spaces and a few marks, then Return when bEnter.
bool XTestType(const char* display, const std::string& text, bool bEnter);
// Waits until no window is shown on the screen (what an earlier test left there has gone); false on time-out.
bool WaitForEmptyScreen(const char* display, int nTimeoutMs);
