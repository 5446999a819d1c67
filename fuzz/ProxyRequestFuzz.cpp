// The stand-in proxy's request reader over any bytes sent by a client on 127.0.0.1: SOCKS4, SOCKS4A, SOCKS5 with
// and without its password, HTTP CONNECT. Every request it records is bytes the client sent, in order; its connect
// steps are refused by the script, so that it never reaches out to an address a request names.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "peers/proxy/StandInProxy.h"

namespace {

StandInProxy& Proxy()
{
    static StandInProxy* s_pProxy = [] {
        auto* proxy = new StandInProxy();
        proxy->SetCredentials("alice", "s3cret");
        proxy->MapName("vesk..game", "127.0.0.1");
        proxy->SetScript([](ProxyStep step, const std::vector<BYTE>&) {
            // A refusal the client of every kind reads as one; nothing is relayed anywhere.
            if (step == ProxyStep::Connect) return ProxyAction{ProxyAction::Kind::SendThenClose, {0, 91, 0, 0}};
            return ProxyAction{};
        });
        std::string strError;
        if (!proxy->Start(strError)) std::abort();
        return proxy;
    }();
    return *s_pProxy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384) return 0;
    StandInProxy& proxy = Proxy();
    const size_t nBefore = proxy.GetRequests().size();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    FUZZ_CHECK(fd >= 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(proxy.GetPort());
    FUZZ_CHECK(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0);
    for (size_t sent = 0; sent < size;) {
        const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    // Everything the proxy answers, to its close.
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        if (recv(fd, buffer, sizeof buffer, 0) <= 0) break;
    }
    close(fd);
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
