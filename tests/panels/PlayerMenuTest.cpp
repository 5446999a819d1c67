// The player menu of the list: what it offers for a row, and its actions reaching the server (the request
// sender) and the chat.

#include <gtest/gtest.h>

#include <string>

#include "panels/CPopupMenu.h"
#include "panels/CPopupMenuList.h"
#include "panels/CUserListBar.h"
#include "panels/CUserListRows.h"
#include "platform/window/Clipboard.h"
#include "tests/panels/PanelFixture.h"

namespace {

using panelfixture::ChatText;
using panelfixture::PanelScene;

// Drives the player menu of a seated scene. Helpers point the menu at a row found by name, open
// it, and hand the rows object an action event as a choice in the menu would. Results are read
// back from the entries' captions and drawn states, the recording sender, the chat text and the
// clipboard. The row set before an action decides whom it acts on, so the tests open the menu
// again before each new subject.
constexpr int ENTRY_LOOKON = 5;
constexpr int ENTRY_CALL = 6;

class PlayerMenuTest : public ::testing::Test {
protected:
    PlayerMenuTest()
    {
        s.app.Seat(0, 1001, "我自己");
        s.app.Seat(1, 2002, "老张");
        s.app.Look(0, 3003, "小李", 0);
        s.app.Look(1, 4004, "看别人", 1);
        s.Build();
        rows = s.area->GetUserListBar()->GetRows();
    }
    // Searches by the name shown in the list, so a test does not depend on the order of the rows.
    // It gives -1 when no row bears the name.
    int RowOf(const char* name)
    {
        for (int i = 0; i < rows->GetRowCount(); ++i)
            if (std::string(rows->GetRowName(i).GetString()) == name) return i;
        return -1;
    }
    void Open(const char* name)
    {
        // The row has to be chosen before the menu is shown, since captions and enabled entries
        // are those of the chosen row.
        rows->SetMenuRow(RowOf(name));
        rows->ShowPlayerMenu(TRUE, -1, -1);
    }
    void Act(uint32_t code)
    {
        const EventRecord r = MakeEventRecord(rows->GetId(), code);
        // The handler is called directly, without the bench's queue, so its effects can be checked
        // on the next line.
        rows->OnEvent(&r);
    }
    // A drawn state of 3 stands for a disabled entry here.
    bool Enabled(int entry) { return rows->GetMenu()->ItemAt(entry)->GetDrawnState() != 3; }
    std::string Caption(int entry) { return rows->GetMenu()->ItemAt(entry)->GetCaption().GetString(); }

    PanelScene s;
    CUserListRows* rows = nullptr;
};

TEST_F(PlayerMenuTest, TheMenuOffersWhatTheRowAllows)
{
    struct Case {
        const char* row;
        bool playing;
        bool call;
        bool lookOn;
    } cases[] = {
        {"我自己", true, false, false},
        {"老张", true, true, false},
        {"小李", true, true, true},   // a looker of my chair
        {"小李", false, true, false}, // between games no look-on answer
        {"看别人", true, true, false},
    };
    for (const Case& c : cases) {
        s.app.bPlaying = c.playing ? TRUE : FALSE;
        Open(c.row);
        EXPECT_EQ(Enabled(ENTRY_CALL), c.call) << c.row;
        EXPECT_EQ(Enabled(ENTRY_LOOKON), c.lookOn) << c.row;
        EXPECT_EQ(Caption(ENTRY_LOOKON), "允许旁观看牌");
    }
    // The row is opened again because the loop ended on another player's row, and the three
    // captions belong to 老张.
    Open("老张");
    EXPECT_EQ(Caption(2), "银子：1500两");
    EXPECT_EQ(Caption(3), "积分：10分");
    EXPECT_EQ(Caption(4), "级别：长工");
}

TEST_F(PlayerMenuTest, LookOnIsGrantedThenWithdrawnAndTheChatSaysSo)
{
    // The look-on entry is disabled between games, so a game has to be running.
    s.app.bPlaying = TRUE;
    Open("小李");
    Act(LIST_EVT_TOGGLE_LOOKON);
    // Opened again so that the caption is made anew from the set, which now holds 小李.
    Open("小李");
    EXPECT_EQ(Caption(ENTRY_LOOKON), "禁止旁观看牌");
    Act(LIST_EVT_TOGGLE_LOOKON);
    // The pairs are user id and answer: 1 grants, 0 withdraws.
    EXPECT_EQ(s.app.sender.lookOns, (std::vector<std::pair<int, int>>{{3003, 1}, {3003, 0}}));
    const std::string chat = ChatText(s.Chat());
    const size_t allow = chat.find("我自己允许小李看牌"), forbid = chat.find("我自己禁止小李看牌");
    ASSERT_NE(allow, std::string::npos) << chat;
    ASSERT_NE(forbid, std::string::npos) << chat;
    EXPECT_LT(allow, forbid);
    EXPECT_TRUE(rows->GetLookOnSet().empty());
    // A request that did not go out changes nothing here.
    s.app.sender.bLookOnSent = FALSE;
    Open("小李");
    Act(LIST_EVT_TOGGLE_LOOKON);
    EXPECT_TRUE(rows->GetLookOnSet().empty());
    // The application's reset after a game empties the set.
    s.app.sender.bLookOnSent = TRUE;
    Open("小李");
    Act(LIST_EVT_TOGGLE_LOOKON);
    // Without an entry in the set at this point, the emptiness checked after the reset would prove
    // nothing.
    ASSERT_FALSE(rows->GetLookOnSet().empty());
    const EventRecord reset = MakeEventRecord(s.area->GetUserListBar()->GetId(), EVT_USERLIST_RESET_LOOKON);
    s.area->GetUserListBar()->OnEvent(&reset);
    EXPECT_TRUE(rows->GetLookOnSet().empty());
}

TEST_F(PlayerMenuTest, CallingAPlayerHailsHimAndShowsTheHailHere)
{
    Open("老张");
    Act(LIST_EVT_CALL_PLAYER);
    EXPECT_EQ(s.app.sender.hails, std::vector<int>{2002});
    EXPECT_NE(ChatText(s.Chat()).find("我自己呼叫 老张"), std::string::npos) << ChatText(s.Chat());
    // Nobody to call on an empty row, and not in a random-seat room.
    rows->SetMenuRow(6);
    // The fixture's four people fill the first rows, so index 6 lies past them and has no user to
    // hail.
    Act(LIST_EVT_CALL_PLAYER);
    s.app.SetRoomOptions(ROOM_OPTION_RANDOM_SEAT);
    Open("老张");
    Act(LIST_EVT_CALL_PLAYER);
    // The count is still 1 from the first call, so neither of the two later attempts reached the
    // sender.
    EXPECT_EQ(s.app.sender.hails.size(), 1u);
}

TEST_F(PlayerMenuTest, TheNameGoesToTheClipboard)
{
    Open("老张");
    Act(LIST_EVT_COPY_NAME);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The block stays the clipboard's own: it is locked to be read and unlocked, but not freed.
    HGLOBAL block = GetClipboardData(CF_TEXT);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(block)), "老张");
    GlobalUnlock(block);
    CloseClipboard();
    EXPECT_FALSE(rows->GetMenu()->IsVisible());
}

TEST_F(PlayerMenuTest, AMenuNearTheCornerIsPushedBackInside)
{
    RECT rc;
    s.area->GetRect(&rc);
    rows->SetMenuRow(RowOf("老张"));
    // The asked place is 5 short of the area's corner, where a menu of this size would hang over
    // both edges.
    rows->ShowPlayerMenu(TRUE, rc.right - 5, rc.bottom - 5);
    EXPECT_LE(rows->GetMenu()->GetRight(), rc.right + 1);
    EXPECT_LE(rows->GetMenu()->GetBottom(), rc.bottom + 1);
    // The full height of 8 * 30 + 4 = 244 shows that the menu was moved, not cut, to fit.
    EXPECT_EQ(rows->GetMenu()->GetHeight(), 8 * 30 + 4);
}

} // namespace
