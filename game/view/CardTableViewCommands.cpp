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
#include "net/protocol/MessageIds.h"

namespace {

constexpr uint32_t SETTING_CHAT_OTHER_NAME = 50014;
constexpr double CARD_FLIGHT_SPEED = 120.0;
// Card i of a throw waits 30 * i + 1 before it moves, so the first starts after 1 and the fifth
// after 121, and the cards leave one by one.
constexpr uint32_t CARD_FLIGHT_STAGGER_MS = 30;

} // namespace

void CCardTableView::OnCardGameData(const CardGameData& data)
{
    const DWORD dwSubCode = static_cast<DWORD>(data.head.nSubCode);
    const DWORD nPayload = static_cast<DWORD>(data.payload.size());
    const BYTE* pPayload = data.payload.data();
    if (dwSubCode >= CARD_SUB_PLAYER_BACK && dwSubCode <= CARD_SUB_LAST_OF_FIRST_RANGE)
        OnCardGameCommand(dwSubCode, pPayload, nPayload);
    else if (dwSubCode >= CARD_SUB_FIRST_OF_SECOND_RANGE && dwSubCode <= CARD_SUB_CHAIR_CARDS)
        OnCardGameCommand2(dwSubCode, pPayload, nPayload);
}

void CCardTableView::OnCardGameCommand(DWORD dwSubCode, const BYTE* pPayload, DWORD nLength)
{
    // Other codes of the range leave here before decoding, so a body with a different layout is
    // never read as a ChairPayload or reported as a bad one.
    if (dwSubCode != CARD_SUB_PLAYER_BACK && dwSubCode != CARD_SUB_AUTO_PLAY_ON && dwSubCode != CARD_SUB_AUTO_PLAY_OFF)
        return;
    ChairPayload payload;
    if (!pPayload || !Decode(std::span<const BYTE>(pPayload, nLength), payload)) return;
    const int nChair = payload.nChair;
    if (nChair < 0 || nChair >= Chairs()) {
        DropBody("card command with a chair out of range", nLength);
        return;
    }
    if (dwSubCode == CARD_SUB_AUTO_PLAY_ON) {
        OnAutoPlayOn(nChair);
        return;
    }
    if (dwSubCode == CARD_SUB_AUTO_PLAY_OFF) {
        OnAutoPlayOff(nChair);
        return;
    }
    CCardPlayerBoard* pBoard = BoardAtChair(nChair);
    // A back notice for a board that is not marked offline ends here, so it adds no chat line and
    // leaves the clock alone.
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
    // The seconds are reloaded only when the returning player's chair is the one in state word 14,
    // the word OnTurnRestarted uses as the turn chair. For another chair no new value is set.
    if (m_pClock->IsVisible() && pHolder && pHolder->GetStateWord14() == nChair)
        if (SeatTimerRecord* pSeat = GetSeatRecord(nChair)) m_pClock->SetValue(pSeat->nSecondsLeft);
}

void CCardTableView::OnCardGameCommand2(DWORD dwSubCode, const BYTE* pPayload, DWORD nLength)
{
    ChairCards cards;
    if (dwSubCode == CARD_SUB_CHAIR_CARDS && Decode(std::span<const BYTE>(pPayload, pPayload ? nLength : 0), cards))
        OnChairCards(cards);
}

// Copies and checks all the cards first and touches the table only afterwards, so one bad card
// drops the record and no hand is left half revealed.
void CCardTableView::OnChairCards(const ChairCards& record)
{
    const int nChair = record.head.nChair;
    const int nCount = record.head.nCount;
    if (nChair < 0 || nChair >= Chairs()) {
        DropBody("chair cards out of range", sizeof(record));
        return;
    }
    int32_t cards[CHAIR_CARDS_MAX];
    std::fill(std::begin(cards), std::end(cards), -1);
    for (int i = 0; i < nCount; ++i) {
        cards[i] = record.nCards[i];
        // -1 is accepted as well as the card ids: with a card count of 108, say, -1 to 107 pass,
        // while -2 and 108 drop the record.
        if (cards[i] < -1 || cards[i] >= GetCardCount()) {
            DropBody("chair cards with a card out of range", sizeof(record));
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

void CCardTableView::OnTurnMoved(const TurnNoticeBody& body)
{
    const int nChair = body.nChair;
    if (nChair < 0 || nChair >= Chairs()) {
        DropBody("turn notice with a chair out of range", sizeof(body));
        return;
    }
    SetTurn(PrevChair(nChair), TurnSeconds());
}

void CCardTableView::OnTurnRestarted()
{
    CGameApp* pApp = GetApp();
    CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr;
    if (!pHolder) return;
    SetTurn(pHolder->GetStateWord14(), TurnSeconds());
    UpdateTurnControls();
}

// Without bWantReply the sender's result is returned at once. With it, the reply is fed to the
// notify handler before this method returns, so a caller may find the table already changed by
// then.
DWORD CCardTableView::SendCardGameData(DWORD dwSubCode, int nLength, const void* pPayload, int bWantReply)
{
    CGameApp* pApp = GetApp();
    auto* pSender = GetCardRequestSender(pApp);
    // A negative length is refused because the cast to DWORD would turn -1 into 4294967295.
    if (!pSender || nLength < 0) return RC_GAME_REQUEST_FAILED;
    if (!bWantReply) return pSender->SendGameData(dwSubCode, static_cast<DWORD>(nLength), pPayload, 0);
    DWORD dwResult = 0;
    DWORD nReply = static_cast<DWORD>(nLength);
    BYTE* pReply = pSender->SendGameDataReply(dwSubCode, &dwResult, &nReply, pPayload);
    if (pReply) {
        // The reply comes back the way the server's card-game data does.
        if (CNotifyHandlerBase* pHandler = pApp->GetNotifyHandler()) pHandler->OnNotify(NTF_CARD_GAME_DATA, pReply, nReply);
        // The reply buffer is owned here, so the handler must be done with it when OnNotify
        // returns and may keep no pointer into it.
        delete[] pReply;
    }
    return dwResult;
}

// The chair's board gets its mark whoever sits there, but the view's own auto-play state and the
// chat line change only for OwnChair, and only when the user is not looking on.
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

// Bombs of four, five and six cards have sounds of their own, and seven or more share Snd_Bomb78.
// A bomb with fewer than four cards plays nothing, while a kind not named here gets Snd_Throw.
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

// The order matters: check the record, store it as the lead, send the sprites to the table, lay
// out the hand again, then pass the turn. The checks all return before the first change to the
// table.
void CCardTableView::OnCardsThrown(const PlayRecord& record)
{
    // The card layer's notice names the next chair in word 5 and its seconds in word 7.
    const int nChair = record.nChair, nNext = record.nNewTurn, nSeconds = record.nWord6[1];
    const int nCount = record.nCardCount;
    if (nChair < 0 || nChair >= Chairs() || nNext < 0 || nNext >= Chairs()) {
        DropBody("cards to the table out of range", sizeof(record));
        return;
    }
    CombinationEntry play;
    ClearCombinationEntry(&play);
    play.nKind = record.nKinds;
    play.nKindMask = static_cast<uint32_t>(record.nWord13[0]);
    play.nValue = static_cast<uint32_t>(record.nWord13[1]);
    play.nLength = nCount;
    for (int i = 0; i < nCount; ++i) {
        play.nCards[i] = record.nCards[i];
        if (play.nCards[i] < 0 || play.nCards[i] >= GetCardCount()) {
            DropBody("cards to the table with a card out of range", sizeof(record));
            return;
        }
    }
    const uint32_t nKind = play.nKind;
    // Runs are put in descending order before they are stored, so the lead combination and the
    // sprites' m_nIndex agree. Sort modes 4 and 6 keep the order received.
    if ((nKind == COMBO_STRAIGHT || nKind == COMBO_PAIR_RUN || nKind == COMBO_TRIPLE_RUN || nKind == COMBO_PLANE) &&
        m_nSortMode != 4 && m_nSortMode != 6) {
        // The sort value weighs ten times the suit, so a suit below 10 only splits equal values:
        // value 7 suit 2 gives 72, ahead of 71 for suit 1 but behind 80 for value 8 suit 0.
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
        // A card without a hand sprite is skipped but its index still counts, so the others keep
        // their places in the group.
        if (!p) continue;
        p->m_nCardId = play.nCards[i];
        p->m_nOwnerChair = nChair;
        p->m_nSeat = nSeat;
        p->m_nIndex = i;
        p->m_nGroupCount = nCount;
        p->m_bFaceKnown = TRUE;
        p->m_nState = SPRITE_STATE_TABLE;
        const CardPoint from{static_cast<int32_t>(p->GetX()), static_cast<int32_t>(p->GetY())};
        // Keep the assignments above ahead of this call, which gets no argument naming the card's
        // place in the throw.
        const CardPoint to = p->GetTableCardPoint();
        p->m_bMoving = TRUE;
        p->m_nTargetX = from.x;
        p->m_nTargetY = from.y;
        p->UpdateImage();
        // This event is handed to the move as its completion notice; its code lies in the range
        // that OnEvent passes to OnSpriteCommand.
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

void CCardTableView::OnPlayerPassed(const CardTurnStateBody& body)
{
    const int nChair = body.nChair, nNext = body.nNextChair, nSeconds = body.nSeconds;
    if (nChair < 0 || nChair >= Chairs() || nNext < 0 || nNext >= Chairs()) {
        DropBody("turn state out of range", sizeof(body));
        return;
    }
    PlaySound("Snd_Pass", 1, nullptr);
    HideActionButtons();
    ShowPassMark(nChair, PASS_MARK_KIND, 0);
    // At the end of a round only the lead chair is reset, to -1. The stored combination stays in
    // the state block, so the chair is what shows that no lead stands.
    if (body.bRoundOver != 0) {
        if (BYTE* pState = GetTableState()) {
            const int32_t nNone = -1;
            std::memcpy(pState + TABLE_LEAD_CHAIR_OFFSET, &nNone, 4);
        }
        MarkTableCardsDone(-1);
    }
    SetTurn(nNext, nSeconds);
    UpdateTurnControls();
}
