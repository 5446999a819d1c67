/*
 * Draws 15-bit pseudo-random numbers from 128 bits of state held by each generator. A seed, given
 * or taken from the system, is spread over both state words, and each draw advances them. Equal
 * seeds therefore repeat a sequence, and threads sharing a generator need a lock.
 */
#include "game/rules/TableRandom.h"

#include <random>
#include <sys/random.h>

namespace {

uint64_t SplitMix64(uint64_t* state)
{
    uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

} // namespace

uint64_t EntropySeed()
{
    uint64_t seed = 0;
    // A failed or short read falls through to two 32-bit device draws.
    if (getrandom(&seed, sizeof(seed), 0) == static_cast<ssize_t>(sizeof(seed))) return seed;
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}

TableRandom::TableRandom()
{
    SeedFromEntropy();
}

TableRandom::TableRandom(uint64_t seed)
{
    Seed(seed);
}

void TableRandom::Seed(uint64_t seed)
{
    // xoroshiro128+ state, spread from the seed so that nearby seeds give unrelated sequences.
    uint64_t s = seed;
    m_nState[0] = SplitMix64(&s);
    m_nState[1] = SplitMix64(&s);
}

void TableRandom::SeedFromEntropy()
{
    Seed(EntropySeed());
}

int TableRandom::Next()
{
    uint64_t s0 = m_nState[0];
    uint64_t s1 = m_nState[1];
    uint64_t result = s0 + s1;
    s1 ^= s0;
    m_nState[0] = Rotl(s0, 24) ^ s1 ^ (s1 << 16);
    m_nState[1] = Rotl(s1, 37);
    // Keeps the top 15 of 64 bits, hence 0..32767.
    return static_cast<int>(result >> 49);
}
