#pragma once
// The tournament's ranking as the application keeps it: the protocol's header and 64-byte entries.

#include "net/protocol/MatchRecords.h"

// Where the application keeps the seconds of the tournament (negative: how long it has been running).
constexpr int MATCH_STATUS_CLOCK_WORD = 8;
