// Tournaments at the game server in-process: the entry replies as the room stands, sign-ups and withdrawals
// with their fee, and a whole match of eight (the server plays every chair) from the sign-up to the results,
// read at the offsets the client reads; the prizes and rank points in the database.
#include <gtest/gtest.h>

#include <cstring>

#include <map>
#include <set>
#include <string>

#include "peers/LedgerCheck.h"
#include "peers/NotificationReader.h"
#include "peers/RequestBodies.h"
#include "peers/ServerHarness.h"
#include "support/TempFolder.h"

namespace {

using reader::Word;
using requests::Body;

// Plays tournaments against a game server in the same process, through the requests a client would
// send, and checks the reply codes, the messages recorded for each connection and the database.
// Start writes a rooms file and restarts the harness's server on it; Enter, Silver and
// LastOutcomeText then show how the room, the account and the last answer stand. PlayTheMatch
// takes one player from the sign-up to the final result and walks through everything its
// connection was sent. The bodies are read as words at fixed byte offsets.
constexpr int32_t NORMAL_ROOM = 1;
constexpr int32_t MATCH_ROOM = 7;
// Fee, prize and starting silver repeat the numbers written out in Rooms; change both together.
constexpr int32_t FEE = 100;
constexpr int32_t PRIZE = 1000;
constexpr int32_t START_SILVER = 1000;

// A normal room and a tournament room of eight whose chairs the server plays; a second tournament room
// whose fee nobody can pay.
std::string Rooms(int nStartSeconds, int nPlayers = 8)
{
    // The section number is not the room's id: Room2 has id 7 and Room3 has id 8. Room 8 asks a
    // fee of 5000 from players who start with 1000, so no new player can pay it.
    return "[Rooms]\nCount=3\n[Room1]\nId=1\nTables=2\n"
           "[Room2]\nId=7\nTables=2\nStartSilver=1000\nMatch=1\nMatchPlayers=" +
           std::to_string(nPlayers) + "\nMatchStartSeconds=" + std::to_string(nStartSeconds) +
           "\nMatchFee=100\nMatchPrize=1000\nMatchPause=0\nMatchAutoPlay=1\n"
           "[Room3]\nId=8\nTables=1\nStartSilver=1000\nMatch=1\nMatchPlayers=4\nMatchFee=5000\n";
}

class MatchTest : public ServerHarness {
protected:
    // Each call writes rooms.ini anew and restarts the server. Without a database path of its own
    // a test uses players.db in the fixture's folder, and a second Start there would find the
    // accounts of the first.
    void Start(const std::string& strRooms, uint64_t nSeed = 11, const std::string& strDatabase = {})
    {
        ASSERT_TRUE(m_folder.Write("rooms.ini", strRooms));
        GameServerOptions options;
        std::string error;
        ASSERT_TRUE(options.rooms.Load(m_folder.File("rooms.ini"), error)) << error;
        // No thinking time keeps a whole match short, and the fixed seed makes its outcome
        // repeatable, which the expected places rely on.
        options.dwThinkMs = 0;
        options.bSeeded = true;
        options.nSeed = nSeed;
        options.strDatabasePath = strDatabase.empty() ? m_folder.File("players.db") : strDatabase;
        Restart(options);
    }
    // The code tells how the player stands: 210521 offers the sign-up, 210500 gives a signed-up
    // player its seat, 210537 follows a withdrawal, 210540 means signed up but away at the begin,
    // and 210533 that the match began without this player. The same user may enter again on the
    // same connection, so tests use this to ask for the state.
    DWORD Enter(DWORD dwConnection, int32_t nUserId, Body* pReply = nullptr, int32_t nRoom = MATCH_ROOM)
    {
        ServerReply reply = Request(dwConnection, 201220, requests::MatchEntry(nUserId, nRoom));
        if (pReply) *pReply = reply.body;
        return reply.dwResultCode;
    }
    // The text at offset 16 of the last sign-up or withdrawal outcome sent to the connection.
    std::string LastOutcomeText(DWORD dwConnection, DWORD dwId)
    {
        std::vector<Sent> got = SentWithId(dwConnection, dwId);
        // 17 bytes are the 16 before the text and at least one of the text itself. The text is
        // read up to its NUL.
        if (got.empty() || got.back().body.size() < 17) return "(none)";
        return std::string(reinterpret_cast<const char*>(got.back().body.data() + 16));
    }
    int32_t Silver(int32_t nUserId)
    {
        PlayerAccount a;
        // -1 marks a user the store does not know, which cannot be mistaken for an empty purse of
        // 0.
        return m_server.GetStore().Find(nUserId, a) ? a.nSilver : -1;
    }
    // One person signs up for the match of eight and plays it out to its result: its place, as the seed gives it.
    void PlayTheMatch(int nExpectedRank, const std::string& db)
    {
        const DWORD me = 1;
        const int32_t nMe = 3301;
        ASSERT_EQ(Enter(me, nMe), 210521u);
        Request(me, 201231, requests::MatchSign(nMe, MATCH_ROOM), false);
        ASSERT_EQ(Enter(me, nMe), 210500u);
        // 211199 announces the begin. The player reports ready only after it, and 211191, the
        // player's own result, is the last thing waited for.
        ASSERT_TRUE(WaitFor([&] { return !SentWithId(me, 211199).empty(); }, 5000));
        Request(me, 201221, requests::MatchReady(nMe, MATCH_ROOM), false);
        ASSERT_TRUE(WaitFor([&] { return !SentWithId(me, 211191).empty(); }, 120000)) << "the match reached its end";

        // What the connection saw, in order: each round's table, its game, the standing; the end and the result.
        int nRound = 0, nMyChair = -1;
        bool bPromoted = false, bEnded = false;
        std::set<int32_t> field;
        // The messages are walked in the order they were sent; nRound, bPromoted and bEnded carry
        // what earlier ones said to the checks on later ones.
        for (const Sent& s : SentTo(me)) {
            const Body& b = s.body;
            switch (s.dwId) {
            case 211150: {
                // A head of 244 bytes and four chairs of 288 each, 1396 in all.
                ASSERT_EQ(b.size(), 244u + 4 * 288u);
                EXPECT_EQ(Word(b, 0), MATCH_ROOM);
                EXPECT_EQ(Word(b, 12), 4) << "players";
                // Counted up before comparing, so the first table must say 1 and the next 2; a
                // round skipped or told twice fails.
                EXPECT_EQ(Word(b, 224), ++nRound) << "the round";
                // The player may sit elsewhere in each round, so the chair is looked up afresh at
                // every table.
                nMyChair = -1;
                for (int c = 0; c < 4; c++)
                    if (Word(b, 244 + 288 * static_cast<size_t>(c)) == nMe) nMyChair = c;
                EXPECT_GE(nMyChair, 0) << "the player sits at the table it is told";
                break;
            }
            case 211080: {
                reader::GameResult r;
                ASSERT_TRUE(reader::ReadGameResult(b, r));
                EXPECT_EQ(Word(b, 8), 4) << "the players of the tournament table";
                for (int c = 0; c < 4; c++)
                    EXPECT_EQ(r.nOldSilver[c], r.nOldScores[c]) << "match points both ways";
                break;
            }
            case 211170: {
                const int n = Word(b, 4);
                // A head of 24 bytes and 64 for each player: eight players make 536, and the
                // second entry starts at 88.
                ASSERT_EQ(b.size(), 24u + 64u * static_cast<size_t>(n));
                EXPECT_EQ(n, 8);
                std::set<int32_t> ranks;
                int nOut = 0;
                for (int i = 0; i < n; i++) {
                    const size_t at = 24 + 64 * static_cast<size_t>(i);
                    // Within an entry the user id is at 0, the place at 12 and the mark for being
                    // out at 20. The ids of all standings go into one set, so a stranger in a
                    // later standing would push it past eight.
                    field.insert(Word(b, at));
                    ranks.insert(Word(b, at + 12));
                    // The mark is 1 for a player who is out, so the sum counts them: with four out
                    // of eight, the head must say 4 remain.
                    nOut += Word(b, at + 20);
                    // The list shows the name from byte 32 of the entry.
                    EXPECT_NE(strnlen(reinterpret_cast<const char*>(b.data() + at + 32), 32), 0u) << "a name";
                }
                EXPECT_EQ(ranks.size(), static_cast<size_t>(n)) << "one place each";
                EXPECT_EQ(Word(b, 12), n - nOut) << "the players still in the tournament";
                break;
            }
            case 211220:
                if (Word(b, 16) == 0) bPromoted = true; // a line, not the waiting picture
                // Four of the eight go on from the first round; after the final nobody does.
                EXPECT_EQ(Word(b, 24), nRound == 1 ? 4 : 0) << "the places that go on";
                break;
            case 211190:
                bEnded = true;
                break;
            case 211191: {
                ASSERT_TRUE(bEnded) << "the end comes before the result";
                ASSERT_EQ(b.size(), 224u);
                EXPECT_EQ(Word(b, 12), nMe);
                const int nRank = Word(b, 20);
                EXPECT_EQ(nRank, nExpectedRank);
                // Places 1 to 4 belong to those who reached the final and the rest to those out in
                // the first round, so place, promotion and number of rounds must agree.
                EXPECT_EQ(nRank <= 4, bPromoted) << "the final's four were promoted";
                EXPECT_EQ(nRound, bPromoted ? 2 : 1);
                // First place gets 1000, second 500, third 250 and the others nothing.
                const int32_t nPrize = nRank == 1 ? PRIZE : nRank == 2 ? PRIZE / 2 : nRank == 3 ? PRIZE / 4 : 0;
                // Places 1 to 4 earn 40, 30, 20 and 10 points. Place 7 would come to 40 - 60 =
                // -20, which is held at 0.
                const int32_t nGained = std::max(0, 40 - 10 * (nRank - 1));
                EXPECT_EQ(Word(b, 32), nPrize);
                EXPECT_EQ(Word(b, 24), nGained);
                // The total equals the gain because the player begins with no points, which needs
                // a fresh database.
                EXPECT_EQ(Word(b, 184), nGained) << "the new rank points";
                EXPECT_EQ(Word(b, 188), 100);
                // The others play on to the final's end, which stores every place.
                ASSERT_TRUE(WaitFor([&] { return m_server.FindMatch(MATCH_ROOM)->GetState() == 600; }, 60000));
                // The server is stopped before the file is read. CheckLedger adds up grants, game
                // changes and penalties, so the fee and the prize must be on record in one of
                // these.
                m_server.Stop();
                CheckLedger(db);
                // The winner ends with 1000 - 100 + 1000 = 1900, a player without a prize with
                // 900.
                EXPECT_EQ(QueryFile(db, "SELECT silver FROM players WHERE user_id = 3301"),
                          START_SILVER - FEE + nPrize);
                EXPECT_EQ(QueryFile(db, "SELECT rank_points FROM match_standing WHERE user_id = 3301"), nGained);
                EXPECT_EQ(QueryFile(db, "SELECT COUNT(*) FROM match_results"), 8) << "every place of the field";
                // 1000 + 500 + 250 = 1750, whoever took the places, computer players included.
                EXPECT_EQ(QueryFile(db, "SELECT SUM(prize) FROM match_results"), PRIZE + PRIZE / 2 + PRIZE / 4);
                EXPECT_EQ(QueryFile(db, "SELECT COUNT(*) FROM games"), 0) << "match games leave the records alone";
                break;
            }
            default:
                break;
            }
        }
        EXPECT_EQ(field.size(), 8u);
        EXPECT_TRUE(field.count(nMe));
    }
    TempFolder m_folder;
};

TEST_F(MatchTest, SignUpsAndWithdrawalsAreAnsweredAsTheRoomStands)
{
    // A start 600 seconds away keeps the match from beginning during the test, and a field of four
    // is quickly filled.
    Start(Rooms(600, 4));
    const DWORD me = 1;
    const int32_t nMe = 3001;
    ASSERT_EQ(Enter(me, nMe), 210521u) << "not signed up: the sign-up is offered";
    // The steps build on one another and must keep their order: the silver goes 1000, 900, 900,
    // 1000, 900.
    const struct {
        const char* pszName;
        DWORD dwRequest;
        DWORD dwAnswer;
        const char* pszText; // at offset 16; null: not read
        int32_t nSilverAfter;
        DWORD dwEntry; // the entry reply afterwards
    } kSteps[] = {
        {"a withdrawal before any sign-up", 201232, 211206, "您还没有报名", START_SILVER, 210521},
        {"a sign-up pays the fee", 201231, 211203, nullptr, START_SILVER - FEE, 210500},
        {"a second sign-up", 201231, 211205, "您已经报名了", START_SILVER - FEE, 210500},
        {"a withdrawal gives the fee back", 201232, 211204, nullptr, START_SILVER, 210537},
        {"a sign-up after the withdrawal", 201231, 211203, nullptr, START_SILVER - FEE, 210500},
    };
    for (const auto& step : kSteps) {
        // 211203 is expected in two of the steps, so its presence alone proves nothing; each step
        // must add exactly one answer.
        const size_t nBefore = SentWithId(me, step.dwAnswer).size();
        // The request succeeds even when the sign-up is turned down; the outcome comes as a
        // message of its own.
        ASSERT_EQ(Request(me, step.dwRequest, requests::MatchSign(nMe, MATCH_ROOM), false).dwResultCode, RC_SUCCESS)
            << step.pszName;
        ASSERT_EQ(SentWithId(me, step.dwAnswer).size(), nBefore + 1) << step.pszName;
        if (step.pszText) {
            EXPECT_EQ(LastOutcomeText(me, step.dwAnswer), step.pszText) << step.pszName;
        }
        EXPECT_EQ(Silver(nMe), step.nSilverAfter) << step.pszName;
        EXPECT_EQ(Enter(me, nMe), step.dwEntry) << step.pszName;
    }
    std::vector<Sent> counts = SentWithId(me, 211242);
    ASSERT_FALSE(counts.empty());
    // Signing up, withdrawing and signing up again counts as one.
    EXPECT_EQ(Word(counts.back().body, 8), 1) << "the sign-ups so far";

    // The field of four fills; the fifth is turned away, and so is one who cannot pay.
    for (DWORD c = 2; c <= 4; c++) {
        // Users 3002 to 3004 join 3001, who is still signed up, and make the field four.
        ASSERT_EQ(Enter(c, 3000 + static_cast<int32_t>(c)), 210521u);
        Request(c, 201231, requests::MatchSign(3000 + static_cast<int32_t>(c), MATCH_ROOM), false);
        EXPECT_FALSE(SentWithId(c, 211203).empty());
    }
    ASSERT_EQ(Enter(5, 3005), 210521u);
    Request(5, 201231, requests::MatchSign(3005, MATCH_ROOM), false);
    EXPECT_EQ(LastOutcomeText(5, 211205), "报名人数已满");
    ASSERT_EQ(Enter(6, 3006, nullptr, 8), 210521u);
    Request(6, 201231, requests::MatchSign(3006, 8), false);
    EXPECT_EQ(LastOutcomeText(6, 211205), "您的银子不够交报名费");
    EXPECT_EQ(Silver(3006), START_SILVER);

    // Requests that are refused change nothing.
    EXPECT_EQ(Request(5, 201231, requests::MatchSign(nMe, MATCH_ROOM), false).dwResultCode, RC_NO_PERMISSION)
        << "a sign-up for another user";
    EXPECT_EQ(Request(5, 201231, Body(40, 0), false).dwResultCode, RC_INVALID_PARAM) << "a body cut short";
    // Connection 9 has entered no room at this point, so the sign-up has nothing to belong to.
    EXPECT_EQ(Request(9, 201231, requests::MatchSign(3009, MATCH_ROOM), false).dwResultCode, RC_OBJECT_NOT_FOUND)
        << "before the entry";
    EXPECT_EQ(Enter(9, 3009, nullptr, NORMAL_ROOM), RC_ENTER_FAILED_210060) << "a normal room is not entered so";
    EXPECT_EQ(Enter(5, 3001), RC_OBJECT_EXISTS) << "another user on a connection that entered";
    EXPECT_EQ(Request(9, 200110, requests::Login({3009, MATCH_ROOM, 0, 0})).dwResultCode, RC_ENTER_FAILED_210060)
        << "a tournament room is not logged into";
    Body lookOn = requests::MatchEntry(3009, MATCH_ROOM);
    // The word at byte 60 of the entry request asks to look on.
    requests::Put(lookOn, 60, 1);
    EXPECT_EQ(Request(9, 201220, lookOn).dwResultCode, RC_ENTER_FAILED_210060) << "nobody looks on at a match";
    EXPECT_EQ(Silver(nMe), START_SILVER - FEE);
    // Connection 1 still has just the two accepted sign-ups from the steps above.
    EXPECT_EQ(SentWithId(1, 211203).size(), 2u);
}

TEST_F(MatchTest, TheSeatReplyCarriesThePlayerAndTheCountdown)
{
    Start(Rooms(600));
    const int32_t nMe = 3101;
    ASSERT_EQ(Enter(1, nMe), 210521u);
    Request(1, 201231, requests::MatchSign(nMe, MATCH_ROOM), false);
    Body seat;
    ASSERT_EQ(Enter(1, nMe, &seat), 210500u);
    // 260 + 17 * 4 = 328.
    ASSERT_EQ(seat.size(), 328u) << "the player's record to byte 260, then 17 status words";
    EXPECT_EQ(Word(seat, 0), nMe);
    EXPECT_STREQ(reinterpret_cast<const char*>(seat.data() + 20), "牌友3101");
    EXPECT_EQ(Word(seat, 260), MATCH_ROOM);
    // The status words start with the room at 260; the state is the third, at 268. It reads 100
    // here and 500 once the match is running.
    EXPECT_EQ(Word(seat, 268), 100) << "signing up";
    // The lower bound leaves some ten seconds for a slow machine between the start and this reply.
    EXPECT_GT(Word(seat, 292), 590) << "the seconds to the start";
    EXPECT_LE(Word(seat, 292), 600);
    EXPECT_EQ(Word(seat, 296), 100) << "rank points of the next level";
    EXPECT_EQ(Word(seat, 304), 1) << "sign-ups";

    // The detail of a player of the match: the 160-byte block.
    ASSERT_EQ(Request(1, 201230, requests::MatchDetail(MATCH_ROOM, nMe, nMe), false).dwResultCode, RC_SUCCESS);
    std::vector<Sent> detail = SentWithId(1, 211241);
    ASSERT_EQ(detail.size(), 1u);
    ASSERT_EQ(detail[0].body.size(), 160u);
    // The id at 0 and the name at 20 lie where the seat reply has them too.
    EXPECT_EQ(Word(detail[0].body, 0), nMe);
    EXPECT_STREQ(reinterpret_cast<const char*>(detail[0].body.data() + 20), "牌友3101");
    EXPECT_EQ(Word(detail[0].body, 76), 100);
    Request(1, 201230, requests::MatchDetail(MATCH_ROOM, nMe, 424242), false);
    // The earlier detail is still the only one: an unknown player gets no message.
    EXPECT_EQ(SentWithId(1, 211241).size(), 1u) << "nobody of that id plays";
    // The second argument is the one who asks and must be the connection's own user; the third is
    // the player asked about.
    EXPECT_EQ(Request(1, 201230, requests::MatchDetail(MATCH_ROOM, nMe + 1, nMe), false).dwResultCode,
              RC_NO_PERMISSION);
}

TEST_F(MatchTest, ASignUpAwayAtTheBeginIsLateAndGetsItsFeeBack)
{
    // The match begins after one second, so both sign-ups below have to be in by then.
    Start(Rooms(1));
    std::string error;
    // Signs the user up at the server itself, with no connection, so 3201 is on the list without
    // having entered the room.
    ASSERT_TRUE(m_server.SignUpForMatch(MATCH_ROOM, 3201, "", error)) << error;
    EXPECT_EQ(Silver(3201), START_SILVER - FEE);
    EXPECT_FALSE(m_server.SignUpForMatch(MATCH_ROOM, 3201, "", error)) << "twice";
    EXPECT_FALSE(m_server.SignUpForMatch(NORMAL_ROOM, 3201, "", error)) << "no tournament there";
    ASSERT_EQ(Enter(2, 3202), 210521u);
    Request(2, 201231, requests::MatchSign(3202, MATCH_ROOM), false);
    ASSERT_TRUE(WaitFor([&] { return !SentWithId(2, 211199).empty(); }, 5000)) << "the match begins";
    EXPECT_EQ(Word(SentWithId(2, 211199)[0].body, 8), 8) << "the field, filled by computer players";
    // 3201 and 3203 are both shut out, but with different codes: one had signed up and gets its
    // fee back, the other had not.
    EXPECT_EQ(Enter(3, 3201), 210540u) << "signed up, but away when it began";
    EXPECT_EQ(Silver(3201), START_SILVER);
    EXPECT_EQ(Enter(4, 3203), 210533u) << "it began without this one";
    Body seat;
    EXPECT_EQ(Enter(2, 3202, &seat), 210500u);
    EXPECT_EQ(Word(seat, 268), 500) << "running";
}

TEST_F(MatchTest, AMatchOfEightRunsFromTheSignUpToTheResult)
{
    // The seeds give one player the final and its first place, another its end in the first round.
    const struct {
        // The places follow from the seeds, so a change in how the server uses its random numbers
        // can call for new pairs. Seed 11 covers two rounds and the top prize, seed 1 an exit
        // after one round with neither prize nor points.
        uint64_t nSeed;
        int nRank;
    } kCases[] = {{11, 1}, {1, 7}};
    for (const auto& c : kCases) {
        SCOPED_TRACE("seed " + std::to_string(c.nSeed));
        // A database for each seed: player 3301 takes part in both matches, and silver or points
        // from the first would upset the sums of the second.
        TempFolder folder;
        Start(Rooms(1), c.nSeed, folder.File("players.db"));
        PlayTheMatch(c.nRank, folder.File("players.db"));
    }
}

} // namespace
