// The rates the player detail board shows, from counts of the hall's record whatever their size.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "app/PlayerDetailBoard.h"

namespace {

TEST(PlayerDetailBoardTest, RatesAreComputedOverEveryGameWithoutOverflow)
{
    struct Case {
        int wins, losses, draws, disconnects;
        const char* winRate;
        const char* disconnectRate;
    } cases[] = {
        {0, 0, 0, 0, "100%", "0.00%"},
        {1, 1, 0, 1, "50.00%", "50.00%"},
        {3, 0, 1, 0, "75.00%", "0.00%"},
        {INT_MAX, 0, 0, INT_MAX, "100.00%", "100.00%"},
        {INT_MAX, INT_MAX, 0, 0, "50.00%", "0.00%"},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, "33.33%", "33.33%"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(FormatWinRate(c.wins, c.losses, c.draws).GetString(), c.winRate) << c.wins << " " << c.losses;
        EXPECT_STREQ(FormatDisconnectRate(c.disconnects, c.wins, c.losses, c.draws).GetString(), c.disconnectRate)
            << c.wins << " " << c.losses;
    }
}

// The names of a character's pictures, put together digit by digit, are those the formatter writes, for every id
// and size class the records can hold.
TEST(PlayerDetailBoardTest, APicturesNamesAreTheFormattedOnes)
{
    const int ids[] = {0, 7, 17, 1000, -1, -42, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1};
    const int sizes[] = {1, 2, 3, 0, -1, 10, INT_MAX, INT_MIN};
    for (int id : ids)
        for (int size : sizes) {
            char name[64], entry[64];
            std::snprintf(name, sizeof(name), "Character%dType%d", id, size);
            std::snprintf(entry, sizeof(entry), "%s.imge", name);
            const AvatarNames names = MakeAvatarNames(id, size);
            EXPECT_STREQ(names.entry, entry) << id << " " << size;
            ASSERT_EQ(names.nameLength, static_cast<int>(std::strlen(name))) << id << " " << size;
            EXPECT_EQ(std::string(names.entry, static_cast<size_t>(names.nameLength)), name) << id << " " << size;
        }
}

} // namespace
