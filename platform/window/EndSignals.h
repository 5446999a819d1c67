#pragma once
// SIGTERM, SIGINT and SIGHUP ask the program to end, as the desktop's end of session asks a Windows program: each
// becomes WM_ENDSESSION (wParam TRUE, lParam the signal) posted to the thread given, whose loop hands it to its main
// window. The signals are caught whatever mask the program was started with (a launcher that blocks them passes its
// mask on), on every display.

#include "platform/base/Types.h"

// Installs the handlers once; later calls only change the thread told. FALSE when they cannot be installed.
BOOL CatchEndSignals(DWORD dwThreadId);
