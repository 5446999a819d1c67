/*
 * Works out one chair's account after a game in 64-bit sums, so that no total overflows before it
 * is checked. ChargeForcedExit has to run before Settle, which adds the penalties it sets to the
 * game's own changes.
 */
#include "peers/server/ChairSettlement.h"

#include <algorithm>
#include <climits>

void ChairSettlement::ChargeForcedExit(SettledChair& chair, bool bSilverRoom, int32_t nForcedExitScore,
                                       int32_t nForcedExitSilver)
{
    chair.nPenaltyScore = -nForcedExitScore;
    if (!bSilverRoom) return;
    const int64_t nLeft = static_cast<int64_t>(chair.nSilverBefore) + chair.nSilverChange;
    // With 500 silver before and a change of -450, 50 is left, so a charge of 200 becomes a
    // penalty of -50; with nothing left it is 0.
    chair.nPenaltySilver = -static_cast<int32_t>(std::clamp<int64_t>(nLeft, 0, nForcedExitSilver));
}

bool ChairSettlement::Settle(const PlayerAccount& before, SettledChair& chair, bool bSilver, bool bForced,
                             int32_t nLevel)
{
    const int64_t nSilver = static_cast<int64_t>(chair.nSilverBefore) + chair.nSilverChange + chair.nPenaltySilver;
    const int64_t nScore = static_cast<int64_t>(chair.nScoreBefore) + chair.nScoreChange + chair.nPenaltyScore;
    const int64_t nValue = bSilver ? static_cast<int64_t>(chair.nSilverChange) + chair.nPenaltySilver
                                   : static_cast<int64_t>(chair.nScoreChange) + chair.nPenaltyScore;
    // All totals are checked before the account is written, so a refusal leaves chair.after as it
    // was.
    if (nSilver < 0 || nSilver > INT32_MAX || nScore < INT32_MIN || nScore > INT32_MAX || nValue < INT32_MIN ||
        nValue > INT32_MAX || before.nGames == INT32_MAX)
        return false;
    PlayerAccount a = before;
    a.nSilver = static_cast<int32_t>(nSilver);
    a.nScore = static_cast<int32_t>(nScore);
    a.nLevel = nLevel;
    a.nGames++;
    const int32_t v = static_cast<int32_t>(nValue);
    a.nWins += v > 0 && !bForced;
    a.nLosses += v < 0 || bForced;
    a.nDraws += v == 0 && !bForced;
    // The count keeps rising, and its remainder picks the slot, so the oldest game is overwritten.
    a.nHistory[a.nHistoryCount % ACCOUNT_HISTORY_GAMES] = v;
    a.nHistoryCount++;
    chair.after = a;
    return true;
}
