#include "game/view/CardNotifyHandler.h"

#include <cstring>

#include "app/CardGameApp.h"
#include "app/GameApp.h"
#include "game/view/GameDataHolder.h"
#include "app/services/LogFile.h"
#include "game/view/TierAccess.h"
#include "platform/mfc/Afx.h"
#include "game/view/CardTableView.h"

namespace {

constexpr DWORD NTF_PLAYER_STARTED = 201160;
constexpr DWORD NTF_PLAYER_OFFLINE = 211240;
constexpr DWORD NTF_BOARDS_RESET = 211300;
constexpr DWORD NTF_CARD_NOTICE_221165 = 221165;
constexpr DWORD NTF_CARD_NOTICE_221168 = 221168;
constexpr DWORD NTF_CARD_TO_TABLE_ID = 221170;
constexpr DWORD NTF_TURN_STATE_ID = 223100;
constexpr DWORD NTF_CARD_GAME_DATA_ID = 229500;
constexpr DWORD MSG_LOOK_ON_REQUEST_ID = 229550;
constexpr DWORD NTF_LOOK_ON_REPLY_ID = 229570;
constexpr DWORD NTF_CARD_HAND_SHOWN_ID = 229580;
constexpr DWORD STARTED_BODY_SIZE = 16;

CGameApp* TheApp() { return GetGameApp(); }

int32_t WordAt(const BYTE* p, size_t n)
{
    int32_t v;
    std::memcpy(&v, p + 4 * n, 4);
    return v;
}

} // namespace

CCardTableView* CCardNotifyHandler::View()
{
    CGameApp* pApp = TheApp();
    return GetCardTableView(pApp);
}

void CCardNotifyHandler::Record(DWORD dwId, const BYTE* pBody, DWORD nLength)
{
    CGameApp* pApp = TheApp();
    if (!pApp || pApp->IsReplayMode() || !pApp->IsRecordingEnabled()) return;
    if (CCardTableView* pView = View()) pView->RecordNotification(dwId, pBody, nLength);
}

void CCardNotifyHandler::OnNotify(DWORD dwId, const BYTE* pBody, DWORD nLength)
{
    if (!pBody) nLength = 0;
    switch (dwId) {
    case NTF_PLAYER_STARTED:
        OnPlayerStarted(pBody, nLength);
        break;
    case NTF_PLAYER_OFFLINE:
        OnPlayerOffline(pBody, nLength);
        break;
    case NTF_BOARDS_RESET:
        OnBoardsReset();
        break;
    case NTF_CARD_NOTICE_221165:
        OnCardNotice221165(pBody, nLength);
        break;
    case NTF_CARD_NOTICE_221168:
        OnCardNotice221168(pBody, nLength);
        break;
    case NTF_CARD_TO_TABLE_ID:
        OnCardToTable(pBody, nLength);
        break;
    case NTF_TURN_STATE_ID:
        OnTurnState(pBody, nLength);
        break;
    case NTF_CARD_GAME_DATA_ID:
        OnCardGameData(pBody, nLength);
        break;
    case MSG_LOOK_ON_REQUEST_ID:
        OnLookOnRequest(pBody, nLength);
        break;
    case NTF_LOOK_ON_REPLY_ID:
        OnLookOnReply(pBody, nLength);
        break;
    case NTF_CARD_HAND_SHOWN_ID:
        OnHandShown(pBody, nLength);
        break;
    default:
        CNotifyHandlerBase::OnNotify(dwId, pBody, nLength);
        break;
    }
    Record(dwId, pBody, nLength);
}

void CCardNotifyHandler::AfterNotify(DWORD dwId, const BYTE* pBody, DWORD nLength)
{
    CNotifyHandlerBase::AfterNotify(dwId, pBody, nLength);
    if (dwId == NTF_CARD_GAME_DATA_ID && pBody && nLength >= 12) m_dwLastSubCode = static_cast<DWORD>(WordAt(pBody, 2));
}

void CCardNotifyHandler::OnPlayerStarted(const BYTE* pBody, DWORD nLength)
{
    if (!pBody || nLength < STARTED_BODY_SIZE) {
        ZebLogWrite("notify: start of %u bytes dropped", static_cast<unsigned>(nLength));
        return;
    }
    const int nChair = WordAt(pBody, 3);
    if (nChair < 0 || nChair >= 4) {
        ZebLogWrite("notify: start of chair %d dropped", nChair);
        return;
    }
    CGameApp* pApp = TheApp();
    if (CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr)
        pHolder->SetChairStarted(pBody, nLength);
    if (CCardTableView* pView = View()) pView->OnPlayerStarted(nChair);
}

void CCardNotifyHandler::OnCardGameData(const BYTE* pBody, DWORD nLength)
{
    if (CCardTableView* pView = View()) pView->OnCardGameData(pBody, nLength);
}

void CCardNotifyHandler::OnPlayerOffline(const BYTE* pBody, DWORD nLength)
{
    if (!pBody || nLength < 4) {
        ZebLogWrite("notify: offline notice of %u bytes dropped", static_cast<unsigned>(nLength));
        return;
    }
    if (CCardTableView* pView = View()) pView->OnPlayerOffline(WordAt(pBody, 0));
}

void CCardNotifyHandler::OnLookOnRequest(const BYTE* pBody, DWORD nLength)
{
    if (!pBody || nLength < 4) return;
    auto* pApp = GetCardGameApp();
    if (!pApp || pApp->IsRejectKanPaiAsk() || pApp->GetSession().GetUserWordA4(WordAt(pBody, 0)) != 0) return;
    if (CCardTableView* pView = View()) pView->OnLookOnRequest(pBody, nLength);
}

void CCardNotifyHandler::OnLookOnReply(const BYTE* pBody, DWORD nLength)
{
    if (CCardTableView* pView = View()) pView->OnLookOnReply(pBody, nLength);
}

void CCardNotifyHandler::OnHandShown(const BYTE* pBody, DWORD nLength)
{
    if (CCardTableView* pView = View()) pView->OnChairCards(pBody, nLength);
}

void CCardNotifyHandler::OnTurnState(const BYTE* pBody, DWORD nLength)
{
    if (CCardTableView* pView = View()) pView->OnPlayerPassed(pBody, nLength);
}

void CCardNotifyHandler::OnCardToTable(const BYTE* pBody, DWORD nLength)
{
    if (CCardTableView* pView = View()) pView->OnCardsThrown(pBody, nLength);
}

void CCardNotifyHandler::OnCardNotice221165(const BYTE* pBody, DWORD nLength)
{
    if (CCardTableView* pView = View()) pView->OnTurnMoved(pBody, nLength);
}

void CCardNotifyHandler::OnCardNotice221168(const BYTE* pBody, DWORD nLength)
{
    CGameApp* pApp = TheApp();
    if (CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr) pHolder->SetStateWord15(0x101);
    if (CCardTableView* pView = View()) pView->OnTurnRestarted(pBody, nLength);
}

void CCardNotifyHandler::OnBoardsReset()
{
    CGameApp* pApp = TheApp();
    CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr;
    if (pHolder && pHolder->IsWord15Bit1()) return;
    if (CCardTableView* pView = View()) pView->OnBoardsReset();
}
