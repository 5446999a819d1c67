// The slider: clamping, the drawn share of the fill, stepped animations on the engine clock, pressing and
// dragging, and the text layer.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CSlider.h"
#include "tests/support/WidgetBench.h"

using widgetbench::WidgetBench;

namespace {

// Code of the record handed to AnimateTo. Run stops when it arrives, and ARRIVED + 1 marks a
// second record that the log can tell apart from it.
constexpr uint32_t ARRIVED = 80000500;
constexpr int X = 150, Y = 50;

class SliderTest : public ::testing::Test {
protected:
    // The fill's 200 pixels are the scale of every position in the tests: one pixel is 0.005, so
    // 50 pixels are 0.25. The bar's height of 20 is what the text layer's font size follows from.
    SliderTest()
    {
        b.AddSolid("bar", 220, 20, {0x202020});
        b.AddSolid("fill", 200, 20, {0x00C000});
        b.AddSolid("knob", 10, 20, {0xE0E0E0, 0xF0F0F0});
    }
    // A fill name the constructor did not register, such as "missing", gives a slider without a
    // fill image. Events queued by the set-up are delivered before the return, so a test starts
    // from a drawn slider.
    CSlider* Make(double value, bool withThumb = true, const char* fill = "fill")
    {
        auto* slider = b.Add<CSlider>();
        slider->Create(b.Image("bar"), b.Image(fill), value);
        slider->MoveTo(X, Y);
        if (withThumb) {
            slider->SetThumb(b.Image("knob"), b.LogId());
            slider->EnableDrag(1);
        }
        slider->Show();
        slider->Changed();
        b.Deliver();
        return slider;
    }
    // Engine times at which the value changed, until the record arrived or two seconds passed.
    std::vector<std::pair<uint32_t, double>> Run(CSlider* slider)
    {
        std::vector<std::pair<uint32_t, double>> steps;
        double last = slider->GetPosition();
        // The log is never cleared here, so a record that arrived earlier ends the loop at once.
        // The cap of 2000 ms keeps a test from hanging when the record does not come.
        for (int t = 0; t < 2000 && !b.Log()->Count(ARRIVED); t += 5) {
            b.Step(5);
            if (slider->GetPosition() != last) {
                last = slider->GetPosition();
                steps.push_back({b.Now(), last});
            }
        }
        return steps;
    }
    WidgetBench b{300, 100};
};

// Half of 200 pixels fills columns 0 to 99, so column 100 is the first transparent one, and the
// thumb stands at that same offset of 100.
TEST_F(SliderTest, ValuesAreKeptBetweenZeroAndOneAndTheFillShowsTheirShare)
{
    CSlider* slider = Make(0.5);
    CCanvasObject* canvas = slider->GetBarCanvas();
    EXPECT_EQ(canvas->GetPixel(99, 10), 0x00C000u);
    EXPECT_EQ(canvas->GetPixelAlpha(100, 10), 0u);
    EXPECT_EQ(slider->GetThumb()->GetX() - canvas->GetLeft(), 100);
    slider->SetPosition(1.5);
    EXPECT_EQ(slider->GetPosition(), 1.0);
    EXPECT_EQ(canvas->GetPixel(199, 10), 0x00C000u);
    slider->SetPosition(-0.2);
    EXPECT_EQ(slider->GetPosition(), 0.0);
    EXPECT_EQ(canvas->GetPixelAlpha(0, 10), 0u);
}

// A step of 0.3 does not divide the way evenly: after 0.9 the next sum would be 1.2, so the fourth
// step is cut to the target 1.0. The waiting time also applies before the first step, hence
// previous begins at the start time.
TEST_F(SliderTest, AnAnimationTakesEqualStepsEachMoreThanTheIntervalAfterTheLast)
{
    CSlider* slider = Make(0.0);
    const EventRecord done = MakeEventRecord(b.LogId(), ARRIVED);
    const uint32_t start = b.Now();
    slider->AnimateTo(1.0, 0.3, 100, &done);
    const auto steps = Run(slider);
    ASSERT_EQ(steps.size(), 4u);
    const double expected[] = {0.3, 0.6, 0.9, 1.0};
    uint32_t previous = start;
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_NEAR(steps[i].second, expected[i], 1e-9) << i;
        EXPECT_GT(steps[i].first - previous, 100u) << i;
        previous = steps[i].first;
    }
    // Time goes on after the arrival to show that the record is sent once and not again.
    b.Step(500);
    EXPECT_EQ(b.Log()->Count(ARRIVED), 1);
}

// A step of 0 becomes 0.01 and a negative one loses its sign. The loop stops at the first change
// of position, so seen holds exactly one step.
TEST_F(SliderTest, StepsOfZeroOrBelowZeroAreMadePositive)
{
    struct Case {
        double step;
        double first;
    };
    for (const Case& c : {Case{0.0, 0.01}, Case{-0.2, 0.2}}) {
        CSlider* slider = Make(0.0);
        slider->AnimateTo(0.5, c.step, 10, nullptr);
        double seen = 0;
        for (int t = 0; t < 200 && seen == 0; t += 5) {
            b.Step(5);
            seen = slider->GetPosition();
        }
        EXPECT_NEAR(seen, c.first, 1e-9) << c.step;
        // Both cases place their slider at the same spot of one bench, so the used one is hidden
        // before the next is made.
        slider->Hide();
    }
}

// The second animation runs downwards with a positive step, so the direction comes from the target
// and not from the sign of the step.
TEST_F(SliderTest, ASecondAnimationReplacesTheFirstAndOnlyItsRecordArrives)
{
    CSlider* slider = Make(0.0);
    const EventRecord first = MakeEventRecord(b.LogId(), ARRIVED + 1);
    const EventRecord second = MakeEventRecord(b.LogId(), ARRIVED);
    slider->AnimateTo(1.0, 0.1, 50, &first);
    // With more than 50 ms between steps, 200 ms allow at most three steps of 0.1, so the first
    // animation is still under way when it is replaced.
    b.Step(200);
    slider->AnimateTo(0.0, 0.25, 50, &second);
    Run(slider);
    // Ten steps of the first animation would take little more than 500 ms, so 1500 ms would bring
    // its record if it were still running.
    b.Step(1500);
    EXPECT_EQ(slider->GetPosition(), 0.0);
    EXPECT_EQ(b.Log()->Count(ARRIVED), 1);
    EXPECT_EQ(b.Log()->Count(ARRIVED + 1), 0);
    // SetPosition ends the report of a running animation.
    slider->AnimateTo(1.0, 0.1, 50, &first);
    slider->SetPosition(0.5);
    b.Step(1500);
    EXPECT_EQ(b.Log()->Count(ARRIVED + 1), 0);
}

// A press 50 pixels from the left of the 200 pixel fill gives 50 / 200 = 0.25, both as the
// position and in the release event.
TEST_F(SliderTest, APressOnTheBarSetsItsShareAndTellsTheOwner)
{
    CSlider* slider = Make(0.0);
    CCanvasObject* canvas = slider->GetBarCanvas();
    b.Click(static_cast<int>(canvas->GetLeft()) + 50, Y);
    EXPECT_DOUBLE_EQ(slider->GetPosition(), 0.25);
    const widgetbench::SentEvent* sent = b.Log()->Last(LUMADEX_EVENT_SLIDER_RELEASE);
    ASSERT_NE(sent, nullptr);
    EXPECT_DOUBLE_EQ(sent->value, 0.25);
    EXPECT_EQ(sent->record.param2, 0u);
}

// The thumb starts at 0.25 * 200 = 50; moving it by 40 reports offset 90, which is 90 / 200 =
// 0.45.
TEST_F(SliderTest, DraggingTheThumbReportsTheOffsetAndRefusesSetPositionUntilReleased)
{
    CSlider* slider = Make(0.25);
    CCanvasObject* canvas = slider->GetBarCanvas();
    const int x0 = static_cast<int>(slider->GetThumb()->GetX());
    b.MouseMove(x0, Y);
    b.LeftDown(x0, Y);
    b.Input().OnMouseMove(x0 + 40, Y, 0);
    b.Deliver();
    EXPECT_TRUE(slider->IsDragging());
    const widgetbench::SentEvent* moved = b.Log()->Last(LUMADEX_EVENT_SCROLL_POS);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->scroll.position, 90);
    EXPECT_EQ(moved->scroll.page, 0);
    EXPECT_EQ(moved->scroll.total, canvas->GetWidth());
    EXPECT_DOUBLE_EQ(slider->GetPosition(), 0.45);
    // The call is ignored during the drag, so the value stays under the pointer's control.
    slider->SetPosition(0.9);
    EXPECT_DOUBLE_EQ(slider->GetPosition(), 0.45);
    // Past the end the thumb stays on the bar.
    b.Input().OnMouseMove(x0 + 400, Y, 0);
    b.Deliver();
    EXPECT_DOUBLE_EQ(slider->GetPosition(), 1.0);
    // The button is released where the clamped thumb stands, not at the pointer's last place far
    // beyond the bar.
    b.LeftUp(static_cast<int>(slider->GetThumb()->GetX()), Y);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_DOUBLE_EQ(b.Log()->Last(LUMADEX_EVENT_SLIDER_RELEASE)->value, 1.0);
    slider->SetPosition(0.9);
    EXPECT_DOUBLE_EQ(slider->GetPosition(), 0.9);
}

// EnableDrag alone is not enough. The click hits the middle of the bar, which with a thumb would
// have set a new position.
TEST_F(SliderTest, WithoutAThumbTheBarDoesNotAnswerTheMouse)
{
    CSlider* slider = Make(0.0, false);
    slider->EnableDrag(1);
    b.Click(X, Y);
    EXPECT_TRUE(b.Log()->events.empty());
    EXPECT_EQ(slider->GetPosition(), 0.0);
}

// The share is an offset divided by the fill's width, which is missing here. The press has to give
// 0, not a NaN or an infinity, and it replaces the 0.3 from creation.
TEST_F(SliderTest, ABarWithoutAFillImageHasNoShareToDivide)
{
    CSlider* slider = Make(0.3, true, "missing");
    InputState at{};
    at.x = X;
    at.y = Y;
    // The record carries the address of the local at, so it is dispatched directly while that
    // variable is alive.
    const EventRecord press = MakeEventRecord(slider->GetId(), SLIDER_ID_PRESS, 0, ToEventParam(&at));
    b.Root()->DispatchEvent(&press);
    EXPECT_EQ(slider->GetPosition(), 0.0);
    EXPECT_TRUE(std::isfinite(b.Log()->Last(LUMADEX_EVENT_SLIDER_RELEASE)->value));
}

// Two thirds of the bar's height of 20 is 13.3, cut to 13. The layer is created once, and a second
// call returns the same object.
TEST_F(SliderTest, TheTextLayersFontIsTwoThirdsOfTheBarAtMost)
{
    CSlider* slider = Make(0.5);
    CCanvasObject* layer = slider->GetTextLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(slider->GetTextLayer(), layer);
    TextStyle style;
    layer->GetTextStyle(&style);
    EXPECT_EQ(style.size, 13); // the setting's 14 is more than 2/3 of 20
    slider->SetText("50%", 0xFFFFFF, 0);
    layer->GetTextStyle(&style);
    EXPECT_EQ(style.size, 13);
    int drawn = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            drawn += layer->GetPixelAlpha(x, y) != 0;
    EXPECT_GT(drawn, 0);
    // A size of 8 holds for this one text; a size of 0, as in the call before, leaves the choice
    // to the layer.
    slider->SetText("50%", 0xFFFFFF, 8);
    layer->GetTextStyle(&style);
    EXPECT_EQ(style.size, 13) << "the layer's size comes back after the text";
}

} // namespace
