#pragma once
// The object module's records of timed animations and of the groups that run them in stages. Both are pieces
// of the object module's pools; posters get them zeroed from ObjectModule::NewTimedEvent / NewGroup.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/core/EventRecord.h"

class CEngineObject;
class GameCore;

// The kind-specific parameters of a timed event. Kinds lay their own struct over it with As<T>; it is large
// and aligned enough for pointers and image states, which made the old 64 bytes too small.
union TimedEventParams {
    static constexpr size_t SIZE = 128;
    uint8_t bytes[SIZE];
    void* pointers[SIZE / sizeof(void*)];
    double numbers[SIZE / sizeof(double)];

    template <typename T> T* As()
    {
        static_assert(sizeof(T) <= SIZE && alignof(T) <= alignof(void*) && std::is_trivially_copyable_v<T>);
        return reinterpret_cast<T*>(bytes);
    }
};

// Room for a function pointer and 60 bytes of a caller's data, the largest block a kind asks for.
static_assert(sizeof(TimedEventParams) >= sizeof(void (*)()) + 60);
static_assert(alignof(TimedEventParams) >= alignof(void*));

// Answers non-zero when the event is finished. elapsed: ms of engine time since the first step.
using TimedStepFunction = uint32_t (*)(CEngineObject* target, TimedEventParams* params, GameCore* core,
                                       uint32_t elapsed);
// For a step that changes nothing on most of its runs (a frame shown for a while, a wait): the ms from elapsed
// until its next run that changes anything, so that the engine may rest until then.
using TimedWaitFunction = uint32_t (*)(CEngineObject* target, TimedEventParams* params, GameCore* core,
                                       uint32_t elapsed);

struct EventGroup;

struct TimedEvent {
    uint64_t id;
    EventGroup* group; // open when the event was added; null at the top
    CEngineObject* target;
    uint32_t waiting;   // 1 while its group waits for an earlier stage
    uint32_t stopped;   // 1: ends at the next run without completion
    uint32_t startTime; // engine ms of the first step
    // Not 0: elapsed counts from the last multiple of this many ms of engine time at or before the first step,
    // so that endless animations of the same rhythm change together and the scene redraws once for all.
    uint32_t phase;
    uint32_t started;
    uint32_t lastRun;
    uint32_t interval;      // least ms between two steps
    uint32_t releasedInRun; // released by a stage that finished during this run: first steps at the next
    TimedEventParams params;
    TimedStepFunction step;
    TimedWaitFunction wait; // null: the step changes something on every run
    EventRecord completion; // dispatched when the step finishes it, if the code is not 0
    TimedEvent* next;
};

struct EventGroup {
    uint64_t id;
    EventGroup* parent;
    EventGroup* previousStage; // a stage that follows another waits while this is set
    EventGroup* nextStage;
    EventGroup* firstChild;
    EventGroup* nextSibling;
    uint32_t pending; // timed events and child groups not yet finished; a chain of stages counts once
    uint32_t hadWork; // something joined it at some time
};
