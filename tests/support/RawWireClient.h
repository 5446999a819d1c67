#pragma once
// A bare client of the game server's wire made of the framing code and POSIX calls, for tests and benchmarks
// that must see exactly what goes over the socket. Include it before the platform's socket header.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "net/CodecStageHeader.h"
#include "net/FragmentHeader.h"
#include "net/NetMessage.h"
#include "net/SocketSession.h"
#include "net/ZebFraming.h"
#include "net/ZebPacketCodec.h"

// Units a receiver must refuse whole, by name: lengths 23, 25 and 56, and a greeting where fragments belong.
inline std::vector<std::pair<const char*, std::vector<BYTE>>> RejectedUnits()
{
    auto OfLength = [](DWORD L) {
        std::vector<BYTE> u(L + 4, 0);
        std::memcpy(u.data(), &L, 4);
        return u;
    };
    CZebBuffer greeting;
    CZebFraming::BuildGreeting(greeting);
    return {{"23-byte unit", OfLength(23)},
            {"25-byte unit", OfLength(25)},
            {"56-byte unit", OfLength(56)},
            {"greeting unit", std::vector<BYTE>(greeting.GetData(), greeting.GetData() + greeting.GetSize())}};
}

// A socket connected to the port from the loopback address nFrom (host order, 127.x.y.z) and greeted, for tests
// of what the server does per peer address; -1 when it cannot connect.
inline int ConnectGreetedFrom(uint32_t nFrom, USHORT nPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    struct ::sockaddr_in from {}, to {};
    from.sin_family = to.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(nFrom);
    to.sin_port = htons(nPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<struct ::sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<struct ::sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    CZebBuffer greeting;
    CZebFraming::BuildGreeting(greeting);
    ::send(fd, greeting.GetData(), greeting.GetSize(), MSG_NOSIGNAL);
    return fd;
}

class RawWireClient {
public:
    // A receive buffer of nReceiveBuffer bytes (0: the system's) keeps the server's replies from piling up in
    // the kernel when the caller does not read them.
    RawWireClient(USHORT port, const BYTE* pKey, int nReceiveBuffer = 0) : m_pKey(pKey)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (nReceiveBuffer) ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &nReceiveBuffer, sizeof(nReceiveBuffer));
        struct ::sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bConnected = ::connect(m_fd, reinterpret_cast<struct ::sockaddr*>(&a), sizeof(a)) == 0;
    }
    ~RawWireClient() { ::close(m_fd); }
    RawWireClient(const RawWireClient&) = delete;
    RawWireClient& operator=(const RawWireClient&) = delete;
    bool Connected() const { return m_bConnected; }
    // For a benchmark that reads many clients with one readiness call.
    int Fd() const { return m_fd; }

    // All the bytes, or false.
    bool SendBytes(const BYTE* p, size_t n)
    {
        while (n) {
            ssize_t k = ::send(m_fd, p, n, MSG_NOSIGNAL);
            if (k <= 0) return false;
            p += k;
            n -= static_cast<size_t>(k);
        }
        return true;
    }
    // For a peer that may have been dropped meanwhile.
    void TrySend(const BYTE* p, size_t n) { (void)::send(m_fd, p, n, MSG_NOSIGNAL); }
    bool SendGreeting()
    {
        CZebBuffer g;
        CZebFraming::BuildGreeting(g);
        return SendBytes(g.GetData(), g.GetSize());
    }
    void ShutdownWrite() { ::shutdown(m_fd, SHUT_WR); }
    // `prefix` goes out in the same write, in front of the request. The request's sequence, -1 when not sent.
    LONG SendRequest(DWORD id, const std::vector<BYTE>& body, BOOL needReply, std::vector<BYTE> prefix = {})
    {
        LONG seq = AppendRequest(id, body, needReply, prefix);
        return SendBytes(prefix.data(), prefix.size()) ? seq : -1;
    }
    // The bytes of one request behind `wire`, on this client's sequence.
    LONG AppendRequest(DWORD id, const std::vector<BYTE>& body, BOOL needReply, std::vector<BYTE>& wire)
    {
        CZebBuffer framed;
        CZebPacketCodec codec(m_pKey, 128, CODEC_FLAG_AES, 0);
        CZebFraming::EncodeMessage(codec, id, body.data(), static_cast<DWORD>(body.size()), FRAGMENT_CHUNK_LIMIT,
                                   framed);
        LONG seq = m_session.NextSequence();
        if (needReply) m_session.BeginResponse(seq);
        std::vector<CZebBuffer> units;
        m_session.BuildUnits(framed, FRAGMENT_TYPE_MESSAGE, seq, needReply, TRUE, units);
        for (CZebBuffer& u : units)
            wire.insert(wire.end(), u.GetData(), u.GetData() + u.GetSize());
        return seq;
    }
    // Reads until one message is complete or the peer goes quiet; false on a protocol error or close.
    bool Receive(AssembledMessage& out, int timeoutMs = 5000)
    {
        for (;;) {
            if (!m_pending.empty()) {
                out = std::move(m_pending.front());
                m_pending.erase(m_pending.begin());
                return true;
            }
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) return false;
            BYTE buf[4096];
            ssize_t n = ::recv(m_fd, buf, sizeof(buf), 0);
            if (n <= 0) return false;
            m_session.GetReceiveBuffer().Append(buf, static_cast<size_t>(n));
            if (!m_session.ProcessReceived(m_pending)) return false;
        }
    }
    // The id (the result code) of the next reply, past any notification; 0 when none comes within the time.
    DWORD NextReply(int nTimeoutMs = 5000)
    {
        for (int nWaited = 0; nWaited < nTimeoutMs; nWaited += 50) {
            AssembledMessage m;
            if (!Receive(m, 50) || m.dwType != FRAGMENT_TYPE_RESPONSE) continue;
            NetPacketHead head{};
            std::unique_ptr<NetMessage> msg = Decode(m_pKey, m, head);
            return msg ? msg->GetId() : 0;
        }
        return 0;
    }
    // Whether any byte arrives within the time.
    bool HasBytes(int timeoutMs)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        BYTE b;
        return ::recv(m_fd, &b, 1, MSG_PEEK) > 0;
    }
    bool Closed(int timeoutMs = 5000)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        BYTE b;
        return ::recv(m_fd, &b, 1, 0) <= 0;
    }
    static std::unique_ptr<NetMessage> Decode(const BYTE* pKey, const AssembledMessage& m, NetPacketHead& head)
    {
        CZebPacketCodec codec(pKey, 128, CODEC_FLAG_AES, 0);
        std::unique_ptr<NetMessage> msg;
        CZebFraming::DecodeMessage(m.buffer.GetData(), m.buffer.GetSize(), codec, head, msg, nullptr);
        return msg;
    }

private:
    const BYTE* m_pKey;
    int m_fd;
    bool m_bConnected;
    SocketSession m_session{0, 0};
    std::vector<AssembledMessage> m_pending;
};
