#pragma once
// One wire unit is [u32 L][L bytes]. A fragment unit is [L = n + 56][FragmentHeader][u32 n][n chunk bytes].

#include <cstddef>

#include "platform/base/Types.h"

struct FragmentHeader {
    DWORD dwType;          // FRAGMENT_TYPE_*
    DWORD dwFragmentCount; // the sender's per-session fragment counter
    DWORD dwCrcFlag;
    DWORD dwCrc; // CRC-32 of the whole unit computed with dwCrcFlag and dwCrc zero
    DWORD dwReserved4;
    DWORD dwReserved5;
    DWORD dwSequence; // a response carries its request's sequence
    DWORD dwIndex;    // from 1 within the message
    DWORD dwLast;
    DWORD dwReserved9;
    DWORD dwNeedReply;
    DWORD dwReserved11;
    DWORD dwReserved12;
};
static_assert(sizeof(FragmentHeader) == 52);
static_assert(offsetof(FragmentHeader, dwCrcFlag) == 8 && offsetof(FragmentHeader, dwCrc) == 12);
static_assert(offsetof(FragmentHeader, dwSequence) == 24 && offsetof(FragmentHeader, dwIndex) == 28);
static_assert(offsetof(FragmentHeader, dwLast) == 32 && offsetof(FragmentHeader, dwNeedReply) == 40);

constexpr DWORD FRAGMENT_TYPE_MESSAGE = 1; // a request, or a notification
constexpr DWORD FRAGMENT_TYPE_RESPONSE = 2;

constexpr DWORD FRAGMENT_CHUNK_LIMIT = 4000;
constexpr DWORD FRAGMENT_OVERHEAD = 56; // header and chunk length word, counted in L
constexpr DWORD FRAGMENT_MAX_UNIT = FRAGMENT_CHUNK_LIMIT + FRAGMENT_OVERHEAD;
// Offsets within a unit, counted from its length word.
constexpr size_t UNIT_HEADER_OFFSET = 4;
constexpr size_t UNIT_CHUNK_LENGTH_OFFSET = 56;
constexpr size_t UNIT_CHUNK_OFFSET = 60;

// The first unit a client sends: "Hello! Game Channel." and its NUL, without a fragment header.
constexpr char GREETING_TEXT[] = "Hello! Game Channel.";
constexpr DWORD GREETING_LENGTH = sizeof(GREETING_TEXT);
static_assert(GREETING_LENGTH == 21);
