/*
 * Computes a card's value, suit, face, points and ranks from its id, and routes reads of them
 * through one table of function pointers. The GetCard... readers fetch the active table on each
 * call, while the plain functions are this game's entries in it. CardPoints and CardSortValue call
 * back through the readers, so an installed value or level rank function changes their results
 * too. Installing swaps the table at most once per process, so it belongs before the first reads
 * if all results are to agree.
 */
#include "game/rules/CardModel.h"

#include <atomic>
#include <mutex>

namespace {

// Filled by position. The first four members share one type, so swapping two of them would still
// compile.
constexpr CardCallbacks kVeskCallbacks{CardValue, CardSuit, CardFace, CardPoints, CardSortValue, VeskLevelRank};

// Readers take the table through one atomic pointer: it points at this game's constant table until the first
// install has filled the installed copy.
CardCallbacks g_installed{};
std::atomic<const CardCallbacks*> g_pActive{&kVeskCallbacks};
std::once_flag g_installOnce;

// The acquire load pairs with the release store in InstallCardCallbacks: a thread that sees the
// new pointer also sees all six entries filled.
const CardCallbacks& Active()
{
    return *g_pActive.load(std::memory_order_acquire);
}

} // namespace

int CardValue(int card, int)
{
    if (card < 0) return 0;
    int r = card % CARDS_PER_DECK;
    if (r == CARD_SMALL_JOKER) return VALUE_SMALL_JOKER;
    if (r == CARD_BIG_JOKER) return VALUE_BIG_JOKER;
    // Card 66 of a second deck reduces to 12 and gives value 13, the "A".
    return r % CARDS_PER_SUIT + 1;
}

int CardSuit(int card, int)
{
    if (card < 0) return 0;
    int r = card % CARDS_PER_DECK;
    // Jokers are caught before the division, since 52 / 13 would give 4 and not SUIT_JOKER.
    return r >= CARD_SMALL_JOKER ? SUIT_JOKER : r / CARDS_PER_SUIT;
}

int CardFace(int card, int)
{
    if (card < 0) return 0;
    // Jokers get faces 1 and 2, the same as a "2" and a "3", so a face identifies a card only
    // together with its suit.
    return (card % CARDS_PER_DECK) % CARDS_PER_SUIT + 1;
}

int CardPoints(int card, int extra)
{
    // Values are one below the printed rank: 4 is the "5", 9 the "10" and 12 the "K". One deck
    // therefore holds 4 * (5 + 10 + 10) = 100 points.
    switch (GetCardValue(card, extra)) {
    case 4:
        return 5;
    case 9:
    case 12:
        return 10;
    default:
        return 0;
    }
}

int CardSortValue(int card, int level, int extra)
{
    return GetLevelRank(GetCardValue(card, extra), level, extra);
}

int VeskLevelRank(int value, int level, int)
{
    // Jokers keep their values 14 and 15 here, so a card of the level, at 20, ranks above both.
    return value == level ? LEVEL_RANK_PROMOTED : value;
}

int GenericLevelRank(int value, int level, int)
{
    if (value == VALUE_SMALL_JOKER) return 21;
    if (value == VALUE_BIG_JOKER) return 22;
    return value == level ? LEVEL_RANK_PROMOTED : value;
}

const CardCallbacks& VeskCardCallbacks()
{
    return kVeskCallbacks;
}

int InstallCardCallbacks(const CardCallbacks& callbacks)
{
    int installed = 0;
    // Threads that arrive during the first install wait for it to finish, then return 0, as their
    // own lambda never runs.
    std::call_once(g_installOnce, [&] {
        g_installed.pfnValue = callbacks.pfnValue ? callbacks.pfnValue : kVeskCallbacks.pfnValue;
        g_installed.pfnSuit = callbacks.pfnSuit ? callbacks.pfnSuit : kVeskCallbacks.pfnSuit;
        g_installed.pfnFace = callbacks.pfnFace ? callbacks.pfnFace : kVeskCallbacks.pfnFace;
        g_installed.pfnPoints = callbacks.pfnPoints ? callbacks.pfnPoints : kVeskCallbacks.pfnPoints;
        g_installed.pfnSortValue = callbacks.pfnSortValue ? callbacks.pfnSortValue : kVeskCallbacks.pfnSortValue;
        g_installed.pfnLevelRank = callbacks.pfnLevelRank ? callbacks.pfnLevelRank : kVeskCallbacks.pfnLevelRank;
        g_pActive.store(&g_installed, std::memory_order_release);
        installed = 1;
    });
    return installed;
}

CardCallbacks GetCardCallbacks()
{
    return Active();
}

int GetCardValue(int card, int extra)
{
    return Active().pfnValue(card, extra);
}
int GetCardSuit(int card, int extra)
{
    return Active().pfnSuit(card, extra);
}
int GetCardFace(int card, int extra)
{
    return Active().pfnFace(card, extra);
}
int GetLevelRank(int value, int level, int extra)
{
    return Active().pfnLevelRank(value, level, extra);
}

int GetCardSortValue(int card, int level, int extra)
{
    return GetLevelRank(GetCardValue(card, extra), level, extra);
}

int CardCode(int card)
{
    int suit = GetCardSuit(card, 0);
    // Each suit takes a block of 14: card 0 gives 1, card 51 gives 13 + 3 * 14 = 55. Jokers, of
    // suit 5, are moved to block 4 and give 57 and 58, which stays within CARD_CODE_COUNT.
    return GetCardFace(card, 0) + (suit < 4 ? suit : 4) * 14;
}

const char* const SuitNames[SUIT_NAME_COUNT] = {"方块", "梅花", "红桃", "黑桃"};
const char* const JokerNames[JOKER_NAME_COUNT] = {"小王", "大王"};
const char* const RankNames[RANK_NAME_COUNT] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A", ""};
// The first four follow the SUIT_ constants and the others the SOUND_WORD_ indexes 4 to 9, so
// reordering the words breaks both.
const char* const CardSoundWords[CARD_SOUND_WORD_COUNT] = {"Diamond", "Club",   "Heart", "Spade",   "Main",
                                                           "JokerS",  "JokerL", "Pass",  "Ungiven", "Collect"};
