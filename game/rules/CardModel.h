#pragma once
// Card ids and their attributes. A card is one int: 0..51 the plain cards, 13 per suit (diamonds, clubs, hearts,
// spades), id % 13 the rank from the "2" (0) to the "A" (12); 52 the small joker, 53 the big joker; -1 no card.
// Ids of a second deck map onto the first (every attribute reduces the id modulo 54).
//
// All code reads attributes through the process-wide callback table, so a card game could install its own rules.
// The table is written once, by the first rules object built; later installs are ignored, so tables on several
// threads never see it change under them.

#include <cstdint>

constexpr int CARD_NONE = -1;
constexpr int CARDS_PER_DECK = 54;
constexpr int CARDS_PER_SUIT = 13;
constexpr int CARD_SMALL_JOKER = 52;
constexpr int CARD_BIG_JOKER = 53;
// Stands for a card that the receiver of a message may not see (a card drawn into another chair's hand): one past
// the last id, never a card. Only counts are read from it; its attributes mean nothing.
constexpr int CARD_HIDDEN = 54;

constexpr int SUIT_DIAMONDS = 0;
constexpr int SUIT_CLUBS = 1;
constexpr int SUIT_HEARTS = 2;
constexpr int SUIT_SPADES = 3;
constexpr int SUIT_JOKER = 5; // also the trump suit of a trumpless game

// Values index arrays of 16 entries: 1 ("2") .. 13 ("A"), 14 small joker, 15 big joker; 0 stays unused.
constexpr int CARD_VALUE_COUNT = 16;
constexpr int VALUE_SMALL_JOKER = 14;
constexpr int VALUE_BIG_JOKER = 15;
constexpr int LEVEL_RANK_PROMOTED = 20;

// CardCode indexes 64 counters per seat: 1..55 plain cards, 57 and 58 the jokers.
constexpr int CARD_CODE_COUNT = 64;

using CardAttributeFn = int (*)(int card, int extra);
using CardSortValueFn = int (*)(int card, int level, int extra);
using LevelRankFn = int (*)(int value, int level, int extra);

struct CardCallbacks {
    CardAttributeFn pfnValue;
    CardAttributeFn pfnSuit;
    CardAttributeFn pfnFace;
    CardAttributeFn pfnPoints;
    CardSortValueFn pfnSortValue;
    LevelRankFn pfnLevelRank;
};

// This game's attribute rules; `extra` is passed through and ignored.
int CardValue(int card, int extra);
int CardSuit(int card, int extra);
int CardFace(int card, int extra);
int CardPoints(int card, int extra);
int CardSortValue(int card, int level, int extra);
int VeskLevelRank(int value, int level, int extra = 0);
// The card games' default level rank (jokers above the promoted level); this game does not install it.
int GenericLevelRank(int value, int level, int extra = 0);

// The six callbacks of this game, in table order.
const CardCallbacks& VeskCardCallbacks();

// Installs the table on the first call and returns 1; every later call leaves it as it is and returns 0.
// A null entry keeps this game's function in that slot.
int InstallCardCallbacks(const CardCallbacks& callbacks);
// The installed table (this game's six until something is installed).
CardCallbacks GetCardCallbacks();

// Attribute reads through the table.
int GetCardValue(int card, int extra = 0);
int GetCardSuit(int card, int extra = 0);
int GetCardFace(int card, int extra = 0);
int GetLevelRank(int value, int level, int extra = 0);
// The level rank of the card's value; does not go through the sort-value callback.
int GetCardSortValue(int card, int level, int extra = 0);
int CardCode(int card);

inline bool IsJoker(int card)
{
    return card >= 0 && GetCardSuit(card, 0) == SUIT_JOKER;
}

// GBK name tables. Rank names are indexed by face - 1 of a plain card; joker names by face - 1 of a joker
// (0 small, 1 big).
constexpr int SUIT_NAME_COUNT = 4;
constexpr int JOKER_NAME_COUNT = 2;
constexpr int RANK_NAME_COUNT = 14;
constexpr int CARD_SOUND_WORD_COUNT = 10;
extern const char* const SuitNames[SUIT_NAME_COUNT];
extern const char* const JokerNames[JOKER_NAME_COUNT];
extern const char* const RankNames[RANK_NAME_COUNT];
// Suit words 0..3, then "Main" (trump), "JokerS", "JokerL", "Pass", "Ungiven", "Collect".
extern const char* const CardSoundWords[CARD_SOUND_WORD_COUNT];

constexpr int SOUND_WORD_TRUMP = 4;
constexpr int SOUND_WORD_SMALL_JOKER = 5;
constexpr int SOUND_WORD_BIG_JOKER = 6;
constexpr int SOUND_WORD_PASS = 7;
constexpr int SOUND_WORD_UNGIVEN = 8;
constexpr int SOUND_WORD_COLLECT = 9;
