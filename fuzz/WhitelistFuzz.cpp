// The web view's judgement of addresses over any text: the host it reads holds only host characters, an address
// whose host is on the list is allowed, and the chat's escape of player text leaves no '<' or '>' that could open
// a tag.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "panels/ChatText.h"
#include "panels/WebWhitelist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Addresses reach the judgement as text: what follows a NUL is no part of them.
    const std::string url(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    const std::string host = webwhitelist::HostOf(url);
    for (char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':')) std::abort();
    if (!host.empty() && host.find(':') == std::string::npos && url.rfind("http://", 0) == 0 &&
        !webwhitelist::IsAllowed(url, {host}))
        std::abort();
    (void)webwhitelist::IsAllowed(url, {"good.com", "127.0.0.1:8080"});
    const std::string shown = chattext::EscapePlayerText(url.c_str(), url.size());
    // Every '<' and '>' left stands after a '#' that is not itself escaped.
    for (size_t i = 0; i < shown.size(); ++i) {
        if (static_cast<unsigned char>(shown[i]) >= 0x81 && i + 1 < shown.size()) {
            ++i;
            continue;
        }
        if (shown[i] == '#' && i + 1 < shown.size()) {
            // The character after it, whole.
            if (static_cast<unsigned char>(shown[i + 1]) >= 0x81 && i + 2 < shown.size()) ++i;
            ++i;
            continue;
        }
        if (shown[i] == '<' || shown[i] == '>') std::abort();
    }
    return 0;
}
