#pragma once
// The header in front of each stage's data in an encoded message.

#include <cstddef>

#include "platform/base/Types.h"

// Stage kinds, stored in the header.
constexpr DWORD CODEC_FLAG_AES = 0x100;
constexpr DWORD CODEC_FLAG_ZLIB = 0x400;
// Mode bits, added per call and never stored.
constexpr DWORD CODEC_MODE_ENCODE = 1;
constexpr DWORD CODEC_MODE_DECODE = 2;

// Nothing the peers exchange comes near this; it bounds reassembly and inflation.
constexpr DWORD CODEC_MAX_MESSAGE = 256 * 1024;

struct CodecStageHeader {
    DWORD dwFlags;
    DWORD dwOriginalLength;
    DWORD dwReserved0;
    DWORD dwReserved1;
    DWORD dwStoredLength;
};
static_assert(sizeof(CodecStageHeader) == 20);
static_assert(offsetof(CodecStageHeader, dwOriginalLength) == 4 && offsetof(CodecStageHeader, dwStoredLength) == 16);
