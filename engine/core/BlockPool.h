#pragma once
// A chained-block memory pool for fixed-size engine records: first fit inside each block, a new block (twice
// the last size) when none fits. Pieces carry an 8-byte header; sizes are rounded up to 8 so that every
// piece stays 8-byte aligned. All pools share two counters (bytes reserved, bytes in use) for the details
// overlay. Not thread-safe; the engine uses pools on the UI thread.

#include <cstdint>
#include <vector>

class BlockPool {
public:
    BlockPool() = default;
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // Makes the first block, (pieceSize + 8) x piecesPerBlock payload bytes.
    bool Create(uint32_t pieceSize, uint32_t piecesPerBlock);
    // n usable bytes, or null when the pool has no block.
    void* Alloc(uint32_t n);
    // Pointers that no block of this pool holds are ignored.
    void Free(void* p);
    // Every block becomes one free piece again; all handed-out pieces are void.
    void Reset();
    void Destroy();

    bool Owns(const void* p) const;
    uint32_t GetTotalBytes() const { return m_nTotalBytes; }
    uint32_t GetFreeBytes() const { return m_nFreeBytes; }
    uint32_t GetNextBlockSize() const { return m_nNextBlockSize; }
    uint32_t GetBlockCount() const { return m_nBlockCount; }
    // Payload size and free-list piece sizes of one block, in list order (for diagnostics).
    uint32_t GetBlockPayload(uint32_t block) const;
    std::vector<uint32_t> GetFreePieceSizes(uint32_t block) const;

    static int64_t GetReservedBytes();
    static int64_t GetUsedBytes();

private:
    struct Block;
    Block* AddBlock(uint32_t payload);
    void* AllocFrom(Block* block, uint32_t n);
    const Block* BlockAt(uint32_t index) const;

    uint32_t m_nTotalBytes = 0;
    uint32_t m_nFreeBytes = 0;
    uint32_t m_nNextBlockSize = 0;
    uint32_t m_nBlockCount = 0;
    Block* m_pFirst = nullptr;
};
