#pragma once
// The text of a key file for the given packet and hall keys, as the client, the server and the hall read it.

#include <cstdio>
#include <string>

#include "platform/base/Types.h"

inline std::string KeyHex(const BYTE* p)
{
    char s[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(s + 2 * i, 3, "%02x", p[i]);
    return s;
}

inline std::string KeyFileText(const BYTE* pPacketKey, const BYTE* pHallKey)
{
    return "[Keys]\nPacketCipherKey=" + KeyHex(pPacketKey) + "\nHallIpcKey=" + KeyHex(pHallKey) + "\n";
}
