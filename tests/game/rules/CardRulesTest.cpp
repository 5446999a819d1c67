/*
 * Feeds small hands of card ids to the rules and checks how they are classified, searched,
 * compared, moved, counted and bid on. FindCombination appends what it recognises to a list that
 * the caller clears first; the kind, mask and value of such an entry are what CombinationBeats
 * compares. CountByValue prepares the counts that FindSingle needs. In the card arrays -1 marks an
 * empty slot. Most tests use rules that promote no value, so a card's value is its rank + 1.
 */
#include "game/rules/CardRules.h"
#include "game/rules/VeskTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Card ids: suit * 13 + rank, rank 0 the "2" .. 12 the "A".
constexpr int Card(int nSuit, int nRank)
{
    // Card(2, 5) is 2 * 13 + 5 = 31, and its value is 31 % 13 + 1 = 6. Adding 54 gives the same
    // card of the second deck.
    return nSuit * 13 + nRank;
}

// A card layer with the card games' default level (no value promoted) and n decks of this game's cards.
CCardRules MakeRules(int nDecks = 1)
{
    // The arguments go by position: the fifth is the flags, 0 here, and the 400 is the upper bid
    // limit. The card total grows with the decks, so that ids from 54 on are valid with two.
    return CCardRules(-1, -1, 1, 4, 0, 0, 3, 54 * nDecks, nDecks, 54, 0, 16, 13, 0, nullptr, 30, 4, 2, 400, 0, 100,
                      CardValue, CardSuit, CardFace, CardPoints, CardSortValue, VeskLevelRank);
}

std::vector<int32_t> Cards(std::initializer_list<int> ids)
{
    return std::vector<int32_t>(ids.begin(), ids.end());
}

// An entry has a fixed number of slots, and the unused ones hold -1.
std::vector<int32_t> EntryCards(const CombinationEntry& entry)
{
    std::vector<int32_t> out;
    for (int32_t c : entry.nCards)
        if (c != -1) out.push_back(c);
    return out;
}

// Straights are valued 100 + their lowest value: 3-7 starts at value 2 and gives 102, while A-5
// counts the ace below the "2" and gives 100. Runs of pairs or triples are the lowest value + 1000
// for each group, so 3344 gives 2 + 2000. A plane is 10000 per triple + 100 * its lowest triple +
// its lowest pair: 20000 + 200 + 4.
TEST(CardRules, FindCombinationClassifiesEachKind)
{
    const struct {
        const char* pszName;
        int nDecks;
        std::vector<int32_t> cards;
        // Bit set of the kinds to look for. The straight flush, the big bomb and the any kind are
        // asked for by name in their own cases.
        uint32_t nKinds;
        // A triple with a pair is valued triple * 10000 + pair, so the triple decides first: 5 *
        // 10000 + 12. Bombs add 10000 for each card beyond four, so five cards of value 7 give
        // 10007 and beat any bomb of four.
        uint32_t nKind, nMask, nValue;
        int nLength;
    } kCases[] = {
        {"single", 1, Cards({Card(2, 5)}), 0x81767, COMBO_SINGLE, COMBO_SINGLE, 6, 1},
        {"pair", 1, Cards({Card(0, 3), Card(2, 3)}), 0x81767, COMBO_PAIR, COMBO_PAIR, 4, 2},
        {"triple", 1, Cards({Card(0, 9), Card(1, 9), Card(3, 9)}), 0x81767, COMBO_TRIPLE, COMBO_TRIPLE, 10, 3},
        {"triple with pair", 1, Cards({Card(0, 4), Card(1, 4), Card(2, 4), Card(0, 11), Card(3, 11)}), 0x81767,
         COMBO_TRIPLE_PAIR, COMBO_TRIPLE_PAIR, 5 * 10000 + 12, 5},
        {"straight 3-7", 1, Cards({Card(0, 1), Card(1, 2), Card(2, 3), Card(3, 4), Card(0, 5)}), 0x81767,
         COMBO_STRAIGHT, COMBO_STRAIGHT, 102, 5},
        {"straight 10-A", 1, Cards({Card(0, 8), Card(1, 9), Card(2, 10), Card(3, 11), Card(0, 12)}), 0x81767,
         COMBO_STRAIGHT, COMBO_STRAIGHT, 109, 5},
        {"straight flush 3-7", 1, Cards({Card(2, 1), Card(2, 2), Card(2, 3), Card(2, 4), Card(2, 5)}),
         COMBO_STRAIGHT_FLUSH, COMBO_STRAIGHT_FLUSH, 0, 102, 5},
        {"straight flush A-5", 1, Cards({Card(1, 12), Card(1, 0), Card(1, 1), Card(1, 2), Card(1, 3)}),
         COMBO_STRAIGHT_FLUSH, COMBO_STRAIGHT_FLUSH, 0, 100, 5},
        {"pair run 3344", 1, Cards({Card(0, 1), Card(1, 1), Card(0, 2), Card(1, 2)}), 0x81767, COMBO_PAIR_RUN,
         COMBO_PAIR_RUN, 2 + 2000, 4},
        {"triple run 333444", 1, Cards({Card(0, 1), Card(1, 1), Card(2, 1), Card(0, 2), Card(1, 2), Card(2, 2)}),
         0x81767, COMBO_TRIPLE_RUN, COMBO_TRIPLE_RUN, 2 + 2000, 6},
        {"plane 333444 5566", 1,
         Cards({Card(0, 1), Card(1, 1), Card(2, 1), Card(0, 2), Card(1, 2), Card(2, 2), Card(0, 3), Card(1, 3),
                Card(0, 4), Card(1, 4)}),
         0x81767, COMBO_PLANE, COMBO_PLANE, 20000 + 200 + 4, 10},
        {"bomb of four", 1, Cards({Card(0, 6), Card(1, 6), Card(2, 6), Card(3, 6)}), 0x81767, COMBO_BOMB,
         COMBO_MASK_BOMB, 7, 4},
        {"bomb of five, two decks", 2, Cards({Card(0, 6), Card(1, 6), Card(2, 6), Card(3, 6), 54 + Card(0, 6)}),
         0x81767, COMBO_BOMB, COMBO_MASK_BOMB, 7 + 10000, 5},
        {"big bomb of six", 2,
         Cards({Card(0, 6), Card(1, 6), Card(2, 6), Card(3, 6), 54 + Card(0, 6), 54 + Card(1, 6)}), COMBO_BIG_BOMB,
         COMBO_BIG_BOMB, 0, 7 + 20000, 6},
        {"four jokers", 2, Cards({52, 53, 106, 107}), 0x81767, COMBO_FOUR_JOKERS, COMBO_MASK_FOUR_JOKERS, 1, 4},
        {"any cards", 1, Cards({Card(0, 1), Card(3, 7), 52}), COMBO_ANY, COMBO_ANY, COMBO_MASK_FOUR_JOKERS, 1, 3},
    };
    for (const auto& c : kCases) {
        CCardRules rules = MakeRules(c.nDecks);
        CombinationList list;
        // FindCombination appends, so an uncleared list would carry old or undefined entries into
        // the count.
        ClearCombinationList(&list);
        ASSERT_TRUE(rules.FindCombination(0, c.cards.data(), static_cast<int>(c.cards.size()), &list, c.nKinds))
            << c.pszName;
        ASSERT_EQ(list.nCount, 1) << c.pszName;
        const CombinationEntry& e = list.entries[0];
        EXPECT_EQ(e.nKind, c.nKind) << c.pszName;
        EXPECT_EQ(e.nKindMask, c.nMask) << c.pszName;
        EXPECT_EQ(e.nValue, c.nValue) << c.pszName;
        EXPECT_EQ(e.nLength, c.nLength) << c.pszName;
        // The entry may hold the cards in another order than they were passed, so both sides are
        // sorted and compared as sets.
        std::vector<int32_t> got = EntryCards(e), want = c.cards;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.pszName;
    }
}

// A refusal returns false and adds nothing to the list. Id 200 lies outside the 54 cards and is
// treated like an empty slot, so even COMBO_ANY finds no card in the last case.
TEST(CardRules, FindCombinationRefusesSetsThatFormNoKind)
{
    const struct {
        const char* pszName;
        std::vector<int32_t> cards;
        uint32_t nKinds;
    } kCases[] = {
        {"two values", Cards({Card(0, 3), Card(1, 4)}), 0x81767},
        {"straight with a gap", Cards({Card(0, 1), Card(1, 2), Card(2, 3), Card(3, 4), Card(0, 6)}), 0x81767},
        {"flush kind over mixed suits", Cards({Card(0, 1), Card(1, 2), Card(2, 3), Card(3, 4), Card(0, 5)}),
         COMBO_STRAIGHT_FLUSH},
        {"a bomb longer than one deck holds", Cards({Card(0, 6), Card(1, 6), Card(2, 6), Card(3, 6), Card(0, 7)}),
         COMBO_BOMB},
        {"nothing but gaps", Cards({-1, -1, 200}), 0x81767 | COMBO_ANY},
    };
    for (const auto& c : kCases) {
        CCardRules rules = MakeRules();
        CombinationList list;
        ClearCombinationList(&list);
        EXPECT_FALSE(rules.FindCombination(0, c.cards.data(), static_cast<int>(c.cards.size()), &list, c.nKinds))
            << c.pszName;
        EXPECT_EQ(list.nCount, 0) << c.pszName;
    }
}

TEST(CardRules, KindsAreTriedInOrderAndTheListHoldsFive)
{
    CCardRules rules = MakeRules();
    // The empty slot in the middle is passed over: three slots, but a pair of length 2.
    const int32_t nPair[] = {Card(0, 3), -1, Card(2, 3)};
    CombinationList list;
    ClearCombinationList(&list);
    ASSERT_TRUE(rules.FindCombination(0, nPair, 3, &list, 0x81767 | COMBO_ANY));
    ASSERT_EQ(list.nCount, 2);
    EXPECT_EQ(list.entries[0].nKind, COMBO_PAIR);
    EXPECT_EQ(list.entries[1].nKind, COMBO_ANY);
    EXPECT_EQ(list.entries[1].nLength, 2);

    // The list is not cleared between the calls, so the three pairs join the two entries already
    // there, 2 + 3 = 5, and fill it.
    for (int i = 0; i < 3; i++)
        rules.FindCombination(0, nPair, 3, &list, COMBO_PAIR);
    EXPECT_EQ(list.nCount, 5);
    EXPECT_FALSE(rules.TryPair(nPair, 3, 2, &list)) << "a sixth entry does not fit";
    EXPECT_EQ(list.nCount, 5);
}

TEST(CardRules, SingleValuesFollowTheLevel)
{
    // This game's table promotes the "2" (level 1) above the jokers.
    CVeskTable table;
    const int32_t nTwo[] = {Card(3, 0)};
    CombinationList list;
    ClearCombinationList(&list);
    // The entry holds the rank after promotion, 20, and not the plain value 1 of the "2".
    ASSERT_TRUE(table.FindCombination(0, nTwo, 1, &list, COMBO_SINGLE));
    EXPECT_EQ(list.entries[0].nValue, 20u);
}

// Each call looks for the next value above the one in the entry. The hand has values 4, 8, 6 and
// 14 and is found in rising order, whatever its own order; above 14 nothing is left and the loop
// ends.
TEST(CardRules, FindMembersClimbAboveTheEntryValue)
{
    CCardRules rules = MakeRules();
    const int32_t nHand[] = {Card(0, 3), Card(1, 7), Card(2, 5), 52};
    int32_t nCounts[CARD_VALUE_COUNT] = {};
    int nWild = 0;
    // The search relies on these counts, so they have to be built from the same hand beforehand.
    rules.CountByValue(nHand, 4, nCounts, CARD_VALUE_COUNT, &nWild);
    CombinationEntry entry;
    ClearCombinationEntry(&entry);
    std::vector<uint32_t> values;
    while (rules.FindSingle(nHand, 4, nCounts, nWild, &entry))
        values.push_back(entry.nValue);
    EXPECT_EQ(values, (std::vector<uint32_t>{4, 6, 8, 14}));
    EXPECT_EQ(entry.nCards[0], 52) << "a failed search leaves the entry";
}

// The first argument lies on the table and the second tries to beat it. The bomb of value 3 beats
// a pair of value 5 because its mask covers pairs, while a single of value 20 shares no kind with
// the pair and fails however high it is.
TEST(CardRules, CombinationBeatsByMaskAndValue)
{
    CCardRules rules = MakeRules();
    CombinationEntry pair{}, higherPair{}, bomb{}, single{};
    pair = {COMBO_PAIR, COMBO_PAIR, 5, 2, {}};
    higherPair = {COMBO_PAIR, COMBO_PAIR, 6, 2, {}};
    bomb = {COMBO_BOMB, COMBO_MASK_BOMB, 3, 4, {}};
    single = {COMBO_SINGLE, COMBO_SINGLE, 20, 1, {}};
    EXPECT_TRUE(rules.CombinationBeats(&pair, &higherPair));
    EXPECT_FALSE(rules.CombinationBeats(&higherPair, &pair));
    EXPECT_TRUE(rules.CombinationBeats(&pair, &bomb)) << "a bomb covers a pair";
    EXPECT_FALSE(rules.CombinationBeats(&bomb, &pair));
    EXPECT_FALSE(rules.CombinationBeats(&pair, &single));
}

// Value 6 is rank 5, so ids 44, 5 and 31 are taken and arrive as 5, 31, 44 behind the card already
// there. Their source slots become -1, and the card of another value stays where it is.
TEST(CardRules, MoveCardsOfValueAppendsSortedAndTakesFromTheSource)
{
    CCardRules rules = MakeRules();
    int32_t nOut[8] = {Card(0, 0), -1, -1, -1, -1, -1, -1, -1};
    int32_t nSrc[] = {Card(3, 5), Card(1, 2), Card(0, 5), Card(2, 5)};
    EXPECT_EQ(rules.MoveCardsOfValue(nOut, 8, nSrc, 4, 6, 3, -1), 3);
    EXPECT_EQ(nOut[0], Card(0, 0));
    EXPECT_EQ(nOut[1], Card(0, 5));
    EXPECT_EQ(nOut[2], Card(2, 5));
    EXPECT_EQ(nOut[3], Card(3, 5));
    EXPECT_EQ(nSrc[0], -1);
    EXPECT_EQ(nSrc[1], Card(1, 2));
    int32_t nFull[2] = {1, 2};
    // The source still holds a card of value 3, so the result of 0 comes from the full target and
    // not from a missing card.
    EXPECT_EQ(rules.MoveCardsOfValue(nFull, 2, nSrc, 4, 3, 1, -1), 0) << "no room after the last card";
}

TEST(CardRules, CountsByValue)
{
    CCardRules rules = MakeRules();
    const int32_t nCards[] = {Card(0, 4), Card(2, 4), 53, -1, Card(1, 0)};
    int32_t nCounts[CARD_VALUE_COUNT] = {};
    // The card of value 1 lies behind the gap and is not counted, so this function suits hands
    // without gaps. CountByValue below skips gaps and finds all 4 cards.
    EXPECT_EQ(CountCardValues(nCards, 5, nCounts, 0), 3) << "stops at the first gap";
    EXPECT_EQ(nCounts[5], 2);
    EXPECT_EQ(nCounts[VALUE_BIG_JOKER], 1);
    EXPECT_EQ(nCounts[1], 0);

    int32_t nAll[CARD_VALUE_COUNT] = {};
    // Starts at -1 so that the 0 checked later must have been written by the call.
    int nWild = -1;
    EXPECT_EQ(rules.CountByValue(nCards, 5, nAll, CARD_VALUE_COUNT, &nWild), 4);
    EXPECT_EQ(nWild, 0);
    EXPECT_EQ(nAll[1], 1);
    EXPECT_EQ(rules.CountValidCards(nCards, 5), 4);
}

TEST(CardRules, HigherBidsWinTheAuction)
{
    // Same set-up as MakeRules for one deck apart from the flag, which ends the auction once all
    // four chairs have bid or passed.
    CCardRules rules(-1, -1, 1, 4, TABLE_FLAG_AUCTION_ONE_ROUND, 0, 3, 54, 1, 54, 0, 16, 13, 0, nullptr, 30, 4, 2, 400,
                     0, 100, CardValue, CardSuit, CardFace, CardPoints, CardSortValue, VeskLevelRank);
    const struct {
        int nChair, nPass, nValue;
        BOOL bFinished;
    } kBids[] = {{3, 0, 120, FALSE}, {2, 1, 0, FALSE}, {1, 0, 150, FALSE}, {0, 1, 0, TRUE}};
    for (const auto& b : kBids) {
        BidRecord bid{};
        bid.nChair = b.nChair;
        bid.nPass = b.nPass;
        bid.nValue = b.nValue;
        // Set to neither TRUE nor FALSE, so the check fails if AuctionBid does not write it.
        BOOL bFinished = -1;
        EXPECT_EQ(rules.AuctionBid(&bid, &bFinished), 1);
        EXPECT_EQ(bFinished, b.bFinished) << b.nChair;
        // The turn is checked while the auction runs; after the last bid there is no next bidder
        // to expect.
        if (!bFinished) {
            EXPECT_EQ(rules.GetCurrentChair(), rules.NextChair(b.nChair));
        }
    }
    EXPECT_EQ(rules.GetAuctionBest(), 150);
    EXPECT_EQ(rules.GetBankerChair(), 1);

    // Without the one-round flag, a single bid of 400 still ends the auction, before the other
    // three chairs have had a turn.
    CCardRules outright = MakeRules();
    BidRecord top{};
    top.nChair = 2;
    top.nValue = 400;
    BOOL bFinished = FALSE;
    outright.AuctionBid(&top, &bFinished);
    EXPECT_TRUE(bFinished) << "a bid at the upper limit wins at once";
    EXPECT_EQ(outright.GetBankerChair(), 2);
}

} // namespace
