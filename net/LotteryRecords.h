#pragma once
// The lottery's records live in the protocol layer.

#include "net/protocol/LotteryRecords.h"
#include "net/protocol/MessageIds.h"
