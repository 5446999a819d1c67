/*
 * Turns a notification id and its raw bytes into a typed call and passes it to the table view.
 * OnNotify picks the record type by id, decodes the body and calls the matching virtual method, so
 * a derived game can override one step without touching the dispatch; ids without a case go to the
 * base class. The view and the data holder are looked up afresh for each call and may be null, in
 * which case that part of the work is skipped. Recording comes after the handling, and AfterNotify
 * is a separate entry that keeps the sub-code.
 */
#include "game/view/CardNotifyHandler.h"

#include <cstring>

#include "app/CardGameApp.h"
#include "app/GameApp.h"
#include "game/view/GameDataHolder.h"
#include "app/services/LogFile.h"
#include "game/view/TierAccess.h"
#include "platform/mfc/Afx.h"
#include "game/view/CardTableView.h"
#include "net/protocol/MessageIds.h"

CCardTableView* CCardNotifyHandler::View() const
{
    CGameApp* pApp = App();
    return GetCardTableView(pApp);
}

void CCardNotifyHandler::Record(DWORD dwId, const BYTE* pBody, DWORD nLength) const
{
    CGameApp* pApp = App();
    // A replay is not recorded, even with recording enabled.
    if (!pApp || pApp->IsReplayMode() || !pApp->IsRecordingEnabled()) return;
    if (CCardTableView* pView = View()) pView->RecordNotification(dwId, pBody, nLength);
}

void CCardNotifyHandler::OnNotify(DWORD dwId, const BYTE* pBody, DWORD nLength)
{
    // With a null body the length is forced to zero, so the decoders get an empty span and not a
    // null pointer with a length; Record below receives the same zero.
    if (!pBody) nLength = 0;
    const std::span<const BYTE> body(pBody, nLength);
    switch (dwId) {
    case NTF_PLAYER_STARTED:
        DecodeTo<IdentityBody>(body, [this](const IdentityBody& r) { OnPlayerStarted(r); });
        break;
    case NTF_PLAYER_OFFLINE:
        DecodeTo<UserIdBody>(body, [this](const UserIdBody& r) { OnPlayerOffline(r); });
        break;
    case NTF_BOARDS_RESET:
        // This case and 221168 read no body, so they run whatever the length is.
        OnBoardsReset();
        break;
    case NTF_CARD_NOTICE_221165:
        DecodeTo<TurnNoticeBody>(body, [this](const TurnNoticeBody& r) { OnCardNotice221165(r); });
        break;
    case NTF_CARD_NOTICE_221168:
        OnCardNotice221168();
        break;
    case NTF_CARD_TO_TABLE:
        DecodeTo<PlayRecord>(body, [this](const PlayRecord& r) { OnCardToTable(r); });
        break;
    case NTF_TURN_STATE:
        DecodeTo<CardTurnStateBody>(body, [this](const CardTurnStateBody& r) { OnTurnState(r); });
        break;
    case NTF_CARD_GAME_DATA:
        DecodeTo<CardGameData>(body, [this](const CardGameData& r) { OnCardGameData(r); });
        break;
    case MSG_LOOK_ON_REQUEST:
        DecodeTo<LookOnRequestBody>(body, [this](const LookOnRequestBody& r) { OnLookOnRequest(r); });
        break;
    case NTF_LOOK_ON_REPLY:
        DecodeTo<LookOnAnswerBody>(body, [this](const LookOnAnswerBody& r) { OnLookOnReply(r); });
        break;
    case NTF_CARD_HAND_SHOWN:
        DecodeTo<ChairCards>(body, [this](const ChairCards& r) { OnHandShown(r); });
        break;
    default:
        CNotifyHandlerBase::OnNotify(dwId, pBody, nLength);
        break;
    }
    // The branches all end here, so ids handled by the base class are offered for recording too,
    // with the raw bytes and not the decoded record.
    Record(dwId, pBody, nLength);
}

void CCardNotifyHandler::AfterNotify(DWORD dwId, const BYTE* pBody, DWORD nLength)
{
    CNotifyHandlerBase::AfterNotify(dwId, pBody, nLength);
    // The body has to reach only as far as nZero, not the whole head. A shorter or null one leaves
    // the previous sub-code in place.
    if (dwId == NTF_CARD_GAME_DATA && pBody && nLength >= offsetof(CardGameDataHead, nZero)) {
        CardGameDataHead head;
        Decode(std::span<const BYTE>(pBody, nLength), head);
        m_dwLastSubCode = static_cast<DWORD>(head.nSubCode);
    }
}

void CCardNotifyHandler::OnPlayerStarted(const IdentityBody& body)
{
    const int nChair = body.id.nChair;
    // The check comes before both receivers, so neither the holder nor the view gets a chair
    // outside 0 to 3; chair 4, for example, is logged and dropped.
    if (nChair < 0 || nChair >= 4) {
        ZebLogWrite("notify: start of chair %d dropped", nChair);
        return;
    }
    CGameApp* pApp = App();
    // The holder is updated first, so a view that consults it while handling the start finds the
    // chair already marked. Either one may be missing without stopping the other.
    if (CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr)
        pHolder->SetChairStarted(reinterpret_cast<const BYTE*>(&body), sizeof(body));
    if (CCardTableView* pView = View()) pView->OnPlayerStarted(nChair);
}

void CCardNotifyHandler::OnCardGameData(const CardGameData& data)
{
    if (CCardTableView* pView = View()) pView->OnCardGameData(data);
}

void CCardNotifyHandler::OnPlayerOffline(const UserIdBody& body)
{
    if (CCardTableView* pView = View()) pView->OnPlayerOffline(body.nUserId);
}

void CCardNotifyHandler::OnLookOnRequest(const LookOnRequestBody& body)
{
    auto* pApp = GetCardApp(App());
    // The request is dropped without an answer from here when the application is not a card
    // application, when it rejects such requests, or when the session holds a nonzero word for the
    // asking user.
    if (!pApp || pApp->IsRejectKanPaiAsk() || pApp->GetSession().GetUserWordA4(body.id.nUserId) != 0) return;
    if (CCardTableView* pView = View()) pView->OnLookOnRequest(body);
}

void CCardNotifyHandler::OnLookOnReply(const LookOnAnswerBody& body)
{
    if (CCardTableView* pView = View()) pView->OnLookOnReply(body);
}

void CCardNotifyHandler::OnHandShown(const ChairCards& cards)
{
    if (CCardTableView* pView = View()) pView->OnChairCards(cards);
}

void CCardNotifyHandler::OnTurnState(const CardTurnStateBody& body)
{
    if (CCardTableView* pView = View()) pView->OnPlayerPassed(body);
}

void CCardNotifyHandler::OnCardToTable(const PlayRecord& play)
{
    if (CCardTableView* pView = View()) pView->OnCardsThrown(play);
}

void CCardNotifyHandler::OnCardNotice221165(const TurnNoticeBody& body)
{
    if (CCardTableView* pView = View()) pView->OnTurnMoved(body);
}

void CCardNotifyHandler::OnCardNotice221168()
{
    CGameApp* pApp = App();
    // The state word is written before the view is told, for the same reason as in
    // OnPlayerStarted.
    if (CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr) pHolder->SetStateWord15(0x101);
    if (CCardTableView* pView = View()) pView->OnTurnRestarted();
}

void CCardNotifyHandler::OnBoardsReset()
{
    CGameApp* pApp = App();
    CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr;
    // A set bit in the holder's word suppresses the reset. Without a holder there is nothing to
    // ask, and the reset goes through to the view.
    if (pHolder && pHolder->IsWord15Bit1()) return;
    if (CCardTableView* pView = View()) pView->OnBoardsReset();
}
