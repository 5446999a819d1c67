// cairo and fontconfig keep font caches until the process ends; letting them go after the last test keeps the
// leak checker's report to leaks of our own.

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {

class DrawingCleanup : public ::testing::Environment {
public:
    void TearDown() override
    {
        cairo_debug_reset_static_data();
        FcFini();
    }
};

const ::testing::Environment* const g_cleanup = ::testing::AddGlobalTestEnvironment(new DrawingCleanup);

} // namespace
