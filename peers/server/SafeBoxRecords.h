#pragma once
// The safe box's records live in the protocol layer.

#include "net/protocol/MessageIds.h"
#include "net/protocol/SafeBoxRecords.h"
