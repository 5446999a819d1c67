/*
 * Turns draws, ticks, scores and word arrays into the small answers the table code asks for. Apart
 * from the clock and one process-wide generator behind a mutex, the functions work on their
 * arguments and the constant level tables alone. The random functions without a generator argument
 * take the lock and hand over to the overloads that have one. The level functions build on each
 * other: the smallest value gives a level, which indexes LevelValues.
 */
#include "game/rules/TableUtilities.h"

#include "app/services/MathUtil.h"
#include "game/rules/TableRandom.h"
#include "platform/base/CodePage.h"
#include "platform/base/Time.h"

#include <algorithm>
#include <cstring>
#include <mutex>

const int32_t LevelThresholds[LEVEL_COUNT] = {0,    10,   30,   60,    100,   200,   400,   640,   920,   1240,
                                              2140, 4640, 7390, 10390, 13640, 20640, 35640, 51640, 68640, 86640};
const int32_t LevelValues[LEVEL_COUNT] = {1,  2,  3,  4,  5,  10,  12,  14,  16,  18,
                                          50, 55, 60, 65, 70, 150, 160, 170, 180, 190};

namespace {

// Held over each use of ProcessRandom: the construction of the static is thread-safe by itself,
// but drawing and seeding change its state.
std::mutex g_processRandomLock;

TableRandom& ProcessRandom()
{
    static TableRandom random;
    return random;
}

int SmallestOf(const int32_t* values, int n)
{
    // Reads the first element unconditionally, so callers rule out null and n below 1 beforehand.
    int m = values[0];
    for (int i = 1; i < n; ++i)
        m = std::min(m, static_cast<int>(values[i]));
    return m;
}

} // namespace

int RandomBelow(TableRandom& random, int n)
{
    if (n < 1) return 0;
    return random.Next() % n;
}

int RandomBetween(TableRandom& random, int a, int b)
{
    if (a == b) return b;
    if (b < a) return a;
    // 64 bits keep the span of far-apart bounds from overflowing. For 8 and 12 the span is 5, and
    // a draw of 13 gives 8 + 3 = 11.
    long long span = static_cast<long long>(b) - a + 1;
    return static_cast<int>(a + random.Next() % span);
}

int RandomBelow(int n)
{
    std::lock_guard<std::mutex> lock(g_processRandomLock);
    return RandomBelow(ProcessRandom(), n);
}

int RandomBetween(int a, int b)
{
    std::lock_guard<std::mutex> lock(g_processRandomLock);
    return RandomBetween(ProcessRandom(), a, b);
}

void SeedProcessRandom(uint64_t seed)
{
    std::lock_guard<std::mutex> lock(g_processRandomLock);
    ProcessRandom().Seed(seed);
}

int ElapsedSecondsAndMinutes(uint32_t startTick, int* seconds, int* minutes, int capSeconds)
{
    int s = 0;
    int result = 0;
    if (startTick != 0) {
        // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFF00 to 0x700 is
        // 2048 ms, so 2 s.
        uint32_t elapsed = (GetTickCount() - startTick) / 1000u;
        uint32_t cap = capSeconds > 0 ? static_cast<uint32_t>(capSeconds) : 0u;
        s = static_cast<int>(std::min(elapsed, cap));
        result = 1;
    }
    if (seconds) *seconds = s;
    if (minutes) *minutes = s / 60;
    return result;
}

int LevelFromScore(int score, int multiplier)
{
    if (score < 1) return 0;
    // Searching from the top makes the first hit the highest level. Score 250 with multiplier 2
    // misses 400 (level 5) and reaches 200 (level 4).
    for (int level = LEVEL_COUNT - 1; level >= 0; --level) {
        if (static_cast<long long>(score) >= static_cast<long long>(LevelThresholds[level]) * multiplier) return level;
    }
    return 0;
}

int ValueByLevel(const int32_t* values, int, int n, int multiplier)
{
    if (!values || n < 1) return LevelValues[0];
    return LevelValues[LevelFromScore(SmallestOf(values, n), multiplier)];
}

int SilverUnit(const int32_t* values, int x, int n)
{
    // Missing values count as 0 and are raised to 100, which gives a power of 1. A smallest value
    // of 950 gives 9, then 2 ^ 3 = 8; with x = 25 the result is 8 x 3 = 24.
    int m = values && n >= 1 ? SmallestOf(values, n) : 0;
    int k = FloorLog2(std::max(m, 100) / 100);
    return PowerOfTwo(k) * (x / 10 + 1);
}

int LookupNameInMap(const LevelNameMap& map, int id, char* out, size_t outSize)
{
    auto it = map.find(id);
    if (it == map.end()) {
        if (out && outSize > 0) out[0] = '\0';
        return 0;
    }
    // strnlen stops at the field's 32 bytes, so a stored name without a NUL is not read past its
    // end.
    if (out) CopyGbkField(out, outSize, it->second.szName, strnlen(it->second.szName, sizeof(it->second.szName)));
    return 1;
}

void LookupLevelName(const LevelNameMap& map, int id, char* out, size_t outSize)
{
    LookupNameInMap(map, id, out, outSize);
}

int AllHaveFlags(const int32_t* values, int n, int32_t mask)
{
    for (int i = 0; i < n; ++i) {
        if ((values[i] & mask) != mask) return 0;
    }
    return 1;
}

int AnyHasFlags(const int32_t* values, int n, int32_t mask)
{
    for (int i = 0; i < n; ++i) {
        if ((values[i] & mask) == mask) return 1;
    }
    return 0;
}

int AllHaveFlag2(const int32_t* values, int n)
{
    return AllHaveFlags(values, n, 2);
}
int AllHaveFlag4(const int32_t* values, int n)
{
    return AllHaveFlags(values, n, 4);
}
int AllHaveFlag4000(const int32_t* values, int n)
{
    return AllHaveFlags(values, n, 0x4000);
}

void FillMinusOne(int32_t* words, int n)
{
    if (!words) return;
    for (int i = 0; i < n; ++i)
        words[i] = -1;
}

int SumInts(const int32_t* values, int n)
{
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += values[i];
    return sum;
}

int HasAtLeast(const int32_t* a, const int32_t* b, int n)
{
    for (int i = 1; i < n; ++i) {
        // The test for 0 lets even a negative a[i] pass where b asks for nothing.
        if (b[i] != 0 && a[i] < b[i]) return 0;
    }
    return 1;
}

int ContainsCard(const int32_t* list, int n, int card)
{
    if (card < 0 || n < 1 || !list) return 0;
    for (int i = 0; i < n; ++i) {
        if (list[i] == card) return 1;
    }
    return 0;
}
