// A whole draw against the stand-in server with its lottery: the state on entering the table, the draw request,
// the result sent to the table, the spin to the prize, the phone board and its number stored by the server, and
// the winner's line in the notice strip.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "game/view/DigitEdit.h"
#include "game/view/LotteryBoard.h"
#include "game/view/PhoneNumberBoard.h"
#include "net/protocol/LotteryRecords.h"
#include "net/protocol/MessageIds.h"
#include "tests/game/view/BoardsBench.h"
#include "tests/game/view/ServerPeers.h"
#include "tests/game/view/TableFeed.h"

using namespace viewbench;

namespace {

constexpr int USER = 5150;

// Pumps the thread's messages: the lottery's notifications to the board, the rest as the table applies them.
template <typename Done> bool Pump(ViewBench& bench, Done done, int nMs = 10000)
{
    auto* v = dynamic_cast<boardsbench::BoardsView*>(bench.Table());
    const DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < static_cast<DWORD>(nMs)) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == UM_NET_PACKET && !msg.hwnd) {
                auto* pHead = reinterpret_cast<NetPacketHead*>(msg.wParam);
                auto* pMessage = reinterpret_cast<NetMessage*>(msg.lParam);
                const DWORD dwId = pMessage->GetId();
                const std::span<const BYTE> body(pMessage->pBody, pMessage->pBody ? pMessage->dwBodyLength : 0);
                LotteryStateRecord state;
                if (dwId == NTF_LOTTERY_STATE && Decode(body, state))
                    v->boards.OnLotteryState(state);
                else if (dwId == LOTTERY_DRAW && body.size() >= sizeof(LotteryDrawBody))
                    v->boards.ShowLotteryResult(As<LotteryDrawBody>(body));
                else if (dwId != NTF_LOTTERY_STATE && dwId != LOTTERY_DRAW)
                    tablefeed::Apply(bench.App(), v, dwId, pMessage->pBody, pMessage->dwBodyLength);
                FreeNetPacket(pHead, pMessage);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (done()) return true;
        bench.Step(10);
        Sleep(2);
    }
    return false;
}

TEST(LotteryServerTest, ADrawFromTheStateToTheWinnersLineWithThePhoneNumberStored)
{
    RegisterZebSocketWindowClass();
    LotteryStandIn server;
    std::string why;
    ASSERT_TRUE(server.Start(tablefeed::KEY, PRIZE_PHONE_CREDIT, &why)) << why;
    // Three games already played today.
    server.AddGames(USER, 3);

    auto bench = std::make_unique<ViewBench>(
        1024, 768,
        [](TestApp& app) {
            app.SetOwn(1, USER);
            app.Session().Data().cmd.nTableNo = tablefeed::TABLE;
            app.Session().Data().room.room.nRoomId = tablefeed::ROOM;
            app.Seat(1, USER, "牌桌新秀", 2);
        },
        boardsbench::MakeBoardsView);
    CGameRequestSender sender;
    sender.SetApp(&bench->App());
    sender.SetPacketKey(tablefeed::KEY);
    sender.SetNotifyThreadId(GetCurrentThreadId());
    bench->App().pSender = &sender;
    ASSERT_TRUE(sender.InitCodec());
    ASSERT_TRUE(sender.ConnectServer("vesk", "127.0.0.1", server.GetPort(), nullptr));
    CString strError;
    ASSERT_TRUE(sender.LoginGame(strError)) << static_cast<const char*>(strError);

    CLotteryBoard& lottery = dynamic_cast<boardsbench::BoardsView*>(bench->Table())->boards.Lottery();
    ASSERT_TRUE(Pump(*bench, [&] { return lottery.GetEntryButton()->IsVisible() != FALSE; }));
    EXPECT_TRUE(lottery.GetDrawButton()->IsInputEnabled());
    EXPECT_EQ(lottery.GetChestCounter()->GetValue(), 3);
    EXPECT_FALSE(lottery.GetNoticeBoard()->IsVisible());

    bench->Send(EVT_LOTTERY_TOGGLE);
    bench->Send(EVT_LOTTERY_DRAW);
    ASSERT_TRUE(Pump(*bench, [&] { return lottery.GetStep() > 0; }));
    EXPECT_FALSE(lottery.GetDrawButton()->IsInputEnabled());
    EXPECT_EQ(lottery.GetStopPosition(), 43);
    ASSERT_TRUE(Pump(*bench, [&] { return lottery.GetPhoneBoard()->IsVisible() != FALSE; }, 20000));
    EXPECT_EQ(lottery.GetCurrentPosition() % LOTTERY_RING_SLOTS, 1);
    // Games start again from 0 after a draw: no second draw yet.
    EXPECT_FALSE(lottery.GetDrawButton()->IsInputEnabled());
    EXPECT_TRUE(lottery.GetNoticeBoard()->IsVisible());

    // The number goes to the server, which keeps it with the prize.
    CPhoneNumberBoard* phone = lottery.GetPhoneBoard();
    phone->GetEdit()->AddText("13812345678");
    const EventRecord submit = MakeEventRecord(phone->GetId(), EVT_PHONE_SUBMIT);
    phone->OnEvent(&submit);
    EXPECT_FALSE(phone->IsVisible());
    ASSERT_EQ(bench->Root()->boxes.size(), 1u);
    EXPECT_EQ(bench->Root()->boxes[0].face, "kwf爱钱");
    EXPECT_EQ(server.ClaimedNumber(USER), "13812345678");
    // A second number has no prize to go with.
    phone->Show();
    phone->OnEvent(&submit);
    ASSERT_EQ(bench->Root()->boxes.size(), 2u);
    EXPECT_EQ(bench->Root()->boxes[1].face, "kwf大哭");

    // The winner's line comes round in the notice strip.
    const std::string name = server.PlayerName(USER);
    ASSERT_FALSE(name.empty());
    bench->Step(LOTTERY_ANNOUNCE_MS);
    EXPECT_EQ(lottery.GetAnnouncement(),
              "恭喜玩家 <c=255>" + name + "<c=0> 于 <c=255>12-19 13:30<c=0> 抽中 <c=255>话费(50元)<c=0> !");

    sender.Close();
    server.Stop();
    MSG msg;
    while (PeekMessage(&msg, nullptr, UM_NET_PACKET, UM_NET_PACKET, PM_REMOVE))
        if (!msg.hwnd) FreeNetPacket(reinterpret_cast<NetPacketHead*>(msg.wParam), reinterpret_cast<NetMessage*>(msg.lParam));
}

} // namespace
