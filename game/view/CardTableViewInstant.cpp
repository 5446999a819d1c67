// The view's timed calls: to the engine as always, or, while a replay seeks, to the view's instant timeline, which
// runs them to their end at once. The ids the engine gives are kept so that a seek can stop what still runs.

#include "engine/scene/PictureObject.h"
#include "game/view/CardTableView.h"

namespace {

// Enough for the steps of the last notifications; older ones have long ended.
constexpr size_t KEPT_STEPS = 4096;

} // namespace

void CCardTableView::SetInstant(BOOL bOn)
{
    // Queued steps must be finished while the flag is still set, since FinishInstantSteps does
    // nothing once it is off.
    if (!bOn && m_bInstant) FinishInstantSteps();
    m_instant.Bind(this);
    m_bInstant = bOn ? TRUE : FALSE;
}

void CCardTableView::FinishInstantSteps()
{
    if (m_bInstant) m_instant.Run();
}

// Hands the id back unchanged, so that callers can wrap the engine call in it. An id of 0 means no
// step was made and is not stored.
uint64_t CCardTableView::KeepStep(uint64_t id)
{
    if (!id) return 0;
    // At 4096 ids the oldest 2048 go at once, which leaves 2049 after the push. Dropping half
    // keeps the costly shift of the vector rare; CancelSteps can no longer reach the dropped ids.
    if (m_engineSteps.size() >= KEPT_STEPS)
        m_engineSteps.erase(m_engineSteps.begin(), m_engineSteps.begin() + KEPT_STEPS / 2);
    m_engineSteps.push_back(id);
    return id;
}

// Stops the steps kept by KeepStep. These are engine ids, so the base call is named outright and
// the timeline is not asked. Endless repeats are not in the list and keep running.
void CCardTableView::CancelSteps()
{
    for (uint64_t id : m_engineSteps)
        CGameViewBase::StopTimedEvent(id);
    m_engineSteps.clear();
}

// Returns null in instant mode, as there is no engine group then; callers must not rely on the
// pointer. The three group calls each choose by the flag at that moment, so the mode must not
// change between BeginGroup and EndGroup.
EventGroup* CCardTableView::BeginGroup()
{
    if (!m_bInstant) return CGameViewBase::BeginGroup();
    m_instant.BeginGroup();
    return nullptr;
}

EventGroup* CCardTableView::NextGroup()
{
    if (!m_bInstant) return CGameViewBase::NextGroup();
    m_instant.NextGroup();
    return nullptr;
}

void CCardTableView::EndGroup()
{
    if (!m_bInstant) {
        CGameViewBase::EndGroup();
        return;
    }
    m_instant.EndGroup();
}

// The timeline is tried first while instant. An id of 0 from it means it did not take the step,
// which then goes to the engine and is kept for CancelSteps. The move, rotate, flip, fade and show
// calls below follow the same path.
uint64_t CCardTableView::Delay(uint32_t ms, const EventRecord* record)
{
    const uint64_t id = m_bInstant ? m_instant.AddDelay(ms, record) : 0;
    return id ? id : KeepStep(CGameViewBase::Delay(ms, record));
}

uint64_t CCardTableView::MoveToOverTime(CEngineObject* object, int32_t x, int32_t y, double speed, double acceleration,
                                        double limit, const EventRecord* record)
{
    const uint64_t id = m_bInstant ? m_instant.AddMove(object, x, y, speed, acceleration, limit, record) : 0;
    return id ? id : KeepStep(CGameViewBase::MoveToOverTime(object, x, y, speed, acceleration, limit, record));
}

uint64_t CCardTableView::RotateTo(CEngineObject* object, double step, double target, uint32_t interval,
                                  const EventRecord* record)
{
    const uint64_t id = m_bInstant ? m_instant.AddRotate(object, step, target, interval, record) : 0;
    return id ? id : KeepStep(CGameViewBase::RotateTo(object, step, target, interval, record));
}

uint64_t CCardTableView::FlipImage(CPictureObject* picture, int32_t angleStep, int32_t endAngle,
                                   const ImageRefState* other, uint32_t interval, const EventRecord* record)
{
    const uint64_t id = m_bInstant ? m_instant.AddFlip(picture, angleStep, endAngle, other, interval, record) : 0;
    return id ? id : KeepStep(CGameViewBase::FlipImage(picture, angleStep, endAngle, other, interval, record));
}

uint64_t CCardTableView::FadeTo(CEngineObject* object, double step, double target, uint32_t interval,
                                const EventRecord* record)
{
    const uint64_t id = m_bInstant ? m_instant.AddFade(object, step, target, interval, record) : 0;
    return id ? id : KeepStep(CGameViewBase::FadeTo(object, step, target, interval, record));
}

uint64_t CCardTableView::ShowHideLater(CEngineObject* object, BOOL show, const EventRecord* record)
{
    const uint64_t id = m_bInstant ? m_instant.AddShowHide(object, show != FALSE, record) : 0;
    return id ? id : KeepStep(CGameViewBase::ShowHideLater(object, show, record));
}

uint64_t CCardTableView::RepeatEvent(uint32_t interval, int32_t count, const EventRecord* record)
{
    // An id from the timeline is returned directly and not kept, because m_engineSteps is for
    // engine ids.
    if (m_bInstant)
        if (const uint64_t id = m_instant.AddRepeat(interval, count, record)) return id;
    const uint64_t id = CGameViewBase::RepeatEvent(interval, count, record);
    // The turn clock repeats until stopped; it is the view's to stop, not a seek's.
    if (count > 0) KeepStep(id);
    return id;
}

// Callers don't know which side gave the id, so the timeline is asked first and the engine only if
// the timeline did not stop it. This holds in both modes.
void CCardTableView::StopTimedEvent(uint64_t id)
{
    if (m_instant.Stop(id)) return;
    CGameViewBase::StopTimedEvent(id);
}

// Both sides are asked, since one object can have steps in each: the engine may hold some from
// before the seek, or some that the timeline did not take.
void CCardTableView::StopTimedEventsOf(uint32_t id)
{
    m_instant.StopStepsOf(id);
    CGameViewBase::StopTimedEventsOf(id);
}
