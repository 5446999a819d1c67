/*
 * Hands out pieces of varying size from larger blocks. Create makes the first block; Alloc takes
 * the first free piece that fits, block by block, and adds a block when none does. Free puts a
 * piece back on its block's free list, Reset turns each block into one free piece again, and
 * Destroy returns the memory. Each step also updates the pool's own counts and two totals shared
 * by all pools, with no locking here.
 */
#include "engine/core/BlockPool.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
constexpr uint32_t PIECE_HEADER = 8;
// Ends a free list. Zero cannot do so, since offset 0 is the first piece of a block.
constexpr uint32_t NO_PIECE = 0xFFFFFFFFu;

int64_t g_nReservedBytes = 0;
// Counts the data bytes of pieces handed out, without their headers; the reserved total counts
// whole payloads.
int64_t g_nUsedBytes = 0;

// A piece inside a block's payload; links are payload offsets so that the header stays 8 bytes.
struct PieceHeader {
    // Data bytes after this header, the header itself not included.
    uint32_t size;
    uint32_t nextFree;
};
static_assert(sizeof(PieceHeader) == PIECE_HEADER);

uint32_t RoundUp8(uint32_t n)
{
    // 13 becomes 16, while 16 stays 16. Sizes kept to multiples of 8 keep the next header aligned.
    return (n + 7u) & ~7u;
}
} // namespace

// The block header; the payload follows it in the same allocation.
struct alignas(16) BlockPool::Block {
    uint32_t payload;
    // Offset of the first free piece's header, or NO_PIECE when the block is full.
    uint32_t firstFree;
    Block* next;

    // The 16-byte alignment makes sizeof(Block) a multiple of 16, so the payload starts on such a
    // boundary; a piece's data, 8 bytes past its header, is aligned to 8.
    unsigned char* Data() { return reinterpret_cast<unsigned char*>(this) + sizeof(Block); }
    const unsigned char* Data() const { return reinterpret_cast<const unsigned char*>(this) + sizeof(Block); }
    PieceHeader* PieceAt(uint32_t offset) { return reinterpret_cast<PieceHeader*>(Data() + offset); }
    const PieceHeader* PieceAt(uint32_t offset) const { return reinterpret_cast<const PieceHeader*>(Data() + offset); }
};

BlockPool::~BlockPool()
{
    Destroy();
}

bool BlockPool::Create(uint32_t pieceSize, uint32_t piecesPerBlock)
{
    // A second Create drops the earlier blocks, and pointers into them become invalid.
    Destroy();
    // Create(20, 10) gives (24 + 8) * 10 = 320 bytes. A count of 0 is taken as 1.
    m_nNextBlockSize = (RoundUp8(pieceSize) + PIECE_HEADER) * std::max<uint32_t>(piecesPerBlock, 1);
    return AddBlock(m_nNextBlockSize) != nullptr;
}

BlockPool::Block* BlockPool::AddBlock(uint32_t payload)
{
    // There must be room for one header, or the first piece's size below would wrap under zero.
    payload = std::max(RoundUp8(payload), PIECE_HEADER);
    void* mem = ::operator new(sizeof(Block) + payload, std::align_val_t(16), std::nothrow);
    if (!mem) return nullptr;
    Block* block = new (mem) Block;
    block->payload = payload;
    block->next = nullptr;
    block->firstFree = 0;
    PieceHeader* piece = block->PieceAt(0);
    piece->size = payload - PIECE_HEADER;
    piece->nextFree = NO_PIECE;
    if (!m_pFirst) {
        m_pFirst = block;
    } else {
        // New blocks go to the end: indexes of older blocks stay the same, and the loop in Alloc
        // finds the new block as its next one.
        Block* last = m_pFirst;
        while (last->next)
            last = last->next;
        last->next = block;
    }
    ++m_nBlockCount;
    m_nTotalBytes += payload;
    // The headers count as free here, since AllocFrom subtracts data bytes alone. After one
    // 24-byte piece from a 320-byte block the count is 296, though the remaining piece holds 280.
    m_nFreeBytes += payload;
    g_nReservedBytes += payload;
    return block;
}

void* BlockPool::AllocFrom(Block* block, uint32_t n)
{
    // Points to the field that led to the current piece, the block's firstFree or a piece's
    // nextFree, so one write unlinks either kind.
    uint32_t* link = &block->firstFree;
    while (*link != NO_PIECE) {
        uint32_t offset = *link;
        PieceHeader* piece = block->PieceAt(offset);
        if (piece->size >= n) {
            // Splits when the rest can hold a header: 312 bytes asked for 24 leave 312 - 24 - 8 =
            // 280. A rest of 0 data bytes is allowed. As sizes are multiples of 8, the other
            // branch is an exact fit.
            if (piece->size >= n + PIECE_HEADER) {
                uint32_t restOffset = offset + PIECE_HEADER + n;
                PieceHeader* rest = block->PieceAt(restOffset);
                rest->size = piece->size - n - PIECE_HEADER;
                rest->nextFree = piece->nextFree;
                *link = restOffset;
            } else {
                // A remainder too small for a header is lost until Reset.
                *link = piece->nextFree;
            }
            piece->size = n;
            piece->nextFree = NO_PIECE;
            g_nUsedBytes += n;
            m_nFreeBytes -= std::min(m_nFreeBytes, n);
            return reinterpret_cast<unsigned char*>(piece) + PIECE_HEADER;
        }
        link = &piece->nextFree;
    }
    return nullptr;
}

void* BlockPool::Alloc(uint32_t n)
{
    // Nothing can be allocated before Create has succeeded.
    if (!m_pFirst) return nullptr;
    n = RoundUp8(n);
    for (Block* block = m_pFirst; block; block = block->next) {
        if (void* p = AllocFrom(block, n)) return p;
        // Only the last block leads to growth. The new block is linked behind it, so the loop's
        // next step tries it.
        if (!block->next) {
            // Taking the larger value makes room for the request: after Create(20, 10), a request
            // for 1000 adds a block of 1008 bytes, a small one a block of 320. The next size
            // doubles in both cases.
            uint32_t payload = std::max(n + PIECE_HEADER, m_nNextBlockSize);
            m_nNextBlockSize *= 2;
            if (!AddBlock(payload)) return nullptr;
        }
    }
    return nullptr;
}

void BlockPool::Free(void* p)
{
    if (!p) return;
    unsigned char* bytes = static_cast<unsigned char*>(p);
    for (Block* block = m_pFirst; block; block = block->next) {
        // The block is found by address. No data begins before the first header ends, hence the
        // lower bound; a pointer outside the blocks is ignored.
        if (bytes >= block->Data() + PIECE_HEADER && bytes < block->Data() + block->payload) {
            // Steps back from the data to its header, so p must be the exact pointer that Alloc
            // returned.
            uint32_t offset = static_cast<uint32_t>(bytes - block->Data()) - PIECE_HEADER;
            PieceHeader* piece = block->PieceAt(offset);
            g_nUsedBytes -= piece->size;
            m_nFreeBytes += piece->size;
            // The piece goes to the front and is the first one tried next. Neighbouring free
            // pieces are not joined; Reset restores the single large piece.
            piece->nextFree = block->firstFree;
            block->firstFree = offset;
            return;
        }
    }
}

bool BlockPool::Owns(const void* p) const
{
    // Tests the address range alone, so headers and free pieces count as owned too.
    const unsigned char* bytes = static_cast<const unsigned char*>(p);
    for (const Block* block = m_pFirst; block; block = block->next)
        if (bytes >= block->Data() && bytes < block->Data() + block->payload) return true;
    return false;
}

void BlockPool::Reset()
{
    // Total less free is what this pool has handed out, 320 - 296 = 24 for instance; it must be
    // taken off before the free count is restored. Pointers handed out earlier are invalid from
    // here on.
    g_nUsedBytes -= static_cast<int64_t>(m_nTotalBytes) - m_nFreeBytes;
    for (Block* block = m_pFirst; block; block = block->next) {
        block->firstFree = 0;
        PieceHeader* piece = block->PieceAt(0);
        piece->size = block->payload - PIECE_HEADER;
        piece->nextFree = NO_PIECE;
    }
    m_nFreeBytes = m_nTotalBytes;
}

void BlockPool::Destroy()
{
    Block* block = m_pFirst;
    while (block) {
        // Read before the delete, since the link lies inside the memory being released.
        Block* next = block->next;
        g_nReservedBytes -= block->payload;
        ::operator delete(block, std::align_val_t(16));
        block = next;
    }
    // Pieces still handed out stop counting as used with their pool.
    g_nUsedBytes -= static_cast<int64_t>(m_nTotalBytes) - m_nFreeBytes;
    // With the fields cleared, a second Destroy, as from the destructor, finds no block and
    // subtracts nothing.
    m_pFirst = nullptr;
    m_nBlockCount = 0;
    m_nTotalBytes = 0;
    m_nFreeBytes = 0;
}

const BlockPool::Block* BlockPool::BlockAt(uint32_t index) const
{
    const Block* block = m_pFirst;
    // An index past the last block ends in null, which the callers turn into 0 or an empty list.
    while (block && index--)
        block = block->next;
    return block;
}

uint32_t BlockPool::GetBlockPayload(uint32_t index) const
{
    const Block* block = BlockAt(index);
    return block ? block->payload : 0;
}

std::vector<uint32_t> BlockPool::GetFreePieceSizes(uint32_t index) const
{
    std::vector<uint32_t> sizes;
    const Block* block = BlockAt(index);
    if (!block) return sizes;
    // The sizes come in free-list order, the piece freed last standing first, not in address
    // order.
    for (uint32_t off = block->firstFree; off != NO_PIECE; off = block->PieceAt(off)->nextFree)
        sizes.push_back(block->PieceAt(off)->size);
    return sizes;
}

int64_t BlockPool::GetReservedBytes()
{
    return g_nReservedBytes;
}
int64_t BlockPool::GetUsedBytes()
{
    return g_nUsedBytes;
}
