// The stand-in server's game taking the requests of four seated players and one stranger: any request id it
// handles, with any body, the identity words of the sender filled in or not, while the game runs.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "net/protocol/CardRecords.h"
#include "net/protocol/MessageIds.h"
#include "net/protocol/PlatformRecords.h"
#include "net/protocol/PlayRecords.h"
#include "peers/server/GameServer.h"

namespace {

// Each input starts a fresh server, seats four logged-in connections at one table and has each
// press start, then turns the remaining bytes into at most 64 requests passed to HandleRequest.
// The output tap counts start notices in Tap, and the main flow waits on that count so that the
// requests meet a running game. The seed is the first byte read, ahead of the steps. At the end
// the table must still be found.
const DWORD REQUEST_IDS[] = {
    REQ_CHECK_VERSION, REQ_LOGIN_GAME,     REQ_QUIT_GAME,        REQ_QUIT_CHECK,      REQ_EXIT_QUERY,
    REQ_PLATFORM_201140, NTF_PLAYER_STARTED, REQ_PLATFORM_201165, REQ_PLATFORM_201302, REQ_CLIENT_STATUS,
    MSG_HAIL_PLAYER,   REQ_CHAT,           MSG_EXIT_REQUEST,     MSG_EXIT_ANSWER,     REQ_CHANGE_TABLE,
    REQ_CARD_GAME_DATA, MSG_LOOK_ON_REQUEST, REQ_CARD_229560,     REQ_CARD_221080,     REQ_CARD_223000,
    REQ_PLAY_CARDS,    REQ_GIVE_UP,        REQ_SWAP_BOTTOM,      REQ_PASS_CARDS,      REQ_NET_STATS,
    NTF_CHAT,            999999,
};

// Writes v in host byte order at byte offset at, growing a shorter body with zeros first; memcpy
// lets the offset be unaligned.
void Put(std::vector<BYTE>& b, size_t at, int32_t v)
{
    if (b.size() < at + 4) b.resize(at + 4);
    std::memcpy(b.data() + at, &v, 4);
}

struct Tap {
    std::mutex lock;
    std::condition_variable changed;
    int nStarts = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    GameServerOptions options;
    options.dwThinkMs = 0;
    options.dwGraceMs = 600000;
    options.bSeeded = true;
    options.nSeed = in.Byte();
    options.nBotChairs = 0;
    options.nSchedulerThreads = 1;
    GameServer server;
    std::string error;
    if (!server.Start(options, nullptr, error)) return 0;
    Tap tap;
    server.SetOutputTap([&tap](DWORD, DWORD dwId, const std::vector<BYTE>&) {
        if (dwId != NTF_GAME_START) return;
        std::lock_guard<std::mutex> guard(tap.lock);
        ++tap.nStarts;
        tap.changed.notify_all();
    });
    DWORD dwSequence = 0;
    // The counter is captured by reference, so sequence numbers rise by one across all connections
    // together, not per connection.
    auto Request = [&](DWORD dwConnection, DWORD dwId, std::vector<BYTE> body, bool bWait) {
        ServerRequest r;
        r.dwConnectionId = dwConnection;
        r.dwMessageId = dwId;
        r.dwSequence = ++dwSequence;
        r.bNeedReply = bWait ? TRUE : FALSE;
        r.body = std::move(body);
        return server.HandleRequest(r);
    };
    // Four people at table 0 of room 1, who all press start; connection 5 never logs in.
    for (DWORD c = 1; c <= 5; ++c)
        server.OnConnectionOpened(c);
    for (DWORD c = 1; c <= 4; ++c) {
        std::vector<BYTE> login(108, 0);
        Put(login, 0, static_cast<int32_t>(1000 + c));
        Put(login, 8, 7);
        Put(login, 12, 1);
        Put(login, 16, 0);
        Put(login, 20, static_cast<int32_t>(c - 1));
        Request(c, REQ_LOGIN_GAME, login, true);
    }
    for (DWORD c = 1; c <= 4; ++c) {
        // The start body holds the same identity as the login but from offset 4 on, so connection
        // 3 sends 1003, 1, 0, 2; the steps below reuse this layout.
        std::vector<BYTE> start(32, 0);
        Put(start, 0, static_cast<int32_t>(1000 + c));
        Put(start, 4, 1);
        Put(start, 8, 0);
        Put(start, 12, static_cast<int32_t>(c - 1));
        Request(c, NTF_PLAYER_STARTED, start, false);
    }
    {
        std::unique_lock<std::mutex> guard(tap.lock);
        // The count is tested before sleeping, so starts already tapped are not missed. On a
        // timeout the steps run all the same.
        tap.changed.wait_for(guard, std::chrono::seconds(2), [&] { return tap.nStarts >= 4; });
    }
    for (int step = 0; step < 64 && in.Left(); ++step) {
        const uint8_t who = in.Byte(), what = in.Byte(), how = in.Byte();
        const DWORD dwConnection = 1 + who % 5;
        // Bit 7 of what also clears the reply flag below, yet still counts in the index: 0x80 is
        // 128, and 128 % 27 picks REQ_PLAY_CARDS.
        const DWORD dwId = REQUEST_IDS[what % (sizeof(REQUEST_IDS) / sizeof(REQUEST_IDS[0]))];
        size_t n = 0;
        // The low seven bits count four-byte words, at most 508 bytes. With how at 0x83 the body
        // is 12 bytes, too short for the identity words despite bit 7.
        const uint8_t* bytes = in.Take(how & 0x7F ? (how & 0x7F) * 4u : 0, &n);
        std::vector<BYTE> body(bytes, bytes + n);
        // The sender's own identity in the first words, as a well-behaved client writes it.
        if ((how & 0x80) && body.size() >= 16) {
            Put(body, 0, static_cast<int32_t>(1000 + dwConnection));
            Put(body, 4, 1);
            Put(body, 8, 0);
            Put(body, 12, static_cast<int32_t>(dwConnection - 1));
        }
        Request(dwConnection, dwId, body, (what & 0x80) == 0);
        // A closed connection is not opened again, so later steps can send requests from it.
        if (in.Byte() == 0xFF) server.OnConnectionClosed(dwConnection);
    }
    FUZZ_CHECK(server.FindTable(1, 0) != nullptr);
    server.Stop();
    return 0;
}
