#pragma once
// The table view's timed steps run to their end at once: while a replay seeks, many notifications come back to back
// and the table must land where they leave it, with no card still in flight and nothing waiting behind an
// animation. The view hands its timed calls here while it is instant and runs them after each notification; they
// run in the order the engine would run them (groups in stages, earlier ends first, equal ends in the order
// started), each ending on its last state with its completion dispatched, so what the completions do happens too.
// Waits longer than the horizon and endless repeats (the turn clock) are declined and stay the engine's. UI thread.

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/EventRecord.h"
#include "engine/image/CImageRef.h"

class CEngineObject;
class CPictureObject;
class CServiceObject;

// Longest wait, in ms, taken here; longer ones are left to the engine's clock.
constexpr uint32_t INSTANT_HORIZON_MS = 30000;

class CInstantTimeline {
public:
    // The owner finds the steps' targets and dispatches their completions.
    void Bind(CServiceObject* pOwner) { m_pOwner = pOwner; }

    void BeginGroup();
    void NextGroup();
    void EndGroup();
    // Each answers the step's id, 0 when declined: the caller then leaves it to the engine.
    uint64_t AddDelay(uint32_t nMs, const EventRecord* pRecord);
    uint64_t AddMove(CEngineObject* pObject, int32_t x, int32_t y, double speed, double acceleration, double limit,
                     const EventRecord* pRecord);
    uint64_t AddRotate(CEngineObject* pObject, double step, double target, uint32_t nInterval,
                       const EventRecord* pRecord);
    uint64_t AddFlip(CPictureObject* pPicture, int32_t nAngleStep, int32_t nEndAngle, const ImageRefState* pOther,
                     uint32_t nInterval, const EventRecord* pRecord);
    uint64_t AddFade(CEngineObject* pObject, double step, double target, uint32_t nInterval,
                     const EventRecord* pRecord);
    uint64_t AddShowHide(CEngineObject* pObject, bool bShow, const EventRecord* pRecord);
    uint64_t AddRepeat(uint32_t nInterval, int32_t nCount, const EventRecord* pRecord);
    // A step of this timeline ends without its completion; FALSE for an id that is not one of its steps.
    bool Stop(uint64_t id);
    void StopStepsOf(uint32_t nObjectId);

    // Every step to its end, with what their completions add; then the timeline is empty again.
    void Run();
    // Steps taken and not yet run.
    size_t GetPendingCount() const { return m_nPending; }

private:
    enum class Kind { Delay, Move, Rotate, Flip, Fade, ShowHide, Repeat, Group };
    struct Step {
        Kind kind = Kind::Delay;
        uint64_t id = 0;
        uint64_t nOrder = 0;
        Step* pParent = nullptr;
        bool bActive = false;
        bool bDone = false;
        uint32_t nAt = 0;       // when it acts next: its end, or a repeat's next delivery
        uint32_t nDuration = 0; // from its start to its end
        uint32_t nTargetId = 0;
        EventRecord completion{};
        // The last state.
        double x = 0, y = 0, value = 0;
        bool bShow = false;
        bool bSwap = false;
        ImageRefState other{};
        // A repeat.
        uint32_t nInterval = 0;
        int32_t nCount = 0;
        int32_t nDelivered = 0;
        EventRecord record{};
        // A group: its stages, the one running, and whether its caller has closed it.
        std::vector<std::vector<Step*>> stages;
        size_t nCurrent = 0;
        bool bClosed = false;
    };

    Step* NewStep(Kind kind, CEngineObject* pTarget, const EventRecord* pRecord);
    uint64_t Add(Step* pStep);
    void Activate(Step* pStep);
    void Finish(Step* pStep, bool bWithCompletion);
    // Moves the groups whose stage has ended on, until none is left to move.
    void Settle();
    void Act(Step* pStep);
    void Dispatch(const EventRecord& record);
    CEngineObject* Target(const Step* pStep);
    void Clear();

    CServiceObject* m_pOwner = nullptr;
    std::deque<Step> m_steps;
    std::vector<Step*> m_open;
    std::vector<Step*> m_toSettle;
    std::set<std::pair<std::pair<uint32_t, uint64_t>, Step*>> m_queue;
    std::map<uint64_t, Step*> m_byId;
    uint32_t m_nNow = 0;
    uint64_t m_nOrder = 0;
    uint64_t m_nNextId = 0;
    size_t m_nPending = 0;
};
