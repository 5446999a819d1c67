#include "platform/window/IpcLink.h"

#include "platform/base/LastError.h"
#include "platform/window/IpcFrame.h"
#include "platform/window/Message.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSystem.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr size_t MAX_FRAME = sizeof(IpcFrameHeader) + IPC_MAX_PAYLOAD;

// The endpoint thread is never joined: it may still run while statics are destroyed at exit, so what it reads
// is never destroyed.
std::mutex& g_mutex = *new std::mutex;
std::string& g_strFolder = *new std::string;

struct Connection {
    int fd = -1;
    HWND hTarget = nullptr;
    DWORD dwPeerPid = 0;
    ~Connection()
    {
        if (fd >= 0) close(fd);
    }
};

// Closed with its last holder, so that the endpoint thread never polls or accepts on a number reused meanwhile.
struct Endpoint {
    int fdListen = -1;
    HWND hWnd = nullptr;
    std::string strPath;
    ~Endpoint()
    {
        if (fdListen >= 0) close(fdListen);
    }
};

// Everything the endpoint thread serves. Guarded by g_mutex.
std::map<HWND, std::shared_ptr<Endpoint>>& g_endpoints = *new std::map<HWND, std::shared_ptr<Endpoint>>;
std::vector<std::shared_ptr<Connection>>& g_connections = *new std::vector<std::shared_ptr<Connection>>;
int g_wakePipe[2] = {-1, -1};
bool g_bThreadStarted = false;

std::string DefaultFolder()
{
    if (const char* p = std::getenv("VESK_IPC_DIR"); p && *p) return p;
    if (const char* p = std::getenv("XDG_RUNTIME_DIR"); p && *p) return std::string(p) + "/vesk-windows";
    return "/tmp/vesk-windows-" + std::to_string(getuid());
}

std::string FolderLocked()
{
    if (g_strFolder.empty()) g_strFolder = DefaultFolder();
    return g_strFolder;
}

// The folder exists, is ours, is no link and nobody else may enter it.
bool EnsureFolder(const std::string& strFolder)
{
    if (mkdir(strFolder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (lstat(strFolder.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 0077)) return false;
    return true;
}

bool MakeAddress(const std::string& strFolder, HWND hWnd, sockaddr_un* pAddr)
{
    char szName[16];
    std::snprintf(szName, sizeof(szName), "/%08x", static_cast<unsigned>(HwndToId(hWnd)));
    const std::string strPath = strFolder + szName;
    if (strPath.size() >= sizeof(pAddr->sun_path)) return false;
    std::memset(pAddr, 0, sizeof(*pAddr));
    pAddr->sun_family = AF_UNIX;
    std::memcpy(pAddr->sun_path, strPath.c_str(), strPath.size() + 1);
    return true;
}

bool PeerIsUs(int fd, DWORD* pdwPid = nullptr)
{
    ucred cred{};
    socklen_t n = sizeof(cred);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &n) != 0 || cred.uid != getuid()) return false;
    if (pdwPid) *pdwPid = static_cast<DWORD>(cred.pid);
    return true;
}

void Wake()
{
    if (g_wakePipe[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] ssize_t n = write(g_wakePipe[1], &c, 1);
    }
}

bool SendFrame(int fd, const IpcFrameHeader& hdr, const void* pPayload)
{
    std::vector<uint8_t> buf(sizeof(hdr) + hdr.cbData);
    std::memcpy(buf.data(), &hdr, sizeof(hdr));
    if (hdr.cbData) std::memcpy(buf.data() + sizeof(hdr), pPayload, hdr.cbData);
    return send(fd, buf.data(), buf.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(buf.size());
}

void Reply(int fd, const IpcFrameHeader& request, DWORD dwStatus, DWORD dwResult)
{
    IpcFrameHeader r{};
    r.dwMagic = IPC_FRAME_MAGIC;
    r.dwType = IPC_FRAME_REPLY;
    r.dwSeq = request.dwSeq;
    r.dwTarget = request.dwTarget;
    r.dwMessage = request.dwMessage;
    r.dwStatus = dwStatus;
    r.dwResult = dwResult;
    SendFrame(fd, r, nullptr);
}

// Messages another process may send or post. System messages below WM_USER carry pointers or describe this
// process's own state: only those without parameters to read cross, and WM_COPYDATA sent (never posted: its
// payload lives only as long as the sender waits).
bool RemoteMessageAllowed(DWORD dwType, DWORD dwMessage)
{
    if (dwMessage >= WM_USER || dwMessage == WM_NULL || dwMessage == WM_CLOSE) return true;
    if (dwType == IPC_FRAME_SEND) return dwMessage == WM_COPYDATA;
    return dwMessage == WM_QUIT;
}

// One received frame, already checked for size. Delivered to the owner thread of the endpoint's window.
void Deliver(const std::shared_ptr<Connection>& pConn, const IpcFrameHeader& hdr, const uint8_t* pPayload)
{
    HWND hTarget = pConn->hTarget;
    if (hdr.dwTarget != HwndToId(hTarget) || !RemoteMessageAllowed(hdr.dwType, hdr.dwMessage) ||
        IsLocalMessage(hdr.dwMessage)) {
        if (hdr.dwType == IPC_FRAME_SEND) Reply(pConn->fd, hdr, IPC_STATUS_FAILED, 0);
        return;
    }
    if (hdr.dwType == IPC_FRAME_POST) {
        // Never back out through the link: a window gone meanwhile drops the message.
        PostToLocalWindow(hTarget, hdr.dwMessage, hdr.dwWParam,
                          static_cast<LPARAM>(static_cast<LONG>(hdr.dwLParam)));
        return;
    }
    if (hdr.dwType != IPC_FRAME_SEND) return;
    WindowSystem& ws = WindowSystem::Get();
    std::unique_lock<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hTarget);
    if (!p) {
        lock.unlock();
        Reply(pConn->fd, hdr, IPC_STATUS_FAILED, 0);
        return;
    }
    auto pSent = std::make_shared<SentMessage>();
    pSent->hWnd = hTarget;
    pSent->uMsg = hdr.dwMessage;
    pSent->dwSenderProcessId = pConn->dwPeerPid;
    pSent->wParam = hdr.dwWParam;
    pSent->lParam = static_cast<LPARAM>(static_cast<LONG>(hdr.dwLParam));
    if (hdr.dwMessage == WM_COPYDATA) {
        pSent->payload.assign(pPayload, pPayload + hdr.cbData);
        pSent->cds.dwData = hdr.dwData;
        pSent->cds.cbData = hdr.cbData;
        pSent->cds.lpData = pSent->payload.empty() ? nullptr : pSent->payload.data();
    }
    IpcFrameHeader request = hdr;
    pSent->fnReply = [pConn, request](bool bDelivered, LRESULT lResult) {
        Reply(pConn->fd, request, bDelivered ? IPC_STATUS_OK : IPC_STATUS_FAILED, static_cast<DWORD>(lResult));
    };
    p->pQueue->m_sent.push_back(pSent);
    p->pQueue->Wake();
}

// Reads one packet; false when the connection is done.
bool ReadFrame(const std::shared_ptr<Connection>& pConn)
{
    std::vector<uint8_t> buf(MAX_FRAME);
    const ssize_t n = recv(pConn->fd, buf.data(), buf.size(), MSG_TRUNC | MSG_DONTWAIT);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    IpcFrameHeader hdr{};
    if (static_cast<size_t>(n) < sizeof(hdr)) return false;
    std::memcpy(&hdr, buf.data(), sizeof(hdr));
    // A frame longer than the largest one, or whose payload is not the size it claims, is refused.
    const bool bSizeOk = static_cast<size_t>(n) <= buf.size() && hdr.cbData <= IPC_MAX_PAYLOAD &&
                         static_cast<size_t>(n) == sizeof(hdr) + hdr.cbData &&
                         (hdr.dwMessage == WM_COPYDATA || hdr.cbData == 0);
    if (hdr.dwMagic != IPC_FRAME_MAGIC || !bSizeOk) {
        if (hdr.dwMagic == IPC_FRAME_MAGIC && hdr.dwType == IPC_FRAME_SEND) Reply(pConn->fd, hdr, IPC_STATUS_FAILED, 0);
        return true;
    }
    Deliver(pConn, hdr, buf.data() + sizeof(hdr));
    return true;
}

// Runs on the endpoint thread: accepts connections to exported windows and hands their frames to the owners.
void EndpointThread()
{
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<std::shared_ptr<Endpoint>> listeners;
        std::vector<std::shared_ptr<Connection>> conns;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            fds.push_back(pollfd{g_wakePipe[0], POLLIN, 0});
            for (auto& [h, pEp] : g_endpoints) {
                fds.push_back(pollfd{pEp->fdListen, POLLIN, 0});
                listeners.push_back(pEp);
            }
            conns = g_connections;
        }
        for (auto& c : conns) fds.push_back(pollfd{c->fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (read(g_wakePipe[0], drain, sizeof(drain)) > 0) {
            }
        }
        for (size_t i = 0; i < listeners.size(); ++i) {
            if (!(fds[1 + i].revents & POLLIN)) continue;
            const int fd = accept4(fds[1 + i].fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) continue;
            DWORD dwPid = 0;
            if (!PeerIsUs(fd, &dwPid)) {
                close(fd);
                continue;
            }
            auto pConn = std::make_shared<Connection>();
            pConn->fd = fd;
            pConn->dwPeerPid = dwPid;
            pConn->hTarget = listeners[i]->hWnd;
            std::lock_guard<std::mutex> lock(g_mutex);
            // A window forgotten while its connection was accepted takes no frames.
            if (g_endpoints.count(pConn->hTarget)) g_connections.push_back(pConn);
        }
        const size_t nBase = 1 + listeners.size();
        for (size_t i = 0; i < conns.size(); ++i) {
            const short re = fds[nBase + i].revents;
            if (!re) continue;
            bool bKeep = (re & POLLIN) ? ReadFrame(conns[i]) : false;
            if (!bKeep || (re & (POLLERR | POLLNVAL)) || ((re & POLLHUP) && !(re & POLLIN))) {
                std::lock_guard<std::mutex> lock(g_mutex);
                std::erase(g_connections, conns[i]);
            }
        }
    }
}

// Connects to another process's window; -1 when it is not there, not ours, or takes no connection now (*pbBusy:
// its process is stopped or hung with a full backlog, where a blocking connect would wait without end).
int ConnectTo(HWND hWnd, bool* pbBusy = nullptr)
{
    if (pbBusy) *pbBusy = false;
    std::string strFolder;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        strFolder = FolderLocked();
    }
    sockaddr_un addr;
    if (!MakeAddress(strFolder, hWnd, &addr)) return -1;
    struct stat st;
    if (stat(addr.sun_path, &st) != 0) return -1;
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        if (pbBusy) *pbBusy = errno == EAGAIN;
        close(fd);
        return -1;
    }
    // Blocking again once connected: a frame is written whole.
    const int flags = fcntl(fd, F_GETFL);
    if (!PeerIsUs(fd) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool FitsInWord(WPARAM v) { return v <= 0xFFFFFFFFu; }
bool FitsInLong(LPARAM v) { return v >= INT32_MIN && v <= static_cast<LPARAM>(UINT32_MAX); }

std::atomic<DWORD> g_nSeq{1};

// A post or send to another process's window, numbered for its reply.
IpcFrameHeader OutgoingFrame(DWORD dwType, HWND hWnd, UINT uMsg, WPARAM wParam)
{
    IpcFrameHeader hdr{};
    hdr.dwMagic = IPC_FRAME_MAGIC;
    hdr.dwType = dwType;
    hdr.dwSeq = g_nSeq++;
    hdr.dwTarget = HwndToId(hWnd);
    hdr.dwMessage = uMsg;
    hdr.dwWParam = static_cast<DWORD>(wParam);
    return hdr;
}

} // namespace

void IpcSetRuntimeFolder(const std::string& strFolder)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_strFolder = strFolder;
}

std::string IpcGetRuntimeFolder()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return FolderLocked();
}

bool IpcExportWindow(HWND hWnd)
{
    if (!hWnd) return false;
    {
        WindowSystem& ws = WindowSystem::Get();
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        if (!ws.Find(hWnd)) return false;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_endpoints.count(hWnd)) return true;
    const std::string strFolder = FolderLocked();
    if (!EnsureFolder(strFolder)) return false;
    sockaddr_un addr;
    if (!MakeAddress(strFolder, hWnd, &addr)) return false;
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        // A file left by a process that ended is taken over; a live endpoint of that value is not.
        const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        const bool bLive = probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        if (probe >= 0) close(probe);
        if (bLive || errno != ECONNREFUSED || unlink(addr.sun_path) != 0 ||
            bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            close(fd);
            return false;
        }
    }
    chmod(addr.sun_path, 0600);
    if (listen(fd, 16) != 0) {
        close(fd);
        unlink(addr.sun_path);
        return false;
    }
    if (!g_bThreadStarted) {
        if (pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            close(fd);
            unlink(addr.sun_path);
            return false;
        }
        std::thread(EndpointThread).detach();
        g_bThreadStarted = true;
    }
    auto pEp = std::make_shared<Endpoint>();
    pEp->fdListen = fd;
    pEp->hWnd = hWnd;
    pEp->strPath = addr.sun_path;
    g_endpoints[hWnd] = pEp;
    Wake();
    return true;
}

void IpcForgetWindow(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_endpoints.find(hWnd);
    if (it == g_endpoints.end()) return;
    unlink(it->second->strPath.c_str());
    g_endpoints.erase(it);
    std::erase_if(g_connections, [hWnd](const std::shared_ptr<Connection>& c) { return c->hTarget == hWnd; });
    Wake();
}

bool IpcIsRemoteWindow(HWND hWnd)
{
    bool bBusy = false;
    const int fd = ConnectTo(hWnd, &bBusy);
    // A process that takes no connection now still has its window: only our user can make an endpoint here.
    if (fd < 0) return bBusy;
    close(fd);
    return true;
}

bool IpcGetRemoteProcessId(HWND hWnd, DWORD* pdwPid)
{
    bool bBusy = false;
    const int fd = ConnectTo(hWnd, &bBusy);
    if (fd < 0) return false;
    DWORD dwPid = 0;
    const bool bOk = PeerIsUs(fd, &dwPid);
    close(fd);
    if (bOk && pdwPid) *pdwPid = dwPid;
    return bOk;
}

bool IpcPostRemote(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Only 32-bit values cross: a pointer never leaves the process.
    if (uMsg == WM_COPYDATA || !FitsInWord(wParam) || !FitsInLong(lParam)) return false;
    const int fd = ConnectTo(hWnd);
    if (fd < 0) return false;
    IpcFrameHeader hdr = OutgoingFrame(IPC_FRAME_POST, hWnd, uMsg, wParam);
    hdr.dwLParam = static_cast<DWORD>(lParam);
    const bool bOk = SendFrame(fd, hdr, nullptr);
    close(fd);
    return bOk;
}

bool IpcSendRemote(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT nTimeoutMs, LRESULT* pResult)
{
    if (pResult) *pResult = 0;
    if (!FitsInWord(wParam)) return false;
    IpcFrameHeader hdr = OutgoingFrame(IPC_FRAME_SEND, hWnd, uMsg, wParam);
    const void* pPayload = nullptr;
    if (uMsg == WM_COPYDATA) {
        const auto* pCds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!pCds || pCds->cbData > IPC_MAX_PAYLOAD || (pCds->cbData && !pCds->lpData)) return false;
        if (pCds->dwData > 0xFFFFFFFFu) return false;
        hdr.dwData = static_cast<DWORD>(pCds->dwData);
        hdr.cbData = pCds->cbData;
        pPayload = pCds->lpData;
    } else {
        if (!FitsInLong(lParam)) return false;
        hdr.dwLParam = static_cast<DWORD>(lParam);
    }
    const int fd = ConnectTo(hWnd);
    if (fd < 0 || !SendFrame(fd, hdr, pPayload)) {
        if (fd >= 0) close(fd);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // While the answer is out, this thread still serves what other threads and processes send it. The time-out
    // runs on the real clock, also while tests hold the tick count.
    WindowSystem& ws = WindowSystem::Get();
    const auto start = std::chrono::steady_clock::now();
    bool bOk = false;
    DWORD dwError = ERROR_INVALID_WINDOW_HANDLE;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(ws.m_mutex);
            MessageQueue* pQueue = CurrentQueue(true);
            while (ProcessIncoming(lock, pQueue)) {
            }
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (nTimeoutMs != INFINITE && elapsed >= std::chrono::milliseconds(nTimeoutMs)) {
            dwError = ERROR_TIMEOUT;
            break;
        }
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 5) <= 0) continue;
        IpcFrameHeader reply{};
        const ssize_t n = recv(fd, &reply, sizeof(reply), MSG_TRUNC);
        if (n != static_cast<ssize_t>(sizeof(reply))) break; // closed, or not a reply
        if (reply.dwMagic != IPC_FRAME_MAGIC || reply.dwType != IPC_FRAME_REPLY || reply.dwSeq != hdr.dwSeq) continue;
        bOk = reply.dwStatus == IPC_STATUS_OK;
        if (bOk && pResult) *pResult = static_cast<LRESULT>(reply.dwResult);
        break;
    }
    close(fd);
    if (!bOk) SetLastError(dwError);
    return bOk;
}

} // namespace platform
