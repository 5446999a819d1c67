#pragma once
// The thin bar between the table and the system area ("SplitterBar") with the arrow that collapses the side
// panel or brings it back; the scene root sizes and places it and reads whether the panel is out.

#include "app/SplitterPort.h"
#include "engine/host/PanelObject.h"
#include "panels/PanelApp.h"

class CCanvasObject;

// The splitter's own events.
constexpr uint32_t EVT_SPLITTER_ARROW_ENTER = 80000002;
constexpr uint32_t EVT_SPLITTER_ARROW_LEAVE = 80000003;
constexpr uint32_t EVT_SPLITTER_ARROW_PRESS = 80000004;

class CSplitterBar : public CPanelObject, public CSplitterPort {
public:
    explicit CSplitterBar(CPanelApp app) : m_app(app) {}
    ~CSplitterBar() override = default;

    void OnCreate() override;
    uint32_t OnEvent(const EventRecord* record) override;

    virtual void Layout();
    virtual void Redraw();
    // Stores the state only (0 expanded, 1 collapsed).
    virtual void SetState(int nState) { m_nState = nState; }
    virtual int GetState() { return m_nState; }

    // The scene root's view of the bar.
    CEngineObject* GetSplitterObject() override { return this; }
    void SetCollapsed(BOOL bCollapsed) override;
    BOOL IsExpanded() override { return m_nState == 0 ? TRUE : FALSE; }
    void LayoutButtons() override { Layout(); }

    CCanvasObject* GetArrow() const { return m_pArrow; }

private:
    void DrawArrow(uint32_t frame);
    const char* ArrowImage() const { return m_nState == 0 ? "箭头右" : "箭头左"; }

    int m_nState = 0;
    CCanvasObject* m_pArrow = nullptr;
    CCanvasObject* m_pBody = nullptr;
    CPanelApp m_app;
};
