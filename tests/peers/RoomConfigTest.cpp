/*
 * Loads small ini texts from a temporary folder into RoomConfig and checks the rooms, limits and
 * level names that come out. A config starts with built-in defaults; Load either accepts the file
 * or returns false with an error text and leaves the single default room in place. Rooms are then
 * looked up by id with FindRoom. Several texts sit on the two sides of one bound, such as start
 * silver 499 and 500 for a minimum of 500, so a bound moved by one fails here.
 */
#include "peers/server/RoomConfig.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

TEST(RoomConfigTest, TheDefaultsAreOneSilverRoom)
{
    RoomConfig config;
    ASSERT_EQ(config.GetRooms().size(), 1u);
    const RoomDefinition& room = config.GetRooms()[0];
    EXPECT_TRUE(room.IsSilverRoom());
    EXPECT_GT(room.nTables, 0);
    EXPECT_GE(room.nStartSilver, room.settings.nMinSilver);
    EXPECT_EQ(config.GetLevelNames().size(), 20u);
    // The pointers themselves are compared, because FindRoom returns the room held inside the
    // config and not a copy. With one default room, the next id has to give null.
    EXPECT_EQ(config.FindRoom(room.nRoomId), &room);
    EXPECT_EQ(config.FindRoom(room.nRoomId + 1), nullptr);
}

TEST(RoomConfigTest, AFileNamesRoomsFeesLimitsAndLevels)
{
    TempFolder folder;
    // The section number only orders the rooms, and the Id inside names them: [Room1] is found as
    // 7 and [Room2] as 9.
    ASSERT_TRUE(folder.Write("rooms.ini", "[Server]\nMaxConnections=20\nMaxLookers=2\n"
                                          "[Rooms]\nCount=2\n"
                                          "[Room1]\nId=7\nTables=3\nType=1\nFixedFee=5\nMinSilver=50\n"
                                          "[Room2]\nId=9\nSilver=0\nBaseValue=4\n"
                                          "[Levels]\n0=Novice\n"));
    RoomConfig config;
    std::string error;
    ASSERT_TRUE(config.Load(folder.File("rooms.ini"), error)) << error;
    ASSERT_EQ(config.GetRooms().size(), 2u);
    const RoomDefinition* pSilver = config.FindRoom(7);
    ASSERT_NE(pSilver, nullptr);
    EXPECT_EQ(pSilver->nTables, 3);
    EXPECT_EQ(pSilver->settings.nRoomType, 1);
    EXPECT_EQ(pSilver->settings.nFixedFee, 5);
    EXPECT_EQ(pSilver->settings.nMinSilver, 50);
    const RoomDefinition* pScore = config.FindRoom(9);
    ASSERT_NE(pScore, nullptr);
    EXPECT_FALSE(pScore->IsSilverRoom());
    EXPECT_EQ(pScore->settings.nBaseValue, 4);
    EXPECT_EQ(config.GetLimits().nMaxConnections, 20);
    EXPECT_EQ(config.GetLimits().nMaxLookersPerTable, 2);
    EXPECT_STREQ(config.GetLevelNames().at(0).szName, "Novice");
    EXPECT_EQ(config.GetLevelNames().size(), 20u) << "the levels not named keep their names";
}

TEST(RoomConfigTest, ValuesOutOfRangeRefuseTheFile)
{
    const struct {
        const char* pszName;
        // 68 match players divide by four, so the rule of fours cannot be what refuses them. One
        // table has four chairs, so it cannot seat a field of 8.
        const char* pszText;
    } kCases[] = {
        {"no tables", "[Room1]\nTables=0\n"},
        {"too many tables", "[Room1]\nTables=10001\n"},
        {"a fee mode beyond 9", "[Room1]\nType=10\n"},
        {"text for a number", "[Room1]\nMinSilver=lots\n"},
        {"a number beyond 32 bits", "[Room1]\nStartSilver=99999999999\n"},
        {"a maximum below the minimum", "[Room1]\nMinSilver=500\nMaxSilver=100\n"},
        {"two rooms with one id", "[Rooms]\nCount=2\n[Room1]\nId=3\n[Room2]\nId=3\n"},
        {"an idle limit below the client's report", "[Server]\nIdleSeconds=30\n"},
        {"no rooms", "[Rooms]\nCount=0\n"},
        {"a match field not in fours", "[Room1]\nMatch=1\nMatchPlayers=6\n"},
        {"a match field beyond 64", "[Room1]\nMatch=1\nMatchPlayers=68\n"},
        {"a match field its tables cannot seat", "[Room1]\nTables=1\nMatch=1\nMatchPlayers=8\n"},
        {"a match that never starts", "[Room1]\nMatch=1\nMatchStartSeconds=0\n"},
    };
    // A new folder and config for each text keep one refusal from hiding or causing another.
    for (const auto& c : kCases) {
        TempFolder folder;
        ASSERT_TRUE(folder.Write("rooms.ini", c.pszText));
        RoomConfig config;
        std::string error;
        EXPECT_FALSE(config.Load(folder.File("rooms.ini"), error)) << c.pszName;
        EXPECT_FALSE(error.empty()) << c.pszName;
        // Two of the texts ask for a room count other than one, 2 and 0, so a Load that stored its
        // rooms before finding the error would show here.
        EXPECT_EQ(config.GetRooms().size(), 1u) << c.pszName << ": the defaults stay";
    }
    RoomConfig config;
    std::string error;
    EXPECT_FALSE(config.Load("/nonexistent/rooms.ini", error));
}

TEST(RoomConfigTest, ATournamentRoomPlaysForPointsWithItsFieldFeeAndPrize)
{
    TempFolder folder;
    // 16 players at 4 tables of four chairs fill the room exactly. Silver=1 stands beside Match=1,
    // and the match wins: the room does not count as a silver room.
    ASSERT_TRUE(folder.Write("rooms.ini", "[Rooms]\nCount=1\n[Room1]\nId=9\nTables=4\nSilver=1\nMatch=1\n"
                                          "MatchPlayers=16\nMatchStartSeconds=120\nMatchFee=50\nMatchPrize=800\n"
                                          "MatchPause=3\nMatchAutoPlay=1\nForcedExitScore=7\n"));
    RoomConfig config;
    std::string error;
    ASSERT_TRUE(config.Load(folder.File("rooms.ini"), error)) << error;
    const RoomDefinition& room = config.GetRooms().front();
    EXPECT_TRUE(room.IsMatchRoom());
    EXPECT_FALSE(room.IsSilverRoom()) << "a match plays for its points";
    EXPECT_EQ(room.match.nPlayers, 16);
    EXPECT_EQ(room.match.nStartSeconds, 120);
    EXPECT_EQ(room.match.nFee, 50);
    EXPECT_EQ(room.match.nPrize, 800);
    EXPECT_EQ(room.match.nPauseSeconds, 3);
    EXPECT_TRUE(room.match.bAutoPlay);
    EXPECT_EQ(room.nForcedExitScore, 7);
    // The temporary config lives to the end of the statement, so the reference from front() is
    // still valid when IsMatchRoom runs.
    EXPECT_FALSE(RoomConfig().GetRooms().front().IsMatchRoom());
}

// A file that names no room, a room where no new player can sit down, and a room whose game could move more
// silver than the 32-bit records hold are refused with the room and the key named.
TEST(RoomConfigTest, RoomsThatCannotBePlayedAreRefusedByName)
{
    const struct {
        const char* pszName;
        // A std::string and not a C string: the random bytes have a zero in fourth place, and the
        // explicit length of 10 carries what follows it into the file.
        std::string strText;
        const char* pszNamed; // in the error
    } kCases[] = {
        {"random bytes", std::string("\x8f\x01\xfe\x00\x7fKq=\x80", 10), "[Room1]"},
        {"a count of rooms without their sections", "[Rooms]\nCount=2\n[Room1]\n", "[Room2]"},
        {"start silver below the minimum", "[Room1]\nMinSilver=500\nStartSilver=499\n", "[Room1] StartSilver"},
        {"start silver above the maximum", "[Room1]\nMaxSilver=5000\nStartSilver=5001\n", "[Room1] StartSilver"},
        {"a base value past 32 bits", "[Room1]\nBaseValue=1000000\nMaxSilver=2147483647\nStartSilver=2147483647\n",
         "[Room1] BaseValue"},
        {"the largest change one past 32 bits",
         // at 2097152000 silver the unit is 16777216: 3 x 16777216 + 2097152000 = 2^31
         "[Room1]\nMaxSilver=2097152000\n", "[Room1] BaseValue"},
    };
    for (const auto& c : kCases) {
        TempFolder folder;
        ASSERT_TRUE(folder.Write("rooms.ini", c.strText));
        RoomConfig config;
        std::string error;
        EXPECT_FALSE(config.Load(folder.File("rooms.ini"), error)) << c.pszName;
        // Only the section, and the key where one is listed, must appear in the error; the rest of
        // its wording may change.
        EXPECT_NE(error.find(c.pszNamed), std::string::npos) << c.pszName << ": " << error;
    }
    // At the bounds themselves the rooms stand: start silver at the minimum and at the maximum, and the largest
    // change exactly filling 32 bits.
    const char* const kGood[] = {
        "[Room1]\nMinSilver=500\nStartSilver=500\n",
        "[Room1]\nMaxSilver=5000\nStartSilver=5000\n",
        "[Room1]\nMaxSilver=2097151999\n",
        "[Room1]\nSilver=0\nBaseValue=1000000\nMaxSilver=2147483647\nStartSilver=0\n",
    };
    // The third text gives 3 x 16777216 + 2097151999 = 2147483647, the largest signed 32-bit
    // value. The last one repeats the base value and maximum refused above, but with Silver=0 the
    // bound on silver does not apply.
    for (const char* pszText : kGood) {
        TempFolder folder;
        ASSERT_TRUE(folder.Write("rooms.ini", pszText));
        RoomConfig config;
        std::string error;
        EXPECT_TRUE(config.Load(folder.File("rooms.ini"), error)) << pszText << ": " << error;
    }
}
