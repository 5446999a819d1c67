#pragma once
// The steps of the timed animations and the parameters each keeps in its event. Posters are the service
// object's (CServiceObject::FadeTo and the rest); the object module calls a step at the event's first update
// and then once per interval until it answers non-zero.

#include <cstddef>
#include <cstdint>

#include "engine/core/EventRecord.h"
#include "engine/image/CImageRef.h"
#include "engine/scene/TimedEvent.h"

class CEngineObject;
class GameCore;

// The least step interval of the animations that take one, in ms.
constexpr uint32_t MIN_STEP_INTERVAL = 30;
// Room for the caller's data of CallLater.
constexpr size_t CALL_LATER_MAX_DATA = 60;
// Sound names of PlaySoundLater are shorter than this.
constexpr size_t SOUND_LATER_NAME_SIZE = 32;

using CallLaterFunction = void (*)(void* data);

struct BlinkAlphaParams {
    double step;
    double high;
    double low;
    int32_t count;
};

struct RotateToParams {
    double step; // degrees
    double target;
};

struct FadeToParams {
    double step;
    double target;
};

struct ShowHideParams {
    uint8_t show;
};

struct MoveToParams {
    double speed; // pixels per step
    double acceleration;
    double limit;
    double targetX;
    double targetY;
};

struct DelayParams {
    uint32_t delay;
};

struct WaitElapsedParams {
    uint32_t postTime; // core time
    uint32_t delay;
};

struct RepeatEventParams {
    uint32_t interval;
    int32_t count; // <= 0: until stopped
    uint32_t delivered;
    EventRecord record;
};

struct PlayFramesParams {
    int32_t startFrame;
    int32_t mode;
    int32_t n;
    uint32_t duration; // ms, or a frame count in FRAMES_STEP
};

struct PlaySoundLaterParams {
    char name[SOUND_LATER_NAME_SIZE];
    int32_t times;
    EventRecord record;
};

struct ResizeToParams {
    int32_t width;
    int32_t height;
    int32_t targetWidth;
    int32_t targetHeight;
    int32_t widthStep;
    int32_t heightStep;
};

struct FlipImageParams {
    int32_t angleStep;
    int32_t endAngle;
    uint32_t swapped;
    ImageRefState other;
    int32_t initialWidth;
    int32_t angle;
};

struct CallLaterParams {
    CallLaterFunction function;
    uint8_t data[CALL_LATER_MAX_DATA];
};

// PlayFrames modes.
constexpr int32_t FRAMES_LOOP = 0;
constexpr int32_t FRAMES_AHEAD = 1;
constexpr int32_t FRAMES_TIMED = 2;
constexpr int32_t FRAMES_SET = 3;
constexpr int32_t FRAMES_STEP = 4;

// cos takes degrees through pi / 180 in single precision, as cards have always turned.
constexpr double FLIP_DEGREES_TO_RADIANS = 0.0174532924;

uint32_t StepBlinkAlpha(CEngineObject* target, TimedEventParams* params, GameCore* core, uint32_t elapsed);
uint32_t StepRotateTo(CEngineObject* target, TimedEventParams* params, GameCore* core, uint32_t elapsed);
uint32_t StepFadeTo(CEngineObject* target, TimedEventParams* params, GameCore* core, uint32_t elapsed);
uint32_t StepShowHide(CEngineObject* target, TimedEventParams* params, GameCore* core, uint32_t elapsed);
uint32_t StepMoveTo(CEngineObject* target, TimedEventParams* params, GameCore* core, uint32_t elapsed);
uint32_t StepDelay(CEngineObject* target, TimedEventParams* params, GameCore* core, uint32_t elapsed);
uint32_t StepWaitElapsed(CEngineObject* target, TimedEventParams* params, GameCore* core, uint32_t elapsed);
uint32_t StepRepeatEvent(CEngineObject* target, TimedEventParams* params, GameCore* core, uint32_t elapsed);
uint32_t StepPlayFrames(CEngineObject* target, TimedEventParams* params, GameCore* core, uint32_t elapsed);
uint32_t StepPlaySoundLater(CEngineObject* target, TimedEventParams* params, GameCore* core, uint32_t elapsed);
uint32_t StepDestroyLater(CEngineObject* target, TimedEventParams* params, GameCore* core, uint32_t elapsed);
uint32_t StepResizeTo(CEngineObject* target, TimedEventParams* params, GameCore* core, uint32_t elapsed);
uint32_t StepFlipImage(CEngineObject* target, TimedEventParams* params, GameCore* core, uint32_t elapsed);
uint32_t StepCallLater(CEngineObject* target, TimedEventParams* params, GameCore* core, uint32_t elapsed);

// The waits of the steps that change nothing on most runs (TimedWaitFunction).
// Until the frame shown changes, or the frames' time is up.
uint32_t WaitPlayFrames(CEngineObject* target, TimedEventParams* params, GameCore* core, uint32_t elapsed);
// Until the time waited for has passed.
uint32_t WaitWaitElapsed(CEngineObject* target, TimedEventParams* params, GameCore* core, uint32_t elapsed);
