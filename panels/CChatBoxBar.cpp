/*
 * Hosts a rich-text box for chat and a panel of faces that is built the first time it is asked
 * for. Layout sizes the box, paints its background and places the panel; added text scrolls the
 * box to its end. ToggleFacePanel and the focus-lost event in OnEvent share the face button's down
 * state, which tells whether the panel counts as open.
 */
#include "panels/CChatBoxBar.h"

#include "app/GameApp.h"
#include "app/MainGameBase.h"
#include <cstring>
#include <string>

#include "engine/core/EngineEvents.h"
#include "engine/core/NameKey.h"
#include "engine/image/ResourceModule.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CButtonObject.h"
#include "panels/CChatBoxCtrl.h"
#include "panels/CFacePanel.h"
#include "panels/PanelApp.h"
#include "panels/PanelEvents.h"

namespace {

constexpr uint32_t CHAT_BOX_FLAGS = 0x40f;
constexpr int32_t CHAT_BOX_EXTRA = 0x200;
constexpr int FACE_COLUMNS = 10;
constexpr int FACE_ROWS = 8;
constexpr int FACE_CELL = 32;
constexpr int FACE_SPACING = 2;
constexpr double FACE_PANEL_DEPTH = 10000.0;

// Looked up by name at each use; the result is null when no button of that name is found, and the
// callers go on without it.
CButtonObject* FaceButton(CServiceObject* from)
{
    return dynamic_cast<CButtonObject*>(from->FindObjectByName("系统栏表情按钮"));
}

} // namespace

void CChatBoxBar::OnCreate()
{
    SetName("ChatBox");
    m_pCtrl = new CChatBoxCtrl(m_app);
    if (!AddObject(m_pCtrl)) {
        delete m_pCtrl;
        m_pCtrl = nullptr;
        return;
    }
    AddChild(m_pCtrl, LINK_BODY);
    m_pCtrl->Create(100, 50, CHAT_BOX_FLAGS, CHAT_BOX_EXTRA);
    m_pCtrl->SetBackColor(0xff00ff);
    m_pCtrl->Show();
    m_pCtrl->SetMaxFontSize(30);
    m_pCtrl->SetFontSize(12);
    m_pCtrl->SetTextColor(0);
    m_pCtrl->SetLineSpacing(5);
    Layout();
}

void CChatBoxBar::Layout()
{
    PlaceFacePanel();
    if (!m_pCtrl) return;
    const int w = static_cast<int>(GetWidth());
    const int h = static_cast<int>(GetHeight());
    if (w < 1 || h < 1) return;
    m_pCtrl->MoveTo(GetX(), GetY());
    m_pCtrl->SetBackSize(w, h);
    ImageRefState top, tile;
    FindResource(&top, "SystemChatBox1", 0);
    FindResource(&tile, "SystemChatBox2", 0);
    if (top.record) m_pCtrl->DrawBackImage(&top, 0, 0, w, top.height);
    // The tiles fill the space from below the top picture to the bottom. A tile height of 0 would
    // not advance y, and the loop would not end.
    if (tile.record && tile.height > 0)
        for (int y = top.height; y < h; y += tile.height)
            m_pCtrl->DrawBackImage(&tile, 0, y, w, tile.height);
    m_pCtrl->SetMargins(0, 0);
    m_pCtrl->SetTextAreaSize(w - 12, h - 7);
    m_pCtrl->Changed();
}

void CChatBoxBar::Clear()
{
    if (m_pCtrl) m_pCtrl->Clear();
}

void CChatBoxBar::AddSystemText(const char* pszText)
{
    if (!m_pCtrl || !pszText) return;
    m_pCtrl->ResetStyle();
    m_pCtrl->AddText(pszText);
    m_pCtrl->ScrollToEnd();
}

void CChatBoxBar::AppendMessage(const char* pszText)
{
    if (!m_pCtrl || !pszText) return;
    m_pCtrl->ResetStyle();
    // Links are switched on for this text and off again afterwards if they were off, so the box's
    // own setting outlasts the message.
    const bool bLinks = (m_pCtrl->GetBoxFlags() & RICHTEXT_LINKS) != 0;
    if (!bLinks) m_pCtrl->EnableLinks(TRUE);
    m_pCtrl->SetMaxFontSize(3000);
    m_pCtrl->AddText(pszText);
    m_pCtrl->ScrollToEnd();
    if (!bLinks) m_pCtrl->EnableLinks(FALSE);
    m_pCtrl->SetMaxFontSize(300);
}

void CChatBoxBar::LoadFaceIndex()
{
    if (!m_pFacePanel) return;
    std::string text;
    ResourceModule* resources = GetResourceModule();
    const ResourceEntry* entry = resources ? resources->ReadEntry(MakeNameKey("表情索引.text")) : nullptr;
    // The length stops at the first NUL or at the entry's size, so data without a NUL is not read
    // past its end. Without the entry the text stays empty.
    if (entry && entry->data)
        text.assign(reinterpret_cast<const char*>(entry->data),
                    strnlen(reinterpret_cast<const char*>(entry->data), entry->size));
    for (const FaceEntry& face : CFacePanel::ParseFaceIndex(text.c_str()))
        m_pFacePanel->AddFace(face.name.c_str(), face.code.c_str(), face.number);
    m_pFacePanel->DrawPage();
}

void CChatBoxBar::PlaceFacePanel()
{
    if (!m_pFacePanel) return;
    CEngineObject* area = FindObjectByName("SubSystem");
    auto* rectArea = dynamic_cast<CRectPanelObject*>(area);
    RECT rc{0, 0, 0, 0};
    if (rectArea) rectArea->GetRect(&rc);
    int inputHeight = 0;
    ImageRefState bar;
    FindResource(&bar, "SystemInputBar", 0);
    inputHeight = bar.height;
    // MoveTo takes the centre: the panel's right edge ends 50 left of the area's, and its bottom
    // edge rests on top of the input bar. With an area ending at 1000 and a panel 340 wide, the
    // centre is at 780.
    m_pFacePanel->MoveTo(static_cast<int>(rc.right - m_pFacePanel->GetWidth() / 2 - 50),
                         static_cast<int>(rc.bottom - inputHeight - m_pFacePanel->GetHeight() / 2));
    m_pFacePanel->SetDepth(FACE_PANEL_DEPTH);
}

void CChatBoxBar::ToggleFacePanel()
{
    CButtonObject* button = FaceButton(this);
    if (!m_pFacePanel) {
        m_pFacePanel = new CFacePanel();
        if (!AddObject(m_pFacePanel)) {
            delete m_pFacePanel;
            m_pFacePanel = nullptr;
            return;
        }
        AddChild(m_pFacePanel, 0x1);
        m_pFacePanel->Create(FACE_COLUMNS, FACE_ROWS, FACE_CELL, FACE_SPACING);
        m_pFacePanel->Show();
        m_pFacePanel->SetFocusable(TRUE);
        m_pFacePanel->Changed();
        m_pFacePanel->Bind(LUMADEX_EVENT_FOCUS_LOST, GetId(), EVT_CHATBAR_FACE_FOCUS_LOST, 0, 0);
        PlaceFacePanel();
        LoadFaceIndex();
        SetFocusObject(m_pFacePanel->GetId());
        if (button) button->SetDown(1);
    } else if (button && button->IsDown()) {
        // The button's state decides, not the panel's visibility; without a button each later call
        // shows the panel.
        m_pFacePanel->Hide();
        SetFocusObject(0);
        button->SetDown(0);
    } else {
        m_pFacePanel->Show();
        PlaceFacePanel();
        m_pFacePanel->DrawPage();
        SetFocusObject(m_pFacePanel->GetId());
        if (button) button->SetDown(1);
    }
    m_pFacePanel->Changed();
}

uint32_t CChatBoxBar::OnEvent(const EventRecord* record)
{
    if (record && record->code == EVT_CHATBAR_FACE_FOCUS_LOST) {
        const InputState* state = FromEventParam<const InputState>(record->param2);
        CButtonObject* button = FaceButton(this);
        // A press on the button can also take the focus from the panel. Were the panel hidden and
        // the button raised here, ToggleFacePanel would find the button up and open the panel
        // again, so that case is left to it.
        const bool overButton = state && button && button->HitTest(state->x, state->y);
        if (m_pFacePanel && m_pFacePanel->IsVisible() && !overButton) {
            if (button) button->SetDown(0);
            m_pFacePanel->Hide();
            m_pFacePanel->Changed();
        } else if (button && !overButton) {
            button->SetDown(0);
        }
        return 1;
    }
    return CPanelObject::OnEvent(record);
}
