// The rates the player detail board shows, from counts of the hall's record whatever their size.
#include <gtest/gtest.h>

#include <climits>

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

} // namespace
