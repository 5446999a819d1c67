#pragma once
// The screen of the test script's X server as the display tests read and click it (tests/support/XScreen.h does
// the work), and the program folder of one run.

#include <string>

#include "tests/support/XScreen.h"

using ScreenPixels = ScreenShot;

bool CaptureScreen(const char* display, ScreenPixels* out);
// A program folder for one run: every entry of the built one linked, its settings file copied.
bool LinkProgramFolder(const char* pszProgram, const std::string& strFolder);
// For a person to look at: the screen as a binary PPM in VESK_SCREENSHOT_DIR, when it is set.
void SaveScreenPpm(const ScreenPixels& screen, const char* pszName);
// Moves the pointer to (x, y) of the screen and clicks the left button on the window there; false without one.
bool ClickScreen(const char* display, int x, int y);
