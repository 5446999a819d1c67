// The image button: its frames through enter, press, click and leave, fire-on-press, the latch, activation,
// the Enter key, sounds, the hover cursor and the caption.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "tests/support/TestSprite.h"
#include "tests/support/WidgetBench.h"

using widgetbench::WidgetBench;

namespace {

// Drives an image button with simulated pointer and key input and checks what it shows, plays and
// sends. The fixture owns a bench holding the images and sounds, and Make puts a button on it
// whose click record is addressed to the bench's log, so a click is read back as a PLAY event
// counted there. The frame number tells the button's state: 0 normal, 1 hover, 2 pressed, 3
// disabled. Pointer, focus and log carry over from one step to the next, so the order of steps
// within a test matters and the counts are running totals.
constexpr uint32_t PLAY = 80000146;
constexpr int X = 50, Y = 50; // the button's centre; its picture is 40 x 20
constexpr int OFF_X = 150;

class ButtonTest : public ::testing::Test {
protected:
    ButtonTest()
    {
        // Four differently coloured frames, one for each state; "one" below has a single frame, so
        // there is nothing to switch to.
        b.AddSolid("btn", 40, 20, {0x101010, 0x202020, 0x303030, 0x404040});
        b.AddSolid("one", 40, 20, {0x505050});
        // The second argument is the sound's size in bytes. The sizes differ so that Played can
        // tell the sounds apart by size alone.
        b.AddSound("SndTouchButton", 11);
        b.AddSound("SndHitButton", 12);
        b.AddSound("SndLeaveButton", 13);
    }
    // Creates a shown button at (X, Y) and delivers what is pending, so a test starts from a
    // settled button. The click record carries 7 and 8 as parameters, which the first test checks
    // on arrival. The leave sound is left unnamed on purpose: a test that wants it has to set it.
    CButtonObject* Make(uint32_t flags = 0, const char* image = "btn")
    {
        auto* button = b.Add<CButtonObject>();
        const ImageRefState state = b.Image(image);
        const EventRecord click = MakeEventRecord(b.LogId(), PLAY, 7, 8);
        button->Create(&state, &click, flags, OBJECT_FLAG_PIXEL_HIT);
        button->SetString(BUTTON_SOUND_ENTER, "SndTouchButton");
        button->SetString(BUTTON_SOUND_PRESS, "SndHitButton");
        button->MoveTo(X, Y);
        button->Show();
        button->Changed();
        b.Deliver();
        return button;
    }
    // Byte sizes of the sounds played since the last call (each sound has its own size).
    std::vector<int> Played()
    {
        std::vector<int> out;
        for (const std::string& call : b.Audio().Calls()) {
            unsigned handle = 0, bytes = 0;
            // The audio log names a sound by handle in its play lines and gives the size just
            // once, in the create line, so the size is noted here for later lookups. A "create 3
            // (11 bytes)" followed by "play 3" yields 11.
            if (std::sscanf(call.c_str(), "create %u (%u bytes)", &handle, &bytes) == 2) sizes[handle] = bytes;
            if (std::sscanf(call.c_str(), "play %u", &handle) == 1 ||
                std::sscanf(call.c_str(), "restart %u", &handle) == 1)
                out.push_back(static_cast<int>(sizes[handle]));
        }
        // Clearing here is what limits the next call to new sounds; without it earlier ones would
        // be reported again.
        b.Audio().ClearCalls();
        return out;
    }
    WidgetBench b{200, 100};
    // Handle to size in bytes. It has to outlive a single Played call, because a sound created in
    // one batch may just be restarted in a later one, after its create line has been cleared.
    std::map<unsigned, unsigned> sizes;
};

TEST_F(ButtonTest, FramesSoundsAndTheClickThroughEnterPressReleaseAndLeave)
{
    CButtonObject* button = Make();
    EXPECT_EQ(button->GetKind(), OBJECT_KIND_BUTTON);
    // Drops whatever the set-up logged, while still noting any sizes, so that the first step is
    // compared with its own sounds.
    Played();
    struct Step {
        const char* what;
        int frame;
        int clicks;
        std::vector<int> sounds;
    };
    // Each step starts from the state the previous one left, so they cannot be reordered. The
    // click counts are totals: the release raises the count to 1 and the leave keeps it there.
    const std::vector<std::pair<std::function<void()>, Step>> steps = {
        {[&] { b.MouseMove(X, Y); }, {"enter", 1, 0, {11}}},
        {[&] { b.LeftDown(X, Y); }, {"press", 2, 0, {12}}},
        {[&] { b.LeftUp(X, Y); }, {"release over it", 1, 1, {}}},
        {[&] { b.MouseMove(OFF_X, Y); }, {"leave", 0, 1, {}}},
    };
    for (const auto& [action, expected] : steps) {
        action();
        EXPECT_EQ(button->GetFrame(), expected.frame) << expected.what;
        EXPECT_EQ(b.Log()->Count(PLAY), expected.clicks) << expected.what;
        EXPECT_EQ(Played(), expected.sounds) << expected.what;
    }
    // The record arrives as the caller stored it.
    const widgetbench::SentEvent* sent = b.Log()->Last(PLAY);
    // An assertion that ends the test, since the lines below read through the pointer.
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->record.param1, 7u);
    EXPECT_EQ(sent->record.param2, 8u);
    // A leave sound plays once it is named.
    button->SetString(BUTTON_SOUND_LEAVE, "SndLeaveButton");
    b.MouseMove(X, Y);
    // Entering plays the 11-byte sound again; it is thrown away here so that the leave sound
    // stands alone in the last check.
    Played();
    b.MouseMove(OFF_X, Y);
    EXPECT_EQ(Played(), std::vector<int>{13});
}

TEST_F(ButtonTest, FireOnPressFiresOnceOnTheDownAndNotOnTheClick)
{
    CButtonObject* button = Make(BUTTON_FLAG_FIRE_ON_PRESS);
    b.MouseMove(X, Y);
    b.LeftDown(X, Y);
    // The count is already 1 before the button is released, and the release below must not add a
    // second one.
    EXPECT_EQ(b.Log()->Count(PLAY), 1);
    b.LeftUp(X, Y);
    EXPECT_EQ(b.Log()->Count(PLAY), 1);
    // Cleared, it fires on the click again.
    button->ClearFireOnPress();
    b.LeftDown(X, Y);
    b.LeftUp(X, Y);
    // One from the press earlier and one from this press and release: a total of 2, not 3.
    EXPECT_EQ(b.Log()->Count(PLAY), 2);
}

TEST_F(ButtonTest, ALatchedButtonStaysPressedUntilReleased)
{
    CButtonObject* button = Make();
    // The latch shows the pressed frame with no pointer involved, and entering or leaving must not
    // replace it with hover or normal.
    button->SetDown(1);
    EXPECT_EQ(button->IsDown(), 1);
    EXPECT_EQ(button->GetFrame(), 2);
    b.MouseMove(X, Y);
    EXPECT_EQ(button->GetFrame(), 2);
    b.MouseMove(OFF_X, Y);
    EXPECT_EQ(button->GetFrame(), 2);
    b.MouseMove(X, Y);
    button->SetDown(0);
    // Releasing the latch picks the frame from where the pointer is now: 1 here, as it rests on
    // the button, and 0 below, where it has moved off.
    EXPECT_EQ(button->GetFrame(), 1);
    button->SetDown(1);
    b.MouseMove(OFF_X, Y);
    button->SetDown(0);
    EXPECT_EQ(button->GetFrame(), 0);
}

TEST_F(ButtonTest, ADeactivatedButtonShowsItsDisabledFrameAndIgnoresThePointer)
{
    CButtonObject* button = Make();
    button->SetActive(FALSE);
    EXPECT_EQ(button->GetFrame(), 3);
    // A full click over the button: neither the hover and pressed frames nor the record may
    // appear.
    b.Click(X, Y);
    EXPECT_EQ(button->GetFrame(), 3);
    EXPECT_EQ(b.Log()->Count(PLAY), 0);
    // The record still goes when asked for outright.
    button->FireClick();
    EXPECT_EQ(b.Log()->Count(PLAY), 1);
    // Activated while the pointer rests on it, it shows hover; elsewhere, normal.
    button->SetActive(TRUE);
    b.MouseMove(X, Y);
    button->SetActive(FALSE);
    button->SetActive(TRUE);
    EXPECT_EQ(button->GetFrame(), 1);
    b.MouseMove(OFF_X, Y);
    button->SetActive(FALSE);
    button->SetActive(TRUE);
    EXPECT_EQ(button->GetFrame(), 0);
}

TEST_F(ButtonTest, AClickWhoseReleaseLiesOffThePictureDoesNotFire)
{
    CButtonObject* button = Make();
    // The click events are built and dispatched by hand to choose the release point freely. The
    // picture is 40 wide and centred on 50, so it spans about 30 to 70: x = 150 lies off it and x
    // = 50 on it. The event carries the address of the InputState, which therefore has to live
    // until DispatchEvent returns.
    InputState far{};
    far.x = OFF_X;
    far.y = Y;
    const EventRecord click = MakeEventRecord(button->GetId(), LUMADEX_EVENT_LCLICK, 0, ToEventParam(&far));
    b.Root()->DispatchEvent(&click);
    EXPECT_EQ(b.Log()->Count(PLAY), 0);
    InputState near = far;
    near.x = X;
    const EventRecord hit = MakeEventRecord(button->GetId(), LUMADEX_EVENT_LCLICK, 0, ToEventParam(&near));
    b.Root()->DispatchEvent(&hit);
    EXPECT_EQ(b.Log()->Count(PLAY), 1);
}

TEST_F(ButtonTest, TheEnterKeyFiresOnlyAButtonBoundToItOnceItHasTheFocus)
{
    CButtonObject* bound = Make(BUTTON_FLAG_ENTER_KEY);
    // The click does two jobs: it fires once and gives the button the focus that the key presses
    // below depend on.
    b.Click(X, Y);
    EXPECT_EQ(b.Log()->Count(PLAY), 1);
    InputState state{};
    b.Input().GetInputState(&state);
    EXPECT_EQ(state.focusId, bound->GetId());
    b.KeyDown(32);
    EXPECT_EQ(b.Log()->Count(PLAY), 1);
    b.KeyDown(13);
    EXPECT_EQ(b.Log()->Count(PLAY), 2);

    // Without the flag the button is no focus and Enter does nothing.
    bound->Hide();
    bound->Changed();
    Make();
    b.Click(X, Y);
    b.KeyDown(13);
    EXPECT_EQ(b.Log()->Count(PLAY), 3);
}

TEST_F(ButtonTest, AOneFrameImageNeverChangesFrame)
{
    CButtonObject* button = Make(0, "one");
    b.MouseMove(X, Y);
    b.LeftDown(X, Y);
    EXPECT_EQ(button->GetFrame(), 0);
    button->SetActive(FALSE);
    EXPECT_EQ(button->GetFrame(), 0);
}

TEST_F(ButtonTest, TheHandCursorGoesToADrawnCursorOrElseToTheSystemAndOnlyWhenSwitchedOn)
{
    CButtonObject* button = Make();
    // A snapshot of the call count, so that the check does not depend on calls made during set-up.
    const int calls = b.Desktop().m_nSetCursorCalls;
    b.MouseMove(X, Y);
    b.MouseMove(OFF_X, Y);
    EXPECT_EQ(b.Desktop().m_nSetCursorCalls, calls) << "untouched while the switch is off";

    button->SetHandCursor(1);
    b.MouseMove(X, Y);
    EXPECT_EQ(b.Desktop().m_hCursor, enginebench::ScriptedDesktop::HAND);
    b.MouseMove(OFF_X, Y);
    EXPECT_EQ(b.Desktop().m_hCursor, enginebench::ScriptedDesktop::ARROW);

    auto* cursor = b.Add<widgetbench::EventLog>();
    // The name is what makes the button tell this object about the cursor in place of the system.
    // An EventLog is used so that the codes it is sent can be read back.
    cursor->SetName("object_cursor");
    const int before = b.Desktop().m_nSetCursorCalls;
    b.MouseMove(X, Y);
    b.MouseMove(OFF_X, Y);
    std::vector<uint32_t> told;
    // Other events may reach the log as well, so just the two cursor codes are kept, in their
    // order of arrival.
    for (uint32_t code : cursor->Codes())
        if (code == LUMADEX_EVENT_CURSOR_HAND || code == LUMADEX_EVENT_CURSOR_NORMAL) told.push_back(code);
    EXPECT_EQ(told, (std::vector<uint32_t>{LUMADEX_EVENT_CURSOR_HAND, LUMADEX_EVENT_CURSOR_NORMAL}));
    EXPECT_EQ(b.Desktop().m_nSetCursorCalls, before);
}

TEST_F(ButtonTest, TheCaptionCanvasIsMadeOnceThePicturesSizeAndDrawnOverTransparently)
{
    CButtonObject* button = Make();
    CCanvasObject* caption = button->GetCaptionCanvas();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(button->GetCaptionCanvas(), caption);
    EXPECT_EQ(caption->GetSurfaceWidth(), 40);
    EXPECT_EQ(caption->GetSurfaceHeight(), 20);
    EXPECT_EQ(caption->GetX(), X);
    EXPECT_GT(caption->GetDepth(), button->GetPicture()->GetDepth());
    button->SetCaption("OK", 0xFFFFFF, 14);
    int drawn = 0;
    // Counts the pixels the text has touched. The exact shape depends on the font, so the test
    // asks for some drawn pixels and an untouched corner through which the picture still shows.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            drawn += caption->GetPixelAlpha(x, y) != 0;
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(caption->GetPixelAlpha(0, 0), 0u);
    // The caption moves with the button.
    button->MoveBy(10, 0);
    EXPECT_EQ(caption->GetX(), X + 10);
}

} // namespace
