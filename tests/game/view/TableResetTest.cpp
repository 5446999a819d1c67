// The table taken down as after a game and then as a new table starts it, in one call that stacks the deck and
// clears the boards' round marks once: every card sprite and every object of the scene ends as the two resets one
// after the other leave it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/scene/PictureObject.h"
#include "game/view/PlayerBoard.h"
#include "tests/game/view/GameFeed.h"

using namespace viewbench;

namespace {

// A table in the middle of a game: hands dealt to every seat, cards on the table, some face up, one moving.
std::unique_ptr<ViewBench> MidGame()
{
    std::unique_ptr<ViewBench> b(gamefeed::MakeBench(1, 5150, false, false));
    SeatFour(b->App());
    CGameTableView* v = gamefeed::ViewOf(*b);
    for (int i = 0; i < GAME_CARDS; ++i) {
        CCardSprite* p = v->Sprite(i);
        p->m_nState = i % 3 == 0 ? SPRITE_STATE_TABLE : SPRITE_STATE_HAND;
        p->m_nSeat = i % 4;
        p->m_nIndex = i / 4;
        p->m_nCardId = (i * 7) % GAME_CARDS;
        p->m_bFaceKnown = i % 2;
        p->m_bMoving = i == 5;
        p->UpdateImage();
    }
    // The boards with the marks of a round: scores, ranks, bombs, a turn.
    for (int nChair = 0; nChair < 4; ++nChair)
        if (auto* pBoard = dynamic_cast<CPlayerBoard*>(v->BoardAtChair(nChair))) {
            pBoard->SetScore(100 * (nChair + 1));
            pBoard->ShowRank(nChair);
            pBoard->ShowBombCount(nChair + 1);
            pBoard->SetTurnMark(nChair == 2);
        }
    b->Step(500);
    return b;
}

// Each sprite's state and where and how its picture is drawn.
std::string Sprites(CGameTableView* v)
{
    std::string out;
    char line[160];
    for (int i = 0; i < GAME_CARDS; ++i) {
        const CCardSprite* p = v->Sprite(i);
        CPictureObject* pic = p->GetPicture();
        std::snprintf(line, sizeof(line), "%d: %d %d %d %d %d %d | %.1f %.1f %.1f %.2f %u %d\n", i, p->m_nState,
                      p->m_nSeat, p->m_nIndex, p->m_nCardId, p->m_bFaceKnown, p->m_bMoving, pic->GetX(), pic->GetY(),
                      pic->GetDepth(), pic->GetAlpha(), pic->GetFrame(), pic->IsVisible() ? 1 : 0);
        out += line;
    }
    return out;
}

TEST(TableResetTest, TheCombinedResetLeavesTheCardsAsTheAfterGameAndTableResetsDo)
{
    for (const bool bPlaying : {false, true}) {
        std::unique_ptr<ViewBench> one = MidGame(), both = MidGame();
        for (ViewBench* b : {one.get(), both.get()})
            b->App().SetStatus(bPlaying ? 0x101 : 0);
        gamefeed::ViewOf(*both)->ResetAfterGameEnd();
        gamefeed::ViewOf(*both)->ResetTable();
        gamefeed::ViewOf(*one)->ResetAfterGameAndTable();
        for (ViewBench* b : {one.get(), both.get()})
            b->Step(500);
        EXPECT_EQ(Sprites(gamefeed::ViewOf(*one)), Sprites(gamefeed::ViewOf(*both))) << "playing " << bPlaying;
        EXPECT_EQ(gamefeed::Scene(*one), gamefeed::Scene(*both)) << "playing " << bPlaying;
        EXPECT_EQ(gamefeed::ViewOf(*one)->GetDragAnchor(), -1);
    }
}

// A card placed again as it lies gives the frame nothing to draw; one placed otherwise is drawn again.
TEST(TableResetTest, ACardPlacedAgainAsItLiesIsNotDrawnAgain)
{
    const struct {
        const char* name;
        void (*change)(CCardSprite*);
        bool bDrawn;
    } CASES[] = {
        {"nothing", [](CCardSprite*) {}, false},
        {"another place in the deck", [](CCardSprite* p) { p->m_nIndex += 4; }, true},
        // As the view plays a card: moved first, its change told only when it is placed there.
        {"moved before it is placed there",
         [](CCardSprite* p) {
             p->m_nIndex += 8;
             const CardPoint pt = p->GetDeckPoint();
             p->MoveTo(pt.x, pt.y);
         },
         true},
        {"its face shown",
         [](CCardSprite* p) {
             p->m_nCardId = 9;
             p->m_bFaceKnown = TRUE;
         },
         true},
        {"into a hand",
         [](CCardSprite* p) {
             p->m_nState = SPRITE_STATE_HAND;
             p->m_nSeat = 0;
         },
         true},
    };
    std::unique_ptr<ViewBench> b(gamefeed::MakeBench(1, 5150, false, false));
    SeatFour(b->App());
    CGameTableView* v = gamefeed::ViewOf(*b);
    v->ResetAfterGameAndTable();
    b->Step(500);
    for (const auto& c : CASES) {
        CCardSprite* p = v->Sprite(7);
        ASSERT_TRUE(b->Objects().GetDirtyRects().IsEmpty()) << c.name;
        c.change(p);
        p->UpdateImage();
        EXPECT_EQ(!b->Objects().GetDirtyRects().IsEmpty(), c.bDrawn) << c.name;
        // Back in the deck for the next case, drawn as it lies there.
        p->Reset();
        p->m_nIndex = 7;
        p->UpdateImage();
        b->Step(500);
    }
}

// A deck stacked at once, its blank cards' picture found once, is the deck stacked card by card: every sprite, its
// picture's image and place, and what the frame draws anew. Cards of two size classes make the picture found again.
TEST(TableResetTest, ADeckRestackedAtOnceIsTheDeckStackedCardByCard)
{
    const auto placed = [](ViewBench& b) {
        CGameTableView* v = gamefeed::ViewOf(b);
        std::string out = Sprites(v);
        const auto hex = [&out](const void* p, size_t n) {
            char digits[3];
            for (size_t i = 0; i < n; ++i) {
                std::snprintf(digits, sizeof(digits), "%02x", static_cast<const uint8_t*>(p)[i]);
                out += digits;
            }
            out += '\n';
        };
        for (int i = 0; i < GAME_CARDS; ++i) {
            CCardSprite* p = v->Sprite(i);
            ImageRefState state;
            p->GetPicture()->GetImageState(&state);
            // Each bench has records of its own: the image is told by its id and key.
            out += state.record ? "image " : "no image ";
            state.record = nullptr;
            GeometryBlock sprite{}, picture{};
            p->GetGeometry(&sprite);
            p->GetPicture()->GetGeometry(&picture);
            hex(&state, sizeof(state));
            hex(&sprite, sizeof(sprite));
            hex(&picture, sizeof(picture));
        }
        for (const RECT& r : b.Objects().GetDirtyRects().GetRects())
            out += std::to_string(r.left) + ',' + std::to_string(r.top) + ',' + std::to_string(r.right) + ',' +
                   std::to_string(r.bottom) + '\n';
        return out;
    };
    for (const bool bTwoSizes : {false, true}) {
        std::unique_ptr<ViewBench> atOnce = MidGame(), byCard = MidGame();
        for (ViewBench* b : {atOnce.get(), byCard.get()})
            for (int i = 0; bTwoSizes && i < GAME_CARDS; i += 3)
                gamefeed::ViewOf(*b)->Sprite(i)->m_nSizeClass = 3;
        DeckBackImage back;
        for (int i = 0; i < GAME_CARDS; ++i)
            gamefeed::ViewOf(*atOnce)->Sprite(i)->Restack(i, back);
        for (int i = 0; i < GAME_CARDS; ++i) {
            CCardSprite* p = gamefeed::ViewOf(*byCard)->Sprite(i);
            p->Reset();
            p->m_nIndex = i;
            p->UpdateImage();
        }
        EXPECT_EQ(placed(*atOnce), placed(*byCard)) << "two sizes " << bTwoSizes;
    }
}

// Where and how every card of the deck lies: the sprites' fields, their pictures' images and geometry, and whether
// the frame draws each as it lies.
std::string Deck(ViewBench& b)
{
    CGameTableView* v = gamefeed::ViewOf(b);
    std::string out = Sprites(v);
    char line[256];
    for (int i = 0; i < GAME_CARDS; ++i) {
        CCardSprite* p = v->Sprite(i);
        CPictureObject* pic = p->GetPicture();
        ImageRefState state;
        pic->GetImageState(&state);
        GeometryBlock g{}, own{};
        pic->GetGeometry(&g);
        p->GetGeometry(&own);
        std::snprintf(line, sizeof(line), "%d: image %u %d,%d %dx%d | %.2f,%.2f %.2fx%.2f d%.2f a%.2f r%.2f f%x v%u | %d %d %d %d %d %d %d %d | %d %d\n",
                      i, state.imageId, state.srcX, state.srcY, state.width, state.height, g.x, g.y, g.width,
                      g.height, g.depth, g.alpha, g.angle, g.flags, g.visible, p->m_nOwnerChair, p->m_nGroupCount,
                      p->m_nTargetX, p->m_nTargetY, p->m_bRaised, p->m_bMarked, p->m_bGreyed, p->m_bPlayable,
                      b.Objects().IsFiledAs(p, own), b.Objects().IsFiledAs(pic, g));
        out += line;
    }
    return out;
}

// One card of the deck changed as change does, its change told.
void ChangeCard(ViewBench& b, int nIndex, void (*change)(CCardSprite*))
{
    CCardSprite* p = gamefeed::ViewOf(b)->Sprite(nIndex);
    change(p);
    p->Changed();
    b.Step(100);
}

// A deck stacked again after a game (most of it as the last stacking left it, the rest dealt, played, moved)
// lies as a deck stacked from a fresh table: every card's fields, picture, place, order and flags, drawn so.
TEST(TableResetTest, ADeckRestackedAfterAGameIsAFreshlyStackedDeck)
{
    const struct {
        const char* name;
        void (*game)(ViewBench&);
    } CASES[] = {
        {"nothing since the last stacking", [](ViewBench&) {}},
        {"a deal, a play and the reset",
         [](ViewBench& b) {
             CGameTableView* v = gamefeed::ViewOf(b);
             CGameNotifyHandler handler;
             const TableStatusHeader h = gamefeed::StartHeader();
             b.App().SetPlaying();
             handler.OnNotify(NTF_GAME_START, reinterpret_cast<const BYTE*>(&h), sizeof(h));
             for (int i = 0; i < 1000 && !v->IsDealing(); ++i) b.Step(30);
             for (int i = 0; i < 2000 && v->IsDealing(); ++i) b.Step(30);
             // A card of the own hand played onto the table, as the view plays one.
             for (int i = 0; i < GAME_CARDS; ++i)
                 if (CCardSprite* p = v->Sprite(i); p->m_nState == SPRITE_STATE_HAND && p->m_nSeat == 0) {
                     p->m_nState = SPRITE_STATE_ON_TABLE;
                     p->m_nIndex = 0;
                     p->m_nGroupCount = 1;
                     p->UpdateImage();
                     break;
                 }
             b.Step(500);
         }},
        // A flight stopped on its way: the card's fields are those of the deck, its picture elsewhere.
        {"a card moved off its place in the deck",
         [](ViewBench& b) { ChangeCard(b, 40, [](CCardSprite* p) { p->MoveBy(30, -20); }); }},
        {"a card turned face up in the deck",
         [](ViewBench& b) {
             ChangeCard(b, 3, [](CCardSprite* p) {
                 p->m_nCardId = 17;
                 p->m_bFaceKnown = TRUE;
                 p->UpdateImage();
             });
         }},
        {"a card hidden and its fields kept", [](ViewBench& b) { ChangeCard(b, 50, [](CCardSprite* p) { p->Hide(); }); }},
    };
    std::unique_ptr<ViewBench> fresh(gamefeed::MakeBench(1, 5150, false, false));
    SeatFour(fresh->App());
    gamefeed::ViewOf(*fresh)->ResetAfterGameAndTable();
    fresh->Step(500);
    const std::string stacked = Deck(*fresh);
    for (const auto& c : CASES) {
        std::unique_ptr<ViewBench> b(gamefeed::MakeBench(1, 5150, false, false));
        SeatFour(b->App());
        CGameTableView* v = gamefeed::ViewOf(*b);
        v->ResetAfterGameAndTable();
        b->Step(500);
        c.game(*b);
        b->App().SetStatus(0);
        v->ResetAfterGameAndTable();
        b->Step(500);
        EXPECT_EQ(Deck(*b), stacked) << c.name;
        // And once more, as between two games.
        v->ResetTable();
        b->Step(500);
        EXPECT_EQ(Deck(*b), stacked) << c.name << ", stacked again";
    }
}

// A card of the deck with any one of its fields changed since its stacking is stacked again as a card whose stacking
// starts afresh (one reset first, so that it no longer lies as stacked): every card's fields, picture and place.
TEST(TableResetTest, ACardWithAnyFieldChangedSinceItsStackingIsStackedAfresh)
{
    const struct {
        const char* name;
        void (*change)(CCardSprite*);
    } CASES[] = {
        {"size class", [](CCardSprite* p) { p->m_nSizeClass = 3; }},
        {"face width", [](CCardSprite* p) { p->m_nFaceWidth += 7; }},
        {"face height", [](CCardSprite* p) { p->m_nFaceHeight += 7; }},
        {"small width", [](CCardSprite* p) { p->m_nSmallWidth += 7; }},
        {"small height", [](CCardSprite* p) { p->m_nSmallHeight += 7; }},
        {"index", [](CCardSprite* p) { p->m_nIndex += 1; }},
        {"group count", [](CCardSprite* p) { p->m_nGroupCount = 5; }},
        {"target x", [](CCardSprite* p) { p->m_nTargetX += 3; }},
        {"target y", [](CCardSprite* p) { p->m_nTargetY += 3; }},
        {"card id", [](CCardSprite* p) { p->m_nCardId = 17; }},
        {"state", [](CCardSprite* p) { p->m_nState = SPRITE_STATE_ON_TABLE; }},
        {"owner chair", [](CCardSprite* p) { p->m_nOwnerChair = 2; }},
        {"seat", [](CCardSprite* p) { p->m_nSeat = 1; }},
        {"moving", [](CCardSprite* p) { p->m_bMoving = !p->m_bMoving; }},
        {"raised", [](CCardSprite* p) { p->m_bRaised = !p->m_bRaised; }},
        {"marked", [](CCardSprite* p) { p->m_bMarked = !p->m_bMarked; }},
        {"face known", [](CCardSprite* p) { p->m_bFaceKnown = !p->m_bFaceKnown; }},
        {"highlighted", [](CCardSprite* p) { p->m_bHighlighted = !p->m_bHighlighted; }},
        {"greyed", [](CCardSprite* p) { p->m_bGreyed = !p->m_bGreyed; }},
        {"playable", [](CCardSprite* p) { p->m_bPlayable = !p->m_bPlayable; }},
        {"aside right", [](CCardSprite* p) { p->m_bAsideRight = !p->m_bAsideRight; }},
        {"press time", [](CCardSprite* p) { p->m_dwPressTime += 1000; }},
    };
    // Every field of every card, as well as what Deck tells.
    const auto lying = [](ViewBench& b) {
        std::string out = Deck(b);
        char line[256];
        for (int i = 0; i < GAME_CARDS; ++i) {
            const CCardSprite* p = gamefeed::ViewOf(b)->Sprite(i);
            std::snprintf(line, sizeof(line), "%d: %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %u\n",
                          i, p->m_nSizeClass, p->m_nFaceWidth, p->m_nFaceHeight, p->m_nSmallWidth, p->m_nSmallHeight,
                          p->m_nIndex, p->m_nGroupCount, p->m_nTargetX, p->m_nTargetY, p->m_nCardId, p->m_nState,
                          p->m_nOwnerChair, p->m_nSeat, p->m_bMoving, p->m_bRaised, p->m_bMarked, p->m_bFaceKnown,
                          p->m_bHighlighted, p->m_bGreyed, p->m_bPlayable, p->m_bAsideRight, p->m_dwPressTime);
            out += line;
        }
        return out;
    };
    constexpr int CARD = 21;
    for (const auto& c : CASES) {
        std::unique_ptr<ViewBench> kept(gamefeed::MakeBench(1, 5150, false, false)),
            afresh(gamefeed::MakeBench(1, 5150, false, false));
        for (ViewBench* b : {kept.get(), afresh.get()}) {
            SeatFour(b->App());
            gamefeed::ViewOf(*b)->ResetAfterGameAndTable();
            b->Step(500);
            c.change(gamefeed::ViewOf(*b)->Sprite(CARD));
        }
        gamefeed::ViewOf(*afresh)->Sprite(CARD)->Reset();
        for (ViewBench* b : {kept.get(), afresh.get()}) {
            gamefeed::ViewOf(*b)->ResetAfterGameAndTable();
            b->Step(500);
        }
        EXPECT_EQ(lying(*kept), lying(*afresh)) << c.name;
    }
}

// A deck stacked again after the table changed its size lies where a deck stacked at that size does: the table's
// rectangle a stacking finds once for its cards is the table's of that stacking.
TEST(TableResetTest, ADeckRestackedAfterAResizeLiesAtTheNewSize)
{
    const RECT larger{0, 0, 1280, 900};
    std::unique_ptr<ViewBench> resized(gamefeed::MakeBench(1, 5150, false, false)),
        fresh(gamefeed::MakeBench(1, 5150, false, false));
    for (ViewBench* b : {resized.get(), fresh.get()}) SeatFour(b->App());
    CGameTableView* v = gamefeed::ViewOf(*resized);
    v->ResetTable();
    resized->Step(500);
    const std::string before = Deck(*resized);
    v->SetRect(&larger);
    v->ResetTable();
    resized->Step(500);
    gamefeed::ViewOf(*fresh)->SetRect(&larger);
    gamefeed::ViewOf(*fresh)->ResetTable();
    fresh->Step(500);
    EXPECT_NE(Deck(*resized), before);
    EXPECT_EQ(Deck(*resized), Deck(*fresh));
}

} // namespace
