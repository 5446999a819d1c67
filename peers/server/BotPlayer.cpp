/*
 * Chooses one action for the chair whose turn it is, from the hand, the pile and the trump on the
 * table and the phase held by the round flow. Decide gathers the cards the rules allow at that
 * point, orders them by what each costs to lose, and takes the front one or, with a generator, now
 * and then another. A card to be played goes through MakePlay, which wraps it in a play record.
 * The result only describes the action; the caller has to carry it out.
 */
#include "peers/server/BotPlayer.h"

#include <algorithm>
#include <cstring>

#include "game/rules/Combination.h"
#include "game/rules/PlayLegality.h"
#include "game/rules/TableRandom.h"
#include "game/rules/TableUtilities.h"

namespace {

std::vector<int32_t> HandOf(CVeskTable& table, int nChair)
{
    int32_t nHand[TABLE_CARD_COUNT];
    int n = table.GetSeatHand(nChair, nHand, TABLE_CARD_COUNT);
    // The count GetSeatHand returns bounds the copy, so the unfilled rest of the buffer is not
    // read.
    return std::vector<int32_t>(nHand, nHand + n);
}

// Lower is cheaper to give away: plain cards by value, then trumps by value, then the jokers.
int Cost(int nCard, int nTrump)
{
    // The offsets keep three bands apart as long as values stay below 100: a plain card of value 9
    // costs 9, the same value in trumps 109, and a joker 1000 or more.
    if (IsJoker(nCard)) return 1000 + nCard;
    int nValue = GetCardValue(nCard, 0);
    return GetCardSuit(nCard, 0) == nTrump ? 100 + nValue : nValue;
}

void SortByCost(std::vector<int32_t>& cards, int nTrump)
{
    // Two plain suits of one value cost the same; the stable sort leaves them in hand order, so
    // without a generator the same hand gives the same choice.
    std::stable_sort(cards.begin(), cards.end(), [nTrump](int a, int b) { return Cost(a, nTrump) < Cost(b, nTrump); });
}

BotAction PlayOf(CVeskTable& table, int nChair, int nCard)
{
    BotAction action;
    action.kind = BotActionKind::Play;
    action.play = BotPlayer::MakePlay(table, nChair, nCard);
    return action;
}

BotAction Simple(BotActionKind kind)
{
    BotAction action;
    action.kind = kind;
    return action;
}

// The opening card: from the largest group of equal faces, plain before trump, lowest first; never a joker.
int ChooseOpening(const std::vector<int32_t>& hand, int nTrump)
{
    int nFaces[CARD_VALUE_COUNT] = {};
    for (int32_t c : hand)
        if (!IsJoker(c)) nFaces[GetCardFace(c, 0) % CARD_VALUE_COUNT]++;
    std::vector<int32_t> sorted = hand;
    SortByCost(sorted, nTrump);
    // The first pass leaves trumps out and the second admits them. The group count includes a
    // trump of the same face, so a pair of which one is trump counts as 2 and its plain card is
    // opened first.
    for (int bTrumpToo = 0; bTrumpToo < 2; bTrumpToo++) {
        for (int nGroup = 4; nGroup >= 1; nGroup--) {
            for (int32_t c : sorted) {
                if (IsJoker(c) || nFaces[GetCardFace(c, 0) % CARD_VALUE_COUNT] != nGroup) continue;
                if (!bTrumpToo && GetCardSuit(c, 0) == nTrump) continue;
                return c;
            }
        }
    }
    return -1;
}

// Cards whose faces lie on the table, cheapest first; trumps only once the pile is empty.
std::vector<int32_t> ThrowInCards(const std::vector<int32_t>& hand, const int32_t* pTable, int nTrump, bool bTrumps)
{
    std::vector<int32_t> cards;
    for (int32_t c : hand) {
        if (!bTrumps && GetCardSuit(c, 0) == nTrump) continue;
        // Each card is tested alone, so the list holds cards that fit by themselves.
        int32_t one[1] = {c};
        if (CanThrowIn(pTable, TABLE_CARD_COUNT, one, 1)) cards.push_back(c);
    }
    SortByCost(cards, nTrump);
    return cards;
}

} // namespace

PlayRecord BotPlayer::MakePlay(CVeskTable& table, int nChair, int nCard)
{
    PlayRecord play;
    std::memset(&play, 0, sizeof play);
    // Zeroed slots would read as card 0; -1 marks a slot as empty.
    std::fill(std::begin(play.nCards), std::end(play.nCards), -1);
    play.nChair = nChair;
    play.nNextChair = table.PrevChair(nChair);
    int32_t one[1] = {nCard};
    CombinationList list;
    ClearCombinationList(&list);
    if (table.FindCombination(nChair, one, 1, &list, COMBO_MASK_FOUR_JOKERS)) {
        const VeskTableBody& body = *table.GetTableState();
        // A last chair of -1 means an opening, where any combination will do; otherwise the search
        // result is picked against the attack lying on the table.
        if (body.nLastChair == -1) {
            table.PickBestCombination(&list);
        } else {
            CombinationEntry attack;
            std::memcpy(&attack, body.nAttackData, sizeof attack);
            table.PickBeatingCombination(&attack, &list);
        }
        // The entry is copied over the record's tail from nKinds to its end, so a change to either
        // layout has to stop the build here.
        static_assert(sizeof(CombinationEntry) == sizeof(PlayRecord) - offsetof(PlayRecord, nKinds));
        std::memcpy(&play.nKinds, &list.entries[0], sizeof(CombinationEntry));
    }
    // The card itself is what the table judges, whatever the search made of it.
    std::fill(std::begin(play.nCards), std::end(play.nCards), -1);
    play.nCards[0] = nCard;
    play.nCardCount = 1;
    return play;
}

BotAction BotPlayer::Decide(CVeskTable& table, const RoundFlow& flow, int nChair, TableRandom* pRandom)
{
    // The card to play from the candidates, cheapest first: mostly the first, now and then any.
    auto pick = [pRandom](const std::vector<int32_t>& cards) {
        // The second draw may hit the front card again: with four candidates and even draws the
        // cheapest goes in 3/4 + 1/16 of the cases. The list must not be empty.
        if (pRandom && cards.size() > 1 && RandomBelow(*pRandom, 4) == 0)
            return cards[static_cast<size_t>(RandomBelow(*pRandom, static_cast<int>(cards.size())))];
        return cards.front();
    };
    if (flow.GetCurrentChair() != nChair || nChair < 0) return BotAction();
    std::vector<int32_t> hand = HandOf(table, nChair);
    const VeskTableBody& body = *table.GetTableState();
    int nTrump = table.GetTrumpSuit();

    switch (flow.GetPhase()) {
    case FlowPhase::Closing:
        return Simple(BotActionKind::PassCards);
    case FlowPhase::Giving: {
        std::vector<int32_t> cards = ThrowInCards(hand, body.nTableCards, nTrump, flow.GetPileCount() == 0);
        int nRoom = flow.GetGiveRoom();
        if (nRoom < 1 || cards.empty()) return Simple(BotActionKind::GiveUp);
        // The list is cheapest first, so the cut keeps the dear cards in hand.
        if (static_cast<int>(cards.size()) > nRoom) cards.resize(static_cast<size_t>(nRoom));
        BotAction action;
        action.kind = BotActionKind::Give;
        action.cards = cards;
        return action;
    }
    case FlowPhase::Play:
        break;
    default:
        return BotAction();
    }

    // The swap is returned alone; the card to play is decided when Decide is called again.
    if (table.IsBottomInPile()) {
        for (int32_t c : hand) {
            if (CanSwapBottom(body.nFlippedCard, table.GetRoundCount(), c, 0)) {
                BotAction action;
                action.kind = BotActionKind::SwapBottom;
                action.cards = {c};
                return action;
            }
        }
    }

    if (body.nLastChair == -1) {
        int nCard = ChooseOpening(hand, nTrump);
        if (nCard < 0) return Simple(BotActionKind::EndTurn);
        std::vector<int32_t> openers;
        for (int32_t c : hand)
            if (!IsJoker(c)) openers.push_back(c);
        SortByCost(openers, nTrump);
        // The chosen opening goes in front as the usual pick, and so stands in the list twice.
        openers.insert(openers.begin(), nCard);
        return PlayOf(table, nChair, pick(openers));
    }
    if (body.nThrowIn == 0) {
        std::vector<int32_t> beats;
        for (int32_t c : hand) {
            int32_t one[1] = {c};
            if (CanBeatCard(body.nTableCards, TABLE_CARD_COUNT, one, 1, 0, nTrump)) beats.push_back(c);
        }
        SortByCost(beats, nTrump);
        return beats.empty() ? Simple(BotActionKind::EndTurn) : PlayOf(table, nChair, pick(beats));
    }
    std::vector<int32_t> cards = ThrowInCards(hand, body.nTableCards, nTrump, flow.GetPileCount() == 0);
    return cards.empty() ? Simple(BotActionKind::EndTurn) : PlayOf(table, nChair, pick(cards));
}
