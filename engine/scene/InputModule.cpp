/*
 * Turns window mouse, key and character messages into engine events for the listener, the hovered
 * object and the focused object. The handlers first bring m_state up to date, then call SendEvent,
 * which posts pooled records to the object module; a record stays in m_mapLive until the release
 * command for it comes back. Mouse messages arrive in client coordinates and are kept in scene
 * coordinates. Update covers what no message reports: the hover delay, objects moving under a
 * still cursor, a focus that can no longer be held, and the cursor crossing the window's edge.
 * Init must run before events can be sent.
 */
#include "engine/scene/InputModule.h"

#include <cstring>
#include <new>

#include "engine/core/EngineEvents.h"
#include "engine/core/GameCore.h"
#include "engine/scene/EngineObject.h"
#include "engine/scene/ObjectModule.h"

namespace {
constexpr uint32_t POOL_PIECES = 64;
// ShowCursor is called until the counter crosses 0; a desktop that never gets there must not hang us.
constexpr int SHOW_CURSOR_LIMIT = 1024;

bool IsGbkLead(uint32_t b)
{
    return b >= 0x81 && b <= 0xFE;
}
// A trail byte may be plain ASCII ('A' is 0x41) or lie in the lead range, so a byte can be classed
// only by knowing whether a lead is pending.
bool IsGbkTrail(uint32_t b)
{
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}
} // namespace

// The cursor counts as outside at first, so the first Update that finds it inside the window
// raises WINDOW_ENTER.
InputModule::InputModule()
    : m_nPendingLead(0), m_bPools(false), m_state{}, m_nListenerId(0), m_nHoverDelay(DEFAULT_HOVER_DELAY), m_nRested(0),
      m_nLastPressTime(0), m_bHasLastPress(false), m_ptLastPress{0, 0}, m_nDoubleClickTime(DEFAULT_DOUBLE_CLICK_TIME),
      m_nPrevUpdate(0), m_bHasPrevUpdate(false), m_hCursor(GetEngineDesktop().GetArrowCursor()), m_bCursorShown(TRUE),
      m_bCursorInside(FALSE), m_bFirstPressRaised(FALSE), m_bInputAccepted(TRUE), m_nModalId(0)
{
}

InputModule::~InputModule()
{
    if (m_bPools) Release();
}

BOOL InputModule::Init()
{
    m_poolStates.Create(sizeof(InputState), POOL_PIECES);
    m_poolEvents.Create(sizeof(EventRecord), POOL_PIECES);
    m_bPools = true;
    SetInterval(INPUT_MODULE_INTERVAL);
    return TRUE;
}

BOOL InputModule::Release()
{
    // The map goes first because its keys and values point into the pools. A release command that
    // arrives afterwards finds no entry and is ignored.
    m_mapLive.clear();
    m_poolStates.Reset();
    m_poolEvents.Reset();
    m_poolStates.Destroy();
    m_poolEvents.Destroy();
    m_bPools = false;
    return TRUE;
}

// The release command hands back a record that SendEvent posted. Enabling and disabling only set a
// flag: hover, focus and held bits keep their values. Unknown commands are answered with 1 too.
int32_t InputModule::HandleCommand(uint32_t cmd, ModuleParam param1, ModuleParam /*param2*/)
{
    switch (cmd) {
    case LUMADEX_CMD_RELEASE_INPUT_EVENT:
        ReleaseInputEvent(FromModuleParam<EventRecord>(param1));
        break;
    case LUMADEX_CMD_ENABLE_INPUT:
        m_bInputAccepted = TRUE;
        break;
    case LUMADEX_CMD_DISABLE_INPUT:
        m_bInputAccepted = FALSE;
        break;
    default:
        break;
    }
    return 1;
}

// Null when the module is absent or of another type, so callers have to test the answer.
ObjectModule* InputModule::GetObjects()
{
    return dynamic_cast<ObjectModule*>(FindModule(LUMADEX_MODULE_OBJECT));
}

// Objects are remembered by id and looked up at each use, so no pointer is kept from one message
// to the next. Id 0 means no object and gives null.
CEngineObject* InputModule::FindObject(uint32_t id)
{
    ObjectModule* objects = GetObjects();
    return (objects && id) ? objects->FindById(id) : nullptr;
}

// An object that is both listener and hovered gets the event twice, as each send stands alone.
void InputModule::RaiseOnListenerAndHover(uint32_t code)
{
    SendEvent(code, m_nListenerId);
    SendEvent(code, m_state.hoverId);
}

void InputModule::RaiseOnListenerAndFocus(uint32_t code)
{
    SendEvent(code, m_nListenerId);
    SendEvent(code, m_state.focusId);
}

// Undoes the shift made by UpdatePosition: with the view at (100, 50), client (10, 20) is stored
// as (110, 70) and comes back as (10, 20).
POINT InputModule::StateToClient() const
{
    POINT pt{m_state.x, m_state.y};
    if (ObjectModule* objects = const_cast<InputModule*>(this)->GetObjects()) {
        RECT view = objects->GetViewRect();
        pt.x -= view.left;
        pt.y -= view.top;
    }
    return pt;
}

// An input code yields one record for each matching subscription, and 0 when there is none;
// OnLButtonDown relies on that answer to fall back to a plain press. Other codes are posted once
// without looking at subscriptions. An unknown id, or a call before Init, gives 0.
uint32_t InputModule::SendEvent(uint32_t code, uint32_t id)
{
    CEngineObject* object = FindObject(id);
    if (!object || !m_bPools) return 0;
    if (IsInputEventCode(code)) {
        int cursor = 0;
        const EventRecord* templ = object->NextSubscription(code, &cursor);
        if (!templ) return 0;
        for (; templ; templ = object->NextSubscription(code, &cursor)) {
            void* piece = m_poolEvents.Alloc(sizeof(EventRecord));
            if (!piece) break;
            auto* record = new (piece) EventRecord(*templ);
            void* state = nullptr;
            // A template with param2 of 0 gets a snapshot of the input state there; a param2 set
            // by the subscriber is passed on untouched. The snapshot is a copy, so later changes
            // to m_state do not show in an event already posted.
            if (templ->param2 == 0) {
                state = m_poolStates.Alloc(sizeof(InputState));
                if (state) {
                    std::memcpy(state, &m_state, sizeof(InputState));
                    record->param2 = ToEventParam(state);
                }
            }
            // Filed before posting so that the release can find it. The snapshot is stored beside
            // the record because param2 may hold the subscriber's own value and cannot tell what
            // to free.
            m_mapLive.emplace(record, state);
            PostCommand(LUMADEX_MODULE_OBJECT, LUMADEX_CMD_DISPATCH_INPUT, ToModuleParam(record), 0);
        }
        return 1;
    }
    void* piece = m_poolEvents.Alloc(sizeof(EventRecord));
    if (!piece) return 0;
    auto* record = new (piece) EventRecord(MakeEventRecord(id, code));
    m_mapLive.emplace(record, nullptr);
    PostCommand(LUMADEX_MODULE_OBJECT, LUMADEX_CMD_DISPATCH_INPUT, ToModuleParam(record), 0);
    return 1;
}

void InputModule::ReleaseInputEvent(EventRecord* record)
{
    // Only records still in the map are freed, so a second release of the same record, or one
    // after Release, does nothing.
    auto it = m_mapLive.find(record);
    if (it == m_mapLive.end()) return;
    if (it->second) m_poolStates.Free(it->second);
    m_mapLive.erase(it);
    m_poolEvents.Free(record);
}

// Shifts the caller's point to scene coordinates in place; handlers that need client coordinates
// afterwards use their own x and y. With the state at (110, 70) and the view at (100, 50), client
// (13, 20) becomes (113, 70), giving dx 3 and dy 0.
void InputModule::UpdatePosition(POINT* pt)
{
    if (!pt) return;
    if (ObjectModule* objects = GetObjects()) {
        RECT view = objects->GetViewRect();
        pt->x += view.left;
        pt->y += view.top;
    }
    // Restarted even when the position is unchanged, so a button press or a wheel turn also begins
    // the hover delay anew.
    m_nRested = 0;
    // After a long rest of the engine the hover time counts from now, not from the last update before it.
    if (GameCore* core = GetCore(); core && m_bHasPrevUpdate && core->GetTime() - m_nPrevUpdate > 2 * INPUT_MODULE_INTERVAL)
        m_nPrevUpdate = core->GetTime();
    m_state.dx = pt->x - m_state.x;
    m_state.dy = pt->y - m_state.y;
    m_state.x = pt->x;
    m_state.y = pt->y;
    if (ObjectModule* objects = GetObjects()) objects->WatchPoint(*pt);
    if (!Moved()) return;
    // The bit is set by Update when it raises HOVER_TIME, so no HOVER_END goes out for a rest that
    // was too short.
    if (m_state.held & INPUT_HOVER_RAISED) {
        RaiseOnListenerAndHover(LUMADEX_EVENT_HOVER_END);
        m_state.held &= ~INPUT_HOVER_RAISED;
    }
}

BOOL InputModule::HitTestObject(int32_t x, int32_t y, uint32_t id)
{
    CEngineObject* object = FindObject(id);
    return (object && object->HitTest(x, y)) ? TRUE : FALSE;
}

// The modal object is checked only when asked for: once it is gone, hidden or disabled, its id is
// dropped and everything is in scope again. Otherwise the modal object's Contains decides.
BOOL InputModule::IsInModalScope(uint32_t id)
{
    if (!m_nModalId) return TRUE;
    CEngineObject* modal = FindObject(m_nModalId);
    if (!modal || !modal->IsVisible() || !modal->IsEnabled()) {
        m_nModalId = 0;
        return TRUE;
    }
    return modal->Contains(id);
}

// Takes client coordinates, as FindAtPoint is given them throughout this module, unlike
// HitTestObject, which takes scene coordinates.
void InputModule::UpdateHover(int32_t x, int32_t y)
{
    ObjectModule* objects = GetObjects();
    if (!objects) return;
    CEngineObject* o = objects->FindAtPoint(x, y);
    if (o && o->GetId() == m_state.hoverId) {
        SendEvent(LUMADEX_EVENT_MOUSE_MOVE, m_state.hoverId);
        return;
    }
    if (o) {
        // While left or right is held the hover does not pass to another object, so the release
        // reaches the one that took the press.
        if (m_state.held & (INPUT_HELD_LEFT | INPUT_HELD_RIGHT)) return;
        // Two quick presses at one spot are no double click if another object came under the
        // cursor between them.
        m_bHasLastPress = false;
        // Sent while hoverId still names the old object, so leave precedes enter. With hoverId 0
        // nothing is sent.
        SendEvent(LUMADEX_EVENT_MOUSE_LEAVE, m_state.hoverId);
        if (IsInModalScope(o->GetId())) {
            m_state.hoverId = o->GetId();
            SendEvent(LUMADEX_EVENT_MOUSE_ENTER, m_state.hoverId);
            SendEvent(LUMADEX_EVENT_MOUSE_MOVE, m_state.hoverId);
        }
        return;
    }
    if (m_state.hoverId) {
        SendEvent(LUMADEX_EVENT_MOUSE_LEAVE, m_state.hoverId);
        m_state.hoverId = 0;
    }
}

// With left held only real movement raises an event, DRAG, and the hover is left alone until the
// release. Right held and moving gives RDRAG; with both held, left wins. Everything else is a
// plain move that looks for the hovered object again.
BOOL InputModule::OnMouseMove(int32_t x, int32_t y, uint32_t /*flags*/)
{
    if (!Accepting()) return TRUE;
    POINT pt{x, y};
    UpdatePosition(&pt);
    if (!(m_state.held & INPUT_HELD_LEFT)) {
        if ((m_state.held & INPUT_HELD_RIGHT) && Moved()) {
            RaiseOnListenerAndHover(LUMADEX_EVENT_RDRAG);
        } else {
            SendEvent(LUMADEX_EVENT_MOUSE_MOVE, m_nListenerId);
            UpdateHover(x, y);
        }
    } else if (Moved()) {
        RaiseOnListenerAndHover(LUMADEX_EVENT_DRAG);
    }
    return TRUE;
}

BOOL InputModule::OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t /*flags*/)
{
    if (!Accepting()) return TRUE;
    POINT pt{x, y};
    UpdatePosition(&pt);
    // The wheel amount is the signed low word: 0xFF88 becomes -120, a turn down. One event is
    // raised per message whatever the amount, and 0 raises none.
    int16_t d = static_cast<int16_t>(static_cast<uint32_t>(delta) & 0xFFFF);
    if (d < 0)
        RaiseOnListenerAndFocus(LUMADEX_EVENT_WHEEL_DOWN);
    else if (d > 0)
        RaiseOnListenerAndFocus(LUMADEX_EVENT_WHEEL_UP);
    return TRUE;
}

BOOL InputModule::OnLButtonDown(int32_t x, int32_t y, uint32_t /*flags*/)
{
    // Stands before the Accepting test, so it is raised even while input is refused, and once only
    // until OnKillFocus arms it again.
    if (!m_bFirstPressRaised) {
        RaiseOnListenerAndHover(LUMADEX_EVENT_FIRST_PRESS);
        m_bFirstPressRaised = TRUE;
    }
    if (!Accepting()) return TRUE;
    POINT pt{x, y};
    UpdatePosition(&pt);
    m_state.held &= ~INPUT_HOVER_RAISED;
    m_state.held |= INPUT_HELD_LEFT;
    uint32_t now = GetLastTick();
    if (m_bHasLastPress && now - m_nLastPressTime < m_nDoubleClickTime && m_state.x == m_ptLastPress.x &&
        m_state.y == m_ptLastPress.y) {
        // Forgetting the press makes a third quick one start a new pair instead of a second double
        // click.
        m_bHasLastPress = false;
        // A double click nobody takes is a press.
        if (!SendEvent(LUMADEX_EVENT_LDOUBLE_CLICK, m_nListenerId))
            SendEvent(LUMADEX_EVENT_LBUTTON_DOWN, m_nListenerId);
        // The listener and the hovered object are asked separately, so one may get the double
        // click and the other the press.
        if (!SendEvent(LUMADEX_EVENT_LDOUBLE_CLICK, m_state.hoverId))
            SendEvent(LUMADEX_EVENT_LBUTTON_DOWN, m_state.hoverId);
    } else {
        m_bHasLastPress = true;
        m_nLastPressTime = now;
        m_ptLastPress = {m_state.x, m_state.y};
        RaiseOnListenerAndHover(LUMADEX_EVENT_LBUTTON_DOWN);
    }
    // Focus moves after the press has been sent, so the press's snapshot still names the
    // previously focused object.
    SetFocusObject(m_state.hoverId);
    return TRUE;
}

// The held bit is cleared before sending, so snapshots show the button as up. The listener gets
// CLICK for every release, the hovered object only when the release point still hits it: dragging
// off an object cancels its click.
BOOL InputModule::OnLButtonUp(int32_t x, int32_t y, uint32_t /*flags*/)
{
    if (!Accepting()) return TRUE;
    POINT pt{x, y};
    UpdatePosition(&pt);
    m_state.held &= ~(INPUT_HELD_LEFT | INPUT_HOVER_RAISED);
    SendEvent(LUMADEX_EVENT_LBUTTON_UP, m_nListenerId);
    SendEvent(LUMADEX_EVENT_CLICK, m_nListenerId);
    SendEvent(LUMADEX_EVENT_LBUTTON_UP, m_state.hoverId);
    if (HitTestObject(m_state.x, m_state.y, m_state.hoverId)) {
        SendEvent(LUMADEX_EVENT_LCLICK, m_state.hoverId);
        SendEvent(LUMADEX_EVENT_CLICK, m_state.hoverId);
    }
    // The hover stood still during the drag. It catches up only here, after the old object has had
    // its release.
    UpdateHover(x, y);
    return TRUE;
}

// Both events go out whether or not the double click is taken, unlike the fallback in
// OnLButtonDown.
BOOL InputModule::OnLButtonDblClk(int32_t x, int32_t y, uint32_t /*flags*/)
{
    if (!Accepting()) return TRUE;
    POINT pt{x, y};
    UpdatePosition(&pt);
    m_state.held &= ~(INPUT_HELD_LEFT | INPUT_HOVER_RAISED);
    RaiseOnListenerAndHover(LUMADEX_EVENT_LDOUBLE_CLICK);
    RaiseOnListenerAndHover(LUMADEX_EVENT_LBUTTON_DOWN);
    return TRUE;
}

// A right press neither moves the focus nor counts towards a double click.
BOOL InputModule::OnRButtonDown(int32_t x, int32_t y, uint32_t /*flags*/)
{
    if (!Accepting()) return TRUE;
    POINT pt{x, y};
    UpdatePosition(&pt);
    m_state.held &= ~INPUT_HOVER_RAISED;
    m_state.held |= INPUT_HELD_RIGHT;
    RaiseOnListenerAndHover(LUMADEX_EVENT_RBUTTON_DOWN);
    return TRUE;
}

BOOL InputModule::OnRButtonUp(int32_t x, int32_t y, uint32_t /*flags*/)
{
    if (!Accepting()) return TRUE;
    POINT pt{x, y};
    UpdatePosition(&pt);
    m_state.held &= ~(INPUT_HELD_RIGHT | INPUT_HOVER_RAISED);
    SendEvent(LUMADEX_EVENT_RBUTTON_UP, m_nListenerId);
    SendEvent(LUMADEX_EVENT_CLICK, m_nListenerId);
    SendEvent(LUMADEX_EVENT_RBUTTON_UP, m_state.hoverId);
    if (HitTestObject(m_state.x, m_state.y, m_state.hoverId)) {
        SendEvent(LUMADEX_EVENT_RCLICK, m_state.hoverId);
        SendEvent(LUMADEX_EVENT_CLICK, m_state.hoverId);
    }
    return TRUE;
}

// Press and release raise the same code; INPUT_HELD_MIDDLE in the snapshot tells them apart, so it
// must change before the event is raised.
BOOL InputModule::OnMButtonDown(int32_t x, int32_t y, uint32_t /*flags*/)
{
    if (!Accepting()) return TRUE;
    POINT pt{x, y};
    UpdatePosition(&pt);
    m_state.held &= ~INPUT_HOVER_RAISED;
    m_state.held |= INPUT_HELD_MIDDLE;
    RaiseOnListenerAndHover(LUMADEX_EVENT_MBUTTON);
    return TRUE;
}

BOOL InputModule::OnMButtonUp(int32_t x, int32_t y, uint32_t /*flags*/)
{
    if (!Accepting()) return TRUE;
    POINT pt{x, y};
    UpdatePosition(&pt);
    m_state.held &= ~(INPUT_HELD_MIDDLE | INPUT_HOVER_RAISED);
    RaiseOnListenerAndHover(LUMADEX_EVENT_MBUTTON);
    return TRUE;
}

BOOL InputModule::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags)
{
    if (!Accepting()) return TRUE;
    m_state.keyFlags = flags;
    m_state.held |= INPUT_HELD_KEY;
    m_state.keyDown = key;
    m_nLastKeyPressed = key;
    // A key pressed again is no longer the released one, so keyDown and keyUp never name the same
    // key.
    if (m_state.keyUp == key) m_state.keyUp = 0;
    m_state.repeat = repeat;
    RaiseOnListenerAndFocus(LUMADEX_EVENT_KEY_DOWN);
    return TRUE;
}

BOOL InputModule::OnKeyUp(uint32_t key, uint32_t repeat, uint32_t flags)
{
    if (!Accepting()) return TRUE;
    m_state.keyFlags = flags;
    m_state.held &= ~INPUT_HELD_KEY;
    m_state.keyUp = key;
    // Only the latest key is tracked: press A, press B, release A, and keyDown still names B.
    if (m_state.keyDown == key) m_state.keyDown = 0;
    m_state.repeat = repeat;
    RaiseOnListenerAndFocus(LUMADEX_EVENT_KEY_UP);
    return TRUE;
}

// Characters arrive byte by byte, and a lead byte waits in m_nPendingLead for the next call. 0xC4
// raises nothing; 0xE3 after it raises one event with both bytes.
BOOL InputModule::OnChar(uint32_t byte, uint32_t /*repeat*/, uint32_t /*flags*/)
{
    if (!Accepting()) return TRUE;
    byte &= 0xFF;
    if (m_nPendingLead) {
        uint32_t lead = m_nPendingLead;
        m_nPendingLead = 0;
        // Tested as a trail before the lead test below, since a byte such as 0xE3 can be either
        // and a pending lead decides which.
        if (IsGbkTrail(byte)) {
            m_state.character[0] = static_cast<uint8_t>(lead);
            m_state.character[1] = static_cast<uint8_t>(byte);
            m_state.character[2] = 0;
            m_state.character[3] = 0;
            RaiseChar();
            return TRUE;
        }
        // Not a trail byte: the lone lead is dropped and this byte stands on its own.
    }
    if (IsGbkLead(byte)) {
        m_nPendingLead = byte;
        return TRUE;
    }
    // Control bytes, DEL and 0xFF are no characters.
    if (byte < 32 || byte == 0x7F || byte == 0xFF) return TRUE;
    m_state.character[0] = static_cast<uint8_t>(byte);
    m_state.character[1] = 0;
    m_state.character[2] = 0;
    m_state.character[3] = 0;
    RaiseChar();
    return TRUE;
}

void InputModule::RaiseChar()
{
    // A quick tap can bring the key-up before its character: the character still names the key that made it.
    const bool bReleased = m_state.keyDown == 0;
    if (bReleased) m_state.keyDown = m_nLastKeyPressed;
    RaiseOnListenerAndFocus(LUMADEX_EVENT_CHAR);
    // Can be put back at once, as the posted events carry their own copies of the state.
    if (bReleased) m_state.keyDown = 0;
}

// Runs without the Accepting test, so the state is cleaned up even while input is refused. Held
// left and right buttons get their release event but no click.
void InputModule::OnKillFocus()
{
    RaiseOnListenerAndHover(LUMADEX_EVENT_KILL_FOCUS);
    if (m_state.held & INPUT_HELD_LEFT) SendEvent(LUMADEX_EVENT_LBUTTON_UP, m_state.hoverId);
    if (m_state.held & INPUT_HELD_RIGHT) SendEvent(LUMADEX_EVENT_RBUTTON_UP, m_state.hoverId);
    SendEvent(LUMADEX_EVENT_MOUSE_LEAVE, m_state.hoverId);
    ClearHover();
    SetFocusObject(0);
    ShowSystemCursor(TRUE);
    // Must follow the calls above, which still need hoverId, focusId and the held bits; wiped
    // earlier, the focused object would keep OBJECT_FLAG_FOCUSED.
    m_state = InputState{};
    m_nPendingLead = 0;
    m_bHasLastPress = false;
    m_bFirstPressRaised = FALSE;
}

// Replays a move at the remembered place. OnMouseMove adds the view origin again, so the point is
// first taken back to client coordinates; dx and dy come out as 0.
void InputModule::RefreshMouse()
{
    POINT pt = StateToClient();
    OnMouseMove(pt.x, pt.y, 0);
}

void InputModule::ClearHover()
{
    SendEvent(LUMADEX_EVENT_MOUSE_LEAVE, m_state.hoverId);
    m_state.hoverId = 0;
}

void InputModule::OnSetCursor()
{
    if (!m_bCursorShown) return;
    ObjectModule* objects = GetObjects();
    CEngineObject* drawn = objects ? objects->FindByName("object_cursor") : nullptr;
    // An object of this name stands in for the system cursor. It is called directly rather than
    // through the queue, so the record may live on the stack.
    if (drawn) {
        EventRecord record = MakeEventRecord(drawn->GetId(), LUMADEX_EVENT_SET_CURSOR);
        drawn->OnEvent(&record);
    } else {
        GetEngineDesktop().SetCursor(m_hCursor);
    }
}

// Answers the previous listener so that a caller can put it back.
uint32_t InputModule::SetListener(uint32_t id)
{
    uint32_t old = m_nListenerId;
    m_nListenerId = id;
    return old;
}

// FindFocusTarget decides which object really takes the focus for this id. The answer is the
// previous focus, or 0 when nothing changed or nothing had it.
uint32_t InputModule::SetFocusObject(uint32_t id)
{
    ObjectModule* objects = GetObjects();
    uint32_t target = objects ? objects->FindFocusTarget(id) : 0;
    if (target == m_state.focusId) return 0;
    uint32_t old = m_state.focusId;
    if (CEngineObject* lost = FindObject(old)) {
        lost->RemoveFlags(OBJECT_FLAG_FOCUSED);
        SendEvent(LUMADEX_EVENT_FOCUS_LOST, old);
    }
    if (CEngineObject* gained = FindObject(target)) {
        gained->AddFlags(OBJECT_FLAG_FOCUSED);
        SendEvent(LUMADEX_EVENT_FOCUS_GAINED, target);
    }
    // Set after both events, so their snapshots still carry the old focusId, while the objects'
    // focused flags have already changed.
    m_state.focusId = target;
    return old;
}

// A different cursor also brings back a hidden one; setting the same handle again leaves it
// hidden.
void InputModule::SetCursorHandle(HCURSOR cursor)
{
    if (cursor != m_hCursor) {
        m_hCursor = cursor;
        SetCursorVisible(TRUE);
    }
    OnSetCursor();
}

// ShowCursor moves a counter by one and the cursor shows from 0 up. Showing from -3 takes three
// calls (-2, -1, 0); hiding from 2 takes three as well (1, 0, -1).
void InputModule::ShowSystemCursor(BOOL show)
{
    EngineDesktop& desktop = GetEngineDesktop();
    for (int i = 0; i < SHOW_CURSOR_LIMIT; ++i) {
        int count = desktop.ShowCursor(show);
        if (show ? count >= 0 : count < 0) break;
    }
}

void InputModule::SetCursorVisible(BOOL on)
{
    on = on ? TRUE : FALSE;
    // Without this test repeated calls would push the system's counter further from 0 each time.
    if (on == m_bCursorShown) return;
    m_bCursorShown = on;
    ShowSystemCursor(on);
}

// The subscription belongs to the object that is listener now; a later SetListener does not carry
// it over.
void InputModule::BindListenerEvent(uint32_t code, const EventRecord* templ)
{
    if (CEngineObject* listener = FindObject(m_nListenerId)) listener->Subscribe(code, templ);
}

void InputModule::UnbindListenerEvent(uint32_t code)
{
    if (CEngineObject* listener = FindObject(m_nListenerId)) listener->Unsubscribe(code);
}

InputState* InputModule::GetInputState(InputState* out) const
{
    if (out) *out = m_state;
    return out;
}

// Tells how long the engine may sleep before Update has work: 0 for at once, ENGINE_NO_WAKE when
// no hover delay is running.
uint32_t InputModule::GetWakeDelay(uint32_t now)
{
    if (!IsIdle()) return 0;
    ObjectModule* objects = GetObjects();
    if (objects && objects->WasWatchedPointDrawn()) return 0;
    if (!m_bHasPrevUpdate || (m_state.held & INPUT_HOVER_RAISED)) return ENGINE_NO_WAKE;
    // Adds the time Update has not counted yet. With a delay of 500, 300 rested and 120 since the
    // last update, rested is 420 and 80 remain. Unsigned arithmetic keeps the difference right
    // when the tick count wraps.
    const uint32_t rested = m_nRested + (now - m_nPrevUpdate);
    return rested >= m_nHoverDelay ? 0 : m_nHoverDelay - rested;
}

BOOL InputModule::Update()
{
    DrainQueue();
    uint32_t now = GetLastTick();
    if (m_bHasPrevUpdate) {
        m_nRested += now - m_nPrevUpdate;
        // The raised bit limits this to one HOVER_TIME per rest; a move or a button message clears
        // it.
        if (m_nRested >= m_nHoverDelay && !(m_state.held & INPUT_HOVER_RAISED)) {
            RaiseOnListenerAndHover(LUMADEX_EVENT_HOVER_TIME);
            m_state.held |= INPUT_HOVER_RAISED;
        }
    }
    m_nPrevUpdate = now;
    m_bHasPrevUpdate = true;

    if (ObjectModule* objects = GetObjects()) {
        if (!(m_state.held & INPUT_HELD_LEFT)) {
            POINT pt = StateToClient();
            CEngineObject* o = objects->FindAtPoint(pt.x, pt.y);
            // With nothing hovered, a usable object here calls for a refresh; with something
            // hovered, finding none, an unusable one or a different one does.
            bool usable = o && o->IsVisible() && o->IsEnabled() && o->IsInputEnabled();
            // Objects that move under a still cursor get their enter and leave.
            if (!m_state.hoverId ? usable : (!usable || o->GetId() != m_state.hoverId)) RefreshMouse();
        }
        if (m_state.focusId) {
            CEngineObject* focus = FindObject(m_state.focusId);
            // An object already destroyed gets no FOCUS_LOST, but focusId is still cleared.
            if (!focus || !focus->IsVisible() || !focus->IsEnabled()) SetFocusObject(0);
        }
        // Cleared after the hit test above has taken any redraw into account; left set, it would
        // make GetWakeDelay keep answering 0.
        objects->ForgetWatchedPointDrawn();
        objects->WatchPoint(POINT{m_state.x, m_state.y});
    }

    EngineDesktop& desktop = GetEngineDesktop();
    POINT cursor{0, 0};
    RECT window{0, 0, 0, 0};
    desktop.GetCursorPos(&cursor);
    desktop.GetWindowRect(GetCore() ? GetCore()->GetMainWnd() : nullptr, &window);
    // Both are screen coordinates. PtInRect leaves out the right and bottom edges: in a window
    // from 0 to 800, x = 800 is outside.
    bool inside = PtInRect(&window, cursor) != FALSE;
    if (!inside && m_bCursorInside) {
        SendEvent(LUMADEX_EVENT_WINDOW_LEAVE, m_nListenerId);
        SendEvent(LUMADEX_EVENT_WINDOW_LEAVE, m_state.hoverId);
        m_bCursorInside = FALSE;
    } else if (inside && !m_bCursorInside) {
        if (m_bCursorShown) OnSetCursor();
        SendEvent(LUMADEX_EVENT_WINDOW_ENTER, m_nListenerId);
        m_bCursorInside = TRUE;
    }
    return TRUE;
}
