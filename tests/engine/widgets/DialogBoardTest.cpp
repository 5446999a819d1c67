// Dialog boards (answers, the countdown on the engine clock, closing and dragging) and the event queue object
// (one event at a time, payloads copied, owned and freed).

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CDialogBoard.h"
#include "engine/widgets/CEventQueueObject.h"
#include "engine/widgets/CTextItem.h"
#include "tests/support/WidgetBench.h"

using widgetbench::WidgetBench;

namespace {

// Covers two ways of sending events later: a dialog board that posts one answer, by click or by
// timeout, and a queue that holds events back until the one before is released. Both send to the
// bench's log, where the tests count codes and inspect payloads. Posted events arrive at Deliver,
// not at the call that caused them, so the tests look at the log both before and after it. Time
// passes through Step on the bench's clock, which makes the countdown exact to within a few steps.
constexpr uint32_t OK = 80000400, CANCEL = 80000401;

class DialogBoardTest : public ::testing::Test {
protected:
    // Builds a shown board centred on (150, 100) with the wanted answers; a null record stands for
    // an answer left out, hence the checks before the items are moved. The items are placed after
    // the board because moving the board would carry them along.
    CDialogBoard* Make(int seconds, bool withOk = true, bool withCancel = true)
    {
        auto* board = b.Add<CDialogBoard>();
        const EventRecord ok = MakeEventRecord(b.LogId(), OK), cancel = MakeEventRecord(b.LogId(), CANCEL);
        board->Create(120, 80, withOk ? &ok : nullptr, withCancel ? &cancel : nullptr, seconds);
        board->MoveTo(150, 100);
        if (board->GetOkItem()) board->GetOkItem()->MoveTo(120, 120);
        if (board->GetCancelItem()) board->GetCancelItem()->MoveTo(200, 120);
        board->Show();
        board->Changed();
        b.Deliver();
        return board;
    }
    // Adds both answers, so 0 means that neither was sent.
    int Answers() { return b.Log()->Count(OK) + b.Log()->Count(CANCEL); }
    void ClickItem(CTextItem* item) { b.Click(static_cast<int>(item->GetX()), static_cast<int>(item->GetY())); }
    WidgetBench b{300, 200};
};

TEST_F(DialogBoardTest, ACountdownOfNSecondsAnswersCancelAfterNPlusOneSecondsOnce)
{
    // Read before the board is made, so the elapsed time covers the whole life of the countdown.
    const uint32_t start = b.Now();
    CDialogBoard* board = Make(3);
    ASSERT_NE(board->GetCountdownCanvas(), nullptr);
    std::vector<int> shown{board->GetSecondsLeft()};
    uint32_t answeredAt = 0;
    for (int t = 0; t < 6000; t += 10) {
        b.Step(10);
        // The board is destroyed during this loop, so the registration check must come first: it
        // stops the && before IsClosed reads a board that is gone.
        const bool open = b.Objects().IsRegistered(board) && !board->IsClosed();
        // Records a value just when it differs from the last, turning hundreds of steps into the
        // sequence 3, 2, 1, 0.
        if (open && board->GetSecondsLeft() != shown.back()) shown.push_back(board->GetSecondsLeft());
        if (!answeredAt && Answers()) answeredAt = b.Now();
    }
    EXPECT_EQ(shown, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(b.Log()->Count(CANCEL), 1);
    EXPECT_EQ(b.Log()->Count(OK), 0);
    // Three seconds take the display from 3 to 0, and the 0 stands for one more second before
    // Cancel is sent: 4000 ms. The 200 ms above that leave room for step size and delivery.
    EXPECT_GE(answeredAt - start, 4000u);
    EXPECT_LT(answeredAt - start, 4200u);
    // Faded out and destroyed with its items and canvases.
    EXPECT_FALSE(b.Objects().IsRegistered(board));
}

TEST_F(DialogBoardTest, TheCountdownIsCutTo99AndNoneMeansNoAnswerByItself)
{
    CDialogBoard* board = Make(150);
    EXPECT_EQ(board->GetSecondsLeft(), 99);
    // Zero and a negative number both mean no countdown, seen here by the missing canvas.
    for (int seconds : {0, -1}) {
        CDialogBoard* quiet = Make(seconds);
        EXPECT_EQ(quiet->GetCountdownCanvas(), nullptr);
    }
    // Five seconds are far less than the 99 of the first board, so that one must stay silent too.
    b.Step(5000);
    EXPECT_EQ(Answers(), 0);
}

TEST_F(DialogBoardTest, OkInTheLastSecondPostsOnlyOkAndLaterTicksAndClicksAnswerNothing)
{
    CDialogBoard* board = Make(1);
    CTextItem* ok = board->GetOkItem();
    CTextItem* cancel = board->GetCancelItem();
    // Takes a one-second countdown just past its tick to 0, where a timeout is less than a second
    // away and could compete with the click.
    b.Step(1100);
    ASSERT_EQ(board->GetSecondsLeft(), 0);
    ClickItem(ok);
    b.Deliver();
    EXPECT_EQ(b.Log()->Count(OK), 1);
    EXPECT_TRUE(board->IsClosed());
    // The fade has begun; the board is still there to be clicked.
    ClickItem(ok);
    ClickItem(cancel);
    // Runs well past the moment the countdown would have sent Cancel, to show that closing has
    // stopped it.
    b.Step(2000);
    EXPECT_EQ(b.Log()->Count(OK), 1);
    EXPECT_EQ(b.Log()->Count(CANCEL), 0);
}

TEST_F(DialogBoardTest, CancelPostsTheCancelRecordAtTheNextUpdate)
{
    CDialogBoard* board = Make(0);
    CTextItem* cancel = board->GetCancelItem();
    const int x = static_cast<int>(cancel->GetX()), y = static_cast<int>(cancel->GetY());
    b.MouseMove(x, y);
    b.LeftDown(x, y);
    // The raw input call and a single step stand in for b.LeftUp, so that the test can look
    // between the posting of the answer and its arrival.
    b.Input().OnLButtonUp(x, y, 0);
    b.Step(10); // the click reaches the board, which posts its answer
    EXPECT_EQ(Answers(), 0);
    b.Deliver();
    EXPECT_EQ(b.Log()->Count(CANCEL), 1);
}

TEST_F(DialogBoardTest, DraggingTheCanvasMovesTheBoardWithItsItemsAndCountdown)
{
    CDialogBoard* board = Make(5);
    CTextItem* ok = board->GetOkItem();
    CCanvasObject* countdown = board->GetCountdownCanvas();
    const double bx = board->GetX(), ox = ok->GetX(), cx = countdown->GetX(), cy = countdown->GetY();
    // A drag by (+20, -10) that starts on the board above its items. The board goes from (150,
    // 100) to (170, 90), and the item and countdown shift by the same amount.
    b.Drag(150, 80, 170, 70);
    EXPECT_EQ(board->GetX(), bx + 20);
    EXPECT_EQ(board->GetY(), 90);
    EXPECT_EQ(ok->GetX(), ox + 20);
    EXPECT_EQ(countdown->GetX(), cx + 20);
    EXPECT_EQ(countdown->GetY(), cy - 10);
}

TEST_F(DialogBoardTest, TheCountdownStandsRightOfTheOkItem)
{
    auto* board = b.Add<CDialogBoard>();
    const EventRecord ok = MakeEventRecord(b.LogId(), OK);
    // This board is not built with Make, which would move the Ok item away from the place Create
    // gave it.
    board->Create(120, 80, &ok, nullptr, 5);
    CTextItem* item = board->GetOkItem();
    CCanvasObject* countdown = board->GetCountdownCanvas();
    EXPECT_EQ(countdown->GetX(), item->GetX() + 20 + 40 + 5);
    EXPECT_EQ(countdown->GetY(), item->GetY());
    EXPECT_EQ(item->GetCanvas()->GetSurfaceWidth(), 80);
    EXPECT_EQ(item->GetCanvas()->GetSurfaceHeight(), 30);
    EXPECT_GT(item->GetDepth(), board->GetDepth());
    // The items' back colour is the engine's setting 11.
    EXPECT_EQ(item->GetCanvas()->GetPixel(3, 3), 0xFF0080u);
}

class EventQueueTest : public ::testing::Test {
protected:
    EventQueueTest()
    {
        // Makes the log take over the payloads it receives, so that Payload can read them after
        // delivery.
        b.Log()->m_bTakePayloads = true;
        queue = b.Add<CEventQueueObject>();
    }
    std::vector<uint8_t> Payload(size_t i) { return b.Log()->events.at(i).payload; }
    WidgetBench b{100, 100};
    CEventQueueObject* queue = nullptr;
};

TEST_F(EventQueueTest, EventsGoOneAtATimeEachAfterARelease)
{
    const char* texts[] = {"one", "two", "three"};
    for (const char* text : texts)
        EXPECT_EQ(queue->Push(b.LogId(), 700, text, 4), 1u);
    EXPECT_TRUE(b.Log()->events.empty()) << "posted, not dispatched";
    b.Deliver();
    ASSERT_EQ(b.Log()->events.size(), 1u);
    b.Deliver();
    EXPECT_EQ(b.Log()->events.size(), 1u) << "the others wait for a release";
    // Release returns 1 when a waiting event was sent on and 0 when none was left. With three
    // pushes the first goes by itself, two releases send the others, and the third release makes
    // the queue idle.
    EXPECT_EQ(queue->Release(), 1);
    b.Deliver();
    EXPECT_EQ(queue->Release(), 1);
    b.Deliver();
    ASSERT_EQ(b.Log()->events.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(b.Log()->events[i].record.param2, 4u);
        EXPECT_EQ(std::memcmp(Payload(i).data(), texts[i], 4), 0) << i;
    }
    EXPECT_EQ(queue->Release(), 0);
    EXPECT_EQ(queue->IsBusy(), 0u);
    // Idle again: the next push goes at once.
    queue->Push(b.LogId(), 701, nullptr, 0);
    b.Deliver();
    EXPECT_EQ(b.Log()->events.back().record.code, 701u);
}

TEST_F(EventQueueTest, APushAfterHoldWaitsAndAnEmptyPayloadIsNull)
{
    // Hold makes the queue busy with no event under way, so even the first push has to wait for a
    // release.
    queue->Hold();
    // The pointer is not null but the size is 0, and the size decides: both parameters arrive as
    // 0.
    queue->Push(b.LogId(), 702, "x", 0);
    b.Deliver();
    EXPECT_TRUE(b.Log()->events.empty());
    EXPECT_EQ(queue->Release(), 1);
    b.Deliver();
    ASSERT_EQ(b.Log()->events.size(), 1u);
    EXPECT_EQ(b.Log()->events[0].record.param1, 0u);
    EXPECT_EQ(b.Log()->events[0].record.param2, 0u);
}

TEST_F(EventQueueTest, APayloadIsCopiedWhenPushed)
{
    char buffer[8] = "first";
    // Pushes all 8 bytes, terminator included, so the payload can be compared as a string.
    // Overwriting the buffer before delivery would show through if the queue had kept the pointer.
    queue->Push(b.LogId(), 703, buffer, sizeof(buffer));
    std::strcpy(buffer, "second");
    b.Deliver();
    ASSERT_EQ(b.Log()->events.size(), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(Payload(0).data()), "first");
}

// Run under LeakSanitizer: no payload is left behind.
TEST_F(EventQueueTest, PayloadsNobodyTakesAreFreed)
{
    // Waiting and on their way when the object goes.
    queue->Push(b.LogId(), 704, "aaaa", 4);
    // The first push is already posted, while this one waits inside the queue, so removing the
    // queue has to deal with a payload in both places.
    queue->Push(b.LogId(), 704, "bbbb", 4);
    queue->RemoveObject(queue, FALSE);
    b.Deliver();
    EXPECT_TRUE(b.Log()->events.empty());
    // Addressed to an object gone before the event arrives.
    auto* again = b.Add<CEventQueueObject>();
    auto* receiver = b.Add<widgetbench::EventLog>();
    again->Push(receiver->GetId(), 705, "cccc", 4);
    again->RemoveObject(receiver, FALSE);
    b.Deliver();
    // Nothing is waiting behind the lost event, so the release has no event to send on.
    EXPECT_EQ(again->Release(), 0);
}

} // namespace
