#pragma once
// The desktop display through SDL2, run on a display thread of its own.

#include "platform/backend/DisplayBackend.h"

#include <memory>

namespace platform {

// Null when SDL cannot open the display.
std::unique_ptr<DisplayBackend> CreateSdlBackend();

} // namespace platform
