// Look-on requests and offline notices: a looker asks to see the watched player's cards, the player answers in a
// box, the answer is reported in the chat area and a refused looker's copy of the hand turns face down; a player who
// goes offline is announced.

#include <cstring>
#include <string>

#include "app/GameApp.h"
#include "game/view/GameDataHolder.h"
#include "app/MainGameBase.h"
#include "app/services/PlayerRecord.h"
#include "engine/core/EngineEvents.h"
#include "engine/widgets/CButtonObject.h"
#include "game/view/CardPlayerBoard.h"
#include "game/view/CardTableView.h"
#include "game/view/GameViewBase.h"
#include "game/view/MarkupText.h"
#include "game/view/TierAccess.h"
#include "net/CardRequestSender.h"
#include "net/WireBytes.h"
#include "panels/boxes/CLookOnRequestBox.h"

namespace {

constexpr int LOOK_ON_LINE_COLOUR = 2906200;
constexpr int OFFLINE_LINE_COLOUR = 4953725;
constexpr double LOOK_ON_BOX_DEPTH = 90000.0;

} // namespace

// Works only for a looker, during a game and outside random-seat rooms; otherwise the press does
// nothing.
void CCardTableView::AskToSeeCards()
{
    CGameApp* pApp = GetApp();
    if (!pApp || !pApp->IsLookOn() || pApp->IsRandomSeatRoom() || !IsGamePlaying()) return;
    if (auto* pSender = GetCardRequestSender(pApp)) pSender->AskLookOn();
    PlaySound("SndHitButton", 1, nullptr);
    if (m_pBtnAskCardView) {
        m_pBtnAskCardView->SetActive(0);
        // A reactivation still pending from an earlier press would end the new pause too soon, so
        // the button's timed events are stopped before the next one is set. This stops its other
        // timed events as well.
        StopTimedEventsOf(m_pBtnAskCardView->GetId());
        const EventRecord again = MakeEventRecord(m_pBtnAskCardView->GetId(), LUMADEX_EVENT_PANEL_ACTIVATE);
        Delay(ASK_BUTTON_PAUSE_MS, &again);
    }
    CString strLine;
    // The temporary string from MarkupSafeText lives until the end of the whole Format call, so
    // the pointer passed to it stays valid.
    strLine.Format(" <c=%d>请求%s给我看牌\r\n", LOOK_ON_LINE_COLOUR,
                   static_cast<const char*>(MarkupSafeText(pApp->GetSession().GetChairUserLabel(OwnChair()))));
    pApp->AddSystemText(strLine);
}

// Opens a box whose two answers come back to this view as events carrying the looker's id and 1 or
// 0, the same pair that AnswerLookOnRequest takes. A request from a user the application can't
// find is dropped.
void CCardTableView::OnLookOnRequest(const LookOnRequestBody& body)
{
    CGameApp* pApp = GetApp();
    if (!pApp) return;
    const int nLooker = body.id.nUserId;
    const PlayerRecord* pRecord = pApp->FindUser(nLooker);
    if (!pRecord) return;
    // One box a looker: a request repeated while its box waits for the answer makes no second box.
    CString strName;
    // The name is the key that ties a box to its looker: user 1234 gets LookOnRequest1234. A box
    // of that name that is no longer visible doesn't hold back a new one.
    strName.Format("LookOnRequest%d", nLooker);
    if (CEngineObject* pOpen = FindObjectByName(strName)) {
        if (pOpen->IsVisible()) return;
    }
    const CString strAvatar = GetAvatarImagePath(m_pApp, pRecord->nCharacterId, AVATAR_TYPE_SMALL);
    auto* pBox = new CLookOnRequestBox();
    AddObject(pBox);
    pBox->SetName(strName);
    const EventRecord accept = MakeEventRecord(GetId(), EVT_VIEW_LOOK_ON_ANSWER, static_cast<uint32_t>(nLooker), 1);
    const EventRecord refuse = MakeEventRecord(GetId(), EVT_VIEW_LOOK_ON_ANSWER, static_cast<uint32_t>(nLooker), 0);
    // The name field is a fixed array that may be full with no terminator, so the length is
    // bounded by its size and the copy supplies the terminator.
    const std::string strLooker(pRecord->szName, strnlen(pRecord->szName, sizeof(pRecord->szName)));
    pBox->ShowRequest(MarkupSafeText(strLooker.c_str()), strAvatar, &accept, &refuse);
    pBox->MakeDraggable(TRUE);
    pBox->SetDepth(LOOK_ON_BOX_DEPTH);
    pBox->Changed();
    PlaySound("SndHi", 1, nullptr);
    // The scene root slides it in at the view's corner, above the boxes before it, and flashes the window.
    if (CMainGameBase* pRoot = GetMainGameObject(m_pApp)) pRoot->SlideInPopup(pBox);
}

// Sends the answer, then builds the matching reply body and runs it through OnLookOnReply, so that
// the player sees the same chat line as from a received reply. The body's id names the answering
// player, nValueA the looker and nValueB the answer.
void CCardTableView::AnswerLookOnRequest(int nLookerId, int bAllow)
{
    CGameApp* pApp = GetApp();
    if (!pApp) return;
    if (CRequestSenderBase* pSender = pApp->GetRequestSender()) pSender->SendRequest229560(nLookerId, bAllow);
    LookOnAnswerBody echo{};
    echo.id = {pApp->GetUserId(), pApp->GetRoomId(), pApp->GetTableNo(), OwnChair()};
    echo.nValueA = nLookerId;
    echo.nValueB = bAllow;
    OnLookOnReply(echo);
}

// The chat line is written for allowed and refused answers alike. What follows is for one client:
// the looker named in the reply, refused, watching the answering player's chair, with that hand
// shown. A player's own echo from AnswerLookOnRequest ends at the line.
void CCardTableView::OnLookOnReply(const LookOnAnswerBody& body)
{
    CGameApp* pApp = GetApp();
    if (!pApp) return;
    const int nPlayer = body.id.nUserId, nChair = body.id.nChair, nLooker = body.nValueA, nAllow = body.nValueB;
    CString strLine;
    strLine.Format(" <c=%d>%s%s%s看牌 \r\n", LOOK_ON_LINE_COLOUR,
                   static_cast<const char*>(MarkupSafeText(pApp->GetSession().GetUserName(nPlayer))),
                   nAllow ? "允许" : "禁止", static_cast<const char*>(MarkupSafeText(pApp->GetSession().GetUserName(nLooker))));
    pApp->AddSystemText(strLine);
    if (!pApp->IsLookOn() || nChair != OwnChair() || nLooker != pApp->GetUserId() || nAllow != 0 ||
        !IsWatchedHandShown())
        return;
    // Takes the same sprites that IsWatchedHandShown looks for and forgets their cards, so a
    // repeated refusal finds nothing left to hide. The id and the flag are cleared before
    // UpdateImage so that the picture is made from the new state.
    for (int i = 0; i < GetSpriteCount(); ++i) {
        CCardSpriteBase* p = m_pCardSprites[i];
        if (!p || p->m_nState != SPRITE_STATE_HAND || p->m_nOwnerChair != nChair || p->m_nCardId < 0 ||
            !p->m_bFaceKnown)
            continue;
        p->m_bFaceKnown = FALSE;
        p->m_nCardId = -1;
        p->UpdateImage();
    }
}

// For a looker OwnChair is the watched player's chair. One hand card there with a known face is
// enough for 1; empty sprite slots are skipped.
int CCardTableView::IsWatchedHandShown()
{
    if (!IsLooker()) return 0;
    const int nOwn = OwnChair();
    for (int i = 0; i < GetSpriteCount(); ++i) {
        const CCardSpriteBase* p = m_pCardSprites[i];
        if (p && p->m_nState == SPRITE_STATE_HAND && p->m_nOwnerChair == nOwn && p->m_nCardId >= 0 && p->m_bFaceKnown)
            return 1;
    }
    return 0;
}

// A notice about the client's own seat is answered to the server and not announced. A looker
// shares that chair number with the watched player, so for a looker the notice is announced like
// one about another chair. Ids that are not players of this table are ignored.
void CCardTableView::OnPlayerOffline(int nUserId)
{
    CGameApp* pApp = GetApp();
    if (!pApp || !pApp->GetSession().IsPlayerId(nUserId)) return;
    const int nChair = pApp->GetUserChair(nUserId);
    if (!pApp->IsLookOn() && nChair == OwnChair()) {
        // The server takes this client for gone: it reports itself present.
        SendCardGameData(CARD_SUB_PRESENCE, 0, nullptr, 0);
        return;
    }
    CString strLine;
    strLine.Format(" <z=zr系统通知> <c=%d>%s掉线了!\r\n", OFFLINE_LINE_COLOUR,
                   static_cast<const char*>(MarkupSafeText(pApp->GetSession().GetChairUserName(nChair))));
    pApp->AddSystemText(strLine);
    if (CCardPlayerBoard* pBoard = BoardAtChair(nChair)) pBoard->ShowOffline(1);
}
