// replay-info FILE [--variant a|b]: what a replay file holds, or the reader's error (exit status 1).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/File.h"
#include "platform/base/LastError.h"
#include "replay/format/ReplayRecords.h"
#include "tools/replay/ReplayInfo.h"

// Exit status 2 means unusable arguments, 1 a file that could not be read or was rejected by the
// reader, and 0 a printed description.
int main(int argc, char** argv)
{
    const char* pszFile = nullptr;
    ReplayVariant variant = ReplayVariant::A;
    for (int i = 1; i < argc; ++i) {
        // With nothing after it, --variant fails this test and is treated as a file name by the
        // branches below.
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
            // A second file name clears the first, so the check after the loop prints the usage
            // instead of picking one of them.
            pszFile = nullptr;
            break;
        }
    }
    if (!pszFile) {
        std::fprintf(stderr, "usage: replay-info FILE [--variant a|b]\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    uint64_t nFileSize = 0;
    if (!ReadAllBytesPosix(pszFile, bytes, REPLAY_MAX_FILE_BYTES, &nFileSize)) {
        // Fetched before anything else is called, since a later call could replace the error code.
        const DWORD dwError = GetLastError();
        if (dwError == ERROR_FILE_TOO_LARGE)
            std::fprintf(stderr, "replay-info: %s is too large for a replay: %llu bytes, at most %u\n", pszFile,
                         static_cast<unsigned long long>(nFileSize), REPLAY_MAX_FILE_BYTES);
        else if (dwError == ERROR_BAD_FILE_TYPE)
            std::fprintf(stderr, "replay-info: %s is not a regular file\n", pszFile);
        else if (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND)
            std::fprintf(stderr, "replay-info: %s does not exist\n", pszFile);
        else
            std::fprintf(stderr, "replay-info: %s cannot be read\n", pszFile);
        return 1;
    }
    std::string strOut;
    // The read was limited to REPLAY_MAX_FILE_BYTES, so the size fits in 32 bits.
    const int rc = DescribeReplay(bytes.data(), static_cast<uint32_t>(bytes.size()), variant, strOut);
    // On failure the text is the reader's error line, which goes to stderr so that stdout carries
    // only descriptions.
    std::fputs(strOut.c_str(), rc == 0 ? stdout : stderr);
    return rc;
}
