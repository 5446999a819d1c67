#pragma once
// Screenshots: what the desktop shows (the client's window on it), written as a baseline JPEG file with libjpeg.

#include "platform/base/Types.h"

// path is in Windows form. FALSE when the desktop cannot be read, its depth is neither 32 nor 16 bits, or the file
// cannot be written (a message box then names it).
BOOL SaveDesktopAsJpeg(LPCSTR pszPath, int nQuality);
// The 5-bit channel of a 16-bit pixel widened to 8 bits: 0 stays 0, 31 becomes 255, v becomes 8 v + 8 between.
BYTE Expand5To8(int v);
