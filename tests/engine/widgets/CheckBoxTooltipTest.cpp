// Check boxes (toggling on the press, posted records) and tooltips (size, placement, fading in and hiding).

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CCheckBox.h"
#include "engine/widgets/CTooltip.h"
#include "tests/support/WidgetBench.h"

using widgetbench::WidgetBench;

namespace {

constexpr uint32_t CHECKED = 80000201, UNCHECKED = 80000202;

class CheckBoxTest : public ::testing::Test {
protected:
    CheckBoxTest() { b.AddSolid("box", 16, 16, {0x202020, 0xE0E0E0, 0x808080}); }
    CCheckBox* Make(int state, bool withRecords = true)
    {
        auto* box = b.Add<CCheckBox>();
        const ImageRefState image = b.Image("box");
        EXPECT_EQ(box->Create(&image, state), state);
        if (withRecords) {
            const EventRecord on = MakeEventRecord(b.LogId(), CHECKED), off = MakeEventRecord(b.LogId(), UNCHECKED);
            box->SetCheckedEvent(&on);
            box->SetUncheckedEvent(&off);
        }
        box->MoveTo(50, 50);
        box->Show();
        box->Changed();
        b.Deliver();
        return box;
    }
    int Frame(CCheckBox* box) { return static_cast<int>(box->GetPicture()->GetFrame()); }
    WidgetBench b{100, 100};
};

TEST_F(CheckBoxTest, APressTogglesAndPostsOnceTheReleaseDoesNothingMore)
{
    CCheckBox* box = Make(0);
    EXPECT_EQ(box->GetKind(), OBJECT_KIND_CHECK_BOX);
    EXPECT_TRUE(b.Log()->events.empty()) << "Create posts nothing";
    b.MouseMove(50, 50);
    b.Input().OnLButtonDown(50, 50, 0);
    b.Step(10); // the press reaches the box
    EXPECT_EQ(box->IsChecked(), 1);
    EXPECT_EQ(Frame(box), 1);
    EXPECT_EQ(b.Log()->Count(CHECKED), 0) << "posted: it arrives at the next update";
    b.Deliver();
    EXPECT_EQ(b.Log()->Count(CHECKED), 1);
    b.LeftUp(50, 50);
    EXPECT_EQ(b.Log()->events.size(), 1u);
    b.Click(50, 50);
    EXPECT_EQ(box->IsChecked(), 0);
    EXPECT_EQ(Frame(box), 0);
    EXPECT_EQ(b.Log()->Count(UNCHECKED), 1);
}

TEST_F(CheckBoxTest, SetCheckPostsEveryTimeAndOtherStatesIgnorePresses)
{
    CCheckBox* box = Make(1);
    box->SetCheck(1);
    box->SetCheck(1);
    b.Deliver();
    EXPECT_EQ(b.Log()->Count(CHECKED), 2);
    // State 2 shows frame 2 and ignores presses until set to 0 or 1.
    CCheckBox* odd = Make(2);
    EXPECT_EQ(Frame(odd), 2);
    odd->Toggle();
    b.Click(50, 50);
    EXPECT_EQ(odd->IsChecked(), 2);
    odd->SetCheck(0);
    b.Deliver();
    EXPECT_EQ(Frame(odd), 0);
    EXPECT_EQ(b.Log()->Count(UNCHECKED), 1);
    // Records never set: the frame changes, nothing is sent.
    CCheckBox* silent = Make(0, false);
    const size_t before = b.Log()->events.size();
    silent->Toggle();
    b.Deliver();
    EXPECT_EQ(Frame(silent), 1);
    EXPECT_EQ(b.Log()->events.size(), before);
}

class TooltipTest : public ::testing::Test {
protected:
    TooltipTest() { b.AddSolid("btn", 40, 20, {0x303030, 0x606060}); }
    CButtonObject* Target(int x, int y)
    {
        auto* button = b.Add<CButtonObject>();
        const ImageRefState image = b.Image("btn");
        button->Create(&image, nullptr, 0, 0);
        button->MoveTo(x, y);
        button->Show();
        button->Changed();
        return button;
    }
    CTooltip* Tip(CEngineObject* target, const char* text, int maxWidth = 120)
    {
        auto* tip = b.Add<CTooltip>();
        tip->Attach(target, text, maxWidth);
        b.Deliver();
        return tip;
    }
    WidgetBench b{200, 100};
};

TEST_F(TooltipTest, TheTipIsSizedToTheTextUpToItsMaximumWidth)
{
    CButtonObject* button = Target(100, 60);
    const char* text = "abcdef"; // 6 bytes of a 12-pixel font: 36 pixels
    CTooltip* tip = Tip(button, text);
    CCanvasObject* canvas = tip->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetSurfaceWidth(), static_cast<int>(std::strlen(text)) * 12 / 2 + 6);
    EXPECT_EQ(canvas->GetPixel(0, 0), TOOLTIP_BORDER);
    EXPECT_EQ(canvas->GetPixel(2, 2), 0xFFFFFFu);
    const std::string longText(60, 'x');
    CTooltip* wide = Tip(button, longText.c_str(), 120);
    EXPECT_EQ(wide->GetCanvas()->GetSurfaceWidth(), 126);
    EXPECT_GT(wide->GetCanvas()->GetSurfaceHeight(), canvas->GetSurfaceHeight()) << "the text wraps";
}

TEST_F(TooltipTest, ANullTargetNeitherDrawsNorSubscribes)
{
    auto* tip = b.Add<CTooltip>();
    tip->Attach(nullptr, "abc", 120);
    EXPECT_EQ(tip->GetCanvas()->GetSurfaceWidth(), 10);
}

TEST_F(TooltipTest, EnterFadesTheTipInAboveTheTargetAndLeaveHidesItAtOnce)
{
    CButtonObject* button = Target(60, 60);
    CTooltip* tip = Tip(button, "abcdef");
    EXPECT_FALSE(tip->IsVisible());
    b.MouseMove(60, 60);
    EXPECT_TRUE(tip->IsVisible());
    // The tip's left edge on the target's centre line, its bottom on the target's top.
    EXPECT_EQ(tip->GetLeft(), 60);
    EXPECT_EQ(tip->GetBottom(), button->GetTop());
    EXPECT_LT(tip->GetAlpha(), 1.0);
    b.Step(160);
    EXPECT_DOUBLE_EQ(tip->GetAlpha(), 1.0);
    // Leaving in the middle of a fade stops it and hides the tip.
    b.MouseMove(150, 90);
    b.MouseMove(60, 60);
    b.MouseMove(150, 90);
    EXPECT_FALSE(tip->IsVisible());
    const double alpha = tip->GetAlpha();
    b.Step(200);
    EXPECT_FALSE(tip->IsVisible());
    EXPECT_DOUBLE_EQ(tip->GetAlpha(), alpha);
}

TEST_F(TooltipTest, TheTipStaysInsideTheViewLeftWinningOverRight)
{
    struct Case {
        int x, y;
        const char* text;
        double left, right, top;
    };
    // The tips are 42 x 18 (a 6-byte text) or 246 wide (40 bytes, more than the 200-pixel view).
    const std::vector<Case> cases = {
        {190, 60, "abcdef", 158, 200, -1}, // near the right edge: shifted left to end at the edge
        {60, 12, "abcdef", 60, 102, 0},    // at the top: moved down to the top edge
        {100, 60, "abcdefghijklmnopqrstuvwxyzabcdefghijklmn", 0, 246, -1}, // too wide: the left edge wins
    };
    for (const Case& c : cases) {
        CButtonObject* button = Target(c.x, c.y);
        CTooltip* tip = Tip(button, c.text, 300);
        tip->PlaceNear(button);
        EXPECT_EQ(tip->GetLeft(), c.left) << c.x;
        EXPECT_EQ(tip->GetRight(), c.right) << c.x;
        if (c.top >= 0) {
            EXPECT_EQ(tip->GetTop(), c.top) << c.x;
        }
        button->Hide();
    }
}

} // namespace
