/*
 * Turns notification bodies into typed records and passes them to the data holder, the application
 * and the table view. OnNotify decodes by id: card plays go straight to the view's queue, while
 * start, result and table state first update the holder, so that the view finds the new data
 * there. Ids it doesn't know go to the card tier. The notices that end a table run the base
 * handling and then mark the table closed.
 */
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
#include "net/protocol/LotteryRecords.h"
#include "net/protocol/MessageIds.h"
#include "platform/mfc/Afx.h"
#include "platform/mfc/MfcWnd.h"

CGameTableView* CGameNotifyHandler::GameView() const
{
    return GetGameTableView(App());
}

CGameDataHolder* CGameNotifyHandler::Holder() const
{
    return GetHeldGameData(App());
}

void CGameNotifyHandler::OnNotify(DWORD dwId, const BYTE* pBody, DWORD nLength)
{
    // Keeps a null body from being paired with a length, so the span is empty rather than pointing
    // nowhere.
    if (!pBody) nLength = 0;
    const std::span<const BYTE> body(pBody, nLength);
    // A play notification goes to the view's queue as its record.
    auto toView = [this](const auto& record) {
        if (CGameTableView* pView = GameView()) pView->OnGameNotification(record);
    };
    switch (dwId) {
    case NTF_GAME_START:
        OnGameStartHook(body);
        break;
    case NTF_GAME_RESULT:
        DecodeTo<GameResultBlock>(body, [this](const GameResultBlock& r) { OnGameResult(r); });
        break;
    case NTF_TABLE_STATE:
        DecodeTo<VeskTableState>(body, [this](const VeskTableState& r) { OnTableState(r); });
        break;
    case NTF_CARD_TO_TABLE:
        DecodeTo<NotifyCardToTable>(body, toView);
        break;
    case NTF_TURN_STATE:
        DecodeTo<NotifyTurnState>(body, toView);
        break;
    case NTF_CARDS_PLAYED:
        DecodeTo<PlayCardsBody>(body, toView);
        break;
    case NTF_GAVE_UP:
        DecodeTo<GiveUpBody>(body, toView);
        break;
    case NTF_BOTTOM_SWAPPED:
        DecodeTo<SwapBottomBody>(body, toView);
        break;
    case NTF_CARDS_PASSED:
        DecodeTo<PassCardsBody>(body, toView);
        break;
    case NTF_LOTTERY_STATE:
        DecodeTo<LotteryStateRecord>(body, [this](const LotteryStateRecord& r) {
            if (CGameTableView* pView = GameView()) pView->Boards().OnLotteryState(r);
        });
        break;
    case LOTTERY_DRAW:
        DecodeTo<LotteryDrawBody>(body, [this](const LotteryDrawBody& r) {
            if (CGameTableView* pView = GameView()) pView->Boards().ShowLotteryResult(r);
        });
        break;
    default:
        // The card tier records what it handles itself.
        CCardNotifyHandler::OnNotify(dwId, pBody, nLength);
        return;
    }
    // Reached by the cases handled above, after their handlers and whatever those made of the
    // body. The default case returns earlier, or its notification would be recorded twice.
    Record(dwId, pBody, nLength);
}

void CGameNotifyHandler::OnGameStartHook(std::span<const BYTE> data)
{
    DecodeTo<TableStatusHeader>(data, [this](const TableStatusHeader& h) { OnGameStart(h); });
}

// The header is checked in full before anything changes, so a dropped start leaves the
// application, the holder and the view as they were.
void CGameNotifyHandler::OnGameStart(const TableStatusHeader& h)
{
    // A start that names chairs or cards outside the table cannot be dealt.
    bool bValid = h.nHandWords >= 0 && h.nHandWords <= STATUS_HAND_CARDS && h.nCurrentChair >= 0 &&
                  h.nCurrentChair < TABLE_CHAIRS && h.nFirstDealChair >= 0 && h.nFirstDealChair < TABLE_CHAIRS &&
                  h.nFlippedCard >= -1 && h.nFlippedCard < TABLE_CARD_COUNT && h.nFlippedPos >= -1 &&
                  h.nFlippedPos < TABLE_CARD_COUNT;
    bool seen[TABLE_CARD_COUNT] = {};
    // bValid in the condition matters twice: it keeps an out-of-range nHandWords from indexing the
    // hand, and it ends the loop at the first bad card. Unknown cards, -1, may repeat, real ones
    // may not: 5, -1, -1, 9 passes, while 5, 9, 5 fails at the third.
    for (int i = 0; bValid && i < h.nHandWords; ++i) {
        const int c = h.nHand[i];
        bValid = c == -1 || (c >= 0 && c < TABLE_CARD_COUNT && !seen[c]);
        if (c >= 0 && c < TABLE_CARD_COUNT) seen[c] = true;
    }
    if (!bValid) {
        ZebLogWrite("notify: game start out of range dropped");
        return;
    }
    CGameApp* pApp = App();
    if (!pApp) return;
    pApp->SetPlaying();
    if (CGameDataHolder* pHolder = Holder()) pHolder->BeginGame(reinterpret_cast<const BYTE*>(&h), sizeof(h));
    if (CGameTableView* pView = GameView()) pView->OnGameStart();
}

// GameEnd carries no data, so the result has to be in the holder and applied to the application
// before it is queued. Going through the view's queue keeps the end in order with the plays sent
// there before it.
void CGameNotifyHandler::OnGameResult(const GameResultBlock& result)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    pApp->ClearPlaying();
    const BYTE* pBytes = reinterpret_cast<const BYTE*>(&result);
    if (CGameDataHolder* pHolder = Holder()) pHolder->StoreResult(pBytes, sizeof(result));
    pApp->ApplyGameResult(pBytes, sizeof(result));
    if (CGameTableView* pView = GameView()) pView->OnGameNotification(GameEnd{});
}

// The view is reset while the holder still has the old state, then the new one is stored, and only
// then are the boards refreshed and the state marked fresh.
void CGameNotifyHandler::OnTableState(const VeskTableState& state)
{
    CGameApp* pApp = App();
    CGameTableView* pView = GameView();
    if (pView) pView->ResetTable();
    if (CGameDataHolder* pHolder = Holder())
        pHolder->StoreTableState(reinterpret_cast<const BYTE*>(&state), sizeof(state));
    if (pApp && pApp->IsMatch())
        if (CEngineObject* pSub = pApp->GetSubSystem()) {
            // Sent after the state is stored, so a handler that reads the holder gets the new
            // words.
            const EventRecord refresh = MakeEventRecord(pSub->GetId(), 80000012);
            pSub->OnEvent(&refresh);
        }
    if (pView) {
        pView->MarkTableStateFresh();
        pView->RefreshPlayerBoards();
    }
}

// Last step of the three endings below; without a view there is nothing to mark.
void CGameNotifyHandler::CloseTable()
{
    if (CGameTableView* pView = GameView()) pView->SetTableClosed(1);
}

void CGameNotifyHandler::OnNotify211000(const TableClosedBody& body)
{
    CNotifyHandlerBase::OnNotify211000(body);
    CGameApp* pApp = App();
    if (pApp) {
        if (pApp->m_pMainWnd) pApp->m_pMainWnd->SetForegroundWindow();
        const int nChair = body.nChair;
        // A chair outside 0 to 3 falls back to the label of chair 0, so the lookup gets a valid
        // index.
        const CString strLabel = MarkupSafeText(pApp->GetSession().GetChairUserLabel(nChair >= 0 && nChair < 4 ? nChair : 0));
        CString strText;
        // The sign is turned for display: a deduction word of -20 is printed as 20.
        if (body.bForced)
            // The server's deductions are words of any value: negated in 64 bits, as the lowest has no 32-bit opposite.
            strText.Format("%s 已经强行退出，游戏结束。(扣除%lld两,%lld分)", static_cast<const char*>(strLabel),
                           -static_cast<long long>(body.nSilverDeduction),
                           -static_cast<long long>(body.nScoreDeduction));
        else
            strText.Format("%s 已经离开，游戏结束。", static_cast<const char*>(strLabel));
        pApp->ShowMessageBox(strText, 10, 0x30, "kwf抱歉");
    }
    CloseTable();
}

void CGameNotifyHandler::OnTableEndServerText(const TableEndServerText& body)
{
    CNotifyHandlerBase::OnTableEndServerText(body);
    CloseTable();
}

void CGameNotifyHandler::OnMatchResultBox(const MatchResultBoxText& body)
{
    CNotifyHandlerBase::OnMatchResultBox(body);
    CloseTable();
}
