// The proxy socket against real proxy servers from Debian's packages: dante (SOCKS4, SOCKS5), microsocks (SOCKS5
// with user and password) and tinyproxy (HTTP CONNECT with Basic credentials), each started here for the test.

#include <gtest/gtest.h>

#include <string>

#include "net/ProxyTunnelFixture.h"
#include "tests/support/ProxyProgram.h"

namespace {

using Kind = ProxyProgram::Kind;

constexpr char USER[] = "alice";
constexpr char PASSWORD[] = "s3cret";
// Refused by every resolver at once, without asking any name server.
constexpr char UNKNOWN_NAME[] = "no..such";

struct ServerCase {
    const char* pszName;
    Kind kind;
    bool bProxyAuth; // the proxy is set up with USER and PASSWORD
    int nType;
    const char* pszUser; // what the client sends
    const char* pszPassword;
    const char* pszTarget;
    bool bClosedTarget; // a port on which nothing listens, in place of the server's
    int nError;         // -1: the tunnel stands and the version check passes through it
};

class ProxyServersTest : public ProxyTunnelFixture, public ::testing::WithParamInterface<ServerCase> {};

} // namespace

TEST_P(ProxyServersTest, ThroughARealProxy)
{
    const ServerCase& c = GetParam();
    ProxyProgram program;
    std::string strError;
    ASSERT_TRUE(program.Start(c.kind, c.bProxyAuth ? USER : "", c.bProxyAuth ? PASSWORD : "", strError)) << strError;
    if (c.nError < 0) {
        EXPECT_EQ(VersionCheckVia(c.nType, "127.0.0.1", program.GetPort(), c.pszUser, c.pszPassword, c.pszTarget), "")
            << program.ReadLog();
        return;
    }
    UINT nTarget = c.bClosedTarget ? ProxyProgram::UnusedPort() : server.GetPort();
    EXPECT_FALSE(
        proxy.ConnectVia(c.pszTarget, nTarget, c.nType, "127.0.0.1", program.GetPort(), c.pszUser, c.pszPassword, 10));
    EXPECT_EQ(proxy.GetProxyError(), c.nError) << program.ReadLog();
}

INSTANTIATE_TEST_SUITE_P(
    Real, ProxyServersTest,
    ::testing::Values(
        ServerCase{"dante_socks4", Kind::Dante, false, 1, "", "", "127.0.0.1", false, -1},
        ServerCase{"dante_socks4_local_name", Kind::Dante, false, 1, "", "", "localhost", false, -1},
        ServerCase{"dante_socks5", Kind::Dante, false, 3, "", "", "127.0.0.1", false, -1},
        ServerCase{"microsocks_password", Kind::MicroSocks, true, 3, USER, PASSWORD, "localhost", false, -1},
        ServerCase{"tinyproxy_password", Kind::TinyProxy, true, 4, USER, PASSWORD, "127.0.0.1", false, -1},
        ServerCase{"tinyproxy_local_name", Kind::TinyProxy, false, 4, "", "", "localhost", false, -1},
        ServerCase{"microsocks_wrong_password", Kind::MicroSocks, true, 3, USER, "wrong", "127.0.0.1", false, 5},
        ServerCase{"tinyproxy_wrong_password", Kind::TinyProxy, true, 4, USER, "wrong", "127.0.0.1", false, 2},
        ServerCase{"dante_socks4_refused_target", Kind::Dante, false, 1, "", "", "127.0.0.1", true, 2},
        ServerCase{"dante_socks5_refused_target", Kind::Dante, false, 3, "", "", "127.0.0.1", true, 2},
        ServerCase{"dante_socks5_unknown_name", Kind::Dante, false, 3, "", "", UNKNOWN_NAME, false, 2},
        ServerCase{"microsocks_refused_target", Kind::MicroSocks, true, 3, USER, PASSWORD, "127.0.0.1", true, 2},
        ServerCase{"tinyproxy_refused_target", Kind::TinyProxy, false, 4, "", "", "127.0.0.1", true, 2},
        ServerCase{"tinyproxy_unknown_name", Kind::TinyProxy, false, 4, "", "", UNKNOWN_NAME, false, 2}),
    [](const ::testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.pszName); });
