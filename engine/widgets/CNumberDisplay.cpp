/*
 * Writes an integer as text for the image glyphs and can roll it towards a target. SetValue and
 * AddValue both end in Refresh, which builds the digits and suffix and passes them to SetText.
 * RollTo stores the target and step in a timed event, and RollStep changes the value through the
 * same two methods, so every step is drawn.
 */
#include "engine/widgets/CNumberDisplay.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>

#include "engine/core/GameCore.h"
#include "engine/core/ModuleCommand.h"
#include "engine/scene/ObjectModule.h"
#include "engine/scene/TimedEvent.h"

namespace {

struct RollParams {
    int32_t target;
    int32_t step; // positive
};

} // namespace

void CNumberDisplay::CreateDigits(const char* imageName, uint32_t flags)
{
    ImageRefState state;
    FindResource(&state, imageName, 0);
    Create(2 * state.width, state.height, flags);
    for (uint32_t i = 0; i < 10; ++i) {
        const std::string digit = std::to_string(i);
        ImageRefState glyph;
        AddGlyph(digit.c_str(), FindResource(&glyph, imageName, i));
    }
}

void CNumberDisplay::SetValue(int value)
{
    m_nValue = value;
    Refresh();
}

void CNumberDisplay::SetSuffix(const char* suffix)
{
    m_strSuffix = suffix ? suffix : "";
    m_nFlags |= IMAGE_FONT_SUFFIX;
}

void CNumberDisplay::ClearSuffix()
{
    // Only the flag goes; the suffix text stays stored, and the display is redrawn at once.
    m_nFlags &= ~IMAGE_FONT_SUFFIX;
    Refresh();
}

void CNumberDisplay::AddValue(int delta)
{
    // The 64-bit sum cannot overflow; the cast back wraps, so 2147483647 plus 1 becomes
    // -2147483648.
    m_nValue = static_cast<int>(static_cast<int64_t>(m_nValue) + delta);
    Refresh();
}

// The longest value, -2147483648, takes 11 characters and fills the buffer exactly together with
// its terminator.
void CNumberDisplay::Refresh()
{
    // The value's decimal digits as %d writes them, without the formatter: rolling displays refresh at every step.
    char digits[12];
    *std::to_chars(digits, digits + sizeof(digits) - 1, m_nValue).ptr = '\0';
    CString text(digits);
    if (m_nFlags & IMAGE_FONT_SUFFIX) text += static_cast<const char*>(m_strSuffix);
    SetText(text);
}

uint64_t CNumberDisplay::RollTo(int target, int step, int intervalMs, const EventRecord* done)
{
    ObjectModule* objects = GetObjectModule();
    TimedEvent* event = objects ? objects->NewTimedEvent() : nullptr;
    if (!event) return 0;
    event->target = this;
    if (done) event->completion = *done;
    event->step = RollStep;
    event->interval = intervalMs > 0 ? static_cast<uint32_t>(intervalMs) : GetMinStepInterval();
    // Widening first lets the lowest int be negated; its magnitude, 2147483648, is then capped at
    // 2147483647 to fit the step.
    const int64_t magnitude = std::llabs(static_cast<int64_t>(step));
    *event->params.As<RollParams>() =
        RollParams{target, magnitude == 0 ? 1 : static_cast<int32_t>(std::min<int64_t>(magnitude, INT32_MAX))};
    // Taken before the event is handed over with the command; the event is not touched afterwards.
    const uint64_t id = event->id;
    m_pCore->PostCommand(LUMADEX_MODULE_OBJECT, LUMADEX_CMD_ADD_TIMED_EVENT, ToModuleParam(event), 0);
    return id;
}

uint32_t CNumberDisplay::RollStep(CEngineObject* target, TimedEventParams* params, GameCore*, uint32_t)
{
    auto* display = dynamic_cast<CNumberDisplay*>(target);
    if (!display) return 1;
    const RollParams* p = params->As<RollParams>();
    const int64_t v = display->GetValue();
    // Rolling from 95 to 100 by 3 shows 98, then finds 2 left and sets 100 exactly, so the target
    // is never overshot. The answer 1 ends the roll, 0 asks for another step. The difference is
    // taken in 64 bits and cannot overflow.
    if (std::llabs(p->target - v) <= p->step) {
        display->SetValue(p->target);
        return 1;
    }
    display->AddValue(p->target > v ? p->step : -p->step);
    return 0;
}

void CNumberDisplay::StopRolling()
{
    // Goes by the display's id, so the id from RollTo is not needed; the value stays where the
    // roll left it.
    StopTimedEventsOf(GetId());
}
