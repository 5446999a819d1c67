// One waited request to the stand-in server over loopback, beside a plain TCP ping-pong of the same number of
// bytes each way: the difference is what the framing, the codec, the socket thread and the wake-ups cost. Both
// count the context switches of the whole process per trip (the server and the echo thread are in it too): a
// trip of two threads that each block once for the other takes two.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "net/CodecStageHeader.h"
#include "net/ZebSocketClient.h"
#include "net/protocol/MessageIds.h"
#include "peers/server/ServerTransport.h"
#include "platform/backend/HeadlessBackend.h"

namespace {

const BYTE KEY[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

// Context switches of the whole process, every thread's (each hand-over between threads costs at least one), and
// its CPU time.
struct ProcessCounts {
    double nSwitches;
    double nCpuUs; // user and system time of every thread
};

ProcessCounts Counts()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    auto us = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); };
    return {static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw), us(usage.ru_utime) + us(usage.ru_stime)};
}

// What the trips cost the process besides their time: context switches and CPU, per trip.
void CountPerTrip(benchmark::State& state, const ProcessCounts& before)
{
    ProcessCounts after = Counts();
    double n = static_cast<double>(state.iterations());
    state.counters["switches_per_trip"] = (after.nSwitches - before.nSwitches) / n;
    state.counters["cpu_us_per_trip"] = (after.nCpuUs - before.nCpuUs) / n;
}

// Bytes on the wire of one message with a body of n bytes.
size_t WireSize(size_t nBody)
{
    size_t nPlain = 28 + nBody;
    size_t nCipher = (nPlain + 20) - (nPlain + 20) % 16 + 16;
    size_t nEncoded = 20 + nCipher;
    size_t nUnits = (nEncoded + 3999) / 4000;
    return nEncoded + 60 * nUnits;
}

// A request of range(0) bytes (two fragments from 3960 on) answered with as many.
void BM_RequestRoundTrip(benchmark::State& state)
{
    if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
    RegisterZebSocketWindowClass();
    ServerTransport server;
    server.SetHandler(REQ_CARD_GAME_DATA, [](const ServerRequest& r) {
        ServerReply reply;
        reply.body = r.body;
        return reply;
    });
    ServerOptions options;
    std::memcpy(options.key, KEY, 16);
    std::string error;
    if (!server.Start(options, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
    if (!client.Connect("127.0.0.1", server.GetPort(), 10, nullptr, 0, FALSE, GREETING_TEXT, GREETING_LENGTH, 10000)) {
        state.SkipWithError("connect failed");
        return;
    }
    std::vector<BYTE> body(static_cast<size_t>(state.range(0)), 7);
    std::unique_ptr<NetMessage> request(
        body.empty() ? NetMessage::Create(REQ_CHECK_VERSION, nullptr, 0)
                     : NetMessage::Create(REQ_CARD_GAME_DATA, body.data(), static_cast<DWORD>(body.size())));
    const ProcessCounts before = Counts();
    for (auto _ : state) {
        NetPacketHead head{0, 0, 1, 0};
        NetMessage reply;
        int timedOut = 0;
        if (!client.SendRequest(&head, request.get(), &reply, &timedOut, 5000, 0, 0, TRUE, "127.0.0.1",
                                server.GetPort())) {
            state.SkipWithError("request failed");
            break;
        }
    }
    CountPerTrip(state, before);
    client.Close();
    server.Stop();
}

// The anchor: as many bytes each way as the request of range(0) bytes and its reply take on the wire, between two
// threads of one process over loopback, each blocking in recv for the other.
void BM_TcpPingPong(benchmark::State& state)
{
    const size_t nBody = static_cast<size_t>(state.range(0));
    // The version request (no body) is answered with 28 bytes; the echo with as many as it got.
    const size_t nPing = WireSize(nBody), nPong = WireSize(nBody == 0 ? 28 : nBody);
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    ::listen(listener, 1);
    socklen_t n = sizeof(a);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    int peer = ::accept(listener, nullptr, nullptr);
    // Both ends as the client and the server set theirs.
    int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    std::thread echo([&] {
        std::vector<char> in(nPing), out(nPong, 'p');
        for (;;) {
            size_t got = 0;
            while (got < nPing) {
                ssize_t r = ::recv(peer, in.data() + got, nPing - got, 0);
                if (r <= 0) return;
                got += static_cast<size_t>(r);
            }
            if (::send(peer, out.data(), nPong, MSG_NOSIGNAL) != static_cast<ssize_t>(nPong)) return;
        }
    });
    std::vector<char> ping(nPing, 'q'), pong(nPong);
    const ProcessCounts before = Counts();
    for (auto _ : state) {
        ::send(client, ping.data(), nPing, MSG_NOSIGNAL);
        size_t got = 0;
        while (got < nPong) {
            ssize_t r = ::recv(client, pong.data() + got, nPong - got, 0);
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
    }
    CountPerTrip(state, before);
    ::shutdown(client, SHUT_RDWR);
    echo.join();
    ::close(client);
    ::close(peer);
    ::close(listener);
}

} // namespace

// Half a second a repetition: a trip's time depends on where the scheduler puts the two threads, and a longer
// run takes in more of its choices.
BENCHMARK(BM_RequestRoundTrip)->Arg(0)->Arg(6000)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_TcpPingPong)->Arg(0)->Arg(6000)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);
