// A connect and the version check, directly and through each proxy: the stand-in proxy and the real proxy programs
// the tests use. Each proxy starts once; every iteration opens a new tunnel and a new message client.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "net/CodecStageHeader.h"
#include "net/FragmentHeader.h"
#include "net/WaitableProxySocket.h"
#include "net/WireBytes.h"
#include "net/ZebSocketClient.h"
#include "net/protocol/MessageIds.h"
#include "peers/proxy/StandInProxy.h"
#include "peers/server/ServerTransport.h"
#include "platform/backend/HeadlessBackend.h"
#include "tests/support/ProxyProgram.h"

namespace {

// The server gets these bytes through options.key and every client through its constructor, so
// both ends of the codec share one key.
const BYTE KEY[16] = {0x61, 0x0e, 0x93, 0x2c, 0xd5, 0x47, 0xb8, 0x1a, 0x7f, 0x30, 0xc6, 0x59, 0xe2, 0x84, 0x0b, 0xad};
// MicroSocks and TinyProxy are started with this pair, and OpenTunnel presents the same pair, so
// the two must stay in step.
constexpr char USER[] = "alice";
constexpr char PASSWORD[] = "s3cret";

// A new route needs a case in RouteSetup::Start and a line in VESK_ROUTE_BENCHMARKS.
enum class Route { Direct, StandInSocks4A, DanteSocks4, DanteSocks5, MicroSocksPassword, TinyProxyBasic };

// Passes only for a reply with id 10, a 28-byte body and 5 as its first little-endian word; a
// failed request ends the check before the reply is looked at.
bool VersionCheck(CZebSocketClient& client)
{
    // The unique_ptr keeps ownership; SendRequest is only lent the pointer.
    std::unique_ptr<NetMessage> request(NetMessage::Create(REQ_CHECK_VERSION, nullptr, 0));
    NetPacketHead head{0, 0, 1, 0};
    NetMessage reply;
    int nTimedOut = 0;
    // The length is compared before ReadLE32 touches the body, so a shorter reply fails without
    // being read.
    return client.SendRequest(&head, request.get(), &reply, &nTimedOut, 5000, 0, 0, TRUE, nullptr, 0) &&
           reply.GetId() == 10 && reply.dwBodyLength == 28 && ReadLE32(reply.pBody) == 5;
}

// The game server and, for a route through a proxy, the proxy; both run for one benchmark.
class RouteSetup {
public:
    // Skips the benchmark with the reason when something does not start.
    bool Start(Route route, benchmark::State& state)
    {
        // On false the benchmark is already marked as skipped, and the caller has only to return.
        std::string strError;
        if (Start(route, strError)) return true;
        state.SkipWithError(strError.c_str());
        return false;
    }
    bool Start(Route route, std::string& strError)
    {
        // The benchmarks of one process each come through here, so a backend already in place is
        // kept.
        if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
        RegisterZebSocketWindowClass();
        ServerOptions options;
        std::memcpy(options.key, KEY, 16);
        // The server comes up before any proxy, and OpenTunnel later asks it for the port the
        // tunnel leads to.
        if (!server.Start(options, strError)) return false;
        switch (route) {
        case Route::Direct:
            return true;
        case Route::StandInSocks4A:
            nType = CProxySocket::PROXY_SOCKS4A;
            pszTarget = "vesk..game";
            standIn.MapName(pszTarget, "127.0.0.1");
            if (!standIn.Start(strError)) return false;
            nProxyPort = standIn.GetPort();
            return true;
        case Route::DanteSocks4:
        // One program serves both routes, started without credentials; only the protocol spoken to
        // it differs.
        case Route::DanteSocks5:
            nType = route == Route::DanteSocks4 ? CProxySocket::PROXY_SOCKS4 : CProxySocket::PROXY_SOCKS5;
            return StartProgram(ProxyProgram::Kind::Dante, "", "", strError);
        case Route::MicroSocksPassword:
            nType = CProxySocket::PROXY_SOCKS5;
            return StartProgram(ProxyProgram::Kind::MicroSocks, USER, PASSWORD, strError);
        case Route::TinyProxyBasic:
            nType = CProxySocket::PROXY_HTTP;
            return StartProgram(ProxyProgram::Kind::TinyProxy, USER, PASSWORD, strError);
        }
        // Every case returns, so only a Route without a case gets here.
        return false;
    }
    // Needs a successful Start first. It serves the direct route too: nType is then still
    // PROXY_NONE and the proxy port 0, and the target is the server itself.
    BOOL OpenTunnel(CWaitableProxySocket& proxy) const
    {
        return proxy.ConnectVia(pszTarget, server.GetPort(), nType, "127.0.0.1", nProxyPort, USER, PASSWORD, 10);
    }

    // Declared before the proxies, so destroyed after them.
    ServerTransport server;
    int nType = CProxySocket::PROXY_NONE;

private:
    // The port is read only once the program has started; after a failure nProxyPort stays 0.
    bool StartProgram(ProxyProgram::Kind kind, const char* pszUser, const char* pszPassword, std::string& strError)
    {
        if (!program.Start(kind, pszUser, pszPassword, strError)) return false;
        nProxyPort = program.GetPort();
        return true;
    }

    StandInProxy standIn;
    ProxyProgram program;
    UINT nProxyPort = 0;
    const char* pszTarget = "127.0.0.1";
};

// What the client does at start-up: connect (directly, or a tunnel handed to the message client), greet, and pass
// the version check.
void BM_ConnectAndVersionCheck(benchmark::State& state, Route route)
{
    // Servers and proxies start here, outside the timed loop.
    RouteSetup setup;
    if (!setup.Start(route, state)) return;
    CWaitableProxySocket proxy;
    for (auto _ : state) {
        // A new client each time, so its construction and destruction are timed with the connect.
        CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
        BOOL bConnected;
        // Attach runs only if the tunnel opened. Detach hands the socket over to the client, which
        // leaves the proxy object free for the next iteration.
        if (route == Route::Direct)
            bConnected = client.Connect("127.0.0.1", setup.server.GetPort(), 10, nullptr, 0, FALSE, GREETING_TEXT,
                                        GREETING_LENGTH, 10000);
        else
            bConnected = setup.OpenTunnel(proxy) && client.Attach(proxy.Detach(), nullptr, 0, FALSE, GREETING_TEXT,
                                                                  GREETING_LENGTH, 10000, nullptr, 0, 5);
        if (!bConnected || !VersionCheck(client)) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("connect or version check failed");
            break;
        }
        client.Close();
    }
}

// The tunnel alone: the TCP connection (direct: to the server itself) and the proxy's handshake.
void BM_OpenTunnel(benchmark::State& state, Route route)
{
    RouteSetup setup;
    if (!setup.Start(route, state)) return;
    CWaitableProxySocket proxy;
    for (auto _ : state) {
        if (!setup.OpenTunnel(proxy)) {
            state.SkipWithError(
                ("the tunnel does not open: proxy error " + std::to_string(proxy.GetProxyError())).c_str());
            break;
        }
        // Closing makes the object ready for the next tunnel, and its cost is part of the time.
        proxy.Close();
    }
}

} // namespace

// Real time, because much of a trip is spent waiting for other threads and programs, which the
// benchmark thread's CPU time would miss. The last line has no semicolon; the use supplies it.
#define VESK_ROUTE_BENCHMARKS(fn)                                                                                      \
    BENCHMARK_CAPTURE(fn, direct, Route::Direct)->UseRealTime()->Unit(benchmark::kMicrosecond);                        \
    BENCHMARK_CAPTURE(fn, standin_socks4a, Route::StandInSocks4A)->UseRealTime()->Unit(benchmark::kMicrosecond);       \
    BENCHMARK_CAPTURE(fn, dante_socks4, Route::DanteSocks4)->UseRealTime()->Unit(benchmark::kMicrosecond);             \
    BENCHMARK_CAPTURE(fn, dante_socks5, Route::DanteSocks5)->UseRealTime()->Unit(benchmark::kMicrosecond);             \
    BENCHMARK_CAPTURE(fn, microsocks_socks5_password, Route::MicroSocksPassword)                                       \
        ->UseRealTime()                                                                                                \
        ->Unit(benchmark::kMicrosecond);                                                                               \
    BENCHMARK_CAPTURE(fn, tinyproxy_http_basic, Route::TinyProxyBasic)->UseRealTime()->Unit(benchmark::kMicrosecond)

// Each use registers six benchmarks, named after the function and the route, as in
// BM_OpenTunnel/direct.
VESK_ROUTE_BENCHMARKS(BM_ConnectAndVersionCheck);
VESK_ROUTE_BENCHMARKS(BM_OpenTunnel);
