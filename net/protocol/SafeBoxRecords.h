#pragma once
// The safe box's requests (200040 to 200043) and their replies. A reply the client reads is padded to what it
// reads; the server takes a request only whole.

#include <cstddef>
#include <cstdint>

#include "net/protocol/PlatformRecords.h"

// 200040 and 200043: who asks, from which machine (the machine id at word 2).
struct SafeBoxOpenBody {
    int32_t nUserId;
    int32_t nGameId;
    char szMachineId[MACHINE_ID_BYTES];
    int32_t nZero[9];
};
static_assert(sizeof(SafeBoxOpenBody) == 76 && offsetof(SafeBoxOpenBody, szMachineId) == 8);
constexpr BodyRule RuleOf(const SafeBoxOpenBody*)
{
    return {sizeof(SafeBoxOpenBody), ShortBody::Refuse, "safe box"};
}

// 200041 (take) and 200042 (deposit).
struct SafeBoxTransferBody {
    int32_t nUserId;
    int32_t nGameId;
    int32_t nRoomId;
    int32_t nTableNo;
    int32_t nChair;
    int32_t nAmount;
    int32_t nKeyResult; // takes only: the challenge's result
    int32_t nZero1[5];
    char szMachineId[MACHINE_ID_BYTES];
    int32_t nSilver; // what the client holds in the game
    int32_t nSaving; // 1 for a deposit
    int32_t nZero2[6];
};
static_assert(sizeof(SafeBoxTransferBody) == 112 && offsetof(SafeBoxTransferBody, nAmount) == 20 &&
              offsetof(SafeBoxTransferBody, nKeyResult) == 24 && offsetof(SafeBoxTransferBody, szMachineId) == 48 &&
              offsetof(SafeBoxTransferBody, nSilver) == 80 && offsetof(SafeBoxTransferBody, nSaving) == 84);
constexpr BodyRule RuleOf(const SafeBoxTransferBody*)
{
    return {sizeof(SafeBoxTransferBody), ShortBody::Refuse, "silver move"};
}

// 200040's reply: word 1 the silver in the box.
struct SafeBoxOpenReply {
    int32_t nWord0;
    int32_t nStored;
    int32_t nZero[6];
};
static_assert(sizeof(SafeBoxOpenReply) == 32);
constexpr BodyRule RuleOf(const SafeBoxOpenReply*)
{
    return {sizeof(SafeBoxOpenReply), ShortBody::Pad, "safe box reply"};
}

// 200043's reply: word 1 the random code of the challenge.
struct SafeBoxQueryReply {
    int32_t nWord0;
    int32_t nCode;
    int32_t nZero[4];
};
static_assert(sizeof(SafeBoxQueryReply) == 24);
constexpr BodyRule RuleOf(const SafeBoxQueryReply*)
{
    return {sizeof(SafeBoxQueryReply), ShortBody::Pad, "safe box query reply"};
}

// The replies of 200041 and 200042 that carry numbers: the two words their texts use (a limit, the amount so far).
struct SafeBoxTransferReply {
    int32_t nValueA;
    int32_t nValueB;
};
static_assert(sizeof(SafeBoxTransferReply) == 8);
constexpr BodyRule RuleOf(const SafeBoxTransferReply*)
{
    return {sizeof(SafeBoxTransferReply), ShortBody::Pad, "silver move reply"};
}
