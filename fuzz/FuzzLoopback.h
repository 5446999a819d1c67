#pragma once
// What the targets that speak to a stand-in on 127.0.0.1 share: the headless windows the sockets post to, a
// stand-in proxy with a script, and one exchange over a fresh connection (the bytes sent, the writing side shut,
// everything answered read up to the close).
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/FuzzInput.h"
#include "net/ZebSocketClient.h"
#include "peers/proxy/StandInProxy.h"
#include "platform/backend/HeadlessBackend.h"

namespace fuzzloopback {

// The headless display the sockets' windows live on, and the sockets' window class.
inline void UseHeadlessSockets()
{
    if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
    RegisterZebSocketWindowClass();
}

// A proxy that asks for alice's password and maps the name "vesk..game" to 127.0.0.1, started with the script;
// it lives for the run.
inline StandInProxy* StartProxy(StandInProxy::Script script)
{
    auto* proxy = new StandInProxy();
    proxy->SetCredentials("alice", "s3cret");
    proxy->MapName("vesk..game", "127.0.0.1");
    proxy->SetScript(std::move(script));
    std::string strError;
    if (!proxy->Start(strError)) std::abort();
    return proxy;
}

// The bytes sent to the port over a new connection, and what came back before the peer closed it.
inline std::string Exchange(USHORT nPort, const uint8_t* data, size_t size)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    FUZZ_CHECK(fd >= 0);
    // From an address of the loopback range of its own each time: thousands of connections a second would use up
    // one address's ports while the peer's closed ends wait out their time.
    static uint32_t s_nSource = 0;
    s_nSource = s_nSource % 0xFFFFFD + 1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000001u + s_nSource);
    bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(nPort);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        // The machine's doing, not the peer's: the input is passed over.
        close(fd);
        return std::string();
    }
    for (size_t sent = 0; sent < size;) {
        const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    // Closed with a reset: tens of thousands of connections a run would leave their ports waiting out their time
    // until none is free.
    const linger reset{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(fd);
    return reply;
}

} // namespace fuzzloopback
