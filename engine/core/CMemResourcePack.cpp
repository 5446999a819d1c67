/*
 * Reads entries out of a pack that already lies in memory, copying each one into a buffer. The
 * constructor parses the block once, and a null m_pBlock afterwards marks a refused pack, for
 * which the read methods fail.
 */
#include "engine/core/CMemResourcePack.h"

#include <cstring>
#include <new>

CMemResourcePack::CMemResourcePack(const void* block, size_t size) : m_pBlock(nullptr), m_nSize(0)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    if (bytes && Parse(bytes, size, size)) {
        m_pBlock = bytes;
        m_nSize = size;
    } else {
        Clear();
    }
}

CMemResourcePack::~CMemResourcePack() = default;

int CMemResourcePack::ReadEntry(uint32_t index, void* buffer, uint32_t bufferSize)
{
    if (!m_pBlock || !buffer || index >= GetEntryCount()) return 0;
    const KwrDirEntry& entry = m_directory[index];
    if (bufferSize < entry.size) return 0;
    // The copy leaves the caller's buffer independent of the pack's block.
    std::memcpy(buffer, m_pBlock + entry.offset, entry.size);
    return 1;
}

uint8_t* CMemResourcePack::ReadEntryAlloc(uint32_t index)
{
    if (!IsOpen() || index >= GetEntryCount()) return nullptr;
    const uint32_t size = m_directory[index].size;
    uint8_t* block = new (std::nothrow) uint8_t[size];
    if (!block) return nullptr;
    // The result needs no test: the pack, the index and the exact size are settled above. The
    // caller releases the block with delete[].
    ReadEntry(index, block, size);
    return block;
}

bool CMemResourcePack::IsOpen() const
{
    return m_pBlock != nullptr;
}
