#pragma once
// The vesk program made ready to start on the X server of the test script: this process keeps the headless display
// (for the halls' windows and any client of its own), children get the X server, the program folder is a linked
// copy of the built one, and the key file is written. Empty when all is set, else what failed.

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/backend/HeadlessBackend.h"
#include "tests/app/display/ScreenCapture.h"
#include "tests/panels/display/XInput.h"
#include "tests/support/KeyFileText.h"
#include "tests/support/TempFolder.h"

inline std::string PrepareProgramOnDisplay(const char* display, const TempFolder& program, const TempFolder& folder,
                                           const BYTE* pPacketKey, const BYTE* pHallKey)
{
    if (!WaitForEmptyScreen(display, 20000)) return "another test's window stays on the screen";
    if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
    setenv("DISPLAY", display, 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("VESK_DISPLAY");
    if (!LinkProgramFolder(VESK_CLIENT_PROGRAM, program.Path())) return "cannot link the program folder";
    setenv("VESK_PROGRAM_DIR", program.Path().c_str(), 1);
    // What the system's font library keeps for the life of a process is not the client's leak.
    if (!folder.Write("lsan.supp", "leak:libfontconfig.so\n")) return "cannot write the leak suppressions";
    setenv("LSAN_OPTIONS", ("suppressions=" + folder.File("lsan.supp") + ":print_suppressions=0").c_str(), 1);
    if (!folder.Write("keys.ini", KeyFileText(pPacketKey, pHallKey))) return "cannot write the key file";
    return "";
}
