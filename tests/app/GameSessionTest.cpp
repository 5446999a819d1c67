// The session: the hall's command line and the relaunch line, the look-ups over the player slots, the
// conversions, and the loaders of the hall's start-up data and of server bodies.

#include "app/GameSession.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/Process.h"

namespace {

// One command line and what parsing must yield. Port, name and chair are compared only when the
// result is Ok; in the refused cases they are fillers.
struct LineCase {
    const char* label;
    const char* line;
    CommandLineResult result;
    int port;
    const char* name;
    int chair;
};

class CommandLineTest : public ::testing::TestWithParam<LineCase> {};

// Parses each line into a fresh session with 21468 as the default port, which stands in when the
// line has no port, a port of 0 or one that is not a number.
TEST_P(CommandLineTest, ParsesOrRefuses)
{
    const LineCase& c = GetParam();
    CGameSession session;
    std::string strError;
    EXPECT_EQ(session.ParseCommandLine(c.line, 21468, strError), c.result) << strError;
    if (c.result != CommandLineResult::Ok) {
        EXPECT_FALSE(strError.empty());
        // A fresh session has chair -1, so this value shows that even a line refused for a later
        // field, such as LookOnTwo with its valid chair 3, stored no chair.
        EXPECT_EQ(session.GetChairNo(), -1) << "a refused line leaves the session as it was";
        return;
    }
    EXPECT_EQ(session.GetServerPort(), c.port);
    EXPECT_STREQ(session.GetGameName(), c.name);
    EXPECT_EQ(session.GetChairNo(), c.chair);
}

// Counted from 0, field 1 is the host, 3 the hall window, 5 the user, 6 the table, 7 the chair, 8
// the look-on state, 10 the name and 11 the port. The first nine are required. The cases sit on
// both sides of the limits: chairs run from 0 to 7, so 8 and -1 are refused. The labels become
// test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(
        LineCase{"NineFields", "30|127.0.0.1|0|77|1|1001|2|3|0", CommandLineResult::Ok, 21468, "", 3},
        LineCase{"QuotedWithNameAndPort", "\"30|127.0.0.1|0|77|1|1001|2|3|0|0|攻守大战|9000\"", CommandLineResult::Ok, 9000, "攻守大战", 3},
        LineCase{"BlankInName", "30|localhost|0|77|1|1001|2|1|1|0|a b|0|16|2|0", CommandLineResult::Ok, 21468, "a b", 1},
        LineCase{"FieldsBeyond14Ignored", "30|h|0|77|1|1001|2|0|0|0|n|5|1|2|3|4|5|6|7", CommandLineResult::Ok, 5, "n", 0},
        LineCase{"JunkNumbersReadAsZero", "30|h|x|77|y|1001|2|0|0|z|n|junk", CommandLineResult::Ok, 21468, "n", 0},
        LineCase{"EightFields", "30|127.0.0.1|0|77|1|1001|2|3", CommandLineResult::TooFewFields, 0, "", 0},
        LineCase{"Empty", "", CommandLineResult::TooFewFields, 0, "", 0},
        LineCase{"OneQuote", "\"", CommandLineResult::TooFewFields, 0, "", 0},
        LineCase{"ChairEight", "30|127.0.0.1|0|77|1|1001|2|8|0", CommandLineResult::OutOfRange, 0, "", 0},
        LineCase{"ChairNegative", "30|127.0.0.1|0|77|1|1001|2|-1|0", CommandLineResult::OutOfRange, 0, "", 0},
        LineCase{"LookOnTwo", "30|127.0.0.1|0|77|1|1001|2|3|2", CommandLineResult::OutOfRange, 0, "", 0},
        LineCase{"HallWindowZero", "30|127.0.0.1|0|0|1|1001|2|3|0", CommandLineResult::OutOfRange, 0, "", 0},
        LineCase{"UserZero", "30|127.0.0.1|0|77|1|0|2|3|0", CommandLineResult::OutOfRange, 0, "", 0},
        LineCase{"TableNegative", "30|127.0.0.1|0|77|1|1001|-4|3|0", CommandLineResult::OutOfRange, 0, "", 0},
        LineCase{"PortTooLarge", "30|127.0.0.1|0|77|1|1001|2|3|0|0|n|70000", CommandLineResult::OutOfRange, 0, "", 0},
        LineCase{"HostEmpty", "30||0|77|1|1001|2|3|0", CommandLineResult::OutOfRange, 0, "", 0},
        LineCase{"HostWithBlank", "30|host name|0|77|1|1001|2|3|0", CommandLineResult::OutOfRange, 0, "", 0},
        LineCase{"HostTooLong", "30|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|0|77|1|1001|2|3|0",
                 CommandLineResult::OutOfRange, 0, "", 0}),
    [](const auto& info) { return std::string(info.param.label); });

// Gives nearly every field a value of its own, so that two swapped fields would show.
TEST(CommandLineFieldsTest, EveryFieldLandsWhereItBelongs)
{
    CGameSession session;
    std::string strError;
    ASSERT_EQ(session.ParseCommandLine("31|10.0.0.2|-5|4660|6|1001|12|2|1|1|名字|7000|-16|4|65536", 21468, strError),
              CommandLineResult::Ok);
    EXPECT_EQ(session.GetGameId(), 31);
    EXPECT_STREQ(session.GetServerHost(), "10.0.0.2");
    EXPECT_EQ(session.GetField2(), -5);
    EXPECT_EQ(session.GetHallWindow(), 4660u);
    EXPECT_EQ(session.GetField4(), 6);
    EXPECT_EQ(session.GetUserId(), 1001);
    EXPECT_EQ(session.GetTableNo(), 12);
    EXPECT_TRUE(session.IsLookOn());
    EXPECT_EQ(session.GetField9(), 1);
    // The text is signed while the flags are unsigned: -16 is kept as the bit pattern 0xFFFFFFF0.
    EXPECT_EQ(session.GetRoomTypeFlags(), static_cast<DWORD>(-16));
    EXPECT_EQ(session.GetRoomOptions(), 4u);
    EXPECT_EQ(session.GetRoomOptions2(), 65536u);
    // A long game name is cut on a character boundary.
    std::string longName;
    for (int i = 0; i < 70; ++i)
        longName += "名";
    ASSERT_EQ(session.ParseCommandLine(("30|h|0|77|1|1001|2|3|0|0|" + longName).c_str(), 21468, strError),
              CommandLineResult::Ok);
    // With three-byte UTF-8 characters 126 bytes are 42 whole ones; the name is cut there and not
    // in the middle of a character.
    EXPECT_EQ(session.GetGameName().GetLength(), 126);
}

// The first line has look-on 1 and field 9 at 0, and both are turned round in the result. The
// second has only nine fields, so the rest are written out with their defaults: an empty name,
// port 21468 and three zeros.
TEST(RelaunchLineTest, CarriesEveryFieldWithLookOnOffAndTheRelaunchFlagAndReadsBack)
{
    const struct {
        const char* line;
        const char* expected;
    } cases[] = {
        {"30|127.0.0.1|9|77|4|1001|2|3|1|0|攻守 大战|9000|16|-2|65536",
         "\"30|127.0.0.1|9|77|4|1001|2|3|0|1|攻守 大战|9000|16|-2|65536\""},
        {"30|h|0|77|1|1001|2|3|0", "\"30|h|0|77|1|1001|2|3|0|1||21468|0|0|0\""},
    };
    for (const auto& c : cases) {
        CGameSession session;
        std::string strError;
        ASSERT_EQ(session.ParseCommandLine(c.line, 21468, strError), CommandLineResult::Ok);
        const CString strRelaunch = session.BuildRelaunchLine();
        EXPECT_STREQ(strRelaunch, c.expected);
        // What the new process reads: one argument, quotes taken away.
        const std::vector<std::string> args = platform::SplitCommandLine("\\vesk " + std::string(strRelaunch));
        // The quotes hold the line together although the first name contains a blank: args[0] is
        // the program and args[1] the whole line.
        ASSERT_EQ(args.size(), 2u);
        CGameSession again;
        ASSERT_EQ(again.ParseCommandLine(args[1].c_str(), 21468, strError), CommandLineResult::Ok) << strError;
        EXPECT_EQ(again.GetField9(), 1);
        EXPECT_FALSE(again.IsLookOn());
    }
    // A game name that would make the line longer than 255 bytes is shortened; the numbers stay whole.
    std::string longName;
    for (int i = 0; i < 60; ++i)
        longName += "长名";
    CGameSession session;
    std::string strError;
    const std::string host(31, 'h');
    // The numbers are about as long as they can be. Everything but the name takes 133 bytes,
    // quotes and separators included, which leaves 122 for the name. The 126 bytes that parsing
    // keeps of a long name would make 259, so building the line has to cut it again.
    ASSERT_EQ(session.ParseCommandLine(("-2147483648|" + host + "|-2147483648|2147483647|-2147483648|2147483647|" +
                                        "2147483647|7|0|0|" + longName + "|65535|-2147483648|-1|-1")
                                           .c_str(),
                                       21468, strError),
              CommandLineResult::Ok)
        << strError;
    const std::string relaunch = session.BuildRelaunchLine().GetString();
    EXPECT_LE(relaunch.size(), 255u);
    // The lower bound shows that the name was shortened only as far as needed and not dropped.
    EXPECT_GT(relaunch.size(), 240u);
    // The search includes the closing quote, so a line simply chopped at 255 bytes would fail.
    EXPECT_NE(relaunch.find("|65535|-2147483648|-1|-1\""), std::string::npos) << relaunch;
}

// Builds a record that is zero apart from the given fields, so its status is 0. The texts are
// copied without a length check, so they must fit their arrays together with the NUL.
PlayerRecord Player(int uid, int chair, const char* name, const char* tag = "", int lookOn = 0)
{
    PlayerRecord r{};
    r.nUserId = uid;
    r.nChairNo = chair;
    r.nLookOn = lookOn;
    std::strcpy(r.szName, name);
    std::strcpy(r.szTag, tag);
    return r;
}

// Lays out the hall's start-up data in its normal form: room, table, players, then lookers, as raw
// records without gaps. Room and table take 620 bytes together and each player 320. A
// nPlayersClaimed of 0 or more overrides the count in the table record, so that a test can claim
// more players than it appends; a negative one takes the real count.
std::vector<BYTE> NormalStartup(const RoomRecord& room, const std::vector<PlayerRecord>& players,
                                const std::vector<PlayerRecord>& lookers, int nPlayersClaimed = -1)
{
    TableRecord table{};
    table.nTableNo = 2;
    table.nPlayerCount = nPlayersClaimed < 0 ? static_cast<int>(players.size()) : nPlayersClaimed;
    table.nLookerCount = static_cast<int>(lookers.size());
    std::vector<BYTE> data(sizeof(room) + sizeof(table));
    std::memcpy(data.data(), &room, sizeof(room));
    std::memcpy(data.data() + sizeof(room), &table, sizeof(table));
    // Players must come before lookers, since the records are told apart by the two counts in the
    // table record.
    for (const auto* list : {&players, &lookers})
        for (const PlayerRecord& r : *list)
            data.insert(data.end(), reinterpret_cast<const BYTE*>(&r), reinterpret_cast<const BYTE*>(&r) + sizeof(r));
    return data;
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string strError;
        // Makes the session user 1001 in chair 1, not looking on. The own record in the start-up
        // data is held against these values.
        ASSERT_EQ(session.ParseCommandLine("30|h|0|77|1|1001|2|1|0", 21468, strError), CommandLineResult::Ok);
    }
    CGameSession session;
};

TEST_F(StartupTest, TheOwnRecordMustSitInTheCommandLinesChairAndLookOnState)
{
    RoomRecord room{};
    std::string strError;
    // The vector is a temporary, but it lives until the whole statement ends, so the pointer stays
    // valid during the call.
    EXPECT_TRUE(session.LoadStartup(NormalStartup(room, {Player(1001, 1, "me"), Player(7, 3, "you")}, {}).data(),
                                    620 + 640, strError));
    EXPECT_EQ(session.GetPlayerCount(), 2);
    EXPECT_STREQ(session.GetChairUserName(3), "you");
    // The three refusals differ from a good record in one point each: chair 2 instead of 1,
    // look-on 1 instead of 0, and user 5 instead of 1001.
    EXPECT_FALSE(session.LoadStartup(NormalStartup(room, {Player(1001, 2, "me")}, {}).data(), 620 + 320, strError));
    EXPECT_FALSE(session.LoadStartup(NormalStartup(room, {Player(1001, 1, "me", "", 1)}, {}).data(), 620 + 320,
                                     strError));
    EXPECT_FALSE(session.LoadStartup(NormalStartup(room, {Player(5, 1, "not me")}, {}).data(), 620 + 320, strError));
}

TEST_F(StartupTest, DataThatDoesNotFitItsFormIsRefusedWithoutReadingPastIt)
{
    RoomRecord room{};
    std::string strError;
    const std::vector<BYTE> good = NormalStartup(room, {Player(1001, 1, "me")}, {});
    // One byte less than room and table need; the next call cuts the last byte off the player's
    // record instead.
    EXPECT_FALSE(session.LoadStartup(good.data(), 619, strError));
    EXPECT_FALSE(session.LoadStartup(good.data(), static_cast<DWORD>(good.size()) - 1, strError));
    // Nine players are claimed but only one record follows, so a loader that trusted the count
    // would read past the end.
    const std::vector<BYTE> claims9 = NormalStartup(room, {Player(1001, 1, "me")}, {}, 9);
    EXPECT_FALSE(session.LoadStartup(claims9.data(), static_cast<DWORD>(claims9.size()), strError));
    // The flag announces a name list behind the records, and none is appended.
    room.nNameListFlag = 1;
    const std::vector<BYTE> noList = NormalStartup(room, {Player(1001, 1, "me")}, {});
    EXPECT_FALSE(session.LoadStartup(noList.data(), static_cast<DWORD>(noList.size()), strError));
    // A chair no table has, and a name without its NUL, are not copied as they are.
    PlayerRecord odd = Player(9, 12, "x");
    PlayerRecord noNul = Player(1001, 1, "");
    // Fills the array to its last byte, so nothing inside it ends the text.
    std::memset(noNul.szName, 'A', sizeof(noNul.szName));
    room.nNameListFlag = 0;
    const std::vector<BYTE> data = NormalStartup(room, {noNul, odd}, {});
    EXPECT_TRUE(session.LoadStartup(data.data(), static_cast<DWORD>(data.size()), strError)) << strError;
    // The record for chair 12 is skipped without refusing the rest, so one of the two players
    // remains.
    EXPECT_EQ(session.GetPlayerCount(), 1);
    // The last byte gives way to the NUL, which leaves 31 characters.
    EXPECT_EQ(session.GetChairUserName(1).GetLength(), 31);
}

TEST_F(StartupTest, LeftOutPlayersNameListAndLookers)
{
    RoomRecord room{};
    room.dwOptions = ROOM_OPTION_BIT40;
    room.nNameListFlag = 1;
    PlayerRecord gone = Player(7, 3, "gone");
    gone.nStatus = PLAYER_STATUS_LEFT_OUT;
    std::vector<BYTE> data = NormalStartup(room, {Player(1001, 1, "me"), gone}, {Player(50, 1, "looker", "", 1)});
    // The array is zero behind the text and is appended whole, because the list takes up its full
    // fixed size in the data.
    char names[NAME_LIST_SIZE] = "新手|入门||高手";
    data.insert(data.end(), names, names + sizeof(names));
    std::string strError;
    ASSERT_TRUE(session.LoadStartup(data.data(), static_cast<DWORD>(data.size()), strError)) << strError;
    // The table record still claims two players; the one left out is not counted.
    EXPECT_EQ(session.GetPlayerCount(), 1);
    EXPECT_FALSE(session.IsChairTaken(3));
    EXPECT_TRUE(session.IsLookerId(50));
    EXPECT_STREQ(session.GetNameListText(1), "入门");
    EXPECT_STREQ(session.GetNameListText(3), ""); // the list ends at its first empty text
    // With forced exit switched off the player of status 12 stays.
    room.dwOptions = ROOM_OPTION_BIT40 | ROOM_OPTION_FORCE_EXIT_OFF;
    // The room record is at the very start of the data, so overwriting it changes the options and
    // leaves the players, the looker and the name list as they were.
    std::memcpy(data.data(), &room, sizeof(room));
    ASSERT_TRUE(session.LoadStartup(data.data(), static_cast<DWORD>(data.size()), strError));
    EXPECT_TRUE(session.IsChairTaken(3));
}

TEST_F(StartupTest, TournamentFormSitsThePlayerInChairZero)
{
    // The tournament form has a fixed size: 572 and 176 bytes come before a single 320-byte player
    // record, and a block of 1480 follows, with the match name 72 bytes into it.
    std::vector<BYTE> data(572 + 176 + 320 + 1480);
    const PlayerRecord me = Player(1001, 3, "me");
    std::memcpy(data.data() + 572 + 176, &me, sizeof(me));
    std::strcpy(reinterpret_cast<char*>(data.data()) + 572 + 176 + 320 + 72, "本地锦标赛");
    std::string strError;
    EXPECT_FALSE(session.LoadMatchStartup(data.data(), static_cast<DWORD>(data.size()) - 16, strError));
    ASSERT_TRUE(session.LoadMatchStartup(data.data(), static_cast<DWORD>(data.size()), strError));
    // Neither the record's chair 3 nor the command line's chair 1 is kept.
    EXPECT_EQ(session.GetChairNo(), 0);
    EXPECT_EQ(session.GetChairUserId(0), 1001);
    EXPECT_STREQ(session.GetMatchName(), "本地锦标赛");
}

// A session starts from zeros but its table and chair (none yet), whatever the memory it is made in held: sessions
// are filled with other bytes and dropped before each fresh one, and a used one is reset.
TEST(SessionLookupTest, AFreshOrResetSessionIsZerosButItsTableAndChair)
{
    GameSessionData expected;
    // The comparison goes over raw bytes, padding included, so the expected data is cleared as a
    // whole before the two exceptions are set.
    std::memset(&expected, 0, sizeof(expected));
    expected.cmd.nTableNo = -1;
    expected.cmd.nChairNo = -1;
    for (int round = 0; round < 4; ++round) {
        // Leaves non-zero bytes where the next session may be placed, with another value each time
        // from 0xA5 to 0xA8. Without this, a member that is never set could pass by finding zeros.
        for (int i = 0; i < 4; ++i) {
            CGameSession used;
            std::memset(&used.Data(), 0xA5 + i, sizeof(GameSessionData));
        }
        CGameSession session;
        EXPECT_EQ(std::memcmp(&session.Data(), &expected, sizeof(expected)), 0) << "fresh, round " << round;
        std::memset(&session.Data(), 0x5A, sizeof(GameSessionData));
        session.Reset();
        EXPECT_EQ(std::memcmp(&session.Data(), &expected, sizeof(expected)), 0) << "reset, round " << round;
    }
}

// Puts user 10 in chair 2 and in a looker slot at once, so each look-up shows which of the two
// records it goes by.
TEST(SessionLookupTest, ChairsComeBeforeLookers)
{
    CGameSession session;
    *session.ChairSlot(2) = Player(10, 2, "ten", "tag");
    // Set after the slot is assigned, since Player returns a record with all flags at zero.
    session.ChairSlot(2)->nUserFlags = 0x1000;
    *session.LookerSlot(0) = Player(10, 2, "ten as looker", "", 1);
    session.LookerSlot(0)->nUserFlags = 0;
    *session.ChairSlot(1) = Player(11, 1, "eleven");
    EXPECT_TRUE(session.IsPlayerId(10));
    // The looker slot does hold this id, but the chair is found first.
    EXPECT_FALSE(session.IsLookerId(10));
    EXPECT_FALSE(session.IsUserFlag1000(10)); // the looker record's bit decides
    // The tag is added in brackets only when there is one, as the next line shows for a player
    // without.
    EXPECT_STREQ(session.GetChairUserLabel(2), "ten[tag]");
    EXPECT_STREQ(session.GetChairUserLabel(1), "eleven");
    EXPECT_EQ(session.GetUserChair(11), 1);
    EXPECT_EQ(session.GetUserChair(12), -1);
    EXPECT_STREQ(session.GetUserName(12), "");
    // Empty slots hold user id 0, so a plain comparison would find one of them; 0 has to count as
    // nobody.
    EXPECT_EQ(session.FindUser(0), nullptr);
    EXPECT_EQ(session.ChairSlot(8), nullptr);
}

TEST(SessionConversionTest, UnpackTakesTheLevelTextAndExperience)
{
    CGameSession session;
    // The length of 6 is five characters and the NUL. Level ids count from 0, so level 2 below is
    // "c".
    session.SetNameList("a|b|c", 6);
    CompactPlayerRecord compact{};
    compact.nUserId = 3;
    compact.nLevelId = 2;
    compact.nTimeValue = 119;
    std::strcpy(compact.szName, "x");
    PlayerRecord out{};
    session.UnpackPlayerRecord(compact, out);
    EXPECT_STREQ(out.szLevelText, "c");
    EXPECT_EQ(out.nExperience, 1);
    CompactPlayerRecord back{};
    session.PackPlayerRecord(out, back);
    // The experience of 1 could not give 119 back, so the record has to carry the exact time value
    // as well for the round trip to match.
    EXPECT_EQ(std::memcmp(&back, &compact, sizeof(back)), 0);
}

TEST(SessionLoaderTest, ServerBodiesAreBoundedByTheirLength)
{
    CGameSession session;
    std::string strError;
    ASSERT_EQ(session.ParseCommandLine("30|h|0|77|1|1001|2|1|0", 21468, strError), CommandLineResult::Ok);
    // A head of 64 bytes and two compact records of 136 bytes each.
    std::vector<BYTE> body(64 + 2 * 136);
    // The second word is the table number, 5, and the third, at offset 8, the record count, 2.
    const int32_t words[] = {0, 5, 2, 9, 1001};
    std::memcpy(body.data(), words, sizeof(words));
    CompactPlayerRecord r{};
    r.nUserId = 1001;
    // Puts the own user into the second record, index 1, which is the chair expected below.
    std::memcpy(body.data() + 64 + 136, &r, sizeof(r));
    // Decodes only the first nLength bytes, so one buffer serves as both the whole and the cut
    // body.
    auto table = [&](size_t nLength) {
        TableRecordsMessage m;
        Decode(std::span<const BYTE>(body.data(), nLength), m);
        return m;
    };
    // One byte short of the two records that the head claims.
    EXPECT_FALSE(session.LoadTableRecords(table(body.size() - 1)));
    ASSERT_TRUE(session.LoadTableRecords(table(body.size())));
    EXPECT_EQ(session.GetChairNo(), 1);
    EXPECT_EQ(session.GetTableNo(), 5);
    // A count beyond a table's chairs is refused.
    const int32_t many = 200;
    std::memcpy(body.data() + 8, &many, 4);
    EXPECT_FALSE(session.LoadTableRecords(table(body.size())));
    // A head of 244 bytes and room for exactly one player record of 288.
    std::vector<BYTE> start(244 + 288);
    const int32_t head[] = {7, 99, 4, 9}; // claims 9 players, holds 1
    std::memcpy(start.data(), head, sizeof(head));
    const int32_t me = 1001;
    // The user id is the first field of the record.
    std::memcpy(start.data() + 244, &me, 4);
    MatchStartMessage round;
    ASSERT_TRUE(Decode(start, round));
    ASSERT_TRUE(session.SetMatchStart(round));
    // Here a count that is too high is not refused: the players are limited to the one record that
    // the body holds.
    EXPECT_EQ(session.GetPlayerCount(), 1);
    EXPECT_EQ(session.GetChairNo(), 0);
    EXPECT_EQ(session.GetTableNo(), 4);
}

} // namespace
