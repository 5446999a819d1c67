// The message client above its sessions: the stand-in server answers one request with units the input describes
// (raw bytes, messages and responses of any id, sequence and body, units with a broken check sum), then with the
// request's own reply. The request gets its reply or fails, within its time; notifications reach the notify
// thread whole; the client closes cleanly whatever came.
//
// Input: a sequence of pieces of one byte of kind (0 raw bytes, 1 a message, 2 a response, 3 a message with a
// broken check sum), two of length and the bytes (for 1 to 3: four of id, one of sequence offset, then the body).
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLoopback.h"
#include "net/CodecStageHeader.h"
#include "net/FragmentHeader.h"
#include "net/NetMessage.h"
#include "net/ZebSocketClient.h"
#include "net/protocol/MessageIds.h"
#include "peers/server/ServerTransport.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Thread.h"
#include "platform/window/Message.h"

namespace {

constexpr BYTE KEY[16] = {0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6, 0x07, 0x18,
                          0x29, 0x3a, 0x4b, 0x5c, 0x6d, 0x7e, 0x8f, 0x90};
// The request the client sends: any id of the card layer, whose requests wait the shorter time.
constexpr DWORD REQ_FUZZ = REQ_CARD_GAME_DATA;

std::mutex g_lock;
std::vector<BYTE> g_script;

ServerTransport& Server()
{
    static ServerTransport* s_pServer = [] {
        fuzzloopback::UseHeadlessSockets();
        auto* server = new ServerTransport();
        ServerOptions options;
        std::memcpy(options.key, KEY, 16);
        server->SetHandler(REQ_FUZZ, [server](const ServerRequest& r) {
            std::vector<BYTE> script;
            {
                std::lock_guard<std::mutex> guard(g_lock);
                script = g_script;
            }
            FuzzInput in(script.data(), script.size());
            std::vector<BYTE> wire;
            while (in.Left()) {
                const uint8_t kind = in.Byte() % 4;
                size_t n = 0;
                const uint8_t* p = in.Take(in.Word() % 8192, &n);
                if (kind == 0) {
                    wire.insert(wire.end(), p, p + n);
                    continue;
                }
                FuzzInput piece(p, n);
                const DWORD dwId = piece.Dword();
                const DWORD dwSequence = r.dwSequence + piece.Byte() % 3 - 1;
                size_t nBody = 0;
                const uint8_t* pBody = piece.Rest(&nBody);
                auto units =
                    server->BuildUnits(r.dwConnectionId, kind == 2 ? FRAGMENT_TYPE_RESPONSE : FRAGMENT_TYPE_MESSAGE,
                                       kind == 2 ? dwSequence : 0, dwId, pBody, static_cast<DWORD>(nBody));
                if (kind == 3 && !units.empty() && !units.back().empty()) units.back().back() ^= 0x40;
                for (auto& u : units)
                    wire.insert(wire.end(), u.begin(), u.end());
            }
            for (auto& u : server->BuildUnits(r.dwConnectionId, FRAGMENT_TYPE_RESPONSE, r.dwSequence, 10, "ok", 2))
                wire.insert(wire.end(), u.begin(), u.end());
            server->SendRaw(r.dwConnectionId, wire);
            ServerReply reply;
            reply.bSend = FALSE;
            return reply;
        });
        std::string strError;
        if (!server->Start(options, strError)) std::abort();
        return server;
    }();
    return *s_pServer;
}

// Frees what the client posted to this thread, checking each message's body.
void DrainNotifications()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != UM_NET_PACKET) continue;
        auto* pHead = reinterpret_cast<NetPacketHead*>(msg.wParam);
        auto* pMessage = reinterpret_cast<NetMessage*>(msg.lParam);
        FUZZ_CHECK(pHead && pMessage);
        FUZZ_CHECK(pMessage->dwBodyLength == 0 || pMessage->pBody);
        if (pMessage->dwBodyLength) {
            volatile BYTE last = pMessage->pBody[pMessage->dwBodyLength - 1];
            (void)last;
        }
        FreeNetPacket(pHead, pMessage);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    ServerTransport& server = Server();
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_script.assign(data, data + size);
    }
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    CZebSocketClient client(KEY, 128, CODEC_FLAG_AES, 0, TRUE, 4000);
    FUZZ_CHECK(client.Connect("127.0.0.1", server.GetPort(), 10, nullptr, GetCurrentThreadId(), FALSE, GREETING_TEXT,
                              GREETING_LENGTH, 10000));
    std::unique_ptr<NetMessage> request(NetMessage::Create(REQ_FUZZ, nullptr, 0));
    NetPacketHead head{0, 0, 1, 0};
    NetMessage reply;
    int nTimedOut = 0;
    if (client.SendRequest(&head, request.get(), &reply, &nTimedOut, 200, 0, 0, TRUE, "127.0.0.1", server.GetPort())) {
        FUZZ_CHECK(reply.dwBodyLength == 0 || reply.pBody);
    }
    client.Close();
    DrainNotifications();
    return 0;
}
