#pragma once
// The pseudo-random source of one table: draws of 0..32767, as the shuffle keys and chair choices expect. A new
// generator is seeded once from the system's entropy, so deals cannot be predicted from the clock; tests set a
// seed to make a deal repeat.

#include <cstdint>

constexpr int RANDOM_DRAW_MAX = 32767;

class TableRandom {
public:
    TableRandom();
    explicit TableRandom(uint64_t seed);

    void Seed(uint64_t seed);
    // Reseeds from the system's entropy.
    void SeedFromEntropy();
    // The next draw, 0..32767.
    int Next();

private:
    uint64_t m_nState[2];
};

// 64 bits from the system's entropy source.
uint64_t EntropySeed();
