#pragma once
// The text of the application's daily log in the program folder ("Game" and the date), or empty.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/File.h"
#include "platform/base/Path.h"

inline std::string ReadDailyLog()
{
    WIN32_FIND_DATA found{};
    HANDLE hFind = FindFirstFile((GetProgramFolder() + "Game*.log").c_str(), &found);
    if (hFind == INVALID_HANDLE_VALUE) return "";
    FindClose(hFind);
    std::vector<uint8_t> bytes;
    ReadAllBytes((GetProgramFolder() + found.cFileName).c_str(), bytes, 1 << 20);
    return std::string(bytes.begin(), bytes.end());
}
