// The engine's own image files: a decoded file describes its own buffers, and encodes and decodes again to the
// same pixels.
#include <cstring>
#include <memory>

#include "engine/image/ImageRecord.h"
#include "engine/image/PpsImage.h"
#include "fuzz/FuzzInput.h"

namespace {

struct Owned {
    ImageRecord r{};
    ~Owned() { FreeImageRecord(&r); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu) return 0;
    Owned image;
    const uint32_t bytes = DecodePpsImage(data, static_cast<uint32_t>(size), &image.r);
    if (!bytes) {
        FUZZ_CHECK(!image.r.pixels && !image.r.palette && !image.r.frameDelays);
        return 0;
    }
    ImageRecord& r = image.r;
    FUZZ_CHECK(r.pixels && r.pixelBytes == bytes && r.width && r.height && r.frameCount);
    const bool paletted = (r.flags & (IMAGE_FLAG_PALETTED | IMAGE_FLAG_PPS_PALETTE_BLOCK)) != 0;
    const uint64_t unit = paletted ? ((r.flags & IMAGE_FLAG_ALPHA) ? 2 : 1) : 4;
    FUZZ_CHECK(uint64_t{r.width} * r.height * r.frameCount * unit == r.pixelBytes);
    volatile uint8_t last = r.pixels[r.pixelBytes - 1];
    (void)last;

    uint32_t again = 0;
    std::unique_ptr<uint8_t[]> file(EncodePpsImage(&r, nullptr, PPS_METHOD_BEST, &again));
    if (!file || (r.flags & IMAGE_FLAG_PPS_PALETTE_BLOCK)) return 0;
    Owned back;
    FUZZ_CHECK(DecodePpsImage(file.get(), again, &back.r) == bytes);
    if (paletted || (r.flags & IMAGE_FLAG_ALPHA)) {
        FUZZ_CHECK(std::memcmp(back.r.pixels, r.pixels, bytes) == 0);
    } else {
        // Without an alpha plane only the colour bytes are stored: the alpha comes back opaque.
        for (uint32_t i = 0; i < bytes; ++i)
            FUZZ_CHECK(back.r.pixels[i] == ((i & 3) == 3 ? 0xFF : r.pixels[i]));
    }
    return 0;
}
