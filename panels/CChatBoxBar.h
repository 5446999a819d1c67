#pragma once
// The chat box of the system area ("ChatBox"): the chat control on the box's background pictures, and the face
// panel it opens under the system bar's face button. Notices and chat lines reach it from the system area.

#include "engine/host/PanelObject.h"
#include "panels/PanelApp.h"

class CChatBoxCtrl;
class CFacePanel;

class CChatBoxBar : public CPanelObject {
public:
    explicit CChatBoxBar(CPanelApp app) : m_app(app) {}
    ~CChatBoxBar() override = default;

    void OnCreate() override;
    uint32_t OnEvent(const EventRecord* record) override;

    virtual void Layout();
    virtual void ToggleFacePanel();
    virtual void LoadFaceIndex();
    virtual void PlaceFacePanel();
    virtual void Clear();
    // The style reset, the text, the view at the end.
    virtual void AddSystemText(const char* pszText);
    // The notice file: links allowed while it is read, sizes up to 300 from then on.
    virtual void AppendMessage(const char* pszText);

    CChatBoxCtrl* GetCtrl() const { return m_pCtrl; }
    CFacePanel* GetFacePanel() const { return m_pFacePanel; }

private:
    CChatBoxCtrl* m_pCtrl = nullptr;
    CFacePanel* m_pFacePanel = nullptr;
    CPanelApp m_app;
};
