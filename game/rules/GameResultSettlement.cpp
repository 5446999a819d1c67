/*
 * Turns the raw gains and losses of a game into final silver changes and fees, working in place on
 * arrays indexed by chair. SettleSilver drives the main path: it caps losses, takes fees or win
 * taxes in an order that depends on the room type, and lets CheckPositive cancel a result that
 * would create silver. GiveRestToFees, LimitLoss and RandomBonus are separate steps for callers.
 * Sums and products are mostly formed in 64 bits and then saturated to 32.
 */
#include "game/rules/GameResultSettlement.h"

#include "game/rules/TableRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int32_t BONUS_ODDS = 55;
constexpr int BONUS_ROWS = 4;
// The shares add up to 100, giving the running limits 84, 96 and 100 in RandomBonus. The last row
// has no share and is never drawn.
constexpr int32_t BONUS_SHARES[BONUS_ROWS] = {84, 12, 4, 0};
constexpr int32_t BONUS_PERCENTS[BONUS_ROWS] = {10, 50, 100, 0};

bool IsSeated(uint32_t seatedMask, int chair)
{
    return (seatedMask >> chair) & 1u;
}

int ClampChairs(int chairs)
{
    // Keeps the loops inside the eight-element gains array and the seat shift within the mask; a
    // negative count becomes 0.
    return std::clamp(chairs, 0, SETTLEMENT_MAX_CHAIRS);
}

int32_t ToInt32(long long value)
{
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

long long CeilDiv(long long a, long long b)
{
    // Rounds up only for a non-negative a and a positive b: 7 / 3 gives 9 / 3 = 3.
    return (a + b - 1) / b;
}

int32_t Ceil(double value)
{
    return ToInt32(static_cast<long long>(std::ceil(value)));
}

// ceil(rate x value x 0.0001), evaluated in that order.
int32_t TaxOf(int32_t rate, int32_t value)
{
    // The first factor is made a double so that the product can't overflow an int. Rate 500 on
    // 1010 gives 50.5, hence 51.
    return Ceil(static_cast<double>(rate) * value * 0.0001);
}

void SubtractTaxFromGains(int32_t* changes, int32_t* taxes, uint32_t seatedMask, int chairs)
{
    for (int c = 0; c < chairs; ++c) {
        if (!IsSeated(seatedMask, c)) continue;
        // The caps may have shrunk a gain below its tax: tax 50 on a remaining gain of 30 becomes
        // 30 and leaves 0. A chair without a gain pays nothing.
        taxes[c] = std::clamp(taxes[c], 0, std::max(changes[c], 0));
        changes[c] -= taxes[c];
    }
}

} // namespace

void CapLosses(int32_t* changes, const int32_t* silver, uint32_t seatedMask, int chairs, bool bOwnSilverLimit)
{
    chairs = ClampChairs(chairs);
    // Gains are recorded before any cut, so each winner's portion does not depend on the order in
    // which losers are handled.
    long long totalGains = 0;
    int32_t gains[SETTLEMENT_MAX_CHAIRS] = {};
    int32_t poorest = 0;
    for (int c = 0; c < chairs; ++c) {
        if (!IsSeated(seatedMask, c)) continue;
        if (changes[c] > 0) {
            gains[c] = changes[c];
            totalGains += changes[c];
        }
        // Chairs with no silver are passed over, which lets 0 mean that no poorest player has been
        // found yet.
        if (silver[c] > 0 && (poorest == 0 || silver[c] < poorest)) poorest = silver[c];
    }
    for (int c = 0; c < chairs; ++c) {
        if (!IsSeated(seatedMask, c) || changes[c] >= 0) continue;
        long long loss = -static_cast<long long>(changes[c]);
        long long limit = bOwnSilverLimit ? std::max(silver[c], 0) : poorest;
        if (loss <= limit) continue;
        long long cut = loss - limit;
        changes[c] = ToInt32(-limit);
        // With no winner the loss is still limited, but there is nobody to charge, and the
        // division below would be by zero.
        if (totalGains <= 0) continue;
        for (int w = 0; w < chairs; ++w) {
            if (gains[w] <= 0) continue;
            // Rounding up can take more than the cut but never less: a cut of 10 over gains 50, 25
            // and 25 takes 5 + 3 + 3 = 11.
            long long share = CeilDiv(cut * gains[w], totalGains);
            changes[w] = ToInt32(std::max<long long>(changes[w] - share, 0));
        }
    }
}

void TakeChairFee(int32_t* change, int32_t* fee, const RoomSettings& room)
{
    if (!change || !fee || room.nRoomType != ROOM_FEE_PER_100) return;
    long long gain = *change;
    if (gain < 1) return;
    long long units = gain / 100;
    // Only full hundreds count, so 250 is charged as 2 units, and a gain of exactly 100 is free.
    long long amount = gain <= 100 ? 0 : static_cast<long long>(room.nFeePer100) * units;
    // Larger gains multiply the fee. At 1 per 100, a gain of 30000 has 300 units and factor
    // ceil(1.5) = 2, so the fee is 600; above 100000 the factor stays at 5.
    if (gain > 10000) amount = gain <= 100000 ? Ceil(static_cast<double>(gain) * 0.00005) * amount : amount * 5;
    amount = std::clamp<long long>(amount, 0, FEE_UNIT_CAP * units);
    *change = ToInt32(gain - amount);
    *fee = ToInt32(*fee + amount);
}

void TakeFees(int32_t* changes, int32_t* fees, const int32_t* silver, uint32_t seatedMask, int chairs,
              const RoomSettings& room)
{
    chairs = ClampChairs(chairs);
    if (room.nRoomType == ROOM_FEE_PER_100) {
        for (int c = 0; c < chairs; ++c) {
            if (IsSeated(seatedMask, c)) TakeChairFee(&changes[c], &fees[c], room);
        }
        return;
    }
    if (room.nRoomType != ROOM_FIXED_FEE || room.nFixedFee <= 0) return;
    long long shortfall = 0;
    for (int c = 0; c < chairs; ++c) {
        if (!IsSeated(seatedMask, c)) continue;
        // What a chair can pay includes this game's result, so the losses must already be capped.
        // With fee 100, silver 30 and change 20 it pays 50 and leaves a shortfall of 50.
        long long owned = std::max<long long>(static_cast<long long>(silver[c]) + changes[c], 0);
        long long paid = std::min<long long>(room.nFixedFee, owned);
        changes[c] = ToInt32(changes[c] - paid);
        fees[c] = ToInt32(fees[c] + paid);
        shortfall += room.nFixedFee - paid;
    }
    // Lower chairs are charged first: a shortfall of 50 takes 30 from a gain of 30, then 20 from
    // the next winner. What the gains can't cover is dropped.
    for (int c = 0; c < chairs && shortfall > 0; ++c) {
        if (!IsSeated(seatedMask, c) || changes[c] <= 0) continue;
        long long taken = std::min<long long>(changes[c], shortfall);
        changes[c] = ToInt32(changes[c] - taken);
        fees[c] = ToInt32(fees[c] + taken);
        shortfall -= taken;
    }
}

int32_t TakeChairTax(int32_t gain, int32_t t)
{
    if (gain <= 0 || t <= 0) return 0;
    return std::min(gain, t);
}

void TakeWinTax(const int32_t* changes, int32_t* taxes, uint32_t seatedMask, int chairs, const RoomSettings& room)
{
    chairs = ClampChairs(chairs);
    if (room.nRoomType == ROOM_TAX_FIXED) {
        for (int c = 0; c < chairs; ++c) {
            if (IsSeated(seatedMask, c)) taxes[c] = TakeChairTax(changes[c], room.nFixedFee);
        }
    } else if (room.nRoomType == ROOM_TAX_SMALLEST_WIN) {
        int32_t smallest = 0;
        for (int c = 0; c < chairs; ++c) {
            if (IsSeated(seatedMask, c) && changes[c] > 0 && (smallest == 0 || changes[c] < smallest))
                smallest = changes[c];
        }
        // Returning here leaves taxes as the caller passed them, so the array has to start at
        // zero.
        if (smallest <= 0 || smallest < room.nTaxThreshold) return;
        // One amount, set by the smallest gain, is used for every winner.
        int32_t t = TaxOf(room.nTaxRate, smallest);
        for (int c = 0; c < chairs; ++c) {
            if (IsSeated(seatedMask, c)) taxes[c] = TakeChairTax(changes[c], t);
        }
    } else if (room.nRoomType == ROOM_TAX_EACH_WIN) {
        for (int c = 0; c < chairs; ++c) {
            if (!IsSeated(seatedMask, c) || changes[c] <= 0 || changes[c] < room.nTaxThreshold) continue;
            taxes[c] = TakeChairTax(changes[c], TaxOf(room.nTaxRate, changes[c]));
        }
    }
}

int CheckPositive(int32_t* first, int32_t* second, int n, int32_t extra)
{
    long long sum = extra;
    for (int i = 0; i < n; ++i)
        sum += first[i];
    // A sum of exactly 0 is the balanced case and stands; from 1 upwards the players would receive
    // more than was lost.
    if (sum < 1) return 1;
    for (int i = 0; i < n; ++i) {
        first[i] = 0;
        second[i] = 0;
    }
    return 0;
}

int SettleSilver(int32_t* changes, int32_t* fees, const int32_t* silver, uint32_t seatedMask, int chairs,
                 const RoomSettings& room, uint32_t tableFlags)
{
    chairs = ClampChairs(chairs);
    bool bOwnSilver = (tableFlags & TABLE_FLAG_OWN_SILVER_LIMIT) != 0;
    int type = room.nRoomType;
    if (type == ROOM_TAX_FIXED || type == ROOM_TAX_SMALLEST_WIN || type == ROOM_TAX_EACH_WIN) {
        // The tax is worked out on the uncapped gains and subtracted only after the caps, when
        // SubtractTaxFromGains fits it to what is left.
        TakeWinTax(changes, fees, seatedMask, chairs, room);
        CapLosses(changes, silver, seatedMask, chairs, bOwnSilver);
        SubtractTaxFromGains(changes, fees, seatedMask, chairs);
    } else {
        CapLosses(changes, silver, seatedMask, chairs, bOwnSilver);
        TakeFees(changes, fees, silver, seatedMask, chairs, room);
    }
    // Fees have already left the changes, so they are added back for the check: +90 and -100 with
    // a fee of 10 sum to 0 and stand.
    long long taken = 0;
    for (int c = 0; c < chairs; ++c)
        taken += fees[c];
    return CheckPositive(changes, fees, chairs, ToInt32(taken));
}

void GiveRestToFees(const int32_t* changes, int32_t* fees, int chairs)
{
    chairs = ClampChairs(chairs);
    long long sum = 0;
    int best = 0;
    for (int c = 0; c < chairs; ++c) {
        sum += static_cast<long long>(changes[c]) + fees[c];
        // The strict comparison keeps the first of equal gains. No seat mask is used here, so
        // empty chairs must hold 0 in both arrays.
        if (changes[c] > changes[best]) best = c;
    }
    if (sum < 0) fees[best] = ToInt32(fees[best] - sum);
}

int32_t LimitLoss(int32_t baseSilver, int32_t points, int32_t silver, const RoomSettings& room, int32_t* fee)
{
    // The sign of the points is dropped, so a loss may be passed either way.
    long long loss = std::llabs(static_cast<long long>(baseSilver) * points);
    loss = std::min<long long>(loss, std::max(silver, 0));
    if (room.nLossCap > 0) loss = std::min<long long>(loss, room.nLossCap);
    // The fee is based on the limited loss and rounds down: 5 percent of 150 gives 7. A null fee
    // skips it.
    if (fee) *fee = ToInt32(std::llabs(static_cast<long long>(room.nFeeRate) * loss / 100));
    return ToInt32(loss);
}

void GetBonusTable(int32_t* odds, int32_t* shares, int32_t* percents, int n)
{
    if (odds) *odds = BONUS_ODDS;
    // With room for fewer than four rows only the odds are written.
    if (n < BONUS_ROWS) return;
    for (int i = 0; i < BONUS_ROWS; ++i) {
        if (shares) shares[i] = BONUS_SHARES[i];
        if (percents) percents[i] = BONUS_PERCENTS[i];
    }
}

int32_t RandomBonus(int32_t value, TableRandom& random)
{
    // A gain returns before any draw, so it does not advance the table's random sequence.
    if (value >= 0) return value;
    if (random.Next() % 100 > BONUS_ODDS) return value;
    int draw = random.Next() % 100;
    int32_t percent = 0;
    for (int i = 0, below = 0; i < BONUS_ROWS; ++i) {
        below += BONUS_SHARES[i];
        if (draw < below) {
            percent = BONUS_PERCENTS[i];
            break;
        }
    }
    long long loss = -static_cast<long long>(value);
    // Small losses still get 1 back: 10 percent of 7 rounds down to 0, is raised to 1, and -7
    // becomes -6.
    long long relief = std::max<long long>(percent * loss / 100, 1);
    // Relief is held to the loss itself, so the result can reach 0 but never become a gain.
    return ToInt32(value + std::min(relief, loss));
}
