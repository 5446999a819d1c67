#pragma once
// Words and texts at byte offsets of the records the replay copies, read and written within their sizes.

#include <cstdint>
#include <cstring>

namespace replaybytes {

// The word at the offset of a block of nSize bytes; 0 for a word that does not fit.
inline int32_t Get32(const void* pBlock, uint32_t nSize, uint32_t nOffset)
{
    if (!pBlock || nOffset > nSize || nSize - nOffset < 4) return 0;
    int32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(pBlock) + nOffset, 4);
    return v;
}

inline void Put32(void* pBlock, uint32_t nSize, uint32_t nOffset, int32_t v)
{
    if (!pBlock || nOffset > nSize || nSize - nOffset < 4) return;
    std::memcpy(static_cast<uint8_t*>(pBlock) + nOffset, &v, 4);
}

} // namespace replaybytes
