#pragma once
// The pixels an X server shows, read from its root window. Kept apart from the tests, whose headers do not mix
// with X11's macros.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ScreenPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb; // 0x00RRGGBB, rows top-down
    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

bool CaptureScreen(const char* display, ScreenPixels* out);
// A program folder for one run: every entry of the built one linked, its settings file copied.
bool LinkProgramFolder(const char* pszProgram, const std::string& strFolder);
// For a person to look at: the screen as a binary PPM in VESK_SCREENSHOT_DIR, when it is set.
void SaveScreenPpm(const ScreenPixels& screen, const char* pszName);
// Moves the pointer to (x, y) of the screen and clicks the left button on the window there; false without one.
bool ClickScreen(const char* display, int x, int y);
