// POSIX first: the platform header leaves its macros alone.
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <unistd.h>

#include "peers/server/ServerTransport.h"
#include "tests/support/RawWireClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "net/CodecStageHeader.h"
#include "net/SocketSession.h"
#include "net/WireBytes.h"
#include "net/ZebFraming.h"
#include "net/ZebPacketCodec.h"

namespace {

const BYTE KEY[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};

// The raw client of these tests, on their key.
class RawClient : public RawWireClient {
public:
    // Only the test of the client that never reads passes a buffer size, 4096; everywhere else it
    // stays 0.
    explicit RawClient(USHORT port, int nReceiveBuffer = 0) : RawWireClient(port, KEY, nReceiveBuffer) {}
    // This two-argument form hides the base's Decode, which takes the key as well, so a test
    // cannot decode with a different key by mistake.
    static std::unique_ptr<NetMessage> Decode(const AssembledMessage& m, NetPacketHead& head)
    {
        return RawWireClient::Decode(KEY, m, head);
    }
};

// The request log is switched on here because many tests compare GetRequests(); with a limit of 0
// that list stays empty.
ServerOptions TestOptions()
{
    ServerOptions options;
    std::memcpy(options.key, KEY, 16);
    options.nRequestLogLimit = 64;
    return options;
}

// Checks about every 5 ms on the calling thread, so the default 5000 ms means 1000 sleeps. The
// time pred itself takes is not counted, and a slow pred stretches the wait.
template <class Pred> bool WaitUntil(Pred pred, int ms = 5000)
{
    for (int i = 0; i < ms / 5; ++i) {
        if (pred()) return true;
        ::usleep(5000);
    }
    // Catches a condition that came true during the last sleep. For an ms below 5 the loop does
    // not run at all and this is the only check.
    return pred();
}

// Each test starts with a server running on TestOptions(). A test that needs other options calls
// Restart() first and reads the port only afterwards, when it makes its clients.
class ServerTransportTest : public ::testing::Test {
protected:
    // If the start fails here, gtest skips the test body, so no test runs against a server that is
    // not up.
    void SetUp() override { Restart(TestOptions()); }
    // The server logs into the fixture, which outlives it.
    void TearDown() override { server.Stop(); }
    void Restart(const ServerOptions& options)
    {
        // SetUp comes through here with a server that was never started, so Stop() has to accept
        // that as well as a running one.
        server.Stop();
        std::string error;
        // A failed ASSERT leaves only Restart(), not the test that called it.
        ASSERT_TRUE(server.Start(options, error)) << error;
    }
    void CaptureLog()
    {
        server.SetLogHandler([this](const std::string& line) {
            // The server may log from its own thread while the test counts lines in Logged(), so
            // both sides take this lock.
            std::lock_guard<std::mutex> guard(linesLock);
            lines.push_back(line);
        });
    }
    // How many log lines hold every one of the texts.
    size_t Logged(std::initializer_list<const char*> texts)
    {
        std::lock_guard<std::mutex> guard(linesLock);
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return std::all_of(texts.begin(), texts.end(), [&](const char* t) { return l.find(t) != l.npos; });
        }));
    }
    std::mutex linesLock;
    std::vector<std::string> lines;
    // Declared last and so destroyed first: the log handler writes to lines under linesLock, and
    // both must still exist while the server can log.
    ServerTransport server;
};

} // namespace

TEST_F(ServerTransportTest, AnswersTheVersionCheckWithItsSequence)
{
    RawClient client(server.GetPort());
    ASSERT_TRUE(client.Connected());
    client.SendGreeting();
    // Requests are numbered from 1 whether or not they want a reply, so this one takes 1 and the
    // version check below gets 2.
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
    // In a response the id field carries the result code, as the handlers that set dwResultCode
    // show further down.
    EXPECT_EQ(msg->GetId(), 10u);
    ASSERT_EQ(msg->dwBodyLength, 28u);
    EXPECT_EQ(ReadLE32(msg->pBody), 5u);
    EXPECT_EQ(ReadLE32(msg->pBody + 4), 0u);

    // There is no wait here: the test relies on a request being logged before its answer is sent,
    // and that answer has already arrived.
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
    // Mixing in the high byte makes each 256-byte stretch different: byte 0 is 0, but byte 256 is
    // 256 ^ 1, cut to 1. A fragment put together in the wrong place would therefore show.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<BYTE>(i ^ (i >> 8));
    server.SetHandler(229510, [](const ServerRequest& r) {
        ServerReply reply;
        reply.body = r.body;
        // Reversed, so that the reply cannot be mistaken for the notification, which carries the
        // same bytes in their original order.
        std::reverse(reply.body.begin(), reply.body.end());
        return reply;
    });
    RawClient client(server.GetPort());
    client.SendGreeting();
    // Without this wait the list of ids could still be empty when its first element is taken.
    ASSERT_TRUE(server.WaitForConnections(1, 5000));
    DWORD id = server.GetConnectionIds()[0];
    // Pushed before the request is sent, so the client can expect the notification first and the
    // reply second.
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
    // The length agrees with what is sent, 4 + 21 = 25 bytes; the contents are nothing but 'x'.
    WriteLE32(wrong.data(), 21);
    client.SendBytes(wrong.data(), wrong.size());
    EXPECT_TRUE(client.Closed());
    EXPECT_TRUE(server.GetRequests().empty());
}

TEST_F(ServerTransportTest, DelayedAndWithheldReplies)
{
    server.SetHandler(201130, [](const ServerRequest&) {
        ServerReply r;
        // The client asks for a reply to this request, yet the handler's choice to withhold it
        // wins.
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
    // 50 ms is well inside the handler's delay of 300 ms, so a reply sent at once would be caught
    // here.
    EXPECT_FALSE(client.Receive(m, 50));
    ASSERT_TRUE(client.Receive(m, 5000));
    NetPacketHead head{};
    auto reply = RawClient::Decode(m, head);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetId(), 210085u);
    // 2 is the delayed request; the withheld one was 1, and its answer must not turn up late in
    // this place.
    EXPECT_EQ(head.dwSequence, 2u);
}

TEST_F(ServerTransportTest, FaultKnobsPutBrokenUnitsOnTheWire)
{
    RawClient client(server.GetPort());
    client.SendGreeting();
    ASSERT_TRUE(server.WaitForConnections(1, 5000));
    DWORD id = server.GetConnectionIds()[0];
    AssembledMessage m;
    // The server reports the send as done; it is the client's Receive that must refuse the unit.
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
    // The unit is complete, 4 + 30 = 34 bytes, so the next one starts exactly where this length
    // says.
    WriteLE32(bad.data(), 30);
    client.SendRequest(201001, {}, TRUE, bad);
    AssembledMessage m;
    ASSERT_TRUE(client.Receive(m));
    EXPECT_EQ(m.dwType, FRAGMENT_TYPE_RESPONSE);
}

TEST_F(ServerTransportTest, EveryGoodRequestInAReadIsAnsweredWhateverFailsBesideIt)
{
    // One write holding rejected units of each kind between good requests: each request gets its answer.
    std::vector<std::vector<BYTE>> rejected;
    for (auto& [what, unit] : RejectedUnits())
        rejected.push_back(unit);
    RawClient client(server.GetPort());
    client.SendGreeting();
    std::vector<BYTE> wire;
    for (const auto& bad : rejected) {
        wire.insert(wire.end(), bad.begin(), bad.end());
        // These want no reply, so the only answer to expect is the one to the request that ends
        // the write.
        client.AppendRequest(201020, {}, FALSE, wire);
    }
    client.AppendRequest(201001, {}, TRUE, wire);
    client.SendBytes(wire.data(), wire.size());
    AssembledMessage m;
    ASSERT_TRUE(client.Receive(m));
    // With n rejected units the good requests before the last take 1 to n and the last n + 1.
    // Rejected units use up no number.
    EXPECT_EQ(m.dwSequence, rejected.size() + 1);
    std::vector<ServerRequest> requests = server.GetRequests();
    ASSERT_EQ(requests.size(), rejected.size() + 1);
    // Numbers without a gap show that nothing was lost, handled twice or taken out of order.
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].dwSequence, i + 1);
}

TEST_F(ServerTransportTest, TheRequestLogIsOptInAndKeepsOnlyTheLatest)
{
    // Without a log nothing of a request outlives its handling; the count is kept all the same.
    for (size_t nLimit : {size_t(0), size_t(8)}) {
        ServerOptions options = TestOptions();
        options.nRequestLogLimit = nLimit;
        Restart(options);
        RawClient client(server.GetPort());
        client.SendGreeting();
        // 100 KB a request, so the 40 of a round carry about 4 MB in bodies and a limit of 8 has
        // to discard most of them.
        std::vector<BYTE> body(100 << 10, 0x33);
        std::vector<BYTE> wire;
        for (int i = 0; i < 40; ++i) {
            wire.clear();
            client.AppendRequest(201020, body, FALSE, wire);
            client.SendBytes(wire.data(), wire.size());
        }
        // Waits on the count and not on the log, which stays empty in the round with limit 0.
        ASSERT_TRUE(server.WaitForRequests(40, 20000)) << nLimit;
        std::vector<ServerRequest> log = server.GetRequests();
        ASSERT_EQ(log.size(), nLimit);
        if (nLimit) {
            // Of 40 requests the last 8 remain, 33 to 40, with the oldest in front.
            EXPECT_EQ(log.front().dwSequence, 33u);
            EXPECT_EQ(log.back().dwSequence, 40u);
            EXPECT_EQ(log.back().body, body);
        }
        // Restart begins the count anew: the second round also expects 40, not 80.
        EXPECT_EQ(server.GetStats().nRequests, 40u);
    }
}

TEST_F(ServerTransportTest, AcceptBacksOffWhenDescriptorsRunOut)
{
    CaptureLog();
    // Made while descriptors can still be had; once they are used up, socket() would fail for the
    // test too.
    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    // Leave no descriptor free for the server's accept.
    int nHighest = 0;
    // The highest descriptor in use decides how far the limit can be lowered. The entries "." and
    // ".." turn into 0 and change nothing.
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (dirent* e = ::readdir(dir))
            nHighest = std::max(nHighest, std::atoi(e->d_name));
        ::closedir(dir);
    }
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // The limit is one above the highest number allowed: with 12 in use at the top it becomes 20,
    // leaving 13 to 19 and any gaps below. That keeps the filling loop short.
    low.rlim_cur = static_cast<rlim_t>(nHighest + 8);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    // dup() takes the lowest free number each time and fails once none is left, which ends the
    // loop.
    for (int fd; (fd = ::dup(client)) >= 0;)
        fillers.push_back(fd);

    struct ::sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(server.GetPort());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel completes the connection from the listen queue, so this succeeds although the
    // server cannot accept it yet.
    ASSERT_EQ(::connect(client, reinterpret_cast<struct ::sockaddr*>(&a), sizeof(a)), 0);
    ServerStats before = server.GetStats();
    ::usleep(600 * 1000);
    // Read before the fillers are closed, so that the turns of a successful accept do not mix with
    // those of the shortage.
    ServerStats during = server.GetStats();

    // Descriptors and limit are restored before the checks, so a failed expectation does not leave
    // the rest of the program short of them.
    for (int fd : fillers)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    // A spinning loop turns millions of times in this while; backing off, a handful.
    EXPECT_GE(during.nAcceptFailures, 1u);
    EXPECT_LE(during.nAcceptFailures, 10u);
    EXPECT_LE(during.nPollTurns - before.nPollTurns, 40u);
    // Accept may fail several times in the 600 ms, but the shortage is logged only once.
    EXPECT_EQ(Logged({"cannot accept"}), 1u);
    // Once descriptors are free again the waiting client is taken.
    CZebBuffer greeting;
    // This client is a bare socket, so the greeting that RawClient would send is built and sent by
    // hand.
    CZebFraming::BuildGreeting(greeting);
    ASSERT_EQ(::send(client, greeting.GetData(), greeting.GetSize(), MSG_NOSIGNAL),
              static_cast<ssize_t>(greeting.GetSize()));
    EXPECT_TRUE(server.WaitForConnections(1, 5000));
    ::close(client);
}

TEST_F(ServerTransportTest, SilentAndTricklingConnectionsAreDroppedBusyOnesKept)
{
    ServerOptions options = TestOptions();
    options.dwGreetingTimeoutMs = 300;
    options.dwIdleTimeoutMs = 600;
    Restart(options);
    RawClient silent(server.GetPort());
    RawClient trickle(server.GetPort());
    RawClient busy(server.GetPort());
    trickle.SendGreeting();
    busy.SendGreeting();
    // Waits for the two that greet; the silent client sends nothing in the whole test.
    ASSERT_TRUE(server.WaitForConnections(2, 5000));
    // A byte now and then keeps a connection alive only when it completes requests.
    std::vector<BYTE> wire;
    trickle.AppendRequest(201001, {}, TRUE, wire);
    // 12 rounds of 100 ms make 1200 ms, twice the idle limit and four times the greeting limit.
    // The 12 bytes trickled must be less than a whole request, or that client would count as busy.
    for (int i = 0; i < 12; ++i) {
        // The result is ignored because the server is expected to close this connection about
        // halfway through the loop.
        trickle.TrySend(&wire[i], 1);
        busy.SendRequest(201020, {}, FALSE);
        ::usleep(100 * 1000);
    }
    EXPECT_TRUE(silent.Closed(100));
    EXPECT_TRUE(trickle.Closed(100));
    EXPECT_EQ(server.GetConnectionIds().size(), 1u);
    EXPECT_EQ(server.GetStats().nDropped, 2u);
    AssembledMessage m;
    busy.SendRequest(201001, {}, TRUE);
    EXPECT_TRUE(busy.Receive(m));
}

TEST_F(ServerTransportTest, AHalfClosedClientGetsItsAnswersThenTheClose)
{
    server.SetHandler(201125, [](const ServerRequest&) {
        ServerReply r;
        // Keeps the answer pending when the client's end of stream arrives, so the server must not
        // close on that end alone.
        r.dwDelayMs = 200;
        r.dwResultCode = 210085;
        return r;
    });
    // The first id is answered at once, the second only after the delay; both must arrive before
    // the close.
    for (DWORD id : {201001u, 201125u}) {
        RawClient client(server.GetPort());
        client.SendGreeting();
        client.SendRequest(id, {}, TRUE);
        client.ShutdownWrite();
        AssembledMessage m;
        ASSERT_TRUE(client.Receive(m)) << id;
        NetPacketHead head{};
        auto reply = RawClient::Decode(m, head);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->GetId(), id == 201001u ? 10u : 210085u);
        EXPECT_TRUE(client.Closed());
    }
    // The client can see the close a little before the server has removed the connection from its
    // list, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return server.GetConnectionIds().empty(); }));
}

TEST_F(ServerTransportTest, AClientThatNeverReadsIsDroppedPastTheOutputLimit)
{
    ServerOptions options = TestOptions();
    // 256 KB holds four of the 60 KB replies below but not five; the 200 requested come to about
    // 12 MB, more than the socket buffers are expected to absorb.
    options.nOutputLimit = 256 << 10;
    Restart(options);
    CaptureLog();
    server.SetHandler(229510, [](const ServerRequest&) {
        ServerReply reply;
        reply.body.assign(60 << 10, 0x44);
        return reply;
    });
    // A small receive buffer leaves the kernel little room for unread replies, so they pile up in
    // the server soon.
    RawClient deaf(server.GetPort(), 4096);
    RawClient other(server.GetPort());
    deaf.SendGreeting();
    other.SendGreeting();
    ASSERT_TRUE(server.WaitForConnections(2, 5000));
    std::vector<BYTE> wire;
    for (int i = 0; i < 200; ++i)
        deaf.AppendRequest(229510, {}, TRUE, wire);
    deaf.SendBytes(wire.data(), wire.size());
    ASSERT_TRUE(WaitUntil([&] { return Logged({"closed", "does not read"}) == 1; }, 20000));
    EXPECT_EQ(server.GetConnectionIds().size(), 1u);
    EXPECT_EQ(server.GetStats().nDropped, 1u);
    AssembledMessage m;
    other.SendRequest(201001, {}, TRUE);
    EXPECT_TRUE(other.Receive(m));
}

TEST_F(ServerTransportTest, ManyClientsConnectingAtOnceAllGetThrough)
{
    // The transport's thread is held in a handler, so nothing is accepted meanwhile: the connections that
    // complete are the ones the listen queue holds.
    struct Hold {
        std::atomic<bool> bEntered{false}, bReleased{false};
    };
    // Shared with the handler, which the server keeps beyond the end of the test body, when its
    // locals are gone.
    auto pHold = std::make_shared<Hold>();
    struct Release {
        std::shared_ptr<Hold> p;
        // Frees the handler on every way out of the test, a failed ASSERT included, so that
        // stopping the server need not wait out the handler's own limit.
        ~Release() { p->bReleased = true; }
    } release{pHold};
    server.SetHandler(229600, [pHold](const ServerRequest&) {
        pHold->bEntered = true;
        // Gives up after 2000 sleeps of 5 ms, about 10 seconds, should nobody release it.
        for (int i = 0; i < 2000 && !pHold->bReleased; ++i)
            ::usleep(5000);
        return ServerReply{};
    });
    RawClient blocker(server.GetPort());
    blocker.SendGreeting();
    blocker.SendRequest(229600, {}, FALSE);
    // Connecting earlier would let the transport's thread accept some clients, and the listen
    // queue would not be what is tested.
    ASSERT_TRUE(WaitUntil([&] { return pHold->bEntered.load(); }));

    constexpr int N = 200;
    struct ::sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(server.GetPort());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<pollfd> fds;
    for (int i = 0; i < N; ++i) {
        // Non-blocking, so connect() returns before the handshake is over and all 200 are under
        // way together; POLLOUT later tells which are through.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<struct ::sockaddr*>(&a), sizeof(a));
        fds.push_back({fd, POLLOUT, 0});
    }
    int nDone = 0;
    for (int round = 0; round < 300 && nDone < N; ++round) {
        ::poll(fds.data(), fds.size(), 10);
        for (pollfd& p : fds)
            if (p.fd >= 0 && (p.revents & POLLOUT)) {
                ++nDone;
                p.events = 0;
                // poll() skips negative descriptors, so the complement takes a finished one out
                // and can be undone for closing: 5 becomes -6 and back. Unlike a minus sign it
                // also works for 0.
                p.fd = ~p.fd;
            }
    }
    EXPECT_EQ(nDone, N);
    pHold->bReleased = true;
    for (pollfd& p : fds)
        ::close(p.fd < 0 ? ~p.fd : p.fd);
}

TEST_F(ServerTransportTest, ABurstFromOneClientDoesNotHoldUpAnother)
{
    // 16 MB of requests in one stream; a second client's request made while it is read is answered before the
    // burst has been handled.
    std::vector<BYTE> burst;
    RawClient heavy(server.GetPort());
    RawClient light(server.GetPort());
    heavy.SendGreeting();
    light.SendGreeting();
    ASSERT_TRUE(server.WaitForConnections(2, 5000));
    std::vector<BYTE> body(1000, 0x21);
    size_t nBurst = 0;
    while (burst.size() < (16u << 20)) {
        heavy.AppendRequest(201020, body, FALSE, burst);
        ++nBurst;
    }
    // Sending blocks when the server reads more slowly than this writes, so it needs its own
    // thread while the light client is tested.
    std::thread writer([&] { heavy.SendBytes(burst.data(), burst.size()); });
    // A hundred handled requests show that the burst is being worked on before the light client
    // asks.
    ASSERT_TRUE(server.WaitForRequests(100, 20000));
    for (int i = 0; i < 5; ++i) {
        light.SendRequest(201001, {}, TRUE);
        AssembledMessage m;
        ASSERT_TRUE(light.Receive(m, 20000));
        // The count includes the light client's own requests, so a value below nBurst proves that
        // part of the burst is still to be handled.
        EXPECT_LT(server.GetStats().nRequests, nBurst) << i;
    }
    writer.join();
    EXPECT_TRUE(server.WaitForRequests(nBurst + 5, 60000));
}

TEST_F(ServerTransportTest, ARequestThatWantsNoReplyPutsNothingOnTheWire)
{
    RawClient client(server.GetPort());
    client.SendGreeting();
    // The same id is answered further down, so it is the reply flag that decides, not the kind of
    // request.
    client.SendRequest(201001, {}, FALSE);
    // The silence is measured only after the request has been handled; otherwise 300 ms might just
    // be too early.
    ASSERT_TRUE(server.WaitForRequests(1, 5000));
    EXPECT_FALSE(client.HasBytes(300));
    client.SendRequest(201001, {}, TRUE);
    AssembledMessage m;
    ASSERT_TRUE(client.Receive(m));
    EXPECT_EQ(m.dwSequence, 2u);
}

TEST_F(ServerTransportTest, ALengthBeyondAnyUnitFromAGreetedClientClosesIt)
{
    RawClient client(server.GetPort());
    client.SendGreeting();
    ASSERT_TRUE(server.WaitForConnections(1, 5000));
    std::vector<BYTE> unit(4 + 64, 0);
    // Announces 1048576 bytes while only 64 follow, so the server must close on the length alone
    // and not wait for the rest. A wrong but small length, such as 30 above, costs only its unit.
    WriteLE32(unit.data(), 0x00100000);
    client.SendBytes(unit.data(), unit.size());
    EXPECT_TRUE(client.Closed());
    EXPECT_TRUE(WaitUntil([&] { return server.GetConnectionIds().empty(); }));
}
