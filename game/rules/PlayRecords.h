#pragma once
// This game's play records live in the protocol layer.

#include "net/protocol/PlayRecords.h"
