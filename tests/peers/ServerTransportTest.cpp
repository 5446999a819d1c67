// POSIX first: the platform header leaves its macros alone.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "peers/server/ServerTransport.h"

#include <gtest/gtest.h>

#include <cstring>

#include "net/CodecStageHeader.h"
#include "net/SocketSession.h"
#include "net/WireBytes.h"
#include "net/ZebFraming.h"
#include "net/ZebPacketCodec.h"

namespace {

const BYTE KEY[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};

// A bare client made of the framing code and POSIX calls: it shows what the server puts on the wire.
class RawClient {
public:
    explicit RawClient(USHORT port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        struct ::sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bConnected = ::connect(m_fd, reinterpret_cast<struct ::sockaddr*>(&a), sizeof(a)) == 0;
    }
    ~RawClient() { ::close(m_fd); }
    bool Connected() const { return m_bConnected; }

    void SendBytes(const BYTE* p, size_t n) { ASSERT_EQ(::send(m_fd, p, n, MSG_NOSIGNAL), static_cast<ssize_t>(n)); }
    void SendGreeting()
    {
        CZebBuffer g;
        CZebFraming::BuildGreeting(g);
        SendBytes(g.GetData(), g.GetSize());
    }
    // `prefix` goes out in the same write, in front of the request.
    LONG SendRequest(DWORD id, const std::vector<BYTE>& body, BOOL needReply, std::vector<BYTE> prefix = {})
    {
        CZebBuffer plain, framed;
        CZebFraming::BuildPlainMessage(id, body.data(), static_cast<DWORD>(body.size()), plain);
        CZebPacketCodec codec(KEY, 128, CODEC_FLAG_AES, 0);
        codec.Process(plain, CODEC_MODE_ENCODE);
        CZebFraming::FrameBuffer(plain.GetData(), plain.GetSize(), FRAGMENT_CHUNK_LIMIT, framed);
        LONG seq = m_session.NextSequence();
        if (needReply) m_session.BeginResponse(seq);
        std::vector<CZebBuffer> units;
        m_session.BuildUnits(framed, FRAGMENT_TYPE_MESSAGE, seq, needReply, TRUE, units);
        for (CZebBuffer& u : units)
            prefix.insert(prefix.end(), u.GetData(), u.GetData() + u.GetSize());
        SendBytes(prefix.data(), prefix.size());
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
    bool Closed(int timeoutMs = 5000)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        BYTE b;
        return ::recv(m_fd, &b, 1, 0) <= 0;
    }
    static std::unique_ptr<NetMessage> Decode(const AssembledMessage& m, NetPacketHead& head)
    {
        CZebPacketCodec codec(KEY, 128, CODEC_FLAG_AES, 0);
        std::unique_ptr<NetMessage> msg;
        CZebFraming::DecodeMessage(m.buffer.GetData(), m.buffer.GetSize(), codec, head, msg, nullptr);
        return msg;
    }

private:
    int m_fd;
    bool m_bConnected;
    SocketSession m_session{0, 0};
    std::vector<AssembledMessage> m_pending;
};

class ServerTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServerOptions options;
        std::memcpy(options.key, KEY, 16);
        options.nRequestLogLimit = 64;
        std::string error;
        ASSERT_TRUE(server.Start(options, error)) << error;
    }
    ServerTransport server;
};

} // namespace

TEST_F(ServerTransportTest, AnswersTheVersionCheckWithItsSequence)
{
    RawClient client(server.GetPort());
    ASSERT_TRUE(client.Connected());
    client.SendGreeting();
    client.SendRequest(201020, std::vector<BYTE>(16, 1), FALSE);
    LONG seq = client.SendRequest(201001, {}, TRUE);
    ASSERT_EQ(seq, 2);
    AssembledMessage m;
    ASSERT_TRUE(client.Receive(m));
    EXPECT_EQ(m.dwType, FRAGMENT_TYPE_RESPONSE);
    NetPacketHead head{};
    auto msg = RawClient::Decode(m, head);
    ASSERT_TRUE(msg);
    EXPECT_EQ(head.dwSequence, 2u);
    EXPECT_EQ(msg->GetId(), 10u);
    ASSERT_EQ(msg->dwBodyLength, 28u);
    EXPECT_EQ(ReadLE32(msg->pBody), 5u);
    EXPECT_EQ(ReadLE32(msg->pBody + 4), 0u);

    std::vector<ServerRequest> requests = server.GetRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].dwMessageId, 201020u);
    EXPECT_FALSE(requests[0].bNeedReply);
    EXPECT_EQ(requests[0].body, std::vector<BYTE>(16, 1));
    EXPECT_EQ(requests[1].dwSequence, 2u);
    // The no-wait request got no response: the only message was the one above.
    EXPECT_FALSE(client.Receive(m, 200));
}

TEST_F(ServerTransportTest, LargeMessagesBothWaysAndNotifications)
{
    std::vector<BYTE> big(20000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<BYTE>(i ^ (i >> 8));
    server.SetHandler(229510, [](const ServerRequest& r) {
        ServerReply reply;
        reply.body = r.body;
        std::reverse(reply.body.begin(), reply.body.end());
        return reply;
    });
    RawClient client(server.GetPort());
    client.SendGreeting();
    ASSERT_TRUE(server.WaitForConnections(1, 5000));
    DWORD id = server.GetConnectionIds()[0];
    ASSERT_TRUE(server.PushNotification(id, 211160, big.data(), static_cast<DWORD>(big.size())));
    client.SendRequest(229510, big, TRUE);

    AssembledMessage m;
    NetPacketHead head{};
    ASSERT_TRUE(client.Receive(m));
    EXPECT_EQ(m.dwType, FRAGMENT_TYPE_MESSAGE);
    auto note = RawClient::Decode(m, head);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->GetId(), 211160u);
    EXPECT_EQ(std::vector<BYTE>(note->pBody, note->pBody + note->dwBodyLength), big);

    ASSERT_TRUE(client.Receive(m));
    auto reply = RawClient::Decode(m, head);
    ASSERT_TRUE(reply);
    std::vector<BYTE> reversed(big.rbegin(), big.rend());
    EXPECT_EQ(std::vector<BYTE>(reply->pBody, reply->pBody + reply->dwBodyLength), reversed);
}

TEST_F(ServerTransportTest, DropsAClientWithoutTheGreeting)
{
    RawClient client(server.GetPort());
    std::vector<BYTE> wrong(25, 'x');
    WriteLE32(wrong.data(), 21);
    client.SendBytes(wrong.data(), wrong.size());
    EXPECT_TRUE(client.Closed());
    EXPECT_TRUE(server.GetRequests().empty());
}

TEST_F(ServerTransportTest, DelayedAndWithheldReplies)
{
    server.SetHandler(201130, [](const ServerRequest&) {
        ServerReply r;
        r.bSend = FALSE;
        return r;
    });
    server.SetHandler(201125, [](const ServerRequest&) {
        ServerReply r;
        r.dwDelayMs = 300;
        r.dwResultCode = 210085;
        return r;
    });
    RawClient client(server.GetPort());
    client.SendGreeting();
    client.SendRequest(201130, {}, TRUE);
    AssembledMessage m;
    EXPECT_FALSE(client.Receive(m, 300));
    client.SendRequest(201125, {}, TRUE);
    EXPECT_FALSE(client.Receive(m, 50));
    ASSERT_TRUE(client.Receive(m, 5000));
    NetPacketHead head{};
    auto reply = RawClient::Decode(m, head);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetId(), 210085u);
    EXPECT_EQ(head.dwSequence, 2u);
}

TEST_F(ServerTransportTest, FaultKnobsPutBrokenUnitsOnTheWire)
{
    RawClient client(server.GetPort());
    client.SendGreeting();
    ASSERT_TRUE(server.WaitForConnections(1, 5000));
    DWORD id = server.GetConnectionIds()[0];
    AssembledMessage m;
    ASSERT_TRUE(server.SendNotificationWithBadCrc(id, 211400));
    EXPECT_FALSE(client.Receive(m));
    ASSERT_TRUE(server.DropConnection(id));
    EXPECT_TRUE(client.Closed());
}

TEST_F(ServerTransportTest, ABadUnitDoesNotHoldUpTheRequestBehindIt)
{
    RawClient client(server.GetPort());
    client.SendGreeting();
    // 30 is a rejected length; the request right behind it in the same write still gets its answer.
    std::vector<BYTE> bad(34, 0);
    WriteLE32(bad.data(), 30);
    client.SendRequest(201001, {}, TRUE, bad);
    AssembledMessage m;
    ASSERT_TRUE(client.Receive(m));
    EXPECT_EQ(m.dwType, FRAGMENT_TYPE_RESPONSE);
}
