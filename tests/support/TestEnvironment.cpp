// Every test binary starts with its settings folders in a private temporary folder, so that no test writes into the
// build tree or the user's home. A test may still point a folder elsewhere itself. A child process started by a test
// inherits the same folders and leaves their removal to the process that made them.

#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

class TestEnvironment {
public:
    TestEnvironment()
    {
        if (std::getenv("VESK_TEST_ROOT")) return;
        m_pRoot = std::make_unique<TempFolder>();
        if (m_pRoot->Path().empty()) return;
        setenv("VESK_TEST_ROOT", m_pRoot->Path().c_str(), 1);
        Point("XDG_DATA_HOME", "data");
        Point("VESK_PROGRAM_DIR", "program");
        Point("VESK_SYSTEM_DIR", "system");
        Point("VESK_PLATFORM_DIR", "platform");
        Point("VESK_IPC_DIR", "ipc");
        if (!std::getenv("VESK_REGISTRY_FILE")) setenv("VESK_REGISTRY_FILE", m_pRoot->File("registry.dat").c_str(), 1);
    }

private:
    void Point(const char* name, const char* folder)
    {
        if (std::getenv(name)) return;
        const std::string path = m_pRoot->File(folder);
        mkdir(path.c_str(), 0700);
        setenv(name, path.c_str(), 1);
    }

    std::unique_ptr<TempFolder> m_pRoot;
};

TestEnvironment g_testEnvironment;

} // namespace
