/*
 * Checks the image bookkeeping that paint modules share, with a test module that serves encoded
 * files from memory and counts its loads. A name gets the suffix .imge, is turned into a key and
 * looked up in the cache; on a miss the file is decoded, given the next id and entered. References
 * keep that key, so an image freed in the meantime can be found or loaded again under a new id.
 * The fixture loads a scripted resource module before the paint module, which refuses to start
 * without one.
 */
#include "engine/paint/PaintModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/image/PpsImage.h"
#include "tests/support/EngineBench.h"
#include "tests/support/ScriptedModule.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestPaintModule.h"

using testimages::OwnedImage;
using testimages::TestPaintModule;

namespace {

// Encodes a picture of one colour as file bytes. The frames follow one another in a single pixel
// array, so it needs w x h x frames entries.
std::vector<uint8_t> PpsOf(uint16_t w, uint16_t h, uint16_t frames, uint32_t fill)
{
    OwnedImage image;
    // The cast widens the product before it is formed: two uint16_t values multiply as int, and
    // 65535 x 65535 does not fit there.
    testimages::MakeRgba(image.get(), w, h, std::vector<uint32_t>(size_t(w) * h * frames, fill), IMAGE_FLAG_ALPHA,
                         frames);
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> file(EncodePpsImage(image.get(), nullptr, PPS_METHOD_BEST, &size));
    return std::vector<uint8_t>(file.get(), file.get() + size);
}

class PaintModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bench.Start();
        // The order matters, as the paint module looks for the resource module while it loads. A
        // failed assertion in SetUp keeps the test body from running.
        ASSERT_EQ(bench.Load(new enginebench::ScriptedModule(LUMADEX_MODULE_RESOURCE, "ResourceModule")),
                  LUMADEX_RETURN_OK);
        paint = new TestPaintModule;
        // Adding a file loads nothing yet, so ids and load counts start with the first lookup in
        // each test.
        paint->AddFile("btnFrameClose.imge", PpsOf(4, 2, 3, 0xFF00FF00u), ".pps");
        paint->AddFile("single.imge", PpsOf(2, 2, 1, 0xFF0000FFu), ".pps");
        ASSERT_EQ(bench.Load(paint), LUMADEX_RETURN_OK);
    }
    enginebench::EngineBench bench;
    TestPaintModule* paint = nullptr;  // owned by the core
};

TEST(PaintModuleInitTest, LoadFailsWithoutAResourceModule)
{
    enginebench::EngineBench bench;
    bench.Start();
    EXPECT_EQ(bench.Load(new TestPaintModule), LUMADEX_RETURN_MODULE_INITIAL_FAILD);
}

TEST_F(PaintModuleTest, ImageStateOfANameAndOfAMissingName)
{
    ImageRefState state;
    paint->MakeImageState(&state, "btnFrameClose", 5);
    ASSERT_NE(state.record, nullptr);
    // The file has three frames and frame 5 was asked for, so the number wraps: 5 modulo 3 is 2.
    EXPECT_EQ(state.frame, 2u);
    EXPECT_EQ(state.imageId, 2u);
    EXPECT_EQ(state.width, 4);
    EXPECT_EQ(state.height, 2);
    EXPECT_EQ(state.matteColor, 0xff00ffu);
    EXPECT_EQ(state.key, MakeNameKey("btnFrameClose.imge"));

    ImageRefState missing;
    // The state is filled with a nonzero pattern first, so the zeros found afterwards show that a
    // missing name clears every byte, padding included.
    std::memset(&missing, 0xAB, sizeof(missing));
    paint->MakeImageState(&missing, "nothing", 1);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&missing);
    for (size_t i = 0; i < sizeof(missing); ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST_F(PaintModuleTest, ImageStatesOfNamesOfEveryLength)
{
    // Names short and long, GBK among them, around the length a key text is made in place for.
    for (size_t length : {1u, 16u, 121u, 122u, 123u, 124u, 300u}) {
        std::string name(length, 'n');
        // These two bytes form one GBK character; at length 1 the name is a lone lead byte and
        // must still work as a plain string of bytes.
        name[0] = '\xC5';
        if (length > 1) name[1] = '\xC6';
        paint->AddFile((name + ".imge").c_str(), PpsOf(3, 1, 2, 0xFF0000FFu), ".pps");
        ImageRefState state;
        paint->MakeImageState(&state, name.c_str(), 3);
        ASSERT_NE(state.record, nullptr) << length;
        EXPECT_EQ(state.record, paint->FindImage((name + ".imge").c_str())) << length;
        EXPECT_EQ(state.key, MakeNameKey((name + ".imge").c_str())) << length;
        EXPECT_EQ(state.frame, 1u) << length;
        // The name's own key, without the suffix, finds nothing.
        ImageRefState bare;
        // The suffix is added here too, so the text looked up ends in .im.imge and no such file
        // exists.
        paint->MakeImageState(&bare, (name + ".im").c_str(), 0);
        EXPECT_EQ(bare.record, nullptr) << length;
    }
}

TEST_F(PaintModuleTest, IdsCountFromTwoAndAKnownNameKeepsItsImage)
{
    ImageRecord* first = paint->FindImage("btnFrameClose.imge");
    ImageRecord* second = paint->FindImage("single.imge");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->imageId, 2u);
    EXPECT_EQ(second->imageId, 3u);
    EXPECT_EQ(paint->GetLastImageId(), 3u);
    EXPECT_EQ(paint->FindImage("btnFrameClose.imge"), first);
    // Three successful lookups, two loads: the repeated name was answered from the cache.
    EXPECT_EQ(paint->m_nLoads, 2);

    // A second image under a cached name is not entered (and its buffers are freed: the sanitizer checks).
    ImageRecord other{};
    testimages::MakeRgba(&other, 1, 1, {0xFF000000u});
    NameKey key = MakeNameKey("single.imge");
    // The buffers of the record pass to the module even when it refuses the image, so they must
    // not be freed again here. The record itself is on the stack and stays with the test.
    EXPECT_FALSE(paint->RegisterImage(key.rs, key.js, key.h31, &other));
    EXPECT_EQ(paint->FindImage("single.imge"), second);
    EXPECT_EQ(second->width, 2);
}

TEST_F(PaintModuleTest, CopiesBecomeNamedImages)
{
    ImageRefState state;
    paint->MakeImageState(&state, "single", 0);
    paint->AddImageCopy(&state, "copy");
    ImageRecord* copy = paint->FindImage("copy.imge");
    ASSERT_NE(copy, nullptr);
    // The copy has pixels of its own, equal in content, so it does not depend on the life of the
    // source image.
    EXPECT_NE(copy->pixels, state.record->pixels);
    EXPECT_EQ(0, std::memcmp(copy->pixels, state.record->pixels, copy->pixelBytes));
    EXPECT_EQ(copy->imageId, 3u);
}

// A reference outlives the image it was made from. RefreshRef brings it up to date from the stored
// key: the id moves from 2 to 3 while the chosen frame stays 1.
TEST_F(PaintModuleTest, FreedImageIsRepairedWithItsNewIdOncePerSecond)
{
    ImageRefState state;
    paint->MakeImageState(&state, "btnFrameClose", 1);
    CImageRef ref;
    ref.Assign(state);
    ASSERT_TRUE(ref.IsValid());

    paint->FreeImage("btnFrameClose");
    EXPECT_EQ(paint->GetCachedCount(), 0u);
    // The record's piece went back to the pool; the reference no longer answers valid for it.
    bench.TickAt(2000);
    EXPECT_TRUE(paint->RefreshRef(&ref));
    EXPECT_TRUE(ref.IsValid());
    EXPECT_EQ(ref.GetImageId(), 3u);
    EXPECT_EQ(ref.GetFrame(), 1u);
    EXPECT_EQ(ref.GetRecord(), paint->FindImage("btnFrameClose.imge"));

    // Gone for good: tried again only after a second.
    paint->FreeImage("btnFrameClose");
    paint->RemoveFile("btnFrameClose.imge");
    bench.TickAt(2500);
    EXPECT_FALSE(paint->RefreshRef(&ref));
    // The count is taken between two failed attempts 100 ms apart; if it does not move, the second
    // attempt made no load.
    int loads = paint->m_nLoads;
    bench.TickAt(2600);
    EXPECT_FALSE(paint->RefreshRef(&ref));
    EXPECT_EQ(paint->m_nLoads, loads);

    // Canvas images and empty references are never refreshed.
    CImageRef canvas;
    ImageRefState own{};
    own.imageId = CANVAS_IMAGE_ID;
    canvas.Assign(own);
    // The clock is far past the one-second wait, so the refusal comes from the canvas id and not
    // from the limit on retries.
    bench.TickAt(9000);
    EXPECT_FALSE(paint->RefreshRef(&canvas));
}

// The command takes over both the record and its buffers, so the record has to come from new and
// must not be touched after the call. It was never registered under a name.
TEST_F(PaintModuleTest, FreeCommandFreesAndDeletesAHeapRecord)
{
    ImageRecord* record = new ImageRecord{};
    testimages::MakeRgba(record, 2, 2, {1, 2, 3, 4});
    bench.Core().SendCommand(LUMADEX_MODULE_PAINT, LUMADEX_CMD_FREE_IMAGE, ToModuleParam(record), 0);
    // Nothing left to leak: the sanitizer's leak check ends the test.
}

TEST_F(PaintModuleTest, FrameRateConvergesToTheUpdateRate)
{
    EXPECT_EQ(paint->GetFps(), 0.0);
    // One update every 20 ms is 1000 / 20 = 50 per second. The rate starts at 0 and approaches
    // that value gradually, hence the thousand ticks and the tolerance.
    for (int i = 1; i <= 1000; ++i) bench.TickAt(1000 + 20 * i);
    EXPECT_NEAR(paint->GetFps(), 50.0, 0.01);
}

}  // namespace
