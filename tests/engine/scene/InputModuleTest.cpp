/*
 * Feeds scripted mouse, keyboard and window input to the input module of a bench scene and checks
 * which event codes reach which objects, in what order and with what state. The fixture registers
 * a listener that no point can hit and two 40 by 40 targets centred on (100, 100) and (300, 100).
 * Each sprite logs what it hears in m_vecEvents, and the tests compare those logs. Input given
 * through the bench's mouse and key helpers can be read from the logs straight away. Most calls
 * made on the module itself only queue events, so those tests call Deliver or Step before they
 * look.
 */
#include "engine/scene/InputModule.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/EngineEvents.h"
#include "tests/support/SceneBench.h"

using enginebench::SceneBench;
using enginebench::TestSprite;

namespace {

using Codes = std::vector<uint32_t>;

// Every input code but the double click, whose absence turns a double click into a press. The sprite keeps
// still: a drag it hears would move it.
void Watch(TestSprite* o, bool doubleClick = false)
{
    o->m_bBaseHandling = false;
    // Relies on the codes from MOUSE_ENTER to FOCUS_LOST being consecutive, both ends included. A
    // code added between them is subscribed without a change here, and would then show up in the
    // exact lists the tests compare.
    for (uint32_t code = LUMADEX_EVENT_MOUSE_ENTER; code <= LUMADEX_EVENT_FOCUS_LOST; ++code)
        if (code != LUMADEX_EVENT_LDOUBLE_CLICK || doubleClick) o->SubscribeSelf(code);
}

// Every test starts with the three sprites registered and their logs empty, so an expected list
// holds only what the test body caused. The sprite pointers are plain ones: nothing here deletes
// them.
class InputModuleTest : public ::testing::Test {
protected:
    InputModuleTest() : input(bench.Input())
    {
        listener = bench.Add(new TestSprite(false));
        Watch(listener);
        listener->SetInputEnabled(FALSE); // hears everything, hit by nothing
        input.SetListener(listener->GetId());
        button = bench.AddSprite(100, 100, 40, 40);
        Watch(button);
        other = bench.AddSprite(300, 100, 40, 40);
        Watch(other);
        bench.Deliver();
        // Past the first input update, so that press times are real times.
        bench.Step(120);
        // Drops whatever the setup step raised, so that it can't leak into the first expected
        // list.
        Clear();
    }
    // Covers the fixture's own sprites only; one that a test adds keeps its log.
    void Clear()
    {
        for (TestSprite* s : {listener, button, other})
            s->m_vecEvents.clear();
    }
    // The codes an object received, with moves left out.
    static Codes Seen(TestSprite* s)
    {
        // Order is kept, so comparing the result checks the sequence as well as the set of codes.
        Codes out;
        for (uint32_t c : s->Codes())
            if (c != LUMADEX_EVENT_MOUSE_MOVE) out.push_back(c);
        return out;
    }
    // Must stay declared before input: members are initialised in declaration order, and input is
    // bound to a module that bench hands out.
    SceneBench bench;
    InputModule& input;
    TestSprite* listener;
    TestSprite* button;
    TestSprite* other;
};

TEST_F(InputModuleTest, PressMoveReleaseOverTheObjectClicks)
{
    bench.MouseMove(100, 100);
    bench.LeftDown(100, 100);
    bench.MouseMove(102, 101);
    bench.LeftUp(102, 101);
    // A press is announced by FIRST_PRESS before the button's own code, and a release over the
    // pressed object yields two clicks: the left button's, then the general one.
    EXPECT_EQ(Seen(button),
              (Codes{LUMADEX_EVENT_MOUSE_ENTER, LUMADEX_EVENT_FIRST_PRESS, LUMADEX_EVENT_LBUTTON_DOWN,
                     LUMADEX_EVENT_DRAG, LUMADEX_EVENT_LBUTTON_UP, LUMADEX_EVENT_LCLICK, LUMADEX_EVENT_CLICK}));
    // The listener is subscribed to the same codes as the button, yet it gets neither the enter
    // nor the LCLICK. Of the two clicks it hears the general one alone.
    EXPECT_EQ(Seen(listener), (Codes{LUMADEX_EVENT_FIRST_PRESS, LUMADEX_EVENT_LBUTTON_DOWN, LUMADEX_EVENT_DRAG,
                                     LUMADEX_EVENT_LBUTTON_UP, LUMADEX_EVENT_CLICK}));
    // The state travels with each event, in scene coordinates, with the move that led to it.
    enginebench::ReceivedEvent drag{};
    // There is one drag in the log. Had there been none, drag would stay zeroed and the hasState
    // assertion would end the test.
    for (const auto& e : button->m_vecEvents)
        if (e.code == LUMADEX_EVENT_DRAG) drag = e;
    ASSERT_TRUE(drag.hasState);
    EXPECT_EQ(drag.state.x, 102);
    // Moving from (100, 100) to (102, 101) gives dx 2 and dy 1.
    EXPECT_EQ(drag.state.dx, 2);
    EXPECT_EQ(drag.state.dy, 1);
    EXPECT_EQ(drag.state.held & INPUT_HELD_LEFT, INPUT_HELD_LEFT);
    EXPECT_EQ(drag.state.hoverId, button->GetId());
    EXPECT_TRUE(other->m_vecEvents.empty());
}

TEST_F(InputModuleTest, DragReleasedElsewhereDoesNotClickAndHoverHoldsDuringThePress)
{
    bench.MouseMove(100, 100);
    bench.LeftDown(100, 100);
    bench.MouseMove(105, 100);
    bench.MouseMove(300, 100); // over the other object: no enter while pressed
    bench.MouseMove(500, 500);
    bench.LeftUp(500, 500);
    // The moves to x 105, 300 and 500 each count as a drag on the pressed object, although the
    // last two lie outside its span of 80 to 120.
    EXPECT_EQ(button->Count(LUMADEX_EVENT_DRAG), 3);
    EXPECT_EQ(button->Count(LUMADEX_EVENT_LBUTTON_UP), 1);
    // The release at (500, 500) still reaches the pressed object as LBUTTON_UP, but makes no click
    // because the cursor is no longer over it.
    EXPECT_EQ(button->Count(LUMADEX_EVENT_LCLICK), 0);
    EXPECT_EQ(button->Count(LUMADEX_EVENT_MOUSE_LEAVE), 1); // at the release, over nothing
    EXPECT_TRUE(other->m_vecEvents.empty());
}

TEST_F(InputModuleTest, ReleaseBackOverTheObjectClicks)
{
    bench.MouseMove(100, 100);
    bench.LeftDown(100, 100);
    // Leaves the object in the middle of the press. The click depends on where the button is
    // released, not on the path: (110, 90) is within 20 pixels of the centre both ways, so it
    // counts.
    bench.MouseMove(500, 500);
    bench.MouseMove(110, 90);
    bench.LeftUp(110, 90);
    EXPECT_EQ(button->Count(LUMADEX_EVENT_LCLICK), 1);
    EXPECT_EQ(button->Count(LUMADEX_EVENT_CLICK), 1);
}

TEST_F(InputModuleTest, RightAndMiddleButtons)
{
    bench.MouseMove(100, 100);
    bench.RightDown(100, 100);
    bench.MouseMove(104, 100);
    bench.RightUp(104, 100);
    // The middle button is reported to the module directly, which is why a Deliver has to follow.
    bench.Input().OnMButtonDown(104, 100, 0);
    bench.Input().OnMButtonUp(104, 100, 0);
    bench.Deliver();
    // One MBUTTON code stands for both the press and the release, hence the pair at the end, and
    // no click follows it. The right button mirrors the left one, except that no FIRST_PRESS
    // precedes it.
    EXPECT_EQ(Seen(button), (Codes{LUMADEX_EVENT_MOUSE_ENTER, LUMADEX_EVENT_RBUTTON_DOWN, LUMADEX_EVENT_RDRAG,
                                   LUMADEX_EVENT_RBUTTON_UP, LUMADEX_EVENT_RCLICK, LUMADEX_EVENT_CLICK,
                                   LUMADEX_EVENT_MBUTTON, LUMADEX_EVENT_MBUTTON}));
    EXPECT_EQ(Seen(listener), (Codes{LUMADEX_EVENT_RBUTTON_DOWN, LUMADEX_EVENT_RDRAG, LUMADEX_EVENT_RBUTTON_UP,
                                     LUMADEX_EVENT_CLICK, LUMADEX_EVENT_MBUTTON, LUMADEX_EVENT_MBUTTON}));
}

// The last two fields are the counts expected after both presses. A double click replaces the
// second LBUTTON_DOWN, so doubles and downs add up to 2 in every case.
struct DoubleCase {
    const char* name;
    int64_t gapMs; // bench time between the two presses
    int32_t secondX;
    // When false, the button is not subscribed to the double click and the second press must
    // arrive as an ordinary one.
    bool subscribed;
    int doubles;
    int downs;
};

TEST(InputDoubleClickTest, TimingPlaceAndFallback)
{
    const DoubleCase cases[] = {
        {"300 ms, same pixel", 300, 100, true, 1, 1},
        {"600 ms", 600, 100, true, 0, 2},
        {"other pixel", 300, 101, true, 0, 2},
        {"nobody takes the double click", 300, 100, false, 0, 2},
    };
    for (const DoubleCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        // A new bench for each case keeps the clock and the last press of one case from affecting
        // the next.
        SceneBench bench;
        TestSprite* button = bench.AddSprite(100, 100, 40, 40);
        Watch(button, tc.subscribed);
        bench.Step(120);
        bench.MouseMove(100, 100);
        bench.LeftDown(100, 100);
        bench.LeftUp(100, 100);
        bench.Step(tc.gapMs);
        // Three cases move to the pixel the cursor is already on; only the third, with x 101,
        // moves it, and that single pixel is enough to make the second press an ordinary one.
        bench.MouseMove(tc.secondX, 100);
        bench.LeftDown(tc.secondX, 100);
        EXPECT_EQ(button->Count(LUMADEX_EVENT_LDOUBLE_CLICK), tc.doubles);
        EXPECT_EQ(button->Count(LUMADEX_EVENT_LBUTTON_DOWN), tc.downs);
    }
}

// A first press at (0, 0) and time 0 agrees in place and time with the module's starting state. It
// would pass for the second half of a double click if the module compared those two alone.
TEST(InputDoubleClickTest, TheVeryFirstPressIsNeverADoubleClick)
{
    SceneBench bench;
    TestSprite* button = bench.AddSprite(0, 0, 40, 40);
    Watch(button, true);
    bench.Deliver();
    // The state starts at (0, 0) and the module's clock at 0.
    bench.Input().OnMouseMove(0, 0, 0);
    bench.LeftDown(0, 0);
    EXPECT_EQ(button->Count(LUMADEX_EVENT_LDOUBLE_CLICK), 0);
    EXPECT_EQ(button->Count(LUMADEX_EVENT_LBUTTON_DOWN), 1);
}

TEST_F(InputModuleTest, RestingRaisesHoverTimeOnceAndTheNextMoveEndsIt)
{
    bench.MouseMove(100, 100);
    // One long rest gives one HOVER_TIME, to the object and to the listener alike, and no end yet;
    // a move of one pixel then ends it.
    bench.Step(700);
    EXPECT_EQ(button->Count(LUMADEX_EVENT_HOVER_TIME), 1);
    EXPECT_EQ(listener->Count(LUMADEX_EVENT_HOVER_TIME), 1);
    EXPECT_EQ(button->Count(LUMADEX_EVENT_HOVER_END), 0);
    bench.MouseMove(101, 100);
    EXPECT_EQ(button->Count(LUMADEX_EVENT_HOVER_END), 1);
}

TEST_F(InputModuleTest, WheelGoesToTheFocusBySignOfTheLowWord)
{
    button->SetFocusable(TRUE);
    bench.MouseMove(100, 100);
    bench.LeftDown(100, 100);
    bench.LeftUp(100, 100);
    // The wheel follows the focus, so the test stops here if the click did not give it to the
    // button.
    ASSERT_TRUE(button->GetFlags() & OBJECT_FLAG_FOCUSED);
    Clear();
    bench.Wheel(100, 100, 120);
    bench.Wheel(100, 100, 0xFF88);  // -120 in the low word
    bench.Wheel(100, 100, 0x10000); // 0 in the low word
    // Three wheel calls give two codes: 120 is positive and means up, 0xFF88 read as a signed
    // 16-bit number is 65416 - 65536 = -120 and means down, and a low word of 0 raises nothing.
    EXPECT_EQ(Seen(button), (Codes{LUMADEX_EVENT_WHEEL_UP, LUMADEX_EVENT_WHEEL_DOWN}));
    EXPECT_EQ(Seen(listener), (Codes{LUMADEX_EVENT_WHEEL_UP, LUMADEX_EVENT_WHEEL_DOWN}));
    EXPECT_TRUE(other->m_vecEvents.empty());
}

TEST_F(InputModuleTest, ModalScopeLeavesWithoutEnterUntilTheModalObjectHides)
{
    bench.MouseMove(100, 100);
    input.SetModalObject(button->GetId());
    Clear();
    // The cursor is now over the other object, but that one lies outside the modal scope: the
    // button is left and nothing is entered.
    bench.MouseMove(300, 100);
    EXPECT_EQ(Seen(button), (Codes{LUMADEX_EVENT_MOUSE_LEAVE}));
    EXPECT_TRUE(Seen(other).empty());
    button->Hide();
    // Hide alone leaves the object filed as shown; the module acts on it once Changed has been
    // called.
    button->Changed();
    // This move finds the modal object hidden, clears the modal id and gives the other object the
    // enter it was denied at x 300.
    bench.MouseMove(301, 100);
    EXPECT_EQ(input.GetModalObject(), 0u);
    EXPECT_EQ(Seen(other), (Codes{LUMADEX_EVENT_MOUSE_ENTER}));
}

TEST_F(InputModuleTest, FocusGoesToTheNearestFocusableAncestorOnce)
{
    TestSprite* panel = bench.AddSprite(400, 400, 100, 100, false);
    Watch(panel);
    panel->SetFocusable(TRUE);
    // Not focusable itself, so a request to focus it climbs to the panel it is linked under.
    TestSprite* inner = bench.AddSprite(400, 400, 20, 20);
    panel->AddChild(inner, LINK_DESTROY);
    EXPECT_EQ(input.SetFocusObject(inner->GetId()), 0u); // there was no focus
    bench.Deliver();
    EXPECT_EQ(panel->Count(LUMADEX_EVENT_FOCUS_GAINED), 1);
    EXPECT_TRUE(panel->GetFlags() & OBJECT_FLAG_FOCUSED);
    // The call answers the id that loses the focus. It is 0 when nothing had it and also 0 here,
    // where the panel already holds it, so no second FOCUS_GAINED is raised; the last call below
    // answers the panel's id.
    EXPECT_EQ(input.SetFocusObject(panel->GetId()), 0u);
    bench.Deliver();
    EXPECT_EQ(panel->Count(LUMADEX_EVENT_FOCUS_GAINED), 1);
    // An object without a focusable ancestor clears the focus.
    EXPECT_EQ(input.SetFocusObject(other->GetId()), panel->GetId());
    bench.Deliver();
    EXPECT_EQ(panel->Count(LUMADEX_EVENT_FOCUS_LOST), 1);
    EXPECT_FALSE(panel->GetFlags() & OBJECT_FLAG_FOCUSED);
}

// One run of typed bytes with the character events it must give. A single byte is expected with a
// trail of 0, and an empty list means no event at all.
struct CharCase {
    const char* name;
    const char* bytes;
    std::vector<std::vector<uint8_t>> chars; // lead, trail of each character event
};

TEST_F(InputModuleTest, CharactersAssembleGbkPairsAndDropControlBytes)
{
    button->SetFocusable(TRUE);
    input.SetFocusObject(button->GetId());
    bench.Deliver();
    // The second case holds its character as text, so it needs an execution charset that encodes
    // it as B0 A1. The DEL case is split into two literals because a hex escape would otherwise
    // swallow the b. The cases share one module, so each ends with no lead byte waiting; one left
    // over would pair with the first byte of the next case.
    const CharCase cases[] = {
        {"ascii", "a", {{'a', 0}}},
        {"two-byte character", "啊", {{0xB0, 0xA1}}},
        {"written as bytes", "\xB0\xA1z", {{0xB0, 0xA1}, {'z', 0}}},
        {"return is dropped", "\r", {}},
        {"DEL is no lead byte",
         "\x7F"
         "b",
         {{'b', 0}}},
        {"a lead before a control byte is dropped", "\xB0\rc", {{'c', 0}}},
        {"a lead byte can be a trail byte", "\xB0\xB0\xA1\xA1", {{0xB0, 0xB0}, {0xA1, 0xA1}}},
    };
    for (const CharCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        button->m_vecEvents.clear();
        bench.Type(tc.bytes);
        std::vector<std::vector<uint8_t>> got;
        for (const auto& e : button->m_vecEvents) {
            if (e.code != LUMADEX_EVENT_CHAR) continue;
            ASSERT_TRUE(e.hasState);
            // The byte after the pair is 0 for one-byte and two-byte characters alike, so the
            // array ends as a string does.
            EXPECT_EQ(e.state.character[2], 0);
            got.push_back({e.state.character[0], e.state.character[1]});
        }
        EXPECT_EQ(got, tc.chars);
    }
}

TEST_F(InputModuleTest, ACharacterAfterItsKeyIsUpStillNamesTheKey)
{
    button->SetFocusable(TRUE);
    input.SetFocusObject(button->GetId());
    bench.KeyDown('7', 1);
    bench.KeyUp('7');
    // Drops the focus and key events, so that the character is the single entry left and index 0
    // names it.
    button->m_vecEvents.clear();
    bench.Type("7");
    ASSERT_EQ(button->m_vecEvents.size(), 1u);
    EXPECT_EQ(button->m_vecEvents[0].code, LUMADEX_EVENT_CHAR);
    EXPECT_EQ(button->m_vecEvents[0].state.keyDown, static_cast<uint32_t>('7'));
    // The key stays up for what follows.
    bench.KeyDown(13, 1);
    bench.KeyUp(13);
    // The last entry is the release of key 13. Its keyDown of 0 shows that the 7 was put back for
    // the one character event only.
    EXPECT_EQ(button->m_vecEvents.back().state.keyDown, 0u);
}

TEST_F(InputModuleTest, KeysGoToTheListenerAndTheFocus)
{
    button->SetFocusable(TRUE);
    input.SetFocusObject(button->GetId());
    bench.KeyDown(13, 2);
    bench.KeyUp(13);
    // No Deliver follows SetFocusObject, so its focus gain is still queued when the keys arrive
    // and takes index 0. That puts the key down at 1 and the key up at 2.
    ASSERT_EQ(Seen(button).size(), 3u);
    const auto& down = button->m_vecEvents[1];
    EXPECT_EQ(down.code, LUMADEX_EVENT_KEY_DOWN);
    EXPECT_EQ(down.state.keyDown, 13u);
    EXPECT_EQ(down.state.repeat, 2u);
    EXPECT_TRUE(down.state.held & INPUT_HELD_KEY);
    const auto& up = button->m_vecEvents[2];
    EXPECT_EQ(up.state.keyDown, 0u);
    EXPECT_EQ(up.state.keyUp, 13u);
    EXPECT_EQ(listener->Count(LUMADEX_EVENT_KEY_DOWN), 1);
}

TEST_F(InputModuleTest, LosingTheWindowFocusWhileDraggingEndsThePress)
{
    button->SetFocusable(TRUE);
    bench.MouseMove(100, 100);
    bench.LeftDown(100, 100);
    bench.MouseMove(110, 100);
    // A count below 0 means a hidden pointer, as with the Win32 ShowCursor counter. Losing the
    // focus has to bring it back to 0 or more.
    bench.Desktop().m_nCursorCount = -3;
    Clear();
    input.OnKillFocus();
    bench.Deliver();
    // The press ends with an LBUTTON_UP but without any click, although the cursor is still over
    // the button. The object focus, gained by the press, goes last.
    EXPECT_EQ(Seen(button), (Codes{LUMADEX_EVENT_KILL_FOCUS, LUMADEX_EVENT_LBUTTON_UP, LUMADEX_EVENT_MOUSE_LEAVE,
                                   LUMADEX_EVENT_MOUSE_LEAVE, LUMADEX_EVENT_FOCUS_LOST}));
    InputState state;
    input.GetInputState(&state);
    EXPECT_EQ(state.hoverId, 0u);
    EXPECT_EQ(state.focusId, 0u);
    EXPECT_EQ(state.held, 0u);
    EXPECT_GE(bench.Desktop().m_nCursorCount, 0);
    // The next press is a first press again.
    bench.MouseMove(100, 100);
    bench.LeftDown(100, 100);
    // The log was cleared after the first press, so this one FIRST_PRESS comes from the press just
    // made.
    EXPECT_EQ(button->Count(LUMADEX_EVENT_FIRST_PRESS), 1);
}

TEST_F(InputModuleTest, LosingTheWindowFocusFreesAConfinedPointer)
{
    TestSprite* slider = bench.AddSprite(500, 300, 40, 40);
    slider->SetClipRect(480, 280, 520, 320);
    slider->AddFlags(OBJECT_FLAG_CONFINE_CURSOR);
    slider->MakeDraggable(TRUE);
    bench.MouseMove(500, 300);
    bench.LeftDown(500, 300);
    // Pressing a draggable object with the confine flag limits the pointer to the object's clip
    // rectangle, whose left edge is 480. Without this check the test could pass with no
    // confinement to undo.
    ASSERT_TRUE(bench.Desktop().m_bClipped);
    EXPECT_EQ(bench.Desktop().m_rcClip.left, 480);
    input.OnKillFocus();
    bench.Deliver();
    EXPECT_EQ(bench.Desktop().m_rcClip.left, enginebench::ScriptedDesktop::FREE.left);
}

TEST_F(InputModuleTest, RefusedInputRaisesOnlyTheFirstPress)
{
    bench.MouseMove(100, 100);
    Clear();
    bench.Core().SendCommand(LUMADEX_MODULE_INPUT, LUMADEX_CMD_DISABLE_INPUT, 0, 0);
    bench.LeftDown(100, 100);
    bench.LeftUp(100, 100);
    bench.MouseMove(300, 100);
    bench.Type("a");
    // While input is refused, the left press, the release, the move away and the typed character
    // reach no object; FIRST_PRESS alone still gets through.
    EXPECT_EQ(Seen(button), (Codes{LUMADEX_EVENT_FIRST_PRESS}));
    bench.Core().SendCommand(LUMADEX_MODULE_INPUT, LUMADEX_CMD_ENABLE_INPUT, 0, 0);
    bench.LeftDown(100, 100);
    // The refused press left no LBUTTON_DOWN behind, so the count of 1 belongs to the press after
    // input was enabled again.
    EXPECT_EQ(button->Count(LUMADEX_EVENT_LBUTTON_DOWN), 1);
}

TEST_F(InputModuleTest, ObjectsMovingUnderAStillCursorGetEnterAndLeave)
{
    // A place over neither target, so that the enter below can come only from an object moving
    // there.
    bench.MouseMove(200, 200);
    Clear();
    other->MoveTo(200, 200);
    other->Changed();
    // No mouse move is reported here. The module's periodic update looks again at what lies under
    // the cursor, and needs Changed to have filed the new place first.
    bench.Step(120);
    EXPECT_EQ(Seen(other), (Codes{LUMADEX_EVENT_MOUSE_ENTER}));
    other->MoveTo(600, 200);
    other->Changed();
    bench.Step(120);
    // The log is not cleared in between, so the earlier enter is still its first entry.
    EXPECT_EQ(Seen(other), (Codes{LUMADEX_EVENT_MOUSE_ENTER, LUMADEX_EVENT_MOUSE_LEAVE}));
}

TEST_F(InputModuleTest, WindowEnterAndLeaveFollowTheCursor)
{
    // Window and cursor are both given on the desktop: (1100, 1100) lies inside this window and
    // (10, 10) outside it. The module notices by polling during the steps, not from a mouse
    // message.
    bench.Desktop().m_rcWindow = {1000, 1000, 1800, 1600};
    bench.Desktop().m_ptCursor = {1100, 1100};
    bench.Step(120);
    EXPECT_EQ(listener->Count(LUMADEX_EVENT_WINDOW_ENTER), 1);
    EXPECT_GE(bench.Desktop().m_nSetCursorCalls, 1);
    bench.Desktop().m_ptCursor = {10, 10};
    bench.Step(120);
    EXPECT_EQ(listener->Count(LUMADEX_EVENT_WINDOW_LEAVE), 1);
    // Staying outside for longer must not raise another enter.
    bench.Step(240);
    EXPECT_EQ(listener->Count(LUMADEX_EVENT_WINDOW_ENTER), 1);
}

TEST_F(InputModuleTest, CursorVisibilityReachedFromAnyCount)
{
    // Hiding from 5 takes at least six decrements to get below 0, and showing from -7 at least
    // seven increments, so a single step up or down would not do.
    for (int start : {-7, -1, 0, 5}) {
        SCOPED_TRACE(start);
        bench.Desktop().m_nCursorCount = start;
        input.SetCursorVisible(FALSE);
        EXPECT_LT(bench.Desktop().m_nCursorCount, 0);
        input.SetCursorVisible(TRUE);
        EXPECT_GE(bench.Desktop().m_nCursorCount, 0);
    }
}

TEST_F(InputModuleTest, SetCursorAppliesTheHandleOrAsksTheDrawnCursor)
{
    // The value is only compared in this test, so no cursor has to be loaded.
    HCURSOR hand = reinterpret_cast<HCURSOR>(uintptr_t{32649});
    EXPECT_EQ(input.GetCursorHandle(), enginebench::ScriptedDesktop::ARROW);
    input.SetCursorVisible(FALSE);
    input.SetCursorHandle(hand);
    // Setting a handle shows the pointer again, although it was hidden just before.
    EXPECT_TRUE(input.IsCursorShown());
    EXPECT_EQ(bench.Desktop().m_hCursor, hand);
    TestSprite* drawn = bench.AddSprite(0, 0, 1, 1);
    // The sprite has no subscription or binding in this test; the name is what lets OnSetCursor
    // reach it. The event arrives at once, without a Deliver.
    drawn->SetName("object_cursor");
    input.OnSetCursor();
    ASSERT_EQ(drawn->Codes(), (Codes{LUMADEX_EVENT_SET_CURSOR}));
    EXPECT_EQ(drawn->m_vecEvents[0].receiver, drawn->GetId());
}

TEST_F(InputModuleTest, BoundEventsReachTheirReceiversInSubscriptionOrder)
{
    TestSprite* first = bench.Add(new TestSprite(false));
    TestSprite* second = bench.Add(new TestSprite(false));
    TestSprite* clickable = bench.AddSprite(500, 300, 40, 40);
    clickable->Bind(LUMADEX_EVENT_LCLICK, first->GetId(), 80000146, 0, 0);
    clickable->Bind(LUMADEX_EVENT_LCLICK, second->GetId(), 80000147, 0, 7);
    bench.MouseMove(500, 300);
    // Called on the module rather than through the bench, so that the bound events are still
    // queued at the check that nothing has arrived.
    input.OnLButtonDown(500, 300, 0);
    input.OnLButtonUp(500, 300, 0);
    EXPECT_TRUE(first->m_vecEvents.empty()); // not before the object module's update
    bench.Deliver();
    ASSERT_EQ(first->Codes(), (Codes{80000146}));
    ASSERT_EQ(second->Codes(), (Codes{80000147}));
    // A binding whose param2 is 0 receives the address of the input state there, while a nonzero
    // one, like the 7 of the second binding, arrives as given.
    auto* state = FromEventParam<const InputState>(first->m_vecEvents[0].param2);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(second->m_vecEvents[0].param2, 7u);
}

TEST_F(InputModuleTest, EventRecordsAndStatesReturnToTheirPools)
{
    auto burst = [&] {
        for (int i = 0; i < 200; ++i)
            input.OnMouseMove(100 + i % 3, 100, 0);
        bench.Step(240); // delivered, then handed back at the input module's next update
    };
    // The first burst makes the pools grow to what 200 moves need. Measured after that, a second
    // equal burst must end with the same free bytes and block count, or something was not handed
    // back.
    burst();
    uint32_t events = input.GetEventPool().GetFreeBytes();
    uint32_t states = input.GetStatePool().GetFreeBytes();
    uint32_t blocks = input.GetEventPool().GetBlockCount();
    burst();
    EXPECT_EQ(input.GetEventPool().GetFreeBytes(), events);
    EXPECT_EQ(input.GetStatePool().GetFreeBytes(), states);
    EXPECT_EQ(input.GetEventPool().GetBlockCount(), blocks);
    // Two bursts of 200 moves each: none is merged or dropped, even when all wait for the same
    // update.
    EXPECT_EQ(listener->Count(LUMADEX_EVENT_MOUSE_MOVE), 400);
}

TEST_F(InputModuleTest, OnlyWhatWasHandedOutGoesBackAndOnlyOnce)
{
    TestSprite* told = bench.Add(new TestSprite(false));
    told->m_bStates = false;
    TestSprite* clickable = bench.AddSprite(500, 300, 40, 40);
    clickable->Bind(LUMADEX_EVENT_LCLICK, told->GetId(), 80000146, 0, 0);
    bench.MouseMove(500, 300);
    input.OnLButtonDown(500, 300, 0);
    input.OnLButtonUp(500, 300, 0);
    bench.Step(240);
    ASSERT_EQ(told->m_vecEvents.size(), 1u);
    // A subscription's own param2 that happens to be the address of a state piece is not the module's to free.
    const EventParam stateAddress = told->m_vecEvents[0].param2;
    clickable->Bind(LUMADEX_EVENT_LCLICK, told->GetId(), 80000147, 0, stateAddress);
    const uint32_t events = input.GetEventPool().GetFreeBytes();
    const uint32_t states = input.GetStatePool().GetFreeBytes();
    input.OnLButtonDown(500, 300, 0);
    input.OnLButtonUp(500, 300, 0);
    bench.Deliver();
    // The second click fires both bindings: one more record with a state of its own, then the one
    // carrying the fixed address, at index 2.
    ASSERT_EQ(told->m_vecEvents.size(), 3u);
    EXPECT_EQ(told->m_vecEvents[2].param2, stateAddress);
    bench.Step(240);
    EXPECT_EQ(input.GetEventPool().GetFreeBytes(), events);
    EXPECT_EQ(input.GetStatePool().GetFreeBytes(), states);
    // A record handed back a second time is ignored.
    static const EventRecord* s_pDelivered;
    // The lambda below captures nothing, so the record pointer travels through a static, which has
    // to be reset because it outlives the test.
    s_pDelivered = nullptr;
    told->m_fnOnEvent = [](TestSprite*, const EventRecord* record) { s_pDelivered = record; };
    input.OnLButtonDown(500, 300, 0);
    input.OnLButtonUp(500, 300, 0);
    bench.Step(240);
    ASSERT_NE(s_pDelivered, nullptr);
    // The step above has already returned this record to its pool, so the pointer serves only as
    // an address that the module must recognise as no longer handed out.
    input.HandleCommand(LUMADEX_CMD_RELEASE_INPUT_EVENT, ToModuleParam(s_pDelivered), 0);
    EXPECT_EQ(input.GetEventPool().GetFreeBytes(), events);
    EXPECT_EQ(input.GetStatePool().GetFreeBytes(), states);
}

TEST(InputWithoutObjectsTest, RaisesNothingWithoutAnObjectModule)
{
    SceneBench bench;
    // From here on the input module has nobody to deliver to, so every call and the update at the
    // end must cope with finding no object module.
    bench.Core().UnloadModule(LUMADEX_MODULE_OBJECT);
    InputModule& input = bench.Input();
    input.OnMouseMove(10, 10, 0);
    input.OnLButtonDown(10, 10, 0);
    input.OnLButtonUp(10, 10, 0);
    input.OnChar('a', 1, 0);
    EXPECT_EQ(input.SendEvent(LUMADEX_EVENT_CLICK, 1), 0u);
    bench.Step(240);
}

} // namespace
