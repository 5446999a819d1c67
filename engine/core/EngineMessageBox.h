#pragma once
// Boxes the engine shows to the user (a faulty module, a folder that cannot be made, a failed system call).
// The host installs the window system's message box; until then, and in tests, the text goes to a sink that
// records it or to standard error.

#include <cstdint>

#include "engine/core/EngineWindow.h"

constexpr uint32_t ENGINE_BOX_OK = 0x0;
constexpr uint32_t ENGINE_BOX_ICON_STOP = 0x10;

// hOwner may be null; a null caption means the application's name.
using EngineMessageBoxFn = int (*)(HWND hOwner, const char* text, const char* caption, uint32_t type);

void SetEngineMessageBox(EngineMessageBoxFn fn); // null restores the standard-error sink
int EngineMessageBox(HWND hOwner, const char* text, const char* caption, uint32_t type);
