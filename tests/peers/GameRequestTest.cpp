// Requests to the game server in-process: logins, and a table of requests that must be refused and change
// nothing.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "peers/NotificationReader.h"
#include "peers/RequestBodies.h"
#include "peers/ServerHarness.h"
#include "support/TempFolder.h"

namespace {

using requests::Body;
using requests::Identity;

class GameRequestTest : public ServerHarness {
protected:
    void SetUp() override
    {
        GameServerOptions options;
        options.dwThinkMs = 0;
        options.bSeeded = true;
        options.nSeed = 3;
        Restart(options);
    }


};

TEST_F(GameRequestTest, LoginSeatsThePersonAndTellsItTheTable)
{
    ServerReply version = Request(1, 201001, {});
    EXPECT_EQ(version.dwResultCode, RC_SUCCESS);
    ASSERT_GE(version.body.size(), 8u);
    EXPECT_EQ(reader::Word(version.body, 0), 5);
    EXPECT_EQ(reader::Word(version.body, 4), 0);
    EXPECT_EQ(Request(1, 201160, requests::WithIdentity(32, {1001, 1, 0, 0})).dwResultCode, RC_OBJECT_NOT_FOUND)
        << "nothing but the version and the login before the login";

    const struct {
        const char* pszName;
        Body body;
        DWORD dwCode;
    } kRefused[] = {
        {"a short login", Body(100, 0), RC_INVALID_PARAM},
        {"user id 0", requests::Login({0, 1, 0, 0}), RC_INVALID_PARAM},
        {"a computer player's id", requests::Login({2000000005, 1, 0, 0}), RC_INVALID_PARAM},
        {"no such room", requests::Login({1001, 99, 0, 0}), RC_ENTER_FAILED_210060},
        {"no such table", requests::Login({1001, 1, 100000, 0}), RC_ENTER_FAILED_210060},
        {"no such chair", requests::Login({1001, 1, 0, 4}), RC_ENTER_FAILED_210060},
        {"a look-on flag of 2", requests::Login({1001, 1, 0, 0}, 2), RC_INVALID_PARAM},
    };
    for (const auto& c : kRefused)
        EXPECT_EQ(Request(1, 200110, c.body).dwResultCode, c.dwCode) << c.pszName;

    ServerReply login = Request(1, 200110, requests::Login({1001, 1, 0, 2}));
    ASSERT_EQ(login.dwResultCode, 210200u);
    EXPECT_EQ(login.body.size(), 1096u) << "the round history";
    EXPECT_EQ(Request(1, 200110, requests::Login({1001, 1, 0, 2})).dwResultCode, RC_OBJECT_EXISTS);
    EXPECT_EQ(Request(2, 200110, requests::Login({1002, 1, 0, 2})).dwResultCode, RC_ENTER_FAILED_210060)
        << "the chair is taken";

    std::vector<Sent> sent = SentTo(1);
    std::multiset<int> chairs;
    bool bState = false;
    for (const Sent& s : sent) {
        reader::PlayerRecord p;
        if (s.dwId == 211011 && reader::ReadPlayerEntered(s.body, p)) chairs.insert(p.nChair);
        reader::TableState ts;
        if (s.dwId == 211160 && reader::ReadTableState(s.body, ts)) {
            bState = true;
            EXPECT_EQ(ts.nStatus & 1, 0) << "the table is idle";
            EXPECT_TRUE(ts.tableList.empty()) << "an idle table list is 54 times -1";
        }
    }
    EXPECT_EQ(chairs, (std::multiset<int>{0, 1, 2, 3}))
        << "three computer players sit with the person, and the newcomer hears of each player once";
    EXPECT_TRUE(bState);

    // A looker of chair 2 sees the same table and no hand.
    ServerReply look = Request(3, 200110, requests::Login({1003, 1, 0, 2}, 1));
    EXPECT_EQ(look.dwResultCode, 210200u);
    EXPECT_EQ(Request(3, 201160, requests::WithIdentity(32, {1003, 1, 0, 2})).dwResultCode, RC_NO_PERMISSION)
        << "a looker does not start";
}

TEST_F(GameRequestTest, RefusedRequestsChangeNothing)
{
    const Identity p0 = {1001, 1, 0, 0}, p1 = {1002, 1, 0, 1};
    ASSERT_EQ(Request(1, 200110, requests::Login(p0)).dwResultCode, 210200u);
    ASSERT_EQ(Request(2, 200110, requests::Login(p1)).dwResultCode, 210200u);
    ASSERT_EQ(Request(3, 200110, requests::Login({1003, 1, 0, 2}, 1)).dwResultCode, 210200u);
    Request(1, 201160, requests::WithIdentity(32, p0), false);
    Request(2, 201160, requests::WithIdentity(32, p1), false);

    // Play on until a person's turn in the play phase: then nobody else moves until it acts.
    Identity me = {}, other = {};
    DWORD dwMe = 0, dwOther = 0;
    reader::TableState state;
    for (int nTries = 0; nTries < 200; nTries++) {
        ASSERT_TRUE(WaitFor([&] {
            int t = TurnAsSeenBy(1);
            return t == 0 || t == 1;
        }));
        int nTurn = TurnAsSeenBy(1);
        me = nTurn == 0 ? p0 : p1;
        other = nTurn == 0 ? p1 : p0;
        dwMe = nTurn == 0 ? 1 : 2;
        dwOther = nTurn == 0 ? 2 : 1;
        state = State(dwMe, me);
        if ((state.nStatus & 0x100) && state.nCurrent == nTurn) break;
        requests::Action a = requests::ChooseAction(state, me);
        ASSERT_EQ(Request(dwMe, a.dwId, a.body).dwResultCode, RC_SUCCESS);
    }
    ASSERT_TRUE(state.nStatus & 0x100);

    int nNotHeld = -1, nMine = -1;
    for (int id = 0; id < 54 && nNotHeld < 0; id++) {
        bool bMine = false;
        for (const reader::CardRecord& r : state.cards)
            bMine = bMine || (r.nCard == id && r.nStatus == 1 && r.nOwner == me.nChair);
        if (!bMine) nNotHeld = id;
    }
    for (const reader::CardRecord& r : state.cards)
        if (r.nStatus == 1 && r.nOwner == me.nChair && nMine < 0) nMine = r.nCard;
    reader::TableState otherState = State(dwOther, other);
    int nOthers = -1;
    for (const reader::CardRecord& r : otherState.cards)
        if (r.nStatus == 1 && r.nOwner == other.nChair && nOthers < 0) nOthers = r.nCard;
    ASSERT_GE(nMine, 0);
    ASSERT_GE(nOthers, 0);

    Identity wrongChair = me, wrongUser = me, wrongTable = me;
    wrongChair.nChair = other.nChair;
    wrongUser.nUserId = 4242;
    wrongTable.nTableNo = 1;
    Body shortPlay = requests::CardPlay(me, nMine);
    shortPlay.resize(60);
    Body lyingCount = requests::CardPlay(me, nMine);
    requests::Put(lyingCount, 60, 2);
    auto cut = [](Body b, size_t n) {
        b.resize(n);
        return b;
    };

    const struct {
        const char* pszName;
        DWORD dwConnection;
        DWORD dwId;
        Body body;
        DWORD dwCode;
    } kRefused[] = {
        {"a play body shorter than its head", dwMe, 221080, shortPlay, RC_INVALID_PARAM},
        {"a card count the body does not hold", dwMe, 221080, lyingCount, RC_INVALID_PARAM},
        {"a play for another chair", dwMe, 221080, requests::CardPlay(wrongChair, nMine), RC_NO_PERMISSION},
        {"a play under another user's id", dwMe, 221080, requests::CardPlay(wrongUser, nMine), RC_NO_PERMISSION},
        {"a play at another table", dwMe, 221080, requests::CardPlay(wrongTable, nMine), RC_NO_PERMISSION},
        {"a card the sender does not hold", dwMe, 221080, requests::CardPlay(me, nNotHeld), RC_REQUEST_FAILED},
        {"a card id beyond the deck", dwMe, 221080, requests::CardPlay(me, 77), RC_REQUEST_FAILED},
        {"a card out of turn", dwOther, 221080, requests::CardPlay(other, nOthers), RC_REQUEST_FAILED},
        {"an end of turn out of turn", dwOther, 223000, requests::EndTurn(other, state.nLastChair), RC_REQUEST_FAILED},
        {"an end of turn for another chair", dwMe, 223000, requests::EndTurn(wrongChair, state.nLastChair),
         RC_NO_PERMISSION},
        {"a short end of turn", dwMe, 223000, cut(requests::EndTurn(me, state.nLastChair), 52), RC_INVALID_PARAM},
        {"giving while nobody gives", dwMe, 19840340, requests::GiveCards(me, {nMine}), RC_REQUEST_FAILED},
        {"giving no card", dwMe, 19840340, requests::GiveCards(me, {}), RC_INVALID_PARAM},
        {"a short give", dwMe, 19840340, cut(requests::GiveCards(me, {nMine}), 651), RC_INVALID_PARAM},
        {"giving up while nobody gives", dwMe, 19840342, requests::GiveUp(me), RC_REQUEST_FAILED},
        {"a long give-up", dwMe, 19840342, cut(requests::GiveUp(me), 485), RC_INVALID_PARAM},
        {"passing while the round is open", dwMe, 19840346, requests::PassCards(me), RC_REQUEST_FAILED},
        {"a short pass", dwMe, 19840346, cut(requests::PassCards(me), 255), RC_INVALID_PARAM},
        {"a swap beyond the deck", dwMe, 19840344, requests::SwapBottom(me, 60, 10), RC_INVALID_PARAM},
        {"a swap of a card that is no 2 of the bottom's suit", dwMe, 19840344, requests::SwapBottom(me, nNotHeld, 10),
         RC_REQUEST_FAILED},
        {"a short swap", dwMe, 19840344, cut(requests::SwapBottom(me, nMine, 10), 47), RC_INVALID_PARAM},
        {"a looker's play", 3, 221080, requests::CardPlay({1003, 1, 0, 2}, nMine), RC_NO_PERMISSION},
        {"a request before any login", 9, 221080, requests::CardPlay(me, nMine), RC_OBJECT_NOT_FOUND},
        {"a start in the middle of a game", dwMe, 201160, requests::WithIdentity(32, me), RC_REQUEST_FAILED},
        {"a request nobody handles", dwMe, 229999, Body(8, 0), RC_UNSUPPORTED},
    };
    Body before;
    State(dwMe, me, &before);
    for (const auto& c : kRefused) {
        size_t nSent = SentCount();
        EXPECT_EQ(Request(c.dwConnection, c.dwId, c.body).dwResultCode, c.dwCode) << c.pszName;
        EXPECT_EQ(SentCount(), nSent) << c.pszName << ": nobody was told anything";
        Body after;
        State(dwMe, me, &after);
        EXPECT_TRUE(after == before) << c.pszName << ": the table changed";
    }

    // The sender's own legal action goes through and is told to both people.
    requests::Action a = requests::ChooseAction(state, me);
    size_t nOtherBefore = SentTo(dwOther).size();
    ASSERT_EQ(Request(dwMe, a.dwId, a.body).dwResultCode, RC_SUCCESS);
    EXPECT_GT(SentTo(dwOther).size(), nOtherBefore);
}

} // namespace

TEST_F(GameRequestTest, RequestsOfNoEffectHereAreAnsweredOnlyWhenWhole)
{
    const Identity me = {1001, 1, 0, 2};
    ASSERT_EQ(Request(1, 200110, requests::Login(me)).dwResultCode, 210200u);
    const struct {
        DWORD dwId;
        size_t nSize;
    } kRequests[] = {{201020, 16}, {201161, 32}, {201180, 36}, {221070, 40}};
    for (const auto& r : kRequests) {
        SCOPED_TRACE(r.dwId);
        const Body whole = requests::WithIdentity(r.nSize, me);
        Body longer = whole;
        longer.resize(r.nSize + 4, 0);
        EXPECT_EQ(Request(1, r.dwId, whole).dwResultCode, RC_SUCCESS);
        EXPECT_EQ(Request(1, r.dwId, Body(whole.begin(), whole.end() - 4)).dwResultCode, RC_INVALID_PARAM);
        EXPECT_EQ(Request(1, r.dwId, longer).dwResultCode, RC_INVALID_PARAM);
        EXPECT_EQ(Request(1, r.dwId, {}).dwResultCode, RC_INVALID_PARAM);
    }
}

TEST_F(GameRequestTest, APersonBackAtItsSeatGetsTheGameAsItStands)
{
    GameServerOptions options;
    options.dwThinkMs = 300; // the server plays the seat slowly enough to come back in time
    Restart(options);
    const Identity me = {1001, 1, 2, 3};
    SitAndStart(1, me);
    m_server.OnConnectionClosed(1);
    // Logged in again on a new connection, while the server plays the seat.
    ServerReply back = Request(2, 200110, requests::Login({1001, 1, 0, 0}));
    ASSERT_EQ(back.dwResultCode, 210210u) << "the seat it holds wins over the table asked for";
    reader::TableState s;
    ASSERT_TRUE(reader::ReadTableState(back.body, s));
    EXPECT_EQ(s.nStatus & 1, 1) << "the game runs";
    int nOwn = 0;
    for (const reader::CardRecord& r : s.cards)
        nOwn += r.nStatus == 1 && r.nOwner == me.nChair && r.nCard >= 0;
    EXPECT_GT(nOwn, 0) << "its own hand";
}

TEST_F(GameRequestTest, ChatExitRequestsAndLookingOnAreRelayedToTheTable)
{
    const Identity me = {1001, 1, 0, 0};
    const Identity looker = {1003, 1, 0, 2};
    SitAndStart(1, me);
    ASSERT_EQ(Request(3, 200110, requests::Login(looker, 1)).dwResultCode, 210220u) << "looking on at a game";
    std::vector<int> seated;
    for (const Sent& s : SentWithId(3, 211011))
        seated.push_back(reader::Word(s.body, 16));
    EXPECT_EQ(seated, (std::vector<int>{0, 1, 2, 3})) << "the looker learns every seated chair";

    Body chat = requests::WithIdentity(128, me);
    std::fill(chat.begin() + 48, chat.end(), 'x');
    ASSERT_EQ(Request(1, 201211, chat, false).dwResultCode, RC_SUCCESS);
    std::vector<Sent> lines = SentWithId(3, 201210);
    ASSERT_EQ(lines.size(), 1u) << "the looker hears the chat";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(lines[0].body.data() + 48)), std::string(61, 'x'))
        << "the text is cut to 61 characters and ends";
    for (int i = 0; i < 8; i++)
        Request(1, 201211, chat, false);
    EXPECT_LT(SentWithId(3, 201210).size(), 9u) << "a flood is cut";
    Body foreign = requests::WithIdentity(128, {1002, 1, 0, 0});
    EXPECT_EQ(Request(1, 201211, foreign, false).dwResultCode, RC_NO_PERMISSION);

    Body exit = requests::WithIdentity(84, me);
    ASSERT_EQ(Request(1, 201212, exit, false).dwResultCode, RC_SUCCESS);
    std::vector<Sent> answers = SentWithId(1, 201213);
    ASSERT_EQ(answers.size(), 3u) << "the three computer players answer";
    for (const Sent& a : answers) {
        EXPECT_EQ(reader::Word(a.body, 16), me.nUserId) << "the asker";
        EXPECT_EQ(reader::Word(a.body, 20), 1) << "agreed";
    }
    EXPECT_EQ(SentWithId(3, 201212).size(), 1u) << "the request reaches the looker too";

    // The looker asks the computer player it watches to see its cards: allowed, and the hand is shown.
    ASSERT_EQ(Request(3, 229550, requests::WithIdentity(32, looker), false).dwResultCode, RC_SUCCESS);
    std::vector<Sent> reply = SentWithId(3, 229570);
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reader::Word(reply[0].body, 16), looker.nUserId);
    EXPECT_EQ(reader::Word(reply[0].body, 20), 1);
    std::vector<Sent> shown = SentWithId(3, 229580);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(reader::Word(shown[0].body, 4), 2) << "the watched chair";
    int nCount = reader::Word(shown[0].body, 8);
    EXPECT_GT(nCount, 0);
    EXPECT_EQ(shown[0].body.size(), 12u + 4 * static_cast<size_t>(nCount));
    EXPECT_EQ(Request(1, 229550, requests::WithIdentity(32, me), false).dwResultCode, RC_NO_PERMISSION)
        << "a player does not ask to look on";
}

TEST_F(GameRequestTest, AnIdleTurnIsPlayedByTheServerOnceItsTimeRunsOut)
{
    TempFolder folder;
    // 5 s, the shortest wait a table takes from its settings.
    ASSERT_TRUE(folder.Write("VeskSvr.ini", "[throwwait]\n0=5\n[flingwait]\n0=5\n[collectwait]\n0=5\n"));
    GameServerOptions options;
    options.dwThinkMs = 0;
    options.dwGraceMs = 60000; // only the clock's nudge makes the server act in time here
    options.bSeeded = true;
    options.nSeed = 3;
    options.strServerIni = folder.File("VeskSvr.ini");
    Restart(options);
    const Identity me = {1001, 1, 0, 0};
    SitAndStart(1, me);
    ASSERT_TRUE(WaitFor([&] { return TurnAsSeenBy(1) == me.nChair; }));
    auto turnSeen = std::chrono::steady_clock::now();
    size_t nBefore = SentTo(1).size();
    Body nudge(20, 0);
    requests::Put(nudge, 0, me.nRoomId);
    requests::Put(nudge, 4, me.nUserId);
    requests::Put(nudge, 8, 19840327);
    Request(1, 229510, nudge, false);
    if (std::chrono::steady_clock::now() - turnSeen < std::chrono::seconds(4)) {
        EXPECT_EQ(SentTo(1).size(), nBefore) << "before the wait has run out the nudge does nothing";
    }
    std::this_thread::sleep_until(turnSeen + std::chrono::milliseconds(5100));
    Request(1, 229510, nudge, false);
    // The turn may come back to the chair at once (the computer players do not think), so what is looked for is
    // the chair's own action, not whose turn it is now.
    auto acted = [&] {
        for (const Sent& s : SentTo(1)) {
            reader::Turn t;
            if (reader::ReadTurn(s.dwId, s.body, t) && t.nActor == me.nChair) return true;
        }
        return false;
    };
    EXPECT_TRUE(WaitFor(acted, 5000)) << "the server acted for the chair";
    Body lying = nudge;
    requests::Put(lying, 16, 4);
    EXPECT_EQ(Request(1, 229510, lying).dwResultCode, RC_INVALID_PARAM) << "a payload the body does not hold";
    // The largest payload the client builds is taken; one byte more is not.
    Body largest = nudge;
    requests::Put(largest, 8, 19840325);
    requests::Put(largest, 16, static_cast<int32_t>(CARD_GAME_PAYLOAD_MAX));
    largest.resize(20 + CARD_GAME_PAYLOAD_MAX, 0);
    EXPECT_EQ(Request(1, 229510, largest).dwResultCode, RC_SUCCESS);
    requests::Put(largest, 16, static_cast<int32_t>(CARD_GAME_PAYLOAD_MAX + 1));
    largest.push_back(0);
    EXPECT_EQ(Request(1, 229510, largest).dwResultCode, RC_INVALID_PARAM);
}

TEST_F(GameRequestTest, AutoPlayOnAndOffIsToldToTheTableForTheSendersOwnChair)
{
    const Identity me = {1001, 1, 0, 0};
    const Identity looker = {1003, 1, 0, 2};
    SitAndStart(1, me);
    ASSERT_EQ(Request(3, 200110, requests::Login(looker, 1)).dwResultCode, 210220u);
    auto toggle = [&](DWORD dwConnection, const Identity& id, int32_t nSubCode, int32_t nClaimedChair) {
        Body body(24, 0);
        requests::Put(body, 0, id.nRoomId);
        requests::Put(body, 4, id.nUserId);
        requests::Put(body, 8, nSubCode);
        requests::Put(body, 16, 4);
        requests::Put(body, 20, nClaimedChair);
        return Request(dwConnection, 229510, body).dwResultCode;
    };
    auto told = [&](DWORD dwConnection) {
        std::vector<std::pair<int, int>> out; // sub-code, chair
        for (const Sent& s : SentWithId(dwConnection, 229500))
            if (s.body.size() == 24) out.push_back({reader::Word(s.body, 8), reader::Word(s.body, 20)});
        return out;
    };
    ASSERT_EQ(toggle(1, me, 19840329, 3), RC_SUCCESS);
    ASSERT_EQ(toggle(1, me, 19840330, 3), RC_SUCCESS);
    const std::vector<std::pair<int, int>> expected = {{19840329, 0}, {19840330, 0}};
    EXPECT_EQ(told(1), expected) << "the sender's own chair, whatever the body claims";
    EXPECT_EQ(told(3), expected) << "the looker sees the mark too";
    ASSERT_EQ(toggle(3, looker, 19840329, 2), RC_SUCCESS);
    EXPECT_EQ(told(1).size(), 2u) << "a looker plays for nobody";
}

TEST(LookerLimitTest, LookersNeedAPlayerToWatchAndAFreePlace)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Write("rooms.ini", "[Server]\nMaxLookers=1\n[Room1]\n"));
    GameServerOptions options;
    std::string error;
    ASSERT_TRUE(options.rooms.Load(folder.File("rooms.ini"), error)) << error;
    GameServer server;
    ASSERT_TRUE(server.Start(options, nullptr, error)) << error;
    auto login = [&server](DWORD dwConnection, const Body& body) {
        ServerRequest r;
        r.dwConnectionId = dwConnection;
        r.dwMessageId = 200110;
        r.bNeedReply = TRUE;
        r.body = body;
        return server.HandleRequest(r).dwResultCode;
    };
    EXPECT_EQ(login(1, requests::Login({1, 1, 0, 0})), 210200u);
    EXPECT_EQ(login(2, requests::Login({2, 1, 0, 0}, 1)), 210200u);
    EXPECT_EQ(login(3, requests::Login({3, 1, 0, 1}, 1)), RC_NO_LOOK_ON_SEAT) << "one looker per table";
    EXPECT_EQ(login(4, requests::Login({4, 1, 5, 0}, 1)), RC_LOOK_ON_NOT_READY) << "nobody to watch";
    server.Stop();
}
