/*
 * Decides which cards or combinations may be played, and keeps no state between calls. Card arrays
 * may hold gaps, so values at or below CARD_NONE are skipped. ScanTable reduces the table to its
 * faces, card count and last card, which CanBeatCard and CanThrowIn then consult. The combination
 * pickers walk a candidate list with a running best and move the winner to entry 0 of the caller's
 * own list.
 */
#include "game/rules/PlayLegality.h"

#include "game/rules/CardModel.h"
#include "game/rules/Combination.h"

namespace {

constexpr int FACE_SLOTS = 14;

struct TableFaces {
    bool bSeen[FACE_SLOTS] = {};
    int nCount = 0;
    int nLastCard = CARD_NONE;

    bool Seen(int face) const { return face >= 0 && face < FACE_SLOTS && bSeen[face]; }
};

TableFaces ScanTable(const int32_t* cards, int count)
{
    TableFaces faces;
    if (!cards) return faces;
    for (int i = 0; i < count; ++i) {
        int card = cards[i];
        if (card <= CARD_NONE) continue;
        ++faces.nCount;
        faces.nLastCard = card;
        // A joker counts as a card and can be the last one, but records no face. Otherwise its
        // face number could admit a suited card as a throw-in.
        if (GetCardSuit(card, 0) == SUIT_JOKER) continue;
        int face = GetCardFace(card, 0);
        if (face >= 0 && face < FACE_SLOTS) faces.bSeen[face] = true;
    }
    return faces;
}

// The number of cards among the first count entries, and the first of them.
int CountCards(const int32_t* cards, int count, int* firstCard)
{
    int n = 0;
    *firstCard = CARD_NONE;
    if (!cards) return 0;
    for (int i = 0; i < count; ++i) {
        if (cards[i] <= CARD_NONE) continue;
        if (n == 0) *firstCard = cards[i];
        ++n;
    }
    return n;
}

bool IsRunKind(uint32_t kind)
{
    return kind == COMBO_STRAIGHT || kind == COMBO_PAIR_RUN || kind == COMBO_TRIPLE_RUN || kind == COMBO_PLANE;
}

int ClampedCount(const CombinationList* list)
{
    // A negative count becomes empty and a large one is capped, so the loops stay inside entries.
    if (list->nCount < 0) return 0;
    return list->nCount > COMBINATION_LIST_MAX ? COMBINATION_LIST_MAX : list->nCount;
}

int PickBeating(const CombinationEntry* target, CombinationList* list, bool bSameRunLength)
{
    if (!target || !list) return 0;
    int count = ClampedCount(list);
    if (count < 1) return 0;
    uint32_t bestKind = target->nKind;
    uint32_t bestValue = target->nValue;
    int best = -1;
    for (int i = 0; i < count; ++i) {
        const CombinationEntry& entry = list->entries[i];
        // The mask must contain the kind to beat. An entry of another kind wins on the mask alone,
        // without a value comparison, and becomes the new mark: with a target of 9, candidates 11
        // and then 10 of the same kind leave 11.
        if ((entry.nKindMask & bestKind) != bestKind) continue;
        if (entry.nKind == bestKind) {
            if (entry.nValue <= bestValue) continue;
            // Within one run kind the lengths must agree, so length 6 does not answer length 5. A
            // different kind that beats the target skips this check.
            if (bSameRunLength && IsRunKind(bestKind) && entry.nLength != target->nLength) continue;
        }
        bestKind = entry.nKind;
        bestValue = entry.nValue;
        best = i;
    }
    if (best < 0) return 0;
    // The whole entry moves, length included: the view sends entry 0 as it stands.
    if (best != 0) list->entries[0] = list->entries[best];
    list->nCount = 1;
    return 1;
}

} // namespace

int IsSingleCard(const int32_t* cards, int count)
{
    int card;
    if (CountCards(cards, count, &card) != 1) return 0;
    return GetCardSuit(card, 0) != SUIT_JOKER ? 1 : 0;
}

int CanBeatCard(const int32_t* tableCards, int tableCount, const int32_t* playCards, int playCount, int throwIn,
                int trumpSuit)
{
    TableFaces table = ScanTable(tableCards, tableCount);
    int played;
    if (playCount < 1 || CountCards(playCards, playCount, &played) != 1) return 0;

    int playedSuit = GetCardSuit(played, 0);
    bool bPlayedJoker = playedSuit == SUIT_JOKER;
    // A throw-in needs a face already on the table; suit and trump play no part.
    if (throwIn) return table.Seen(GetCardFace(played, 0)) && !bPlayedJoker ? 1 : 0;

    if (table.nCount == 0) return 0;
    int last = table.nLastCard;
    int lastSuit = GetCardSuit(last, 0);
    if (lastSuit == playedSuit && GetCardFace(last, 0) < GetCardFace(played, 0)) return 1;
    if (bPlayedJoker) return 1;
    if (trumpSuit == SUIT_JOKER) return 0;
    // A higher trump has returned 1 above, so a suited card that gets here cannot beat a trump.
    if (lastSuit == trumpSuit) return 0;
    return playedSuit == trumpSuit ? 1 : 0;
}

int CanThrowIn(const int32_t* tableCards, int tableCount, const int32_t* cards, int count)
{
    TableFaces table = ScanTable(tableCards, tableCount);
    // Nothing to throw in breaks no rule, so null passes, as does an array of gaps. One unmatched
    // card rejects the whole set.
    if (!cards) return 1;
    for (int i = 0; i < count; ++i) {
        int card = cards[i];
        if (card <= CARD_NONE) continue;
        if (GetCardSuit(card, 0) == SUIT_JOKER || !table.Seen(GetCardFace(card, 0))) return 0;
    }
    return 1;
}

int CanSwapBottom(int bottomCard, int round, int card, int colourMatch)
{
    if (round == 1 || card == bottomCard) return 0;
    if (card < 0 || card >= CARDS_PER_DECK) return 0;
    // A missing bottom card (-1) would read as a diamond.
    if (bottomCard < 0 || bottomCard >= CARDS_PER_DECK) return 0;
    int suit = GetCardSuit(card, 0);
    if (GetCardFace(card, 0) != 1 || suit == SUIT_JOKER) return 0;
    int bottomSuit = GetCardSuit(bottomCard, 0);
    if (bottomSuit != SUIT_JOKER) return suit == bottomSuit ? 1 : 0;
    if (!colourMatch) return 1;
    // A joker has no suit to match, so parity decides: suit 3 and joker face 1 both leave 1 and
    // match, while suit 2 leaves 0 and is refused.
    return suit % 2 == GetCardFace(bottomCard, 0) % 2 ? 1 : 0;
}

int PickBestCombination(CombinationList* list)
{
    if (!list) return 1;
    int count = ClampedCount(list);
    if (count < 2) return 1;
    uint32_t bestKind = list->entries[0].nKind;
    uint32_t bestValue = list->entries[0].nValue;
    int best = 0;
    for (int i = 1; i < count; ++i) {
        const CombinationEntry& entry = list->entries[i];
        if ((entry.nKindMask & bestKind) != bestKind) continue;
        // On equal values the earlier entry stays.
        if (entry.nKind == bestKind && entry.nValue <= bestValue) continue;
        bestKind = entry.nKind;
        bestValue = entry.nValue;
        best = i;
    }
    if (best == 0) return 1;
    list->entries[0] = list->entries[best];
    list->nCount = 1;
    return 1;
}

int PickBeatingCombination(const CombinationEntry* target, CombinationList* list)
{
    return PickBeating(target, list, true);
}

int PickBeatingCombinationAnyLength(const CombinationEntry* target, CombinationList* list)
{
    return PickBeating(target, list, false);
}
