#pragma once
// Media files played to their end on the calling thread, through the engine's audio output (SDL2_mixer): Wave,
// Ogg and MP3. The call blocks for as long as the sound lasts, so it belongs on a worker thread.

#include "platform/base/Types.h"

// path is in Windows form. TRUE once the file has played to its end; FALSE at once when there is no audio output,
// or the file cannot be read or decoded (each kind of failure is written to the daily log once per process).
BOOL PlayMediaFileSync(LPCSTR pszPath);
