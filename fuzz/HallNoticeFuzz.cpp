// The stand-in hall's notice server over any request a client on 127.0.0.1 sends: it answers the notice file's
// path with the notice and anything else with 404, each reply whole (its length as it says), or closes without a
// word on a request it never saw the end of.

#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLoopback.h"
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
    const std::string reply = fuzzloopback::Exchange(server.GetPort(), data, size);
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
