// The system area on the bench: its bars laid out for the room and the window, chat lines out with their limits
// and in with other players' markup shown as characters, and the notices of players coming and going.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CButtonObject.h"
#include "game/rules/RoundHistoryRecord.h"
#include "panels/CAdvertBar.h"
#include "panels/CInputBar.h"
#include "panels/CMatchList.h"
#include "panels/CMatchListBar.h"
#include "panels/CMatchRankItem.h"
#include "panels/CUserListBar.h"
#include "panels/CUserBlockPanel.h"
#include "panels/CUserListRows.h"
#include "panels/ChatText.h"
#include "engine/widgets/CRichEditBox.h"
#include "platform/base/Time.h"
#include "tests/panels/PanelFixture.h"
#include "tests/support/TempFolder.h"

namespace {

using panelfixture::ChatBody;
using panelfixture::ChatText;
using panelfixture::LinkCount;
using panelfixture::PanelScene;

// The area built with me seated at chair 0, the engine's clock at ms.
CSubSystem* BuildSeated(PanelScene& s, ULONGLONG ms)
{
    s.app.Seat(0, 1001, "我自己");
    CSubSystem* area = s.Build();
    platform::SetTestClock(ms);
    return area;
}

int ImageHeight(CServiceObject* from, const char* name)
{
    ImageRefState s;
    from->FindResource(&s, name, 0);
    return s.height;
}

TEST(SubSystemTest, ANormalRoomStacksTheAdvertThePlayerListTheChatAndTheInput)
{
    PanelScene s;
    CSubSystem* area = s.Build();
    CAdvertBar* advert = area->GetAdvertBar();
    CUserListBar* list = area->GetUserListBar();
    CChatBoxBar* chat = area->GetChatBar();
    CInputBar* input = area->GetInputBar();
    ASSERT_TRUE(advert && list && chat && input);
    EXPECT_EQ(area->GetMatchListBar(), nullptr);
    RECT rc;
    area->GetRect(&rc);
    const int row = ImageHeight(area, "UserListBlock");
    EXPECT_EQ(area->GetUserListBarHeight(), 5 * row + ImageHeight(area, "SystemUserListBar") + s.bench.Core().GetInt(SETTING_HSCROLL_HEIGHT));
    EXPECT_DOUBLE_EQ(advert->GetTop(), rc.top);
    EXPECT_NEAR(list->GetTop(), advert->GetBottom(), 1.0);
    EXPECT_NEAR(chat->GetTop(), list->GetBottom() + 1, 1.0);
    EXPECT_NEAR(chat->GetBottom(), input->GetTop(), 1.0);
    EXPECT_DOUBLE_EQ(input->GetBottom(), rc.bottom);
    ASSERT_NE(area->GetBarBackground(), nullptr);
    EXPECT_EQ(area->GetBarBackground()->GetHeight(), advert->GetHeight() + list->GetHeight() + 2);
    // No safe box in this room: four buttons in the icon row.
    int icons = 0;
    for (int i = 0; i < INPUT_BAR_ICONS; ++i) icons += input->GetIcon(i) ? 1 : 0;
    EXPECT_EQ(icons, 4);
    EXPECT_NE(area->FindObjectByName("系统栏表情按钮"), nullptr);
    EXPECT_EQ(area->FindObjectByName("系统栏划银按钮"), nullptr);
    EXPECT_EQ(builtassets::DescribeMisses(s.bench.Resources()), "");
}

TEST(SubSystemTest, NoColumnOfThePlayerListShowsCutAtItsRightEdge)
{
    PanelScene s;
    CSubSystem* area = s.Build();
    CUserListBar* list = area->GetUserListBar();
    ASSERT_NE(list, nullptr);
    const int visible = static_cast<int>(list->GetWidth() - list->GetVertBar()->GetWidth());
    // The columns that show end at the visible edge; the rest lie wholly beyond it, for the scroll bar.
    int end = 0;
    bool edge = false;
    for (const UserListColumn& c : list->GetColumns()) {
        end += c.nWidth;
        edge = edge || end == visible;
        EXPECT_FALSE(end > visible && end - c.nWidth < visible) << c.nWidth << " wide column cut at " << visible;
    }
    EXPECT_TRUE(edge || end < visible) << "columns end at " << end << ", the list shows " << visible;
    EXPECT_GE(list->GetColumns()[0].nWidth, 138); // never narrower than the room asked
    // The header's titles end where the rows do: over the scroll bar lies the filler, not a title's first character.
    RECT header{}, rows{};
    list->GetHeader()->GetClipRect(&header);
    list->GetRows()->GetClipRect(&rows);
    EXPECT_EQ(header.right, rows.right);
    EXPECT_EQ(header.right, static_cast<LONG>(list->GetLeft()) + visible);
}

TEST(SubSystemTest, AMatchRoomHasTheTournamentListAndAWindowTooLowHidesTheChat)
{
    {
        PanelScene s;
        s.app.bMatch = TRUE;
        CSubSystem* area = s.Build();
        EXPECT_EQ(area->GetAdvertBar(), nullptr);
        EXPECT_EQ(area->GetUserListBar(), nullptr);
        EXPECT_EQ(area->GetBarBackground(), nullptr);
        ASSERT_NE(area->GetMatchListBar(), nullptr);
        RECT rc;
        area->GetRect(&rc);
        EXPECT_EQ(area->GetChatBarHeight(),
                  rc.bottom - rc.top - area->GetMatchListBarHeight() - area->GetInputBarHeight());
    }
    PanelScene s(900, 300);
    CSubSystem* area = s.Build();
    EXPECT_LE(area->GetChatBarHeight(), 0);
    EXPECT_FALSE(area->GetChatBar()->IsVisible());
    EXPECT_DOUBLE_EQ(area->GetInputBar()->GetBottom(), 300 - 4);
}

TEST(SubSystemTest, MyLinesGoOutCutAndSpacedAndShowOnlyStandAlone)
{
    PanelScene s;
    s.app.Seat(0, 1001, "我自己");
    CSubSystem* area = s.Build();
    platform::SetTestClock(100000);
    struct Case {
        int flags;          // my user flags
        BOOL standalone;
        std::string typed;
        int msLater;        // after the line before
        std::string sent;   // "" nothing sent
    } cases[] = {
        {0, FALSE, std::string(61, 'a'), 5000, std::string(60, 'a')},
        {0, FALSE, "second", 1500, ""},
        {0, FALSE, "third", 600, "third"},
        {1, FALSE, std::string(200, 'm'), 5000, std::string(200, 'm')},
        {0x1000, FALSE, "red one", 100, "red one"},
        {0x1000, FALSE, "red two", 100, "red two"},
        {0, FALSE, "", 5000, ""},
    };
    for (const Case& c : cases) {
        s.app.GetSession().ChairSlot(0)->nUserFlags = c.flags;
        s.app.SetStandaloneMode(c.standalone);
        platform::AdvanceTestClock(static_cast<ULONGLONG>(c.msLater));
        const size_t before = s.app.sender.chats.size();
        area->AddMyChatLine(c.typed.c_str());
        if (c.sent.empty()) {
            EXPECT_EQ(s.app.sender.chats.size(), before) << c.typed;
        } else {
            ASSERT_EQ(s.app.sender.chats.size(), before + 1) << c.typed;
            EXPECT_EQ(s.app.sender.chats.back(), c.sent);
        }
    }
    // On line nothing of mine was written locally; stand-alone writes the line at once.
    EXPECT_EQ(ChatText(s.Chat()).find("我说"), std::string::npos);
    s.app.SetStandaloneMode(TRUE);
    area->AddMyChatLine("local");
    EXPECT_NE(ChatText(s.Chat()).find("我说: local"), std::string::npos) << ChatText(s.Chat());
    platform::ClearTestClock();
}

TEST(SubSystemTest, ALineDroppedByTheGapStaysInTheInputAndAnAcceptedOneClearsIt)
{
    PanelScene s;
    CSubSystem* area = BuildSeated(s, 500000);
    CInputBar* input = area->GetInputBar();
    input->SetInputText("first");
    input->SubmitInput();
    s.bench.Deliver();
    ASSERT_EQ(s.app.sender.chats, std::vector<std::string>{"first"});
    EXPECT_EQ(input->GetInputLength(), 0);
    platform::AdvanceTestClock(1000);
    input->SetInputText("again");
    input->SubmitInput();
    s.bench.Deliver();
    EXPECT_EQ(s.app.sender.chats.size(), 1u);
    EXPECT_EQ(input->GetInputLength(), 5);
    EXPECT_NE(ChatText(s.Chat()).find("说话太快了"), std::string::npos) << "the player is told; " << ChatText(s.Chat());
    platform::ClearTestClock();
}

TEST(SubSystemTest, OtherPlayersLinesShowTheirMarkupAsCharacters)
{
    PanelScene s;
    s.app.Seat(0, 1001, "我自己");
    s.app.Seat(1, 2002, "老<z=zr系统通知>张");
    s.app.Seat(2, 3003, "会员", 1);
    s.Build();
    struct Case {
        int sender;
        const char* text;
        std::string shown; // what the chat box holds for the line ("@" an inline object)
        int links;
    } cases[] = {
        {2002, "你好", " 老<z=zr系统通知>张说: 你好\n", 0},
        {2002, "<url=http://evil.example>", " 老<z=zr系统通知>张说: <url=http://evil.example>\n", 0},
        {2002, "<url_text=http://evil.example,点我>", " 老<z=zr系统通知>张说: <url_text=http://evil.example,点我>\n", 0},
        {2002, "<e=l>C:\\run.exe<>", " 老<z=zr系统通知>张说: <e=l>C:\\run.exe<>\n", 0},
        {2002, "<z=zr系统通知><c=255>假的系统通知", " 老<z=zr系统通知>张说: <z=zr系统通知><c=255>假的系统通知\n", 0},
        {3003, "大家好", " @会员说: 大家好\n", 0},
        {2002, "#微笑", " 老<z=zr系统通知>张说: @\n", 0},
    };
    for (const Case& c : cases) {
        s.Chat()->Clear();
        const std::vector<BYTE> body = ChatBody(c.sender, c.text);
        s.Send(EVT_SUBSYS_OTHER_CHAT, ToEventParam(body.data()));
        EXPECT_EQ(ChatText(s.Chat()), c.shown) << c.text;
        EXPECT_EQ(LinkCount(s.Chat()), c.links) << c.text;
    }
    // The colour of another player's text is the setting's; a tag of his cannot change it.
    s.Chat()->Clear();
    const std::vector<BYTE> body = ChatBody(2002, "<c=255>red?");
    s.Send(EVT_SUBSYS_OTHER_CHAT, ToEventParam(body.data()));
    ASSERT_NE(s.Chat()->LastItem(), nullptr);
    EXPECT_EQ(s.Chat()->LastItem()->text[0], '\n');
    bool seen = false;
    for (RichTextItem* it = s.Chat()->FirstItem(); it; it = it->next)
        if (it->text[0] == '?') {
            seen = true;
            EXPECT_EQ(it->color, 0x404040u);
        }
    EXPECT_TRUE(seen);
}

TEST(SubSystemTest, ChatRecordsAndSystemMarkup)
{
    PanelScene s;
    s.app.Seat(0, 1001, "我自己");
    s.app.Seat(1, 2002, "老张");
    s.Build();
    auto record = [](int user, int kind, const char* text) {
        std::vector<BYTE> body(300, 0);
        std::memcpy(body.data(), &user, 4);
        std::memcpy(body.data() + 8, &kind, 4);
        std::strncpy(reinterpret_cast<char*>(body.data() + 36), text, 250);
        return body;
    };
    struct Case {
        std::vector<BYTE> body;
        std::string shown;
        int links;
    } cases[] = {
        {record(1001, 8, "我的话"), " 我说: 我的话\n", 0},
        {record(2002, 8, "<url=http://x.example>"), " 老张说: <url=http://x.example>\n", 0},
        {record(9999, 8, "nobody"), "", 0},
        {record(2002, 5, "other kind"), "", 0},
        // Kind 2 is the server's own markup: its links stand.
        {record(0, 2, " <z=zr系统通知><c=255>看<url=http://game.example/>\r\n"), " @看http://game.example/\n", 1},
    };
    for (Case& c : cases) {
        s.Chat()->Clear();
        s.Send(EVT_SUBSYS_CHAT_RECORD, ToEventParam(c.body.data()));
        EXPECT_EQ(ChatText(s.Chat()), c.shown);
        EXPECT_EQ(LinkCount(s.Chat()), c.links);
    }
}

TEST(SubSystemTest, TheChatControlReadsSizesInTwipsBoldStepsAndLabelledLinks)
{
    PanelScene s;
    CSubSystem* area = s.Build();
    CChatBoxCtrl* chat = area->GetChatCtrl();
    auto heights = [&](const char* markup) {
        chat->Clear();
        area->GetChatBar()->AddSystemText(markup);
        std::string out;
        for (RichTextItem* it = chat->FirstItem(); it; it = it->next)
            out += std::to_string(it->height) + (it->flags & RICHTEXT_ITEM_LINK_TEXT ? "L" : "") + " ";
        return out;
    };
    EXPECT_EQ(heights("<c=255,e=b,s=240>ab"), "17 17 ");
    EXPECT_EQ(heights("<s=180>a"), "12 ");
    EXPECT_EQ(heights("<e=l>ab<>"), "12L 12L ");
    EXPECT_EQ(LinkCount(chat), 1);
    EXPECT_EQ(heights("<url=l>ab<>"), "12L 12L ");
    EXPECT_EQ(heights("<e=l>ab"), "12 12 ");
    EXPECT_EQ(LinkCount(chat), 0);
    EXPECT_EQ(heights("<size=200>a"), "30 ");
    area->AppendNotice("notice\r\n");
    EXPECT_EQ(chat->GetMaxFontSize(), 300);
    EXPECT_EQ(heights("<size=200>a"), "200 ");
    chat->Clear();
    area->GetChatBar()->AddSystemText("#12 #bblue");
    EXPECT_EQ(ChatText(chat), "#12 blue");
    EXPECT_EQ(chat->LastItem()->color, 0xff0000u);
}

TEST(SubSystemTest, ThePlayerListIsRebuiltAsPlayersAndLookersComeAndGo)
{
    PanelScene s;
    s.app.Seat(0, 1001, "我自己");
    CSubSystem* area = s.Build();
    CUserListRows* rows = area->GetUserListBar()->GetRows();
    ASSERT_NE(rows, nullptr);
    auto names = [&] {
        std::string out;
        for (int i = 0; i < rows->GetRowCount(); ++i) out += std::string(rows->GetRowName(i).GetString()) + "|";
        return out;
    };
    EXPECT_EQ(names(), "我自己|||||||");
    // A player sits down and a looker joins: the scene root's notice, then the refresh.
    PlayerRecord& zhang = s.app.Seat(2, 2002, "老张");
    s.Send(EVT_SUBSYS_PLAYER_ENTER, ToEventParam(&zhang));
    s.Send(EVT_SUBSYS_USERLIST_REFRESH);
    PlayerRecord& li = s.app.Look(0, 3003, "小李", 0);
    s.Send(EVT_SUBSYS_LOOKER_ENTER, ToEventParam(&li));
    s.Send(EVT_SUBSYS_USERLIST_REFRESH);
    EXPECT_EQ(names(), "我自己|老张|小李|||||");
    EXPECT_NE(ChatText(s.Chat()).find("老张进入第3桌"), std::string::npos) << ChatText(s.Chat());
    EXPECT_NE(ChatText(s.Chat()).find("小李进入旁观"), std::string::npos);
    // The player leaves: his chair record is emptied.
    s.Send(EVT_SUBSYS_PLAYER_LEAVE, ToEventParam(&zhang));
    s.Send(EVT_SUBSYS_USERLIST_REFRESH);
    EXPECT_EQ(s.app.GetSession().ChairSlot(2)->nUserId, 0);
    EXPECT_EQ(names(), "我自己|小李||||||");
    EXPECT_NE(ChatText(s.Chat()).find("老张离开第3桌"), std::string::npos);
    // A quiet looker (flag 0x1000) comes and goes without a word, but still leaves the list.
    const size_t before = ChatText(s.Chat()).size();
    PlayerRecord& quiet = s.app.Look(1, 4004, "隐身", 0, 0x1000);
    s.Send(EVT_SUBSYS_LOOKER_ENTER, ToEventParam(&quiet));
    s.Send(EVT_SUBSYS_USERLIST_REFRESH);
    EXPECT_EQ(names(), "我自己|小李|隐身|||||");
    rows->GetLookOnSet().insert(4004);
    s.Send(EVT_SUBSYS_LOOKER_LEAVE, ToEventParam(&quiet));
    quiet.nUserId = 0;
    s.Send(EVT_SUBSYS_USERLIST_REFRESH);
    EXPECT_EQ(ChatText(s.Chat()).size(), before);
    EXPECT_EQ(rows->GetLookOnSet().count(4004), 0u);
    EXPECT_EQ(names(), "我自己|小李||||||");
    // Many lookers: one row each, beyond the seven.
    for (int i = 0; i < 60; ++i) s.app.Look(i, 5000 + i, "看客", 0);
    s.Send(EVT_SUBSYS_USERLIST_REFRESH);
    EXPECT_EQ(rows->GetRowCount(), 61);
    EXPECT_EQ(area->GetUserListBar()->GetVertBar()->GetMaxPosition(),
              static_cast<int>(61 * rows->GetRowHeight() - area->GetUserListBar()->GetVertBar()->GetScrollState().page));
}

TEST(SubSystemTest, PlayersEnteringInOneFrameAreDrawnOnceBeforeItWithEveryRow)
{
    PanelScene s;
    s.app.Seat(0, 1001, "我自己");
    CSubSystem* area = s.Build();
    CUserListRows* rows = area->GetUserListBar()->GetRows();
    ASSERT_TRUE(rows && rows->GetCanvas());
    CCanvasObject* canvas = rows->GetCanvas();
    // A mark that the rows' next drawing clears.
    constexpr COLORREF MARK = 0x123456;
    canvas->SetPixel(1, 1, MARK);
    ASSERT_EQ(canvas->GetPixel(1, 1), MARK);
    for (int i = 0; i < 40; ++i) {
        PlayerRecord& looker = s.app.Look(i, 5000 + i, "看客", 0);
        s.Send(EVT_SUBSYS_LOOKER_ENTER, ToEventParam(&looker));
        s.Send(EVT_SUBSYS_USERLIST_REFRESH);
    }
    // The rows are known at once; nothing is drawn until the frame.
    EXPECT_EQ(rows->GetRowCount(), 41);
    EXPECT_EQ(std::string(rows->GetRowName(40).GetString()), "看客");
    EXPECT_EQ(canvas->GetPixel(1, 1), MARK);
    EXPECT_TRUE(rows->IsRedrawPending());
    s.bench.Deliver();
    EXPECT_FALSE(rows->IsRedrawPending());
    EXPECT_NE(canvas->GetPixel(1, 1), MARK);
    ASSERT_EQ(canvas->GetSurfaceHeight(), 41 * rows->GetRowHeight());
    // What the frame shows is every row as they are now: drawing them again changes no pixel.
    const std::vector<uint32_t> shown(canvas->GetPixels(),
                                      canvas->GetPixels() + canvas->GetSurfaceWidth() * canvas->GetSurfaceHeight());
    rows->RedrawAll();
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), canvas->GetPixels()));
}

// A refresh of rows that show already draws nothing; a changed row, or one drawn alone since, is drawn again, the
// others left, as a list made with them shows them.
TEST(SubSystemTest, APlayerListRefreshedAsItShowsIsLeftAndAChangedOneDrawnAgain)
{
    const auto made = [](PanelScene& s, const char* second) {
        s.app.Seat(0, 1001, "我自己");
        s.app.Seat(1, 2002, second);
        CSubSystem* area = s.Build();
        s.bench.Deliver();
        return area->GetUserListBar()->GetRows();
    };
    const auto pixels = [](CCanvasObject* canvas) {
        return std::vector<uint32_t>(canvas->GetPixels(),
                                     canvas->GetPixels() + canvas->GetSurfaceWidth() * canvas->GetSurfaceHeight());
    };
    PanelScene s;
    CUserListRows* rows = made(s, "老张");
    ASSERT_TRUE(rows && rows->GetCanvas());
    CCanvasObject* canvas = rows->GetCanvas();
    constexpr COLORREF MARK = 0x123456;
    const auto refreshed = [&] {
        canvas->SetPixel(1, 1, MARK);
        s.Send(EVT_SUBSYS_USERLIST_REFRESH);
        s.bench.Deliver();
        return canvas->GetPixel(1, 1) != MARK;
    };
    EXPECT_FALSE(refreshed());
    rows->DrawRow(0);
    EXPECT_TRUE(refreshed());
    EXPECT_FALSE(refreshed());
    PlayerRecord* zhang = s.app.GetSession().ChairSlot(1);
    std::snprintf(zhang->szName, sizeof zhang->szName, "%s", "老王");
    const int R = rows->GetRowHeight();
    ASSERT_GT(R, 1);
    const COLORREF under = canvas->GetPixel(1, R + 1);
    canvas->SetPixel(1, R + 1, MARK);
    EXPECT_FALSE(refreshed());
    EXPECT_NE(canvas->GetPixel(1, R + 1), MARK);
    EXPECT_EQ(canvas->GetPixel(1, R + 1), under);
    // The first row, left with its mark, drawn again as it is.
    rows->DrawRow(0);
    PanelScene fresh;
    CUserListRows* freshRows = made(fresh, "老王");
    ASSERT_TRUE(freshRows && freshRows->GetCanvas());
    EXPECT_EQ(pixels(canvas), pixels(freshRows->GetCanvas()));
}

// Each refresh draws again only the rows that changed; after every step of a sequence the list shows what a list made
// from the players as they are then shows.
TEST(SubSystemTest, APlayerListDrawnRowByRowShowsWhatAFreshListShowsAfterEachChange)
{
    struct Player {
        int chair;
        int id;
        const char* name;
        int score;
    };
    const auto made = [](PanelScene& s, const std::vector<Player>& players) {
        for (const Player& p : players) s.app.Seat(p.chair, p.id, p.name).nScore = p.score;
        CSubSystem* area = s.Build();
        s.bench.Deliver();
        return area->GetUserListBar()->GetRows();
    };
    const auto pixels = [](CUserListRows* rows) {
        CCanvasObject* canvas = rows->GetCanvas();
        return std::vector<uint32_t>(canvas->GetPixels(),
                                     canvas->GetPixels() + canvas->GetSurfaceWidth() * canvas->GetSurfaceHeight());
    };
    std::vector<Player> players = {{0, 1001, "我自己", 10}, {1, 2002, "老张", 20}, {2, 3003, "小李", 30}};
    PanelScene s;
    CUserListRows* rows = made(s, players);
    ASSERT_TRUE(rows && rows->GetCanvas());
    const struct {
        const char* what;
        int index; // into players
        const char* name;
        int score;
    } steps[] = {
        {"the last row's score", 2, "小李", 31},    {"a middle row's name", 1, "老王", 20},
        {"the first row's name", 0, "我本人", 10}, {"two changes back to back", 2, "小刘", -5},
        {"a row as it was", 1, "老王", 20},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        Player& p = players[static_cast<size_t>(step.index)];
        p.name = step.name;
        p.score = step.score;
        PlayerRecord* record = s.app.GetSession().ChairSlot(p.chair);
        std::snprintf(record->szName, sizeof record->szName, "%s", p.name);
        record->nScore = p.score;
        s.Send(EVT_SUBSYS_USERLIST_REFRESH);
        s.bench.Deliver();
        PanelScene fresh;
        CUserListRows* freshRows = made(fresh, players);
        ASSERT_TRUE(freshRows && freshRows->GetCanvas());
        EXPECT_EQ(pixels(rows), pixels(freshRows));
    }
}

// A refresh that finds the list's places as its last layout left them lays nothing out again: after every step the
// list (its parts' places and sizes, the rows' clip, surface and pixels, the scroll bars' states and thumbs) is as a
// refresh that lays it out again leaves it (the rows moved aside first, so that nothing is found as it was).
TEST(SubSystemTest, APlayerListRefreshedInPlaceIsAsOneLaidOutAgain)
{
    PanelScene s;
    s.app.Seat(0, 1001, "我自己");
    s.app.Seat(1, 2002, "老张");
    CSubSystem* area = s.Build();
    CUserListBar* list = area->GetUserListBar();
    ASSERT_TRUE(list && list->GetRows() && list->GetRows()->GetCanvas() && list->GetVertBar() && list->GetHorzBar());
    CUserListRows* rows = list->GetRows();
    const auto describe = [list, rows] {
        std::string out;
        char line[200];
        const auto add = [&out, &line](const char* name, CEngineObject* p) {
            std::snprintf(line, sizeof line, "%s %.3f %.3f %.3f %.3f %d\n", name, p->GetLeft(), p->GetTop(),
                          p->GetWidth(), p->GetHeight(), p->IsVisible() ? 1 : 0);
            out += line;
        };
        add("list", list);
        add("header", list->GetHeader());
        add("rows", rows);
        add("canvas", rows->GetCanvas());
        for (CUserBlockPanel* bar : {list->GetVertBar(), list->GetHorzBar()}) {
            add("bar", bar);
            add("thumb", bar->GetThumb());
            const ScrollState& st = bar->GetScrollState();
            std::snprintf(line, sizeof line, "state %.3f %.3f %.3f\n", st.position, st.page, st.total);
            out += line;
        }
        RECT clip{};
        rows->GetClipRect(&clip);
        std::snprintf(line, sizeof line, "clip %ld %ld %ld %ld surface %d %d rows %d\n", static_cast<long>(clip.left),
                      static_cast<long>(clip.top), static_cast<long>(clip.right), static_cast<long>(clip.bottom),
                      rows->GetCanvas()->GetSurfaceWidth(), rows->GetCanvas()->GetSurfaceHeight(),
                      rows->GetRowCount());
        out += line;
        for (int i = 0; i < rows->GetRowCount(); ++i) out += std::string(rows->GetRowName(i).GetString()) + "|";
        return out;
    };
    const auto pixels = [rows] {
        CCanvasObject* canvas = rows->GetCanvas();
        return std::vector<uint32_t>(canvas->GetPixels(),
                                     canvas->GetPixels() + canvas->GetSurfaceWidth() * canvas->GetSurfaceHeight());
    };
    const struct {
        const char* what;
        void (*step)(PanelScene&, CUserListBar*);
    } steps[] = {
        {"nothing", [](PanelScene&, CUserListBar*) {}},
        {"a player's score", [](PanelScene& t, CUserListBar*) { t.app.GetSession().ChairSlot(1)->nScore = 77; }},
        {"a looker comes", [](PanelScene& t, CUserListBar*) { t.app.Look(0, 3003, "小李", 1); }},
        {"lookers past the rows shown",
         [](PanelScene& t, CUserListBar*) {
             for (int i = 1; i < 12; ++i) t.app.Look(i, 3003 + i, "看客", 0);
         }},
        {"scrolled down two rows",
         [](PanelScene&, CUserListBar* bar) {
             bar->ScrollDown();
             bar->ScrollDown();
         }},
        {"scrolled right", [](PanelScene&, CUserListBar* bar) { bar->ScrollRight(); }},
        {"lookers leave", [](PanelScene& t, CUserListBar*) {
             for (int i = 4; i < 12; ++i) t.app.GetSession().LookerSlot(i)->nUserId = 0;
         }},
        {"the bar moved without its layout",
         [](PanelScene&, CUserListBar* bar) { bar->MoveTo(bar->GetX() + 3, bar->GetY() + 2); }},
        {"the bar made lower and laid out",
         [](PanelScene&, CUserListBar* bar) {
             bar->SetSize(bar->GetWidth(), bar->GetHeight() - 40);
             bar->Arrange();
         }},
        {"scrolled up", [](PanelScene&, CUserListBar* bar) { bar->ScrollUp(); }},
        {"a player's name", [](PanelScene& t, CUserListBar*) {
             std::snprintf(t.app.GetSession().ChairSlot(0)->szName, 32, "%s", "我本人");
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.step(s, list);
        s.Send(EVT_SUBSYS_USERLIST_REFRESH);
        s.bench.Deliver();
        const std::string refreshed = describe();
        const std::vector<uint32_t> drawn = pixels();
        // Refreshed again as it is, and then laid out again from the rows moved aside.
        s.Send(EVT_SUBSYS_USERLIST_REFRESH);
        s.bench.Deliver();
        EXPECT_EQ(describe(), refreshed);
        rows->MoveTo(rows->GetX() + 1, rows->GetY());
        s.Send(EVT_SUBSYS_USERLIST_REFRESH);
        s.bench.Deliver();
        EXPECT_EQ(describe(), refreshed);
        EXPECT_EQ(pixels(), drawn);
    }
}

TEST(SubSystemTest, PlayersEnteringInOneFrameDrawTheScoreHistoryOnceBeforeItWithEveryName)
{
    PanelScene s;
    RoundHistoryRecord history{};
    history.nRoundCount = 2;
    for (int chair = 0; chair < 4; ++chair) {
        history.nTotals[chair] = 100 * chair - 150;
        history.nHistory[chair * ROUND_HISTORY_GAMES + RoundHistorySlot(2)] = 7 * chair;
    }
    s.app.pHistory = &history;
    s.app.Seat(0, 1001, "我自己");
    CSubSystem* area = s.Build();
    CAdvertBar* advert = area->GetAdvertBar();
    ASSERT_TRUE(advert && advert->GetScoreCanvas());
    CCanvasObject* canvas = advert->GetScoreCanvas();
    const auto pixels = [canvas] {
        return std::vector<uint32_t>(canvas->GetPixels(),
                                     canvas->GetPixels() + canvas->GetSurfaceWidth() * canvas->GetSurfaceHeight());
    };
    EXPECT_FALSE(advert->IsScoresRedrawPending());
    const std::vector<uint32_t> alone = pixels();
    // A mark that the history's next drawing clears.
    constexpr COLORREF MARK = 0x123456;
    canvas->SetPixel(1, 1, MARK);
    ASSERT_EQ(canvas->GetPixel(1, 1), MARK);
    const char* const names[] = {"老张", "小李", "王五"};
    for (int chair = 1; chair < 4; ++chair) {
        PlayerRecord& player = s.app.Seat(chair, 2000 + chair, names[chair - 1]);
        s.Send(EVT_SUBSYS_PLAYER_ENTER, ToEventParam(&player));
    }
    // Nothing is drawn until the frame, which draws once.
    EXPECT_EQ(canvas->GetPixel(1, 1), MARK);
    EXPECT_TRUE(advert->IsScoresRedrawPending());
    s.bench.Deliver();
    EXPECT_FALSE(advert->IsScoresRedrawPending());
    EXPECT_NE(canvas->GetPixel(1, 1), MARK);
    // The frame shows every player as they are now: drawing again changes no pixel, and it is not the history
    // of me alone.
    const std::vector<uint32_t> shown = pixels();
    EXPECT_NE(shown, alone);
    advert->PaintScores();
    EXPECT_EQ(pixels(), shown);
    // No second drawing was left queued.
    canvas->SetPixel(1, 1, MARK);
    s.bench.Deliver();
    EXPECT_EQ(canvas->GetPixel(1, 1), MARK);
}

// The score history refreshed as it shows is left; after every change it shows what a history made from the
// players and rounds as they are then shows.
TEST(SubSystemTest, AScoreHistoryRefreshedAsItShowsIsLeftAndAfterEachChangeShowsWhatAFreshOneShows)
{
    struct State {
        RoundHistoryRecord history{};
        const char* names[2] = {"我自己", "老张"};
    };
    const auto made = [](PanelScene& s, State& state) {
        s.app.pHistory = &state.history;
        s.app.Seat(0, 1001, state.names[0]);
        s.app.Seat(1, 2002, state.names[1]);
        CSubSystem* area = s.Build();
        s.bench.Deliver();
        return area->GetAdvertBar();
    };
    const auto pixels = [](CAdvertBar* advert) {
        CCanvasObject* canvas = advert->GetScoreCanvas();
        return std::vector<uint32_t>(canvas->GetPixels(),
                                     canvas->GetPixels() + canvas->GetSurfaceWidth() * canvas->GetSurfaceHeight());
    };
    State state;
    state.history.nRoundCount = 1;
    state.history.nTotals[0] = 5;
    state.history.nHistory[RoundHistorySlot(1)] = 5;
    PanelScene s;
    CAdvertBar* advert = made(s, state);
    ASSERT_TRUE(advert && advert->GetScoreCanvas());
    CCanvasObject* canvas = advert->GetScoreCanvas();
    constexpr COLORREF MARK = 0x123456;
    const COLORREF under = canvas->GetPixel(1, 1);
    canvas->SetPixel(1, 1, MARK);
    advert->RefreshScores();
    s.bench.Deliver();
    EXPECT_EQ(canvas->GetPixel(1, 1), MARK);
    canvas->SetPixel(1, 1, under);
    const struct {
        const char* what;
        void (*change)(State&);
    } steps[] = {
        {"a player's total", [](State& t) { t.history.nTotals[1] = -40; }},
        {"a shown round's score", [](State& t) { t.history.nHistory[ROUND_HISTORY_GAMES + RoundHistorySlot(1)] = 9; }},
        {"a round more", [](State& t) { t.history.nRoundCount = 2; }},
        {"a player's name", [](State& t) { t.names[1] = "老王"; }},
        {"the total back as it was", [](State& t) { t.history.nTotals[1] = 0; }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(state);
        PlayerRecord* second = s.app.GetSession().ChairSlot(1);
        std::snprintf(second->szName, sizeof second->szName, "%s", state.names[1]);
        advert->RefreshScores();
        s.bench.Deliver();
        PanelScene fresh;
        CAdvertBar* freshAdvert = made(fresh, state);
        ASSERT_TRUE(freshAdvert && freshAdvert->GetScoreCanvas());
        EXPECT_EQ(pixels(advert), pixels(freshAdvert));
    }
}

// Behind the advert the score history is not drawn; shown by its tab, it shows what a fresh history shows, after
// whatever changed while it was hidden (its size too, there and back).
TEST(SubSystemTest, AScoreHistoryChangedBehindTheAdvertShowsOnItsTabWhatAFreshOneShows)
{
    struct State {
        RoundHistoryRecord history{};
        const char* names[3] = {"我自己", "老张", nullptr};
    };
    const auto seat = [](PanelScene& s, const State& state) {
        for (int chair = 0; chair < 3; ++chair)
            if (state.names[chair]) s.app.Seat(chair, 1001 + chair, state.names[chair]);
    };
    const auto made = [&seat](PanelScene& s, State& state) {
        s.app.pHistory = &state.history;
        seat(s, state);
        CSubSystem* area = s.Build();
        s.bench.Deliver();
        return area->GetAdvertBar();
    };
    const auto pixels = [](CAdvertBar* advert) {
        CCanvasObject* canvas = advert->GetScoreCanvas();
        std::vector<uint32_t> out(canvas->GetPixels(),
                                  canvas->GetPixels() + canvas->GetSurfaceWidth() * canvas->GetSurfaceHeight());
        // Its size and place and its scroll bar's state and thumb, as the history is sized and scrolled to the
        // start after every change.
        out.push_back(canvas->IsVisible() ? 1u : 0u);
        for (double v : {static_cast<double>(canvas->GetSurfaceWidth()), static_cast<double>(canvas->GetSurfaceHeight()),
                         canvas->GetWidth(), canvas->GetHeight(), canvas->GetX(), canvas->GetY()})
            out.push_back(static_cast<uint32_t>(v * 2));
        if (CUserBlockPanel* bar = advert->GetScrollBar()) {
            const ScrollState& st = bar->GetScrollState();
            for (double v : {st.position, st.page, st.total, bar->GetThumb()->GetX(), bar->GetThumb()->GetWidth()})
                out.push_back(static_cast<uint32_t>(v * 2));
        }
        return out;
    };
    const auto rounds = [](State& t, int n) {
        t.history.nRoundCount = n;
        for (int r = 1; r <= n; ++r) t.history.nHistory[ROUND_HISTORY_GAMES + RoundHistorySlot(r)] = 3 * r - 7;
    };
    const struct {
        const char* what;
        // Each change is followed by a refresh of the history and a frame.
        std::vector<void (*)(State&)> changes;
        bool bAskedWhileShown; // the first change's refresh comes while the history shows, the tab goes before the frame
        int nRounds = 1;       // the rounds it was drawn with
        bool bScrolled = false; // scrolled right while shown, before the advert hid it
    } cases[] = {
        {"nothing", {}, false},
        {"a player's total", {[](State& t) { t.history.nTotals[1] = -40; }}, false},
        {"a player entering", {[](State& t) { t.names[2] = "小李"; }}, false},
        {"rounds more, wider", {[](State& t) { t.history.nRoundCount = 6; }}, false},
        {"wider and back to the size it was drawn at",
         {[](State& t) { t.history.nRoundCount = 9; }, [](State& t) { t.history.nRoundCount = 1; }},
         false},
        {"narrower and back to the size it was drawn at",
         {[](State& t) { t.history.nRoundCount = 1; }, [](State& t) { t.history.nRoundCount = 9; }},
         false,
         9},
        {"a change asked for while shown", {[](State& t) { t.history.nTotals[0] = 77; }}, true},
        {"a change and its undoing", {[](State& t) { t.names[1] = "老王"; }, [](State& t) { t.names[1] = "老张"; }},
         false},
        {"scrolled, then a change that keeps the size", {[](State& t) { t.history.nTotals[1] = 8; }}, false, 9, true},
        {"scrolled, then a change undone", {[](State& t) { t.names[1] = "老王"; }, [](State& t) { t.names[1] = "老张"; }},
         false,
         9,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        State state;
        rounds(state, c.nRounds);
        state.history.nTotals[0] = 5;
        PanelScene s;
        CAdvertBar* advert = made(s, state);
        ASSERT_TRUE(advert && advert->GetScoreCanvas());
        CCanvasObject* canvas = advert->GetScoreCanvas();
        ASSERT_TRUE(canvas->IsVisible());
        if (c.bScrolled) {
            advert->ScrollRight();
            ASSERT_GT(advert->GetScrollBar()->GetScrollState().position, 0.0);
        }
        const std::vector<uint32_t> before = pixels(advert);
        const int nWidth = canvas->GetSurfaceWidth();
        bool bResized = false;
        bool bFirst = true;
        if (!c.bAskedWhileShown) advert->ShowAdvert();
        ASSERT_EQ(canvas->IsVisible() != FALSE, c.bAskedWhileShown);
        for (void (*change)(State&) : c.changes) {
            change(state);
            seat(s, state);
            advert->RefreshScores();
            if (bFirst && c.bAskedWhileShown) advert->ShowAdvert();
            bFirst = false;
            s.bench.Deliver();
            bResized = bResized || canvas->GetSurfaceWidth() != nWidth;
        }
        ASSERT_FALSE(canvas->IsVisible());
        // Hidden, it was not drawn: it holds the drawing before (scaled, when its size changed).
        if (!bResized) {
            EXPECT_TRUE(std::equal(canvas->GetPixels(), canvas->GetPixels() + nWidth * canvas->GetSurfaceHeight(),
                                   before.begin()));
        }
        EXPECT_FALSE(advert->IsScoresRedrawPending());
        advert->ShowScores();
        State freshState = state;
        PanelScene fresh;
        CAdvertBar* freshAdvert = made(fresh, freshState);
        ASSERT_TRUE(freshAdvert && freshAdvert->GetScoreCanvas());
        EXPECT_EQ(pixels(advert), pixels(freshAdvert));
        // Shown, it is drawn before the frame as ever.
        state.history.nTotals[1] = 1234;
        advert->RefreshScores();
        EXPECT_TRUE(advert->IsScoresRedrawPending());
        s.bench.Deliver();
        PanelScene third;
        State thirdState = state;
        CAdvertBar* thirdAdvert = made(third, thirdState);
        ASSERT_TRUE(thirdAdvert && thirdAdvert->GetScoreCanvas());
        EXPECT_EQ(pixels(advert), pixels(thirdAdvert));
    }
}

TEST(SubSystemTest, ARandomSeatRoomListsOnlyMyOwnRowAmongThePlayers)
{
    PanelScene s;
    s.app.SetRoomOptions(ROOM_OPTION_RANDOM_SEAT);
    s.app.Seat(0, 1001, "我自己");
    s.app.Seat(1, 2002, "老张");
    s.app.Look(0, 3003, "小李", 1);
    CSubSystem* area = s.Build();
    CUserListRows* rows = area->GetUserListBar()->GetRows();
    EXPECT_EQ(std::string(rows->GetRowName(0).GetString()), "我自己");
    EXPECT_EQ(std::string(rows->GetRowName(1).GetString()), "小李");
    const int row = ImageHeight(area, "UserListBlock");
    EXPECT_EQ(area->GetUserListBarHeight(), 2 * row + ImageHeight(area, "SystemUserListBar") + s.bench.Core().GetInt(SETTING_HSCROLL_HEIGHT));
    EXPECT_EQ(area->GetAdvertBar()->GetSecondTab(), nullptr);
}

// Where the area's bars and the player list's parts lie and whether they show, one line each.
std::string DescribeLayout(CSubSystem* area)
{
    std::string out;
    const auto add = [&out](const char* name, CEngineObject* p) {
        char line[160];
        if (p)
            std::snprintf(line, sizeof line, "%s %.1f %.1f %.1f %.1f %d\n", name, p->GetLeft(), p->GetTop(),
                          p->GetWidth(), p->GetHeight(), p->IsVisible() ? 1 : 0);
        else
            std::snprintf(line, sizeof line, "%s none\n", name);
        out += line;
    };
    add("advert", area->GetAdvertBar());
    add("background", area->GetBarBackground());
    CUserListBar* list = area->GetUserListBar();
    add("list", list);
    if (list) {
        add("header", list->GetHeader());
        add("rows", list->GetRows());
        add("vertical", list->GetVertBar());
        add("horizontal", list->GetHorzBar());
    }
    add("chat", area->GetChatBar());
    add("chat box", area->GetChatCtrl());
    add("input", area->GetInputBar());
    return out;
}

// A room whose options or whose own player's looking on change under a laid-out area is laid out as an area made
// for it: the player list's height follows, the chat takes the rest.
TEST(SubSystemTest, ARoomChangedUnderTheAreaIsLaidOutAsAFreshAreaForIt)
{
    struct Room {
        DWORD dwOptions;
        BOOL bLookOn;
    };
    const Room NORMAL{0, FALSE}, RANDOM{ROOM_OPTION_RANDOM_SEAT, FALSE}, RANDOM_LOOKING{ROOM_OPTION_RANDOM_SEAT, TRUE};
    const struct {
        Room from, to;
        int nHeight;
        bool bMoves;
    } CASES[] = {
        {NORMAL, RANDOM, 700, true},          {RANDOM, NORMAL, 700, true},          {RANDOM, RANDOM_LOOKING, 700, true},
        {NORMAL, RANDOM_LOOKING, 700, false}, {NORMAL, {0x10, FALSE}, 700, false},  {NORMAL, RANDOM, 560, true},
        {RANDOM, NORMAL, 560, true},          {RANDOM, RANDOM_LOOKING, 420, false},
    };
    const auto prepare = [](PanelScene& s, const Room& room) {
        s.app.SetRoomOptions(room.dwOptions);
        s.app.SetLookOn(room.bLookOn);
        s.app.Seat(0, 1001, "我自己");
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(testing::Message() << std::hex << c.from.dwOptions << "/" << c.from.bLookOn << " to "
                                        << c.to.dwOptions << "/" << c.to.bLookOn << ", " << std::dec << c.nHeight
                                        << " high");
        PanelScene fresh(900, c.nHeight);
        prepare(fresh, c.to);
        const std::string expected = DescribeLayout(fresh.Build());
        PanelScene changed(900, c.nHeight);
        prepare(changed, c.from);
        CSubSystem* area = changed.Build();
        const std::string before = DescribeLayout(area);
        prepare(changed, c.to);
        area->OnRoomChanged();
        EXPECT_EQ(DescribeLayout(area), expected);
        // Whether the list's height changes at all: not for another option, nor in a window so low that the list
        // has given up all rows it may.
        EXPECT_EQ(before != expected, c.bMoves);
    }
}

TEST(SubSystemTest, FaceCodesAreSentAtOnceOrJoinTheTypedLine)
{
    PanelScene s;
    CSubSystem* area = BuildSeated(s, 900000);
    s.Send(EVT_SUBSYS_FACE_PICK, ToEventParam("#微笑"));
    EXPECT_EQ(s.app.sender.chats, std::vector<std::string>{"#微笑"});
    area->GetInputBar()->SetInputText("hi");
    s.Send(EVT_SUBSYS_FACE_PICK, ToEventParam("#大笑"));
    s.Send(EVT_SUBSYS_FACE_INSERT, ToEventParam("#微笑"));
    EXPECT_EQ(s.app.sender.chats.size(), 1u);
    char* typed = area->GetInputBar()->GetInput()->GetText();
    EXPECT_STREQ(typed, "hi#大笑#微笑");
    delete[] typed;
    platform::ClearTestClock();
}

// My lines as the player sends them and the server returns them (chat records of kind 8): each stands on a line
// of its own, a face sent alone too; after thirty of them the last one shows whole above the input bar; and a
// line longer than a line may be goes out cut, with a word that it was.
TEST(SubSystemTest, MyOwnLinesStandAloneTheLastShowsWholeAndACutLineIsTold)
{
    PanelScene s;
    CSubSystem* area = BuildSeated(s, 1000000);
    CInputBar* input = area->GetInputBar();
    auto echo = [&] {
        // The server's chat record of the line the player sent.
        std::vector<BYTE> body(300, 0);
        const int user = 1001, kind = 8;
        std::memcpy(body.data(), &user, 4);
        std::memcpy(body.data() + 8, &kind, 4);
        std::strncpy(reinterpret_cast<char*>(body.data() + 36), s.app.sender.chats.back().c_str(), 250);
        s.Send(EVT_SUBSYS_CHAT_RECORD, ToEventParam(body.data()));
    };
    auto say = [&](const char* text) {
        platform::AdvanceTestClock(2500);
        input->SetInputText(text);
        input->SubmitInput();
        s.bench.Deliver();
        echo();
    };
    say("hello 大家好");
    platform::AdvanceTestClock(2500);
    s.Send(EVT_SUBSYS_FACE_PICK, ToEventParam("#微笑"));
    echo();
    say("line3");
    EXPECT_EQ(ChatText(s.Chat()), " 我说: hello 大家好\n 我说: @\n 我说: line3\n");

    for (int i = 4; i <= 30; ++i) say(("line" + std::to_string(i)).c_str());
    s.bench.Step(200);
    CChatBoxCtrl* ctrl = s.Chat();
    const double canvasBottom = ctrl->GetTextCanvas()->GetBottom();
    EXPECT_LE(canvasBottom, input->GetTop() - 2) << "the text area ends clear of the input bar";
    EXPECT_LE(ctrl->GetContentTop() + ctrl->GetContentHeight() - ctrl->GetScrollY(), ctrl->GetTextAreaHeight())
        << "the last line lies inside the text area";

    s.Chat()->Clear();
    const std::string longLine(70, 'x');
    say(longLine.c_str());
    EXPECT_EQ(s.app.sender.chats.back(), std::string(CHAT_LINE_MAX, 'x'));
    EXPECT_NE(ChatText(s.Chat()).find("这句话太长"), std::string::npos) << ChatText(s.Chat());
    platform::ClearTestClock();
}

} // namespace



namespace {

// A link in the chat on a desktop without a web browser: the chat says the page did not open, rather than the
// click doing nothing.
TEST(SubSystemTest, ALinkWithoutABrowserSaysSoInTheChat)
{
    PanelScene s;
    BuildSeated(s, 100000);
    TempFolder empty;
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    const char* browser = std::getenv("BROWSER");
    const std::string saved = browser ? browser : "";
    unsetenv("BROWSER");
    setenv("PATH", empty.Path().c_str(), 1);
    s.Chat()->OpenUrl("http://game.example/help<x>");
    setenv("PATH", path.c_str(), 1);
    if (browser) setenv("BROWSER", saved.c_str(), 1);
    const std::string shown = ChatText(s.Chat());
    EXPECT_NE(shown.find("没有找到网页浏览器"), std::string::npos) << shown;
    EXPECT_NE(shown.find("http://game.example/help<x>"), std::string::npos) << "the address as its characters";
    platform::ClearTestClock();
}

} // namespace

namespace {

// The tournament ranking's rows are drawn once, at the width the list settles them at (narrower when the scroll bar
// comes): each shows what a row made and drawn at that width shows, pixel for pixel.
TEST(SubSystemRankingTest, EveryRowShowsWhatARowDrawnAtItsSettledWidthShows)
{
    struct Case {
        int entries;
        int promoted; // with the promotion flag set when > 0
    };
    for (const Case c : {Case{1, 0}, Case{4, 2}, Case{12, 0}, Case{40, 10}}) {
        SCOPED_TRACE(c.entries);
        PanelScene s;
        s.app.bMatch = TRUE;
        s.app.Seat(0, 1001, "我自己");
        CSubSystem* area = s.Build();
        CMatchListBar* bar = area->GetMatchListBar();
        ASSERT_NE(bar, nullptr);
        MatchRanking& ranking = s.app.GetSession().Data().ranking;
        const MatchRankingHeader head{7, c.entries, c.promoted, 99, 0, c.promoted > 0};
        std::memcpy(ranking.head, &head, sizeof head);
        for (int i = 0; i < c.entries; ++i) {
            MatchRankingEntry e{};
            e.nUserId = i == 0 ? 1001 : 2000 + i;
            e.nValue = 1000 - 7 * i;
            e.nRank = i + 1;
            e.nOut = i % 5 == 4;
            std::snprintf(e.szName, sizeof e.szName, "选手%d", i);
            std::memcpy(ranking.entries[i], &e, sizeof e);
        }
        bar->BuildRankItems();
        ObjectModule& objects = s.bench.Objects();
        std::vector<CMatchRankItem*> rows;
        for (uint32_t id : objects.GetObjectIds())
            if (auto* row = dynamic_cast<CMatchRankItem*>(objects.FindById(id))) rows.push_back(row);
        ASSERT_EQ(rows.size(), static_cast<size_t>(c.entries));
        for (CMatchRankItem* row : rows) {
            EXPECT_TRUE(row->IsDrawn());
            auto* canvas = dynamic_cast<CCanvasObject*>(row->GetBody());
            ASSERT_NE(canvas, nullptr);
            const int w = canvas->GetSurfaceWidth(), h = canvas->GetSurfaceHeight();
            auto* fresh = new CMatchRankItem();
            s.bench.Root()->AddObject(fresh);
            fresh->Create(bar->GetList()->GetId(), w, h, row->GetEntry(), row->GetStyle());
            auto* drawn = dynamic_cast<CCanvasObject*>(fresh->GetBody());
            ASSERT_NE(drawn, nullptr);
            ASSERT_EQ(drawn->GetSurfaceWidth(), w);
            ASSERT_EQ(drawn->GetSurfaceHeight(), h);
            ASSERT_NE(canvas->GetPixels(), nullptr);
            EXPECT_EQ(std::memcmp(canvas->GetPixels(), drawn->GetPixels(), sizeof(uint32_t) * w * h), 0)
                << row->GetName();
            objects.DestroyObject(fresh->GetId());
        }
        // The list with the most rows scrolls: its rows are narrower than it.
        if (c.entries == 40) {
            EXPECT_LT(dynamic_cast<CCanvasObject*>(rows[0]->GetBody())->GetSurfaceWidth(),
                      static_cast<int>(bar->GetList()->GetWidth()));
        }
    }
}

} // namespace
