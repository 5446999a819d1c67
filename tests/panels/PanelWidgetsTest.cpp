// The small widgets of the panels: the popup menu's sizes, the list scroll bar's position event, the amount
// field's digits and length, the combo bar's last six values, the splitter, the face index and its pages, the
// advert bar's return to the advert, and the tournament clock's line.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/paint/CCanvasObject.h"
#include "engine/scene/InputState.h"
#include "engine/widgets/ScrollState.h"
#include "panels/CAdvertBar.h"
#include "panels/CComboBar.h"
#include "panels/CDropList.h"
#include "panels/CEditBar.h"
#include "panels/CEditField.h"
#include "panels/CFacePanel.h"
#include "panels/CMatchListBar.h"
#include "panels/CPopupMenu.h"
#include "panels/CPopupMenuList.h"
#include "panels/CSplitterBar.h"
#include "panels/CUserBlockPanel.h"
#include "platform/window/Clipboard.h"
#include "tests/panels/PanelFixture.h"

namespace {

using panelfixture::PanelScene;

TEST(PanelWidgetsTest, APopupMenuSizesItselfByItsRows)
{
    PanelScene s;
    auto* menu = s.bench.Add<CPopupMenu>();
    menu->Create(120, 20, 12, 0xF0F0F0);
    // A separator is refused while the menu has no row above it; the same call after the four
    // items is accepted.
    EXPECT_EQ(menu->AddSeparator(), 0);
    const EventRecord click = MakeEventRecord(s.bench.LogId(), 7);
    for (const char* text : {"abcdefgh", "b", "c", "d"}) menu->AddItem(text, &click, 0, FALSE);
    EXPECT_EQ(menu->AddSeparator(), 1);
    EXPECT_EQ(menu->GetHeight(), 84);
    menu->CentreTexts();
    // The longest text has eight characters, 48 pixels wide at 6 each in the 12 pixel font, and
    // (120 - 48) / 2 leaves 36 on the left.
    EXPECT_EQ(menu->ItemAt(0)->GetTextX(), 36);
    ImageRefState icon{};
    // An icon taller than 24 is brought down to 24, while a smaller one keeps its own size and is
    // not stretched.
    icon.height = 30;
    menu->ItemAt(1)->SetIcon(icon);
    EXPECT_EQ(menu->ItemAt(1)->GetIconSize(), 24);
    icon.height = 16;
    menu->ItemAt(1)->SetIcon(icon);
    EXPECT_EQ(menu->ItemAt(1)->GetIconSize(), 16);
    EXPECT_EQ(menu->FindItem("c"), menu->ItemAt(2));
}

// One handler can serve both bars of a list because the event's second parameter tells them apart:
// 0 for horizontal, 1 for vertical. The furthest position is the content less the visible part,
// 200 - 50 = 150.
TEST(PanelWidgetsTest, TheListScrollBarNamesItsOrientation)
{
    PanelScene s;
    for (uint32_t vertical : {0u, 1u}) {
        auto* bar = s.bench.Add<CUserBlockPanel>();
        bar->Create(s.bench.LogId(), vertical ? 16 : 100, vertical ? 100 : 16, vertical, 0);
        bar->SetState(30, 50, 200, -1.0);
        bar->NotifyPosition();
        const widgetbench::SentEvent* e = s.bench.Log()->Last(LUMADEX_EVENT_SCROLL_POS);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->record.param2, vertical);
        EXPECT_DOUBLE_EQ(e->scroll.position, 30);
        EXPECT_EQ(bar->GetMaxPosition(), 150);
        EXPECT_EQ(bar->GetPosition(), 30);
        // Content of 40 in a view of 80 leaves nothing to scroll. The maximum may come out
        // negative, so callers have to test for zero or less.
        bar->SetState(0, 80, 40, -1.0);
        EXPECT_LE(bar->GetMaxPosition(), 0);
    }
}

// Digits are filtered on three ways in, typing, SetText and Paste, and GetText hands back an array
// that the caller must release with delete[].
TEST(PanelWidgetsTest, AnAmountFieldTakesDigitsUpToItsLength)
{
    PanelScene s;
    auto* bar = s.bench.Add<CEditBar>();
    bar->SetMaxLength(8);
    CEditField* field = bar->GetField();
    // Key code and character are set separately, as the field receives both. The events go
    // straight to the field, so it needs no focus.
    auto type = [&](uint32_t key, char c) {
        InputState state{};
        state.keyDown = key;
        state.character[0] = static_cast<uint8_t>(c);
        field->OnChar(&state);
    };
    type('1', '1');
    type('2', '2');
    type('A', 'A');
    // The keypad's 3 has key code 0x63, which as a character would be the letter 'c'. A filter
    // that took the code for a character would refuse it.
    type(0x63, '3'); // keypad 3
    char* text = bar->GetText();
    EXPECT_STREQ(text, "123");
    delete[] text;
    bar->Clear();
    bar->SetText("123456789012");
    text = bar->GetText();
    // The twelve digits are cut to the first eight, not refused as a whole.
    EXPECT_STREQ(text, "12345678");
    delete[] text;
    // Pasted text keeps only its digits.
    bar->Clear();
    // The clipboard has to be opened and emptied before data is set, and closed again before Paste
    // can open it for itself.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GHND, 16);
    // Eight bytes are the seven characters and the NUL that CF_TEXT needs at its end.
    std::memcpy(GlobalLock(block), "1a2<b>3", 8);
    GlobalUnlock(block);
    // From here the block belongs to the clipboard, so the test does not free it.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
    field->Paste();
    text = bar->GetText();
    EXPECT_STREQ(text, "123");
    delete[] text;
}

// The oldest value leaves first: after 100 to 700 the entries are 200 to 700, and index 2 is 400.
// The drop list must lose the same value as the entries, or a choice could bring back one that is
// gone.
TEST(PanelWidgetsTest, AComboBarKeepsTheLastSixValuesAndAChoiceReplacesTheText)
{
    PanelScene s;
    auto* combo = s.bench.Add<CComboBar>();
    for (int i = 1; i <= 7; ++i) combo->AddEntry(std::to_string(i * 100).c_str());
    s.bench.Deliver();
    ASSERT_EQ(combo->GetEntries().size(), 6u);
    EXPECT_EQ(combo->GetEntries().front(), "200");
    EXPECT_EQ(combo->GetDropList()->GetItemCount(), 6);
    EXPECT_EQ(combo->GetDropList()->FindItem("100"), nullptr);
    // Some other text stands in the field first, so that the choice is seen to replace it and not
    // to be added to it.
    combo->SetText("55");
    combo->ToggleDropList();
    EXPECT_TRUE(combo->GetDropList()->IsVisible());
    // The event carries a bare pointer to the characters of an entry, so the entries must not
    // change before OnEvent has read it. Here it is handled at once.
    const EventRecord pick = MakeEventRecord(combo->GetId(), EVT_COMBO_PICK, ToEventParam(combo->GetEntries()[2].c_str()),
                                             ToEventParam(combo->GetDropList()));
    combo->OnEvent(&pick);
    char* text = combo->GetText();
    EXPECT_STREQ(text, "400");
    delete[] text;
    EXPECT_FALSE(combo->GetDropList()->IsVisible());
}

// The same press event both folds and unfolds, so the state depends on how many presses came
// before.
TEST(PanelWidgetsTest, TheSplitterTogglesAndFallsBackToItsOwnSize)
{
    PanelScene s;
    auto* splitter = s.bench.Add(new CSplitterBar(&s.app));
    EXPECT_TRUE(splitter->IsExpanded());
    const EventRecord press = MakeEventRecord(splitter->GetId(), EVT_SPLITTER_ARROW_PRESS);
    splitter->OnEvent(&press);
    EXPECT_FALSE(splitter->IsExpanded());
    splitter->OnEvent(&press);
    EXPECT_TRUE(splitter->IsExpanded());
    // Without its pictures the arrow is 6 x 85.
    widgetbench::WidgetBench bare;
    // This bench has had no packs loaded and the bar gets no application, so creating it must work
    // without either.
    auto* plain = bare.Add(new CSplitterBar(nullptr));
    ASSERT_NE(plain->GetArrow(), nullptr);
    EXPECT_EQ(plain->GetArrow()->GetWidth(), 6);
    EXPECT_EQ(plain->GetArrow()->GetHeight(), 85);
}

TEST(PanelWidgetsTest, TheFaceIndexAndItsPages)
{
    // An entry without a number takes that of the entry before it: 大笑 reads 1 after 微笑=1, and 尾巴
    // repeats whatever the fourth entry got. The fourth has nothing behind its '=' and a name of
    // more digits than an int can hold, and still counts as an entry.
    const std::vector<FaceEntry> faces = CFacePanel::ParseFaceIndex("微笑=1|大笑|哭泣=5|99999999999999=|尾巴");
    ASSERT_EQ(faces.size(), 5u);
    EXPECT_EQ(faces[0].code, "#微笑");
    EXPECT_EQ(faces[1].number, 1);
    EXPECT_EQ(faces[2].number, 5);
    EXPECT_EQ(faces[4].number, faces[3].number);
    EXPECT_TRUE(CFacePanel::ParseFaceIndex("").empty());
    PanelScene s;
    auto* panel = s.bench.Add<CFacePanel>();
    panel->Create(10, 8, 32, 2);
    // Ten by eight cells make 80, of which two are not available to faces. The 80 faces added next
    // therefore need a second page, which holds the last two.
    EXPECT_EQ(panel->GetCapacity(), 78);
    for (int i = 0; i < 80; ++i) panel->AddFace("微笑", "#微笑", 0);
    panel->DrawPage();
    EXPECT_EQ(panel->GetPageCount(), 2);
    const EventRecord next = MakeEventRecord(panel->GetId(), EVT_FACE_NEXT_PAGE);
    // Pages count from 0, so the second press, already on page 1, must leave the page where it is.
    panel->OnEvent(&next);
    panel->OnEvent(&next);
    EXPECT_EQ(panel->GetPage(), 1);
    // A hover over the three left columns puts the preview at the top right.
    panel->OnHover(5, 5);
    ASSERT_NE(panel->GetPreviewFrame(), nullptr);
    EXPECT_NEAR(panel->GetPreviewFrame()->GetX(), panel->GetRight() - panel->GetPitch(), 1);
    // Back to the full first page, since the second has just two faces and none in column 5. The
    // preview then moves to the left, so it does not cover the face under the pointer.
    const EventRecord previous = MakeEventRecord(panel->GetId(), EVT_FACE_PREV_PAGE);
    panel->OnEvent(&previous);
    panel->OnHover(36 * 5 + 5, 5);
    EXPECT_NEAR(panel->GetPreviewFrame()->GetX(), panel->GetLeft() + panel->GetPitch(), 1);
}

TEST(PanelWidgetsTest, TheAdvertBarReturnsToTheAdvertAFewTimes)
{
    PanelScene s;
    // The user id is the one PanelApp gives the local player, and the seat is filled before Build
    // because the area is built from the room as it stands.
    s.app.Seat(0, 1001, "我自己");
    CSubSystem* area = s.Build();
    CAdvertBar* advert = area->GetAdvertBar();
    ASSERT_NE(advert, nullptr);
    // Opened on the scores; after the delay the advert, three times in all.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(advert->GetCurrentTab(), 1) << round;
        s.bench.Step(10100);
        EXPECT_EQ(advert->GetCurrentTab(), 0) << round;
        // Going back to the scores starts the next wait; tab 1 is the scores and tab 0 the advert.
        advert->ShowScores();
    }
    // The count of returns is used up, so a fourth wait of the same length leaves the scores open.
    s.bench.Step(10100);
    EXPECT_EQ(advert->GetCurrentTab(), 1);
    EXPECT_EQ(advert->GetAutoReturnCount(), 0);
}

// The step is the distance without its sign, divided by 5 and rounded down, so 0 to 10 and 10 to 0
// both give 2. The distance can exceed an int: INT_MIN to INT_MAX is 4294967295, and a fifth of
// that, 858993459, fits again. It must be taken in a wider or unsigned type.
TEST(PanelWidgetsTest, TheRankDisplaysRollAFifthOfTheWayBetweenAnyTwoWords)
{
    struct Case {
        int from, to, step;
    };
    const Case cases[] = {{0, 10, 2}, {10, 0, 2}, {7, 7, 0}, {690563369, -2071821694, 552477012},
                          {INT_MIN, INT_MAX, 858993459}, {INT_MAX, INT_MIN, 858993459}, {-1, INT_MIN, 429496729}};
    for (const Case& c : cases)
        EXPECT_EQ(CMatchListBar::RollStep(c.from, c.to), c.step) << c.from << " to " << c.to;
}

TEST(PanelWidgetsTest, TheTournamentClockLineAndTheNameSize)
{
    // The round is counted from 0 and shown from 1 in two digits, so 4 reads 05. The 3725 seconds
    // split into 1 hour, 2 minutes and 5 seconds.
    EXPECT_NE(CMatchListBar::RoundLine(3725, 4).find(" 05 "), std::string::npos);
    EXPECT_NE(CMatchListBar::RoundLine(3725, 4).find("01小时02分05秒"), std::string::npos);
    // A round of -1 means none to show, and blanks stand in its place. Searching backwards from
    // position 0 can match only at the start, which makes this a test of the prefix.
    EXPECT_EQ(CMatchListBar::RoundLine(3725, -1).rfind("           ", 0), 0u);
    // With the same second argument, a first argument of 4 gives a larger size than 20 does. A
    // first argument of 0 gives size 0, so the caller can meet a size that draws nothing.
    EXPECT_EQ(CMatchListBar::MatchNameFontSize(20, 250), 22);
    EXPECT_EQ(CMatchListBar::MatchNameFontSize(4, 250), 32);
    EXPECT_EQ(CMatchListBar::MatchNameFontSize(0, 20), 0);
}

} // namespace
