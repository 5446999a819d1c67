/*
 * Moves silver from the game into the safe box in two steps. OnOK checks the typed amount, stores
 * it in m_nAmount, asks for confirmation and closes the dialog; the confirmation's event then
 * reaches OnEvent, which calls DoDeposit to send the request and report the outcome.
 */
#include "panels/CSaveDepositDlg.h"

#include "app/GameApp.h"
#include "engine/paint/CCanvasObject.h"
#include "net/protocol/MessageIds.h"
#include "net/RequestSenderBase.h"
#include "panels/CComboBar.h"
#include "panels/CSafeBoxDlg.h"
#include "panels/PanelApp.h"

void CSaveDepositDlg::DrawTexts()
{
    if (!m_pCanvas) return;
    const int h = m_pCanvas->GetSurfaceHeight();
    m_pCanvas->Clear();
    DrawNormal(0, h / 7, "从");
    DrawGameName(25, h / 7 - 6);
    DrawNormal(0, h * 2 / 5 + 5, "划出");
    DrawNormal(135, h * 2 / 5 + 5, "两存入保险箱");
    DrawRule();
    m_pCanvas->Changed();
}

void CSaveDepositDlg::AmountBoxCentre(int w, int /*h*/, int* x, int* y) const
{
    *x = 80;
    *y = w / 3 - 3;
}

void CSaveDepositDlg::OnOK()
{
    const int nAmount = ReadAmountOf(m_pAmountBox);
    if (nAmount <= 0) {
        Confirm("请输入银子数额。");
        return;
    }
    // More than the game holds: the server's own answer, without asking it.
    if (CGameApp* pApp = m_app.App())
        if (const PlayerRecord* me = pApp->FindUser(pApp->GetUserId()); me && nAmount > me->nSilver) {
            Confirm("您的划帐数额超过现在拥有的金额。");
            return;
        }
    // The request goes out only after the confirmation, and DoDeposit works from this member
    // without reading the box again.
    m_nAmount = nAmount;
    CString strText;
    strText.Format("确定要从【%s】划出【%d两】银子到保险箱?", m_strGameName.c_str(), nAmount);
    Confirm(strText, EVT_SAVE_CONFIRMED, SAFEBOX_BOX_CONFIRM);
    Close();
}

void CSaveDepositDlg::DoDeposit()
{
    CRequestSenderBase* pSender = m_app.GetSender();
    if (!pSender || m_nAmount <= 0) return;
    CString strError;
    DWORD dwCode = 0;
    // The sender gets a local copy, so m_nAmount keeps the amount the player confirmed.
    int nAmount = m_nAmount;
    m_app.StatusText("正在存银子，请您稍候......", TRUE);
    const BOOL bDone = pSender->SaveSilver(strError, nAmount, dwCode);
    // The waiting text is taken down before the result is looked at, so it goes on failure as well
    // as on success.
    m_app.StatusText("正在存银子，请您稍候......", FALSE);
    if (bDone) {
        SendToSafeBox(EVT_SAFEBOX_REFRESH);
        SaveLastAmount();
        Confirm("银子已经存入保险箱！", EVT_TRANSFER_DONE_ACK);
        return;
    }
    Confirm(strError);
    if (dwCode == RC_GIFT_MAX_TRANSFER && m_pAmountBox && nAmount > 0) {
        m_pAmountBox->Clear();
        m_pAmountBox->SetText(std::to_string(nAmount).c_str());
    }
}

uint32_t CSaveDepositDlg::OnEvent(const EventRecord* record)
{
    if (record && record->code == EVT_SAVE_CONFIRMED) DoDeposit();
    return CTransferDlg::OnEvent(record);
}
