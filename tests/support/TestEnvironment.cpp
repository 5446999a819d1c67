// Every test binary starts with its settings folders in a private temporary folder, so that no test writes into the
// build tree or the user's home. A test may still point a folder elsewhere itself. A child process started by a test
// inherits the same folders and leaves their removal to the process that made them.

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TestEnvironment {
public:
    TestEnvironment()
    {
        if (std::getenv("VESK_TEST_ROOT")) return;
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vesk-env-XXXXXX";
        if (!mkdtemp(pattern.data())) return;
        m_root = pattern;
        setenv("VESK_TEST_ROOT", m_root.c_str(), 1);
        Point("XDG_DATA_HOME", "data");
        Point("VESK_PROGRAM_DIR", "program");
        Point("VESK_SYSTEM_DIR", "system");
        Point("VESK_PLATFORM_DIR", "platform");
        Point("VESK_IPC_DIR", "ipc");
        if (!std::getenv("VESK_REGISTRY_FILE")) setenv("VESK_REGISTRY_FILE", (m_root + "/registry.dat").c_str(), 1);
    }
    ~TestEnvironment()
    {
        if (m_root.empty()) return;
        nftw(
            m_root.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }

private:
    void Point(const char* name, const char* folder)
    {
        if (std::getenv(name)) return;
        const std::string path = m_root + "/" + folder;
        mkdir(path.c_str(), 0700);
        setenv(name, path.c_str(), 1);
    }

    std::string m_root;
};

TestEnvironment g_testEnvironment;

} // namespace
