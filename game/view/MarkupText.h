#pragma once
// Text from outside (a player's name) written into a chat line's markup: its angle brackets become the full-width
// ones, so that a name can never open a tag (a link, a picture) of the line it is written into.

#include "platform/base/CString.h"

CString MarkupSafeText(const char* pszText);
