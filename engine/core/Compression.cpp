#include "engine/core/Compression.h"

#include <cstring>
#include <new>

#include <libdeflate.h>
#include <memory>
#include <zlib.h>

#include "engine/core/RunLog.h"

uint8_t* ZCompress(uint32_t* outLength, const uint8_t* source, uint32_t sourceLength)
{
    if (outLength) *outLength = 0;
    if (!outLength || (!source && sourceLength)) return nullptr;
    static const Bytef EMPTY = 0;
    if (!source) source = &EMPTY;
    // One try into zlib's bound: the output is the same whatever room it is given.
    uLongf bound = compressBound(sourceLength);
    uint8_t* work = new (std::nothrow) uint8_t[bound];
    if (!work) return nullptr;
    uLongf produced = bound;
    int rc = compress(work, &produced, source, sourceLength);
    if (rc != Z_OK) {
        delete[] work;
        ErrorLog("ZCompress failed (%d)", rc);
        return nullptr;
    }
    uint8_t* out = new (std::nothrow) uint8_t[produced ? produced : 1];
    if (out) {
        std::memcpy(out, work, produced);
        *outLength = static_cast<uint32_t>(produced);
    }
    delete[] work;
    return out;
}

uint8_t* ZUncompress(uint32_t* length, const uint8_t* source, uint32_t sourceLength)
{
    if (!length) return nullptr;
    uint32_t expected = *length;
    *length = 0;
    if (!source || sourceLength == 0) return nullptr;
    uint8_t* out = new (std::nothrow) uint8_t[expected ? expected : 1]();
    if (!out) return nullptr;
    uLongf produced = expected;
    int rc = uncompress(out, &produced, source, sourceLength);
    if (rc != Z_OK) {
        delete[] out;
        ErrorLog("ZUncompress failed (%d)", rc);
        return nullptr;
    }
    *length = static_cast<uint32_t>(produced);
    return out;
}

bool ZUncompressInto(uint8_t* out, uint32_t* length, const uint8_t* source, uint32_t sourceLength)
{
    if (!length) return false;
    const size_t room = *length;
    *length = 0;
    if (!out || !source || sourceLength == 0) return false;
    struct Free {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };
    // One for each call (a plain allocation of a few KiB): one kept for each thread would register its end with
    // the loader, whose lock a thread opening libraries at the start (the fonts', the display's) holds for
    // milliseconds.
    std::unique_ptr<libdeflate_decompressor, Free> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) return false;
    size_t produced = 0;
    const libdeflate_result rc =
        libdeflate_zlib_decompress(decompressor.get(), source, sourceLength, out, room, &produced);
    if (rc != LIBDEFLATE_SUCCESS) {
        ErrorLog("ZUncompress failed (%d)", static_cast<int>(rc));
        return false;
    }
    *length = static_cast<uint32_t>(produced);
    return true;
}
