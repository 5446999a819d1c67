// The turn clock, the turn display, the tournament board refreshes and the card tier's table defaults.

#include <algorithm>
#include <cstring>

#include "app/CardGameApp.h"
#include "app/GameApp.h"
#include "game/view/GameDataHolder.h"
#include "app/MainGameBase.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CEventQueueObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "game/rules/VeskTableState.h"
#include "game/view/CardPlayerBoard.h"
#include "game/view/CardTableView.h"
#include "game/view/TierAccess.h"
#include "net/RequestSenderBase.h"

namespace {

constexpr uint32_t STATUS_PLAYING_PHASE = 0x100;
// Together 0x28; either bit alone is enough for AddRoundHeader to mark a chair offline.
constexpr int32_t CHAIR_STATUS_OFFLINE_BITS = 0x20 | 0x8;
// The chairs' status words in the table's card state.
constexpr size_t CARD_STATE_CHAIR_STATUS_OFFSET = 284;
constexpr uint32_t INFO_BOX_FADE_INTERVAL_MS = 50;

// Accepts null, so callers can pass optional widgets unchecked. Changed follows in both cases, so
// the new visibility is reported.
void ShowIf(CEngineObject* pObject, bool bShow)
{
    if (!pObject) return;
    if (bShow)
        pObject->Show();
    else
        pObject->Hide();
    pObject->Changed();
}

} // namespace

// Arms the tick and shows the clock but sets no time; BeginPlay and AddRoundHeader call SetTurn
// afterwards for the seconds and the position. Auto-play is switched off here, on the button and
// on the own board, without a request.
void CCardTableView::StartClock()
{
    // A tick still armed would count the clock down twice a second and double the overrun reports.
    if (m_clockTickEvent) StopTimedEvent(m_clockTickEvent);
    const EventRecord tick = MakeEventRecord(GetId(), EVT_VIEW_CLOCK_TICK);
    m_clockTickEvent = RepeatEvent(CLOCK_TICK_MS, -1, &tick);
    ShowIf(m_pClock, true);
    SetAutoPlay(0);
    if (CCardPlayerBoard* pBoard = BoardAtSeat(0)) pBoard->ShowAutoPlay(0);
}

// Undoes StartClock and leaves auto-play off. The clock's value is kept; only the tick and the
// display end.
void CCardTableView::StopClock()
{
    if (m_clockTickEvent) StopTimedEvent(m_clockTickEvent);
    ShowIf(m_pClock, false);
    SetAutoPlay(0);
    if (CCardPlayerBoard* pBoard = BoardAtSeat(0)) pBoard->ShowAutoPlay(0);
}

// Counts the visible clock down and handles the overrun. From 2, two ticks bring it to 0; the
// third tick finds 0 and takes the automatic step. A hidden clock does nothing, even if its tick
// is still armed.
void CCardTableView::OnClockTick()
{
    if (!m_pClock || !m_pClock->IsVisible()) return;
    if (m_pClock->GetValue() > 0) {
        // Any tick above zero ends the previous overrun, so the next time the clock runs out it
        // gets its own automatic step.
        m_nClockOverdue = 0;
        m_pClock->SetValue(m_pClock->GetValue() - 1);
        m_pClock->Changed();
        if (m_bAutoPlay && !IsLooker()) AutoPlayTick();
        return;
    }
    // Tested before the increment, so the step is tried once per overrun, not on each tick spent
    // at zero.
    if (m_nClockOverdue == 0) AutoPlayStep();
    ++m_nClockOverdue;
    // Reports at overrun ticks 3, 13, 23 and so on, which limits the traffic to one message in ten
    // ticks.
    if (m_nClockOverdue % 10 == 3) SendCardGameData(CARD_SUB_CLOCK_AT_ZERO, 0, nullptr, 0);
}

// Moves the turn to a chair: clock, table cards, seat record, stored actor and board highlights. A
// chair out of range is refused before anything changes. Negative seconds leave the clock's value
// alone, though the seat record still receives them.
void CCardTableView::SetTurn(int nChair, int nSeconds)
{
    CGameApp* pApp = GetApp();
    CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr;
    if (nChair < 0 || nChair >= Chairs()) return;
    if (m_pClock && nSeconds >= 0) m_pClock->SetValue(nSeconds);
    CCardPlayerBoard* pBoard = BoardAtChair(nChair);
    if (pHolder && (pHolder->GetStateWord15() & STATUS_PLAYING_PHASE)) {
        if (pBoard && m_pClock) {
            // The clock point depends on the situation: 1 when nobody leads, 0 when there is a
            // lead to answer, and 2 in the branch below, outside the playing phase.
            const CardPoint pt = pBoard->GetClockPoint(TableLeadChair() < 0 ? 1 : 0);
            m_pClock->MoveTo(pt.x, pt.y);
        }
        // The table cards of the chairs after the last actor, up to this one, are done.
        int c = pHolder->GetStateWord14();
        // Steps from the stored actor by PrevChair and marks each chair reached, ending with
        // nChair. If one chair lies between them, that chair and nChair are marked and the old
        // actor is not. The count bounds the walk, and an unset stored actor skips it.
        for (int n = 0; n < Chairs() && c >= 0 && c < Chairs(); ++n) {
            c = PrevChair(c);
            MarkTableCardsDone(c);
            if (c == nChair) break;
        }
    } else if (pBoard && m_pClock) {
        const CardPoint pt = pBoard->GetClockPoint(2);
        m_pClock->MoveTo(pt.x, pt.y);
    }
    if (m_pClock) m_pClock->Changed();
    if (SeatTimerRecord* pSeat = GetSeatRecord(nChair)) pSeat->nSecondsLeft = nSeconds;
    // Must come after the walk above, which needs the previous actor. UpdateTurnControls and the
    // auto-play methods compare this word with the own chair.
    if (pHolder) pHolder->SetStateWord14(nChair);
    // Every board with a chair is set, not just the new one, so the former actor's highlight goes
    // out in the same pass.
    for (int c = 0; c < Chairs(); ++c)
        if (CCardPlayerBoard* p = BoardAtChair(c))
            if (p->GetChair() >= 0) p->SetActive(c == nChair);
}

// Any other kind is ignored without touching the board.
void CCardTableView::ShowPassMark(int nChair, uint32_t nKind, int /*nUnused*/)
{
    if (nKind != PASS_MARK_KIND) return;
    if (CCardPlayerBoard* pBoard = BoardAtChair(nChair)) pBoard->ShowStatusImage("不出");
}

// Copies scores from the session's ranking to the boards. The ranking lists users, so each is
// translated from user to chair to seat before its board is found.
void CCardTableView::ShowMatchRanks()
{
    CGameApp* pApp = GetApp();
    if (!pApp) return;
    const MatchRanking& ranking = pApp->GetSession().Data().ranking;
    // The count comes from the ranking data; clamping it keeps the loop inside the entries array.
    const int32_t nEntries = std::clamp(BodyWordAt(ranking.head, 4), 0, RANKING_ENTRIES);
    const int32_t nFifth = BodyWordAt(ranking.head, 16);
    const int32_t nPromotion = BodyWordAt(ranking.head, 20);
    // With zero here, only the first entry is used, and it goes to the own board without looking
    // up its user.
    if (nPromotion == 0) {
        if (CCardPlayerBoard* pBoard = BoardAtSeat(0)) pBoard->SetMatchScore(BodyWordAt(ranking.entries[0], 4), nFifth);
        return;
    }
    // Only the entries the ranking holds, and never more than the table's players.
    const int nPlayers = std::min(pApp->GetSession().GetPlayerCount(), static_cast<int>(nEntries));
    for (int i = 0; i < nPlayers; ++i) {
        const int nUser = BodyWordAt(ranking.entries[i], 0);
        const int nSeat = ChairToSeat(pApp->GetUserChair(nUser));
        // The first listed user without a seat here ends the loop, so later entries are not shown.
        if (nSeat < 0) break;
        if (CCardPlayerBoard* pBoard = BoardAtSeat(nSeat)) pBoard->SetMatchScore(BodyWordAt(ranking.entries[i], 4), nFifth);
    }
}

void CCardTableView::RefreshOwnBoard()
{
    if (CCardPlayerBoard* pBoard = BoardAtSeat(0)) pBoard->RefreshBoard();
}

// Clears up once no game is running: the event queue first, then the held state, then sprites and
// boards. A call during play does nothing. In a match it finishes by sending a request.
void CCardTableView::ResetAfterGameEnd()
{
    if (IsGamePlaying()) return;
    CGameApp* pApp = GetApp();
    if (!pApp) return;
    if (CEventQueueObject* pQueue = GetMainGameEventQueue(m_pApp)) pQueue->Release();
    if (CGameDataHolderBase* pHolder = pApp->GetGameDataHolder()) pHolder->ResetTableState();
    ResetCardsAndBoards();
    const int32_t nPromotion = BodyWordAt(pApp->GetSession().Data().ranking.head, 20);
    if (nPromotion == 0) {
        const int nPlayers = std::min(pApp->GetSession().GetPlayerCount(), Chairs());
        for (int nChair = 1; nChair < nPlayers; ++nChair)
            if (CCardPlayerBoard* pBoard = BoardAtChair(nChair)) pBoard->ClearPlayer();
    }
    if (pApp->IsMatch())
        if (CRequestSenderBase* pSender = pApp->GetRequestSender()) pSender->SendRequest201221();
}

// Two PrevChair steps from the own chair, which in a ring of four is the chair across.
// AutoPlayStep uses this to hold back when that chair leads.
int CCardTableView::IsOppositeChair(int nChair) { return nChair == PrevChair(PrevChair(OwnChair())) ? 1 : 0; }

void CCardTableView::ShowPassHint()
{
    if (!m_pPassHint) return;
    // Events left from an earlier hint are stopped first; otherwise an old pending hide could cut
    // the new display short.
    StopTimedEventsOf(m_pPassHint->GetId());
    m_pPassHint->SetFrame(0);
    m_pPassHint->Show();
    m_pPassHint->Changed();
    // The group puts the hide after the frame playback, so the picture goes away once its frames
    // have run.
    BeginGroup();
    PlayFrames(m_pPassHint, FRAMES_LOOP, 1, 0, 0, nullptr);
    NextGroup();
    ShowHideLater(m_pPassHint, FALSE, nullptr);
    EndGroup();
}

// Sets up the buttons for the own turn. Lookers, replays and other chairs' turns return early, so
// the window flashes only when this player has to act.
void CCardTableView::UpdateTurnControls()
{
    CGameApp* pApp = GetApp();
    CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr;
    if (!pApp || !pHolder || pApp->IsLookOn() || pApp->IsReplayMode() || pHolder->GetStateWord14() != OwnChair())
        return;
    FlashMainWindow();
    // A lead chair means there is a combination to beat; without one the player opens, and pass
    // and remind have no use.
    const bool bLead = TableLeadChair() >= 0;
    if (m_pBtnThrow) {
        m_pBtnThrow->SetActive(0);
        ShowIf(m_pBtnThrow, true);
    }
    ShowIf(m_pBtnPass, bLead);
    ShowIf(m_pBtnRemind, bLead);
    RefreshHandButtons();
    // The opener gets no hint search: there is nothing on the table to beat, so the old table
    // cards are marked done and the method ends.
    if (!bLead) {
        MarkTableCardsDone(-1);
        if (m_pBtnPass) m_pBtnPass->SetActive(0);
        if (m_pBtnRemind) m_pBtnRemind->SetActive(0);
        return;
    }
    int32_t hand[VIEW_CARD_LIST];
    std::fill(std::begin(hand), std::end(hand), -1);
    const int nHand = GetOwnHandCards(hand);
    const CombinationEntry table = TableCombination();
    // Searches only to learn whether any answer exists. An empty hand skips it, since finding
    // nothing would then look like being unable to play.
    if (nHand > 0 && !FindBeatingCombination(hand, nHand, nullptr, 0, table, &m_LastHint, HINT_KINDS, 1)) {
        int nLeadCards = 0;
        // Unused slots are negative, so the count stops at the first one or at the array's end.
        while (nLeadCards < COMBINATION_MAX_CARDS && table.nCards[nLeadCards] >= 0)
            ++nLeadCards;
        const bool bBigJoker = table.nKind == COMBO_SINGLE && table.nValue == 15;
        // A pass is scheduled only when a short hand plainly cannot answer: 2 cards against a lead
        // of 3, or up to 3 cards against a single of value 15. With 3 cards against an unbeatable
        // pair, or with 5 cards, the player just sees the hint and decides.
        if (nHand <= 3 && (nHand < nLeadCards || bBigJoker)) {
            const EventRecord pass = MakeEventRecord(GetId(), EVT_VIEW_DELAYED_PASS);
            Delay(1000, &pass);
        } else {
            ShowPassHint();
        }
    }
    // The search above wrote into m_LastHint, so it is cleared; the next hint then starts afresh
    // instead of continuing from that result.
    ClearCombinationEntry(&m_LastHint);
    m_LastHint.nKind = 0;
    ClearCombinationEntry(&m_HintBase);
    if (m_pBtnPass) m_pBtnPass->SetActive(1);
    if (m_pBtnRemind) m_pBtnRemind->SetActive(1);
}

// Called by OnClockTick while auto-play is on. With a delay of 3, the first two ticks only count
// and the third one plays.
void CCardTableView::AutoPlayTick()
{
    CGameApp* pApp = GetApp();
    CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr;
    if (!pApp || !pHolder || pApp->IsLookOn() || pHolder->GetStateWord14() != OwnChair()) return;
    // The throw button doubles as the sign that a move is still owed: throwing or passing hides
    // it, so later ticks do not act again.
    if (!m_pBtnThrow || !m_pBtnThrow->IsVisible()) return;
    if (++m_nAutoPlayTicks >= m_nAutoPlayDelay) {
        m_nAutoPlayTicks = 0;
        AutoPlayStep();
    }
}

// Plays one move for the own chair, called by AutoPlayTick or when the clock runs out. It selects
// cards as a player would, then goes through the button handlers and their checks.
void CCardTableView::AutoPlayStep()
{
    CGameApp* pApp = GetApp();
    CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr;
    if (!pApp || !pHolder || pApp->IsLookOn() || pHolder->GetStateWord14() != OwnChair()) return;
    if (!m_pBtnThrow || !m_pBtnThrow->IsVisible()) return;
    const int nLead = TableLeadChair();
    if (nLead < 0) {
        ClearSelection();
        AutoPickLead();
        // Comes before the throw because OnThrowButton refuses a disabled button, and
        // UpdateTurnControls disabled it when the turn began.
        RefreshHandButtons();
        OnThrowButton();
    } else {
        ClearSelection();
        // Both hint entries are cleared so that AutoSelectHint does not carry on from a hint the
        // player had stepped to.
        ClearCombinationEntry(&m_LastHint);
        ClearCombinationEntry(&m_HintBase);
        AutoSelectHint();
        const int nSelected = CountSelectedCards();
        // The order matters. No hint means pass; a hint using the whole hand is thrown whoever
        // leads; only then does an opposite leader cause a pass. With that chair leading, 2
        // selected of 2 are thrown, but 2 of 9 are held back.
        if (nSelected == 0)
            OnPassButton();
        else if (nSelected == CountSprites(OwnChair(), SPRITE_STATE_HAND))
            OnThrowButton();
        else if (IsOppositeChair(nLead))
            OnPassButton();
        else
            OnThrowButton();
    }
    // Reached with auto-play off when the clock ran out, this asks for it to be switched on,
    // subject to the pause. The test is needed because a toggle while it is on would ask to switch
    // it off.
    if (!m_bAutoPlay) ToggleAutoPlay();
}

// Full reset for a new game, run by OnGameStart: sprites, selection, hints, round marks and the
// clock tick. It leaves the clock's visibility and the auto-play flag alone, unlike StopClock.
void CCardTableView::ResetTable()
{
    CGameApp* pApp = GetApp();
    // Clamped to the number of boards the view can hold; without an application object the default
    // chair count is used.
    m_nBoardCount = std::clamp(pApp ? pApp->GetChairCount() : VIEW_CHAIRS, 0, VIEW_MAX_BOARDS);
    m_nDragAnchor = -1;
    m_nDealCount = 0;
    m_nSelectionState = 0;
    m_nPickKind = 0;
    // Zero lifts the pause that ToggleAutoPlay enforces, so a new game does not inherit the wait.
    m_dwAutoPlayOffTime = 0;
    ClearCombinationEntry(&m_LastHint);
    ClearCombinationEntry(&m_HintBase);
    for (int i = 0; i < GetSpriteCount(); ++i)
        if (CCardSpriteBase* p = m_pCardSprites[i]) {
            p->ResetSprite();
            // Set after the sprite's own reset, so each sprite ends with its array position as
            // index before its image is updated.
            p->m_nIndex = i;
            p->UpdateImage();
        }
    for (int c = 0; c < Chairs(); ++c) {
        if (CCardPlayerBoard* pBoard = BoardAtChair(c)) pBoard->ClearRoundMarks();
        if (SeatTimerRecord* pSeat = GetSeatRecord(c)) pSeat->nCollectWait = 0;
    }
    if (m_clockTickEvent) StopTimedEvent(m_clockTickEvent);
}

// The lighter reset between games: every sprite is put in the collected state and the boxes and
// buttons go. Counters, hints and the clock are not touched here; ResetTable handles those.
void CCardTableView::ResetCardsAndBoards()
{
    for (int i = 0; i < GetSpriteCount(); ++i)
        if (CCardSpriteBase* p = m_pCardSprites[i]) {
            p->m_nState = SPRITE_STATE_COLLECTED;
            p->UpdateImage();
        }
    for (int c = 0; c < Chairs(); ++c)
        if (CCardPlayerBoard* pBoard = BoardAtChair(c)) {
            pBoard->HideStatusImage();
            pBoard->ClearRoundMarks();
        }
    ShowIf(m_pResultBox, false);
    ShowIf(m_pInfoBox, false);
    HideActionButtons();
    // HideActionButtons covers only pass, throw and remind; this call hides the sorting and
    // auto-play buttons for players.
    ShowActionButtons(0);
}

// Showing the button and starting the idle timer belong together; a view without the button starts
// no timer.
void CCardTableView::ShowStartButton()
{
    if (!m_pBtnStart) return;
    m_pBtnStart->Show();
    m_pBtnStart->Changed();
    StartIdleKickTimer();
}

void CCardTableView::BeginPlay()
{
    CGameApp* pApp = GetApp();
    CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr;
    if (m_bAutoPlay)
        if (CCardPlayerBoard* pBoard = BoardAtSeat(0)) pBoard->ShowAutoPlay(1);
    StartClock();
    // The stored actor is passed back as the new chair, so in the playing phase SetTurn's walk
    // goes right round and marks every chair's table cards. It follows StartClock, which sets no
    // time.
    if (pHolder) SetTurn(pHolder->GetStateWord14(), TurnSeconds());
    UpdateTurnControls();
    ShowActionButtons(1);
    m_nAutoPlayTicks = 0;
}

// Rebuilds the display of a running game from the held state: hands, clock, turn, information box,
// buttons and offline marks. Players also send a presence message; lookers do not.
void CCardTableView::AddRoundHeader()
{
    CGameApp* pApp = GetApp();
    if (!pApp) return;
    CGameDataHolderBase* pHolder = pApp->GetGameDataHolder();
    if (!pApp->IsLookOn()) SendCardGameData(CARD_SUB_PRESENCE, 0, nullptr, 0);
    for (int c = 0; c < Chairs(); ++c)
        LayOutHand(c);
    StartClock();
    if (pHolder) SetTurn(pHolder->GetStateWord14(), TurnSeconds());
    if (pApp->IsMatch())
        ShowMatchInfoBox();
    else
        ShowInfoBox();
    SortHand(1);
    ShowActionButtons(1);
    UpdateTurnControls();
    const BYTE* pState = GetTableState();
    if (!pState) return;
    for (int c = 0; c < Chairs(); ++c) {
        // The own chair is skipped for a player, but a looker checks every chair.
        if (!pApp->IsLookOn() && c == OwnChair()) continue;
        // The status words lie four bytes apart, so chair 2 is read at 284 + 8 = 292.
        const int32_t nStatus = BodyWordAt(pState, CARD_STATE_CHAIR_STATUS_OFFSET + 4 * static_cast<size_t>(c));
        if (nStatus & CHAIR_STATUS_OFFLINE_BITS)
            if (CCardPlayerBoard* pBoard = BoardAtChair(c)) pBoard->ShowOffline(1);
    }
}

// The flag governs only the sorting and auto-play buttons. The check-result button is shown with
// either value, and a looker gets just the card-view request button.
void CCardTableView::ShowActionButtons(int bShow)
{
    CGameApp* pApp = GetApp();
    if (!pApp || pApp->IsReplayMode() || pApp->IsRandomSeatRoom()) return;
    if (pApp->IsLookOn()) {
        ShowIf(m_pBtnAskCardView, true);
        return;
    }
    ShowIf(m_pBtnCheckResult, true);
    for (CButtonObject* pButton :
         {m_pBtnSort1, m_pBtnSort2, m_pBtnSort3, m_pBtnSortBomb, m_pBtnSortBig, m_pBtnSortType, m_pBtnAutoPlay})
        ShowIf(pButton, bShow != 0);
}

void CCardTableView::HideActionButtons()
{
    ShowIf(m_pBtnPass, false);
    ShowIf(m_pBtnThrow, false);
    ShowIf(m_pBtnRemind, false);
}

// Builds the box on first use, then redraws the same canvas on each call. The canvas member is
// shared with ShowMatchInfoBox, so whichever runs first creates it.
void CCardTableView::ShowInfoBox()
{
    CGameApp* pApp = GetApp();
    VeskTableState* pState = GetHeldTableState(pApp);
    ImageRefState box;
    if (!m_pInfoBox) {
        FindResource(&box, "游戏信息框", 0);
        // At least one pixel each way, so an empty picture size does not ask for a zero-sized
        // canvas.
        m_pInfoBox = CreateCanvas(std::max(box.width, 1), std::max(box.height, 1), IMAGE_DEFAULT_COLOR_KEY);
        if (!m_pInfoBox) return;
        AddChild(m_pInfoBox, LINK_DESTROY);
        m_pInfoBox->SetSize(box.width, box.height);
        m_pInfoBox->SetDepth(VIEW_BUTTON_DEPTH);
        m_pInfoBaseScore = new CNumberDisplay();
        AddObject(m_pInfoBaseScore);
        m_pInfoBaseScore->CreateDigits("digit_Pen", IMAGE_FONT_ALIGN_LEFT);
        ImageRefState unit;
        // The unit is registered as a glyph first, so that the suffix set next has a picture to
        // draw.
        m_pInfoBaseScore->AddGlyph("分", FindResource(&unit, "str_分", 0));
        m_pInfoBaseScore->SetSuffix("分");
        m_pInfoBaseScore->SetDepth(VIEW_BUTTON_DEPTH + 1);
        // The links tie the number to the box, so moving, hiding or fading the box carries it
        // along.
        m_pInfoBox->AddChild(m_pInfoBaseScore, LINK_MOVE | LINK_CHANGED | LINK_REMEMBERED_HIDE | LINK_ALPHA);
    }
    ImageRefState state;
    m_pInfoBox->Clear();
    m_pInfoBox->DrawImage(FindResource(&state, "游戏信息框", 0), 0, 0, 0, 0, 0.0, 1.0);
    m_pInfoBox->DrawImage(FindResource(&state, "str_基础分", 0), 12, 14, -1, -1, 0.0, 1.0);
    m_pInfoBox->DrawImage(FindResource(&state, "str_翻牌", 0), 12, 48, -1, -1, 0.0, 1.0);
    // The card number doubles as the frame index, so it is checked against the frame count.
    // Outside the range, or without a state, that place stays blank.
    if (pState && pState->header.nFlippedCard >= 0 && pState->header.nFlippedCard < CARD_FACE_FRAMES)
        m_pInfoBox->DrawImage(FindResource(&state, "牌角", static_cast<uint32_t>(pState->header.nFlippedCard)), 85, 40,
                              -1, -1, 0.0, 1.0);
    const RECT rc = GetTableRect();
    // MoveTo takes the centre: for a table at left 0 and a box 200 wide, x is 110 and the left
    // edge sits at 10.
    m_pInfoBox->MoveTo(rc.left + 10 + m_pInfoBox->GetWidth() / 2, rc.top + 10 + m_pInfoBox->GetHeight() / 2);
    m_pInfoBox->Changed();
    if (m_pInfoBaseScore) {
        m_pInfoBaseScore->SetValue(pState ? pState->header.nBaseScore : 0);
        // Measured from the box's edges, so it must follow the box's own move.
        m_pInfoBaseScore->MoveTo(m_pInfoBox->GetLeft() + 64, m_pInfoBox->GetTop() + 21);
        m_pInfoBaseScore->Show();
    }
    m_pInfoBox->Show();
    // A replay shows the box at full strength at once; live play starts it invisible and fades it
    // in.
    if (pApp && pApp->IsReplayMode()) {
        m_pInfoBox->SetAlpha(1.0);
    } else {
        m_pInfoBox->SetAlpha(0.0);
        FadeTo(m_pInfoBox, 0.1, 1.0, INFO_BOX_FADE_INTERVAL_MS, nullptr);
    }
    m_pInfoBox->Changed();
}

// Draws the match version of the box, but only if the user is among the session's match players;
// otherwise an existing box is left as it is. All text is painted on the canvas, with no number
// widget.
void CCardTableView::ShowMatchInfoBox()
{
    CGameApp* pApp = GetApp();
    if (!pApp || !pApp->GetSession().FindMatchPlayer(pApp->GetUserId())) return;
    VeskTableState* pState = GetHeldTableState(pApp);
    ImageRefState box;
    FindResource(&box, "比赛信息框", 0);
    if (!m_pInfoBox) {
        m_pInfoBox = CreateCanvas(std::max(box.width, 1), std::max(box.height, 1), IMAGE_DEFAULT_COLOR_KEY);
        if (!m_pInfoBox) return;
        AddChild(m_pInfoBox, LINK_DESTROY);
        m_pInfoBox->SetSize(box.width, box.height);
        m_pInfoBox->SetDepth(VIEW_BUTTON_DEPTH);
    }
    m_pInfoBox->Clear();
    m_pInfoBox->DrawImage(&box, 0, 0, 0, 0, 0.0, 1.0);
    const CString strRules = pApp->GetSession().GetMatchName();
    const CString strExplain = pApp->GetSession().GetMatchText2();
    const int nBase = pState ? pState->header.nBaseScore : 0;
    int y = 30;
    CString strLine;
    m_pInfoBox->SetColor(0xFFFFFF, 1.0);
    // This match type gets an extra heading at height 25, so the lines below start at 40 instead
    // of 30 and fall at 40, 60 and 80.
    if (strRules == "定局淘汰") {
        m_pInfoBox->SetFont(20, 400, "宋体");
        strLine.Format("本轮第%d局", pState ? pState->header.nRoundCount : 0);
        m_pInfoBox->DrawTextCentred(m_pInfoBox->GetSurfaceWidth() / 2, 25, strLine);
        y = 40;
    }
    m_pInfoBox->SetFont(12, 400, "宋体");
    strLine.Format("基础分  : %d分", nBase);
    m_pInfoBox->DrawText(20, y, strLine);
    strLine.Format("赛制    : %s", static_cast<const char*>(strRules));
    m_pInfoBox->DrawText(20, y + 20, strLine);
    strLine.Format("赛制说明: <color=%d>%s", 655045, static_cast<const char*>(strExplain));
    m_pInfoBox->DrawText(20, y + 40, strLine);
    const RECT rc = GetTableRect();
    m_pInfoBox->MoveTo(rc.left + 10 + m_pInfoBox->GetWidth() / 2, rc.top + 10 + m_pInfoBox->GetHeight() / 2);
    m_pInfoBox->Show();
    if (pApp->IsReplayMode()) {
        m_pInfoBox->SetAlpha(1.0);
    } else {
        m_pInfoBox->SetAlpha(0.0);
        FadeTo(m_pInfoBox, 0.1, 1.0, INFO_BOX_FADE_INTERVAL_MS, nullptr);
    }
    m_pInfoBox->Changed();
}
