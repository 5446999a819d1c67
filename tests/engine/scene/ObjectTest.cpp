/*
 * Checks scene objects through their public calls: limits, parent-to-child links, hit testing,
 * event subscriptions, default event handling and byte-exact geometry copies. Simple cases build
 * objects on the stack, where they keep id 0; cases that look children up by a real id, or need
 * the desktop cursor, go through a SceneBench. Where children are stack objects declared after
 * their parent, they are destroyed before it, so those tests detach them with RemoveAllChildren
 * first. Table-driven tests build fresh objects for each row, so no state carries from one case to
 * the next.
 */
#include "engine/scene/EngineObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "engine/core/EngineEvents.h"
#include "engine/scene/DrawListGeometry.h"
#include "tests/support/SceneBench.h"

using enginebench::SceneBench;
using enginebench::TestSprite;

namespace {

TEST(ObjectTest, NewObjectStandsOffScreenOpaqueAndHidden)
{
    CEngineObject o;
    EXPECT_EQ(o.GetX(), -100000.0);
    EXPECT_EQ(o.GetY(), -100000.0);
    EXPECT_EQ(o.GetAlpha(), 1.0);
    EXPECT_FALSE(o.IsVisible());
    EXPECT_EQ(o.GetId(), 0u);
    EXPECT_FALSE(o.HasModule());
    EXPECT_EQ(o.GetKind(), OBJECT_KIND_ELEMENT);
    EXPECT_EQ(o.GetName(), nullptr);
}

TEST(ObjectTest, LimitsAndEdges)
{
    CEngineObject o;
    // The depth starts at 999988.5 and the move asks for 999989.5, but the object stops at
    // 999989.0. The limit therefore has to be applied to the sum in MoveDepth, not just to the
    // argument of SetDepth.
    o.SetDepth(999989.5 - 1.0);
    o.MoveDepth(1.0);
    EXPECT_EQ(o.GetDepth(), 999989.0);
    o.SetLayer(2000000);
    EXPECT_EQ(o.GetLayer(), 1000000u);
    // Position is the centre and edges keep halves: width 11 at x 100 gives 100 - 5.5 = 94.5 and
    // 105.5, and height 6 at y 50 gives a top of 47. Integer halving would lose the 0.5.
    o.SetSize(11, 6);
    o.MoveTo(100, 50);
    EXPECT_EQ(o.GetLeft(), 94.5);
    EXPECT_EQ(o.GetRight(), 105.5);
    EXPECT_EQ(o.GetTop(), 47.0);
    EXPECT_DOUBLE_EQ(o.GetDepthAbove(), o.GetDepth() + 0.0000001);
    // An empty name on an unnamed object leaves it unnamed, so GetName still gives null and not an
    // empty string.
    o.SetName("");
    EXPECT_EQ(o.GetName(), nullptr);
    o.SetName("btnFrameClose");
    // A null name is ignored; it does not clear the name set before.
    o.SetName(nullptr);
    EXPECT_STREQ(o.GetName(), "btnFrameClose");
}

// One row pairs an operation on the parent with the single link flag that should pass it on. The
// followed check must be false for an untouched child, or the unlinked run could not tell the two
// apart.
struct FollowCase {
    const char* name;
    uint32_t link;
    std::function<void(CEngineObject&)> op;
    std::function<bool(CEngineObject&)> followed; // on the child
};

TEST(ObjectTest, ChildrenFollowOnlyThroughTheirLinkFlags)
{
    // The expected values start from a parent at (0, 0) and a 6 x 6 child at (10, 0). Moves pass
    // on the offset, so MoveTo(2, 2) puts the child at (12, 2), not (2, 2). SetSize, SetDepth and
    // SetAlpha pass on the value itself, while ScaleSize(2, 3) multiplies to 12 x 18.
    const FollowCase cases[] = {
        {"MoveBy", LINK_MOVE, [](CEngineObject& p) { p.MoveBy(5, -3); },
         [](CEngineObject& c) { return c.GetX() == 15 && c.GetY() == -3; }},
        {"MoveTo", LINK_MOVE, [](CEngineObject& p) { p.MoveTo(2, 2); },
         [](CEngineObject& c) { return c.GetX() == 12 && c.GetY() == 2; }},
        {"SetSize", LINK_SIZE, [](CEngineObject& p) { p.SetSize(7, 9); },
         [](CEngineObject& c) { return c.GetWidth() == 7 && c.GetHeight() == 9; }},
        {"SetDepth", LINK_DEPTH, [](CEngineObject& p) { p.SetDepth(3); },
         [](CEngineObject& c) { return c.GetDepth() == 3; }},
        {"SetAlpha", LINK_ALPHA, [](CEngineObject& p) { p.SetAlpha(0.25); },
         [](CEngineObject& c) { return c.GetAlpha() == 0.25; }},
        {"SetClipRect", LINK_CLIP, [](CEngineObject& p) { p.SetClipRect(1, 2, 3, 4); },
         [](CEngineObject& c) {
             RECT r;
             c.GetClipRect(&r);
             // Both the rectangle and the flag must arrive: the child has to have clipping
             // switched on, not merely store the numbers.
             return (c.GetFlags() & OBJECT_FLAG_CLIP) && r.left == 1 && r.bottom == 4;
         }},
        {"SetInputEnabled", LINK_INPUT_ENABLE, [](CEngineObject& p) { p.SetInputEnabled(TRUE); },
         [](CEngineObject& c) { return c.IsInputEnabled() != 0; }},
        {"ScaleSize", LINK_SCALE, [](CEngineObject& p) { p.ScaleSize(2, 3); },
         [](CEngineObject& c) { return c.GetWidth() == 12 && c.GetHeight() == 18; }},
        {"Show", LINK_SHOW, [](CEngineObject& p) { p.Show(); }, [](CEngineObject& c) { return c.IsVisible() != 0; }},
        {"Hide", LINK_HIDE, [](CEngineObject& p) { p.Hide(); }, [](CEngineObject& c) { return c.IsVisible() == 0; }},
        {"RotateBy", LINK_ROTATE, [](CEngineObject& p) { p.RotateBy(90); },
         [](CEngineObject& c) {
             // Turned around the parent's centre (0, 0): from (10, 0) to above it.
             return c.GetAngle() == 90 && std::fabs(c.GetX()) < 0.001 && std::fabs(c.GetY() + 10) < 0.001;
         }},
    };
    for (const FollowCase& tc : cases) {
        for (bool linked : {true, false}) {
            SCOPED_TRACE(std::string(tc.name) + (linked ? " linked" : " not linked"));
            CEngineObject parent;
            parent.MoveTo(0, 0);
            CEngineObject child;
            child.MoveTo(10, 0);
            child.SetSize(6, 6);
            // New objects are hidden, so without this the unlinked child would look as if it had
            // followed. The parent itself stays hidden, so the linked child must react to the Hide
            // call even though the parent's own visibility does not change.
            if (tc.name == std::string("Hide")) child.Show();
            // With flags 0 the child is still attached, which shows that the flag, not the
            // parenthood, decides whether it follows.
            parent.AddChild(&child, linked ? tc.link : 0);
            tc.op(parent);
            EXPECT_EQ(tc.followed(child), linked);
            parent.RemoveAllChildren();
        }
    }
}

// On Hide the parent marks in the link which children it hid itself, and on Show it brings back
// just those. A child that was already hidden gets no mark and stays hidden.
TEST(ObjectTest, RememberedHideShowsOnlyWhatItHid)
{
    CEngineObject parent;
    CEngineObject shown;
    CEngineObject hidden;
    shown.Show();
    parent.AddChild(&shown, LINK_REMEMBERED_HIDE);
    parent.AddChild(&hidden, LINK_REMEMBERED_HIDE);
    parent.Show();
    parent.Hide();
    EXPECT_FALSE(shown.IsVisible());
    parent.Show();
    EXPECT_TRUE(shown.IsVisible());
    EXPECT_FALSE(hidden.IsVisible());
    // Objects that were never registered have id 0, hence the lookup by 0. The mark must be gone
    // after Show, or a later Show could reveal a child that was hidden for another reason since.
    EXPECT_EQ(parent.GetChildFlags(0) & LINK_HIDDEN_BY_PARENT, 0u);
    parent.RemoveAllChildren();
}

TEST(ObjectTest, ResizeScalesOrResizesScaledChildren)
{
    CEngineObject parent;
    CEngineObject child;
    child.SetSize(6, 6);
    parent.SetSize(20, 10);
    parent.AddChild(&child, LINK_SCALE);
    // The child is scaled by new size over old size, 40/20 and 20/10, so 6 x 6 becomes 12 x 12.
    parent.Resize(40, 20);
    EXPECT_EQ(child.GetWidth(), 12);
    EXPECT_EQ(child.GetHeight(), 12);
    EXPECT_EQ(parent.GetWidth(), 40);

    CEngineObject empty;
    CEngineObject inner;
    inner.SetSize(6, 6);
    empty.AddChild(&inner, LINK_SCALE);
    // This parent was never given a size, so there is no ratio to scale by and the child takes the
    // new size directly. The negative height ends up as 0.
    empty.Resize(40, -5);
    EXPECT_EQ(inner.GetWidth(), 40);
    EXPECT_EQ(inner.GetHeight(), 0);
    parent.RemoveAllChildren();
    empty.RemoveAllChildren();
}

// The top layer ignores link flags: both children are attached with 0 and still get it, one when
// the parent is raised and the other on being added later.
TEST(ObjectTest, TopLayerReachesEveryChildAndLaterOnes)
{
    CEngineObject parent;
    CEngineObject a;
    CEngineObject b;
    parent.AddChild(&a, 0);
    parent.SetTopLayer();
    EXPECT_EQ(parent.GetLayer(), OBJECT_TOP_LAYER);
    EXPECT_EQ(a.GetLayer(), OBJECT_TOP_LAYER);
    EXPECT_TRUE(a.GetFlags() & OBJECT_FLAG_TOP_LAYER);
    parent.AddChild(&b, 0);
    EXPECT_EQ(b.GetLayer(), OBJECT_TOP_LAYER);
    parent.RemoveAllChildren();
}

TEST(ObjectTest, AddChildRefusesAndReplacesFlags)
{
    SceneBench bench(800, 600, false);
    CEngineObject* parent = bench.Add(new CEngineObject());
    CEngineObject* child = bench.Add(new CEngineObject());
    // AddChild returns 1 only for a new link. Null, the object itself and a child already attached
    // all return 0.
    EXPECT_EQ(parent->AddChild(nullptr, 1), 0u);
    EXPECT_EQ(parent->AddChild(parent, 1), 0u);
    EXPECT_EQ(parent->AddChild(child, LINK_MOVE), 1u);
    // A return of 0 does not mean nothing happened here: the second call replaces LINK_MOVE by
    // LINK_SIZE instead of merging the two.
    EXPECT_EQ(parent->AddChild(child, LINK_SIZE), 0u);
    EXPECT_EQ(parent->GetChildFlags(child->GetId()), LINK_SIZE);
    EXPECT_EQ(child->GetParent(), parent);
    EXPECT_TRUE(parent->Contains(child->GetId()));
    // Removing a child must clear both directions, the parent's list and the child's own parent
    // pointer.
    parent->RemoveChild(child->GetId());
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_FALSE(parent->HasChild(child->GetId()));
}

TEST(ObjectTest, RotateAroundTakesPiAsTheEngineDoes)
{
    CEngineObject o;
    o.MoveTo(10, 0);
    o.RotateAround(0, 0, 90);
    // The small remainder matches pi taken as 3.14159: 90 degrees becomes 1.570795 radians, about
    // 0.00000133 short of a right angle, and at radius 10 that leaves x at 0.0000133. A more exact
    // pi would fail this test and shift rotated objects slightly.
    EXPECT_NEAR(o.GetX(), 0.0000133, 0.000001);
    EXPECT_GT(o.GetX(), 0.0);
    EXPECT_NEAR(o.GetY(), -10.0, 1e-9);
    EXPECT_EQ(o.GetAngle(), 90.0);
}

struct HitCase {
    const char* name;
    double angle;
    uint32_t flags;
    int32_t x;
    int32_t y;
    BOOL hit;
};

// The untilted object covers x 90 to 110 and y 45 to 55, with the left edge in and the right edge
// out. Turned by 30 degrees it reaches about 9.3 below its centre (10 * 0.5 + 5 * 0.866), so y 62
// misses.
TEST(ObjectTest, HitTestThroughClipRotationAndPixels)
{
    // A 20 x 10 object centred at (100, 50).
    const HitCase cases[] = {
        {"centre", 0, 0, 100, 50, TRUE},
        {"left edge in", 0, 0, 90, 50, TRUE},
        {"right edge out", 0, 0, 110, 50, FALSE},
        {"turned centre", 30, 0, 100, 50, TRUE},
        {"turned, far outside", 30, 0, 100, 62, FALSE},
        {"clipped away", 0, OBJECT_FLAG_CLIP, 95, 50, FALSE},
        {"inside clip", 0, OBJECT_FLAG_CLIP, 105, 50, TRUE},
        {"pixel transparent", 0, OBJECT_FLAG_PIXEL_HIT, 91, 50, FALSE},
        {"pixel opaque", 0, OBJECT_FLAG_PIXEL_HIT, 105, 50, TRUE},
    };
    for (const HitCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        TestSprite o;
        o.Place(100, 50, 20, 10);
        o.SetAngle(tc.angle);
        // The clip starts at x 100 and so cuts off the left half of the object: 95 misses and 105
        // hits.
        if (tc.flags & OBJECT_FLAG_CLIP) o.SetClipRect(100, 0, 200, 100);
        o.AddFlags(tc.flags);
        // Left half transparent.
        o.m_image.m_vecAlpha.assign(200, 0);
        // Alpha is stored row by row, 20 bytes each. Point (91, 50) falls on column 1, which is
        // transparent, and (105, 50) on column 15, which is opaque. The rows without the pixel
        // flag share this image, and x 90 still hits there, so alpha counts only when the flag is
        // set.
        for (int y = 0; y < 10; ++y)
            for (int x = 10; x < 20; ++x)
                o.m_image.m_vecAlpha[y * 20 + x] = 255;
        EXPECT_EQ(o.HitTest(tc.x, tc.y), tc.hit);
    }
}

TEST(ObjectTest, TurnedFrameEdges)
{
    // Find the frame coordinates the turned test sees, to pin the edge rule: v = height is in, u = width out.
    GeometryBlock g{};
    // These values must match the Place and SetAngle calls in the loop, since u and v are computed
    // from this block while the hit test runs on the sprite.
    g.x = 100;
    g.y = 50;
    g.width = 20;
    g.height = 10;
    g.angle = 30;
    bool sawBottom = false;
    bool sawRight = false;
    // The scan covers 20 pixels to each side of the centre, enough for the half diagonal of about
    // 11.2 at any angle.
    for (int y = 30; y < 70; ++y) {
        for (int x = 80; x < 120; ++x) {
            int32_t u, v;
            PointToObjectFrame(g, x, y, &u, &v);
            TestSprite o;
            o.Place(100, 50, 20, 10);
            o.SetAngle(30);
            if (v == 10 && u >= 0 && u < 20) {
                sawBottom = true;
                EXPECT_TRUE(o.HitTest(x, y));
            }
            // Here v may equal 10, so the corner (20, 10) is included and must be out: the width
            // rule wins over the height rule.
            if (u == 20 && v >= 0 && v <= 10) {
                sawRight = true;
                EXPECT_FALSE(o.HitTest(x, y));
            }
        }
    }
    // Without these two checks the test would pass even if no scanned point ever landed on an
    // edge.
    EXPECT_TRUE(sawBottom);
    EXPECT_TRUE(sawRight);
}

TEST(ObjectTest, DraggableKeepsPressAndReleaseWhenSwitchedOff)
{
    CEngineObject o;
    o.MakeDraggable(TRUE);
    EXPECT_NE(o.FindSubscription(LUMADEX_EVENT_LBUTTON_DOWN), nullptr);
    // The subscription is found by the event that triggers it, while its code is what gets sent: a
    // drag is turned into a move event, which the object's default handling carries out.
    EXPECT_EQ(o.FindSubscription(LUMADEX_EVENT_DRAG)->code, LUMADEX_EVENT_MOVE);
    EXPECT_TRUE(o.IsInputEnabled());
    // Switching off removes just the drag subscription. The press and release ones stay, so code
    // that switches dragging off must not expect them to be gone.
    o.MakeDraggable(FALSE);
    EXPECT_EQ(o.FindSubscription(LUMADEX_EVENT_DRAG), nullptr);
    EXPECT_NE(o.FindSubscription(LUMADEX_EVENT_LBUTTON_DOWN), nullptr);
    EXPECT_NE(o.FindSubscription(LUMADEX_EVENT_LBUTTON_UP), nullptr);
}

TEST(ObjectTest, InputSubscriptionsReachLinkedChildrenOnce)
{
    CEngineObject parent;
    CEngineObject linked;
    CEngineObject other;
    parent.AddChild(&linked, LINK_INPUT_SUBSCRIPTIONS);
    parent.AddChild(&other, 0);
    parent.Bind(LUMADEX_EVENT_DRAG, 55, 80000146, 1, 0);
    // The differing param1 does not make it a new subscription, and the first one's value 1 is
    // kept.
    parent.Bind(LUMADEX_EVENT_DRAG, 55, 80000146, 2, 0); // same code, receiver and mapped code: ignored
    EXPECT_EQ(parent.GetSubscriptions().GetCount(), 1u);
    EXPECT_EQ(parent.FindSubscription(LUMADEX_EVENT_DRAG)->param1, 1u);
    // Binding an input event also enables input, on the parent and on the linked child.
    EXPECT_TRUE(parent.IsInputEnabled());
    EXPECT_NE(linked.FindSubscription(LUMADEX_EVENT_DRAG), nullptr);
    EXPECT_TRUE(linked.IsInputEnabled());
    EXPECT_EQ(other.FindSubscription(LUMADEX_EVENT_DRAG), nullptr);
    parent.RemoveAllChildren();
}

TEST(ObjectTest, NoSubscriptionHandsOnAHeapBlockToBeFreed)
{
    CEngineObject o;
    uint8_t block[16] = {};
    // The block lives on the stack, and these mapped codes would hand it to a handler that frees
    // it. Bind therefore drops both subscriptions without storing them.
    o.Bind(LUMADEX_EVENT_LCLICK, 55, LUMADEX_EVENT_FREE_PARAM, ToEventParam(block), 0);
    o.Bind(LUMADEX_EVENT_LCLICK, 55, LUMADEX_EVENT_SYSTEM_NOTE, ToEventParam(block), 0);
    EXPECT_EQ(o.FindSubscription(LUMADEX_EVENT_LCLICK), nullptr);
    // With a parameter of 0 there is no block to free, so the same code is accepted.
    o.Bind(LUMADEX_EVENT_LCLICK, 55, LUMADEX_EVENT_FREE_PARAM, 0, 0);
    EXPECT_NE(o.FindSubscription(LUMADEX_EVENT_LCLICK), nullptr);
}

TEST(ObjectTest, DefaultHandlingMovesShowsAndFreesBlocks)
{
    CEngineObject o;
    o.MoveTo(10, 10);
    InputState state{};
    state.dx = 3;
    state.dy = -2;
    // A move event carries a pointer to the input state in its second parameter. The offset is
    // added to the position: 10 + 3 = 13 and 10 - 2 = 8.
    EventRecord drag = MakeEventRecord(1, LUMADEX_EVENT_MOVE, 0, ToEventParam(&state));
    EXPECT_EQ(o.OnEvent(&drag), 1u);
    EXPECT_EQ(o.GetX(), 13);
    EXPECT_EQ(o.GetY(), 8);
    EventRecord show = MakeEventRecord(1, LUMADEX_EVENT_SHOW);
    o.OnEvent(&show);
    EXPECT_TRUE(o.IsVisible());
    // Freed by the handler: ASan reports a leak otherwise.
    EventRecord note = MakeEventRecord(1, LUMADEX_EVENT_FREE_PARAM, AllocEventBlock(40));
    o.OnEvent(&note);
}

TEST(ObjectTest, CursorConfinedWhilePressedAndFreedWhenTheObjectGoes)
{
    SceneBench bench(800, 600, false);
    // The window origin must be set before the press, because the clip rectangle is turned into
    // screen coordinates then: left 100 + 40 = 140 and bottom 200 + 60 = 260.
    bench.Desktop().m_rcWindow = {100, 200, 900, 800};
    TestSprite* o = bench.AddSprite(50, 50, 20, 20);
    o->SetClipRect(40, 40, 60, 60);
    o->AddFlags(OBJECT_FLAG_CONFINE_CURSOR);
    EventRecord down = MakeEventRecord(o->GetId(), LUMADEX_EVENT_LBUTTON_DOWN);
    o->OnEvent(&down);
    ASSERT_TRUE(bench.Desktop().m_bClipped);
    EXPECT_EQ(bench.Desktop().m_rcClip.left, 140);
    EXPECT_EQ(bench.Desktop().m_rcClip.bottom, 260);
    EventRecord up = MakeEventRecord(o->GetId(), LUMADEX_EVENT_LBUTTON_UP);
    o->OnEvent(&up);
    EXPECT_EQ(bench.Desktop().m_rcClip.left, enginebench::ScriptedDesktop::FREE.left);

    o->OnEvent(&down);
    EXPECT_EQ(bench.Desktop().m_rcClip.left, 140);
    // The object goes while still pressed, so no release event will come to free the cursor;
    // destroying it has to do that. The pointer is not used after this call.
    bench.Objects().DestroyObject(o->GetId());
    EXPECT_EQ(bench.Desktop().m_rcClip.left, enginebench::ScriptedDesktop::FREE.left);
}

} // namespace

// The object module copies and compares geometry field by field: each field, and each byte of it, counts as
// memcpy and memcmp count it.
TEST(ObjectTest, GeometryCopiedAndComparedByteForByte)
{
    const GeometryBlock base{.x = 12.5, .y = -3.25, .depth = -10000.0 + 7, .angle = 90.0, .alpha = 0.5, .width = 71,
                             .height = 96, .flags = OBJECT_FLAG_INPUT | OBJECT_FLAG_CLIP, .layer = 3, .visible = 1,
                             .clipLeft = -4, .clipTop = 5, .clipRight = 600, .clipBottom = 700, .reserved = 9};
    GeometryBlock copy;
    // The copy is filled with a pattern first, so a field that CopyGeometry skipped would keep
    // 0xA5 bytes and show up in the memcmp. A field added to the block needs to be added to
    // CopyGeometry, SameGeometry and the list of changes below.
    std::memset(&copy, 0xA5, sizeof(copy));
    CopyGeometry(copy, base);
    EXPECT_EQ(std::memcmp(&copy, &base, sizeof(base)), 0);
    EXPECT_TRUE(SameGeometry(copy, base));
    // Each field changed alone, and the doubles' values that compare equal with other bits.
    const std::function<void(GeometryBlock&)> changes[] = {
        [](GeometryBlock& g) { g.x = 12.75; },          [](GeometryBlock& g) { g.y = 3.25; },
        [](GeometryBlock& g) { g.depth += 1e-9; },      [](GeometryBlock& g) { g.angle = -0.0; },
        [](GeometryBlock& g) { g.alpha = 1.0; },        [](GeometryBlock& g) { g.width = 72; },
        [](GeometryBlock& g) { g.height = 95; },        [](GeometryBlock& g) { g.flags |= OBJECT_FLAG_MASKED; },
        [](GeometryBlock& g) { g.layer = 4; },          [](GeometryBlock& g) { g.visible = 0; },
        [](GeometryBlock& g) { g.clipLeft = 4; },       [](GeometryBlock& g) { g.clipTop = 6; },
        [](GeometryBlock& g) { g.clipRight = 601; },    [](GeometryBlock& g) { g.clipBottom = 0; },
        [](GeometryBlock& g) { g.reserved = 0; },       [](GeometryBlock& g) { g.x = std::nan(""); },
    };
    // Starting again from base in each round keeps the changes apart, so a failure index points to
    // one field. The depth step of 1e-9 is tiny but still alters the stored double, which rules
    // out comparing with a tolerance.
    for (size_t i = 0; i < std::size(changes); ++i) {
        GeometryBlock other = base;
        changes[i](other);
        CopyGeometry(copy, other);
        EXPECT_EQ(std::memcmp(&copy, &other, sizeof(other)), 0) << i;
        EXPECT_EQ(SameGeometry(base, other), std::memcmp(&base, &other, sizeof(base)) == 0) << i;
        EXPECT_FALSE(SameGeometry(base, other)) << i;
        // This matters most for the NaN entry: NaN never equals itself under ==, yet a copied
        // block must count as the same, so the doubles have to be compared by their bits.
        EXPECT_TRUE(SameGeometry(other, copy)) << i;
    }
    // 0.0 and -0.0 are equal numbers but not the same bytes.
    GeometryBlock zero = base, negative = base;
    // The two differ only in the sign bit, so a plain == on the angle would wrongly report the
    // blocks as the same.
    zero.angle = 0.0;
    negative.angle = -0.0;
    EXPECT_FALSE(SameGeometry(zero, negative));
}
