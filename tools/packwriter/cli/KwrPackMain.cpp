// kwrpack OUTPUT.kwr FILE...: packs the files, each under the resource name of its file name.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "tools/packwriter/PackWriter.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: kwrpack OUTPUT.kwr FILE...\n");
        return 2;
    }
    PackWriter writer;
    for (int i = 2; i < argc; ++i) {
        const std::string path = argv[i];
        std::vector<uint8_t> bytes;
        if (!ReadAllBytesPosix(path, bytes, size_t{1} << 30)) {
            std::fprintf(stderr, "kwrpack: cannot read %s\n", path.c_str());
            return 1;
        }
        const size_t slash = path.find_last_of('/');
        bool lossless = false;
        // Resource names are hashed as GBK bytes, as the game spells them.
        const std::string name = Utf8ToGbk(slash == std::string::npos ? path : path.substr(slash + 1), &lossless);
        if (!lossless || !writer.AddFile(name.c_str(), bytes.data(), bytes.size())) {
            std::fprintf(stderr, "kwrpack: cannot add %s\n", path.c_str());
            return 1;
        }
    }
    const std::vector<uint8_t> pack = writer.Build();
    if (!WriteAllBytesPosix(argv[1], pack.data(), pack.size())) {
        std::fprintf(stderr, "kwrpack: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
