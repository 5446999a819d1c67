// Leaving a running game: one person asks the table, another answers; agreed, the asker leaves free, refused,
// quitting is a forced exit whose penalty the others are told and the database keeps. Operator notices reach the
// sessions of a room.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "peers/LedgerCheck.h"
#include "peers/NotificationReader.h"
#include "peers/RequestBodies.h"
#include "peers/ServerHarness.h"
#include "support/TempFolder.h"

namespace {

using reader::Word;
using requests::Body;
using requests::Identity;

// Has to equal ForcedExitScore in the rooms.ini that Start writes, since the expected score after
// a forced exit is computed from it. The same holds for the silver below and ForcedExitSilver.
constexpr int32_t PENALTY_SCORE = 10;
constexpr int32_t PENALTY_SILVER = 100;

// Session 1 is the asker and session 2 the other person throughout. A test calls Start first, for
// the room and its database, then SeatBoth if it needs a running game. A failed ASSERT inside
// these helpers ends only the helper, and the test body goes on.
class TableExitTest : public ServerHarness {
protected:
    void Start(TempFolder& folder)
    {
        ASSERT_TRUE(folder.Write("rooms.ini", "[Room1]\nId=1\nTables=2\nStartSilver=1000\nMinSilver=100\n"
                                              "ForcedExitScore=10\nForcedExitSilver=100\n"));
        GameServerOptions options;
        std::string error;
        ASSERT_TRUE(options.rooms.Load(folder.File("rooms.ini"), error)) << error;
        options.dwThinkMs = 0;
        options.bSeeded = true;
        options.nSeed = 5;
        options.strDatabasePath = folder.File("players.db");
        Restart(options);
    }
    // Both people seated at one table with two computer players, their game begun.
    void SeatBoth()
    {
        ASSERT_EQ(Request(1, 200110, requests::Login(m_asker)).dwResultCode, 210200u);
        ASSERT_EQ(Request(2, 200110, requests::Login(m_other)).dwResultCode, 210200u);
        Request(1, 201160, requests::WithIdentity(32, m_asker), false);
        Request(2, 201160, requests::WithIdentity(32, m_other), false);
        // Exit requests need a running game, so this holds the test until both sessions have been
        // sent the message that begins it.
        ASSERT_TRUE(WaitFor([&] { return !SentWithId(1, 211040).empty() && !SentWithId(2, 211040).empty(); }));
    }
    // Tells the two states apart by its code: RPL_EXIT_QUERY_OK while leaving still falls under
    // the quit rules, RC_SUCCESS once everybody has agreed.
    DWORD ExitQuery() { return Request(1, 201130, requests::WithIdentity(32, m_asker)).dwResultCode; }
    // The other person's reply to the asker: the asker's id at 16 says whose request is answered,
    // and 20 holds 1 for yes or 0 for no. The notice passed on to the asker is checked at the same
    // offsets.
    Body Answer(int32_t nAgree)
    {
        Body b = requests::WithIdentity(40, m_other);
        requests::Put(b, 16, m_asker.nUserId);
        requests::Put(b, 20, nAgree);
        return b;
    }

    // The asker sits in chair 0, so the checks below read index 0 of the result arrays and bit 0
    // of the skipped chairs.
    const Identity m_asker = {4001, 1, 0, 0};
    const Identity m_other = {4002, 1, 0, 1};
};

TEST_F(TableExitTest, AnAgreedExitIsFreeAndARefusedOneCostsThePenalty)
{
    const struct {
        const char* pszName;
        int32_t nAnswer;
        bool bPenalty;
    } kCases[] = {{"agreed", 1, false}, {"refused", 0, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszName);
        // Each case gets its own folder and so its own database, which lets the counts at the end
        // be exactly 0 or 1.
        TempFolder folder;
        Start(folder);
        SeatBoth();
        EXPECT_EQ(ExitQuery(), RPL_EXIT_QUERY_OK) << "a running game goes through the quit rules";

        Body request = requests::WithIdentity(84, m_asker);
        std::memcpy(request.data() + 20, "家里有事", std::strlen("家里有事"));
        ASSERT_EQ(Request(1, 201212, request, false).dwResultCode, RC_SUCCESS);
        std::vector<Sent> asked = SentWithId(2, 201212);
        ASSERT_EQ(asked.size(), 1u) << "the other person is asked";
        EXPECT_EQ(Word(asked[0].body, 0), m_asker.nUserId);
        EXPECT_STREQ(reinterpret_cast<const char*>(asked[0].body.data() + 20), "家里有事");
        EXPECT_TRUE(SentWithId(1, 201212).empty()) << "not the asker";
        EXPECT_EQ(SentWithId(1, 201213).size(), 2u) << "the computer players agree at once";
        EXPECT_EQ(ExitQuery(), RPL_EXIT_QUERY_OK) << "one person has not answered yet";

        ASSERT_EQ(Request(2, 201213, Answer(c.nAnswer), false).dwResultCode, RC_SUCCESS);
        std::vector<Sent> answers = SentWithId(1, 201213);
        // Two answers from the computer players and one from the person, whose answer came last
        // and is therefore at the back.
        ASSERT_EQ(answers.size(), 3u);
        EXPECT_EQ(Word(answers.back().body, 0), m_other.nUserId) << "the answerer";
        EXPECT_EQ(Word(answers.back().body, 16), m_asker.nUserId) << "the asker";
        EXPECT_EQ(Word(answers.back().body, 20), c.nAnswer);
        // A second answer is turned down even when it says yes, so a refusal cannot become an
        // agreement: in the refused case the query below still gives RPL_EXIT_QUERY_OK.
        EXPECT_EQ(Request(2, 201213, Answer(1), false).dwResultCode, RC_REQUEST_FAILED) << "answered once";
        EXPECT_EQ(ExitQuery(), c.bPenalty ? RPL_EXIT_QUERY_OK : RC_SUCCESS);

        Body quit = requests::WithIdentity(96, m_asker);
        requests::Put(quit, 20, m_asker.nTableNo);
        requests::Put(quit, 24, m_asker.nChair);
        requests::Put(quit, 28, m_asker.nUserId);
        ASSERT_EQ(Request(1, 201120, quit, false).dwResultCode, RC_SUCCESS);
        // The quit does not end the game. Session 2 plays on to the result, as the asker is no
        // longer there to do it.
        PlayUntilResult(2, m_other);

        std::vector<Sent> results = SentWithId(2, 211080);
        ASSERT_EQ(results.size(), 1u);
        reader::GameResult r;
        ASSERT_TRUE(reader::ReadGameResult(results[0].body, r));
        EXPECT_EQ(Word(results[0].body, 420) & 1, c.bPenalty ? 1 : 0) << "the chair the result skips";
        // Only the leave notice is waited for. The penalty notice is read straight afterwards, so
        // it must have been sent by the time the leave notice is.
        ASSERT_TRUE(WaitFor([&] { return !SentWithId(2, 211010).empty(); }));
        std::vector<Sent> penalties = SentWithId(2, 211510);
        std::vector<Sent> left = SentWithId(2, 211010);
        EXPECT_EQ(Word(left.back().body, 0), m_asker.nUserId);
        EXPECT_EQ(Word(left.back().body, 32), c.bPenalty ? 0 : 1) << "the others agreed";
        const int32_t nScore = r.nOldScores[0] + r.nScoreChanges[0] - (c.bPenalty ? PENALTY_SCORE : 0);
        const int32_t nSilverLeft = r.nOldSilver[0] + r.nSilverChanges[0];
        // The silver penalty stops at what the player has left, while the score has no such floor.
        // With 1000 before and a change of -950, 50 is left, the penalty takes 50 and not 100, and
        // 0 remains.
        const int32_t nSilver = nSilverLeft - (c.bPenalty ? std::min(PENALTY_SILVER, nSilverLeft) : 0);
        if (c.bPenalty) {
            ASSERT_EQ(penalties.size(), 1u);
            const Body& p = penalties[0].body;
            ASSERT_EQ(p.size(), 64u);
            EXPECT_EQ(Word(p, 0), m_asker.nUserId);
            EXPECT_EQ(Word(p, 4), 0) << "the chair";
            EXPECT_EQ(Word(p, 24) + Word(p, 32), nScore) << "score before and change";
            EXPECT_EQ(Word(p, 28) + Word(p, 36), nSilver) << "silver before and change";
            // The score before is the one from before the game, so the change covers game and
            // penalty together: from 50, a game change of -4 gives a change of -14 and a score of
            // 36.
            EXPECT_EQ(Word(p, 24), r.nOldScores[0]);
        } else {
            EXPECT_TRUE(penalties.empty());
        }
        // The file is read only after the server has stopped, so no store is still under way when
        // the ledger is checked.
        m_server.Stop();
        const std::string db = folder.File("players.db");
        CheckLedger(db);
        EXPECT_EQ(QueryFile(db, "SELECT COUNT(*) FROM penalties"), c.bPenalty ? 1 : 0);
        EXPECT_EQ(QueryFile(db, "SELECT score FROM players WHERE user_id = 4001"), nScore);
        EXPECT_EQ(QueryFile(db, "SELECT silver FROM players WHERE user_id = 4001"), nSilver);
        if (c.bPenalty) {
            EXPECT_EQ(QueryFile(db, "SELECT losses FROM players WHERE user_id = 4001"), 1)
                << "a forced exit is a lost game";
        }
    }
}

TEST_F(TableExitTest, ALostConnectionDuringTheGameCostsNothing)
{
    TempFolder folder;
    Start(folder);
    SeatBoth();
    // The other one's connection goes; the asker plays the game out.
    m_server.OnConnectionClosed(2);
    // Session 1 plays here because session 2 is the one that went. Unlike a refused quit, a closed
    // connection must leave no row in penalties.
    PlayUntilResult(1, m_asker);
    m_server.Stop();
    EXPECT_EQ(QueryFile(folder.File("players.db"), "SELECT COUNT(*) FROM penalties"), 0);
}

TEST_F(TableExitTest, AServerNoticeReachesTheSessionsOfItsRoom)
{
    TempFolder folder;
    Start(folder);
    ASSERT_EQ(Request(1, 200110, requests::Login(m_asker)).dwResultCode, 210200u);
    // Neither session takes a seat, and this one names another table: being logged in to the room
    // is enough to get a notice.
    ASSERT_EQ(Request(2, 200110, requests::Login({4003, 1, 1, 0})).dwResultCode, 210200u);
    Request(3, 201001, {}); // connected, never logged in
    const std::string strLong(300, 'a');
    // In both kinds the text field is 256 bytes, 280 - 24 and 288 - 32, which leaves 255 for text
    // and one for the closing zero.
    const struct {
        const char* pszName;
        std::string strText;
        ServerNoticeKind eKind;
        DWORD dwId;
        size_t nSize, nTextAt;
        std::string strShown;
    } kCases[] = {
        {"a board", "今晚八点锦标赛", ServerNoticeKind::Board, 211243, 280, 24, "今晚八点锦标赛"},
        {"a page", "https://127.0.0.1/notice?id=3", ServerNoticeKind::Page, 211400, 288, 32,
         "https://127.0.0.1/notice?id=3"},
        {"a text cut to its field", strLong, ServerNoticeKind::Board, 211243, 280, 24, std::string(255, 'a')},
        // 127 two-byte characters fit in 255 bytes; the 128th is left out whole.
        {"a cut on a whole character", std::string(128 * 2, '\xb0'), ServerNoticeKind::Board, 211243, 280, 24,
         std::string(127 * 2, '\xb0')},
    };
    for (const auto& c : kCases) {
        // Three cases share the board's message id and sent messages pile up over the loop, so
        // each case checks for one more than before.
        const size_t nBefore = SentWithId(1, c.dwId).size();
        // The return value is the number of sessions reached: two, as the third never logged in.
        EXPECT_EQ(m_server.SendServerNotice(c.strText, c.eKind), 2) << c.pszName;
        std::vector<Sent> got = SentWithId(1, c.dwId);
        ASSERT_EQ(got.size(), nBefore + 1) << c.pszName;
        ASSERT_EQ(got.back().body.size(), c.nSize) << c.pszName;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.back().body.data() + c.nTextAt)), c.strShown)
            << c.pszName;
        EXPECT_EQ(SentWithId(2, c.dwId).size(), nBefore + 1) << c.pszName;
        EXPECT_TRUE(SentWithId(3, c.dwId).empty()) << c.pszName << ": not before the login";
    }
    // No receiver gives 0, while a text that is refused gives -1.
    EXPECT_EQ(m_server.SendServerNotice("x", ServerNoticeKind::Board, 99), 0) << "a room nobody is in";
    // The client opens a page notice: nothing but a web address goes out so.
    for (const char* pszPage :
         {"file:///etc/passwd", "javascript:alert(1)", "服务器维护", "http://a b", "http://host/\r\nX: y"})
        EXPECT_EQ(m_server.SendServerNotice(pszPage, ServerNoticeKind::Page), -1) << pszPage;
    // The address is 12 + 300 = 312 bytes, over the 255 that fit. A board text of that length is
    // cut, but a shortened address would lead elsewhere, so a page is refused whole.
    EXPECT_EQ(m_server.SendServerNotice("http://host/" + strLong, ServerNoticeKind::Page), -1) << "cut would change it";
    // Still the single page from the table of cases: none of the refused ones was sent.
    EXPECT_EQ(SentWithId(1, 211400).size(), 1u);
}

} // namespace
