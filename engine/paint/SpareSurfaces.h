#pragma once
// The pixel blocks of canvases that keep no pixels (CCanvasObject::SetPixelsDrawn(false)), kept when their canvas
// goes or takes another size, and handed zeroed to the next canvas that needs as many bytes or fewer: a headless
// engine that makes its widgets again and again paid for each fresh block in page faults, since the address
// checker's allocator maps every large block anew. While a block is spare, and beyond the bytes its canvas uses,
// the address checker holds it poisoned, so that a read or write there is still reported.

#include <cstddef>
#include <cstdint>

class SpareSurfaces {
public:
    // At most this many blocks are kept; a block given beyond them frees the smallest.
    static constexpr size_t MAX_SPARES = 8;

    // The smallest spare block of at least bytes, its first bytes zero and the rest of its capacity (given in
    // *capacity) poisoned; null when none is that large. *zeroBytes: how many bytes from its start are zero.
    static uint8_t* Take(size_t bytes, size_t* capacity, size_t* zeroBytes = nullptr);
    // A block of capacity bytes from new[] made ready for a surface of bytes: those zero, the rest poisoned. Its
    // first zeroBytes are known to be zero already and are not written again; returns how many are zero now.
    static size_t Fit(uint8_t* block, size_t bytes, size_t capacity, size_t zeroBytes = 0);
    // A block of capacity bytes from new[], given up by its canvas, with its first zeroBytes known to be zero (no
    // pixel was written there since they were zeroed).
    static void Give(uint8_t* block, size_t capacity, size_t zeroBytes = 0);
    // Frees every spare block.
    static void Clear();
    static size_t Count();
};
