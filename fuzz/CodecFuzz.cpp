// The codec's decode of a received message, whatever its stage flags say, and the joining of chunk records.
#include <cstring>

#include "fuzz/FuzzInput.h"
#include "net/CodecStageHeader.h"
#include "net/FragmentHeader.h"
#include "net/ZebFraming.h"
#include "net/ZebPacketCodec.h"

// The first byte picks the path: with bit 0 set the rest is joined as chunk records and the run
// ends there, otherwise bits 1 and 2 choose the AES and zlib stages of the codec that decodes it.
// A refused decode is a valid outcome; a message that decodes is encoded and decoded once more for
// comparison.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t choice = in.Byte();
    size_t n = 0;
    const uint8_t* rest = in.Rest(&n);
    CZebBuffer buffer;
    FUZZ_CHECK(buffer.Append(rest, n));
    if (choice & 1) {
        CZebBuffer joined;
        if (CZebFraming::UnframeBuffer(rest, n, FRAGMENT_CHUNK_LIMIT, joined, nullptr))
            FUZZ_CHECK(joined.GetSize() > 0 && joined.GetSize() < n);
        return 0;
    }
    const DWORD cipher = (choice & 2) ? CODEC_FLAG_AES : 0, compress = (choice & 4) ? CODEC_FLAG_ZLIB : 0;
    CZebPacketCodec codec(FUZZ_PACKET_KEY, 128, cipher, compress);
    if (!codec.Process(buffer, CODEC_MODE_DECODE)) return 0;
    FUZZ_CHECK(buffer.GetSize() <= CODEC_MAX_MESSAGE + 64u || buffer.GetSize() <= n);
    // What decodes encodes again and decodes to itself.
    CZebBuffer again(buffer);
    // A longer message is not encoded, because the next check demands that encoding succeeds.
    if (again.GetSize() > CODEC_MAX_MESSAGE) return 0;
    FUZZ_CHECK(codec.Process(again, CODEC_MODE_ENCODE));
    FUZZ_CHECK(codec.Process(again, CODEC_MODE_DECODE));
    FUZZ_CHECK(again.GetSize() == buffer.GetSize());
    // The size is tested first so that memcmp is not handed the pointers of empty buffers.
    FUZZ_CHECK(buffer.GetSize() == 0 || std::memcmp(again.GetData(), buffer.GetData(), buffer.GetSize()) == 0);
    return 0;
}
