#pragma once
// Small helpers of the table model and its callers: random draws, elapsed time, levels by score, flag tests over
// arrays, card lists.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

class TableRandom;

constexpr int LEVEL_COUNT = 20;
extern const int32_t LevelThresholds[LEVEL_COUNT];
extern const int32_t LevelValues[LEVEL_COUNT];

// The server's record of one level: its id, then the GBK name, NUL-terminated.
struct LevelRecord {
    int32_t nId;
    char szName[32];
};
static_assert(sizeof(LevelRecord) == 36);

using LevelNameMap = std::unordered_map<int32_t, LevelRecord>;

// The next draw of the generator modulo n; 0 for n below 1.
int RandomBelow(TableRandom& random, int n);
// a + the next draw modulo (b - a + 1); b without a draw when a equals b; a when b is below a.
int RandomBetween(TableRandom& random, int a, int b);
// The same over one process-wide generator (seeded from the system's entropy), for callers without a table.
// Safe from any thread.
int RandomBelow(int n);
int RandomBetween(int a, int b);
// Makes the process-wide generator repeat a sequence, for tests.
void SeedProcessRandom(uint64_t seed);

// Seconds since a GetTickCount start, limited to capSeconds, and their whole minutes. A start of 0 gives 0 and 0
// and returns 0; else returns 1.
int ElapsedSecondsAndMinutes(uint32_t startTick, int* seconds, int* minutes, int capSeconds);

// The highest level whose threshold times the multiplier the score reaches; 0 for a score below 1.
int LevelFromScore(int score, int multiplier);
// The level value of the smallest of n values (the first when n is 1).
int ValueByLevel(const int32_t* values, int unused, int n, int multiplier);
// 2 ^ floor(log2(max(smallest value, 100) / 100)) x (x / 10 + 1).
int SilverUnit(const int32_t* values, int x, int n);

// Copies the name of a level into out (at most outSize - 1 bytes, never splitting a GBK character, always
// NUL-terminated); an unknown id gives an empty name. LookupNameInMap returns 1 when the id was found.
void LookupLevelName(const LevelNameMap& map, int id, char* out, size_t outSize);
int LookupNameInMap(const LevelNameMap& map, int id, char* out, size_t outSize);

// 1 when each of the n elements has every bit of the mask (1 for n below 1).
int AllHaveFlags(const int32_t* values, int n, int32_t mask);
// 1 when some element has every bit of the mask (0 for n below 1).
int AnyHasFlags(const int32_t* values, int n, int32_t mask);
int AllHaveFlag2(const int32_t* values, int n);
int AllHaveFlag4(const int32_t* values, int n);
int AllHaveFlag4000(const int32_t* values, int n);

void FillMinusOne(int32_t* words, int n);
int SumInts(const int32_t* values, int n);
// 1 when for each index 1 .. n-1, b[i] is 0 or a[i] >= b[i]; index 0 is not compared.
int HasAtLeast(const int32_t* a, const int32_t* b, int n);
// 1 when one of the n entries equals the card; 0 for a negative card.
int ContainsCard(const int32_t* list, int n, int card);
