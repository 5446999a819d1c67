// The table view's hints over one hand: which cards may be played now, the defence hint, the throw-in hint, the
// combination search with its picker on a temporary rules table, for a full hand (8 cards) and for hands grown by
// taking the table.

#include "game/rules/CardModel.h"
#include "game/rules/Combination.h"
#include "game/rules/PlayLegality.h"
#include "game/rules/TableRandom.h"
#include "game/rules/VeskTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace {

struct Deal {
    std::array<bool, CARDS_PER_DECK> bInHand{};
    std::vector<int32_t> table; // 54 entries, -1 after the last
};

// A hand of handSize cards and a table of tableSize others, from a fixed shuffle.
Deal MakeDeal(int handSize, int tableSize)
{
    std::vector<int32_t> deck(CARDS_PER_DECK);
    std::iota(deck.begin(), deck.end(), 0);
    TableRandom random(20261218);
    for (int i = CARDS_PER_DECK - 1; i > 0; --i)
        std::swap(deck[i], deck[random.Next() % (i + 1)]);
    Deal deal;
    for (int i = 0; i < handSize; ++i)
        deal.bInHand[deck[i]] = true;
    deal.table.assign(CARDS_PER_DECK, -1);
    for (int i = 0; i < tableSize; ++i)
        deal.table[i] = deck[handSize + i];
    return deal;
}

// The hint scans go over the ids in ascending order, as the view finds its card sprites.
int MarkPlayable(const Deal& deal, int throwIn, int trump)
{
    int marked = 0;
    for (int32_t card = 0; card < CARDS_PER_DECK; ++card) {
        if (!deal.bInHand[card]) continue;
        marked += CanBeatCard(deal.table.data(), 54, &card, 1, throwIn, trump);
    }
    return marked;
}

int DefenceHint(const Deal& deal, int trump)
{
    for (int32_t card = 0; card < CARDS_PER_DECK; ++card) {
        if (deal.bInHand[card] && CanBeatCard(deal.table.data(), 54, &card, 1, 0, trump)) return card;
    }
    return -1;
}

int ThrowInHint(const Deal& deal, int defenderCards, int played)
{
    int selected = 0;
    for (int32_t card = 0; card < CARDS_PER_DECK; ++card) {
        if (!deal.bInHand[card] || !CanThrowIn(deal.table.data(), 54, &card, 1)) continue;
        if (selected + played + 1 >= defenderCards) break;
        ++selected;
    }
    return selected;
}

void BM_MarkPlayableCards(benchmark::State& state)
{
    Deal deal = MakeDeal(static_cast<int>(state.range(0)), 6);
    for (auto _ : state) {
        benchmark::DoNotOptimize(MarkPlayable(deal, 0, SUIT_HEARTS));
        benchmark::DoNotOptimize(MarkPlayable(deal, 1, SUIT_HEARTS));
    }
}
BENCHMARK(BM_MarkPlayableCards)->Arg(8)->Arg(24)->Arg(40);

void BM_DefenceHint(benchmark::State& state)
{
    // One card on the table that only a trump or a joker beats makes the scan run through the hand.
    Deal deal = MakeDeal(static_cast<int>(state.range(0)), 0);
    int32_t ace = 12;
    deal.bInHand[ace] = false;
    deal.table[0] = ace;
    for (auto _ : state)
        benchmark::DoNotOptimize(DefenceHint(deal, SUIT_JOKER));
}
BENCHMARK(BM_DefenceHint)->Arg(8)->Arg(24)->Arg(40);

void BM_ThrowInHint(benchmark::State& state)
{
    Deal deal = MakeDeal(static_cast<int>(state.range(0)), 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(ThrowInHint(deal, 40, 0));
}
BENCHMARK(BM_ThrowInHint)->Arg(8)->Arg(24)->Arg(40);

void BM_PickBeatingCombination(benchmark::State& state)
{
    CombinationList searched;
    ClearCombinationList(&searched);
    const uint32_t kinds[] = {COMBO_PAIR, COMBO_TRIPLE, COMBO_BOMB, COMBO_FOUR_JOKERS, COMBO_ANY};
    const uint32_t masks[] = {COMBO_PAIR, COMBO_TRIPLE, COMBO_MASK_BOMB, COMBO_MASK_FOUR_JOKERS,
                              COMBO_MASK_FOUR_JOKERS};
    for (int i = 0; i < COMBINATION_LIST_MAX; ++i) {
        searched.entries[i].nKind = kinds[i];
        searched.entries[i].nKindMask = masks[i];
        searched.entries[i].nValue = 10 + i;
        searched.entries[i].nLength = 2 + i;
    }
    searched.nCount = COMBINATION_LIST_MAX;
    CombinationEntry target;
    ClearCombinationEntry(&target);
    target.nKind = COMBO_PAIR;
    target.nKindMask = COMBO_PAIR;
    target.nValue = 5;
    target.nLength = 2;
    for (auto _ : state) {
        CombinationList list = searched;
        benchmark::DoNotOptimize(PickBeatingCombination(&target, &list));
        benchmark::DoNotOptimize(PickBestCombination(&list));
    }
}
BENCHMARK(BM_PickBeatingCombination);

// As the view builds a hint from combinations: a rules table on the stack, the search over the hand with every
// kind the view asks for, then the entry that beats the table's last combination.
void BM_CombinationHint(benchmark::State& state)
{
    Deal deal = MakeDeal(static_cast<int>(state.range(0)), 0);
    std::vector<int32_t> hand(CARDS_PER_DECK, -1);
    int n = 0;
    for (int32_t card = 0; card < CARDS_PER_DECK; ++card) {
        if (deal.bInHand[card]) hand[n++] = card;
    }
    CombinationEntry target;
    ClearCombinationEntry(&target);
    target.nKind = COMBO_SINGLE;
    target.nKindMask = COMBO_SINGLE;
    target.nValue = 2;
    target.nLength = 1;
    for (auto _ : state) {
        CVeskTable table;
        CombinationList list;
        ClearCombinationList(&list);
        table.FindCombination(0, hand.data(), CARDS_PER_DECK, &list, COMBO_MASK_FOUR_JOKERS);
        benchmark::DoNotOptimize(table.PickBeatingCombination(&target, &list));
        benchmark::DoNotOptimize(list.nCount);
    }
}
BENCHMARK(BM_CombinationHint)->Arg(8)->Arg(24)->Arg(40);

} // namespace
