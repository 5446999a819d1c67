// The transport under heavy peers: how long a second client waits while another floods the server, what 100,000
// notifications cost the client, how long Close takes during a flood, and what the server keeps after 400
// requests of 100 KiB. (A two-fragment request's round trip is in RoundTripBench.)
#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "net/CodecStageHeader.h"
#include "net/SocketSession.h"
#include "net/ZebFraming.h"
#include "net/ZebPacketCodec.h"
#include "net/ZebSocketClient.h"
#include "net/protocol/MessageIds.h"
#include "peers/server/ServerTransport.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Thread.h"
#include "platform/window/Message.h"
#include "tests/support/RawWireClient.h"

namespace {

// Shared by StartServer, RawPeer, the clients and the codec that prepares the notifications; a
// peer with another key could not be understood.
const BYTE KEY[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

// Seconds on the monotonic clock: only the difference of two readings means anything.
double Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds of all threads together, so it can outrun the wall clock: two threads busy for one
// second add two.
double ProcessCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// For the benchmarks that use CZebSocketClient; those with only RawPeer clients do without it.
void UseHeadless()
{
    if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
    RegisterZebSocketWindowClass();
}

// The options are a copy: the caller sets other fields first, and only the key is overwritten
// here. The error text is dropped, so callers report a fixed word.
bool StartServer(ServerTransport& server, ServerOptions options = {})
{
    std::memcpy(options.key, KEY, 16);
    std::string error;
    return server.Start(options, error);
}

// A bare client that greets at once.
class RawPeer : public RawWireClient {
public:
    explicit RawPeer(USHORT port) : RawWireClient(port, KEY) { SendGreeting(); }
    void Send(const BYTE* p, size_t n) { SendBytes(p, n); }
    // Tells only whether a message came in time; its content is discarded.
    bool ReceiveOne()
    {
        AssembledMessage m;
        return Receive(m, 30000);
    }
};

// A notify thread that only counts.
class CountingThread {
public:
    // Returns only once the thread has published its id, so m_dwId can be handed to a client
    // straight away.
    CountingThread()
    {
        m_thread = std::thread([this] {
            MSG msg;
            // Makes the system create this thread's message queue before the id is published; a
            // message posted earlier could be lost.
            PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
            m_dwId = GetCurrentThreadId();
            // WM_QUIT makes GetMessage return 0 and an error makes it return -1; both end the
            // loop.
            while (GetMessage(&msg, nullptr, 0, 0) > 0) {
                if (msg.message != UM_NET_PACKET) continue;
                // The receiver owns both parts of a packet. They are freed before the count goes
                // up, so a counted packet is one already released.
                FreeNetPacket(reinterpret_cast<NetPacketHead*>(msg.wParam), reinterpret_cast<NetMessage*>(msg.lParam));
                ++m_nGot;
            }
        });
        while (!m_dwId)
            std::this_thread::yield();
    }
    ~CountingThread()
    {
        // The quit message ends the loop, without which the join would wait forever.
        PostThreadMessage(m_dwId, WM_QUIT, 0, 0);
        m_thread.join();
    }
    std::atomic<DWORD> m_dwId{0};
    std::atomic<size_t> m_nGot{0};

private:
    std::thread m_thread;
};

// A 16 MB burst of requests from one client; the worst wait of another client's request meanwhile.
void BM_SecondClientDuringBurst(benchmark::State& state)
{
    for (auto _ : state) {
        ServerTransport server;
        if (!StartServer(server)) {
            state.SkipWithError("server");
            return;
        }
        RawPeer heavy(server.GetPort()), light(server.GetPort());
        server.WaitForConnections(2, 5000);
        std::vector<BYTE> burst, body(1000, 1);
        size_t nBurst = 0;
        // 16u << 20 is 16,777,216 bytes; the request that reaches it ends the loop. The burst is
        // encoded before the clock starts, so only sending and handling are timed.
        while (burst.size() < (16u << 20)) {
            heavy.AppendRequest(REQ_NET_STATS, body, FALSE, burst);
            ++nBurst;
        }
        double start = Now();
        // Sent from its own thread, since a blocking send of this size would keep this one from
        // measuring the light client.
        std::thread writer([&] { heavy.Send(burst.data(), burst.size()); });
        // Measuring starts once the server has counted a first request, so the light client meets
        // a burst already under way.
        server.WaitForRequests(1, 10000);
        double worst = 0;
        int nServed = 0;
        while (server.GetStats().nRequests < nBurst) {
            std::vector<BYTE> wire;
            light.AppendRequest(REQ_CHECK_VERSION, {}, TRUE, wire);
            // Taken after the request is encoded: the wait covers sending, the server and the
            // reply.
            double t = Now();
            light.Send(wire.data(), wire.size());
            if (!light.ReceiveOne()) break;
            worst = std::max(worst, Now() - t);
            ++nServed;
        }
        writer.join();
        // The server counts both clients' requests: a burst of 1000 with 10 served meanwhile waits
        // for 1010. Only then is burst_s read.
        server.WaitForRequests(nBurst + static_cast<size_t>(nServed), 60000);
        state.counters["burst_s"] = Now() - start;
        state.counters["worst_wait_ms"] = worst * 1000;
        state.counters["served_meanwhile"] = nServed;
    }
}

// 100,000 small notifications written by a bare peer: the client's CPU (socket thread and receiver) per batch.
void BM_HundredThousandNotifications(benchmark::State& state)
{
    UseHeadless();
    constexpr DWORD N = 100000;
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system picks a free one; getsockname writes it back into this
    // address, where Connect reads it.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    ::listen(listener, 4);
    socklen_t n = sizeof(a);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
    // The wire bytes of N notifications, made once.
    SocketSession encoder(0, 0);
    std::vector<BYTE> wire;
    // One session numbers all the messages in sequence, while each message gets a new codec. Every
    // iteration then sends these same bytes to a new client.
    for (DWORD i = 0; i < N; ++i) {
        CZebBuffer framed;
        CZebPacketCodec codec(KEY, 128, CODEC_FLAG_AES, 0);
        CZebFraming::EncodeMessage(codec, NTF_BOARDS_RESET, &i, 4, FRAGMENT_CHUNK_LIMIT, framed);
        std::vector<CZebBuffer> units;
        encoder.BuildUnits(framed, FRAGMENT_TYPE_MESSAGE, encoder.NextSequence(), FALSE, TRUE, units);
        for (CZebBuffer& u : units)
            wire.insert(wire.end(), u.GetData(), u.GetData() + u.GetSize());
    }
    for (auto _ : state) {
        // Declared before the client, so it outlives it and can still take what the client posts.
        CountingThread receiver;
        CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
        // The peer runs beside this thread, so it can accept and read the greeting while Connect
        // is at work here.
        std::thread accept([&] {
            int peer = ::accept(listener, nullptr, nullptr);
            BYTE greeting[25];
            (void)::recv(peer, greeting, sizeof(greeting), MSG_WAITALL);
            // Both clocks start after the greeting, which leaves the connection's set-up out of
            // the counters.
            double cpu = ProcessCpu(), start = Now();
            size_t nSent = 0;
            while (nSent < wire.size()) {
                // send may take only part of the bytes, so the loop goes on from where it stopped.
                ssize_t k = ::send(peer, wire.data() + nSent, wire.size() - nSent, MSG_NOSIGNAL);
                if (k <= 0) break;
                nSent += static_cast<size_t>(k);
            }
            // Sleeping between looks keeps this wait from adding much to the CPU time being
            // measured.
            while (receiver.m_nGot < N)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            // The CPU time is the whole process's, this sending thread included. Each iteration
            // overwrites the counters, so the last one's values are reported.
            state.counters["cpu_s"] = ProcessCpu() - cpu;
            state.counters["wall_s"] = Now() - start;
            ::close(peer);
        });
        client.Connect("127.0.0.1", ntohs(a.sin_port), 10, nullptr, receiver.m_dwId, FALSE, GREETING_TEXT,
                       GREETING_LENGTH, 10000);
        // The join comes before Close, so the client is not closed while notifications are still
        // being counted.
        accept.join();
        client.Close();
    }
    ::close(listener);
}

// Close while the server floods the client with notifications.
void BM_CloseDuringFlood(benchmark::State& state)
{
    UseHeadless();
    for (auto _ : state) {
        ServerTransport server;
        ServerOptions options;
        // 536,870,912 bytes, set before StartServer, which changes nothing but the key.
        options.nOutputLimit = 512u << 20;
        if (!StartServer(server, options)) {
            state.SkipWithError("server");
            return;
        }
        CountingThread receiver;
        CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
        client.Connect("127.0.0.1", server.GetPort(), 10, nullptr, receiver.m_dwId, FALSE, GREETING_TEXT,
                       GREETING_LENGTH, 10000);
        server.WaitForConnections(1, 5000);
        // The wait above comes first so that the list has an entry to take.
        DWORD conn = server.GetConnectionIds()[0];
        std::atomic<bool> bStop{false};
        // Ends when bStop is set or a push fails, whichever comes first.
        std::thread flood([&] {
            BYTE body[64] = {};
            while (!bStop)
                if (!server.PushNotification(conn, NTF_BOARDS_RESET, body, sizeof(body))) break;
        });
        // Close is timed only after 20,000 packets have arrived, so it meets a flood in full flow.
        while (receiver.m_nGot < 20000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        double t = Now();
        client.Close();
        state.counters["close_ms"] = (Now() - t) * 1000;
        // Set only after Close has returned, so the flood is not called off while Close is timed.
        // The join must come before the server and the flag go out of scope, as the thread uses
        // both by reference.
        bStop = true;
        flood.join();
    }
}

// The heap in use once 400 requests of 100 KiB have been handled (the request log off, as the program runs).
void BM_ServerHeapAfterLargeRequests(benchmark::State& state)
{
    for (auto _ : state) {
        ServerTransport server;
        if (!StartServer(server)) {
            state.SkipWithError("server");
            return;
        }
        // Read after the server has started, so its own start-up memory is not counted as growth.
        size_t before = mallinfo2().uordblks;
        {
            // The inner scope frees the peer, the body and the wire bytes before the second
            // reading, which leaves what the server holds.
            RawPeer peer(server.GetPort());
            server.WaitForConnections(1, 5000);
            std::vector<BYTE> body(100 << 10, 3);
            for (int i = 0; i < 400; ++i) {
                std::vector<BYTE> wire;
                peer.AppendRequest(REQ_NET_STATS, body, FALSE, wire);
                peer.Send(wire.data(), wire.size());
            }
            server.WaitForRequests(400, 60000);
        }
        // The bodies add up to 400 * 102,400 bytes, or 40,000 KiB, so growth near that would mean
        // they were all kept. The casts come before the subtraction because a heap that shrank
        // would wrap an unsigned difference.
        state.counters["heap_growth_kib"] =
            (static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before)) / 1024.0;
    }
}

} // namespace

// Fixed iterations, since each one sets up its own server or sends a whole batch, and real time,
// since much of the work is done by other threads.
BENCHMARK(BM_SecondClientDuringBurst)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HundredThousandNotifications)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CloseDuringFlood)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServerHeapAfterLargeRequests)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
