#pragma once
// What a replay file holds, in plain text: the header's fields, the table and player blocks, one line per record
// (time, notification id, length) and the snapshot, read with the client's own reader.

#include <cstdint>
#include <string>

#include "replay/format/ReplayRecords.h"

// The game short name the client expects in its replays.
constexpr char REPLAY_TOOL_GAME_NAME[] = "Vesk";

// 0 with the description in strOut; 1 with the reader's error naming the field.
int DescribeReplay(const uint8_t* pData, uint32_t nSize, ReplayVariant variant, std::string& strOut);
