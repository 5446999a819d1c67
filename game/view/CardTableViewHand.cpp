// Hand queries, selection and hand layout, and the card tier's combination searches.

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/CardGameApp.h"
#include "app/GameApp.h"
#include "engine/widgets/CButtonObject.h"
#include "game/rules/CardModel.h"
#include "game/rules/CardRules.h"
#include "game/rules/PlayLegality.h"
#include "game/view/CardPlayerBoard.h"
#include "game/view/CardTableView.h"
#include "game/view/TierAccess.h"
#include "net/CardRequestSender.h"
#include "net/protocol/MessageIds.h"
#include "net/WireBytes.h"

namespace {

// A search table of four decks. A rules object installs its card callbacks for the whole process when it is the
// first one made, so it is given this game's: a search must never leave the generic ones behind.
std::unique_ptr<CCardRules> MakeSearchRules()
{
    const CardCallbacks& c = VeskCardCallbacks();
    // The caller owns the table, and it is released at the end of the search that asked for it.
    return std::make_unique<CCardRules>(-1, -1, 1, VIEW_CHAIRS, 0, 0, 3, CARD_TIER_MAX_CARDS, 4, CARDS_PER_DECK, 0,
                                        16, 13, 0, nullptr, 30, 4, 2, 400, 0, 100, c.pfnValue, c.pfnSuit, c.pfnFace,
                                        c.pfnPoints, c.pfnSortValue, c.pfnLevelRank);
}

// The ids of a list before its first -1, at most n of them.
int CountListed(const int32_t* pCards, int n)
{
    int m = 0;
    // Null gives 0, and counting stops at the first negative id even if more follow: {12, 5, -1,
    // 7} counts as 2.
    while (pCards && m < n && pCards[m] >= 0)
        ++m;
    return m;
}

// The combination's cards, before its first -1.
int CombinationCardCount(const CombinationEntry& entry)
{
    return CountListed(entry.nCards, COMBINATION_MAX_CARDS);
}

void CountValues(const int32_t* pCards, int n, int32_t (&counts)[VIEW_VALUE_COUNTS])
{
    std::fill(std::begin(counts), std::end(counts), 0);
    CountCardValues(pCards, n, counts, 0);
}

} // namespace

// Counts sprites in the given state; an nChair of -1 takes the cards of every owner.
int CCardTableView::CountSprites(int nChair, int nState)
{
    int n = 0;
    for (int i = 0; i < GetSpriteCount(); ++i) {
        const CCardSpriteBase* p = m_pCardSprites[i];
        if (p && p->m_nState == nState && (nChair == -1 || p->m_nOwnerChair == nChair)) ++n;
    }
    return n;
}

CCardSpriteBase* CCardTableView::FindSprite(int nCardId)
{
    for (int i = 0, n = GetSpriteCount(); i < n; ++i)
        if (m_pCardSprites[i] && m_pCardSprites[i]->m_nCardId == nCardId) return m_pCardSprites[i];
    return nullptr;
}

// An exact id wins. Otherwise the first face-down card stands in for it, or the first hand card
// when none is face down, so the sprite returned may carry another id. With ids 12, -1 and 40 in
// hand, asking for 7 gives the second sprite. Null means that the chair has no hand sprites.
CCardSpriteBase* CCardTableView::FindHandSprite(int nChair, int nCardId)
{
    CCardSpriteBase* pFirst = nullptr;
    for (int i = 0; i < GetSpriteCount(); ++i) {
        CCardSpriteBase* p = m_pCardSprites[i];
        if (!p || p->m_nState != SPRITE_STATE_HAND || p->m_nOwnerChair != nChair) continue;
        if (p->m_nCardId == nCardId) return p;
        // A card not found among the faces shown is one of those face down: a shown card stays where it is.
        if (!pFirst || (pFirst->m_nCardId >= 0 && p->m_nCardId < 0)) pFirst = p;
    }
    return pFirst;
}

CCardSpriteBase* CCardTableView::FindHandSpriteAt(int nChair, int nIndex)
{
    for (int i = 0; i < GetSpriteCount(); ++i) {
        CCardSpriteBase* p = m_pCardSprites[i];
        if (p && p->m_nState == SPRITE_STATE_HAND && p->m_nOwnerChair == nChair && p->m_nIndex == nIndex) return p;
    }
    return nullptr;
}

// Refreshes a chair's hand after its cards have changed. For other seats the indexes given in the
// loop are provisional and OrderOtherHand replaces them; the remaining count is placed last
// because it is positioned by the card found at an index.
void CCardTableView::LayOutHand(int nChair)
{
    const int nSeat = ChairToSeat(nChair);
    const int nCount = CountSprites(nChair, SPRITE_STATE_HAND);
    int k = 0;
    for (int i = 0; i < GetSpriteCount(); ++i) {
        CCardSpriteBase* p = m_pCardSprites[i];
        if (!p || p->m_nState != SPRITE_STATE_HAND || p->m_nOwnerChair != nChair) continue;
        // The own hand keeps the indexes its sort gave it.
        if (nSeat != 0) p->m_nIndex = k++;
        // Each card gets the size of the whole hand before its UpdateImage call, hence the
        // separate counting pass above.
        p->m_nGroupCount = nCount;
        p->UpdateImage();
    }
    if (nSeat != 0) OrderOtherHand(nChair);
    PlaceRemainingCount(nChair, nCount);
}

void CCardTableView::OrderOtherHand(int nChair)
{
    CCardSpriteBase* sprites[CARD_TIER_MAX_CARDS];
    int64_t keys[CARD_TIER_MAX_CARDS];
    const int nLevel = LevelValue();
    int n = 0;
    for (int i = 0; i < GetSpriteCount(); ++i) {
        CCardSpriteBase* p = m_pCardSprites[i];
        if (!p || p->m_nState != SPRITE_STATE_HAND || p->m_nOwnerChair != nChair) continue;
        sprites[n] = p;
        // Face-down cards share the key 0. In a hand with no known face nothing is swapped, and
        // the indexes follow the order of the sprite array.
        keys[n] = p->m_nCardId >= 0 ? GetCardSortValue(p->m_nCardId, nLevel, 0) : 0;
        ++n;
    }
    OrderByKeys(sprites, keys, n, false);
}

// Sorts the sprites and their keys together, then numbers the sprites from 0. Both arrays are
// reordered in place. Keys 30, 10, 20 with the lowest first become 10, 20, 30, and the sprite that
// came with 10 gets index 0.
void CCardTableView::OrderByKeys(CCardSpriteBase** ppSprites, int64_t* pKeys, int n, bool bHighestFirst)
{
    // An exchange sort, as the hands have always been ordered: equal keys keep no particular order.
    for (int i = 0; i + 1 < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (bHighestFirst ? pKeys[i] < pKeys[j] : pKeys[i] > pKeys[j]) {
                // Key and sprite must move as a pair, or later comparisons would judge a sprite by
                // another one's key.
                std::swap(pKeys[i], pKeys[j]);
                std::swap(ppSprites[i], ppSprites[j]);
            }
    for (int i = 0; i < n; ++i) {
        ppSprites[i]->m_nIndex = i;
        ppSprites[i]->UpdateImage();
    }
}

void CCardTableView::PlaceRemainingCount(int nChair, int nCount)
{
    const int nSeat = ChairToSeat(nChair);
    // Seat 0, the own hand, shows no such count, and a negative seat has no board to show it on.
    if (nSeat <= 0) return;
    CCardPlayerBoard* pBoard = BoardAtSeat(nSeat);
    if (!pBoard) return;
    pBoard->SetRestCount(nCount);
    const bool bThree = Chairs() == 3;
    // The number stands beside one end of the hand: the last card for seat 3, and for seat 2 at a
    // table of three, otherwise the card at index 0.
    const bool bLast = nSeat == 3 || (nSeat == 2 && bThree);
    CCardSpriteBase* p = FindHandSpriteAt(nChair, bLast ? nCount - 1 : 0);
    // An empty hand has no card to stand beside, so the board gets its count of 0 but the number
    // is not moved.
    if (!p) return;
    const double x = p->GetX(), y = p->GetY(), w = p->GetWidth();
    const int fw = pBoard->GetRestCountWidth(), fh = pBoard->GetRestCountHeight();
    if (nSeat == 2 && !bThree)
        pBoard->PlaceRestCount(static_cast<int>(x + w * 0.5 + fw / 2 + 5), static_cast<int>(y));
    else
        pBoard->PlaceRestCount(static_cast<int>(x), static_cast<int>(y + w * 0.5 + fh / 2 + 5));
}

// Lowers the own raised cards at once and leaves the drag marks alone. It does not refresh the
// buttons; callers do that once the new selection is complete.
void CCardTableView::ClearSelection()
{
    ForEachOwnHandSprite([](CCardSpriteBase* p) {
        if (!p->m_bRaised) return;
        p->m_bMoving = FALSE;
        p->m_bRaised = FALSE;
        p->UpdateImage();
    });
    m_nSelectionState = 0;
}

// Sorts in place, highest first, and answers how many ids there are. At most VIEW_CARD_LIST
// entries are handled, and any beyond that are not touched.
int CCardTableView::SortCardsDescending(int32_t* pCards, int n)
{
    if (!pCards || n <= 0) return 0;
    n = std::min(n, VIEW_CARD_LIST);
    const int nLevel = LevelValue();
    // The ids first, in their order, then the empty entries: a list from outside may have gaps.
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (pCards[i] != -1) pCards[m++] = pCards[i];
    for (int i = m; i < n; ++i)
        pCards[i] = -1;
    int64_t keys[VIEW_CARD_LIST];
    for (int i = 0; i < m; ++i)
        keys[i] = static_cast<int64_t>(GetCardSortValue(pCards[i], nLevel, 0)) * 1000 + pCards[i];
    for (int i = 0; i + 1 < m; ++i)
        for (int j = i + 1; j < m; ++j)
            if (keys[i] < keys[j]) {
                std::swap(keys[i], keys[j]);
                std::swap(pCards[i], pCards[j]);
            }
    return m;
}

// Gives a chair's hand sprites the listed faces, highest card first in the order of the sprite
// array. It works on a copy, so the caller's list keeps its order.
void CCardTableView::RevealHand(int nChair, const int32_t* pCards, int n)
{
    if (!pCards || n <= 0) return;
    int32_t cards[VIEW_CARD_LIST];
    const int nTake = std::min(n, VIEW_CARD_LIST);
    for (int i = 0; i < nTake; ++i)
        cards[i] = pCards[i] >= 0 && pCards[i] < GetCardCount() ? pCards[i] : -1;
    const int m = SortCardsDescending(cards, nTake);
    // All or nothing: the valid ids must match the hand sprites in number. With 27 sprites and 26
    // valid ids the hand stays as it is, rather than being shown in part.
    if (m == 0 || m != CountSprites(nChair, SPRITE_STATE_HAND)) return;
    int k = 0;
    for (int i = 0; i < GetSpriteCount() && k < m; ++i) {
        CCardSpriteBase* p = m_pCardSprites[i];
        if (!p || p->m_nState != SPRITE_STATE_HAND || p->m_nOwnerChair != nChair) continue;
        p->m_bFaceKnown = TRUE;
        p->m_nGroupCount = m;
        p->m_nIndex = k;
        p->m_nCardId = cards[k];
        p->UpdateImage();
        ++k;
    }
}

namespace {

struct CardAtIndex {
    int32_t nCard;
    int32_t nIndex;
};

// Writes the pairs' ids into pOut, the highest hand index first; answers how many.
int WriteByIndexDescending(CardAtIndex* pairs, int n, int32_t* pOut)
{
    for (int i = 0; i + 1 < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (pairs[i].nIndex < pairs[j].nIndex) std::swap(pairs[i], pairs[j]);
    for (int i = 0; i < n; ++i)
        pOut[i] = pairs[i].nCard;
    return n;
}

} // namespace

// Collects the ids by falling hand index. pOut needs room for VIEW_CARD_LIST entries and gets no
// closing -1, which is why callers fill their array with -1 beforehand. Face-down cards are
// included with their negative id.
int CCardTableView::GetOwnHandCards(int32_t* pOut)
{
    if (!pOut) return 0;
    CardAtIndex pairs[VIEW_CARD_LIST];
    int n = 0;
    ForEachOwnHandSprite([&](CCardSpriteBase* p) {
        if (n < VIEW_CARD_LIST) pairs[n++] = {p->m_nCardId, p->m_nIndex};
    });
    return WriteByIndexDescending(pairs, n, pOut);
}

int CCardTableView::GetSelectedCards(int32_t* pOut)
{
    if (!pOut) return 0;
    CardAtIndex pairs[VIEW_CARD_LIST];
    int n = 0;
    ForEachOwnHandSprite([&](CCardSpriteBase* p) {
        if (p->m_bRaised && n < VIEW_CARD_LIST) pairs[n++] = {p->m_nCardId, p->m_nIndex};
    });
    return WriteByIndexDescending(pairs, n, pOut);
}

// The count must match exactly: with nCount 2, a value held four times contributes nothing.
int CCardTableView::GetOwnCardsOfCount(int32_t* pOut, int nCount)
{
    if (!pOut) return 0;
    int32_t counts[VIEW_VALUE_COUNTS];
    CountHandByValue(counts, VIEW_VALUE_COUNTS);
    CardAtIndex pairs[VIEW_CARD_LIST];
    int n = 0;
    ForEachOwnHandSprite([&](CCardSpriteBase* p) {
        const int v = GetCardValue(p->m_nCardId, 0);
        if (v > 0 && v < VIEW_VALUE_COUNTS && counts[v] == nCount && n < VIEW_CARD_LIST)
            pairs[n++] = {p->m_nCardId, p->m_nIndex};
    });
    return WriteByIndexDescending(pairs, n, pOut);
}

// Tallies the own known cards by value and answers how many were counted. Values outside 1 to n -
// 1 are left out, so entry 0 stays zero.
int CCardTableView::CountHandByValue(int32_t* pCounts, int n)
{
    if (!pCounts || n <= 0) return 0;
    std::fill(pCounts, pCounts + n, 0);
    int nCounted = 0;
    ForEachOwnHandSprite([&](CCardSpriteBase* p) {
        if (p->m_nCardId < 0) return;
        const int v = GetCardValue(p->m_nCardId, 0);
        if (v > 0 && v < n) {
            ++pCounts[v];
            ++nCounted;
        }
    });
    return nCounted;
}

int CCardTableView::CountDistinctValues(const int32_t* pCards, int nCount)
{
    int32_t counts[VIEW_VALUE_COUNTS];
    CountValues(pCards, std::min(nCount, VIEW_CARD_LIST), counts);
    // Entries above zero are counted, not their sum: 7, 7, 7, 9, 9 gives 2.
    return static_cast<int>(std::count_if(std::begin(counts), std::end(counts), [](int32_t c) { return c > 0; }));
}

int CCardTableView::CountSelectedCards()
{
    int n = 0;
    ForEachOwnHandSprite([&](CCardSpriteBase* p) { n += p->m_bRaised ? 1 : 0; });
    return n;
}

// Only adds to the selection. A caller that wants exactly these cards raised must call
// ClearSelection first, as OnCardClick does.
void CCardTableView::SelectCards(const int32_t* pCards, int nCount)
{
    if (!pCards) return;
    for (int i = 0; i < std::min(nCount, VIEW_CARD_LIST); ++i) {
        // An empty entry must not reach FindHandSprite, which would answer with a face-down card
        // or the first hand card, and that card would be raised.
        if (pCards[i] == -1) continue;
        CCardSpriteBase* p = FindHandSprite(OwnChair(), pCards[i]);
        if (!p) continue;
        p->m_bRaised = TRUE;
        p->UpdateImage();
    }
}

// Raises every card whose value is held exactly n times, so n = 2 takes pairs but does not split a
// triple. The counts are taken before the loop because the test needs the whole hand.
void CCardTableView::SelectValueGroupsOf(int n)
{
    int32_t counts[VIEW_VALUE_COUNTS];
    CountHandByValue(counts, VIEW_VALUE_COUNTS);
    ForEachOwnHandSprite([&](CCardSpriteBase* p) {
        const int v = GetCardValue(p->m_nCardId, 0);
        if (p->m_nCardId < 0 || v <= 0 || v >= VIEW_VALUE_COUNTS || counts[v] != n) return;
        p->m_bRaised = TRUE;
        p->UpdateImage();
    });
    RefreshHandButtons();
}

// Answers how many cards have the value, those already raised included; 0 tells PickLowestOfCount
// and its callers that nothing was picked. The buttons are left to the caller.
int CCardTableView::SelectCardsOfValue(int nValue)
{
    int n = 0;
    ForEachOwnHandSprite([&](CCardSpriteBase* p) {
        if (p->m_nCardId < 0 || GetCardValue(p->m_nCardId, 0) != nValue) return;
        p->m_bRaised = TRUE;
        p->UpdateImage();
        ++n;
    });
    return n;
}

int CCardTableView::PickLowestOfCount(int n)
{
    int32_t counts[VIEW_VALUE_COUNTS];
    CountHandByValue(counts, VIEW_VALUE_COUNTS);
    const int nLevel = LevelValue();
    int nBest = -1, nBestRank = 0;
    for (int v = 1; v < VIEW_VALUE_COUNTS; ++v) {
        if (counts[v] != n) continue;
        // Ranked by the level rank of the value itself.
        const int nRank = GetLevelRank(v, nLevel, 0);
        // The comparison is strict and the values run upwards, so of two equal ranks the smaller
        // value is kept. The level rank decides, not the value: if the level puts 5 above 9, a
        // pair of 9s is picked before a pair of 5s.
        if (nBest < 0 || nRank < nBestRank) {
            nBest = v;
            nBestRank = nRank;
        }
    }
    return nBest < 0 ? 0 : SelectCardsOfValue(nBest);
}

// Picks cards to lead with: the group of the lowest card when it is small, otherwise the lowest
// group of the smallest size held. It adds to what is raised and leaves the buttons to the caller.
void CCardTableView::AutoPickLead()
{
    int32_t hand[VIEW_CARD_LIST];
    std::fill(std::begin(hand), std::end(hand), -1);
    // The inner call fills the array before the outer one sorts it. Unknown cards drop out in the
    // sort, so n counts known cards and hand[n - 1] is the lowest.
    const int n = SortCardsDescending(hand, GetOwnHandCards(hand));
    if (n == 0) return;
    const int v = GetCardValue(hand[n - 1], 0);
    int32_t counts[VIEW_VALUE_COUNTS];
    CountHandByValue(counts, VIEW_VALUE_COUNTS);
    // A lowest value held more than three times is not chosen here. With four 3s and a single
    // king, the loop below starts at size 1 and picks the king.
    if (v > 0 && v < VIEW_VALUE_COUNTS && counts[v] <= 3) {
        SelectCardsOfValue(v);
        return;
    }
    for (int k = 1; k <= 8; ++k)
        if (PickLowestOfCount(k) > 0) return;
}

// Moves table cards on to state 3, so later queries for SPRITE_STATE_TABLE pass them by, and hides
// the boards' status and ready marks. An nChair of -1 covers all chairs in both loops.
void CCardTableView::MarkTableCardsDone(int nChair)
{
    for (int i = 0; i < GetSpriteCount(); ++i) {
        CCardSpriteBase* p = m_pCardSprites[i];
        if (!p || p->m_nState != SPRITE_STATE_TABLE || (nChair != -1 && p->m_nOwnerChair != nChair)) continue;
        p->m_nState = 3;
        p->UpdateImage();
    }
    for (int c = 0; c < Chairs(); ++c) {
        if (nChair != -1 && c != nChair) continue;
        if (CCardPlayerBoard* pBoard = BoardAtChair(c)) {
            pBoard->HideStatusImage();
            pBoard->HideReady();
        }
    }
}

// Searches.

namespace {

// The kinds of the card tier's searches in their order; runs and bombs with their length ranges.
struct SearchTry {
    uint32_t nKind;
    int nFrom;
    int nTo;
};

} // namespace

// The shared search behind FindBeatingCombination and HintSearch. It tries the kinds allowed by
// nMask in a fixed order and stops at the first hit, answering 1. An empty base, kind 0, means a
// free lead; otherwise the finders start from base as held in pFound.
static int RunSearch(CCardRules& rules, const int32_t* pHand, int nHandCount, int32_t* pOut, int nOutSize,
                     const CombinationEntry& base, CombinationEntry* pFound, uint32_t nMask, bool bLongestFirst)
{
    if (!pFound) return 0;
    int32_t cards[COMBINATION_MAX_CARDS];
    int n = 0;
    for (int i = 0; pHand && i < nHandCount && n < COMBINATION_MAX_CARDS; ++i)
        if (pHand[i] >= 0 && pHand[i] < CARD_TIER_MAX_CARDS) cards[n++] = pHand[i];
    for (int i = n; i < COMBINATION_MAX_CARDS; ++i)
        cards[i] = -1;
    int32_t counts[VIEW_VALUE_COUNTS];
    CountValues(cards, n, counts);
    *pFound = base;
    const uint32_t nBase = base.nKind;
    const bool bNoBase = nBase == 0;
    // A kind is tried if the mask allows it and the base is empty or of the same kind: over a
    // pair, the pair search may run but the straight search may not. Bombs and four jokers do not
    // use this test, as they may answer other kinds.
    auto is = [&](uint32_t kind) { return (nMask & kind) != 0 && (bNoBase || nBase == kind); };
    auto tryLengths = [&](int from, int to, auto fn) {
        // The direction decides which length is found first. For runs of 2 to 12, longest first
        // starts at 12, while shortest first stops at the smallest length that works.
        if (bLongestFirst) {
            for (int len = to; len >= from; --len)
                if (fn(len)) return true;
        } else {
            for (int len = from; len <= to; ++len)
                if (fn(len)) return true;
        }
        return false;
    };
    bool bFound = false;
    if (is(COMBO_SINGLE)) bFound = rules.FindSingle(cards, n, counts, 0, pFound);
    if (!bFound && is(COMBO_PAIR)) bFound = rules.FindPair(cards, n, counts, 0, pFound);
    if (!bFound && is(COMBO_TRIPLE)) bFound = rules.FindTriple(cards, n, counts, 0, pFound);
    if (!bFound && is(COMBO_TRIPLE_PAIR)) bFound = rules.FindTriplePair(cards, n, counts, 0, pFound);
    if (!bFound && is(COMBO_STRAIGHT)) bFound = rules.FindStraight(cards, n, counts, 0, pFound);
    if (!bFound && is(COMBO_PAIR_RUN))
        bFound = tryLengths(2, 12, [&](int len) { return rules.FindPairRun(cards, n, counts, 0, pFound, len); });
    if (!bFound && is(COMBO_TRIPLE_RUN))
        bFound = tryLengths(2, 12, [&](int len) { return rules.FindTripleRun(cards, n, counts, 0, pFound, len); });
    if (!bFound && is(COMBO_PLANE))
        bFound = tryLengths(2, 12, [&](int len) { return rules.FindPlane(cards, n, counts, 0, pFound, len); });
    // The base is tested against a mask of kinds instead of for equality, so a bomb can be found
    // over a base that is not a bomb. Lengths run from 4 to 8.
    if (!bFound && (nMask & COMBO_BOMB) && (bNoBase || (nBase & COMBO_MASK_BOMB)))
        bFound = tryLengths(4, 8, [&](int len) { return rules.FindBomb(cards, n, counts, 0, pFound, len); });
    // This kind and the next are searched only on a free lead; with a base they are left out even
    // if the mask names them.
    if (!bFound && (nMask & COMBO_STRAIGHT_FLUSH) && bNoBase)
        bFound = rules.FindStraightFlush(cards, n, counts, 0, pFound);
    if (!bFound && (nMask & COMBO_BIG_BOMB) && bNoBase) bFound = rules.FindBigBomb(cards, n, counts, 0, pFound, 0);
    if (!bFound && (nMask & COMBO_FOUR_JOKERS) && (bNoBase || (nBase & COMBO_MASK_FOUR_JOKERS)))
        bFound = rules.FindFourJokers(cards, n, counts, 0, pFound);
    if (!bFound) {
        *pFound = base;
        return 0;
    }
    if (pOut)
        for (int i = 0; i < nOutSize; ++i)
            pOut[i] = i < COMBINATION_MAX_CARDS ? pFound->nCards[i] : -1;
    return 1;
}

// Tries the shorter lengths first, so a run or bomb uses as few cards as will do. The hand is not
// changed, and the result can serve as the base of a further search.
int CCardTableView::FindBeatingCombination(const int32_t* pHand, int nHandCount, int32_t* pOut, int nOutSize,
                                           CombinationEntry base, CombinationEntry* pFound, uint32_t nMask,
                                           int /*nFlag*/)
{
    auto rules = MakeSearchRules();
    return RunSearch(*rules, pHand, nHandCount, pOut, nOutSize, base, pFound, nMask, false);
}

// Differs from FindBeatingCombination only in trying the longest lengths first, so that a run
// takes in as many cards as it can.
int CCardTableView::HintSearch(const int32_t* pHand, int nHandCount, int32_t* pOut, int nOutSize,
                               CombinationEntry base, CombinationEntry* pFound, uint32_t nMask, int /*nFlag*/)
{
    auto rules = MakeSearchRules();
    return RunSearch(*rules, pHand, nHandCount, pOut, nOutSize, base, pFound, nMask, true);
}

// Completes the player's selection when only one outcome fits. On a free lead it raises the whole
// hand if that forms one combination; otherwise it looks for the single combination that beats the
// table and contains the selected values. It answers 1 if it raised cards, and 0 with the
// selection unchanged.
int CCardTableView::SmartSelect()
{
    int32_t hand[VIEW_CARD_LIST], selected[VIEW_CARD_LIST];
    std::fill(std::begin(hand), std::end(hand), -1);
    std::fill(std::begin(selected), std::end(selected), -1);
    const int nHand = GetOwnHandCards(hand);
    const int nSelected = GetSelectedCards(selected);
    if (nHand == 0 || nSelected == 0) return 0;
    int32_t handCounts[VIEW_VALUE_COUNTS], selCounts[VIEW_VALUE_COUNTS];
    CountValues(hand, nHand, handCounts);
    CountValues(selected, nSelected, selCounts);
    // Compares by value and not by id, since the search may have taken another card of the same
    // value than the selected one; the exchange further down puts that right.
    auto covers = [](const CombinationEntry& e, const int32_t (&need)[VIEW_VALUE_COUNTS]) {
        int32_t have[VIEW_VALUE_COUNTS];
        CountValues(e.nCards, CombinationCardCount(e), have);
        for (int v = 0; v < VIEW_VALUE_COUNTS; ++v)
            if (have[v] < need[v]) return false;
        return true;
    };
    CombinationEntry empty;
    ClearCombinationEntry(&empty);
    if (TableLeadChair() < 0) {
        for (uint32_t kind : {COMBO_TRIPLE_PAIR, COMBO_TRIPLE_RUN, COMBO_STRAIGHT, COMBO_PLANE, COMBO_FOUR_JOKERS}) {
            CombinationEntry found;
            // Covering the counts of the full hand means that no card would be left over; a
            // combination of only part of the hand is passed by.
            if (!HintSearch(hand, nHand, nullptr, 0, empty, &found, kind, 0) || !covers(found, handCounts)) continue;
            SelectCards(hand, nHand);
            RefreshHandButtons();
            return 1;
        }
        return 0;
    }
    const CombinationEntry table = TableCombination();
    int nMatches = 0;
    CombinationEntry match;
    for (uint32_t kind : {COMBO_SINGLE, COMBO_PAIR_RUN, COMBO_BOMB, COMBO_PAIR, COMBO_TRIPLE_PAIR, COMBO_TRIPLE_RUN,
                          COMBO_TRIPLE, COMBO_STRAIGHT, COMBO_PLANE, COMBO_FOUR_JOKERS}) {
        CombinationEntry from = table;
        // Each search goes on from the combination found before.
        for (int nSteps = 0; nSteps < VIEW_CARD_LIST; ++nSteps) {
            CombinationEntry found;
            if (!FindBeatingCombination(hand, nHand, nullptr, 0, from, &found, kind, 0)) break;
            if (covers(found, selCounts)) {
                ++nMatches;
                match = found;
            }
            from = found;
        }
    }
    // Two or more fits are ambiguous, for example a pair of 9s and also a bomb of 9s, so the
    // choice stays with the player.
    if (nMatches != 1) return 0;
    // The selected cards replace unselected cards of the same value in the match.
    for (int s = 0; s < nSelected; ++s) {
        bool bIn = false;
        for (int i = 0; i < CombinationCardCount(match) && !bIn; ++i)
            bIn = match.nCards[i] == selected[s];
        if (bIn) continue;
        const int v = GetCardValue(selected[s], 0);
        for (int i = 0; i < CombinationCardCount(match); ++i) {
            // Cards that are selected themselves must not be replaced. With 21 selected and a
            // match of 34 and 47, all of one value, 34 gives way to 21. Without the exchange
            // SelectCards would raise 34 and 47 beside 21, three cards for a pair.
            const bool bSelected = std::find(selected, selected + nSelected, match.nCards[i]) != selected + nSelected;
            if (!bSelected && GetCardValue(match.nCards[i], 0) == v) {
                match.nCards[i] = selected[s];
                break;
            }
        }
    }
    SelectCards(match.nCards, CombinationCardCount(match));
    RefreshHandButtons();
    return 1;
}

// Renumbers the own hand by a key built for the mode. Modes 1, 3 and 6 put the highest key first,
// the others the lowest.
void CCardTableView::SortHand(int nMode)
{
    CCardSpriteBase* sprites[CARD_TIER_MAX_CARDS];
    int64_t keys[CARD_TIER_MAX_CARDS];
    int32_t counts[VIEW_VALUE_COUNTS];
    CountHandByValue(counts, VIEW_VALUE_COUNTS);
    const int nLevel = LevelValue();
    int n = 0;
    ForEachOwnHandSprite([&](CCardSpriteBase* p) {
        const int nCard = p->m_nCardId;
        const int64_t sv = nCard >= 0 ? GetCardSortValue(nCard, nLevel, 0) : 0;
        const int64_t suit = nCard >= 0 ? GetCardSuit(nCard, 0) : 0;
        const int v = nCard >= 0 ? GetCardValue(nCard, 0) : 0;
        const int64_t same = v > 0 && v < VIEW_VALUE_COUNTS ? counts[v] : 0;
        // A mode not listed below keeps the present order and only closes gaps: indexes 0, 2, 5
        // become 0, 1, 2.
        int64_t key = p->m_nIndex;
        if (nMode == 1 || nMode == 4)
            key = nCard >= 0 ? sv * 10 + suit : 0;
        else if (nMode == 3)
            key = nCard >= 0 ? suit * 1000 + sv : 0;
        else if (nMode == 5 || nMode == 6)
            key = (same * 10000 + sv) * 10 + suit;
        sprites[n] = p;
        keys[n] = key;
        ++n;
    });
    OrderByKeys(sprites, keys, n, nMode == 1 || nMode == 3 || nMode == 6);
}

// Toggles the marked cards as one group, then tries to turn the selection into a playable
// combination. The sprite passed in is not used; the marks set by the press and the drag decide.
void CCardTableView::OnCardClick(CCardSpriteBase* /*pSprite*/)
{
    int nMarked = 0, nRaisedMarked = 0;
    ForEachOwnHandSprite([&](CCardSpriteBase* p) {
        if (!p->m_bMarked) return;
        ++nMarked;
        nRaisedMarked += p->m_bRaised ? 1 : 0;
    });
    // Cards are lowered only if every marked one is already raised; a mixed run is raised as a
    // whole.
    if (nMarked > 0 && nRaisedMarked == nMarked) {
        ForEachOwnHandSprite([](CCardSpriteBase* p) {
            if (p->m_bMarked) p->Lower();
        });
    } else {
        ForEachOwnHandSprite([](CCardSpriteBase* p) {
            if (p->m_bMarked) p->RaiseWithTime();
        });
        // Counted before SmartSelect, which may raise more cards and would spoil the comparison
        // with nMarked.
        const int nRaised = CountSelectedCards();
        // The run is cut down to a combination only if SmartSelect did nothing, several cards were
        // marked, at least five are up, and as many are raised as were marked, so that cards
        // chosen earlier are not thrown out.
        if (!SmartSelect() && nMarked > 1 && nRaised == nMarked && nRaised >= 5) {
            int32_t selected[VIEW_CARD_LIST];
            std::fill(std::begin(selected), std::end(selected), -1);
            const int nSelected = GetSelectedCards(selected);
            CombinationEntry best, empty;
            ClearCombinationEntry(&best);
            ClearCombinationEntry(&empty);
            int nBestScore = -1;
            if (TableLeadChair() < 0) {
                for (uint32_t kind : {COMBO_PLANE, COMBO_TRIPLE_PAIR, COMBO_TRIPLE_RUN, COMBO_PAIR_RUN, COMBO_STRAIGHT}) {
                    CombinationEntry found;
                    if (!HintSearch(selected, nSelected, nullptr, 0, empty, &found, kind, 0)) continue;
                    const int nCards = CombinationCardCount(found);
                    // The number of distinct values outweighs the number of cards: a straight of
                    // five scores 5005 and a run of three pairs 3006, so the straight wins. On
                    // equal scores the kind listed first stays.
                    const int nScore = 1000 * CountDistinctValues(found.nCards, nCards) + nCards;
                    if (nScore > nBestScore) {
                        nBestScore = nScore;
                        best = found;
                    }
                }
            } else {
                const CombinationEntry table = TableCombination();
                // Against fewer than four cards on the table the dragged run stays raised as it
                // is.
                if (CombinationCardCount(table) >= 4) {
                    CombinationEntry found;
                    if (FindBeatingCombination(selected, nSelected, nullptr, 0, table, &found, table.nKind, 0)) {
                        best = found;
                        nBestScore = 0;
                    }
                }
            }
            if (nBestScore >= 0) {
                // SelectCards only raises, so without this step the surplus cards of the run would
                // stay up.
                ClearSelection();
                SelectCards(best.nCards, CombinationCardCount(best));
            }
        }
    }
    PlaySound("Snd_HitCard", 1, nullptr);
    // Comes last because the throw button is judged by the final set of raised cards.
    RefreshHandButtons();
}

namespace {

// The combination of the given cards that would be played: the best one, or with a lead the one that beats it.
bool ChoosePlay(const int32_t* pCards, int nCount, const CombinationEntry* pLead, CombinationEntry* pOut)
{
    CCardRules* pRules = nullptr;
    auto rules = MakeSearchRules();
    pRules = rules.get();
    CombinationList list;
    ClearCombinationList(&list);
    // FindCombination gathers the candidates among these cards for the kinds in HINT_KINDS, and
    // the pick below then settles which is first in the list. On failure pOut is not written.
    if (!pRules->FindCombination(0, pCards, nCount, &list, HINT_KINDS) || list.nCount == 0) return false;
    if (pLead) {
        if (!pRules->PickBeatingCombination(pLead, &list) || list.nCount == 0) return false;
    } else {
        pRules->PickBestCombination(&list);
    }
    *pOut = list.entries[0];
    return true;
}

} // namespace

// Matches the throw button to the raised cards. It must follow each change of the selection, since
// the functions that raise or lower cards do not all call it themselves.
void CCardTableView::RefreshHandButtons()
{
    if (IsLooker()) return;
    int32_t selected[VIEW_CARD_LIST];
    std::fill(std::begin(selected), std::end(selected), -1);
    const int nSelected = GetSelectedCards(selected);
    m_nSelectionState = nSelected;
    // The button is switched off first and on again only when a play is found, so every early way
    // out leaves it off.
    if (m_pBtnThrow) m_pBtnThrow->SetActive(0);
    if (nSelected == 0) {
        m_nPickKind = 0;
        return;
    }
    const CombinationEntry table = TableCombination();
    CombinationEntry play;
    // The table's combination is passed only while some chair leads; on a free lead null asks for
    // the best play instead of one that beats the table.
    if (ChoosePlay(selected, nSelected, TableLeadChair() >= 0 ? &table : nullptr, &play) && m_pBtnThrow)
        m_pBtnThrow->SetActive(1);
}

// Sends the combination that ChoosePlay makes of the cards, by the same choice that enables the
// throw button. If there is no valid play or no sender, it answers RC_GAME_REQUEST_FAILED and
// nothing is sent.
DWORD CCardTableView::SendPlayCards(const int32_t* pCards, int nCount)
{
    const CombinationEntry table = TableCombination();
    CombinationEntry play;
    if (!ChoosePlay(pCards, std::min(nCount, VIEW_CARD_LIST), TableLeadChair() >= 0 ? &table : nullptr, &play))
        return RC_GAME_REQUEST_FAILED;
    CGameApp* pApp = GetApp();
    auto* pSender = GetCardRequestSender(pApp);
    if (!pSender) return RC_GAME_REQUEST_FAILED;
    PlayRecord record{};
    record.nWord0 = pApp->GetUserId();
    record.nWord1 = pApp->GetRoomId();
    record.nWord2 = pApp->GetTableNo();
    record.nChair = OwnChair();
    // The card layer's play names the next chair in play order one word further than this game's does.
    record.nNewTurn = PrevChair(OwnChair());
    // The count is that of the chosen combination, up to its first -1, and not the nCount passed
    // in.
    PutCombination(record, play, CombinationCardCount(play));
    CString strError;
    return pSender->SendRequest221080(strError, record);
}
