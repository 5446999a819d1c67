/*
 * Recognises card combinations in lists of card ids and supplies default turn, auction and status
 * behaviour for a card table. CheckPlay tests turn, ownership and count, then FindCombination
 * compacts the ids and runs the Try methods whose kind bit is requested. BeginTry tallies values
 * and lends the next free list entry, a Find method fills it, and the list grows only on success.
 * The entry doubles as search state: its kind and value set the floor for the next Find call. Wild
 * cards fill what natural cards leave short.
 */
#include "game/rules/CardRules.h"

#include <algorithm>
#include <cstring>

#include "game/rules/PlayLegality.h"
#include "game/rules/RoundHistoryRecord.h"
#include "game/rules/TableUtilities.h"
#include "net/protocol/MessageIds.h"
#include "game/rules/VeskTableState.h"

namespace {

// Passed to Rank instead of GetLevel() when runs are valued, so the value of a straight or run
// does not shift with the table's current level.
constexpr int NO_PROMOTION = -1;
constexpr int STRAIGHT_LENGTH = 5;
constexpr int CARD_RULES_RESULT_BYTES = 456;
constexpr int HIGHEST_PLAIN_VALUE = 13;

// Copies the valid ids of a list to the front of out, at most nMax; returns how many.
int CompactCards(const int32_t* pCards, int nCount, int nCardCount, int32_t* pOut, int nMax)
{
    int n = 0;
    for (int i = 0; pCards && i < nCount && n < nMax; i++)
        if (pCards[i] >= 0 && pCards[i] < nCardCount) pOut[n++] = pCards[i];
    // The tail is filled with -1 because the card helpers treat -1 as an empty slot. A null list
    // therefore gives n = 0 and an output that is empty throughout.
    for (int i = n; i < nMax; i++)
        pOut[i] = -1;
    return n;
}

} // namespace

// Adds to counts without clearing it, so the caller zeroes the table first or accumulates several
// lists on purpose. The table needs CARD_VALUE_COUNT entries.
int CountCardValues(const int32_t* cards, int count, int32_t* counts, int extra)
{
    if (!cards || !counts) return 0;
    int n = 0;
    // The first negative id ends the list, unlike CountByValue, which steps over gaps: {5, 9, -1,
    // 7} gives 2 here and the 7 is not seen.
    for (int i = 0; i < count && cards[i] >= 0; i++) {
        int v = GetCardValue(cards[i], extra);
        if (v >= 0 && v < CARD_VALUE_COUNT) counts[v]++;
        // A card is counted even when its value falls outside the table, so the result can exceed
        // the sum added to counts.
        n++;
    }
    return n;
}

// Sizes are clamped as they are stored, so later code can rely on a card count from 0 to
// DEAL_HAND_CARDS * 4 and at least one deck. FindBomb needs the latter for its length limit to
// reach four.
CCardRules::CCardRules(int nTableId, int nRoomWord, int nLevelMultiplier, int nChairCount, uint32_t dwTableFlags,
                       int nFifthWord, int nUnused, int nCardCount, int nDeckCount, int nHandLimit, int nCardInt4,
                       int nCardInt5, int nCardInt6, int nCardInt7, const int32_t* pExtraBlock, int nAuctionA,
                       int nAuctionB, int nAuctionC, int nAuctionUpper, int nAuctionLower, int nAuctionDefault,
                       CardAttributeFn pfnValue, CardAttributeFn pfnSuit, CardAttributeFn pfnFace,
                       CardAttributeFn pfnPoints, CardSortValueFn pfnSortValue, LevelRankFn pfnLevelRank)
    : CGameTable(nTableId, nRoomWord, nLevelMultiplier, nChairCount, dwTableFlags, nFifthWord, nUnused),
      m_nCardCount(std::clamp(nCardCount, 0, DEAL_HAND_CARDS * 4)), m_nDeckCount(std::max(nDeckCount, 1)),
      m_nHandLimit(std::clamp(nHandLimit, 0, DEAL_HAND_CARDS)), m_nCardInts{nCardInt4, nCardInt5, nCardInt6, nCardInt7},
      m_bHasExtraBlock(pExtraBlock != nullptr), m_nAuctionA(nAuctionA), m_nAuctionB(nAuctionB), m_nAuctionC(nAuctionC),
      m_nAuctionUpper(nAuctionUpper), m_nAuctionLower(nAuctionLower), m_nAuctionDefault(nAuctionDefault)
{
    std::memset(m_nExtraBlock, 0, sizeof m_nExtraBlock);
    // A non-null block must hold at least sizeof m_nExtraBlock bytes. Without one the values stay
    // zero, and m_bHasExtraBlock tells that apart from a block of zeros.
    if (pExtraBlock) std::memcpy(m_nExtraBlock, pExtraBlock, sizeof m_nExtraBlock);
    // The auction settings are stored before the reset, which starts the best bid from the default.
    CCardRules::ResetState(TRUE);
    InstallCardCallbacks(CardCallbacks{pfnValue, pfnSuit, pfnFace, pfnPoints, pfnSortValue, pfnLevelRank});
}

CCardRules::~CCardRules()
{
    CCardRules::ResetState(TRUE);
}

// bAll matters only to the base reset; the value counts and the auction are cleared either way.
// The best bid returns to the default, which is the mark AuctionBid measures bids against.
void CCardRules::ResetState(BOOL bAll)
{
    CGameTable::ResetState(bAll);
    std::memset(m_nValueCounts, 0, sizeof m_nValueCounts);
    m_nAuctionCount = 0;
    std::memset(m_auction, 0, sizeof m_auction);
    m_nAuctionBest = m_nAuctionDefault;
}

int CCardRules::GetRoundHistorySize() const
{
    return ROUND_HISTORY_SIZE;
}

int CCardRules::BuildRoundHistory(void* pOut, int nSize)
{
    return CGameTable::BuildRoundHistory(pOut, nSize);
}

int CCardRules::BuildSeatSnapshot(void* pOut, int nSize, int, BOOL)
{
    if (!pOut || nSize < TABLE_STATUS_SIZE) return 0;
    // The whole buffer is zeroed, not just the header, so bytes beyond TABLE_STATUS_SIZE carry no
    // old data even though only that size is reported. A return of 0 means the buffer was null or
    // too small and was left untouched.
    std::memset(pOut, 0, static_cast<size_t>(nSize));
    FillStatusHeader(static_cast<TableStatusHeader*>(pOut));
    return TABLE_STATUS_SIZE;
}

int CCardRules::BuildStatus(void* pOut, int nSize, int, BOOL)
{
    if (!pOut || nSize < TABLE_STATUS_SIZE) return 0;
    std::memset(pOut, 0, static_cast<size_t>(nSize));
    FillStatusHeader(static_cast<TableStatusHeader*>(pOut));
    return TABLE_STATUS_SIZE;
}

int CCardRules::GetResultSize() const
{
    return CARD_RULES_RESULT_BYTES;
}

int CCardRules::PickFirstChair()
{
    // Only the first round draws a chair at random; later rounds start from the current banker,
    // whom PickNextBanker leaves in place.
    return m_nRoundCount == 1 ? RandomBelow(m_random, m_nChairCount) : m_nBankerChair;
}

int CCardRules::PickNextBanker()
{
    return m_nBankerChair;
}

uint32_t CCardRules::BeginPlay()
{
    return SetStatusBits(TABLE_STATUS_PLAYING | TABLE_STATUS_WAIT_ACTION);
}

uint32_t CCardRules::EndPlay()
{
    SetStatus(0);
    return 0;
}

BOOL CCardRules::IsCardGameRequest(int nId) const
{
    // The unsigned cast makes a negative id compare as a very large number, so it cannot slip
    // below the lower bounds of the two ranges.
    const DWORD dwId = static_cast<DWORD>(nId);
    return (dwId >= CARD_SUB_PLAYER_BACK && dwId <= CARD_SUB_LAST_OF_FIRST_RANGE) ||
           (dwId >= CARD_SUB_FIRST_OF_SECOND_RANGE && dwId <= CARD_SUB_CHAIR_CARDS);
}

// Leaves the header as the callers zeroed it.
void CCardRules::FillStatusHeader(TableStatusHeader*) {}

// This and the following card hooks up to GetSeatHand keep no cards: they ignore their arguments
// and return fixed results. MoveCard is the odd one out, returning 1 where its neighbours return 0
// or null.
int CCardRules::DealCard(int)
{
    return 0;
}

int CCardRules::MoveCard(int, int, int)
{
    return 1;
}

int CCardRules::SetCardStatus(int, int, int)
{
    return 0;
}

void CCardRules::MarkSeatTableCardsDone(int) {}

void CCardRules::MarkTableCardsDone() {}

int CCardRules::HighestCardOfSeat(int)
{
    return 0;
}

CardRecord* CCardRules::FindCardRecord(int)
{
    return nullptr;
}

int CCardRules::GetSeatHand(int, int32_t*, int)
{
    return 0;
}

// An empty list belongs to anyone, while a null list with a positive count does not. Slots of -1
// are skipped, but another id without a record fails, so with FindCardRecord returning null as it
// does here, a list holding a real card is refused.
BOOL CCardRules::CardsBelongToSeat(int nChair, const int32_t* pCards, int nCount)
{
    if (nCount < 1) return TRUE;
    if (!pCards) return FALSE;
    for (int i = 0; i < nCount; i++) {
        if (pCards[i] == -1) continue;
        const CardRecord* pRecord = FindCardRecord(pCards[i]);
        if (!pRecord || pRecord->nOwner != nChair) return FALSE;
    }
    return TRUE;
}

BOOL CCardRules::CanGiveUp(const PlayRecord* pRequest)
{
    return pRequest && (m_dwStatus & TABLE_STATUS_WAIT_ACTION) && pRequest->nChair == m_nCurrentChair;
}

// The cheap turn and ownership tests come before the search. Only the fact that some requested
// kind fits is kept; the list is local and dropped, and whether the play beats an earlier one is
// not decided here.
BOOL CCardRules::CheckPlay(const PlayRecord* pPlay)
{
    if (!pPlay || !(m_dwStatus & TABLE_STATUS_WAIT_ACTION) || pPlay->nChair != m_nCurrentChair) return FALSE;
    if (!CardsBelongToSeat(pPlay->nChair, pPlay->nCards, PLAY_RECORD_CARDS)) return FALSE;
    // The claimed count must equal the number of valid ids found across the full array.
    // FindCombination drops invalid ids silently, so a mismatch has to be caught before it.
    if (CountValidCards(pPlay->nCards, PLAY_RECORD_CARDS) != pPlay->nCardCount) return FALSE;
    CombinationList list;
    // FindCombination reports success by the list's total count and does not clear it, so an
    // uncleared list could pass on old entries.
    ClearCombinationList(&list);
    return FindCombination(pPlay->nChair, pPlay->nCards, PLAY_RECORD_CARDS, &list, pPlay->nKinds);
}

int CCardRules::ApplyPlay(PlayRecord*)
{
    SetStatus(TABLE_STATUS_PLAYING | TABLE_STATUS_WAIT_ACTION);
    return 0;
}

int CCardRules::UpdateSeatTime(int)
{
    return 0;
}

void CCardRules::NextActor(PlayRecord*)
{
    SetStatus(TABLE_STATUS_PLAYING | TABLE_STATUS_WAIT_ACTION);
}

void CCardRules::SetLevel(int) {}

int CCardRules::GetLevel() const
{
    return 0;
}

int CCardRules::CountValidCards(const int32_t* pCards, int nCount) const
{
    int n = 0;
    for (int i = 0; pCards && i < nCount; i++)
        if (IsValidCard(pCards[i])) n++;
    return n;
}

// Sums the per-value counts instead of looking at card records, so the result holds only while
// m_nValueCounts is kept in step with the hand. A chair that is not a seat gives 0.
int CCardRules::GetHandSize(int nChair) const
{
    if (!IsSeat(nChair)) return 0;
    int n = 0;
    for (int v = 0; v < CARD_VALUE_COUNT; v++)
        n += m_nValueCounts[nChair][v];
    return n;
}

int CCardRules::PartnerChair(int nChair) const
{
    // Two steps round the table reach the partner, which is a mutual pairing only with four
    // chairs.
    return NextChair(NextChair(nChair));
}

// Records a bid or pass, then decides whether the auction is over. Returns 0 without recording
// when the bid is null or the log is full. An auction ends here through a bid that reaches the
// limit, or, with TABLE_FLAG_AUCTION_ONE_ROUND, once there are as many records as chairs.
int CCardRules::AuctionBid(const BidRecord* pBid, BOOL* pFinished)
{
    if (pFinished) *pFinished = FALSE;
    if (!pBid || m_nAuctionCount >= AUCTION_MAX_RECORDS) return 0;
    AuctionRecord& rec = m_auction[m_nAuctionCount++];
    std::memset(&rec, 0, sizeof rec);
    rec.nChair = pBid->nChair;
    rec.nPass = pBid->nPass;
    rec.nValue = pBid->nValue;

    BOOL bLowerWins = (m_dwTableFlags & TABLE_FLAG_LOWER_BIDS_WIN) != 0;
    BOOL bFinished = FALSE;
    // The flag turns the scale round: normally a bid at or above the upper limit wins at once,
    // with lower bids winning it is one at or below the lower limit.
    BOOL bOutright = bLowerWins ? pBid->nValue <= m_nAuctionLower : pBid->nValue >= m_nAuctionUpper;
    if (pBid->nPass == 0 && bOutright) {
        m_nAuctionBest = pBid->nValue;
        SetBankerChair(pBid->nChair);
        bFinished = TRUE;
    } else if ((m_dwTableFlags & TABLE_FLAG_AUCTION_ONE_ROUND) && m_nAuctionCount >= m_nChairCount) {
        bFinished = TRUE;
        BOOL bAnyBid = FALSE;
        for (int i = 0; i < m_nChairCount; i++) {
            const AuctionRecord& r = m_auction[i];
            if (r.nPass) continue;
            bAnyBid = TRUE;
            // The equal sign lets a later bid win a tie. With higher bids winning, a default of 1
            // and four chairs bidding 1, 3, pass, 3 below the limit, the best goes 1, 3, 3 and the
            // fourth bidder becomes banker. Bids worse than the default leave both the best and
            // the banker unchanged.
            if (bLowerWins ? r.nValue <= m_nAuctionBest : r.nValue >= m_nAuctionBest) {
                m_nAuctionBest = r.nValue;
                SetBankerChair(r.nChair);
            }
        }
        if (!bAnyBid) m_nAuctionBest = m_nAuctionDefault;
    }
    // The turn passes on only while bidding continues; after the last bid it stays put until
    // EndAuction hands it to the banker.
    if (!bFinished && IsChairInRange(pBid->nChair)) SetCurrentChair(NextChair(pBid->nChair));
    if (pFinished) *pFinished = bFinished;
    return 1;
}

// The status bits and the turn are changed before AfterAuction runs, so that hook sees a table
// already waiting for the banker to act.
void CCardRules::EndAuction()
{
    m_dwStatus &= ~TABLE_STATUS_AUCTION;
    m_dwStatus |= TABLE_STATUS_WAIT_ACTION;
    GiveTurnToBanker();
    AfterAuction();
}

// Tallies valid cards by value, with wild cards kept out of the table and reported through pWild
// when TABLE_FLAG_WILD_APART is set. Counts are added, so the caller zeroes pCounts. The result is
// the number of valid cards, wild ones included.
int CCardRules::CountByValue(const int32_t* pCards, int nCount, int32_t* pCounts, int nSize, int* pWild) const
{
    int nWild = 0, nValid = 0;
    BOOL bWildApart = (m_dwTableFlags & TABLE_FLAG_WILD_APART) != 0;
    for (int i = 0; pCards && i < nCount; i++) {
        int nCard = pCards[i];
        if (!IsValidCard(nCard)) continue;
        nValid++;
        if (bWildApart && IsWildCard(nCard)) {
            nWild++;
            continue;
        }
        int v = GetCardValue(nCard, 0);
        if (v >= 0 && v < nSize) pCounts[v]++;
    }
    // A list made up of wild cards alone has nothing for them to stand in for, so they count at
    // their own values. Two wild cards of one value thus give a count of 2 and no wilds, which
    // FindPair accepts as a plain pair.
    if (nWild > 0 && nWild == nValid) {
        for (int i = 0; i < nCount; i++) {
            if (!IsValidCard(pCards[i])) continue;
            int v = GetCardValue(pCards[i], 0);
            if (v >= 0 && v < nSize) pCounts[v]++;
        }
        nWild = 0;
    }
    if (pWild) *pWild = nWild;
    return nValid;
}

BOOL CCardRules::IsWildCard(int) const
{
    return FALSE;
}

BOOL CCardRules::IsWildValue(int) const
{
    return FALSE;
}

int CCardRules::Rank(int nValue, int nLevel) const
{
    return GetLevelRank(nValue, nLevel, 0);
}

int CCardRules::CountWildCards(const int32_t* pCounts, int nSize, int nExcept) const
{
    int n = 0;
    for (int v = 0; v < nSize; v++)
        if (v != nExcept && IsWildValue(v)) n += pCounts[v];
    return n;
}

// Returns the lowest-ranked value that reaches nNeed with the help of wild cards, or -1. At least
// one natural card is required, so wilds alone do not form a group. On equal ranks the smaller
// value stays.
int CCardRules::FindLowestValueWithCount(const int32_t* pCounts, int nSize, int nNeed, int nWild) const
{
    int nBest = -1, nBestRank = 0;
    int nLevel = GetLevel();
    for (int v = 0; v < nSize; v++) {
        if (pCounts[v] <= 0 || pCounts[v] + nWild < nNeed) continue;
        int r = Rank(v, nLevel);
        if (nBest < 0 || r < nBestRank) {
            nBest = v;
            nBestRank = r;
        }
    }
    return nBest;
}

// Works like FindLowestValueWithCount but also demands a key strictly above nThreshold. The key is
// the rank plus a length bonus, so it can be compared directly with the values FindBomb and
// FindBigBomb store.
int CCardRules::FindValueWithCountAbove(const int32_t* pCounts, int nSize, int nNeed, int nWild,
                                        uint32_t nThreshold) const
{
    // Equals 10000 for each card beyond four: for six cards, (6 * 5 - 20) * 2000 = 20000, the same
    // as 10000 * (6 - 4) in FindBomb. Changing one formula without the other breaks the climb from
    // one bomb to the next.
    int nBonus = nNeed > 4 ? (nNeed * 5 - 20) * 2000 : 0;
    int nBest = -1;
    uint32_t nBestKey = 0;
    int nLevel = GetLevel();
    for (int v = 0; v < nSize; v++) {
        if (pCounts[v] <= 0 || pCounts[v] + nWild < nNeed) continue;
        uint32_t nKey = static_cast<uint32_t>(Rank(v, nLevel) + nBonus);
        if (nKey <= nThreshold) continue;
        if (nBest < 0 || nKey < nBestKey) {
            nBest = v;
            nBestKey = nKey;
        }
    }
    return nBest;
}

// Finds two different values, nNeed1 of one and nNeed2 of the other, with the lowest combined key
// above the threshold. pA and pB are written only when a pair is found.
BOOL CCardRules::FindValuePairAbove(const int32_t* pCounts, int nSize, int nNeed1, int nNeed2, int nWild,
                                    uint32_t nThreshold, int* pA, int* pB) const
{
    BOOL bFound = FALSE;
    uint32_t nBestKey = 0;
    int nLevel = GetLevel();
    for (int a = 0; a < nSize; a++) {
        if (pCounts[a] <= 0 || pCounts[a] + nWild < nNeed1) continue;
        // Both groups draw on one stock of wild cards and the first is served first. Needing 3 and
        // 2 with counts 2 and 1 and two wilds, the first uses one, and the one left completes the
        // second.
        int nLeftWild = nWild - std::max(0, nNeed1 - static_cast<int>(pCounts[a]));
        for (int b = 0; b < nSize; b++) {
            if (b == a || pCounts[b] <= 0 || pCounts[b] + nLeftWild < nNeed2) continue;
            // The first rank dominates and the second only breaks ties, as long as ranks stay
            // below 10000.
            uint32_t nKey = static_cast<uint32_t>(Rank(a, nLevel) * 10000 + Rank(b, nLevel));
            if (nKey <= nThreshold) continue;
            if (!bFound || nKey < nBestKey) {
                bFound = TRUE;
                nBestKey = nKey;
                if (pA) *pA = a;
                if (pB) *pB = b;
            }
        }
    }
    return bFound;
}

// Removes the found group from pCounts so that repeated calls peel off further groups. Natural
// cards go first and wilds cover the rest: needing 3 with a count of 2 and one wild leaves 0 and
// 0. Nothing changes when -1 is returned.
int CCardRules::TakeLowestValueWithCount(int32_t* pCounts, int nSize, int nNeed, int* pWild) const
{
    int nWild = pWild ? *pWild : 0;
    int v = FindLowestValueWithCount(pCounts, nSize, nNeed, nWild);
    if (v < 0) return -1;
    if (pCounts[v] >= nNeed) {
        pCounts[v] -= nNeed;
    } else {
        nWild -= nNeed - pCounts[v];
        pCounts[v] = 0;
    }
    if (pWild) *pWild = nWild;
    return v;
}

// Appends what it finds to pList, at most one entry from each Try method, so the same cards may be
// listed under several kinds. The true result means the list is not empty, entries from before the
// call included.
BOOL CCardRules::FindCombination(int, const int32_t* pCards, int nCount, CombinationList* pList, uint32_t nKinds)
{
    if (!pList) return FALSE;
    // Searches run over the valid cards only, in their order, so gaps and foreign ids never form a combination.
    int32_t nCards[COMBINATION_MAX_CARDS];
    int nMax = std::min(nCount, COMBINATION_MAX_CARDS);
    int n = CompactCards(pCards, nMax, m_nCardCount, nCards, COMBINATION_MAX_CARDS);
    using TryFn = BOOL (CCardRules::*)(const int32_t*, int, int, CombinationList*);
    static const struct {
        uint32_t nKind;
        TryFn pfnTry;
    } kTries[] = {
        {COMBO_SINGLE, &CCardRules::TrySingle},
        {COMBO_PAIR, &CCardRules::TryPair},
        {COMBO_TRIPLE, &CCardRules::TryTriple},
        {COMBO_TRIPLE_PAIR, &CCardRules::TryTriplePair},
        {COMBO_STRAIGHT, &CCardRules::TryStraight},
        {COMBO_PAIR_RUN, &CCardRules::TryPairRun},
        {COMBO_TRIPLE_RUN, &CCardRules::TryTripleRun},
        {COMBO_PLANE, &CCardRules::TryPlane},
        {COMBO_BOMB, &CCardRules::TryBomb},
        {COMBO_STRAIGHT_FLUSH, &CCardRules::TryStraightFlush},
        {COMBO_BIG_BOMB, &CCardRules::TryBigBomb},
        {COMBO_FOUR_JOKERS, &CCardRules::TryFourJokers},
        {COMBO_ANY, &CCardRules::AddAnyCards},
    };
    // After compaction the card count and the list length are the same n, so each Try method can
    // judge by n alone whether its kind is possible. The table order is the order of the entries.
    for (const auto& t : kTries)
        if (nKinds & t.nKind) (this->*t.pfnTry)(nCards, n, n, pList);
    return pList->nCount > 0;
}

// Tells whether pB beats pA, not the reverse. The mask of pB must contain the kind of pA; a
// different kind then wins outright, and within one kind only a strictly higher value does, so
// ties fail.
BOOL CCardRules::CombinationBeats(const CombinationEntry* pA, const CombinationEntry* pB) const
{
    if (!pA || !pB || !(pB->nKindMask & pA->nKind)) return FALSE;
    if (pA->nKind != pB->nKind) return TRUE;
    return pB->nValue > pA->nValue;
}

int CCardRules::PickBestCombination(CombinationList* pList) const
{
    // The leading :: selects the free function; without it the method would call itself.
    return ::PickBestCombination(pList);
}

int CCardRules::PickBeatingCombination(const CombinationEntry* pTarget, CombinationList* pList) const
{
    return PickBeatingCombinationAnyLength(pTarget, pList);
}

// Ignores how many cards there are beyond zero and returns the value with the lowest rank above
// the threshold, or -1.
int CCardRules::FindValueAbove(const int32_t* pCounts, int nSize, uint32_t nThreshold) const
{
    int nBest = -1, nBestRank = 0;
    int nLevel = GetLevel();
    for (int v = 0; v < nSize; v++) {
        if (pCounts[v] == 0) continue;
        int r = Rank(v, nLevel);
        if (static_cast<uint32_t>(r) <= nThreshold) continue;
        if (nBest < 0 || r < nBestRank) {
            nBest = v;
            nBestRank = r;
        }
    }
    return nBest;
}

// Moves up to nNeed cards from pSrc to the end of pOut. Natural cards of the value are taken
// first, in suit nSuit unless that is -1, then wild cards of whatever value or suit. A shortage is
// not undone: the cards found stay moved and the return value is smaller than nNeed.
int CCardRules::MoveCardsOfValue(int32_t* pOut, int nOutSize, int32_t* pSrc, int nSrcCount, int nValue, int nNeed,
                                 int nSuit) const
{
    if (!pOut || !pSrc || nNeed < 1) return 0;
    int nStart = 0;
    // Appending starts at the first -1, so pOut must have been filled with -1 beforehand, as
    // FillEntry does.
    while (nStart < nOutSize && pOut[nStart] != -1)
        nStart++;
    int nPos = nStart;
    auto take = [&](bool bWild) {
        for (int i = 0; i < nSrcCount && nPos - nStart < nNeed && nPos < nOutSize; i++) {
            int nCard = pSrc[i];
            if (!IsValidCard(nCard)) continue;
            if (bWild) {
                if (!IsWildCard(nCard)) continue;
            } else {
                if (IsWildCard(nCard) || GetCardValue(nCard, 0) != nValue) continue;
                if (nSuit != -1 && GetCardSuit(nCard, 0) != nSuit) continue;
            }
            pOut[nPos++] = nCard;
            // Blanking the source slot keeps later calls on the same working list from using the
            // card twice.
            pSrc[i] = -1;
        }
    };
    take(false);
    if (nPos - nStart < nNeed) take(true);
    // Only the newly added group is sorted, so groups placed earlier, such as the triple ahead of
    // a pair, keep their position.
    if (nPos - nStart == nNeed) std::sort(pOut + nStart, pOut + nPos);
    return nPos - nStart;
}

// Derives the floor for a search from what the entry already holds. An entry of another kind
// starts from 0, an entry of the same kind continues above its own value. Since the searches need
// a key greater than the floor, a key of 0 is not found even on a fresh entry.
BOOL CCardRules::ThresholdFor(const CombinationEntry* pEntry, uint32_t nKind, int nCards, uint32_t* pThreshold) const
{
    *pThreshold = 0;
    if (pEntry->nKind != nKind) return TRUE;
    // Where nCards is given, values compare only between combinations of equal size, so another
    // length ends the search.
    if (nCards > 0 && pEntry->nLength != nCards) return FALSE;
    *pThreshold = pEntry->nValue;
    return TRUE;
}

void CCardRules::FillEntry(CombinationEntry* pEntry, uint32_t nKind, uint32_t nMask, uint32_t nValue, int nLength) const
{
    pEntry->nKind = nKind;
    pEntry->nKindMask = nMask;
    pEntry->nValue = nValue;
    pEntry->nLength = nLength;
    // The -1 fill removes the cards of the previous find and marks where MoveCardsOfValue begins
    // to append.
    std::fill(std::begin(pEntry->nCards), std::end(pEntry->nCards), -1);
}

// Copies nPer cards of each value nStart .. nStart + nLength - 1 into the entry.
BOOL CCardRules::FillRunCards(const int32_t* pCards, int nCount, CombinationEntry* pEntry, int nStart, int nLength,
                              int nPer) const
{
    // Cards are moved out of a private copy, so the caller's list stays intact for the next
    // search. A shortage is not reported, so callers check the counts and wilds before filling.
    int32_t nWork[COMBINATION_MAX_CARDS];
    int n = CompactCards(pCards, nCount, m_nCardCount, nWork, COMBINATION_MAX_CARDS);
    for (int v = nStart; v < nStart + nLength; v++)
        MoveCardsOfValue(pEntry->nCards, COMBINATION_MAX_CARDS, nWork, n, v, nPer, -1);
    return TRUE;
}

// Lends the next list entry without raising nCount. A Try method that fails simply leaves the slot
// to the next one, and one that succeeds must raise the count itself. A full list or an empty hand
// is refused.
BOOL CCardRules::BeginTry(const int32_t* pCards, int nCount, CombinationList* pList, int32_t* pCounts, int* pWild,
                          CombinationEntry** ppEntry) const
{
    if (!pList || pList->nCount >= COMBINATION_LIST_MAX || pList->nCount < 0 || nCount < 1) return FALSE;
    std::fill(pCounts, pCounts + CARD_VALUE_COUNT, 0);
    CountByValue(pCards, nCount, pCounts, CARD_VALUE_COUNT, pWild);
    CombinationEntry* pEntry = &pList->entries[pList->nCount];
    ClearCombinationEntry(pEntry);
    *ppEntry = pEntry;
    return TRUE;
}

// Declares the locals and may return from the enclosing method, so it has to stand once at the top
// of a Try method whose parameters use these names.
#define VESK_TRY_PROLOGUE(cond)                                                                                        \
    int32_t nCounts[CARD_VALUE_COUNT];                                                                                 \
    int nWild = 0;                                                                                                     \
    CombinationEntry* pEntry = nullptr;                                                                                \
    if (!(cond) || !BeginTry(pCards, nCount, pList, nCounts, &nWild, &pEntry)) return FALSE

BOOL CCardRules::TrySingle(const int32_t* pCards, int nCount, int n, CombinationList* pList)
{
    VESK_TRY_PROLOGUE(n == 1);
    if (!FindSingle(pCards, nCount, nCounts, nWild, pEntry)) return FALSE;
    pList->nCount++;
    return TRUE;
}

BOOL CCardRules::TryPair(const int32_t* pCards, int nCount, int n, CombinationList* pList)
{
    VESK_TRY_PROLOGUE(n == 2);
    if (!FindPair(pCards, nCount, nCounts, nWild, pEntry)) return FALSE;
    while (FindPair(pCards, nCount, nCounts, nWild, pEntry)) {
    }
    pList->nCount++;
    return TRUE;
}

BOOL CCardRules::TryTriple(const int32_t* pCards, int nCount, int n, CombinationList* pList)
{
    VESK_TRY_PROLOGUE(n == 3);
    if (!FindTriple(pCards, nCount, nCounts, nWild, pEntry)) return FALSE;
    pList->nCount++;
    return TRUE;
}

BOOL CCardRules::TryTriplePair(const int32_t* pCards, int nCount, int n, CombinationList* pList)
{
    VESK_TRY_PROLOGUE(n == 5);
    if (!FindTriplePair(pCards, nCount, nCounts, nWild, pEntry)) return FALSE;
    // With a wild card the same five cards can be read two ways. For ranks 5, 5, 9, 9 and one
    // wild, the first find gives 50009 and the next 90005. The loop ends at the strongest reading,
    // because a failed find returns before touching the entry.
    while (FindTriplePair(pCards, nCount, nCounts, nWild, pEntry)) {
    }
    pList->nCount++;
    return TRUE;
}

BOOL CCardRules::TryStraight(const int32_t* pCards, int nCount, int n, CombinationList* pList)
{
    VESK_TRY_PROLOGUE(n == STRAIGHT_LENGTH);
    if (!FindStraight(pCards, nCount, nCounts, nWild, pEntry)) return FALSE;
    // A wild card can sit at either end: 3, 4, 5, 6 and one wild is first found as 2 to 6, then as
    // 3 to 7. The value rises strictly with each find, so the loop ends.
    while (FindStraight(pCards, nCount, nCounts, nWild, pEntry)) {
    }
    pList->nCount++;
    return TRUE;
}

BOOL CCardRules::TryPairRun(const int32_t* pCards, int nCount, int n, CombinationList* pList)
{
    VESK_TRY_PROLOGUE(n >= 4 && n % 2 == 0);
    // The Find method wants the number of different values, not of cards: six cards make a run of
    // three pairs.
    if (!FindPairRun(pCards, nCount, nCounts, nWild, pEntry, n / 2)) return FALSE;
    pList->nCount++;
    return TRUE;
}

BOOL CCardRules::TryTripleRun(const int32_t* pCards, int nCount, int n, CombinationList* pList)
{
    VESK_TRY_PROLOGUE(n >= 6 && n % 3 == 0);
    if (!FindTripleRun(pCards, nCount, nCounts, nWild, pEntry, n / 3)) return FALSE;
    pList->nCount++;
    return TRUE;
}

BOOL CCardRules::TryPlane(const int32_t* pCards, int nCount, int n, CombinationList* pList)
{
    VESK_TRY_PROLOGUE(n >= 10 && n % 5 == 0);
    if (!FindPlane(pCards, nCount, nCounts, nWild, pEntry, n / 5)) return FALSE;
    pList->nCount++;
    return TRUE;
}

BOOL CCardRules::TryBomb(const int32_t* pCards, int nCount, int n, CombinationList* pList)
{
    VESK_TRY_PROLOGUE(n >= 4);
    if (!FindBomb(pCards, nCount, nCounts, nWild, pEntry, n)) return FALSE;
    pList->nCount++;
    return TRUE;
}

BOOL CCardRules::TryStraightFlush(const int32_t* pCards, int nCount, int n, CombinationList* pList)
{
    VESK_TRY_PROLOGUE(n == STRAIGHT_LENGTH);
    if (!FindStraightFlush(pCards, nCount, nCounts, nWild, pEntry)) return FALSE;
    pList->nCount++;
    return TRUE;
}

BOOL CCardRules::TryBigBomb(const int32_t* pCards, int nCount, int n, CombinationList* pList)
{
    VESK_TRY_PROLOGUE(n >= 6 && n <= 8);
    if (!FindBigBomb(pCards, nCount, nCounts, nWild, pEntry, n)) return FALSE;
    pList->nCount++;
    return TRUE;
}

BOOL CCardRules::TryFourJokers(const int32_t* pCards, int nCount, int n, CombinationList* pList)
{
    VESK_TRY_PROLOGUE(n == 4);
    if (!FindFourJokers(pCards, nCount, nCounts, nWild, pEntry)) return FALSE;
    pList->nCount++;
    return TRUE;
}

// Accepts whatever valid cards there are, with a fixed value of 1, so two such entries do not
// outrank each other.
BOOL CCardRules::AddAnyCards(const int32_t* pCards, int nCount, int n, CombinationList* pList)
{
    VESK_TRY_PROLOGUE(n >= 1);
    FillEntry(pEntry, COMBO_ANY, COMBO_MASK_FOUR_JOKERS, 1, 0);
    int32_t nWork[COMBINATION_MAX_CARDS];
    int nValid = CompactCards(pCards, nCount, m_nCardCount, nWork, COMBINATION_MAX_CARDS);
    nValid = std::min(nValid, n);
    std::copy(nWork, nWork + nValid, pEntry->nCards);
    pEntry->nLength = nValid;
    pList->nCount++;
    return TRUE;
}

#undef VESK_TRY_PROLOGUE

// Picks the card with the lowest sort value above the threshold. Singles compare by card through
// GetCardSortValue, not by value through Rank, so the threshold is on that scale. The scan stops
// at the first -1.
BOOL CCardRules::FindSingle(const int32_t* pCards, int nCount, const int32_t*, int, CombinationEntry* pEntry)
{
    uint32_t nThreshold;
    if (!pEntry || !ThresholdFor(pEntry, COMBO_SINGLE, 0, &nThreshold)) return FALSE;
    int nLevel = GetLevel();
    int nBest = -1;
    uint32_t nBestValue = 0;
    for (int i = 0; pCards && i < nCount && pCards[i] != -1; i++) {
        if (!IsValidCard(pCards[i])) continue;
        uint32_t nValue = static_cast<uint32_t>(GetCardSortValue(pCards[i], nLevel, static_cast<int>(m_dwTableFlags)));
        if (nValue <= nThreshold) continue;
        if (nBest < 0 || nValue < nBestValue) {
            nBest = pCards[i];
            nBestValue = nValue;
        }
    }
    if (nBest < 0) return FALSE;
    FillEntry(pEntry, COMBO_SINGLE, COMBO_SINGLE, nBestValue, 1);
    pEntry->nCards[0] = nBest;
    return TRUE;
}

// Suits groups of up to four cards. Beyond that FindValueWithCountAbove adds a length bonus to its
// key, which the plain rank stored here would lack, and the next search would start from the wrong
// floor.
BOOL CCardRules::FindSameValue(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                               CombinationEntry* pEntry, uint32_t nKind, int nSame) const
{
    uint32_t nThreshold;
    if (!pEntry || !ThresholdFor(pEntry, nKind, 0, &nThreshold)) return FALSE;
    int v = FindValueWithCountAbove(pCounts, CARD_VALUE_COUNT, nSame, nWild, nThreshold);
    if (v < 0) return FALSE;
    FillEntry(pEntry, nKind, nKind, static_cast<uint32_t>(Rank(v, GetLevel())), nSame);
    FillRunCards(pCards, nCount, pEntry, v, 1, nSame);
    return TRUE;
}

BOOL CCardRules::FindPair(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                          CombinationEntry* pEntry)
{
    return FindSameValue(pCards, nCount, pCounts, nWild, pEntry, COMBO_PAIR, 2);
}

BOOL CCardRules::FindTriple(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                            CombinationEntry* pEntry)
{
    return FindSameValue(pCards, nCount, pCounts, nWild, pEntry, COMBO_TRIPLE, 3);
}

BOOL CCardRules::FindTriplePair(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                                CombinationEntry* pEntry)
{
    uint32_t nThreshold;
    if (!pEntry || !ThresholdFor(pEntry, COMBO_TRIPLE_PAIR, 0, &nThreshold)) return FALSE;
    int a = -1, b = -1;
    if (!FindValuePairAbove(pCounts, CARD_VALUE_COUNT, 3, 2, nWild, nThreshold, &a, &b)) return FALSE;
    int nLevel = GetLevel();
    FillEntry(pEntry, COMBO_TRIPLE_PAIR, COMBO_TRIPLE_PAIR,
              static_cast<uint32_t>(Rank(a, nLevel) * 10000 + Rank(b, nLevel)), 5);
    int32_t nWork[COMBINATION_MAX_CARDS];
    int n = CompactCards(pCards, nCount, m_nCardCount, nWork, COMBINATION_MAX_CARDS);
    // The triple is filled before the pair from the same working list, matching the order in which
    // FindValuePairAbove shared out the wild cards.
    MoveCardsOfValue(pEntry->nCards, COMBINATION_MAX_CARDS, nWork, n, a, 3, -1);
    MoveCardsOfValue(pEntry->nCards, COMBINATION_MAX_CARDS, nWork, n, b, 2, -1);
    return TRUE;
}

BOOL CCardRules::FindStraight(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                              CombinationEntry* pEntry)
{
    uint32_t nThreshold;
    if (!pEntry || !ThresholdFor(pEntry, COMBO_STRAIGHT, 0, &nThreshold)) return FALSE;
    // Starts run from 2 to 9, so the highest straight is 9 to 13. The first that fits is the
    // lowest above the threshold.
    for (int s = 2; s <= 9; s++) {
        uint32_t nValue = static_cast<uint32_t>(Rank(s, NO_PROMOTION) + 100);
        if (nValue <= nThreshold) continue;
        int nShort = 0;
        for (int v = s; v < s + STRAIGHT_LENGTH; v++)
            if (pCounts[v] < 1) nShort++;
        if (nShort > nWild) continue;
        FillEntry(pEntry, COMBO_STRAIGHT, COMBO_STRAIGHT, nValue, STRAIGHT_LENGTH);
        FillRunCards(pCards, nCount, pEntry, s, STRAIGHT_LENGTH, 1);
        return TRUE;
    }
    return FALSE;
}

namespace {
BOOL RunFits(const int32_t* pCounts, int nStart, int nLength, int nPer, int nWild)
{
    int nShort = 0;
    // Shortages add up value by value and a surplus does not offset them. For pairs over counts 2,
    // 1, 3 the shortage is 1, so one wild card is needed.
    for (int v = nStart; v < nStart + nLength; v++)
        nShort += std::max(0, nPer - static_cast<int>(pCounts[v]));
    return nShort <= nWild;
}
} // namespace

BOOL CCardRules::FindSameValueRun(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                                  CombinationEntry* pEntry, int nLength, uint32_t nKind, int nPer) const
{
    uint32_t nThreshold;
    if (!pEntry || nLength < 2 || !ThresholdFor(pEntry, nKind, nPer * nLength, &nThreshold)) return FALSE;
    // The bound keeps the last value of the run at 13: three values may start at 11 at the latest.
    // Runs longer than twelve values leave the loop empty and fail.
    for (int s = 2; s <= 14 - nLength; s++) {
        // Length weighs more than the start: three pairs starting at rank 5 are worth 3005.
        uint32_t nValue = static_cast<uint32_t>(Rank(s, NO_PROMOTION) + 1000 * nLength);
        if (nValue <= nThreshold || !RunFits(pCounts, s, nLength, nPer, nWild)) continue;
        FillEntry(pEntry, nKind, nKind, nValue, nPer * nLength);
        FillRunCards(pCards, nCount, pEntry, s, nLength, nPer);
        return TRUE;
    }
    return FALSE;
}

BOOL CCardRules::FindPairRun(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                             CombinationEntry* pEntry, int nLength)
{
    return FindSameValueRun(pCards, nCount, pCounts, nWild, pEntry, nLength, COMBO_PAIR_RUN, 2);
}

BOOL CCardRules::FindTripleRun(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                               CombinationEntry* pEntry, int nLength)
{
    return FindSameValueRun(pCards, nCount, pCounts, nWild, pEntry, nLength, COMBO_TRIPLE_RUN, 3);
}

// A plane is a run of triples plus an equally long run of pairs, five cards per step. Both starts
// are tried in combination and the lowest key above the threshold wins.
BOOL CCardRules::FindPlane(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                           CombinationEntry* pEntry, int nLength)
{
    uint32_t nThreshold;
    if (!pEntry || nLength < 2 || !ThresholdFor(pEntry, COMBO_PLANE, 5 * nLength, &nThreshold)) return FALSE;
    int nBestS = -1, nBestT = -1;
    uint32_t nBestKey = 0;
    for (int s = 2; s <= 14 - nLength; s++) {
        if (!RunFits(pCounts, s, nLength, 3, nWild)) continue;
        int32_t nLeft[CARD_VALUE_COUNT];
        std::copy(pCounts, pCounts + CARD_VALUE_COUNT, nLeft);
        int nLeftWild = nWild;
        // The triples are taken out of a copy first, with wilds for what is missing, so the pair
        // run is tested only against what is left. RunFits has already ensured that nLeftWild does
        // not go negative.
        for (int v = s; v < s + nLength; v++) {
            int nTake = std::min(3, static_cast<int>(nLeft[v]));
            nLeft[v] -= nTake;
            nLeftWild -= 3 - nTake;
        }
        for (int t = 2; t <= 14 - nLength; t++) {
            if (t == s || !RunFits(nLeft, t, nLength, 2, nLeftWild)) continue;
            // Length counts first, then the triples, then the pairs, while ranks stay below 100.
            // Two steps with triples from rank 5 and pairs from rank 8 give 20000 + 500 + 8 =
            // 20508.
            uint32_t nKey =
                static_cast<uint32_t>(10000 * nLength + 100 * Rank(s, NO_PROMOTION) + Rank(t, NO_PROMOTION));
            if (nKey <= nThreshold) continue;
            if (nBestS < 0 || nKey < nBestKey) {
                nBestS = s;
                nBestT = t;
                nBestKey = nKey;
            }
        }
    }
    if (nBestS < 0) return FALSE;
    FillEntry(pEntry, COMBO_PLANE, COMBO_PLANE, nBestKey, 5 * nLength);
    int32_t nWork[COMBINATION_MAX_CARDS];
    int n = CompactCards(pCards, nCount, m_nCardCount, nWork, COMBINATION_MAX_CARDS);
    for (int v = nBestS; v < nBestS + nLength; v++)
        MoveCardsOfValue(pEntry->nCards, COMBINATION_MAX_CARDS, nWork, n, v, 3, -1);
    for (int v = nBestT; v < nBestT + nLength; v++)
        MoveCardsOfValue(pEntry->nCards, COMBINATION_MAX_CARDS, nWork, n, v, 2, -1);
    return TRUE;
}

BOOL CCardRules::FindBomb(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                          CombinationEntry* pEntry, int nLength)
{
    uint32_t nThreshold;
    if (!pEntry || !ThresholdFor(pEntry, COMBO_BOMB, 0, &nThreshold)) return FALSE;
    int nMaxLength = 4 * m_nDeckCount;
    // A positive nLength asks for exactly that size, otherwise sizes from four up to four per deck
    // are tried, shortest first. With two decks the limit is eight.
    int nFrom = nLength > 0 ? nLength : 4, nTo = nLength > 0 ? nLength : nMaxLength;
    if (nFrom < 4 || nTo > nMaxLength) return FALSE;
    for (int nLen = nFrom; nLen <= nTo; nLen++) {
        int v = FindValueWithCountAbove(pCounts, CARD_VALUE_COUNT, nLen, nWild, nThreshold);
        if (v < 0) continue;
        // Each card beyond four adds 10000, so five cards of rank 7 are worth 10007 and outrank
        // four cards of a higher rank below 10000.
        FillEntry(pEntry, COMBO_BOMB, COMBO_MASK_BOMB, static_cast<uint32_t>(Rank(v, GetLevel()) + 10000 * (nLen - 4)),
                  nLen);
        FillRunCards(pCards, nCount, pEntry, v, 1, nLen);
        return TRUE;
    }
    return FALSE;
}

BOOL CCardRules::FindStraightFlush(const int32_t* pCards, int nCount, const int32_t*, int nWild,
                                   CombinationEntry* pEntry)
{
    uint32_t nThreshold;
    if (!pEntry || !ThresholdFor(pEntry, COMBO_STRAIGHT_FLUSH, 0, &nThreshold)) return FALSE;
    int32_t nSuitCounts[4][CARD_VALUE_COUNT] = {};
    for (int i = 0; pCards && i < nCount; i++) {
        // Wild cards are left out of the suit table because they arrive through nWild; counting
        // them here too would use them twice.
        if (!IsValidCard(pCards[i]) || IsWildCard(pCards[i])) continue;
        int nSuit = GetCardSuit(pCards[i], 0), v = GetCardValue(pCards[i], 0);
        if (nSuit >= 0 && nSuit < 4 && v >= 0 && v < CARD_VALUE_COUNT) nSuitCounts[nSuit][v]++;
    }
    auto fill = [&](int nSuit, const int* pValues, uint32_t nValue) {
        FillEntry(pEntry, COMBO_STRAIGHT_FLUSH, 0, nValue, STRAIGHT_LENGTH);
        int32_t nWork[COMBINATION_MAX_CARDS];
        int n = CompactCards(pCards, nCount, m_nCardCount, nWork, COMBINATION_MAX_CARDS);
        for (int i = 0; i < STRAIGHT_LENGTH; i++)
            MoveCardsOfValue(pEntry->nCards, COMBINATION_MAX_CARDS, nWork, n, pValues[i], 1, nSuit);
        return TRUE;
    };
    auto shortfall = [&](int nSuit, const int* pValues) {
        int nShort = 0;
        for (int i = 0; i < STRAIGHT_LENGTH; i++)
            if (nSuitCounts[nSuit][pValues[i]] < 1) nShort++;
        return nShort;
    };
    // In this one run value 13 sits below 1. It is worth 100, less than the 101 of the run
    // starting at 1, so it is tried first and only when there is no earlier find to beat.
    if (nThreshold == 0) {
        const int nWheel[STRAIGHT_LENGTH] = {HIGHEST_PLAIN_VALUE, 1, 2, 3, 4};
        for (int nSuit = 0; nSuit < 4; nSuit++)
            if (shortfall(nSuit, nWheel) <= nWild) return fill(nSuit, nWheel, 100);
    }
    for (int s = 1; s <= 9; s++) {
        uint32_t nValue = static_cast<uint32_t>(s + 100);
        if (nValue <= nThreshold) continue;
        const int nRun[STRAIGHT_LENGTH] = {s, s + 1, s + 2, s + 3, s + 4};
        for (int nSuit = 0; nSuit < 4; nSuit++)
            if (shortfall(nSuit, nRun) <= nWild) return fill(nSuit, nRun, nValue);
    }
    return FALSE;
}

BOOL CCardRules::FindBigBomb(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                             CombinationEntry* pEntry, int nLength)
{
    uint32_t nThreshold;
    if (!pEntry || !ThresholdFor(pEntry, COMBO_BIG_BOMB, 0, &nThreshold)) return FALSE;
    // Without a given length, sizes from six to ten are tried, shortest first. The value uses the
    // same 10000 per extra card as FindBomb, so FindValueWithCountAbove can serve both.
    int nFrom = nLength > 0 ? nLength : 6, nTo = nLength > 0 ? nLength : 10;
    if (nFrom < 6 || nTo > 10) return FALSE;
    for (int nLen = nFrom; nLen <= nTo; nLen++) {
        int v = FindValueWithCountAbove(pCounts, CARD_VALUE_COUNT, nLen, nWild, nThreshold);
        if (v < 0) continue;
        FillEntry(pEntry, COMBO_BIG_BOMB, 0, static_cast<uint32_t>(Rank(v, GetLevel()) + 10000 * (nLen - 4)), nLen);
        FillRunCards(pCards, nCount, pEntry, v, 1, nLen);
        return TRUE;
    }
    return FALSE;
}

BOOL CCardRules::FindFourJokers(const int32_t* pCards, int nCount, const int32_t* pCounts, int,
                                CombinationEntry* pEntry)
{
    // This kind has the single value 1, so an entry that already holds it cannot be improved.
    if (!pEntry || (pEntry->nKind == COMBO_FOUR_JOKERS && pEntry->nValue != 0)) return FALSE;
    if (pCounts[VALUE_SMALL_JOKER] != 2 || pCounts[VALUE_BIG_JOKER] != 2) return FALSE;
    FillEntry(pEntry, COMBO_FOUR_JOKERS, COMBO_MASK_FOUR_JOKERS, 1, 4);
    // Takes two cards each of two neighbouring values, which relies on VALUE_BIG_JOKER directly
    // following VALUE_SMALL_JOKER.
    FillRunCards(pCards, nCount, pEntry, VALUE_SMALL_JOKER, 2, 2);
    return TRUE;
}

// Hands out a pointer into the table's own counts, so the caller sees later changes and the zeros
// after ResetState. A bad seat gives null.
const int32_t* CCardRules::GetValueCounts(int nSeat) const
{
    return IsSeat(nSeat) ? m_nValueCounts[nSeat] : nullptr;
}

// Allocates the block on first use and returns the same one afterwards, with its old contents. The
// object owns it, so callers must not free it. New cells hold 0, not the -1 of an empty slot, so
// hands have to be written before they are read.
int32_t* CCardRules::EnsureDealHands()
{
    if (!m_pDealHands) m_pDealHands = std::make_unique<int32_t[]>(DEAL_HAND_SEATS * DEAL_HAND_CARDS);
    return m_pDealHands.get();
}
