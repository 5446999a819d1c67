/*
 * Plays timed steps in simulated time instead of waiting for the clock. The Add methods work out
 * how long the engine would take and what state it would leave; Add then starts the step or files
 * it in the innermost open group. Activate queues started steps by end time and start order. Run
 * takes them one by one, lets Act apply the last state and dispatch the completion, and calls
 * Settle so that groups reach their next stage. Steps that completions add join the same run.
 */
#include "game/view/InstantTimeline.h"

#include <algorithm>
#include <cmath>

#include "app/services/LogFile.h"
#include "engine/host/ServiceObject.h"
#include "engine/host/TimedAnimations.h"
#include "engine/scene/ObjectModule.h"
#include "engine/scene/PictureObject.h"

namespace {

// Ids of their own range, apart from the engine's (which callers stop by their low 32 bits).
constexpr uint64_t FIRST_ID = 0xF0000000u;
constexpr uint64_t ID_SPAN = 0x0FFFFFFFu;
// A step that would never end (no speed, no angle step) ends after this many steps, where it stands.
constexpr int MAX_STEPS_OF_ONE = 4000;
// Completions that keep adding work are cut off after this many acts in one run.
constexpr size_t MAX_ACTS_PER_RUN = 200000;

double Truncate(double v)
{
    return static_cast<double>(static_cast<int64_t>(v));
}

double WholeMagnitude(double v)
{
    const double t = Truncate(v);
    return t < 0 ? -t : t;
}

// How many steps the engine's move takes from (x, y) to the target, as its own step computes them.
int MoveSteps(double x, double y, double tx, double ty, double speed, double acceleration, double limit)
{
    // Example: from (0, 0) to (30, 40) the distance is 50; at speed 20 without acceleration 30 and
    // then 10 remain, and the third step arrives, so the answer is 3.
    double dist = Truncate(std::sqrt((x - tx) * (x - tx) + (y - ty) * (y - ty)));
    for (int k = 1; k < MAX_STEPS_OF_ONE; ++k) {
        speed += acceleration;
        if (acceleration > 0 && speed > limit) speed = limit;
        if (speed >= dist) return k;
        if (speed <= 0) return MAX_STEPS_OF_ONE;
        dist -= speed;
    }
    return MAX_STEPS_OF_ONE;
}

// The turn ends at the first step that comes closer to the target than one whole step. From 0 by
// 10 towards 35 the angle 30 is 5 away, so the answer is 3. A step below one truncates to 0 and
// gives the maximum.
int RotateSteps(double angle, double step, double target)
{
    const auto whole = [](double v) { return std::abs(static_cast<int64_t>(v)); };
    if (whole(step) == 0) return MAX_STEPS_OF_ONE;
    for (int k = 1; k < MAX_STEPS_OF_ONE; ++k) {
        angle += step;
        if (whole(angle - target) < whole(step)) return k;
    }
    return MAX_STEPS_OF_ONE;
}

} // namespace

// The deque keeps its elements in place as it grows, so the Step pointers in the queue, the groups
// and the id map stay valid until Clear. The target is kept as an id, not a pointer, because it
// may be gone when the step acts.
CInstantTimeline::Step* CInstantTimeline::NewStep(Kind kind, CEngineObject* pTarget, const EventRecord* pRecord)
{
    m_steps.emplace_back();
    Step* p = &m_steps.back();
    p->kind = kind;
    p->id = FIRST_ID + (m_nNextId++ % ID_SPAN);
    p->nTargetId = pTarget ? pTarget->GetId() : 0;
    if (pRecord) p->completion = *pRecord;
    return p;
}

uint64_t CInstantTimeline::Add(Step* pStep)
{
    m_byId[pStep->id] = pStep;
    ++m_nPending;
    if (m_open.empty()) {
        Activate(pStep);
    } else {
        Step* pGroup = m_open.back();
        pStep->pParent = pGroup;
        pGroup->stages.back().push_back(pStep);
        // The step starts now only if its group is running and has reached its last stage, the one
        // the step was just added to; otherwise Settle starts it later.
        if (pGroup->bActive && pGroup->nCurrent + 1 == pGroup->stages.size()) Activate(pStep);
    }
    return pStep->id;
}

void CInstantTimeline::Activate(Step* pStep)
{
    if (pStep->bActive || pStep->bDone) return;
    pStep->bActive = true;
    pStep->nOrder = ++m_nOrder;
    if (pStep->kind == Kind::Group) {
        for (Step* p : pStep->stages[pStep->nCurrent])
            Activate(p);
        // The stage may be empty or hold only stopped steps, so Settle has to look at the group
        // even if nothing in it ever acts.
        m_toSettle.push_back(pStep);
        return;
    }
    pStep->nAt = m_nNow + (pStep->kind == Kind::Repeat ? pStep->nInterval : pStep->nDuration);
    m_queue.insert({{pStep->nAt, pStep->nOrder}, pStep});
}

// The step is marked done and leaves the map before the completion goes out, so a completion that
// stops this same step finds nothing to stop. The parent group is only noted here; the caller has
// to see that Settle runs.
void CInstantTimeline::Finish(Step* pStep, bool bWithCompletion)
{
    if (pStep->bDone) return;
    pStep->bDone = true;
    if (m_nPending) --m_nPending;
    m_byId.erase(pStep->id);
    // As the engine does: the completion first, then the group moves on.
    if (bWithCompletion && pStep->completion.code) Dispatch(pStep->completion);
    if (pStep->pParent) m_toSettle.push_back(pStep->pParent);
}

// An empty stage counts as ended. A group whose last stage has ended waits for EndGroup, because
// its caller may still add to it; once finished it puts its own parent on the list, so nested
// groups end from the inside out.
void CInstantTimeline::Settle()
{
    while (!m_toSettle.empty()) {
        Step* g = m_toSettle.back();
        m_toSettle.pop_back();
        if (!g->bActive || g->bDone) continue;
        const std::vector<Step*>& stage = g->stages[g->nCurrent];
        if (!std::all_of(stage.begin(), stage.end(), [](const Step* p) { return p->bDone; })) continue;
        if (g->nCurrent + 1 < g->stages.size()) {
            ++g->nCurrent;
            for (Step* p : g->stages[g->nCurrent])
                Activate(p);
            m_toSettle.push_back(g);
        } else if (g->bClosed) {
            Finish(g, false);
        }
    }
}

void CInstantTimeline::BeginGroup()
{
    Step* g = NewStep(Kind::Group, nullptr, nullptr);
    g->stages.emplace_back();
    Add(g);
    m_open.push_back(g);
    Settle();
}

// Steps added from here on wait until the stages before have ended; if those have ended already,
// Settle moves on at once.
void CInstantTimeline::NextGroup()
{
    if (m_open.empty()) return;
    Step* g = m_open.back();
    g->stages.emplace_back();
    m_toSettle.push_back(g);
    Settle();
}

void CInstantTimeline::EndGroup()
{
    if (m_open.empty()) return;
    Step* g = m_open.back();
    m_open.pop_back();
    g->bClosed = true;
    m_toSettle.push_back(g);
    Settle();
}

uint64_t CInstantTimeline::AddDelay(uint32_t nMs, const EventRecord* pRecord)
{
    if (nMs > INSTANT_HORIZON_MS) return 0;
    Step* p = NewStep(Kind::Delay, nullptr, pRecord);
    p->nDuration = nMs;
    return Add(p);
}

uint64_t CInstantTimeline::AddMove(CEngineObject* pObject, int32_t x, int32_t y, double speed, double acceleration,
                                   double limit, const EventRecord* pRecord)
{
    if (!pObject) return 0;
    Step* p = NewStep(Kind::Move, pObject, pRecord);
    p->x = x;
    p->y = y;
    double top = WholeMagnitude(limit);
    // A limit of 0 means no limit, so a very high one takes its place.
    if (top == 0) top = 99999999.0;
    const int n =
        MoveSteps(pObject->GetX(), pObject->GetY(), x, y, WholeMagnitude(speed), WholeMagnitude(acceleration), top);
    // The first step counts as falling at the start, so three steps last two intervals.
    p->nDuration = static_cast<uint32_t>(n - 1) * MIN_STEP_INTERVAL;
    return Add(p);
}

uint64_t CInstantTimeline::AddRotate(CEngineObject* pObject, double step, double target, uint32_t nInterval,
                                     const EventRecord* pRecord)
{
    if (!pObject) return 0;
    Step* p = NewStep(Kind::Rotate, pObject, pRecord);
    p->value = target;
    const int n = RotateSteps(pObject->GetAngle(), step, target);
    p->nDuration = static_cast<uint32_t>(n - 1) * std::max(nInterval, MIN_STEP_INTERVAL);
    return Add(p);
}

uint64_t CInstantTimeline::AddFlip(CPictureObject* pPicture, int32_t nAngleStep, int32_t nEndAngle,
                                   const ImageRefState* pOther, uint32_t nInterval, const EventRecord* pRecord)
{
    if (!pPicture) return 0;
    Step* p = NewStep(Kind::Flip, pPicture, pRecord);
    if (pOther) p->other = *pOther;
    // The engine's own walk over the angles: the last one drawn and how often the picture was swapped.
    const double width = static_cast<int32_t>(pPicture->GetWidth());
    // Example for a step of 60 and an end of 180: the angles 60, 120 and 180 give cosines 0.5,
    // -0.5 and -1. The sign changes once, so the picture ends swapped, at its full width, after
    // three intervals.
    double q = 1.0;
    int nSteps = 1;
    if (nEndAngle > 0 && nAngleStep > 0) {
        bool bSwapped = false;
        for (int32_t angle = nAngleStep; nSteps < MAX_STEPS_OF_ONE; angle += nAngleStep) {
            ++nSteps;
            angle = std::min(angle, nEndAngle);
            q = std::cos(angle * FLIP_DEGREES_TO_RADIANS);
            if ((q < 0 && !bSwapped) || (q >= 0 && bSwapped)) bSwapped = !bSwapped;
            if (angle >= nEndAngle) break;
        }
        p->bSwap = bSwapped;
    }
    p->x = std::fabs(q) * width;
    p->nDuration = static_cast<uint32_t>(nSteps - 1) * std::max(nInterval, MIN_STEP_INTERVAL);
    return Add(p);
}

uint64_t CInstantTimeline::AddFade(CEngineObject* pObject, double step, double target, uint32_t nInterval,
                                   const EventRecord* pRecord)
{
    if (!pObject || step == 0) return 0;
    Step* p = NewStep(Kind::Fade, pObject, pRecord);
    p->value = target;
    const double n = std::ceil(std::fabs(target - pObject->GetAlpha()) / std::fabs(step));
    p->nDuration = static_cast<uint32_t>(std::min(n, static_cast<double>(MAX_STEPS_OF_ONE))) *
                   std::max(nInterval, MIN_STEP_INTERVAL);
    return Add(p);
}

uint64_t CInstantTimeline::AddShowHide(CEngineObject* pObject, bool bShow, const EventRecord* pRecord)
{
    if (!pObject) return 0;
    Step* p = NewStep(Kind::ShowHide, pObject, pRecord);
    p->bShow = bShow;
    return Add(p);
}

uint64_t CInstantTimeline::AddRepeat(uint32_t nInterval, int32_t nCount, const EventRecord* pRecord)
{
    // The product is taken in 64 bits so that it cannot wrap below the horizon: 1000 ms 30 times
    // is taken, 31 times declined.
    if (!pRecord || nInterval == 0 || nCount <= 0 ||
        static_cast<uint64_t>(nInterval) * static_cast<uint64_t>(nCount) > INSTANT_HORIZON_MS)
        return 0;
    Step* p = NewStep(Kind::Repeat, nullptr, nullptr);
    p->nTargetId = pRecord->receiver;
    p->nInterval = nInterval;
    p->nCount = nCount;
    p->record = *pRecord;
    return Add(p);
}

bool CInstantTimeline::Stop(uint64_t id)
{
    auto it = m_byId.find(id);
    if (it == m_byId.end()) return false;
    Finish(it->second, false);
    Settle();
    return true;
}

void CInstantTimeline::StopStepsOf(uint32_t nObjectId)
{
    if (nObjectId == 0) return;
    // Collected first, because Finish erases from m_byId and would break the loop over it.
    std::vector<Step*> stopped;
    for (const auto& [id, p] : m_byId)
        if (p->kind != Kind::Group && p->nTargetId == nObjectId) stopped.push_back(p);
    for (Step* p : stopped)
        Finish(p, false);
    Settle();
}

CEngineObject* CInstantTimeline::Target(const Step* pStep)
{
    return pStep->nTargetId && m_pOwner ? m_pOwner->FindObjectById(pStep->nTargetId) : nullptr;
}

void CInstantTimeline::Dispatch(const EventRecord& record)
{
    if (ObjectModule* pObjects = m_pOwner ? m_pOwner->GetObjectModule() : nullptr) pObjects->DispatchEvent(&record);
}

void CInstantTimeline::Act(Step* pStep)
{
    CEngineObject* pTarget = Target(pStep);
    // A target gone meanwhile ends its step without the completion, as in the engine.
    if (pStep->nTargetId && !pTarget) {
        Finish(pStep, false);
        return;
    }
    switch (pStep->kind) {
    case Kind::Repeat:
        Dispatch(pStep->record);
        // The delivery may have removed the receiver, so it is looked up again. A repeat stopped
        // by its own event may go back into the queue, where Run skips it as done.
        if (++pStep->nDelivered >= pStep->nCount || !Target(pStep)) {
            Finish(pStep, false);
            return;
        }
        pStep->nAt += pStep->nInterval;
        m_queue.insert({{pStep->nAt, pStep->nOrder}, pStep});
        return;
    case Kind::Move:
        pTarget->MoveTo(pStep->x, pStep->y);
        break;
    case Kind::Rotate:
        pTarget->SetAngle(pStep->value);
        break;
    case Kind::Flip:
        if (auto* pPicture = dynamic_cast<CPictureObject*>(pTarget)) {
            if (pStep->bSwap) pPicture->SetImage(&pStep->other, TRUE);
            pPicture->Resize(pStep->x, pPicture->GetHeight());
        }
        break;
    case Kind::Fade:
        pTarget->SetAlpha(pStep->value);
        break;
    case Kind::ShowHide:
        if (pStep->bShow)
            pTarget->Show();
        else
            pTarget->Hide();
        break;
    case Kind::Delay:
    case Kind::Group:
        break;
    }
    // The last state is in place before Finish dispatches the completion, which may delete the
    // target; it is not touched afterwards.
    if (pTarget) pTarget->Changed();
    Finish(pStep, true);
}

void CInstantTimeline::Run()
{
    // Groups a caller left open are taken as closed: nothing else would ever close them.
    while (!m_open.empty())
        EndGroup();
    Settle();
    size_t nActs = 0;
    while (!m_queue.empty()) {
        const auto first = *m_queue.begin();
        m_queue.erase(m_queue.begin());
        Step* p = first.second;
        if (p->bDone || p->nAt != first.first.first) continue;
        if (++nActs > MAX_ACTS_PER_RUN) {
            ZebLogWrite("table view: timed steps kept coming at once; the rest dropped");
            break;
        }
        // Time jumps to the step's end, so what its completion adds is measured from there.
        m_nNow = p->nAt;
        Act(p);
        while (!m_open.empty())
            EndGroup();
        Settle();
    }
    Clear();
}

// The containers point into m_steps, so they have to be emptied together with it. The id and order
// counters run on, so an id kept from an earlier run does not match a new step until the ids start
// over.
void CInstantTimeline::Clear()
{
    m_queue.clear();
    m_byId.clear();
    m_open.clear();
    m_toSettle.clear();
    m_steps.clear();
    m_nNow = 0;
    m_nPending = 0;
}
