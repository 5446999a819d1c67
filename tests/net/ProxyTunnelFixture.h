#pragma once
// What the proxy tests share: the stand-in game server, the waitable proxy socket, and the check that a tunnel
// carries the message client's greeting and version check to the server.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "net/CodecStageHeader.h"
#include "net/FragmentHeader.h"
#include "net/WaitableProxySocket.h"
#include "net/WireBytes.h"
#include "net/ZebSocketClient.h"
#include "peers/server/ServerTransport.h"
#include "platform/backend/HeadlessBackend.h"

class ProxyTunnelFixture : public ::testing::Test {
protected:
    static constexpr BYTE KEY[16] = {0x3c, 0x51, 0x9e, 0x02, 0x7d, 0xa4, 0x18, 0xb6,
                                     0xc0, 0x6f, 0x23, 0xe8, 0x95, 0x4a, 0x71, 0x0d};
    static constexpr DWORD REQ_CHECK_VERSION = 201001;

    static void SetUpTestSuite()
    {
        if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
        RegisterZebSocketWindowClass();
    }

    void SetUp() override
    {
        ServerOptions options;
        std::memcpy(options.key, KEY, 16);
        std::string strError;
        ASSERT_TRUE(server.Start(options, strError)) << strError;
    }

    // The message client on a socket that reaches the server, and the version check over it: "" when both pass.
    static std::string VersionCheckOver(SOCKET hSocket)
    {
        CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
        if (!client.Attach(hSocket, nullptr, 0, FALSE, GREETING_TEXT, GREETING_LENGTH, 10000, nullptr, 0, 5))
            return "the message client does not start on the tunnel";
        std::unique_ptr<NetMessage> request(NetMessage::Create(REQ_CHECK_VERSION, nullptr, 0));
        NetPacketHead head{0, 0, 1, 0};
        NetMessage reply;
        int nTimedOut = 0;
        if (!client.SendRequest(&head, request.get(), &reply, &nTimedOut, 5000, 0, 0, TRUE, nullptr, 0))
            return nTimedOut ? "the version check timed out" : "the version check was not sent";
        if (reply.GetId() != 10 || reply.dwBodyLength != 28 || ReadLE32(reply.pBody) != 5 ||
            ReadLE32(reply.pBody + 4) != 0)
            return "the version check has a wrong reply";
        return "";
    }

    // ConnectVia to the server (or the given target), then the version check over the tunnel: "" when all pass.
    std::string VersionCheckVia(int nType, LPCSTR pszProxyHost, UINT nProxyPort, LPCSTR pszUser, LPCSTR pszPassword,
                                LPCSTR pszTarget = "127.0.0.1")
    {
        if (!proxy.ConnectVia(pszTarget, server.GetPort(), nType, pszProxyHost, nProxyPort, pszUser, pszPassword, 10))
            return "ConnectVia failed with proxy error " + std::to_string(proxy.GetProxyError());
        return VersionCheckOver(proxy.Detach());
    }

    ServerTransport server;
    CWaitableProxySocket proxy;
};
