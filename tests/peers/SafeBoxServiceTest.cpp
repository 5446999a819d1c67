// The safe box against the game server in-process: every answer of the four requests, what each does to the
// silver in memory and in the database, the protection-password challenge, and many moves at once.
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "net/protocol/MessageIds.h"
#include "net/protocol/SafeBoxRecords.h"
#include "peers/NotificationReader.h"
#include "peers/RequestBodies.h"
#include "peers/server/GameServer.h"
#include "peers/server/SafeBoxService.h"
#include "support/TempFolder.h"

// POSIX leaves the declaration of this variable to the program; the spawned server receives it as
// its environment.
extern char** environ;

namespace {

using requests::Body;
using requests::Identity;
using requests::Put;

// Room 1 carries the ordinary limits, and each other room changes one rule, so a case picks the
// rule it tests by its room number. Players start with 10000 in room 1, which with the minimum of
// 100 leaves 9900 to deposit.
const char* const ROOMS = R"([Rooms]
Count=6
[Room1]
Id=1
MinSilver=100
MaxSilver=15000
StartSilver=10000
DailyTake=3000
KeyFailures=3
[Room2]
Id=2
Silver=0
[Room3]
Id=3
GiftRounds=5
[Room4]
Id=4
GiftMinutes=30
[Room5]
Id=5
GiftKeep=8000
[Room6]
Id=6
SafeBox=0
)";

// Added as a number to the code of a query to form the right key result, so it must consist of
// digits only.
constexpr const char* PASSWORD = "4321";

// The two places where a player's silver lies, in the game and in the box. A transfer moves silver
// between them and keeps their sum.
struct Balance {
    int32_t nSilver = 0, nBox = 0;
    bool operator==(const Balance& o) const { return nSilver == o.nSilver && nBox == o.nBox; }
};

// Runs a whole game server in the process and sends it requests as numbered connections. Replies
// come back from the call itself, while messages the server sends on its own are collected through
// the output tap in m_sent, under m_lock.
class SafeBoxServiceTest : public ::testing::Test {
protected:
    // A second call after Stop opens the same database again, because the folder belongs to the
    // fixture. With 3 bot chairs a single player can get a game; 0 leaves all four chairs to
    // people.
    void Start(int nBotChairs)
    {
        ASSERT_TRUE(m_folder.Write("rooms.ini", ROOMS));
        GameServerOptions options;
        std::string error;
        ASSERT_TRUE(options.rooms.Load(m_folder.File("rooms.ini"), error)) << error;
        options.strDatabasePath = m_folder.File("players.db");
        options.nBotChairs = nBotChairs;
        options.dwThinkMs = 400;
        options.dwGraceMs = 60000;
        options.bSeeded = true;
        ASSERT_TRUE(m_server.Start(options, nullptr, error)) << error;
        // The tap can run on another thread than the test, so it takes the lock and wakes
        // WaitForNotice after each message.
        m_server.SetOutputTap([this](DWORD c, DWORD id, const Body& b) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_sent.push_back({c, id, b});
            m_changed.notify_all();
        });
    }
    // The tap writes to m_sent under m_lock, and both are destroyed before m_server because they
    // are declared after it. The server must therefore be stopped before the members go.
    void TearDown() override { m_server.Stop(); }

    ServerReply Request(DWORD dwConnection, DWORD dwId, const Body& body)
    {
        ServerRequest r;
        r.dwConnectionId = dwConnection;
        r.dwMessageId = dwId;
        // Atomic, because the test with four threads calls Request from all of them and each
        // request needs its own number.
        r.dwSequence = ++m_nSequence;
        r.bNeedReply = TRUE;
        r.body = body;
        return m_server.HandleRequest(r);
    }
    void Login(DWORD dwConnection, const Identity& id)
    {
        // The assertion leaves only this helper; after a failed login the test runs on.
        ASSERT_EQ(Request(dwConnection, 200110, requests::Login(id)).dwResultCode, 210200u);
    }
    bool WaitForNotice(DWORD dwConnection, DWORD dwId, int ms = 20000)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // The search covers all collected messages, so one that arrived before the wait began
        // counts as well. When the time runs out the result is false.
        return m_changed.wait_for(guard, std::chrono::milliseconds(ms), [&] {
            for (const auto& s : m_sent)
                if (s.dwConnection == dwConnection && s.dwId == dwId) return true;
            return false;
        });
    }
    std::vector<Body> NoticesTo(DWORD dwConnection, DWORD dwId)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Returns copies, so the caller can read them without the lock while the tap adds more.
        std::vector<Body> out;
        for (const auto& s : m_sent)
            if (s.dwConnection == dwConnection && s.dwId == dwId) out.push_back(s.body);
        return out;
    }
    Balance InMemory(int32_t nUserId)
    {
        PlayerAccount a;
        EXPECT_TRUE(m_server.GetStore().Find(nUserId, a));
        return {a.nSilver, a.nSafeBoxSilver};
    }
    // As the database holds it once every write is done.
    Balance Stored(int32_t nUserId)
    {
        // Writes may still be waiting in the store; without the flush the second connection could
        // read an older balance.
        m_server.GetStore().Flush();
        PlayerDatabase db;
        std::string error;
        PlayerAccount a;
        // Opens the file through a database object of its own, so the result comes from the file
        // and not from the server's memory.
        EXPECT_TRUE(db.Open(m_folder.File("players.db"), error)) << error;
        EXPECT_TRUE(db.LoadPlayer(nUserId, a, error)) << error;
        return {a.nSilver, a.nSafeBoxSilver};
    }
    int32_t QueryCode(DWORD dwConnection, int32_t nUserId)
    {
        ServerReply r = Request(dwConnection, REQ_SAFEBOX_QUERY, requests::SafeBoxOpen(nUserId));
        EXPECT_EQ(r.dwResultCode, RC_SUCCESS);
        // The code is the second 32-bit word of the reply. A shorter body, as in a refusal, gives
        // 0 and is not read past its end.
        return r.body.size() >= 8 ? reader::Word(r.body, 4) : 0;
    }

    struct Sent {
        DWORD dwConnection, dwId;
        Body body;
    };
    TempFolder m_folder;
    GameServer m_server;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Sent> m_sent;
    std::atomic<DWORD> m_nSequence{0};
};

// One request against a fresh player: the answer, the words it carries, and how the silver moved.
struct Case {
    const char* what;
    int32_t nRoom;
    // Before the request: a deposit of this much, a protection password, the start pressed, a game begun.
    int32_t nDeposit = 0;
    // The three flags build on each other: a game can only begin after the start was pressed, so
    // bPlaying needs bStarted as well.
    bool bPassword = false;
    bool bStarted = false;
    bool bPlaying = false;
    // The request: 200040 to 200043; the amount; the key result (-1: the right one, after a query).
    DWORD dwRequest = REQ_SAFEBOX_SAVE;
    int32_t nAmount = 0;
    int32_t nKey = 0;
    size_t nLength = 0;          // 0: the right length
    int32_t nOtherUser = 0;      // the body names this user instead
    int nWrongKeysFirst = 0;     // takes with a wrong result first
    DWORD dwCode = RC_SUCCESS;
    std::vector<int32_t> words;  // expected reply words
    // A deposit is negative here and a take positive. The box changes by the opposite amount, so
    // -2500 means 2500 more in the box.
    int32_t nGameChange = 0;     // of the game's silver, when accepted
    std::vector<int32_t> takenFirst = {}; // taken from the box the same day before the request
};

TEST_F(SafeBoxServiceTest, EveryAnswerOfTheFourRequestsAndWhatItDoesToTheSilver)
{
    Start(3);
    // The amounts sit at the bounds. A deposit of 9900 leaves exactly the minimum of 100, and 9901
    // does not. 10000 is held but falls below the minimum, while 10001 is not held at all, which
    // is answered first. With 8000 kept from the gift, 2000 may go and 2001 may not. After two
    // takes of 1000, another 1001 would make 3001 against a day's limit of 3000.
    const std::vector<Case> cases = {
        {"open", 1, 700, false, false, false, REQ_SAFEBOX_OPEN, 0, 0, 0, 0, 0, RC_SUCCESS, {0, 700}},
        {"open of a short body", 1, 0, false, false, false, REQ_SAFEBOX_OPEN, 0, 0, 75, 0, 0, RC_INVALID_PARAM, {}},
        {"open of another user", 1, 0, false, false, false, REQ_SAFEBOX_OPEN, 0, 0, 0, 555, 0, RC_NO_PERMISSION, {}},
        {"query without a password", 1, 0, false, false, false, REQ_SAFEBOX_QUERY, 0, 0, 0, 0, 0,
         RC_NO_KEY_CHALLENGE, {}},
        {"query of another user", 1, 0, true, false, false, REQ_SAFEBOX_QUERY, 0, 0, 0, 555, 0, RC_NO_PERMISSION, {}},
        {"deposit", 1, 0, false, false, false, REQ_SAFEBOX_SAVE, 2500, 0, 0, 0, 0, RC_SUCCESS, {}, -2500},
        {"deposit of all but the minimum", 1, 0, false, false, false, REQ_SAFEBOX_SAVE, 9900, 0, 0, 0, 0, RC_SUCCESS,
         {}, -9900},
        {"deposit below the room's minimum", 1, 0, false, false, false, REQ_SAFEBOX_SAVE, 9901, 0, 0, 0, 0,
         RC_BELOW_ROOM_MIN_SILVER, {100}},
        {"deposit of more than the game holds", 1, 0, false, false, false, REQ_SAFEBOX_SAVE, 10001, 0, 0, 0, 0,
         RC_NOT_ENOUGH_SILVER, {}},
        {"deposit of exactly what the game holds", 1, 0, false, false, false, REQ_SAFEBOX_SAVE, 10000, 0, 0, 0, 0,
         RC_BELOW_ROOM_MIN_SILVER, {100}},
        {"deposit of nothing", 1, 0, false, false, false, REQ_SAFEBOX_SAVE, 0, 0, 0, 0, 0, RC_REQUEST_FAILED, {}},
        {"deposit of a negative amount", 1, 0, false, false, false, REQ_SAFEBOX_SAVE, INT32_MIN, 0, 0, 0, 0,
         RC_REQUEST_FAILED, {}},
        {"deposit of a long body", 1, 0, false, false, false, REQ_SAFEBOX_SAVE, 10, 0, 113, 0, 0, RC_INVALID_PARAM, {}},
        {"deposit for another user", 1, 0, false, false, false, REQ_SAFEBOX_SAVE, 10, 0, 0, 555, 0,
         RC_NO_PERMISSION, {}},
        {"deposit after the start", 1, 0, false, true, false, REQ_SAFEBOX_SAVE, 10, 0, 0, 0, 0,
         RC_TRANSFER_WHILE_READY, {}},
        {"deposit during a game", 1, 0, false, true, true, REQ_SAFEBOX_SAVE, 10, 0, 0, 0, 0,
         RC_TRANSFER_WHILE_PLAYING, {}},
        {"deposit in a room without silver", 2, 0, false, false, false, REQ_SAFEBOX_SAVE, 10, 0, 0, 0, 0,
         RC_SILVER_NOT_ALLOWED, {}},
        {"deposit in a room without a safe box", 6, 0, false, false, false, REQ_SAFEBOX_SAVE, 10, 0, 0, 0, 0,
         RC_SILVER_NOT_ALLOWED, {}},
        {"deposit before the gift's games", 3, 0, false, false, false, REQ_SAFEBOX_SAVE, 10, 0, 0, 0, 0,
         RC_GIFT_MIN_ROUNDS, {5}},
        {"deposit before the gift's minutes", 4, 0, false, false, false, REQ_SAFEBOX_SAVE, 10, 0, 0, 0, 0,
         RC_GIFT_MIN_MINUTES, {30}},
        {"deposit into the gift's part", 5, 0, false, false, false, REQ_SAFEBOX_SAVE, 2001, 0, 0, 0, 0,
         RC_GIFT_MAX_TRANSFER, {10000, 8000}},
        {"deposit of the part beyond the gift", 5, 0, false, false, false, REQ_SAFEBOX_SAVE, 2000, 0, 0, 0, 0,
         RC_SUCCESS, {}, -2000},
        {"take without a password", 1, 1000, false, false, false, REQ_SAFEBOX_TAKE, 600, 0, 0, 0, 0, RC_SUCCESS, {},
         600},
        {"take with the right result", 1, 1000, true, false, false, REQ_SAFEBOX_TAKE, 600, -1, 0, 0, 0, RC_SUCCESS,
         {}, 600},
        {"take with a wrong result", 1, 1000, true, false, false, REQ_SAFEBOX_TAKE, 600, 77, 0, 0, 0,
         RC_INVALID_PARAM, {}},
        {"take with no result", 1, 1000, true, false, false, REQ_SAFEBOX_TAKE, 600, 0, 0, 0, 0, RC_INVALID_PARAM, {}},
        {"take after wrong results in a row", 1, 1000, true, false, false, REQ_SAFEBOX_TAKE, 600, -1, 0, 0, 3,
         RC_KEY_RESULT_LOCKED, {}},
        {"take of more than the box holds", 1, 1000, false, false, false, REQ_SAFEBOX_TAKE, 1001, 0, 0, 0, 0,
         RC_NOT_ENOUGH_SILVER, {}},
        {"take past the room's maximum", 1, 1000, false, false, false, REQ_SAFEBOX_TAKE, 1000, 0, 0, 0, 0,
         RC_ABOVE_ROOM_MAX_SILVER, {15000}},
        {"take past the day's limit", 1, 5000, false, false, false, REQ_SAFEBOX_TAKE, 3001, 0, 0, 0, 0,
         RC_DAILY_TRANSFER_LIMIT, {0, 3000}},
        {"take of exactly the day's limit", 1, 5000, false, false, false, REQ_SAFEBOX_TAKE, 3000, 0, 0, 0, 0,
         RC_SUCCESS, {}, 3000},
        {"take past the day's limit after earlier takes", 1, 5000, false, false, false, REQ_SAFEBOX_TAKE, 1001, 0, 0,
         0, 0, RC_DAILY_TRANSFER_LIMIT, {2000, 3000}, 0, {1000, 1000}},
        {"take of nothing", 1, 1000, false, false, false, REQ_SAFEBOX_TAKE, 0, 0, 0, 0, 0, RC_REQUEST_FAILED, {}},
        {"take after the start", 1, 1000, false, true, false, REQ_SAFEBOX_TAKE, 10, 0, 0, 0, 0,
         RC_TRANSFER_WHILE_READY, {}},
        {"take during a game", 1, 1000, false, true, true, REQ_SAFEBOX_TAKE, 10, 0, 0, 0, 0,
         RC_TRANSFER_WHILE_PLAYING, {}},
        {"take in a room without silver", 2, 0, false, false, false, REQ_SAFEBOX_TAKE, 10, 0, 0, 0, 0,
         RC_SILVER_NOT_ALLOWED, {}},
    };
    // Each case gets its own user, connection and table, so day totals, locks and notices of one
    // case cannot reach the next.
    int32_t nUser = 100;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.what);
        const DWORD dwConn = static_cast<DWORD>(i + 1);
        const Identity id{++nUser, k.nRoom, static_cast<int32_t>(i), 0};
        Login(dwConn, id);
        // Must come first, since a later start or game would refuse this deposit too.
        if (k.nDeposit > 0) {
            ASSERT_EQ(Request(dwConn, REQ_SAFEBOX_SAVE, requests::SafeBoxTransfer(id, k.nDeposit, 0, true)).dwResultCode, RC_SUCCESS);
        }
        for (const int32_t nTaken : k.takenFirst) {
            ASSERT_EQ(Request(dwConn, REQ_SAFEBOX_TAKE, requests::SafeBoxTransfer(id, nTaken, 0, false)).dwResultCode, RC_SUCCESS);
        }
        // Silver won meanwhile brings the game near the room's maximum.
        if (k.dwCode == RC_ABOVE_ROOM_MAX_SILVER) m_server.GetStore().Grant(id.nUserId, 5500, "won");
        // The password is set after the deposit and the earlier takes, which send 0 as their key
        // result and would be refused once a password exists. The grant above brings 9000 to
        // 14500, so a take of 1000 would reach 15500, past the maximum of 15000.
        if (k.bPassword) {
            ASSERT_TRUE(m_server.GetStore().SetSafeBoxPassword(id.nUserId, PASSWORD));
        }
        for (int w = 0; w < k.nWrongKeysFirst; ++w) {
            // Each wrong result answers a fresh code. The answer is only required to differ from
            // success, because the third failure in a row already reports the lock.
            QueryCode(dwConn, id.nUserId);
            EXPECT_NE(Request(dwConn, REQ_SAFEBOX_TAKE, requests::SafeBoxTransfer(id, k.nAmount, 1, false)).dwResultCode,
                      RC_SUCCESS);
        }
        // A case with only bStarted goes on without waiting, since its request has to arrive
        // before the game begins.
        if (k.bStarted) {
            ServerRequest r;
            r.dwConnectionId = dwConn;
            r.dwMessageId = 201160;
            r.body = requests::WithIdentity(32, id);
            m_server.HandleRequest(r);
        }
        if (k.bPlaying) {
            // The request must meet a running game, or the answer would be the one for a player
            // who is merely ready.
            ASSERT_TRUE(WaitForNotice(dwConn, 211040));
        }
        int32_t nKey = k.nKey;
        if (k.dwRequest == REQ_SAFEBOX_TAKE && k.bPassword) {
            // Also queried when the case sends a wrong result, so that a challenge is open and the
            // result itself is what gets refused.
            const int32_t nCode = QueryCode(dwConn, id.nUserId);
            if (nKey == -1) nKey = nCode + std::stoi(PASSWORD);
        }
        // Taken after all preparation, so the comparison below sees only the effect of the tested
        // request.
        const Balance before = InMemory(id.nUserId);
        const Balance storedBefore = Stored(id.nUserId);
        EXPECT_TRUE(before == storedBefore);
        // Open and query share one body of 76 bytes, deposit and take one of 112. The cases with
        // 75 and 113 miss the length by one byte.
        Body body = k.dwRequest == REQ_SAFEBOX_OPEN || k.dwRequest == REQ_SAFEBOX_QUERY
                        ? requests::SafeBoxOpen(k.nOtherUser ? k.nOtherUser : id.nUserId, k.nLength ? k.nLength : 76)
                        : requests::SafeBoxTransfer(k.nOtherUser ? Identity{k.nOtherUser, id.nRoomId, id.nTableNo, id.nChair} : id,
                                       k.nAmount, nKey, k.dwRequest == REQ_SAFEBOX_SAVE, k.nLength ? k.nLength : 112);
        // The preparing deposits and takes were announced too, so the notices are counted before
        // and after.
        const size_t nNoticesBefore = NoticesTo(dwConn, NTF_PLATFORM_211600).size();
        const ServerReply reply = Request(dwConn, k.dwRequest, body);
        EXPECT_EQ(reply.dwResultCode, k.dwCode);
        for (size_t w = 0; w < k.words.size(); ++w) {
            // Ends the test before a short reply could be read past its end.
            ASSERT_GE(reply.body.size(), 4 * (w + 1));
            EXPECT_EQ(reader::Word(reply.body, 4 * w), k.words[w]) << "word " << w;
        }
        const Balance after = InMemory(id.nUserId);
        const bool bMoves = k.dwRequest == REQ_SAFEBOX_SAVE || k.dwRequest == REQ_SAFEBOX_TAKE;
        // Opening or querying the box succeeds without moving silver, so success alone does not
        // mean a change.
        const Balance expected = reply.dwResultCode == RC_SUCCESS && bMoves
                                     ? Balance{before.nSilver + k.nGameChange, before.nBox - k.nGameChange}
                                     : before;
        EXPECT_EQ(after.nSilver, expected.nSilver);
        EXPECT_EQ(after.nBox, expected.nBox);
        const Balance stored = Stored(id.nUserId);
        EXPECT_EQ(stored.nSilver, expected.nSilver) << "in the database";
        EXPECT_EQ(stored.nBox, expected.nBox) << "in the database";
        // The table hears of a move, and only of one.
        const std::vector<Body> notices = NoticesTo(dwConn, NTF_PLATFORM_211600);
        if (reply.dwResultCode == RC_SUCCESS && bMoves) {
            // There is no wait here: the notice must have reached the tap by the time the request
            // returns.
            ASSERT_EQ(notices.size(), nNoticesBefore + 1);
            const Body& n = notices.back();
            EXPECT_EQ(reader::Word(n, 0), id.nUserId);
            // The direction word is 1 for a take and 2 for a deposit. The amount itself is sent as
            // a positive number either way.
            EXPECT_EQ(reader::Word(n, 8), k.dwRequest == REQ_SAFEBOX_TAKE ? 1 : 2);
            EXPECT_EQ(reader::Word(n, 12), k.nAmount);
            // The last word checked is the game's silver after the move, not the box.
            EXPECT_EQ(reader::Word(n, 16), after.nSilver);
        } else {
            EXPECT_EQ(notices.size(), nNoticesBefore);
        }
    }
}

TEST_F(SafeBoxServiceTest, AChallengeAnswersOneTakeAndTheLockEndsItsRun)
{
    Start(3);
    const Identity id{300, 1, 0, 0};
    Login(1, id);
    ASSERT_EQ(Request(1, REQ_SAFEBOX_SAVE, requests::SafeBoxTransfer(id, 5000, 0, true)).dwResultCode, RC_SUCCESS);
    ASSERT_TRUE(m_server.GetStore().SetSafeBoxPassword(id.nUserId, PASSWORD));
    // 4321 is PASSWORD as a number.
    const int32_t nKey = QueryCode(1, id.nUserId) + 4321;
    EXPECT_EQ(Request(1, REQ_SAFEBOX_TAKE, requests::SafeBoxTransfer(id, 100, nKey, false)).dwResultCode, RC_SUCCESS);
    // The same result again, without a new code: refused.
    EXPECT_EQ(Request(1, REQ_SAFEBOX_TAKE, requests::SafeBoxTransfer(id, 100, nKey, false)).dwResultCode, RC_INVALID_PARAM);
    // A right result after fewer wrong ones than the lock takes still counts, and starts the run again.
    QueryCode(1, id.nUserId);
    // This failure would make three together with the two in the loop below. The right result that
    // follows clears the count, or the loop would already meet the lock.
    EXPECT_EQ(Request(1, REQ_SAFEBOX_TAKE, requests::SafeBoxTransfer(id, 100, 5, false)).dwResultCode, RC_INVALID_PARAM);
    EXPECT_EQ(Request(1, REQ_SAFEBOX_TAKE, requests::SafeBoxTransfer(id, 100, QueryCode(1, id.nUserId) + 4321, false)).dwResultCode,
              RC_SUCCESS);
    for (int i = 0; i < 2; ++i) {
        QueryCode(1, id.nUserId);
        EXPECT_EQ(Request(1, REQ_SAFEBOX_TAKE, requests::SafeBoxTransfer(id, 100, 5, false)).dwResultCode, RC_INVALID_PARAM);
    }
    QueryCode(1, id.nUserId);
    // The third failure in a row reaches KeyFailures=3 of room 1, and the failing take itself
    // reports the lock.
    EXPECT_EQ(Request(1, REQ_SAFEBOX_TAKE, requests::SafeBoxTransfer(id, 100, 5, false)).dwResultCode, RC_KEY_RESULT_LOCKED);
    // The query still gives a code, but even the right result is refused while the lock holds.
    EXPECT_EQ(Request(1, REQ_SAFEBOX_TAKE, requests::SafeBoxTransfer(id, 100, QueryCode(1, id.nUserId) + 4321, false)).dwResultCode,
              RC_KEY_RESULT_LOCKED);
    // Only two takes of 100 went through: 5000 - 200 = 4800.
    EXPECT_EQ(InMemory(id.nUserId).nBox, 4800);
}

TEST(SafeBoxStoreTest, NeitherSideGoesBelowZeroOrPastThirtyTwoBits)
{
    // Without a database the store works in memory alone, which is enough for the arithmetic.
    PlayerStore store(nullptr);
    store.GetOrCreate(1, "", INT32_MAX, false);
    // A positive nToBox moves silver into the box and a negative one takes it out. The steps build
    // on each other, so a refused one must repeat the balance of the step before it.
    const struct {
        int32_t nToBox;
        uint32_t dwAnswer;
        int32_t nSilver, nBox;
    } steps[] = {
        {2000000000, 0, INT32_MAX - 2000000000, 2000000000},
        {INT32_MAX, 1, INT32_MAX - 2000000000, 2000000000},      // more than the game holds
        {-2000000001, 1, INT32_MAX - 2000000000, 2000000000},    // more than the box holds
        {-1000000000, 0, INT32_MAX - 1000000000, 1000000000},
    };
    for (const auto& step : steps) {
        PlayerAccount after;
        // The balance is filled in on refusal as well, so the caller learns the unchanged amounts.
        EXPECT_EQ(store.MoveSafeBoxSilver(1, step.nToBox, nullptr, &after), step.dwAnswer) << step.nToBox;
        EXPECT_EQ(after.nSilver, step.nSilver);
        EXPECT_EQ(after.nSafeBoxSilver, step.nBox);
    }
    // Silver won meanwhile: a take that would carry the game past 32 bits is refused whole.
    store.Grant(1, 1000000000, "won");
    PlayerAccount after;
    // The game held 1147483647, and the grant of 1000000000 brings it to exactly 2147483647.
    // Taking the 1000000000 from the box would go past that, so nothing moves, not even a part.
    EXPECT_EQ(store.MoveSafeBoxSilver(1, -1000000000, nullptr, &after), 1u);
    EXPECT_EQ(after.nSilver, INT32_MAX);
    EXPECT_EQ(after.nSafeBoxSilver, 1000000000);
}

TEST_F(SafeBoxServiceTest, ProtectionPasswordsAreNumbersOfUpToEightDigits)
{
    // A leading zero is refused: the password counts as a number in the key result, where 0123 and
    // 123 would be the same. The check is static and needs no running server.
    for (const char* good : {"1", "4321", "99999999"})
        EXPECT_TRUE(SafeBoxService::IsValidPassword(good)) << good;
    for (const char* bad : {"", "0", "0123", "123456789", "12a4", "-12", " 12"})
        EXPECT_FALSE(SafeBoxService::IsValidPassword(bad)) << bad;
}

// Four people at one table deposit and take at once, from four threads; the silver of each, in the game and in
// the box together, stays what it was, in memory and in the database, and the box holds the sum of the moves.
TEST_F(SafeBoxServiceTest, TwoHundredMovesFromFourClientsAtOnceKeepEverySum)
{
    // No bot chairs, because the four players take chairs 0 to 3 of one table.
    Start(0);
    std::vector<Identity> ids;
    for (int c = 0; c < 4; ++c) {
        ids.push_back({400 + c, 1, 0, c});
        Login(static_cast<DWORD>(c + 1), ids.back());
    }
    std::vector<int64_t> sums;
    for (const Identity& id : ids) {
        const Balance b = InMemory(id.nUserId);
        // Added in 64 bits, since two 32-bit amounts could overflow their own type.
        sums.push_back(static_cast<int64_t>(b.nSilver) + b.nBox);
    }
    std::atomic<int> accepted{0}, refused{0};
    std::vector<std::thread> threads;
    // The loop counter is captured by value because it changes while the threads run. The rest is
    // captured by reference and stays alive until the joins.
    for (int c = 0; c < 4; ++c)
        threads.emplace_back([&, c] {
            // A fixed seed for each thread repeats its amounts and directions on each run; how the
            // threads interleave still varies.
            std::mt19937 random(static_cast<unsigned>(c + 11));
            for (int i = 0; i < 50; ++i) {
                const bool bSave = random() % 2 == 0;
                // Amounts run from 1 to 4000, so some requests break a limit and refusals mix with
                // accepted moves.
                const int32_t nAmount = static_cast<int32_t>(random() % 4000) + 1;
                const ServerReply r = Request(static_cast<DWORD>(c + 1), bSave ? REQ_SAFEBOX_SAVE : REQ_SAFEBOX_TAKE,
                                              requests::SafeBoxTransfer(ids[static_cast<size_t>(c)], nAmount, 0, bSave));
                (r.dwResultCode == RC_SUCCESS ? accepted : refused)++;
            }
        });
    // The balances are read only after all threads have ended, when no move is still under way.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(accepted + refused, 200);
    // Guards against a run where nearly everything was refused and the sums held only because
    // nothing moved.
    EXPECT_GT(accepted, 50);
    for (size_t c = 0; c < ids.size(); ++c) {
        const Balance b = InMemory(ids[c].nUserId);
        EXPECT_EQ(static_cast<int64_t>(b.nSilver) + b.nBox, sums[c]);
        // A deposit must leave the room's minimum of 100, and takes only add to the game, so no
        // order of moves may go below it.
        EXPECT_GE(b.nSilver, 100);
        EXPECT_GE(b.nBox, 0);
        EXPECT_TRUE(Stored(ids[c].nUserId) == b) << "the database differs from memory";
    }
    // The query below reads the file directly, so every recorded move has to be written first.
    m_server.GetStore().Flush();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_folder.File("players.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    // Compares each box with the sum of its recorded moves, where to_box is signed. COALESCE
    // matters for a player without moves: SUM gives NULL there, the comparison would be NULL too,
    // and a wrong box would go uncounted.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT COUNT(*) FROM players p WHERE p.safebox_silver != "
                                 "(SELECT COALESCE(SUM(to_box), 0) FROM safebox_moves m WHERE m.user_id = p.user_id)",
                                 -1, &s, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 0) << "a box holds other than its moves";
    sqlite3_finalize(s);
    sqlite3_close(db);
}

} // namespace

namespace {

// The server's program sets a password read from its standard input (a file here).
int SetPasswordWithProgram(const TempFolder& folder, const std::string& strDb, int32_t nUserId, const std::string& typed)
{
    // The password goes in as a file because the program reads it from standard input and does not
    // take it as an argument.
    EXPECT_TRUE(folder.Write("typed.txt", typed));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the file as descriptor 0 in the child, before the program starts.
    posix_spawn_file_actions_addopen(&actions, 0, folder.File("typed.txt").c_str(), O_RDONLY, 0);
    const std::string user = std::to_string(nUserId);
    // This vector owns the texts, and argv only points into them, so it must stay unchanged until
    // the program has been spawned.
    std::vector<std::string> args = {VESK_SERVER_PROGRAM, "--db", strDb, "--set-protection-password", user};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // The argument list has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, VESK_SERVER_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly. -1 stands for a program that did not start or
    // did not exit normally, so it cannot be confused with the exit codes 0 and 1.
    if (rc != 0) return -1;
    int status = 0;
    // Waiting lets the caller read the database knowing that the program has finished.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SafeBoxServiceTest, TheServerProgramSetsAPasswordFromItsInputAndKeepsOnlyItsHash)
{
    Start(3);
    const Identity id{600, 1, 0, 0};
    Login(1, id);
    ASSERT_EQ(Request(1, REQ_SAFEBOX_SAVE, requests::SafeBoxTransfer(id, 3000, 0, true)).dwResultCode, RC_SUCCESS);
    EXPECT_EQ(Request(1, REQ_SAFEBOX_QUERY, requests::SafeBoxOpen(id.nUserId)).dwResultCode, RC_NO_KEY_CHALLENGE);
    // The server stops first, so that the program alone writes to the database.
    m_server.Stop();
    const std::string db = m_folder.File("players.db");
    EXPECT_EQ(SetPasswordWithProgram(m_folder, db, 600, "0123\n"), 1) << "a leading zero";
    EXPECT_EQ(SetPasswordWithProgram(m_folder, db, 600, "12ab\n"), 1);
    // The password itself is valid here, so the refusal can only come from the unknown user id.
    EXPECT_EQ(SetPasswordWithProgram(m_folder, db, 999, "7391586\n"), 1) << "a player never seen";
    ASSERT_EQ(SetPasswordWithProgram(m_folder, db, 600, "7391586\n"), 0);

    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    // Only the lengths are read, 16 for the salt and 32 for the hash, which shows that both were
    // stored for this player.
    ASSERT_EQ(sqlite3_prepare_v2(pDb, "SELECT length(safebox_salt), length(safebox_hash) FROM players WHERE user_id = 600",
                                 -1, &s, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 16);
    EXPECT_EQ(sqlite3_column_int(s, 1), 32);
    sqlite3_finalize(s);
    sqlite3_close(pDb);
    std::string bytes;
    // SQLite may keep recent writes in the -wal file beside the database, so both are searched.
    for (const char* f : {"players.db", "players.db-wal"}) {
        FILE* p = std::fopen(m_folder.File(f).c_str(), "rb");
        // The -wal file may be missing, as SQLite normally removes it when the last connection
        // closes.
        if (!p) continue;
        char buffer[4096];
        size_t n;
        // The pieces are joined before the search, so a password lying across two reads is found
        // as well.
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            bytes.append(buffer, n);
        std::fclose(p);
    }
    EXPECT_EQ(bytes.find("7391586"), std::string::npos) << "the password stands in the database's files";

    // The server on that database asks for the challenge, and takes the result of that password.
    m_sent.clear();
    // This server learns of the password only from the database, so the challenge proves that the
    // program's write was stored and is read back.
    Start(3);
    Login(2, id);
    const int32_t nCode = QueryCode(2, id.nUserId);
    // The result is the new code plus the typed password as a number, although the database keeps
    // only its hash. The box goes from 3000 to 2500.
    EXPECT_EQ(Request(2, REQ_SAFEBOX_TAKE, requests::SafeBoxTransfer(id, 500, nCode + 7391586, false)).dwResultCode, RC_SUCCESS);
    EXPECT_EQ(InMemory(id.nUserId).nBox, 2500);
}

} // namespace
