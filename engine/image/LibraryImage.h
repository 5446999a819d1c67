#pragma once
// One image of the image decoding library, reduced to the operations the paint module's decoder calls:
// construct from memory with a format code, transparency and alpha tests, size, frames and their delays,
// palette, transparent index and colour, and pixel colour, index and alpha at a point. Rows run bottom-up,
// as the library counts them. FreeImage stands behind it; its types stay in the .cpp.

#include <cstdint>
#include <memory>

// The library's format codes.
constexpr uint32_t LIBRARY_FORMAT_BMP = 1;
constexpr uint32_t LIBRARY_FORMAT_GIF = 2;
constexpr uint32_t LIBRARY_FORMAT_JPG = 3;
constexpr uint32_t LIBRARY_FORMAT_PNG = 4;
constexpr uint32_t LIBRARY_FORMAT_ICO = 5;
constexpr uint32_t LIBRARY_FORMAT_TIF = 6;
constexpr uint32_t LIBRARY_FORMAT_TGA = 7;
constexpr uint32_t LIBRARY_FORMAT_PCX = 8;
constexpr uint32_t LIBRARY_FORMAT_WBMP = 9;
constexpr uint32_t LIBRARY_FORMAT_WMF = 10;
constexpr uint32_t LIBRARY_FORMAT_MNG = 17;

class LibraryImage {
public:
    // Decodes the data; IsValid tells whether it worked. Multi-frame images keep only the first frame until
    // SetRetrieveAllFrames and Decode again.
    LibraryImage(const uint8_t* data, uint32_t size, uint32_t format);
    ~LibraryImage();
    LibraryImage(const LibraryImage&) = delete;
    LibraryImage& operator=(const LibraryImage&) = delete;

    bool IsValid() const;
    // Keyed transparency: a transparent palette index.
    bool IsTransparent() const;
    // A per-pixel alpha channel.
    bool AlphaIsValid() const;
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    uint32_t GetNumFrames() const;
    // Bytes of the palette, 4 per entry; 0 for images without one.
    uint32_t GetPaletteSize() const;
    // Entry i as a COLORREF (red in the low byte).
    uint32_t GetPaletteColor(uint32_t index) const;
    int32_t GetTransIndex() const;
    // The transparent colour as a COLORREF.
    uint32_t GetTransColor() const;

    void SetRetrieveAllFrames(bool on);
    void SetFrame(uint32_t frame);
    // Decodes the data of the constructor again (every frame after SetRetrieveAllFrames).
    bool Decode();
    // Makes frame n the image the queries below read.
    bool SelectFrame(uint32_t frame);
    // Delay of the selected frame in hundredths of a second.
    uint32_t GetFrameDelay() const;

    // Colour at (x, y), y counted from the bottom, as 0x00RRGGBB.
    uint32_t GetPixelColor(uint32_t x, uint32_t y) const;
    uint8_t GetPixelIndex(uint32_t x, uint32_t y) const;
    uint8_t AlphaGet(uint32_t x, uint32_t y) const;
    // Row y, counted from the bottom, of a true-colour image: GetWidth words 0xAARRGGBB, the alpha 255 where the
    // image has no alpha channel. False for a paletted image.
    bool GetRowColors(uint32_t y, uint32_t* out) const;
    // Row y of a paletted image: GetWidth indices and, when alphas is given, their alpha (255 without alpha).
    bool GetRowIndices(uint32_t y, uint8_t* indices, uint8_t* alphas) const;
    void DestroyFrames();

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
