/*
 * Drives timed animations on a simulated clock and checks both the values they pass through and
 * the time at which they report completion. A test posts an animation through root, moves the
 * bench's clock on and samples the object between ticks. Completions arrive as DONE events at a
 * sprite that counts them, so watching the count gives the finish time. A posting call returns an
 * id, or 0 for a refusal, and the work happens in later updates. Most expected times follow from
 * two roundings: short step intervals go up to 30 ms, and steps fall on the 15 ms update grid.
 */
#include "engine/host/TimedAnimations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/host/RectPanelObject.h"
#include "engine/scene/PictureObject.h"
#include "tests/support/SceneBench.h"
#include "tests/support/TestPictures.h"

using enginebench::SceneBench;
using enginebench::TestFrames;
using enginebench::TestSprite;

namespace {

// Differs from the 555 that the repeat tests send, so completions and repeated events are counted
// apart.
constexpr uint32_t DONE = 777;

// The engine's own time runs on; the object module updates every 15 ms of it (5 ms ticks, a gate of more than
// 10 ms), and the first update comes at 15.
class AnimationTest : public ::testing::Test {
protected:
    AnimationTest() : bench(800, 600, false)
    {
        // The record is addressed by the sprite's id, not tied to the animated object, so an
        // animation of another object can report to this sprite too.
        root = bench.Add(new CRectPanelObject());
        sprite = bench.AddSprite(100, 100, 80, 50);
        done = MakeEventRecord(sprite->GetId(), DONE);
    }
    // One tick at a time for ms; probe runs after each tick.
    template <typename F> void Ticks(int64_t ms, F probe)
    {
        // The end is fixed before the first tick and the loop never passes it, so a span that is
        // no multiple of 5 is cut down: 42 ms runs eight ticks.
        const int64_t end = static_cast<int64_t>(bench.Now()) + ms;
        while (static_cast<int64_t>(bench.Now()) + 5 <= end) {
            bench.Step(5);
            probe();
        }
    }
    // The engine time at which the sprite received DONE, or 0.
    uint32_t DoneAt(int64_t ms)
    {
        // 0 can stand for "not yet" because a tick runs before each probe, so the clock has
        // already left 0. The whole span is run even when the completion comes early.
        uint32_t at = 0;
        Ticks(ms, [&] {
            if (!at && sprite->Count(DONE)) at = bench.Now();
        });
        return at;
    }
    SceneBench bench;
    CRectPanelObject* root;
    TestSprite* sprite;
    EventRecord done;
};

// One observed change: the new value and the clock after the tick that made it. A step that leaves
// the value alone gives no sample.
struct Sample {
    uint32_t at;
    double value;
};

TEST_F(AnimationTest, FadeToRaisesByItsStepClampsAndFinishesAStepLater)
{
    // Ten additions of 0.1 in floating point sum to just under 1.0, so the tenth step does not
    // arrive and an eleventh is clamped to exactly 1.0. Steps run at 15, 45 and so on up to 315,
    // and the completion comes with the twelfth at 345.
    sprite->SetAlpha(0.0);
    ASSERT_NE(root->FadeTo(sprite, 0.1, 1.0, 0, &done), 0u);
    std::vector<Sample> seen;
    uint32_t doneAt = 0;
    double last = 0.0;
    Ticks(600, [&] {
        if (sprite->GetAlpha() != last) seen.push_back({bench.Now(), last = sprite->GetAlpha()});
        if (!doneAt && sprite->Count(DONE)) doneAt = bench.Now();
    });
    ASSERT_EQ(seen.size(), 11u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(seen[i].value, 0.1 * (i + 1), 1e-9) << i;
    EXPECT_LT(seen[9].value, 1.0);
    EXPECT_EQ(seen[10].value, 1.0);
    // An interval of 0 is raised to 30 ms.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].at - seen[i - 1].at, 30u);
    EXPECT_EQ(doneAt, seen[10].at + 30);
    EXPECT_EQ(sprite->Count(DONE), 1);
}

TEST_F(AnimationTest, FadeToRefusesAFadeThatCannotArrive)
{
    // The sprite's alpha is 1.0, so a positive step leads away from 0.5 and a zero step never
    // moves. The third call has a usable direction but no target. The wait of 300 ms would expose
    // a fade that started in spite of the returned 0.
    EXPECT_EQ(root->FadeTo(sprite, 0.1, 0.5, 0, &done), 0u);
    EXPECT_EQ(root->FadeTo(sprite, 0.0, 0.5, 0, &done), 0u);
    EXPECT_EQ(root->FadeTo(nullptr, -0.1, 0.5, 0, &done), 0u);
    bench.Step(300);
    EXPECT_EQ(sprite->GetAlpha(), 1.0);
    EXPECT_EQ(sprite->Count(DONE), 0);
}

TEST_F(AnimationTest, BlinkAlphaBouncesAndFinishesAtTheThirdPushAboveTheTop)
{
    // The blink first goes up: 1.0 + 0.25 is above the top, which uses one of the three counts and
    // turns it round. Steps two to five give 0.75, 0.5, 0.75 and 1.0, and step six pushes again.
    // The first change is seen at 75 and the end, at step eleven, at 615.
    ASSERT_NE(root->BlinkAlpha(sprite, 0.25, 3, 50, 1.0, 0.5, &done), 0u);
    std::vector<Sample> seen;
    uint32_t doneAt = 0;
    double last = 1.0;
    Ticks(1500, [&] {
        if (sprite->GetAlpha() != last) seen.push_back({bench.Now(), last = sprite->GetAlpha()});
        if (!doneAt && sprite->Count(DONE)) doneAt = bench.Now();
    });
    // Pushes above the top come at the first, sixth and eleventh steps and leave the alpha at 1.0.
    const double expected[] = {0.75, 0.5, 0.75, 1.0, 0.75, 0.5, 0.75, 1.0};
    // Eleven steps less the three pushes that leave the alpha alone give eight samples.
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].value, expected[i]) << i;
    // Steps are 60 ms apart (50 on a 15 ms update grid); the first change is the second step.
    EXPECT_EQ(doneAt, seen[0].at + 9 * 60);
    EXPECT_EQ(sprite->GetAlpha(), 1.0);
}

TEST_F(AnimationTest, BlinkAlphaWithANegativeCountOrOneDrivenBelowZeroGoesOn)
{
    // A step of 1.0 spans the whole range, so each move lands on a bound. An interval of 500 ms
    // becomes 510 on the grid, so 5000 ms hold ten steps. Four of them are pushes and six change
    // the alpha, one more than the check below asks for.
    ASSERT_NE(root->BlinkAlpha(sprite, 1.0, -1, 500, 1.0, 0.0, &done), 0u);
    // A count of 0 whose first step hits the top turns negative.
    TestSprite* other = bench.AddSprite(300, 300, 10, 10);
    EventRecord otherDone = MakeEventRecord(other->GetId(), DONE);
    ASSERT_NE(root->BlinkAlpha(other, 0.5, 0, 30, 1.0, 0.0, &otherDone), 0u);
    int flips = 0;
    double last = 1.0;
    Ticks(5000, [&] {
        if (sprite->GetAlpha() != last) ++flips, last = sprite->GetAlpha();
    });
    // 1, 0, 1, then 1 again (the push above the top), 0, 1, ...
    EXPECT_GE(flips, 5);
    EXPECT_EQ(sprite->Count(DONE), 0);
    EXPECT_EQ(other->Count(DONE), 0);
}

TEST_F(AnimationTest, RotateToArrivesWithinAStepAndASmallStepNeverArrives)
{
    // The fourth step would reach 40, which is less than one step away from 45, so the angle goes
    // to 45 at once and 40 is never seen.
    ASSERT_NE(root->RotateTo(sprite, 10.0, 45.0, 30, &done), 0u);
    std::vector<double> angles;
    double last = 0.0;
    Ticks(400, [&] {
        if (sprite->GetAngle() != last) angles.push_back(last = sprite->GetAngle());
    });
    EXPECT_EQ(angles, (std::vector<double>{10.0, 20.0, 30.0, 45.0}));
    EXPECT_EQ(sprite->Count(DONE), 1);

    TestSprite* slow = bench.AddSprite(300, 300, 10, 10);
    EventRecord slowDone = MakeEventRecord(slow->GetId(), DONE);
    // In 3000 ms about 100 steps of 0.5 degrees run past 10 and on to roughly 50, so an angle
    // above 40 shows that the target did not stop the rotation.
    ASSERT_NE(root->RotateTo(slow, 0.5, 10.0, 30, &slowDone), 0u);
    bench.Step(3000);
    EXPECT_GT(slow->GetAngle(), 40.0);
    EXPECT_EQ(slow->Count(DONE), 0);
}

TEST_F(AnimationTest, MoveToOverTimeInWholePixelsWithAccelerationAndLimit)
{
    struct Case {
        double speed, acceleration, limit;
        std::vector<double> xs; // after the first three steps
    };
    // Positions start from x = 100. A speed of 2.7 is cut to 2 whole pixels a step. The
    // acceleration counts before the first move and its sign is ignored, so -3 gives moves of 3, 6
    // and 9. A limit of 5 turns these into 3, 5 and 5, while a limit of 0 means none.
    const Case cases[] = {
        {2.7, 0.0, 0.0, {102, 104, 106}},
        {0.0, -3.0, 0.0, {103, 109, 118}},
        {0.0, 3.0, 5.0, {103, 108, 113}},
    };
    for (const Case& c : cases) {
        TestSprite* s = bench.AddSprite(100, 100, 10, 10);
        ASSERT_NE(root->MoveToOverTime(s, 300, 100, c.speed, c.acceleration, c.limit, nullptr), 0u);
        std::vector<double> xs;
        double last = 100;
        // Four steps fit into 120 ms, one more than is compared. The span is also a multiple of
        // 15, so the next object is posted on the update grid again and takes its first step 15 ms
        // later.
        Ticks(120, [&] {
            if (s->GetX() != last) xs.push_back(last = s->GetX());
        });
        ASSERT_GE(xs.size(), 3u) << c.speed;
        xs.resize(3);
        EXPECT_EQ(xs, c.xs) << c.speed << " " << c.acceleration;
        EXPECT_EQ(s->GetY(), 100.0);
    }
    // Diagonal: along the line, the last step lands exactly on the target.
    TestSprite* d = bench.AddSprite(0, 0, 10, 10);
    EventRecord dDone = MakeEventRecord(d->GetId(), DONE);
    ASSERT_NE(root->MoveToOverTime(d, 30, 40, 20, 0, 0, &dDone), 0u);
    // The way is 50 long (30 across, 40 down), so the first step of 20 covers 20/50 of each side:
    // 12 and 16. The second reaches (24, 32). The third, 75 ms after posting, has only 10 left and
    // ends on the target instead of passing it.
    bench.Step(15);
    EXPECT_DOUBLE_EQ(d->GetX(), 12.0);
    EXPECT_DOUBLE_EQ(d->GetY(), 16.0);
    bench.Step(60);
    EXPECT_EQ(d->GetX(), 30.0);
    EXPECT_EQ(d->GetY(), 40.0);
    EXPECT_EQ(d->Count(DONE), 1);
}

TEST_F(AnimationTest, MoveToOverTimeAtItsTargetFinishesAtTheFirstStep)
{
    // A way of zero length has no direction, so the first step has to finish without touching the
    // position.
    ASSERT_NE(root->MoveToOverTime(sprite, 100, 100, 5, 0, 0, &done), 0u);
    EXPECT_EQ(DoneAt(100), 15u);
    EXPECT_EQ(sprite->GetX(), 100.0);
}

TEST_F(AnimationTest, DelayCountsFromItsFirstRunAndWaitElapsedFromPosting)
{
    // The four records carry the same code, so each goes to a sprite of its own; on a shared
    // sprite the completions could not be told apart.
    TestSprite* a = bench.AddSprite(0, 0, 1, 1);
    TestSprite* b = bench.AddSprite(0, 0, 1, 1);
    EventRecord ra = MakeEventRecord(a->GetId(), DONE);
    EventRecord rb = MakeEventRecord(b->GetId(), DONE);
    TestSprite* c = bench.AddSprite(0, 0, 1, 1);
    EventRecord rc = MakeEventRecord(c->GetId(), DONE);
    ASSERT_NE(root->Delay(0, &done), 0u);
    ASSERT_NE(root->Delay(100, &ra), 0u);
    ASSERT_NE(root->WaitElapsed(100, &rb), 0u);
    ASSERT_NE(root->WaitElapsed(0, &rc), 0u);
    uint32_t at0 = 0, atA = 0, atB = 0, atC = 0;
    Ticks(300, [&] {
        if (!at0 && sprite->Count(DONE)) at0 = bench.Now();
        if (!atA && a->Count(DONE)) atA = bench.Now();
        if (!atB && b->Count(DONE)) atB = bench.Now();
        if (!atC && c->Count(DONE)) atC = bench.Now();
    });
    EXPECT_EQ(at0, 15u);  // the first update
    EXPECT_EQ(atC, 15u);  // the first update at least 1 ms after posting
    EXPECT_EQ(atA, 120u); // first run at 15, the next once 100 ms have passed
    EXPECT_EQ(atB, 105u); // the first update more than 100 ms after posting at 0
}

TEST_F(AnimationTest, InASequenceDelayCountsFromTheReleaseAndWaitElapsedFromPosting)
{
    TestSprite* a = bench.AddSprite(0, 0, 1, 1);
    TestSprite* b = bench.AddSprite(0, 0, 1, 1);
    EventRecord ra = MakeEventRecord(a->GetId(), DONE);
    EventRecord rb = MakeEventRecord(b->GetId(), DONE);
    // Both events of the second stage are posted at 0 but held back until the first delay has
    // ended, after more than 200 ms. By then the 100 ms that WaitElapsed counts from posting are
    // long over, so it completes within one update. Delay starts counting at its first run, so it
    // still needs its full 100 ms after the release.
    ASSERT_NE(root->BeginGroup(), nullptr);
    root->Delay(200, &done);
    ASSERT_NE(root->NextGroup(), nullptr);
    root->Delay(100, &ra);
    root->WaitElapsed(100, &rb);
    root->EndGroup();
    uint32_t atFirst = 0, atA = 0, atB = 0;
    Ticks(600, [&] {
        if (!atFirst && sprite->Count(DONE)) atFirst = bench.Now();
        if (!atA && a->Count(DONE)) atA = bench.Now();
        if (!atB && b->Count(DONE)) atB = bench.Now();
    });
    ASSERT_NE(atFirst, 0u);
    EXPECT_GE(atB, atFirst);
    EXPECT_LE(atB, atFirst + 15);
    EXPECT_GE(atA, atFirst + 100);
    EXPECT_LE(atA, atFirst + 130);
}

TEST_F(AnimationTest, GroupsRunOneAfterAnother)
{
    TestSprite* a = bench.AddSprite(100, 100, 10, 10);
    TestSprite* b = bench.AddSprite(100, 200, 10, 10);
    TestSprite* c = bench.AddSprite(100, 300, 10, 10);
    EventRecord ra = MakeEventRecord(a->GetId(), DONE);
    EventRecord rb = MakeEventRecord(b->GetId(), DONE);
    // Posts made after BeginGroup belong to the first stage, and those after NextGroup to the one
    // that follows. The fade of a takes 0.5, 0.0 and a finishing step, while b needs 60 / 10 = 6
    // steps. So a ends first, and c must go on waiting for b.
    root->BeginGroup();
    root->FadeTo(a, -0.5, 0.0, 30, &ra);              // three steps
    root->MoveToOverTime(b, 160, 200, 10, 0, 0, &rb); // six steps
    root->NextGroup();
    root->FadeTo(c, -0.25, 0.0, 30, &done);
    root->EndGroup();
    uint32_t atA = 0, atB = 0, cStarts = 0;
    Ticks(600, [&] {
        if (!atA && a->Count(DONE)) atA = bench.Now();
        if (!atB && b->Count(DONE)) atB = bench.Now();
        if (!cStarts && c->GetAlpha() != 1.0) cStarts = bench.Now();
    });
    ASSERT_NE(atA, 0u);
    ASSERT_NE(atB, 0u);
    EXPECT_LT(atA, atB);
    // The next stage waits for every event of the one before.
    EXPECT_GE(cStarts, atB);
    EXPECT_EQ(c->GetAlpha(), 0.0);
}

TEST_F(AnimationTest, StopGroupStopsItsLaterStagesWithoutCompletions)
{
    // The handle from BeginGroup is enough to stop the whole sequence: the stop at 100 ms falls
    // into the first delay and takes the waiting fade with it. The 2000 ms that follow would have
    // been long enough for both.
    EventGroup* group = root->BeginGroup();
    root->Delay(1000, &done);
    root->NextGroup();
    root->FadeTo(sprite, -0.1, 0.0, 30, &done);
    root->EndGroup();
    bench.Step(100);
    root->StopGroup(group);
    bench.Step(2000);
    EXPECT_EQ(sprite->Count(DONE), 0);
    EXPECT_EQ(sprite->GetAlpha(), 1.0);
}

// The handlers below are lambdas without captures, so they reach the counter and the objects
// through these globals. A test sets the ones it uses before its handler can run, because values
// left by an earlier test point into a bench that is gone.
uint32_t g_repeatDelivered = 0;
CRectPanelObject* g_repeatRoot = nullptr;
TestSprite* g_victim = nullptr;

TEST_F(AnimationTest, RepeatEventDeliversExactlyItsCountOnTheInterval)
{
    const EventRecord tick = MakeEventRecord(sprite->GetId(), 555);
    ASSERT_NE(root->RepeatEvent(100, 3, &tick), 0u);
    std::vector<uint32_t> at;
    Ticks(1000, [&] {
        // The loop adds one entry per delivery, so several deliveries in a single tick would show
        // up as equal times and not be lost.
        while (at.size() < static_cast<size_t>(sprite->Count(555)))
            at.push_back(bench.Now());
    });
    // The first run, at 15, delivers nothing. Each 100 ms then ends at the next update on the 15
    // ms grid, which puts the deliveries 105 ms apart.
    EXPECT_EQ(at, (std::vector<uint32_t>{120, 225, 330}));
}

TEST_F(AnimationTest, RepeatEventCatchesUpAfterAStallButNeverPassesItsCount)
{
    const EventRecord tick = MakeEventRecord(sprite->GetId(), 555);
    ASSERT_NE(root->RepeatEvent(100, 3, &tick), 0u);
    bench.Step(15); // the first run, nothing due yet
    EXPECT_EQ(sprite->Count(555), 0);
    // A single tick jumps to 365, when the deliveries for 115, 215 and 315 are all overdue, so one
    // step sends all three. The 1000 ms after it show that the count is a hard limit.
    bench.CoreBench().TickAt(15 + 350);
    EXPECT_EQ(sprite->Count(555), 3);
    bench.Step(1000);
    EXPECT_EQ(sprite->Count(555), 3);
}

TEST_F(AnimationTest, RepeatEventRefusals)
{
    const EventRecord tick = MakeEventRecord(sprite->GetId(), 555);
    // A repeat consists of nothing but its record, so a missing record or a target id without an
    // object is refused. For an animation such as MoveToOverTime, nullptr only means that no
    // completion is sent.
    const EventRecord nobody = MakeEventRecord(9999, 555);
    EXPECT_EQ(root->RepeatEvent(0, 3, &tick), 0u);
    EXPECT_EQ(root->RepeatEvent(100, 3, nullptr), 0u);
    EXPECT_EQ(root->RepeatEvent(100, 3, &nobody), 0u);
}

TEST_F(AnimationTest, RepeatEventStopsWhenItsHandlerDestroysTheTarget)
{
    g_repeatDelivered = 0;
    g_repeatRoot = root;
    int destroyed = 0;
    // Once the handler has removed the sprite, its pointer is dead and Count can no longer be
    // asked. Deliveries are therefore counted in a global and the destruction in a local that
    // outlives the sprite.
    sprite->m_pDestroyed = &destroyed;
    sprite->m_fnOnEvent = [](TestSprite* self, const EventRecord* r) {
        if (r->code != 555) return;
        ++g_repeatDelivered;
        g_repeatRoot->RemoveObject(self, FALSE);
    };
    const EventRecord tick = MakeEventRecord(sprite->GetId(), 555);
    ASSERT_NE(root->RepeatEvent(100, 5, &tick), 0u);
    bench.Step(15);
    // A stall puts five deliveries due in one step: the first destroys the target, the rest never come.
    bench.CoreBench().TickAt(15 + 600);
    bench.Step(500);
    EXPECT_EQ(g_repeatDelivered, 1u);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(AnimationTest, AnEventWhoseTargetAnotherCompletionDestroyedNeverSteps)
{
    TestSprite* victim = bench.AddSprite(200, 200, 10, 10);
    int destroyed = 0;
    victim->m_pDestroyed = &destroyed;
    victim->SetAlpha(0.0);
    g_repeatRoot = root;
    g_victim = victim;
    sprite->m_fnOnEvent = [](TestSprite*, const EventRecord* r) {
        if (r->code == DONE) g_repeatRoot->RemoveObject(g_victim, FALSE);
    };
    // The delay comes first in the list, so its completion destroys the victim while the victim's fade is
    // still ahead in the same walk.
    ASSERT_NE(root->Delay(0, &done), 0u);
    ASSERT_NE(root->FadeTo(victim, 0.1, 1.0, 30, nullptr), 0u);
    // This one update runs the delay and its handler. The fade behind it must be dropped, not
    // stepped on a destroyed object, and the count of 0 at the end shows that it has also left the
    // list.
    bench.Step(15);
    EXPECT_EQ(sprite->Count(DONE), 1);
    EXPECT_EQ(destroyed, 1);
    bench.Step(200);
    EXPECT_EQ(bench.Objects().CountTimedEvents(), 0u);
}

class PictureAnimationTest : public AnimationTest {
protected:
    // The front image has id 2 and four frames of 100 ms, the back image id 3 and a single frame,
    // both 40 x 30. pictureDone has the same target and code as done, so the completions of
    // pictures are counted on the sprite as well.
    PictureAnimationTest() : frames(2, 40, 30, 4, 100), back(3, 40, 30, 1, 0)
    {
        ImageRefState s = frames.State();
        picture = root->CreatePicture(&s);
        pictureDone = MakeEventRecord(sprite->GetId(), DONE);
    }
    TestFrames frames;
    TestFrames back;
    CPictureObject* picture = nullptr;
    EventRecord pictureDone;
};

TEST_F(PictureAnimationTest, PlayFramesLoopOnceEndsOnTheLastFrameOfTheCycle)
{
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 40.0);
    // The interval of 5 is raised to 30, so steps run at 15, 45, 75 and so on. One cycle is 4 x
    // 100 = 400 ms. At 405 only 390 ms have passed since the first step, so the end comes at 435,
    // and the frame stays at 3 instead of wrapping to 0.
    ASSERT_NE(root->PlayFrames(picture, FRAMES_LOOP, 1, 0, 5, &pictureDone), 0u);
    // The first step at 15; frames follow the 100 ms delays from then on.
    struct Probe {
        uint32_t at;
        uint32_t frame;
    };
    const Probe probes[] = {{15, 0}, {105, 0}, {135, 1}, {225, 2}, {345, 3}};
    uint32_t doneAt = 0;
    size_t next = 0;
    Ticks(600, [&] {
        // Probes are taken in order and only at their exact tick. A time that is never hit holds
        // up all later ones, which the check of next after the run reveals.
        if (next < std::size(probes) && bench.Now() == probes[next].at) {
            EXPECT_EQ(picture->GetFrame(), probes[next].frame) << probes[next].at;
            ++next;
        }
        if (!doneAt && sprite->Count(DONE)) doneAt = bench.Now();
    });
    EXPECT_EQ(next, std::size(probes));
    EXPECT_EQ(doneAt, 435u); // the first step at an elapsed 400 ms or more
    EXPECT_EQ(picture->GetFrame(), 3u);
}

TEST_F(PictureAnimationTest, AnEndlessLoopKeepsToTheClockAndALoopThatEndsKeepsItsWholeTime)
{
    // A second picture on the same image record: each picture keeps its own frame, so the two can
    // run apart.
    ImageRefState s = frames.State();
    CPictureObject* once = root->CreatePicture(&s);
    ASSERT_NE(once, nullptr);
    bench.Step(40);
    // Both step first at 45 and every 30 ms after: the endless loop's frames begin on the hundreds of the
    // engine's clock, the one that ends counts its 400 ms from its first step.
    ASSERT_NE(root->PlayFrames(picture, FRAMES_LOOP, -1, 0, 5, nullptr), 0u);
    ASSERT_NE(root->PlayFrames(once, FRAMES_LOOP, 1, 0, 5, &pictureDone), 0u);
    struct Probe {
        uint32_t at;
        uint32_t endless;
        uint32_t once;
    };
    // At 225 the endless loop shows 225 / 100 = frame 2, while the other is 180 ms in and shows
    // frame 1. At 405 the endless one has wrapped to 4 modulo 4 = 0 and the other, at 360 ms,
    // shows frame 3. It ends at 465, since 435 is only 390 ms in.
    const Probe probes[] = {{45, 0, 0}, {75, 0, 0}, {105, 1, 0}, {165, 1, 1}, {195, 1, 1}, {225, 2, 1},
                            {405, 0, 3}, {525, 1, 3}};
    uint32_t doneAt = 0;
    size_t next = 0;
    Ticks(600, [&] {
        if (next < std::size(probes) && bench.Now() == probes[next].at) {
            EXPECT_EQ(picture->GetFrame(), probes[next].endless) << probes[next].at;
            EXPECT_EQ(once->GetFrame(), probes[next].once) << probes[next].at;
            ++next;
        }
        if (!doneAt && sprite->Count(DONE)) doneAt = bench.Now();
    });
    EXPECT_EQ(next, std::size(probes));
    EXPECT_EQ(doneAt, 465u);
    EXPECT_EQ(once->GetFrame(), 3u);
}

TEST_F(PictureAnimationTest, PlayFramesAheadAndTimedFollowTheClockAndEndAsTheirModeSays)
{
    struct Probe {
        uint32_t at;
        uint32_t frame;
    };
    // The meaning of n depends on the mode: a number of frames for FRAMES_AHEAD, milliseconds for
    // FRAMES_TIMED. In the timed case the step at 255 is 240 ms in and shows 1 + 2 = frame 3. The
    // step at 285 is past 250 ms and ends on 250 modulo 4 = 2.
    struct Case {
        int32_t mode;
        int32_t n;
        int32_t start;
        std::vector<Probe> probes; // times from posting
        uint32_t doneAt;
        uint32_t lastFrame;
    };
    // Steps every 30 ms from 15 whatever interval is asked for; 100 ms a frame.
    const Case cases[] = {
        // Two frames ahead of frame 0 take 200 ms; it ends on the frame the time shows.
        {FRAMES_AHEAD, 2, 0, {{15, 0}, {135, 1}}, 225, 2},
        // 250 ms counted from start frame 1, then frame 250 modulo the four frames.
        {FRAMES_TIMED, 250, 1, {{15, 1}, {135, 2}, {255, 3}}, 285, 2},
    };
    for (const Case& c : cases) {
        ImageRefState s = frames.State();
        CPictureObject* p = root->CreatePicture(&s);
        ASSERT_NE(p, nullptr);
        // The sprite keeps its count from the case before, so a completion shows as a rise above
        // this value, not as a count of 1.
        const int before = sprite->Count(DONE);
        const uint32_t begin = bench.Now();
        ASSERT_NE(root->PlayFrames(p, c.mode, c.n, c.start, 5, &pictureDone), 0u);
        size_t next = 0;
        uint32_t doneAt = 0;
        Ticks(600, [&] {
            const uint32_t t = bench.Now() - begin;
            if (next < c.probes.size() && t == c.probes[next].at) {
                EXPECT_EQ(p->GetFrame(), c.probes[next].frame) << "mode " << c.mode << " at " << t;
                ++next;
            }
            if (!doneAt && sprite->Count(DONE) > before) doneAt = t;
        });
        EXPECT_EQ(next, c.probes.size()) << "mode " << c.mode;
        EXPECT_EQ(doneAt, c.doneAt) << "mode " << c.mode;
        EXPECT_EQ(p->GetFrame(), c.lastFrame) << "mode " << c.mode;
    }
}

TEST_F(PictureAnimationTest, PlayFramesSetStepAndAnInvalidImage)
{
    // This has to finish before the next call is posted, because FRAMES_STEP goes on from the
    // frame the picture shows, 2, and not from its start argument of 0.
    ASSERT_NE(root->PlayFrames(picture, FRAMES_SET, 2, 0, 30, nullptr), 0u);
    bench.Step(15);
    EXPECT_EQ(picture->GetFrame(), 2u);
    ASSERT_NE(root->PlayFrames(picture, FRAMES_STEP, 3, 0, 40, &pictureDone), 0u);
    bench.Step(300);
    EXPECT_EQ(picture->GetFrame(), 1u); // 2, then three steps on, wrapping
    EXPECT_EQ(sprite->Count(DONE), 1);

    // A picture whose record was freed and replaced finishes at once.
    frames.Record()->imageId = 99;
    // A count of -1 would loop without end, so a completion here can only come from the changed
    // image id.
    ASSERT_NE(root->PlayFrames(picture, FRAMES_LOOP, -1, 0, 30, &pictureDone), 0u);
    bench.Step(15);
    EXPECT_EQ(sprite->Count(DONE), 2);
}

TEST_F(PictureAnimationTest, FlipImageTurnsOverAndShowsTheOtherImage)
{
    ImageRefState other = back.State();
    ASSERT_NE(root->FlipImage(picture, 10, 180, &other, 30, &pictureDone), 0u);
    double narrowest = 100.0;
    uint32_t narrowestFrameRecordId = 0;
    int swaps = 0;
    ImageRecord* shown = frames.Record();
    uint32_t doneAt = 0;
    Ticks(800, [&] {
        // The strict comparison keeps the first tick of the smallest width, so the id noted is
        // that of the image shown at 90 degrees, at 15 + 9 x 30 = 285.
        if (picture->GetWidth() < narrowest) {
            narrowest = picture->GetWidth();
            narrowestFrameRecordId = picture->GetImageRef().GetRecord()->imageId;
        }
        if (picture->GetImageRef().GetRecord() != shown) {
            ++swaps;
            shown = picture->GetImageRef().GetRecord();
        }
        if (!doneAt && sprite->Count(DONE)) doneAt = bench.Now();
    });
    // Almost nothing at 90 degrees, still the front then; the back from 100 degrees on.
    EXPECT_LT(narrowest, 0.001);
    EXPECT_EQ(narrowestFrameRecordId, 2u);
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(picture->GetImageRef().GetRecord(), back.Record());
    EXPECT_DOUBLE_EQ(picture->GetWidth(), 40.0);
    // Steps at 0, 10, ..., 180 degrees: nineteen, 30 ms apart from 15.
    EXPECT_EQ(doneAt, 15u + 18 * 30);
}

TEST_F(AnimationTest, ResizeToSetsTheStartSizeThenStepsTowardsTheTarget)
{
    // The first step sets 100 x 50 over the sprite's own 80 x 50, which is why 100 counts as a
    // change. After 75 and 50, another 25 would pass 40, so the fourth step stops there. It also
    // completes in that same step, where a fade needs one more.
    ASSERT_NE(root->ResizeTo(sprite, 100, 50, 40, 50, 25, 25, &done), 0u);
    std::vector<double> widths;
    double last = sprite->GetWidth();
    uint32_t doneAt = 0;
    Ticks(300, [&] {
        if (sprite->GetWidth() != last) widths.push_back(last = sprite->GetWidth());
        if (!doneAt && sprite->Count(DONE)) doneAt = bench.Now();
    });
    EXPECT_EQ(widths, (std::vector<double>{100, 75, 50, 40}));
    EXPECT_EQ(doneAt, 15u + 3 * 30);
    EXPECT_EQ(sprite->GetHeight(), 50.0);
}

TEST_F(AnimationTest, ShowHideLaterAndStopTimedEvent)
{
    sprite->Hide();
    ASSERT_NE(root->ShowHideLater(sprite, TRUE, &done), 0u);
    EXPECT_FALSE(sprite->IsVisible());
    bench.Step(15);
    EXPECT_TRUE(sprite->IsVisible());
    EXPECT_EQ(sprite->Count(DONE), 1);

    sprite->SetAlpha(1.0);
    const uint64_t id = root->FadeTo(sprite, -0.01, 0.0, 30, &done);
    ASSERT_NE(id, 0u);
    bench.Step(100);
    const double stoppedAt = sprite->GetAlpha();
    EXPECT_LT(stoppedAt, 1.0);
    root->StopTimedEvent(id);
    bench.Step(1000);
    // The bound leaves room for one more step of 0.01 after the stop, plus rounding. A fade still
    // running would lose about 0.3 in these 1000 ms. The count stays at the 1 from ShowHideLater,
    // so stopping sends no completion.
    EXPECT_GE(sprite->GetAlpha(), stoppedAt - 0.011);
    EXPECT_EQ(sprite->Count(DONE), 1);
}

// The handler has no captures either. It notes here whether the target is still registered at the
// moment the completion arrives.
ObjectModule* g_destroyObjects = nullptr;
CEngineObject* g_destroyTarget = nullptr;
bool g_targetAliveAtCompletion = false;

TEST_F(AnimationTest, DestroyLaterCompletesBeforeTheObjectGoes)
{
    TestSprite* victim = bench.AddSprite(200, 200, 10, 10);
    int destroyed = 0;
    victim->m_pDestroyed = &destroyed;
    g_destroyObjects = &bench.Objects();
    g_destroyTarget = victim;
    g_targetAliveAtCompletion = false;
    sprite->m_fnOnEvent = [](TestSprite*, const EventRecord* r) {
        if (r->code == DONE) g_targetAliveAtCompletion = g_destroyObjects->IsRegistered(g_destroyTarget);
    };
    ASSERT_NE(root->DestroyLater(victim, &done), 0u);
    bench.Step(15);
    EXPECT_EQ(sprite->Count(DONE), 1);
    EXPECT_TRUE(g_targetAliveAtCompletion);
    // Only the completion is expected in the first update; the destruction may come a little later
    // and is checked after 30 ms more.
    bench.Step(30);
    EXPECT_EQ(destroyed, 1);
}

int g_calls = 0;
// One byte longer than the data copied in. That last byte stays zero as static storage, so the
// text is ended in any case.
char g_seen[61];

TEST_F(AnimationTest, CallLaterRunsOnceWithACopyOfItsDataAndRefusesMoreThanItsRoom)
{
    g_calls = 0;
    char data[60];
    std::memset(data, 'a', sizeof(data));
    data[59] = '\0';
    ASSERT_NE(root->CallLater(
                  [](void* p) {
                      ++g_calls;
                      std::memcpy(g_seen, p, 60);
                  },
                  data, sizeof(data)),
              0u);
    // The caller's buffer changes after posting but before the call, so only a copy made at
    // posting can still hold the letters "a". The last byte is spared to keep the terminator.
    std::memset(data, 'b', sizeof(data) - 1);
    bench.Step(200);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(std::string(g_seen), std::string(59, 'a'));

    // One byte more than the 60 accepted above is refused as a whole, not cut short, so the
    // function never runs.
    char big[61] = {};
    EXPECT_EQ(root->CallLater([](void*) { ++g_calls; }, big, sizeof(big)), 0u);
    bench.Step(200);
    EXPECT_EQ(g_calls, 1);
}

TEST_F(AnimationTest, PlaySoundLaterTakesNamesShorterThan32Bytes)
{
    // With its terminator the 31-character name fills exactly 32 bytes, and one character more is
    // refused.
    const std::string name31(31, 's');
    const std::string name32(32, 's');
    EXPECT_NE(root->PlaySoundLater(name31.c_str(), 1, &done), 0u);
    EXPECT_EQ(root->PlaySoundLater(name32.c_str(), 1, &done), 0u);
    EXPECT_EQ(root->PlaySoundLater(nullptr, 1, &done), 0u);
    // Without a music module the step plays nothing and ends; the record was the sound's, not a completion.
    bench.Step(100);
    EXPECT_EQ(bench.Objects().CountTimedEvents(), 0u);
    EXPECT_EQ(sprite->Count(DONE), 0);
}

TEST_F(AnimationTest, PostersWithoutATargetStartNothing)
{
    EXPECT_EQ(root->BlinkAlpha(nullptr, 0.1, 3, 200, 1.0, 0.3, &done), 0u);
    EXPECT_EQ(root->RotateTo(nullptr, 1, 2, 30, &done), 0u);
    EXPECT_EQ(root->ShowHideLater(nullptr, TRUE, &done), 0u);
    EXPECT_EQ(root->MoveToOverTime(nullptr, 1, 2, 3, 0, 0, &done), 0u);
    EXPECT_EQ(root->PlayFrames(nullptr, 0, 1, 0, 30, &done), 0u);
    EXPECT_EQ(root->DestroyLater(nullptr, &done), 0u);
    EXPECT_EQ(root->ResizeTo(nullptr, 1, 1, 2, 2, 1, 1, &done), 0u);
    EXPECT_EQ(root->FlipImage(nullptr, 10, 180, nullptr, 30, &done), 0u);
    // This is the floor to which the shorter intervals of 0 and 5 in the tests above are raised.
    EXPECT_EQ(root->GetMinStepInterval(), 30u);
}

} // namespace
