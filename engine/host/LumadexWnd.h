#pragma once
// The window the engine runs in. It embeds the core, creates and loads the five engine modules, adds the
// scene root, drives the engine with a 5 ms window timer, hands every mouse and keyboard message to the
// input module at once, has the paint module present its output on WM_PAINT and gives WM_COPYDATA to the
// scene root. The application's frame windows derive from it and put their own handlers in front.

#include <cstdint>

#include "engine/core/GameCore.h"
#include "platform/mfc/MfcWnd.h"

class CRectPanelObject;
class EngineModule;
class InputModule;

// The period of the engine timer, in ms. An engine whose next work is further off than one period rests: its
// timer fires when that work falls due, on the grid of these ticks (not at all when nothing is due), until
// work arrives, so that an idle game does not wake the machine 200 times a second.
constexpr UINT LUMADEX_TICK_MS = 5;
// The first engine timer id of the process; each started host window takes the next one.
constexpr uint32_t LUMADEX_FIRST_TIMER_ID = 19840323;

// The modules a host window loads, in load order. Any may be null (left out).
struct LumadexModules {
    EngineModule* resource;
    EngineModule* object;
    EngineModule* paint;
    EngineModule* music;
    EngineModule* input;
};
// Makes the modules Start loads; the resource module is made only when Start was given none.
using LumadexModuleFactory = void (*)(LumadexModules* out, bool withResource);
// Null restores the built-in modules.
void SetLumadexModuleFactory(LumadexModuleFactory factory);

class CLumadexWnd : public CWnd {
    DECLARE_DYNCREATE(CLumadexWnd)
public:
    CLumadexWnd();
    ~CLumadexWnd() override;

    using CWnd::Create;
    // A window of a class with no cursor, brush or icon and no double clicks.
    virtual BOOL Create(LPCSTR lpszWindowName, DWORD dwStyle, DWORD dwExStyle, const RECT& rect, CWnd* pParentWnd);
    // Once, after Create: loads the modules, registers the scene root and starts the engine timer.
    virtual void Start(CRectPanelObject* scene, EngineModule* resourceModule);
    // Hands a new client size to the paint module, the view and the scene root.
    virtual void OnResized();
    virtual void Tick();
    virtual int GetClientWidth() { return m_nClientWidth; }
    virtual int GetClientHeight() { return m_nClientHeight; }

    // Null before Start and after the window is destroyed.
    CRectPanelObject* GetScene() const { return m_pScene; }
    GameCore& GetCore() { return m_core; }
    uint32_t GetTimerId() const { return m_nTimerId; }

    void OnPaint() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnDestroy() override;
    BOOL OnEraseBkgnd(HDC hDC) override;
    void OnWindowPosChanging(WINDOWPOS* lpwndpos) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    void OnRButtonDown(UINT nFlags, CPoint point) override;
    void OnRButtonUp(UINT nFlags, CPoint point) override;
    void OnMButtonDown(UINT nFlags, CPoint point) override;
    void OnMButtonUp(UINT nFlags, CPoint point) override;
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct) override;
    void OnKillFocus(CWnd* pNewWnd) override;

private:
    static void TimerProc(HWND hWnd, UINT uMsg, UINT_PTR nIDEvent, DWORD dwTime);
    // After a tick: lets the engine rest until its next work, or wakes it when that is near.
    void PaceTimer();
    static void WakeTimer(void* user);
    // Null while the input module is not loaded: the input handlers then do nothing at all. Otherwise wakes
    // a resting engine: every input handler asks first.
    InputModule* Input();

    CRectPanelObject* m_pScene;
    uint32_t m_nTimerId;
    // The timer's period now: LUMADEX_TICK_MS, a rest's wait, or 0 while killed.
    UINT m_nTimerPeriod = 0;
    int m_nClientWidth;
    int m_nClientHeight;
    GameCore m_core;
};
