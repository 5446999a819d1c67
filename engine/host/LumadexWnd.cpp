#include "engine/host/LumadexWnd.h"

#include <atomic>

#include "engine/host/RectPanelObject.h"
#include "engine/image/ResourceModule.h"
#include "engine/paint/GdiPaintModule.h"
#include "engine/scene/InputModule.h"
#include "engine/scene/ObjectModule.h"
#include "engine/sound/MusicModule.h"
#include "platform/mfc/Afx.h"
#include "platform/window/Input.h"

IMPLEMENT_DYNCREATE(CLumadexWnd, CWnd)

namespace {

// Shared by every host window of the process.
std::atomic<uint32_t> g_nNextTimerId{LUMADEX_FIRST_TIMER_ID};

void MakeBuiltInModules(LumadexModules* out, bool withResource)
{
    out->resource = withResource ? new ResourceModule() : nullptr;
    out->object = new ObjectModule();
    out->paint = new GdiPaintModule();
    out->music = new MusicModule();
    out->input = new InputModule();
}

LumadexModuleFactory g_pfnModuleFactory = MakeBuiltInModules;

} // namespace

void SetLumadexModuleFactory(LumadexModuleFactory factory)
{
    g_pfnModuleFactory = factory ? factory : MakeBuiltInModules;
}

CLumadexWnd::CLumadexWnd() : m_pScene(nullptr), m_nTimerId(0), m_nClientWidth(0), m_nClientHeight(0) {}

CLumadexWnd::~CLumadexWnd()
{
    // While this is still the window's object, so that the engine is unloaded and its timer killed first.
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CLumadexWnd::Create(LPCSTR lpszWindowName, DWORD dwStyle, DWORD dwExStyle, const RECT& rect, CWnd* pParentWnd)
{
    LPCSTR cls = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    return CreateEx(dwExStyle, cls, lpszWindowName, dwStyle, rect, pParentWnd, 0, nullptr);
}

void CLumadexWnd::Start(CRectPanelObject* scene, EngineModule* resourceModule)
{
    LumadexModules modules{};
    g_pfnModuleFactory(&modules, resourceModule == nullptr);
    if (resourceModule) {
        delete modules.resource;
        modules.resource = resourceModule;
    }
    m_core.Init(m_hWnd);
    // A refused module has been deleted by the core; the engine runs with the others.
    if (modules.resource) m_core.LoadModule(modules.resource, TRUE, TRUE);
    if (modules.object) m_core.LoadModule(modules.object, TRUE, FALSE);
    if (modules.paint) m_core.LoadModule(modules.paint, TRUE, TRUE);
    if (modules.music) m_core.LoadModule(modules.music, TRUE, FALSE);
    if (modules.input) m_core.LoadModule(modules.input, TRUE, TRUE);

    if (auto* objects = dynamic_cast<ObjectModule*>(m_core.FindModule(LUMADEX_MODULE_OBJECT))) {
        if (auto* paint = dynamic_cast<PaintModule*>(m_core.FindModule(LUMADEX_MODULE_PAINT)))
            paint->SetViewSize(static_cast<uint32_t>(m_nClientWidth), static_cast<uint32_t>(m_nClientHeight));
        objects->SetViewCentre(m_nClientWidth / 2, m_nClientHeight / 2);
        objects->SetViewSize(m_nClientWidth, m_nClientHeight);
        m_pScene = scene;
        // The scene's parts each ask for a whole redraw as they are made and laid out; the first frame is
        // drawn once, when all of them are there.
        if (scene) {
            ObjectModule::DrawingHold hold(*objects);
            objects->AddObject(scene, nullptr);
            scene->OnViewResized();
        }
        objects->RedrawAll();
    }

    m_nTimerId = g_nNextTimerId.fetch_add(1);
    m_core.SetWakeHook(WakeTimer, this);
    m_nTimerPeriod = LUMADEX_TICK_MS;
    ::SetTimer(m_hWnd, m_nTimerId, LUMADEX_TICK_MS, TimerProc);
}

void CLumadexWnd::PaceTimer()
{
    if (!m_nTimerId || !m_hWnd) return;
    const uint32_t wait = m_core.GetWakeDelay();
    if (wait <= LUMADEX_TICK_MS) {
        m_core.Wake();
        if (m_nTimerPeriod != LUMADEX_TICK_MS) {
            m_nTimerPeriod = LUMADEX_TICK_MS;
            ::SetTimer(m_hWnd, m_nTimerId, LUMADEX_TICK_MS, TimerProc);
        }
        return;
    }
    m_core.Rest();
    if (wait == ENGINE_NO_WAKE) {
        if (m_nTimerPeriod != 0) ::KillTimer(m_hWnd, m_nTimerId);
        m_nTimerPeriod = 0;
        return;
    }
    // A whole number of ticks: work due in 200 ms runs at the tick it would have run at, and the ticks that
    // would have found nothing to do are left out.
    const UINT period = (wait + LUMADEX_TICK_MS - 1) / LUMADEX_TICK_MS * LUMADEX_TICK_MS;
    if (period == m_nTimerPeriod) return;
    m_nTimerPeriod = period;
    ::SetTimer(m_hWnd, m_nTimerId, period, TimerProc);
}

void CLumadexWnd::WakeTimer(void* user)
{
    auto* wnd = static_cast<CLumadexWnd*>(user);
    if (!wnd->m_nTimerId || !wnd->m_hWnd || wnd->m_nTimerPeriod == LUMADEX_TICK_MS) return;
    wnd->m_nTimerPeriod = LUMADEX_TICK_MS;
    ::SetTimer(wnd->m_hWnd, wnd->m_nTimerId, LUMADEX_TICK_MS, TimerProc);
}

void CLumadexWnd::OnResized()
{
    if (auto* paint = dynamic_cast<PaintModule*>(m_core.FindModule(LUMADEX_MODULE_PAINT)))
        paint->SetViewSize(static_cast<uint32_t>(m_nClientWidth), static_cast<uint32_t>(m_nClientHeight));
    auto* objects = dynamic_cast<ObjectModule*>(m_core.FindModule(LUMADEX_MODULE_OBJECT));
    if (!objects) return;
    objects->SetViewCentre(m_nClientWidth / 2, m_nClientHeight / 2);
    objects->SetViewSize(m_nClientWidth, m_nClientHeight);
    if (m_pScene) {
        ObjectModule::DrawingHold hold(*objects);
        m_pScene->OnViewResized();
    }
    objects->RedrawAll();
}

void CLumadexWnd::Tick()
{
    m_core.Tick();
}

void CLumadexWnd::TimerProc(HWND hWnd, UINT, UINT_PTR, DWORD)
{
    // The most derived window's Tick, so that a frame can extend it; the window may be gone after it.
    if (auto* wnd = dynamic_cast<CLumadexWnd*>(CWnd::FromHandlePermanent(hWnd))) wnd->Tick();
    if (auto* wnd = dynamic_cast<CLumadexWnd*>(CWnd::FromHandlePermanent(hWnd))) wnd->PaceTimer();
}

InputModule* CLumadexWnd::Input()
{
    auto* input = dynamic_cast<InputModule*>(m_core.FindModule(LUMADEX_MODULE_INPUT));
    if (input) m_core.Wake();
    return input;
}

void CLumadexWnd::OnPaint()
{
    m_core.SendCommand(LUMADEX_MODULE_PAINT, LUMADEX_CMD_PRESENT, 0, 0);
    // Validates the window.
    Default();
}

void CLumadexWnd::OnSize(UINT, int cx, int cy)
{
    Default();
    // What changed while the window was minimised is drawn once it is back.
    m_core.Wake();
    // Minimising reports 0 x 0; restoring to the same size changes nothing.
    if (cx == 0 || cy == 0) return;
    if (cx == m_nClientWidth && cy == m_nClientHeight) return;
    m_nClientWidth = cx;
    m_nClientHeight = cy;
    OnResized();
}

void CLumadexWnd::OnDestroy()
{
    m_core.SetWakeHook(nullptr, nullptr);
    m_core.UnloadAll();
    m_pScene = nullptr;
    if (m_nTimerId) ::KillTimer(m_hWnd, m_nTimerId);
    m_nTimerPeriod = 0;
    Default();
}

BOOL CLumadexWnd::OnEraseBkgnd(HDC)
{
    return TRUE;
}

void CLumadexWnd::OnWindowPosChanging(WINDOWPOS*)
{
    Default();
}

BOOL CLumadexWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    // The class has no cursor: only the engine sets it.
    if (InputModule* input = Input()) input->OnSetCursor();
    return FALSE;
}

void CLumadexWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    if (InputModule* input = Input()) input->OnMouseMove(point.x, point.y, nFlags);
}

void CLumadexWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    InputModule* input = Input();
    if (!input) return;
    SetFocus();
    SetCapture();
    input->OnLButtonDown(point.x, point.y, nFlags);
}

void CLumadexWnd::OnLButtonUp(UINT nFlags, CPoint point)
{
    InputModule* input = Input();
    if (!input) return;
    ::ReleaseCapture();
    input->OnLButtonUp(point.x, point.y, nFlags);
}

void CLumadexWnd::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (InputModule* input = Input()) input->OnLButtonDblClk(point.x, point.y, nFlags);
}

void CLumadexWnd::OnRButtonDown(UINT nFlags, CPoint point)
{
    InputModule* input = Input();
    if (!input) return;
    SetCapture();
    input->OnRButtonDown(point.x, point.y, nFlags);
}

void CLumadexWnd::OnRButtonUp(UINT nFlags, CPoint point)
{
    InputModule* input = Input();
    if (!input) return;
    ::ReleaseCapture();
    input->OnRButtonUp(point.x, point.y, nFlags);
}

void CLumadexWnd::OnMButtonDown(UINT nFlags, CPoint point)
{
    if (InputModule* input = Input()) input->OnMButtonDown(point.x, point.y, nFlags);
}

void CLumadexWnd::OnMButtonUp(UINT nFlags, CPoint point)
{
    if (InputModule* input = Input()) input->OnMButtonUp(point.x, point.y, nFlags);
}

BOOL CLumadexWnd::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    InputModule* input = Input();
    if (!input) return FALSE;
    POINT client = pt;
    ScreenToClient(&client);
    return input->OnMouseWheel(client.x, client.y, zDelta, nFlags);
}

void CLumadexWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (InputModule* input = Input()) input->OnKeyDown(nChar, nRepCnt, nFlags);
}

void CLumadexWnd::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (InputModule* input = Input()) input->OnKeyUp(nChar, nRepCnt, nFlags);
}

void CLumadexWnd::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (InputModule* input = Input()) input->OnChar(nChar, nRepCnt, nFlags);
}

BOOL CLumadexWnd::OnCopyData(CWnd*, COPYDATASTRUCT* pCopyDataStruct)
{
    // The scene root checks the sender and the sizes of what it reads.
    if (m_pScene && pCopyDataStruct) m_pScene->OnCopyData(pCopyDataStruct);
    return static_cast<BOOL>(Default());
}

void CLumadexWnd::OnKillFocus(CWnd*)
{
    if (InputModule* input = Input()) input->OnKillFocus();
    Default();
}
