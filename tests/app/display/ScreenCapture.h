#pragma once
// The pixels an X server shows, read from its root window. Kept apart from the tests, whose headers do not mix
// with X11's macros.

#include <cstddef>
#include <cstdint>
#include <vector>

struct ScreenPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb; // 0x00RRGGBB, rows top-down
    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

bool CaptureScreen(const char* display, ScreenPixels* out);
// Moves the pointer to (x, y) of the screen and clicks the left button on the window there; false without one.
bool ClickScreen(const char* display, int x, int y);
