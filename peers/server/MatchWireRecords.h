#pragma once
// The tournament's records live in the protocol layer.

#include "net/protocol/MatchRecords.h"
#include "peers/server/GameWireRecords.h"
