/*
 * Turns a byte block into a zlib stream and back, collecting the output in a vector. RunCompressor
 * picks the direction from the flags and passes the work to a wrapper that clears the output and
 * checks the input, which in turn runs a block-by-block zlib loop. Each call sets up and ends its
 * own z_stream, so no dictionary or state carries over between messages. After a failure the
 * vector may still hold partial output.
 */
#include "net/ZebZipFilter.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "net/CodecStageHeader.h"

namespace {

constexpr size_t DEFLATE_IN_BLOCK = 32768;
constexpr size_t DEFLATE_OUT_WINDOW = 4096;
constexpr size_t INFLATE_IN_BLOCK = 4096;
constexpr size_t INFLATE_OUT_WINDOW = 32768;

// The peer's inflater reads what a sync flush gives; the stream is never finished on purpose.
BOOL ZlibDeflateStream(const BYTE* pIn, size_t nLength, std::vector<BYTE>& out)
{
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) return FALSE;
    BYTE window[DEFLATE_OUT_WINDOW];
    BOOL bOk = TRUE;
    size_t nPos = 0;
    while (bOk && nPos < nLength) {
        size_t nBlock = std::min(DEFLATE_IN_BLOCK, nLength - nPos);
        zs.next_in = const_cast<Bytef*>(pIn + nPos);
        zs.avail_in = static_cast<uInt>(nBlock);
        nPos += nBlock;
        do {
            zs.next_out = window;
            zs.avail_out = sizeof(window);
            // Every input block ends in a sync flush, so 70000 bytes go in as 32768, 32768 and
            // 4464, each flushed to a byte boundary. A full window means output may be pending,
            // hence another call; Z_BUF_ERROR then only says nothing was left.
            int rc = deflate(&zs, Z_SYNC_FLUSH);
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                bOk = FALSE;
                break;
            }
            out.insert(out.end(), window, window + (sizeof(window) - zs.avail_out));
            if (rc == Z_BUF_ERROR) break;
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    return bOk;
}

// Running out of input counts as success, because the peer's stream carries no end mark. If
// Z_STREAM_END does come, the bytes after it are ignored.
BOOL ZlibInflateStream(const BYTE* pIn, size_t nLength, std::vector<BYTE>& out, size_t nMaxOut)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return FALSE;
    std::vector<BYTE> window(INFLATE_OUT_WINDOW);
    BOOL bOk = TRUE;
    bool bEnd = false;
    size_t nPos = 0;
    while (bOk && !bEnd && nPos < nLength) {
        size_t nBlock = std::min(INFLATE_IN_BLOCK, nLength - nPos);
        zs.next_in = const_cast<Bytef*>(pIn + nPos);
        zs.avail_in = static_cast<uInt>(nBlock);
        nPos += nBlock;
        do {
            zs.next_out = window.data();
            zs.avail_out = static_cast<uInt>(window.size());
            int rc = inflate(&zs, Z_SYNC_FLUSH);
            if (rc != Z_OK && rc != Z_BUF_ERROR && rc != Z_STREAM_END) {
                bOk = FALSE;
                break;
            }
            size_t nGot = window.size() - zs.avail_out;
            // Checked before the append, so out never grows past nMaxOut: with a limit of 40000, a
            // first window of 32768 fits and a second of 7233 fails the whole call.
            if (out.size() + nGot > nMaxOut) {
                bOk = FALSE;
                break;
            }
            out.insert(out.end(), window.data(), window.data() + nGot);
            if (rc == Z_STREAM_END) {
                bEnd = true;
                break;
            }
            if (rc == Z_BUF_ERROR) break;
        } while (zs.avail_out == 0);
    }
    inflateEnd(&zs);
    return bOk;
}

} // namespace

BOOL ZlibCompressBytes(const BYTE* pIn, DWORD nLength, std::vector<BYTE>& out)
{
    // Cleared before pIn is read, so pIn must not point into out. Empty input yields no output and
    // therefore FALSE.
    out.clear();
    if (nLength && !pIn) return FALSE;
    if (!ZlibDeflateStream(pIn, nLength, out)) return FALSE;
    return out.empty() ? FALSE : TRUE;
}

BOOL ZlibUncompressBytes(const BYTE* pIn, DWORD nLength, std::vector<BYTE>& out, DWORD nMaxOut)
{
    out.clear();
    if (!pIn || nLength == 0) return FALSE;
    if (!ZlibInflateStream(pIn, nLength, out, nMaxOut)) return FALSE;
    return out.empty() ? FALSE : TRUE;
}

BOOL RunCompressor(const BYTE* pIn, DWORD nLength, std::vector<BYTE>& out, DWORD* pnOutLength, DWORD dwFlags)
{
    if (!(dwFlags & CODEC_FLAG_ZLIB) || !pnOutLength) return FALSE;
    bool bEncode = (dwFlags & CODEC_MODE_ENCODE) != 0;
    bool bDecode = (dwFlags & CODEC_MODE_DECODE) != 0;
    // Both mode bits set, or neither, is refused.
    if (bEncode == bDecode) return FALSE;
    BOOL bOk = bEncode ? ZlibCompressBytes(pIn, nLength, out)
                       : ZlibUncompressBytes(pIn, nLength, out, std::min(*pnOutLength, CODEC_MAX_MESSAGE));
    if (!bOk || out.size() > 0xFFFFFFFFu) return FALSE;
    *pnOutLength = static_cast<DWORD>(out.size());
    return TRUE;
}
