// The proxy socket's reading of a proxy's replies (SOCKS4, SOCKS4A, SOCKS5 with its password, HTTP CONNECT), the
// replies of any bytes: the stand-in proxy on 127.0.0.1 answers properly up to the step the input picks, then sends
// the input's bytes and closes. The socket either stands (connected through) or fails with a proxy error; it never
// waits out its time when the proxy has closed.
//
// Input: the proxy type (1 to 4), the step whose answer is the input's (method, password, connect), the rest the
// answer's bytes.
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLoopback.h"
#include "net/WaitableProxySocket.h"
#include "net/ZebSocketClient.h"
#include "peers/proxy/StandInProxy.h"
#include "platform/backend/HeadlessBackend.h"

namespace {

std::mutex g_lock;
ProxyStep g_step = ProxyStep::Connect;
std::vector<BYTE> g_answer;

StandInProxy& Proxy()
{
    static StandInProxy* s_pProxy = [] {
        fuzzloopback::UseHeadlessSockets();
        return fuzzloopback::StartProxy([](ProxyStep step, const std::vector<BYTE>&) {
            std::lock_guard<std::mutex> guard(g_lock);
            // The steps before the chosen one are answered properly; a connect is never let through, so nothing
            // is relayed anywhere.
            if (step == g_step || step == ProxyStep::Connect)
                return ProxyAction{ProxyAction::Kind::SendThenClose, step == g_step ? g_answer : std::vector<BYTE>{}};
            return ProxyAction{};
        });
    }();
    return *s_pProxy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192) return 0;
    StandInProxy& proxy = Proxy();
    FuzzInput in(data, size);
    const int nType = 1 + in.Byte() % 4;
    const ProxyStep steps[] = {ProxyStep::Method, ProxyStep::Auth, ProxyStep::Connect};
    size_t n = 0;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_step = nType == CProxySocket::PROXY_SOCKS5 ? steps[in.Byte() % 3] : ProxyStep::Connect;
        const uint8_t* pRest = in.Rest(&n);
        g_answer.assign(pRest, pRest + n);
    }
    CWaitableProxySocket socket;
    const BOOL bUser = nType == CProxySocket::PROXY_SOCKS5 || nType == CProxySocket::PROXY_HTTP;
    // The target is the proxy itself by name: no tunnel is ever granted, so it is never reached.
    const char* pszTarget = nType == CProxySocket::PROXY_SOCKS4 ? "127.0.0.1" : "vesk..game";
    const BOOL bReady = socket.ConnectVia(pszTarget, 9, nType, "127.0.0.1", proxy.GetPort(), bUser ? "alice" : "",
                                          bUser ? "s3cret" : "", 10);
    if (!bReady) FUZZ_CHECK(socket.GetProxyError() != 0);
    socket.Close();
    return 0;
}
