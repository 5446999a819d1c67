// The card layer's commands: the card-game data wrapper (229500 in, 229510 out) by sub-code, a player back, auto-play
// switched on and off for a chair, a chair's cards shown, and the two turn notices.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/CardGameApp.h"
#include "app/GameApp.h"
#include "game/view/GameDataHolder.h"
#include "app/NotifyHandlerBase.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "game/rules/CardModel.h"
#include "game/rules/VeskTableState.h"
#include "game/view/CardPlayerBoard.h"
#include "game/view/CardTableView.h"
#include "game/view/MarkupText.h"
#include "game/view/TierAccess.h"
#include "net/CardRequestSender.h"
#include "net/RequestIds.h"

namespace {

constexpr uint32_t SETTING_CHAT_OTHER_NAME = 50014;
constexpr DWORD PLAY_RECORD_HEAD = 64;
constexpr double CARD_FLIGHT_SPEED = 120.0;
constexpr uint32_t CARD_FLIGHT_STAGGER_MS = 30;

} // namespace

void CCardTableView::OnCardGameData(const BYTE* pBody, DWORD nLength)
{
    if (!pBody || nLength < CARD_DATA_HEAD_SIZE) {
        DropBody("card-game data", nLength);
        return;
    }
    const DWORD dwSubCode = static_cast<DWORD>(BodyWordAt(pBody, 8));
    const DWORD nPayload = static_cast<DWORD>(BodyWordAt(pBody, 16));
    if (nPayload > nLength - CARD_DATA_HEAD_SIZE) {
        DropBody("card-game data with a payload beyond its body", nLength);
        return;
    }
    const BYTE* pPayload = pBody + CARD_DATA_HEAD_SIZE;
    if (dwSubCode >= CARD_CMD_PLAYER_BACK && dwSubCode <= CARD_CMD_LAST_OF_FIRST_RANGE)
        OnCardGameCommand(dwSubCode, pPayload, nPayload);
    else if (dwSubCode >= CARD_CMD_FIRST_OF_SECOND_RANGE && dwSubCode <= CARD_CMD_CHAIR_CARDS)
        OnCardGameCommand2(dwSubCode, pPayload, nPayload);
}

void CCardTableView::OnCardGameCommand(DWORD dwSubCode, const BYTE* pPayload, DWORD nLength)
{
    if (dwSubCode != CARD_CMD_PLAYER_BACK && dwSubCode != CARD_CMD_AUTO_PLAY_ON && dwSubCode != CARD_CMD_AUTO_PLAY_OFF)
        return;
    if (!pPayload || nLength < 4) return;
    const int nChair = BodyWordAt(pPayload, 0);
    if (nChair < 0 || nChair >= Chairs()) {
        DropBody("card command with a chair out of range", nLength);
        return;
    }
    if (dwSubCode == CARD_CMD_AUTO_PLAY_ON) {
        OnAutoPlayOn(nChair);
        return;
    }
    if (dwSubCode == CARD_CMD_AUTO_PLAY_OFF) {
        OnAutoPlayOff(nChair);
        return;
    }
    CCardPlayerBoard* pBoard = BoardAtChair(nChair);
    if (!pBoard || !pBoard->IsOffline()) return;
    CGameApp* pApp = GetApp();
    if (pApp) {
        CString strLine;
        strLine.Format(" <z=zr系统通知> <c=%d>%s重新回到了游戏!\r\n", GetInt(SETTING_CHAT_OTHER_NAME),
                       static_cast<const char*>(MarkupSafeText(pApp->GetSession().GetChairUserName(nChair))));
        pApp->AddSystemText(strLine);
    }
    pBoard->ShowOffline(0);
    if (!m_pClock) return;
    m_pClock->Show();
    m_pClock->Changed();
    CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr;
    if (m_pClock->IsVisible() && pHolder && pHolder->GetStateWord14() == nChair)
        if (SeatTimerRecord* pSeat = GetSeatRecord(nChair)) m_pClock->SetValue(pSeat->nSecondsLeft);
}

void CCardTableView::OnCardGameCommand2(DWORD dwSubCode, const BYTE* pPayload, DWORD nLength)
{
    if (dwSubCode == CARD_CMD_CHAIR_CARDS) OnChairCards(pPayload, nLength);
}

void CCardTableView::OnChairCards(const BYTE* pRecord, DWORD nLength)
{
    if (!pRecord || nLength < CHAIR_CARDS_HEAD_SIZE) {
        DropBody("chair cards", nLength);
        return;
    }
    const int nChair = BodyWordAt(pRecord, 4);
    const int nCount = BodyWordAt(pRecord, 8);
    if (nChair < 0 || nChair >= Chairs() || nCount < 0 || nCount > CHAIR_CARDS_MAX ||
        CHAIR_CARDS_HEAD_SIZE + 4 * static_cast<DWORD>(nCount) > nLength) {
        DropBody("chair cards out of range", nLength);
        return;
    }
    int32_t cards[CHAIR_CARDS_MAX];
    std::fill(std::begin(cards), std::end(cards), -1);
    for (int i = 0; i < nCount; ++i) {
        cards[i] = BodyWordAt(pRecord, CHAIR_CARDS_HEAD_SIZE + 4 * static_cast<size_t>(i));
        if (cards[i] < -1 || cards[i] >= GetCardCount()) {
            DropBody("chair cards with a card out of range", nLength);
            return;
        }
    }
    RevealHand(nChair, cards, nCount);
    LayOutHand(nChair);
    if (IsLooker() && nChair == OwnChair() && m_pBtnAskCardView) {
        m_pBtnAskCardView->Hide();
        m_pBtnAskCardView->Changed();
    }
}

void CCardTableView::OnTurnMoved(const BYTE* pBody, DWORD nLength)
{
    if (!pBody || nLength < TURN_MOVED_MIN_SIZE) {
        DropBody("turn notice", nLength);
        return;
    }
    const int nChair = BodyWordAt(pBody, 4);
    if (nChair < 0 || nChair >= Chairs()) {
        DropBody("turn notice with a chair out of range", nLength);
        return;
    }
    SetTurn(PrevChair(nChair), TurnSeconds());
}

void CCardTableView::OnTurnRestarted(const BYTE* /*pBody*/, DWORD /*nLength*/)
{
    CGameApp* pApp = GetApp();
    CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr;
    if (!pHolder) return;
    SetTurn(pHolder->GetStateWord14(), TurnSeconds());
    UpdateTurnControls();
}

DWORD CCardTableView::SendCardGameData(DWORD dwSubCode, int nLength, const void* pPayload, int bWantReply)
{
    CGameApp* pApp = GetApp();
    auto* pSender = GetCardRequestSender(pApp);
    if (!pSender || nLength < 0) return RC_GAME_REQUEST_FAILED;
    if (!bWantReply) return pSender->SendGameData(dwSubCode, static_cast<DWORD>(nLength), pPayload, 0);
    DWORD dwResult = 0;
    DWORD nReply = static_cast<DWORD>(nLength);
    BYTE* pReply = pSender->SendGameDataReply(dwSubCode, &dwResult, &nReply, pPayload);
    if (pReply) {
        // The reply comes back the way the server's card-game data does.
        if (CNotifyHandlerBase* pHandler = pApp->GetNotifyHandler()) pHandler->OnNotify(NTF_CARD_GAME_DATA, pReply, nReply);
        delete[] pReply;
    }
    return dwResult;
}

void CCardTableView::OnAutoPlayOn(int nChair)
{
    CGameApp* pApp = GetApp();
    if (pApp && !pApp->IsLookOn() && nChair == OwnChair()) {
        SetAutoPlay(1);
        pApp->AddSystemText(" <m=zr系统通知> #r游戏托管已启动,单击鼠标解除!\r\n");
    }
    if (CCardPlayerBoard* pBoard = BoardAtChair(nChair)) pBoard->ShowAutoPlay(1);
}

void CCardTableView::OnAutoPlayOff(int nChair)
{
    CGameApp* pApp = GetApp();
    if (pApp && !pApp->IsLookOn() && nChair == OwnChair()) {
        m_dwAutoPlayOffTime = GetTime();
        SetAutoPlay(0);
        pApp->AddSystemText(" <z=zr系统通知> #b游戏托管已解除!\r\n");
    }
    if (CCardPlayerBoard* pBoard = BoardAtChair(nChair)) pBoard->ShowAutoPlay(0);
}

void CCardTableView::PlayThrowSound(uint32_t nKind, int nCount)
{
    const char* pszSound = "Snd_Throw";
    if (nKind == COMBO_BOMB) {
        if (nCount < 4) return;
        pszSound = nCount == 4 ? "Snd_Bomb4" : nCount == 5 ? "Snd_Bomb5" : nCount == 6 ? "Snd_Bomb6" : "Snd_Bomb78";
    } else if (nKind == COMBO_FOUR_JOKERS) {
        pszSound = "Snd_4King";
    }
    PlaySound(pszSound, 1, nullptr);
}

void CCardTableView::OnCardsThrown(const BYTE* pBody, DWORD nLength)
{
    if (!pBody || nLength < PLAY_RECORD_HEAD) {
        DropBody("cards to the table", nLength);
        return;
    }
    const int nChair = BodyWordAt(pBody, 12), nNext = BodyWordAt(pBody, 20), nSeconds = BodyWordAt(pBody, 28);
    const int nCount = BodyWordAt(pBody, 60);
    if (nChair < 0 || nChair >= Chairs() || nNext < 0 || nNext >= Chairs() || nCount < 0 || nCount > CHAIR_CARDS_MAX ||
        PLAY_RECORD_HEAD + 4 * static_cast<DWORD>(nCount) > nLength) {
        DropBody("cards to the table out of range", nLength);
        return;
    }
    CombinationEntry play;
    ClearCombinationEntry(&play);
    std::memcpy(&play, pBody + 48, 16);
    for (int i = 0; i < nCount; ++i) {
        play.nCards[i] = BodyWordAt(pBody, PLAY_RECORD_HEAD + 4 * static_cast<size_t>(i));
        if (play.nCards[i] < 0 || play.nCards[i] >= GetCardCount()) {
            DropBody("cards to the table with a card out of range", nLength);
            return;
        }
    }
    const uint32_t nKind = play.nKind;
    if ((nKind == COMBO_STRAIGHT || nKind == COMBO_PAIR_RUN || nKind == COMBO_TRIPLE_RUN || nKind == COMBO_PLANE) &&
        m_nSortMode != 4 && m_nSortMode != 6) {
        auto key = [](int c) { return GetCardSortValue(c, 0, 0) * 10 + GetCardSuit(c, 0); };
        for (int i = 0; i + 1 < nCount; ++i)
            for (int j = i + 1; j < nCount; ++j)
                if (key(play.nCards[i]) < key(play.nCards[j])) std::swap(play.nCards[i], play.nCards[j]);
    }
    if (BYTE* pState = GetTableState()) {
        const int32_t nLead = nChair;
        std::memcpy(pState + TABLE_LEAD_CHAIR_OFFSET, &nLead, 4);
        std::memcpy(pState + TABLE_LEAD_COMBINATION_OFFSET, &play, sizeof(play));
    }
    HideActionButtons();
    PlayThrowSound(nKind, nCount);
    const int nSeat = ChairToSeat(nChair);
    for (int i = 0; i < nCount; ++i) {
        CCardSpriteBase* p = FindHandSprite(nChair, play.nCards[i]);
        if (!p) continue;
        p->m_nCardId = play.nCards[i];
        p->m_nOwnerChair = nChair;
        p->m_nSeat = nSeat;
        p->m_nIndex = i;
        p->m_nGroupCount = nCount;
        p->m_bFaceKnown = TRUE;
        p->m_nState = SPRITE_STATE_TABLE;
        const CardPoint from{static_cast<int32_t>(p->GetX()), static_cast<int32_t>(p->GetY())};
        const CardPoint to = p->GetTableCardPoint();
        p->m_bMoving = TRUE;
        p->m_nTargetX = from.x;
        p->m_nTargetY = from.y;
        p->UpdateImage();
        const EventRecord done = MakeEventRecord(p->GetId(), EVT_CARD_MOVE_DONE);
        BeginGroup();
        Delay(CARD_FLIGHT_STAGGER_MS * static_cast<uint32_t>(i) + 1, nullptr);
        NextGroup();
        MoveToOverTime(p, to.x, to.y, CARD_FLIGHT_SPEED, 0.0, 0.0, &done);
        EndGroup();
    }
    LayOutHand(nChair);
    if (nChair == OwnChair()) SortHand(m_nSortMode);
    SetTurn(nNext, nSeconds);
    UpdateTurnControls();
}

void CCardTableView::OnPlayerPassed(const BYTE* pBody, DWORD nLength)
{
    if (!pBody || nLength < 36) {
        DropBody("turn state", nLength);
        return;
    }
    const int nChair = BodyWordAt(pBody, 8), nNext = BodyWordAt(pBody, 16), nSeconds = BodyWordAt(pBody, 32);
    if (nChair < 0 || nChair >= Chairs() || nNext < 0 || nNext >= Chairs()) {
        DropBody("turn state out of range", nLength);
        return;
    }
    PlaySound("Snd_Pass", 1, nullptr);
    HideActionButtons();
    ShowPassMark(nChair, PASS_MARK_KIND, 0);
    if (BodyWordAt(pBody, 20) != 0) {
        if (BYTE* pState = GetTableState()) {
            const int32_t nNone = -1;
            std::memcpy(pState + TABLE_LEAD_CHAIR_OFFSET, &nNone, 4);
        }
        MarkTableCardsDone(-1);
    }
    SetTurn(nNext, nSeconds);
    UpdateTurnControls();
}
