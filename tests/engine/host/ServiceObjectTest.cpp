/*
 * Exercises the service calls that a scene object makes on its core: settings, pictures, removal,
 * sound, focus, input and the cursor. They go through one CRectPanelObject on a bench with an 800
 * x 600 view that has no paint, music or resource module of the engine's, so several tests cover
 * what a call answers when its module is absent. Events and deferred work are not immediate: a
 * test makes the call, lets the bench step or deliver, and then looks at what the sprites and
 * panels recorded. The last test needs no bench and checks the shadow's pixels directly.
 */
#include "engine/host/ServiceObject.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/EngineEvents.h"
#include "engine/core/GameCore.h"
#include "engine/host/PanelObject.h"
#include "engine/host/RectPanelObject.h"
#include "engine/scene/InputModule.h"
#include "engine/scene/ObjectModule.h"
#include "engine/scene/PictureObject.h"
#include "tests/support/RecordingPanel.h"
#include "tests/support/SceneBench.h"
#include "tests/support/TestPictures.h"

using enginebench::RecordingPanel;
using enginebench::SceneBench;
using enginebench::TestFrames;
using enginebench::TestSprite;

namespace {

// `bench` is declared before `root` and so is built first; `root` is added to it in the
// constructor body and is not deleted here.
class ServiceObjectTest : public ::testing::Test {
protected:
    ServiceObjectTest() : bench(800, 600, true) { root = bench.Add(new CRectPanelObject()); }
    static size_t CountOf(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        // The search resumes one character after each hit, so overlapping matches count too: "aa"
        // occurs twice in "aaa".
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    SceneBench bench;
    CRectPanelObject* root;
};

TEST_F(ServiceObjectTest, ModulesViewAndClockOfItsOwnCore)
{
    EXPECT_EQ(root->GetObjectModule(), &bench.Objects());
    EXPECT_EQ(root->GetInputModule(), &bench.Input());
    // The bench's recording paint module is no paint module of the engine's.
    EXPECT_EQ(root->GetPaintModule(), nullptr);
    EXPECT_EQ(root->GetMusicModule(), nullptr);
    EXPECT_EQ(root->GetResourceModule(), nullptr);
    EXPECT_EQ(root->GetViewWidth(), 800);
    EXPECT_EQ(root->GetViewHeight(), 600);
    RECT rc;
    // The rectangle passed in is filled and returned, so the call can be used inside an
    // expression.
    EXPECT_EQ(root->GetViewRect(&rc), &rc);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.right, 800);
    // The clock is moved first, so that the two times are compared after an advance and not just
    // at the start.
    bench.Step(100);
    EXPECT_EQ(root->GetTime(), bench.Now());
}

TEST_F(ServiceObjectTest, SettingsReadMinusOneWhenUnsetAndMinusTwoWithoutACore)
{
    // -1 stands for unset, so a stored -1 cannot be told apart from it. -2 below means that there
    // is no core to ask.
    EXPECT_EQ(root->GetInt(4242), -1);
    root->SetInt(4242, 7);
    EXPECT_EQ(root->GetInt(4242), 7);
    // Nothing in this test sets this one: it has a value from the start.
    EXPECT_EQ(root->GetInt(LUMADEX_SETTING_NOTE_EVENT), 19840388);
    EXPECT_EQ(root->GetString(4242), nullptr);
    root->SetString(4242, "abc");
    EXPECT_STREQ(root->GetString(4242), "abc");

    // Never added to an object module, so it has no core: setters are ignored, and lookups, the
    // clock and Delay answer null or 0.
    CRectPanelObject loose;
    EXPECT_EQ(loose.GetInt(4242), -2);
    EXPECT_EQ(loose.GetString(4242), nullptr);
    loose.SetInt(1, 1);
    loose.SetString(1, "x");
    EXPECT_EQ(loose.GetObjectModule(), nullptr);
    EXPECT_EQ(loose.GetTime(), 0u);
    EXPECT_EQ(loose.Delay(0, nullptr), 0u);
}

TEST_F(ServiceObjectTest, SystemEventReachesItsReceiverOrFreesTheBlockGivenAway)
{
    TestSprite* receiver = bench.AddSprite(10, 10, 5, 5);
    // Nobody set: nothing is sent, and the block is not leaked (the leak checker would say so).
    root->SendSystemEvent(AllocEventBlock(16), 5);
    // The receiver exists but has not been named in the setting yet, so it must see nothing.
    EXPECT_TRUE(receiver->m_vecEvents.empty());
    // A receiver id that no object has.
    root->SetInt(LUMADEX_SETTING_NOTE_RECEIVER, 9999);
    // The block belongs to the call from here on, so it has to be freed on this path too, where a
    // receiver is named but cannot be found.
    root->SendSystemEvent(AllocEventBlock(16), 5);

    root->SetInt(LUMADEX_SETTING_NOTE_RECEIVER, static_cast<int32_t>(receiver->GetId()));
    const EventParam block = AllocEventBlock(16);
    root->SendSystemEvent(block, 5);
    ASSERT_EQ(receiver->m_vecEvents.size(), 1u);
    EXPECT_EQ(receiver->m_vecEvents[0].code, LUMADEX_EVENT_SYSTEM_NOTE);
    // The receiver gets the very block that was passed in, not a copy, with the 5 beside it as the
    // second parameter.
    EXPECT_EQ(receiver->m_vecEvents[0].param1, block);
    EXPECT_EQ(receiver->m_vecEvents[0].param2, 5u);
}

TEST_F(ServiceObjectTest, AMissingImageLogsOnceAndGivesAnEmptyState)
{
    ImageRefState state;
    // Filled with junk first, so that the zeros checked below must have been written by
    // FindResource.
    std::memset(&state, 0xAB, sizeof(state));
    EXPECT_EQ(root->FindResource(&state, "nothing_here", 3), &state);
    EXPECT_EQ(state.record, nullptr);
    EXPECT_EQ(state.imageId, 0u);
    // Counted before SaveImage runs, so the one line can only come from the single lookup above.
    EXPECT_EQ(CountOf(bench.CoreBench().RunLogText(), "res \"nothing_here\" does not exists!"), 1u);

    const std::string path = bench.CoreBench().Folder().Path() + "saved.pps";
    EXPECT_FALSE(root->SaveImage("nothing_here", path.c_str()));
    struct stat st;
    // A failed save must not leave an empty file behind.
    EXPECT_NE(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(root->FindResourceEntry("nothing_here.imge"), nullptr);
}

TEST_F(ServiceObjectTest, CreatedPicturesAreSizedToTheirImageAndFoundByNameAndId)
{
    TestFrames frames(2, 30, 20, 1, 0);
    ImageRefState s = frames.State();
    CPictureObject* picture = root->CreatePicture(&s);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetKind(), OBJECT_KIND_PICTURE);
    EXPECT_EQ(picture->GetWidth(), 30.0);
    EXPECT_EQ(picture->GetHeight(), 20.0);
    picture->SetName("pic");
    EXPECT_EQ(root->FindObjectByName("pic"), picture);
    EXPECT_EQ(root->FindObjectById(picture->GetId()), picture);
    CEngineObject* element = root->CreateElement();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetKind(), OBJECT_KIND_ELEMENT);
    EXPECT_TRUE(element->HasModule());
}

TEST_F(ServiceObjectTest, RemoveObjectAtOnceOrDeferred)
{
    int destroyed = 0;
    TestSprite* now = bench.AddSprite(100, 100, 10, 10);
    // The sprite counts its own destruction here, so the test can tell when it dies without
    // touching the freed object.
    now->m_pDestroyed = &destroyed;
    root->RemoveObject(now, FALSE);
    EXPECT_EQ(destroyed, 1);
    // Null is accepted both for removal at once and for deferred removal.
    root->RemoveObject(nullptr, FALSE);
    root->RemoveObject(nullptr, TRUE);

    TestSprite* later = bench.AddSprite(200, 200, 10, 10);
    later->m_pDestroyed = &destroyed;
    // Read now, because the pointer is no longer valid once the deferred removal is complete.
    const uint32_t id = later->GetId();
    root->RemoveObject(later, TRUE);
    // Gone from the screen at once, registered until its step has run, destroyed at the hand-over after.
    EXPECT_FALSE(later->IsVisible());
    EXPECT_EQ(root->FindObjectById(id), later);
    bench.Step(15);
    // Still 1, from the first sprite: this step only runs the deferred removal, and the object
    // itself dies in the next one.
    EXPECT_EQ(destroyed, 1);
    bench.Step(15);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(root->FindObjectById(id), nullptr);
}

TEST_F(ServiceObjectTest, SoundsWithoutAMusicModuleDoNothing)
{
    const EventRecord end = MakeEventRecord(root->GetId(), 888);
    EXPECT_EQ(root->PlaySound("Snd_Throw", 1, &end), 0u);
    root->StopSound(5);
    root->PauseSound(0);
    root->ResumeSound(0, TRUE);
    root->UnloadSound("Snd_Throw");
    root->SetSoundOff(TRUE);
    root->StopAllSounds();
    // Gives anything that the calls above might have queued a chance to run.
    bench.Step(100);
}

TEST_F(ServiceObjectTest, FocusGoesToTheNearestFocusableAncestorOnce)
{
    auto* panel = bench.Add(new RecordingPanel());
    panel->SetFocusable(TRUE);
    panel->Show();
    TestSprite* inner = bench.AddSprite(100, 100, 10, 10);
    // Only the panel was made focusable, so a request for `inner` has to climb this link to find a
    // taker.
    panel->AddChild(inner, LINK_BODY);
    panel->SubscribeSelf(LUMADEX_EVENT_FOCUS_GAINED);

    EXPECT_EQ(root->SetFocusObject(inner->GetId()), 0u); // no earlier focus
    bench.Deliver();
    EXPECT_EQ(panel->Count(LUMADEX_EVENT_FOCUS_GAINED), 1);
    // The 0 does not mean that nothing had the focus: the panel holds it already, and a request
    // that changes nothing answers 0 as well.
    EXPECT_EQ(root->SetFocusObject(inner->GetId()), 0u); // unchanged: nothing sent
    bench.Deliver();
    EXPECT_EQ(panel->Count(LUMADEX_EVENT_FOCUS_GAINED), 1);
    // The qualified call uses the base class's GetFlags, whatever the panel declares under that
    // name.
    EXPECT_TRUE(panel->CEngineObject::GetFlags() & OBJECT_FLAG_FOCUSED);
    InputState state;
    EXPECT_EQ(root->GetInputState(&state)->focusId, panel->GetId());
}

TEST_F(ServiceObjectTest, BoundInputEventsOfTheListenerGoToTheirReceiver)
{
    TestSprite* listener = bench.AddSprite(400, 300, 800, 600);
    TestSprite* receiver = bench.AddSprite(10, 10, 2, 2);
    EXPECT_EQ(root->SetInputListener(listener->GetId()), 0u);
    // The receiver gets its own code, 4711, in place of the key event's code.
    const EventRecord bound = MakeEventRecord(receiver->GetId(), 4711);
    root->BindInputEvent(LUMADEX_EVENT_KEY_DOWN, &bound);
    bench.KeyDown('A');
    ASSERT_EQ(receiver->Count(4711), 1);
    root->UnbindInputEvent(LUMADEX_EVENT_KEY_DOWN);
    bench.KeyDown('B');
    EXPECT_EQ(receiver->Count(4711), 1);
}

TEST_F(ServiceObjectTest, AModalObjectLaterHiddenIsClearedByTheNextInput)
{
    TestSprite* modal = bench.AddSprite(100, 100, 50, 50);
    TestSprite* outside = bench.AddSprite(400, 300, 50, 50);
    outside->SubscribeSelf(LUMADEX_EVENT_MOUSE_ENTER);
    root->SetModalObject(modal->GetId());
    EXPECT_EQ(bench.Input().GetModalObject(), modal->GetId());
    bench.MouseMove(400, 300);
    // The pointer is over `outside`, but the modal object keeps the enter event from it.
    EXPECT_EQ(outside->Count(LUMADEX_EVENT_MOUSE_ENTER), 0);
    modal->Hide();
    modal->Changed();
    // One pixel further, still inside the 50-wide sprite, so that there is a new input. That input
    // finds the modal object hidden, drops it and reaches `outside` in the same go.
    bench.MouseMove(401, 300);
    EXPECT_EQ(bench.Input().GetModalObject(), 0u);
    EXPECT_EQ(outside->Count(LUMADEX_EVENT_MOUSE_ENTER), 1);
}

TEST_F(ServiceObjectTest, ShowSystemCursorReachesTheWantedStateInOneCall)
{
    // The system's cursor is a counter that shows at 0 or above and moves by one per call. Hiding
    // from 3 therefore takes four steps, to -1, and showing from -4 takes four, to 0.
    bench.Desktop().m_nCursorCount = 3;
    root->ShowSystemCursor(FALSE);
    EXPECT_LT(bench.Desktop().m_nCursorCount, 0);
    bench.Desktop().m_nCursorCount = -4;
    root->ShowSystemCursor(TRUE);
    EXPECT_GE(bench.Desktop().m_nCursorCount, 0);
}

TEST(ShadowPixelsTest, BoxBlurOfTheAlphaOffsetByOneCell)
{
    TestFrames opaque(2, 6, 4, 1, 0, 255);
    CImageRef ref;
    ref.Assign(opaque.State());
    const std::vector<uint32_t> grid = MakeShadowPixels(ref, 6, 4);
    // A 6 x 4 image gets a border of one cell all round: 6 + 2 columns by 4 + 2 rows.
    ASSERT_EQ(grid.size(), 8u * 6u);
    // Takes row, then column; the grid is stored row by row, 8 cells wide, with the alpha in the
    // top byte.
    auto alphaAt = [&](int r, int c) { return grid[static_cast<size_t>(r) * 8 + c] >> 24; };
    // The corner averages four cells of which one is opaque.
    EXPECT_EQ(alphaAt(0, 0), 63u);
    // The average is over the cells that exist, not always nine: on the top edge there are six,
    // two of them opaque, and 255 * 2 / 6 = 85.
    EXPECT_EQ(alphaAt(0, 1), 85u); // 2 of 6
    EXPECT_EQ(alphaAt(2, 3), 255u);
    EXPECT_EQ(alphaAt(5, 7), 63u);
    // Black, whatever the image's colour.
    EXPECT_EQ(grid[2 * 8 + 3] & 0xffffff, 0u);
}

} // namespace
