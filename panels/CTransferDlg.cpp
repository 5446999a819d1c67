/*
 * Shared body of the transfer dialogs: it builds the frame, the amount box with its remembered
 * amounts, and the buttons. Derived classes supply the texts, the box position, the history key
 * and the button codes through virtual methods. OnEvent turns those codes into OnOK or Close, and
 * closes the safe box once a finished transfer is acknowledged.
 */
#include "panels/CTransferDlg.h"

#include "app/GameApp.h"
#include "engine/paint/CCanvasObject.h"
#include "panels/CComboBar.h"
#include "panels/CSafeBoxDlg.h"
#include "panels/PanelApp.h"
#include "platform/base/CodePage.h"

namespace {

constexpr COLORREF RULE_COLOUR = 0x64A08C;
// An odd limit can fall inside a two-byte character: sixteen of them take 32 bytes, so fifteen are
// kept, 30 bytes.
constexpr size_t GAME_NAME_BYTES = 31;

} // namespace

void CTransferDlg::SetGameName(const char* pszGameName)
{
    const std::string name = pszGameName ? pszGameName : "";
    // At most 31 bytes, never half a character.
    m_strGameName = name.substr(0, GbkFitLength(name, GAME_NAME_BYTES));
}

void CTransferDlg::Create(const char* pszGameName)
{
    SetName(ObjectName());
    SetGameName(pszGameName);
    BuildFrame(260, 190, CaptionText());
    TransferDialogLayout();
    DrawTexts();
    CreateInputs();
    CreateButtons();
}

// The drawing helpers use m_pCanvas unchecked; DrawTexts must test it first.
void CTransferDlg::DrawNormal(int x, int y, const char* pszText)
{
    m_pCanvas->SetFont(12, 400, "宋体");
    m_pCanvas->SetColor(0, 1.0);
    m_pCanvas->SetSpacing(0, 4);
    m_pCanvas->DrawText(x, y, pszText);
}

void CTransferDlg::DrawGameName(int x, int y)
{
    m_pCanvas->SetFont(20, 800, "宋体");
    m_pCanvas->SetColor(0, 1.0);
    m_pCanvas->SetSpacing(1, 4);
    m_pCanvas->DrawText(x, y, m_strGameName.c_str());
}

void CTransferDlg::DrawRule()
{
    const int w = m_pCanvas->GetSurfaceWidth(), h = m_pCanvas->GetSurfaceHeight();
    m_pCanvas->SetColor(RULE_COLOUR, 1.0);
    m_pCanvas->DrawLine(0, h * 2 / 3 + 15, w, h * 2 / 3 + 15);
}

void CTransferDlg::CreateInputs()
{
    if (!m_pCanvas) return;
    m_pAmountBox = new CComboBar();
    // A box that could not be added is still owned here. The pointer goes back to null, which the
    // other methods test before using the box.
    if (!AddObject(m_pAmountBox)) {
        delete m_pAmountBox;
        m_pAmountBox = nullptr;
        return;
    }
    const RECT k = CanvasRect();
    int x = 0, y = 0;
    AmountBoxCentre(k.right - k.left, k.bottom - k.top, &x, &y);
    m_pAmountBox->SetDepth(GetDepth() + 0.02);
    m_pAmountBox->SetTopLayer();
    m_pAmountBox->MoveTo(k.left + x, k.top + y);
    m_pAmountBox->SetWidth(100);
    // Eight digits reach 99999999 at most, which fits an int.
    m_pAmountBox->SetMaxLength(8);
    AddChild(m_pAmountBox, LINK_BODY);
    m_pAmountBox->Show();
    // The history must be loaded before the list is filled from it.
    LoadLastAmount();
    FillAmountList();
}

void CTransferDlg::CreateButtons()
{
    RECT rc{};
    GetClientRect(&rc);
    // For a client area 160 high the row lies 138 below its top.
    MakeButtonRow(GetTop() + rc.top + (rc.bottom - rc.top) * 7 / 8 - 2, OkCode(), CancelCode());
}

void CTransferDlg::FocusInput()
{
    if (m_pAmountBox) m_pAmountBox->TakeFocus();
}

void CTransferDlg::LoadLastAmount()
{
    if (CGameApp* pApp = m_app.App()) m_history.Load(pApp->GetAppIniPath(), HistoryKey());
}

void CTransferDlg::FillAmountList()
{
    if (!m_pAmountBox) return;
    for (int n : m_history.GetAmounts())
        m_pAmountBox->AddEntry(std::to_string(n).c_str());
}

void CTransferDlg::SaveLastAmount()
{
    // When Add returns false, the drop-down list and the settings file both stay as they were.
    if (!m_history.Add(m_nAmount)) return;
    if (m_pAmountBox) m_pAmountBox->AddEntry(std::to_string(m_nAmount).c_str());
    if (CGameApp* pApp = m_app.App()) m_history.Save(pApp->GetAppIniPath(), HistoryKey());
}

void CTransferDlg::SendToSafeBox(uint32_t nCode)
{
    if (CEngineObject* box = FindObjectByName("SafeBoxDlg")) {
        // The record lives on the stack and is handled within this call, so the receiver must not
        // keep its address.
        const EventRecord r = MakeEventRecord(0, nCode);
        box->OnEvent(&r);
    }
}

void CTransferDlg::CloseSafeBox() { SendToSafeBox(EVT_SAFEBOX_CLOSE); }

uint32_t CTransferDlg::OnEvent(const EventRecord* record)
{
    if (record) {
        if (record->code == OkCode())
            OnOK();
        else if (record->code == CancelCode())
            Close();
        else if (record->code == EVT_TRANSFER_DONE_ACK)
            CloseSafeBox();
    }
    // The base class gets every record, even one handled above, so the object must still exist
    // after Close().
    return CSafeBoxPanel::OnEvent(record);
}
