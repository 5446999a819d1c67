#include "engine/image/DeferredPixels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "engine/image/ImageRecord.h"

namespace {

// A decode that waits for its gate, then writes every byte; it says when it has started.
struct GatedDecode {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(4096, 0xEE);
    std::promise<void> started;
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<int> runs{0};
    std::thread::id ranOn;
    bool fails = false;

    void Queue()
    {
        DeferImagePixels(pixels.data(), "gated", [this]() {
            ranOn = std::this_thread::get_id();
            ++runs;
            started.set_value();
            opened.wait();
            std::memset(pixels.data(), fails ? 0 : 0x5A, pixels.size());
            return !fails;
        });
    }
    bool Whole() const
    {
        for (uint8_t b : pixels)
            if (b != 0x5A) return false;
        return true;
    }
};

TEST(DeferredPixelsTest, AReaderOfAPictureStillDecodingWaitsForThePixelsWhole)
{
    GatedDecode d;
    d.Queue();
    d.started.get_future().wait();  // a worker is inside the decode now
    std::atomic<bool> whole{false};
    std::thread reader([&] {
        EXPECT_TRUE(ImagePixelsReady(d.pixels.data()));
        whole = d.Whole();
    });
    d.gate.set_value();
    reader.join();
    EXPECT_TRUE(whole);
    EXPECT_NE(d.ranOn, std::this_thread::get_id());
    EXPECT_EQ(DeferredImageCount(), 0u);
    // Long after: answered at once, and a buffer never queued is whole as it is.
    EXPECT_TRUE(ImagePixelsReady(d.pixels.data()));
    uint8_t other[4] = {};
    EXPECT_TRUE(ImagePixelsReady(other));
    EXPECT_TRUE(ImagePixelsReady(nullptr));
}

TEST(DeferredPixelsTest, ADecodeNoWorkerHasTakenRunsOnTheThreadThatAsksAndAFreedOneNever)
{
    // Every worker held inside a decode, so that the next two stay queued.
    std::vector<std::unique_ptr<GatedDecode>> busy;
    for (int i = 0; i < 3; ++i) {
        busy.push_back(std::make_unique<GatedDecode>());
        busy.back()->Queue();
    }
    std::vector<uint8_t> asked(64, 0), freed(64, 0);
    std::thread::id ranOn;
    std::atomic<int> freedRuns{0};
    DeferImagePixels(asked.data(), "asked", [&] {
        ranOn = std::this_thread::get_id();
        std::memset(asked.data(), 7, asked.size());
        return true;
    });
    DeferImagePixels(freed.data(), "freed", [&] {
        ++freedRuns;
        return true;
    });
    // A worker may take one only once it has finished its gated decode; all three are still inside theirs.
    EXPECT_TRUE(ImagePixelsReady(asked.data()));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(asked[63], 7);
    ForgetImagePixels(freed.data());
    for (auto& d : busy) d->gate.set_value();
    for (auto& d : busy) {
        EXPECT_TRUE(ImagePixelsReady(d->pixels.data()));
        EXPECT_TRUE(d->Whole());
        EXPECT_EQ(d->runs, 1);
    }
    EXPECT_EQ(freedRuns, 0);
    EXPECT_EQ(DeferredImageCount(), 0u);
}

TEST(DeferredPixelsTest, AFailedDecodeHasNoPixelsToReadUntilItIsForgotten)
{
    GatedDecode d;
    d.fails = true;
    d.Queue();
    d.gate.set_value();
    EXPECT_FALSE(ImagePixelsReady(d.pixels.data()));
    EXPECT_FALSE(ImagePixelsReady(d.pixels.data()));  // asked again: still none
    ImageRecord record{};
    record.width = 32;
    record.height = 32;
    record.frameCount = 1;
    record.pixels = d.pixels.data();
    record.pixelBytes = static_cast<uint32_t>(d.pixels.size());
    EXPECT_EQ(ImagePixelIndex(record, 0, 0, 0), -1);
    ImageRecord copy{};
    CopyImageRecord(&record, &copy, true);
    EXPECT_EQ(copy.pixels, nullptr);
    EXPECT_EQ(copy.pixelBytes, 0u);
    EXPECT_EQ(DeferredImageCount(), 1u);
    ForgetImagePixels(d.pixels.data());
    EXPECT_EQ(DeferredImageCount(), 0u);
    EXPECT_EQ(ImagePixelIndex(record, 0, 0, 0), 0);
}

}  // namespace
