// replay-info FILE [--variant a|b]: what a replay file holds, or the reader's error (exit status 1).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/File.h"
#include "tools/replay/ReplayInfo.h"

int main(int argc, char** argv)
{
    const char* pszFile = nullptr;
    ReplayVariant variant = ReplayVariant::A;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--variant") == 0 && i + 1 < argc) {
            const std::string v = argv[++i];
            if (v != "a" && v != "b") {
                std::fprintf(stderr, "replay-info: --variant takes a or b\n");
                return 2;
            }
            variant = v == "a" ? ReplayVariant::A : ReplayVariant::B;
        } else if (!pszFile) {
            pszFile = argv[i];
        } else {
            pszFile = nullptr;
            break;
        }
    }
    if (!pszFile) {
        std::fprintf(stderr, "usage: replay-info FILE [--variant a|b]\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    // A replay larger than the largest body the reader accepts cannot be one.
    if (!ReadAllBytesPosix(pszFile, bytes, (64u << 20) + (1u << 20))) {
        std::fprintf(stderr, "replay-info: %s cannot be read\n", pszFile);
        return 1;
    }
    std::string strOut;
    const int rc = DescribeReplay(bytes.data(), static_cast<uint32_t>(bytes.size()), variant, strOut);
    std::fputs(strOut.c_str(), rc == 0 ? stdout : stderr);
    return rc;
}
