/*
 * Turns image names into cached, decoded image records and keeps the frame-rate figure. A lookup
 * makes a key from the name, tries m_cache, and on a miss calls LoadImage, which the derived class
 * supplies, then searches the cache again. Decoding picks a decoder by the hash of the file's
 * extension, and RegisterImage gives a record its id and hands its buffers to the cache. A
 * CImageRef holds a record pointer and an id, which RefreshRef binds again once the record is
 * gone. Init must succeed before any lookup.
 */
#include "engine/paint/PaintModule.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/core/GameCore.h"
#include "engine/image/DeferredPixels.h"
#include "engine/image/LibraryImage.h"
#include "engine/image/PpsImage.h"
#include "engine/image/ResourceModule.h"

namespace {

// Stands beside the library's format numbers in DecoderFor's table, so that DecodeImage can tell
// the engine's own decoder from the library's.
constexpr uint32_t PPS_DECODER = 0xFFFFFFFFu;

// A ".pps" picture of this many pixel bytes or more is decoded beside the thread that loads it (the buttons and
// frames are 0.2 to 58 KiB, the table's background 4 MiB); a smaller one takes a few hundredths of a millisecond,
// less than handing it over, and a damaged plane of it is refused where it is loaded. Its file's header and frame
// records are checked at the load either way.
constexpr uint32_t DEFERRED_DECODE_BYTES = 16 * 1024;

// The palette-block kind of ".pps" is not drawn: true, with the record freed, for one of those.
bool DropPaletteBlock(ImageRecord* record)
{
    if (!(record->flags & IMAGE_FLAG_PPS_PALETTE_BLOCK)) return false;
    ::FreeImageRecord(record);
    return true;
}

// The decoder chosen by the type hash of a file's extension; 0 for none.
uint32_t DecoderFor(uint32_t typeHash)
{
    // The hashes are made on each call and compared with typeHash, so an extension counts only if
    // it hashes like one of these strings, dot included.
    static const struct {
        const char* extension;
        uint32_t format;
    } TABLE[] = {
        {".gif", LIBRARY_FORMAT_GIF}, {".bmp", LIBRARY_FORMAT_BMP}, {".png", LIBRARY_FORMAT_PNG},
        {".jpg", LIBRARY_FORMAT_JPG}, {".jpeg", LIBRARY_FORMAT_JPG}, {".ico", LIBRARY_FORMAT_ICO},
        {".tif", LIBRARY_FORMAT_TIF}, {".tga", LIBRARY_FORMAT_TGA}, {".mng", LIBRARY_FORMAT_MNG},
        {".pcx", LIBRARY_FORMAT_PCX}, {".wbmp", LIBRARY_FORMAT_WBMP}, {".wmf", LIBRARY_FORMAT_WMF},
        {".pps", PPS_DECODER},
    };
    for (const auto& entry : TABLE)
        if (NameHash(entry.extension) == typeHash) return entry.format;
    return 0;
}

// Decoded images larger than this are refused.
constexpr uint64_t MAX_DECODED_BYTES = uint64_t{1} << 28;

// Builds the result in a local record and copies it to the caller's only at the end, so a refusal
// leaves that one as it was. Each FALSE returned once the pixels are allocated has to free the
// local record first.
BOOL DecodeWithLibrary(const uint8_t* data, uint32_t size, uint32_t format, ImageRecord* record)
{
    LibraryImage image(data, size, format);
    if (!image.IsValid()) return FALSE;
    bool transparent = image.IsTransparent();
    bool alpha = image.AlphaIsValid();
    uint32_t flags = (transparent ? IMAGE_FLAG_COLOR_KEY : 0) | (alpha ? IMAGE_FLAG_ALPHA : 0);
    uint32_t width = image.GetWidth(), height = image.GetHeight();
    // The record keeps both sizes in 16 bits, so 65535 is the longest side.
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) return FALSE;

    // An icon counts as one frame whatever the library reports, and a count of 0 becomes 1 below.
    uint32_t frames = (format == LIBRARY_FORMAT_ICO) ? 1 : image.GetNumFrames();
    if (frames > 1)
        flags |= IMAGE_FLAG_FRAME_DELAYS;
    else
        frames = 1;
    if (frames > 0xFFFF) return FALSE;

    // A palette entry takes four bytes, so 1024 bytes make 256 colours. No palette, or more than
    // 256 entries, gives four-byte pixels; a paletted pixel takes one byte, or two when its alpha
    // follows the index.
    uint32_t paletteBytes = image.GetPaletteSize();
    bool paletted = !(paletteBytes < 4 || paletteBytes / 4 > 256);
    uint64_t bpp = paletted ? (alpha ? 2 : 1) : 4;
    // Worked out in 64 bits, since the product can pass 32. At four bytes a pixel, 67 frames of
    // 1000 x 1000 make 268,000,000 bytes and stay under the limit of 268,435,456; 68 frames are
    // refused.
    uint64_t pixelBytes = static_cast<uint64_t>(height) * frames * width * bpp;
    if (pixelBytes > MAX_DECODED_BYTES) return FALSE;

    ImageRecord r{};
    r.width = static_cast<uint16_t>(width);
    r.height = static_cast<uint16_t>(height);
    r.frameCount = static_cast<uint16_t>(frames);
    r.framesPerRow = 1;
    r.pixelBytes = static_cast<uint32_t>(pixelBytes);
    r.pixels = new (std::nothrow) uint8_t[pixelBytes]();
    if (!r.pixels) return FALSE;
    uint32_t transColor = 0;
    int32_t transIndex = -1;
    if (paletted) {
        flags |= IMAGE_FLAG_PALETTED;
        r.paletteCount = static_cast<uint16_t>(paletteBytes / 4);
        r.palette = new uint8_t[IMAGE_MAX_PALETTE * 3]();
        for (uint32_t i = 0; i < r.paletteCount; ++i) {
            uint32_t c = image.GetPaletteColor(i);
            r.palette[3 * i] = static_cast<uint8_t>(c);
            r.palette[3 * i + 1] = static_cast<uint8_t>(c >> 8);
            r.palette[3 * i + 2] = static_cast<uint8_t>(c >> 16);
        }
        // -1 equals no index byte (0 to 255), so without a transparent entry the counting loop
        // below finds nothing.
        transIndex = transparent ? image.GetTransIndex() : -1;
        r.colorKey = transIndex >= 0 ? static_cast<uint32_t>(transIndex) : IMAGE_NO_TRANSPARENT_INDEX;
    } else if (transparent) {
        transColor = image.GetTransColor();
        r.colorKey = transColor;
    }
    r.flags = flags;

    // The library has to keep all the frames and decode here, before the loop below can select
    // them one by one. The delays of 100 are replaced there.
    if (frames > 1) {
        r.frameDelays = new uint32_t[frames];
        for (uint32_t f = 0; f < frames; ++f) r.frameDelays[f] = 100;
        image.SetRetrieveAllFrames(true);
        image.SetFrame(frames - 1);
        if (!image.Decode()) {
            FreeImageRecord(&r);
            return FALSE;
        }
    }

    // The library's colour as a destination word: 0x00RRGGBB; the key colour as a COLORREF.
    uint32_t keyWord = ((transColor & 0xFF) << 16) | (transColor & 0xFF00) | ((transColor >> 16) & 0xFF);
    // Counts the pixels that really have the key colour, which decides at the end whether the
    // colour-key flag stays.
    uint64_t keyed = 0;
    std::vector<uint32_t> colors(paletted ? 0 : width);
    std::vector<uint8_t> indices(paletted ? width : 0), alphas(paletted ? width : 0);
    for (uint32_t f = 0; f < frames; ++f) {
        if (frames > 1) {
            if (!image.SelectFrame(f)) {
                FreeImageRecord(&r);
                return FALSE;
            }
            // The library's delay is multiplied by ten, and 0 becomes 40: a delay of 7 gives 70.
            uint32_t delay = image.GetFrameDelay() * 10;
            r.frameDelays[f] = delay ? delay : 40;
        }
        // A row at a time: the library's per-pixel calls cost more than the rest of the decode together.
        for (uint32_t row = 0; row < height; ++row) {
            // Rows are stored in the opposite order to the library's: at height 3, record rows 0,
            // 1 and 2 come from library rows 2, 1 and 0.
            uint32_t y = height - 1 - row;
            // Frames lie one below the other. With frames of 10 x 4 at one byte a pixel, row 2 of
            // frame 1 starts at (1 x 4 + 2) x 10 = 60.
            uint8_t* out = r.pixels + (static_cast<uint64_t>(f) * height + row) * width * bpp;
            if (!paletted) {
                if (!image.GetRowColors(y, colors.data())) {
                    FreeImageRecord(&r);
                    return FALSE;
                }
                for (uint32_t x = 0; x < width; ++x) {
                    uint32_t c = colors[x] & 0x00FFFFFFu;
                    uint32_t a = alpha ? colors[x] >> 24 : 255;
                    if (!alpha && transparent && c == keyWord) a = 0, ++keyed;
                    uint32_t word = (a << 24) | c;
                    std::memcpy(out + x * 4, &word, 4);
                }
            } else if (alpha) {
                if (!image.GetRowIndices(y, indices.data(), alphas.data())) {
                    FreeImageRecord(&r);
                    return FALSE;
                }
                for (uint32_t x = 0; x < width; ++x) {
                    out[x * 2] = indices[x];
                    out[x * 2 + 1] = alphas[x];
                }
            } else {
                // At one byte a pixel the library's row has the record's own layout, so it is
                // written straight into place.
                if (!image.GetRowIndices(y, out, nullptr)) {
                    FreeImageRecord(&r);
                    return FALSE;
                }
                for (uint32_t x = 0; x < width; ++x)
                    if (static_cast<int32_t>(out[x]) == transIndex) ++keyed;
            }
        }
    }
    // A key colour that no pixel uses is dropped. With alpha nothing was counted, so the flag is
    // left alone there.
    if (!alpha && keyed == 0) r.flags &= ~IMAGE_FLAG_COLOR_KEY;
    image.DestroyFrames();
    *record = r;
    return TRUE;
}

}  // namespace

PaintModule::PaintModule() = default;

// Calls the free function with ::, because the derived class is already destroyed here and the
// member FreeImageRecord is pure virtual in this one.
PaintModule::~PaintModule()
{
    // Release frees the images; a module destroyed without it still gives back what it holds.
    m_cache.ForEach([](ImageRecord* record) { ::FreeImageRecord(record); });
    m_cache.Destroy();
}

uint32_t PaintModule::Now() { return GetCore() ? GetCore()->GetTime() : 0; }

BOOL PaintModule::Init()
{
    m_pResources = FindModule(LUMADEX_MODULE_RESOURCE);
    if (!m_pResources) return FALSE;
    return m_cache.Create() ? TRUE : FALSE;
}

BOOL PaintModule::Release()
{
    // Goes through the derived class's FreeImageRecord, and must come before Destroy, since the
    // records are reached through the cache.
    m_cache.ForEach([this](ImageRecord* record) { FreeImageRecord(record); });
    m_cache.Destroy();
    return TRUE;
}

BOOL PaintModule::Update()
{
    DrainQueue();
    ++m_nFrameCount;
    uint32_t now = Now();
    // Two updates within the same millisecond would divide by zero, so they count as 999.99; 20 ms
    // apart gives 50.
    double sample = (now == m_nLastUpdate) ? 999.99 : 1000.0 / static_cast<double>(now - m_nLastUpdate);
    // The first 99 samples are simply added. From the 100th on the sum loses a hundredth before
    // each new sample, so at a steady rate it settles at 100 times that rate, which GetFps relies
    // on.
    if (m_nFrameCount < 100)
        m_dFpsSum += sample;
    else
        m_dFpsSum = m_dFpsSum - m_dFpsSum * 0.01 + sample;
    m_nLastUpdate = now;
    return TRUE;
}

int32_t PaintModule::HandleCommand(uint32_t cmd, ModuleParam param1, ModuleParam)
{
    switch (cmd) {
    case LUMADEX_CMD_DRAW_LIST:
        RenderFrame(FromModuleParam<DrawBatch>(param1));
        break;
    case LUMADEX_CMD_FREE_IMAGE: {
        ImageRecord* record = FromModuleParam<ImageRecord>(param1);
        if (record) {
            // FreeImageRecord gives back what the record holds but not the record itself, so a
            // heap record sent with this command needs the delete too. The sender must not touch
            // it afterwards.
            FreeImageRecord(record);
            delete record;
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

// A plain mean for fewer than 100 frames, then a hundredth of the decaying sum: a steady 60 brings
// the sum towards 6000. The limit of 100 must match the one in Update.
double PaintModule::GetFps()
{
    if (m_nFrameCount == 0) return 0;
    if (m_nFrameCount < 100) return m_dFpsSum / m_nFrameCount;
    return m_dFpsSum * 0.01;
}

void PaintModule::MakeImageState(ImageRefState* out, const char* name, uint32_t frame)
{
    if (!out) return;
    *out = ImageRefState{};
    if (!name) return;
    // Every picture a sprite or a board draws is looked up here: the key text is made without a heap block
    // where it fits, and its key once, for the lookup and the state.
    static constexpr char SUFFIX[] = ".imge";
    const size_t length = std::strlen(name);
    char buffer[128];
    std::string longText;
    const char* keyText = buffer;
    // SUFFIX counts its closing zero, so it takes 6 bytes and names of up to 122 characters fit
    // the buffer. The second copy brings the zero with it.
    if (length + sizeof(SUFFIX) <= sizeof(buffer)) {
        std::memcpy(buffer, name, length);
        std::memcpy(buffer + length, SUFFIX, sizeof(SUFFIX));
    } else {
        longText = std::string(name) + SUFFIX;
        keyText = longText.c_str();
    }
    const NameKey key = MakeNameKey(keyText);
    ImageRecord* record = FindImageByKey(key, keyText);
    if (!record) return;
    out->imageId = record->imageId;
    out->record = record;
    out->width = record->width;
    out->height = record->height;
    // Frame numbers wrap: frame 7 of a picture with 3 frames is frame 1. A frame count of 0 gives
    // frame 0 rather than a division by zero.
    out->frame = record->frameCount ? frame % record->frameCount : 0;
    out->matteColor = IMAGE_DEFAULT_COLOR_KEY;
    out->key = key;
}

ImageRecord* PaintModule::FindImage(const char* keyText)
{
    if (!keyText) return nullptr;
    return FindImageByKey(MakeNameKey(keyText), keyText);
}

// The second Find is what returns a newly loaded image, so LoadImage has to enter it under this
// same key. No failure is remembered here: the next call for a missing image tries to load it
// again.
ImageRecord* PaintModule::FindImageByKey(const NameKey& key, const char* keyText)
{
    if (ImageRecord* record = m_cache.Find(key)) return record;
    m_pszLoadingName = keyText;
    const BOOL loaded = LoadImage(key);
    // The text belongs to the caller and may be MakeImageState's stack buffer, so the pointer must
    // not outlive the load.
    m_pszLoadingName = nullptr;
    if (!loaded) {
        if (auto* resources = dynamic_cast<ResourceModule*>(m_pResources)) resources->NoteMiss(keyText);
        return nullptr;
    }
    return m_cache.Find(key);
}

// Does not look in the cache first, unlike FindImage.
BOOL PaintModule::LoadImageByName(const char* text)
{
    if (!text) return FALSE;
    m_pszLoadingName = text;
    const BOOL loaded = LoadImage(MakeNameKey(text));
    m_pszLoadingName = nullptr;
    return loaded;
}

void PaintModule::AddImageCopy(const ImageRefState* state, const char* name)
{
    if (!state || !state->record || !name) return;
    ImageRecord copy{};
    CopyImageRecord(&copy, state->record);
    NameKey key = MakeNameKey((std::string(name) + ".imge").c_str());
    // RegisterImage takes over the copy's buffers or frees them when the name is taken, so nothing
    // is left to free here either way.
    RegisterImage(key.rs, key.js, key.h31, &copy);
}

BOOL PaintModule::DecodeImage(const uint8_t* data, uint32_t size, uint32_t typeHash, ImageRecord* out)
{
    if (!out) return FALSE;
    uint32_t decoder = DecoderFor(typeHash);
    if (decoder == 0 || !data) return FALSE;
    if (decoder == PPS_DECODER) return DecodePps(data, size, out);
    return DecodeWithLibrary(data, size, decoder, out);
}

// Decodes all the pixels before it returns. A palette block decodes but still answers FALSE, with
// its record already freed.
BOOL PaintModule::DecodePps(const uint8_t* data, uint32_t size, ImageRecord* out)
{
    if (!data || !out) return FALSE;
    if (DecodePpsImage(data, size, out) == 0) return FALSE;
    return !DropPaletteBlock(out);
}

BOOL PaintModule::DecodeImageBlock(uint8_t* data, uint32_t size, uint32_t typeHash, ImageRecord* out,
                                   const char* name)
{
    // Takes the block before the first check, so that each return gives it back. Ownership is
    // shared because a deferred decode may need the bytes after this method has returned.
    std::shared_ptr<uint8_t> file(data, FreeResourceData);
    if (!out) return FALSE;
    *out = ImageRecord{};
    if (!data || DecoderFor(typeHash) != PPS_DECODER) return DecodeImage(data, size, typeHash, out);
    PpsLayout layout;
    // Fills the record and the layout from the file; the pixels themselves are written later by
    // DecodePpsFrames.
    if (ReadPpsImage(data, size, out, &layout) == 0 || DropPaletteBlock(out)) return FALSE;
    // A picture of 64 x 64 at four bytes a pixel has exactly 16384 bytes and is deferred; one of
    // 64 x 63 is decoded here, so its damage is reported to the caller.
    if (out->pixelBytes < DEFERRED_DECODE_BYTES) {
        if (DecodePpsFrames(data, layout, *out)) return TRUE;
        ::FreeImageRecord(out);
        return FALSE;
    }
    // The lambda keeps the file's bytes until the pixels are written; the record's fields it reads do not change.
    DeferImagePixels(out->pixels, name ? name : "", [file, layout = std::move(layout), image = *out]() {
        // Writes into the buffer that out->pixels points to, since image is a plain copy of the
        // record and shares its buffers.
        return DecodePpsFrames(file.get(), layout, image);
    });
    // TRUE says here that the file's structure was accepted, not that its pixels have been
    // written.
    return TRUE;
}

// Takes over the record's buffers whatever the result: the cache holds them after TRUE, and they
// are freed after FALSE. The caller must free them in neither case. An id is used up even when the
// key is refused, and the first one given is 2.
BOOL PaintModule::RegisterImage(uint32_t key1, uint32_t key2, uint32_t key3, ImageRecord* record)
{
    if (!record) return FALSE;
    record->imageId = ++m_nLastImageId;
    record->registeredAt = Now();
    if (m_cache.Insert(NameKey{key1, key2, key3}, *record)) return TRUE;
    // The first image keeps the name; nothing else owns the new one's buffers.
    FreeImageRecord(record);
    return FALSE;
}

void PaintModule::FreeImage(const char* name)
{
    if (!name) return;
    NameKey key = MakeNameKey((std::string(name) + ".imge").c_str());
    ImageRecord* record = m_cache.Find(key);
    if (!record) return;
    // The buffers go first, while the cache still holds the record that points to them; the
    // pointer must not be used after Remove.
    FreeImageRecord(record);
    m_cache.Remove(key);
}

BOOL PaintModule::RefreshRef(CImageRef* reference)
{
    if (!reference) return FALSE;
    uint32_t id = reference->GetImageId();
    if (id == 0 || id == CANVAS_IMAGE_ID) return FALSE;
    uint32_t now = Now();
    // The unsigned difference stays right when the clock wraps. After a refresh at 5000, a call at
    // 5999 is refused and one at 6000 goes on.
    if (now - reference->GetLastRefresh() < PAINT_REFRESH_INTERVAL) return FALSE;
    // Set before the load is tried, so an image that cannot be loaded is also retried at most once
    // an interval.
    reference->SetLastRefresh(now);
    NameKey key = reference->GetNameKey();
    ImageRecord* record = m_cache.Find(key);
    if (!record) {
        if (!LoadImage(key)) return FALSE;
        record = m_cache.Find(key);
        if (!record) return FALSE;
    }
    // The reference takes the record's id with it, so it is valid again from now on.
    ImageRefState state = reference->GetState();
    // Only the record and its id change; the frame and the rest of the reference's state stay as
    // they were.
    state.record = record;
    state.imageId = record->imageId;
    reference->Assign(state);
    return TRUE;
}
