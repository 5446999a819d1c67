#pragma once
// The three-hash key under which resources, images and sounds are found: RS hash, JS hash and 31-hash of
// the name's GBK bytes.

#include <cstddef>
#include <cstdint>

struct NameKey {
    uint32_t rs;
    uint32_t js;
    uint32_t h31;
};
static_assert(sizeof(NameKey) == 12);

// The first two hashes take each byte as a signed 8-bit value, so GBK bytes count as negative.
uint32_t RsHash(const char* text, size_t length);
uint32_t JsHash(const char* text, size_t length);
uint32_t Hash31(const char* text, size_t length);

NameKey* MakeNameKey(NameKey* out, const char* text);
NameKey MakeNameKey(const char* text);
// The RS hash alone (the resource module's type hash).
uint32_t NameHash(const char* text);
// Orders keys by their three words as unsigned numbers.
bool NameKeyLess(const NameKey& a, const NameKey& b);
inline bool operator==(const NameKey& a, const NameKey& b)
{
    return a.rs == b.rs && a.js == b.js && a.h31 == b.h31;
}

struct NameKeyOrder {
    bool operator()(const NameKey& a, const NameKey& b) const { return NameKeyLess(a, b); }
};
