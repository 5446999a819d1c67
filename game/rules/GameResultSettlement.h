#pragma once
// The silver settlement of a finished game: losses limited to what the players own, room fees and win taxes by
// room type, and the check that a game never pays out more than it took in. The table's result steps call these
// over the per-chair arrays of GameResultBlock; a positive value is a gain.
//
// Chairs without a seated player are left out of every loop: bit c of seatedMask marks chair c as seated.

#include <cstdint>

class TableRandom;

constexpr int SETTLEMENT_MAX_CHAIRS = 8;

// Room types (fee modes); any other type takes no fee.
constexpr int ROOM_FIXED_FEE = 1;
constexpr int ROOM_FEE_PER_100 = 6;
constexpr int ROOM_TAX_FIXED = 7;
constexpr int ROOM_TAX_SMALLEST_WIN = 8;
constexpr int ROOM_TAX_EACH_WIN = 9;

// Table flag: each loser's loss is limited by its own silver (else by the poorest player's).
constexpr uint32_t TABLE_FLAG_OWN_SILVER_LIMIT = 0x4000000;

// A room-6 fee never takes more than this many silver per 100 won.
constexpr int FEE_UNIT_CAP = 5;

// The room settings a table keeps from the start of a game.
struct RoomSettings {
    int32_t nBaseValue;
    int32_t nMinSilver;
    int32_t nFeePer100;
    int32_t nLossCap; // 0: none
    int32_t nFeeRate; // percent
    int32_t nScoreThreshold;
    int32_t nRoomType;
    int32_t nFixedFee;
    int32_t nWinCap;
    int32_t nGameTimeCapMs;
    int32_t nMinScore;
    int32_t nMaxScore;
    int32_t nTaxRate; // per 10000
    int32_t nTaxThreshold;
};

// Limits every loss to the loser's own silver (bOwnSilverLimit) or to the smallest positive silver of the seated
// chairs (0 when none has any); each cut s takes ceil(s x gain / total gains) from every winner's gain, the gains
// taken as they were before any cut, never below 0.
void CapLosses(int32_t* changes, const int32_t* silver, uint32_t seatedMask, int chairs, bool bOwnSilverLimit);

// One chair's room fee: moves it from the chair's gain to its fee. Room 6 charges per 100 won; other types none.
void TakeChairFee(int32_t* change, int32_t* fee, const RoomSettings& room);
// Room fees of every seated chair: room 6 per chair; room 1 a fixed fee per player, limited by the player's
// silver plus its change, any shortfall taken from the gains in chair order.
void TakeFees(int32_t* changes, int32_t* fees, const int32_t* silver, uint32_t seatedMask, int chairs,
              const RoomSettings& room);

// The win tax of one gain at a rate threshold already settled: the part of the gain up to t.
int32_t TakeChairTax(int32_t gain, int32_t t);
// Win taxes of rooms 7, 8 and 9 into taxes (gains untouched): room 7 the part of each gain up to the fixed fee;
// room 8 the part up to ceil(tax rate x m / 10000), m the smallest gain, when m reaches the threshold; room 9
// the same per chair on its own gain.
void TakeWinTax(const int32_t* changes, int32_t* taxes, uint32_t seatedMask, int chairs, const RoomSettings& room);

// Capped losses shared out among the winners rounded up can leave the changes summing below 0: that rest is the
// room's, added to the fee of the chair that gains most (the first of equals), so that changes and fees sum to 0.
void GiveRestToFees(const int32_t* changes, int32_t* fees, int chairs);

// 1 when the sum of the n values plus extra is below 1; else both arrays are set to 0 and 0 is returned.
int CheckPositive(int32_t* first, int32_t* second, int n, int32_t extra);

// The silver step of the result: in rooms 7, 8 and 9 the win tax, the loss caps and the tax taken from the
// capped gains; in other rooms the caps and then the fees; then every change and fee is zeroed when the game
// would pay out more than it took in. Returns 1 when the changes stand, 0 when they were zeroed.
int SettleSilver(int32_t* changes, int32_t* fees, const int32_t* silver, uint32_t seatedMask, int chairs,
                 const RoomSettings& room, uint32_t tableFlags);

// A loss of points at the base silver, limited by the player's silver and the loss cap (when set); fee receives
// fee rate x loss / 100. Returns the loss as a positive amount.
int32_t LimitLoss(int32_t baseSilver, int32_t points, int32_t silver, const RoomSettings& room, int32_t* fee);

// The loss-relief table: odds 55 of 100, then shares 84, 12, 4 for 10, 50 and 100 percent.
void GetBonusTable(int32_t* odds, int32_t* shares, int32_t* percents, int n);
// A gain is returned unchanged; a loss is, with the odds, reduced by max(percent x loss / 100, 1).
int32_t RandomBonus(int32_t value, TableRandom& random);
