// The client against the stand-in game server itself on 127.0.0.1: a tournament that the server runs from the
// sign-up to the result dialog, the operator's notices (the board, the notice page), and another person at the
// table (a bare wire client) whose exit request the client answers.
// POSIX first: the wire client's headers before the platform's.
#include "tests/support/RawWireClient.h"

#include <cstring>

#include "app/MatchPanels.h"
#include "app/MatchResultDlg.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CRichTextBox.h"
#include "game/view/CardMasterPanel.h"
#include "game/view/GameTableView.h"
#include "game/view/LotteryBoard.h"
#include "panels/CChatBoxBar.h"
#include "panels/CChatBoxCtrl.h"
#include "panels/CSubSystem.h"
#include "panels/CUserListBar.h"
#include "panels/CUserListRows.h"
#include "panels/boxes/CExitRequestBox.h"
#include "support/StandInGame.h"
#include "tests/app/SceneSession.h"

using namespace clientsession;

namespace {

// The scene test with the stand-in server answering every request; Rooms() is its rooms file (empty: the default
// silver room).
class StandInServerSceneTest : public SceneRootTest {
protected:
    virtual std::string Rooms() const { return {}; }
    virtual bool Lottery() const { return false; }
    virtual void PrepareScenario() {}
    void Prepare() override
    {
        std::string strFile, strError;
        if (!Rooms().empty()) {
            ASSERT_TRUE(m_folder.Write("rooms.ini", Rooms()));
            strFile = m_folder.File("rooms.ini");
            options.strRoomsFile = strFile;
        }
        ASSERT_TRUE(m_game.Start(server, strFile, strError, Lottery())) << strError;
        server.SetHandler(REQ_LOGIN_GAME, nullptr); // the server's own login
        PrepareScenario();
    }
    void TearDown() override
    {
        SceneRootTest::TearDown();
        m_game.Stop();
    }
    static int32_t Word(const uint8_t* p, size_t nOffset)
    {
        int32_t v;
        std::memcpy(&v, p + nOffset, 4);
        return v;
    }
    StandInGame m_game;
};

// A tournament of four at one table whose chairs the server plays: the sign-up starts a two-second countdown, and
// the first round is the final.
class ServerMatchSceneTest : public StandInServerSceneTest {
protected:
    std::string Rooms() const override
    {
        return "[Rooms]\nCount=1\n[Room1]\nId=1\nName=周末锦标赛\nTables=1\nStartSilver=1000\nMatch=1\nMatchPlayers=4\n"
               "MatchStartSeconds=2\nMatchFee=100\nMatchPrize=1000\nMatchPause=0\nMatchAutoPlay=1\n";
    }
    void PrepareScenario() override { options.eScenario = HallScenario::Tournament; }
};

TEST_F(ServerMatchSceneTest, TheTournamentDisplaysFollowTheServersMatch)
{
    ASSERT_TRUE(m_app->IsMatch());
    CMatchPanels& match = Root().Match();
    GameSessionData& data = m_app->GetSession().Data();
    // Not signed up: the sign-up button, with the fee of the hall's match record beside it.
    ASSERT_TRUE(PumpUntil([&] { return match.GetSignUpButton() && match.GetSignUpButton()->IsVisible(); }, 5000));
    EXPECT_EQ(match.GetFeeString(), "报名费100两\r\n");
    EXPECT_STREQ(reinterpret_cast<const char*>(data.matchRecord + MATCH_NAME_OFFSET), "周末锦标赛");

    // Signed up: the board says so, the client enters again and is seated with the countdown.
    Root().OnSignUpClicked();
    ASSERT_TRUE(PumpUntil([&] { return Root().GetSystemBoard() && Root().GetSystemBoard()->IsVisible(); }, 5000));
    ASSERT_TRUE(
        PumpUntil([&] { return CountRequests(REQ_ENTER_GAME) >= 2 && !match.GetCountdownString().IsEmpty(); }, 5000));
    EXPECT_EQ(std::strncmp(match.GetCountdownString().GetString(), "比赛倒计时:", 11), 0)
        << match.GetCountdownString().GetString();
    EXPECT_EQ(data.matchStatus[11], 1) << "one sign-up";

    // The match begins; after its animation the client says it is ready, and the round's table arrives: the
    // session's chairs are the table's four players.
    ASSERT_TRUE(PumpUntil([&] { return m_app->GetSession().GetMatchState() == 500; }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return CountRequests(201221) > 0; }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return data.nMatchPlayerCount == 4; }, 10000));
    EXPECT_EQ(data.matchStart.nPlayerCount, 4);
    EXPECT_EQ(Word(reinterpret_cast<const uint8_t*>(&data.matchStart), MATCH_START_ROUND_OFFSET), 1) << "round 1";
    const int nChair = m_app->GetChairNo();
    ASSERT_TRUE(nChair >= 0 && nChair < 4);
    EXPECT_EQ(m_app->GetSession().ChairSlot(nChair)->nUserId, options.nUserId);
    for (int c = 0; c < 4; c++)
        EXPECT_NE(m_app->GetSession().ChairSlot(c)->nUserId, 0) << c;

    // The final is the whole match: the end, the ranking with the player first, and the result dialog with the
    // place the server gave and its prize.
    ASSERT_TRUE(
        PumpUntil([&] { return Root().Result().GetDialog() && Root().Result().GetDialog()->IsVisible(); }, 60000));
    EXPECT_EQ(m_app->GetSession().GetMatchState(), 600);
    EXPECT_EQ(m_game.GetMatchState(1), 600);
    const int nRank = data.nMatchResultRank;
    ASSERT_TRUE(nRank >= 1 && nRank <= 4) << nRank;
    const int nPrize = nRank == 1 ? 1000 : nRank == 2 ? 500 : nRank == 3 ? 250 : 0;
    CString strExpected = "\r\n";
    if (nPrize) strExpected.AppendFormat("  银两   +%d\r\n", nPrize);
    strExpected.AppendFormat("\r\n  <c=%d>段位分   +%d", 0xffff00, 40 - 10 * (nRank - 1));
    EXPECT_EQ(Root().Result().GetResultText(), strExpected);
    EXPECT_EQ(Word(data.ranking.head, 4), 4) << "the field's four";
    EXPECT_EQ(Word(data.ranking.entries[0], 0), options.nUserId) << "the player's own entry first";
    EXPECT_EQ(Word(data.ranking.entries[0], 12), nRank);
    const MatchPlayerRecord* pMe = m_app->GetSession().FindMatchPlayer(options.nUserId);
    ASSERT_NE(pMe, nullptr);
    EXPECT_EQ(MatchWord(*pMe, 25), 40 - 10 * (nRank - 1)) << "the new rank points";
    PumpFor(500);
    Shot();
}

// A normal room: the server's own login, its table and its notices.
class ServerRoomSceneTest : public StandInServerSceneTest {};

TEST_F(ServerRoomSceneTest, TheServersNoticesReachTheBoardAndTheNoticePage)
{
    const char page[] = "http://127.0.0.1:1/notice.html";
    ASSERT_TRUE(PumpUntil([&] { return m_game.SendNotice(page, false) == 1; }, 5000)) << "logged in";
    ASSERT_TRUE(PumpUntil([&] { return std::strcmp(m_app->GetSession().Data().szLastServerNotice, page) == 0; }, 5000))
        << "the page of the last notice";
    ASSERT_EQ(Root().GetSystemBoard(), nullptr);
    EXPECT_EQ(m_game.SendNotice("今晚八点锦标赛", true), 1);
    ASSERT_TRUE(PumpUntil([&] { return Root().GetSystemBoard() && Root().GetSystemBoard()->IsVisible(); }, 5000));
    Shot();
}

// A bare client of the wire at the table: it logs in, presses start and sends what the test asks, and keeps the
// notifications it reads.
class WireTablePlayer {
public:
    WireTablePlayer(USHORT nPort, const BYTE* pKey) : m_client(nPort, pKey), m_pKey(pKey) {}
    bool Connect() { return m_client.Connected() && m_client.SendGreeting(); }
    // Sends and, when it waits, reads until the reply; 0 when none came.
    DWORD Call(DWORD dwId, const std::vector<BYTE>& body, bool bWait)
    {
        const LONG nSeq = m_client.SendRequest(dwId, body, bWait ? TRUE : FALSE);
        if (nSeq < 0 || !bWait) return nSeq < 0 ? 0 : RC_SUCCESS;
        for (;;) {
            AssembledMessage m;
            if (!m_client.Receive(m)) return 0;
            NetPacketHead head{};
            std::unique_ptr<NetMessage> msg = RawWireClient::Decode(m_pKey, m, head);
            if (!msg) continue;
            if (m.dwType == FRAGMENT_TYPE_RESPONSE && static_cast<LONG>(m.dwSequence) == nSeq) return msg->GetId();
            Keep(*msg);
        }
    }
    // Reads notifications until one passes the test.
    template <class F> bool WaitFor(F test, int nTimeoutMs = 10000)
    {
        for (const auto& n : m_notified)
            if (test(n.first, n.second)) return true;
        const DWORD dwStart = GetTickCount();
        while (GetTickCount() - dwStart < static_cast<DWORD>(nTimeoutMs)) {
            AssembledMessage m;
            if (!m_client.Receive(m, 100)) continue;
            NetPacketHead head{};
            std::unique_ptr<NetMessage> msg = RawWireClient::Decode(m_pKey, m, head);
            if (!msg) continue;
            Keep(*msg);
            if (test(m_notified.back().first, m_notified.back().second)) return true;
        }
        return false;
    }

private:
    void Keep(const NetMessage& msg)
    {
        m_notified.emplace_back(msg.GetId(), std::vector<BYTE>(msg.pBody, msg.pBody + msg.dwBodyLength));
    }
    RawWireClient m_client;
    const BYTE* m_pKey;
    std::vector<std::pair<DWORD, std::vector<BYTE>>> m_notified;
};

std::vector<BYTE> Words(size_t nSize, std::initializer_list<int32_t> words)
{
    std::vector<BYTE> b(nSize, 0);
    size_t i = 0;
    for (int32_t w : words)
        std::memcpy(b.data() + 4 * i++, &w, 4);
    return b;
}

TEST_F(ServerRoomSceneTest, AnotherPlayersExitRequestIsAnsweredThroughTheBox)
{
    const int32_t nRoom = options.nRoomId, nTable = options.nTableNo, nOther = 1002;
    ASSERT_TRUE(PumpUntil([&] { return m_app->GetSession().ChairSlot(0)->nUserId == options.nUserId; }, 5000));
    // The other person sits down at chair 1 of the client's table; both press start and the game begins.
    WireTablePlayer other(server.GetPort(), PACKET_KEY);
    ASSERT_TRUE(other.Connect());
    std::vector<BYTE> login = Words(108, {nOther, 0, 7, nRoom, nTable, 1});
    ASSERT_EQ(other.Call(200110, login, true), 210200u);
    ASSERT_TRUE(PumpUntil([&] { return m_app->GetSession().ChairSlot(1)->nUserId == nOther; }, 5000));
    other.Call(201160, Words(32, {nOther, nRoom, nTable, 1}), false);
    CString strError;
    ASSERT_TRUE(m_app->GetRequestSender()->SendStart(strError)) << strError.GetString();
    ASSERT_TRUE(other.WaitFor([](DWORD dwId, const std::vector<BYTE>&) { return dwId == 211040; }));

    // It asks to leave; the client shows the box with its reason and agrees.
    std::vector<BYTE> ask = Words(84, {nOther, nRoom, nTable, 1});
    std::strcpy(reinterpret_cast<char*>(ask.data() + 20), "家里有事");
    other.Call(201212, ask, false);
    CExitRequestBox* pBox = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (uint32_t id = 1; id < 5000 && !pBox; ++id)
                pBox = dynamic_cast<CExitRequestBox*>(Root().FindObjectById(id));
            return pBox != nullptr;
        },
        5000));
    EXPECT_EQ(pBox->GetReason(), "家里有事");
    EXPECT_FALSE(m_game.IsExitAgreed(nRoom, nTable, nOther)) << "the client has not answered";
    pBox->OnOk();
    ASSERT_TRUE(other.WaitFor([&](DWORD dwId, const std::vector<BYTE>& b) {
        return dwId == 201213 && b.size() >= 24 && Word(b.data(), 0) == options.nUserId;
    })) << "the client's answer reaches the asker";
    ASSERT_TRUE(other.WaitFor([&](DWORD dwId, const std::vector<BYTE>& b) {
        return dwId == 201213 && Word(b.data(), 0) == options.nUserId && Word(b.data(), 16) == nOther &&
               Word(b.data(), 20) == 1;
    }));
    EXPECT_TRUE(m_game.IsExitAgreed(nRoom, nTable, nOther));
    EXPECT_EQ(other.Call(201130, Words(32, {nOther, nRoom, nTable, 1}), true), RC_SUCCESS) << "free to leave";
}

// The window restored to its default size and fitted to the work area again: at both sizes the lottery button
// and the pile are drawn where they are, inside the table, the chat keeps several lines, and a picture in a chat
// line keeps its own size.
class ServerLotterySceneTest : public StandInServerSceneTest {
protected:
    bool Lottery() const override { return true; }
};

TEST_F(ServerLotterySceneTest, FitAndRestoreKeepTheTableAndTheChatWhole)
{
    auto* v = dynamic_cast<CGameTableView*>(m_app->GetTableView());
    auto* area = dynamic_cast<CSubSystem*>(m_app->GetSubSystem());
    ASSERT_TRUE(v && area);
    CButtonObject* pEntry = v->Boards().Lottery().GetEntryButton();
    ASSERT_TRUE(PumpUntil([&] { return pEntry->IsVisible() != FALSE; }, 5000)) << "the lottery is open";
    m_app->AddSystemText(" <z=zr系统通知> 玩家本地牌友使用 红桃2 换走了 红桃3 !\r\n");
    CCardMasterPanel* pCounter = v->Boards().GetCardMaster();
    ASSERT_NE(pCounter, nullptr) << "the hall's room has the card counter";
    v->Boards().ToggleCardCounter();
    auto inside = [](CEngineObject* p, const RECT& rc) {
        return p->GetLeft() >= rc.left && p->GetRight() <= rc.right && p->GetTop() >= rc.top && p->GetBottom() <= rc.bottom;
    };
    auto check = [&](const char* pszSize) {
        SCOPED_TRACE(pszSize);
        PumpFor(500);
        const RECT rc = v->GetTableRect();
        EXPECT_LE(rc.bottom, Root().GetViewHeight());
        EXPECT_TRUE(inside(pEntry, rc)) << "the lottery button at " << pEntry->GetTop() << " in a table to " << rc.bottom;
        for (int i = 0; i < GAME_CARDS; ++i)
            if (CCardSprite* p = v->Sprite(i); p && p->m_nState == SPRITE_STATE_DECK && p->IsVisible()) {
                EXPECT_TRUE(inside(p, rc)) << "deck card " << i;
                break;
            }
        // Drawn, not only placed: the button's red face where the felt would be green.
        GdiSurface screen;
        ASSERT_TRUE(platform::GetHeadlessBackend()->GetPresented(Window(), &screen));
        const uint32_t c = screen.GetPixel(static_cast<int>(pEntry->GetLeft()) + 6, static_cast<int>(pEntry->GetY()));
        EXPECT_GT((c >> 16) & 0xFF, 2 * ((c >> 8) & 0xFF)) << "the lottery button is drawn: " << std::hex << c;
        EXPECT_GE(area->GetChatBar()->GetHeight(), CHAT_BAR_MIN_HEIGHT);
        EXPECT_TRUE(pCounter->IsVisible() && inside(pCounter, rc))
            << "the open card counter stays on the table, from " << pCounter->GetLeft() << " to " << pCounter->GetRight()
            << " in a table to " << rc.right;
        for (RichTextItem* it = area->GetChatCtrl()->FirstItem(); it; it = it->next) {
            if (!it->IsObject()) continue;
            EXPECT_LE(it->width, 32) << "a picture in the chat keeps its size";
        }
    };
    check("the work area");
    Root().ToggleFit();
    ASSERT_EQ(Root().GetViewHeight(), 600);
    check("restored");
    Root().ToggleFit();
    ASSERT_GT(Root().GetViewHeight(), 600);
    check("fitted again");
}

TEST_F(ServerLotterySceneTest, EveryPlayerInTheListHasALevelTheComputerPlayersToo)
{
    auto* area = dynamic_cast<CSubSystem*>(m_app->GetSubSystem());
    ASSERT_TRUE(area && area->GetUserListBar());
    CUserListRows* rows = area->GetUserListBar()->GetRows();
    auto seated = [&] {
        int n = 0;
        for (int i = 0; i < rows->GetRowCount(); ++i) n += rows->GetRowUserId(i) != 0;
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return seated() == 4; }, 5000)) << seated() << " players listed";
    for (int i = 0; i < rows->GetRowCount(); ++i) {
        if (!rows->GetRowUserId(i)) continue;
        // A new player's level is the server's first: its name, as the hall's room lists the server's levels.
        EXPECT_STREQ(rows->GetRowLevelText(i).GetString(), "包身工") << rows->GetRowName(i).GetString();
    }
}

} // namespace
