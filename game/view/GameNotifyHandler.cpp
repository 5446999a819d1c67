#include "game/view/GameNotifyHandler.h"

#include <cstring>

#include "app/GameApp.h"
#include "game/view/GameDataHolder.h"
#include "app/services/LogFile.h"
#include "game/rules/GameResultBlock.h"
#include "game/rules/VeskTableState.h"
#include "game/view/GameTableView.h"
#include "game/view/MarkupText.h"
#include "game/view/TierAccess.h"
#include "net/LotteryRecords.h"
#include "platform/mfc/Afx.h"
#include "platform/mfc/MfcWnd.h"

namespace {

CGameApp* TheApp() { return GetGameApp(); }

CGameTableView* GameView()
{
    CGameApp* pApp = TheApp();
    return GetGameTableView(pApp);
}

CGameDataHolder* Holder()
{
    CGameApp* pApp = TheApp();
    return GetHeldGameData(pApp);
}

constexpr DWORD NTF_PLATFORM_211028 = 211028;

} // namespace

void CGameNotifyHandler::OnNotify(DWORD dwId, const BYTE* pBody, DWORD nLength)
{
    if (!pBody) nLength = 0;
    switch (dwId) {
    case NTF_GAME_START:
        OnGameStart(pBody, nLength);
        break;
    case NTF_GAME_RESULT:
        OnGameResult(pBody, nLength);
        break;
    case NTF_TABLE_STATE:
        OnTableState(pBody, nLength);
        break;
    case NTF_CARD_TO_TABLE:
    case NTF_TURN_STATE:
    case NTF_CARDS_PLAYED:
    case NTF_GAVE_UP:
    case NTF_BOTTOM_SWAPPED:
    case NTF_CARDS_PASSED:
        if (CGameTableView* pView = GameView()) pView->OnGameNotification(dwId, pBody, nLength);
        break;
    case NTF_LOTTERY_STATE:
        if (CGameTableView* pView = GameView()) pView->Boards().OnLotteryState(pBody, nLength);
        break;
    case LOTTERY_DRAW:
        if (CGameTableView* pView = GameView()) pView->Boards().ShowLotteryResult(pBody, nLength);
        break;
    default:
        // The card tier records what it handles itself.
        CCardNotifyHandler::OnNotify(dwId, pBody, nLength);
        return;
    }
    Record(dwId, pBody, nLength);
}

void CGameNotifyHandler::OnGameStart(const BYTE* pBody, DWORD nLength)
{
    if (!pBody || nLength < TABLE_STATUS_SIZE) {
        ZebLogWrite("notify: game start of %u bytes dropped", static_cast<unsigned>(nLength));
        return;
    }
    TableStatusHeader h;
    std::memcpy(&h, pBody, sizeof(h));
    // A start that names chairs or cards outside the table cannot be dealt.
    bool bValid = h.nHandWords >= 0 && h.nHandWords <= STATUS_HAND_CARDS && h.nCurrentChair >= 0 &&
                  h.nCurrentChair < TABLE_CHAIRS && h.nFirstDealChair >= 0 && h.nFirstDealChair < TABLE_CHAIRS &&
                  h.nFlippedCard >= -1 && h.nFlippedCard < TABLE_CARD_COUNT && h.nFlippedPos >= -1 &&
                  h.nFlippedPos < TABLE_CARD_COUNT;
    bool seen[TABLE_CARD_COUNT] = {};
    for (int i = 0; bValid && i < h.nHandWords; ++i) {
        const int c = h.nHand[i];
        bValid = c == -1 || (c >= 0 && c < TABLE_CARD_COUNT && !seen[c]);
        if (c >= 0 && c < TABLE_CARD_COUNT) seen[c] = true;
    }
    if (!bValid) {
        ZebLogWrite("notify: game start out of range dropped");
        return;
    }
    CGameApp* pApp = TheApp();
    if (!pApp) return;
    pApp->SetPlaying();
    if (CGameDataHolder* pHolder = Holder()) pHolder->BeginGame(pBody, nLength);
    if (CGameTableView* pView = GameView()) pView->OnGameStart();
}

void CGameNotifyHandler::OnGameResult(const BYTE* pBody, DWORD nLength)
{
    if (!pBody || nLength < GAME_RESULT_SIZE) {
        ZebLogWrite("notify: game result of %u bytes dropped", static_cast<unsigned>(nLength));
        return;
    }
    CGameApp* pApp = TheApp();
    if (!pApp) return;
    pApp->ClearPlaying();
    if (CGameDataHolder* pHolder = Holder()) pHolder->StoreResult(pBody, nLength);
    pApp->ApplyGameResult(pBody, nLength);
    if (CGameTableView* pView = GameView()) pView->OnGameNotification(NTF_GAME_RESULT, pBody, nLength);
}

void CGameNotifyHandler::OnTableState(const BYTE* pBody, DWORD nLength)
{
    if (!pBody || nLength < TABLE_STATE_SIZE) {
        ZebLogWrite("notify: table state of %u bytes dropped", static_cast<unsigned>(nLength));
        return;
    }
    CGameApp* pApp = TheApp();
    CGameTableView* pView = GameView();
    if (pView) pView->ResetTable();
    if (CGameDataHolder* pHolder = Holder()) pHolder->StoreTableState(pBody, nLength);
    if (pApp && pApp->IsMatch())
        if (CEngineObject* pSub = pApp->GetSubSystem()) {
            const EventRecord refresh = MakeEventRecord(pSub->GetId(), 80000012);
            pSub->OnEvent(&refresh);
        }
    if (pView) {
        pView->MarkTableStateFresh();
        pView->RefreshPlayerBoards();
    }
}

void CGameNotifyHandler::CloseTable()
{
    if (CGameTableView* pView = GameView()) pView->SetTableClosed(1);
}

void CGameNotifyHandler::OnNotify211000(const BYTE* pBody)
{
    CNotifyHandlerBase::OnNotify211000(pBody);
    CGameApp* pApp = TheApp();
    if (pApp) {
        if (pApp->m_pMainWnd) pApp->m_pMainWnd->SetForegroundWindow();
        const int nChair = Word(pBody, 1);
        const CString strLabel = MarkupSafeText(pApp->GetSession().GetChairUserLabel(nChair >= 0 && nChair < 4 ? nChair : 0));
        CString strText;
        if (Word(pBody, 2))
            strText.Format("%s 已经强行退出，游戏结束。(扣除%d两,%d分)", static_cast<const char*>(strLabel),
                           -Word(pBody, 6), -Word(pBody, 5));
        else
            strText.Format("%s 已经离开，游戏结束。", static_cast<const char*>(strLabel));
        pApp->ShowMessageBox(strText, 10, 0x30, "kwf抱歉");
    }
    CloseTable();
}

void CGameNotifyHandler::OnTableEndServerText(const BYTE* pBody)
{
    CNotifyHandlerBase::OnTableEndServerText(pBody);
    CloseTable();
}

void CGameNotifyHandler::OnMatchResultBox(const BYTE* pBody)
{
    CNotifyHandlerBase::OnMatchResultBox(pBody);
    CloseTable();
}
