// The view's instant steps: while instant, its timed calls run to their end at FinishInstantSteps in the order the
// engine would run them, with their completions, and what those add runs too; what is declined, and everything
// outside instant mode, is the engine's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/PanelObject.h"
#include "engine/scene/PictureObject.h"
#include "tests/game/view/ViewBench.h"

namespace {

// Keeps the codes of the events it receives; one code may start more steps on the view.
class Receiver : public CPanelObject {
public:
    // Stores the code before calling onEvent, so a step started from the hook always shows up
    // after the event that started it. A null record is refused with 0 and leaves no trace in
    // codes.
    uint32_t OnEvent(const EventRecord* record) override
    {
        if (!record) return 0;
        codes.push_back(record->code);
        if (onEvent) onEvent(record->code);
        return 1;
    }
    std::vector<uint32_t> codes;
    std::function<void(uint32_t)> onEvent;
};

// The bench is built before the constructor body runs, so view() can be used there. The receiver
// has to be added to the view before To() addresses events to its id, and the mover starts at 0, 0
// so that a move that never ran can be told from one that did.
struct Scene {
    Scene()
    {
        receiver = new Receiver();
        view()->AddObject(receiver);
        mover = view()->CreateElement();
        mover->MoveTo(0, 0);
    }
    CCardTableView* view() { return bench.Table(); }
    EventRecord To(uint32_t code) { return MakeEventRecord(receiver->GetId(), code); }
    viewbench::ViewBench bench;
    Receiver* receiver = nullptr;
    CEngineObject* mover = nullptr;
};

// Each case queues steps whose codes tell them apart and lists the codes in the order their ends
// fall on one common time line, counted from the moment of queuing.
TEST(InstantTimelineTest, StepsEndInTheEnginesOrderWithTheirCompletions)
{
    struct Case {
        const char* name;
        std::function<void(Scene&)> build;
        std::vector<uint32_t> order;
    };
    const Case cases[] = {
        {"earlier ends first, equal ends in the order started",
         [](Scene& s) {
             // The ends fall at 300, 100 and 100 ms; the tie between 2 and 3 is settled by which
             // was started first.
             const EventRecord a = s.To(1), b = s.To(2), c = s.To(3);
             s.view()->Delay(300, &a);
             s.view()->Delay(100, &b);
             s.view()->Delay(100, &c);
         },
         {2, 3, 1}},
        {"a stage waits for the whole one before it",
         [](Scene& s) {
             // The first stage lasts as long as its longest step, 500 ms, so code 3 comes at 501.
             // Code 4 is queued after EndGroup, belongs to no stage and counts from zero: 10, 200,
             // 500, 501 gives 2, 4, 1, 3.
             const EventRecord a = s.To(1), b = s.To(2), c = s.To(3);
             s.view()->BeginGroup();
             s.view()->Delay(500, &a);
             s.view()->Delay(10, &b);
             s.view()->NextGroup();
             s.view()->Delay(1, &c);
             s.view()->EndGroup();
             const EventRecord d = s.To(4);
             s.view()->Delay(200, &d);
         },
         {2, 4, 1, 3}},
        {"a nested group is one piece of its stage",
         [](Scene& s) {
             // The inner group ends at 200 ms, after two steps of 100, and runs beside the 150 ms
             // step of the same outer stage. That stage therefore ends at 200 and code 4 follows
             // at 201. The first EndGroup closes only the inner group.
             const EventRecord a = s.To(1), b = s.To(2), c = s.To(3), d = s.To(4);
             s.view()->BeginGroup();
             s.view()->BeginGroup();
             s.view()->Delay(100, &a);
             s.view()->NextGroup();
             s.view()->Delay(100, &b);
             s.view()->EndGroup();
             s.view()->Delay(150, &c);
             s.view()->NextGroup();
             s.view()->Delay(1, &d);
             s.view()->EndGroup();
         },
         {1, 3, 2, 4}},
        {"a repeat delivers each time, its stage ends after the last",
         [](Scene& s) {
             // Deliveries fall at 100, 200 and 300 ms, and the next stage ends at 301. Were the
             // stage to end with the first delivery, code 1 would come between the sevens.
             const EventRecord r = s.To(7), a = s.To(1);
             s.view()->BeginGroup();
             s.view()->RepeatEvent(100, 3, &r);
             s.view()->NextGroup();
             s.view()->Delay(1, &a);
             s.view()->EndGroup();
         },
         {7, 7, 7, 1}},
        {"what a completion starts runs in its turn",
         [](Scene& s) {
             // Code 1 arrives at 100 ms and starts a 50 ms step, which ends at 150, ahead of code
             // 2 at 170. Placing the new step behind everything already queued would give 1, 2, 3
             // instead.
             const EventRecord a = s.To(1), b = s.To(2);
             s.receiver->onEvent = [&s](uint32_t code) {
                 if (code != 1) return;
                 const EventRecord c = s.To(3);
                 s.view()->Delay(50, &c);
             };
             s.view()->Delay(100, &a);
             s.view()->Delay(170, &b);
         },
         {1, 3, 2}},
        {"a stopped step gives no completion and its group goes on",
         [](Scene& s) {
             // The step is stopped after the group is closed but before anything runs. Its code is
             // lost, yet the second stage must still start, or code 2 would never arrive.
             const EventRecord a = s.To(1), b = s.To(2);
             s.view()->BeginGroup();
             const uint64_t id = s.view()->Delay(100, &a);
             s.view()->NextGroup();
             s.view()->Delay(1, &b);
             s.view()->EndGroup();
             s.view()->StopTimedEvent(id);
         },
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        // Instant mode has to be on before the steps are built; outside it they would go to the
        // engine's clock and FinishInstantSteps would leave them alone.
        s.view()->SetInstant(TRUE);
        c.build(s);
        EXPECT_TRUE(s.receiver->codes.empty()) << "nothing runs before it is asked to";
        s.view()->FinishInstantSteps();
        EXPECT_EQ(s.receiver->codes, c.order);
        // The 2000 ms run after this outlast the longest case, 501 ms, so a step that had also
        // been given to the engine would deliver its code a second time.
        s.view()->SetInstant(FALSE);
        // Nothing is left for the engine.
        s.bench.Step(2000);
        EXPECT_EQ(s.receiver->codes, c.order);
    }
}

// Checks final states only: where the object stands, its angle, alpha, visibility and image, with
// no clock step in between.
TEST(InstantTimelineTest, AnimatedThingsEndWhereTheirAnimationEnds)
{
    Scene s;
    CCardTableView* v = s.view();
    ImageRefState back, face;
    v->FindResource(&back, "牌背面71x96", 0);
    v->FindResource(&face, "牌正面50x68", 3);
    CPictureObject* card = v->CreatePicture(&back);
    ASSERT_NE(card, nullptr);
    // Kept from before the flip, to compare with the width once the other image is shown.
    const double width = card->GetWidth();
    v->SetInstant(TRUE);
    const EventRecord arrived = s.To(1);
    v->MoveToOverTime(s.mover, 300, 200, 7.0, 0.0, 7.0, &arrived);
    v->RotateTo(card, 10.0, 90.0, 30, nullptr);
    v->FlipImage(card, 6, 180, &face, 30, nullptr);
    v->FadeTo(s.mover, -0.1, 0.2, 30, nullptr);
    v->ShowHideLater(s.mover, FALSE, nullptr);
    v->FinishInstantSteps();
    EXPECT_EQ(s.mover->GetX(), 300);
    EXPECT_EQ(s.mover->GetY(), 200);
    EXPECT_DOUBLE_EQ(card->GetAngle(), 90.0);
    EXPECT_DOUBLE_EQ(s.mover->GetAlpha(), 0.2);
    EXPECT_FALSE(s.mover->IsVisible());
    // Only the move carries a completion; the other steps pass null and must add no code.
    EXPECT_EQ(s.receiver->codes, std::vector<uint32_t>{1});
    // Turned over: the face at the full width.
    ImageRefState shown;
    card->GetImageState(&shown);
    EXPECT_EQ(shown.width, face.width);
    EXPECT_DOUBLE_EQ(card->GetWidth(), width);
    v->SetInstant(FALSE);
}

// Long waits and endless repeats are the engine's even while instant; outside instant mode all are.
TEST(InstantTimelineTest, LongWaitsEndlessRepeatsAndEverythingOutsideInstantModeRunOnTheEnginesClock)
{
    Scene s;
    CCardTableView* v = s.view();
    v->SetInstant(TRUE);
    const EventRecord longWait = s.To(1), tick = s.To(2);
    // One millisecond past the horizon is enough for the wait to be declined and left to the
    // engine.
    v->Delay(INSTANT_HORIZON_MS + 1, &longWait);
    const uint64_t clock = v->RepeatEvent(1000, -1, &tick);
    v->FinishInstantSteps();
    v->SetInstant(FALSE);
    EXPECT_TRUE(s.receiver->codes.empty());
    s.bench.Step(3500);
    // The clock ticks at 1000, 2000 and 3000 ms within the 3500, and the long wait is still
    // running.
    EXPECT_EQ(s.receiver->codes, (std::vector<uint32_t>{2, 2, 2}));
    // Stopped before the long run below, which would otherwise fill the list with further ticks.
    v->StopTimedEvent(clock);
    const EventRecord later = s.To(3);
    v->Delay(100, &later);
    v->FinishInstantSteps();
    EXPECT_EQ(s.receiver->codes.size(), 3u) << "not instant: the engine's";
    s.bench.Step(INSTANT_HORIZON_MS + 500);
    // Code 3 needs 100 ms from here. The long wait was counted from its own start, so it has the
    // horizon plus 1 less the 3500 ms already run still to go, and ends last.
    EXPECT_EQ(s.receiver->codes, (std::vector<uint32_t>{2, 2, 2, 3, 1}));
}

// What the view handed the engine is stopped by CancelSteps, the turn clock aside.
TEST(InstantTimelineTest, CancelStepsStopsTheViewsStepsButNotItsClock)
{
    Scene s;
    CCardTableView* v = s.view();
    const EventRecord a = s.To(1), tick = s.To(2);
    v->BeginGroup();
    v->Delay(200, &a);
    v->NextGroup();
    v->MoveToOverTime(s.mover, 500, 0, 5.0, 0.0, 5.0, &a);
    v->EndGroup();
    const uint64_t clock = v->RepeatEvent(1000, -1, &tick);
    s.bench.Step(100);
    // Cancelled at 100 of the first stage's 200 ms, so neither its completion nor the move in the
    // second stage may follow.
    v->CancelSteps();
    s.bench.Step(2500);
    // By now 2600 ms have passed since the clock started, which gives ticks at 1000 and 2000 and
    // no code 1.
    EXPECT_EQ(s.receiver->codes, (std::vector<uint32_t>{2, 2}));
    EXPECT_EQ(s.mover->GetX(), 0);
    v->StopTimedEvent(clock);
}

} // namespace
