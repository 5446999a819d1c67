#pragma once
// What one finished game makes of one chair's account: the penalty of a forced exit, the silver and score with
// the game's changes summed in 64 bits and checked against the records' 32 bits, and the game counted as won,
// lost or drawn in the account's history.

#include <cstdint>

#include "peers/server/PlayerAccount.h"

class ChairSettlement {
public:
    // A forced exit's cost beside the game's own changes: the room's score, and its silver as far as the game left
    // any (both <= 0) into the chair's penalty fields.
    static void ChargeForcedExit(SettledChair& chair, bool bSilverRoom, int32_t nForcedExitScore,
                                 int32_t nForcedExitSilver);
    // The account as the game leaves it, into chair.after; false, and nothing changed, when its silver or score
    // would leave 32 bits or go below zero silver. A forced exit is a lost game whatever the server made of the
    // seat; the value counted is the silver (bSilver) or the score the chair won.
    static bool Settle(const PlayerAccount& before, SettledChair& chair, bool bSilver, bool bForced, int32_t nLevel);
};
