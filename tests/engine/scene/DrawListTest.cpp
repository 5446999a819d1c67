#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "engine/core/ModuleCommand.h"
#include "engine/scene/DrawListDirtyRects.h"
#include "engine/scene/DrawListGeometry.h"
#include "tests/support/SceneBench.h"

using enginebench::RecordedDrawList;
using enginebench::SceneBench;
using enginebench::TestSprite;

namespace {

GeometryBlock Geometry(double x, double y, double w, double h, double angle = 0)
{
    GeometryBlock g{};
    g.x = x;
    g.y = y;
    g.width = w;
    g.height = h;
    g.angle = angle;
    return g;
}

bool Equal(const RECT& a, const RECT& b)
{
    return EqualRect(&a, &b) != FALSE;
}

// Whether one of the rectangles holds the whole area.
bool AnyHolds(const std::vector<RECT>& rects, const RECT& area)
{
    for (const RECT& r : rects)
        if (r.left <= area.left && r.top <= area.top && r.right >= area.right && r.bottom >= area.bottom) return true;
    return false;
}

TEST(DrawListTest, BoundingRectangles)
{
    EXPECT_TRUE(Equal(BoundingRect(Geometry(100, 50, 11, 6)), RECT{94, 47, 105, 53}));
    EXPECT_TRUE(Equal(BoundingRect(Geometry(100, 50, 11, 6, 30)), RECT{93, 43, 106, 56}));
    EXPECT_TRUE(Equal(BoundingRect(Geometry(100, 50, 0, 6, 30)), RECT{100, 50, 100, 50}));
    GeometryBlock clipped = Geometry(100, 50, 11, 6);
    clipped.flags = OBJECT_FLAG_CLIP;
    clipped.clipLeft = 100;
    clipped.clipTop = 0;
    clipped.clipRight = 200;
    clipped.clipBottom = 200;
    EXPECT_TRUE(Equal(ScreenRect(clipped), RECT{100, 47, 105, 53}));
    clipped.clipLeft = 150;
    EXPECT_TRUE(IsRectEmpty(&(const RECT&)ScreenRect(clipped)));
}

TEST(DrawListTest, RotatePointBothWays)
{
    POINT ccw = RotatePoint(10, 0, 0, 0, 90, 1);
    EXPECT_EQ(ccw.x, 0);
    EXPECT_EQ(ccw.y, -10);
    POINT cw = RotatePoint(10, 0, 0, 0, 90, 0);
    EXPECT_EQ(cw.x, 0);
    EXPECT_EQ(cw.y, 10);
    POINT same = RotatePoint(7, 3, 0, 0, 0, 1);
    EXPECT_EQ(same.x, 7);
    EXPECT_EQ(same.y, 3);
}

struct MeetCase {
    const char* name;
    RECT rect;
    bool meets;
};

TEST(DrawListTest, DirtyRectangleMeetsTurnedObject)
{
    // 40 x 10 at (100, 100) turned by 45: its square (79, 79, 120, 120) turns into a diamond.
    GeometryBlock g = Geometry(100, 100, 40, 10, 45);
    const MeetCase cases[] = {
        {"corner of the square, outside the diamond", {79, 79, 84, 84}, false},
        {"around the centre", {98, 98, 102, 102}, true},
        {"across an edge of the diamond", {60, 95, 75, 105}, true},
        {"inside the diamond without an edge", {95, 90, 105, 110}, true},
        {"far away", {300, 300, 310, 310}, false},
    };
    for (const MeetCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(RectMeetsObject(tc.rect, g), tc.meets);
    }
    EXPECT_TRUE(RectMeetsObject({79, 79, 84, 84}, Geometry(100, 100, 40, 40)));
}

struct MergeCase {
    const char* name;
    std::vector<RECT> added;
    std::vector<RECT> expected;
};

TEST(DrawListTest, DirtyRectanglesMergeWithTheFirstFittingEntry)
{
    const RECT view{0, 0, 100, 100};
    const MergeCase cases[] = {
        {"same left and right", {{0, 0, 10, 10}, {0, 10, 10, 20}}, {{0, 0, 10, 20}}},
        {"same top and bottom", {{0, 0, 10, 10}, {20, 0, 30, 10}}, {{0, 0, 30, 10}}},
        {"overlapping otherwise", {{0, 0, 10, 10}, {5, 5, 15, 15}}, {{0, 0, 10, 10}, {5, 5, 15, 15}}},
        {"covered", {{0, 0, 20, 20}, {5, 5, 10, 10}}, {{0, 0, 20, 20}}},
        {"covering", {{5, 5, 10, 10}, {0, 0, 20, 20}}, {{0, 0, 20, 20}}},
        {"clipped to the view", {{90, 90, 120, 120}}, {{90, 90, 100, 100}}},
        {"outside the view", {{200, 0, 210, 10}}, {}},
        {"only the first fitting entry",
         {{0, 0, 10, 10}, {50, 50, 60, 60}, {0, 10, 10, 20}},
         {{0, 0, 10, 20}, {50, 50, 60, 60}}},
    };
    for (const MergeCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        DirtyRectList list;
        for (const RECT& r : tc.added)
            list.Add(r, view);
        ASSERT_EQ(list.GetCount(), tc.expected.size());
        for (size_t i = 0; i < tc.expected.size(); ++i)
            EXPECT_TRUE(Equal(list.GetRects()[i], tc.expected[i]));
    }
}

TEST(DrawListTest, DirtyRectanglesStayBounded)
{
    DirtyRectList list;
    const RECT view{0, 0, 10000, 10000};
    for (int i = 0; i < 1000; ++i)
        list.Add({i * 7, i * 5, i * 7 + 3, i * 5 + 2}, view);
    EXPECT_LE(list.GetCount(), DIRTY_RECT_LIMIT);
    // Nothing is lost: some rectangle still covers the last and the first.
    bool first = false;
    bool last = false;
    for (const RECT& r : list.GetRects()) {
        first |= r.left <= 0 && r.top <= 0 && r.right >= 3 && r.bottom >= 2;
        last |= r.left <= 6993 && r.right >= 6996 && r.top <= 4995 && r.bottom >= 4997;
    }
    EXPECT_TRUE(first);
    EXPECT_TRUE(last);
}

class DrawListBench : public ::testing::Test {
protected:
    DrawListBench() : bench(800, 600, false)
    {
        a = bench.AddSprite(100, 100, 20, 20);
        b = bench.AddSprite(300, 100, 20, 20);
        box = bench.AddSprite(100, 120, 20, 20, false);
        bench.Deliver();
        bench.Paint().m_vecLists.clear();
    }
    const RecordedDrawList& Only()
    {
        EXPECT_EQ(bench.Paint().m_vecLists.size(), 1u);
        return bench.Paint().m_vecLists.back();
    }
    SceneBench bench;
    TestSprite* a;
    TestSprite* b;
    TestSprite* box;
};

TEST_F(DrawListBench, MovedObjectRedrawsItsOldAndNewPlace)
{
    a->MoveBy(0, 20);
    a->Changed();
    bench.Deliver();
    const RecordedDrawList& list = Only();
    ASSERT_EQ(list.rects.size(), 1u);
    EXPECT_TRUE(Equal(list.rects[0], RECT{90, 90, 110, 130}));
    // The container meets the rectangle but has no image.
    ASSERT_EQ(list.draws.size(), 1u);
    EXPECT_EQ(list.draws[0].image, a->GetImage());
    EXPECT_EQ(list.draws[0].geometry.y, 120);
    EXPECT_EQ(list.viewCentreX, 400);
}

TEST_F(DrawListBench, RectanglesAreClippedToTheView)
{
    a->MoveTo(5, 100);
    a->Changed();
    bench.Deliver();
    const RecordedDrawList& list = Only();
    // The new place, cut at the view's left edge, lines up with the old one.
    ASSERT_EQ(list.rects.size(), 1u);
    EXPECT_TRUE(Equal(list.rects[0], RECT{0, 90, 110, 110}));
    ASSERT_EQ(list.draws.size(), 1u);
    EXPECT_EQ(list.draws[0].geometry.x, 5);
}

TEST_F(DrawListBench, OverlappingObjectsAreDrawnBackToFront)
{
    b->MoveTo(105, 105);
    b->SetDepth(a->GetDepth() - 1);
    b->Changed();
    bench.Deliver();
    const RecordedDrawList& list = Only();
    ASSERT_EQ(list.draws.size(), 2u);
    EXPECT_EQ(list.draws[0].image, b->GetImage());
    EXPECT_EQ(list.draws[1].image, a->GetImage());
}

TEST_F(DrawListBench, NothingChangedSendsNothingAndOffViewAddsNothing)
{
    bench.Step(100);
    EXPECT_TRUE(bench.Paint().m_vecLists.empty());
    TestSprite* far = bench.AddSprite(5000, 5000, 20, 20);
    far->MoveBy(10, 0);
    far->Changed();
    EXPECT_TRUE(bench.Objects().GetDirtyRects().IsEmpty());
    bench.Deliver();
    EXPECT_TRUE(bench.Paint().m_vecLists.empty());
}

TEST_F(DrawListBench, HiddenObjectLeavesAndIsRedrawnOver)
{
    a->Hide();
    a->Changed();
    bench.Deliver();
    const RecordedDrawList& list = Only();
    EXPECT_TRUE(Equal(list.rects[0], RECT{90, 90, 110, 110}));
    EXPECT_TRUE(list.draws.empty());
}

TEST_F(DrawListBench, MinimisedKeepsRectanglesBoundedAndSendsThemOnRestore)
{
    bench.Desktop().m_bMinimised = true;
    for (int i = 0; i < 200; ++i) {
        a->MoveTo(100 + 3 * (i % 150), 100 + 2 * (i % 100));
        a->Changed();
        bench.Step(15);
    }
    EXPECT_TRUE(bench.Paint().m_vecLists.empty());
    EXPECT_LE(bench.Objects().GetDirtyRects().GetCount(), DIRTY_RECT_LIMIT);
    bench.Desktop().m_bMinimised = false;
    bench.Deliver();
    const RecordedDrawList& list = Only();
    // Every place the object passed through is redrawn, its first place among them.
    EXPECT_TRUE(AnyHolds(list.rects, RECT{90, 90, 110, 110}));
    bool drawn = false;
    for (const auto& d : list.draws)
        drawn |= d.image == a->GetImage();
    EXPECT_TRUE(drawn);
}

// An object changed many times between two draw lists (a canvas at every line it draws) is redrawn where it was
// drawn last and where it is at the draw list, not at the places it passed through between them.
TEST_F(DrawListBench, ChangesBetweenTwoDrawListsRedrawWhereTheObjectWasDrawnAndWhereItEnds)
{
    for (int i = 1; i <= 3; ++i) {
        a->MoveTo(100 + 100 * i, 100 + 100 * i);
        a->Changed();
    }
    bench.Deliver();
    const RecordedDrawList& list = Only();
    ASSERT_EQ(list.rects.size(), 2u);
    EXPECT_TRUE(Equal(list.rects[0], RECT{90, 90, 110, 110}));
    EXPECT_TRUE(Equal(list.rects[1], RECT{390, 390, 410, 410}));
    ASSERT_EQ(list.draws.size(), 1u);
    EXPECT_EQ(list.draws[0].geometry.x, 400);
}

// What waits for the draw list is still seen at once where the scene is asked: a point finds the object there
// now, and one destroyed after its change has its last drawn place redrawn.
TEST_F(DrawListBench, AChangeWaitingForTheDrawListIsSeenByHitsAndByDestruction)
{
    b->SetInputEnabled(TRUE);
    b->Hide();
    b->Changed();
    bench.Deliver();
    b->Show();
    b->MoveTo(100, 100);
    b->SetDepth(a->GetDepth() + 0.5);
    b->Changed();
    EXPECT_EQ(bench.Objects().FindAtPoint(100, 100), b);
    const int32_t before = bench.Objects().GetDrawIndex(b->GetId());
    a->SetDepth(b->GetDepth() + 0.5);
    a->Changed();
    EXPECT_EQ(bench.Objects().GetDrawIndex(b->GetId()), before - 1);
    bench.Deliver();
    bench.Paint().m_vecLists.clear();

    a->MoveTo(500, 400);
    a->Changed();
    bench.Objects().DestroyObject(a->GetId());
    bench.Deliver();
    const RecordedDrawList& list = Only();
    EXPECT_TRUE(AnyHolds(list.rects, RECT{90, 90, 110, 110}));
    EXPECT_TRUE(AnyHolds(list.rects, RECT{490, 390, 510, 410}));
    ASSERT_EQ(list.draws.size(), 1u);
    EXPECT_EQ(list.draws[0].image, b->GetImage());
}

TEST_F(DrawListBench, RedrawAllModeDrawsEveryImage)
{
    bench.Objects().SetRedrawAllMode(1);
    a->Changed();
    bench.Deliver();
    const RecordedDrawList& list = Only();
    ASSERT_EQ(list.rects.size(), 1u);
    EXPECT_TRUE(Equal(list.rects[0], RECT{0, 0, 800, 600}));
    EXPECT_EQ(list.draws.size(), 2u);
    bench.Paint().m_vecLists.clear();
    bench.Objects().SetRedrawAllMode(0);
    bench.Objects().RedrawAll();
    EXPECT_EQ(Only().draws.size(), 2u);
}

// Over random scenes of plain and turned objects, moved a few at a time, every draw list draws exactly the shown
// objects in the view that one of its rectangles meets.
TEST(DrawListSceneTest, EveryObjectADirtyRectangleMeetsIsDrawnAndNoOther)
{
    std::mt19937 random(7);
    const auto uniform = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int scene = 0; scene < 8; ++scene) {
        SceneBench bench(800, 600, false);
        std::vector<TestSprite*> sprites;
        for (int i = 0; i < 150; ++i) {
            TestSprite* s = bench.AddSprite(uniform(-50, 850), uniform(-50, 650), uniform(1, 120), uniform(1, 120));
            if (uniform(0, 4) == 0) {
                s->SetAngle(uniform(1, 359));
                s->Changed();
            }
            sprites.push_back(s);
        }
        bench.Deliver();
        for (int round = 0; round < 20; ++round) {
            bench.Paint().m_vecLists.clear();
            for (int n = uniform(1, 12); n > 0; --n) {
                TestSprite* s = sprites[uniform(0, static_cast<int>(sprites.size()) - 1)];
                s->MoveBy(uniform(-60, 60), uniform(-60, 60));
                if (uniform(0, 5) == 0) s->IsVisible() ? s->Hide() : s->Show();
                s->Changed();
            }
            bench.Deliver();
            // Objects that moved only outside the view leave nothing to draw.
            if (bench.Paint().m_vecLists.empty()) continue;
            ASSERT_EQ(bench.Paint().m_vecLists.size(), 1u);
            const RecordedDrawList& list = bench.Paint().m_vecLists.back();
            std::multiset<const void*> drawn, meant;
            for (const auto& d : list.draws)
                drawn.insert(d.image);
            for (TestSprite* s : sprites) {
                GeometryBlock g;
                s->GetGeometry(&g);
                // The view holds the objects whose screen rectangle meets it.
                if (!s->IsVisible() || !RectsMeet(ScreenRect(g), RECT{0, 0, 800, 600})) continue;
                for (const RECT& r : list.rects)
                    if (RectMeetsObject(r, g)) {
                        meant.insert(s->GetImage());
                        break;
                    }
            }
            EXPECT_EQ(drawn, meant) << "scene " << scene << " round " << round << ", " << list.rects.size()
                                    << " rectangles";
        }
    }
}

TEST(DrawListViewTest, RecordsAreRelativeToTheView)
{
    // An odd width puts the view's left at -1; a moved centre shifts it further.
    SceneBench bench(801, 600, false);
    EXPECT_EQ(bench.Objects().GetViewRect().left, -1);
    bench.Objects().SetViewCentre(500, 300);
    EXPECT_EQ(bench.Objects().GetViewRect().left, 99);
    TestSprite* s = bench.AddSprite(200, 100, 20, 20);
    s->SetClipRect(190, 90, 205, 110);
    s->Changed();
    bench.Paint().m_vecLists.clear();
    bench.Objects().RedrawAll();
    ASSERT_EQ(bench.Paint().m_vecLists.size(), 1u);
    const RecordedDrawList& list = bench.Paint().m_vecLists[0];
    EXPECT_TRUE(Equal(list.rects[0], RECT{0, 0, 801, 600}));
    ASSERT_EQ(list.draws.size(), 1u);
    EXPECT_EQ(list.draws[0].geometry.x, 101);
    EXPECT_EQ(list.draws[0].geometry.clipLeft, 91);
    EXPECT_EQ(list.viewCentreX, 500);
}

} // namespace

// A change an object tells the module itself reaches its record without a look-up by address; the draw lists must
// be those of the change given to the module by address (the module's command), over scenes where objects move,
// hide, change depth and are destroyed between the changes.
TEST(DrawListSceneTest, AnObjectsOwnChangeDrawsAsTheChangeLookedUpByAddress)
{
    struct Run {
        SceneBench bench{800, 600, false};
        std::vector<TestSprite*> sprites;
    };
    const auto play = [](Run& run, bool byAddress) {
        std::mt19937 random(11);
        const auto uniform = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        const auto changed = [&](TestSprite* s) {
            if (byAddress)
                run.bench.Objects().HandleCommand(LUMADEX_CMD_OBJECT_CHANGED, ToModuleParam(s), 0);
            else
                s->Changed();
        };
        for (int i = 0; i < 60; ++i)
            run.sprites.push_back(
                run.bench.AddSprite(uniform(0, 800), uniform(0, 600), uniform(1, 90), uniform(1, 90)));
        run.bench.Deliver();
        for (int round = 0; round < 40; ++round) {
            for (int n = uniform(1, 10); n > 0 && !run.sprites.empty(); --n) {
                const size_t k = static_cast<size_t>(uniform(0, static_cast<int>(run.sprites.size()) - 1));
                TestSprite* s = run.sprites[k];
                switch (uniform(0, 5)) {
                case 0:
                    s->IsVisible() ? s->Hide() : s->Show();
                    break;
                case 1:
                    s->SetDepth(uniform(-5, 5));
                    break;
                case 2:
                    run.bench.Objects().DestroyObject(s->GetId());
                    run.sprites.erase(run.sprites.begin() + static_cast<std::ptrdiff_t>(k));
                    continue;
                default:
                    s->MoveBy(uniform(-80, 80), uniform(-80, 80));
                    break;
                }
                // Twice at times: a change already waiting takes in the second.
                changed(s);
                if (uniform(0, 3) == 0) changed(s);
            }
            run.bench.Deliver();
        }
    };
    Run own, looked;
    play(own, false);
    play(looked, true);
    const auto& a = own.bench.Paint().m_vecLists;
    const auto& b = looked.bench.Paint().m_vecLists;
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 20u);
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(a[i].rects.size(), b[i].rects.size());
        for (size_t r = 0; r < a[i].rects.size(); ++r)
            EXPECT_TRUE(Equal(a[i].rects[r], b[i].rects[r]));
        ASSERT_EQ(a[i].draws.size(), b[i].draws.size());
        for (size_t d = 0; d < a[i].draws.size(); ++d) {
            const GeometryBlock& ga = a[i].draws[d].geometry;
            const GeometryBlock& gb = b[i].draws[d].geometry;
            EXPECT_TRUE(ga.x == gb.x && ga.y == gb.y && ga.depth == gb.depth && ga.width == gb.width &&
                        ga.height == gb.height && ga.visible == gb.visible);
        }
    }
}

// The frame the draw lists paint, each list over its rectangles only, must be the frame of every shown object
// painted afresh, while objects move, hide, show and change depth, hidden ones moved and changed as well (whose
// changes redraw nothing).
// Rounds of random changes to a scene of sprites, each change marked `marks` times at the most (with other sprites'
// changes and marks of nothing changed between when more than once): after every round the frame painted from the
// draw lists over their rectangles is the scene drawn afresh.
static void PaintedFrameIsTheSceneDrawnAfresh(unsigned seed, int marks)
{
    constexpr int W = 200, H = 150;
    using Frame = std::vector<const void*>;
    const auto fill = [](Frame& frame, const RECT& area, const GeometryBlock& g, const void* what) {
        RECT r, screen = ScreenRect(g);
        if (!IntersectRect(&r, &area, &screen)) return;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                frame[static_cast<size_t>(y * W + x)] = what;
    };
    std::mt19937 random(seed);
    const auto uniform = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    SceneBench bench(W, H, false);
    std::vector<TestSprite*> sprites;
    for (int i = 0; i < 40; ++i) {
        TestSprite* s = bench.AddSprite(uniform(-20, W + 20), uniform(-20, H + 20), uniform(4, 50), uniform(4, 50));
        if (uniform(0, 2) == 0) {
            s->Hide();
            s->Changed();
        }
        sprites.push_back(s);
    }
    const RECT view{0, 0, W, H};
    Frame painted(W * H, nullptr);
    for (int round = 0; round < 60; ++round) {
        bench.Paint().m_vecLists.clear();
        for (int n = uniform(1, 8); n > 0; --n) {
            TestSprite* s = sprites[static_cast<size_t>(uniform(0, static_cast<int>(sprites.size()) - 1))];
            switch (uniform(0, 4)) {
            case 0:
                s->IsVisible() ? s->Hide() : s->Show();
                break;
            case 1:
                s->SetDepth(uniform(-10, 10));
                break;
            default:
                s->MoveBy(uniform(-40, 40), uniform(-40, 40));
                break;
            }
            s->Changed();
            if (marks <= 1) continue;
            for (int again = uniform(0, marks - 1); again > 0; --again) {
                if (uniform(0, 1)) sprites[static_cast<size_t>(uniform(0, static_cast<int>(sprites.size()) - 1))]->Changed();
                s->Changed();
            }
        }
        bench.Deliver();
        for (const RecordedDrawList& list : bench.Paint().m_vecLists)
            for (const RECT& rect : list.rects) {
                fill(painted, rect, Geometry(0, 0, 1e6, 1e6), nullptr);
                for (const auto& d : list.draws)
                    fill(painted, rect, d.geometry, d.image);
            }
        std::vector<TestSprite*> order;
        for (TestSprite* s : sprites)
            if (s->IsVisible()) order.push_back(s);
        std::stable_sort(order.begin(), order.end(), [](TestSprite* a, TestSprite* b) {
            return a->GetDepth() != b->GetDepth() ? a->GetDepth() < b->GetDepth() : a->GetId() < b->GetId();
        });
        Frame fresh(W * H, nullptr);
        for (TestSprite* s : order) {
            GeometryBlock g;
            s->GetGeometry(&g);
            fill(fresh, view, g, s->GetImage());
        }
        ASSERT_TRUE(painted == fresh) << "round " << round;
    }
}

TEST(DrawListSceneTest, TheFramePaintedFromTheDrawListsIsTheSceneDrawnAfresh) { PaintedFrameIsTheSceneDrawnAfresh(5, 1); }

// A change marked again with nothing changed since is drawn as it was marked, and one marked after other changes
// as it is then.
TEST(DrawListSceneTest, ChangesMarkedAgainPaintTheSceneDrawnAfresh)
{
    for (unsigned seed : {5u, 6u, 7u}) {
        SCOPED_TRACE(seed);
        PaintedFrameIsTheSceneDrawnAfresh(seed, 4);
    }
}
