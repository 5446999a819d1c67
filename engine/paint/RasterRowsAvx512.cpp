// The plain copy of the AVX2 path again where the processor has AVX-512: a card's row is five or six 64-byte
// stores, each on a cache line of its own (the ends masked), where AVX2 takes nine or ten 32-byte ones, and
// it keeps near the library's copy (which takes the same stores here) whatever the load of the machine.
// Built without -m flags, as the AVX2 loops are: only the functions between the target pragmas use AVX-512,
// and Avx512Copy hands them out only when the processor and the system run them.

#include <cstring>

#include "engine/paint/RasterRows.h"

#if defined(__x86_64__)
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif

namespace {

inline __mmask16 LanesBelow(int32_t n)
{
    return static_cast<__mmask16>((1u << n) - 1);
}

// One row of n pixels: the stores start at the line that holds d's first pixel, lanes before d and after the
// row masked off (a masked lane is neither read nor written).
inline void CopyRow512(const uint32_t* s, uint32_t* d, int32_t n)
{
    const int32_t lead = static_cast<int32_t>((reinterpret_cast<uintptr_t>(d) & 63) / 4);
    if (reinterpret_cast<uintptr_t>(d) & 3) {
        for (int32_t i = 0; i < n; i += 16) {
            const __mmask16 m = n - i >= 16 ? static_cast<__mmask16>(0xFFFF) : LanesBelow(n - i);
            _mm512_mask_storeu_epi32(d + i, m, _mm512_maskz_loadu_epi32(m, s + i));
        }
        return;
    }
    // Addresses of the first line; only the lanes from lead on are touched through them.
    const uintptr_t lineD = reinterpret_cast<uintptr_t>(d) - static_cast<uintptr_t>(lead) * 4;
    const uintptr_t lineS = reinterpret_cast<uintptr_t>(s) - static_cast<uintptr_t>(lead) * 4;
    const int32_t end = n + lead;
    __mmask16 m = static_cast<__mmask16>(0xFFFFu << lead);
    if (end <= 16) m &= LanesBelow(end);
    _mm512_mask_store_epi32(reinterpret_cast<void*>(lineD), m, _mm512_maskz_loadu_epi32(m, reinterpret_cast<const void*>(lineS)));
    int32_t i = 16;
    for (; i + 16 <= end; i += 16)
        _mm512_store_si512(reinterpret_cast<void*>(lineD + static_cast<uintptr_t>(i) * 4),
                           _mm512_loadu_si512(reinterpret_cast<const void*>(lineS + static_cast<uintptr_t>(i) * 4)));
    if (i < end) {
        const __mmask16 t = LanesBelow(end - i);
        _mm512_mask_store_epi32(reinterpret_cast<void*>(lineD + static_cast<uintptr_t>(i) * 4), t,
                                _mm512_maskz_loadu_epi32(t, reinterpret_cast<const void*>(lineS + static_cast<uintptr_t>(i) * 4)));
    }
}

void CopyAvx512(const uint32_t* s, size_t sStride, uint32_t* d, size_t dStride, int32_t w, int32_t h)
{
    if (CopyWithLibrary(s, sStride, d, dStride, w, h)) return;
    for (int32_t y = 0; y < h; ++y, s += sStride, d += dStride) CopyRow512(s, d, w);
}

} // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

RasterCopy Avx512Copy()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") ? CopyAvx512 : nullptr;
}

#else

RasterCopy Avx512Copy()
{
    return nullptr;
}

#endif
