// The card tier's pick, sort and hint buttons: pick the singles, pairs, triples or bombs of the own hand, toggle the
// sort modes, and walk press after press through the combinations of the hand that beat the table's.

#include <algorithm>

#include "app/GameApp.h"
#include "game/view/GameDataHolder.h"
#include "game/rules/CardModel.h"
#include "game/rules/CardRules.h"
#include "game/view/CardTableView.h"

namespace {

// A walk through successive combinations ends at the latest after this many searches.
constexpr int HINT_SEARCH_LIMIT = 256;

// Kind 0 stands for no combination; the hint walks then start from the table's combination
// instead.
bool IsEmpty(const CombinationEntry& entry) { return entry.nKind == 0; }

void CountCombination(const CombinationEntry& entry, int32_t (&counts)[VIEW_VALUE_COUNTS])
{
    std::fill(std::begin(counts), std::end(counts), 0);
    CountCardValues(entry.nCards, COMBINATION_MAX_CARDS, counts, 0);
}

// Every value of the combination takes all the cards of that value the hand holds.
bool KeepsGroups(const CombinationEntry& entry, const int32_t (&hand)[VIEW_VALUE_COUNTS])
{
    int32_t counts[VIEW_VALUE_COUNTS];
    CountCombination(entry, counts);
    // A pair taken out of three equal cards counts 2 against 3 and fails; a pair from a hand with
    // exactly two of that value passes. Values the combination doesn't use count 0 and are
    // skipped.
    for (int v = 0; v < VIEW_VALUE_COUNTS; ++v)
        if (counts[v] != 0 && counts[v] != hand[v]) return false;
    return true;
}

} // namespace

// Both buffers are overwritten whole, so pHand needs VIEW_CARD_LIST slots and pCounts
// VIEW_VALUE_COUNTS. Returns the number of cards, which is also the length that is counted.
int CCardTableView::OwnHandWithCounts(int32_t* pHand, int32_t* pCounts)
{
    std::fill(pHand, pHand + VIEW_CARD_LIST, -1);
    std::fill(pCounts, pCounts + VIEW_VALUE_COUNTS, 0);
    const int n = GetOwnHandCards(pHand);
    CountCardValues(pHand, n, pCounts, 0);
    return n;
}

// m_nPickKind remembers the button pressed last, so a second press of the same one just clears the
// selection. 0 means no button, so nCode must not be 0: it would be taken for a second press.
void CCardTableView::PickGroups(uint32_t nCode, const int* pCounts, int nCountsLength, bool bBombs)
{
    PlaySound("Snd_HitCard", 1, nullptr);
    ClearSelection();
    if (m_nPickKind == static_cast<int>(nCode)) {
        RefreshHandButtons();
        m_nPickKind = 0;
        return;
    }
    // Must come before the loop: SelectCombinationOfKind begins by clearing the selection and
    // would drop the groups picked there.
    if (bBombs) SelectOwnCombinationOfKind(BOMB_PICK_KIND, 1);
    for (int i = 0; i < nCountsLength; ++i)
        SelectValueGroupsOf(pCounts[i]);
    m_nPickKind = static_cast<int>(nCode);
}

void CCardTableView::PickSingles(uint32_t nCode)
{
    const int counts[] = {1};
    PickGroups(nCode, counts, 1, false);
}

void CCardTableView::PickPairs(uint32_t nCode)
{
    const int counts[] = {2};
    PickGroups(nCode, counts, 1, false);
}

void CCardTableView::PickTriples(uint32_t nCode)
{
    const int counts[] = {3};
    PickGroups(nCode, counts, 1, false);
}

void CCardTableView::PickBombs(uint32_t nCode)
{
    const int counts[] = {4, 5, 6, 7, 8};
    PickGroups(nCode, counts, 5, true);
}

// Modes 5 and 6 alternate. Coming from another mode it enters 5 and keeps the mode it left: 1
// becomes 5 with 1 remembered, then 6, then 5 again.
void CCardTableView::ToggleCountSort()
{
    // A new order forgets the pick button, so its next press selects afresh instead of clearing.
    m_nPickKind = 0;
    if (m_nSortMode == 5) {
        m_nSortMode = 6;
    } else if (m_nSortMode == 6) {
        m_nSortMode = 5;
    } else {
        m_nPrevSortMode = m_nSortMode;
        m_nSortMode = 5;
    }
    SortHand(m_nSortMode);
    PlaySound("snd_sort", 1, nullptr);
}

// Flips between 1 and 4; other modes lead to 1. Mode 3 is first replaced by the mode remembered
// before it, and the flip acts on that: 3 entered from 1 gives 4, 3 entered from 4 gives 1.
void CCardTableView::ToggleSizeSort()
{
    m_nPickKind = 0;
    if (m_nSortMode == 3) m_nSortMode = m_nPrevSortMode;
    if (m_nSortMode == 1) {
        m_nSortMode = 4;
        SetButtonPicture(m_pBtnSortBig, "btn_SortSmall");
    } else {
        m_nSortMode = 1;
        SetButtonPicture(m_pBtnSortBig, "btn_SortBig");
    }
    SortHand(m_nSortMode);
    PlaySound("snd_sort", 1, nullptr);
}

void CCardTableView::ToggleAltSort()
{
    m_nPickKind = 0;
    if (m_nSortMode == 3) {
        m_nSortMode = m_nPrevSortMode;
    } else {
        m_nPrevSortMode = m_nSortMode;
        m_nSortMode = 3;
    }
    SortHand(m_nSortMode);
    PlaySound("snd_sort", 1, nullptr);
}

// Searches with an empty entry as the one to beat, so that nMask selects the kind. The old
// selection is cleared even when bSelect is 0 or the search fails.
int CCardTableView::SelectCombinationOfKind(const int32_t* pCards, int nCount, uint32_t nMask, int bSelect)
{
    ClearSelection();
    int32_t out[VIEW_CARD_LIST];
    std::fill(std::begin(out), std::end(out), -1);
    CombinationEntry empty, work;
    ClearCombinationEntry(&empty);
    if (!FindBeatingCombination(pCards, nCount, out, VIEW_CARD_LIST, empty, &work, nMask, 1)) {
        if (IsEmpty(work)) return 0;
        ClearCombinationEntry(&work);
        if (!FindBeatingCombination(pCards, nCount, out, VIEW_CARD_LIST, empty, &work, nMask, 1)) return 0;
    }
    if (bSelect) {
        SelectCards(out, VIEW_CARD_LIST);
        RefreshHandButtons();
    }
    return 1;
}

int CCardTableView::SelectOwnCombinationOfKind(uint32_t nMask, int bSelect)
{
    int32_t hand[VIEW_CARD_LIST];
    std::fill(std::begin(hand), std::end(hand), -1);
    if (GetOwnHandCards(hand) == 0) return 0;
    return SelectCombinationOfKind(hand, VIEW_CARD_LIST, nMask, bSelect);
}

// Walks upward from the last group-keeping hint, or from the table's combination when there is
// none. A find that splits a group becomes the next one to beat; the first that doesn't is
// selected and kept in m_HintBase, where the next press goes on. On failure m_HintBase stays as it
// was, so further calls fail too until it is cleared or the hand changes.
int CCardTableView::SelectGroupKeepingHint()
{
    int32_t hand[VIEW_CARD_LIST], out[VIEW_CARD_LIST], handCounts[VIEW_VALUE_COUNTS];
    std::fill(std::begin(out), std::end(out), -1);
    const int nHand = OwnHandWithCounts(hand, handCounts);
    CombinationEntry from = IsEmpty(m_HintBase) ? TableCombination() : m_HintBase;
    CombinationEntry found;
    for (int n = 0;; ++n) {
        if (n >= HINT_SEARCH_LIMIT ||
            !FindBeatingCombination(hand, nHand, out, VIEW_CARD_LIST, from, &found, HINT_KINDS, 1))
            return 0;
        if (KeepsGroups(found, handCounts)) break;
        from = found;
    }
    m_HintBase = found;
    SelectCards(out, VIEW_CARD_LIST);
    RefreshHandButtons();
    PlaySound("Snd_HitCard", 1, nullptr);
    return 1;
}

// Group-keeping hints come first. Once they run out, m_LastHint walks through the combinations
// that may split groups, one a press. When that walk ends too, m_HintBase is cleared and the
// group-keeping round begins again; clearing m_LastHint then makes the next splitting walk start
// at the table's combination.
void CCardTableView::OnRemindButton()
{
    CGameApp* pApp = GetApp();
    CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr;
    if (!pHolder || pHolder->GetStateWord14() == -1) return;
    ClearSelection();
    if (SelectGroupKeepingHint()) return;
    int32_t hand[VIEW_CARD_LIST], out[VIEW_CARD_LIST];
    std::fill(std::begin(hand), std::end(hand), -1);
    std::fill(std::begin(out), std::end(out), -1);
    const int nHand = GetOwnHandCards(hand);
    bool bFound = false;
    if (!IsEmpty(m_LastHint)) {
        bFound = FindBeatingCombination(hand, nHand, out, VIEW_CARD_LIST, m_LastHint, &m_LastHint, HINT_KINDS, 1);
        if (!bFound) {
            ClearCombinationEntry(&m_HintBase);
            if (SelectGroupKeepingHint()) {
                ClearCombinationEntry(&m_LastHint);
                return;
            }
        }
    }
    // Reached when no splitting walk has begun, or when one ended and no group-keeping hint
    // exists; the walk then starts over from the table's combination.
    if (!bFound)
        bFound = FindBeatingCombination(hand, nHand, out, VIEW_CARD_LIST, TableCombination(), &m_LastHint, HINT_KINDS, 1);
    if (!bFound) {
        // Nothing in the hand was found to beat the table, so the press acts as the pass button.
        OnPassButton();
        return;
    }
    SelectCards(out, VIEW_CARD_LIST);
    RefreshHandButtons();
    PlaySound("Snd_HitCard", 1, nullptr);
}

// Tries for a group-keeping hint twice, with the search's last argument 0 and then 1, each time
// starting from the table's combination. The walk uses local entries, so m_HintBase doesn't move.
// Unlike the remind button it plays no sound and doesn't refresh the hand buttons itself.
void CCardTableView::AutoSelectHint()
{
    int32_t hand[VIEW_CARD_LIST], out[VIEW_CARD_LIST], handCounts[VIEW_VALUE_COUNTS];
    std::fill(std::begin(out), std::end(out), -1);
    const int nHand = OwnHandWithCounts(hand, handCounts);
    for (int nFlag = 0; nFlag <= 1; ++nFlag) {
        CombinationEntry from = TableCombination(), found;
        for (int n = 0; n < HINT_SEARCH_LIMIT; ++n) {
            if (!FindBeatingCombination(hand, nHand, out, VIEW_CARD_LIST, from, &found, HINT_KINDS, nFlag)) break;
            if (KeepsGroups(found, handCounts)) {
                SelectCards(out, VIEW_CARD_LIST);
                return;
            }
            from = found;
        }
    }
    // The fallback may split groups. Its find is stored in m_LastHint, so OnRemindButton's
    // splitting walk continues after it.
    if (FindBeatingCombination(hand, nHand, out, VIEW_CARD_LIST, m_LastHint, &m_LastHint, HINT_KINDS, 1))
        SelectCards(out, VIEW_CARD_LIST);
}
