// The client's side of the wire: received bytes through the unit checks and reassembly, in pieces, then the
// completed messages through the decoder.
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "net/CodecStageHeader.h"
#include "net/NetMessage.h"
#include "net/SocketSession.h"
#include "net/ZebFraming.h"
#include "net/ZebPacketCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // The session's state before the bytes: requests issued and the one waiting.
    const uint8_t state = in.Byte();
    SocketSession session(7, 3);
    for (int i = 0; i < (state & 7); ++i)
        session.NextSequence();
    if (state & 0x38) session.BeginResponse((state >> 3) & 7);
    while (in.Left()) {
        size_t n = 0;
        const uint8_t* piece = in.Take(1 + in.Byte() * 32u, &n);
        FUZZ_CHECK(session.GetReceiveBuffer().Append(piece, n));
        std::vector<AssembledMessage> done;
        size_t nFailed = 0;
        const BOOL ok = session.ProcessReceived(done, &nFailed);
        FUZZ_CHECK((ok != 0) == (nFailed == 0));
        for (AssembledMessage& m : done) {
            FUZZ_CHECK(m.dwType == FRAGMENT_TYPE_MESSAGE || m.dwType == FRAGMENT_TYPE_RESPONSE);
            CZebPacketCodec codec(FUZZ_PACKET_KEY, 128, CODEC_FLAG_AES, 0);
            NetPacketHead head{};
            std::unique_ptr<NetMessage> message;
            if (!CZebFraming::DecodeMessage(m.buffer.GetData(), m.buffer.GetSize(), codec, head, message, nullptr))
                continue;
            FUZZ_CHECK(message && (message->dwBodyLength == 0 || message->pBody));
            FUZZ_CHECK(head.dwSequence == m.dwSequence && head.dwConnectionId == 3);
            if (message->dwBodyLength) {
                volatile BYTE last = message->pBody[message->dwBodyLength - 1];
                (void)last;
            }
        }
        // Nothing complete stays behind: what is left is shorter than the unit it starts.
        CZebBuffer& rest = session.GetReceiveBuffer();
        if (!session.IsDesynchronised() && rest.GetSize() > 4) {
            DWORD L;
            std::memcpy(&L, rest.GetData(), 4);
            FUZZ_CHECK(rest.GetSize() < static_cast<size_t>(L) + 4);
        }
    }
    return 0;
}
