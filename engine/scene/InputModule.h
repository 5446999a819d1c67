#pragma once
// Mouse and keyboard (module 1005): the host window calls it at once for every input message. It keeps the
// input state, decides what happened (enter, leave, press, click, double click, drag, hover time, wheel,
// keys, characters, focus changes) and raises input events on three objects: the listener, the object under
// the cursor (hover) and the focus object. Raised events travel as posted commands and reach their receivers
// at the object module's next update. It also keeps the system cursor and the window enter/leave state.
//
// Coordinates: the handlers take window client coordinates; the state holds scene coordinates (client plus
// the view's left and top), the frame of object geometry and hit tests.

#include <cstdint>
#include <unordered_map>

#include "engine/core/BlockPool.h"
#include "engine/core/EngineDesktop.h"
#include "engine/core/EngineModule.h"
#include "engine/core/EventRecord.h"
#include "engine/scene/InputState.h"

class CEngineObject;
class ObjectModule;

constexpr uint32_t INPUT_MODULE_INTERVAL = 100;
constexpr uint32_t INPUT_MODULE_MAX_QUEUE = 1024;
constexpr uint32_t DEFAULT_HOVER_DELAY = 500;
constexpr uint32_t DEFAULT_DOUBLE_CLICK_TIME = 500;

class InputModule : public EngineModule {
public:
    InputModule();
    ~InputModule() override;

    BOOL Init() override;
    BOOL Release() override;
    BOOL Update() override;
    BOOL IsIdle() override { return GetQueueSize() == 0 ? TRUE : FALSE; }
    // Until the hover time falls due, or at once when the scene was drawn anew under the cursor since its last
    // update (objects may have moved under a still cursor). The cursor's leaving the window is seen at the next
    // update.
    uint32_t GetWakeDelay(uint32_t now) override;
    uint32_t GetID() override { return LUMADEX_MODULE_INPUT; }
    const char* GetName() override { return "InputModule"; }
    int32_t HandleCommand(uint32_t cmd, ModuleParam param1, ModuleParam param2) override;
    int32_t MaxQueue() override { return static_cast<int32_t>(INPUT_MODULE_MAX_QUEUE); }

    virtual BOOL OnMouseMove(int32_t x, int32_t y, uint32_t flags);
    virtual BOOL OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t flags);
    virtual BOOL OnLButtonDown(int32_t x, int32_t y, uint32_t flags);
    virtual BOOL OnLButtonUp(int32_t x, int32_t y, uint32_t flags);
    virtual BOOL OnLButtonDblClk(int32_t x, int32_t y, uint32_t flags);
    virtual BOOL OnRButtonDown(int32_t x, int32_t y, uint32_t flags);
    virtual BOOL OnRButtonUp(int32_t x, int32_t y, uint32_t flags);
    virtual BOOL OnMButtonDown(int32_t x, int32_t y, uint32_t flags);
    virtual BOOL OnMButtonUp(int32_t x, int32_t y, uint32_t flags);
    virtual BOOL OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags);
    virtual BOOL OnKeyUp(uint32_t key, uint32_t repeat, uint32_t flags);
    // One byte per call; a two-byte GBK character arrives lead byte first.
    virtual BOOL OnChar(uint32_t byte, uint32_t repeat, uint32_t flags);
    virtual void OnKillFocus();
    // x, y in scene coordinates.
    virtual BOOL HitTestObject(int32_t x, int32_t y, uint32_t id);
    virtual BOOL IsInModalScope(uint32_t id);
    // x, y in client coordinates.
    virtual void UpdateHover(int32_t x, int32_t y);
    // Client coordinates in; the point is changed in place to scene coordinates.
    virtual void UpdatePosition(POINT* pt);
    virtual void ReleaseInputEvent(EventRecord* record);
    virtual void RefreshMouse();
    virtual void ClearHover();
    virtual void OnSetCursor();
    virtual void SetHoverDelay(uint32_t ms) { m_nHoverDelay = ms; }
    virtual void SetModalObject(uint32_t id) { m_nModalId = id; }
    virtual uint32_t SetListener(uint32_t id);
    // The object or its nearest focusable ancestor takes the focus; answers the previous focus id, 0 when
    // nothing changed.
    virtual uint32_t SetFocusObject(uint32_t id);
    virtual void SetCursorHandle(HCURSOR cursor);
    virtual void SetCursorVisible(BOOL on);
    virtual void BindListenerEvent(uint32_t code, const EventRecord* templ);
    virtual void UnbindListenerEvent(uint32_t code);
    // Answers 1 when something was posted.
    virtual uint32_t SendEvent(uint32_t code, uint32_t id);

    InputState* GetInputState(InputState* out) const;
    uint32_t GetListener() const { return m_nListenerId; }
    uint32_t GetModalObject() const { return m_nModalId; }
    HCURSOR GetCursorHandle() const { return m_hCursor; }
    BOOL IsCursorShown() const { return m_bCursorShown; }
    BOOL IsInputAccepted() const { return m_bInputAccepted; }
    const BlockPool& GetEventPool() const { return m_poolEvents; }
    const BlockPool& GetStatePool() const { return m_poolStates; }
    // Records raised by this module that have not come back yet.
    bool OwnsEventRecord(const EventRecord* record) const { return m_mapLive.count(record) != 0; }

private:
    ObjectModule* GetObjects();
    CEngineObject* FindObject(uint32_t id);
    void RaiseOn(uint32_t code, uint32_t id) { SendEvent(code, id); }
    void RaiseOnListenerAndHover(uint32_t code);
    void RaiseOnListenerAndFocus(uint32_t code);
    void RaiseChar();
    POINT StateToClient() const;
    bool Moved() const { return m_state.dx != 0 || m_state.dy != 0; }
    bool Accepting() const { return m_bInputAccepted != FALSE; }
    void ShowSystemCursor(BOOL show);

    uint32_t m_nPendingLead;
    // The key of the last key-down: a character can be delivered after its key is already up.
    uint32_t m_nLastKeyPressed = 0;
    BlockPool m_poolStates;
    BlockPool m_poolEvents;
    bool m_bPools;
    InputState m_state;
    uint32_t m_nListenerId;
    uint32_t m_nHoverDelay;
    uint32_t m_nRested;
    uint32_t m_nLastPressTime;
    bool m_bHasLastPress; // a time of 0 is a time like any other
    POINT m_ptLastPress;
    uint32_t m_nDoubleClickTime;
    uint32_t m_nPrevUpdate;
    bool m_bHasPrevUpdate;
    HCURSOR m_hCursor;
    BOOL m_bCursorShown;
    BOOL m_bCursorInside;
    BOOL m_bFirstPressRaised;
    BOOL m_bInputAccepted;
    uint32_t m_nModalId;
    // Each raised record with the state piece it carries (null when its subscription gave param2), so that a
    // record is given back once and only what this module handed out goes back to the pools.
    std::unordered_map<const EventRecord*, void*> m_mapLive;
};
