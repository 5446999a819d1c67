// The stand-in hall's notice server over any request a client on 127.0.0.1 sends: it answers the notice file's
// path with the notice and anything else with 404, each reply whole (its length as it says), or closes without a
// word on a request it never saw the end of.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzInput.h"
#include "peers/hall/HallNoticeServer.h"

namespace {

constexpr int GAME_ID = 1001;
constexpr char BODY[] = "notice of the tournament\r\n";

HallNoticeServer& Server()
{
    static HallNoticeServer* s_pServer = [] {
        auto* server = new HallNoticeServer();
        if (!server->Start(GAME_ID, BODY)) std::abort();
        return server;
    }();
    return *s_pServer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384) return 0;
    HallNoticeServer& server = Server();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    FUZZ_CHECK(fd >= 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(server.GetPort());
    FUZZ_CHECK(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0);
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
    close(fd);
    if (reply.empty()) return 0;
    const std::string request(reinterpret_cast<const char*>(data), size);
    const bool bNotice = request.rfind("GET /notify/game/" + std::to_string(GAME_ID) + ".txt ", 0) == 0;
    const size_t nHead = reply.find("\r\n\r\n");
    FUZZ_CHECK(nHead != std::string::npos);
    FUZZ_CHECK(reply.rfind(bNotice ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n", 0) == 0);
    const std::string body = reply.substr(nHead + 4);
    FUZZ_CHECK(reply.find("Content-Length: " + std::to_string(body.size()) + "\r\n") != std::string::npos);
    if (bNotice) FUZZ_CHECK(body == BODY);
    return 0;
}
