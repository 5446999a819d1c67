// The round flow on hands laid out by hand: who acts after each action, and how a round ends.
#include "peers/server/RoundFlow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "net/protocol/CardRecords.h"
#include "net/protocol/MessageIds.h"
#include "net/protocol/PlatformRecords.h"
#include "net/protocol/PlayRecords.h"
#include "peers/server/BotPlayer.h"

namespace {

// Numbers a card as suit times 13 plus rank, so Card(SPADES, 3) is 42 and the 52 suited cards fill
// 0 to 51. Rank 0 is the two, which makes Card(CLUBS, 7) the 9 of clubs.
constexpr int Card(int nSuit, int nRank)
{
    return nSuit * 13 + nRank;
}
// The order has to match the suit numbers of GetCardSuit, whose result the bottom-card test hands
// straight to Card.
constexpr int DIAMONDS = 0, CLUBS = 1, HEARTS = 2, SPADES = 3;

// Starts a real table of four chairs, then lets Arrange replace the dealt cards with chosen hands
// so that a test can drive the flow one action at a time. The roles run in falling chair order:
// when chair 0 attacks, chair 3 defends and chair 2 helps.
class RoundFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_table =
            std::make_unique<CVeskTable>(0, 0, 1, 4, 0, 0, 3, 54, 1, 54, 0, 16, 13, 0, nullptr, 30, 4, 2, 400, 0, 100,
                                         CardValue, CardSuit, CardFace, CardPoints, CardSortValue, VeskLevelRank);
        // The path leads to no file, so the contents of an ini file on the machine cannot change a
        // result.
        m_table->SetServerIniPath("/nonexistent/VeskSvr.ini");
        m_table->SetRoundCount(2);
        m_table->SetBankerChair(0);
        // Seeded before StartGame, so whatever the deal draws from this generator repeats on each
        // run.
        m_table->GetRandom().Seed(5);
        m_table->StartGame();
        m_table->BeginPlay();
        m_table->GiveTurnToBanker();
        m_flow = std::make_unique<RoundFlow>(*m_table);
    }

    // Every card leaves the game but the given hands and the last nPile cards of the deck; chair 0 attacks.
    void Arrange(std::vector<std::vector<int>> hands, int nPile = 0, int nTrumpCard = Card(HEARTS, 5))
    {
        // The reference stays on the table's own state, so the changes below act on the game that
        // the flow reads.
        VeskTableBody& body = *m_table->GetTableState();
        // The pile is the tail of the deck: with nPile 8 the deal position is 46 and the records
        // 46 to 53 stay to be drawn. With 0 no refill can happen.
        body.nDealPos = 54 - nPile;
        for (int i = 0; i < 54; i++)
            m_table->SetCardStatus(body.cards[i].nCard, -1, i >= body.nDealPos ? CARD_IN_DECK : CARD_DONE);
        for (int c = 0; c < 4; c++) {
            // The caller must give four hands, one for each chair; an empty one is allowed.
            for (int card : hands[static_cast<size_t>(c)]) {
                CardRecord* p = m_table->FindCardRecord(card);
                ASSERT_NE(p, nullptr);
                // A card wanted in a hand must not also wait in the pile, or it could be drawn a
                // second time. The assertion leaves only Arrange, so the test that called it runs
                // on after the failure.
                ASSERT_NE(p->nStatus, CARD_IN_DECK) << "card " << card << " lies in the pile of this deal";
                m_table->SetCardStatus(card, c, CARD_IN_HAND);
            }
        }
        // The flipped card sets the trump suit, which is hearts unless a test passes another card.
        body.nFlippedCard = nTrumpCard;
        m_table->SetRoles(0, 3, 2);
        // BeginGame comes last, so the flow starts from these hands, trump and roles and not from
        // the dealt ones.
        m_flow->BeginGame();
    }

    // Every action writes its outcome into the same ev, so the checks on ev have to stand before
    // the next action.
    DWORD Play(int nChair, int nCard) { return m_flow->Play(nChair, BotPlayer::MakePlay(*m_table, nChair, nCard), ev); }
    std::vector<int32_t> Hand(int nChair)
    {
        // 54 entries are room for the whole deck, the most a hand could ever hold.
        int32_t n[54];
        int k = m_table->GetSeatHand(nChair, n, 54);
        return std::vector<int32_t>(n, n + k);
    }
    static std::vector<int32_t> List(const int32_t* p, int n = 54)
    {
        // The event's card lists end at the first -1, or at n entries when the list is full.
        std::vector<int32_t> out;
        for (int i = 0; i < n && p[i] != -1; i++)
            out.push_back(p[i]);
        return out;
    }

    // The flow works on a reference to the table. Members are destroyed in reverse order, so the
    // table has to be declared first to outlive the flow.
    std::unique_ptr<CVeskTable> m_table;
    std::unique_ptr<RoundFlow> m_flow;
    FlowEvent ev;
};

TEST_F(RoundFlowTest, ThrowInsGoRoundTheAttackingChairsAndTheDefenderClosesTheRound)
{
    Arrange({{Card(SPADES, 3), Card(CLUBS, 3), Card(DIAMONDS, 9)},
             {Card(CLUBS, 12)},
             {Card(DIAMONDS, 6), Card(CLUBS, 11)},
             {Card(SPADES, 6), Card(CLUBS, 7), Card(HEARTS, 0)}});
    ASSERT_EQ(m_flow->GetCurrentChair(), 0);
    // None of these three refusals may move the turn or a card, since the opening below relies on
    // chair 0 still being asked with its full hand.
    EXPECT_EQ(Play(3, Card(SPADES, 6)), RC_REQUEST_FAILED) << "out of turn";
    EXPECT_EQ(m_flow->EndTurn(0, ev), RC_REQUEST_FAILED) << "an attacker with plain cards must open";
    EXPECT_EQ(Play(0, Card(CLUBS, 12)), RC_REQUEST_FAILED) << "a card not held";

    ASSERT_EQ(Play(0, Card(SPADES, 3)), RC_SUCCESS);
    EXPECT_EQ(ev.kind, FlowEventKind::CardToTable);
    EXPECT_EQ(ev.nNext, 3);
    EXPECT_FALSE(ev.bAttackerTurn);
    EXPECT_EQ(List(ev.nTableList), (std::vector<int32_t>{Card(SPADES, 3)}));

    // The higher rank does not help: a card beats another of its own suit, or beats it as a trump,
    // and trumps are hearts here.
    EXPECT_EQ(Play(3, Card(CLUBS, 7)), RC_REQUEST_FAILED) << "a club does not beat a spade";
    ASSERT_EQ(Play(3, Card(SPADES, 6)), RC_SUCCESS);
    EXPECT_EQ(ev.nNext, 0) << "after a beaten card the attacker is asked first";
    EXPECT_TRUE(ev.bAttackerTurn);

    // The table shows ranks 3 and 6 now, and only those may be added.
    EXPECT_EQ(Play(0, Card(DIAMONDS, 9)), RC_REQUEST_FAILED) << "a face that is not on the table";
    ASSERT_EQ(m_flow->EndTurn(0, ev), RC_SUCCESS);
    EXPECT_EQ(ev.kind, FlowEventKind::TurnState);
    EXPECT_FALSE(ev.bRoundOver);
    EXPECT_FALSE(ev.bPass);
    EXPECT_EQ(ev.nNext, 2) << "the helper after the attacker declined";

    // The rank 6 came to the table with the defender's own card, so beating cards open new ranks
    // for the attackers too.
    ASSERT_EQ(Play(2, Card(DIAMONDS, 6)), RC_SUCCESS) << "the helper adds a card of a face on the table";
    ASSERT_EQ(Play(3, Card(HEARTS, 0)), RC_SUCCESS) << "a trump beats a plain card";
    EXPECT_EQ(ev.nNext, 0) << "a beaten card starts the asking again";
    // The helper's card started the asking again, so the attacker must decline a second time
    // before the helper is asked.
    ASSERT_EQ(m_flow->EndTurn(0, ev), RC_SUCCESS);
    ASSERT_EQ(m_flow->EndTurn(2, ev), RC_SUCCESS);
    EXPECT_TRUE(ev.bPass);
    EXPECT_EQ(ev.nNext, 3);
    // Both attackers have declined, yet the cards stay on the table until the defender itself
    // passes them.
    EXPECT_EQ(m_flow->GetPhase(), FlowPhase::Closing);
    // Masked, because other status bits may be set at the same time.
    EXPECT_EQ(m_table->GetStatus() & TABLE_STATUS_COLLECT, TABLE_STATUS_COLLECT);
    EXPECT_EQ(m_flow->PassCards(2, ev), RC_REQUEST_FAILED) << "only the defender closes";

    ASSERT_EQ(m_flow->PassCards(3, ev), RC_SUCCESS);
    EXPECT_EQ(ev.kind, FlowEventKind::CardsPassed);
    EXPECT_TRUE(ev.bRoundOver);
    for (int card : {Card(SPADES, 3), Card(SPADES, 6), Card(DIAMONDS, 6), Card(HEARTS, 0)})
        EXPECT_EQ(m_table->FindCardRecord(card)->nStatus, CARD_DONE) << "a defended round is discarded";
    EXPECT_EQ(ev.nAttacker, 3) << "the defender attacks next";
    // After a successful defence each role moves on by one chair, from 0, 3, 2 to 3, 2, 1.
    EXPECT_EQ(ev.nDefender, 2);
    EXPECT_EQ(ev.nHelper, 1);
    EXPECT_EQ(ev.nNext, 3);
    EXPECT_EQ(m_table->GetTableState()->nLastRoundKind, 0);
}

TEST_F(RoundFlowTest, ATakenAttackOpensTheGivingWithinTheDefendersHand)
{
    Arrange({{Card(SPADES, 3), Card(CLUBS, 3), Card(DIAMONDS, 3), Card(HEARTS, 9)},
             {Card(CLUBS, 12)},
             {Card(HEARTS, 3), Card(CLUBS, 11)},
             {Card(CLUBS, 7), Card(DIAMONDS, 0), Card(DIAMONDS, 1)}});
    ASSERT_EQ(Play(0, Card(SPADES, 3)), RC_SUCCESS);
    // EndTurn depends on who calls it: from an attacker it declines to add cards, from the
    // defender facing an unbeaten card it takes them.
    ASSERT_EQ(m_flow->EndTurn(3, ev), RC_SUCCESS) << "the defender takes";
    EXPECT_TRUE(ev.bGive);
    EXPECT_EQ(ev.nNext, 0);
    EXPECT_EQ(m_flow->GetPhase(), FlowPhase::Giving);
    // The room is one less than the defender's hand: 3 - 1 = 2.
    EXPECT_EQ(m_flow->GetGiveRoom(), 2) << "three cards in the defender's hand leave room for two";
    EXPECT_EQ(Play(0, Card(CLUBS, 3)), RC_REQUEST_FAILED) << "no card is laid while giving";

    // This list breaks two rules, three cards for a room of two and a rank that is not on the
    // table. The next test isolates the count.
    const int32_t tooMany[] = {Card(CLUBS, 3), Card(DIAMONDS, 3), Card(HEARTS, 9)};
    EXPECT_EQ(m_flow->Give(0, tooMany, 3, ev), RC_REQUEST_FAILED) << "a nine is not on the table";
    // The chair holds this card once, so naming it twice must not count as two cards.
    const int32_t twice[] = {Card(CLUBS, 3), Card(CLUBS, 3)};
    EXPECT_EQ(m_flow->Give(0, twice, 2, ev), RC_REQUEST_FAILED);
    const int32_t notHeld[] = {Card(HEARTS, 3)};
    EXPECT_EQ(m_flow->Give(0, notHeld, 1, ev), RC_REQUEST_FAILED);
    // An empty list is an invalid request and not a way to decline; declining goes through GiveUp.
    EXPECT_EQ(m_flow->Give(0, notHeld, 0, ev), RC_INVALID_PARAM);

    const int32_t two[] = {Card(CLUBS, 3), Card(DIAMONDS, 3)};
    ASSERT_EQ(m_flow->Give(0, two, 2, ev), RC_SUCCESS);
    EXPECT_EQ(ev.kind, FlowEventKind::CardsGiven);
    // The limit is used up: the helper is not asked and the defender takes at once.
    EXPECT_TRUE(ev.bRoundOver);
    // Chair 2 holds a card of the same rank but gets no chance to give it, because the two cards
    // filled the room.
    EXPECT_EQ(ev.nCollector, 3);
    // The taken cards are listed with the attack first, then the given cards in the order of the
    // request.
    EXPECT_EQ(List(ev.nTaken), (std::vector<int32_t>{Card(SPADES, 3), Card(CLUBS, 3), Card(DIAMONDS, 3)}));
    EXPECT_EQ(Hand(3).size(), 6u);
    // A take moves each role by two chairs, from 0, 3, 2 to 2, 1, 0, where a defended round moves
    // it by one.
    EXPECT_EQ(ev.nAttacker, 2) << "the taker loses its attack";
    EXPECT_EQ(ev.nDefender, 1);
    EXPECT_EQ(ev.nHelper, 0);
    // The round kind is 1 for a taken round and 0 for a defended one.
    EXPECT_EQ(m_table->GetTableState()->nLastRoundKind, 1);
}

// Giving stops below the defender's hand: as many cards as it holds, all of faces on the table, are refused.
TEST_F(RoundFlowTest, GivingAsManyCardsAsTheDefenderHoldsIsRefused)
{
    Arrange({{Card(SPADES, 3), Card(CLUBS, 3), Card(DIAMONDS, 3), Card(HEARTS, 3)},
             {Card(CLUBS, 12)},
             {Card(CLUBS, 11)},
             {Card(CLUBS, 7), Card(DIAMONDS, 0), Card(DIAMONDS, 1)}});
    ASSERT_EQ(Play(0, Card(SPADES, 3)), RC_SUCCESS);
    ASSERT_EQ(m_flow->EndTurn(3, ev), RC_SUCCESS) << "the defender takes";
    ASSERT_EQ(m_flow->GetPhase(), FlowPhase::Giving);
    const int32_t three[] = {Card(CLUBS, 3), Card(DIAMONDS, 3), Card(HEARTS, 3)};
    EXPECT_EQ(m_flow->Give(0, three, 3, ev), RC_REQUEST_FAILED) << "three threes for a hand of three";
    // Four cards less the opening one leave three; a refused gift moves none of its cards, not
    // even those that would fit.
    EXPECT_EQ(Hand(0).size(), 3u) << "nothing was given";
    ASSERT_EQ(m_flow->Give(0, three, 2, ev), RC_SUCCESS) << "two fit";
}

// A game that runs out of rounds is a draw at its last round, not one round later.
TEST(RoundFlowLimitTest, AGameEndsAsADrawAtItsLastRound)
{
    // Two limits show that the flow follows the number it was given. Chair 0 attacks in rounds one
    // and three and chair 2 in round two, so no hand of three runs empty and only the limit can
    // end the game.
    for (int nLimit : {2, 3}) {
        CVeskTable table(0, 0, 1, 4, 0, 0, 3, 54, 1, 54, 0, 16, 13, 0, nullptr, 30, 4, 2, 400, 0, 100, CardValue,
                         CardSuit, CardFace, CardPoints, CardSortValue, VeskLevelRank);
        table.SetServerIniPath("/nonexistent/VeskSvr.ini");
        table.SetRoundCount(2);
        table.SetBankerChair(0);
        table.GetRandom().Seed(5);
        table.StartGame();
        table.BeginPlay();
        table.GiveTurnToBanker();
        VeskTableBody& body = *table.GetTableState();
        // With the deal position at the end of the deck there is no pile, so hands are never
        // refilled.
        body.nDealPos = 54;
        for (int i = 0; i < 54; i++)
            table.SetCardStatus(body.cards[i].nCard, -1, CARD_DONE);
        // Every face once: nobody can give, every round is one card taken.
        for (int c = 0; c < 4; c++)
            for (int k = 0; k < 3; k++)
                table.SetCardStatus(Card(c == 0 ? SPADES : c == 1 ? CLUBS : c == 2 ? DIAMONDS : HEARTS, 3 * c + k), c,
                                    CARD_IN_HAND);
        // The trump card is in no hand; its status stays CARD_DONE.
        body.nFlippedCard = Card(HEARTS, 12);
        table.SetRoles(0, 3, 2);
        RoundFlow flow(table, nLimit);
        flow.BeginGame();
        FlowEvent e;
        // A round takes at most four steps, an opening, a take and two refusals to give, so three
        // rounds need no more than 12. The cap of 100 makes a flow that never ends fail and not
        // hang.
        for (int nStep = 0; nStep < 100 && flow.GetPhase() != FlowPhase::Over; nStep++) {
            const int c = flow.GetCurrentChair();
            // Asked before the roles, because while cards are being given EndTurn and Play are the
            // wrong calls for the chair whose turn it is.
            if (flow.GetPhase() == FlowPhase::Giving) {
                ASSERT_EQ(flow.GiveUp(c, e), RC_SUCCESS);
            } else if (c == table.GetDefender()) {
                ASSERT_EQ(flow.EndTurn(c, e), RC_SUCCESS);
            } else {
                int32_t hand[54];
                ASSERT_GT(table.GetSeatHand(c, hand, 54), 0);
                ASSERT_EQ(flow.Play(c, BotPlayer::MakePlay(table, c, hand[0]), e), RC_SUCCESS);
            }
        }
        EXPECT_EQ(flow.GetPhase(), FlowPhase::Over);
        EXPECT_TRUE(flow.IsDraw()) << nLimit;
        EXPECT_EQ(flow.GetRoundCount(), nLimit);
    }
}

TEST_F(RoundFlowTest, AGiverMayGiveUpAndTheLastGiverEndsTheRound)
{
    Arrange({{Card(SPADES, 3), Card(HEARTS, 9)},
             {Card(CLUBS, 12)},
             {Card(HEARTS, 3), Card(CLUBS, 11)},
             {Card(CLUBS, 7), Card(DIAMONDS, 0), Card(DIAMONDS, 1), Card(DIAMONDS, 2)}});
    ASSERT_EQ(Play(0, Card(SPADES, 3)), RC_SUCCESS);
    ASSERT_EQ(m_flow->EndTurn(3, ev), RC_SUCCESS);
    ASSERT_EQ(m_flow->GiveUp(2, ev), RC_REQUEST_FAILED) << "the attacker gives first";
    ASSERT_EQ(m_flow->GiveUp(0, ev), RC_SUCCESS);
    EXPECT_EQ(ev.kind, FlowEventKind::GaveUp);
    EXPECT_FALSE(ev.bRoundOver);
    EXPECT_EQ(ev.nNext, 2);
    const int32_t three[] = {Card(HEARTS, 3)};
    // One card fills only part of the room of three, but chair 2 is the last to be asked, so the
    // round ends all the same.
    ASSERT_EQ(m_flow->Give(2, three, 1, ev), RC_SUCCESS);
    EXPECT_TRUE(ev.bRoundOver);
    EXPECT_EQ(List(ev.nTaken), (std::vector<int32_t>{Card(SPADES, 3), Card(HEARTS, 3)}));
}

TEST_F(RoundFlowTest, AnAttackerWithOnlyJokersPassesTheOpeningToTheHelper)
{
    Arrange({{CARD_SMALL_JOKER}, {Card(CLUBS, 12)}, {Card(HEARTS, 3), Card(CLUBS, 11)}, {Card(CLUBS, 7)}});
    EXPECT_EQ(Play(0, CARD_SMALL_JOKER), RC_REQUEST_FAILED) << "a joker never opens";
    // The same call is refused for an attacker with plain cards; here the joker cannot open, so
    // declining is the only way on.
    ASSERT_EQ(m_flow->EndTurn(0, ev), RC_SUCCESS);
    EXPECT_FALSE(ev.bRoundOver);
    EXPECT_EQ(ev.nNext, 2);
    EXPECT_EQ(Play(2, Card(CLUBS, 11)), RC_SUCCESS);
    EXPECT_EQ(ev.nNext, 3);
}

TEST_F(RoundFlowTest, ChairsGoOutInTheOrderTheyEmptiedAndTheLastHolderEndsTheGame)
{
    // No pile is left, so a chair that plays its last card is out and gets the next free place,
    // counted from 1.
    Arrange({{Card(SPADES, 3)}, {Card(CLUBS, 12), Card(CLUBS, 0)}, {Card(HEARTS, 3)}, {Card(SPADES, 6)}});
    ASSERT_EQ(Play(0, Card(SPADES, 3)), RC_SUCCESS);
    EXPECT_EQ(ev.nActorPlace, 1) << "the attacker's last card, the pile empty";
    EXPECT_EQ(ev.nPlaces[0], 1);
    ASSERT_EQ(Play(3, Card(SPADES, 6)), RC_SUCCESS);
    EXPECT_EQ(ev.nActorPlace, 2) << "the defender's last card ends the round at once";
    // No PassCards is needed here: with its hand empty the defender has nothing left to beat with.
    EXPECT_TRUE(ev.bRoundOver);
    EXPECT_FALSE(ev.bGameOver);
    // Chair 3 would attack after its defence, but it is out, so the attack passes down to chair 2.
    EXPECT_EQ(ev.nAttacker, 2) << "the next attacker is the next chair still in the game";
    EXPECT_EQ(ev.nDefender, 1);
    EXPECT_EQ(ev.nHelper, -1) << "two chairs in the game have no helper";
    ASSERT_EQ(Play(2, Card(HEARTS, 3)), RC_SUCCESS);
    // Chair 2's last card ends the game before anyone answers it, and the remaining chair 1 gets
    // place 4.
    EXPECT_TRUE(ev.bGameOver) << "one chair still holds cards";
    EXPECT_EQ(ev.nNext, -1);
    EXPECT_EQ(ev.nPlaces[2], 3);
    EXPECT_EQ(ev.nPlaces[1], 4);
    EXPECT_EQ(m_flow->GetPhase(), FlowPhase::Over);
    EXPECT_FALSE(m_flow->IsDraw());
}

TEST_F(RoundFlowTest, TheRefillStartsAfterTheDefenderAndStopsAtEightCards)
{
    // Eight cards stay in the pile: chair 2 draws from one card up to eight, then the chair after, and so on.
    VeskTableBody& body = *m_table->GetTableState();
    // Hands may only come from the first 46 records, since the last eight form the pile and
    // Arrange refuses cards from there.
    std::vector<int> spare;
    for (int i = 0; i < 46; i++)
        spare.push_back(body.cards[i].nCard);
    std::vector<int> attacker, defender, helper, fourth;
    for (int card : spare) {
        if (IsJoker(card)) continue;
        if (attacker.empty()) {
            attacker.push_back(card);
        } else if (defender.size() < 7 && GetCardSuit(card, 0) != GetCardSuit(attacker[0], 0)) {
            // Seven cards, none of the attacker's suit. With the card it takes the defender then
            // holds eight and needs no refill.
            defender.push_back(card);
        } else if (helper.empty()) {
            helper.push_back(card);
        } else if (fourth.size() < 5) {
            // Five cards leave this chair room for three more, so it gets just one only because
            // the pile ends.
            fourth.push_back(card);
        }
    }
    Arrange({attacker, fourth, helper, defender}, 8, body.cards[53].nCard);
    // Read before the first play, because the refill moves the deal position from 46 to 54.
    int nPileStart = body.nDealPos;
    ASSERT_EQ(Play(0, attacker[0]), RC_SUCCESS);
    ASSERT_EQ(m_flow->EndTurn(3, ev), RC_SUCCESS) << "the defender, holding no card of that suit, takes";
    ASSERT_TRUE(ev.bGive);
    EXPECT_EQ(ev.nNext, 2) << "an attacker without cards gives nothing";
    ASSERT_EQ(m_flow->GiveUp(2, ev), RC_SUCCESS);
    ASSERT_TRUE(ev.bRoundOver);
    EXPECT_EQ(ev.nRefillChair, 2) << "the chair after the defender draws first";
    EXPECT_EQ(ev.nRefillSprite, nPileStart) << "the first card drawn is the pile's next";
    // Chair 2 draws 7 of the 8 cards and leaves one for chair 1.
    EXPECT_EQ(List(ev.nRefill[2], 8).size(), 7u) << "from one card up to eight";
    EXPECT_EQ(List(ev.nRefill[1], 8).size(), 1u) << "the pile runs out";
    EXPECT_TRUE(List(ev.nRefill[0], 8).empty());
    EXPECT_TRUE(List(ev.nRefill[3], 8).empty()) << "the defender draws last";
    EXPECT_EQ(body.nDealPos, 54);
    EXPECT_EQ(List(ev.nRefill[1], 8)[0], body.nFlippedCard) << "the bottom card is drawn last";
}

TEST_F(RoundFlowTest, ATwoTakesTheBottomCardAndTheTurnGoesOn)
{
    // The 9 of clubs lies at the bottom of the pile.
    VeskTableBody& body = *m_table->GetTableState();
    CardRecord* pNine = m_table->FindCardRecord(Card(CLUBS, 7));
    // The card's identity is exchanged but not its status, which belongs to the place in the deck
    // and is set anew by Arrange.
    std::swap(pNine->nCard, body.cards[53].nCard);
    std::swap(pNine->nValue, body.cards[53].nValue);
    std::swap(pNine->nSuit, body.cards[53].nSuit);
    std::swap(pNine->nFace, body.cards[53].nFace);
    int nBottom = body.cards[53].nCard;
    // The two must be of the bottom card's suit, the trump suit. For Card(CLUBS, 7) that is
    // Card(CLUBS, 0).
    int nTwo = Card(GetCardSuit(nBottom, 0), 0);
    ASSERT_NE(nTwo, nBottom);
    Arrange({{nTwo, Card((GetCardSuit(nBottom, 0) + 1) % 4, 5)}, {}, {}, {}}, 3, nBottom);
    // The exchange needs the bottom card still in the pile, which the three cards left there
    // ensure.
    ASSERT_TRUE(m_table->IsBottomInPile());
    EXPECT_EQ(m_flow->SwapBottom(3, nTwo, ev), RC_REQUEST_FAILED) << "out of turn";
    ASSERT_EQ(m_flow->SwapBottom(0, nTwo, ev), RC_SUCCESS);
    EXPECT_EQ(ev.kind, FlowEventKind::BottomSwapped);
    EXPECT_EQ(ev.nCard, nTwo);
    EXPECT_EQ(ev.nOldBottom, nBottom);
    EXPECT_EQ(ev.nNext, 0) << "the swapper's turn goes on";
    // The two has the same suit as the card it replaces, so the trump suit does not change.
    EXPECT_EQ(body.nFlippedCard, nTwo);
    std::vector<int32_t> hand = Hand(0);
    EXPECT_NE(std::find(hand.begin(), hand.end(), nBottom), hand.end());
    // The two now lies at the bottom and is no longer in the hand, so it cannot be exchanged
    // again.
    EXPECT_EQ(m_flow->SwapBottom(0, nTwo, ev), RC_REQUEST_FAILED);
}

} // namespace
