/*
 * Each step reads its own parameter struct out of the event, takes its target one increment
 * further and answers 1 when done or 0 to be run again. Progress between runs is kept in that
 * struct or on the target itself, such as its alpha, angle or position. Timing comes from the
 * elapsed ms passed in, or from the core clock for the elapsed wait. The two Wait functions repeat
 * the timing rules of StepPlayFrames and StepWaitElapsed to tell how long nothing will change, so
 * each pair has to be altered together.
 */
#include "engine/host/TimedAnimations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/GameCore.h"
#include "engine/host/ServiceObject.h"
#include "engine/scene/EngineObject.h"
#include "engine/scene/ObjectModule.h"
#include "engine/scene/PictureObject.h"

// Swings alpha between low and high by flipping the sign of the stored step at either end. Only a
// turn at the high end lowers the count, so one blink is a full swing that ends bright.
uint32_t StepBlinkAlpha(CEngineObject* target, TimedEventParams* params, GameCore*, uint32_t)
{
    BlinkAlphaParams* p = params->As<BlinkAlphaParams>();
    double a = target->GetAlpha() + p->step;
    if (a <= p->low) {
        a = p->low;
        if (p->step < 0) p->step = -p->step;
    } else if (a > p->high) {
        // Reaching high exactly does not turn yet. From 0.5 with step 0.25 and high 1 the runs
        // give 0.75, 1.0, then 1.25 cut back to 1.0, and only that last one turns and counts.
        a = p->high;
        if (p->step > 0) {
            p->step = -p->step;
            --p->count;
        }
    }
    target->SetAlpha(a);
    target->Changed();
    return p->count == 0 ? 1 : 0;
}

// Turns first and tests afterwards, snapping to the target once the remainder is smaller than one
// step. With step 7 and target 90, an angle of 84 leaves 6, so the angle is set to 90 and the
// event ends.
uint32_t StepRotateTo(CEngineObject* target, TimedEventParams* params, GameCore*, uint32_t)
{
    RotateToParams* p = params->As<RotateToParams>();
    target->RotateBy(p->step);
    target->Changed();
    // Whole degrees on both sides, so a step below one degree never arrives.
    if (std::abs(static_cast<int64_t>(target->GetAngle() - p->target)) < std::abs(static_cast<int64_t>(p->step))) {
        target->SetAngle(p->target);
        return 1;
    }
    return 0;
}

// The step must be non-zero with its sign pointing at the target, and the target must lie within 0
// to 1, or the arrival test is never met.
uint32_t StepFadeTo(CEngineObject* target, TimedEventParams* params, GameCore*, uint32_t)
{
    FadeToParams* p = params->As<FadeToParams>();
    const double alpha = target->GetAlpha();
    // Arrival is tested before stepping, so the exact target is set one run after alpha reaches or
    // passes it: from 1 with step -0.3 and target 0.5 the runs show 0.7, 0.4, then 0.5.
    if ((p->step < 0 && alpha <= p->target) || (p->step > 0 && alpha >= p->target)) {
        target->SetAlpha(p->target);
        target->Changed();
        return 1;
    }
    double a = alpha + p->step;
    if (a < 0.0) a = 0.0;
    if (a > 1.0) a = 1.0;
    target->SetAlpha(a);
    target->Changed();
    return 0;
}

uint32_t StepShowHide(CEngineObject* target, TimedEventParams* params, GameCore*, uint32_t)
{
    if (params->As<ShowHideParams>()->show)
        target->Show();
    else
        target->Hide();
    target->Changed();
    return 1;
}

namespace {

double Truncate(double v)
{
    return static_cast<double>(static_cast<int64_t>(v));
}

} // namespace

uint32_t StepMoveTo(CEngineObject* target, TimedEventParams* params, GameCore*, uint32_t)
{
    MoveToParams* p = params->As<MoveToParams>();
    // The acceleration is added before moving, so the first step already uses it. The limit caps a
    // growing speed only.
    p->speed += p->acceleration;
    if (p->acceleration > 0 && p->speed > p->limit) p->speed = p->limit;
    const double cx = target->GetX();
    const double cy = target->GetY();
    const double tx = p->targetX;
    const double ty = p->targetY;
    double nx = cx;
    double ny = cy;
    if (cx == tx && cy == ty) {
        // already there
    } else if (cx == tx) {
        if (Truncate(std::fabs(cy - ty)) <= p->speed)
            ny = ty;
        else
            ny = cy + (ty > cy ? p->speed : -p->speed);
    } else if (cy == ty) {
        if (Truncate(std::fabs(cx - tx)) <= p->speed)
            nx = tx;
        else
            nx = cx + (tx > cx ? p->speed : -p->speed);
    } else {
        const double dist = Truncate(std::sqrt((cx - tx) * (cx - tx) + (cy - ty) * (cy - ty)));
        // With a speed of 0 or more, a truncated distance of 0 always lands here, which keeps the
        // division below from dividing by zero.
        if (p->speed >= dist) {
            nx = tx;
            ny = ty;
        } else {
            // The speed is shared out along the straight line: from (0, 0) to (30, 40) at speed 10
            // the distance is 50 and the step goes to (6, 8).
            nx = cx + (tx - cx) / dist * p->speed;
            ny = cy + (ty - cy) / dist * p->speed;
        }
    }
    target->MoveTo(nx, ny);
    target->Changed();
    // Exact comparison works because arrival copies the target coordinates instead of computing
    // them.
    return (nx == tx && ny == ty) ? 1 : 0;
}

uint32_t StepDelay(CEngineObject*, TimedEventParams* params, GameCore*, uint32_t elapsed)
{
    return elapsed >= params->As<DelayParams>()->delay ? 1 : 0;
}

// Unsigned subtraction stays right when the clock wraps. The test is strict, so a delay of 100
// ends at 101 ms.
uint32_t StepWaitElapsed(CEngineObject*, TimedEventParams* params, GameCore* core, uint32_t)
{
    const WaitElapsedParams* p = params->As<WaitElapsedParams>();
    return (core->GetTime() - p->postTime) > p->delay ? 1 : 0;
}

// Delivers as many events as are due by now, catching up after a late update: with interval 100,
// elapsed 350 and one delivered, two more go out in this run. The interval divides, so it must not
// be 0.
uint32_t StepRepeatEvent(CEngineObject* target, TimedEventParams* params, GameCore* core, uint32_t elapsed)
{
    RepeatEventParams* p = params->As<RepeatEventParams>();
    auto* objects = dynamic_cast<ObjectModule*>(core->FindModule(LUMADEX_MODULE_OBJECT));
    while (p->delivered < elapsed / p->interval && (p->count <= 0 || p->delivered < static_cast<uint32_t>(p->count))) {
        // The handler reads a copy on the stack, so changes to the event's parameters during the
        // call cannot alter the record it was given.
        const EventRecord record = p->record;
        target->OnEvent(&record);
        ++p->delivered;
        // A handler that destroyed the target has stopped this event: deliver nothing more, and let the
        // object module drop it without a completion.
        if (!objects || !objects->IsRegistered(target)) return 0;
    }
    return (p->count > 0 && p->delivered >= static_cast<uint32_t>(p->count)) ? 1 : 0;
}

// The target must be a picture, as the cast is unchecked. An image that is no longer valid ends
// the event at once.
uint32_t StepPlayFrames(CEngineObject* target, TimedEventParams* params, GameCore*, uint32_t elapsed)
{
    auto* picture = static_cast<CPictureObject*>(target);
    PlayFramesParams* p = params->As<PlayFramesParams>();
    if (!picture->GetImageRef().IsValid()) return 1;
    const uint32_t count = picture->GetFrameCount();
    const uint32_t start = static_cast<uint32_t>(p->startFrame);
    auto byTime = [&]() {
        const uint32_t before = picture->GetFrame();
        picture->SetFrameAtTime(elapsed, start);
        // Runs that fall within the same frame ask for no redraw.
        if (picture->GetFrame() != before) picture->Changed();
    };
    switch (p->mode) {
    case FRAMES_LOOP:
        byTime();
        // A duration of 0 loops until stopped. Otherwise 8 frames started at 3 end on (8 + 3 - 1)
        // % 8 = 2, the frame before the start.
        if (p->duration != 0 && elapsed >= p->duration) {
            // The last frame of a cycle that began at the start frame.
            picture->SetFrame(count ? (count + start - 1) % count : 0);
            picture->Changed();
            return 1;
        }
        return 0;
    case FRAMES_AHEAD:
        byTime();
        return elapsed >= p->duration ? 1 : 0;
    case FRAMES_TIMED:
        byTime();
        if (elapsed >= p->duration) {
            picture->SetFrame(p->duration);
            picture->Changed();
            return 1;
        }
        return 0;
    case FRAMES_SET:
        picture->SetFrame(static_cast<uint32_t>(p->n));
        picture->Changed();
        return 1;
    case FRAMES_STEP:
        picture->NextFrame();
        picture->Changed();
        // Here duration counts down the remaining frames, and it must start at 1 or more because
        // it is unsigned.
        return --p->duration == 0 ? 1 : 0;
    default:
        return 0;
    }
}

uint32_t WaitPlayFrames(CEngineObject* target, TimedEventParams* params, GameCore*, uint32_t elapsed)
{
    auto* picture = static_cast<CPictureObject*>(target);
    const PlayFramesParams* p = params->As<PlayFramesParams>();
    // The other modes act on each run, so they ask for no wait.
    if (p->mode != FRAMES_LOOP && p->mode != FRAMES_AHEAD && p->mode != FRAMES_TIMED) return 0;
    if (!picture || !picture->GetImageRef().IsValid()) return 0;
    uint32_t wait = ENGINE_NO_WAKE;
    const uint32_t count = picture->GetFrameCount();
    const uint32_t total = picture->GetTotalDelay();
    // A single frame or a total delay of 0 never changes with time, which leaves only the duration
    // to end the wait.
    if (count > 1 && total > 0) {
        // The frame at elapsed ends where the delays from the start frame first add up past it.
        const uint32_t t = elapsed % total;
        const uint32_t start = static_cast<uint32_t>(p->startFrame);
        uint32_t sum = 0;
        // With delays 100, 200, 100, start frame 1 and elapsed 650, t is 250; the sums run 200,
        // 300, so the frame changes in 50 ms.
        for (uint32_t k = 0; k < count; ++k) {
            sum += picture->GetFrameDelay((start + k) % count);
            if (sum > t) {
                wait = sum - t;
                break;
            }
        }
    }
    // The end of the duration may come before the next frame. Once it has passed the wait is 0,
    // not a wrapped difference.
    if (p->mode != FRAMES_LOOP || p->duration != 0)
        wait = std::min(wait, p->duration > elapsed ? p->duration - elapsed : 0u);
    return wait;
}

// The extra 1 matches the strict test of the step: with delay 100 and 40 ms waited the answer is
// 61.
uint32_t WaitWaitElapsed(CEngineObject*, TimedEventParams* params, GameCore* core, uint32_t)
{
    const WaitElapsedParams* p = params->As<WaitElapsedParams>();
    const uint32_t waited = core->GetTime() - p->postTime;
    return waited > p->delay ? 0 : p->delay + 1 - waited;
}

// Finishes as soon as the sound has been requested, without waiting for it to end.
uint32_t StepPlaySoundLater(CEngineObject*, TimedEventParams* params, GameCore* core, uint32_t)
{
    PlaySoundLaterParams* p = params->As<PlaySoundLaterParams>();
    PlayEngineSound(core, p->name, static_cast<uint32_t>(p->times), &p->record);
    return 1;
}

uint32_t StepDestroyLater(CEngineObject* target, TimedEventParams*, GameCore* core, uint32_t)
{
    // The destruction is posted as a command, so the target still exists while this step runs.
    core->PostCommand(LUMADEX_MODULE_OBJECT, LUMADEX_CMD_DESTROY_OBJECT, ToModuleParam(target), 0);
    return 1;
}

namespace {

// Moves by the size of step, whatever its sign, and never overshoots: 100 towards 130 by 12 gives
// 112, 124, 130. A step of 0 stays put.
int32_t Towards(int32_t value, int32_t target, int32_t step)
{
    const int32_t s = step < 0 ? -step : step;
    if (value < target) return (target - value <= s) ? target : value + s;
    if (value > target) return (value - target <= s) ? target : value - s;
    return value;
}

} // namespace

uint32_t StepResizeTo(CEngineObject* target, TimedEventParams* params, GameCore*, uint32_t)
{
    ResizeToParams* p = params->As<ResizeToParams>();
    // The stored size advances only when the target really has it. Each side stops at its own goal
    // and the event ends when both are there.
    if (target->GetWidth() == p->width && target->GetHeight() == p->height) {
        p->width = Towards(p->width, p->targetWidth, p->widthStep);
        p->height = Towards(p->height, p->targetHeight, p->heightStep);
    }
    // Also the first step, or after someone else changed the size: back to the stored size.
    target->Resize(p->width, p->height);
    target->Changed();
    return (p->width == p->targetWidth && p->height == p->targetHeight) ? 1 : 0;
}

// Narrows the picture by the cosine of the angle, swaps the image past the edge and widens it
// again. With width 100 and angle step 30, the angles 0, 60, 120 and 180 give widths 100, 50, 50
// and 100. The angle step must be positive for the end to be reached.
uint32_t StepFlipImage(CEngineObject* target, TimedEventParams* params, GameCore*, uint32_t)
{
    auto* picture = static_cast<CPictureObject*>(target);
    FlipImageParams* p = params->As<FlipImageParams>();
    // Each step ends on the angle it drew, so the last one draws the end angle itself (the full width of
    // the back at 180) rather than stopping a step short of it.
    if (p->angle == 0) {
        picture->Resize(p->initialWidth, picture->GetHeight());
        if (p->endAngle <= 0) return 1;
        p->angle += p->angleStep;
        return 0;
    }
    // Cuts the last stride short: a step of 50 towards 180 draws 50, 100, 150, 180.
    if (p->angle > p->endAngle) p->angle = p->endAngle;
    const double q = std::cos(p->angle * FLIP_DEGREES_TO_RADIANS);
    // The swapped flag limits this to one exchange per crossing. The image taken off is kept in
    // other, so turning on past 270 brings it back.
    if ((q < 0 && !p->swapped) || (q >= 0 && p->swapped)) {
        ImageRefState shown;
        picture->GetImageState(&shown);
        picture->SetImage(&p->other, TRUE);
        p->other = shown;
        p->swapped = p->swapped ? 0 : 1;
    }
    // Resizing comes after the swap, so the width follows the initial width whichever image is
    // shown.
    picture->Resize(std::fabs(q) * p->initialWidth, picture->GetHeight());
    picture->Changed();
    if (p->angle >= p->endAngle) return 1;
    p->angle += p->angleStep;
    return 0;
}

uint32_t StepCallLater(CEngineObject*, TimedEventParams* params, GameCore*, uint32_t)
{
    CallLaterParams* p = params->As<CallLaterParams>();
    // The function gets a pointer to the event's own copy of the data, not to the caller's block.
    if (p->function) p->function(p->data);
    return 1;
}
