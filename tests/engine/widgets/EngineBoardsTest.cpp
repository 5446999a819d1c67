// The engine's own boards behind the service object's board operations: the message board's size, items and
// single answer, the system board, the details board and the system note.

#include <gtest/gtest.h>

#include <string>

#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CDialogBoard.h"
#include "engine/widgets/CTextItem.h"
#include "engine/widgets/EngineBoards.h"
#include "tests/support/WidgetBench.h"

using widgetbench::WidgetBench;

namespace {

// Drives the boards through the root object's operations and checks their size, place, answers and
// lifetime. The fixture installs the board service first, because without it those operations do
// nothing. A dialog's answer is an event record addressed to the bench's log, so a test shows a
// board, advances the bench clock through the fade, clicks or waits, and then counts what reached
// the log. The system board is kept and reused instead, so its tests hold one pointer across
// several calls.
constexpr uint32_t OK = 80000600, CANCEL = 80000601;

class EngineBoardsTest : public ::testing::Test {
protected:
    EngineBoardsTest() { EngineBoards::Install(); }
    // The newest dialog board registered.
    CDialogBoard* NewestBoard()
    {
        // Each match overwrites the one before, so the board with the highest id below 10000 wins;
        // null means that no dialog board is registered.
        CDialogBoard* found = nullptr;
        for (uint32_t id = 1; id < 10000; ++id)
            if (auto* board = dynamic_cast<CDialogBoard*>(b.Objects().FindById(id))) found = board;
        return found;
    }
    CDialogBoard* Show(const char* text, bool ok, bool cancel, int seconds)
    {
        // Both records are always built, but a null pointer is passed for an answer that is not
        // wanted, and the board then has no item for it.
        const EventRecord okRecord = MakeEventRecord(b.LogId(), OK);
        const EventRecord cancelRecord = MakeEventRecord(b.LogId(), CANCEL);
        b.Root()->ShowMessageBoard(text, ok ? &okRecord : nullptr, cancel ? &cancelRecord : nullptr, seconds);
        return NewestBoard();
    }
    int LineHeight(CCanvasObject* canvas, const char* line, int width) { return canvas->MeasureText(line, width); }
    WidgetBench b{800, 600};
};

TEST_F(EngineBoardsTest, WithoutTheBoardsInstalledTheOperationsDoNothing)
{
    // The service is shared by the whole program, not owned by the bench, so it is taken out here
    // and installed again further down.
    SetEngineBoardService(nullptr);
    b.Root()->ShowMessageBoard("x", nullptr, nullptr, 1);
    b.Root()->ShowSystemBoard("x", 1);
    b.Root()->ShowSystemNote(TRUE);
    EXPECT_EQ(NewestBoard(), nullptr);
    EXPECT_EQ(b.Root()->GetSystemBoard(), nullptr);
    EngineBoards::Install();
    EXPECT_EQ(b.Root()->GetSystemBoard(), nullptr) << "before its first use";
    // Hiding before the first show must be harmless, as there is no board yet.
    b.Root()->HideSystemBoard();
}

TEST_F(EngineBoardsTest, AOneLineMessageKeepsTheNarrowestBoardAndManyLinesWidenItUpTo500)
{
    CDialogBoard* board = Show("abc", true, false, 0);
    ASSERT_NE(board, nullptr);
    CCanvasObject* canvas = board->GetCanvas();
    EXPECT_EQ(canvas->GetSurfaceWidth(), 200);
    // Height is the text measured at the board's width plus a fixed 70 pixels.
    EXPECT_EQ(canvas->GetSurfaceHeight(), 70 + LineHeight(canvas, "abc", 200));
    // The background and the two frames.
    EXPECT_EQ(canvas->GetPixel(100, 5), 0x008000u);
    EXPECT_EQ(canvas->GetPixel(0, 20), 0x000000u);
    EXPECT_EQ(canvas->GetPixel(1, 20), 0x000000u);

    std::string many;
    for (int i = 0; i < 30; ++i)
        many += "line\n";
    // Thirty lines are still taller than the board is wide at every step, so the width runs up to
    // its limit of 500.
    CDialogBoard* tall = Show(many.c_str(), true, false, 0);
    EXPECT_EQ(tall->GetCanvas()->GetSurfaceWidth(), 500);
    std::string some;
    for (int i = 0; i < 10; ++i)
        some += "line\n";
    CDialogBoard* wider = Show(some.c_str(), true, false, 0);
    const int w = wider->GetCanvas()->GetSurfaceWidth();
    EXPECT_GT(w, 200);
    EXPECT_LT(w, 500);
    // The width grows from 200 in steps of 50, and ten lines stop it somewhere between the limits,
    // once the height no longer exceeds the width.
    EXPECT_EQ((w - 200) % 50, 0);
    EXPECT_LE(wider->GetCanvas()->GetSurfaceHeight(), w);
}

TEST_F(EngineBoardsTest, TheBoardFadesInAtTheViewCentreWithItsItemsAlongTheBottom)
{
    CDialogBoard* board = Show("abc", true, true, 5);
    CCanvasObject* canvas = board->GetCanvas();
    // Positions are centres: half of the 800 x 600 view.
    EXPECT_EQ(board->GetX(), 400);
    EXPECT_EQ(board->GetY(), 300);
    EXPECT_EQ(board->GetAlpha(), 0.0);
    // The items' centres lie 20 pixels above the bottom edge. The height is halved in integers, as
    // the expected position needs for an odd height.
    const double yb = 300 + canvas->GetSurfaceHeight() / 2 - 20;
    EXPECT_EQ(board->GetOkItem()->GetX(), 400 - 40 - 10);
    EXPECT_EQ(board->GetCancelItem()->GetX(), 400 + 40 + 10);
    EXPECT_EQ(board->GetOkItem()->GetY(), yb);
    EXPECT_EQ(board->GetCountdownCanvas()->GetX(), canvas->GetRight() - 10);
    b.Step(400);
    EXPECT_DOUBLE_EQ(board->GetAlpha(), 1.0);
    EXPECT_GE(board->GetDepth(), 100000.0);
    // A board with Cancel alone shows it where a lone OK would stand.
    CDialogBoard* lone = Show("abc", false, true, 0);
    EXPECT_EQ(lone->GetCancelItem()->GetX(), 400);
}

TEST_F(EngineBoardsTest, EachBoardAnswersOkCancelOrItsTimeOutExactlyOnce)
{
    // The OK clicks come first, then the Cancel clicks: with 2 and 1, clicks 0 and 1 go to OK and
    // click 2 to Cancel. The surplus clicks must not produce a second answer.
    struct Case {
        const char* what;
        int seconds;
        int clickOk, clickCancel; // clicks, in this order
        uint32_t answer;
    };
    const Case cases[] = {
        {"ok", 0, 2, 1, OK},
        {"cancel", 0, 0, 2, CANCEL},
        {"time-out", 1, 0, 0, CANCEL},
        {"ok before the time-out", 2, 1, 0, OK},
    };
    for (const Case& c : cases) {
        b.Log()->events.clear();
        CDialogBoard* board = Show("question", true, true, c.seconds);
        b.Step(400); // faded in
        for (int i = 0; i < c.clickOk + c.clickCancel; ++i) {
            CTextItem* item = i < c.clickOk ? board->GetOkItem() : board->GetCancelItem();
            if (b.Objects().IsRegistered(board))
                b.Click(static_cast<int>(item->GetX()), static_cast<int>(item->GetY()));
        }
        // Long enough for the longest time-out, 2 seconds, and the fade-out after it, so a late
        // second answer would be in the log by now.
        b.Step(4000);
        // The size counts events of every kind, so a stray Cancel after an OK fails here even
        // though the count of OK is right.
        EXPECT_EQ(b.Log()->events.size(), 1u) << c.what;
        EXPECT_EQ(b.Log()->Count(c.answer), 1) << c.what;
        EXPECT_FALSE(b.Objects().IsRegistered(board)) << c.what << ": faded out and destroyed";
    }
}

TEST_F(EngineBoardsTest, AnAnswerDuringTheFadeInStillClosesTheBoard)
{
    CDialogBoard* board = Show("question", true, false, 0);
    b.Deliver();
    ASSERT_LT(board->GetAlpha(), 1.0);
    // The event is sent to the board's own id, without a click on its item, so it arrives while
    // the board is still partly transparent.
    const EventRecord ok = MakeEventRecord(board->GetId(), LUMADEX_EVENT_BOARD_OK);
    b.Root()->DispatchEvent(&ok);
    b.Step(1000);
    EXPECT_EQ(b.Log()->Count(OK), 1);
    EXPECT_FALSE(b.Objects().IsRegistered(board));
}

TEST_F(EngineBoardsTest, TheSystemBoardIsSizedToItsTextAndReusedByName)
{
    const std::string text(40, 'a');
    b.Root()->ShowSystemBoard(text.c_str(), 0);
    auto* board = dynamic_cast<CCanvasObject*>(b.Root()->GetSystemBoard());
    ASSERT_NE(board, nullptr);
    EXPECT_STREQ(board->GetName(), SYSTEM_BOARD_NAME);
    EXPECT_EQ(board->GetSurfaceWidth(), 320); // 15 x 40 / 2 = 300, less than half of 800
    // The text wraps at 300, the width without the 20 pixels of margin; the height gets the same
    // margin.
    EXPECT_EQ(board->GetSurfaceHeight(), board->MeasureText(text.c_str(), 300) + 20);
    EXPECT_EQ(board->GetX(), 400);
    EXPECT_TRUE(board->IsVisible());
    const std::string longer(200, 'b');
    b.Root()->ShowSystemBoard(longer.c_str(), 0);
    EXPECT_EQ(b.Root()->GetSystemBoard(), board);
    // 15 x 200 / 2 = 1500 is cut to half the view, 400, and the margin of 20 makes 420.
    EXPECT_EQ(board->GetSurfaceWidth(), 420) << "at most half the view";
    b.Root()->HideSystemBoard();
    EXPECT_FALSE(board->IsVisible());
    b.Root()->ShowSystemBoard(nullptr, 0);
    EXPECT_TRUE(board->IsVisible());
    EXPECT_EQ(board->GetSurfaceWidth(), 420) << "null shows the last content again";
}

TEST_F(EngineBoardsTest, AnEarlierDelayedHideStillHidesANewerText)
{
    // The first text asks to be hidden after 3 seconds. Hiding by hand at 1 second does not cancel
    // that request, and the second text, with 0 seconds, makes none of its own.
    b.Root()->ShowSystemBoard("first", 3);
    b.Step(1000);
    b.Root()->HideSystemBoard();
    b.Root()->ShowSystemBoard("second", 0);
    CEngineObject* board = b.Root()->GetSystemBoard();
    // Now at 2.5 seconds, before the first request is due; the next step passes 3 seconds and the
    // board goes.
    b.Step(1500);
    EXPECT_TRUE(board->IsVisible());
    b.Step(1000);
    EXPECT_FALSE(board->IsVisible());
}

TEST_F(EngineBoardsTest, TheSystemNoteRefreshesOnceASecondUntilHidden)
{
    b.Root()->ShowSystemNote(TRUE);
    b.Deliver();
    // Counted with one refresh running, so that a second show which added another timer instead of
    // replacing it would raise the number.
    const uint32_t running = b.Objects().CountTimedEvents();
    b.Root()->ShowSystemNote(TRUE);
    b.Deliver();
    EXPECT_EQ(b.Objects().CountTimedEvents(), running) << "the first refresh was stopped";
    auto* note = dynamic_cast<CCanvasObject*>(b.Root()->FindObjectByName(SYSTEM_NOTE_NAME));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->IsVisible());
    EXPECT_EQ(note->GetX(), 50);
    int drawn = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            drawn += note->GetPixelAlpha(x, y) != 0;
    EXPECT_GT(drawn, 0);
    b.Root()->ShowSystemNote(FALSE);
    b.Deliver();
    EXPECT_FALSE(note->IsVisible());
    EXPECT_EQ(b.Objects().CountTimedEvents(), running - 1);
}

TEST_F(EngineBoardsTest, TheDetailsBoardShowsTheCountersOnDarkGreen)
{
    b.Root()->ShowSystemDetails();
    CDialogBoard* board = NewestBoard();
    ASSERT_NE(board, nullptr);
    CCanvasObject* canvas = board->GetCanvas();
    EXPECT_EQ(canvas->GetSurfaceWidth(), 300);
    EXPECT_EQ(canvas->GetSurfaceHeight(), 200);
    EXPECT_EQ(board->GetOkItem(), nullptr);
    EXPECT_EQ(board->GetCountdownCanvas(), nullptr);
    EXPECT_EQ(canvas->GetPixel(250, 190), 0x008000u);
    // Six lines of text, from the title down to the frame-rate line at y 100.
    for (int line = 0; line < 6; ++line) {
        int white = 0;
        for (int y = line * 20 + 2; y < line * 20 + 16; ++y)
            for (int x = 10; x < 290; ++x)
                white += canvas->GetPixel(x, y) != 0x008000u;
        EXPECT_GT(white, 0) << line;
    }
}

} // namespace
