// The image library's formats through the paint module's decoder: the first byte picks the format, the rest is
// the file. What decodes describes its own buffers.
#include <cstring>

#include "engine/image/ImageRecord.h"
#include "engine/paint/PaintModule.h"
#include "fuzz/FuzzInput.h"

namespace {

// Decodes one input through PaintModule's DecodeImage and checks that the record's sizes, flags
// and pointers agree. DecodeOnly stubs the drawing and loading overrides, so no display is
// involved, and passes only the record's release on to the global function.
class DecodeOnly : public PaintModule {
public:
    void SetViewSize(uint32_t, uint32_t) override {}
    void RenderFrame(DrawBatch*) override {}
    void DrawRecord(struct DrawRecord*, CImageRefBase*) override {}
    BOOL LoadImage(const NameKey&) override { return FALSE; }
    void DrawToBackground(const ImageRefState*, int32_t, int32_t, int32_t, int32_t, double) override {}
    uint32_t FillBackground(COLORREF) override { return 0; }
    void GetBackgroundSurface(BackgroundSurface* out) override { *out = BackgroundSurface{}; }
    void CopyImageRecord(ImageRecord*, const ImageRecord*) override {}
    void FreeImageRecord(ImageRecord* record) override { ::FreeImageRecord(record); }
    void DrawImage(struct DrawRecord*, CImageRefBase*) override {}
};

const char* const EXTENSIONS[] = {".bmp", ".gif", ".jpg", ".png", ".ico", ".tif", ".tga", ".pcx", ".wbmp", ".mng"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1u << 20) return 0;
    static DecodeOnly paint;
    const char* extension = EXTENSIONS[data[0] % (sizeof(EXTENSIONS) / sizeof(EXTENSIONS[0]))];
    ImageRecord r{};
    if (paint.DecodeImage(data + 1, static_cast<uint32_t>(size - 1), NameHash(extension), &r)) {
        FUZZ_CHECK(r.pixels && r.width && r.height && r.frameCount);
        const bool paletted = (r.flags & IMAGE_FLAG_PALETTED) != 0;
        // Bytes per pixel: an index, an index with alpha, or four for unpaletted pixels. A
        // paletted 10 by 4 image with alpha and 3 frames must have 240 bytes.
        const uint64_t unit = paletted ? ((r.flags & IMAGE_FLAG_ALPHA) ? 2 : 1) : 4;
        FUZZ_CHECK(uint64_t{r.width} * r.height * r.frameCount * unit == r.pixelBytes);
        FUZZ_CHECK(!paletted || (r.palette && r.paletteCount <= 256));
        if (r.frameCount > 1) FUZZ_CHECK(r.frameDelays != nullptr);
        // Reading the last byte makes a memory checker notice a buffer shorter than pixelBytes;
        // volatile keeps the read.
        volatile uint8_t last = r.pixels[r.pixelBytes - 1];
        (void)last;
    }
    // This runs after a failed decode too, which is why the record starts zeroed.
    FreeImageRecord(&r);
    return 0;
}
