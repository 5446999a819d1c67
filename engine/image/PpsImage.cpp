/*
 * Converts image records to and from a "pps" byte file: a header, an optional palette, a record
 * with one or two coded planes for each frame, and an optional hot spot. The encoder codes a frame
 * plain and, from the second frame on, also as an XOR difference from the frame before, and keeps
 * the smaller. Reading has two steps: ReadPpsImage checks the structure and allocates the pixels,
 * and DecodePpsFrames fills them later from the same file bytes, which must still exist then.
 * Frames are decoded in order, because a difference needs the finished frame before it in the same
 * pixel buffer.
 */
#include "engine/image/PpsImage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/Compression.h"
#include "engine/core/EngineFiles.h"
#include "engine/image/DeferredPixels.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Decoded images larger than this are refused rather than allocated.
constexpr uint64_t PPS_MAX_PIXEL_BYTES = uint64_t{1} << 28;

// Low byte first whatever the machine's byte order, and at any alignment: 0x1234 is stored as 34
// 12.
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p)
{
    // Each byte is widened before its shift; as a plain int, p[3] << 24 would reach the sign bit
    // for bytes from 128 up.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Either flag makes a pixel an index. They differ in how the file stores the palette: a block of
// fixed size, or paletteCount colour triples.
bool IsPalettedFlags(uint32_t flags) { return (flags & (IMAGE_FLAG_PPS_PALETTE_BLOCK | IMAGE_FLAG_PALETTED)) != 0; }

// Size of one uncompressed frame, in 64 bits so that callers can check products before narrowing.
// A 100 x 50 frame takes 5000 bytes as indices, 10000 as indices with alpha and 20000 as 32-bit
// pixels.
uint64_t FrameBytesOf(uint32_t flags, uint32_t width, uint32_t height)
{
    uint64_t n = static_cast<uint64_t>(width) * height;
    if (IsPalettedFlags(flags)) return n * ((flags & IMAGE_FLAG_ALPHA) ? 2 : 1);
    return n * 4;
}

// Run-length coding over units of `unit` bytes (1, or 3 for colour triples).
Bytes RleEncode(const uint8_t* data, uint32_t units, uint32_t unit)
{
    // Reads a unit as one integer for comparing; bytes the unit does not fill stay zero.
    auto value = [&](uint32_t i) {
        uint32_t v = 0;
        std::memcpy(&v, data + static_cast<size_t>(i) * unit, unit);
        return v;
    };
    // A unit that equals a neighbour is marked with its value and a presence bit; others with 0.
    std::vector<uint32_t> marks(units);
    // Marks turn both segment kinds into stretches of equal values: a run shares its unit's mark,
    // neighbouring lone units share 0. Bytes 5 5 5 7 8 get marks 6 6 6 0 0 and are coded 0C 05
    // (run of three) and 09 07 08 (two literals).
    for (uint32_t i = 0; i < units; ++i) {
        uint32_t v = value(i);
        bool same = (i > 0 && value(i - 1) == v) || (i + 1 < units && value(i + 1) == v);
        // Without the + 1 or the presence bit, a run of zero units would look like lone units and
        // be stored in full.
        marks[i] = same ? (unit == 1 ? v + 1 : (0x1000000u | v)) : 0;
    }
    Bytes out;
    uint32_t i = 0;
    // Each pass emits one segment; a stretch longer than PPS_RLE_MAX_SEGMENT goes on in the next.
    // The tag has room for 14 count bits, so that limit must not exceed 16383.
    while (i < units) {
        uint32_t count = 1;
        while (i + count < units && marks[i + count] == marks[i] && count < PPS_RLE_MAX_SEGMENT) ++count;
        bool run = marks[i] != 0;
        uint8_t kind = run ? 0 : 1;
        // The low two bits hold the kind. A longer count keeps its low six bits here, adds 2 to
        // the kind and puts the rest in a second byte: a run of 100 becomes 92 01, since 100 & 63
        // is 36 and 100 >> 6 is 1.
        if (count <= 63) {
            out.push_back(static_cast<uint8_t>((count << 2) | kind));
        } else {
            out.push_back(static_cast<uint8_t>(((count & 63) << 2) | (kind + 2)));
            out.push_back(static_cast<uint8_t>(count >> 6));
        }
        const uint8_t* from = data + static_cast<size_t>(i) * unit;
        out.insert(out.end(), from, from + static_cast<size_t>(run ? 1 : count) * unit);
        i += count;
    }
    return out;
}

Bytes RleEncodeBytes(const uint8_t* data, uint32_t length) { return RleEncode(data, length, 1); }

// Decodes into at most outLength bytes; stops at the end of the input or of the output. Answers the bytes written.
uint32_t RleDecode(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t outLength, uint32_t unit)
{
    uint32_t pos = 0, written = 0;
    while (pos < inLength && written < outLength) {
        uint8_t tag = in[pos++];
        uint32_t kind = tag & 3;
        uint32_t count = tag >> 2;
        if (kind >= 2) {
            // A cut-off tag ends decoding without an error; DecodePlane zeroes what is left of the
            // plane.
            if (pos >= inLength) return written;
            count |= static_cast<uint32_t>(in[pos++]) << 6;
        }
        if (kind == 0 || kind == 2) {
            // pos never passes inLength, so the difference cannot wrap.
            if (inLength - pos < unit) return written;
            // A run too long for the output is cut at the last whole unit.
            for (uint32_t c = 0; c < count && outLength - written >= unit; ++c, written += unit)
                std::memcpy(out + written, in + pos, unit);
            pos += unit;
        } else {
            for (uint32_t c = 0; c < count; ++c) {
                // Checked for each unit, so a truncated literal segment still yields its whole
                // units.
                if (inLength - pos < unit || outLength - written < unit) return written;
                std::memcpy(out + written, in + pos, unit);
                written += unit;
                pos += unit;
            }
        }
    }
    return written;
}

bool ZlibEncodePlane(const uint8_t* data, uint32_t length, Bytes* out)
{
    uint32_t produced = 0;
    // The unique_ptr owns the compressed buffer and releases it with delete[] once its bytes are
    // copied.
    std::unique_ptr<uint8_t[]> z(ZCompress(&produced, data, length));
    if (!z) return false;
    out->assign(z.get(), z.get() + produced);
    return true;
}

// Run-length or zlib, whichever is shorter (run-length on a tie); answers the frame flag of the choice.
uint32_t EncodePlaneBest(const uint8_t* data, uint32_t units, uint32_t unit, Bytes* out)
{
    Bytes rle = RleEncode(data, units, unit);
    Bytes z;
    // A zlib failure falls back to run-length instead of failing the frame. The returned flag has
    // to reach the frame record, because DecodePpsFrame picks the plane's decoder by it.
    if (!ZlibEncodePlane(data, units * unit, &z) || rle.size() <= z.size()) {
        *out = std::move(rle);
        return PPS_FRAME_RLE;
    }
    *out = std::move(z);
    return PPS_FRAME_ZLIB;
}

// Colour triples and alpha bytes of 32-bit pixels; index and alpha bytes of paletted pixels with alpha.
void SplitPixels(const uint8_t* frame, uint32_t pixels, bool paletted, Bytes* a, Bytes* b)
{
    // The last byte of each pixel goes to b, the rest to a: pixels 10 20 30 FF and 11 21 31 FF
    // give a = 10 20 30 11 21 31 and b = FF FF. Constant alpha thus becomes a single long run.
    uint32_t unit = paletted ? 2 : 4;
    a->resize(static_cast<size_t>(pixels) * (unit - 1));
    b->resize(pixels);
    for (uint32_t i = 0; i < pixels; ++i) {
        const uint8_t* p = frame + static_cast<size_t>(i) * unit;
        std::memcpy(a->data() + static_cast<size_t>(i) * (unit - 1), p, unit - 1);
        (*b)[i] = p[unit - 1];
    }
}

// The colour plane may lie in the frame itself, from its byte `pixels` on: a pixel's colour is read before its
// bytes are written, and pixel i ends at or before the colour of pixel i + 1 begins.
void JoinPixels(const uint8_t* a, const uint8_t* b, uint32_t pixels, bool paletted, uint8_t* frame)
{
    const uint32_t unit = paletted ? 2 : 4;
    // Must run forwards when a lies inside the frame. With four 32-bit pixels the plane starts at
    // byte 4: pixel 0 reads bytes 4 to 6 and writes 0 to 3, pixel 3 reads 13 to 15 and writes 12
    // to 15. That last overlap is why the colour passes through a local copy.
    for (uint32_t i = 0; i < pixels; ++i) {
        uint8_t colour[3];
        std::memcpy(colour, a + static_cast<size_t>(i) * (unit - 1), unit - 1);
        uint8_t* p = frame + static_cast<size_t>(i) * unit;
        std::memcpy(p, colour, unit - 1);
        p[unit - 1] = b ? b[i] : 255;
    }
}

// The coded form of one frame. a holds the colour or index plane, or the whole frame under
// PPS_METHOD_RAW; b holds the alpha plane and stays empty without one. ok turns false when zlib
// fails, and the sizes then mean nothing.
struct EncodedFrame {
    PpsFrameRecord record{};
    Bytes a;
    Bytes b;
    bool ok = true;
    uint64_t Size() const { return static_cast<uint64_t>(a.size()) + b.size(); }
};

// One trial of one frame, plain (prev null) or as the difference from prev.
EncodedFrame EncodeFrame(const ImageRecord& image, const uint8_t* cur, const uint8_t* prev, uint8_t method,
                         uint32_t frameBytes)
{
    EncodedFrame f;
    bool paletted = IsPalettedFlags(image.flags);
    bool alpha = (image.flags & IMAGE_FLAG_ALPHA) != 0;
    f.record.frameBytes = frameBytes;
    f.record.frameFlags = paletted ? PPS_FRAME_PALETTED : 0;
    // A copy, because the XOR below alters it while cur must stay intact to serve as prev for the
    // next frame.
    Bytes work(cur, cur + frameBytes);
    if (prev) {
        f.record.frameFlags |= PPS_FRAME_DELTA;
        // Unchanged bytes become 0, so still areas turn into long runs. The same XOR undoes it: 15
        // ^ 12 is 3, and 3 ^ 12 is 15 again.
        for (uint32_t i = 0; i < frameBytes; ++i) work[i] ^= prev[i];
    }
    if (alpha) f.record.frameFlags |= PPS_FRAME_ALPHA;
    uint32_t pixels = static_cast<uint32_t>(image.width) * image.height;

    if (method == PPS_METHOD_RAW) {
        f.a = std::move(work);
    } else if (method >= PPS_METHOD_RLE && method <= PPS_METHOD_BEST) {
        Bytes planeA, planeB;
        uint32_t unit = 1;
        if (paletted && !alpha) {
            planeA = std::move(work);
        } else {
            // 32-bit pixels are split even without the alpha flag. planeB is then dropped, so
            // their fourth bytes are not stored and come back as 255.
            SplitPixels(work.data(), pixels, paletted, &planeA, &planeB);
            if (!paletted) unit = 3;
        }
        uint32_t units = static_cast<uint32_t>(planeA.size() / unit);
        switch (method) {
        case PPS_METHOD_RLE:
        case PPS_METHOD_RLE_ZLIB:
            f.a = RleEncode(planeA.data(), units, unit);
            break;
        case PPS_METHOD_ZLIB:
            f.ok = ZlibEncodePlane(planeA.data(), static_cast<uint32_t>(planeA.size()), &f.a);
            break;
        default:
            f.record.frameFlags |= EncodePlaneBest(planeA.data(), units, unit, &f.a);
            break;
        }
        // Alpha is run-length coded under PPS_METHOD_RLE and zlib coded under the other plane
        // methods, whatever the colour plane chose. zlibB in DecodePpsFrame mirrors this rule, so
        // the two must change together.
        if (alpha) {
            if (method == PPS_METHOD_RLE)
                f.b = RleEncodeBytes(planeB.data(), static_cast<uint32_t>(planeB.size()));
            else
                f.ok = ZlibEncodePlane(planeB.data(), static_cast<uint32_t>(planeB.size()), &f.b) && f.ok;
        }
    }
    f.record.sizeA = static_cast<uint32_t>(f.a.size());
    f.record.sizeB = static_cast<uint32_t>(f.b.size());
    return f;
}

// Decodes one plane of `length` bytes (run-length units of `unit` bytes, or zlib) into out, whatever it held: what
// the stream leaves of it is zeroed. False for damaged zlib.
bool DecodePlane(const uint8_t* in, uint32_t inLength, bool zlib, uint32_t unit, uint8_t* out, uint32_t length)
{
    uint32_t produced = 0;
    bool ok = true;
    if (!zlib) {
        produced = RleDecode(in, inLength, out, length, unit);
    } else if (inLength == 0) {
        // An empty stream is valid only for an empty plane and never reaches the inflater.
        ok = length == 0;
    } else {
        // Passes in the room available in out; after the call it counts as the number of bytes
        // written.
        produced = length;
        ok = ZUncompressInto(out, &produced, in, inLength);
    }
    if (ok && produced < length) std::memset(out + produced, 0, length - produced);
    return ok;
}

// Rebuilds one frame of record.frameBytes bytes: decodes its planes, joins them into pixels, then
// undoes the difference. prev is the finished frame before it, or null for the first. False means
// a damaged plane, a size that does not fit, or no memory for alpha.
bool DecodePpsFrame(const uint8_t* planeA, const uint8_t* planeB, const uint8_t* prev, uint8_t* frame,
                    const ImageRecord& image, const PpsFrameRecord& record, uint8_t method)
{
    uint32_t frameBytes = record.frameBytes;
    uint32_t pixels = static_cast<uint32_t>(image.width) * image.height;
    bool paletted = (record.frameFlags & PPS_FRAME_PALETTED) != 0;
    bool alpha = (record.frameFlags & PPS_FRAME_ALPHA) != 0;
    const bool planes = method >= PPS_METHOD_RLE && method <= PPS_METHOD_BEST;
    // Every kind writes every byte of the frame: the planes zero what their streams leave.
    if (method == PPS_METHOD_RAW) {
        // A raw plane longer than the frame is cut, and a shorter one is padded with zeroes.
        const uint32_t n = std::min(record.sizeA, frameBytes);
        std::memcpy(frame, planeA, n);
        std::memset(frame + n, 0, frameBytes - n);
    } else if (!planes) {
        std::memset(frame, 0, frameBytes);
    } else {
        bool zlibA = method == PPS_METHOD_ZLIB || (method == PPS_METHOD_BEST && (record.frameFlags & PPS_FRAME_ZLIB));
        bool zlibB = method != PPS_METHOD_RLE;
        if (paletted && !alpha) {
            if (!DecodePlane(planeA, record.sizeA, zlibA, 1, frame, frameBytes)) return false;
        } else {
            // The frame's shape decides the planes; a frame record that says otherwise is refused.
            uint32_t unitA = paletted ? 1 : 3;
            if (static_cast<uint64_t>(pixels) * (unitA + 1) != frameBytes) return false;
            // The colour plane is decoded into the frame's last bytes and joined forwards in place; only the
            // alpha plane needs a buffer of its own. Each is written whole by its decoding.
            const size_t nA = static_cast<size_t>(pixels) * unitA;
            // After the size check the plane ends exactly at the frame's end: 100 pixels of 32
            // bits make 400 bytes, with the 300 colour bytes at 100 to 399.
            uint8_t* a = frame + pixels;
            std::unique_ptr<uint8_t[]> b;
            if (!DecodePlane(planeA, record.sizeA, zlibA, unitA, a, static_cast<uint32_t>(nA))) return false;
            // Without alpha b stays null, which JoinPixels turns into 255 for each pixel.
            if (alpha) {
                b.reset(new (std::nothrow) uint8_t[pixels]);
                if (!b || !DecodePlane(planeB, record.sizeB, zlibB, 1, b.get(), pixels)) return false;
            }
            JoinPixels(a, b.get(), pixels, paletted, frame);
        }
    }
    // A first frame marked as a difference has no predecessor and is taken as plain.
    if ((record.frameFlags & PPS_FRAME_DELTA) && prev) {
        // Without an alpha plane a 32-bit frame is opaque: the difference covers its colour bytes only, or
        // every later frame would come out transparent.
        bool opaque = method != PPS_METHOD_RAW && !paletted && !alpha;
        // In the opaque case byte 3 of each pixel is 255 in both frames, and 255 ^ 255 would make
        // it 0. Raw frames were differenced whole, so there every byte is restored.
        for (uint32_t i = 0; i < frameBytes; ++i)
            if (!opaque || (i & 3) != 3) frame[i] ^= prev[i];
    }
    return true;
}

}  // namespace

// Returns a new[] buffer that the caller must release, or null with *outSize at 0. paletteBlock is
// read only for images with the palette block flag; if it is null, the block is written as zeroes.
uint8_t* EncodePpsImage(const ImageRecord* image, const uint8_t* paletteBlock, uint8_t method, uint32_t* outSize)
{
    if (outSize) *outSize = 0;
    if (!image || !image->pixels || image->width == 0 || image->height == 0 || image->frameCount == 0) return nullptr;
    // Pixels can be allocated well before they are decoded, so none are read until this agrees.
    if (!ImagePixelsReady(image->pixels)) return nullptr;
    uint64_t frameBytes64 = FrameBytesOf(image->flags, image->width, image->height);
    // Guarantees that each frame the loop reads lies inside the pixel buffer.
    if (frameBytes64 * image->frameCount > image->pixelBytes) return nullptr;
    uint32_t frameBytes = static_cast<uint32_t>(frameBytes64);
    bool paletteBlockKind = (image->flags & IMAGE_FLAG_PPS_PALETTE_BLOCK) != 0;
    bool withPalette = !paletteBlockKind && (image->flags & IMAGE_FLAG_PALETTED);
    uint32_t paletteCount = std::min<uint32_t>(image->paletteCount, IMAGE_MAX_PALETTE);
    // The header then announces no entries, matching the empty palette that is written.
    if (withPalette && !image->palette) paletteCount = 0;

    uint64_t fileSize = PPS_HEADER_SIZE;
    if (paletteBlockKind)
        fileSize += PPS_PALETTE_BLOCK_SIZE;
    else if (withPalette)
        fileSize += 3 * paletteCount;

    std::vector<EncodedFrame> frames;
    frames.reserve(image->frameCount);
    const uint8_t* cur = image->pixels;
    const uint8_t* prev = nullptr;
    uint64_t pixelBytes = 0;
    for (uint32_t i = 0; i < image->frameCount; ++i) {
        EncodedFrame plain = EncodeFrame(*image, cur, nullptr, method, frameBytes);
        if (prev) {
            EncodedFrame delta = EncodeFrame(*image, cur, prev, method, frameBytes);
            // A difference must be strictly smaller, so a tie keeps the plain frame, which does
            // not depend on its predecessor. Raw sizes are equal, so raw frames are always plain.
            if (delta.ok && delta.Size() < plain.Size()) plain = std::move(delta);
        }
        if (!plain.ok) return nullptr;
        if (image->frameCount > 1 && (image->flags & IMAGE_FLAG_FRAME_DELAYS) && image->frameDelays)
            plain.record.delay = image->frameDelays[i];
        pixelBytes += frameBytes;
        // The next frame is compared with this source frame, not with a decoded copy; that works
        // because every stored byte is coded without loss.
        if (pixelBytes < image->pixelBytes) {
            prev = cur;
            cur += frameBytes;
        }
        fileSize += PPS_FRAME_RECORD_SIZE + plain.Size();
        frames.push_back(std::move(plain));
    }
    if (image->flags & IMAGE_FLAG_HOT_SPOT) fileSize += 4;
    // The header holds the size in 32 bits; the sum is kept in 64 so that it cannot wrap before
    // this test.
    if (fileSize > 0xFFFFFFFFu) return nullptr;

    uint8_t* file = new (std::nothrow) uint8_t[fileSize];
    if (!file) return nullptr;
    // Gives the header bytes that no field below fills, such as 14 and 15, a fixed value.
    std::memset(file, 0, PPS_HEADER_SIZE);
    std::memcpy(file, "pps", 3);
    file[3] = method;
    Put32(file + 4, image->flags);
    Put16(file + 8, image->frameCount);
    Put16(file + 10, image->width);
    Put16(file + 12, image->height);
    Put32(file + 16, image->colorKey);
    Put32(file + 20, static_cast<uint32_t>(pixelBytes));
    Put32(file + 24, static_cast<uint32_t>(fileSize));
    Put16(file + 28, static_cast<uint16_t>(paletteCount));
    uint8_t* p = file + PPS_HEADER_SIZE;
    if (paletteBlockKind) {
        if (paletteBlock)
            std::memcpy(p, paletteBlock, PPS_PALETTE_BLOCK_SIZE);
        else
            std::memset(p, 0, PPS_PALETTE_BLOCK_SIZE);
        p += PPS_PALETTE_BLOCK_SIZE;
    } else if (withPalette) {
        std::memcpy(p, image->palette, 3 * paletteCount);
        p += 3 * paletteCount;
    }
    // Record, plane a, plane b, with no padding: ReadPpsImage walks the same order and finds b
    // only through sizeA.
    for (const EncodedFrame& f : frames) {
        Put32(p, f.record.frameFlags);
        Put32(p + 4, f.record.delay);
        Put32(p + 8, f.record.sizeA);
        Put32(p + 12, f.record.sizeB);
        Put32(p + 16, f.record.frameBytes);
        p += PPS_FRAME_RECORD_SIZE;
        // An empty vector may have a null data pointer, which memcpy must not get even for zero
        // bytes.
        if (!f.a.empty()) std::memcpy(p, f.a.data(), f.a.size());
        p += f.a.size();
        if (!f.b.empty()) std::memcpy(p, f.b.data(), f.b.size());
        p += f.b.size();
    }
    // X goes in the high half and Y in the low: (-1, 5) becomes 0xFFFF0005. Y is cut to 16 bits
    // first, or a negative Y would spread its sign over X.
    if (image->flags & IMAGE_FLAG_HOT_SPOT)
        Put32(p, (static_cast<uint32_t>(static_cast<uint16_t>(image->hotSpotX)) << 16) |
                     static_cast<uint16_t>(image->hotSpotY));
    if (outSize) *outSize = static_cast<uint32_t>(fileSize);
    return file;
}

// Checks the structure without decoding a plane and answers the pixel byte count, or 0 with *out
// and *layout empty. On success the caller owns pixels, palette and frameDelays, all from new[],
// and the pixels hold nothing usable until DecodePpsFrames has run.
uint32_t ReadPpsImage(const uint8_t* file, uint32_t size, ImageRecord* out, PpsLayout* layout)
{
    if (!out || !layout) return 0;
    *out = ImageRecord{};
    *layout = PpsLayout{};
    if (!file || size < PPS_HEADER_SIZE || std::memcmp(file, "pps", 3) != 0) return 0;
    uint8_t method = file[3];
    uint32_t flags = Get32(file + 4);
    uint16_t frameCount = Get16(file + 8);
    uint16_t width = Get16(file + 10);
    uint16_t height = Get16(file + 12);
    uint32_t colorKey = Get32(file + 16);
    uint32_t pixelBytes = Get32(file + 20);
    uint32_t fileSize = Get32(file + 24);
    uint16_t paletteCount = Get16(file + 28);

    // Everything below is read inside the file's own length, which must lie inside the data.
    if (fileSize < PPS_HEADER_SIZE || fileSize > size) return 0;
    if (frameCount == 0 || width == 0 || height == 0 || paletteCount > IMAGE_MAX_PALETTE) return 0;
    uint64_t frameBytes = FrameBytesOf(flags, width, height);
    // The 64-bit product stays below 2^50, so it cannot wrap, and matching the 32-bit field proves
    // that one frame's size fits 32 bits too. The limit of 2^28 bytes still admits one 32-bit
    // frame of 16384 x 4096.
    if (frameBytes * frameCount != pixelBytes || pixelBytes > PPS_MAX_PIXEL_BYTES) return 0;

    ImageRecord image{};
    image.width = width;
    image.height = height;
    image.pixelBytes = pixelBytes;
    image.colorKey = colorKey;
    image.frameCount = frameCount;
    image.flags = flags;
    image.paletteCount = paletteCount;
    image.framesPerRow = 1;

    // Works at any stage: arrays not yet allocated are null, and delete[] ignores null. *out was
    // reset at the start and is assigned only on success, so it never holds a freed pointer.
    auto fail = [&image, layout]() {
        delete[] image.frameDelays;
        delete[] image.palette;
        delete[] image.pixels;
        *layout = PpsLayout{};
        return 0u;
    };

    uint32_t pos = PPS_HEADER_SIZE;
    // Tested before IMAGE_FLAG_PALETTED, as in the encoder, so a file with both flags is read the
    // way it was written.
    if (flags & IMAGE_FLAG_PPS_PALETTE_BLOCK) {
        // Here and below the room left is computed as fileSize - pos. pos never passes fileSize,
        // so this cannot wrap, while pos plus a size from the file could.
        if (fileSize - pos < PPS_PALETTE_BLOCK_SIZE) return fail();
        // Readers take a palette as up to 256 entries: keep the block at the front of a full table.
        image.palette = new uint8_t[IMAGE_MAX_PALETTE * 3]();
        std::memcpy(image.palette, file + pos, PPS_PALETTE_BLOCK_SIZE);
        pos += PPS_PALETTE_BLOCK_SIZE;
        // Keeps the stored key from being taken for a transparent index when the image declares
        // none.
        if (!(flags & IMAGE_FLAG_COLOR_KEY)) image.colorKey = IMAGE_NO_TRANSPARENT_INDEX;
    } else if (flags & IMAGE_FLAG_PALETTED) {
        if (fileSize - pos < 3u * paletteCount) return fail();
        // The table has full size and starts zeroed, so an index beyond paletteCount reads black
        // instead of running past the array.
        image.palette = new uint8_t[IMAGE_MAX_PALETTE * 3]();
        std::memcpy(image.palette, file + pos, 3u * paletteCount);
        pos += 3u * paletteCount;
    }
    if (flags & IMAGE_FLAG_FRAME_DELAYS) image.frameDelays = new uint32_t[frameCount]();

    layout->method = method;
    layout->frames.reserve(frameCount);
    for (uint32_t i = 0; i < frameCount; ++i) {
        if (fileSize - pos < PPS_FRAME_RECORD_SIZE) return fail();
        PpsLayout::Frame frame;
        PpsFrameRecord& record = frame.record;
        record.frameFlags = Get32(file + pos);
        record.delay = Get32(file + pos + 4);
        record.sizeA = Get32(file + pos + 8);
        record.sizeB = Get32(file + pos + 12);
        record.frameBytes = Get32(file + pos + 16);
        pos += PPS_FRAME_RECORD_SIZE;
        // Equal sizes let DecodePpsFrames step through the pixels by a fixed amount and let a
        // difference read as many bytes from the frame before.
        if (record.frameBytes != frameBytes) return fail();
        // Added in 64 bits: sizes 0xFFFFFFFF and 2 would wrap to 1 in 32 and pass. After this
        // check the 32-bit sum that advances pos is exact.
        if (static_cast<uint64_t>(record.sizeA) + record.sizeB > fileSize - pos) return fail();
        // The frame's kind comes from the image: a record cannot make a 32-bit frame paletted.
        record.frameFlags &= ~(PPS_FRAME_PALETTED | PPS_FRAME_ALPHA);
        if (IsPalettedFlags(flags)) record.frameFlags |= PPS_FRAME_PALETTED;
        if (flags & IMAGE_FLAG_ALPHA) record.frameFlags |= PPS_FRAME_ALPHA;
        if (image.frameDelays) image.frameDelays[i] = record.delay;
        // Plane a starts here and plane b at offset + sizeA. An offset, unlike a pointer, does not
        // tie the layout to one address of the file data.
        frame.offset = pos;
        layout->frames.push_back(frame);
        pos += record.sizeA + record.sizeB;
    }
    if (flags & IMAGE_FLAG_HOT_SPOT) {
        if (fileSize - pos < 4) return fail();
        uint32_t hot = Get32(file + pos);
        // The 16-bit cast restores the sign: 0xFFFF0005 gives -1 and 5.
        image.hotSpotX = static_cast<int16_t>(hot >> 16);
        image.hotSpotY = static_cast<int16_t>(hot & 0xFFFF);
    }
    // Allocated last, so a malformed file is refused before this memory is claimed. It is left
    // unset because decoding writes every byte, or zeroes them all on failure.
    image.pixels = new (std::nothrow) uint8_t[pixelBytes];
    if (!image.pixels) return fail();
    *out = image;
    return pixelBytes;
}

// Second step of reading: file and layout must be those ReadPpsImage worked on, since offsets and
// sizes are not checked again. The record is const, but the buffer its pixels point to is written.
bool DecodePpsFrames(const uint8_t* file, const PpsLayout& layout, const ImageRecord& image)
{
    if (!file || !image.pixels) return false;
    const uint32_t frameBytes = image.frameCount ? image.pixelBytes / image.frameCount : 0;
    uint8_t* frame = image.pixels;
    const uint8_t* prev = nullptr;
    for (const PpsLayout::Frame& f : layout.frames) {
        if (!DecodePpsFrame(file + f.offset, file + f.offset + f.record.sizeA, prev, frame, image, f.record,
                            layout.method)) {
            // Whoever still reads a damaged picture's pixels reads zeroes, not what the heap held.
            std::memset(image.pixels, 0, image.pixelBytes);
            return false;
        }
        // prev points into the output itself, so finished frames must not be changed while later
        // ones are decoded.
        prev = frame;
        frame += frameBytes;
    }
    return true;
}

uint32_t DecodePpsImage(const uint8_t* file, uint32_t size, ImageRecord* out)
{
    PpsLayout layout;
    const uint32_t pixelBytes = ReadPpsImage(file, size, out, &layout);
    // ReadPpsImage has already released its arrays here; only a failure in the second step leaves
    // some to free.
    if (pixelBytes == 0) return 0;
    if (!DecodePpsFrames(file, layout, *out)) {
        delete[] out->frameDelays;
        delete[] out->palette;
        delete[] out->pixels;
        *out = ImageRecord{};
        return 0;
    }
    return pixelBytes;
}

// The length comes from the header's size field at byte 24, so the buffer must hold at least that
// many bytes, as one from EncodePpsImage does. Answers 0 for refused input, otherwise the result
// of WriteWholeFile.
int SavePpsFile(const uint8_t* file, const char* path)
{
    if (!file || !path || std::memcmp(file, "pps", 3) != 0) return 0;
    return WriteWholeFile(path, file, Get32(file + 24));
}
