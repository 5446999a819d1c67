#pragma once
// Framing rules shared by the client and the stand-in server: plain messages, chunking, unit checks and CRC,
// and decoding a reassembled message. Socket-free.

#include <functional>
#include <memory>

#include "net/FragmentHeader.h"
#include "net/NetMessage.h"
#include "net/ZebBuffer.h"
#include "platform/base/Types.h"

class CZebPacketCodec;

using ZebLogFunction = std::function<void(const char* pszLine)>;

enum class UnitCheck {
    Pass,
    Reject,
    Ignore, // a 24-byte unit: it passes the length test but holds no fragment header
};

class CZebFraming {
public:
    // [NetMessageHeader][u32 body length][body]
    static BOOL BuildPlainMessage(DWORD dwMessageId, const void* pBody, DWORD nBodyLength, CZebBuffer& out);
    // The plain message through the codec, cut into chunk records: what BuildUnits of a session sends.
    static BOOL EncodeMessage(CZebPacketCodec& codec, DWORD dwMessageId, const void* pBody, DWORD nBodyLength,
                              DWORD nChunkLimit, CZebBuffer& framed);
    // The same with the caller's buffer for the plain message, kept from message to message.
    static BOOL EncodeMessage(CZebPacketCodec& codec, DWORD dwMessageId, const void* pBody, DWORD nBodyLength,
                              DWORD nChunkLimit, CZebBuffer& framed, CZebBuffer& plain);
    // Cuts an encoded message into [u32 n][chunk] records of at most nChunkLimit bytes.
    static BOOL FrameBuffer(const BYTE* pEncoded, size_t nLength, DWORD nChunkLimit, CZebBuffer& framed);
    // Joins [u32 n][chunk] records; every length is checked before use.
    static BOOL UnframeBuffer(const BYTE* pFramed, size_t nLength, DWORD nChunkLimit, CZebBuffer& joined,
                              const ZebLogFunction& log);
    static void BuildGreeting(CZebBuffer& out);
    static BOOL IsGreeting(const BYTE* pUnit, size_t nLength);

    // pUnit points at the length word; the unit is nUnitLength = L + 4 bytes.
    static void ApplyCrc(BYTE* pUnit, size_t nUnitLength);
    // Verifies the CRC in place (words 2 and 3 are zeroed) when the unit carries one.
    static UnitCheck CheckUnit(BYTE* pUnit, size_t nUnitLength);
    // L that can be waited for; any other value means the stream cannot be followed.
    static bool IsLengthBounded(LONG nLength)
    {
        return nLength > 0 && static_cast<DWORD>(nLength) <= FRAGMENT_MAX_UNIT;
    }
    static FragmentHeader ReadHeader(const BYTE* pUnit);

    // The assembled buffer is [NetPacketHead][u32 n][chunk]...; on success both records are filled.
    static BOOL DecodeMessage(const BYTE* pAssembled, size_t nLength, CZebPacketCodec& codec, NetPacketHead& head,
                              std::unique_ptr<NetMessage>& message, const ZebLogFunction& log);
};
