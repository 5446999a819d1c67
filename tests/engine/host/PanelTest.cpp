/*
 * Checks that a panel answers queries itself until SetBody gives it a body, after which the link
 * flags decide which answers come from the body. The fixture gives panel and body different
 * positions, sizes, alpha and angle, so a returned number shows which of them replied. Later panel
 * tests replace, deactivate or destroy the body and look at what the panel falls back to. The
 * remaining tests build their own objects to check rectangle layout, core lock nesting, and frame
 * and delay arithmetic up to the recorded draw.
 */
#include "engine/host/PanelObject.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/EngineEvents.h"
#include "engine/core/GameCore.h"
#include "engine/host/RectPanelObject.h"
#include "engine/scene/PictureObject.h"
#include "tests/support/RecordingPanel.h"
#include "tests/support/SceneBench.h"
#include "tests/support/TestPictures.h"

using enginebench::RecordingPanel;
using enginebench::SceneBench;
using enginebench::TestFrames;
using enginebench::TestSprite;

namespace {

class CountingRoot : public CRectPanelObject {
public:
    void OnViewResized() override { ++resized; }
    int resized = 0;
};

// Both objects live in the bench's scene and are held here as plain pointers, so a pointer dangles
// once a test destroys its object through bench.Objects().
class PanelTest : public ::testing::Test {
protected:
    PanelTest() : bench(800, 600, false)
    {
        panel = bench.Add(new RecordingPanel());
        panel->MoveTo(10, 20);
        panel->SetSize(4, 6);
        body = bench.AddSprite(100, 200, 60, 40);
        body->SetAlpha(0.5);
        body->SetAngle(30);
    }
    SceneBench bench;
    RecordingPanel* panel;
    TestSprite* body;
};

TEST_F(PanelTest, WithoutABodyThePanelAnswersItself)
{
    EXPECT_EQ(panel->GetKind(), OBJECT_KIND_PANEL);
    // With no body, GetBody returns the panel and not null, so callers can use the result without
    // a check.
    EXPECT_EQ(panel->GetBody(), panel);
    EXPECT_EQ(panel->GetX(), 10.0);
    EXPECT_EQ(panel->GetWidth(), 4.0);
    panel->AddFlags(OBJECT_FLAG_FOCUSABLE);
    EXPECT_TRUE(panel->GetFlags() & OBJECT_FLAG_FOCUSABLE);
}

TEST_F(PanelTest, QueriesGoToTheBodyAsFarAsItsLinkFollowsThePanel)
{
    struct Case {
        uint32_t link;
        bool x, depth, width, alpha, angle, left, right;
    };
    // Each row pairs a link with the queries expected to reach the body. The edges need two flags:
    // the right edge follows with size and move together, the left edge with scale and move.
    const Case cases[] = {
        {LINK_BODY, true, true, true, true, true, true, true},
        {LINK_MOVE, true, false, false, false, false, false, false},
        {LINK_SIZE, false, false, true, false, false, false, false},
        {LINK_SIZE | LINK_MOVE, true, false, true, false, false, false, true},
        {LINK_SCALE | LINK_MOVE, true, false, false, false, false, true, false},
        {LINK_ALPHA | LINK_ROTATE | LINK_DEPTH, false, true, false, true, true, false, false},
        {0, false, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // The same body is linked again with other flags in each round, so a new link has to
        // replace the previous one and not add to it.
        panel->SetBody(body, c.link);
        SCOPED_TRACE(c.link);
        EXPECT_EQ(panel->GetX(), c.x ? body->GetX() : 10.0);
        // The qualified call skips the panel's override and gives its own value, even while a body
        // is linked.
        EXPECT_EQ(panel->GetDepth(), c.depth ? body->GetDepth() : panel->CEngineObject::GetDepth());
        EXPECT_EQ(panel->GetWidth(), c.width ? 60.0 : 4.0);
        EXPECT_EQ(panel->GetAlpha(), c.alpha ? 0.5 : 1.0);
        EXPECT_EQ(panel->GetAngle(), c.angle ? 30.0 : 0.0);
        EXPECT_EQ(panel->GetLeft(), c.left ? body->GetLeft() : panel->CEngineObject::GetLeft());
        EXPECT_EQ(panel->GetRight(), c.right ? body->GetRight() : panel->CEngineObject::GetRight());
        // Flags and the layer are the body's whenever there is one.
        EXPECT_EQ(panel->GetFlags(), body->GetFlags());
    }
}

TEST_F(PanelTest, HitTestAndVisibilityThroughTheBody)
{
    // Unrotated, the body covers a plain 60 by 40 rectangle. The panel's own position (10, 20)
    // lies outside it and must miss.
    body->SetAngle(0);
    panel->SetBody(body, LINK_BODY);
    EXPECT_TRUE(panel->HitTest(100, 200));
    EXPECT_FALSE(panel->HitTest(10, 20));
    EXPECT_TRUE(panel->IsPassThrough());
    body->Hide();
    EXPECT_FALSE(panel->IsVisible());
    // Without both show and hide links the panel answers for itself: it was never shown.
    panel->SetBody(body, LINK_MOVE | LINK_SHOW);
    // The body is visible here, so the FALSE below can come only from the panel.
    body->Show();
    EXPECT_FALSE(panel->IsVisible());
}

TEST_F(PanelTest, ASecondBodyUnlinksTheFirstWhichStaysRegistered)
{
    panel->SetBody(body, LINK_BODY);
    TestSprite* second = bench.AddSprite(300, 300, 20, 20);
    panel->SetBody(second, LINK_BODY);
    EXPECT_EQ(panel->GetBody(), second);
    EXPECT_FALSE(panel->CEngineObject::HasChild(body->GetId()));
    EXPECT_EQ(bench.Objects().FindById(body->GetId()), body);
    panel->MoveTo(500, 500);
    // The body shifts by the distance the panel's own position moved, 500 - 10 = 490, ending at
    // 790. It does not jump to the panel's target of 500.
    EXPECT_EQ(second->GetX(), 300.0 + 490.0);
    EXPECT_EQ(body->GetX(), 100.0);
}

TEST_F(PanelTest, ChildrenOfAPanelHangOnItsBody)
{
    panel->SetBody(body, LINK_BODY);
    TestSprite* child = bench.AddSprite(0, 0, 5, 5);
    panel->AddChild(child, LINK_MOVE | LINK_DESTROY);
    EXPECT_TRUE(body->HasChild(child->GetId()));
    // Through the panel, GetChildFlags finds both the child that hangs on the body and the body
    // itself, which is the panel's direct child.
    EXPECT_EQ(panel->GetChildFlags(child->GetId()), LINK_MOVE | LINK_DESTROY);
    // The body's own link, with the input subscriptions added.
    EXPECT_EQ(panel->GetChildFlags(body->GetId()), LINK_BODY | LINK_INPUT_SUBSCRIPTIONS);
}

TEST_F(PanelTest, SetActiveSwitchesTheBodysInputAndTellsThePanelAtOnce)
{
    panel->SetBody(body, LINK_BODY);
    panel->SetActive(FALSE);
    EXPECT_FALSE(body->IsInputEnabled());
    // Nothing is delivered or stepped between the call and this check, so the event must arrive
    // inside SetActive.
    ASSERT_EQ(panel->codes.size(), 1u);
    EXPECT_EQ(panel->codes[0], LUMADEX_EVENT_PANEL_DEACTIVATE);
    panel->SetActive(TRUE);
    EXPECT_TRUE(body->IsInputEnabled());
    EXPECT_EQ(panel->codes.back(), LUMADEX_EVENT_PANEL_ACTIVATE);
}

TEST_F(PanelTest, ABodyDiesWithItsPanel)
{
    int destroyed = 0;
    body->m_pDestroyed = &destroyed;
    panel->SetBody(body, LINK_BODY);
    bench.Objects().DestroyObject(panel->GetId());
    EXPECT_EQ(destroyed, 1);
}

TEST_F(PanelTest, ABodyDestroyedOnItsOwnIsForgotten)
{
    panel->SetBody(body, LINK_BODY);
    EXPECT_EQ(panel->GetWidth(), 60.0);
    bench.Objects().DestroyObject(body->GetId());
    // The panel must drop its link when the body goes, or these queries would reach a destroyed
    // object. Its own position and size were kept meanwhile and show again.
    EXPECT_EQ(panel->GetBody(), panel);
    EXPECT_EQ(panel->GetWidth(), 4.0);
    EXPECT_EQ(panel->GetX(), 10.0);
    TestSprite* next = bench.AddSprite(300, 300, 20, 20);
    panel->SetBody(next, LINK_BODY);
    EXPECT_EQ(panel->GetBody(), next);
    EXPECT_EQ(panel->GetWidth(), 20.0);
}

TEST(RectPanelTest, SetRectLaysOutOnceAndGetRectCopiesOut)
{
    // This root is in no scene, so SetRect must lay out without a module.
    CountingRoot root;
    EXPECT_EQ(root.GetKind(), OBJECT_KIND_ELEMENT);
    const RECT rc{1, 2, 30, 40};
    root.SetRect(&rc);
    EXPECT_EQ(root.resized, 1);
    RECT out{};
    EXPECT_EQ(root.GetRect(&out), &out);
    EXPECT_EQ(out.right, 30);
    EXPECT_EQ(out.bottom, 40);
}

TEST(CoreLockTest, LockCoreNestsAndUnlockCoreLeavesIt)
{
    SceneBench bench(800, 600, false);
    CRectPanelObject* root = bench.Add(new CRectPanelObject());
    // Each LockCore needs its own UnlockCore: two calls give depth 2, and only the second unlock
    // brings it back to 0.
    root->LockCore();
    root->LockCore();
    EXPECT_EQ(bench.Core().GetLockDepth(), 2u);
    root->UnlockCore();
    root->UnlockCore();
    EXPECT_EQ(bench.Core().GetLockDepth(), 0u);
    bench.Step(20); // a tick takes the lock again
}

TEST(PictureTest, FramesDelaysAndSizes)
{
    SceneBench bench(800, 600, false);
    TestFrames frames(2, 16, 8, 4, 0);
    frames.Record()->flags |= IMAGE_FLAG_FRAME_DELAYS;
    frames.Record()->frameDelays = frames.Delays().data();
    frames.Delays() = {10, 20, 30, 40};
    // The pointer is taken again because assigning the delays may move their storage and leave the
    // earlier one stale.
    frames.Record()->frameDelays = frames.Delays().data();
    auto* picture = bench.Add(new CPictureObject());
    EXPECT_EQ(picture->GetKind(), OBJECT_KIND_PICTURE);
    EXPECT_EQ(picture->GetFrameCount(), 0u);
    picture->SetSize(50, 50);
    ImageRefState s = frames.State();
    // FALSE keeps the object's size of 50; TRUE below takes over the image's width of 16.
    picture->SetImage(&s, FALSE);
    EXPECT_EQ(picture->GetWidth(), 50.0); // drawn scaled to the object
    picture->SetImage(&s, TRUE);
    EXPECT_EQ(picture->GetWidth(), 16.0);
    EXPECT_EQ(picture->GetImage(), &picture->GetImageRef());

    // Frame numbers wrap at the frame count of 4: 65537 gives 1, and 6 gives 2.
    picture->SetFrame(0x10000 + 1);
    EXPECT_EQ(picture->GetFrame(), 1u);
    picture->SetFrame(6);
    EXPECT_EQ(picture->GetFrame(), 2u);
    EXPECT_EQ(picture->GetTotalDelay(), 100u);
    EXPECT_EQ(picture->GetFrameDelay(0x10003), 40u);
    // The sum starts with the first frame's delay and leaves out the last frame's, wrapping past
    // the end: from 3 to 1 it adds frames 3 and 0. Equal frames give 0, not a full round of 100.
    EXPECT_EQ(picture->GetDelayBetween(3, 1), 40u + 10u);
    EXPECT_EQ(picture->GetDelayBetween(1, 3), 20u + 30u);
    EXPECT_EQ(picture->GetDelayBetween(2, 2), 0u);
    // Frames 0 and 1 fill the first 10 + 20 = 30, and frame 2 lasts until 60, so 35 falls in frame
    // 2.
    picture->SetFrameAtTime(35, 0);
    EXPECT_EQ(picture->GetFrame(), 2u);
    picture->NextFrame();
    EXPECT_EQ(picture->GetFrame(), 3u);
    ImageRefState out;
    EXPECT_EQ(picture->GetImageState(&out)->frame, 3u);
    picture->SetMatteColor(0x123456);
    EXPECT_EQ(picture->GetImageRef().GetMatteColor(), 0x123456u);

    TestFrames single(3, 16, 8, 1, 0);
    ImageRefState one = single.State();
    picture->SetImage(&one, TRUE);
    // With a single frame, any number wraps to 0.
    picture->SetFrame(5);
    EXPECT_EQ(picture->GetFrame(), 0u);
}

TEST(PictureTest, APictureIsDrawnWithItsImageReference)
{
    SceneBench bench(800, 600, false);
    TestFrames frames(2, 16, 8, 1, 0);
    auto* picture = bench.Add(new CPictureObject());
    ImageRefState s = frames.State();
    picture->SetImage(&s, TRUE);
    picture->MoveTo(100, 100);
    picture->Show();
    picture->Changed();
    bench.Deliver();
    ASSERT_FALSE(bench.Paint().m_vecLists.empty());
    // This refers into the recorded list, so no further list may be recorded while draws is in
    // use.
    const auto& draws = bench.Paint().m_vecLists.back().draws;
    ASSERT_EQ(draws.size(), 1u);
    // The draw holds the address of the picture's own image reference, not a copy, so the picture
    // must outlive the recorded list's use of it.
    EXPECT_EQ(draws[0].image, picture->GetImage());
    EXPECT_EQ(draws[0].geometry.width, 16.0);
}

} // namespace
