/*
 * Puts a layer of card operations on top of CGameTable: it overrides the table's reset, snapshot,
 * status and play steps and adds virtuals that a game can replace one by one. Combinations are
 * handled from two sides. The Try members take a given set of cards and record what it is in a
 * CombinationList, while the Find members take value counts, a wild count and one entry that
 * brings in the value to beat. PutCombination turns a chosen entry into a play. The per-seat
 * counters, the dealt hands and the auction records are state shared by these steps, and each has
 * its own size limit.
 */
#pragma once
// Card-game tier of the table model: installs the card callbacks, keeps per-seat value counters and the hands as
// dealt, gives the default card operations a game overrides, classifies a set of cards into combinations and runs
// a generic score auction.

#include <cstdint>
#include <memory>

#include "game/rules/CardModel.h"
#include "game/rules/Combination.h"
#include "game/rules/GameTable.h"
#include "net/protocol/CardRecords.h"

// These two types appear in this header only behind pointers, so a declaration is enough; code
// that reads their fields needs the full definition.
struct CardRecord;
struct TableStatusHeader;

// Sizes the rows of m_nValueCounts and bounds IsSeat, so the two stay in step when it changes.
constexpr int CARD_SEATS = 8;
// Smaller than CARD_SEATS: chairs 4 to 7 can pass IsSeat and still have no dealt hand. It equals
// RESULT_SEATS, and the next constant equals RESULT_HAND_CARDS, the dimensions of nDealtHands in
// GameResultBlock.
constexpr int DEAL_HAND_SEATS = 4;
constexpr int DEAL_HAND_CARDS = 54;
// Capacity of m_auction; the last usable index is 31.
constexpr int AUCTION_MAX_RECORDS = 32;

// A play of the combination: its three kind words, its first nCount cards (at most a play's) and their count.
inline void PutCombination(PlayRecord& play, const CombinationEntry& entry, int nCount)
{
    play.nKinds = entry.nKind;
    // The casts keep the bits of the unsigned words. A value with its top bit set reads as
    // negative here, so it has to be cast back before it is compared in order.
    play.nWord13[0] = static_cast<int32_t>(entry.nKindMask);
    play.nWord13[1] = static_cast<int32_t>(entry.nValue);
    // A negative count becomes 0. The count is taken from the caller and not from entry.nLength,
    // so one larger than the entry's length copies the -1 fillers as cards.
    play.nCardCount = nCount < 0 ? 0 : (nCount > PLAY_RECORD_CARDS ? PLAY_RECORD_CARDS : nCount);
    // Slots of the play from nCardCount on keep what they held before, so a reused record has to
    // be read by its count.
    for (int i = 0; i < play.nCardCount; ++i)
        play.nCards[i] = entry.nCards[i];
}

// One bid of the score auction.
struct BidRecord {
    // Three leading words put nChair at byte 12 and nValue at byte 20; the numbers beside the
    // fields are word indexes.
    int32_t nWord0[3];
    int32_t nChair; // 3
    int32_t nPass;  // 4
    int32_t nValue; // 5
};

// Element of m_auction. It has the chair, pass and value of a BidRecord but not its three leading
// words, so the two layouts can't be copied onto each other whole.
struct AuctionRecord {
    int32_t nChair;
    int32_t nPass;
    int32_t nValue;
    int32_t nReserved[4];
};

// Counts the cards from the front up to the first negative entry (or count) into counts[value]; returns how many.
int CountCardValues(const int32_t* cards, int count, int32_t* counts, int extra);

// The unique_ptr member makes the class non-copyable. Its protected helpers are not virtual, so a
// game changes behaviour through the public virtuals that use them.
class CCardRules : public CGameTable {
public:
    // Most arguments are plain ints, so two swapped ones still compile. Note that the upper
    // auction limit comes before the lower one.
    CCardRules(int nTableId, int nRoomWord, int nLevelMultiplier, int nChairCount, uint32_t dwTableFlags,
               int nFifthWord, int nUnused, int nCardCount, int nDeckCount, int nHandLimit, int nCardInt4,
               int nCardInt5, int nCardInt6, int nCardInt7, const int32_t* pExtraBlock, int nAuctionA, int nAuctionB,
               int nAuctionC, int nAuctionUpper, int nAuctionLower, int nAuctionDefault, CardAttributeFn pfnValue,
               CardAttributeFn pfnSuit, CardAttributeFn pfnFace, CardAttributeFn pfnPoints,
               CardSortValueFn pfnSortValue, LevelRankFn pfnLevelRank);
    ~CCardRules() override;

    // Overrides of the platform tier.
    void ResetState(BOOL bAll) override;
    int GetRoundHistorySize() const override;
    int BuildRoundHistory(void* pOut, int nSize) override;
    int BuildSeatSnapshot(void* pOut, int nSize, int nChair, BOOL bHideAll) override;
    int BuildStatus(void* pOut, int nSize, int nChair, BOOL bNoHand) override;
    int GetResultSize() const override;
    int PickFirstChair() override;
    int PickNextBanker() override;
    uint32_t BeginPlay() override;
    uint32_t EndPlay() override;

    // Card operations a game overrides.
    virtual BOOL IsCardGameRequest(int nId) const;
    virtual void FillStatusHeader(TableStatusHeader* pOut);
    virtual int DealCard(int nChair);
    virtual int MoveCard(int nFrom, int nTo, int nCard);
    virtual int SetCardStatus(int nCard, int nOwner, int nStatus);
    virtual void MarkSeatTableCardsDone(int nOwner);
    virtual void MarkTableCardsDone();
    virtual int HighestCardOfSeat(int nChair);
    virtual CardRecord* FindCardRecord(int nCard);
    virtual int GetSeatHand(int nChair, int32_t* pOut, int nOutSize);
    virtual BOOL CardsBelongToSeat(int nChair, const int32_t* pCards, int nCount);
    virtual BOOL CanGiveUp(const PlayRecord* pRequest);
    // Takes the play as const, while ApplyPlay takes it writable: a check cannot change the
    // record, but applying it may.
    virtual BOOL CheckPlay(const PlayRecord* pPlay);
    virtual int ApplyPlay(PlayRecord* pPlay);
    virtual int UpdateSeatTime(int nChair);
    virtual void NextActor(PlayRecord* pOut);
    virtual void SetLevel(int nLevel);
    virtual int GetLevel() const;
    virtual int CountValidCards(const int32_t* pCards, int nCount) const;
    virtual int GetHandSize(int nChair) const;
    virtual int PartnerChair(int nChair) const;
    virtual int AuctionBid(const BidRecord* pBid, BOOL* pFinished);
    virtual void EndAuction();
    // The default does nothing and reports success, so a game without a step after the auction
    // need not override it.
    virtual BOOL AfterAuction() { return TRUE; }
    // Wild cards have their own output, matching the separate pCounts and nWild arguments of the
    // Find members.
    virtual int CountByValue(const int32_t* pCards, int nCount, int32_t* pCounts, int nSize, int* pWild) const;
    virtual BOOL IsWildCard(int nCard) const;
    virtual BOOL IsWildValue(int nValue) const;

    // Combination support.
    virtual int CountWildCards(const int32_t* pCounts, int nSize, int nExcept) const;
    virtual int FindLowestValueWithCount(const int32_t* pCounts, int nSize, int nNeed, int nWild) const;
    // The threshold is unsigned because CombinationEntry::nValue is compared unsigned.
    virtual int FindValueWithCountAbove(const int32_t* pCounts, int nSize, int nNeed, int nWild,
                                        uint32_t nThreshold) const;
    virtual BOOL FindValuePairAbove(const int32_t* pCounts, int nSize, int nNeed1, int nNeed2, int nWild,
                                    uint32_t nThreshold, int* pA, int* pB) const;
    // Unlike FindLowestValueWithCount, it takes the counts and the wild count writable, so a
    // caller that needs the originals afterwards has to work on copies.
    virtual int TakeLowestValueWithCount(int32_t* pCounts, int nSize, int nNeed, int* pWild) const;
    // nKinds can join several COMBO_ bits: a pair or a bomb is 0x2 | 0x1000 = 0x1002. The list has
    // room for five entries, fewer than there are kinds, so nothing may be added once nCount is 5.
    virtual BOOL FindCombination(int nChair, const int32_t* pCards, int nCount, CombinationList* pList,
                                 uint32_t nKinds);
    // The kind mask matters as well as the value. A bomb's mask 0x1767 includes COMBO_SINGLE (0x1)
    // but not COMBO_STRAIGHT_FLUSH (0x4000), and values of different kinds are not on one scale.
    virtual BOOL CombinationBeats(const CombinationEntry* pA, const CombinationEntry* pB) const;
    virtual int PickBestCombination(CombinationList* pList) const;
    virtual int PickBeatingCombination(const CombinationEntry* pTarget, CombinationList* pList) const;
    virtual int FindValueAbove(const int32_t* pCounts, int nSize, uint32_t nThreshold) const;
    // pSrc is writable, whereas the Try and Find members receive their cards as const, so they
    // need a working copy to pass here.
    virtual int MoveCardsOfValue(int32_t* pOut, int nOutSize, int32_t* pSrc, int nSrcCount, int nValue, int nNeed,
                                 int nSuit) const;

    // Try members: one per kind, each adding at most one entry to the list.
    virtual BOOL TrySingle(const int32_t* pCards, int nCount, int n, CombinationList* pList);
    virtual BOOL TryPair(const int32_t* pCards, int nCount, int n, CombinationList* pList);
    virtual BOOL TryTriple(const int32_t* pCards, int nCount, int n, CombinationList* pList);
    virtual BOOL TryTriplePair(const int32_t* pCards, int nCount, int n, CombinationList* pList);
    virtual BOOL TryStraight(const int32_t* pCards, int nCount, int n, CombinationList* pList);
    virtual BOOL TryPairRun(const int32_t* pCards, int nCount, int n, CombinationList* pList);
    virtual BOOL TryTripleRun(const int32_t* pCards, int nCount, int n, CombinationList* pList);
    virtual BOOL TryPlane(const int32_t* pCards, int nCount, int n, CombinationList* pList);
    virtual BOOL TryBomb(const int32_t* pCards, int nCount, int n, CombinationList* pList);
    virtual BOOL TryStraightFlush(const int32_t* pCards, int nCount, int n, CombinationList* pList);
    virtual BOOL TryBigBomb(const int32_t* pCards, int nCount, int n, CombinationList* pList);
    virtual BOOL TryFourJokers(const int32_t* pCards, int nCount, int n, CombinationList* pList);
    // COMBO_ANY (0x10000000) is in neither COMBO_MASK_BOMB nor COMBO_MASK_FOUR_JOKERS.
    virtual BOOL AddAnyCards(const int32_t* pCards, int nCount, int n, CombinationList* pList);

    // Find members: the lowest combination of the kind above the entry's value (0 for an empty entry).
    virtual BOOL FindSingle(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                            CombinationEntry* pEntry);
    virtual BOOL FindPair(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                          CombinationEntry* pEntry);
    virtual BOOL FindTriple(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                            CombinationEntry* pEntry);
    virtual BOOL FindTriplePair(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                                CombinationEntry* pEntry);
    virtual BOOL FindStraight(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                              CombinationEntry* pEntry);
    // The caller supplies the length here, which FindStraight does not ask for. Keep values and
    // cards apart: three consecutive values make six cards in a pair run and nine in a triple run.
    virtual BOOL FindPairRun(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                             CombinationEntry* pEntry, int nLength);
    virtual BOOL FindTripleRun(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                               CombinationEntry* pEntry, int nLength);
    virtual BOOL FindPlane(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                           CombinationEntry* pEntry, int nLength);
    virtual BOOL FindBomb(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                          CombinationEntry* pEntry, int nLength);
    virtual BOOL FindStraightFlush(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                                   CombinationEntry* pEntry);
    virtual BOOL FindBigBomb(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                             CombinationEntry* pEntry, int nLength);
    virtual BOOL FindFourJokers(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                                CombinationEntry* pEntry);

    int GetCardCount() const { return m_nCardCount; }
    int GetDeckCount() const { return m_nDeckCount; }
    int GetHandLimit() const { return m_nHandLimit; }
    const int32_t* GetValueCounts(int nSeat) const;
    // The hands as dealt: four lists of 54 ids, null before the first deal.
    const int32_t* GetDealHands() const { return m_pDealHands.get(); }
    int GetAuctionCount() const { return m_nAuctionCount; }
    int GetAuctionBest() const { return m_nAuctionBest; }

protected:
    // The range is half open, so the -1 that fills unused card slots fails, and so does an id
    // equal to the card count.
    BOOL IsValidCard(int nCard) const { return nCard >= 0 && nCard < m_nCardCount; }
    // Both limits are needed. With four chairs, chair 4 fails on m_nChairCount; with more than
    // eight, chair 8 fails on CARD_SEATS, which keeps an index inside m_nValueCounts.
    BOOL IsSeat(int nChair) const { return nChair >= 0 && nChair < CARD_SEATS && nChair < m_nChairCount; }
    int Rank(int nValue, int nLevel) const;
    int32_t* EnsureDealHands();
    // The entry's value when it holds this kind (and, for runs, this many cards); 0 for an entry of another kind.
    BOOL ThresholdFor(const CombinationEntry* pEntry, uint32_t nKind, int nCards, uint32_t* pThreshold) const;
    // nKind is what the cards are and nMask the kinds they may be played over; the two are stored
    // separately in the entry.
    void FillEntry(CombinationEntry* pEntry, uint32_t nKind, uint32_t nMask, uint32_t nValue, int nLength) const;
    // Returns a BOOL where FillEntry returns nothing, so a run can fail to be filled and the
    // caller has to look at the result.
    BOOL FillRunCards(const int32_t* pCards, int nCount, CombinationEntry* pEntry, int nStart, int nLength,
                      int nPer) const;
    // Common start of the Try members: the value counts, the wild count and the entry to fill come
    // back through the last three parameters.
    BOOL BeginTry(const int32_t* pCards, int nCount, CombinationList* pList, int32_t* pCounts, int* pWild,
                  CombinationEntry** ppEntry) const;
    // nSame cards of one value (a pair or a triple) above the entry's value.
    BOOL FindSameValue(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild, CombinationEntry* pEntry,
                       uint32_t nKind, int nSame) const;
    // nLength consecutive values of nPer cards each (a pair run or a triple run) above the entry's value.
    BOOL FindSameValueRun(const int32_t* pCards, int nCount, const int32_t* pCounts, int nWild,
                          CombinationEntry* pEntry, int nLength, uint32_t nKind, int nPer) const;

    // Members are initialised in the order declared here, whatever order a constructor lists them
    // in. This one is the exclusive upper bound of a card id.
    int m_nCardCount;
    int m_nDeckCount;
    int m_nHandLimit;
    int m_nCardInts[4];
    int32_t m_nExtraBlock[16];
    BOOL m_bHasExtraBlock;
    int m_nAuctionA;
    int m_nAuctionB;
    int m_nAuctionC;
    int m_nAuctionUpper;
    int m_nAuctionLower;
    int m_nAuctionDefault;
    // Number of records in use in m_auction; it has to stay within 0 to AUCTION_MAX_RECORDS.
    int m_nAuctionCount;
    AuctionRecord m_auction[AUCTION_MAX_RECORDS];
    int m_nAuctionBest;
    // One row per seat and one column per card value; check the chair with IsSeat before indexing
    // a row.
    int32_t m_nValueCounts[CARD_SEATS][CARD_VALUE_COUNT];
    // One flat block owned by the table, 4 x 54 = 216 ids, so the list of chair 2 starts at index
    // 108. GetDealHands lends the pointer, and callers must not free it.
    std::unique_ptr<int32_t[]> m_pDealHands;
};
