/*
 * Checks the image reference and the image record functions on tiny images built in memory. The
 * helpers fill a record with pixels whose channels encode their own position, add frame delays and
 * bind a reference to it, so that a value read back shows which pixel it came from. A reference
 * only points at its record: the tests change records after binding and expect the reference to
 * see it, and they free each record themselves once the reference is no longer used. The later
 * tests cover cutting out one frame and copying a record with its buffers.
 */
#include "engine/image/CImageRef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/image/ImageRecord.h"

namespace {

// A w x h image of n frames stacked vertically, 32-bit; pixel (x, y) of frame f has blue = f, green = x,
// red = y and the alpha given.
ImageRecord MakeImage(uint16_t w, uint16_t h, uint16_t frames, uint8_t alpha = 255)
{
    ImageRecord r{};
    r.width = w;
    r.height = h;
    r.frameCount = frames;
    r.framesPerRow = 1;
    r.pixelBytes = static_cast<uint32_t>(w) * h * frames * 4;
    // Allocated with new[] and handed over with the record; the caller releases it through
    // FreeImageRecord.
    r.pixels = new uint8_t[r.pixelBytes];
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                // Frame f starts h * f rows down. In a 4 x 4 image, pixel (3, 2) of frame 1 is at
                // ((4 * 1 + 2) * 4 + 3) * 4 = 108.
                uint8_t* p = r.pixels + ((h * f + y) * w + x) * 4;
                p[0] = static_cast<uint8_t>(f);
                p[1] = static_cast<uint8_t>(x);
                p[2] = static_cast<uint8_t>(y);
                p[3] = alpha;
            }
    return r;
}

// `delays` needs at least frameCount entries, as the loop reads that many without a check. The
// flag has to go with the array to mark it as present.
void AddDelays(ImageRecord& r, std::vector<uint32_t> delays)
{
    r.frameDelays = new uint32_t[r.frameCount];
    for (uint32_t i = 0; i < r.frameCount; ++i)
        r.frameDelays[i] = delays[i];
    r.flags |= IMAGE_FLAG_FRAME_DELAYS;
}

// Writes the same id into the record and the state, because a reference counts as valid only while
// the two agree. The record must outlive the reference.
CImageRef Bind(ImageRecord& r, uint32_t id = 7)
{
    r.imageId = id;
    CImageRef ref;
    ImageRefState s{};
    s.imageId = id;
    s.record = &r;
    s.width = r.width;
    s.height = r.height;
    s.matteColor = IMAGE_DEFAULT_COLOR_KEY;
    ref.Assign(s);
    return ref;
}

TEST(CImageRefTest, AnEmptyReferenceAnswersZeroExceptColourKeyAndFallback)
{
    CImageRef ref;
    EXPECT_EQ(ref.GetColorKey(), 0xff00ffu);
    // With no frames to choose from, the start frame passed in comes back unchanged.
    EXPECT_EQ(ref.FrameAtTime(300, 2), 2u);
    EXPECT_EQ(ref.HitTest(0, 0), FALSE);
    EXPECT_EQ(ref.IsValid(), FALSE);
    EXPECT_EQ(ref.GetFrameCount(), 0u);
    EXPECT_EQ(ref.GetFrameDelay(0), 0u);
    EXPECT_EQ(ref.GetTotalDelay(), 0u);
    EXPECT_EQ(ref.SetFrame(3), 0u);
    EXPECT_EQ(ref.NextFrame(), 0u);
    EXPECT_EQ(ref.ColorAt(0, 0), 0u);
    EXPECT_EQ(ref.AlphaAt(0, 0), 0u);
    EXPECT_EQ(ref.GetHotSpotX(), 0);
    EXPECT_EQ(ref.GetImageId(), 0u);
    ref.MarkChanged(); // nothing to mark
}

TEST(CImageRefTest, FramesSelectByIndexAndByTime)
{
    ImageRecord r = MakeImage(2, 2, 3);
    AddDelays(r, {100, 200, 300});
    CImageRef ref = Bind(r);
    EXPECT_EQ(ref.GetTotalDelay(), 600u);
    EXPECT_EQ(ref.SetFrame(7), 200u); // 7 mod 3 = frame 1
    EXPECT_EQ(ref.GetFrame(), 1u);
    EXPECT_TRUE(r.flags & IMAGE_FLAG_CHANGED);
    ref.ClearChanged();
    // Selecting the frame already shown still returns its delay but does not mark the record as
    // changed.
    EXPECT_EQ(ref.SetFrame(1), 200u);
    EXPECT_FALSE(r.flags & IMAGE_FLAG_CHANGED);
    // Moves on to frame 2 and returns its delay; unlike SetFrame, it leaves the changed mark
    // alone.
    EXPECT_EQ(ref.NextFrame(), 300u);
    EXPECT_FALSE(r.flags & IMAGE_FLAG_CHANGED);
    // The index wraps here too: 5 mod 3 = 2, whose delay is 300.
    EXPECT_EQ(ref.GetFrameDelay(5), 300u);

    // The time is taken modulo the total of 600, and delays are then used up from the start frame:
    // 650 becomes 50, still in frame 0. From frame 2, 599 less 300 leaves 299, less 100 leaves
    // 199, which is under 200 and so in frame 1.
    struct Case {
        uint32_t time, start, frame;
    } cases[] = {
        {0, 0, 0},   {99, 0, 0},  {100, 0, 1}, {299, 0, 1}, {300, 0, 2}, {650, 0, 0}, // modulo the total
        {150, 1, 1}, {250, 1, 2}, // counted from the start of frame 1
        {599, 2, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ref.FrameAtTime(c.time, c.start), c.frame) << c.time << " " << c.start;
    FreeImageRecord(&r);
}

TEST(CImageRefTest, SingleFrameImagesDoNotMove)
{
    ImageRecord r = MakeImage(2, 2, 1);
    CImageRef ref = Bind(r);
    // Frame 5 wraps to 0, the one already shown, and without a delay array the answer is 0.
    EXPECT_EQ(ref.SetFrame(5), 0u);
    EXPECT_EQ(ref.GetFrame(), 0u);
    EXPECT_EQ(ref.FrameAtTime(500, 0), 0u);
    FreeImageRecord(&r);
}

TEST(CImageRefTest, HitTestReadsTheShownRectangleOfTheCurrentFrame)
{
    ImageRecord r = MakeImage(4, 4, 2);
    // Frame 1, pixel (3, 2) transparent.
    r.pixels[((4 * 1 + 2) * 4 + 3) * 4 + 3] = 0;
    CImageRef ref = Bind(r);
    // Starts from the bound state, so that the record and the id are kept and only the shown
    // rectangle and the frame change.
    ImageRefState s = ref.GetState();
    s.srcX = 1;
    s.srcY = 1;
    s.width = 3;
    s.height = 2;
    s.frame = 1;
    ref.Assign(s);
    EXPECT_EQ(ref.HitTest(0, 0), TRUE);
    EXPECT_EQ(ref.HitTest(2, 1), FALSE); // (3, 2) of the image
    EXPECT_EQ(ref.HitTest(3, 0), FALSE); // x = width of the state
    EXPECT_EQ(ref.HitTest(0, 2), FALSE); // y = height
    EXPECT_EQ(ref.HitTest(-1, 0), FALSE);
    // ColorAt and AlphaAt take frame coordinates without the source offset, and answer 0 outside it.
    EXPECT_EQ(ref.ColorAt(3, 2), static_cast<uint32_t>(2 | (3 << 8) | (1 << 16)));
    EXPECT_EQ(ref.AlphaAt(3, 2), 0u);
    EXPECT_EQ(ref.AlphaAt(0, 0), 255u);
    // The bound here is the frame's width of 4, not the shown width of 3.
    EXPECT_EQ(ref.ColorAt(4, 0), 0u);
    EXPECT_EQ(ref.AlphaAt(0, -1), 0u);
    FreeImageRecord(&r);
}

TEST(CImageRefTest, PalettedPixelsUseTheTransparentIndexAndThePalette)
{
    ImageRecord r{};
    r.width = 3;
    r.height = 1;
    r.frameCount = 1;
    r.framesPerRow = 1;
    r.flags = IMAGE_FLAG_PALETTED;
    r.pixelBytes = 3;
    r.pixels = new uint8_t[3]{0, 1, 9};
    r.paletteCount = 2;
    r.palette = new uint8_t[6]{10, 20, 30, 40, 50, 60};
    r.colorKey = IMAGE_NO_TRANSPARENT_INDEX;
    CImageRef ref = Bind(r);
    EXPECT_EQ(ref.HitTest(0, 0), TRUE); // 256 matches no index
    // Set on the record after binding; the reference reads it from there, so the next hit test
    // already uses it.
    r.colorKey = 1;
    EXPECT_EQ(ref.HitTest(1, 0), FALSE);
    // Entry 1 is bytes 3 to 5 of the palette, stored red first.
    EXPECT_EQ(ref.ColorAt(1, 0), 40u | (50u << 8) | (60u << 16));
    EXPECT_EQ(ref.ColorAt(2, 0), 0u); // index past the palette
    FreeImageRecord(&r);

    // Index with alpha: both must pass.
    ImageRecord a{};
    a.width = 2;
    a.height = 1;
    a.frameCount = 1;
    a.framesPerRow = 1;
    a.flags = IMAGE_FLAG_PALETTED | IMAGE_FLAG_ALPHA;
    a.pixelBytes = 4;
    // With alpha each pixel takes two bytes, index then alpha: (0, 0) and (0, 200). Index 0 is not
    // the key 5, so here the alpha alone decides.
    a.pixels = new uint8_t[4]{0, 0, 0, 200};
    a.paletteCount = 1;
    a.palette = new uint8_t[3]{1, 2, 3};
    a.colorKey = 5;
    CImageRef refA = Bind(a);
    EXPECT_EQ(refA.HitTest(0, 0), FALSE);
    EXPECT_EQ(refA.HitTest(1, 0), TRUE);
    EXPECT_EQ(refA.AlphaAt(1, 0), 200u);
    FreeImageRecord(&a);
}

TEST(CImageRefTest, ValidityFollowsTheRecordsImageId)
{
    ImageRecord r = MakeImage(1, 1, 1);
    CImageRef ref = Bind(r, 9);
    EXPECT_EQ(ref.IsValid(), TRUE);
    r.imageId = 10; // freed and reloaded under a new id
    EXPECT_EQ(ref.IsValid(), FALSE);
    ImageRecord other = MakeImage(1, 1, 1);
    other.imageId = 9;
    // SetRecord swaps the record but keeps the remembered id 9, so a record carrying that id makes
    // the reference valid again.
    ref.SetRecord(&other);
    EXPECT_EQ(ref.IsValid(), TRUE);
    EXPECT_EQ(ref.GetImageId(), 9u);
    FreeImageRecord(&r);
    FreeImageRecord(&other);
}

TEST(ImageRecordTest, CutFrameCopiesOneFrameFromStackOrGrid)
{
    ImageRecord stacked = MakeImage(2, 2, 3);
    AddDelays(stacked, {1, 2, 3});
    stacked.hotSpotX = -4;
    stacked.colorKey = 0x123456;
    ImageRecord cut = CutImageFrame(stacked, 2);
    ASSERT_NE(cut.pixels, nullptr);
    EXPECT_EQ(cut.frameCount, 1u);
    EXPECT_EQ(cut.pixelBytes, 16u);
    // A single frame needs no timing, so the array and its flag are both dropped, while the hot
    // spot and colour key carry over. The id is 0, so the cut does not pass for the registered
    // image.
    EXPECT_EQ(cut.frameDelays, nullptr);
    EXPECT_FALSE(cut.flags & IMAGE_FLAG_FRAME_DELAYS);
    EXPECT_EQ(cut.hotSpotX, -4);
    EXPECT_EQ(cut.colorKey, 0x123456u);
    EXPECT_EQ(cut.imageId, 0u);
    // Byte 0 of each pixel is blue, which MakeImage sets to the frame number.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cut.pixels[i * 4], 2) << i;
    FreeImageRecord(&cut);
    // The index does not wrap here as it does in SetFrame: 3 is past the last frame and gives a
    // record without pixels.
    EXPECT_EQ(CutImageFrame(stacked, 3).pixels, nullptr); // no such frame
    FreeImageRecord(&stacked);

    // Two frames side by side: frame 1 is the right half of each row.
    ImageRecord grid = MakeImage(4, 1, 1);
    // Relabels a 4 x 1 image as two 2 x 1 frames in one row; the pixel bytes stay the same, so
    // only the way they are read changes.
    grid.width = 2;
    grid.frameCount = 2;
    grid.framesPerRow = 2;
    cut = CutImageFrame(grid, 1);
    ASSERT_NE(cut.pixels, nullptr);
    // Bytes 1 and 5 are the green of the two pixels cut, so they should hold the source columns 2
    // and 3.
    EXPECT_EQ(cut.pixels[1], 2); // green = x of the source
    EXPECT_EQ(cut.pixels[5], 3);
    FreeImageRecord(&cut);
    FreeImageRecord(&grid);
}

TEST(ImageRecordTest, CopyWithOrWithoutPixelsOwnsItsPaletteAndDelays)
{
    ImageRecord src = MakeImage(2, 1, 2);
    AddDelays(src, {40, 60});
    src.flags |= IMAGE_FLAG_PALETTED; // keep a palette copy too (queries only look at the pointer)
    src.paletteCount = 2;
    src.palette = new uint8_t[6]{1, 2, 3, 4, 5, 6};
    src.framesPerRow = 1;
    src.registeredAt = 1234;
    src.imageId = 5;

    ImageRecord bare = MakeImage(1, 1, 1); // freed first
    CopyImageRecord(&src, &bare, false);
    EXPECT_EQ(bare.pixels, nullptr);
    EXPECT_EQ(bare.pixelBytes, 0u);
    ASSERT_NE(bare.palette, nullptr);
    // Each record needs buffers of its own, since both are freed below and a shared one would be
    // freed twice.
    EXPECT_NE(bare.palette, src.palette);
    EXPECT_EQ(bare.palette[5], 6);
    ASSERT_NE(bare.frameDelays, nullptr);
    EXPECT_NE(bare.frameDelays, src.frameDelays);
    EXPECT_EQ(bare.frameDelays[1], 60u);
    // The registration time is reset in the copy, while the image id is kept.
    EXPECT_EQ(bare.registeredAt, 0u);
    EXPECT_EQ(bare.imageId, 5u);

    ImageRecord full{};
    CopyImageRecord(&src, &full, true);
    ASSERT_NE(full.pixels, nullptr);
    EXPECT_EQ(std::memcmp(full.pixels, src.pixels, src.pixelBytes), 0);

    CopyImageRecord(nullptr, &full, true); // ignored
    FreeImageRecord(&src);
    FreeImageRecord(&bare);
    FreeImageRecord(&full);
    // Freeing also clears the record, so no stale pointer or frame count remains in it.
    EXPECT_EQ(full.pixels, nullptr);
    EXPECT_EQ(full.frameCount, 0u);
    FreeImageRecord(nullptr);
}

} // namespace
