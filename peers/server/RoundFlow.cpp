/*
 * Drives a game round by round: whose turn it is, what that chair may do, and who goes out in
 * which place. Cards, roles and places live in the table; the phase, the givers and the order in
 * which hands ran empty are kept here. A player's action checks the phase and the current chair,
 * records the table with Begin, moves the game on and completes the event with Finish. EndRound
 * refills the hands and starts the next round until the game is decided or the round limit is
 * reached. BeginGame comes first and takes the attacker from the table.
 */
#include "peers/server/RoundFlow.h"

#include <algorithm>
#include <cstring>

#include "game/rules/PlayLegality.h"
#include "net/protocol/CardRecords.h"
#include "net/protocol/MessageIds.h"
#include "net/protocol/PlatformRecords.h"
#include "net/protocol/PlayRecords.h"

RoundFlow::RoundFlow(CVeskTable& table, int nMaxRounds) : m_table(table), m_nMaxRounds(nMaxRounds) {}

void RoundFlow::BeginGame()
{
    m_nRounds = 0;
    m_nNextPlace = 1;
    m_bDraw = false;
    m_nEmptySequence = 0;
    std::fill(std::begin(m_nEmptiedAt), std::end(m_nEmptiedAt), 0);
    // Places must be zero before StartRound, because InGame takes a chair with a place for one
    // that is out.
    std::fill(std::begin(m_table.GetTableState()->nPlaces), std::end(m_table.GetTableState()->nPlaces), 0);
    StartRound(m_table.GetAttacker());
}

void RoundFlow::EndGame()
{
    m_phase = FlowPhase::Idle;
    m_nCurrent = -1;
}

// Ends the game as a draw: the phase becomes Over, but chairs without a place get none, unlike in
// EndWithRemainingPlaces.
void RoundFlow::Abort()
{
    m_bDraw = true;
    m_phase = FlowPhase::Over;
    m_nCurrent = -1;
    m_table.SetCurrentChair(-1);
}

bool RoundFlow::InGame(int nChair) const
{
    return nChair >= 0 && nChair < VESK_CHAIRS && m_table.GetTableState()->nPlaces[nChair] == 0;
}

int RoundFlow::HandSize(int nChair) const
{
    return m_table.GetHandSize(nChair);
}

// An empty hand also answers true, so the result means that the chair has no card to open with.
bool RoundFlow::HoldsOnlyJokers(int nChair) const
{
    int32_t nHand[TABLE_CARD_COUNT];
    int n = m_table.GetSeatHand(nChair, nHand, TABLE_CARD_COUNT);
    for (int i = 0; i < n; i++)
        if (!IsJoker(nHand[i])) return false;
    return true;
}

// Looks only at the other chairs; -1 means that none of them is in the game.
int RoundFlow::NextInGame(int nChair) const
{
    int c = nChair;
    for (int i = 0; i < VESK_CHAIRS - 1; i++) {
        c = m_table.NextChair(c);
        if (InGame(c)) return c;
    }
    return -1;
}

int RoundFlow::GetPileCount() const
{
    return std::max(0, TABLE_CARD_COUNT - m_table.GetTableState()->nDealPos);
}

bool RoundFlow::IsAttackingChair(int nChair) const
{
    return nChair >= 0 && (nChair == m_table.GetAttacker() || nChair == m_table.GetHelper());
}

// How many more cards may be given to a defender who is about to take. One place goes to the
// unbeaten card on the table: with 5 cards in hand and 1 given so far, 5 - 1 - 1 = 3 more fit.
int RoundFlow::GetGiveRoom() const
{
    return HandSize(m_table.GetDefender()) - 1 - static_cast<int>(m_given.size());
}

int RoundFlow::GetTurnSeconds() const
{
    int nSeconds = m_table.GetThrowWait();
    const SeatTimerRecord* pSeat = const_cast<CVeskTable&>(m_table).GetSeatRecord(m_nCurrent);
    if (pSeat && m_phase == FlowPhase::Giving) nSeconds = pSeat->nFlingWait;
    if (pSeat && m_phase == FlowPhase::Closing) nSeconds = pSeat->nCollectWait;
    return std::max(nSeconds, 1);
}

void RoundFlow::SetTurn(int nChair, FlowPhase phase)
{
    m_phase = phase;
    m_nCurrent = nChair;
    uint32_t dwStatus = TABLE_STATUS_PLAYING;
    if (phase == FlowPhase::Play) dwStatus |= TABLE_STATUS_WAIT_ACTION;
    if (phase == FlowPhase::Giving) dwStatus |= TABLE_STATUS_FLING;
    if (phase == FlowPhase::Closing) dwStatus |= TABLE_STATUS_COLLECT;
    m_table.SetStatus(dwStatus);
    m_table.SetCurrentChair(nChair);
}

// The event starts from the table as it stands now: table list, places and roles.
void RoundFlow::Begin(FlowEvent& ev, FlowEventKind kind, int nActor) const
{
    ev = FlowEvent();
    ev.kind = kind;
    ev.nActor = nActor;
    const VeskTableBody& body = *const_cast<CVeskTable&>(m_table).GetTableState();
    std::copy(std::begin(body.nTableCards), std::end(body.nTableCards), ev.nTableList);
    std::fill(&ev.nRefill[0][0], &ev.nRefill[0][0] + VESK_CHAIRS * FLOW_HAND_SIZE, -1);
    std::fill(std::begin(ev.nTaken), std::end(ev.nTaken), -1);
    std::fill(std::begin(ev.nGiven), std::end(ev.nGiven), -1);
    ev.bAttackerTurn = body.nThrowIn != 0;
}

// Must run last: it reads the places, roles and turn that the action left behind, which after
// EndRound are already those of the next round. A place that NoteEmptied put into the event is
// kept.
void RoundFlow::Finish(FlowEvent& ev) const
{
    const VeskTableBody& body = *const_cast<CVeskTable&>(m_table).GetTableState();
    std::copy(std::begin(body.nPlaces), std::end(body.nPlaces), ev.nPlaces);
    ev.nAttacker = m_table.GetAttacker();
    ev.nDefender = m_table.GetDefender();
    ev.nHelper = m_table.GetHelper();
    ev.bGameOver = m_phase == FlowPhase::Over;
    ev.nNext = ev.bGameOver ? -1 : m_nCurrent;
    ev.nTurnSeconds = ev.bGameOver ? 0 : GetTurnSeconds();
    if (ev.nActor >= 0 && ev.nActor < VESK_CHAIRS && ev.nActorPlace == 0) ev.nActorPlace = body.nPlaces[ev.nActor];
}

// The order is noted even while the pile has cards, since others may draw the last of them before
// this chair's turn to refill. With an empty pile the chair is out at once and gets the next
// place.
void RoundFlow::NoteEmptied(int nChair, FlowEvent& ev)
{
    if (HandSize(nChair) != 0) return;
    // A mark already set stays, so it tells when the hand first ran empty; it goes back to 0 when
    // the chair gets cards again.
    if (m_nEmptiedAt[nChair] == 0) m_nEmptiedAt[nChair] = ++m_nEmptySequence;
    VeskTableBody& body = *m_table.GetTableState();
    if (GetPileCount() == 0 && body.nPlaces[nChair] == 0) {
        body.nPlaces[nChair] = m_nNextPlace++;
        ev.nActorPlace = body.nPlaces[nChair];
    }
}

// Chairs without cards and a pile that cannot refill them go out, in the order their hands ran empty.
void RoundFlow::PlaceEmptyChairs()
{
    if (GetPileCount() != 0) return;
    VeskTableBody& body = *m_table.GetTableState();
    std::vector<int> chairs;
    for (int c = 0; c < VESK_CHAIRS; c++)
        if (body.nPlaces[c] == 0 && HandSize(c) == 0) chairs.push_back(c);
    std::sort(chairs.begin(), chairs.end(), [this](int a, int b) { return m_nEmptiedAt[a] < m_nEmptiedAt[b]; });
    for (int c : chairs)
        body.nPlaces[c] = m_nNextPlace++;
}

// The remaining chairs take the remaining places: fewer cards first (when asked), else in turn order from the
// attacker.
void RoundFlow::EndWithRemainingPlaces(bool bByCardCount)
{
    PlaceEmptyChairs();
    VeskTableBody& body = *m_table.GetTableState();
    std::vector<int> chairs;
    int c = m_table.GetAttacker() >= 0 ? m_table.GetAttacker() : 0;
    for (int i = 0; i < VESK_CHAIRS; i++, c = m_table.NextChair(c))
        if (body.nPlaces[c] == 0) chairs.push_back(c);
    if (bByCardCount)
        std::stable_sort(chairs.begin(), chairs.end(), [this](int a, int b) { return HandSize(a) < HandSize(b); });
    for (int ch : chairs)
        body.nPlaces[ch] = m_nNextPlace++;
    m_phase = FlowPhase::Over;
    m_nCurrent = -1;
    m_table.SetCurrentChair(-1);
}

bool RoundFlow::CheckGameOver()
{
    if (m_phase == FlowPhase::Over) return true;
    if (GetPileCount() != 0) return false;
    int nHolding = 0;
    for (int c = 0; c < VESK_CHAIRS; c++)
        if (InGame(c) && HandSize(c) > 0) nHolding++;
    // One chair left with cards is enough to finish, even in the middle of a round: the empty
    // chairs are placed first and it comes last.
    if (nHolding > 1) return false;
    EndWithRemainingPlaces(false);
    return true;
}

void RoundFlow::StartRound(int nAttacker)
{
    VeskTableBody& body = *m_table.GetTableState();
    std::fill(std::begin(body.nTableCards), std::end(body.nTableCards), -1);
    body.nLastChair = -1;
    body.nThrowIn = 1;
    std::fill(std::begin(m_bDeclined), std::end(m_bDeclined), false);
    m_givers.clear();
    m_nGiver = 0;
    m_given.clear();

    int nDefender = NextInGame(nAttacker);
    int nHelper = nDefender >= 0 ? NextInGame(nDefender) : -1;
    // With two chairs left the search past the defender comes back to the attacker, which cannot
    // be its own helper.
    if (nHelper == nAttacker) nHelper = -1;
    if (nDefender < 0 || nDefender == nAttacker) {
        EndWithRemainingPlaces(false);
        return;
    }
    m_table.SetRoles(nAttacker, nDefender, nHelper);
    SetTurn(nAttacker, FlowPhase::Play);

    // Only the two jokers can leave every chair without an opening card: nobody could ever open again.
    bool bAnyOpener = false;
    for (int c = 0; c < VESK_CHAIRS; c++)
        if (InGame(c) && !HoldsOnlyJokers(c)) bAnyOpener = true;
    if (!bAnyOpener) EndWithRemainingPlaces(true);
}

// The order matters: cards are gathered before the table lists are cleared, hands are refilled
// before empty chairs go out, and roles change last, in StartRound. The collector and the first
// chair to draw are therefore written into the event here, while the old defender is still known.
void RoundFlow::EndRound(RoundEnd end, FlowEvent& ev)
{
    VeskTableBody& body = *m_table.GetTableState();
    int nDefender = m_table.GetDefender();
    ev.bRoundOver = true;

    std::vector<int32_t> cards;
    for (int32_t nCard : body.nTableCards)
        if (nCard >= 0) cards.push_back(nCard);
    cards.insert(cards.end(), m_given.begin(), m_given.end());

    std::fill(std::begin(body.nLastRoundCards), std::end(body.nLastRoundCards), -1);
    std::copy(cards.begin(), cards.begin() + std::min<size_t>(cards.size(), TABLE_CARD_COUNT), body.nLastRoundCards);
    if (end == RoundEnd::Discard) {
        m_table.MarkTableCardsDone();
        body.nLastRoundKind = 0;
    } else {
        for (int32_t nCard : cards)
            m_table.SetCardStatus(nCard, nDefender, CARD_IN_HAND);
        std::copy(cards.begin(), cards.begin() + std::min<size_t>(cards.size(), TABLE_CARD_COUNT), ev.nTaken);
        ev.nCollector = nDefender;
        body.nLastRoundKind = 1;
        m_nEmptiedAt[nDefender] = 0;
    }
    std::fill(std::begin(body.nTableCards), std::end(body.nTableCards), -1);
    for (auto& played : body.nPlayedCards)
        std::fill(std::begin(played), std::end(played), -1);
    std::fill(std::begin(body.nPlayedCounts), std::end(body.nPlayedCounts), 0);
    body.nLastChair = -1;
    body.nThrowIn = 1;
    m_given.clear();

    // The defender draws last.
    int c0 = m_table.NextChair(nDefender);
    ev.nRefillChair = c0;
    ev.nRefillSprite = GetPileCount() > 0 ? body.nDealPos : -1;
    for (int k = 0, ch = c0; k < VESK_CHAIRS; k++, ch = m_table.NextChair(ch)) {
        // Each chair fills up before the next one draws, so a short pile runs out on the later
        // chairs: with 3 cards left and two chairs short by 2 each, the first takes 2 and the
        // second 1. A defender who took cards and now holds FLOW_HAND_SIZE or more draws none.
        for (int j = 0; InGame(ch) && HandSize(ch) < FLOW_HAND_SIZE && GetPileCount() > 0; j++) {
            int nCard = m_table.DealCard(ch);
            if (nCard < 0) break;
            ev.nRefill[ch][j] = nCard;
            m_nEmptiedAt[ch] = 0;
        }
    }
    PlaceEmptyChairs();
    m_nRounds++;

    if (CheckGameOver()) return;
    // Tested after CheckGameOver, so a game decided in its last allowed round keeps its places and
    // is no draw.
    if (m_nRounds >= m_nMaxRounds) {
        Abort();
        return;
    }
    // After a discard the defender opens the next round; one who took the cards or went out is
    // skipped and the next chair in the game opens.
    int nAttacker = end == RoundEnd::Take || !InGame(nDefender) ? NextInGame(nDefender) : nDefender;
    StartRound(nAttacker);
}

DWORD RoundFlow::Play(int nChair, const PlayRecord& play, FlowEvent& ev)
{
    if (m_phase != FlowPhase::Play || nChair != m_nCurrent) return RC_REQUEST_FAILED;
    int nCards = 0, nCard = -1;
    for (int32_t id : play.nCards) {
        if (id == -1) continue;
        nCards++;
        nCard = id;
    }
    if (nCards != 1 || play.nCardCount != 1) return RC_REQUEST_FAILED;
    const VeskTableBody& body = *m_table.GetTableState();
    // Read before ApplyPlay, as body refers to the live table. A card waits for an answer when
    // someone has played and nThrowIn is 0; then only the defender may play, otherwise only the
    // attacker or helper.
    bool bDefence = body.nLastChair != -1 && body.nThrowIn == 0;
    int nDefender = m_table.GetDefender();
    if (bDefence ? nChair != nDefender : !IsAttackingChair(nChair)) return RC_REQUEST_FAILED;
    PlayRecord checked = play;
    checked.nChair = nChair;
    if (!m_table.CheckPlay(&checked)) return RC_REQUEST_FAILED;
    m_table.ApplyPlay(&checked);

    Begin(ev, FlowEventKind::CardToTable, nChair);
    ev.nCard = nCard;
    NoteEmptied(nChair, ev);
    if (!bDefence) {
        SetTurn(nDefender, FlowPhase::Play);
    } else {
        // A decline holds only until the next card is beaten, after which both attacking chairs
        // may play again.
        std::fill(std::begin(m_bDeclined), std::end(m_bDeclined), false);
        int nAttacker = m_table.GetAttacker(), nHelper = m_table.GetHelper();
        // The attacker goes on first, the helper only when the attacker has no cards. If neither
        // has any, the defender chooses in Closing between taking and passing, unless its own hand
        // is empty and the round ends at once.
        int nNext = HandSize(nAttacker) > 0 ? nAttacker : nHelper >= 0 && HandSize(nHelper) > 0 ? nHelper : -1;
        if (HandSize(nDefender) == 0) {
            EndRound(RoundEnd::Discard, ev);
        } else if (nNext < 0) {
            SetTurn(nDefender, FlowPhase::Closing);
            ev.bTakeOrPass = true;
        } else {
            SetTurn(nNext, FlowPhase::Play);
        }
    }
    CheckGameOver();
    Finish(ev);
    return RC_SUCCESS;
}

DWORD RoundFlow::EndTurn(int nChair, FlowEvent& ev)
{
    if (nChair != m_nCurrent) return RC_REQUEST_FAILED;
    // In Closing, ending the turn means taking the cards; PassCards is the other choice. EndRound
    // tests for the end of the game itself.
    if (m_phase == FlowPhase::Closing) {
        Begin(ev, FlowEventKind::TurnState, nChair);
        ev.bTake = true;
        EndRound(RoundEnd::Take, ev);
        Finish(ev);
        return RC_SUCCESS;
    }
    if (m_phase != FlowPhase::Play) return RC_REQUEST_FAILED;
    const VeskTableBody& body = *m_table.GetTableState();
    int nAttacker = m_table.GetAttacker(), nDefender = m_table.GetDefender(), nHelper = m_table.GetHelper();

    if (body.nLastChair == -1) {
        // An opening chair may pass the opening on only when it holds nothing it could open with.
        if (!HoldsOnlyJokers(nChair)) return RC_REQUEST_FAILED;
        Begin(ev, FlowEventKind::TurnState, nChair);
        // The helper gets the opening next. When it cannot open either, the round ends with an
        // empty table and the defender, if still in the game, opens the next one.
        if (nChair == nAttacker && nHelper >= 0 && HandSize(nHelper) > 0)
            SetTurn(nHelper, FlowPhase::Play);
        else
            EndRound(RoundEnd::Discard, ev);
    } else if (body.nThrowIn == 0) {
        Begin(ev, FlowEventKind::TurnState, nChair);
        m_givers.clear();
        m_given.clear();
        // The defender gives in, and the attacker and then the helper may add cards for it to
        // take. A defender holding 1 card has room for 1 - 1 - 0 = 0 more, so it takes at once.
        for (int g : {nAttacker, nHelper})
            if (g >= 0 && g != nDefender && HandSize(g) > 0) m_givers.push_back(g);
        m_nGiver = 0;
        if (!m_givers.empty() && GetGiveRoom() >= 1) {
            SetTurn(m_givers[0], FlowPhase::Giving);
            ev.bGive = true;
        } else {
            ev.bTake = true;
            EndRound(RoundEnd::Take, ev);
        }
    } else {
        Begin(ev, FlowEventKind::TurnState, nChair);
        m_bDeclined[nChair] = true;
        // The other attacking chair gets its chance unless it has declined since the last beaten
        // card or holds nothing; then the defender closes the round.
        int nOther = nChair == nAttacker ? nHelper : nAttacker;
        if (nOther >= 0 && HandSize(nOther) > 0 && !m_bDeclined[nOther]) {
            SetTurn(nOther, FlowPhase::Play);
        } else {
            SetTurn(nDefender, FlowPhase::Closing);
            ev.bPass = true;
        }
    }
    CheckGameOver();
    Finish(ev);
    return RC_SUCCESS;
}

// A giver has one turn, whether it gave or not. Givers with empty hands are passed over, as are
// the rest once the defender has no room left, and then the defender takes the cards.
void RoundFlow::NextGiver(FlowEvent& ev)
{
    m_nGiver++;
    while (m_nGiver < m_givers.size() && (HandSize(m_givers[m_nGiver]) == 0 || GetGiveRoom() < 1))
        m_nGiver++;
    if (m_nGiver < m_givers.size())
        SetTurn(m_givers[m_nGiver], FlowPhase::Giving);
    else
        EndRound(RoundEnd::Take, ev);
}

DWORD RoundFlow::Give(int nChair, const int32_t* pCards, int nCount, FlowEvent& ev)
{
    if (m_phase != FlowPhase::Giving || nChair != m_nCurrent) return RC_REQUEST_FAILED;
    if (!pCards || nCount < 1 || nCount > TABLE_CARD_COUNT) return RC_INVALID_PARAM;
    // The whole list is checked before a card is moved, so a refused request changes nothing. The
    // search through the earlier entries refuses a card listed twice, which would otherwise be
    // given twice.
    for (int i = 0; i < nCount; i++) {
        const CardRecord* pCard = m_table.FindCardRecord(pCards[i]);
        if (!pCard || pCard->nStatus != CARD_IN_HAND || pCard->nOwner != nChair) return RC_REQUEST_FAILED;
        if (std::find(pCards, pCards + i, pCards[i]) != pCards + i) return RC_REQUEST_FAILED;
    }
    VeskTableBody& body = *m_table.GetTableState();
    if (!CanThrowIn(body.nTableCards, TABLE_CARD_COUNT, pCards, nCount)) return RC_REQUEST_FAILED;
    // The same limit as in GetGiveRoom, with this request counted: 4 cards in the defender's hand
    // allow 3 given in all.
    if (static_cast<int>(m_given.size()) + nCount + 1 > HandSize(m_table.GetDefender())) return RC_REQUEST_FAILED;

    int32_t* pPlayed = body.nPlayedCards[nChair];
    for (int i = 0; i < nCount; i++) {
        m_table.SetCardStatus(pCards[i], nChair, CARD_ON_TABLE);
        m_table.FindCardRecord(pCards[i])->nPlayed = 1;
        if (body.nPlayedCounts[nChair] < TABLE_CARD_COUNT) pPlayed[body.nPlayedCounts[nChair]++] = pCards[i];
        m_given.push_back(pCards[i]);
    }
    Begin(ev, FlowEventKind::CardsGiven, nChair);
    std::copy(pCards, pCards + nCount, ev.nGiven);
    ev.nGivenCount = nCount;
    NoteEmptied(nChair, ev);
    NextGiver(ev);
    CheckGameOver();
    Finish(ev);
    return RC_SUCCESS;
}

DWORD RoundFlow::GiveUp(int nChair, FlowEvent& ev)
{
    if (m_phase != FlowPhase::Giving || nChair != m_nCurrent) return RC_REQUEST_FAILED;
    Begin(ev, FlowEventKind::GaveUp, nChair);
    NextGiver(ev);
    CheckGameOver();
    Finish(ev);
    return RC_SUCCESS;
}

// The defender ends the round without taking: the cards are discarded and EndRound picks the next
// attacker.
DWORD RoundFlow::PassCards(int nChair, FlowEvent& ev)
{
    if (m_phase != FlowPhase::Closing || nChair != m_nCurrent) return RC_REQUEST_FAILED;
    Begin(ev, FlowEventKind::CardsPassed, nChair);
    EndRound(RoundEnd::Discard, ev);
    Finish(ev);
    return RC_SUCCESS;
}

DWORD RoundFlow::SwapBottom(int nChair, int nCard, FlowEvent& ev)
{
    if (m_phase != FlowPhase::Play || nChair != m_nCurrent) return RC_REQUEST_FAILED;
    // Read first, because the event must name the card that lay there before the swap. The turn
    // stays with the chair.
    int nOld = m_table.GetTableState()->nFlippedCard;
    if (!m_table.SwapBottomCard(nChair, nCard)) return RC_REQUEST_FAILED;
    Begin(ev, FlowEventKind::BottomSwapped, nChair);
    ev.nCard = nCard;
    ev.nOldBottom = nOld;
    Finish(ev);
    return RC_SUCCESS;
}
