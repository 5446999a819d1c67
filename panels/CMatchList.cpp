#include "panels/CMatchList.h"

#include <cstring>

#include "app/GameApp.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CMenuItem.h"
#include "net/RequestSenderBase.h"
#include "panels/CMatchRankItem.h"
#include "panels/PanelApp.h"
#include "panels/PanelEvents.h"

void CMatchList::Clear()
{
    CRichTextBox::Clear();
    m_pSelected = nullptr;
}

void CMatchList::ResetTextStyle()
{
    m_crText = 0;
    m_font.lfHeight = 12;
    std::strncpy(m_font.lfFaceName, "宋体", sizeof m_font.lfFaceName - 1);
}

void CMatchList::BuildPlayerMenu()
{
    m_pMenu = CreateCanvas(102, 92, 0xffffff);
    if (!m_pMenu) return;
    m_pMenu->SetBackColor(0xffffff);
    m_pMenu->Clear();
    m_pMenu->DrawBorder(0xE7BFC8, 1);
    m_pMenu->SetDepth(GetDepth() + 100);
    m_pMenu->SetTopLayer();
    AddChild(m_pMenu, 0x1);
    const struct {
        const char* text;
        uint32_t code;
        const char* name;
    } entries[] = {{"查看详细", LIST_EVT_SHOW_DETAILS, nullptr},
                   {"呼叫玩家", LIST_EVT_CALL_PLAYER, "BTN_MATCH_LIST_POPMENU_CALLPLAYER"},
                   {"复制玩家名", LIST_EVT_COPY_NAME, nullptr}};
    int i = 0;
    for (const auto& e : entries) {
        auto* item = new CMenuItem();
        if (!AddObject(item)) {
            delete item;
            continue;
        }
        const EventRecord click = MakeEventRecord(GetId(), e.code);
        item->Create(e.text, 100, 30, 12, 0xffffff, 0, &click);
        if (e.name) {
            item->SetName(e.name);
            m_pCallItem = item;
        }
        item->MoveTo(m_pMenu->GetX(), m_pMenu->GetTop() + 16 + 30 * i++);
        item->SetDepth(m_pMenu->GetDepth() + 0.001);
        m_pMenu->AddChild(item, LINK_FOLLOWER);
    }
    m_pMenu->Hide();
    m_pSelected = nullptr;
}

void CMatchList::SelectItem(CMatchRankItem* pItem)
{
    if (!pItem || pItem == m_pSelected) return;
    if (m_pSelected) m_pSelected->SetHighlight(FALSE);
    pItem->SetHighlight(TRUE);
    m_pSelected = pItem;
    PlaySound("SndSelectBlock", 1, nullptr);
}

void CMatchList::ShowPlayerMenu(BOOL bShow)
{
    if (!m_pMenu) return;
    if (!bShow || !m_pSelected) {
        m_pMenu->Hide();
        m_pMenu->Changed();
        return;
    }
    const double dx = GetRight() - m_pMenu->GetWidth() / 2 - 20 - m_pMenu->GetX();
    const double dy = m_pSelected->GetY() - m_pMenu->GetY();
    m_pMenu->MoveBy(dx, dy);
    CGameApp* pApp = m_app.App();
    if (m_pCallItem)
        m_pCallItem->SetActive(pApp && pApp->GetUserChair(static_cast<int>(m_pSelected->GetUserId())) >= 0 ? TRUE
                                                                                                          : FALSE);
    m_pMenu->Show();
    m_pMenu->Changed();
}

void CMatchList::SendDetailsRequest()
{
    if (!m_pSelected) return;
    if (CRequestSenderBase* sender = m_app.GetSender())
        sender->SendRequest201230(static_cast<int>(m_pSelected->GetUserId()));
}

uint32_t CMatchList::OnEvent(const EventRecord* record)
{
    if (!record) return 1;
    auto* item = dynamic_cast<CMatchRankItem*>(FindObjectById(static_cast<uint32_t>(record->param1)));
    CGameApp* pApp = m_app.App();
    switch (record->code) {
    case LIST_EVT_LBUTTON_DOWN:
        SelectItem(item);
        ShowPlayerMenu(FALSE);
        SendDetailsRequest();
        return 1;
    case LIST_EVT_RBUTTON_DOWN:
        SelectItem(item);
        ShowPlayerMenu(TRUE);
        return 1;
    case LIST_EVT_COPY_NAME:
        if (m_pSelected) m_app.CopyNameToClipboard(m_pSelected->GetName());
        ShowPlayerMenu(FALSE);
        return 1;
    case LIST_EVT_CLOSE_MENU:
        ShowPlayerMenu(FALSE);
        return 1;
    case LIST_EVT_SHOW_DETAILS:
        ShowPlayerMenu(FALSE);
        SendDetailsRequest();
        return 1;
    case LIST_EVT_CALL_PLAYER:
        if (m_pSelected && pApp && !pApp->IsRandomSeatRoom()) {
            const int target = static_cast<int>(m_pSelected->GetUserId());
            const int chair = pApp->GetUserChair(target);
            if (chair >= 0) {
                if (CRequestSenderBase* sender = pApp->GetRequestSender()) sender->HailPlayer(target);
                const HailBody hail{{pApp->GetUserId(), pApp->GetRoomId(), pApp->GetTableNo(), pApp->GetChairNo()},
                                    target, chair, {}};
                m_app.ShowHailLocally(nullptr, hail);
            }
        }
        ShowPlayerMenu(FALSE);
        return 1;
    case LIST_EVT_ENTER:
        if (item) item->SetHighlight(TRUE);
        return 1;
    case LIST_EVT_LEAVE:
        if (item) item->SetHighlight(FALSE);
        return 1;
    default:
        return CRichTextBox::OnEvent(record);
    }
}
