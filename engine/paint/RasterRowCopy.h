#pragma once
// The plain row copy of the vector paths, once for every vector width. Included by each vector file inside its
// target region and its anonymous namespace, so that every instantiation is built for that file's instruction
// set and stays in that file. Ops gives the vector (V, LANES pixels), its unaligned Load and Store, and
// CopyShort for rows of up to LANES pixels (masked lanes).
//
// The shape is the library's copy of a block that size: all the loads of the row, or of a group of four
// vectors, before their stores; where the row does not fill the vectors they overlap (only the row's own
// pixels are read and written) rather than being masked. A copy that stores each vector straight after
// loading it waits, at times, for every store before each load (always with speculative store bypass
// disabled): twice the library's time for a card. Source and destination must not overlap.

template <typename Ops>
inline void CopyRowInGroups(const uint32_t* src, uint32_t* dst, int32_t n)
{
    using V = typename Ops::V;
    constexpr int32_t L = Ops::LANES;
    constexpr size_t B = static_cast<size_t>(L) * 4; // bytes a vector
    if (n <= L) {
        Ops::CopyShort(src, dst, n);
        return;
    }
    const char* s = reinterpret_cast<const char*>(src);
    char* d = reinterpret_cast<char*>(dst);
    const size_t bytes = static_cast<size_t>(n) * 4, end = bytes - B;
    if (n <= 2 * L) {
        const V a = Ops::Load(s), b = Ops::Load(s + end);
        Ops::Store(d, a);
        Ops::Store(d + end, b);
        return;
    }
    if (n <= 4 * L) {
        const V a = Ops::Load(s), b = Ops::Load(s + B), c = Ops::Load(s + end - B), e = Ops::Load(s + end);
        Ops::Store(d, a);
        Ops::Store(d + B, b);
        Ops::Store(d + end - B, c);
        Ops::Store(d + end, e);
        return;
    }
    if (n <= 8 * L) {
        const V a = Ops::Load(s), b = Ops::Load(s + B), c = Ops::Load(s + 2 * B), e = Ops::Load(s + 3 * B);
        const V f = Ops::Load(s + end - 3 * B), g = Ops::Load(s + end - 2 * B), h = Ops::Load(s + end - B),
                k = Ops::Load(s + end);
        Ops::Store(d, a);
        Ops::Store(d + B, b);
        Ops::Store(d + 2 * B, c);
        Ops::Store(d + 3 * B, e);
        Ops::Store(d + end - 3 * B, f);
        Ops::Store(d + end - 2 * B, g);
        Ops::Store(d + end - B, h);
        Ops::Store(d + end, k);
        return;
    }
    // Groups of four vectors, the last ending where the row ends.
    for (size_t i = 0; i + 4 * B < bytes; i += 4 * B) {
        const V a = Ops::Load(s + i), b = Ops::Load(s + i + B), c = Ops::Load(s + i + 2 * B),
                e = Ops::Load(s + i + 3 * B);
        Ops::Store(d + i, a);
        Ops::Store(d + i + B, b);
        Ops::Store(d + i + 2 * B, c);
        Ops::Store(d + i + 3 * B, e);
    }
    const V a = Ops::Load(s + end - 3 * B), b = Ops::Load(s + end - 2 * B), c = Ops::Load(s + end - B),
            e = Ops::Load(s + end);
    Ops::Store(d + end - 3 * B, a);
    Ops::Store(d + end - 2 * B, b);
    Ops::Store(d + end - B, c);
    Ops::Store(d + end, e);
}
