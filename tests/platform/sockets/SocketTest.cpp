// The listener brings the POSIX headers first: the platform header leaves their macros alone.
#include "tests/platform/sockets/LoopbackListener.h"

#include "platform/sockets/Socket.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

SOCKADDR_IN Loopback(USHORT port)
{
    SOCKADDR_IN a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = winsock::inet_addr("127.0.0.1");
    return a;
}

} // namespace

TEST(Socket, ConnectSendReceiveAndWouldBlock)
{
    LoopbackListener listener;
    SOCKET s = winsock::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(s, INVALID_SOCKET);
    SOCKADDR_IN a = Loopback(listener.port);
    ASSERT_EQ(winsock::connect(s, reinterpret_cast<SOCKADDR*>(&a), sizeof(a)), 0);
    int peer = listener.Accept();
    ASSERT_GE(peer, 0);

    DWORD dwTime = 0;
    int n = 4;
    ASSERT_EQ(winsock::getsockopt(s, SOL_SOCKET, SO_CONNECT_TIME, reinterpret_cast<char*>(&dwTime), &n), 0);
    EXPECT_NE(dwTime, 0xFFFFFFFFu);

    ASSERT_EQ(winsock::send(s, "ping", 4, 0), 4);
    char buf[8] = {};
    ASSERT_EQ(::recv(peer, buf, sizeof(buf), 0), 4);

    ULONG nonBlocking = 1;
    ASSERT_EQ(ioctlsocket(s, FIONBIO, &nonBlocking), 0);
    EXPECT_EQ(winsock::recv(s, buf, sizeof(buf), 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    ::close(peer);
    nonBlocking = 0;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    EXPECT_EQ(winsock::recv(s, buf, sizeof(buf), 0), 0);
    EXPECT_EQ(closesocket(s), 0);
}

TEST(Socket, RefusedConnectIsAnExceptionNotWritable)
{
    USHORT port;
    {
        LoopbackListener gone;
        port = gone.port;
    }
    SOCKET s = winsock::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ULONG nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    SOCKADDR_IN a = Loopback(port);
    int rc = winsock::connect(s, reinterpret_cast<SOCKADDR*>(&a), sizeof(a));
    if (rc == SOCKET_ERROR) {
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        winsock::fd_set w{1, {s}}, e{1, {s}};
        winsock::timeval tv{5, 0};
        EXPECT_GE(winsock::select(0, nullptr, &w, &e, &tv), 1);
        EXPECT_EQ(w.fd_count, 0u);
        EXPECT_EQ(e.fd_count, 1u);
    }
    int err = 0, n = 4;
    winsock::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &n);
    EXPECT_EQ(err, WSAECONNREFUSED);
    closesocket(s);
}

TEST(Socket, NamesAndAddresses)
{
    EXPECT_EQ(winsock::inet_addr("127.0.0.1"), htonl(0x7F000001u));
    EXPECT_EQ(winsock::inet_addr("not an address"), 0xFFFFFFFFu);
    HOSTENT* h = winsock::gethostbyname("localhost");
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->h_addr_list[0], nullptr);
    EXPECT_EQ(h->h_length, 4);
    EXPECT_EQ(winsock::gethostbyname("no-such-host.invalid"), nullptr);
    IN_ADDR in{htonl(0x0A000102u)};
    EXPECT_STREQ(winsock::inet_ntoa(in), "10.0.1.2");
}
