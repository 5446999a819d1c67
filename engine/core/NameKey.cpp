/*
 * Turns a name into three separate 32-bit hashes and orders keys by them. Both key makers run the
 * three hash functions over the same bytes, up to the terminating zero, and the unsigned
 * arithmetic wraps, so equal bytes give equal keys.
 */
#include "engine/core/NameKey.h"

#include <cstring>

uint32_t RsHash(const char* text, size_t length)
{
    uint32_t a = 63689;
    uint32_t hash = 0;
    for (size_t i = 0; i < length; ++i) {
        int32_t c = static_cast<int8_t>(text[i]);
        hash = hash * a + static_cast<uint32_t>(c);
        a *= 378551u;
    }
    return hash & 0x7FFFFFFFu;
}

uint32_t JsHash(const char* text, size_t length)
{
    uint32_t hash = 1315423911u;
    for (size_t i = 0; i < length; ++i) {
        int32_t c = static_cast<int8_t>(text[i]);
        hash ^= (hash << 5) + (hash >> 2) + static_cast<uint32_t>(c);
    }
    return hash & 0x7FFFFFFFu;
}

uint32_t Hash31(const char* text, size_t length)
{
    // Bytes count as unsigned here, unlike in the other two hashes: "ab" gives 97 * 31 + 98 =
    // 3105.
    uint32_t h = 0;
    for (size_t i = 0; i < length; ++i)
        h = h * 31u + static_cast<uint8_t>(text[i]);
    return h;
}

NameKey* MakeNameKey(NameKey* out, const char* text)
{
    if (!out) return out;
    // A null text gets the same key as an empty one.
    size_t n = text ? std::strlen(text) : 0;
    const char* p = text ? text : "";
    out->rs = RsHash(p, n);
    out->js = JsHash(p, n);
    out->h31 = Hash31(p, n);
    return out;
}

NameKey MakeNameKey(const char* text)
{
    NameKey key{};
    MakeNameKey(&key, text);
    return key;
}

uint32_t NameHash(const char* text)
{
    return text ? RsHash(text, std::strlen(text)) : 0;
}

bool NameKeyLess(const NameKey& a, const NameKey& b)
{
    if (a.rs != b.rs) return a.rs < b.rs;
    if (a.js != b.js) return a.js < b.js;
    return a.h31 < b.h31;
}
