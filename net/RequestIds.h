#pragma once
// The ids and result codes live in the protocol layer.

#include "net/protocol/MessageIds.h"
