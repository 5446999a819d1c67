#pragma once
// One card combination and the short list the combination search fills. Both are wire records: the view copies
// an entry whole into a request body.

#include <bit>
#include <cstddef>
#include <cstdint>

// Combination kinds, one bit each; a kind mask says over which kinds a combination may be played.
constexpr uint32_t COMBO_SINGLE = 0x1;
constexpr uint32_t COMBO_PAIR = 0x2;
constexpr uint32_t COMBO_TRIPLE = 0x4;
constexpr uint32_t COMBO_TRIPLE_PAIR = 0x20;
constexpr uint32_t COMBO_STRAIGHT = 0x40;
constexpr uint32_t COMBO_PAIR_RUN = 0x100;
constexpr uint32_t COMBO_TRIPLE_RUN = 0x200;
constexpr uint32_t COMBO_PLANE = 0x400;
constexpr uint32_t COMBO_BOMB = 0x1000;
constexpr uint32_t COMBO_STRAIGHT_FLUSH = 0x4000;
constexpr uint32_t COMBO_BIG_BOMB = 0x8000;
constexpr uint32_t COMBO_FOUR_JOKERS = 0x80000;
constexpr uint32_t COMBO_ANY = 0x10000000;

// A bomb covers every ordinary kind and other bombs; four jokers and any-cards also cover four jokers.
constexpr uint32_t COMBO_MASK_BOMB = 0x1767;
constexpr uint32_t COMBO_MASK_FOUR_JOKERS = 0x81767;

constexpr int COMBINATION_MAX_CARDS = 64;
constexpr int COMBINATION_LIST_MAX = 5;

struct CombinationEntry {
    uint32_t nKind;
    uint32_t nKindMask;
    uint32_t nValue; // compared unsigned within a kind
    int32_t nLength;
    int32_t nCards[COMBINATION_MAX_CARDS]; // -1 after the last card
};

struct CombinationList {
    CombinationEntry entries[COMBINATION_LIST_MAX];
    int32_t nCount; // 0..5
};

static_assert(std::endian::native == std::endian::little, "wire records are little-endian");
static_assert(sizeof(CombinationEntry) == 272);
static_assert(offsetof(CombinationEntry, nKind) == 0 && offsetof(CombinationEntry, nKindMask) == 4 &&
              offsetof(CombinationEntry, nValue) == 8 && offsetof(CombinationEntry, nLength) == 12 &&
              offsetof(CombinationEntry, nCards) == 16);
static_assert(sizeof(CombinationList) == 1364);
static_assert(offsetof(CombinationList, nCount) == 1360);

// An empty entry: kind, mask, value and length 0, every card -1.
void ClearCombinationEntry(CombinationEntry* entry);
// An empty list: count 0 and every entry cleared.
void ClearCombinationList(CombinationList* list);
