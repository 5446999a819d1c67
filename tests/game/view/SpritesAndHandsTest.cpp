// Card sprites and hands: the image sizes by window width, the own hand's places per size class, the hand queries
// and the layout of the other hands with their counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/scene/PictureObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "tests/game/view/ViewBench.h"

using namespace viewbench;

namespace {

TEST(SpriteTest, TheSizeClassFollowsTheTableWidth)
{
    struct Case {
        int w;
        int sizeClass, faceW, faceH, smallW, smallH, spacing;
    };
    const Case cases[] = {{1000, 1, 71, 96, 50, 68, 16},
                          {1001, 2, 82, 110, 50, 68, 20},
                          {1400, 2, 82, 110, 50, 68, 20},
                          {1401, 3, 98, 132, 71, 96, 22}};
    for (const Case& c : cases) {
        ViewBench b(c.w, 760);
        CCardSpriteBase* p = b.Table()->GetSprite(0);
        p->LoadSizeSet();
        EXPECT_EQ(p->m_nSizeClass, c.sizeClass) << c.w;
        EXPECT_EQ(p->m_nFaceWidth, c.faceW) << c.w;
        EXPECT_EQ(p->m_nFaceHeight, c.faceH) << c.w;
        EXPECT_EQ(p->m_nSmallWidth, c.smallW) << c.w;
        EXPECT_EQ(p->m_nSmallHeight, c.smallH) << c.w;
        EXPECT_EQ(p->GetHandSpacing(), c.spacing) << c.w;
    }
}

TEST(SpriteTest, FacesRowsAndTheSelectionFlags)
{
    ViewBench b(1000, 700);
    CCardSpriteBase* p = b.Table()->GetSprite(0);
    EXPECT_EQ(p->GetFaceIndex(53), 53);
    EXPECT_EQ(p->GetFaceIndex(54), 0);
    EXPECT_EQ(p->GetFaceIndex(215), 53);
    // A row of 4 and of 3 cards 71 + 20 apart, around the view's centre.
    p->m_nFaceWidth = 71;
    for (const auto& [count, offsets] : std::vector<std::pair<int, std::vector<int>>>{{4, {-137, -46, 45, 136}},
                                                                                        {3, {-91, 0, 91}}}) {
        p->m_nGroupCount = count;
        for (int i = 0; i < count; ++i) {
            p->m_nIndex = i;
            EXPECT_EQ(p->GetRowPoint().x, 500 + offsets[static_cast<size_t>(i)]) << count << " " << i;
            EXPECT_EQ(p->GetRowPoint().y, 175);
        }
    }
    p->m_bMarked = TRUE;
    p->Lower();
    EXPECT_FALSE(p->m_bMarked);
    EXPECT_FALSE(p->m_bRaised);
    p->m_bMarked = TRUE;
    p->RaiseWithTime();
    EXPECT_TRUE(p->m_bRaised);
    EXPECT_FALSE(p->m_bMarked);
    EXPECT_EQ(p->m_dwPressTime, b.Now());
}

TEST(HandLayoutTest, TheOwnHandIsACentredRowAboveTheBoardPerSizeClass)
{
    struct Case {
        int w, h;
        int faceW, faceH, spacing;
    };
    const Case cases[] = {{1000, 700, 71, 96, 16}, {1280, 800, 82, 110, 20}, {1600, 900, 98, 132, 22}};
    const std::vector<int32_t> hand = {0, 14, 28, 42, 5, 19, 33, 52};
    for (const Case& c : cases) {
        ViewBench b(c.w, c.h, [](TestApp& app) { SeatFour(app); });
        CCardTableView* v = b.Table();
        DealHands(v, hand, 6);
        // Every own card: face up at the face size, one spacing apart, centred, a raised one 10 higher.
        std::vector<CCardSpriteBase*> own;
        for (int i = 0; i < 54; ++i)
            if (v->IsOwnHandSprite(v->GetSprite(i))) own.push_back(v->GetSprite(i));
        ASSERT_EQ(own.size(), hand.size());
        std::sort(own.begin(), own.end(), [](auto* a, auto* b) { return a->m_nIndex < b->m_nIndex; });
        const int y = c.h - 56 - c.faceH / 2 - 12;
        const int left = c.w / 2 - 7 * c.spacing / 2;
        for (size_t i = 0; i < own.size(); ++i) {
            EXPECT_EQ(own[i]->GetX(), left + static_cast<int>(i) * c.spacing) << c.w << " card " << i;
            EXPECT_EQ(own[i]->GetY(), y) << c.w << " card " << i;
            EXPECT_EQ(own[i]->GetWidth(), c.faceW);
            EXPECT_EQ(own[i]->GetHeight(), c.faceH);
            EXPECT_EQ(own[i]->GetDepth(), (own[i]->m_nIndex + 100) * 10.0);
        }
        own[2]->Raise();
        EXPECT_EQ(own[2]->GetY(), y - 10);
        // Sorted highest first: the small joker leads, the "2" of diamonds ends the row.
        EXPECT_EQ(own.front()->m_nCardId, 52);
        EXPECT_EQ(own.back()->m_nCardId, 0);
    }
}

TEST(HandQueriesTest, RevealFindCollectAndCount)
{
    ViewBench b(1024, 768, [](TestApp& app) { SeatFour(app); });
    CCardTableView* v = b.Table();
    DealHands(v, {12, 25, 52, 53, 0, 13}, 5);
    // The own hand by index from the highest: 0/13 are the two "2"s, 12 and 25 the two "A"s.
    int32_t list[VIEW_CARD_LIST];
    std::fill(std::begin(list), std::end(list), -1);
    EXPECT_EQ(v->GetOwnHandCards(list), 6);
    const int32_t lowestFirst[] = {0, 13}; // the two highest indexes hold the lowest cards
    EXPECT_TRUE((list[0] == lowestFirst[0] && list[1] == lowestFirst[1]) ||
                (list[0] == lowestFirst[1] && list[1] == lowestFirst[0]));
    // At level 13 an "A" sorts above both jokers.
    EXPECT_TRUE(list[5] == 12 || list[5] == 25) << list[5];
    int32_t pairs[VIEW_CARD_LIST];
    std::fill(std::begin(pairs), std::end(pairs), -1);
    EXPECT_EQ(v->GetOwnCardsOfCount(pairs, 2), 4);
    EXPECT_EQ(pairs[4], -1);
    int32_t counts[VIEW_VALUE_COUNTS];
    EXPECT_EQ(v->CountHandByValue(counts, VIEW_VALUE_COUNTS), 6);
    EXPECT_EQ(counts[13], 2);
    EXPECT_EQ(counts[1], 2);
    EXPECT_EQ(counts[14], 1);

    // An opponent's card that no sprite holds: that opponent's first hand sprite. An empty hand: none.
    CCardSpriteBase* first = v->FindHandSprite(1, 40);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_nOwnerChair, 1);
    EXPECT_EQ(first->m_nCardId, -1);
    for (int i = 0; i < 54; ++i)
        if (v->GetSprite(i)->m_nOwnerChair == 3) v->GetSprite(i)->m_nState = SPRITE_STATE_COLLECTED;
    EXPECT_EQ(v->FindHandSprite(3, 40), nullptr);
    EXPECT_EQ(v->FindSprite(53)->m_nCardId, 53);

    // Revealing a hand of another size changes nothing; a list with gaps is compacted, not shifted.
    const int32_t wrong[] = {1, 2, 3};
    v->RevealHand(1, wrong, 3);
    EXPECT_EQ(v->FindHandSprite(1, 1)->m_nCardId, -1);
    const int32_t gaps[] = {4, -1, 30, -1, 17, 43, 8};
    v->RevealHand(1, gaps, 7);
    std::vector<int32_t> seen;
    for (int i = 0; i < 54; ++i) {
        const CCardSpriteBase* p = v->GetSprite(i);
        if (p->m_nState == SPRITE_STATE_HAND && p->m_nOwnerChair == 1) {
            EXPECT_TRUE(p->m_bFaceKnown);
            seen.push_back(p->m_nCardId);
        }
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int32_t>{4, 8, 17, 30, 43}));

    // Two cards of the same sort value: the higher id first.
    int32_t same[] = {2, 41};
    EXPECT_EQ(v->SortCardsDescending(same, 2), 2);
    EXPECT_EQ(same[0], 41);

    // An empty own hand leaves the list as it was.
    for (int i = 0; i < 54; ++i)
        if (v->GetSprite(i)->m_nOwnerChair == 0) v->GetSprite(i)->m_nState = SPRITE_STATE_COLLECTED;
    int32_t untouched[3] = {7, 7, 7};
    EXPECT_EQ(v->GetOwnHandCards(untouched), 0);
    EXPECT_EQ(untouched[0], 7);
}

TEST(HandQueriesTest, OtherHandsAreRenumberedLowestFirstAndTheirCountPlacedBesideThem)
{
    ViewBench b(1024, 768, [](TestApp& app) { SeatFour(app); });
    TestView* v = b.View();
    DealHands(v, {0, 1, 2}, 4);
    // Chair 2 (seat 2) gets known cards in sprite order, then is laid out: lowest sort value at index 0.
    std::vector<CCardSpriteBase*> top;
    for (int i = 0; i < 54; ++i)
        if (v->GetSprite(i)->m_nOwnerChair == 2 && v->GetSprite(i)->m_nState == SPRITE_STATE_HAND)
            top.push_back(v->GetSprite(i));
    ASSERT_EQ(top.size(), 4u);
    const int32_t ids[] = {12, 0, 53, 5};
    for (size_t i = 0; i < 4; ++i)
        top[i]->m_nCardId = ids[i];
    v->LayOutHand(2);
    EXPECT_EQ(top[1]->m_nIndex, 0); // the "2"
    EXPECT_EQ(top[3]->m_nIndex, 1);
    EXPECT_EQ(top[2]->m_nIndex, 2); // the big joker
    EXPECT_EQ(top[0]->m_nIndex, 3); // the "A", above the jokers at level 13
    // The top hand's count stands right of its first card; the own seat shows none.
    CPlayerBoard* board = v->Board(2);
    EXPECT_TRUE(board->GetRestCount()->IsVisible());
    EXPECT_EQ(board->GetRestCount()->GetValue(), 4);
    EXPECT_EQ(board->GetRestCount()->GetX(),
              static_cast<int>(top[1]->GetX() + top[1]->GetWidth() * 0.5 + board->GetRestCountWidth() / 2 + 5));
    EXPECT_FALSE(v->Board(0)->GetRestCount()->IsVisible());
    // Laying out the own hand keeps its indexes.
    std::vector<int> before;
    for (int i = 0; i < 54; ++i)
        if (v->IsOwnHandSprite(v->GetSprite(i))) before.push_back(v->GetSprite(i)->m_nIndex);
    v->LayOutHand(0);
    std::vector<int> after;
    for (int i = 0; i < 54; ++i)
        if (v->IsOwnHandSprite(v->GetSprite(i))) after.push_back(v->GetSprite(i)->m_nIndex);
    EXPECT_EQ(after, before);
    // A hand of none hides the count.
    for (CCardSpriteBase* p : top)
        p->m_nState = SPRITE_STATE_COLLECTED;
    v->LayOutHand(2);
    EXPECT_FALSE(board->GetRestCount()->IsVisible());
}

} // namespace
