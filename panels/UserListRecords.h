#pragma once
// The records the player list keeps: its columns and its rows.

#include <cstdint>

#include "app/services/PlayerRecord.h"

// Column kinds: what a row shows in the column.
constexpr int32_t USERLIST_COLUMN_NAME = 0;
constexpr int32_t USERLIST_COLUMN_SCORE = 1;
constexpr int32_t USERLIST_COLUMN_SILVER = 2;
constexpr int32_t USERLIST_COLUMN_LEVEL = 3;
constexpr int32_t USERLIST_COLUMN_WEALTH = 4;
constexpr int32_t USERLIST_COLUMN_WATCHED = 5;
constexpr int32_t USERLIST_COLUMN_NOTHING = 6;
constexpr int32_t USERLIST_COLUMN_TAG = 7;
constexpr int32_t USERLIST_COLUMN_GENDER = 8;

struct UserListColumn {
    int32_t nKind;
    int32_t nWidth;
    const char* pszTitle; // the caller's static text
};

struct UserListRowRecord {
    PlayerRecord player; // user id 0: an empty row
    int32_t nShade;      // 1 or 2, alternating down the list
    int32_t nHover;
};
