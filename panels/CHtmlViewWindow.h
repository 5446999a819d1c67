#pragma once
// The engine object a web view shows its page on, the stand-in of the browser's child window: a canvas laid over
// the scene, whose pointer and wheel input it hands to its view, and the ticks on which the view collects what its
// worker thread fetched. The view and its window forget each other when either goes.

#include <cstdint>

#include "engine/host/PanelObject.h"

class CCanvasObject;
class CFixHtmlView;

constexpr uint32_t HTMLWND_EVT_MOVE = 80000002;
constexpr uint32_t HTMLWND_EVT_DOWN = 80000003;
constexpr uint32_t HTMLWND_EVT_UP = 80000004;
constexpr uint32_t HTMLWND_EVT_LEAVE = 80000005;
constexpr uint32_t HTMLWND_EVT_WHEEL_UP = 80000006;
constexpr uint32_t HTMLWND_EVT_WHEEL_DOWN = 80000007;
constexpr uint32_t HTMLWND_EVT_POLL = 80000008;
// The posted link commands of the view (the browser's UM_WEB_LINK, 0x85B9).
constexpr uint32_t HTMLWND_EVT_WEB_LINK = 80000009;
constexpr uint32_t HTMLWND_POLL_MS = 25;

class CHtmlViewWindow : public CPanelObject {
public:
    explicit CHtmlViewWindow(CFixHtmlView* pView) : m_pView(pView) {}
    ~CHtmlViewWindow() override;

    uint32_t OnEvent(const EventRecord* record) override;

    // The canvas, width x height, white.
    BOOL Create(int nWidth, int nHeight);
    // The window's top-left corner at (x, y), its size w x h.
    void MoveWindow(int x, int y, int w, int h);
    // Collects the view's fetches every few ms until StopPolling.
    void StartPolling();
    void StopPolling();
    void PostWebLink();
    void ForgetView() { m_pView = nullptr; }

    CCanvasObject* GetCanvas() const { return m_pCanvas; }
    bool IsPolling() const { return m_nPoll != 0; }

private:
    CFixHtmlView* m_pView;
    CCanvasObject* m_pCanvas = nullptr;
    uint64_t m_nPoll = 0;
};
