#pragma once
// Whether a card may be played: as the opening card of a round, as a defence against the last card on the table,
// as an added attack card (throw-in), or in exchange for the bottom card; and the pickers that reduce a searched
// CombinationList to the entry to play. All return 1 or 0 and keep no state.
//
// A card list holds card ids; an entry above -1 is a card. The tests take the cards in list order and skip -1
// entries, so a list with gaps is judged by the cards it holds.

#include <cstdint>

struct CombinationEntry;
struct CombinationList;

// Exactly one card among the first count entries, and it is not a joker.
int IsSingleCard(const int32_t* cards, int count);

// The defence (throwIn 0) or throw-in (throwIn 1) test of one played card against the table list. trumpSuit is
// 0..3, or 5 for a game without trump. A defence needs a card on the table.
int CanBeatCard(const int32_t* tableCards, int tableCount, const int32_t* playCards, int playCount, int throwIn,
                int trumpSuit);

// Every card of the list is a non-joker whose face already lies on the table; an empty list passes.
int CanThrowIn(const int32_t* tableCards, int tableCount, const int32_t* cards, int count);

// The bottom card may be taken for a "2" of its suit; under a joker for any "2", or with colourMatch only for a
// "2" whose suit parity equals the joker's face parity. Never in the table's first game (round 1).
int CanSwapBottom(int bottomCard, int round, int card, int colourMatch);

// Reduces the list to its best entry (count 1); a list of fewer than two entries is left as it is. Returns 1.
int PickBestCombination(CombinationList* list);

// Keeps the entry that beats the target; runs and straights must also match the target's length. Returns 1 with
// that entry alone in the list, or 0 with the list unchanged.
int PickBeatingCombination(const CombinationEntry* target, CombinationList* list);

// The card layer's picker: as PickBeatingCombination without the length condition.
int PickBeatingCombinationAnyLength(const CombinationEntry* target, CombinationList* list);
