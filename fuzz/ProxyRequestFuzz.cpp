// The stand-in proxy's request reader over any bytes sent by a client on 127.0.0.1: SOCKS4, SOCKS4A, SOCKS5 with
// and without its password, HTTP CONNECT. Every request it records is bytes the client sent, in order; its connect
// steps are refused by the script, so that it never reaches out to an address a request names.

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLoopback.h"
#include "peers/proxy/StandInProxy.h"

namespace {

StandInProxy& Proxy()
{
    static StandInProxy* s_pProxy = fuzzloopback::StartProxy([](ProxyStep step, const std::vector<BYTE>&) {
        // A refusal the client of every kind reads as one; nothing is relayed anywhere.
        if (step == ProxyStep::Connect) return ProxyAction{ProxyAction::Kind::SendThenClose, {0, 91, 0, 0}};
        return ProxyAction{};
    });
    return *s_pProxy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384) return 0;
    StandInProxy& proxy = Proxy();
    const size_t nBefore = proxy.GetRequests().size();
    fuzzloopback::Exchange(proxy.GetPort(), data, size);
    // What it took are pieces of the bytes sent, in their order.
    const std::vector<ProxyExchange> all = proxy.GetRequests();
    std::vector<BYTE> taken;
    for (size_t i = nBefore; i < all.size(); ++i)
        taken.insert(taken.end(), all[i].request.begin(), all[i].request.end());
    FUZZ_CHECK(taken.size() <= size);
    size_t at = 0;
    for (BYTE b : taken) {
        while (at < size && data[at] != b)
            ++at;
        FUZZ_CHECK(at < size);
        ++at;
    }
    return 0;
}
