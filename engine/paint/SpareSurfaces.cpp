/*
 * Keeps a small pool of pixel blocks for reuse, shared by the whole process behind one mutex. Give
 * puts a block in, Take hands out the tightest fit, and Fit prepares that block for its new size.
 * A block passes to the caller on Take and back to the pool on Give. The count of leading zero
 * bytes travels with it, so a block that was not drawn on need not be cleared again.
 */
#include "engine/paint/SpareSurfaces.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct Spare {
    uint8_t* block;
    size_t capacity;
    size_t zeroBytes;
};

struct Spares {
    std::mutex mutex; // canvases of engines on other threads may come and go at once
    std::vector<Spare> blocks;
};

// Never destroyed: a canvas may go after the statics of its program.
Spares& Kept()
{
    static Spares* spares = new Spares;
    return *spares;
}

} // namespace

uint8_t* SpareSurfaces::Take(size_t bytes, size_t* capacity, size_t* zeroBytes)
{
    Spares& spares = Kept();
    Spare found{nullptr, 0, 0};
    {
        std::lock_guard<std::mutex> lock(spares.mutex);
        auto best = spares.blocks.end();
        for (auto it = spares.blocks.begin(); it != spares.blocks.end(); ++it)
            if (it->capacity >= bytes && (best == spares.blocks.end() || it->capacity < best->capacity)) best = it;
        if (best == spares.blocks.end()) return nullptr;
        found = *best;
        spares.blocks.erase(best);
    }
    // The block has left the list, so clearing it needs no lock and other threads do not wait for
    // it.
    const size_t zero = Fit(found.block, bytes, found.capacity, found.zeroBytes);
    if (capacity) *capacity = found.capacity;
    if (zeroBytes) *zeroBytes = zero;
    return found.block;
}

// With 60 zero bytes of 200 and 100 asked for, bytes 60 to 99 are cleared and 100 returned. With
// 150 already zero nothing is written and 150 returned.
size_t SpareSurfaces::Fit(uint8_t* block, size_t bytes, size_t capacity, size_t zeroBytes)
{
    if (!block || bytes > capacity) return 0;
    zeroBytes = std::min(zeroBytes, capacity);
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
    if (bytes > zeroBytes) std::memset(block + zeroBytes, 0, bytes - zeroBytes);
    ASAN_POISON_MEMORY_REGION(block + bytes, capacity - bytes);
    return std::max(bytes, zeroBytes);
}

void SpareSurfaces::Give(uint8_t* block, size_t capacity, size_t zeroBytes)
{
    if (!block) return;
    ASAN_POISON_MEMORY_REGION(block, capacity);
    Spares& spares = Kept();
    uint8_t* freed = nullptr;
    {
        std::lock_guard<std::mutex> lock(spares.mutex);
        spares.blocks.push_back(Spare{block, capacity, std::min(zeroBytes, capacity)});
        if (spares.blocks.size() > MAX_SPARES) {
            auto smallest = std::min_element(spares.blocks.begin(), spares.blocks.end(),
                                             [](const Spare& a, const Spare& b) { return a.capacity < b.capacity; });
            freed = smallest->block;
            spares.blocks.erase(smallest);
        }
    }
    // Freed after the lock is released; this may be the very block just given.
    delete[] freed;
}

void SpareSurfaces::Clear()
{
    Spares& spares = Kept();
    std::vector<Spare> blocks;
    {
        std::lock_guard<std::mutex> lock(spares.mutex);
        blocks.swap(spares.blocks);
    }
    for (const Spare& spare : blocks)
        delete[] spare.block;
}

size_t SpareSurfaces::Count()
{
    Spares& spares = Kept();
    std::lock_guard<std::mutex> lock(spares.mutex);
    return spares.blocks.size();
}
