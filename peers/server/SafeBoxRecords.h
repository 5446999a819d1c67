#pragma once
// The safe box's requests, result codes and records as the server reads and writes them (little-endian 32-bit
// words at fixed offsets, copied into a zeroed record only after their length is checked).

#include <cstddef>
#include <cstdint>

#include "platform/base/Types.h"

constexpr DWORD REQ_SAFEBOX_OPEN = 200040;
constexpr DWORD REQ_SAFEBOX_TAKE = 200041;
constexpr DWORD REQ_SAFEBOX_SAVE = 200042;
constexpr DWORD REQ_SAFEBOX_QUERY = 200043;
// A chair's silver changed; the safe box's moves name their kind.
constexpr DWORD NTF_CHAIR_SILVER = 211600;

constexpr DWORD RC_NO_KEY_CHALLENGE = 60000;
constexpr DWORD RC_NOT_ENOUGH_SILVER = 60005;
constexpr DWORD RC_KEY_RESULT_LOCKED = 60029;
constexpr DWORD RC_SILVER_NOT_ALLOWED = 60042;
constexpr DWORD RC_GIFT_MIN_ROUNDS = 60070;
constexpr DWORD RC_GIFT_MIN_MINUTES = 60071;
constexpr DWORD RC_DAILY_TRANSFER_LIMIT = 60086;
constexpr DWORD RC_GIFT_MAX_TRANSFER = 60092;
constexpr DWORD RC_TRANSFER_WHILE_READY = 229600;
constexpr DWORD RC_TRANSFER_WHILE_PLAYING = 229601;
constexpr DWORD RC_BELOW_ROOM_MIN_SILVER = 229603;
constexpr DWORD RC_ABOVE_ROOM_MAX_SILVER = 229604;

// 200040 and 200043: who asks, from which machine.
struct SafeBoxOpenBody {
    int32_t nUserId;
    int32_t nGameId;
    char szMachineId[32];
    int32_t nZero[9];
};
static_assert(sizeof(SafeBoxOpenBody) == 76);

// 200041 and 200042.
struct SafeBoxTransferBody {
    int32_t nUserId;
    int32_t nGameId;
    int32_t nRoomId;
    int32_t nTableNo;
    int32_t nChair;
    int32_t nAmount;
    int32_t nKeyResult; // takes only
    int32_t nZero1[5];
    char szMachineId[32];
    int32_t nSilver; // what the client holds in the game
    int32_t nSaving; // 1 for a deposit
    int32_t nZero2[6];
};
static_assert(sizeof(SafeBoxTransferBody) == 112);
static_assert(offsetof(SafeBoxTransferBody, nKeyResult) == 24);
static_assert(offsetof(SafeBoxTransferBody, szMachineId) == 48);
static_assert(offsetof(SafeBoxTransferBody, nSaving) == 84);

struct SafeBoxOpenReply {
    int32_t nWord0;
    int32_t nStored;
    int32_t nZero[6];
};
static_assert(sizeof(SafeBoxOpenReply) == 32);

struct SafeBoxQueryReply {
    int32_t nWord0;
    int32_t nCode; // the random code of the challenge
    int32_t nZero[4];
};
static_assert(sizeof(SafeBoxQueryReply) == 24);

// 211600 after a move: the chair's silver as it is now.
struct ChairSilverBody {
    int32_t nUserId;
    int32_t nChair;
    int32_t nKind; // 1 taken from the safe box, 2 put into it
    int32_t nAmount;
    int32_t nSilver;
    int32_t nBaseSilver;
};
static_assert(sizeof(ChairSilverBody) == 24);
