// The stand-in hall's web server, serving the notice alone (no pages folder), over any request a client on
// 127.0.0.1 sends: it answers the notice file's path (a query after it is ignored) with the notice and anything
// else with 404, each reply whole (its length as it says), or closes without a word on a request it never saw the
// end of.

#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLoopback.h"
#include "peers/hall/HallWebServer.h"

namespace {

constexpr int GAME_ID = 1001;
constexpr char BODY[] = "notice of the tournament\r\n";

HallWebServer& Server()
{
    static HallWebServer* s_pServer = [] {
        auto* server = new HallWebServer();
        if (!server->Start(GAME_ID, BODY)) std::abort();
        return server;
    }();
    return *s_pServer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384) return 0;
    HallWebServer& server = Server();
    const std::string reply = fuzzloopback::Exchange(server.GetPort(), data, size);
    if (reply.empty()) return 0;
    const std::string request(reinterpret_cast<const char*>(data), size);
    const std::string strNotice = "GET /notify/game/" + std::to_string(GAME_ID) + ".txt";
    const bool bNotice = request.rfind(strNotice, 0) == 0 && request.size() > strNotice.size() &&
                         (request[strNotice.size()] == ' ' ||
                          (request[strNotice.size()] == '?' && request.find(' ', strNotice.size()) != std::string::npos &&
                           request.find(' ', strNotice.size()) <= 4 + 1024));
    const size_t nHead = reply.find("\r\n\r\n");
    FUZZ_CHECK(nHead != std::string::npos);
    FUZZ_CHECK(reply.rfind(bNotice ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n", 0) == 0);
    const std::string body = reply.substr(nHead + 4);
    FUZZ_CHECK(reply.find("Content-Length: " + std::to_string(body.size()) + "\r\n") != std::string::npos);
    if (bNotice) FUZZ_CHECK(body == BODY);
    return 0;
}
