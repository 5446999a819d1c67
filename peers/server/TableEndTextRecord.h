#pragma once
// The table's end with a text of the server's own (211138): the client shows the text in a box and closes its
// table. The server sends it when a game it could not store is ended without a result.

#include <cstddef>
#include <cstdint>

#include "platform/base/Types.h"

constexpr DWORD NTF_TABLE_END_SERVER_TEXT = 211138;
constexpr size_t TABLE_END_TEXT_BYTES = 256;

struct TableEndTextBody {
    int32_t nRoomId;
    int32_t nTableNo;
    char szText[TABLE_END_TEXT_BYTES]; // GBK, NUL-terminated
};
static_assert(sizeof(TableEndTextBody) == 264);
static_assert(offsetof(TableEndTextBody, szText) == 8);
