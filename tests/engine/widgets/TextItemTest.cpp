// Text items, menu items and item lists: the look of each state read back from the canvas, clicks and
// activation, and the list's layout, lookups and closing on focus loss.

#include <gtest/gtest.h>

#include <vector>

#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CItemList.h"
#include "engine/widgets/CMenuItem.h"
#include "engine/widgets/CTextItem.h"
#include "tests/support/WidgetBench.h"

using widgetbench::WidgetBench;

namespace {

// Code of the record a click sends to the log. PICK + 1 stands for a record with another purpose.
constexpr uint32_t PICK = 80000070;
constexpr int X = 60, Y = 40; // the item's centre; it is 60 x 20
// The item reaches from 30 to 90, so 150 is off it but still inside the 200 pixel bench.
constexpr int OFF_X = 150;

class TextItemTest : public ::testing::Test {
protected:
    // T needs CTextItem's Create signature, which lets CMenuItem use the same set-up. The item is
    // shown and its events are delivered before a test reads pixels or moves the mouse.
    template <typename T = CTextItem> T* Make(const char* caption, COLORREF back, COLORREF frame)
    {
        auto* item = b.Add<T>();
        const EventRecord click = MakeEventRecord(b.LogId(), PICK);
        item->Create(caption, 60, 20, 12, back, frame, &click);
        item->MoveTo(X, Y);
        item->Show();
        item->Changed();
        b.Deliver();
        return item;
    }
    WidgetBench b{200, 100};
};

// Hover and press invert the border, 0xFF - 0xC8 = 0x37. Disabled darkens border and inside by
// 0.2: 200 * 204 >> 8 = 159, which is 0x9F, and 128 * 204 >> 8 = 102, which is 0x66.
TEST_F(TextItemTest, EachStateDrawsItsBorderAndDarkensAsSpecified)
{
    CTextItem* item = Make("", 0x808080, 0xC8C8C8);
    CCanvasObject* canvas = item->GetCanvas();
    struct Case {
        int state;
        COLORREF border;
        COLORREF inside;
    };
    // Darkening by f multiplies each byte by 255 - trunc(f * 255) and drops 8 bits: 0.5 -> 128, 0.2 -> 204.
    const std::vector<Case> cases = {
        {TEXT_ITEM_STATE_NORMAL, 0xC8C8C8, 0x808080},
        {TEXT_ITEM_STATE_HOVER, 0x373737, 0x808080},
        {TEXT_ITEM_STATE_PRESSED, 0x373737, 0x404040},
        {TEXT_ITEM_STATE_DISABLED, 0x9F9F9F, 0x666666},
    };
    for (const Case& c : cases) {
        // The new look is read right after the call with no delivery in between, so SetState has
        // to redraw at once.
        item->SetState(c.state);
        EXPECT_EQ(canvas->GetPixel(0, 0), c.border) << c.state;
        // The last pixel of the 60 x 20 box, to show that the border reaches the far corner as
        // well.
        EXPECT_EQ(canvas->GetPixel(59, 19), c.border) << c.state;
        // The caption is empty, so no glyph can cover this inner pixel.
        EXPECT_EQ(canvas->GetPixel(5, 10), c.inside) << c.state;
    }
}

// The black frame turns white on hover. Releasing over the item sends the click and takes the dark
// press look away, while the normal border returns when the pointer has left.
TEST_F(TextItemTest, AnEmptyCaptionStillClicksAndHoverAndPressShowTheirStates)
{
    CTextItem* item = Make("", 0x808080, 0x000000);
    CCanvasObject* canvas = item->GetCanvas();
    b.MouseMove(X, Y);
    EXPECT_EQ(canvas->GetPixel(0, 0), 0xFFFFFFu);
    b.LeftDown(X, Y);
    EXPECT_EQ(canvas->GetPixel(5, 10), 0x404040u);
    b.LeftUp(X, Y);
    EXPECT_EQ(b.Log()->Count(PICK), 1);
    EXPECT_EQ(canvas->GetPixel(5, 10), 0x808080u);
    b.MouseMove(OFF_X, Y);
    EXPECT_EQ(canvas->GetPixel(0, 0), 0x000000u);
}

TEST_F(TextItemTest, ACaptionIsDrawnInsideTheBox)
{
    CTextItem* item = Make("确定", 0xFF00FF, 0x000000);
    CCanvasObject* canvas = item->GetCanvas();
    int inside = 0;
    // The scan leaves out the one pixel border, so what it counts comes from the caption. The back
    // colour 0xFF00FF reads back as transparent and adds nothing.
    for (int y = 1; y < 19; ++y)
        for (int x = 1; x < 59; ++x)
            inside += canvas->GetPixelAlpha(x, y) != 0;
    EXPECT_GT(inside, 10);
    // Transparent where nothing was drawn.
    EXPECT_EQ(canvas->GetPixelAlpha(2, 1), 0u);
}

// The pointer rests on the item when it is deactivated, so the disabled look has to win over
// hover, and a click must send nothing.
TEST_F(TextItemTest, DeactivationDrawsTheDisabledStateAndReactivationTheNormalOne)
{
    CTextItem* item = Make("", 0x808080, 0xC8C8C8);
    CCanvasObject* canvas = item->GetCanvas();
    b.MouseMove(X, Y);
    item->SetActive(FALSE);
    EXPECT_EQ(canvas->GetPixel(0, 0), 0x9F9F9Fu);
    b.Click(X, Y);
    EXPECT_EQ(b.Log()->Count(PICK), 0);
    // The pointer leaves before reactivation, so the normal look is expected without any question
    // of hover.
    b.MouseMove(OFF_X, Y);
    item->SetActive(TRUE);
    EXPECT_EQ(canvas->GetPixel(0, 0), 0xC8C8C8u);
}

TEST_F(TextItemTest, TextColourAndCaptionChangesReturnTheItemToNormalEvenWhileHovered)
{
    CTextItem* item = Make("a", 0x808080, 0xC8C8C8);
    CCanvasObject* canvas = item->GetCanvas();
    b.MouseMove(X, Y);
    EXPECT_EQ(canvas->GetPixel(0, 0), 0x373737u);
    item->SetTextColor(0x00FF00);
    EXPECT_EQ(canvas->GetPixel(0, 0), 0xC8C8C8u);
    EXPECT_EQ(canvas->GetColor(), 0x00FF00u);
    // SetTextColor has already put the item back to normal, so hover is set again to show that
    // SetCaption resets it too.
    item->SetState(TEXT_ITEM_STATE_HOVER);
    item->SetCaption("b");
    EXPECT_EQ(canvas->GetPixel(0, 0), 0xC8C8C8u);
    EXPECT_EQ(item->GetCaption(), "b");
}

// Colours are 0xBBGGRR, so the blue tint shows in the highest byte: 65025 >> 8 = 0xFE for blue
// against 52020 >> 8 = 0xCB for red and green.
TEST_F(TextItemTest, MenuItemStatesTintInvertAndFade)
{
    CMenuItem* item = Make<CMenuItem>("", 0xFFFFFF, 0x000000);
    CCanvasObject* canvas = item->GetCanvas();
    item->SetState(TEXT_ITEM_STATE_HOVER);
    // White tinted toward blue by 0.2: red and green 255 * 204 >> 8, blue (255 * 204 + 255 * 51) >> 8.
    EXPECT_EQ(canvas->GetPixel(5, 10), 0xFECBCBu);
    EXPECT_EQ(canvas->GetPixel(0, 0), 0xBB5B6Cu);
    EXPECT_DOUBLE_EQ(canvas->GetAlpha(), 1.0);
    item->SetState(TEXT_ITEM_STATE_PRESSED);
    // Pressed is the inverse of the hover look, byte by byte: 0xFF - 0xFE = 0x01 and 0xFF - 0xCB =
    // 0x34. The border follows the same rule, 0xBB5B6C becoming 0x44A493.
    EXPECT_EQ(canvas->GetPixel(5, 10), 0x013434u);
    EXPECT_EQ(canvas->GetPixel(0, 0), 0x44A493u);
    // Disabled fades through the canvas alpha and draws the plain colours again. The alpha
    // outlives the redraw, so going back to normal has to restore 1.0.
    item->SetState(TEXT_ITEM_STATE_DISABLED);
    EXPECT_DOUBLE_EQ(canvas->GetAlpha(), 0.3);
    EXPECT_EQ(canvas->GetPixel(5, 10), 0xFFFFFFu);
    item->SetState(TEXT_ITEM_STATE_NORMAL);
    EXPECT_DOUBLE_EQ(canvas->GetAlpha(), 1.0);
}

class ItemListTest : public ::testing::Test {
protected:
    // Entries are 100 x 30, and the list is left hidden so that a test decides when it is shown.
    CItemList* MakeList()
    {
        auto* list = b.Add<CItemList>();
        list->Create(100, 30, 12, 0xFFFFFF);
        list->MoveTo(100, 100);
        return list;
    }
    // All picks share target and code; p1 tells which entry was clicked.
    EventRecord Pick(uint32_t p1) { return MakeEventRecord(b.LogId(), PICK, p1, 0); }
    WidgetBench b{200, 200};
};

// A margin of 2 on every side gives 100 + 4 = 104 by 3 * 30 + 4 = 94. The first entry's centre is
// at 2 + 15 = 17 from the top and 2 + 50 = 52 from the left, and each further one lies 30 lower.
TEST_F(ItemListTest, ThreeEntriesStackFromTheTopInsideTheMargin)
{
    CItemList* list = MakeList();
    list->Layout();
    EXPECT_FALSE(list->IsVisible()) << "a list without entries is hidden";
    list->Show();
    for (uint32_t i = 0; i < 3; ++i) {
        const EventRecord click = Pick(i);
        // Layout is not called again after this, so adding an entry has to resize the box and
        // place the entries itself.
        list->AddItem("x", &click, 0, 0);
    }
    auto* canvas = dynamic_cast<CCanvasObject*>(list->GetBody());
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetSurfaceWidth(), 104);
    EXPECT_EQ(canvas->GetSurfaceHeight(), 94);
    EXPECT_EQ(list->GetWidth(), 104);
    EXPECT_EQ(list->GetX(), 100) << "the box keeps its centre";
    for (int i = 0; i < 3; ++i) {
        CMenuItem* item = list->ItemAt(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetX() - list->GetLeft(), 52);
        EXPECT_EQ(item->GetY() - list->GetTop(), 17 + 30 * i);
    }
    // Indexes outside 0 to 2 give null and not the nearest entry.
    EXPECT_EQ(list->ItemAt(3), nullptr);
    EXPECT_EQ(list->ItemAt(-1), nullptr);
    EXPECT_EQ(canvas->GetPixel(0, 0), 0x000000u);
}

// The longer caption is added first, so a search by prefix would return it for "Add" and fail the
// last check.
TEST_F(ItemListTest, FindItemNeedsTheWholeCaptionInTheSameCase)
{
    CItemList* list = MakeList();
    const EventRecord click = Pick(0);
    CMenuItem* add = list->AddItem("Add Friend", &click, 0, 0);
    list->AddItem("Add", &click, 0, 0);
    EXPECT_EQ(list->FindItem("Add Friend"), add);
    EXPECT_EQ(list->FindItem("add friend"), nullptr);
    EXPECT_EQ(list->FindItem("Add Fri"), nullptr);
    EXPECT_EQ(list->FindItem("Add"), list->ItemAt(1));
}

TEST_F(ItemListTest, AnEntrysClickDispatchesItsRecordAndTheListClosesWhenTheFocusMovesAway)
{
    CItemList* list = MakeList();
    const EventRecord first = Pick(10), second = Pick(11);
    list->AddItem("one", &first, 0, 0);
    CMenuItem* two = list->AddItem("two", &second, 0, 0);
    list->Show();
    list->Changed();
    // Closing depends on losing the focus, so the list must hold it first.
    list->SetFocusObject(list->GetId());
    b.Deliver();
    const int x = static_cast<int>(two->GetX()), y = static_cast<int>(two->GetY());
    b.Click(x, y);
    ASSERT_EQ(b.Log()->Count(PICK), 1);
    EXPECT_EQ(b.Log()->Last(PICK)->record.param1, 11u);
    EXPECT_TRUE(list->IsVisible()) << "the press kept the focus on the list";
    // A press elsewhere takes the focus away: the list hides, nothing is dispatched.
    auto* elsewhere = b.Add<CTextItem>();
    elsewhere->Create("", 20, 20, 0, 0x808080, 0, nullptr);
    // Without this the press would not move the focus and the list would stay open. The item has
    // no click record, so the count of picks cannot change through it.
    elsewhere->SetFocusable(TRUE);
    elsewhere->MoveTo(15, 15);
    elsewhere->Show();
    elsewhere->Changed();
    b.Deliver();
    b.Click(15, 15);
    EXPECT_FALSE(list->IsVisible());
    EXPECT_EQ(b.Log()->Count(PICK), 1);
}

// Target and code both have to match: the two entries send to the same object, and the one with
// PICK + 1 stays enabled.
TEST_F(ItemListTest, EnableItemsForSwitchesTheEntriesWhoseClickGoesThere)
{
    CItemList* list = MakeList();
    const EventRecord mine = Pick(0);
    const EventRecord other = MakeEventRecord(b.LogId(), PICK + 1);
    CMenuItem* a = list->AddItem("a", &mine, 0, 0);
    CMenuItem* c = list->AddItem("c", &other, 0, 0);
    list->EnableItemsFor(b.LogId(), PICK, 0);
    EXPECT_FALSE(a->IsInputEnabled());
    EXPECT_TRUE(c->IsInputEnabled());
    // The entry is also drawn in its disabled look, which for menu items is an alpha of 0.3.
    EXPECT_DOUBLE_EQ(a->GetCanvas()->GetAlpha(), 0.3);
    list->EnableItemsFor(b.LogId(), PICK, 1);
    EXPECT_TRUE(a->IsInputEnabled());
}

} // namespace
