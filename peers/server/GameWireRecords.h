#pragma once
// The server reads and writes the wire's ids and records of the protocol layer.

#include "net/protocol/CardRecords.h"
#include "net/protocol/MessageIds.h"
#include "net/protocol/PlatformRecords.h"
#include "net/protocol/PlayRecords.h"
