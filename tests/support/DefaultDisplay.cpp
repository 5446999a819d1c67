// Every test and benchmark binary shows its windows on the program's default display, as the client does:
// headless without a display (the tests' case), SDL on one (VESK_TEST_DISPLAY). A test may still choose its own
// with UseDisplayBackend before its first window.

#include "platform/backend/HeadlessBackend.h"

namespace {

[[maybe_unused]] const bool g_bDisplayHandedIn =
    (platform::SetDisplayBackendFactory(platform::CreateDefaultBackend), true);

} // namespace
