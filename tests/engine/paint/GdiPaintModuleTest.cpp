/*
 * Drives the GDI paint module against a real window and reads back what each stage leaves behind.
 * A batch of dirty rectangles and placed image references goes into Render, which composes
 * background and sprites in the composition buffer. The parts inside the rectangles reach the
 * output buffer, those parts of the window are invalidated, and a present command brings the
 * result to the window. Images enter as resource files, become an ImageRefState by name and are
 * held by a CImageRef for drawing. Every test builds its own bench, so buffers start out zeroed
 * and a zero pixel means nothing was written there.
 */
#include "engine/paint/GdiPaintModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/image/DeferredPixels.h"
#include "engine/image/PpsImage.h"
#include "engine/image/ResourceModule.h"
#include "engine/paint/CCanvasObject.h"
#include "tests/support/HeadlessPaint.h"
#include "tests/support/TestImages.h"

using testimages::Geometry;
using testimages::HeadlessPaint;
using testimages::OwnedImage;

namespace {

// Rows lie top to bottom without padding, so width must be the view width the buffer was made
// with; x and y are not checked.
uint32_t At(const uint32_t* buffer, int width, int x, int y) { return buffer[y * width + x]; }

// No colour depth is handed to the bench here and 32 bits per pixel are expected; the conversion
// test further down asks for 16 and 24 instead.
TEST(GdiPaintModuleTest, LoadsWithALogLineAndTheRendererSetting)
{
    HeadlessPaint h(16, 8);
    EXPECT_EQ(h.LoadResult(), LUMADEX_RETURN_OK);
    EXPECT_NE(h.Bench().RunLogText().find("GDI PaintModule Load!"), std::string::npos);
    EXPECT_EQ(h.Bench().Core().GetInt(LUMADEX_SETTING_RENDERER), 1);
    EXPECT_EQ(h.Paint().GetBitsPerPixel(), 32u);
}

TEST(GdiPaintModuleTest, BackgroundFillAndViewSize)
{
    HeadlessPaint h(16, 8);
    // The fill colour is a COLORREF with red in the low byte, while the surface holds alpha, red,
    // green and blue from the high byte down: 0x0000FF becomes 0xFFFF0000.
    EXPECT_EQ(h.Paint().FillBackground(0x0000FF), 0xFFFF0000u);
    BackgroundSurface s;
    h.Paint().GetBackgroundSurface(&s);
    ASSERT_NE(s.pixels, nullptr);
    EXPECT_EQ(s.width, 16u);
    EXPECT_EQ(s.height, 8u);
    EXPECT_EQ(s.bitsPerPixel, 32u);
    EXPECT_EQ(s.colorKey, 0xff00ffu);
    EXPECT_EQ(s.pixels[0], 0xFFFF0000u);
    h.Paint().SetViewSize(16, 8);
    // The surface is fetched again after each SetViewSize, because a change of size may replace
    // the pixels that an earlier pointer led to.
    h.Paint().GetBackgroundSurface(&s);
    EXPECT_EQ(s.pixels[5], 0xFFFF0000u);  // same size: kept
    h.Paint().SetViewSize(20, 8);
    h.Paint().GetBackgroundSurface(&s);
    EXPECT_EQ(s.width, 20u);
    EXPECT_EQ(s.pixels[5], 0u);  // new size: the picture is gone
}

TEST(GdiPaintModuleTest, DirtyRectanglesAreClampedComposedInvalidatedAndPresented)
{
    HeadlessPaint h(16, 8);
    h.Paint().FillBackground(0x00FF00);
    OwnedImage image;
    testimages::MakeRgba(image.get(), 2, 2, {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu});
    h.AddImage("dot", *image);
    ImageRefState state;
    h.Paint().MakeImageState(&state, "dot", 0);
    ASSERT_NE(state.record, nullptr);
    CImageRef ref;
    ref.Assign(state);

    // The window's update region is emptied first, so that the rectangle read back afterwards
    // comes from Render alone.
    ValidateRect(h.Window(), nullptr);
    // A sprite at (3, 3) in a view centred on (8, 4): drawn at (2..3, 2..3).
    h.Render(h.MakeBatch({RECT{-5, -5, 6, 6}}, {{Geometry(3, 3, 2, 2), &ref}}, 8, 4));
    const uint32_t* out = h.Paint().GetOutputBuffer();
    EXPECT_EQ(At(out, 16, 2, 2), 0xFF0000FFu);
    EXPECT_EQ(At(out, 16, 3, 3), 0xFF0000FFu);
    EXPECT_EQ(At(out, 16, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(At(out, 16, 6, 0), 0u);  // outside the rectangle: not composed
    RECT update{};
    // The rectangle (-5, -5)..(6, 6) must arrive clamped to the view as (0, 0)..(6, 6). Right and
    // bottom are exclusive, which is why column 6 was still zero above.
    ASSERT_TRUE(GetUpdateRect(h.Window(), &update, FALSE));
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.top, 0);
    EXPECT_EQ(update.right, 6);
    EXPECT_EQ(update.bottom, 6);

    // Render stops at the output buffer and the invalidation; the window shows the new picture
    // after this command.
    h.Bench().Core().SendCommand(LUMADEX_MODULE_PAINT, LUMADEX_CMD_PRESENT, 0, 0);
    GdiSurface shown;
    ASSERT_TRUE(platform::ReadWindowPixels(h.Window(), &shown));
    // Pixels read from the window have red in the high byte, unlike the fill colour, so 0x0000FF
    // is the blue of the sprite.
    EXPECT_EQ(shown.GetPixel(2, 2), 0x0000FFu);
    EXPECT_EQ(shown.GetPixel(1, 1), 0x00FF00u);
}

TEST(GdiPaintModuleTest, ADirtyRectanglePastTheRightAndBottomEdgesReachesTheLastColumnAndRow)
{
    HeadlessPaint h(16, 8);
    h.Paint().FillBackground(0x00FF00);
    ValidateRect(h.Window(), nullptr);
    // Clamped to 16 x 8, the rectangle becomes (10, 4)..(16, 8), whose last pixel is (15, 7). The
    // batch holds no sprite, so the background alone has to be composed there.
    h.Render(h.MakeBatch({RECT{10, 4, 40, 20}}, {}, 8, 4));
    const uint32_t* out = h.Paint().GetOutputBuffer();
    EXPECT_EQ(At(out, 16, 15, 7), 0xFF00FF00u);
    EXPECT_EQ(At(out, 16, 15, 4), 0xFF00FF00u);
    EXPECT_EQ(At(out, 16, 10, 7), 0xFF00FF00u);
    EXPECT_EQ(At(out, 16, 9, 7), 0u);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(h.Window(), &update, FALSE));
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.top, 4);
    EXPECT_EQ(update.right, 16);
    EXPECT_EQ(update.bottom, 8);
}

TEST(GdiPaintModuleTest, BatchWithoutRectanglesStillDrawsButInvalidatesNothing)
{
    HeadlessPaint h(8, 8);
    OwnedImage image;
    testimages::MakeRgba(image.get(), 1, 1, {0xFF123456u});
    h.AddImage("px", *image);
    ImageRefState state;
    h.Paint().MakeImageState(&state, "px", 0);
    CImageRef ref;
    ref.Assign(state);
    // Messages already queued are handled before the update region is cleared, so that they do not
    // blur what Render itself invalidates.
    testimages::PumpMessages();
    ValidateRect(h.Window(), nullptr);
    h.Render(h.MakeBatch({}, {{Geometry(4, 4, 1, 1), &ref}}, 4, 4));
    // A sprite is placed by its centre: one pixel wide at 4, it would start at 3.5 and lands in
    // column 3, and likewise in row 3.
    EXPECT_EQ(At(h.Paint().GetCompositionBuffer(), 8, 3, 3), 0xFF123456u);
    // The composition buffer has the sprite but the output buffer stays zero, since pixels are
    // carried over by dirty rectangle and there is none.
    EXPECT_EQ(At(h.Paint().GetOutputBuffer(), 8, 3, 3), 0u);
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(h.Window(), &update, FALSE));
}

TEST(GdiPaintModuleTest, RecordsAreDrawnOnlyWithinTheBoxOfNearRectanglesOrWithinEachOfFarOnes)
{
    // A pair of rectangles and a probe point that tells the two ways of composing apart. The near
    // pair covers 6 + 6 = 12 pixels and its box 5 x 3 = 15, within twice the sum. The far pair
    // covers 4 + 4 = 8 and its box 7 x 4 = 28, more than 16.
    struct Case {
        const char* what;
        RECT a, b;
        POINT between;  // inside the box of the two, in neither
        bool drawnBetween;
    };
    // A picture over the whole view meets both rectangles. Near ones are composed in one pass over their box;
    // far ones each on its own, so the box between them costs nothing.
    const Case cases[] = {
        {"near: the box (2, 1)..(7, 4)", {2, 1, 4, 4}, {5, 1, 7, 4}, {4, 2}, true},
        {"far: the box (2, 1)..(9, 5) is more than twice their area", {2, 1, 4, 3}, {7, 3, 9, 5}, {5, 2}, false},
    };
    for (const Case& c : cases) {
        HeadlessPaint h(16, 8);
        h.Paint().FillBackground(0x00FF00);
        OwnedImage image;
        testimages::MakeRgba(image.get(), 16, 8, std::vector<uint32_t>(16 * 8, 0xFF0000FFu));
        h.AddImage("cover", *image);
        ImageRefState state;
        h.Paint().MakeImageState(&state, "cover", 0);
        CImageRef ref;
        ref.Assign(state);
        h.Render(h.MakeBatch({c.a, c.b}, {{Geometry(8, 4, 16, 8), &ref}}, 8, 4));
        const uint32_t* out = h.Paint().GetOutputBuffer();
        // The point between lies in neither rectangle, so the output buffer cannot show whether it
        // was drawn; the composition buffer can.
        const uint32_t* composed = h.Paint().GetCompositionBuffer();
        EXPECT_EQ(At(out, 16, c.a.left, c.a.top), 0xFF0000FFu) << c.what;
        EXPECT_EQ(At(out, 16, c.b.right - 1, c.b.bottom - 1), 0xFF0000FFu) << c.what;
        EXPECT_EQ(At(composed, 16, c.between.x, c.between.y), c.drawnBetween ? 0xFF0000FFu : 0u) << c.what;
        EXPECT_EQ(At(composed, 16, 12, 6), 0u) << c.what; // outside the box: never drawn
        EXPECT_EQ(At(out, 16, 12, 6), 0u) << c.what;
    }
}

// The row and the column cover 8 + 8 = 16 pixels and their box 64, so they count as far. White at
// half opacity over black makes a second blend visible: a pixel blended twice would be brighter
// than its neighbours.
TEST(GdiPaintModuleTest, FarRectanglesThatOverlapBlendTheirCommonPixelsOnce)
{
    // A row and a column meeting at (0, 0): far apart by their box, so each is composed on its own.
    HeadlessPaint h(8, 8);
    h.Paint().FillBackground(0x000000);
    OwnedImage image;
    testimages::MakeRgba(image.get(), 8, 8, std::vector<uint32_t>(64, 0xFFFFFFFFu));
    h.AddImage("white", *image);
    ImageRefState state;
    h.Paint().MakeImageState(&state, "white", 0);
    CImageRef ref;
    ref.Assign(state);
    h.Render(h.MakeBatch({RECT{0, 0, 8, 1}, RECT{0, 0, 1, 8}}, {{Geometry(4, 4, 8, 8, 0.5), &ref}}, 4, 4));
    const uint32_t* out = h.Paint().GetOutputBuffer();
    EXPECT_NE(At(out, 8, 3, 0), 0xFF000000u);
    // (0, 0) belongs to both rectangles, (3, 0) to the row alone and (0, 5) to the column alone;
    // equal colours mean one blend for each.
    EXPECT_EQ(At(out, 8, 0, 0), At(out, 8, 3, 0));
    EXPECT_EQ(At(out, 8, 0, 5), At(out, 8, 3, 0));
}

TEST(GdiPaintModuleTest, FreedImageIsReloadedFromTheResourcesWhenDrawn)
{
    HeadlessPaint h(8, 8);
    OwnedImage image;
    testimages::MakeRgba(image.get(), 1, 1, {0xFF654321u});
    h.AddImage("px", *image);
    ImageRefState state;
    h.Paint().MakeImageState(&state, "px", 0);
    CImageRef ref;
    ref.Assign(state);
    // The reference was assigned before this and still describes the freed image, so drawing has
    // to find the picture again by its name.
    h.Paint().FreeImage("px");
    // The buffer entry's bytes went to the first decode; give the resources the file again.
    h.AddImage("px", *image);
    h.Bench().TickAt(5000);
    h.Render(h.MakeBatch({RECT{0, 0, 8, 8}}, {{Geometry(4, 4, 1, 1), &ref}}, 4, 4));
    EXPECT_EQ(At(h.Paint().GetOutputBuffer(), 8, 3, 3), 0xFF654321u);
    EXPECT_TRUE(ref.IsValid());
}

// A picture large enough to be decoded beside the main thread: 160 x 120 pixels of a pattern zlib codes.
void MakeLargePicture(ImageRecord* image)
{
    std::vector<uint32_t> pixels(160 * 120);
    // Just bits 8 to 31 of the product are kept, so the pattern is the same whether size_t has 32
    // or 64 bits, and every pixel stays opaque.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | static_cast<uint32_t>((i * 2654435761u) >> 8 & 0xFFFFFFu);
    testimages::MakeRgba(image, 160, 120, pixels);
}

// The picture's file under name; damaged: a byte in the middle of its colour plane changed.
void AddPicture(HeadlessPaint& h, const char* name, const ImageRecord& image, bool damaged)
{
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> file(EncodePpsImage(&image, nullptr, PPS_METHOD_ZLIB, &size));
    ASSERT_TRUE(file);
    if (damaged) {
        // The length of the colour plane is read from the first frame record. The planes begin
        // right after the record of a one-frame picture, so adding half that length lands inside
        // the colour plane. With more frames the offset would point elsewhere.
        uint32_t sizeA = 0;
        std::memcpy(&sizeA, file.get() + PPS_HEADER_SIZE + 8, 4);
        // XOR with a nonzero value is sure to change the byte, whatever it was; header and frame
        // record stay intact.
        file[PPS_HEADER_SIZE + PPS_FRAME_RECORD_SIZE + sizeA / 2] ^= 0x55;
    }
    // The file is copied into a block from the resource allocator, because the encoder's own
    // buffer is freed when this function returns.
    uint8_t* block = AllocResourceData(size);
    std::memcpy(block, file.get(), size);
    h.Resources().AddBuffer(nullptr, (std::string(name) + ".pps").c_str(), block, size);
}

// Returns once no decode is pending, giving up the processor between looks so that the decoding
// thread can run.
void WaitForDeferredDecodes()
{
    while (DeferredImageCount() > 0) std::this_thread::yield();
}

TEST(GdiPaintModuleTest, ALargePictureDecodedBesideTheMainThreadIsWholeWhenFirstDrawn)
{
    OwnedImage image;
    MakeLargePicture(image.get());
    // At once (its decode queued or running), and long after its decode has finished.
    for (bool late : {false, true}) {
        SCOPED_TRACE(late ? "drawn long after it was loaded" : "drawn at once");
        HeadlessPaint h(160, 120);
        AddPicture(h, "big", *image, false);
        ImageRefState state;
        h.Paint().MakeImageState(&state, "big", 0);
        ASSERT_NE(state.record, nullptr);
        EXPECT_EQ(state.width, 160);
        EXPECT_EQ(state.height, 120);
        if (late) WaitForDeferredDecodes();
        CImageRef ref;
        ref.Assign(state);
        h.Render(h.MakeBatch({RECT{0, 0, 160, 120}}, {{Geometry(80, 60, 160, 120), &ref}}, 80, 60));
        // The sprite covers the view exactly and is opaque, so the output must equal the source
        // byte for byte; one row not yet decoded would show.
        EXPECT_EQ(0, std::memcmp(h.Paint().GetOutputBuffer(), image->pixels, image->pixelBytes));
        EXPECT_TRUE(ref.HitTest(159, 119));
    }
}

// A small picture is decoded inside MakeImageState, so damage gives an empty state there. A large
// one gets a record first, and its damage comes to light later, when it must leave the background
// untouched.
TEST(GdiPaintModuleTest, ADamagedPictureIsRefusedAtOnceWhenSmallAndNeverDrawnWhenLarge)
{
    HeadlessPaint h(160, 120);
    OwnedImage small;
    std::vector<uint32_t> pixels(16 * 16);
    // The largest product is 255 x 40503 = 10328265, below 2^24, so the alpha byte stays 0xFF.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 40503u);
    testimages::MakeRgba(small.get(), 16, 16, pixels);
    AddPicture(h, "small", *small, true);
    ImageRefState state;
    h.Paint().MakeImageState(&state, "small", 0);
    EXPECT_EQ(state.record, nullptr);

    OwnedImage large;
    MakeLargePicture(large.get());
    AddPicture(h, "big", *large, true);
    h.Paint().MakeImageState(&state, "big", 0);
    ASSERT_NE(state.record, nullptr);  // its file is whole: only its plane is damaged
    h.Paint().FillBackground(0x00FF00);
    CImageRef ref;
    ref.Assign(state);
    // Nothing waits for the decode here, so Render itself has to cope with a picture whose failure
    // may not be known yet.
    h.Render(h.MakeBatch({RECT{0, 0, 160, 120}}, {{Geometry(80, 60, 160, 120), &ref}}, 80, 60));
    const uint32_t* out = h.Paint().GetOutputBuffer();
    EXPECT_EQ(At(out, 160, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(At(out, 160, 159, 119), 0xFF00FF00u);
    EXPECT_FALSE(ref.HitTest(10, 10));
    const std::string log = h.Bench().RunLogText();
    EXPECT_NE(log.find("res \"big.imge\" is damaged"), std::string::npos) << log;
    h.Paint().FreeImage("big");
    EXPECT_EQ(DeferredImageCount(), 0u);
}

TEST(GdiPaintModuleTest, OutputIsConvertedForSixteenAndTwentyFourBitScreens)
{
    for (uint32_t bits : {16u, 24u}) {
        HeadlessPaint h(2, 1, bits);
        h.Paint().FillBackground(0x0000FF);  // red
        h.Render(h.MakeBatch({RECT{0, 0, 2, 1}}, {}, 1, 0));
        const uint8_t* screen = h.Paint().GetScreenBuffer();
        ASSERT_NE(screen, nullptr);
        if (bits == 16) {
            // Red takes the top five bits of a 5-6-5 pixel, giving 0xF800, stored low byte first.
            EXPECT_EQ(screen[0] | (screen[1] << 8), 0xF800);
        } else {
            EXPECT_EQ(screen[0], 0);
            EXPECT_EQ(screen[1], 0);
            EXPECT_EQ(screen[2], 0xFF);
            EXPECT_EQ(screen[3], 0);  // the next pixel's blue: no alpha byte between
        }
    }
}

TEST(GdiPaintModuleTest, DrawToBackgroundPlacesTheImageByItsTopLeft)
{
    HeadlessPaint h(8, 8);
    OwnedImage image;
    testimages::MakeRgba(image.get(), 2, 2, {1u | 0xFF000000u, 2u | 0xFF000000u, 3u | 0xFF000000u, 4u | 0xFF000000u});
    ImageRefState state{};
    // The state is filled by hand and points at a record the test owns; this image is never
    // entered in the module's cache.
    state.record = image.get();
    state.width = 2;
    state.height = 2;
    state.matteColor = 0xff00ff;
    h.Paint().DrawToBackground(&state, 5, 1, 2, 2, 0);
    BackgroundSurface s;
    h.Paint().GetBackgroundSurface(&s);
    EXPECT_EQ(s.pixels[1 * 8 + 5], 0xFF000001u);
    // With the top left at (5, 1), the first pixel goes to (5, 1) and the fourth to (6, 2). Placed
    // by its centre, as Render does, the image would lie one pixel further up and left.
    EXPECT_EQ(s.pixels[2 * 8 + 6], 0xFF000004u);
}

TEST(GdiPaintModuleTest, CanvasInTheSceneReachesTheWindowAndIsFreedWithIt)
{
    HeadlessPaint h(64, 48, 0, true);
    h.Paint().FillBackground(0x00FF00);
    TextRenderer renderer;
    auto* canvas = new CCanvasObject;
    h.Objects()->AddObject(canvas, nullptr);
    ASSERT_TRUE(canvas->Create(20, 10, 0x0000FF, &renderer));
    // The matte colour marks a pixel as transparent, so the background must show through at this
    // corner.
    canvas->SetPixel(0, 0, 0xff00ff);
    canvas->MoveTo(32, 24);
    canvas->Show();
    canvas->Changed();
    h.Objects()->RedrawAll();
    // No batch is built by hand in this test: the step carries the scene from the object module to
    // the paint module, and the command after it presents the result.
    h.Bench().Step(40);
    h.Bench().Core().SendCommand(LUMADEX_MODULE_PAINT, LUMADEX_CMD_PRESENT, 0, 0);
    GdiSurface shown;
    ASSERT_TRUE(platform::ReadWindowPixels(h.Window(), &shown));
    // The red canvas centred on (32, 24) covers (22, 19) to (41, 28); an opaque pixel of a surface with alpha
    // blends as S x 255 >> 8.
    EXPECT_EQ(shown.GetPixel(32, 24), 0xFE0000u);
    EXPECT_EQ(shown.GetPixel(41, 28), 0xFE0000u);
    EXPECT_EQ(shown.GetPixel(22, 19), 0x00FF00u);  // its transparent corner
    EXPECT_EQ(shown.GetPixel(42, 24), 0x00FF00u);
    EXPECT_EQ(shown.GetPixel(5, 5), 0x00FF00u);
    // Destroyed by the object module: the paint module frees the surface (the leak check sees to it).
    h.Objects()->DestroyObject(canvas->GetId());
    // The step after the destruction gives the paint module its turn to free the surface before
    // the bench is taken down.
    h.Bench().Step(40);
}

}  // namespace
