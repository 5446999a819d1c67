/*
 * Checks which moves the card rules accept: beating or throwing in a card, playing a lone card,
 * swapping the bottom card, and choosing a combination from a list of candidates. Cards are plain
 * ids in arrays padded with -1, which List builds; Entry builds a candidate and ListOf collects
 * them. The card rules just answer 1 or 0, while the combination pickers also change the list they
 * are given, so their tests look at entry 0 and the count after the call.
 */
#include "game/rules/PlayLegality.h"

#include "game/rules/CardModel.h"
#include "game/rules/Combination.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Card ids by suit and rank ("2" is rank 0, "A" rank 12).
constexpr int Card(int suit, int rank)
{
    // Each suit takes 13 consecutive ids, so the rank is the id modulo 13. The jokers lie outside
    // the four suits but share the remainders of the 2 and the 3, which is why the cases below set
    // a joker against a seen 2 and 3.
    return suit * 13 + rank;
}
constexpr int D(int rank)
{
    return Card(SUIT_DIAMONDS, rank);
}
constexpr int C(int rank)
{
    return Card(SUIT_CLUBS, rank);
}
constexpr int H(int rank)
{
    return Card(SUIT_HEARTS, rank);
}
constexpr int S(int rank)
{
    return Card(SUIT_SPADES, rank);
}
constexpr int SJ = CARD_SMALL_JOKER;
constexpr int BJ = CARD_BIG_JOKER;
constexpr int NONE = SUIT_JOKER; // no trump
constexpr int RANK_2 = 0, RANK_5 = 3, RANK_7 = 5, RANK_9 = 7, RANK_K = 11, RANK_A = 12;

// A table list as the state holds it: cards from the front, -1 after the last.
std::vector<int32_t> List(std::vector<int32_t> cards, size_t size = 54)
{
    // Padding to 54 leaves room for the whole deck and gives even an empty list real storage to
    // point at. A size smaller than the list would cut cards off its end.
    cards.resize(size, -1);
    return cards;
}

struct BeatCase {
    const char* what;
    std::vector<int32_t> table;
    std::vector<int32_t> play;
    int throwIn;
    int trump;
    int expected;
};

TEST(PlayLegality, CanBeatCard)
{
    // Trumps and jokers beat each other both ways: a joker goes over the ace of trumps, and the 2
    // of hearts as trump goes over the big joker. Jokers also beat each other in either order,
    // with or without trump. A throw-in ignores strength and asks only whether the rank is on the
    // table, for one card at a time, and a joker matches nothing on either side.
    const BeatCase cases[] = {
        {"same suit higher", {D(RANK_5)}, {D(RANK_9)}, 0, SUIT_SPADES, 1},
        {"same suit lower", {D(RANK_9)}, {D(RANK_5)}, 0, SUIT_SPADES, 0},
        {"the 2 is the lowest of its suit", {D(RANK_5)}, {D(RANK_2)}, 0, SUIT_SPADES, 0},
        {"any card beats the 2 of its suit", {D(RANK_2)}, {D(RANK_5)}, 0, SUIT_SPADES, 1},
        {"trump over plain", {D(RANK_A)}, {S(RANK_2)}, 0, SUIT_SPADES, 1},
        {"plain over trump", {S(RANK_2)}, {D(RANK_A)}, 0, SUIT_SPADES, 0},
        {"higher trump over trump", {S(RANK_5)}, {S(RANK_9)}, 0, SUIT_SPADES, 1},
        {"lower trump over trump", {S(RANK_9)}, {S(RANK_5)}, 0, SUIT_SPADES, 0},
        {"other plain suit", {D(RANK_5)}, {C(RANK_A)}, 0, SUIT_SPADES, 0},
        {"joker over trump", {S(RANK_A)}, {SJ}, 0, SUIT_SPADES, 1},
        {"heart over joker, trump hearts", {BJ}, {H(RANK_2)}, 0, SUIT_HEARTS, 1},
        {"spade over joker, trump hearts", {BJ}, {S(RANK_A)}, 0, SUIT_HEARTS, 0},
        {"joker over joker, trump hearts", {SJ}, {BJ}, 0, SUIT_HEARTS, 1},
        {"small joker over big joker", {BJ}, {SJ}, 0, SUIT_HEARTS, 1},
        {"plain over joker without trump", {SJ}, {D(RANK_A)}, 0, NONE, 0},
        {"joker over joker without trump", {BJ}, {SJ}, 0, NONE, 1},
        {"same suit without trump", {C(RANK_5)}, {C(RANK_K)}, 0, NONE, 1},
        {"other suit without trump", {C(RANK_5)}, {D(RANK_K)}, 0, NONE, 0},
        {"judged against the last table card", {D(RANK_A), C(RANK_5)}, {C(RANK_7)}, 0, SUIT_SPADES, 1},
        {"two cards in defence", {D(RANK_5)}, {D(RANK_9), D(RANK_K)}, 0, SUIT_SPADES, 0},
        {"two cards thrown in", {D(RANK_5), C(RANK_9)}, {H(RANK_5), S(RANK_9)}, 1, SUIT_SPADES, 0},
        {"no card played", {D(RANK_5)}, {}, 0, SUIT_SPADES, 0},
        {"defence on an empty table", {}, {D(RANK_9)}, 0, SUIT_DIAMONDS, 0},
        {"missing card in front of a defence", {}, {-1, D(RANK_9)}, 0, SUIT_DIAMONDS, 0},
        {"throw-in of a seen face", {D(RANK_5), S(RANK_9)}, {H(RANK_5)}, 1, SUIT_SPADES, 1},
        {"throw-in of an unseen face", {D(RANK_5), S(RANK_9)}, {H(RANK_7)}, 1, SUIT_SPADES, 0},
        {"joker with the face of a seen 2", {D(RANK_2)}, {SJ}, 1, SUIT_SPADES, 0},
        {"joker with the face of a seen 3", {D(1)}, {BJ}, 1, SUIT_SPADES, 0},
        {"face of a joker on the table is not seen", {SJ}, {D(RANK_2)}, 1, SUIT_SPADES, 0},
        {"throw-in on an empty table", {}, {D(RANK_5)}, 1, SUIT_SPADES, 0},
    };
    for (const BeatCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> table = List(c.table);
        std::vector<int32_t> play = List(c.play);
        EXPECT_EQ(CanBeatCard(table.data(), 54, play.data(), 54, c.throwIn, c.trump), c.expected);
    }
}

TEST(PlayLegality, CanBeatCardTakesTheCardOfAListWithGaps)
{
    std::vector<int32_t> table = List({D(RANK_5)});
    // The position in the list does not matter: the gaps are skipped and the 9 is judged as the
    // card played.
    std::vector<int32_t> play = List({-1, -1, D(RANK_9)});
    EXPECT_EQ(CanBeatCard(table.data(), 54, play.data(), 54, 0, SUIT_SPADES), 1);
    play = List({-1, -1, D(RANK_2)});
    EXPECT_EQ(CanBeatCard(table.data(), 54, play.data(), 54, 0, SUIT_DIAMONDS), 0);
}

TEST(PlayLegality, IsSingleCard)
{
    struct Case {
        const char* what;
        std::vector<int32_t> cards;
        int expected;
    };
    // Jokers are the exception: one alone still gives 0, and a gap in front does not hide it.
    // Trump is not passed in, so a card of the trump suit counts like any other.
    const Case cases[] = {
        {"one plain card", {D(RANK_7)}, 1},
        {"one trump-suit card", {S(RANK_2)}, 1},
        {"small joker", {SJ}, 0},
        {"big joker", {BJ}, 0},
        {"two cards", {D(RANK_7), C(RANK_7)}, 0},
        {"no card", {}, 0},
        {"a joker behind a gap", {-1, -1, SJ}, 0},
        {"a plain card behind a gap", {-1, D(RANK_7)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> cards = List(c.cards);
        EXPECT_EQ(IsSingleCard(cards.data(), 54), c.expected);
    }
    int32_t one = D(RANK_7);
    // With a count of 0 the valid card is not looked at, and a null list gives 0 instead of being
    // read.
    EXPECT_EQ(IsSingleCard(&one, 0), 0);
    EXPECT_EQ(IsSingleCard(nullptr, 54), 0);
}

TEST(PlayLegality, CanThrowIn)
{
    // Each thrown card needs its rank on the table, so a single K among matches rejects the whole
    // list. The joker lying here does not admit another joker. An empty list passes because no
    // card in it can fail, whereas CanBeatCard refuses a play without a card.
    std::vector<int32_t> table = List({D(RANK_5), S(RANK_9), SJ});
    struct Case {
        const char* what;
        std::vector<int32_t> cards;
        int expected;
    };
    const Case cases[] = {
        {"empty list", {}, 1},
        {"one seen face", {H(RANK_5)}, 1},
        {"several seen faces", {H(RANK_5), C(RANK_9), D(RANK_9)}, 1},
        {"one unseen face among them", {H(RANK_5), C(RANK_K)}, 0},
        {"a joker", {BJ}, 0},
        {"a joker among seen faces", {H(RANK_5), SJ}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> cards = List(c.cards);
        EXPECT_EQ(CanThrowIn(table.data(), 54, cards.data(), 54), c.expected);
    }
}

TEST(PlayLegality, CanSwapBottom)
{
    struct Case {
        const char* what;
        int bottom;
        int round;
        int card;
        int colourMatch;
        int expected;
    };
    // Swapping is closed in round 1. After that the card must be a real 2 of the bottom card's
    // suit, and not the bottom card itself, since one card cannot be in two places. Under the big
    // joker any 2 will do with colourMatch 0; with 1 it takes only diamonds and hearts, and the
    // small joker only clubs and spades. The ids -1 and 54 lie just outside the valid range 0 to
    // 53.
    const Case cases[] = {
        {"first game", S(RANK_9), 1, S(RANK_2), 0, 0},
        {"first game under a joker", BJ, 1, D(RANK_2), 0, 0},
        {"the 2 of the bottom suit", S(RANK_9), 2, S(RANK_2), 0, 1},
        {"the 2 of another suit", S(RANK_9), 2, H(RANK_2), 0, 0},
        {"not a 2", S(RANK_9), 2, S(RANK_5), 0, 0},
        {"the bottom card itself", S(RANK_2), 2, S(RANK_2), 0, 0},
        {"card out of range", S(RANK_9), 2, 54, 0, 0},
        {"no card", S(RANK_9), 2, -1, 0, 0},
        {"small joker has the face of a 2", S(RANK_9), 2, SJ, 0, 0},
        {"no bottom card", -1, 2, D(RANK_2), 0, 0},
        {"bottom card out of range", 54, 2, D(RANK_2), 0, 0},
        {"big joker, any 2: diamonds", BJ, 2, D(RANK_2), 0, 1},
        {"big joker, any 2: clubs", BJ, 2, C(RANK_2), 0, 1},
        {"big joker, any 2: hearts", BJ, 2, H(RANK_2), 0, 1},
        {"big joker, any 2: spades", BJ, 2, S(RANK_2), 0, 1},
        {"big joker matched: diamonds", BJ, 2, D(RANK_2), 1, 1},
        {"big joker matched: clubs", BJ, 2, C(RANK_2), 1, 0},
        {"big joker matched: hearts", BJ, 2, H(RANK_2), 1, 1},
        {"big joker matched: spades", BJ, 2, S(RANK_2), 1, 0},
        {"small joker matched: diamonds", SJ, 2, D(RANK_2), 1, 0},
        {"small joker matched: clubs", SJ, 2, C(RANK_2), 1, 1},
        {"small joker matched: hearts", SJ, 2, H(RANK_2), 1, 0},
        {"small joker matched: spades", SJ, 2, S(RANK_2), 1, 1},
        {"a joker is never taken for a joker", SJ, 2, BJ, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CanSwapBottom(c.bottom, c.round, c.card, c.colourMatch), c.expected);
    }
}

CombinationEntry Entry(uint32_t kind, uint32_t mask, uint32_t value, std::vector<int32_t> cards)
{
    CombinationEntry entry;
    // Clearing comes first because it leaves -1 after the last card, which the check on
    // nCards[nLength] below depends on.
    ClearCombinationEntry(&entry);
    entry.nKind = kind;
    entry.nKindMask = mask;
    entry.nValue = value;
    entry.nLength = static_cast<int32_t>(cards.size());
    for (size_t i = 0; i < cards.size(); ++i)
        entry.nCards[i] = cards[i];
    return entry;
}

CombinationList ListOf(std::vector<CombinationEntry> entries)
{
    CombinationList list;
    ClearCombinationList(&list);
    for (size_t i = 0; i < entries.size(); ++i)
        list.entries[i] = entries[i];
    list.nCount = static_cast<int32_t>(entries.size());
    return list;
}

// The value is the rank index plus one, so the pair of value 5 holds cards of rank 4 and the
// single ace has 13. The bomb's value of 3 is lower than either pair's, so where it wins, it wins
// by its kind.
const CombinationEntry kPair5 = Entry(COMBO_PAIR, COMBO_PAIR, 5, {D(4), C(4)});
const CombinationEntry kPair9 = Entry(COMBO_PAIR, COMBO_PAIR, 9, {D(8), H(8)});
const CombinationEntry kBomb = Entry(COMBO_BOMB, COMBO_MASK_BOMB, 3, {D(2), C(2), H(2), S(2)});
const CombinationEntry kSingle = Entry(COMBO_SINGLE, COMBO_SINGLE, 13, {D(RANK_A)});

TEST(PlayLegality, PickBestCombination)
{
    struct Case {
        const char* what;
        std::vector<CombinationEntry> entries;
        int expectedCount;
        CombinationEntry expectedFirst;
    };
    // A better entry is moved to the front and the count drops to 1. If none is better, the list
    // keeps its length: pair 9 followed by pair 5 stays at 2. The choice is therefore read from
    // entry 0 and not from the count.
    const Case cases[] = {
        {"one entry stays", {kPair5}, 1, kPair5},
        {"a bomb takes over a pair", {kPair5, kBomb}, 1, kBomb},
        {"the higher pair", {kPair5, kPair9}, 1, kPair9},
        {"a lower pair is no better", {kPair9, kPair5}, 2, kPair9},
        {"a single cannot be played over a pair", {kPair5, kSingle}, 2, kPair5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CombinationList list = ListOf(c.entries);
        EXPECT_EQ(PickBestCombination(&list), 1);
        EXPECT_EQ(list.nCount, c.expectedCount);
        const CombinationEntry& first = list.entries[0];
        EXPECT_EQ(first.nKind, c.expectedFirst.nKind);
        EXPECT_EQ(first.nValue, c.expectedFirst.nValue);
        // The length goes with the cards, so entry 0 is whole when it is sent.
        EXPECT_EQ(first.nLength, c.expectedFirst.nLength);
        // For the bomb this compares nCards[3], and the next check expects -1 in nCards[4], so all
        // four cards must have moved and not only the two slots the pair had used.
        EXPECT_EQ(first.nCards[first.nLength - 1], c.expectedFirst.nCards[c.expectedFirst.nLength - 1]);
        EXPECT_EQ(first.nCards[first.nLength], -1);
    }
    CombinationList empty = ListOf({});
    // An empty list returns 1 as well, so the result does not say that a combination was found;
    // nCount does.
    EXPECT_EQ(PickBestCombination(&empty), 1);
    EXPECT_EQ(empty.nCount, 0);
}

TEST(PlayLegality, PickBeatingCombination)
{
    CombinationEntry straight5 = Entry(COMBO_STRAIGHT, COMBO_STRAIGHT, 102, {D(1), C(2), H(3), S(4), D(5)});
    CombinationEntry straight6 = Entry(COMBO_STRAIGHT, COMBO_STRAIGHT, 103, {D(2), C(3), H(4), S(5), D(6), C(7)});
    CombinationEntry straight5High = Entry(COMBO_STRAIGHT, COMBO_STRAIGHT, 104, {D(3), C(4), H(5), S(6), D(7)});
    CombinationEntry pairRun2 = Entry(COMBO_PAIR_RUN, COMBO_PAIR_RUN, 2003, {D(2), C(2), D(3), C(3)});
    CombinationEntry pairRun3 = Entry(COMBO_PAIR_RUN, COMBO_PAIR_RUN, 3004, {D(3), C(3), D(4), C(4), D(5), C(5)});

    struct Case {
        const char* what;
        CombinationEntry target;
        std::vector<CombinationEntry> entries;
        int expected;
        int expectedCount;
        uint32_t expectedValue;
        int expectedLength;
    };
    // Runs compete only with runs of the same length, whatever their values: against five cards of
    // value 102, the six cards of value 103 are skipped and the five of value 104 are chosen. A
    // bomb of value 3 beats a pair of value 9 because the kind is weighed before the value.
    const Case cases[] = {
        {"a higher pair", kPair5, {kPair9}, 1, 1, 9, 2},
        {"an equal pair does not beat", kPair9, {kPair9}, 0, 1, 9, 2},
        {"a lower pair does not beat", kPair9, {kPair5}, 0, 1, 5, 2},
        {"a bomb beats a pair", kPair9, {kPair5, kBomb}, 1, 1, 3, 4},
        {"a pair does not beat a bomb", kBomb, {kPair9}, 0, 1, 9, 2},
        {"straight of another length is ignored", straight5, {straight6}, 0, 1, 103, 6},
        {"straight of the same length", straight5, {straight6, straight5High}, 1, 1, 104, 5},
        {"pair run of another length is ignored", pairRun2, {pairRun3}, 0, 1, 3004, 6},
        {"empty list", kPair5, {}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CombinationList list = ListOf(c.entries);
        EXPECT_EQ(PickBeatingCombination(&c.target, &list), c.expected);
        // Without a beating entry the count stays as it was and entry 0 is still the first
        // candidate, so only the return value tells whether it may be played.
        EXPECT_EQ(list.nCount, c.expected ? 1 : static_cast<int>(c.entries.size()));
        if (list.nCount > 0) {
            EXPECT_EQ(list.entries[0].nValue, c.expected ? c.expectedValue : c.entries[0].nValue);
            if (c.expected) {
                EXPECT_EQ(list.entries[0].nLength, c.expectedLength);
            }
        }
    }
}

TEST(PlayLegality, CardLayerPickerIgnoresRunLength)
{
    CombinationEntry straight5 = Entry(COMBO_STRAIGHT, COMBO_STRAIGHT, 102, {D(1), C(2), H(3), S(4), D(5)});
    CombinationEntry straight6 = Entry(COMBO_STRAIGHT, COMBO_STRAIGHT, 103, {D(2), C(3), H(4), S(5), D(6), C(7)});
    // This is the six-card straight that PickBeatingCombination skips. Here 103 against 102 is
    // enough, and the lengths of 6 and 5 are not compared.
    CombinationList list = ListOf({straight6});
    EXPECT_EQ(PickBeatingCombinationAnyLength(&straight5, &list), 1);
    EXPECT_EQ(list.nCount, 1);
    EXPECT_EQ(list.entries[0].nLength, 6);
}

TEST(PlayLegality, PickersReadAtMostFiveEntries)
{
    CombinationList list = ListOf({kPair5, kPair5, kPair5, kPair5, kPair5});
    // The count now claims far more entries than were filled in, so the pickers have to stop at
    // five by themselves or they would read on past the filled entries. Five equal pairs offer
    // nothing better than the first and nothing that beats a pair of value 9.
    list.nCount = 1000;
    EXPECT_EQ(PickBestCombination(&list), 1);
    EXPECT_EQ(PickBeatingCombination(&kPair9, &list), 0);
}

} // namespace
