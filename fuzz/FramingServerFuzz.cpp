// The server's side of the wire: a connection's received bytes, greeting first, through the receiver the
// transport uses.
#include <cstring>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "peers/server/ServerReceiver.h"

// Cuts the input into pieces of chosen lengths, feeds them in order to one receiver and checks its
// reports after each.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    ServerOptions options;
    std::memcpy(options.key, FUZZ_PACKET_KEY, sizeof(FUZZ_PACKET_KEY));
    // An even first byte, or an empty input (read as 0), requires the greeting.
    options.bRequireGreeting = (in.Byte() & 1) ? FALSE : TRUE;
    ServerReceiver receiver(9, 4, options);
    bool bWasGreeted = receiver.IsGreeted();
    while (in.Left()) {
        size_t n = 0;
        // A length byte of 2 asks for 65 bytes; n is 0 when that byte was the last.
        const uint8_t* piece = in.Take(1 + in.Byte() * 32u, &n);
        std::vector<ServerRequest> requests;
        ServerReceiver::Report report = receiver.Feed(piece, n, requests);
        // bWasGreeted still tells the state before this piece.
        FUZZ_CHECK(!report.bGreeted || !bWasGreeted);
        bWasGreeted = receiver.IsGreeted();
        for (const ServerRequest& r : requests) {
            // The cast also rules out sequences from 0x80000000 up.
            FUZZ_CHECK(r.dwConnectionId == 4 && static_cast<LONG>(r.dwSequence) > 0);
            FUZZ_CHECK(receiver.IsGreeted());
        }
        if (report.bDrop) {
            FUZZ_CHECK(!report.strReason.empty());
            break;
        }
    }
    return 0;
}
