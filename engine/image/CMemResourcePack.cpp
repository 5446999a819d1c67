/*
 * Serves pack entries from a block already in memory: the base class parses its directory, and a
 * refused block leaves the reader closed.
 */
#include "engine/image/CMemResourcePack.h"

#include <cstring>

CMemResourcePack::CMemResourcePack(const void* block, size_t size) : m_pBlock(nullptr)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    // The whole block is in hand, so size is both available and total.
    if (bytes && Parse(bytes, size, size))
        m_pBlock = bytes;
    else
        Clear();
}

CMemResourcePack::~CMemResourcePack() = default;

int CMemResourcePack::ReadEntry(uint32_t index, void* buffer, uint32_t bufferSize)
{
    if (!m_pBlock || !buffer || index >= GetEntryCount()) return 0;
    const KwrDirEntry& entry = m_directory[index];
    if (bufferSize < entry.size) return 0;
    std::memcpy(buffer, m_pBlock + entry.offset, entry.size);
    return 1;
}

bool CMemResourcePack::IsOpen() const
{
    return m_pBlock != nullptr;
}
