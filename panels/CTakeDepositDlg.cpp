/*
 * Moves silver from the safe box into the game in two stages. OnOK checks the typed amount, keeps
 * it in m_nAmount and asks the server for a challenge. DoTake then sends the take, at once when no
 * challenge is needed, or later when EVT_KEY_RESULT arrives. The answer to a challenge comes
 * through the input bar, not through this dialog.
 */
#include "panels/CTakeDepositDlg.h"

#include <cstring>

#include "app/GameApp.h"
#include "engine/paint/CCanvasObject.h"
#include "net/protocol/MessageIds.h"
#include "net/RequestSenderBase.h"
#include "panels/CComboBar.h"
#include "panels/CInputBar.h"
#include "panels/CSafeBoxDlg.h"
#include "panels/PanelApp.h"

void CTakeDepositDlg::DrawTexts()
{
    if (!m_pCanvas) return;
    const int w = m_pCanvas->GetSurfaceWidth(), h = m_pCanvas->GetSurfaceHeight();
    m_pCanvas->Clear();
    DrawNormal(0, h / 7, "从保险箱中取出");
    DrawNormal(w - 26, h / 7, "两");
    DrawNormal(0, h * 2 / 5 + 5, "到");
    DrawGameName(30, h * 2 / 5 - 1);
    DrawRule();
    m_pCanvas->Changed();
}

void CTakeDepositDlg::AmountBoxCentre(int w, int /*h*/, int* x, int* y) const
{
    *x = 145;
    *y = w / 7 - 5;
}

void CTakeDepositDlg::OnOK()
{
    const int nAmount = ReadAmountOf(m_pAmountBox);
    if (nAmount <= 0) {
        Confirm("请输入银子数额。");
        return;
    }
    // More than the box held when it was last read: read it again before saying so.
    if (auto* box = dynamic_cast<CSafeBoxDlg*>(FindObjectByName("SafeBoxDlg")); box && nAmount > box->GetStoredSilver()) {
        // With 300 last read and 500 typed, the refresh may find 600, and the take goes on.
        // Without a SafeBoxDlg object the comparison is skipped.
        box->Refresh();
        if (nAmount > box->GetStoredSilver()) {
            Confirm("您的保险箱里的银子不够。");
            return;
        }
    }
    // DoTake reads this member, not the amount box, because it runs after Close().
    m_nAmount = nAmount;
    CRequestSenderBase* pSender = m_app.GetSender();
    if (!pSender) return;
    SafeBoxQueryReply reply;
    CString strError;
    DWORD dwCode = 0;
    m_app.StatusText("正在查询保护密码，请稍等......", TRUE);
    const BOOL bAsked = pSender->QuerySafeBox(strError, reply, dwCode);
    m_app.StatusText("正在查询保护密码，请稍等......", FALSE);
    if (bAsked) {
        const int32_t nCode = reply.nCode;
        if (auto* input = dynamic_cast<CInputBar*>(FindObjectByName("InputBar")))
            input->OpenKeyResultDlg(TRUE, nCode, 0);
        Close();
        return;
    }
    // The query also fails when no challenge is needed, so this code is tested before the error is
    // shown. Other failures leave the dialog open.
    if (dwCode == RC_NO_KEY_CHALLENGE) {
        Close();
        DoTake(FALSE);
        return;
    }
    Confirm(strError);
}

void CTakeDepositDlg::DoTake(BOOL bChallenged)
{
    CRequestSenderBase* pSender = m_app.GetSender();
    if (!pSender || m_nAmount <= 0) return;
    auto* input = dynamic_cast<CInputBar*>(FindObjectByName("InputBar"));
    // Only the answer to this take's own challenge goes with it, and only once.
    const int nKey = bChallenged && input ? input->GetKeyResult() : 0;
    // Forgotten before the request is sent, so a failed take uses the answer up too.
    if (input) input->ForgetKeyResult();
    CString strError;
    m_app.StatusText("正在取银子，请您稍等......", TRUE);
    const BOOL bDone = pSender->TakeSilver(strError, m_nAmount, nKey);
    m_app.StatusText("正在取银子，请您稍等......", FALSE);
    if (!bDone) {
        Confirm(strError);
        return;
    }
    // A failed take has returned above, so only amounts really moved enter the history.
    SaveLastAmount();
    CString strText;
    strText.Format("银子已经成功划入 %s", m_strGameName.c_str());
    SendToSafeBox(EVT_SAFEBOX_REFRESH);
    Confirm(strText, EVT_TRANSFER_DONE_ACK);
}

uint32_t CTakeDepositDlg::OnEvent(const EventRecord* record)
{
    if (record && record->code == EVT_KEY_RESULT) DoTake(TRUE);
    return CTransferDlg::OnEvent(record);
}
