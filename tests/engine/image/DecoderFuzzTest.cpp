// Damaged input for every decoder of outside bytes: ".pps" files, ".kwr" packs (file and memory, reader and
// resource module) and the image library's formats. Each input is a valid file mutated at random (seeded, so a
// failure repeats): bytes overwritten, length fields set to extreme values, the tail cut. Nothing may crash or
// read outside the data (the sanitizers watch); whatever decodes must be self-consistent.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/image/CMemResourcePack.h"
#include "engine/image/CResourcePack.h"
#include "engine/image/PpsImage.h"
#include "engine/image/ResourceModule.h"
#include "engine/paint/Rasteriser.h"
#include "tests/support/EngineBench.h"
#include "tests/support/PackBytes.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestPaintModule.h"

using testimages::OwnedImage;

namespace {

using Bytes = std::vector<uint8_t>;

// One generator serves every round, so an input depends on all the draws before it. To repeat
// round 57, run the loop from the start with the same seed; adding or removing a draw changes all
// later inputs.
class Mutator {
public:
    explicit Mutator(uint32_t seed) : m_random(seed) {}

    // Gives 0 to n - 1. For n = 0 it gives 0 without drawing, which avoids a modulo by zero when a
    // buffer holds less than one 32-bit field.
    uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(m_random() % n) : 0; }

    // Applies one to four edits to a copy, so the seed stays whole for later rounds. Edits build
    // on each other: a field may be overwritten and the tail then cut above it.
    Bytes Mutate(const Bytes& original)
    {
        Bytes b = original;
        const uint32_t edits = 1 + Below(4);
        // A cut can leave no bytes at all, and the other edits would then index an empty vector,
        // so the loop ends there.
        for (uint32_t e = 0; e < edits && !b.empty(); ++e) {
            switch (Below(4)) {
            case 0: // a few random bytes
                for (uint32_t i = 0, n = 1 + Below(8); i < n; ++i)
                    b[Below(static_cast<uint32_t>(b.size()))] = Byte();
                break;
            case 1: { // a 32-bit field (offsets and lengths are 4-aligned in the headers) to an extreme value
                static const uint32_t EXTREMES[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 0x10000};
                // Picks a whole aligned field: with 103 bytes there are 25 fields, so the last
                // possible start is 96. With fewer than 4 bytes the start is 0, and the loop bound
                // below keeps the write inside.
                const uint32_t at = Below(static_cast<uint32_t>(b.size() / 4)) * 4;
                // Half the time the value is near the file's own size, from 32 below to 31 above,
                // to hit off-by-one bounds checks. With fewer than 32 bytes it can wrap to a huge
                // number, which is as useful here.
                const uint32_t value = Below(2) ? EXTREMES[Below(7)] : static_cast<uint32_t>(b.size()) + Below(64) - 32;
                // Writes the low byte first, so the field holds the chosen value when read as
                // little-endian.
                for (uint32_t i = 0; i < 4 && at + i < b.size(); ++i)
                    b[at + i] = static_cast<uint8_t>(value >> (8 * i));
                break;
            }
            case 2: // cut the tail
                // The new length is below the old one, so at least one byte goes and possibly all
                // of them.
                b.resize(Below(static_cast<uint32_t>(b.size())));
                break;
            default: // one bit
                b[Below(static_cast<uint32_t>(b.size()))] ^= static_cast<uint8_t>(1u << Below(8));
                break;
            }
        }
        return b;
    }

private:
    uint8_t Byte() { return static_cast<uint8_t>(m_random()); }
    std::mt19937 m_random;
};

// Decoded records must describe their own buffers: every frame inside the pixel block.
void ExpectConsistent(const ImageRecord& r)
{
    // A record without pixels has no buffers to compare. The ASSERT lines leave only this helper,
    // so the caller carries on after a failure.
    if (!r.pixels) return;
    ASSERT_GT(r.width, 0);
    ASSERT_GT(r.height, 0);
    ASSERT_GT(r.frameCount, 0);
    // Bytes per pixel: an index and an alpha byte make 2, an index alone 1, and direct colour 4.
    const uint64_t unit = (r.flags & IMAGE_FLAG_PALETTED) ? ((r.flags & IMAGE_FLAG_ALPHA) ? 2 : 1) : 4;
    // Starting the product with a 64-bit factor keeps it from wrapping; a wrapped product could
    // come out small and let a short buffer pass.
    EXPECT_GE(r.pixelBytes, uint64_t{r.width} * r.height * r.frameCount * unit);
    if (r.flags & IMAGE_FLAG_PALETTED) {
        EXPECT_LE(r.paletteCount, IMAGE_MAX_PALETTE);
        ASSERT_NE(r.palette, nullptr);
        // Every index may be looked up: the palette holds 256 entries (the sanitizers check the read).
        volatile uint8_t last = r.palette[3 * IMAGE_MAX_PALETTE - 1];
        (void)last;
    }
}

// Whatever decodes is drawn: plain, scaled, turned, with alpha and matte, every frame.
void DrawEveryWay(const ImageRecord& r)
{
    // Nothing is compared here. The point is that the rasteriser reads every source pixel it wants
    // from a record that came out of damaged bytes, without leaving the block.
    if (!r.pixels) return;
    std::vector<uint32_t> pixels(40 * 30, 0xFF102030u);
    const RasterTarget target{pixels.data(), 40, 30};
    struct Way {
        int32_t width, height;
        double angle;
        uint32_t flags;
        double alpha;
        uint32_t matte;
    } ways[] = {
        {r.width, r.height, 0, 0, 1.0, RASTER_NO_MATTE},
        {13, 7, 0, 0x4000, 0.5, RASTER_NO_MATTE},
        {r.width, r.height, 33.5, 32, 1.0, RASTER_NO_MATTE},
        {9, 11, 270, 0x800 | 8, 0.7, 0x40FFFFFFu},
    };
    // At most three frames are drawn, since a damaged header may claim a great many and would make
    // a round very slow.
    for (uint32_t frame = 0; frame < std::min<uint32_t>(r.frameCount, 3); ++frame)
        for (const Way& w : ways) {
            DrawParams p{};
            p.angle = w.angle;
            p.screenX = p.sceneX = 20;
            p.screenY = p.sceneY = 15;
            p.width = w.width;
            p.height = w.height;
            p.flags = w.flags;
            // Frames lie below one another in the pixel block, so a frame is chosen by its first
            // source row: with height 5, frame 2 starts at row 10.
            RasterizeSprite(target, &p, r, 0, static_cast<int32_t>(r.height * frame), r.width, r.height, w.alpha,
                            w.matte);
        }
}

// The encoder hands over a new[] block, which the unique_ptr frees once its bytes are copied. A
// failed encode gives an empty seed.
Bytes PpsSeed(ImageRecord* image, uint8_t method)
{
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> file(EncodePpsImage(image, nullptr, method, &size));
    return file ? Bytes(file.get(), file.get() + size) : Bytes();
}

TEST(DecoderFuzzTest, DamagedEngineImagesAreRefusedOrDecodeWithinTheirBuffers)
{
    OwnedImage rgba, indexed;
    std::vector<uint32_t> words;
    // Fills three frames of 6 by 5, 90 pixels. Every seventh is half transparent and the rest are
    // opaque with changing colours, so the encoders meet both short and varied runs.
    for (uint32_t i = 0; i < 6 * 5 * 3; ++i)
        words.push_back(i % 7 == 0 ? 0x80FF00FFu : 0xFF000000u | (i * 0x10305u));
    testimages::MakeRgba(rgba.get(), 6, 5, words, IMAGE_FLAG_ALPHA | IMAGE_FLAG_HOT_SPOT, 3);
    testimages::SetDelays(rgba.get(), {10, 20, 30});
    std::vector<uint8_t> pairs;
    // The bytes alternate between index and alpha. Some indices are 255 although only 16 colours
    // are given, so drawing looks up entries far beyond the supplied ones.
    for (uint32_t i = 0; i < 7 * 4 * 2; ++i)
        pairs.push_back(static_cast<uint8_t>(i % 3 ? i & 0x0F : 0xFF));
    testimages::MakeIndexed(indexed.get(), 7, 4, pairs, std::vector<uint8_t>(16 * 3, 0x44), IMAGE_FLAG_ALPHA, 3, 1);

    OwnedImage keyed, plain;
    testimages::MakeRgba(keyed.get(), 5, 3, std::vector<uint32_t>(15, 0xFF00FF00u), IMAGE_FLAG_COLOR_KEY);
    testimages::MakeIndexed(plain.get(), 4, 4, std::vector<uint8_t>(16, 2), std::vector<uint8_t>(3 * 3, 0x77), 0, 1);

    // Five methods times four images give 20 seeds. The 600 rounds go through them in turn, so
    // each is damaged 30 times.
    std::vector<Bytes> seeds;
    for (uint8_t method : {PPS_METHOD_RAW, PPS_METHOD_RLE, PPS_METHOD_RLE_ZLIB, PPS_METHOD_ZLIB, PPS_METHOD_BEST})
        for (ImageRecord* image : {rgba.get(), indexed.get(), keyed.get(), plain.get()})
            seeds.push_back(PpsSeed(image, method));
    Mutator mutator(20261218);
    int decoded = 0;
    for (int round = 0; round < 600; ++round) {
        const Bytes input = mutator.Mutate(seeds[round % seeds.size()]);
        SCOPED_TRACE(round);
        OwnedImage out;
        const uint32_t pixelBytes = DecodePpsImage(input.data(), static_cast<uint32_t>(input.size()), out.get());
        // Zero means refusal, and a refused decode must leave no pixel pointer behind in the
        // record.
        if (pixelBytes == 0) {
            EXPECT_EQ(out->pixels, nullptr);
            continue;
        }
        ++decoded;
        EXPECT_EQ(pixelBytes, out->pixelBytes);
        ExpectConsistent(*out);
        DrawEveryWay(*out);
    }
    // The damage must not always hit the header: some inputs still decode.
    EXPECT_GT(decoded, 0);
}

// Reads everything a pack offers; the sanitizers catch any read outside it.
void ReadWholePack(CResourcePack& pack)
{
    // A refused pack must also report no entries, so that a caller looping over the count does
    // nothing.
    if (!pack.IsOpen()) {
        EXPECT_EQ(pack.GetEntryCount(), 0u);
        return;
    }
    pack.Reset();
    // Runs one index too far on purpose: the read at the entry count must return null.
    for (uint32_t i = 0; i <= pack.GetEntryCount(); ++i) {
        std::unique_ptr<uint8_t[]> block(pack.ReadEntryAlloc(i));
        if (i == pack.GetEntryCount()) {
            EXPECT_EQ(block, nullptr);
        }
    }
    // With n entries, n - 1 steps from record 0 succeed. The guard turns a walk that never ends
    // into a failure instead of a hang.
    for (uint32_t guard = 0; pack.NextEntry(0); ++guard)
        ASSERT_LT(guard, pack.GetEntryCount());
}

TEST(DecoderFuzzTest, DamagedPacksAreRefusedOrReadWithinTheirData)
{
    enginebench::TempProgramFolder program;
    std::vector<PackItem> items;
    // The entries hold 3, 8, 13, 18 and 23 bytes, each filled with its own letter.
    for (int i = 0; i < 5; ++i)
        items.push_back(
            {"item" + std::to_string(i) + ".imge", ".png", std::string(static_cast<size_t>(3 + i * 5), char('a' + i))});
    const Bytes seed = MakePackBytes(items);
    const std::string path = program.Path() + "fuzz.kwr";

    Mutator mutator(1218);
    int opened = 0;
    for (int round = 0; round < 300; ++round) {
        const Bytes input = mutator.Mutate(seed);
        SCOPED_TRACE(round);
        // An exact-size copy, so that a read past the block is a read past an allocation.
        std::unique_ptr<uint8_t[]> block(new uint8_t[input.size() + 1]);
        if (!input.empty()) std::memcpy(block.get(), input.data(), input.size());

        CMemResourcePack memory(block.get(), input.size());
        ReadWholePack(memory);
        opened += memory.IsOpen() ? 1 : 0;

        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the reader opens the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
        CResourcePack file(path.c_str());
        // Both readers see the same bytes and must agree on whether the pack is acceptable.
        EXPECT_EQ(file.IsOpen(), memory.IsOpen());
        ReadWholePack(file);

        ResourceModule resources;
        // The module must report the count the plain reader found, which is 0 for a refused pack.
        // Loading the same pack again from disk into the same module must give that number once
        // more.
        const int count = resources.LoadPackMemory(block.get(), input.size());
        EXPECT_EQ(count, static_cast<int>(memory.GetEntryCount()));
        EXPECT_EQ(resources.LoadPack(path.c_str()), count);
        for (const PackItem& item : items) {
            // An entry may be missing because the damage hit its name hashes, or the pack may be
            // refused, so null is accepted.
            ResourceEntry* entry = resources.ReadEntry(MakeNameKey(item.resourceName.c_str()));
            if (entry) {
                // The module keeps a zero byte after the data, outside the stated size, so text
                // resources can be read as C strings.
                EXPECT_EQ(entry->data[entry->size], 0);
            }
        }
    }
    // If every pack were refused, the reading checks above would pass without testing anything.
    EXPECT_GT(opened, 0);
}

TEST(DecoderFuzzTest, DamagedLibraryImagesFailCleanly)
{
    if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
    enginebench::TempProgramFolder program;
    struct Format {
        const char* file;
        const char* extension;
        const char* options;
    } formats[] = {
        {"a.png", ".png", ""},
        {"k.png", ".png", "-colors 8"},
        {"o.bmp", ".bmp", "-alpha off -type truecolor"},
        {"o.jpg", ".jpg", "-alpha off"},
        {"a.tga", ".tga", ""},
        {"o.tif", ".tif", "-alpha off"},
        {"o.pcx", ".pcx", "-alpha off"},
        {"g.gif", ".gif", ""},
        {"a.ico", ".ico", ""},
        {"o.mng", ".mng", "-alpha off"},
        {"m.wbmp", ".wbmp", ""},
    };
    testimages::TestPaintModule paint;
    Mutator mutator(2026);
    for (const Format& f : formats) {
        SCOPED_TRACE(f.file);
        // Two frames, so that the animated GIF path is fed too; the single-frame formats take the first.
        const std::string target = program.Path() + f.file;
        // The fixed seed makes the plasma picture repeatable. The command creates two images;
        // "-delete 1" drops the second, and only the GIF keeps both as frames.
        const std::string cmd = "convert -seed 3 -size 9x7 gradient:red-blue plasma:fractal " +
                                std::string(std::strcmp(f.extension, ".gif") == 0 ? "" : "-delete 1 ") + f.options +
                                " '" + target + "' 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in(target, std::ios::binary);
        const Bytes seed{std::istreambuf_iterator<char>(in), {}};
        ASSERT_FALSE(seed.empty());
        // Eleven formats at 40 rounds give 440 inputs. They share one mutator, so adding a format
        // in the middle changes the damage done to those after it.
        for (int round = 0; round < 40; ++round) {
            const Bytes input = mutator.Mutate(seed);
            std::unique_ptr<uint8_t[]> block(new uint8_t[input.size() + 1]);
            if (!input.empty()) std::memcpy(block.get(), input.data(), input.size());
            OwnedImage out;
            // The kind is passed as the hash of the extension and stays right while the content is
            // damaged, so each input reaches the decoder meant for its format.
            if (paint.DecodeImage(block.get(), static_cast<uint32_t>(input.size()), NameHash(f.extension), out.get())) {
                ExpectConsistent(*out);
                DrawEveryWay(*out);
            } else {
                EXPECT_EQ(out->pixels, nullptr);
            }
        }
    }
}

} // namespace
