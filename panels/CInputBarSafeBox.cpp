// The input bar's safe-box entry points: the quick-silver menu, the quick set, and the dialogs the bar owns.
#include "panels/CInputBar.h"

#include <cstring>
#include <string>

#include "app/GameApp.h"
#include "engine/core/EngineEvents.h"
#include "engine/host/RectPanelObject.h"
#include "engine/widgets/CButtonObject.h"
#include "net/RequestSenderBase.h"
#include "panels/CKeyResultDlg.h"
#include "panels/CPopupMenu.h"
#include "panels/CPopupMenuList.h"
#include "panels/CSafeBoxDlg.h"
#include "panels/CSetDepositDlg.h"
#include "panels/PanelApp.h"
#include "panels/CEditBar.h"
#include "panels/PanelEvents.h"

namespace {

constexpr int AMOUNT_ROWS = 6;
constexpr double MENU_DEPTH = 100.0;

// The silver of the player's own chair.
int CurrentSilver(CGameApp* pApp)
{
    if (!pApp) return 0;
    const PlayerRecord* me = pApp->FindUser(pApp->GetUserId());
    return me ? me->nSilver : 0;
}

CString GameName(CGameApp* pApp)
{
    return pApp ? pApp->GetGameName() : CString();
}

void Notice(CGameApp* pApp, const char* pszText)
{
    if (pApp) pApp->ShowConfirmBox(pszText, nullptr, nullptr, 10, SAFEBOX_BOX_NOTICE, "kwf打牌");
}

template <class T> T* MakeDialog(CInputBar* bar, const CPanelApp& app, T*& slot, double depth)
{
    if (slot) return slot;
    slot = new T(app);
    if (!bar->AddObject(slot)) {
        delete slot;
        slot = nullptr;
        return nullptr;
    }
    bar->AddChild(slot, 0x1);
    slot->SetDepth(depth);
    return slot;
}

} // namespace

void CInputBar::LoadQuickSilverAmounts()
{
    CGameApp* pApp = m_app.App();
    const CString file = pApp ? pApp->GetUserDataPath() : CString();
    CSetDepositDlg::LoadAmounts(file, m_quickAmounts);
}

void CInputBar::BuildQuickSilverMenu(int width, int rowHeight)
{
    if (m_pQuickSilverMenu) return;
    auto* menu = new CPopupMenu();
    if (!AddObject(menu)) {
        delete menu;
        return;
    }
    m_pQuickSilverMenu = menu;
    AddChild(menu, 0x1);
    menu->Create(width + 2, rowHeight, 12, 0xBEDCD2);
    menu->SetFocusable(TRUE);
    menu->SetDepth(GetDepth() + MENU_DEPTH);
    for (int i = 0; i < AMOUNT_ROWS; ++i) {
        const EventRecord click = MakeEventRecord(GetId(), EVT_INPUTBAR_QUICK_AMOUNT, static_cast<EventParam>(i));
        menu->AddItem((std::to_string(m_quickAmounts[i]) + " 两").c_str(), &click, 0, FALSE);
        menu->AddSeparator();
    }
    const EventRecord presets = MakeEventRecord(GetId(), EVT_INPUTBAR_OPEN_SET_DEPOSIT);
    menu->AddItem("快速设银", &presets, 0, FALSE);
    menu->AddSeparator();
    const EventRecord box = MakeEventRecord(GetId(), EVT_INPUTBAR_OPEN_SAFEBOX);
    menu->AddItem("保 险 箱", &box, 0, FALSE);
    menu->SetFrameColour(0x0A503C);
    menu->SetBackgrounds(0xBEDCD2, 0x55C8E1, 0x6000);
    menu->CentreTexts();
    menu->SetSeparatorColours(0xAFC8BE, 0xC8E6DC);
    menu->SetSeparatorInset(1);
    menu->Bind(LUMADEX_EVENT_FOCUS_LOST, GetId(), EVT_INPUTBAR_MENU_FOCUS_LOST, 0, 0);
    const char* icons[2] = {"快速设银图标", "保险箱图标"};
    for (int i = 0; i < 2; ++i)
        if (CPopupMenuList* row = menu->ItemAt(AMOUNT_ROWS + i)) {
            ImageRefState icon;
            FindResource(&icon, icons[i], 0);
            row->SetIcon(icon);
            row->SetState(0);
        }
    menu->Hide();
}

void CInputBar::ToggleQuickSilverMenu(BOOL show)
{
    if (!m_pQuickSilverMenu) return;
    CPopupMenu* menu = m_pQuickSilverMenu;
    auto* button = dynamic_cast<CButtonObject*>(FindObjectByName("系统栏划银按钮"));
    if (!show) {
        menu->Hide();
        menu->Changed();
        return;
    }
    if (button && button->IsDown()) {
        button->SetDown(0);
        SetFocusObject(0);
        menu->Hide();
        menu->Changed();
        return;
    }
    if (button) button->SetDown(1);
    SetFocusObject(menu->GetId());
    ImageRefState bar;
    FindResource(&bar, "SystemInputBar", 0);
    auto* area = dynamic_cast<CRectPanelObject*>(FindObjectByName("SubSystem"));
    RECT rc{static_cast<LONG>(GetLeft()), static_cast<LONG>(GetTop()), static_cast<LONG>(GetRight()),
            static_cast<LONG>(GetBottom())};
    if (area) area->GetRect(&rc);
    const double right = rc.right, bottom = rc.bottom;
    menu->MoveTo(right - menu->GetWidth() / 2 - 50, bottom - bar.height - menu->GetHeight() / 2);
    menu->Show();
    menu->Changed();
}

void CInputBar::UpdateQuickSilverMenu()
{
    if (!m_pQuickSilverMenu) return;
    for (int i = 0; i < AMOUNT_ROWS; ++i)
        if (CPopupMenuList* row = m_pQuickSilverMenu->ItemAt(i))
            row->SetCaption((std::to_string(m_quickAmounts[i]) + " 两").c_str());
    m_pQuickSilverMenu->CentreTexts();
    CGameApp* pApp = m_app.App();
    if (pApp && pApp->CanMoveSilver()) return;
    for (int i = 0; i < AMOUNT_ROWS; ++i)
        if (CPopupMenuList* row = m_pQuickSilverMenu->ItemAt(i)) {
            row->SetBold(TRUE);
            row->SetState(0);
            row->SetActive(FALSE);
        }
}

void CInputBar::OpenSafeBox()
{
    CRequestSenderBase* pSender = m_app.GetSender();
    if (!pSender) return;
    SafeBoxOpenReply reply;
    CString strError;
    DWORD dwCode = 0;
    m_app.StatusText("正在打开保险箱，请稍等......", TRUE);
    const BOOL bOpen = pSender->OpenSafeBox(strError, reply, dwCode);
    m_app.StatusText("正在打开保险箱，请稍等......", FALSE);
    if (!bOpen) {
        Notice(m_app.App(), "保险箱打开失败。");
        return;
    }
    const int32_t nStored = reply.nStored;
    if (!m_pSafeBoxDlg) {
        if (!MakeDialog(this, m_app, m_pSafeBoxDlg, 89900)) return;
        m_pSafeBoxDlg->Create(nStored);
        m_pSafeBoxDlg->MakeDraggable(TRUE);
    } else if (nStored != m_pSafeBoxDlg->GetStoredSilver() && nStored >= 0) {
        m_pSafeBoxDlg->SetStoredSilver(nStored);
        m_pSafeBoxDlg->DrawTexts();
    }
    m_pSafeBoxDlg->ShowCentred();
    PlaySound("snd_msg", 1, nullptr);
}

void CInputBar::OpenSetDepositDlg()
{
    if (!m_pSetDepositDlg) {
        if (!MakeDialog(this, m_app, m_pSetDepositDlg, 89990)) return;
        m_pSetDepositDlg->Create();
        m_pSetDepositDlg->MakeDraggable(TRUE);
    }
    m_pSetDepositDlg->ShowAmounts(m_quickAmounts);
    m_pSetDepositDlg->ShowCentred();
}

void CInputBar::OpenKeyResultDlg(BOOL show, int code, int ownerKind)
{
    if (!show) {
        if (m_pKeyResultDlg) m_pKeyResultDlg->Close();
        return;
    }
    if (!m_pKeyResultDlg) {
        if (!MakeDialog(this, m_app, m_pKeyResultDlg, 89980)) return;
        m_pKeyResultDlg->Create(code);
        m_pKeyResultDlg->MakeDraggable(TRUE);
    }
    m_pKeyResultDlg->SetCode(code);
    m_pKeyResultDlg->DrawTexts();
    m_pKeyResultDlg->ClearInput();
    m_pKeyResultDlg->SetOwnerKind(ownerKind);
    m_pKeyResultDlg->ShowCentred();
    if (m_pKeyResultDlg->GetResultBox()) m_pKeyResultDlg->GetResultBox()->TakeFocus();
}

int CInputBar::GetKeyResult() { return m_pKeyResultDlg ? m_pKeyResultDlg->GetResult() : 0; }

void CInputBar::ForgetKeyResult()
{
    if (m_pKeyResultDlg) m_pKeyResultDlg->ForgetResult();
}

void CInputBar::TakeSilver(int target, int keyResult)
{
    if (target == 0) target = m_nPendingTarget;
    const int silver = CurrentSilver(m_app.App());
    CRequestSenderBase* pSender = m_app.GetSender();
    if (target <= silver || !pSender) return;
    const int delta = target - silver;
    CString strText;
    m_app.StatusText("正在取银子，请您稍等......", TRUE);
    const BOOL bDone = pSender->TakeSilver(strText, delta, keyResult);
    m_app.StatusText("正在取银子，请您稍等......", FALSE);
    if (bDone)
        strText.Format("设定成功。\r\n\r\n(已经从保险箱中取出 %d 两，%s当前有银子 %d 两)", delta,
                       GameName(m_app.App()).GetString(), target);
    Notice(m_app.App(), strText);
}

void CInputBar::QuickSetSilver(int target)
{
    const int silver = CurrentSilver(m_app.App());
    // A preset from the player's own file may be anything; no amount below one goes out.
    if (target <= 0) {
        Notice(m_app.App(), "请输入银子数额。");
        return;
    }
    if (target == silver) {
        Notice(m_app.App(), "当前银子等于设定值。");
        return;
    }
    CRequestSenderBase* pSender = m_app.GetSender();
    if (!pSender) return;
    if (target < silver) {
        int amount = silver - target;
        CString strText;
        DWORD dwCode = 0;
        m_app.StatusText("正在存银子，请您稍候......", TRUE);
        const BOOL bDone = pSender->SaveSilver(strText, amount, dwCode);
        m_app.StatusText("正在存银子，请您稍候......", FALSE);
        if (bDone)
            strText.Format("设定成功。\r\n\r\n(已经存入保险箱 %d 两，%s当前有银子 %d 两)", silver - target,
                           GameName(m_app.App()).GetString(), target);
        Notice(m_app.App(), strText);
    } else {
        m_nPendingTarget = target;
        SafeBoxQueryReply reply;
        CString strError;
        DWORD dwCode = 0;
        m_app.StatusText("正在查询保护密码，请稍等......", TRUE);
        const BOOL bAsked = pSender->QuerySafeBox(strError, reply, dwCode);
        m_app.StatusText("正在查询保护密码，请稍等......", FALSE);
        if (bAsked) {
            const int32_t nCode = reply.nCode;
            OpenKeyResultDlg(TRUE, nCode, 1);
        } else {
            TakeSilver(target, 0);
        }
    }
    if (m_pSafeBoxDlg && m_pSafeBoxDlg->IsVisible()) m_pSafeBoxDlg->Refresh();
}

void CInputBar::RecentreDialogs()
{
    for (CSafeBoxPanel* dlg : {static_cast<CSafeBoxPanel*>(m_pSafeBoxDlg), static_cast<CSafeBoxPanel*>(m_pSetDepositDlg),
                               static_cast<CSafeBoxPanel*>(m_pKeyResultDlg)})
        if (dlg && dlg->IsVisible()) dlg->ShowCentred();
    if (m_pSafeBoxDlg) m_pSafeBoxDlg->RecentreChildren();
}
