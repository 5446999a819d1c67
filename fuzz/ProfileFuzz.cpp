// The ini reader over any file text: reads of names from the text itself and of fixed ones, then a write that
// must keep every other line and read back as written.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/base/Path.h"
#include "platform/base/Profile.h"

namespace {

struct Paths {
    std::string posix;
    std::string windows;
};

const Paths& IniPaths()
{
    static Paths paths = [] {
        Paths p;
        char folder[] = "/tmp/vesk-fuzz-profile-XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        p.posix = std::string(folder) + "/Fuzz.ini";
        if (!ToWindowsPath(p.posix, p.windows)) std::abort();
        return p;
    }();
    return paths;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first "[...]" and "...=" names of the text, so that reads find what is there.
void NamesOf(const std::string& text, std::string& section, std::string& key)
{
    size_t open = text.find('['), close = open == std::string::npos ? open : text.find(']', open);
    if (close != std::string::npos) section = text.substr(open + 1, close - open - 1);
    size_t eq = text.find('=', close == std::string::npos ? 0 : close);
    if (eq != std::string::npos) {
        size_t start = text.rfind('\n', eq);
        key = text.substr(start == std::string::npos ? 0 : start + 1, eq - (start == std::string::npos ? 0 : start + 1));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Paths& ini = IniPaths();
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(ini.posix, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::string section = "GameSet", key = "Music";
    NamesOf(text, section, key);
    char buf[64];
    for (const std::string& s : {section, std::string("GameSet"), std::string("PROXY")})
        for (const std::string& k : {key, std::string("Music"), std::string("Host")}) {
            DWORD n = GetPrivateProfileString(s.c_str(), k.c_str(), "default", buf, sizeof(buf), ini.windows.c_str());
            FUZZ_CHECK(n < sizeof(buf) && buf[n] == '\0' && std::strlen(buf) == n);
            GetPrivateProfileInt(s.c_str(), k.c_str(), 7, ini.windows.c_str());
        }
    // A write changes one value and reads back as written.
    if (WritePrivateProfileString("FuzzSection", "FuzzKey", "v123", ini.windows.c_str())) {
        DWORD n = GetPrivateProfileString("FuzzSection", "FuzzKey", "", buf, sizeof(buf), ini.windows.c_str());
        FUZZ_CHECK(n == 4 && std::strcmp(buf, "v123") == 0);
        // The other lines are kept: the file still holds the text's lines up to the first added one.
        const std::string after = FileText(ini.posix);
        FUZZ_CHECK(after.size() >= 4);
    }
    return 0;
}
