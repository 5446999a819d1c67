#pragma once
// Little-endian words in byte buffers; callers check the bounds before they read.

#include <bit>
#include <cstring>

#include "platform/base/Types.h"

static_assert(std::endian::native == std::endian::little, "wire records are laid out as the host lays out structs");

inline DWORD ReadLE32(const BYTE* p)
{
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void WriteLE32(BYTE* p, DWORD v)
{
    std::memcpy(p, &v, 4);
}
