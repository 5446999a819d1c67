#pragma once
// The window handle type the engine passes around (the host window, box owners).

#if __has_include("platform/Handles.h")
#include "platform/Handles.h"
#else
struct HWND__;
using HWND = HWND__*;
#endif
