// The platform tier's dispatch: every notification id of the table reaches its handler with the body as it
// arrived (exact), with bytes beyond what the handler reads (long), and cut short, where the handler reads zeros
// for what is missing and never past what arrived (AddressSanitizer watches). Unknown ids do nothing and are
// still noted.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/NotifyHandlerBase.h"
#include "net/GameDataHolderBase.h"
#include "tests/app/SceneFakes.h"

using namespace scenefakes;

namespace {

// The words go in one after another in the host's byte order, and the body is as long as the
// larger of nSize and the words themselves, with zeros behind them. Words({1002}, 84) gives 84
// bytes with the id in the first four; with nSize left at 0 the body is exactly the words.
std::vector<BYTE> Words(std::initializer_list<int32_t> words, size_t nSize = 0)
{
    std::vector<BYTE> b(std::max(nSize, words.size() * 4), 0);
    size_t i = 0;
    for (int32_t w : words) {
        std::memcpy(b.data() + i, &w, 4);
        i += 4;
    }
    return b;
}

// The offset counts bytes, not words. A body too short for the write is grown with zeros and a
// longer one keeps its length, so the order of several puts does not matter.
void Put(std::vector<BYTE>& b, size_t nOffset, int32_t v)
{
    if (b.size() < nOffset + 4) b.resize(nOffset + 4, 0);
    std::memcpy(b.data() + nOffset, &v, 4);
}

// The terminating zero is copied too, so an empty text still adds a byte: at offset 16 of a
// 16-byte body it gives 17 bytes. That keeps a text that arrived empty apart from one that did not
// arrive.
void PutText(std::vector<BYTE>& b, size_t nOffset, const char* text)
{
    const size_t n = std::strlen(text) + 1;
    if (b.size() < nOffset + n) b.resize(nOffset + n, 0);
    std::memcpy(b.data() + nOffset, text, n);
}

// One row of the dispatch table. The whole list of recorded calls is compared, so a call too many
// fails a row just as a missing one does.
struct Case {
    DWORD id;
    // A function rather than bytes, so that several rows can share a builder and failText can make
    // one for each text.
    std::function<std::vector<BYTE>()> body;
    Calls exact; // also for a long body
    Calls shortened; // with the body cut to nShort bytes
    // The cut decides which fields are lost. 211134 cut to 4 bytes keeps the player's id but loses
    // the 8 at offset 12, so the box still names 张三 but says 0局. With 0 the handler gets a null
    // pointer and a length of 0.
    size_t nShort;
};

// gtest makes a new fixture for each test, but within one test the application and the handler
// keep their state from one Dispatch to the next. Steps can therefore build on each other, and a
// loop over cases has to restore what it changed.
class NotifyDispatchTest : public ::testing::Test {
protected:
    NotifyDispatchTest()
    {
        // 1001 is the client's own player. The names matter: expected texts show 张三 for 1002,
        // while an id that sits nowhere gives no name, as in "box:的银子不够了，这一桌游戏结束。".
        app.Seat(0, 1001, "我");
        app.Seat(1, 1002, "张三");
        app.GetSession().SetPlayerCount(2);
        app.SetMatch(FALSE);
    }
    // Runs both halves of a notification, OnNotify and then AfterNotify, and returns the calls of
    // the two together. The record is emptied first, so the result holds this notification alone;
    // seats, counts and other session data are not reset.
    Calls Dispatch(DWORD id, const std::vector<BYTE>& body)
    {
        app.calls.clear();
        // The body alone in a block of its own size, so that a read past it is caught.
        std::vector<BYTE> exact(body);
        handler.OnNotify(id, exact.empty() ? nullptr : exact.data(), static_cast<DWORD>(exact.size()));
        handler.AfterNotify(id, exact.data(), static_cast<DWORD>(exact.size()));
        return app.calls;
    }
    SceneApp app;
    CNotifyHandlerBase handler;
};

TEST_F(NotifyDispatchTest, EveryIdReachesItsHandlerWithShortExactAndLongBodies)
{
    auto hail = [] { return Words({1002, 0, 0, 0, 1001}); };
    // The last word, at offset 20, is the answer: 0 refuses the request and 1 does not.
    auto exitAnswer = [] { return Words({1002, 0, 0, 0, 1001, 0}); };
    // The word at offset 8 counts the windows. Their starts stand from offset 28 and their ends
    // from offset 60, as hour * 100 + minute, so the first is 930 to 1130 and is shown as 9点30分 ~
    // 11点30分. Cut to 12 bytes, the count of 2 survives but the times do not, and two windows of
    // 0点00分 are shown.
    auto timeWindow = [] {
        std::vector<BYTE> b = Words({0, 0, 2}, 92);
        Put(b, 28, 930);
        Put(b, 32, 1400);
        Put(b, 60, 1130);
        Put(b, 64, 2230);
        return b;
    };
    auto serverText = [] {
        std::vector<BYTE> b(8, 0);
        PutText(b, 8, "服务器维护，请稍后再来。");
        return b;
    };
    auto matchResult = [] {
        std::vector<BYTE> b(224, 0);
        Put(b, 20, 3);
        return b;
    };
    // The text starts at offset 16. When it is empty or cut away the handler shows its own failure
    // message, so both of these expect the same board. The inner function keeps only the pointer,
    // which is enough for string literals.
    auto failText = [](const char* text) {
        return [text] {
            std::vector<BYTE> b(16, 0);
            PutText(b, 16, text);
            return b;
        };
    };
    // Unlike the failure texts this one has no message to fall back on: cut at offset 24, the
    // board is shown empty.
    auto boardText = [] {
        std::vector<BYTE> b(24, 0);
        PutText(b, 24, "比赛将在十分钟后开始");
        return b;
    };
    // The text holds a title and an address with a bar between them. Cut at offset 32 nothing of
    // it is left, yet "titled:|" is expected, so the bar in the record does not come from the
    // body.
    auto resultBox = [] {
        std::vector<BYTE> b(32, 0);
        PutText(b, 32, "您获得了第三名|http://match.example/r?id=7");
        return b;
    };
    auto entered = [] {
        CompactPlayerRecord r{};
        r.nUserId = 1003;
        r.nChairNo = 2;
        r.nTableNo = 1;
        std::strcpy(r.szName, "李四");
        std::vector<BYTE> b(sizeof(r));
        std::memcpy(b.data(), &r, sizeof(r));
        return b;
    };
    // The words are the user (1002), the chair (1), the table at offset 28 and, at offset 32,
    // whether the others agreed to the leave. A cut to 20 bytes loses the table number, and the
    // leave is then ignored.
    auto left = [] { return Words({1002, 1, 0, 0, 0, 0, 0, 1, 0}); };
    // The chair stands at offset 4 and its new silver, 777, at offset 16. The body is 24 bytes,
    // the least the handler accepts.
    auto chairScore = [] { return Words({0, 1, 1, 0, 777, 0}); };
    auto penalty = [] { return Words({0, 1, 0, 0, 0, 0, 100, 500, -20, -50, 0, 3}, 64); };
    auto detail = [] {
        std::vector<BYTE> b(160, 0);
        Put(b, 0, 1002);
        return b;
    };
    // The record of a line written to the system area, shared by 201200, 201213, 211210 and
    // 211230.
    const std::string line = "area:80000057";
    // The rows run in this order on one application and one handler. An id may have several rows,
    // as 211205 has for an empty text and for a text of its own.
    const Case cases[] = {
        {201200, hail, {line}, {line}, 0},
        {201210, [] { return std::vector<BYTE>(60, 'a'); }, {"area:80000058"}, {"area:80000058"}, 0},
        {201212, [] { return Words({1002}, 84); }, {"root:ShowExitRequestBox:1002"}, {"root:ShowExitRequestBox:0"}, 0},
        {201213, exitAnswer, {line}, {line}, 8},
        {211110, [] { return Words({1002}); }, {"box:张三的银子不够了，这一桌游戏结束。"},
         {"box:的银子不够了，这一桌游戏结束。"}, 0},
        {211120, [] { return std::vector<BYTE>(); }, {"box:有玩家未入座，游戏结束。"}, {"box:有玩家未入座，游戏结束。"}, 0},
        {211130, [] { return Words({1002}); }, {"box:张三的积分不够了，这一桌游戏结束。"},
         {"box:的积分不够了，这一桌游戏结束。"}, 1},
        {211132, [] { return Words({1002}); }, {"box:张三的积分超出限制，这一桌游戏结束。"},
         {"box:的积分超出限制，这一桌游戏结束。"}, 0},
        {211134, [] { return Words({1002, 0, 0, 8}); }, {"box:张三的总局数超出限制(8局)，这一桌游戏结束。"},
         {"box:张三的总局数超出限制(0局)，这一桌游戏结束。"}, 4},
        {211136, [] { return Words({0, 0, 12}); }, {"box:这一桌的局数超出限制(12局)，游戏结束。"},
         {"box:这一桌的局数超出限制(0局)，游戏结束。"}, 8},
        {211137, timeWindow,
         {"box:已超出限定时间，不能继续游戏。下列时间段开放：\r\n\r\n9点30分 ~ 11点30分\r\n14点00分 ~ 22点30分\r\n"},
         {"box:已超出限定时间，不能继续游戏。下列时间段开放：\r\n\r\n0点00分 ~ 0点00分\r\n0点00分 ~ 0点00分\r\n"}, 12},
        {211138, serverText, {"box:服务器维护，请稍后再来。"}, {"box:"}, 8},
        // The ranking's head is read whole, whatever arrived of it; without entries nothing is shown.
        {211170, [] { return Words({0, 1, 0, 0, 0, 0, 1002, 5, 6, 7}, 24 + 64); }, {"area:80000022", "view:80000022"},
         {}, 8},
        {211190, [] { return std::vector<BYTE>(40, 1); }, {"area:80000026", "root:QueueMatchEnd"},
         {"area:80000026", "root:QueueMatchEnd"}, 0},
        {211191, matchResult, {"root:QueueMatchResult:3"}, {"root:QueueMatchResult:0"}, 16},
        {211199, [] { return std::vector<BYTE>(8, 0); }, {"root:OnMatchBegin"}, {"root:OnMatchBegin"}, 0},
        {211200, [] { return std::vector<BYTE>(50, 'b'); }, {"area:80000059"}, {"area:80000059"}, 0},
        {211201, [] { return std::vector<BYTE>(); }, {"root:ShowSystemCancel"}, {"root:ShowSystemCancel"}, 0},
        {211202, [] { return std::vector<BYTE>(8, 0); }, {}, {}, 0},
        {211203, [] { return std::vector<BYTE>(); }, {"root:OnSignUpDone"}, {"root:OnSignUpDone"}, 0},
        {211204, [] { return std::vector<BYTE>(); }, {"root:OnWithdrawn"}, {"root:OnWithdrawn"}, 0},
        {211205, failText(""), {"root:ShowSystemBoard:报名失败,请重试!"}, {"root:ShowSystemBoard:报名失败,请重试!"}, 0},
        {211205, failText("名额已满"), {"root:ShowSystemBoard:名额已满"}, {"root:ShowSystemBoard:报名失败,请重试!"}, 16},
        {211206, failText(""), {"root:ShowSystemBoard:退赛失败,请重试!"}, {"root:ShowSystemBoard:退赛失败,请重试!"}, 0},
        {211210, [] { return Words({0, 0, 4}); }, {line}, {line}, 0},
        {211220, [] { return std::vector<BYTE>(40, 0); }, {"root:OnMatchPromotion"}, {"root:OnMatchPromotion"}, 0},
        {211230, [] { return std::vector<BYTE>(); }, {line}, {line}, 0},
        {211241, detail, {"root:OnMatchPlayerDetail:1002"}, {"root:OnMatchPlayerDetail:0"}, 0},
        {211242, [] { return Words({0, 0, 57}); }, {"view:80000028", "area:80000028"}, {"view:80000028", "area:80000028"}, 0},
        {211243, boardText, {"root:ShowSystemBoard:比赛将在十分钟后开始"}, {"root:ShowSystemBoard:"}, 24},
        {211410, resultBox, {"titled:您获得了第三名|http://match.example/r?id=7"}, {"titled:|"}, 32},
        {211011, entered, {"root:OnPlayerEntered:1003"}, {}, 0},
        {211010, left, {"root:OnPlayerLeft:1002"}, {}, 20},
        {211600, chairScore, {"root:RefreshPlayerDetail", "root:OnScoreChanged"}, {}, 8},
        {211510, penalty, {"root:RefreshPlayerDetail", "view:80000021"}, {}, 2},
        {211700, [] { return std::vector<BYTE>(16, 0); }, {"root:OnTableChanged"}, {"root:OnTableChanged"}, 0},
        {211800, [] { return Words({1001, 0, 5}); }, {"box:您已经连续5局未参与本桌游戏了，请您换张桌子！"}, {}, 0},
        {211900, [] { return std::vector<BYTE>(16, 0); }, {"area:80000061", "view:80000061"},
         {"area:80000061", "view:80000061"}, 0},
        {211910, [] { return std::vector<BYTE>(416, 0); }, {"root:OnChairTextsChanged"}, {"root:OnChairTextsChanged"}, 0},
        {211920, [] { return std::vector<BYTE>(16, 0); }, {"view:80000063"}, {"view:80000063"}, 0},
        {123456, [] { return std::vector<BYTE>(16, 0); }, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::vector<BYTE> body = c.body();
        EXPECT_EQ(Dispatch(c.id, body), c.exact) << "exact";
        // Checked for 123456 as well, which has no handler: the id is noted even when nothing is
        // done with it.
        EXPECT_EQ(handler.GetLastId(), c.id);
        std::vector<BYTE> longer(body);
        // The added bytes are zeros and must change nothing: a text still ends at its own
        // terminator, and the ranking with a count of 1 does not take the extra bytes for entries.
        longer.resize(body.size() + 300, 0);
        // Chairs and lookers the bodies changed come back for the next size.
        app.Seat(1, 1002, "张三");
        // Frees the chair that the player of 211011 took. Seating 1002 again undoes 211010, which
        // empties chair 1; without it the next size would name a player who has already left.
        app.GetSession().ChairSlot(2)->nUserId = 0;
        EXPECT_EQ(Dispatch(c.id, longer), c.exact) << "long";
        app.Seat(1, 1002, "张三");
        app.GetSession().ChairSlot(2)->nUserId = 0;
        // The smaller of the two lengths keeps the end of the range inside the body if a row's cut
        // is longer than its body.
        std::vector<BYTE> shorter(body.begin(), body.begin() + std::min(body.size(), c.nShort));
        EXPECT_EQ(Dispatch(c.id, shorter), c.shortened) << "short";
        DWORD last[4];
        handler.GetLastNotification(last);
        EXPECT_EQ(last[0], c.id);
        // The size noted is the one that arrived, not the one the handler fills up with zeros, so
        // it is 0 for a body cut to nothing.
        EXPECT_EQ(last[2], shorter.size());
        app.Seat(1, 1002, "张三");
        app.GetSession().ChairSlot(2)->nUserId = 0;
    }
}

// The steps depend on their order: the table goes from two players to three, stays at three when
// the chair's player is replaced, and is back at two once 1002 has left.
TEST_F(NotifyDispatchTest, PlayersComeAndGoByTheRules)
{
    // A new player takes a free chair: one more at the table; the same chair again replaces it.
    CompactPlayerRecord r{};
    r.nUserId = 1003;
    r.nChairNo = 2;
    r.nTableNo = 1;
    Dispatch(211011, std::vector<BYTE>(reinterpret_cast<BYTE*>(&r), reinterpret_cast<BYTE*>(&r) + sizeof(r)));
    EXPECT_EQ(app.GetSession().GetPlayerCount(), 3);
    r.nUserId = 1004;
    Dispatch(211011, std::vector<BYTE>(reinterpret_cast<BYTE*>(&r), reinterpret_cast<BYTE*>(&r) + sizeof(r)));
    EXPECT_EQ(app.GetSession().GetPlayerCount(), 3);
    EXPECT_EQ(app.GetSession().ChairSlot(2)->nUserId, 1004);
    // While a game runs in a room without option 0x1000 nobody comes or goes.
    app.SetPlaying();
    // A new player and a free chair, so that only the running game can be the reason for the
    // refusal.
    r.nUserId = 1005;
    r.nChairNo = 3;
    EXPECT_TRUE(Dispatch(211011, std::vector<BYTE>(reinterpret_cast<BYTE*>(&r), reinterpret_cast<BYTE*>(&r) + sizeof(r)))
                    .empty());
    EXPECT_TRUE(Dispatch(211010, Words({1002, 1, 0, 0, 0, 0, 0, 1, 0})).empty());
    app.ClearPlaying();
    // A chair out of the table's range is refused.
    r.nChairNo = 9;
    EXPECT_TRUE(Dispatch(211011, std::vector<BYTE>(reinterpret_cast<BYTE*>(&r), reinterpret_cast<BYTE*>(&r) + sizeof(r)))
                    .empty());
    // Leaving with another table number changes nothing.
    EXPECT_TRUE(Dispatch(211010, Words({1002, 1, 0, 0, 0, 0, 0, 7, 0})).empty());
    EXPECT_EQ(app.GetSession().ChairSlot(1)->nUserId, 1002);
    EXPECT_EQ(Dispatch(211010, Words({1002, 1, 0, 0, 0, 0, 0, 1, 0})), (Calls{"root:OnPlayerLeft:1002"}));
    EXPECT_EQ(app.GetSession().ChairSlot(1)->nUserId, 0);
    EXPECT_EQ(app.GetSession().GetPlayerCount(), 2);
    // The player's own leave agreed by the others.
    EXPECT_EQ(Dispatch(211010, Words({1001, 0, 0, 0, 0, 0, 0, 1, 1})),
              (Calls{"box:其他玩家同意您退出游戏！", "root:OnPlayerLeft:1001"}));
    // The face is kept on the root's fake and not among the calls, so it needs a check of its own.
    EXPECT_EQ(app.root.lastFace, "kwf胜利");
}

TEST_F(NotifyDispatchTest, ARefusedExitRequestForgetsItsTimeAndTheNoticeIsKeptCut)
{
    // Any value but 0 would do: it shows whether the handler left the time alone or cleared it.
    app.GetGameDataHolder()->m_dwLastExitRequestTick = 12345;
    Dispatch(201213, Words({1002, 0, 0, 0, 1001, 1}));
    EXPECT_EQ(app.GetGameDataHolder()->m_dwLastExitRequestTick, 12345u);
    Dispatch(201213, Words({1002, 0, 0, 0, 1001, 0}));
    EXPECT_EQ(app.GetGameDataHolder()->m_dwLastExitRequestTick, 0u);
    EXPECT_EQ(app.area.lines.back(), " <c=2906200>张三拒绝我的退出请求 \r\n");

    std::vector<BYTE> notice(32, 0);
    // 400 characters and the terminator from offset 32 make a body of 433 bytes, more than the
    // session keeps of a notice.
    PutText(notice, 32, std::string(400, 'n').c_str());
    Dispatch(211400, notice);
    EXPECT_EQ(std::strlen(app.GetSession().Data().szLastServerNotice), 255u);
    // The area gets the cut text too, with nothing put before or after it, or the line would be
    // longer than 255.
    EXPECT_EQ(app.area.lines.back().size(), 255u);
}

TEST_F(NotifyDispatchTest, AChairsSilverIsTakenOnlyWhole)
{
    // The system area reads the move's kind, amount, silver and base: a body without its base is refused.
    EXPECT_TRUE(Dispatch(211600, Words({1002, 1, 1, 50, 777})).empty());
    // The 777 did arrive in the 20 bytes, at offset 16, but the refusal comes before anything is
    // stored.
    EXPECT_EQ(app.GetSession().ChairSlot(1)->nSilver, 0);
    EXPECT_EQ(Dispatch(211600, Words({1002, 1, 1, 50, 777, 0})),
              (Calls{"root:RefreshPlayerDetail", "root:OnScoreChanged"}));
    EXPECT_EQ(app.GetSession().ChairSlot(1)->nSilver, 777);
}

// The count stands at offset 4 and entries of 64 bytes follow a head of 24. The body is 24 + 2 *
// 64 = 152 bytes, so (152 - 24) / 64 = 2 entries fit, whatever the count claims. A handler that
// believed the million would read past the block.
TEST_F(NotifyDispatchTest, RankingCountsAreBoundedByTheBodyAndTheBlock)
{
    // A count of a million with room for two entries.
    std::vector<BYTE> body = Words({0, 1000000}, 24 + 2 * 64);
    Put(body, 24, 1001);
    Put(body, 24 + 12, 50);
    Put(body, 24 + 64, 1002);
    Put(body, 24 + 64 + 12, 10);
    EXPECT_EQ(Dispatch(211170, body), (Calls{"area:80000022", "view:80000022"}));
    int32_t n, first;
    std::memcpy(&n, app.GetSession().Data().ranking.head + 4, 4);
    std::memcpy(&first, app.GetSession().Data().ranking.entries[0], 4);
    // The stored head carries the bounded count and not the million that arrived, so code that
    // later walks the entries by it stays within those that were filled.
    EXPECT_EQ(n, 2);
    // The player's own entry comes first.
    EXPECT_EQ(first, 1001);
}

} // namespace
