// The seat replies that find the carried silver over or under the room's bound: the box offers the safe box with
// the difference, whatever words the server sent.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/view/GameTableView.h"
#include "net/protocol/MessageIds.h"
#include "tests/game/view/SystemArea.h"
#include "tests/game/view/ViewBench.h"

namespace {

using namespace viewbench;

TEST(SeatSilverTest, TheBoxTellsTheDifferenceOfAnyTwoWords)
{
    ViewBench b(
        1024, 768,
        [](TestApp& app) {
            SeatFour(app);
            app.SetTypeFlags(ROOM_TYPE_SILVER);
            app.SetRoomOptions(ROOM_OPTION_MOVE_SILVER);
        },
        [] { return new CGameTableView(); });
    AttachSystemArea(b);
    ASSERT_NE(b.Root()->FindObjectByName("InputBar"), nullptr) << "a room where silver moves has the input bar";
    struct Case {
        bool bOver;
        int32_t nSilver, nBound;
        const char* pszDifference;
    } cases[] = {
        {true, 900, 600, "仍超了300两"},
        {true, INT32_MAX, INT32_MIN, "仍超了4294967295两"},
        {false, 100, 600, "仍少了500两"},
        {false, INT32_MIN, INT32_MAX, "仍少了4294967295两"},
    };
    for (const Case& c : cases) {
        // The carried silver and the bound are the body's third and fourth words.
        std::vector<BYTE> body(16);
        std::memcpy(body.data() + 8, &c.nSilver, 4);
        std::memcpy(body.data() + 12, &c.nBound, 4);
        b.Root()->boxes.clear();
        if (c.bOver)
            b.App().CheckMaxSilver(body.data(), static_cast<DWORD>(body.size()));
        else
            b.App().CheckMinSilver(body.data(), static_cast<DWORD>(body.size()));
        ASSERT_EQ(b.Root()->boxes.size(), 1u);
        EXPECT_NE(b.Root()->boxes[0].text.find(c.pszDifference), std::string::npos) << b.Root()->boxes[0].text;
        EXPECT_EQ(static_cast<int32_t>(b.Root()->boxes[0].ok.param1), c.nBound);
    }
}

} // namespace
