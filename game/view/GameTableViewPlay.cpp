// A game on the table: its start with the flip of the bottom card, the deal, the first turn, the cards laid, the
// turns, the given, passed and swapped cards, the round ends with their refills, and the end with the result box.

#include "game/view/GameTableView.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "app/GameApp.h"
#include "game/view/GameDataHolder.h"
#include "app/MainGameBase.h"
#include "app/SystemAreaPort.h"
#include "app/services/LogFile.h"
#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CEventQueueObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "game/rules/CardModel.h"
#include "game/rules/GameResultBlock.h"
#include "game/rules/PlayLegality.h"
#include "game/view/MarkupText.h"
#include "game/view/PlayerBoard.h"
#include "platform/window/DisplayBackend.h"

namespace {

constexpr uint32_t DEAL_STEP_MS = 250;
// A tournament result's pause before the next round, as the server gives it; a lying one waits no longer than this.
constexpr int32_t MAX_RESULT_PAUSE_SECONDS = 600;

// The strict check is for a chair that must exist, such as the actor of a notification: its number
// indexes arrays of VIEW_CHAIRS entries, so both -1 and VIEW_CHAIRS fail.
bool ValidChair(int c) { return c >= 0 && c < VIEW_CHAIRS; }
// The looser form also lets -1 through, which stands for nobody: no next player, no collector, no
// helper. Code that uses such a value as an index has to test it again with ValidChair first.
bool ChairOrNone(int c) { return c >= -1 && c < VIEW_CHAIRS; }
bool CardOrNone(int c) { return c >= -1 && c < GAME_CARDS; }

// A list of card ids up to its first -1: every entry before it a card.
bool ValidList(const int32_t* p, int n)
{
    // The bound n is tested before the entry is read, so a list that fills its array without a
    // closing -1 does not run past the end. With {5, 17, -1, 99} the walk stops at the third entry
    // and the 99 is not looked at. A list that starts with -1 is valid and empty.
    for (int i = 0; i < n && p[i] != -1; ++i)
        if (p[i] < 0 || p[i] >= GAME_CARDS) return false;
    return true;
}

// Refill rows may carry the placeholder of a hidden card (one past the last id).
bool ValidRefill(int nSprite, const int32_t (*rows)[WIRE_REFILL_ROW])
{
    // Counts the cards of all rows together, because RefillHands hands out one unbroken run of
    // sprites across the chairs.
    int nCards = 0;
    for (int c = 0; c < WIRE_CHAIRS; ++c)
        for (int j = 0; j < WIRE_REFILL_ROW && rows[c][j] != -1; ++j) {
            if (rows[c][j] < 0 || rows[c][j] > GAME_CARDS) return false;
            ++nCards;
        }
    // The run nSprite to nSprite + nCards - 1 has to lie inside the sprite array: from sprite 30,
    // five cards use 30 to 34. With no card to draw the sprite number is not used, so whatever it
    // holds is accepted, a negative one included.
    return nCards == 0 || (nSprite >= 0 && nSprite + nCards <= GAME_CARDS);
}

// A place of 0 is allowed and means that the chair has no place to show; ShowPlaces passes over
// it.
bool ValidPlaces(const int32_t* p)
{
    for (int c = 0; c < WIRE_CHAIRS; ++c)
        if (p[c] < 0 || p[c] > WIRE_CHAIRS) return false;
    return true;
}

} // namespace

// The short form addresses the event to this view itself. Calls to the base class's Delay with a
// null record are bare pauses that take up time in a stage and report to nobody.
void CGameTableView::Delay(uint32_t ms, uint32_t nCode, EventParam p1, EventParam p2)
{
    const EventRecord record = MakeEventRecord(GetId(), nCode, p1, p2);
    CCardTableView::Delay(ms, &record);
}

void CGameTableView::FillStage() { CCardTableView::Delay(1, nullptr); }

// Turns the picture by equal steps through the plain difference of the two angles, not the shorter
// way round: from 0 to 270 in 27 steps it goes +10 degrees a step, not -90 in total. The step
// count has to be positive, since it divides the difference.
void CGameTableView::RotateOver(CCardSprite* pSprite, double angle, int nSteps)
{
    CPictureObject* pPicture = pSprite ? pSprite->GetPicture() : nullptr;
    if (!pPicture || nSteps <= 0) return;
    // The engine turns by the step's sign until it is within a step of the target: the step must point there.
    const double step = (angle - pPicture->GetAngle()) / nSteps;
    // Less than one degree a step counts as no visible turn: the angle is set at once. That also
    // covers a picture already at the target, whose step would be 0 and point nowhere.
    if (std::fabs(step) < 1.0) {
        pPicture->SetAngle(angle);
        return;
    }
    RotateTo(pPicture, step, angle, GetMinStepInterval(), nullptr);
}

// Moves a card and turns it in the same stage, after one shortest pause. The arrival event goes to
// the sprite, not to this view, so the landing is handled per card.
void CGameTableView::FlyTo(CCardSprite* pSprite, CardPoint to, int nSteps, double angle, uint32_t nArrival,
                           EventParam p1)
{
    if (!pSprite) return;
    // Callers get nSteps by dividing a duration by the step interval, which yields 0 when the
    // interval is longer than the duration. At least one step keeps the division for the speed
    // valid.
    nSteps = std::max(nSteps, 1);
    // Speed is the straight distance shared out over the steps: 300 across and 400 down is 500
    // pixels, in 20 steps 25 pixels each. A distance of 5 pixels would give 0.25 and is raised to
    // 1, so that flight ends after about 5 steps instead of 20.
    const double dx = to.x - pSprite->GetX(), dy = to.y - pSprite->GetY();
    // A flight slower than a pixel a step would never arrive: at least one pixel.
    const double speed = std::max(1.0, std::sqrt(dx * dx + dy * dy) / nSteps);
    const EventRecord arrival = MakeEventRecord(pSprite->GetId(), nArrival, p1, 0);
    BeginGroup();
    CCardTableView::Delay(GetMinStepInterval(), nullptr);
    NextGroup();
    RotateOver(pSprite, angle, nSteps);
    MoveToOverTime(pSprite, to.x, to.y, speed, 0.0, speed, &arrival);
    EndGroup();
}

// The start of a game.

void CGameTableView::OnPlayerStarted(int nChair)
{
    CGameApp* pApp = GetApp();
    // In a match the players do not announce their start one by one, so neither the chat line nor
    // the ready mark appears there.
    if (!pApp || pApp->IsMatch() || !ValidChair(nChair)) return;
    if (nChair != OwnChair()) {
        CString strLine;
        strLine.Format("<c=%d> %s 已经开始\r\n", 8421504,
                       static_cast<const char*>(MarkupSafeText(pApp->GetSession().GetChairUserName(nChair))));
        AddChatLine(strLine);
    }
    if (CCardPlayerBoard* pBoard = BoardAtChair(nChair)) pBoard->ShowReady();
}

void CGameTableView::TellWhenSilent()
{
    // Once: the first game that would sound says so when the machine has no sound output.
    if (m_bToldSilent || HasSoundOutput()) return;
    m_bToldSilent = true;
    AddChatLine(" <z=zr系统通知> 没有找到声音设备，游戏没有声音。\r\n");
}

// Clears what the last game left on the boards, boxes and counters, then queues the opening as one
// chain of stages: pause, the bottom card rises, flips, pause, sinks back, pause, deal. The method
// returns at once; the deal begins when EVT_START_DEAL arrives.
void CGameTableView::OnGameStart()
{
    CGameApp* pApp = GetApp();
    VeskTableState* pState = State();
    if (!pApp || !pState) return;
    PlaySound("Snd_Start", 1, nullptr);
    TellWhenSilent();
    if (!IsLooker()) FlashMainWindow();
    m_nTimeouts = 0;
    if (m_pSlogan) {
        m_pSlogan->Hide();
        m_pSlogan->Changed();
    }
    for (int s = 0; s < VIEW_CHAIRS; ++s)
        if (auto* pBoard = dynamic_cast<CPlayerBoard*>(BoardAtSeat(s))) {
            pBoard->SetTurnMark(FALSE);
            pBoard->ShowRole(-1);
            pBoard->HideFigure();
            pBoard->HideReady();
        }
    if (m_pInfoBox) {
        m_pInfoBox->Hide();
        m_pInfoBox->Changed();
    }
    if (m_pResultBox) {
        m_pResultBox->Hide();
        m_pResultBox->Changed();
    }
    if (m_pBtnStart) {
        m_pBtnStart->Hide();
        m_pBtnStart->Changed();
    }
    WriteHeaderLine();
    ResetTable();
    // -1 marks an empty slot in the lists of card ids, so the lists are filled with it rather than
    // with 0, which is a real card.
    std::fill(std::begin(m_nThisRound), std::end(m_nThisRound), -1);
    std::fill(std::begin(m_nLastRound), std::end(m_nLastRound), -1);
    m_nRoundCount = 0;
    m_nTableCards = 0;
    std::fill(std::begin(pState->body.nTableCards), std::end(pState->body.nTableCards), -1);
    pState->body.nThrowIn = 0;
    CreateRestCardCounter();
    UpdateRestCardCounter();
    HideWaitingAnimation();
    RefreshRankingPage();
    // Card and position come from the table's state and are later used as indices, so a value out
    // of range becomes -1, the mark for none.
    m_nBottomCard = CardOrNone(pState->header.nFlippedCard) ? pState->header.nFlippedCard : -1;
    m_nBottomSprite = pState->header.nFlippedPos >= 0 && pState->header.nFlippedPos < GAME_CARDS
                          ? pState->header.nFlippedPos
                          : -1;
    CCardSprite* p = Sprite(m_nBottomSprite);
    if (!p) return;
    // From here until the first turn the table is on the screen's time: notifications wait.
    m_bStarting = 1;
    m_dwArrival = GetTime();
    // Posted before the flip's group opens, so that it is none of its steps. A replay's start is the panel's.
    ++m_nStart;
    if (!pApp->IsReplayMode()) Delay(START_WATCH_MS, EVT_START_WATCH, m_nStart);
    m_bSettling = 0;
    p->m_nCardId = m_nBottomCard;
    p->m_bMoving = TRUE;
    const int f = static_cast<int>(GetMinStepInterval());
    // The rise is planned for half a second: with a step interval of 20 ms that is 25 steps.
    // Because the speed below is at least one pixel a step, a short way takes less time.
    const int n = 500 / f;
    const CardPoint deck = p->GetDeckPosition();
    CCardSprite* p0 = Sprite(0);
    // The card rises to one card height above the place of sprite 0, which clears the deck; when
    // there is no sprite 0, 68 pixels above its own place serve instead.
    const CardPoint rise{deck.x, p0 ? p0->GetDeckPosition().y - static_cast<int32_t>(p0->GetHeight()) : deck.y - 68};
    const double dx = rise.x - deck.x, dy = rise.y - deck.y;
    const double s = std::max(1.0, std::sqrt(dx * dx + dy * dy) / n);
    // The face is picked before the flip because the flip needs the image it ends on. An unknown
    // bottom card (-1) is replaced by card 0 here, so the face index is not computed from a
    // negative id.
    ImageRefState face;
    FindResource(&face, p->m_nSizeClass >= 3 ? "牌正面71x96" : "牌正面50x68",
                 static_cast<uint32_t>(p->GetFaceIndex(std::max(m_nBottomCard, 0))));
    // Two of these go to the view and one to the sprite: the view shows the flipped card and
    // starts the deal, while the sprite itself is told that its way back is finished.
    const EventRecord shown = MakeEventRecord(GetId(), EVT_SHOW_FLIPPED_CARD);
    const EventRecord back = MakeEventRecord(p->GetId(), EVT_CARD_MOVE_DONE);
    const EventRecord deal = MakeEventRecord(GetId(), EVT_START_DEAL);
    // Each NextGroup makes what follows wait for the stage before it. Both moves use the same
    // speed s, so rising and sinking take equally long.
    BeginGroup();
    CCardTableView::Delay(1000, nullptr);
    NextGroup();
    MoveToOverTime(p, rise.x, rise.y, s, 0.0, s, nullptr);
    NextGroup();
    if (p->GetPicture()) FlipImage(p->GetPicture(), 6, 180, &face, GetMinStepInterval(), &shown);
    NextGroup();
    CCardTableView::Delay(1000, nullptr);
    NextGroup();
    MoveToOverTime(p, deck.x, deck.y, s, 0.0, s, &back);
    NextGroup();
    CCardTableView::Delay(1000, &deal);
    EndGroup();
}

// Deals in one of two ways. A replay places the cards in a single loop; a live game starts a
// repeating event that brings DealNextCard one card at a time. Both use the same chair and index
// arithmetic and have to stay in step, or a replay would show other hands than the game had.
void CGameTableView::StartDeal()
{
    VeskTableState* pState = State();
    if (!pState) return;
    // The clamp bounds the deal: k runs below 4 * n, so k / 4 stays below STATUS_HAND_CARDS when
    // the hand is read from the header.
    const int n = std::clamp(pState->header.nHandWords, 0, STATUS_HAND_CARDS);
    CGameApp* pApp = GetApp();
    if (pApp && pApp->IsReplayMode()) {
        // The same cards to the same chairs as the live deal (from the first dealt chair, the flipped card
        // included), at once and without its flight, so that the replayed game goes on from the table it had.
        const int nFirst = std::clamp(pState->header.nFirstDealChair, 0, VIEW_CHAIRS - 1);
        for (int k = 0; k < 4 * n; ++k) {
            CCardSprite* p = Sprite(k);
            if (!p) continue;
            // The deal goes round in falling chair numbers. The added 4 is needed because the
            // remainder of a negative number is negative or zero in C++: with nFirst 1, the
            // sprites 0 to 3 go to chairs 1, 0, 3 and 2, and sprite 4 is back at chair 1.
            const int nChair = ((nFirst - k) % 4 + 4) % 4;
            p->m_nOwnerChair = nChair;
            p->m_nSeat = ChairToSeat(nChair);
            p->m_nState = SPRITE_STATE_HAND;
            p->m_nIndex = k / 4;
            p->m_bFaceKnown = FALSE;
            if (MaySeeHandOf(nChair)) {
                const int nCard = pState->header.nHand[k / 4];
                p->m_bFaceKnown = CardOrNone(nCard) && nCard >= 0;
                p->m_nCardId = p->m_bFaceKnown ? nCard : -1;
            }
            // The flipped card was shown to the table, so a player sees its face even in another
            // player's hand. This comes after the general rule above because it has to override
            // the id set there.
            if (k == m_nBottomSprite) {
                if (!IsLooker()) p->m_bFaceKnown = TRUE;
                p->m_nCardId = m_nBottomCard;
                ShowFlippedCard(m_nBottomCard);
            }
            p->m_nGroupCount = k / 4 + 1;
            p->UpdateImage();
        }
        // The hands are arranged after the loop, once every card has its owner, since the places
        // in a hand depend on how many cards it holds.
        for (int c = 0; c < VIEW_CHAIRS; ++c)
            ArrangeHand(c);
        UpdateRestCardCounter();
        SortHand(m_nSortMode);
        OnDealFinished();
        return;
    }
    m_nDealCounter = 0;
    m_bDealing = 1;
    // An empty deal must not reach RepeatEvent, where a count of 0 would mean no end. It goes
    // straight on to the finish.
    if (n == 0) {
        m_bDealing = 0;
        OnDealFinished();
        return;
    }
    const EventRecord step = MakeEventRecord(GetId(), EVT_VIEW_DEAL_STEP);
    // One event for each card: with six cards a hand that makes 24 events at 250 ms, about six
    // seconds.
    RepeatEvent(DEAL_STEP_MS, 4 * n, &step);
}

// Deals the sprite whose number is the deal counter. The repeating event calls for it step by
// step, and FinishStartNow calls it in a loop to deal the rest at once, so it relies on the
// counter and not on time.
void CGameTableView::DealNextCard()
{
    VeskTableState* pState = State();
    // Deal events still under way after the deal was finished early find m_bDealing lowered and
    // change nothing.
    if (!pState || !m_bDealing) return;
    const int n = std::clamp(pState->header.nHandWords, 0, STATUS_HAND_CARDS);
    const int k = m_nDealCounter;
    if (k >= 4 * n) return;
    PlaySound("Snd_DealCard", 1, nullptr);
    const int nFirst = std::clamp(pState->header.nFirstDealChair, 0, VIEW_CHAIRS - 1);
    const int nChair = ((nFirst - k) % 4 + 4) % 4;
    CCardSprite* p = Sprite(k);
    if (p) {
        p->m_nOwnerChair = nChair;
        p->m_nSeat = ChairToSeat(nChair);
        p->m_nState = SPRITE_STATE_HAND;
        p->m_nIndex = k / 4;
        p->m_bFaceKnown = FALSE;
        p->m_bMoving = TRUE;
        if (MaySeeHandOf(nChair)) {
            // Four cards go out per round, so k / 4 is the card's place within its hand: sprite 9
            // is the third card (index 2) of its chair.
            const int nCard = pState->header.nHand[k / 4];
            p->m_bFaceKnown = CardOrNone(nCard) && nCard >= 0;
            p->m_nCardId = p->m_bFaceKnown ? nCard : -1;
        }
        if (k == m_nBottomSprite) {
            if (!IsLooker()) p->m_bFaceKnown = TRUE;
            p->m_nCardId = m_nBottomCard;
            CGameApp* pApp = GetApp();
            int nColour = 0;
            const CString strCard = CardText(m_nBottomCard, &nColour);
            CString strLine;
            // The line names the chair after the receiver as the one to lead: with nFirst 0 and
            // the flipped card at sprite 5, chair 3 draws it and chair 0 is announced. It is text
            // alone; the turn itself is set from the header in BeginTurnPlay. The names pass
            // through MarkupSafeText because the line is markup.
            strLine.Format(" <z=zr系统通知> 玩家<c=%d>%s<>摸到翻出的牌 <c=%d>%s<> ,<c=%d>%s<>先手出牌!\r\n", 255,
                           static_cast<const char*>(MarkupSafeText(pApp ? pApp->GetSession().GetChairUserName(nChair) : "")),
                           nColour, static_cast<const char*>(strCard), 255,
                           static_cast<const char*>(
                               MarkupSafeText(pApp ? pApp->GetSession().GetChairUserName((nChair + 1) % 4) : "")));
            AddChatLine(strLine);
            ShowFlippedCard(m_nBottomCard);
        }
        // While the hand grows its size counts up with each round of the deal, so sprite 9 is laid
        // out as the third of three cards. RelayoutChairHand puts in the true count on landing.
        p->m_nGroupCount = k / 4 + 1;
        p->UpdateImage();
        UpdateRestCardCounter();
        const int nSteps = 400 / static_cast<int>(GetMinStepInterval());
        const int nSeat = p->m_nSeat;
        // The angle follows the seat, so that the cards of the side seats lie sideways and those
        // opposite stand on their head.
        FlyTo(p, p->GetHandPosition(), nSteps, nSeat == 1 ? 270.0 : (nSeat == 2 ? 180.0 : (nSeat == 3 ? 90.0 : 0.0)),
              EVT_CARD_DEALT_LANDED, 0);
    }
    // The counter moves on even when there was no sprite for this number; otherwise the deal would
    // stay at that card and not finish.
    ++m_nDealCounter;
    if (m_nDealCounter >= 4 * n) {
        m_bDealing = 0;
        // Runs when the last flight has been queued, not when it has landed. Cards may therefore
        // still land after the deal counts as finished.
        OnDealFinished();
    }
}

void CGameTableView::OnDealtCardLanded(CCardSprite* pSprite)
{
    if (!pSprite) return;
    // Landing changes the spacing of the whole hand, so the other cards are laid out again and not
    // just the one that arrived.
    RelayoutChairHand(pSprite->m_nOwnerChair);
    if (pSprite->m_nOwnerChair == OwnChair()) SortHand(m_nSortMode);
    // Refilled cards land through the same event as dealt ones. Outside the deal a landing gets
    // the card sound here, since no deal step has played it, and no offer to swap.
    if (!m_bDealing) {
        PlaySound("Snd_DealCard", 1, nullptr);
        return;
    }
    // The swap is offered once, for the player's own cards: a button already shown, another
    // chair's card or a mere onlooker ends the method here.
    if (IsShown(m_pBtnSwap) || pSprite->m_nOwnerChair != OwnChair() || IsLooker()) return;
    if (CanSwapBottom(m_nBottomCard, GameNumber(), pSprite->m_nCardId, 1)) {
        static const int SUIT_BUTTON[4] = {3, 2, 1, 0}; // diamonds, clubs, hearts, spades → button slot
        const int nSuit = GetCardSuit(pSprite->m_nCardId, 0);
        // Suits outside 0 to 3 have no button, so the range is tested before the suit indexes the
        // table.
        if (nSuit >= 0 && nSuit < 4 && m_pBtnTrump[SUIT_BUTTON[nSuit]]) m_pBtnTrump[SUIT_BUTTON[nSuit]]->SetActive(TRUE);
        PlaySound("Snd_Cai", 1, nullptr);
        ShowSwapButton();
        LayoutActionButtons();
    }
}

// Gives each card of the hand the new hand size and redraws it. Called after a card has left or
// joined a hand; for the own hand the callers follow it with SortHand, which sets the order.
void CGameTableView::RelayoutChairHand(int nChair)
{
    if (!ValidChair(nChair)) return;
    const int n = CountHandCards(nChair);
    int nIndex = 0;
    for (int i = 0; i < GAME_CARDS; ++i) {
        CCardSprite* p = Sprite(i);
        if (!p || p->m_nOwnerChair != nChair || p->m_nState != SPRITE_STATE_HAND) continue;
        p->m_nGroupCount = n;
        // The other seats are numbered through in sprite order, closing the gap of a card that was
        // played. Seat 0 keeps its indices, because its order is the sorted one and renumbering by
        // sprite would undo it.
        if (ChairToSeat(nChair) != 0) p->m_nIndex = nIndex++;
        // A card in flight is not redrawn here; its turn comes with its own landing.
        if (!p->m_bMoving) p->UpdateImage();
    }
    PlaceRemainingCount(nChair, n);
}

void CGameTableView::OnDealFinished()
{
    HideFlippedCard();
    // The auto-play sign goes up unless the replay's hands were shown, which ShowReplayHands
    // reports by its result.
    if (!ShowReplayHands() && m_bAutoPlay)
        if (CCardPlayerBoard* pBoard = BoardAtSeat(0)) pBoard->ShowAutoPlay(1);
    // Play begins through an event even without a wait, so the current step finishes first. A
    // bottom card whose suit value is 5 holds the table for three seconds instead of 50 ms.
    Delay(GetCardSuit(m_nBottomCard, 0) == 5 ? 3000 : 50, EVT_BEGIN_PLAY);
}

// Turns the dealt table into a running game: clock, roles, turn, buttons and counters. It is
// reached by the deal's event or directly from FinishStartNow, and m_bStarting makes whichever
// comes second do nothing.
void CGameTableView::BeginTurnPlay()
{
    VeskTableState* pState = State();
    // Once a start: the watch may have begun play before the deal's own event came.
    if (!pState || !m_bStarting) return;
    ShowDeckFrame();
    HideTrumpCallFrame();
    HideSwapButton();
    // Kept in a local because StartClock below changes the member.
    const int bAuto = m_bAutoPlay;
    StartClock();
    // The clock's start switches auto-play off; a player who had it on keeps it.
    if (bAuto) StartAutoPlay(OwnChair());
    SetTurn(pState->header.nCurrentChair, TurnSecondsLeft(pState->header.nWaitSeconds));
    SetRoles(pState->header.nAttacker, pState->header.nDefender, pState->header.nHelper);
    // Compares with the body and not the header, since SetRoles has just replaced values out of
    // range there by -1, which matches no chair.
    for (int c = 0; c < VIEW_CHAIRS; ++c)
        if (auto* pBoard = dynamic_cast<CPlayerBoard*>(BoardAtChair(c)))
            pBoard->SetTurnMark(c == pState->body.nAttacker || c == pState->body.nHelper);
    PlayGameStartSound();
    ShowRoleIcons();
    ShowTurnClock();
    UpdateTurnButtons();
    ShowGameButtons(1);
    m_nAutoPlayTicks = 0;
    m_boards.FillCardCounter();
    for (int c = 0; c < VIEW_CHAIRS; ++c)
        RelayoutChairHand(c);
    // What arrived during the flip and the deal is applied now, in order.
    m_bStarting = 0;
    m_bSettling = 0;
    DrainPending();
}

// The way out when the opening's chain of events did not come to its end: the rest of the cards
// are dealt in one go and play begins. Deal steps or a begin event that turn up later meet lowered
// flags and return.
void CGameTableView::FinishStartNow()
{
    if (!m_bStarting) return;
    ZebLogWrite("table view: the game's start did not finish in %u ms; going on", START_WATCH_MS);
    // No deal running and no card dealt yet: the deal is opened here, because DealNextCard does
    // nothing while m_bDealing is down.
    if (!m_bDealing && m_nDealCounter == 0) {
        m_bDealing = 1;
        m_nDealCounter = 0;
    }
    // Ends when DealNextCard lowers the flag after the last card. The bound of GAME_CARDS ends it
    // as well when the flag stays up, as it does for hands of no cards.
    for (int k = 0; m_bDealing && k < GAME_CARDS; ++k)
        DealNextCard();
    m_bDealing = 0;
    BeginTurnPlay();
}

// Shared pieces of the play notifications.

void CGameTableView::SetRoles(int nAttacker, int nDefender, int nHelper)
{
    VeskTableBody* pBody = Body();
    if (!pBody) return;
    pBody->nAttacker = ChairOrNone(nAttacker) ? nAttacker : -1;
    pBody->nDefender = ChairOrNone(nDefender) ? nDefender : -1;
    pBody->nHelper = ChairOrNone(nHelper) ? nHelper : -1;
}

void CGameTableView::HideStatusMarks()
{
    for (int c = 0; c < VIEW_CHAIRS; ++c)
        if (CCardPlayerBoard* pBoard = BoardAtChair(c)) pBoard->HideStatusImage();
}

// Leaves the board of a chair with place 0 as it is, so a rank shown earlier stays up.
void CGameTableView::ShowPlaces(const int32_t* pPlaces)
{
    for (int c = 0; c < VIEW_CHAIRS; ++c)
        if (pPlaces[c] > 0 && pPlaces[c] <= VIEW_CHAIRS)
            if (auto* pBoard = dynamic_cast<CPlayerBoard*>(BoardAtChair(c))) pBoard->ShowRank(pPlaces[c]);
}

// Gives out sprites in one run from nFirstSprite, chair by chair in falling numbers like the deal.
// From sprite 24 and chair 2, with two cards for chair 2 and one for chair 1, sprites 24 and 25 go
// to chair 2 and 26 to chair 1. The owners and states change at once; the flights belong to the
// stage the caller has opened.
void CGameTableView::RefillHands(int nFirstSprite, int nFirstChair, const int32_t (*pRows)[WIRE_REFILL_ROW])
{
    const int nSteps = 300 / static_cast<int>(GetMinStepInterval());
    int s = nFirstSprite;
    // A stage must hold work: an empty one left at the end of a nested group would hold its parent for ever.
    FillStage();
    for (int k = 0; k < VIEW_CHAIRS; ++k) {
        const int nChair = ((nFirstChair - k) % 4 + 4) % 4;
        for (int j = 0; j < WIRE_REFILL_ROW && pRows[nChair][j] != -1; ++j) {
            // The number advances even if there is no such sprite, or all later cards would be one
            // off from the server's numbering.
            CCardSprite* p = Sprite(s++);
            if (!p) continue;
            p->m_nOwnerChair = nChair;
            p->m_nSeat = ChairToSeat(nChair);
            // Counted before the state below makes this card part of the hand: a hand of four
            // gives index 4, and the group count then becomes 5.
            p->m_nIndex = CountHandCards(nChair);
            p->m_nState = SPRITE_STATE_HAND;
            p->m_bFaceKnown = FALSE;
            p->m_bRaised = FALSE;
            p->m_bMoving = TRUE;
            if (MaySeeHandOf(nChair) && pRows[nChair][j] < GAME_CARDS) {
                p->m_bFaceKnown = TRUE;
                p->m_nCardId = pRows[nChair][j];
            } else if (!MaySeeHandOf(nChair)) {
                // The server's placeholder says a card was drawn, not which: the sprite shows its back.
                if (p->m_nCardId == m_nBottomCard && s - 1 == m_nBottomSprite) p->m_bFaceKnown = FALSE;
                p->m_nCardId = -1;
            }
            p->m_nGroupCount = p->m_nIndex + 1;
            p->UpdateImage();
            UpdateRestCardCounter();
            const int nSeat = p->m_nSeat;
            BeginGroup();
            // Staggers one chair's cards by 100 ms: they start after 1, 101 and 201 ms. The chairs
            // do not wait for each other. The added 1 keeps the first card's pause from being
            // empty.
            CCardTableView::Delay(100 * static_cast<uint32_t>(j) + 1, nullptr);
            NextGroup();
            const CardPoint to = p->GetHandPosition();
            const double dx = to.x - p->GetX(), dy = to.y - p->GetY();
            const double speed = std::max(1.0, std::sqrt(dx * dx + dy * dy) / nSteps);
            const double angle = nSeat == 1 ? 270.0 : (nSeat == 2 ? 180.0 : (nSeat == 3 ? 90.0 : 0.0));
            RotateOver(p, angle, nSteps);
            const EventRecord arrival = MakeEventRecord(p->GetId(), EVT_CARD_DEALT_LANDED);
            MoveToOverTime(p, to.x, to.y, speed, 0.0, speed, &arrival);
            EndGroup();
        }
    }
}

// Queues the table's cards to fly to the collector one by one. It has to be called inside an open
// group, because it moves that group on to its next stage itself.
void CGameTableView::TakeTableCards(int nCollector, const int32_t* pTaken, uint32_t nDelayMs)
{
    std::fill(std::begin(m_nTaken), std::end(m_nTaken), -1);
    int n = 0;
    // The list is copied into the view because the take events come later, when the notification
    // it belongs to may be gone. The copy ends at -1 or at GAME_CARDS entries.
    while (n < GAME_CARDS && pTaken[n] != -1) {
        m_nTaken[n] = pTaken[n];
        ++n;
    }
    m_nTakenCursor = 0;
    if (nDelayMs) CCardTableView::Delay(nDelayMs, nullptr);
    NextGroup();
    // A repeat count of 0 would repeat without end.
    if (n > 0 && ValidChair(nCollector)) {
        // Each repeat asks for one more card, with m_nTakenCursor keeping the place in the list:
        // eight cards take about 0.8 seconds.
        const EventRecord take = MakeEventRecord(GetId(), EVT_TAKE_NEXT_CARD, static_cast<EventParam>(nCollector), 0);
        RepeatEvent(100, n, &take);
    } else {
        FillStage();
    }
}

// The fix list is flat, three entries for each chair, so chair 2 owns entries 6 to 8. Entries that
// are no card become -1. They are stored in the view because the event that applies them runs 50
// ms later.
void CGameTableView::ScheduleHandFix(int nFlag, const int32_t* pFix)
{
    for (int c = 0; c < VIEW_CHAIRS; ++c)
        for (int e = 0; e < 3; ++e)
            m_nHandFix[c][e] = pFix[3 * c + e] >= 0 && pFix[3 * c + e] < GAME_CARDS ? pFix[3 * c + e] : -1;
    Delay(50, EVT_HAND_FIX, static_cast<EventParam>(nFlag != 0), 0);
}

// The common end of a round's or a card's animation. The EndGroup here closes a group that the
// caller opened, so a caller must not close it again.
void CGameTableView::ScheduleTurnTail(int nRoundOver, int nNext, int nSeconds)
{
    FillStage();
    NextGroup();
    Delay(50, EVT_MARK_ATTACK_SIDE, static_cast<EventParam>(nRoundOver != 0), 0);
    Delay(50, EVT_TURN, static_cast<EventParam>(nNext), static_cast<EventParam>(nSeconds));
    ScheduleSettle();
    EndGroup();
}

// 221170: a card laid.

void CGameTableView::OnCardToTable(const NotifyCardToTable& b)
{
    // The whole notification is checked before anything changes: a body that fails is dropped with
    // the table as it was, not half applied.
    if (!ValidChair(b.nActor) || !CardOrNone(b.nCard) || !ChairOrNone(b.nNextChair) ||
        !ValidList(b.nTableList, WIRE_CARDS) || !ValidList(b.nHandFix, 0) || !ValidRefill(b.nRefillSprite, b.nRefill) ||
        !ValidPlaces(b.nPlaces) || b.nActorPlace < 0 || b.nActorPlace > 4) {
        DropBody("card laid", sizeof(b));
        return;
    }
    VeskTableBody* pBody = Body();
    if (!pBody) return;
    pBody->nLastChair = b.nActor;
    // Copies as many bytes as the destination holds, so the two lists have to keep the same
    // layout.
    std::memcpy(pBody->nTableCards, b.nTableList, sizeof(pBody->nTableCards));
    pBody->nThrowIn = b.bAttackerTurn;
    HideActionButtons();
    HideTurnClock();
    PlayThrowSound(b.nActor, b.nCard);
    // No card was laid: the state, sound and buttons above still apply, but there is nothing to
    // move.
    if (b.nCard == -1) return;
    CCardSprite* p = TakeHandSprite(b.nActor, b.nCard);
    if (!p) return;
    p->m_nCardId = b.nCard;
    p->m_nSeat = ChairToSeat(b.nActor);
    p->m_nOwnerChair = b.nActor;
    p->m_nGroupCount = 1;
    p->m_nIndex = 0;
    p->m_nState = SPRITE_STATE_ASIDE;
    p->m_bMoving = TRUE;
    p->m_bFaceKnown = TRUE;
    p->m_bRaised = FALSE;
    p->m_bGreyed = FALSE;
    p->m_bAsideRight = b.bAttackerTurn ? TRUE : FALSE;
    const CardPoint play = p->GetPlayPosition();
    // The card jumps to the play position upright and face up, and glides from there to its place
    // at the side. The pause of 200 ms below lets it be seen in front of the player first.
    p->MoveTo(play.x, play.y);
    if (p->GetPicture()) p->GetPicture()->SetAngle(0.0);
    p->UpdateImage();
    ++m_nTableCards;
    AddRoundCard(b.nCard);
    ArrangeHand(b.nActor);
    RelayoutChairHand(b.nActor);
    if (b.nActor == OwnChair()) SortHand(m_nSortMode);
    // A place other than 0 means that this card settled the actor's rank, so it is shown right
    // away and does not wait for the round's end.
    if (b.nActorPlace != 0)
        if (auto* pBoard = dynamic_cast<CPlayerBoard*>(BoardAtChair(b.nActor))) pBoard->ShowRank(b.nActorPlace);
    const int nSteps = 200 / static_cast<int>(GetMinStepInterval());
    const CardPoint aside = p->GetAsidePosition();
    const double dx = aside.x - play.x, dy = aside.y - play.y;
    const double speed = std::max(1.0, std::sqrt(dx * dx + dy * dy) / nSteps);
    // Reports to the view and carries the sprite along as parameter, since the view has to know
    // which of its cards arrived.
    const EventRecord arrived = MakeEventRecord(GetId(), EVT_LAID_CARD_ARRIVED, ToEventParam(p), 0);
    // Plain statements between the group calls run immediately; what waits for its stage are the
    // queued pauses, moves and events. So roles, counters and the owners of refilled cards are
    // already new while the old card is still flying.
    BeginGroup();
    CCardTableView::Delay(200, nullptr);
    NextGroup();
    MoveToOverTime(p, aside.x, aside.y, speed, 0.0, speed, &arrived);
    NextGroup();
    // The next player has to choose between taking and passing. This path ends its group itself
    // and returns, so it does not reach the turn tail that would close it a second time.
    if (b.bTakeOrPass) {
        Delay(300, EVT_TABLE_ROW, static_cast<EventParam>(b.bAttackerTurn != 0 ? 1 : 1), 0);
        NextGroup();
        HideStatusMarks();
        Delay(300, EVT_TURN_PASS, static_cast<EventParam>(b.nNextChair), static_cast<EventParam>(b.nTurnSeconds));
        ScheduleSettle();
        EndGroup();
        return;
    }
    if (!b.bRoundOver) {
        Delay(300, EVT_TABLE_ROW, 1, 0);
    } else {
        pBody->nLastChair = -1;
        SetRoles(b.nAttacker, b.nDefender, b.nHelper);
        HideStatusMarks();
        // The end of the round is a nested group: the laid card goes to the table, the table is
        // cleared, then the hands are refilled. The outer group goes on to the hand fix when all
        // of this is done.
        BeginGroup();
        Delay(300, EVT_LAID_TO_TABLE);
        NextGroup();
        Delay(300, EVT_TABLE_CLEARED);
        NextGroup();
        m_nRoundEndKind = 0;
        CloseRoundCards();
        m_nTableCards = 0;
        std::fill(std::begin(pBody->nTableCards), std::end(pBody->nTableCards), -1);
        RefillHands(b.nRefillSprite, b.nRefillChair, b.nRefill);
        EndGroup();
    }
    NextGroup();
    ScheduleHandFix(b.bHandFix, b.nHandFix);
    NextGroup();
    ShowPlaces(b.nPlaces);
    ScheduleTurnTail(b.bRoundOver, b.nNextChair, b.nTurnSeconds);
}

// 223100: a turn ended without a card.

void CGameTableView::OnTurnState(const NotifyTurnState& b)
{
    // As with a laid card, nothing on the table changes until every chair, list and place has been
    // checked.
    if (!ValidChair(b.nActor) || !ChairOrNone(b.nNextChair) ||
        !ValidList(b.nTaken, WIRE_CARDS) || !ValidRefill(b.nRefillSprite, b.nRefill) || !ValidPlaces(b.nPlaces)) {
        DropBody("turn state", sizeof(b));
        return;
    }
    VeskTableBody* pBody = Body();
    if (!pBody) return;
    HideActionButtons();
    // The order of the cases matters: giving is tested first, then the choice to pass, and the
    // round's end after both. Giving shows its turn at once, with no animation to wait for.
    if (b.bGive) {
        PlayActionVoice(b.nActor, 2);
        if (b.nNextChair == OwnChair())
            MarkUnplayableCards();
        else
            ClearUnplayableMarks();
        SetTurn(b.nNextChair, TurnSecondsLeft(b.nTurnSeconds));
        ShowTurnClock();
        ShowGiveButtons();
        return;
    }
    if (b.bPass) {
        PlayActionVoice(b.nActor, 0);
        HideStatusMarks();
        BeginGroup();
        Delay(50, EVT_TURN_PASS, static_cast<EventParam>(b.nNextChair), static_cast<EventParam>(b.nTurnSeconds));
        ScheduleSettle();
        EndGroup();
        return;
    }
    HideTurnClock();
    // The round goes on, so the next turn is set directly. Playable cards are marked for the own
    // turn alone; for another chair's turn old marks are removed.
    if (!b.bRoundOver) {
        PlayActionVoice(b.nActor, 0);
        ShowPassMark(b.nActor, PASS_MARK_KIND, 0);
        SetTurn(b.nNextChair, TurnSecondsLeft(b.nTurnSeconds));
        ShowTurnClock();
        if (b.nNextChair == OwnChair())
            MarkPlayableCards();
        else
            ClearPlayableMarks();
        UpdateTurnButtons();
        return;
    }
    pBody->nLastChair = -1;
    SetRoles(b.nAttacker, b.nDefender, b.nHelper);
    HideStatusMarks();
    BeginGroup();
    if (b.bTake) {
        PlayActionVoice(b.nActor, 2);
        // TakeTableCards advances the group it is called in, so it gets one of its own here; the
        // outer group then sees the taking as a single stage.
        BeginGroup();
        TakeTableCards(b.nActor, b.nTaken, 50);
        EndGroup();
    } else {
        PlayActionVoice(b.nActor, 0);
        for (int i = 0; i < GAME_CARDS; ++i)
            if (CCardSprite* p = Sprite(i); p && (p->m_nState == SPRITE_STATE_ON_TABLE || p->m_nState == SPRITE_STATE_ASIDE)) {
                // Nobody takes the cards, so they leave the game: laid and beaten ones alike
                // change to the gone state.
                p->m_nState = SPRITE_STATE_GONE;
                p->UpdateImage();
            }
    }
    ClearRoundTable(*pBody);
    NextGroup();
    // Collector, list and delay are left empty because the taking, if there was one, has been
    // queued above and CloseRound does not read them.
    const RoundEnd end{-1, nullptr, 0, b.nRefillSprite, b.nRefillChair, b.nRefill, b.nHandFix, b.bHandFix,
                       b.nPlaces, b.nNextChair, b.nTurnSeconds};
    CloseRound(b.bTake ? 1 : 0, end, b.bRoundOver);
}

// The round goes on with the next giver.
void CGameTableView::NextGiver(int nNext, int nSeconds)
{
    if (nNext == OwnChair())
        MarkUnplayableCards();
    else
        ClearUnplayableMarks();
    SetTurn(nNext, TurnSecondsLeft(nSeconds));
    ShowTurnClock();
    ShowGiveButtons();
}

// The collector takes the table and the given cards, the hands are refilled, the next round's turn begins.
void CGameTableView::EndRoundByTaking(const RoundEnd& end)
{
    VeskTableBody* pBody = Body();
    if (!pBody) return;
    pBody->nLastChair = -1;
    HideStatusMarks();
    // Opened here and closed at the far end of CloseRound, in ScheduleTurnTail. The table's list
    // can be emptied while the cards still wait to be taken, because the take events work from
    // m_nTaken.
    BeginGroup();
    TakeTableCards(end.nCollector, end.pTaken, end.nTakeDelayMs);
    ClearRoundTable(*pBody);
    NextGroup();
    CloseRound(1, end);
}

// Resets the count and the list, not the sprites: these leave by the take events or are set to
// gone by the caller.
void CGameTableView::ClearRoundTable(VeskTableBody& body)
{
    m_nTableCards = 0;
    std::fill(std::begin(body.nTableCards), std::end(body.nTableCards), -1);
}

// Within the group the round's end opened: the hands refilled, the hand fix, the places and the next turn.
void CGameTableView::CloseRound(int nEndKind, const RoundEnd& end, int nRoundOver)
{
    // The caller must have a group open. The pause gives its current stage some work before the
    // refill stage follows.
    CCardTableView::Delay(50, nullptr);
    NextGroup();
    // Kind 1 says that the cards were taken, 0 that they left the game. It is set before
    // CloseRoundCards.
    m_nRoundEndKind = nEndKind;
    CloseRoundCards();
    RefillHands(end.nRefillSprite, end.nRefillChair, end.pRefill);
    NextGroup();
    // A null list means that this notification carries no hand fix; its stage is then left out as
    // well, since it would hold no work.
    if (end.pHandFix) {
        ScheduleHandFix(end.nHandFixFlag, end.pHandFix);
        NextGroup();
    }
    ShowPlaces(end.pPlaces);
    ScheduleTurnTail(nRoundOver, end.nNext, end.nSeconds);
}

// 19840341: cards given.

void CGameTableView::OnCardsPlayed(const PlayCardsBody& b)
{
    if (!ValidChair(b.id.nChair) || !ChairOrNone(b.nNextChair) ||
        !ChairOrNone(b.nCollector) || b.nCount < 0 || b.nCount > WIRE_CARDS || !ValidList(b.nTaken, WIRE_CARDS) ||
        !ValidRefill(b.nRefillSprite, b.nRefill) || !ValidPlaces(b.nPlaces) || b.nActorPlace < 0 || b.nActorPlace > 4) {
        DropBody("cards given", sizeof(b));
        return;
    }
    // All ids are checked before the first sprite moves. The count was limited to WIRE_CARDS
    // above, which keeps this loop inside the array.
    for (int i = 0; i < b.nCount; ++i)
        if (b.nCards[i] < 0 || b.nCards[i] >= GAME_CARDS) {
            DropBody("cards given with a card out of range", sizeof(b));
            return;
        }
    VeskTableBody* pBody = Body();
    if (!pBody) return;
    const int nActor = b.id.nChair;
    PlaySound("Snd_Throw", 1, nullptr);
    ClearUnplayableMarks();
    // The give is over, whoever gave: the server may have given for this player when the turn ran out, and
    // buttons left up would take the next turn's place (and its selection rules).
    HideGiveButtons();
    HideTurnClock();
    // Counted before the new cards are laid, so they continue the row: with two cards already
    // given, three more get the indices 2, 3 and 4 in a group of 5.
    const int nBase = CountPlayedCards();
    for (int i = 0; i < b.nCount; ++i) {
        CCardSprite* p = TakeHandSprite(nActor, b.nCards[i]);
        // A card without a sprite is passed over, and the remaining ones are still laid.
        if (!p) continue;
        p->m_nCardId = b.nCards[i];
        p->m_nSeat = ChairToSeat(nActor);
        p->m_nOwnerChair = nActor;
        p->m_nIndex = nBase + i;
        p->m_nGroupCount = nBase + b.nCount;
        p->m_nState = SPRITE_STATE_PLAYED;
        p->m_bFaceKnown = TRUE;
        p->m_bRaised = FALSE;
        p->m_bGreyed = FALSE;
        if (p->GetPicture()) p->GetPicture()->SetAngle(0.0);
        p->UpdateImage();
        AddRoundCard(b.nCards[i]);
    }
    ArrangeHand(nActor);
    RelayoutChairHand(nActor);
    if (nActor == OwnChair()) SortHand(m_nSortMode);
    if (b.nActorPlace != 0)
        if (auto* pBoard = dynamic_cast<CPlayerBoard*>(BoardAtChair(nActor))) pBoard->ShowRank(b.nActorPlace);
    if (!b.bRoundOver) {
        NextGiver(b.nNextChair, b.nTurnSeconds);
        return;
    }
    SetRoles(b.nAttacker, b.nDefender, b.nHelper);
    // The 500 ms let the cards just given be seen before the collector's taking starts. There is
    // no hand fix here, hence the null list.
    const RoundEnd end{b.nCollector, b.nTaken, 500, b.nRefillSprite, b.nRefillChair, b.nRefill, nullptr, 0,
                       b.nPlaces, b.nNextChair, b.nTurnSeconds};
    EndRoundByTaking(end);
}

// 19840343: a giver gave up.

void CGameTableView::OnGaveUp(const GiveUpBody& b)
{
    if (!ValidChair(b.id.nChair) || !ChairOrNone(b.nNextChair) ||
        !ChairOrNone(b.nCollector) || !ValidList(b.nTaken, WIRE_CARDS) || !ValidRefill(b.nRefillSprite, b.nRefill) ||
        !ValidPlaces(b.nPlaces)) {
        DropBody("give-up", sizeof(b));
        return;
    }
    VeskTableBody* pBody = Body();
    if (!pBody) return;
    PlayActionVoice(b.id.nChair, 1);
    ClearUnplayableMarks();
    HideGiveButtons();
    HideTurnClock();
    if (!b.bRoundOver) {
        NextGiver(b.nNextChair, b.nTurnSeconds);
        return;
    }
    SetRoles(b.nAttacker, b.nDefender, b.nHelper);
    // No card was laid, so the taking starts without the pause used after given cards. Otherwise
    // the round ends the same way.
    const RoundEnd end{b.nCollector, b.nTaken, 0, b.nRefillSprite, b.nRefillChair, b.nRefill, b.nHandFix, b.bHandFix,
                       b.nPlaces, b.nNextChair, b.nTurnSeconds};
    EndRoundByTaking(end);
}

// 19840347: the defender passed the beaten cards on.

void CGameTableView::OnCardsPassed(const PassCardsBody& b)
{
    if (!ValidChair(b.id.nChair) || !ChairOrNone(b.nNextChair) ||
        !ValidRefill(b.nRefillSprite, b.nRefill) || !ValidPlaces(b.nPlaces)) {
        DropBody("pass", sizeof(b));
        return;
    }
    VeskTableBody* pBody = Body();
    if (!pBody) return;
    PlayActionVoice(b.id.nChair, 0);
    HideTurnClock();
    HidePassButtons();
    SetRoles(b.nAttacker, b.nDefender, b.nHelper);
    pBody->nLastChair = -1;
    HideStatusMarks();
    // The beaten cards leave the game; no one collects them. That is why the round below closes
    // with kind 0 and without a collector.
    for (int i = 0; i < GAME_CARDS; ++i)
        if (CCardSprite* p = Sprite(i); p && (p->m_nState == SPRITE_STATE_ON_TABLE || p->m_nState == SPRITE_STATE_ASIDE)) {
            p->m_nState = SPRITE_STATE_GONE;
            p->UpdateImage();
        }
    ClearRoundTable(*pBody);
    // CloseRound supplies the work for the first stage and closes this group through its turn
    // tail.
    BeginGroup();
    const RoundEnd end{-1, nullptr, 0, b.nRefillSprite, b.nRefillChair, b.nRefill, b.nHandFix, b.bHandFix,
                       b.nPlaces, b.nNextChair, b.nTurnSeconds};
    CloseRound(0, end);
}

// 19840345: a 2 swapped for the bottom card.

void CGameTableView::OnBottomSwapped(const SwapBottomBody& b)
{
    if (!ValidChair(b.id.nChair) || b.nCard < 0 || b.nCard >= GAME_CARDS ||
        !ChairOrNone(b.nNextChair)) {
        DropBody("bottom swap", sizeof(b));
        return;
    }
    HideActionButtons();
    HideTurnClock();
    BeginGroup();
    // Remembered because m_nBottomCard is overwritten further down, while the flight and the chat
    // line still need the old card.
    const int nOld = m_nBottomCard;
    CCardSprite* pBottom = Sprite(m_nBottomSprite);
    CCardSprite* pHand = TakeHandSprite(b.id.nChair, b.nCard);
    // Without both sprites the flight is left out, but the new bottom card, the chat line and the
    // turn below still take effect, so the game goes on.
    if (pBottom && pHand && pBottom != pHand) {
        const int nSteps = 1500 / static_cast<int>(GetMinStepInterval());
        // Both targets are read before the hand's sprite is moved to the play position and before
        // either takes off.
        const CardPoint toHand = pHand->GetHandPosition();
        const CardPoint toDeck = pBottom->GetDeckPosition();
        pBottom->m_nCardId = nOld;
        pBottom->UpdateImage();
        pHand->m_nCardId = b.nCard;
        pHand->m_bFaceKnown = TRUE;
        pHand->m_bMoving = TRUE;
        if (pHand->GetPicture()) pHand->GetPicture()->SetAngle(0.0);
        const CardPoint play = pHand->GetPlayPosition();
        pHand->MoveTo(play.x, play.y);
        pHand->UpdateImage();
        // The two cards cross and, on arrival, the sprites exchange their card ids, not their places: the deck's
        // sprite stays at its index, which the server's refills name. The hand is sorted and the turn goes on
        // once they have landed.
        pBottom->m_bMoving = TRUE;
        // The event carries the id the sprite is to take on landing, which is the one the other
        // sprite had. Both flights are planned for 1.5 seconds, whatever their distance, so that
        // they land at about the same time.
        auto fly = [&](CCardSprite* p, CardPoint to, int nCard) {
            const double dx = to.x - p->GetX(), dy = to.y - p->GetY();
            const double speed = std::max(1.0, std::sqrt(dx * dx + dy * dy) / nSteps);
            const EventRecord arrival = MakeEventRecord(p->GetId(), EVT_CARD_SWAP_LANDED, static_cast<EventParam>(nCard), 0);
            MoveToOverTime(p, to.x, to.y, speed, 0.0, speed, &arrival);
        };
        fly(pBottom, toHand, b.nCard);
        fly(pHand, toDeck, nOld);
        NextGroup();
    }
    CGameApp* pApp = GetApp();
    int nGivenColour = 0, nOldColour = 0;
    const CString strGiven = CardText(b.nCard, &nGivenColour);
    const CString strOld = CardText(nOld, &nOldColour);
    CString strLine;
    strLine.Format(" <z=zr系统通知> 玩家<c=%d>%s<>使用 <c=%d>%s<> 换走了 <c=%d>%s<> !\r\n", 255,
                   static_cast<const char*>(MarkupSafeText(pApp ? pApp->GetSession().GetChairUserName(b.id.nChair) : "")),
                   nGivenColour, static_cast<const char*>(strGiven), nOldColour, static_cast<const char*>(strOld));
    AddChatLine(strLine);
    m_nBottomCard = b.nCard;
    if (VeskTableState* pState = State()) {
        // Header and body both hold the flipped card, so both are changed to keep them agreeing
        // with m_nBottomCard.
        pState->header.nFlippedCard = b.nCard;
        pState->body.nFlippedCard = b.nCard;
    }
    ShowGameInfoBox();
    Delay(300, EVT_RESORT_HAND, static_cast<EventParam>(b.id.nChair), 0);
    NextGroup();
    // With the clock stopped or nobody next, no turn event is sent; the stage is filled instead so
    // that the group can end.
    if (b.bClockStopped == 0 && ValidChair(b.nNextChair))
        Delay(50, EVT_TURN, static_cast<EventParam>(b.nNextChair), static_cast<EventParam>(b.nSeconds));
    else
        FillStage();
    ScheduleSettle();
    EndGroup();
}

// The end of a game.

void CGameTableView::OnGameEnd()
{
    CGameApp* pApp = GetApp();
    CGameDataHolder* pHolder = GetGameDataHolder();
    if (!pApp || !pHolder) return;
    if (!IsLooker()) FlashMainWindow();
    StopClock();
    HideActionButtons();
    HideGiveButtons();
    ShowGameButtons(0);
    m_nRoundCount = 0;
    std::fill(std::begin(m_nLastRound), std::end(m_nLastRound), -1);
    std::fill(std::begin(m_nThisRound), std::end(m_nThisRound), -1);
    std::fill(std::begin(m_nTaken), std::end(m_nTaken), -1);
    m_nTableCards = 0;
    if (VeskTableBody* pBody = Body()) std::fill(std::begin(pBody->nTableCards), std::end(pBody->nTableCards), -1);
    // The result is read by byte offsets, with one word of four bytes for each chair: chair 2's
    // entry in the table at 1332 lies at 1340.
    const BYTE* r = reinterpret_cast<const BYTE*>(pHolder->GetResultBlock());
    AddChatLine("\r\n");
    AddChatLine(" <c=0><size=14>===本局结束===\r\n");
    CString strResults;
    // The result shows every hand: the hands' sprites turn face up.
    for (int i = 0; i < GAME_CARDS; ++i)
        if (CCardSprite* p = Sprite(i); p && p->m_nState != SPRITE_STATE_HAND && p->m_nState != SPRITE_STATE_DECK) {
            // Sprites in a hand or in the deck stay; all others are leftovers of the last round
            // and would lie among the revealed hands.
            p->m_nState = SPRITE_STATE_GONE;
            p->UpdateImage();
        }
    for (int c = 0; c < VIEW_CHAIRS; ++c) {
        auto* pBoard = dynamic_cast<CPlayerBoard*>(BoardAtChair(c));
        if (pBoard) {
            pBoard->ShowBombCount(BodyWordAt(r, 1332 + 4 * static_cast<size_t>(c)));
            const int nScore = BodyWordAt(r, 1348 + 4 * static_cast<size_t>(c));
            if (nScore) pBoard->SetScore(nScore);
        }
        int32_t hand[GAME_CARDS];
        int n = 0;
        for (int i = 0; i < GAME_CARDS; ++i) {
            // Each chair has a row of 216 bytes from offset 452: the third card of chair 1 lies at
            // 452 + 216 + 8 = 676. The first value that is no card ends the row.
            const int nCard = BodyWordAt(r, 452 + 216 * static_cast<size_t>(c) + 4 * static_cast<size_t>(i));
            if (nCard < 0 || nCard >= GAME_CARDS) break;
            hand[n++] = nCard;
        }
        // The ids are given out to the sprites in sprite order, which works out only if both sides
        // have the same number of cards. When they differ, the hand stays as it was shown.
        if (n == CountHandCards(c)) {
            int k = 0;
            for (int i = 0; i < GAME_CARDS && k < n; ++i)
                if (CCardSprite* p = Sprite(i); p && p->m_nOwnerChair == c && p->m_nState == SPRITE_STATE_HAND) {
                    p->m_nCardId = hand[k++];
                    p->m_bFaceKnown = TRUE;
                    p->UpdateImage();
                }
        }
        ArrangeHand(c);
        const int nColour = c == OwnChair() ? 255 : 2302755;
        const CString strName = pApp->GetSession().GetChairUserName(c);
        CString strPiece;
        strPiece.Format(" <c=%d>[%s]", nColour, static_cast<const char*>(MarkupSafeText(strName)));
        CString strLine = strPiece;
        // Pads the name to a width of 19 so that the scores line up: a length of 6 gets 13 spaces.
        // Names longer than 18 are followed directly by the score.
        const int nLen = strName.GetLength();
        if (nLen <= 18)
            for (int s = 0; s < 19 - nLen; ++s)
                strLine += " ";
        const int nChange = BodyWordAt(r, 160 + 4 * static_cast<size_t>(c));
        // A negative number brings its own sign, so the format adds one just for zero and above:
        // 12 becomes +12, -5 stays -5.
        strPiece.Format(nChange >= 0 ? "<c=%d>+%d分\r\n" : "<c=%d>%d分\r\n", nColour, nChange);
        strLine += strPiece;
        AddChatLine(strLine);
        // This text is for the terminal and not for the chat, so it takes the plain name and no
        // markup.
        strPiece.Format(nChange >= 0 ? "%s%s +%d分" : "%s%s %d分", strResults.IsEmpty() ? "" : "，",
                        static_cast<const char*>(strName), nChange);
        strResults += strPiece;
    }
    AddChatLine("\r\n");
    // Without a window nobody reads the chat: the person at the terminal is told each result.
    if (platform::IsWindowlessByChoice()) CGameApp::TellTerminal("一局结束：" + strResults);
    PlaySound("Snd_GameWin", 1, nullptr);
    ShowResultBox();
    if (m_pResultBox) {
        const RECT rc = GetTableRect();
        m_pResultBox->MoveTo((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        m_pResultBox->Show();
        m_pResultBox->Changed();
    }
    RefreshRankingPage();
    // A tournament moves on by itself: the scene root's events wait while the result is read, and the table is
    // cleared for the next round after the pause the result gives.
    if (pApp->IsMatch() && !IsLooker() && !pApp->IsReplayMode()) {
        if (CEventQueueObject* pQueue = GetMainGameEventQueue(m_pApp)) pQueue->Hold();
        // The bounds also keep the conversion sound: a negative pause becomes 0 instead of a huge
        // unsigned number, and 600 seconds make 600000 ms.
        const int32_t nPause = std::clamp(BodyWordAt(r, offsetof(GameResultBlock, nWaitSeconds)), 0, MAX_RESULT_PAUSE_SECONDS);
        Delay(static_cast<uint32_t>(nPause) * 1000, EVT_VIEW_GAME_END_WAIT);
    }
    // A game may end while its opening still runs. With the flag down, a late begin event or watch
    // finds nothing to start.
    m_bStarting = 0;
}

// The tournament's ranking page in the advert bar has a link of its own that refreshes it.
void CGameTableView::RefreshRankingPage()
{
    CGameApp* pApp = GetApp();
    if (!pApp || BodyWordAt(pApp->GetSession().Data().ranking.head, 4) <= 0) return;
    if (CMainGameBase* pRoot = pApp->GetRootObject())
        if (CSystemAreaPort* pArea = pRoot->GetSubSystemPort()) pArea->ClickAdvertPageElement("刷新排名");
}

void CGameTableView::OnResultBoxClosed()
{
    if (m_pResultBox) {
        m_pResultBox->Hide();
        m_pResultBox->Changed();
    }
    CGameApp* pApp = GetApp();
    // If the next game is already running, closing the box does no more than hide it: neither the
    // start button nor the slogan may cover a table in play.
    if (!pApp || pApp->IsPlaying()) return;
    if (!pApp->IsMatch() && !IsLooker()) ShowStartButton();
    if (!IsLooker() && m_pSlogan) {
        m_pSlogan->Show();
        m_pSlogan->Changed();
    }
}

// Builds the box once, on first use, and paints it anew at each call from the current result. It
// leaves a new box hidden; the caller places and shows it.
void CGameTableView::ShowResultBox()
{
    CGameApp* pApp = GetApp();
    CGameDataHolder* pHolder = GetGameDataHolder();
    if (!pApp || !pHolder) return;
    CCanvasObject* pBox = m_pResultCanvas;
    ImageRefState back;
    FindResource(&back, "游戏结果框", 0);
    if (!pBox) {
        // A panel whose body is the box's canvas: the card tier moves and hides the panel.
        auto* pPanel = new CPanelObject();
        AddObject(pPanel);
        // A background without size still gets a canvas of one pixel, so creation is not asked for
        // an empty one.
        pBox = pPanel->CreateCanvas(std::max(back.width, 1), std::max(back.height, 1), IMAGE_DEFAULT_COLOR_KEY);
        if (!pBox) return;
        pBox->SetSize(back.width, back.height);
        pPanel->SetBody(pBox, LINK_BODY);
        pPanel->SetDepth(60000.0);
        pBox->SetDepth(60000.0);
        pPanel->Hide();
        pBox->Bind(LUMADEX_EVENT_DRAG, GetId(), EVT_VIEW_RESULT_BOX_DRAG, 0, 0);
        pBox->Bind(LUMADEX_EVENT_RBUTTON_DOWN, GetId(), EVT_BTN_RESULT_CLOSE, 0, 0);
        m_pResultBox = pPanel;
        m_pResultCanvas = pBox;
        const RECT rc = GetTableRect();
        // The panel has to be in place before the children are positioned, because their places
        // are worked out from the box's edges on the screen. After that the move link carries them
        // along.
        pPanel->MoveTo((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        for (int c = 0; c < VIEW_CHAIRS; ++c) {
            m_pResultAvatars[c] = CreateCanvas(32, 32, IMAGE_DEFAULT_COLOR_KEY);
            if (!m_pResultAvatars[c]) continue;
            m_pResultAvatars[c]->SetSize(32, 32);
            m_pResultAvatars[c]->SetDepth(60001.0);
            // The links make the avatar follow the panel in position, depth, visibility and
            // destruction, so the box can be handled as one object. The depths 60000, 60001 and
            // 60002 put the avatars over the box and the buttons over both.
            pPanel->AddChild(m_pResultAvatars[c], LINK_MOVE | LINK_DEPTH | LINK_HIDE | LINK_CHANGED | LINK_DESTROY);
            m_pResultAvatars[c]->Bind(LUMADEX_EVENT_MOUSE_LEAVE, GetId(), EVT_VIEW_RESULT_ROW_LEAVE, 0, 0);
        }
        const EventRecord close = MakeEventRecord(GetId(), EVT_BTN_RESULT_CLOSE);
        // In a match the button for going on merely closes the box, since the next round comes by
        // itself.
        const EventRecord next =
            MakeEventRecord(GetId(), pApp->IsMatch() ? EVT_BTN_RESULT_CLOSE : EVT_BTN_RESULT_CONTINUE);
        const char* NAMES[3] = {"结果框关闭按钮", "结果框确定", "结果框继续游戏"};
        const EventRecord* RECORDS[3] = {&close, &close, &next};
        for (int i = 0; i < 3; ++i) {
            m_pResultButtons[i] = CreateButton(NAMES[i], RECORDS[i], nullptr, 1, 0, OBJECT_FLAG_PIXEL_HIT);
            if (!m_pResultButtons[i]) continue;
            m_pResultButtons[i]->SetDepth(60002.0);
            pPanel->AddChild(m_pResultButtons[i], LINK_MOVE | LINK_HIDE | LINK_CHANGED | LINK_DESTROY);
        }
        const double left = pBox->GetLeft(), top = pBox->GetTop(), right = pBox->GetRight(), bottom = pBox->GetBottom();
        const double cx = pBox->GetX();
        if (m_pResultButtons[0])
            m_pResultButtons[0]->MoveTo(right - m_pResultButtons[0]->GetWidth() + 5, top + 21);
        if (m_pResultButtons[1])
            m_pResultButtons[1]->MoveTo(cx - 2 * m_pResultButtons[1]->GetWidth() / 3,
                                        bottom - m_pResultButtons[1]->GetHeight() / 2 - 12);
        if (m_pResultButtons[2])
            m_pResultButtons[2]->MoveTo(cx + 2 * m_pResultButtons[2]->GetWidth() / 3,
                                        bottom - m_pResultButtons[2]->GetHeight() / 2 - 12);
        (void)left;
    }
    for (int i = 0; i < 3; ++i)
        if (m_pResultButtons[i]) {
            // The first two buttons close the box and are for everybody; the third continues the
            // game and is kept from onlookers. It is set at each call because the box outlives a
            // single game.
            const bool bShow = i < 2 || !IsLooker();
            if (bShow)
                m_pResultButtons[i]->Show();
            else
                m_pResultButtons[i]->Hide();
            m_pResultButtons[i]->SetActive(bShow);
            m_pResultButtons[i]->Changed();
        }
    const BYTE* r = reinterpret_cast<const BYTE*>(pHolder->GetResultBlock());
    const int nKind = BodyWordAt(r, 0);
    pBox->Clear();
    pBox->DrawImage(&back, 0, 0, 0, 0, 0.0, 1.0);
    // The number pens are looked up by name and may be missing; the numbers are then left out and
    // the rest of the box is still drawn.
    CNumberDisplay* pPen = dynamic_cast<CNumberDisplay*>(FindObjectByName("DigitPen"));
    CNumberDisplay* pPen2 = dynamic_cast<CNumberDisplay*>(FindObjectByName("DigitPen2"));
    const bool bSilver = pApp->GetSession().IsSilverRoom();
    ImageRefState state;
    for (int c = 0; c < VIEW_CHAIRS; ++c) {
        // One row of 39 pixels for each chair, from 87 for chair 0 to 204 for chair 3.
        const int y = 87 + 39 * c;
        const int nPlace = BodyWordAt(r, 436 + 4 * static_cast<size_t>(c));
        // Places count from 1 and images from 0, so place 3 uses image 2. Result kinds 2 and 16
        // show no places.
        if (nKind != 2 && nKind != 16 && nPlace >= 1 && nPlace <= 4)
            pBox->DrawImage(FindResource(&state, "结果框名次", static_cast<uint32_t>(nPlace - 1)), 17, y - 2, -1, -1,
                            0.0, 1.0);
        if (CCanvasObject* pAvatar = m_pResultAvatars[c]) {
            const PlayerRecord* pRecord = pApp->GetSession().ChairSlot(c);
            const int nAvatar = pRecord ? pRecord->nCharacterId : 0;
            pAvatar->Clear();
            CMainGameBase* pRoot = pApp->GetRootObject();
            const CString strImage = pRoot ? pRoot->GetAvatarImageName(nAvatar, 1) : CString();
            if (!strImage.IsEmpty()) pAvatar->DrawImage(FindResource(&state, strImage, 0), 0, 0, 32, 32, 0.0, 1.0);
            // Bound again for each result, because the chair may have another player with another
            // avatar by now and the event carries the avatar's number.
            pAvatar->Bind(LUMADEX_EVENT_MOUSE_ENTER, GetId(), EVT_VIEW_RESULT_ROW_ENTER, static_cast<EventParam>(nAvatar), 0);
            pAvatar->MoveTo(pBox->GetLeft() + 55, pBox->GetTop() + 93 + 39 * c);
            pAvatar->Show();
            pAvatar->Changed();
        }
        const bool bOwn = c == OwnChair();
        pBox->SetColor(bOwn ? 0x01cffb : 0xd9ece0, 1.0);
        pBox->SetFont(14, bOwn ? 700 : 400, "宋体");
        pBox->DrawText(80, y, pApp->GetSession().GetChairUserName(c));
        CString strValue;
        const int v = BodyWordAt(r, 1364 + 4 * static_cast<size_t>(c));
        // A value of 0 is drawn as a dash instead of a number, in its own colour, and the text
        // colour is set back afterwards.
        if (v != 0) {
            strValue.Format(v > 0 ? "+%d" : "%d", v);
            if (pPen) pPen->DrawString(pBox, 287, y, strValue, 2);
        } else {
            pBox->SetColor(0x01cffb, 1.0);
            pBox->DrawText(275, y, "——");
            pBox->SetColor(0xd9ece0, 1.0);
        }
        // Silver rooms have their amounts in a table of their own, 32 bytes further on: chair 2 is
        // read at 200 there and at 168 elsewhere.
        const int w = BodyWordAt(r, (bSilver ? 192 : 160) + 4 * static_cast<size_t>(c));
        strValue.Format(w > 0 ? "+%d" : "%d", w);
        if (pPen) pPen->DrawString(pBox, 400, y, strValue, 2);
        // Both marks use the same spot beside the amount, so at most one is drawn and the doubling
        // wins.
        if (BodyWordAt(r, 1388 + 4 * static_cast<size_t>(c)))
            pBox->DrawImage(FindResource(&state, "积分加倍", 0), 425, y - 9, -1, -1, 0.0, 1.0);
        else if (BodyWordAt(r, 1404 + 4 * static_cast<size_t>(c)))
            pBox->DrawImage(FindResource(&state, "负分减免", 0), 425, y - 9, -1, -1, 0.0, 1.0);
    }
    pBox->DrawImage(FindResource(&state, bSilver ? "下局基础银" : "下局基础分", 0), 31, 241, -1, -1, 0.0, 1.0);
    CString strNext;
    // The base amount for the next game is a single word for the whole table, again at a different
    // offset in silver rooms, to match the label drawn above.
    strNext.Format("%d", BodyWordAt(r, bSilver ? 416 : 1384));
    if (pPen2) pPen2->DrawString(pBox, 130, 241, strNext, 1);
    pBox->Changed();
}
