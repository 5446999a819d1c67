#include "net/ZebPacketCodec.h"

#include <vector>

#include "net/CodecStageHeader.h"
#include "net/WireBytes.h"

namespace {

void WrapStage(CZebBuffer& buffer, DWORD dwFlags, DWORD nOriginal, const BYTE* pData, size_t nData)
{
    CodecStageHeader header{dwFlags, nOriginal, 0, 0, static_cast<DWORD>(nData)};
    CZebBuffer out;
    out.Append(&header, sizeof(header));
    out.Append(pData, nData);
    buffer = std::move(out);
}

// Written field by field where it goes: a header made on the stack and copied in whole would be read back wider
// than it was written, which the processor cannot forward from its stores.
BOOL PrependStageHeader(CZebBuffer& buffer, DWORD dwFlags, DWORD nOriginal, DWORD nStored)
{
    BYTE* p = buffer.PrependRoom(sizeof(CodecStageHeader));
    if (!p) return FALSE;
    WriteLE32(p + offsetof(CodecStageHeader, dwFlags), dwFlags);
    WriteLE32(p + offsetof(CodecStageHeader, dwOriginalLength), nOriginal);
    WriteLE32(p + offsetof(CodecStageHeader, dwReserved0), 0);
    WriteLE32(p + offsetof(CodecStageHeader, dwReserved1), 0);
    WriteLE32(p + offsetof(CodecStageHeader, dwStoredLength), nStored);
    return TRUE;
}

// The zero bytes the cipher's padded last block is made in.
const BYTE ZERO_BLOCK[16] = {};

BOOL ReadStageHeader(const CZebBuffer& buffer, CodecStageHeader& header)
{
    if (buffer.GetSize() < sizeof(CodecStageHeader)) return FALSE;
    const BYTE* p = buffer.GetData();
    header.dwFlags = ReadLE32(p);
    header.dwOriginalLength = ReadLE32(p + 4);
    header.dwReserved0 = ReadLE32(p + 8);
    header.dwReserved1 = ReadLE32(p + 12);
    header.dwStoredLength = ReadLE32(p + 16);
    return TRUE;
}

enum class StageRead { Broken, Stored, Transformed };

// A received stage follows its own flags: stored data is taken as it stands (the header is dropped); transformed
// data must be exactly its stored length.
StageRead ReadStage(CZebBuffer& buffer, CodecStageHeader& header)
{
    if (!ReadStageHeader(buffer, header)) return StageRead::Broken;
    if (header.dwFlags == 0) {
        buffer.Discard(sizeof(CodecStageHeader));
        return StageRead::Stored;
    }
    if (buffer.GetSize() - sizeof(CodecStageHeader) != header.dwStoredLength) return StageRead::Broken;
    return StageRead::Transformed;
}

} // namespace

CZebPacketCodec::CZebPacketCodec(const BYTE* pKey, DWORD nKeyBits, DWORD dwCipherFlags, DWORD dwCompressFlags)
    : m_pKey(pKey), m_nKeyBits(nKeyBits), m_dwCipherFlags(dwCipherFlags), m_dwCompressFlags(dwCompressFlags)
{
}

BOOL CZebPacketCodec::SetParams(const BYTE* pKey, DWORD nKeyBits, DWORD dwCipherFlags, DWORD dwCompressFlags)
{
    m_pKey = pKey;
    m_nKeyBits = nKeyBits;
    m_dwCipherFlags = dwCipherFlags;
    m_dwCompressFlags = dwCompressFlags;
    return TRUE;
}

BOOL CZebPacketCodec::Process(CZebBuffer& buffer, DWORD dwMode)
{
    if (dwMode == CODEC_MODE_ENCODE) return ZipStage(buffer, dwMode) && CipherStage(buffer, dwMode);
    if (dwMode == CODEC_MODE_DECODE) return CipherStage(buffer, dwMode) && ZipStage(buffer, dwMode);
    return FALSE;
}

BOOL CZebPacketCodec::ZipStage(CZebBuffer& buffer, DWORD dwMode)
{
    if (dwMode == CODEC_MODE_ENCODE) {
        size_t n = buffer.GetSize();
        if (n > CODEC_MAX_MESSAGE) return FALSE;
        if (m_dwCompressFlags != 0) {
            std::vector<BYTE> out;
            DWORD nOut = 0;
            if (RunCompressor(buffer.GetData(), static_cast<DWORD>(n), out, &nOut,
                              m_dwCompressFlags | CODEC_MODE_ENCODE)) {
                WrapStage(buffer, m_dwCompressFlags, static_cast<DWORD>(n), out.data(), out.size());
                return TRUE;
            }
        }
        // Storing is the fallback when compression fails.
        return PrependStageHeader(buffer, 0, static_cast<DWORD>(n), static_cast<DWORD>(n));
    }
    if (dwMode != CODEC_MODE_DECODE) return FALSE;

    CodecStageHeader header;
    StageRead read = ReadStage(buffer, header);
    if (read != StageRead::Transformed) return read == StageRead::Stored;
    size_t nRest = header.dwStoredLength;
    std::vector<BYTE> out;
    DWORD nOut = header.dwOriginalLength;
    if (!RunCompressor(buffer.GetData(sizeof(CodecStageHeader)), static_cast<DWORD>(nRest), out, &nOut,
                       header.dwFlags | CODEC_MODE_DECODE))
        return FALSE;
    return buffer.Assign(out.data(), out.size());
}

BOOL CZebPacketCodec::CipherStage(CZebBuffer& buffer, DWORD dwMode)
{
    if (dwMode == CODEC_MODE_ENCODE) {
        size_t n = buffer.GetSize();
        if (n > CODEC_MAX_MESSAGE) return FALSE;
        if (m_dwCipherFlags == 0)
            return PrependStageHeader(buffer, 0, static_cast<DWORD>(n), static_cast<DWORD>(n));
        if (!(m_dwCipherFlags & CODEC_FLAG_AES) || !KeyReady()) return FALSE;
        DWORD nOut = CZebAesFilter::GetOutputLength(static_cast<DWORD>(n));
        // Room for the padded last block; the message is enciphered where it lies.
        if (!buffer.Append(ZERO_BLOCK, nOut - n)) return FALSE;
        if (!CZebAesFilter::EncryptInPlace(m_aes, buffer.GetData(), static_cast<DWORD>(n))) return FALSE;
        return PrependStageHeader(buffer, m_dwCipherFlags, static_cast<DWORD>(n), nOut);
    }
    if (dwMode != CODEC_MODE_DECODE) return FALSE;

    CodecStageHeader header;
    StageRead read = ReadStage(buffer, header);
    if (read != StageRead::Transformed) return read == StageRead::Stored;
    size_t nRest = header.dwStoredLength;
    if (header.dwOriginalLength > header.dwStoredLength || nRest == 0) return FALSE;
    if (!(header.dwFlags & CODEC_FLAG_AES) || !KeyReady()) return FALSE;
    // Deciphered where it lies; only the original length is kept, which the ciphertext covers.
    if (!CZebAesFilter::DecryptInPlace(m_aes, buffer.GetData(sizeof(CodecStageHeader)), static_cast<DWORD>(nRest)))
        return FALSE;
    buffer.Discard(sizeof(CodecStageHeader));
    buffer.Truncate(header.dwOriginalLength);
    return TRUE;
}
