/*
 * Carries a message between its plain form and the bytes that travel. Encoding lays out header,
 * body length and body, runs the codec over them in place and cuts the result into length-prefixed
 * chunks; decoding joins the chunks, runs the codec the other way and checks the body length
 * before it builds a message. Separate helpers make and recognise the greeting, and stamp or check
 * the checksum of a single unit. No state is kept here: buffers, codec and log function all come
 * from the caller.
 */
#include "net/ZebFraming.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "net/CodecStageHeader.h"
#include "net/WireBytes.h"
#include "net/ZebCrc32.h"
#include "net/ZebPacketCodec.h"

namespace {

// pszFormat must take exactly one long, as "%ld" does; text beyond 95 characters is cut.
void Log(const ZebLogFunction& log, const char* pszFormat, long nValue)
{
    if (!log) return;
    char line[96];
    std::snprintf(line, sizeof(line), pszFormat, nValue);
    log(line);
}

} // namespace

BOOL CZebFraming::BuildPlainMessage(DWORD dwMessageId, const void* pBody, DWORD nBodyLength, CZebBuffer& out)
{
    if (nBodyLength > CODEC_MAX_MESSAGE || (nBodyLength && !pBody)) return FALSE;
    // The message header and the 4-byte body length behind it; header fields not written below go
    // out as zero.
    static const BYTE ZERO_HEAD[sizeof(NetMessageHeader) + 4] = {};
    // The codec puts a header in front of the message for each of its two stages; the cipher's input (the zip
    // stage's header and what follows) then starts on a 16-byte boundary of the block, as the cipher reads best.
    out.Reset(2 * sizeof(CodecStageHeader) + 12);
    if (!out.Append(ZERO_HEAD, sizeof(ZERO_HEAD))) return FALSE;
    WriteLE32(out.GetData(offsetof(NetMessageHeader, dwMessageId)), dwMessageId);
    WriteLE32(out.GetData(sizeof(NetMessageHeader)), nBodyLength);
    return out.Append(pBody, nBodyLength);
}

BOOL CZebFraming::EncodeMessage(CZebPacketCodec& codec, DWORD dwMessageId, const void* pBody, DWORD nBodyLength,
                                DWORD nChunkLimit, CZebBuffer& framed)
{
    CZebBuffer plain;
    return EncodeMessage(codec, dwMessageId, pBody, nBodyLength, nChunkLimit, framed, plain);
}

// plain is scratch space that a caller can keep for the next message, as its block is reused. The
// codec works in it, so after success it holds the encoded bytes, not the plain ones.
BOOL CZebFraming::EncodeMessage(CZebPacketCodec& codec, DWORD dwMessageId, const void* pBody, DWORD nBodyLength,
                                DWORD nChunkLimit, CZebBuffer& framed, CZebBuffer& plain)
{
    return BuildPlainMessage(dwMessageId, pBody, nBodyLength, plain) && codec.Process(plain, CODEC_MODE_ENCODE) &&
           FrameBuffer(plain.GetData(), plain.GetSize(), nChunkLimit, framed);
}

BOOL CZebFraming::FrameBuffer(const BYTE* pEncoded, size_t nLength, DWORD nChunkLimit, CZebBuffer& framed)
{
    if (nChunkLimit == 0 || nChunkLimit > FRAGMENT_CHUNK_LIMIT || nLength == 0 || !pEncoded) return FALSE;
    framed.Reset();
    for (size_t nPos = 0; nPos < nLength;) {
        // 10 bytes with a limit of 4 become chunks of 4, 4 and 2, which with their length words
        // make 22 bytes.
        DWORD n = static_cast<DWORD>(nLength - nPos < nChunkLimit ? nLength - nPos : nChunkLimit);
        if (!framed.Append(&n, 4) || !framed.Append(pEncoded + nPos, n)) return FALSE;
        nPos += n;
    }
    return TRUE;
}

// On failure joined may still hold the chunks accepted before the bad one, so its content counts
// only when the result is TRUE.
BOOL CZebFraming::UnframeBuffer(const BYTE* pFramed, size_t nLength, DWORD nChunkLimit, CZebBuffer& joined,
                                const ZebLogFunction& log)
{
    joined.Reset();
    size_t nPos = 0;
    while (nPos < nLength) {
        if (nLength - nPos < 4) {
            Log(log, "packet decompose error! len = %ld", static_cast<long>(nLength - nPos));
            return FALSE;
        }
        // Read as signed: a word of 0x80000000 or more turns negative, passes the limit test and
        // is refused by the n <= 0 test after it.
        LONG n = static_cast<LONG>(ReadLE32(pFramed + nPos));
        nPos += 4;
        if (n > static_cast<LONG>(nChunkLimit)) {
            Log(log, "packet length error! len = %ld", n);
            return FALSE;
        }
        if (n <= 0 || static_cast<size_t>(n) > nLength - nPos) {
            Log(log, "packet decompose error! len = %ld", n);
            return FALSE;
        }
        if (!joined.Append(pFramed + nPos, static_cast<size_t>(n))) return FALSE;
        nPos += static_cast<size_t>(n);
    }
    // Empty input never enters the loop and is refused here.
    return joined.GetSize() > 0;
}

void CZebFraming::BuildGreeting(CZebBuffer& out)
{
    out.Reset();
    DWORD n = GREETING_LENGTH;
    out.Append(&n, 4);
    out.Append(GREETING_TEXT, GREETING_LENGTH);
}

BOOL CZebFraming::IsGreeting(const BYTE* pUnit, size_t nLength)
{
    // The length is compared first, so the reads behind it stay inside the unit.
    return nLength == 4 + GREETING_LENGTH && ReadLE32(pUnit) == GREETING_LENGTH &&
           std::memcmp(pUnit + 4, GREETING_TEXT, GREETING_LENGTH) == 0;
}

// The sum covers the whole unit, its length word included, with the flag at 12 and the sum at 16
// taken as zero. Both are therefore cleared before summing and filled in after; any later change
// to the unit makes the sum stale.
void CZebFraming::ApplyCrc(BYTE* pUnit, size_t nUnitLength)
{
    WriteLE32(pUnit + 12, 0);
    WriteLE32(pUnit + 16, 0);
    DWORD dwCrc = CZebCrc32::Checksum(pUnit, static_cast<DWORD>(nUnitLength));
    WriteLE32(pUnit + 12, 1);
    WriteLE32(pUnit + 16, dwCrc);
}

// Works on the caller's buffer: when the flag at 12 is set, that word and the sum at 16 are
// cleared to repeat the sum ApplyCrc took, and they stay cleared. With a zero flag no sum is
// compared.
UnitCheck CZebFraming::CheckUnit(BYTE* pUnit, size_t nUnitLength)
{
    if (nUnitLength < 4) return UnitCheck::Reject;
    LONG L = static_cast<LONG>(ReadLE32(pUnit));
    // L leaves out its own 4 bytes, so the smallest unit, L = 24, is 28 bytes long. Testing L < 24
    // first keeps negative values out of the cast and puts the words at 12 and 16 within bounds.
    if (L < 24 || static_cast<size_t>(L) + 4 != nUnitLength) return UnitCheck::Reject;
    if (L > 24 && L <= static_cast<LONG>(FRAGMENT_OVERHEAD)) return UnitCheck::Reject;
    if (L > static_cast<LONG>(FRAGMENT_MAX_UNIT)) return UnitCheck::Reject;
    if (ReadLE32(pUnit + 12) != 0) {
        DWORD dwKept = ReadLE32(pUnit + 16);
        WriteLE32(pUnit + 12, 0);
        WriteLE32(pUnit + 16, 0);
        if (CZebCrc32::Checksum(pUnit, static_cast<DWORD>(nUnitLength)) != dwKept) return UnitCheck::Reject;
    }
    return L == 24 ? UnitCheck::Ignore : UnitCheck::Pass;
}

// Fills 13 consecutive DWORDs starting at dwType, so the struct's field order is the wire order;
// the unit must reach 52 bytes past UNIT_HEADER_OFFSET.
FragmentHeader CZebFraming::ReadHeader(const BYTE* pUnit)
{
    FragmentHeader header;
    DWORD* pWords = &header.dwType;
    for (int i = 0; i < 13; ++i)
        pWords[i] = ReadLE32(pUnit + UNIT_HEADER_OFFSET + 4 * i);
    return header;
}

BOOL CZebFraming::DecodeMessage(const BYTE* pAssembled, size_t nLength, CZebPacketCodec& codec, NetPacketHead& head,
                                std::unique_ptr<NetMessage>& message, const ZebLogFunction& log)
{
    message.reset();
    if (!pAssembled || nLength < sizeof(NetPacketHead)) return FALSE;
    // head is filled before the rest is checked, so it can be set even when the call fails;
    // message is then null.
    std::memcpy(&head, pAssembled, sizeof(head));
    CZebBuffer joined;
    if (!UnframeBuffer(pAssembled + sizeof(head), nLength - sizeof(head), FRAGMENT_CHUNK_LIMIT, joined, log))
        return FALSE;
    if (!codec.Process(joined, CODEC_MODE_DECODE)) return FALSE;
    constexpr size_t PLAIN_HEAD = sizeof(NetMessageHeader) + 4;
    if (joined.GetSize() < PLAIN_HEAD) return FALSE;
    const BYTE* p = joined.GetData();
    LONG nBody = static_cast<LONG>(ReadLE32(p + sizeof(NetMessageHeader)));
    // Bytes behind the body are allowed and dropped; only a body reaching past the decoded data is
    // refused.
    if (nBody < 0 || static_cast<size_t>(nBody) > joined.GetSize() - PLAIN_HEAD) return FALSE;
    std::unique_ptr<NetMessage> pMsg(NetMessage::Create(0, p + PLAIN_HEAD, static_cast<DWORD>(nBody)));
    if (!pMsg) return FALSE;
    // Copied after Create, so the received header replaces the one made with id 0.
    std::memcpy(&pMsg->header, p, sizeof(NetMessageHeader));
    message = std::move(pMsg);
    return TRUE;
}
