#pragma once
// The engine image of a player's avatar: "Character%dType%d" of the avatar id and the size class (1: 32 x 32 for
// boards and lists, 2: 48 x 48, 3: 135 x 270 for the figure), registered from the avatar files of the platform
// folder on first use. Empty when the scene has no resource module or the file is missing.

#include "platform/base/CString.h"

class CServiceObject;

constexpr int AVATAR_TYPE_SMALL = 1;
constexpr int AVATAR_TYPE_MEDIUM = 2;
constexpr int AVATAR_TYPE_FIGURE = 3;

CString GetAvatarImagePath(CServiceObject* pFrom, int nAvatarId, int nType);
