/*
 * Cleans one name at a time and then looks for a free file name. UnusedReplayPath joins folder and
 * stem as they come, so the stem must be cleaned before and the folder must end in its separator.
 */
#include "replay/ReplayPath.h"

#include <cstring>

#include "engine/core/EngineFiles.h"

std::string SafePathComponent(const char* pszText)
{
    std::string out;
    if (pszText) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pszText); *p; ++p) {
            // A lead byte just before the terminator fails this test, since NUL is below 0x40, so
            // the double step cannot pass the end.
            if (*p >= 0x81 && p[1] >= 0x40) {
                out += static_cast<char>(p[0]);
                out += static_cast<char>(p[1]);
                ++p;
                continue;
            }
            if (*p >= 0x80 || *p < 0x20 || std::strchr("\\/:*?\"<>|", *p)) out += '_';
            else out += static_cast<char>(*p);
        }
    }
    const size_t nFirst = out.find_first_not_of(". ");
    if (nFirst == std::string::npos) return "_";
    // Trail bytes start at 0x40, above '.' and ' ', so this trim cannot split a pair.
    const size_t nLast = out.find_last_not_of(". ");
    return out.substr(nFirst, nLast - nFirst + 1);
}

std::string UnusedReplayPath(const std::string& strFolder, const std::string& strStem)
{
    std::string strPath = strFolder + strStem + ".zrrep";
    for (int n = 2; n < 1000 && FileExists(strPath.c_str()); ++n)
        strPath = strFolder + strStem + "_" + std::to_string(n) + ".zrrep";
    return strPath;
}
