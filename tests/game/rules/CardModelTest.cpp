/*
 * Checks how a card id turns into value, suit, face, points, sort rank and code, first on picked
 * ids and then on a whole deck. The Get functions are held against fixed numbers and against the
 * direct functions such as CardSortValue. The callback table is shared by the whole process and
 * accepts one installation, so no test may rely on being the first to install it.
 */
#include "game/rules/CardModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// One id with its expected attributes. In the rows a plain card's code is suit * 14 + value, so id
// 25 gives 14 + 13 = 27, while the jokers have 57 and 58. Id -1 gives 0 throughout, and id 54
// repeats id 0 from the second deck.
struct CardCase {
    int card;
    int value;
    int suit;
    int face;
    int points;
    int sortLevel1;
    int sortLevel13;
    int code;
};

// Ids at the suit borders, the jokers and a second deck, with the levels the view sorts by (1 and 13).
const CardCase kCards[] = {
    {-1, 0, 0, 0, 0, 0, 0, 0},      {0, 1, 0, 1, 0, 20, 1, 1},      {1, 2, 0, 2, 0, 2, 2, 2},
    {3, 4, 0, 4, 5, 4, 4, 4},       {8, 9, 0, 9, 10, 9, 9, 9},      {11, 12, 0, 12, 10, 12, 12, 12},
    {12, 13, 0, 13, 0, 13, 20, 13}, {13, 1, 1, 1, 0, 20, 1, 15},    {25, 13, 1, 13, 0, 13, 20, 27},
    {26, 1, 2, 1, 0, 20, 1, 29},    {38, 13, 2, 13, 0, 13, 20, 41}, {39, 1, 3, 1, 0, 20, 1, 43},
    {51, 13, 3, 13, 0, 13, 20, 55}, {52, 14, 5, 1, 0, 14, 14, 57},  {53, 15, 5, 2, 0, 15, 15, 58},
    {54, 1, 0, 1, 0, 20, 1, 1},     {106, 14, 5, 1, 0, 14, 14, 57}, {107, 15, 5, 2, 0, 15, 15, 58},
};

TEST(CardModel, AttributesOfEachCase)
{
    for (const CardCase& c : kCards) {
        SCOPED_TRACE(c.card);
        EXPECT_EQ(GetCardValue(c.card), c.value);
        EXPECT_EQ(GetCardSuit(c.card), c.suit);
        EXPECT_EQ(GetCardFace(c.card), c.face);
        EXPECT_EQ(CardPoints(c.card, 0), c.points);
        EXPECT_EQ(GetCardSortValue(c.card, 1), c.sortLevel1);
        EXPECT_EQ(GetCardSortValue(c.card, 13), c.sortLevel13);
        EXPECT_EQ(CardSortValue(c.card, 1, 0), c.sortLevel1);
        EXPECT_EQ(CardCode(c.card), c.code);
    }
}

// Each suit holds 5 + 10 + 10 = 25 points, in values 4, 9 and 12, which makes 100 for the deck.
TEST(CardModel, WholeDeckAtTheViewLevels)
{
    int points = 0;
    for (int card = 0; card < CARDS_PER_DECK; ++card) {
        SCOPED_TRACE(card);
        int value = GetCardValue(card);
        bool bJoker = card >= CARD_SMALL_JOKER;
        // Jokers continue above the 13 plain values: 52 - 38 = 14 and 53 - 38 = 15.
        EXPECT_EQ(value, bJoker ? card - 38 : card % 13 + 1);
        EXPECT_EQ(GetCardSuit(card), bJoker ? SUIT_JOKER : card / 13);
        EXPECT_EQ(IsJoker(card), bJoker);
        for (int level : {1, 13}) {
            int expected = value == level ? LEVEL_RANK_PROMOTED : value;
            EXPECT_EQ(GetCardSortValue(card, level), expected);
        }
        // Code 0 is what id -1 gets, so a real card must start at 1.
        EXPECT_GE(CardCode(card), 1);
        EXPECT_LT(CardCode(card), CARD_CODE_COUNT);
        points += CardPoints(card, 0);
    }
    EXPECT_EQ(points, 100);
}

// The first function lifts whatever value equals the level to 20, above the jokers' 14 and 15. The
// generic one moves the jokers to 21 and 22, so they stay above a promoted card.
TEST(CardModel, LevelRanks)
{
    EXPECT_EQ(VeskLevelRank(1, 1), 20);
    EXPECT_EQ(VeskLevelRank(14, 1), 14);
    EXPECT_EQ(VeskLevelRank(15, 15), 20);
    EXPECT_EQ(GenericLevelRank(14, 1), 21);
    EXPECT_EQ(GenericLevelRank(15, 1), 22);
    EXPECT_EQ(GenericLevelRank(5, 5), 20);
    EXPECT_EQ(GenericLevelRank(5, 1), 5);
}

// Its 7 differs from the true value 6 of card 5, so a table that was replaced would show.
int ConstantValue(int, int)
{
    return 7;
}

TEST(CardModel, CallbacksAreInstalledOnceAndKeepThisGame)
{
    // Whatever installed first (this game's table or nothing), a later set cannot change the attributes.
    InstallCardCallbacks(VeskCardCallbacks());
    CardCallbacks other = VeskCardCallbacks();
    other.pfnValue = ConstantValue;
    // A refused installation returns 0 and leaves the first table in place.
    EXPECT_EQ(InstallCardCallbacks(other), 0);
    EXPECT_EQ(GetCardValue(5), 6);
    CardCallbacks installed = GetCardCallbacks();
    EXPECT_EQ(installed.pfnValue, &CardValue);
    EXPECT_EQ(installed.pfnLevelRank, &VeskLevelRank);
    EXPECT_EQ(installed.pfnSortValue, &CardSortValue);
}

TEST(CardModel, TablesOnSeveralThreadsReadTheSameAttributes)
{
    // Shared by four threads, hence atomic. The threads just count, and the check runs once after
    // they end.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&wrong] {
            for (int i = 0; i < 2000; ++i) {
                // Installing on each pass makes installations overlap with the reads of the other
                // threads.
                InstallCardCallbacks(VeskCardCallbacks());
                int card = i % CARDS_PER_DECK;
                if (GetCardSortValue(card, 1) != CardSortValue(card, 1, 0) || GetCardSuit(card) != CardSuit(card, 0))
                    ++wrong;
            }
        });
    }
    // The threads hold a reference to wrong, so they must end before it is read or goes out of
    // scope.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The bytes are written as escapes, so the test does not depend on the encoding of the source.
// Faces start at 1 and the tables at 0, hence the - 1.
TEST(CardModel, NameTablesAreGbk)
{
    EXPECT_STREQ(SuitNames[SUIT_DIAMONDS], "\xB7\xBD\xBF\xE9");                      // 方块
    EXPECT_STREQ(SuitNames[SUIT_SPADES], "\xBA\xDA\xCC\xD2");                        // 黑桃
    EXPECT_STREQ(JokerNames[GetCardFace(CARD_SMALL_JOKER) - 1], "\xD0\xA1\xCD\xF5"); // 小王
    EXPECT_STREQ(JokerNames[GetCardFace(CARD_BIG_JOKER) - 1], "\xB4\xF3\xCD\xF5");   // 大王
    EXPECT_STREQ(RankNames[GetCardFace(8) - 1], "10");
    EXPECT_STREQ(RankNames[GetCardFace(12) - 1], "A");
    EXPECT_STREQ(RankNames[13], "");
    EXPECT_STREQ(CardSoundWords[SOUND_WORD_TRUMP], "Main");
    EXPECT_STREQ(CardSoundWords[SOUND_WORD_COLLECT], "Collect");
}

} // namespace
