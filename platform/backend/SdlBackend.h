#pragma once
// The desktop display through SDL2, run on a display thread of its own: SDL windows show the top-level
// surfaces, SDL's events become window messages through InputRouter.

#include "platform/window/DisplayBackend.h"

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

// Null when SDL cannot open the display.
std::unique_ptr<DisplayBackend> CreateSdlBackend();

// Desktop input for the display test: a left click at window coordinates through the X server, and text as the
// input method hands it to SDL.
bool SdlPushTestClick(DisplayBackend* pBackend, HWND hWnd, int x, int y);
bool SdlPushTestText(DisplayBackend* pBackend, HWND hWnd, const std::string& strUtf8);
// Pixels converted and uploaded to every window so far.
size_t SdlUploadedPixels(DisplayBackend* pBackend);

} // namespace platform
