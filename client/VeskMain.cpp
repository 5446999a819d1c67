// The client program: its display handed to the window system, then the one application object, built before the
// message loop.
#include "client/VeskApp.h"
#include "platform/backend/HeadlessBackend.h"

namespace {

[[maybe_unused]] const bool g_bDisplayHandedIn =
    (platform::SetDisplayBackendFactory(platform::CreateDefaultBackend), true);
CVeskApp g_app;

} // namespace

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
