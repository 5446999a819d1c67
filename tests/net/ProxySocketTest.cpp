// The proxy socket against the stand-in proxy: the exact requests of every type, and every way a proxy can refuse,
// lie, stop short or fall silent.

#include "net/ProxySocket.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/ProxyTunnelFixture.h"
#include "peers/proxy/StandInProxy.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"
#include "platform/window/Message.h"
#include "tests/support/ProxyProgram.h"

namespace {

// A name with an empty label: it never resolves, and no resolver is ever asked for it. The stand-in maps it.
constexpr char NAME[] = "vesk..game";
// The SOCKS5 password case repeats the lengths of these two texts as bare bytes, 5 for the user
// and 6 for the password, and the HTTP case holds both in encoded form. A change here has to be
// made there too.
constexpr char USER[] = "alice";
constexpr char PASSWORD[] = "s3cret";
// It has to differ from every proxy error in the tables. Zero is taken already: it is what a
// time-out leaves behind.
constexpr int TUNNEL_STANDS = -1;

using Bytes = std::vector<BYTE>;

// The bytes end with the last character, without a terminating zero, which suits fields that carry
// a length byte and HTTP text.
Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Joins the parts in order, so a request can be written as fixed bytes mixed with text and port. A
// braced part is a list of bytes: {6} is one byte of value 6, not six zeros. Bytes(15, 0) in round
// brackets is the other form and gives fifteen zeros.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// sizeof counts the terminating zero, so the ten characters of the name become 11 bytes. SOCKS4a
// marks the end of the name by that zero and has no length byte.
Bytes NameWithNul()
{
    return Bytes(NAME, NAME + sizeof(NAME));
}

// High byte first, the network order that SOCKS uses: port 1080 is 0x0438 and gives 4, 0x38.
Bytes PortBytes(USHORT nPort)
{
    return {static_cast<BYTE>(nPort >> 8), static_cast<BYTE>(nPort & 0xFF)};
}

ProxyAction Send(const Bytes& bytes)
{
    return {ProxyAction::Kind::Send, bytes};
}
// With no bytes the proxy closes without having answered at all.
ProxyAction Close(const Bytes& bytes)
{
    return {ProxyAction::Kind::SendThenClose, bytes};
}
// The connection stays open after the bytes, so a quick failure can only come from judging the
// bytes themselves, not from seeing the connection close. With no bytes it is plain silence.
ProxyAction Hang(const Bytes& bytes)
{
    return {ProxyAction::Kind::SendThenHang, bytes};
}

USHORT ClosedPort()
{
    return ProxyProgram::UnusedPort();
}

class StandInProxyTest : public ProxyTunnelFixture {
protected:
    void StartProxy(bool bAuth, StandInProxy::Script script = nullptr)
    {
        // Only the proxy can turn the name into an address. A tunnel to it that works therefore
        // shows that the name itself travelled through the handshake.
        standIn.MapName(NAME, "127.0.0.1");
        if (bAuth) standIn.SetCredentials(USER, PASSWORD);
        if (script) standIn.SetScript(std::move(script));
        std::string strError;
        ASSERT_TRUE(standIn.Start(strError)) << strError;
    }
    // A script that answers one step so and every other properly.
    static StandInProxy::Script At(ProxyStep step, ProxyAction action)
    {
        // Step and action are captured by value, because the script runs long after At has
        // returned.
        return [step, action](ProxyStep s, const Bytes&) { return s == step ? action : ProxyAction{}; };
    }

    StandInProxy standIn;
};

// One flag sets both ends: bAuth gives the proxy its credentials and makes the client send the
// same ones. The expected requests are a function because the server gets its port only when it
// starts.
struct TunnelCase {
    const char* pszName;
    int nType;
    bool bAuth;
    const char* pszTarget;
    // The requests the proxy must see, given the server's port.
    std::function<std::vector<ProxyExchange>(USHORT nPort)> expected;
};

class TunnelTest : public StandInProxyTest, public ::testing::WithParamInterface<TunnelCase> {};

} // namespace

// The tunnel is used first and the recorded handshake compared afterwards. By then the version
// check has passed through it, so the handshake is complete and no request can still be on its
// way.
TEST_P(TunnelTest, RequestsAreExactAndTheVersionCheckPasses)
{
    const TunnelCase& c = GetParam();
    StartProxy(c.bAuth);
    EXPECT_EQ(VersionCheckVia(c.nType, "127.0.0.1", standIn.GetPort(), c.bAuth ? USER : "", c.bAuth ? PASSWORD : "",
                              c.pszTarget),
              "");
    std::vector<ProxyExchange> got = standIn.GetRequests(), want = c.expected(server.GetPort());
    // This must stop the test when the counts differ, since the loop below indexes both lists by
    // the size of the first.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        // The index is printed with a mismatch, to tell which exchange of a longer handshake went
        // wrong.
        EXPECT_EQ(got[i].step, want[i].step) << i;
        EXPECT_EQ(got[i].request, want[i].request) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    StandIn, TunnelTest,
    ::testing::Values(
        TunnelCase{
            "socks4_address", CProxySocket::PROXY_SOCKS4, false, "127.0.0.1",
            [](USHORT p) {
                // Version 4, command 1 for connect, then the port ahead of the address. The last
                // zero ends an empty user id.
                return std::vector<ProxyExchange>{{ProxyStep::Connect, Cat({{4, 1}, PortBytes(p), {127, 0, 0, 1, 0}})}};
            }},
        // A name that resolves here goes as its address; one that does not goes after the address 0.0.0.1.
        TunnelCase{
            "socks4a_local_name", CProxySocket::PROXY_SOCKS4A, false, "localhost",
            [](USHORT p) {
                // The name is resolved before the request is built, so the bytes equal those of
                // plain SOCKS4 and no name follows the zero.
                return std::vector<ProxyExchange>{{ProxyStep::Connect, Cat({{4, 1}, PortBytes(p), {127, 0, 0, 1, 0}})}};
            }},
        TunnelCase{"socks4a_name", CProxySocket::PROXY_SOCKS4A, false, NAME,
                   [](USHORT p) {
                       // An address of three zeros and a non-zero last byte tells a SOCKS4a proxy
                       // that a name follows. The zero after it ends the empty user id, and the
                       // name then brings its own.
                       return std::vector<ProxyExchange>{
                           {ProxyStep::Connect, Cat({{4, 1}, PortBytes(p), {0, 0, 0, 1, 0}, NameWithNul()})}};
                   }},
        // SOCKS5 through ConnectVia always offers user and password; a proxy without them picks none.
        TunnelCase{"socks5_name", CProxySocket::PROXY_SOCKS5, false, NAME,
                   [](USHORT p) {
                       return std::vector<ProxyExchange>{
                           {ProxyStep::Method, {5, 2, 0, 2}},
                           {ProxyStep::Connect, Cat({{5, 1, 0, 3, 10}, Text(NAME), PortBytes(p)})}};
                   }},
        TunnelCase{"socks5_password", CProxySocket::PROXY_SOCKS5, true, "127.0.0.1",
                   [](USHORT p) {
                       // The proxy picks method 2, which puts the Auth step in between. That step
                       // has a version of its own, 1, and a length byte before each text. Address
                       // type 1 is four bytes of IPv4 with no length.
                       return std::vector<ProxyExchange>{
                           {ProxyStep::Method, {5, 2, 0, 2}},
                           {ProxyStep::Auth, Cat({{1, 5}, Text(USER), {6}, Text(PASSWORD)})},
                           {ProxyStep::Connect, Cat({{5, 1, 0, 1, 127, 0, 0, 1}, PortBytes(p)})}};
                   }},
        // Only the proxy gets the credentials: no header meant for the target server carries them.
        TunnelCase{"http_name_password", CProxySocket::PROXY_HTTP, true, NAME,
                   [](USHORT p) {
                       // The name goes to the proxy unresolved, and the port is written in
                       // decimal. Request line and Host header must name the same target.
                       const std::string t = std::string(NAME) + ":" + std::to_string(p);
                       return std::vector<ProxyExchange>{
                           {ProxyStep::Connect, Text("CONNECT " + t + " HTTP/1.1\r\nHost: " + t +
                                                     "\r\nProxy-Authorization: Basic YWxpY2U6czNjcmV0\r\n\r\n")}};
                   }},
        TunnelCase{"http_local_name", CProxySocket::PROXY_HTTP, false, "localhost",
                   [](USHORT p) {
                       // A name that resolves here is replaced by its address in both places. The
                       // credentials header is sent even when user and password are empty.
                       const std::string t = "127.0.0.1:" + std::to_string(p);
                       return std::vector<ProxyExchange>{
                           {ProxyStep::Connect, Text("CONNECT " + t + " HTTP/1.1\r\nHost: " + t +
                                                     "\r\nProxy-Authorization: Basic Og==\r\n\r\n")}};
                   }}),
    [](const ::testing::TestParamInfo<TunnelCase>& info) { return std::string(info.param.pszName); });

namespace {

// One scripted answer at one step of the handshake and the error it must lead to. A proxy that
// only stays silent leads to error 0, which sets a time-out apart from a refusal.
struct ReplyCase {
    const char* pszName;
    int nType;
    bool bAuth;
    ProxyStep step;
    ProxyAction action;
    int nError;         // TUNNEL_STANDS: the reply is good and the version check passes through it
    // The usual 20 lies above the ten seconds the test allows for the call. A bad reply that is
    // noticed only by the time-out therefore fails the test. The silent cases set 1 second to stay
    // below the limit.
    UINT nTimeout = 20; // seconds
};

class ReplyTest : public StandInProxyTest, public ::testing::WithParamInterface<ReplyCase> {};

Bytes LongHeader()
{
    std::string s = "HTTP/1.1 200 OK\r\n";
    while (s.size() < 9000)
        s += "X-Padding: 0123456789\r\n";
    return Text(s);
}

} // namespace

TEST_P(ReplyTest, EndsAsTheReplyDeserves)
{
    const ReplyCase& c = GetParam();
    // Only the named step is scripted. The steps before it get proper answers, so the handshake
    // really arrives at the reply under test.
    StartProxy(c.bAuth, At(c.step, c.action));
    // A good reply in an unusual form has to be consumed to its exact end. A byte left over or one
    // too many taken would spoil the greeting that follows through the tunnel.
    if (c.nError == TUNNEL_STANDS) {
        EXPECT_EQ(VersionCheckVia(c.nType, "127.0.0.1", standIn.GetPort(), c.bAuth ? USER : "", c.bAuth ? PASSWORD : "",
                                  c.nType == CProxySocket::PROXY_SOCKS4 ? "127.0.0.1" : NAME),
                  "");
        return;
    }
    // SOCKS4 cannot send the name.
    LPCSTR pszTarget = c.nType == CProxySocket::PROXY_SOCKS4 ? "127.0.0.1" : NAME;
    DWORD dwStart = GetTickCount();
    EXPECT_FALSE(proxy.ConnectVia(pszTarget, server.GetPort(), c.nType, "127.0.0.1", standIn.GetPort(),
                                  c.bAuth ? USER : "", c.bAuth ? "wrong" : "", c.nTimeout));
    // A failure ends the wait at once; only silence waits for the whole time-out.
    EXPECT_LT(GetTickCount() - dwStart, 10000u);
    EXPECT_EQ(proxy.GetProxyError(), c.nError);
    // A failed ConnectVia must leave no open socket behind, while the error stays readable.
    EXPECT_EQ(proxy.m_hSocket, INVALID_SOCKET);
}

INSTANTIATE_TEST_SUITE_P(
    StandIn, ReplyTest,
    ::testing::Values(
        ReplyCase{"socks4_refused", 1, false, ProxyStep::Connect, Hang({0, 91, 0, 0, 0, 0, 0, 0}), 2},
        ReplyCase{"socks4_wrong_version", 1, false, ProxyStep::Connect, Hang({4, 90, 0, 0, 0, 0, 0, 0}), 2},
        ReplyCase{"socks4_cut_short", 2, false, ProxyStep::Connect, Close({0, 90, 0, 0}), 2},
        ReplyCase{"socks4_longer_than_its_form", 2, false, ProxyStep::Connect, Send({0, 90, 0, 0, 0, 0, 0, 0, 0xEE}),
                  2},
        ReplyCase{"socks4_closes", 2, false, ProxyStep::Connect, Close({}), 2},
        ReplyCase{"socks4_silent", 2, false, ProxyStep::Connect, Hang({}), 0, 1},
        ReplyCase{"socks5_no_acceptable_method", 3, false, ProxyStep::Method, Hang({5, 0xFF}), 3},
        ReplyCase{"socks5_wrong_version", 3, false, ProxyStep::Method, Hang({4, 0}), 3},
        ReplyCase{"socks5_other_method", 3, false, ProxyStep::Method, Hang({5, 1}), 4},
        ReplyCase{"socks5_closes_at_the_offer", 3, false, ProxyStep::Method, Close({}), 2},
        ReplyCase{"socks5_silent_at_the_offer", 3, false, ProxyStep::Method, Hang({}), 0, 1},
        ReplyCase{"socks5_wrong_password", 3, true, ProxyStep::Auth, ProxyAction{}, 5},
        ReplyCase{"socks5_auth_cut_short", 3, true, ProxyStep::Auth, Close({1}), 5},
        ReplyCase{"socks5_connect_refused", 3, false, ProxyStep::Connect, Hang({5, 5, 0, 1, 0, 0, 0, 0, 0, 0}), 2},
        ReplyCase{"socks5_unknown_address_type", 3, false, ProxyStep::Connect, Hang({5, 0, 0, 9, 0, 0, 0, 0}), 2},
        ReplyCase{"socks5_cut_short", 3, false, ProxyStep::Connect, Close({5, 0, 0, 1, 127, 0}), 2},
        ReplyCase{"socks5_name_cut_short", 3, false, ProxyStep::Connect, Close(Cat({{5, 0, 0, 3, 200}, Text("abc")})),
                  2},
        ReplyCase{"socks5_longer_than_its_form", 3, false, ProxyStep::Connect,
                  Send({5, 0, 0, 1, 127, 0, 0, 1, 0x12, 0x34, 0xEE}), 2},
        // A bound name of 9 bytes makes a reply of 16; an IPv6 bound address one of 22.
        ReplyCase{"socks5_bound_name", 3, false, ProxyStep::Connect,
                  Send(Cat({{5, 0, 0, 3, 9}, Text("game.host"), {0x12, 0x34}})), TUNNEL_STANDS},
        ReplyCase{"socks5_bound_ipv6", 3, false, ProxyStep::Connect,
                  Send(Cat({{5, 0, 0, 4}, Bytes(15, 0), {1, 0x12, 0x34}})), TUNNEL_STANDS},
        // The status line is judged as soon as it is in: the rest of this reply never comes.
        ReplyCase{"http_407", 4, false, ProxyStep::Connect,
                  Hang(Text("HTTP/1.1 407 Proxy Authentication Required\r\n")), 2},
        ReplyCase{"http_wrong_password", 4, true, ProxyStep::Connect, ProxyAction{}, 2},
        ReplyCase{"http_200_alone", 4, false, ProxyStep::Connect, Send(Text("HTTP/1.1 200 OK\r\n\r\n")), TUNNEL_STANDS},
        ReplyCase{"http_not_http", 4, false, ProxyStep::Connect, Hang(Text("SSH-2.0-x\r\n")), 2},
        ReplyCase{"http_no_status_code", 4, false, ProxyStep::Connect, Hang(Text("HTTP/1.1\r\n")), 2},
        ReplyCase{"http_endless_header", 4, false, ProxyStep::Connect, Hang(LongHeader()), 2},
        ReplyCase{"http_closes_in_the_header", 4, false, ProxyStep::Connect, Close(Text("HTTP/1.1 200 OK\r\n")), 2},
        ReplyCase{"http_silent_in_the_header", 4, false, ProxyStep::Connect, Hang(Text("HTTP/1.1 200 OK\r\n")), 0, 1},
        ReplyCase{"http_body_after_the_header", 4, false, ProxyStep::Connect,
                  Send(Text("HTTP/1.1 200 OK\r\n\r\nhello")), 2}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.pszName); });

namespace {

// The proxy socket used directly, as an owner other than ConnectVia would.
class RecordingProxySocket : public CProxySocket {
public:
    // Zero means that no failure has been reported yet; the test below waits for it to change.
    int m_nFailedOperation = 0;
    // Counted and not just flagged, so that a surplus call shows as well.
    int m_nReadyCalls = 0;

protected:
    void OnHandshakeFailed(int nOperation) override { m_nFailedOperation = nOperation; }
    void OnSend(int) override { ++m_nReadyCalls; }
};

// The socket's callbacks run from dispatched messages, so the handshake moves on only while this
// loop pumps. It returns as soon as the condition holds, or with the condition's last value when
// the time is up.
bool PumpUntil(const std::function<bool()>& done, DWORD dwMs = 10000)
{
    DWORD dwStart = GetTickCount();
    MSG msg;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it is
    // 0x20, or 32 ms.
    while (!done() && GetTickCount() - dwStart < dwMs) {
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        Sleep(1);
    }
    // Asked once more, so that a condition met by the very last messages still counts.
    return done();
}

} // namespace

TEST_F(StandInProxyTest, DataWaitsForTheHandshakeAndAskedCredentialsMustBeSet)
{
    // The proxy asks for user and password, which a SOCKS5 proxy set without credentials never offered.
    StartProxy(false, At(ProxyStep::Method, Hang({5, 2})));
    RecordingProxySocket socket;
    // The proxy is set before Connect, and without user or password, which reduces the SOCKS5
    // offer to the single method 0.
    socket.SetProxy(CProxySocket::PROXY_SOCKS5, "127.0.0.1", standIn.GetPort());
    ASSERT_TRUE(socket.Create());
    // Success here means only that the connection has been started. The rest happens as messages
    // are pumped.
    ASSERT_TRUE(socket.Connect(NAME, server.GetPort()));
    EXPECT_TRUE(socket.IsHandshaking());
    char buf[4] = {};
    // Nothing has been pumped since Connect, so the handshake is certain to be unfinished. Send
    // and Receive must then answer as a busy socket does, and must not mix data into the
    // handshake.
    EXPECT_EQ(socket.Send(buf, 4), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_EQ(socket.Receive(buf, 4), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    ASSERT_TRUE(PumpUntil([&] { return socket.m_nFailedOperation != 0; }));
    EXPECT_EQ(socket.m_nFailedOperation, CProxySocket::OPERATION_CONNECT);
    // The proxy picked method 2 although only 0 was offered. The socket has no credentials to send
    // and reports that they are needed.
    EXPECT_EQ(socket.GetProxyError(), CProxySocket::PROXY_ERROR_NEED_AUTH);
    EXPECT_EQ(socket.m_hSocket, INVALID_SOCKET);
    ASSERT_EQ(standIn.GetRequests().size(), 1u);
    // Version 5, one method, method 0. That this is the only request shows that no Auth step was
    // tried with empty credentials.
    EXPECT_EQ(standIn.GetRequests()[0].request, (Bytes{5, 1, 0}));
}

TEST_F(StandInProxyTest, ReadyOnceAndOnlyWhenTheTunnelStands)
{
    StartProxy(false);
    RecordingProxySocket socket;
    socket.SetProxy(CProxySocket::PROXY_SOCKS4A, "127.0.0.1", standIn.GetPort());
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect(NAME, server.GetPort()));
    // The write-ready event of the connection to the proxy, then the end of the handshake.
    ASSERT_TRUE(PumpUntil([&] { return socket.m_nReadyCalls == 2; }));
    // The second ready call must come after the handshake has ended, since an owner may start to
    // send from inside it.
    EXPECT_FALSE(socket.IsHandshaking());
    EXPECT_EQ(socket.GetProxyError(), 0);
    // Detach hands the bare handle over, and the message client continues on it from the first
    // byte after the proxy's reply.
    EXPECT_EQ(VersionCheckOver(socket.Detach()), "");
}

namespace {

struct RefusedTarget {
    const char* pszName;
    int nType;
    std::string strTarget;
    int nError;
};

class RefusedTargetTest : public StandInProxyTest, public ::testing::WithParamInterface<RefusedTarget> {};

} // namespace

TEST_P(RefusedTargetTest, NothingIsSent)
{
    const RefusedTarget& c = GetParam();
    StartProxy(false);
    EXPECT_FALSE(
        proxy.ConnectVia(c.strTarget.c_str(), server.GetPort(), c.nType, "127.0.0.1", standIn.GetPort(), "", "", 10));
    EXPECT_EQ(proxy.GetProxyError(), c.nError);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_EQ(proxy.m_hSocket, INVALID_SOCKET);
    // The empty list shows that the target was rejected before any handshake byte went out, not
    // refused by the proxy.
    EXPECT_TRUE(standIn.GetRequests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    StandIn, RefusedTargetTest,
    ::testing::Values(
        // SOCKS4 has no way to send a name.
        RefusedTarget{"socks4_name", CProxySocket::PROXY_SOCKS4, NAME, CProxySocket::PROXY_ERROR_UNRESOLVED},
        // A name would end the request line and start a header of its own.
        RefusedTarget{"http_line_break", CProxySocket::PROXY_HTTP, "a..b:1 HTTP/1.1\r\nX-Injected: 1\r\n\r\n",
                      CProxySocket::PROXY_ERROR_REFUSED},
        RefusedTarget{"socks4a_blank", CProxySocket::PROXY_SOCKS4A, "a..b c", CProxySocket::PROXY_ERROR_REFUSED},
        // Beyond what the length byte holds.
        RefusedTarget{"socks5_long_name", CProxySocket::PROXY_SOCKS5, "a.." + std::string(253, 'b'),
                      CProxySocket::PROXY_ERROR_REFUSED}),
    [](const ::testing::TestParamInfo<RefusedTarget>& info) { return std::string(info.param.pszName); });

TEST_F(StandInProxyTest, AProxyThatCannotBeReachedFailsAtOnce)
{
    // The first address is valid but nothing listens on the port; the second name cannot be
    // resolved. Both count as failing to connect to the proxy.
    for (LPCSTR pszProxy : {"127.0.0.1", "no..proxy"}) {
        DWORD dwStart = GetTickCount();
        EXPECT_FALSE(
            proxy.ConnectVia(NAME, server.GetPort(), CProxySocket::PROXY_SOCKS5, pszProxy, ClosedPort(), "", "", 20))
            << pszProxy;
        EXPECT_LT(GetTickCount() - dwStart, 10000u) << pszProxy;
        EXPECT_EQ(proxy.GetProxyError(), CProxySocket::PROXY_ERROR_CONNECT) << pszProxy;
    }
}

TEST_F(StandInProxyTest, WithoutAProxyTheConnectionItselfIsTheTunnel)
{
    // With PROXY_NONE the empty host and port 0 do no harm, and the default target is reached
    // directly.
    EXPECT_EQ(VersionCheckVia(CProxySocket::PROXY_NONE, "", 0, "", ""), "");
    // The same object is used again, which works because the check before it has detached its
    // socket. A direct connection that fails reports the same error as an unreachable proxy.
    EXPECT_FALSE(proxy.ConnectVia("127.0.0.1", ClosedPort(), CProxySocket::PROXY_NONE, "", 0, "", "", 20));
    EXPECT_EQ(proxy.GetProxyError(), CProxySocket::PROXY_ERROR_CONNECT);
    // The target would be reachable, so the failure is due to the type 5 alone.
    EXPECT_FALSE(proxy.ConnectVia("127.0.0.1", server.GetPort(), 5, "127.0.0.1", 1080, "", "", 20));
}

TEST_F(StandInProxyTest, AQuitEndsTheWaitAndIsKeptForTheThreadsLoop)
{
    // The proxy takes the connection and then never answers the offer, which keeps ConnectVia
    // waiting until the quit arrives.
    StartProxy(false, At(ProxyStep::Method, Hang({})));
    // Read before the thread starts: inside the lambda the call would return the id of the quitter
    // itself.
    const DWORD dwThread = GetCurrentThreadId();
    std::thread quitter([dwThread] {
        // Gives ConnectVia time to be in its wait when the message comes.
        Sleep(300);
        PostThreadMessage(dwThread, WM_QUIT, 7, 0);
    });
    DWORD dwStart = GetTickCount();
    EXPECT_FALSE(proxy.ConnectVia(NAME, server.GetPort(), CProxySocket::PROXY_SOCKS5, "127.0.0.1", standIn.GetPort(),
                                  "", "", 20));
    EXPECT_LT(GetTickCount() - dwStart, 10000u);
    // Must come before any check that can leave the test, because destroying a thread that is
    // still joinable ends the program.
    quitter.join();
    EXPECT_EQ(proxy.m_hSocket, INVALID_SOCKET);
    MSG msg;
    bool bQuit = false;
    // Other messages may lie ahead of the quit; they are taken out and dropped until it appears.
    while (!bQuit && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        bQuit = msg.message == WM_QUIT;
    ASSERT_TRUE(bQuit);
    // The exit code must survive as well, or the thread's own loop would end with a different one.
    EXPECT_EQ(msg.wParam, 7u);
}
