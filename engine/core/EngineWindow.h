#pragma once
// The window handle type the engine passes around (the host window, box owners).

#include "platform/base/Handles.h"
