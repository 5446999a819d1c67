// The plain copy of the AVX2 path again where the processor has AVX-512: a card's row is eight 64-byte loads
// and stores, where AVX2 takes twelve 32-byte ones, as the library's copy takes them here.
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

struct Ops512 {
    using V = __m512i;
    static constexpr int32_t LANES = 16;
    static V Load(const char* p) { return _mm512_loadu_si512(p); }
    static void Store(char* p, V v) { _mm512_storeu_si512(p, v); }
    static void CopyShort(const uint32_t* s, uint32_t* d, int32_t n)
    {
        const __mmask16 m = LanesBelow(n);
        _mm512_mask_storeu_epi32(d, m, _mm512_maskz_loadu_epi32(m, s));
    }
};

#include "engine/paint/RasterRowCopy.h"

void CopyAvx512(const uint32_t* s, size_t sStride, uint32_t* d, size_t dStride, int32_t w, int32_t h)
{
    if (CopyWithLibrary(s, sStride, d, dStride, w, h)) return;
    for (int32_t y = 0; y < h; ++y, s += sStride, d += dStride) CopyRowInGroups<Ops512>(s, d, w);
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
