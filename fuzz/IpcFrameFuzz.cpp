// The link between processes: frames of any bytes sent to an exported window over its SOCK_SEQPACKET endpoint,
// each frame one packet, as another process of this user sends them. What the window receives is a message a
// remote may send, a copy-data payload whole and as long as it says; every send is answered with a reply of the
// link's form; the endpoint goes on taking frames.
//
// Input: frames of two bytes of length, one of choices (bit 0 the magic, bit 1 the window as target, bit 2 the
// payload's true length, bit 3 a send rather than a post) and the frame's bytes.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/window/IpcFrame.h"
#include "platform/window/IpcLink.h"
#include "platform/window/Message.h"
#include "platform/window/Window.h"

namespace {

constexpr DWORD BARRIER = 0xBA5E0001;
// The barrier's sequence number: no other frame of an input carries it, or that frame's reply would be taken for
// the barrier's.
constexpr DWORD BARRIER_SEQ = 77;
bool g_bBarrierSeen = false;

LRESULT Proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_COPYDATA) {
        const auto* pCds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        FUZZ_CHECK(pCds != nullptr);
        FUZZ_CHECK(pCds->cbData <= IPC_MAX_PAYLOAD && (pCds->cbData == 0 || pCds->lpData));
        volatile BYTE sum = 0;
        for (DWORD i = 0; i < pCds->cbData; ++i)
            sum = sum + static_cast<const BYTE*>(pCds->lpData)[i];
        if (pCds->dwData == BARRIER) g_bBarrierSeen = true;
        return TRUE;
    }
    // A remote's close or quit changes nothing here: the window stays for the next input.
    if (uMsg == WM_CLOSE || uMsg == WM_DESTROY) return 0;
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

struct Endpoint {
    HWND hWnd = nullptr;
    sockaddr_un addr{};
};

const Endpoint& Window()
{
    static const Endpoint endpoint = [] {
        char folder[] = "/tmp/vesk-fuzz-ipc-XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        const std::string strEndpoints = std::string(folder) + "/endpoints";
        platform::IpcSetRuntimeFolder(strEndpoints);
        if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
        WNDCLASS wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "VeskFuzzIpc";
        RegisterClass(&wc);
        Endpoint e;
        e.hWnd = CreateWindowEx(0, "VeskFuzzIpc", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        if (!e.hWnd || !platform::IpcExportWindow(e.hWnd)) std::abort();
        const std::string strPath = platform::IpcGetRuntimeFolder() + "/" + [&] {
            char sz[16];
            std::snprintf(sz, sizeof sz, "%08x", static_cast<unsigned>(HwndToId(e.hWnd)));
            return std::string(sz);
        }();
        e.addr.sun_family = AF_UNIX;
        std::memcpy(e.addr.sun_path, strPath.c_str(), strPath.size() + 1);
        return e;
    }();
    return endpoint;
}

void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message != WM_QUIT) DispatchMessage(&msg);
}

// Sends the barrier and waits for its reply, checking every reply before it: 1 when it came, 0 when the link
// closed the connection first, -1 when nothing came in time.
int Barrier(int fd)
{
    const IpcFrameHeader barrier{
        IPC_FRAME_MAGIC, IPC_FRAME_SEND, BARRIER_SEQ, HwndToId(Window().hWnd), WM_COPYDATA, 0, 0, BARRIER, 0, 0, 0};
    g_bBarrierSeen = false;
    if (send(fd, &barrier, sizeof barrier, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof barrier)) return 0;
    for (int turn = 0; turn < 2000; ++turn) {
        Pump();
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 5) <= 0) continue;
        IpcFrameHeader reply{};
        const ssize_t got = recv(fd, &reply, sizeof reply, MSG_DONTWAIT);
        if (got == 0) return 0;
        if (got < 0) continue;
        FUZZ_CHECK(got == static_cast<ssize_t>(sizeof reply) && reply.dwMagic == IPC_FRAME_MAGIC &&
                   reply.dwType == IPC_FRAME_REPLY);
        FUZZ_CHECK(reply.dwStatus == IPC_STATUS_OK || reply.dwStatus == IPC_STATUS_FAILED);
        if (reply.dwSeq == BARRIER_SEQ && reply.dwStatus == IPC_STATUS_OK) return g_bBarrierSeen ? 1 : -1;
    }
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Endpoint& w = Window();
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(connect(fd, reinterpret_cast<const sockaddr*>(&w.addr), sizeof(w.addr)) == 0);
    FuzzInput in(data, size);
    for (int i = 0; i < 16 && in.Left(); ++i) {
        size_t n = 0;
        const uint16_t nLength = in.Word();
        const uint8_t choices = in.Byte();
        const uint8_t* p = in.Take(nLength, &n);
        std::vector<uint8_t> frame(p, p + n);
        if (frame.size() >= sizeof(IpcFrameHeader)) {
            IpcFrameHeader h;
            std::memcpy(&h, frame.data(), sizeof h);
            if (choices & 1) h.dwMagic = IPC_FRAME_MAGIC;
            if (choices & 2) h.dwTarget = HwndToId(w.hWnd);
            if (choices & 4) h.cbData = static_cast<DWORD>(frame.size() - sizeof h);
            if (choices & 8) h.dwType = IPC_FRAME_SEND;
            if (h.dwSeq == BARRIER_SEQ) ++h.dwSeq;
            std::memcpy(frame.data(), &h, sizeof h);
        }
        send(fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    // A send of the window's own form last: its reply tells that every frame before it was read. A frame the link
    // takes for a broken peer (shorter than a header) ends the connection instead; a new one must then be taken.
    const int nBarrier = Barrier(fd);
    if (nBarrier == 0) {
        close(fd);
        const int again = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        FUZZ_CHECK(again >= 0 && connect(again, reinterpret_cast<const sockaddr*>(&w.addr), sizeof(w.addr)) == 0);
        FUZZ_CHECK(Barrier(again) == 1);
        close(again);
        Pump();
        return 0;
    }
    FUZZ_CHECK(nBarrier == 1);
    close(fd);
    Pump();
    return 0;
}
