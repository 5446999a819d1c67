// The framed dialog base: the nine-part cut found from the frame's transparent hole, the layout round a client
// area, the drawn frame, the caption and the client canvas.

#include <gtest/gtest.h>

#include <vector>

#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CDialogPanel.h"
#include "tests/support/WidgetBench.h"

using widgetbench::WidgetBench;

namespace {

// Checks how a dialog frame is cut into nine parts and laid out round a client area. The test
// images are drawn by FramePixels with a transparent hole of known position, so the margins, and
// from them the rectangles, can be worked out by hand. Corner, edge and client colours differ,
// which lets a single pixel tell which part was drawn there. The constants are ARGB while GetPixel
// returns a COLORREF with red in the low byte, so CORNER reads back as 0x0000C0 and CLIENT as
// 0xC00000.
constexpr uint32_t CORNER = 0xFFC00000; // as 0xAARRGGBB
constexpr uint32_t EDGE = 0xFF00C000;
constexpr uint32_t CLIENT = 0xFF0000C0;

// A size x size frame, transparent inside [left, right) x [top, bottom): corners and edges in their colours,
// then a second frame of the client colour.
std::vector<uint32_t> FramePixels(int size, int left, int top, int right, int bottom)
{
    std::vector<uint32_t> p;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Right and bottom are exclusive: a hole from 20 to 40 covers pixels 20 to 39. A pixel
            // inside both ranges belongs to the hole, inside one of them to an edge, and inside
            // neither to a corner.
            const bool midX = x >= left && x < right, midY = y >= top && y < bottom;
            p.push_back(midX && midY ? 0u : (midX || midY ? EDGE : CORNER));
        }
    // The second frame has no hole; it serves as a client image that can be told from the frame by
    // its colour.
    p.insert(p.end(), static_cast<size_t>(size) * size, CLIENT);
    return p;
}

RECT Rect(int l, int t, int r, int b)
{
    return RECT{l, t, r, b};
}

// RECT has no comparison operator of its own, so the four sides are compared one by one.
bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class DialogPanelTest : public ::testing::Test {
protected:
    DialogPanelTest()
    {
        // The hole leaves margins of 20 left and right, 30 on top and 10 below; unequal ones
        // reveal a mix-up of sides. "small" has 10 all round, and "solid" has no hole.
        widgetbench::AddImageFrames(&b.Resources(), "frame", 60, 60, 2, FramePixels(60, 20, 30, 40, 50));
        widgetbench::AddImageFrames(&b.Resources(), "small", 40, 40, 2, FramePixels(40, 10, 10, 30, 30));
        widgetbench::AddSolidFrames(&b.Resources(), "solid", 30, 30, {0x808080});
    }
    // Makes a shown dialog with a 200 x 100 client area. The default client colour, 0xFF00FF,
    // leaves that area transparent, as the first test checks; other colours are painted. With
    // "frame" the outer size becomes 20 + 200 + 20 = 240 by 30 + 100 + 10 = 140.
    CDialogPanel* Make(COLORREF client = 0xFF00FF, const char* frame = "frame")
    {
        auto* dialog = b.Add<CDialogPanel>();
        const ImageRefState image = b.Image(frame);
        dialog->CreateWithColor(&image, client, 200, 100);
        dialog->MoveTo(160, 120);
        dialog->Show();
        dialog->Changed();
        return dialog;
    }
    WidgetBench b{320, 240};
};

TEST_F(DialogPanelTest, TheHoleSplitsTheFrameIntoNinePartsRoundTheClientArea)
{
    CDialogPanel* dialog = Make();
    const std::vector<std::pair<int, RECT>> source = {
        {DIALOG_PART_WHOLE, Rect(0, 0, 60, 60)},          {DIALOG_PART_TOP_LEFT, Rect(0, 0, 20, 30)},
        {DIALOG_PART_TOP, Rect(20, 0, 40, 30)},           {DIALOG_PART_TOP_RIGHT, Rect(40, 0, 60, 30)},
        {DIALOG_PART_CLIENT, Rect(20, 30, 40, 50)},       {DIALOG_PART_BOTTOM_LEFT, Rect(0, 50, 20, 60)},
        {DIALOG_PART_BOTTOM_RIGHT, Rect(40, 50, 60, 60)},
    };
    for (const auto& [part, rect] : source)
        EXPECT_TRUE(Same(dialog->GetSourceRect(part), rect)) << part;
    RECT client{};
    dialog->GetClientRect(&client);
    // The client area begins after the left and top margins, at (20, 30), and keeps the requested
    // 200 x 100.
    EXPECT_TRUE(Same(client, Rect(20, 30, 220, 130)));
    EXPECT_TRUE(Same(dialog->GetDestRect(DIALOG_PART_WHOLE), Rect(0, 0, 240, 140)));
    EXPECT_TRUE(Same(dialog->GetDestRect(DIALOG_PART_BOTTOM_RIGHT), Rect(220, 130, 240, 140)));
    EXPECT_EQ(dialog->GetWidth(), 240);
    EXPECT_EQ(dialog->GetHeight(), 140);

    // The parts are drawn scaled into place; the client area stays transparent.
    CCanvasObject* frame = dialog->GetFrameCanvas();
    EXPECT_EQ(frame->GetSurfaceWidth(), 240);
    EXPECT_EQ(frame->GetPixel(5, 5), 0x0000C0u);     // top-left corner, as a COLORREF
    EXPECT_EQ(frame->GetPixel(120, 10), 0x00C000u);  // top edge, stretched
    EXPECT_EQ(frame->GetPixel(235, 135), 0x0000C0u); // bottom-right corner
    EXPECT_EQ(frame->GetPixelAlpha(120, 80), 0u);
}

TEST_F(DialogPanelTest, AnotherFrameKeepsTheOuterSize)
{
    CDialogPanel* dialog = Make();
    const ImageRefState small = b.Image("small");
    dialog->LoadFrame(&small);
    RECT client{};
    dialog->GetClientRect(&client);
    // A new frame leaves the outer 240 x 140 alone, so the client area takes up the difference:
    // 240 - 10 - 10 = 220 by 140 - 10 - 10 = 120.
    EXPECT_TRUE(Same(client, Rect(10, 10, 230, 130)));
    EXPECT_EQ(dialog->GetWidth(), 240);
    EXPECT_EQ(dialog->GetHeight(), 140);
    // This works the other way round: the client size is given and the outer size follows, 100 +
    // 10 + 10 = 120 wide.
    dialog->ResizeClient(100, 50);
    dialog->GetClientRect(&client);
    EXPECT_TRUE(Same(client, Rect(10, 10, 110, 60)));
    EXPECT_EQ(dialog->GetWidth(), 120);
}

TEST_F(DialogPanelTest, TheClientAreaIsFilledWithTheClientColourOrTheClientImage)
{
    CDialogPanel* white = Make(0xFFFFFF);
    EXPECT_EQ(white->GetFrameCanvas()->GetPixel(120, 80), 0xFFFFFFu);
    EXPECT_EQ(white->GetFrameCanvas()->GetPixel(20, 30), 0xFFFFFFu);
    // The client rectangle ends at (220, 130) exclusive, so (219, 129) is its last pixel. Together
    // with the first pixel at (20, 30) it shows that the fill reaches both corners.
    EXPECT_EQ(white->GetFrameCanvas()->GetPixel(219, 129), 0xFFFFFFu);
    white->Hide();

    auto* imaged = b.Add<CDialogPanel>();
    const ImageRefState frame = b.Image("frame");
    const ImageRefState client = b.Image("frame", 1);
    imaged->Create(&frame, &client, 200, 100);
    EXPECT_EQ(imaged->GetFrameCanvas()->GetPixel(120, 80), 0xC00000u);
}

TEST_F(DialogPanelTest, TheCaptionIsDrawnOnTheTopEdgeBetweenTheCorners)
{
    CDialogPanel* dialog = Make();
    CCanvasObject* title = dialog->GetTitleCanvas();
    // The caption gets the top edge without its corners: 240 - 20 - 20 = 200 wide and as high as
    // the top margin, 30.
    EXPECT_EQ(title->GetSurfaceWidth(), 200);
    EXPECT_EQ(title->GetSurfaceHeight(), 30);
    EXPECT_EQ(title->GetLeft(), dialog->GetLeft() + 20);
    EXPECT_EQ(title->GetTop(), dialog->GetTop());
    dialog->SetCaption("保险箱");
    EXPECT_EQ(dialog->GetCaption(), "保险箱");
    int drawn = 0, beforeText = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x) {
            // The canvas is transparent where no text was drawn, so a nonzero alpha marks a text
            // pixel.
            const bool on = title->GetPixelAlpha(x, y) != 0;
            drawn += on;
            beforeText += on && (x < 7 || y < 5);
        }
    EXPECT_GT(drawn, 20);
    EXPECT_EQ(beforeText, 0) << "the text starts at (7, 5)";
}

TEST_F(DialogPanelTest, TheClientCanvasIsMadeOnceAndAnInstalledOneReplacesIt)
{
    CDialogPanel* dialog = Make();
    CCanvasObject* canvas = dialog->GetClientCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(dialog->GetClientCanvas(), canvas);
    EXPECT_EQ(canvas->GetSurfaceWidth(), 200);
    EXPECT_EQ(canvas->GetLeft(), dialog->GetLeft() + 20);
    EXPECT_EQ(canvas->GetTop(), dialog->GetTop() + 30);
    EXPECT_TRUE(canvas->IsVisible());
    // The client canvas follows a new client size.
    dialog->SetClientSize(100, 60);
    // The same canvas object is resized, not replaced, so pointers to it stay valid across a
    // change of size.
    EXPECT_EQ(canvas->GetSurfaceWidth(), 100);
    EXPECT_EQ(canvas->GetLeft(), dialog->GetLeft() + 20);

    CCanvasObject* mine = dialog->CreateCanvas(50, 50, 0xFFFFFF);
    mine->MoveTo(10, 10);
    // Installing a canvas hands the old one over for destruction. After the step below the old
    // pointer is used for nothing but the registration lookup.
    dialog->SetClientCanvas(mine);
    EXPECT_EQ(dialog->GetClientCanvas(), mine);
    EXPECT_EQ(mine->GetX(), 10) << "an installed canvas is not moved";
    EXPECT_FALSE(canvas->IsVisible()) << "the old one vanishes at once";
    EXPECT_TRUE(b.Objects().IsRegistered(canvas));
    b.Step(100);
    EXPECT_FALSE(b.Objects().IsRegistered(canvas)) << "and is destroyed a tick or two later";
    dialog->Show();
    EXPECT_TRUE(mine->IsVisible());
}

TEST_F(DialogPanelTest, AFrameWithoutAHoleOrWithoutAnImageStillMakesADialog)
{
    CDialogPanel* solid = Make(0xFFFFFF, "solid");
    // No transparent pixel in the middle column: the cut is round the middle point.
    EXPECT_TRUE(Same(solid->GetSourceRect(DIALOG_PART_CLIENT), Rect(15, 15, 15, 15)));
    RECT client{};
    solid->GetClientRect(&client);
    // A cut at the middle of the 30 x 30 image gives margins of 15 on every side and an empty
    // source for the client part, yet the client area keeps its full size.
    EXPECT_TRUE(Same(client, Rect(15, 15, 215, 115)));
    // No image of this name was added, so there are no margins: the client area starts at (0, 0)
    // and is still filled with its colour.
    CDialogPanel* none = Make(0xFFFFFF, "missing");
    none->GetClientRect(&client);
    EXPECT_TRUE(Same(client, Rect(0, 0, 200, 100)));
    EXPECT_EQ(none->GetFrameCanvas()->GetPixel(100, 50), 0xFFFFFFu);
}

} // namespace
