#include "engine/image/LibraryImage.h"

#include <FreeImage.h>
#include <gif_lib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/base/LoadedLibrary.h"

namespace {

void IgnoreLibraryMessage(FREE_IMAGE_FORMAT, const char*) {}

// The library's calls this decoder makes. FreeImage, with the decoders it pulls in (OpenEXR, LibRaw, JPEG XR,
// WebP...), is loaded the first time a picture of another format than the engine's own is decoded: a start that
// decodes none does not pay for mapping it.
#define VESK_FREEIMAGE_CALLS(X, P)                                                                                     \
    X(P, Allocate) X(P, CloseMemory) X(P, ConvertTo24Bits) X(P, ConvertTo32Bits) X(P, ConvertToStandardType)           \
    X(P, FIFSupportsNoPixels) X(P, FlipVertical) X(P, GetBPP) X(P, GetColorsUsed) X(P, GetHeight)                      \
    X(P, GetImageType) X(P, GetPalette) X(P, GetPixelColor) X(P, GetPixelIndex) X(P, GetScanLine)                      \
    X(P, GetTransparencyCount) X(P, GetTransparencyTable) X(P, GetWidth) X(P, Initialise) X(P, IsTransparent)          \
    X(P, LoadFromMemory) X(P, OpenMemory) X(P, SeekMemory) X(P, SetOutputMessage) X(P, SetTransparentIndex)            \
    X(P, Unload)

VESK_LOADED_CALLS(FreeImageCalls, VESK_FREEIMAGE_CALLS, FreeImage_)

// Loaded and set up once; ok is false when the library or one of its calls is missing, and every image then
// fails to decode.
const FreeImageCalls& Fi()
{
    return LoadedLibrary::CallsOnce<FreeImageCalls>(VESK_FREEIMAGE_LIBRARY, [](FreeImageCalls& c) {
        c.Initialise(FALSE);
        c.SetOutputMessage(IgnoreLibraryMessage);
        return true;
    });
}

FREE_IMAGE_FORMAT FormatOf(uint32_t format)
{
    switch (format) {
    case LIBRARY_FORMAT_BMP: return FIF_BMP;
    case LIBRARY_FORMAT_GIF: return FIF_GIF;
    case LIBRARY_FORMAT_JPG: return FIF_JPEG;
    case LIBRARY_FORMAT_PNG: return FIF_PNG;
    case LIBRARY_FORMAT_ICO: return FIF_ICO;
    case LIBRARY_FORMAT_TIF: return FIF_TIFF;
    case LIBRARY_FORMAT_TGA: return FIF_TARGA;
    case LIBRARY_FORMAT_PCX: return FIF_PCX;
    case LIBRARY_FORMAT_WBMP: return FIF_WBMP;
    case LIBRARY_FORMAT_MNG: return FIF_MNG;
    default: return FIF_UNKNOWN;  // WMF among them: no decoder
    }
}

// Bitmaps of 1, 4 or 8 bits with a palette, 24 or 32 bits: the forms the queries read.
FIBITMAP* Normalise(FIBITMAP* dib)
{
    if (!dib) return nullptr;
    if (Fi().GetImageType(dib) != FIT_BITMAP) {
        FIBITMAP* converted = Fi().ConvertToStandardType(dib, TRUE);
        Fi().Unload(dib);
        dib = converted;
        if (!dib) return nullptr;
    }
    unsigned bpp = Fi().GetBPP(dib);
    if (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32) return dib;
    FIBITMAP* converted = (bpp == 16) ? Fi().ConvertTo24Bits(dib) : Fi().ConvertTo32Bits(dib);
    Fi().Unload(dib);
    return converted;
}

struct Frame {
    FIBITMAP* dib;
    uint32_t delayMs;
};

// A damaged header can claim any size, and the library allocates (and for animations fills) the whole bitmap
// before it finds the data missing: images declared larger than this are refused before they are decoded.
constexpr uint64_t MAX_PIXELS = uint64_t{1} << 26;
// A GIF is played back into a bitmap of its whole screen for each of its frames, every one filled and composed:
// that work, not the file's own pixels, is what its size costs (three frames of a 25604 x 769 screen, 59 million
// pixels in a 355-byte file, took 20 s and 750 MB to decode). All the frames' screens together stay under this.
constexpr uint64_t MAX_GIF_PLAYBACK_PIXELS = uint64_t{1} << 24;

bool SizeAllowed(uint64_t width, uint64_t height)
{
    return width <= 0xFFFF && height <= 0xFFFF && width * height <= MAX_PIXELS;
}

// WBMP multi-byte integer: 7 bits a byte, high bit set on all but the last.
bool ReadWbmpInt(const uint8_t* data, uint32_t size, uint32_t* pos, uint64_t* out)
{
    *out = 0;
    for (int i = 0; i < 5; ++i) {
        if (*pos >= size) return false;
        uint8_t b = data[(*pos)++];
        *out = (*out << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return false;
}

uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// A GIF's logical screen and every image in it: each image must lie inside the screen, as the library's
// playback draws it onto a canvas of the screen's size. A file cut short is left to the library.
bool GifSizesAllowed(const uint8_t* data, uint32_t size)
{
    if (size < 13) return false;
    const uint64_t screenWidth = Le16(data + 6), screenHeight = Le16(data + 8);
    if (!SizeAllowed(screenWidth, screenHeight)) return false;
    uint64_t pos = 13, frames = 0, framePixels = 0;
    if (data[10] & 0x80) pos += 3u << ((data[10] & 7) + 1);
    auto skipSubBlocks = [&]() {
        while (pos < size && data[pos] != 0) pos += 1u + data[pos];
        ++pos;
    };
    while (pos < size) {
        const uint8_t kind = data[pos++];
        if (kind == 0x21) {
            ++pos; // the extension's label
            skipSubBlocks();
        } else if (kind == 0x2C) {
            if (pos + 9 > size) return true;
            const uint64_t left = Le16(data + pos), top = Le16(data + pos + 2);
            const uint64_t width = Le16(data + pos + 4), height = Le16(data + pos + 6);
            if (!SizeAllowed(width, height) || left + width > screenWidth || top + height > screenHeight)
                return false;
            // Every frame is decoded, and played back each is a whole screen.
            ++frames;
            framePixels += width * height;
            if (framePixels > MAX_PIXELS || frames * screenWidth * screenHeight > MAX_GIF_PLAYBACK_PIXELS) return false;
            const uint8_t flags = data[pos + 8];
            pos += 9;
            if (flags & 0x80) pos += 3u << ((flags & 7) + 1);
            ++pos; // the smallest code size
            skipSubBlocks();
        } else {
            return true; // the trailer, or bytes the library will refuse
        }
    }
    return true;
}

// Bytes of one row of a device-independent bitmap, padded to 32 bits.
uint64_t DibStride(uint64_t width, uint64_t bits) { return (width * bits + 31) / 32 * 4; }

// Bytes of rows of plain pixels; the last row's padding may be missing from a file.
uint64_t DibRowsBytes(uint64_t width, uint64_t bits, uint64_t rows)
{
    return rows ? DibStride(width, bits) * (rows - 1) + (width * bits + 7) / 8 : 0;
}

bool IsDibBitCount(uint32_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// A bitmap file: the header's fields must agree with each other, and uncompressed pixels must be in the file.
// The library allocates what the header declares and reads on past the data.
bool BmpHeaderAllowed(const uint8_t* data, uint32_t size)
{
    if (size < 14 + 16 || data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t pixelOffset = Le32(data + 10), headerSize = Le32(data + 14);
    if (headerSize == 12) { // the old core header: 16-bit sizes, no compression
        if (size < 26) return false;
        const uint64_t width = Le16(data + 18), height = Le16(data + 20), bits = Le16(data + 24);
        if (Le16(data + 22) != 1 || !IsDibBitCount(static_cast<uint32_t>(bits)) || width == 0 || height == 0)
            return false;
        return SizeAllowed(width, height) && pixelOffset <= size && DibRowsBytes(width, bits, height) <= size - pixelOffset;
    }
    if (headerSize < 40 || size < 14 + 40) return false;
    const int32_t width = static_cast<int32_t>(Le32(data + 18)), height = static_cast<int32_t>(Le32(data + 22));
    const uint32_t planes = Le16(data + 26), bits = Le16(data + 28), compression = Le32(data + 30);
    if (planes != 1 || !IsDibBitCount(bits) || width <= 0 || height == 0 || height == INT32_MIN) return false;
    const uint64_t rows = static_cast<uint64_t>(height < 0 ? -static_cast<int64_t>(height) : height);
    if (!SizeAllowed(static_cast<uint64_t>(width), rows)) return false;
    // Run-length data (1, 2) and embedded JPEG or PNG (4, 5) have no fixed size; the rest are plain rows.
    if (compression == 1 || compression == 2 || compression == 4 || compression == 5) return true;
    if (compression != 0 && compression != 3 && compression != 6) return false;
    return pixelOffset <= size && DibRowsBytes(static_cast<uint64_t>(width), bits, rows) <= size - pixelOffset;
}

uint32_t Be32(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A PNG file: it opens with its signature and no chunk's data runs past the file's end. The library allocates a
// chunk's declared length before it reads it (a text chunk that declares 2 GB in a file of 330 bytes), and a chunk
// that is not all in the file cannot be read in any case. What follows the end chunk is not looked at.
bool PngChunksAllowed(const uint8_t* data, uint32_t size)
{
    if (size < 8 || std::memcmp(data, PNG_SIGNATURE, 8) != 0) return false;
    for (uint64_t pos = 8; pos <= size && size - pos >= 8;) {
        const uint64_t length = Be32(data + pos);
        if (length > size - pos - 8) return false;
        if (std::memcmp(data + pos + 4, "IEND", 4) == 0) return true;
        pos += 12 + length;
    }
    return true;
}

// An icon file: its directory must point inside the file, and every bitmap entry's header must agree with
// itself and fit its entry; a PNG entry is checked as a PNG file of its entry's bytes.
bool IcoHeadersAllowed(const uint8_t* data, uint32_t size)
{
    if (size < 6 || Le16(data) != 0 || (Le16(data + 2) != 1 && Le16(data + 2) != 2)) return false;
    const uint32_t count = Le16(data + 4);
    if (count == 0 || 6 + 16ull * count > size) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + 6 + 16 * i;
        const uint64_t bytes = Le32(entry + 8), offset = Le32(entry + 12);
        if (bytes < 40 || offset > size || bytes > size - offset) return false;
        const uint8_t* image = data + offset;
        // An image stored as a PNG file is read as one.
        if (std::memcmp(image, PNG_SIGNATURE, 8) == 0) {
            if (!PngChunksAllowed(image, static_cast<uint32_t>(bytes))) return false;
            continue;
        }
        const int32_t width = static_cast<int32_t>(Le32(image + 4)), height = static_cast<int32_t>(Le32(image + 8));
        const uint32_t headerSize = Le32(image), planes = Le16(image + 12), bits = Le16(image + 14);
        const uint32_t compression = Le32(image + 16), used = Le32(image + 32);
        // The height counts the colour rows and the mask rows.
        if (headerSize < 40 || headerSize > bytes || planes != 1 || !IsDibBitCount(bits) || compression != 0 ||
            width <= 0 || height <= 0 || height % 2 != 0)
            return false;
        const uint64_t rows = static_cast<uint64_t>(height) / 2;
        if (!SizeAllowed(static_cast<uint64_t>(width), rows)) return false;
        const uint64_t colours = bits <= 8 ? (used ? used : 1u << bits) : 0;
        if (colours > 256) return false;
        const uint64_t needed = headerSize + 4 * colours + DibStride(static_cast<uint64_t>(width), bits) * rows +
                                DibStride(static_cast<uint64_t>(width), 1) * rows;
        if (needed > bytes) return false;
    }
    return true;
}

// A targa file: uncompressed pixels must be in the file; run-length data is walked whole, since the library
// trusts it: its packets must give exactly the declared pixels, none of them crossing the end of a row (the
// library writes a run that does past its bitmap), all of them in the file (it reads a short stream past its
// buffer). A colour map must fit the library's palette of 256.
bool TgaHeaderAllowed(const uint8_t* data, uint32_t size)
{
    if (size < 18) return false;
    const uint32_t idLength = data[0], mapType = data[1], type = data[2];
    const uint64_t mapFirst = Le16(data + 3), mapLength = Le16(data + 5), mapBits = data[7];
    const uint64_t width = Le16(data + 12), height = Le16(data + 14), bits = data[16];
    if (width == 0 || height == 0 || !SizeAllowed(width, height) || mapType > 1) return false;
    if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return false;
    const bool mapped = type == 1 || type == 9;
    if (mapped && (mapType != 1 || bits != 8 || mapFirst + mapLength > 256 || mapLength == 0 ||
                   (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)))
        return false;
    const uint64_t header = 18 + idLength + (mapType ? mapLength * ((mapBits + 7) / 8) : 0);
    if (header > size) return false;
    const uint64_t pixelBytes = (bits + 7) / 8;
    const uint64_t pixels = width * height;
    switch (type) {
    case 1: case 2: case 3: return pixels * pixelBytes <= size - header;
    case 9: case 10: case 11: break;
    default: return false;
    }
    uint64_t pos = header;
    for (uint64_t done = 0; done < pixels;) {
        if (pos >= size) return false;
        const uint8_t packet = data[pos++];
        const uint64_t count = (packet & 0x7Fu) + 1;
        if (done % width + count > width) return false;
        const uint64_t bytes = (packet & 0x80) ? pixelBytes : count * pixelBytes;
        if (bytes > size - pos) return false;
        pos += bytes;
        done += count;
    }
    return true;
}

// A PCX file: the planes and bits must be a kind the library reads, a scan line must fit both the line the
// library reads it into and, for one plane, the bitmap row it is read straight into, and the data must be able to
// hold the lines (a run gives at most 63 bytes for two): the library decodes every declared line whatever is left.
bool PcxHeaderAllowed(const uint8_t* data, uint32_t size)
{
    if (size < 128 || data[0] != 0x0A || data[2] > 1) return false;
    const uint32_t bits = data[3], planes = data[65];
    const uint32_t xMin = Le16(data + 4), yMin = Le16(data + 6), xMax = Le16(data + 8), yMax = Le16(data + 10);
    if (xMax < xMin || yMax < yMin) return false;
    const uint64_t width = xMax - xMin + 1ull, height = yMax - yMin + 1ull, bytesPerLine = Le16(data + 66);
    if (!SizeAllowed(width, height)) return false;
    const bool known = (planes == 1 && (bits == 1 || bits == 8)) || (planes == 4 && bits == 1) || (planes == 3 && bits == 8);
    const uint64_t needed = (width * bits + 7) / 8;
    if (!known || bytesPerLine < needed || bytesPerLine > needed + 8) return false;
    if (planes == 1 && bytesPerLine > DibStride(width, bits)) return false;
    const uint64_t lines = bytesPerLine * planes * height, available = size - 128;
    return data[2] == 1 ? available * 32 >= lines : available >= lines;
}

// A MNG file: it opens with its 28-byte header, every chunk lies inside the file (the library allocates a chunk's
// declared length before it reads it), the file reaches its end chunk (the library reads on for ever without
// one), and the frame the header declares is within the caps.
bool MngChunksAllowed(const uint8_t* data, uint32_t size)
{
    static const uint8_t SIGNATURE[8] = {0x8A, 'M', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 + 12 + 28 || std::memcmp(data, SIGNATURE, 8) != 0) return false;
    if (Be32(data + 8) != 28 || std::memcmp(data + 12, "MHDR", 4) != 0) return false;
    if (!SizeAllowed(Be32(data + 16), Be32(data + 20))) return false;
    for (uint64_t pos = 8; size - pos >= 12;) {
        const uint64_t length = Be32(data + pos);
        if (length > size - pos - 12) return false;
        if (std::memcmp(data + pos + 4, "MEND", 4) == 0) return true;
        pos += 12 + length;
    }
    return false;
}

// The size the file's header declares, for formats the library cannot read without the pixels: false when it
// is unreadable or too large. A WBMP must also hold its rows.
bool DeclaredSizeAllowed(FREE_IMAGE_FORMAT format, const uint8_t* data, uint32_t size, FIMEMORY* mem)
{
    // Headers the library trusts too far are checked here before it sees them; GIF never reaches it.
    if (format == FIF_GIF) return GifSizesAllowed(data, size);
    if (format == FIF_BMP && !BmpHeaderAllowed(data, size)) return false;
    if (format == FIF_ICO && !IcoHeadersAllowed(data, size)) return false;
    if (format == FIF_TARGA && !TgaHeaderAllowed(data, size)) return false;
    if (format == FIF_MNG && !MngChunksAllowed(data, size)) return false;
    if (format == FIF_PNG && !PngChunksAllowed(data, size)) return false;
    if (format == FIF_PCX && !PcxHeaderAllowed(data, size)) return false;
    if (Fi().FIFSupportsNoPixels(format)) {
        Fi().SeekMemory(mem, 0, SEEK_SET);
        FIBITMAP* header =
            Fi().LoadFromMemory(format, mem, FIF_LOAD_NOPIXELS | (format == FIF_ICO ? ICO_MAKEALPHA : 0));
        if (!header) return false;
        const bool allowed = SizeAllowed(Fi().GetWidth(header), Fi().GetHeight(header));
        Fi().Unload(header);
        return allowed;
    }
    if (format == FIF_WBMP) {
        uint32_t pos = 0;
        uint64_t type = 0, width = 0, height = 0;
        if (!ReadWbmpInt(data, size, &pos, &type) || type != 0 || pos >= size) return false;
        if (data[pos++] & 0x80) return false; // extension headers: not written by any encoder in use
        if (!ReadWbmpInt(data, size, &pos, &width) || !ReadWbmpInt(data, size, &pos, &height)) return false;
        return SizeAllowed(width, height) && (width + 7) / 8 * height <= size - pos;
    }
    return true;
}

}  // namespace

struct LibraryImage::Impl {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
    bool retrieveAll = false;
    uint32_t pages = 0;
    std::vector<Frame> frames;
    uint32_t current = 0;
    // Paletted images: a transparency table of 0 and 255 only is a transparent index; any other value makes
    // it an alpha channel.
    int32_t transIndex = -1;
    bool paletteAlpha = false;
    bool alpha = false;

    ~Impl() { Clear(); }
    void Clear()
    {
        for (Frame& f : frames) Fi().Unload(f.dib);
        frames.clear();
        current = 0;
    }
    FIBITMAP* Dib() const { return current < frames.size() ? frames[current].dib : nullptr; }
    bool Load();
    void LoadGif();
    void Classify();
};

bool LibraryImage::Impl::Load()
{
    Clear();
    if (format == FIF_UNKNOWN || !data || size == 0) return false;
    FIMEMORY* mem = Fi().OpenMemory(const_cast<BYTE*>(data), size);
    if (!mem) return false;
    if (!DeclaredSizeAllowed(format, data, size, mem)) {
        Fi().CloseMemory(mem);
        return false;
    }
    pages = 1;
    if (format == FIF_GIF) {
        // GIF is decoded by its own library: this image library's GIF reader writes past its buffers.
        LoadGif();
    } else {
        int flags = (format == FIF_ICO) ? ICO_MAKEALPHA : 0;
        Fi().SeekMemory(mem, 0, SEEK_SET);
        FIBITMAP* dib = Normalise(Fi().LoadFromMemory(format, mem, flags));
        // This library's targa reader hands rows over in file order whatever the origin says, the reverse of
        // its bottom-up convention.
        if (dib && format == FIF_TARGA) Fi().FlipVertical(dib);
        if (dib) frames.push_back({dib, 0});
    }
    Fi().CloseMemory(mem);
    if (frames.empty()) return false;
    // All frames must share the first one's shape.
    for (const Frame& f : frames)
        if (Fi().GetWidth(f.dib) != Fi().GetWidth(frames[0].dib) ||
            Fi().GetHeight(f.dib) != Fi().GetHeight(frames[0].dib) ||
            Fi().GetBPP(f.dib) != Fi().GetBPP(frames[0].dib)) {
            Clear();
            return false;
        }
    Classify();
    return true;
}

namespace {

struct GifSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int n)
{
    auto* source = static_cast<GifSource*>(gif->UserData);
    const size_t k = std::min(static_cast<size_t>(n > 0 ? n : 0), source->size - source->pos);
    std::memcpy(out, source->data + source->pos, k);
    source->pos += k;
    return static_cast<int>(k);
}

// The colour of an index in the frame's table, or the file's; false for an index no table holds.
bool GifColour(const GifFileType* gif, const SavedImage& frame, int index, RGBQUAD* out)
{
    const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    if (!map || index < 0 || index >= map->ColorCount) return false;
    out->rgbRed = map->Colors[index].Red;
    out->rgbGreen = map->Colors[index].Green;
    out->rgbBlue = map->Colors[index].Blue;
    out->rgbReserved = 0xFF;
    return true;
}

} // namespace

void LibraryImage::Impl::LoadGif()
{
    GifSource source{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadGifBytes, &error);
    if (!gif) return;
    // A frame cut short still shows what it holds; a file with no whole frame shows nothing.
    DGifSlurp(gif);
    const int count = gif->ImageCount;
    const uint32_t width = static_cast<uint32_t>(gif->SWidth), height = static_cast<uint32_t>(gif->SHeight);
    bool ok = count > 0 && width > 0 && height > 0 && SizeAllowed(width, height);
    for (int i = 0; ok && i < count; ++i) {
        const GifImageDesc& d = gif->SavedImages[i].ImageDesc;
        ok = gif->SavedImages[i].RasterBits && d.Left >= 0 && d.Top >= 0 && d.Width > 0 && d.Height > 0 &&
             static_cast<uint64_t>(d.Left) + d.Width <= width && static_cast<uint64_t>(d.Top) + d.Height <= height;
    }
    if (!ok) {
        DGifCloseFile(gif, &error);
        return;
    }
    pages = static_cast<uint32_t>(count);
    auto transparentOf = [gif](int i) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &gcb);
        return gcb;
    };
    if (count == 1) {
        // One frame: its own pixels with their table, as an index image.
        const SavedImage& frame = gif->SavedImages[0];
        const GifImageDesc& d = frame.ImageDesc;
        FIBITMAP* dib = Fi().Allocate(d.Width, d.Height, 8, 0, 0, 0);
        if (dib) {
            RGBQUAD* palette = Fi().GetPalette(dib);
            for (int c = 0; c < 256; ++c)
                if (!GifColour(gif, frame, c, &palette[c])) palette[c] = RGBQUAD{0, 0, 0, 0};
            for (int y = 0; y < d.Height; ++y)
                std::memcpy(Fi().GetScanLine(dib, d.Height - 1 - y), frame.RasterBits + size_t{1} * y * d.Width,
                            static_cast<size_t>(d.Width));
            const GraphicsControlBlock gcb = transparentOf(0);
            if (gcb.TransparentColor >= 0 && gcb.TransparentColor < 256)
                Fi().SetTransparentIndex(dib, gcb.TransparentColor);
            frames.push_back({dib, static_cast<uint32_t>(std::max(gcb.DelayTime, 0)) * 10});
        }
        DGifCloseFile(gif, &error);
        return;
    }
    // Played back: every frame is the whole screen at that moment, 32-bit with alpha, drawn over what the frames
    // before it left as their disposal says.
    std::vector<uint32_t> canvas(size_t{width} * height, 0), saved;
    const uint32_t wanted = retrieveAll ? pages : 1;
    for (int i = 0; i < count && frames.size() < wanted; ++i) {
        const SavedImage& frame = gif->SavedImages[i];
        const GifImageDesc& d = frame.ImageDesc;
        const GraphicsControlBlock gcb = transparentOf(i);
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) saved = canvas;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = frame.RasterBits[size_t{1} * y * d.Width + x];
                RGBQUAD c;
                if (index == gcb.TransparentColor || !GifColour(gif, frame, index, &c)) continue;
                canvas[size_t{1} * (d.Top + y) * width + d.Left + x] =
                    0xFF000000u | c.rgbRed << 16 | c.rgbGreen << 8 | c.rgbBlue;
            }
        FIBITMAP* dib = Fi().Allocate(width, height, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
        if (!dib) break;
        for (uint32_t y = 0; y < height; ++y) {
            BYTE* line = Fi().GetScanLine(dib, height - 1 - y);
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t v = canvas[size_t{1} * y * width + x];
                line[x * 4 + FI_RGBA_RED] = static_cast<BYTE>(v >> 16);
                line[x * 4 + FI_RGBA_GREEN] = static_cast<BYTE>(v >> 8);
                line[x * 4 + FI_RGBA_BLUE] = static_cast<BYTE>(v);
                line[x * 4 + FI_RGBA_ALPHA] = static_cast<BYTE>(v >> 24);
            }
        }
        frames.push_back({dib, static_cast<uint32_t>(std::max(gcb.DelayTime, 0)) * 10});
        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = 0; y < d.Height; ++y)
                std::fill_n(canvas.begin() + static_cast<ptrdiff_t>(size_t{1} * (d.Top + y) * width + d.Left),
                            d.Width, 0u);
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS && !saved.empty()) {
            canvas.swap(saved);
        }
    }
    DGifCloseFile(gif, &error);
}

void LibraryImage::Impl::Classify()
{
    transIndex = -1;
    paletteAlpha = false;
    alpha = false;
    FIBITMAP* dib = frames[0].dib;
    unsigned bpp = Fi().GetBPP(dib);
    if (bpp <= 8) {
        if (!Fi().IsTransparent(dib)) return;
        const BYTE* table = Fi().GetTransparencyTable(dib);
        int count = Fi().GetTransparencyCount(dib);
        for (int i = 0; table && i < count; ++i) {
            if (table[i] != 0 && table[i] != 255) paletteAlpha = true;
            if (table[i] == 0 && transIndex < 0) transIndex = i;
        }
        if (paletteAlpha) transIndex = -1;
        alpha = paletteAlpha;
        return;
    }
    if (bpp == 32)
        for (const Frame& f : frames) alpha = alpha || Fi().IsTransparent(f.dib);
}

LibraryImage::LibraryImage(const uint8_t* data, uint32_t size, uint32_t format) : m_pImpl(std::make_unique<Impl>())
{
    m_pImpl->data = data;
    m_pImpl->size = size;
    m_pImpl->format = Fi().ok ? FormatOf(format) : FIF_UNKNOWN;
    m_pImpl->Load();
}

LibraryImage::~LibraryImage() = default;

bool LibraryImage::IsValid() const { return m_pImpl->Dib() != nullptr; }
bool LibraryImage::IsTransparent() const { return IsValid() && m_pImpl->transIndex >= 0; }
bool LibraryImage::AlphaIsValid() const { return IsValid() && m_pImpl->alpha; }
uint32_t LibraryImage::GetWidth() const { return IsValid() ? Fi().GetWidth(m_pImpl->Dib()) : 0; }
uint32_t LibraryImage::GetHeight() const { return IsValid() ? Fi().GetHeight(m_pImpl->Dib()) : 0; }
uint32_t LibraryImage::GetNumFrames() const { return IsValid() ? m_pImpl->pages : 0; }

uint32_t LibraryImage::GetPaletteSize() const
{
    if (!IsValid() || Fi().GetBPP(m_pImpl->Dib()) > 8) return 0;
    return Fi().GetColorsUsed(m_pImpl->Dib()) * 4;
}

uint32_t LibraryImage::GetPaletteColor(uint32_t index) const
{
    if (index * 4 >= GetPaletteSize()) return 0;
    const RGBQUAD* p = Fi().GetPalette(m_pImpl->Dib());
    if (!p) return 0;
    return p[index].rgbRed | (p[index].rgbGreen << 8) | (p[index].rgbBlue << 16);
}

int32_t LibraryImage::GetTransIndex() const { return IsValid() ? m_pImpl->transIndex : -1; }
// The library keys true-colour images only through their alpha channel.
uint32_t LibraryImage::GetTransColor() const { return 0; }

void LibraryImage::SetRetrieveAllFrames(bool on) { m_pImpl->retrieveAll = on; }

void LibraryImage::SetFrame(uint32_t frame)
{
    if (frame < m_pImpl->frames.size()) m_pImpl->current = frame;
}

bool LibraryImage::Decode() { return m_pImpl->Load(); }

bool LibraryImage::SelectFrame(uint32_t frame)
{
    if (frame >= m_pImpl->frames.size()) return false;
    m_pImpl->current = frame;
    return true;
}

uint32_t LibraryImage::GetFrameDelay() const
{
    return IsValid() ? m_pImpl->frames[m_pImpl->current].delayMs / 10 : 0;
}

uint32_t LibraryImage::GetPixelColor(uint32_t x, uint32_t y) const
{
    FIBITMAP* dib = m_pImpl->Dib();
    if (!dib || x >= Fi().GetWidth(dib) || y >= Fi().GetHeight(dib)) return 0;
    if (Fi().GetBPP(dib) <= 8) {
        uint32_t c = GetPaletteColor(GetPixelIndex(x, y));
        return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
    RGBQUAD q{};
    Fi().GetPixelColor(dib, x, y, &q);
    return (static_cast<uint32_t>(q.rgbRed) << 16) | (static_cast<uint32_t>(q.rgbGreen) << 8) | q.rgbBlue;
}

uint8_t LibraryImage::GetPixelIndex(uint32_t x, uint32_t y) const
{
    FIBITMAP* dib = m_pImpl->Dib();
    if (!dib || Fi().GetBPP(dib) > 8 || x >= Fi().GetWidth(dib) || y >= Fi().GetHeight(dib)) return 0;
    BYTE index = 0;
    Fi().GetPixelIndex(dib, x, y, &index);
    return index;
}

uint8_t LibraryImage::AlphaGet(uint32_t x, uint32_t y) const
{
    FIBITMAP* dib = m_pImpl->Dib();
    if (!dib || x >= Fi().GetWidth(dib) || y >= Fi().GetHeight(dib)) return 0;
    if (Fi().GetBPP(dib) == 32) {
        RGBQUAD q{};
        Fi().GetPixelColor(dib, x, y, &q);
        return q.rgbReserved;
    }
    if (Fi().GetBPP(dib) <= 8 && m_pImpl->paletteAlpha) {
        uint8_t index = GetPixelIndex(x, y);
        const BYTE* table = Fi().GetTransparencyTable(dib);
        return (table && index < Fi().GetTransparencyCount(dib)) ? table[index] : 255;
    }
    return 255;
}

bool LibraryImage::GetRowColors(uint32_t y, uint32_t* out) const
{
    FIBITMAP* dib = m_pImpl->Dib();
    if (!dib || !out || y >= Fi().GetHeight(dib)) return false;
    const unsigned bpp = Fi().GetBPP(dib);
    if (bpp != 24 && bpp != 32) return false;
    const BYTE* line = Fi().GetScanLine(dib, static_cast<int>(y));
    const uint32_t width = Fi().GetWidth(dib), step = bpp / 8;
    for (uint32_t x = 0; x < width; ++x, line += step) {
        const uint32_t a = step == 4 ? line[FI_RGBA_ALPHA] : 255;
        out[x] = (a << 24) | (static_cast<uint32_t>(line[FI_RGBA_RED]) << 16) |
                 (static_cast<uint32_t>(line[FI_RGBA_GREEN]) << 8) | line[FI_RGBA_BLUE];
    }
    return true;
}

bool LibraryImage::GetRowIndices(uint32_t y, uint8_t* indices, uint8_t* alphas) const
{
    FIBITMAP* dib = m_pImpl->Dib();
    if (!dib || !indices || y >= Fi().GetHeight(dib)) return false;
    const unsigned bpp = Fi().GetBPP(dib);
    if (bpp != 1 && bpp != 4 && bpp != 8) return false;
    const BYTE* line = Fi().GetScanLine(dib, static_cast<int>(y));
    const uint32_t width = Fi().GetWidth(dib);
    for (uint32_t x = 0; x < width; ++x) {
        if (bpp == 8)
            indices[x] = line[x];
        else if (bpp == 4)
            indices[x] = (x & 1) ? (line[x / 2] & 0x0F) : (line[x / 2] >> 4);
        else
            indices[x] = (line[x / 8] >> (7 - (x & 7))) & 1;
    }
    if (alphas) {
        const BYTE* table = m_pImpl->paletteAlpha ? Fi().GetTransparencyTable(dib) : nullptr;
        const uint32_t count = table ? static_cast<uint32_t>(Fi().GetTransparencyCount(dib)) : 0;
        for (uint32_t x = 0; x < width; ++x)
            alphas[x] = indices[x] < count ? table[indices[x]] : 255;
    }
    return true;
}

void LibraryImage::DestroyFrames()
{
    if (m_pImpl->frames.size() > 1) {
        for (size_t i = 1; i < m_pImpl->frames.size(); ++i) Fi().Unload(m_pImpl->frames[i].dib);
        m_pImpl->frames.resize(1);
    }
    m_pImpl->current = 0;
}
