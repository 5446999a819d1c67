#pragma once
// Driving host windows in tests and benchmarks: the thread's messages pumped at once, on the platform's test
// clock or on real time, and the SDL display of the X server that the test script names.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/host/LumadexWnd.h"
#include "platform/backend/SdlBackend.h"
#include "platform/base/Time.h"
#include "platform/window/DisplayBackend.h"
#include "platform/window/Message.h"

namespace hostpump {

inline void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// Every 5 ms of the platform's test clock, the messages of the windows (their engine timers among them).
inline void RunTestClock(int ms)
{
    for (int t = 0; t < ms; t += static_cast<int>(LUMADEX_TICK_MS)) {
        platform::AdvanceTestClock(LUMADEX_TICK_MS);
        Pump();
    }
}

// Pumps the messages on real time (the engine ticks on its timer) until done() or about five seconds.
template <typename F> bool PumpUntil(F done)
{
    for (int i = 0; i < 500; ++i) {
        Pump();
        if (done()) return true;
        Sleep(10);
    }
    return false;
}

// For SetEngineMessageBox: boxes are not shown.
inline int NoBox(HWND, const char*, const char*, uint32_t)
{
    return 1;
}

// Makes the SDL display of the X server named in VESK_TEST_DISPLAY the display backend; null, with the reason in
// why, when there is none to use.
inline platform::DisplayBackend* UseTestDisplay(std::string* why)
{
    const char* display = std::getenv("VESK_TEST_DISPLAY");
    if (!display || !*display) {
        *why = "no X server named in VESK_TEST_DISPLAY";
        return nullptr;
    }
    setenv("DISPLAY", display, 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    auto sdl = platform::CreateSdlBackend();
    if (!sdl) {
        *why = std::string("SDL cannot open ") + display;
        return nullptr;
    }
    platform::DisplayBackend* backend = sdl.get();
    if (!platform::UseDisplayBackend(std::move(sdl))) {
        *why = "other windows are still open";
        return nullptr;
    }
    return backend;
}

} // namespace hostpump
