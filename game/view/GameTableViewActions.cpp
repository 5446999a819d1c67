// The player's side of the table: sorting, selection, the buttons of each phase, the game requests, auto-play and
// the clock, the hints and card marks, the table's decorations, sounds and voices, and the recording hooks.

#include "game/view/GameTableView.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "app/GameApp.h"
#include "game/view/GameDataHolder.h"
#include "app/MainGameBase.h"
#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "game/rules/CardModel.h"
#include "game/rules/CardRules.h"
#include "game/rules/Combination.h"
#include "game/rules/GameResultBlock.h"
#include "game/rules/PlayLegality.h"
#include "game/rules/VeskTable.h"
#include "game/view/PlayerBoard.h"
#include "game/view/ReplayPanelPort.h"
#include "game/view/TierAccess.h"
#include "net/CardRequestSender.h"
#include "net/GameRequestSender.h"
#include "net/protocol/MessageIds.h"

namespace {

// GetCardSuit gives the jokers suit 5, one past the four real suits. Code that indexes a
// four-entry suit table therefore tests for this value first, because masking 5 with 3 would turn
// a joker into suit 1.
constexpr int SUIT_JOKER_VALUE = 5;

// Indexed by GetCardSuit: 0 diamonds, 1 clubs, 2 hearts, 3 spades. VOICE_SUITS keeps the same
// order, so a change of suit numbering has to reach both tables.
const char* const SUIT_NAMES[4] = {"方块", "梅花", "红桃", "黑桃"};
// Indexed by GetCardFace, which starts at 1 for the two: face 9 is "10", face 10 is J and face 13
// is the ace. Entry 0 is blank. Jokers use faces 1 and 2 with another meaning and must not be
// looked up here.
const char* const FACE_NAMES[14] = {"", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
const char* const VOICE_SUITS[4] = {"Diamond", "Club", "Heart", "Spade"};

std::mt19937& VoiceRandom()
{
    // Seeded once: a generator reseeded by the clock would give the same variant for a whole second.
    static std::mt19937 s_random{std::random_device{}()};
    return s_random;
}

// The braces fill the block by position: user, room, table, chair. pApp is dereferenced without a
// test, so callers must already know it is there.
IdentityBlock Identity(CGameApp* pApp)
{
    return {pApp->GetUserId(), pApp->GetRoomId(), pApp->GetTableNo(), pApp->GetChairNo()};
}

} // namespace

// Small helpers.

bool CGameTableView::IsShown(CButtonObject* pButton) { return pButton && pButton->IsVisible(); }

bool CGameTableView::IsPressable(CButtonObject* pButton) { return pButton && pButton->IsInputEnabled(); }

// bActive has three meanings: negative leaves the pressable state as it was, 0 disables, a
// positive value enables. A null button is accepted, so callers can name buttons that may not have
// been created.
void CGameTableView::ShowButton(CButtonObject* pButton, bool bShow, int bActive)
{
    if (!pButton) return;
    if (bShow)
        pButton->Show();
    else
        pButton->Hide();
    if (bActive >= 0) pButton->SetActive(bActive ? TRUE : FALSE);
    pButton->Changed();
}

void CGameTableView::AddChatLine(const char* pszLine)
{
    if (CGameApp* pApp = GetApp()) pApp->AddSystemText(pszLine);
}

// Gives the card's name and its text colour. A card out of range still sets the colour but returns
// an empty text, so the caller can test the text. Suit 2 with face 13 gives 红桃A in colour 255;
// suit 3 with face 1 gives 黑桃2 in 4210752.
CString CGameTableView::CardText(int nCard, int* pColour)
{
    CString strText;
    if (nCard < 0 || nCard >= GAME_CARDS) {
        *pColour = 4210752;
        return strText;
    }
    const int nSuit = GetCardSuit(nCard, 0), nFace = GetCardFace(nCard, 0);
    if (nSuit == SUIT_JOKER_VALUE) {
        *pColour = nFace == 2 ? 255 : 4210752;
        strText = nFace == 2 ? "大王" : "小王";
        return strText;
    }
    *pColour = (nSuit == 0 || nSuit == 2) ? 255 : 4210752;
    // The mask and the clamp keep both indexes inside their tables whatever the card functions
    // return.
    strText.Format("%s%s", SUIT_NAMES[nSuit & 3], FACE_NAMES[std::clamp(nFace, 0, 13)]);
    return strText;
}

// Gathers the raised cards of the own hand in sprite order, which is not card order. Sprites with
// an unknown card are left out, because their negative id could not be sent or judged. At most
// nMax ids are written, and the return value is how many.
int CGameTableView::CollectOwnSelected(int32_t* pOut, int nMax)
{
    int n = 0;
    const int nOwn = OwnChair();
    for (int i = 0; i < GAME_CARDS && n < nMax; ++i) {
        CCardSprite* p = Sprite(i);
        if (p && p->m_nState == SPRITE_STATE_HAND && p->m_nOwnerChair == nOwn && p->m_bRaised && p->m_nCardId >= 0)
            pOut[n++] = p->m_nCardId;
    }
    return n;
}

// Walks the card ids instead of the sprites, so the result ascends by id. The hints depend on that
// order: the first card that passes their test is the one with the lowest id.
int CGameTableView::CollectOwnHand(int32_t* pOut, int nMax)
{
    int n = 0;
    const int nOwn = OwnChair();
    for (int nCard = 0; nCard < GAME_CARDS && n < nMax; ++nCard) {
        CCardSprite* p = FindSpriteByCardId(nCard);
        if (p && p->m_nState == SPRITE_STATE_HAND && p->m_nOwnerChair == nOwn) pOut[n++] = nCard;
    }
    return n;
}

// Counts sprites by owner and state without looking at the card id, so it also works for hands
// whose cards are face down and unknown.
int CGameTableView::CountHandCards(int nChair)
{
    int n = 0;
    for (int i = 0; i < GAME_CARDS; ++i)
        if (CCardSprite* p = Sprite(i); p && p->m_nOwnerChair == nChair && p->m_nState == SPRITE_STATE_HAND) ++n;
    return n;
}

int CGameTableView::CountPlayedCards()
{
    int n = 0;
    for (int i = 0; i < GAME_CARDS; ++i)
        if (CCardSprite* p = Sprite(i); p && p->m_nState == SPRITE_STATE_PLAYED) ++n;
    return n;
}

// Sorting.

void CGameTableView::SortHand(int nMode)
{
    // Gives each own hand card a numeric key, sorts by falling key and turns the rank into the
    // sprite's slot index. Card ids and owners are untouched; just the place in the row changes.
    CCardSprite* sprites[GAME_CARDS];
    int64_t keys[GAME_CARDS];
    int n = 0;
    const int nOwn = OwnChair();
    const int t = TrumpSuit();
    bool bBonus = false;
    for (int i = 0; i < GAME_CARDS; ++i) {
        CCardSprite* p = Sprite(i);
        if (!p || p->m_nOwnerChair != nOwn || p->m_nState != SPRITE_STATE_HAND) continue;
        // An unknown card keeps key 0 and so sinks to the end. A hand that is wholly unknown has
        // equal keys, no swap happens and it stays in sprite order.
        int64_t key = 0;
        if (p->m_nCardId >= 0) {
            const int s = GetCardSuit(p->m_nCardId, 0), v = GetCardSortValue(p->m_nCardId, 13, 0);
            if (nMode == SORT_MODE_TRUMP_GAP) {
                // Value decides first and suit breaks the tie: suit 2 with sort value 12 gives
                // 122. As a trump the same card gets 4122, above every plain card, and the jokers'
                // 5000 puts them above the trumps.
                key = s + 10 * v;
                if (s == t) key += 4000, bBonus = true;
                if (s == SUIT_JOKER_VALUE) key += 5000, bBonus = true;
            } else if (nMode == SORT_MODE_VALUE) {
                key = s + 10 * v + (s == SUIT_JOKER_VALUE ? 1000 : 0);
            } else {
                // Suit decides first here. With diamonds (0) as trump, value 5 gives 4005 and
                // beats a spade's 3005. Even a spade trump reaches just 7000 plus its value, while
                // jokers start at 9000, so they stay in front.
                key = v + 1000 * s + ((s == t || s == SUIT_JOKER_VALUE) ? 4000 : 0);
            }
        }
        sprites[n] = p;
        keys[n++] = key;
    }
    for (int i = 0; i + 1 < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (keys[i] < keys[j]) {
                std::swap(keys[i], keys[j]);
                std::swap(sprites[i], sprites[j]);
            }
    // With trumps or jokers in hand, the plain cards move one slot on, which leaves an empty slot
    // between the two groups. Two trumps and four plain cards take slots 0, 1 and 3 to 6. A hand
    // without plain cards gets no gap.
    int nGap = 0;
    for (int k = 0; k < n; ++k) {
        CCardSprite* p = sprites[k];
        int nIndex = k;
        if (nMode == SORT_MODE_TRUMP_GAP && bBonus && p->m_nCardId >= 0) {
            const int s = GetCardSuit(p->m_nCardId, 0);
            if (s != t && s != SUIT_JOKER_VALUE) nIndex = k + 1, nGap = 1;
        }
        p->m_nIndex = nIndex;
    }
    // This needs a loop of its own, since the gap is known only after every card has been placed.
    // In the example above the group count is 7, not 6. Sprites in motion get the new numbers but
    // are not redrawn here.
    for (int k = 0; k < n; ++k) {
        sprites[k]->m_nGroupCount = n + nGap;
        if (!sprites[k]->m_bMoving) sprites[k]->UpdateImage();
    }
}

// Selection and the turn buttons.

void CGameTableView::OnCardClick(CCardSpriteBase* /*pSprite*/)
{
    // Works on all marked cards of the own hand, not on the sprite that was clicked. If every
    // marked card is already raised they all go down, otherwise all go up: with three marked and
    // two raised, the click raises the third as well.
    const int nOwn = OwnChair();
    int nSelected = 0, nUnselected = 0;
    for (int i = 0; i < GAME_CARDS; ++i)
        if (CCardSprite* p = Sprite(i); p && p->m_nOwnerChair == nOwn && p->m_nState == SPRITE_STATE_HAND && p->m_bMarked)
            (p->m_bRaised ? nSelected : nUnselected)++;
    const bool bDeselect = nSelected > 0 && nUnselected == 0;
    for (int i = 0; i < GAME_CARDS; ++i) {
        CCardSprite* p = Sprite(i);
        if (!p || p->m_nOwnerChair != nOwn || p->m_nState != SPRITE_STATE_HAND || !p->m_bMarked) continue;
        if (bDeselect)
            p->Lower();
        else
            p->RaiseWithTime();
    }
    PlaySound("Snd_HitCard", 1, nullptr);
    UpdateButtonsBySelection();
}

// Decides which visible buttons may be pressed, from the current selection. It must run after any
// change of selection or of button visibility, because the play and give handlers refuse a button
// that is not pressable.
void CGameTableView::UpdateButtonsBySelection()
{
    if (IsLooker()) return;
    VeskTableBody* pBody = Body();
    if (!pBody) return;
    int32_t selected[VIEW_CARD_LIST];
    const int n = CollectOwnSelected(selected, VIEW_CARD_LIST);
    m_nSelectionState = n;
    // The swap trades one card for the bottom card, so exactly one card must be selected and
    // CanSwapBottom must accept it.
    if (IsShown(m_pBtnSwap))
        m_pBtnSwap->SetActive(n == 1 && CanSwapBottom(m_nBottomCard, GameNumber(), selected[0], 0));
    const bool bTableCard = pBody->nLastChair >= 0;
    // With no card played yet the selection is judged on its own by IsSingleCard. Otherwise it has
    // to pass CanBeatCard against the table, under the rules nThrowIn selects. An empty selection
    // is never playable.
    auto playable = [&]() {
        if (n <= 0) return false;
        if (!bTableCard) return IsSingleCard(selected, n) != 0;
        return CanBeatCard(pBody->nTableCards, GAME_CARDS, selected, n, pBody->nThrowIn, TrumpSuit()) != 0;
    };
    // The visible buttons tell the phase, and the order of the tests matters: giving comes first,
    // then a turn with the collect button, then throwing. A give button left up would hide the
    // other two cases.
    if (IsShown(m_pBtnGive)) {
        m_pBtnGive->SetActive(FALSE);
        if (n > 0) {
            // The cards on the table plus the new ones must stay below the defender's hand count.
            // With 5 cards in that hand and 2 played, up to 2 can be given: 2 + 2 + 1 is 5, while
            // a third would make 6.
            const int d = CountHandCards(pBody->nDefender), p = CountPlayedCards();
            if (p + n + 1 <= d && CanThrowIn(pBody->nTableCards, GAME_CARDS, selected, n))
                m_pBtnGive->SetActive(TRUE);
        }
    } else if (IsShown(m_pBtnCollect)) {
        if (m_pBtnDefend) m_pBtnDefend->SetActive(playable());
    } else if (m_pBtnThrow) {
        m_pBtnThrow->SetActive(playable());
    }
}

// Puts up the buttons for the own turn in one of three states: leading to an empty table, throwing
// in, or defending. Replays, lookers and other players' turns leave the buttons as they are.
void CGameTableView::UpdateTurnButtons()
{
    CGameApp* pApp = GetApp();
    VeskTableBody* pBody = Body();
    if (!pApp || !pBody || pApp->IsReplayMode() || IsLooker() || CurrentChair() != OwnChair()) return;
    FlashMainWindow();
    // A playing turn has no giving: buttons of a give left up would take the selection's checks for themselves.
    HideGiveButtons();
    if (pBody->nLastChair < 0) {
        // A lead needs at least one card that is not a joker. With jokers alone, or with an empty
        // hand, the throw button stays hidden and passing is the one move offered.
        int32_t hand[GAME_CARDS];
        const int n = CollectOwnHand(hand, GAME_CARDS);
        bool bNonJoker = false;
        for (int i = 0; i < n; ++i)
            bNonJoker = bNonJoker || GetCardSuit(hand[i], 0) != SUIT_JOKER_VALUE;
        ShowButton(m_pBtnThrow, bNonJoker, 0);
        ShowButton(m_pBtnPass, !bNonJoker, bNonJoker ? -1 : 1);
        ShowButton(m_pBtnDefend, false, 0);
        ShowButton(m_pBtnCollect, false);
    } else if (pBody->nThrowIn) {
        // When throwing in the player may add a card or pass. The throw button starts disabled and
        // waits for a fitting selection, while passing needs none.
        ShowButton(m_pBtnThrow, true, 0);
        ShowButton(m_pBtnPass, true, 1);
        ShowButton(m_pBtnDefend, false, 0);
        ShowButton(m_pBtnCollect, false);
    } else {
        // A defender either beats the attack or takes the cards, so defend and collect form the
        // pair. Collect can be pressed at once.
        ShowButton(m_pBtnDefend, true, 0);
        ShowButton(m_pBtnCollect, true, 1);
        ShowButton(m_pBtnThrow, false, 0);
        ShowButton(m_pBtnPass, false);
    }
    // The swap button has to be shown before the selection check, which skips it while hidden. The
    // layout comes last because it places buttons according to which are visible.
    if (CanSwapBottomNow()) ShowSwapButton();
    UpdateButtonsBySelection();
    LayoutActionButtons();
}

// Clears the buttons of a playing turn, the card passing and the swap. The pair for giving is not
// among them and goes through HideGiveButtons.
void CGameTableView::HideActionButtons()
{
    ShowButton(m_pBtnPass, false);
    ShowButton(m_pBtnThrow, false);
    ShowButton(m_pBtnCollect, false);
    ShowButton(m_pBtnDefend, false);
    ShowButton(m_pBtnPassCards, false);
    ShowButton(m_pBtnSwap, false);
    ShowButton(m_pBtnRemind, false);
}

// A looker gets just the button that asks to see cards, a player the row for auto-play, last round
// and sorting. Hiding that row also closes the discard panel, which would otherwise stay open
// without its button.
void CGameTableView::ShowGameButtons(int bShow)
{
    CGameApp* pApp = GetApp();
    if (!pApp || pApp->IsReplayMode()) return;
    if (IsLooker()) {
        ShowButton(m_pBtnAskCardView, bShow != 0);
        return;
    }
    ShowButton(m_pBtnAutoPlay, bShow != 0);
    ShowButton(m_pBtnLastRound, bShow != 0);
    ShowButton(m_pBtnSortMode, bShow != 0);
    if (!bShow) HideDiscardPanel();
}

// Turns the chosen cards into combinations, settles on one and sends it as a PlayRecord. What goes
// out is the picked combination, not the raw selection. Giving uses SendPlayCardsBody and another
// sender instead.
DWORD CGameTableView::PlaySelectedCards(const int32_t* pCards, int nCount)
{
    CGameApp* pApp = GetApp();
    VeskTableBody* pBody = Body();
    auto* pSender = GetCardRequestSender(pApp);
    if (!pApp || !pBody || !pSender || nCount <= 0) return RC_GAME_REQUEST_FAILED;
    CVeskTable rules;
    CombinationList list{};
    const int n = std::min(nCount, COMBINATION_MAX_CARDS);
    if (!rules.FindCombination(OwnChair(), pCards, n, &list, HINT_KINDS) || list.nCount <= 0) {
        // Nothing was sent: the turn's buttons come back rather than leaving the turn dead.
        UpdateTurnButtons();
        return RC_GAME_REQUEST_FAILED;
    }
    // The picking functions work on the list itself and entries[0] is read afterwards as the
    // choice. If no combination beats the attack, the best one is taken, so a request still goes
    // out.
    if (pBody->nLastChair < 0) {
        PickBestCombination(&list);
    } else {
        CombinationEntry target;
        // The attack lies in the table body as plain numbers laid out like a CombinationEntry. The
        // copy takes sizeof(target) bytes, so both layouts must change together.
        std::memcpy(&target, pBody->nAttackData, sizeof(target));
        if (!PickBeatingCombination(&target, &list)) PickBestCombination(&list);
    }
    PlayRecord play{};
    const IdentityBlock id = Identity(pApp);
    play.nWord0 = id.nUserId;
    play.nWord1 = id.nRoomId;
    play.nWord2 = id.nTableNo;
    play.nChair = id.nChair;
    // Play moves to the next lower chair number. Adding VIEW_CHAIRS first keeps the value from
    // going negative: with four chairs, chair 0 gives 3 % 4, which is 3, and chair 2 gives 1.
    play.nNextChair = (id.nChair + VIEW_CHAIRS - 1) % VIEW_CHAIRS;
    const CombinationEntry& pick = list.entries[0];
    int32_t nCards = 0;
    // The card list ends at its first negative entry or at the array's end. The bound is tested
    // first so that a full list is not read past its last card.
    while (nCards < COMBINATION_MAX_CARDS && pick.nCards[nCards] >= 0)
        ++nCards;
    PutCombination(play, pick, nCards);
    CString strError;
    return pSender->SendRequest221080(strError, play);
}

DWORD CGameTableView::SendPlayCards(const int32_t* pCards, int nCount) { return SendPlayCardsBody(pCards, nCount); }

// Player actions.

void CGameTableView::OnStartGameButton()
{
    // The base class handles the start itself. What follows clears leftovers of the last game:
    // turn marks, role icons (-1 shows none), the slogan, the deck frame and an outdated rest
    // counter.
    if (m_bTableClosed) return;
    CCardTableView::OnStartButton();
    for (int s = 0; s < VIEW_CHAIRS; ++s)
        if (auto* pBoard = dynamic_cast<CPlayerBoard*>(BoardAtSeat(s))) {
            pBoard->SetTurnMark(FALSE);
            pBoard->ShowRole(-1);
        }
    if (m_pSlogan) {
        m_pSlogan->Hide();
        m_pSlogan->Changed();
    }
    UpdateRestCardCounter();
    HideDeckFrame();
}

void CGameTableView::OnPlaySelected()
{
    // Serves both the throw and the defend button, and AutoAct calls it as well. The button tests
    // therefore guard the automatic path too, which has to refresh the buttons before it comes
    // here.
    if (m_bTableClosed || IsLooker()) return;
    if (!IsShown(m_pBtnThrow) && !IsShown(m_pBtnDefend)) return;
    // The visible button must be the pressable one.
    if (!(IsShown(m_pBtnThrow) && IsPressable(m_pBtnThrow)) && !(IsShown(m_pBtnDefend) && IsPressable(m_pBtnDefend)))
        return;
    int32_t cards[VIEW_CARD_LIST];
    const int n = CollectOwnSelected(cards, VIEW_CARD_LIST);
    if (n == 0) return;
    // The buttons go before the request so that a second press finds nothing to send. If no
    // combination can be formed, PlaySelectedCards brings them back.
    HideActionButtons();
    PlaySelectedCards(cards, n);
}

// Passing and collecting share one request; nLastChair goes along with it in both cases. The
// application, table and sender are checked before anything is hidden, so a missing one leaves the
// buttons usable.
void CGameTableView::OnPassOrCollect()
{
    if (m_bTableClosed || IsLooker()) return;
    if (!(IsShown(m_pBtnPass) && IsPressable(m_pBtnPass)) && !(IsShown(m_pBtnCollect) && IsPressable(m_pBtnCollect)))
        return;
    CGameApp* pApp = GetApp();
    VeskTableBody* pBody = Body();
    auto* pSender = GetCardRequestSender(pApp);
    if (!pApp || !pBody || !pSender) return;
    HideActionButtons();
    ClearSelection();
    // Filled by position with the chair before the table number, the reverse of IdentityBlock's
    // order. Swapping the two would compile without complaint.
    const EndTurnBody body{pApp->GetUserId(), pApp->GetRoomId(), pApp->GetChairNo(), pApp->GetTableNo(),
                           pBody->nLastChair, {}};
    CString strError;
    pSender->SendRequest223000(strError, body);
}

void CGameTableView::ToggleAutoPlay()
{
    // Switching auto-play off also forgets the earlier timeouts, so the player gets the full
    // allowance again before AutoAct turns it back on.
    if (m_bAutoPlay) {
        StopAutoPlay(OwnChair());
        m_nTimeouts = 0;
    } else {
        StartAutoPlay(OwnChair());
    }
}

// The board of any chair can show the auto-play sign, but the local auto-play state changes only
// for the player's own chair. A looker sits behind someone else's chair and must not start playing
// for it.
void CGameTableView::StartAutoPlay(int nChair)
{
    if (nChair == OwnChair() && !IsLooker()) SetAutoPlay(1);
    if (CCardPlayerBoard* pBoard = BoardAtChair(nChair)) pBoard->ShowAutoPlay(1);
}

void CGameTableView::StopAutoPlay(int nChair)
{
    if (nChair == OwnChair() && !IsLooker()) SetAutoPlay(0);
    if (CCardPlayerBoard* pBoard = BoardAtChair(nChair)) pBoard->ShowAutoPlay(0);
}

// One tick lowers the clock by one. The tick that finds it at zero acts for the player: from 5,
// five ticks count down and the sixth calls AutoAct. A hidden clock or a negative value stops
// everything.
void CGameTableView::OnClockTick()
{
    if (!m_pClock || !m_pClock->IsVisible()) return;
    const int s = m_pClock->GetValue();
    if (s >= 1) {
        // Clearing the overdue count while time is left lets the next run to zero act again.
        m_nClockOverdue = 0;
        m_pClock->AddValue(-1);
        m_pClock->Changed();
        if (m_bAutoPlay && !IsLooker()) AutoPlayTick();
        return;
    }
    if (s < 0) return;
    // Acts on the first tick at zero and not on the later ones, even if the action sent nothing.
    // The message below goes out on the third tick at zero and then every ten: overdue 3, 13, 23.
    if (m_nClockOverdue == 0) AutoAct();
    ++m_nClockOverdue;
    if (m_nClockOverdue % 10 == 3) SendCardGameData(CARD_SUB_CLOCK_AT_ZERO, 0, nullptr, 0);
}

// Makes the move for a player whose time is up or who is on auto-play. The visible buttons decide
// the case; then cards are raised by a hint and the normal button handler is called, as if the
// player had pressed.
void CGameTableView::AutoAct()
{
    if (IsLooker() || CurrentChair() != OwnChair()) return;
    VeskTableBody* pBody = Body();
    if (!pBody) return;
    int32_t selected[VIEW_CARD_LIST];
    // A lead cannot be declined while the throw button is up, so the attacking hint picks a card
    // and there is no pass branch here.
    if (IsShown(m_pBtnThrow) && pBody->nLastChair < 0) {
        ClearSelection();
        HintPlayCard(1);
        UpdateButtonsBySelection();
        OnPlaySelected();
    } else if (IsShown(m_pBtnThrow) || IsShown(m_pBtnDefend)) {
        // After the hint the buttons are refreshed, because OnPlaySelected insists on a pressable
        // one. An empty selection means that no card in hand beats the table, so the turn is
        // passed or the cards are collected.
        ClearSelection();
        HintPlayCard(0);
        UpdateButtonsBySelection();
        if (CollectOwnSelected(selected, VIEW_CARD_LIST) == 0)
            OnPassOrCollect();
        else
            OnPlaySelected();
    } else if (IsShown(m_pBtnPassCards)) {
        // Passing the cards on has to be tested before the fallback: the collect button is up in
        // the same phase, and the fallback would pick the cards up instead.
        ClearSelection();
        OnPassCardsButton();
    } else if (IsShown(m_pBtnGive)) {
        ClearSelection();
        HintThrowIn();
        UpdateButtonsBySelection();
        if (CollectOwnSelected(selected, VIEW_CARD_LIST) == 0)
            OnGiveUpButton();
        else
            OnGiveCardsButton();
    } else {
        ClearSelection();
        OnPassOrCollect();
    }
    // The first missed turn is played once. The second raises the count to 2 and switches
    // auto-play on.
    if (!m_bAutoPlay) {
        ++m_nTimeouts;
        if (m_nTimeouts > 1) ToggleAutoPlay();
    }
}

// Waits a number of ticks before an automatic move so that the cards do not go out at once. Ticks
// count only on the own turn with an action button up. With a delay of 2, the second tick acts.
void CGameTableView::AutoPlayTick()
{
    if (IsLooker() || CurrentChair() != OwnChair()) return;
    if (IsShown(m_pBtnThrow) || IsShown(m_pBtnPass) || IsShown(m_pBtnGive) || IsShown(m_pBtnCollect) ||
        IsShown(m_pBtnDefend) || IsShown(m_pBtnPassCards)) {
        ++m_nAutoPlayTicks;
        // Compared as unsigned numbers, a negative delay becomes huge and is never reached in
        // practice; the move then waits for the clock to run out.
        if (static_cast<unsigned>(m_nAutoPlayTicks) >= static_cast<unsigned>(m_nAutoPlayDelay)) {
            m_nAutoPlayTicks = 0;
            AutoAct();
        }
    }
}

// Hints and marks.

void CGameTableView::MarkPlayableCards()
{
    // Tests each hand card alone against the table and marks those that can be played. It adds
    // marks without removing old ones, except on an empty table, where there is nothing to beat
    // and all marks go.
    VeskTableBody* pBody = Body();
    if (IsLooker() || !pBody) return;
    if (pBody->nLastChair < 0) {
        ClearPlayableMarks();
        return;
    }
    int32_t hand[GAME_CARDS];
    const int n = CollectOwnHand(hand, GAME_CARDS);
    for (int i = 0; i < n; ++i)
        if (CanBeatCard(pBody->nTableCards, GAME_CARDS, &hand[i], 1, pBody->nThrowIn, TrumpSuit()))
            if (CCardSprite* p = FindSpriteByCardId(hand[i])) p->m_bPlayable = TRUE;
}

void CGameTableView::ClearPlayableMarks()
{
    for (int i = 0; i < GAME_CARDS; ++i)
        if (CCardSprite* p = Sprite(i)) p->m_bPlayable = FALSE;
}

// Touches and redraws just the sprites that were greyed. One in motion loses the flag but is not
// redrawn here.
void CGameTableView::ClearUnplayableMarks()
{
    for (int i = 0; i < GAME_CARDS; ++i)
        if (CCardSprite* p = Sprite(i); p && p->m_bGreyed) {
            p->m_bGreyed = FALSE;
            if (!p->m_bMoving) p->UpdateImage();
        }
}

void CGameTableView::MarkUnplayableCards()
{
    VeskTableBody* pBody = Body();
    if (IsLooker() || !pBody) return;
    int32_t hand[GAME_CARDS];
    const int n = CollectOwnHand(hand, GAME_CARDS);
    for (int i = 0; i < n; ++i)
        if (CCardSprite* p = FindSpriteByCardId(hand[i])) {
            // The throw-in argument is fixed at 1 here, while MarkPlayableCards passes the table's
            // own nThrowIn. The grey state is set both ways, so a card that has become playable
            // loses its grey without a separate clearing.
            p->m_bGreyed = CanBeatCard(pBody->nTableCards, GAME_CARDS, &hand[i], 1, 1, TrumpSuit()) ? FALSE : TRUE;
            if (!p->m_bMoving) p->UpdateImage();
        }
}

// Raises at most one card. For a lead it goes by GetOwnCardsOfCount from 4 down to 1; otherwise it
// takes the lowest id that beats the table. If nothing fits, no card is raised and AutoAct reads
// that as a pass.
void CGameTableView::HintPlayCard(int bAttacking)
{
    VeskTableBody* pBody = Body();
    if (IsLooker() || !pBody) return;
    const int t = TrumpSuit();
    if (bAttacking) {
        for (int n = 4; n >= 1; --n) {
            int32_t group[VIEW_CARD_LIST];
            const int m = GetOwnCardsOfCount(group, n);
            // The first pass skips trumps and the second allows them; jokers are refused in both.
            // Both passes run before the count drops, so a trump found at count 2 is chosen ahead
            // of a plain card found at count 1.
            for (int pass = 0; pass < 2; ++pass)
                for (int i = 0; i < m; ++i) {
                    const int s = GetCardSuit(group[i], 0);
                    if (s == SUIT_JOKER_VALUE || (pass == 0 && s == t)) continue;
                    // The sprite must really carry the wanted card. If another one comes back, the
                    // search goes on instead of raising the wrong card.
                    CCardSprite* p = TakeHandSprite(OwnChair(), group[i]);
                    if (!p || p->m_nCardId != group[i]) continue;
                    p->RaiseWithTime();
                    return;
                }
        }
        return;
    }
    int32_t hand[GAME_CARDS];
    const int n = CollectOwnHand(hand, GAME_CARDS);
    for (int i = 0; i < n; ++i)
        if (CanBeatCard(pBody->nTableCards, GAME_CARDS, &hand[i], 1, pBody->nThrowIn, t)) {
            if (CCardSprite* p = FindSpriteByCardId(hand[i])) p->RaiseWithTime();
            return;
        }
}

// Raises as many cards as may be given, each tested alone against the table. The limit matches the
// one in UpdateButtonsBySelection, so the give button can accept the result. With 5 cards at the
// defender and 2 played, it stops after 2.
void CGameTableView::HintThrowIn()
{
    VeskTableBody* pBody = Body();
    if (IsLooker() || !pBody) return;
    const int d = CountHandCards(pBody->nDefender), p = CountPlayedCards();
    int s = 0;
    int32_t hand[GAME_CARDS];
    const int n = CollectOwnHand(hand, GAME_CARDS);
    for (int i = 0; i < n; ++i) {
        if (!CanThrowIn(pBody->nTableCards, GAME_CARDS, &hand[i], 1)) continue;
        if (s + p + 1 >= d) break;
        if (CCardSprite* sprite = FindSpriteByCardId(hand[i])) sprite->RaiseWithTime();
        ++s;
    }
}

int CGameTableView::CanSwapBottomNow()
{
    // A swap is possible while the bottom card is known and still lies in the deck. Once it has
    // been drawn its sprite leaves that state and no hand card is tried.
    if (m_nBottomCard < 0) return 0;
    CCardSprite* p = FindSpriteByCardId(m_nBottomCard);
    if (!p || p->m_nState != SPRITE_STATE_DECK) return 0;
    int32_t hand[GAME_CARDS];
    const int n = CollectOwnHand(hand, GAME_CARDS);
    for (int i = 0; i < n; ++i)
        if (CanSwapBottom(m_nBottomCard, GameNumber(), hand[i], 0)) return 1;
    return 0;
}

// With the own figure visible the button moves to the right and above the board, otherwise it
// stands centred at three quarters of the height. At 1024 × 768 from the corner, with a board 100
// high, that is (637, 533) against (512, 576).
void CGameTableView::ShowStartButton()
{
    if (!m_pBtnStart) return;
    const RECT rc = GetTableRect();
    const int W = rc.right - rc.left, H = rc.bottom - rc.top;
    ImageRefState small;
    FindResource(&small, "PlayerBoardSmall", 0);
    auto* pOwn = dynamic_cast<CPlayerBoard*>(BoardAtSeat(0));
    if (pOwn && pOwn->IsFigureVisible())
        m_pBtnStart->MoveTo(W / 2 + 125, H - small.height + rc.top - 135);
    else
        m_pBtnStart->MoveTo(W / 2, 3 * H / 4);
    m_pBtnStart->Show();
    m_pBtnStart->Changed();
}

// Puts the announced card ids onto the sprites of one chair. The whole record is checked before
// any sprite changes, so a bad one leaves the table untouched. nCount must already lie within
// CHAIR_CARDS_MAX when the record arrives.
void CGameTableView::OnHandShown(const ChairCards& record)
{
    const int nChair = record.head.nChair, nCount = record.head.nCount;
    if (nChair < 0 || nChair >= VIEW_CHAIRS) {
        DropBody("hand shown out of range", sizeof(record));
        return;
    }
    int32_t cards[CHAIR_CARDS_MAX];
    bool seen[GAME_CARDS] = {};
    for (int i = 0; i < nCount; ++i) {
        cards[i] = record.nCards[i];
        // A card named twice is refused as well as one out of range: two sprites with the same id
        // would make FindSpriteByCardId ambiguous. The range test must come first, since the id
        // indexes seen.
        if (cards[i] < 0 || cards[i] >= GAME_CARDS || seen[cards[i]]) {
            DropBody("hand shown with a card out of range or twice", sizeof(record));
            return;
        }
        seen[cards[i]] = true;
    }
    PlaySound("Snd_Ka", 1, nullptr);
    // Cards are assigned only if the record covers exactly the sprites in that hand; a partial
    // list would leave some sprites with old ids. When the counts differ, the hand is still
    // arranged and sorted.
    if (nCount == CountHandCards(nChair)) {
        int k = 0;
        for (int i = 0; i < GAME_CARDS && k < nCount; ++i)
            if (CCardSprite* p = Sprite(i); p && p->m_nOwnerChair == nChair && p->m_nState == SPRITE_STATE_HAND) {
                p->m_nCardId = cards[k++];
                p->m_bFaceKnown = TRUE;
                p->UpdateImage();
            }
    }
    // ArrangeHand works on the announced chair, while SortHand deals with the own chair whichever
    // hand was shown.
    ArrangeHand(nChair);
    SortHand(m_nSortMode);
    if (IsLooker() && nChair == OwnChair()) ShowButton(m_pBtnAskCardView, false);
}

void CGameTableView::OnCardGameCommand2(DWORD dwSubCode, const BYTE* pPayload, DWORD nLength)
{
    ChairCardsHead head;
    if (dwSubCode != CARD_SUB_CHAIR_CARDS || !pPayload || !Decode(std::span<const BYTE>(pPayload, nLength), head))
        return;
    // The count of this path carries four more than the cards; the server's buffer stays as it came.
    head.nCount -= 4;
    if (head.nCount < 0) {
        DropBody("hand shown with a short count", nLength);
        return;
    }
    // The count governs how the record is read, so the corrected head is written over the start of
    // a copy before the full decode. A count of 12 thus reads 8 cards, while 3 would give -1 and
    // has been dropped above.
    std::vector<BYTE> copy(pPayload, pPayload + nLength);
    std::memcpy(copy.data(), &head, sizeof(head));
    ChairCards cards;
    if (Decode(copy, cards)) OnHandShown(cards);
}

// Buttons, clock and roles.

void CGameTableView::LayoutActionButtons()
{
    // Places the buttons around the middle of the table, just above the own hand, according to
    // which are visible. It therefore has to run after the buttons were shown or hidden.
    if (!m_pBtnPass) return;
    const RECT rc = GetTableRect();
    const int cx = rc.left + (rc.right - rc.left) / 2;
    // Built up from the bottom edge, with half the button's height because MoveTo takes the
    // centre. With the bottom at 700, a face of 110, a board of 90 and a button 40 high, y is 450.
    const int y = static_cast<int>(rc.bottom - GetInt(SETTING_FACE_HEIGHT) - GetInt(SETTING_BOARD_HEIGHT) - 30 -
                                   m_pBtnPass->GetHeight() / 2);
    auto at = [&](CButtonObject* p, int x) {
        if (!p) return;
        p->MoveTo(x, y);
        p->Changed();
    };
    VeskTableBody* pBody = Body();
    const bool bEmpty = !pBody || pBody->nLastChair < 0;
    // The swap button takes the left place. Beside two others the step is 70, so around 500 they
    // stand at 430, 500 and 570; beside one other the step is 40, which gives 460 and 540.
    if (IsShown(m_pBtnSwap)) {
        if (IsShown(m_pBtnPass) && bEmpty) {
            at(m_pBtnPass, cx);
        } else if (IsShown(m_pBtnPass)) {
            at(m_pBtnPass, cx), at(m_pBtnThrow, cx + 70), at(m_pBtnSwap, cx - 70);
        } else if (IsShown(m_pBtnCollect)) {
            at(m_pBtnCollect, cx), at(m_pBtnDefend, cx + 70), at(m_pBtnSwap, cx - 70);
        } else if (IsShown(m_pBtnThrow)) {
            at(m_pBtnThrow, cx + 40), at(m_pBtnSwap, cx - 40);
        } else {
            at(m_pBtnSwap, cx);
        }
        return;
    }
    // On an empty table a visible pass button means the hand had no card to lead, so the throw
    // button is hidden and passing stands alone in the middle. In the other pairs the buttons
    // stand 40 to either side.
    if (IsShown(m_pBtnPass) && bEmpty)
        at(m_pBtnPass, cx);
    else if (IsShown(m_pBtnPass))
        at(m_pBtnPass, cx - 40), at(m_pBtnThrow, cx + 40);
    else if (IsShown(m_pBtnPassCards))
        at(m_pBtnPassCards, cx + 40), at(m_pBtnCollect, cx - 40);
    else if (IsShown(m_pBtnDefend))
        at(m_pBtnCollect, cx - 40), at(m_pBtnDefend, cx + 40);
    else
        at(m_pBtnThrow, cx);
}

void CGameTableView::LayoutGiveButtons()
{
    if (!m_pBtnGiveUp) return;
    const RECT rc = GetTableRect();
    const int cx = rc.left + (rc.right - rc.left) / 2;
    const int y = static_cast<int>(rc.bottom - GetInt(SETTING_FACE_HEIGHT) - GetInt(SETTING_BOARD_HEIGHT) - 30 -
                                   m_pBtnGiveUp->GetHeight() / 2);
    m_pBtnGiveUp->MoveTo(cx - 40, y);
    m_pBtnGiveUp->Changed();
    if (m_pBtnGive) {
        m_pBtnGive->MoveTo(cx + 40, y);
        m_pBtnGive->Changed();
    }
}

void CGameTableView::ShowGiveButtons()
{
    CGameApp* pApp = GetApp();
    if (!pApp || pApp->IsReplayMode() || CurrentChair() != OwnChair() || IsLooker()) return;
    FlashMainWindow();
    // The give button comes up disabled. UpdateButtonsBySelection follows because cards may
    // already be raised, and it looks at this button only once it is visible.
    ShowButton(m_pBtnGive, true, 0);
    ShowButton(m_pBtnGiveUp, true, 1);
    UpdateButtonsBySelection();
    LayoutGiveButtons();
}

void CGameTableView::HideGiveButtons()
{
    ShowButton(m_pBtnGive, false);
    ShowButton(m_pBtnGiveUp, false);
}

void CGameTableView::ShowPassButtons()
{
    CGameApp* pApp = GetApp();
    if (!pApp || pApp->IsReplayMode() || CurrentChair() != OwnChair() || IsLooker()) return;
    FlashMainWindow();
    // Both moves are open without selecting a card, so the buttons are pressable at once.
    ShowButton(m_pBtnCollect, true, 1);
    ShowButton(m_pBtnPassCards, true, 1);
    LayoutActionButtons();
}

void CGameTableView::HidePassButtons()
{
    ShowButton(m_pBtnCollect, false);
    ShowButton(m_pBtnPassCards, false);
}

// Shown disabled, since the swap needs one selected card; UpdateButtonsBySelection enables it.
void CGameTableView::ShowSwapButton() { ShowButton(m_pBtnSwap, true, 0); }

void CGameTableView::HideSwapButton() { ShowButton(m_pBtnSwap, false); }

void CGameTableView::ShowTurnClock()
{
    if (!m_pClock) return;
    m_pClock->Show();
    m_pClock->Changed();
}

void CGameTableView::HideTurnClock()
{
    if (!m_pClock) return;
    m_pClock->Hide();
    m_pClock->Changed();
}

void CGameTableView::ShowRoleIcons()
{
    VeskTableBody* pBody = Body();
    if (!pBody) return;
    const int A = pBody->nAttacker, D = pBody->nDefender, H = pBody->nHelper;
    for (int c = 0; c < VIEW_CHAIRS; ++c) {
        // The icon's frames are 主 attacker, 挨 defender, 助 helper.
        int nFrame = -1;
        // The attacker's role wins over the others for a chair. With attacker 0, defender 3 and
        // helper 0, chair 0 shows frame 0, chair 3 frame 1, and the rest get -1, which takes away
        // an old icon.
        if (c == A)
            nFrame = 0;
        else if (c == D)
            nFrame = 1;
        else if (c == H && H != A)
            nFrame = 2;
        if (auto* pBoard = dynamic_cast<CPlayerBoard*>(BoardAtChair(c))) pBoard->ShowRole(nFrame);
    }
}

// Decorations.

CardPoint CGameTableView::GetFlippedCardPosition()
{
    const RECT rc = GetTableRect();
    const int L = rc.left, T = rc.top, W = rc.right - rc.left, H = rc.bottom - rc.top;
    const int w = GetInt(SETTING_FACE_WIDTH), h = GetInt(SETTING_FACE_HEIGHT);
    CGameApp* pApp = GetApp();
    CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr;
    const int w13 = pHolder ? pHolder->GetStateWord13() : 0;
    // The chair before w13, wrapped twice so that a negative value also lands in 0 to 3: 0 gives
    // 3, 1 gives 0 and -6 gives 1. Without a data holder w13 counts as 0, so chair 3 is used.
    switch (ChairToSeat(((w13 + 3) % 4 + 4) % 4)) {
    case 1:
        // Side seats keep the card one face height plus 85 from the edge. With a left edge of 0
        // and a face of 71 × 96, x is 35 + 96 + 85, which is 216.
        return {L + w / 2 + h + 85, T + H / 2};
    case 2:
        return {L + W / 2, T + h / 2 + h + 40};
    case 3:
        return {L + W - w / 2 - h - 85, T + H / 2};
    default:
        return {L + W / 2, T + H - h / 2 - h - 100};
    }
}

void CGameTableView::ShowFlippedCard(int nCard)
{
    if (!m_pSmallBack || nCard < 0 || nCard >= GAME_CARDS) return;
    const RECT rc = GetTableRect();
    const int w = rc.right - rc.left;
    // Table widths up to 1000 take the small face, up to 1400 the middle one and above that the
    // large one. ShowDeckFrame uses the same steps for its frames, so the two must be changed
    // together.
    const char* pszFace = w <= 1000 ? "牌正面71x96" : (w <= 1400 ? "牌正面82x110" : "牌正面98x132");
    ImageRefState state;
    // Card ids can run past the number of face pictures; the remainder brings them back to a valid
    // frame.
    FindResource(&state, pszFace, static_cast<uint32_t>(nCard % CARD_FACE_FRAMES));
    m_pSmallBack->SetImage(&state, FALSE);
    m_pSmallBack->SetFrame(static_cast<uint32_t>(nCard % CARD_FACE_FRAMES));
    m_pSmallBack->SetSize(state.width, state.height);
    const CardPoint pt = GetFlippedCardPosition();
    m_pSmallBack->MoveTo(pt.x, pt.y);
    m_pSmallBack->Show();
    m_pSmallBack->Changed();
}

void CGameTableView::HideFlippedCard()
{
    if (!m_pSmallBack) return;
    m_pSmallBack->Hide();
    m_pSmallBack->Changed();
}

// Shows the trump choice over the middle of the table. The frame and its four buttons are made on
// the first call and reused later; the drawing, the choice of buttons and the position are redone
// each time.
void CGameTableView::BuildTrumpCallFrame()
{
    if (IsLooker()) return;
    // The order is spades, hearts, clubs, diamonds, unlike SUIT_NAMES. It must follow the events
    // counted up from EVT_CALL_TRUMP_SPADES, since button i sends that event plus i.
    static const char* const NAMES[4] = {"叫主黑桃", "叫主红桃", "叫主草花", "叫主方块"};
    if (!m_pTrumpFrame) {
        m_pTrumpFrame = CreateCanvas(144, 61, IMAGE_DEFAULT_COLOR_KEY);
        if (!m_pTrumpFrame) return;
        AddChild(m_pTrumpFrame, LINK_DESTROY);
        m_pTrumpFrame->SetSize(144, 61);
        m_pTrumpFrame->SetDepth(VIEW_BUTTON_DEPTH);
        for (int i = 0; i < 4; ++i) {
            const EventRecord click = MakeEventRecord(GetId(), EVT_CALL_TRUMP_SPADES + static_cast<uint32_t>(i));
            m_pBtnTrump[i] = CreateButton(NAMES[i], &click, nullptr, 1, 0, OBJECT_FLAG_PIXEL_HIT);
            if (m_pBtnTrump[i]) m_pBtnTrump[i]->SetDepth(VIEW_BUTTON_DEPTH + 1);
        }
    }
    ImageRefState left, middle, right;
    FindResource(&left, "定主框_left", 0);
    FindResource(&middle, "定主框_middle", 0);
    FindResource(&right, "定主框_right", 0);
    m_pTrumpFrame->Clear();
    m_pTrumpFrame->DrawImage(&left, 0, 0, -1, -1, 0.0, 1.0);
    // The middle piece is stretched to 120 and the right one starts at 132 on a canvas 144 wide.
    // The pieces meet without a gap when the left one is 12 wide.
    m_pTrumpFrame->DrawImage(&middle, left.width, 0, 120, middle.height, 0.0, 1.0);
    m_pTrumpFrame->DrawImage(&right, 132, 0, -1, -1, 0.0, 1.0);
    const bool bSmall = GetCardFace(m_nBottomCard, 0) == 1;
    for (int i = 0; i < 4; ++i) {
        if (!m_pBtnTrump[i]) continue;
        m_pBtnTrump[i]->SetActive(FALSE);
        // The small joker calls a black suit, the big one a red suit.
        const bool bShow = bSmall ? (i == 0 || i == 2) : (i == 1 || i == 3);
        ShowButton(m_pBtnTrump[i], bShow);
    }
    const RECT rc = GetTableRect();
    m_pTrumpFrame->MoveTo((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    const double left0 = m_pTrumpFrame->GetLeft(), y = m_pTrumpFrame->GetY();
    // Buttons i and i + 2 have the same colour, black for pair 0 and red for pair 1. Both pairs
    // get the same place because just one of them is visible. The second button starts at the
    // right edge of the first.
    for (int pair = 0; pair < 2; ++pair) {
        CButtonObject* pFirst = m_pBtnTrump[pair];
        CButtonObject* pSecond = m_pBtnTrump[pair + 2];
        if (!pFirst) continue;
        pFirst->MoveTo(left0 + 12 + pFirst->GetWidth() / 2, y);
        if (pSecond) pSecond->MoveTo(pFirst->GetRight() + pSecond->GetWidth() / 2, y);
    }
    m_pTrumpFrame->Show();
    // The fade starts from nothing, so alpha is set to 0 before FadeTo brings it to 1.
    m_pTrumpFrame->SetAlpha(0.0);
    FadeTo(m_pTrumpFrame, 0.1, 1.0, GetMinStepInterval(), nullptr);
    m_pTrumpFrame->Changed();
}

void CGameTableView::HideTrumpCallFrame()
{
    if (!m_pTrumpFrame) return;
    m_pTrumpFrame->Hide();
    m_pTrumpFrame->Changed();
    for (CButtonObject* p : m_pBtnTrump)
        ShowButton(p, false, 0);
}

void CGameTableView::SelectOwnTwoOfSuit(int nSuit)
{
    int32_t hand[GAME_CARDS];
    const int n = CollectOwnHand(hand, GAME_CARDS);
    for (int i = 0; i < n; ++i) {
        // Face 1 is the two of a suit but also the small joker, so the suit has to match as well.
        if (GetCardFace(hand[i], 0) != 1 || GetCardSuit(hand[i], 0) != nSuit) continue;
        CCardSprite* p = FindSpriteByCardId(hand[i]);
        if (!p) continue;
        // The old selection is dropped only once the card has been found. A search without success
        // leaves the player's selection as it was.
        ClearSelection();
        p->m_bRaised = TRUE;
        p->UpdateImage();
        UpdateButtonsBySelection();
        return;
    }
}

void CGameTableView::ShowDeckFrame()
{
    const RECT rc = GetTableRect();
    const int w = rc.right - rc.left;
    const char* pszFrame = w <= 1000 ? "底框_71_96" : (w <= 1400 ? "底框_82_110" : "底框_98_132");
    ImageRefState state;
    if (!m_pDeckFrame) {
        // The small frame merely gets the picture object created. The size that fits the table is
        // set below on each call, so a changed table width takes effect the next time the frame is
        // shown.
        m_pDeckFrame = CreatePicture(FindResource(&state, "底框_71_96", 0));
        if (!m_pDeckFrame) return;
        AddChild(m_pDeckFrame, LINK_DESTROY);
        m_pDeckFrame->SetDepth(1.0);
    }
    FindResource(&state, pszFrame, 0);
    m_pDeckFrame->SetImage(&state, FALSE);
    m_pDeckFrame->SetSize(state.width, state.height);
    m_pDeckFrame->MoveTo((rc.right - rc.left) / 2, (rc.bottom - rc.top) / 2);
    m_pDeckFrame->Show();
    m_pDeckFrame->SetAlpha(0.0);
    FadeTo(m_pDeckFrame, 0.1, 1.0, GetMinStepInterval(), nullptr);
    m_pDeckFrame->Changed();
}

void CGameTableView::HideDeckFrame()
{
    if (!m_pDeckFrame) return;
    m_pDeckFrame->Hide();
    m_pDeckFrame->Changed();
}

// Collects the cards of the running round in the order they are reported. Values out of range and
// anything beyond a full array are ignored.
void CGameTableView::AddRoundCard(int nCard)
{
    if (nCard < 0 || nCard >= GAME_CARDS || m_nRoundCount >= GAME_CARDS) return;
    m_nThisRound[m_nRoundCount++] = nCard;
}

void CGameTableView::CloseRoundCards()
{
    // The whole array is copied, including the -1 entries, so a short round leaves no cards of a
    // longer one behind. The copy must come before the refill. The drawing that follows does
    // nothing while the panel is closed.
    std::copy(std::begin(m_nThisRound), std::end(m_nThisRound), std::begin(m_nLastRound));
    std::fill(std::begin(m_nThisRound), std::end(m_nThisRound), -1);
    m_nRoundCount = 0;
    DrawDiscardPile();
}

void CGameTableView::ToggleDiscardPanel()
{
    ImageRefState back;
    FindResource(&back, "废牌底框", 0);
    if (!m_pDiscardPanel) {
        // The size is held to at least 1, so a picture without a size still leads to a canvas that
        // can be created.
        m_pDiscardPanel = CreateCanvas(std::max(back.width, 1), std::max(back.height, 1), IMAGE_DEFAULT_COLOR_KEY);
        if (!m_pDiscardPanel) return;
        AddChild(m_pDiscardPanel, LINK_DESTROY);
        m_pDiscardPanel->SetSize(back.width, back.height);
        m_pDiscardPanel->SetDepth(60000.0);
        // A new panel starts hidden so that the test below takes it for closed and the first press
        // opens it.
        m_pDiscardPanel->Hide();
    }
    if (m_pDiscardPanel->IsVisible()) {
        m_pDiscardPanel->Hide();
        m_pDiscardPanel->Changed();
        return;
    }
    // Must come before the drawing, because DrawDiscardPile returns at once on a hidden panel.
    m_pDiscardPanel->Show();
    DrawDiscardPile();
    const RECT rc = GetTableRect();
    const double h1 = m_pBtnLastRound ? m_pBtnLastRound->GetHeight() : 0;
    m_pDiscardPanel->MoveTo(rc.right - m_pDiscardPanel->GetWidth() / 2,
                            rc.bottom - h1 - m_pDiscardPanel->GetHeight() / 2 - 3);
    m_pDiscardPanel->SetAlpha(0.0);
    FadeTo(m_pDiscardPanel, 0.1, 1.0, GetMinStepInterval(), nullptr);
    m_pDiscardPanel->Changed();
}

void CGameTableView::HideDiscardPanel()
{
    if (!m_pDiscardPanel) return;
    m_pDiscardPanel->Hide();
    m_pDiscardPanel->Changed();
}

namespace {
// The 上圈 panel's rows of card corners (15 × 28, ten a row) from (55, 10).
constexpr int DISCARD_CARDS_LEFT = 55;
constexpr int DISCARD_CARDS_TOP = 10;
constexpr int DISCARD_CORNER_WIDTH = 15;
constexpr int DISCARD_CORNER_HEIGHT = 28;
} // namespace

void CGameTableView::DrawDiscardPile()
{
    if (!m_pDiscardPanel || !m_pDiscardPanel->IsVisible()) return;
    ImageRefState state;
    m_pDiscardPanel->Clear();
    m_pDiscardPanel->DrawImage(FindResource(&state, "废牌底框", 0), 0, 0, -1, -1, 0.0, 1.0);
    int nDrawn = 0;
    // At most 30 cards are drawn, three rows of ten. Empty entries are skipped without using up a
    // place, so the corners stay close together.
    for (int i = 0; i < GAME_CARDS && nDrawn < 30; ++i) {
        const int nCard = m_nLastRound[i];
        if (nCard < 0 || nCard >= GAME_CARDS) continue;
        FindResource(&state, "牌正面50x68", static_cast<uint32_t>(nCard));
        // The card's corner: its rank and suit.
        state.width = std::min(state.width, DISCARD_CORNER_WIDTH);
        state.height = std::min(state.height, DISCARD_CORNER_HEIGHT);
        // Position from the running number: the twelfth card has nDrawn 11, so it goes to column 1
        // of row 1, at x 15 + 55 = 70 and y 28 + 10 = 38.
        m_pDiscardPanel->DrawImage(&state, (nDrawn % 10) * DISCARD_CORNER_WIDTH + DISCARD_CARDS_LEFT,
                                   (nDrawn / 10) * DISCARD_CORNER_HEIGHT + DISCARD_CARDS_TOP, DISCARD_CORNER_WIDTH,
                                   DISCARD_CORNER_HEIGHT, 0.0, 1.0);
        ++nDrawn;
    }
    if (nDrawn > 0) {
        // The tip in the strip left of the cards, level with their first row: centred on (tw / 2, th / 2 − 7)
        // it would stand over the panel's top edge, cut.
        FindResource(&state, m_nRoundEndKind == 1 ? "提示文字_收牌" : "提示文字_废牌", 0);
        m_pDiscardPanel->DrawImage(&state, std::max(0, (DISCARD_CARDS_LEFT - state.width) / 2),
                                   DISCARD_CARDS_TOP + (DISCARD_CORNER_HEIGHT - state.height) / 2, -1, -1, 0.0, 1.0);
    }
    m_pDiscardPanel->Changed();
}

void CGameTableView::CreateRestCardCounter()
{
    if (m_pRestCounter) return;
    m_pRestCounter = new CNumberDisplay();
    AddObject(m_pRestCounter);
    m_pRestCounter->CreateDigits("digit_restcard", 2);
    ImageRefState state;
    // The suffix is no digit, so it needs a picture of its own, registered under the same text
    // that SetSuffix names.
    m_pRestCounter->AddGlyph("张", FindResource(&state, "word_zhang", 0));
    m_pRestCounter->SetSuffix("张");
    m_pRestCounter->SetDepth(1000.1);
    m_pRestCounter->Hide();
}

void CGameTableView::CountRestCards(int* pCount, CCardSprite** ppLast)
{
    *pCount = 0;
    *ppLast = nullptr;
    // ppLast ends as the deck sprite with the highest index, or null when the deck is empty.
    // UpdateRestCardCounter uses it to place the number beside the pile.
    for (int i = 0; i < GAME_CARDS; ++i)
        if (CCardSprite* p = Sprite(i); p && p->m_nState == SPRITE_STATE_DECK) {
            ++*pCount;
            *ppLast = p;
        }
}

void CGameTableView::UpdateRestCardCounter()
{
    if (!m_pRestCounter) return;
    int n = 0;
    CCardSprite* pLast = nullptr;
    CountRestCards(&n, &pLast);
    if (n > 0 && pLast && IsGamePlaying()) {
        // The value is set before the counter's width is read for the position. Beside a sprite 70
        // wide at x 500, a counter 40 wide is centred at 500 + 35 + 20 + 8, which is 563. The
        // counter stays hidden between games.
        m_pRestCounter->SetValue(n);
        m_pRestCounter->MoveTo(pLast->GetX() + pLast->GetWidth() / 2 + m_pRestCounter->GetWidth() / 2 + 8,
                               pLast->GetY());
        m_pRestCounter->Show();
    } else {
        m_pRestCounter->Hide();
    }
    m_pRestCounter->Changed();
}

// Sounds and voices.

void CGameTableView::PlayGameStartSound() { PlaySound("Snd_GameStart", 1, nullptr); }

// Rooms with flag 8 hear the card named, the others a plain throwing sound. Invalid chairs or
// cards also fall back to the plain sound.
void CGameTableView::PlayThrowSound(int nChair, int nCard)
{
    CGameApp* pApp = GetApp();
    if (pApp && pApp->GetSession().IsRoomFlag8() && nChair >= 0 && nChair < VIEW_CHAIRS && nCard >= 0 &&
        nCard < GAME_CARDS) {
        // The name is built from the card: face 10 of spades gives Spade10, or Main10 when spades
        // are trump. Jokers are tested first because they have no entry in VOICE_SUITS. nCarried1
        // puts Female_ in front.
        const int nSuit = GetCardSuit(nCard, 0), nFace = GetCardFace(nCard, 0);
        CString strName;
        if (nSuit == SUIT_JOKER_VALUE)
            strName = nFace == 1 ? "JokerS" : "JokerL";
        else if (nSuit == TrumpSuit())
            strName.Format("Main%d", nFace);
        else
            strName.Format("%s%d", VOICE_SUITS[nSuit & 3], nFace);
        const PlayerRecord* pRecord = pApp->GetSession().ChairSlot(nChair);
        if (pRecord && pRecord->nCarried1) strName = "Female_" + strName;
        PlaySound(strName, 1, nullptr);
        return;
    }
    PlaySound("Snd_Throw", 1, nullptr);
}

void CGameTableView::PlayActionVoice(int nChair, int nKind)
{
    CGameApp* pApp = GetApp();
    if (pApp && pApp->GetSession().IsRoomFlag8()) {
        // In rooms with voices an unknown chair or kind stays silent. Elsewhere the kind makes no
        // difference and Snd_Pass is played.
        if (nChair < 0 || nChair >= VIEW_CHAIRS || nKind < 0 || nKind > 2) return;
        static const char* const WORDS[3] = {"Pass", "Ungiven", "Collect"};
        // Ungiven has variants 0 to 2, the other two words 0 and 1. The number goes straight into
        // the sound's name, so it must match the sounds that exist.
        const int nVariants = nKind == 1 ? 3 : 2;
        CString strName;
        strName.Format("%s%d", WORDS[nKind], static_cast<int>(VoiceRandom()() % nVariants));
        const PlayerRecord* pRecord = pApp->GetSession().ChairSlot(nChair);
        if (pRecord && pRecord->nCarried1) strName = "Female_" + strName;
        PlaySound(strName, 1, nullptr);
        return;
    }
    PlaySound("Snd_Pass", 1, nullptr);
}

void CGameTableView::StartBackgroundMusic() { m_boards.StartBackgroundMusic(); }

// The game requests.

void CGameTableView::OnGiveCardsButton()
{
    if (m_bTableClosed || IsLooker() || !IsShown(m_pBtnGive) || !IsPressable(m_pBtnGive)) return;
    int32_t cards[GAME_CARDS];
    const int n = CollectOwnSelected(cards, GAME_CARDS);
    // An empty selection returns before the buttons are hidden, so the player can still choose
    // cards or give up.
    if (n == 0) return;
    HideGiveButtons();
    SendPlayCardsBody(cards, n);
}

DWORD CGameTableView::SendPlayCardsBody(const int32_t* pCards, int nCount)
{
    CGameApp* pApp = GetApp();
    auto* pSender = GetGameRequestSender(pApp);
    // The body has room for WIRE_CARDS cards, so a longer list is refused before the copy below
    // could run past it.
    if (!pSender || nCount < 1 || nCount > WIRE_CARDS) return RC_GAME_REQUEST_FAILED;
    PlayCardsBody b{};
    // Zero is a valid chair and a valid card, so fields without a value are set to -1 after the
    // block has been zeroed. The two-dimensional nRefill is filled as one flat run.
    b.nRefillSprite = b.nRefillChair = b.nAttacker = b.nDefender = b.nHelper = b.nCollector = -1;
    std::fill(std::begin(b.nTaken), std::end(b.nTaken), -1);
    std::fill(&b.nRefill[0][0], &b.nRefill[0][0] + WIRE_CHAIRS * WIRE_REFILL_ROW, -1);
    std::fill(std::begin(b.nCards), std::end(b.nCards), -1);
    b.id = Identity(pApp);
    b.nCount = nCount;
    std::copy(pCards, pCards + nCount, b.nCards);
    CString strError;
    return pSender->SendPlayCards(strError, b);
}

void CGameTableView::OnGiveUpButton()
{
    if (m_bTableClosed || IsLooker() || !IsShown(m_pBtnGiveUp) || !IsPressable(m_pBtnGiveUp)) return;
    CGameApp* pApp = GetApp();
    auto* pSender = GetGameRequestSender(pApp);
    // Without a sender the buttons and the selection stay as they are; they are cleared only once
    // the request can be made.
    if (!pSender) return;
    HideGiveButtons();
    ClearSelection();
    GiveUpBody b{};
    b.nRefillSprite = b.nRefillChair = b.nAttacker = b.nDefender = b.nHelper = b.nCollector = -1;
    std::fill(std::begin(b.nHandFix), std::end(b.nHandFix), -1);
    std::fill(std::begin(b.nTaken), std::end(b.nTaken), -1);
    std::fill(&b.nRefill[0][0], &b.nRefill[0][0] + WIRE_CHAIRS * WIRE_REFILL_ROW, -1);
    b.id = Identity(pApp);
    CString strError;
    pSender->SendGiveUp(strError, b);
}

void CGameTableView::OnPassCardsButton()
{
    if (m_bTableClosed || IsLooker() || !IsShown(m_pBtnPassCards) || !IsPressable(m_pBtnPassCards)) return;
    CGameApp* pApp = GetApp();
    auto* pSender = GetGameRequestSender(pApp);
    if (!pSender) return;
    HidePassButtons();
    ClearSelection();
    PassCardsBody b{};
    b.nRefillSprite = b.nRefillChair = b.nAttacker = b.nDefender = b.nHelper = -1;
    std::fill(std::begin(b.nHandFix), std::end(b.nHandFix), -1);
    std::fill(&b.nRefill[0][0], &b.nRefill[0][0] + WIRE_CHAIRS * WIRE_REFILL_ROW, -1);
    // The request names no cards: only the player's identity is filled in, and the raised cards
    // have just been put down.
    b.id = Identity(pApp);
    CString strError;
    pSender->SendPassCards(strError, b);
}

void CGameTableView::OnSwapBottomButton()
{
    if (IsLooker() || !IsShown(m_pBtnSwap) || !IsPressable(m_pBtnSwap)) return;
    CGameApp* pApp = GetApp();
    auto* pSender = GetGameRequestSender(pApp);
    if (!pSender) return;
    int32_t cards[GAME_CARDS];
    // The card is read before ClearSelection, which would leave nothing to collect. A count other
    // than one leaves the button and the selection unchanged.
    if (CollectOwnSelected(cards, GAME_CARDS) != 1) return;
    ClearSelection();
    m_pBtnSwap->SetActive(FALSE);
    ShowButton(m_pBtnSwap, false);
    SwapBottomBody b{};
    b.id = Identity(pApp);
    b.nCard = cards[0];
    // The request reports the clock as it stands here: 0 for a visible clock, 1 for a hidden or
    // missing one. The seconds below come from the same clock, or are 0 without one.
    b.bClockStopped = m_pClock && m_pClock->IsVisible() ? 0 : 1;
    b.nNextChair = -1;
    b.nSeconds = m_pClock ? m_pClock->GetValue() : 0;
    CString strError;
    pSender->SendSwapBottom(strError, b);
}

// Recording hooks: this game's application never asks for a recorder, so they find none.

void CGameTableView::RecordNormalRoomNotification(DWORD dwId, const BYTE* pData, DWORD nLength)
{
    CReplayPanelPort* pRecorder = m_pReplayPanel;
    if (!pRecorder) return;
    // A new game starts the recording. The table block is written before the message that opens
    // the game, so the recording holds the starting state first. All other messages need a
    // recording already under way.
    if (dwId == NTF_GAME_START || dwId == NTF_PLATFORM_211028) {
        if (m_pResultButtons[2] && m_pResultButtons[2]->IsVisible()) m_pResultButtons[2]->SetActive(FALSE);
        pRecorder->StartRecord();
        pRecorder->RecordTableBlock();
        pRecorder->RecordMessage(dwId, pData, nLength);
        return;
    }
    if (!pRecorder->IsRecording()) return;
    if (dwId == NTF_GAME_RESULT) {
        pRecorder->RecordMessage(dwId, pData, nLength);
        // The snapshot follows the result message, so both lie in that order in the recording.
        RecordResultSnapshot();
    } else if (dwId == NTF_CARD_GAME_DATA || dwId == NTF_TURN_STATE || dwId == NTF_CARD_TO_TABLE ||
               dwId == NTF_CARDS_PLAYED ||
               dwId == NTF_GAVE_UP || dwId == NTF_BOTTOM_SWAPPED || dwId == NTF_CARDS_PASSED) {
        // This game's plays come as notifications of their own: a replay without them could not show the game.
        pRecorder->RecordMessage(dwId, pData, nLength);
    }
}

void CGameTableView::RecordResultSnapshot()
{
    CGameDataHolder* pHolder = GetGameDataHolder();
    if (!m_pReplayPanel || !pHolder) return;
    // Takes bytes 1420 to 2283 straight from the result block. A change to the block's layout
    // moves what lies there, so offset and length have to be adjusted with it.
    m_pReplayPanel->RecordSnapshot(reinterpret_cast<const BYTE*>(pHolder->GetResultBlock()) + 1420, 864);
}

void CGameTableView::SaveReplayAndAnnounce()
{
    if (!m_pReplayPanel || !m_pReplayPanel->IsRecording()) return;
    const CString strPath = m_pReplayPanel->StopRecordAndSave(1);
    // A file that could not be written is not announced as saved.
    if (strPath.IsEmpty()) {
        AddChatLine(REPLAY_NOT_SAVED_LINE);
        return;
    }
    // The folder is all that stands before the last backslash: D:\rec\a.dat is cut at 6 and gives
    // D:\rec. A path without a backslash gives -1 and an empty folder.
    const int nCut = strPath.ReverseFind('\\');
    const CString strFolder = nCut > 0 ? strPath.Left(nCut) : CString();
    CString strLine;
    // The chat line carries its own markup. Inside url_text the folder comes first and the full
    // path second, separated by a comma.
    strLine.Format(" <z=zr系统通知><c=255> 游戏录像已保存到<url_text=%s,%s><c=255>\r\n",
                   static_cast<const char*>(strFolder), static_cast<const char*>(strPath));
    AddChatLine(strLine);
}

// The info box of ordinary rooms is the card tier's: base score and the flipped card's corner.
void CGameTableView::ShowGameInfoBox() { CCardTableView::ShowInfoBox(); }
