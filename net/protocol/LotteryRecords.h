#pragma once
// The lottery's wire records: the draw request and its result (one body, 19840351), the lottery state
// notification (19840350), the winners inside both, and the phone number request (19840352). Little-endian,
// zero-filled; texts are GBK with a NUL inside their field.

#include <cstddef>
#include <cstdint>

#include "net/protocol/WireRecord.h"

constexpr int LOTTERY_MAX_WINNERS = 150;
constexpr int LOTTERY_TEXT_SIZE = 32;
constexpr int PHONE_NUMBER_DIGITS = 11;

// Prize codes the server draws.
constexpr uint32_t PRIZE_NOTHING = 0;
constexpr uint32_t PRIZE_SELM_WEEK = 1;
constexpr uint32_t PRIZE_SELM_MONTH = 2;
constexpr uint32_t PRIZE_SCORE_RESET = 3;
constexpr uint32_t PRIZE_SCORE_LEAP = 4;
constexpr uint32_t PRIZE_SILVER_2000 = 5;
constexpr uint32_t PRIZE_MONTH_COSTUME_FIRST = 6;
constexpr uint32_t PRIZE_MONTH_COSTUME_LAST = 7;
constexpr uint32_t PRIZE_WEEK_COSTUME_FIRST = 8;
constexpr uint32_t PRIZE_WEEK_COSTUME_LAST = 16;
constexpr uint32_t PRIZE_DOUBLE_SCORE = 17;
constexpr uint32_t PRIZE_NO_DEDUCTION = 18;
constexpr uint32_t PRIZE_PHONE_CREDIT = 19;

struct LotteryWinnerRecord {
    uint32_t dwReserved;
    char szName[LOTTERY_TEXT_SIZE];
    char szWhen[LOTTERY_TEXT_SIZE];
    uint32_t dwPrize;
};
static_assert(sizeof(LotteryWinnerRecord) == 72);
static_assert(offsetof(LotteryWinnerRecord, szName) == 4);
static_assert(offsetof(LotteryWinnerRecord, szWhen) == 36);
static_assert(offsetof(LotteryWinnerRecord, dwPrize) == 68);

struct LotteryDrawBody {
    uint32_t dwUserId;
    uint32_t dwRoomId;
    uint32_t dwTableNo;
    uint32_t dwChair;
    LotteryWinnerRecord winners[LOTTERY_MAX_WINNERS];
    uint32_t dwWinnerCount;
    uint32_t dwReserved1;
    uint32_t dwReserved2;
    uint32_t dwGamesShown;
    uint32_t dwGamesCounted;
    uint32_t dwDrawsLeft;
    uint32_t dwPrize;
    char szPlayerName[LOTTERY_TEXT_SIZE];
};
static_assert(sizeof(LotteryDrawBody) == 10876);
static_assert(offsetof(LotteryDrawBody, winners) == 16);
static_assert(offsetof(LotteryDrawBody, dwWinnerCount) == 10816);
static_assert(offsetof(LotteryDrawBody, dwGamesShown) == 10828);
static_assert(offsetof(LotteryDrawBody, dwGamesCounted) == 10832);
static_assert(offsetof(LotteryDrawBody, dwDrawsLeft) == 10836);
static_assert(offsetof(LotteryDrawBody, dwPrize) == 10840);
static_assert(offsetof(LotteryDrawBody, szPlayerName) == 10844);

// The draw's result is shown only from a whole body.
constexpr BodyRule RuleOf(const LotteryDrawBody*)
{
    return {sizeof(LotteryDrawBody), ShortBody::Refuse, "lottery draw"};
}

// The part of the state notification the client reads; the server's record may be longer.
struct LotteryStateRecord {
    LotteryWinnerRecord winners[LOTTERY_MAX_WINNERS];
    uint32_t dwWinnerCount;
    uint32_t dwDoubleScore;
    uint32_t dwLossReduction;
    uint32_t dwGamesShown;
    uint32_t dwGamesCounted;
    uint32_t dwDrawsLeft;
    uint32_t dwOpen;
};
static_assert(sizeof(LotteryStateRecord) == 10828);
static_assert(offsetof(LotteryStateRecord, dwWinnerCount) == 10800);
static_assert(offsetof(LotteryStateRecord, dwDoubleScore) == 10804);
static_assert(offsetof(LotteryStateRecord, dwGamesShown) == 10812);
static_assert(offsetof(LotteryStateRecord, dwDrawsLeft) == 10820);
static_assert(offsetof(LotteryStateRecord, dwOpen) == 10824);
constexpr BodyRule RuleOf(const LotteryStateRecord*)
{
    return {sizeof(LotteryStateRecord), ShortBody::Refuse, "lottery state"};
}

struct PhoneNumberBody {
    uint32_t dwUserId;
    uint32_t dwRoomId;
    uint32_t dwTableNo;
    uint32_t dwChair;
    char szNumber[PHONE_NUMBER_DIGITS + 1];
};
static_assert(sizeof(PhoneNumberBody) == 28);
static_assert(offsetof(PhoneNumberBody, szNumber) == 16);
constexpr BodyRule RuleOf(const PhoneNumberBody*)
{
    return {sizeof(PhoneNumberBody), ShortBody::Refuse, "phone number"};
}

// True for exactly 11 ASCII digits and nothing else.
inline bool IsElevenDigits(const char* pszText)
{
    if (!pszText) return false;
    int n = 0;
    for (; pszText[n]; ++n)
        if (n >= PHONE_NUMBER_DIGITS || pszText[n] < '0' || pszText[n] > '9') return false;
    return n == PHONE_NUMBER_DIGITS;
}
