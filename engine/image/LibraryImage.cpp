#include "engine/image/LibraryImage.h"

#include <FreeImage.h>

#include <mutex>
#include <vector>

namespace {

void IgnoreLibraryMessage(FREE_IMAGE_FORMAT, const char*) {}

void EnsureLibrary()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        FreeImage_Initialise(FALSE);
        FreeImage_SetOutputMessage(IgnoreLibraryMessage);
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
    if (FreeImage_GetImageType(dib) != FIT_BITMAP) {
        FIBITMAP* converted = FreeImage_ConvertToStandardType(dib, TRUE);
        FreeImage_Unload(dib);
        dib = converted;
        if (!dib) return nullptr;
    }
    unsigned bpp = FreeImage_GetBPP(dib);
    if (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32) return dib;
    FIBITMAP* converted = (bpp == 16) ? FreeImage_ConvertTo24Bits(dib) : FreeImage_ConvertTo32Bits(dib);
    FreeImage_Unload(dib);
    return converted;
}

struct Frame {
    FIBITMAP* dib;
    uint32_t delayMs;
};

// A damaged header can claim any size, and the library allocates (and for animations fills) the whole bitmap
// before it finds the data missing: images declared larger than this are refused before they are decoded.
constexpr uint64_t MAX_PIXELS = uint64_t{1} << 26;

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

// A GIF's logical screen and every image in it; a file cut short is left to the library.
bool GifSizesAllowed(const uint8_t* data, uint32_t size)
{
    if (size < 13) return false;
    if (!SizeAllowed(data[6] | (data[7] << 8), data[8] | (data[9] << 8))) return false;
    uint64_t pos = 13;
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
            if (!SizeAllowed(data[pos + 4] | (data[pos + 5] << 8), data[pos + 6] | (data[pos + 7] << 8)))
                return false;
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

// The size the file's header declares, for formats the library cannot read without the pixels: false when it
// is unreadable or too large. A WBMP must also hold its rows.
bool DeclaredSizeAllowed(FREE_IMAGE_FORMAT format, const uint8_t* data, uint32_t size, FIMEMORY* mem)
{
    if (FreeImage_FIFSupportsNoPixels(format)) {
        FreeImage_SeekMemory(mem, 0, SEEK_SET);
        FIBITMAP* header =
            FreeImage_LoadFromMemory(format, mem, FIF_LOAD_NOPIXELS | (format == FIF_ICO ? ICO_MAKEALPHA : 0));
        if (!header) return false;
        const bool allowed = SizeAllowed(FreeImage_GetWidth(header), FreeImage_GetHeight(header));
        FreeImage_Unload(header);
        return allowed;
    }
    if (format == FIF_GIF) return GifSizesAllowed(data, size);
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
        for (Frame& f : frames) FreeImage_Unload(f.dib);
        frames.clear();
        current = 0;
    }
    FIBITMAP* Dib() const { return current < frames.size() ? frames[current].dib : nullptr; }
    bool Load();
    void Classify();
};

bool LibraryImage::Impl::Load()
{
    Clear();
    if (format == FIF_UNKNOWN || !data || size == 0) return false;
    FIMEMORY* mem = FreeImage_OpenMemory(const_cast<BYTE*>(data), size);
    if (!mem) return false;
    if (!DeclaredSizeAllowed(format, data, size, mem)) {
        FreeImage_CloseMemory(mem);
        return false;
    }
    pages = 1;
    if (format == FIF_GIF) {
        FIMULTIBITMAP* probe = FreeImage_LoadMultiBitmapFromMemory(FIF_GIF, mem, 0);
        if (probe) {
            int n = FreeImage_GetPageCount(probe);
            pages = n > 0 ? static_cast<uint32_t>(n) : 1;
            FreeImage_CloseMultiBitmap(probe, 0);
        }
    }
    if (format == FIF_GIF && pages > 1) {
        // Played back, every frame is the whole picture at that moment, 32-bit with alpha.
        FreeImage_SeekMemory(mem, 0, SEEK_SET);
        FIMULTIBITMAP* multi = FreeImage_LoadMultiBitmapFromMemory(FIF_GIF, mem, GIF_PLAYBACK);
        if (multi) {
            uint32_t wanted = retrieveAll ? pages : 1;
            for (uint32_t i = 0; i < wanted; ++i) {
                FIBITMAP* page = FreeImage_LockPage(multi, static_cast<int>(i));
                if (!page) break;
                uint32_t delay = 0;
                FITAG* tag = nullptr;
                if (FreeImage_GetMetadata(FIMD_ANIMATION, page, "FrameTime", &tag) && tag &&
                    FreeImage_GetTagType(tag) == FIDT_LONG && FreeImage_GetTagValue(tag))
                    delay = *static_cast<const uint32_t*>(FreeImage_GetTagValue(tag));
                FIBITMAP* copy = Normalise(FreeImage_Clone(page));
                FreeImage_UnlockPage(multi, page, FALSE);
                if (!copy) break;
                frames.push_back({copy, delay});
            }
            FreeImage_CloseMultiBitmap(multi, 0);
        }
    } else {
        int flags = (format == FIF_ICO) ? ICO_MAKEALPHA : 0;
        FreeImage_SeekMemory(mem, 0, SEEK_SET);
        FIBITMAP* dib = Normalise(FreeImage_LoadFromMemory(format, mem, flags));
        // This library's targa reader hands rows over in file order whatever the origin says, the reverse of
        // its bottom-up convention.
        if (dib && format == FIF_TARGA) FreeImage_FlipVertical(dib);
        if (dib) frames.push_back({dib, 0});
    }
    FreeImage_CloseMemory(mem);
    if (frames.empty()) return false;
    // All frames must share the first one's shape.
    for (const Frame& f : frames)
        if (FreeImage_GetWidth(f.dib) != FreeImage_GetWidth(frames[0].dib) ||
            FreeImage_GetHeight(f.dib) != FreeImage_GetHeight(frames[0].dib) ||
            FreeImage_GetBPP(f.dib) != FreeImage_GetBPP(frames[0].dib)) {
            Clear();
            return false;
        }
    Classify();
    return true;
}

void LibraryImage::Impl::Classify()
{
    transIndex = -1;
    paletteAlpha = false;
    alpha = false;
    FIBITMAP* dib = frames[0].dib;
    unsigned bpp = FreeImage_GetBPP(dib);
    if (bpp <= 8) {
        if (!FreeImage_IsTransparent(dib)) return;
        const BYTE* table = FreeImage_GetTransparencyTable(dib);
        int count = FreeImage_GetTransparencyCount(dib);
        for (int i = 0; table && i < count; ++i) {
            if (table[i] != 0 && table[i] != 255) paletteAlpha = true;
            if (table[i] == 0 && transIndex < 0) transIndex = i;
        }
        if (paletteAlpha) transIndex = -1;
        alpha = paletteAlpha;
        return;
    }
    if (bpp == 32)
        for (const Frame& f : frames) alpha = alpha || FreeImage_IsTransparent(f.dib);
}

LibraryImage::LibraryImage(const uint8_t* data, uint32_t size, uint32_t format) : m_pImpl(std::make_unique<Impl>())
{
    EnsureLibrary();
    m_pImpl->data = data;
    m_pImpl->size = size;
    m_pImpl->format = FormatOf(format);
    m_pImpl->Load();
}

LibraryImage::~LibraryImage() = default;

bool LibraryImage::IsValid() const { return m_pImpl->Dib() != nullptr; }
bool LibraryImage::IsTransparent() const { return IsValid() && m_pImpl->transIndex >= 0; }
bool LibraryImage::AlphaIsValid() const { return IsValid() && m_pImpl->alpha; }
uint32_t LibraryImage::GetWidth() const { return IsValid() ? FreeImage_GetWidth(m_pImpl->Dib()) : 0; }
uint32_t LibraryImage::GetHeight() const { return IsValid() ? FreeImage_GetHeight(m_pImpl->Dib()) : 0; }
uint32_t LibraryImage::GetNumFrames() const { return IsValid() ? m_pImpl->pages : 0; }

uint32_t LibraryImage::GetPaletteSize() const
{
    if (!IsValid() || FreeImage_GetBPP(m_pImpl->Dib()) > 8) return 0;
    return FreeImage_GetColorsUsed(m_pImpl->Dib()) * 4;
}

uint32_t LibraryImage::GetPaletteColor(uint32_t index) const
{
    if (index * 4 >= GetPaletteSize()) return 0;
    const RGBQUAD* p = FreeImage_GetPalette(m_pImpl->Dib());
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
    if (!dib || x >= FreeImage_GetWidth(dib) || y >= FreeImage_GetHeight(dib)) return 0;
    if (FreeImage_GetBPP(dib) <= 8) {
        uint32_t c = GetPaletteColor(GetPixelIndex(x, y));
        return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
    RGBQUAD q{};
    FreeImage_GetPixelColor(dib, x, y, &q);
    return (static_cast<uint32_t>(q.rgbRed) << 16) | (static_cast<uint32_t>(q.rgbGreen) << 8) | q.rgbBlue;
}

uint8_t LibraryImage::GetPixelIndex(uint32_t x, uint32_t y) const
{
    FIBITMAP* dib = m_pImpl->Dib();
    if (!dib || FreeImage_GetBPP(dib) > 8 || x >= FreeImage_GetWidth(dib) || y >= FreeImage_GetHeight(dib)) return 0;
    BYTE index = 0;
    FreeImage_GetPixelIndex(dib, x, y, &index);
    return index;
}

uint8_t LibraryImage::AlphaGet(uint32_t x, uint32_t y) const
{
    FIBITMAP* dib = m_pImpl->Dib();
    if (!dib || x >= FreeImage_GetWidth(dib) || y >= FreeImage_GetHeight(dib)) return 0;
    if (FreeImage_GetBPP(dib) == 32) {
        RGBQUAD q{};
        FreeImage_GetPixelColor(dib, x, y, &q);
        return q.rgbReserved;
    }
    if (FreeImage_GetBPP(dib) <= 8 && m_pImpl->paletteAlpha) {
        uint8_t index = GetPixelIndex(x, y);
        const BYTE* table = FreeImage_GetTransparencyTable(dib);
        return (table && index < FreeImage_GetTransparencyCount(dib)) ? table[index] : 255;
    }
    return 255;
}

void LibraryImage::DestroyFrames()
{
    if (m_pImpl->frames.size() > 1) {
        for (size_t i = 1; i < m_pImpl->frames.size(); ++i) FreeImage_Unload(m_pImpl->frames[i].dib);
        m_pImpl->frames.resize(1);
    }
    m_pImpl->current = 0;
}
