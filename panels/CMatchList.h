#pragma once
// The tournament's ranking as a scrolling list: a rich text box holding one row object per ranked player, with
// a selected row and a small menu (details, call the player, copy the name).

#include "engine/widgets/CRichTextBox.h"
#include "panels/PanelApp.h"

class CCanvasObject;
class CMatchRankItem;
class CMenuItem;

class CMatchList : public CRichTextBox {
public:
    explicit CMatchList(CPanelApp app) : m_app(app) {}
    ~CMatchList() override = default;

    uint32_t OnEvent(const EventRecord* record) override;
    void Clear() override;

    virtual void BuildPlayerMenu();
    virtual void ResetTextStyle();
    virtual void SelectItem(CMatchRankItem* pItem);
    virtual void ShowPlayerMenu(BOOL bShow);

    CMatchRankItem* GetSelected() const { return m_pSelected; }
    CCanvasObject* GetMenu() const { return m_pMenu; }

private:
    void SendDetailsRequest();

    CMatchRankItem* m_pSelected = nullptr;
    CCanvasObject* m_pMenu = nullptr;
    CMenuItem* m_pCallItem = nullptr;
    CPanelApp m_app;
};
