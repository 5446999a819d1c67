#pragma once
// The computer player: what a chair does when its turn comes, chosen with the rules' own tests and searches. The
// server also plays with it for a person whose time ran out or who left during a game. It keeps no state.

#include <cstdint>
#include <vector>

#include "game/rules/VeskTable.h"
#include "peers/server/RoundFlow.h"

enum class BotActionKind {
    None,
    Play,       // one card: attack, defence or throw-in
    EndTurn,    // decline, take, or pass the opening on
    Give,       // cards given to a defender that takes
    GiveUp,     // nothing given
    PassCards,  // close a beaten round
    SwapBottom, // a 2 for the bottom card
};

struct BotAction {
    BotActionKind kind = BotActionKind::None;
    PlayRecord play = {};       // Play: the request the client would send
    std::vector<int32_t> cards; // Give: the cards; SwapBottom: the 2
};

class BotPlayer {
public:
    // The action of the chair whose turn it is; None when it is not that chair's turn. With a generator, one
    // choice in four takes any legal card instead of the cheapest, so that players who always choose alike cannot
    // pass the same cards round for ever.
    static BotAction Decide(CVeskTable& table, const RoundFlow& flow, int nChair, TableRandom* pRandom = nullptr);

    // The play request of one card as the client builds it: the card's combination searched and picked by the
    // rules, copied whole into the record.
    static PlayRecord MakePlay(CVeskTable& table, int nChair, int nCard);
};
