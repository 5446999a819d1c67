/*
 * Turns socket events into virtual handler calls. Create or Attach enters the object in a map of
 * the calling thread and has WSAAsyncSelect post the socket's notices to that thread's sink
 * window; SinkProc then drops stale notices, looks the object up by descriptor and calls the
 * matching handler. Detach undoes both steps and Close also closes the descriptor. Map and window
 * are thread-local, so an object has to be attached, detached and closed on the same thread.
 */
#include "platform/sockets/AsyncSocket.h"

#include <cstring>
#include <map>

#include "platform/window/Message.h"
#include "platform/window/Window.h"

namespace {

constexpr UINT WM_SOCKET_NOTIFY = 0x0373;
constexpr char SINK_CLASS[] = "VeskSocketSink";

// Each thread that creates sockets has one sink window and its own map: handlers run on that thread.
struct ThreadSockets {
    HWND hSink = nullptr;
    // The pointers are not owned: each object removes its own entry through Detach.
    std::map<SOCKET, CAsyncSocket*> sockets;
    ~ThreadSockets()
    {
        if (hSink) DestroyWindow(hSink);
    }
};
thread_local ThreadSockets t_sockets;

} // namespace

static HWND CreateSocketSink(WNDPROC proc)
{
    // The window is made on first use and shared by the thread's sockets. IsWindow covers the case
    // where it was destroyed in the meantime, and a new one is then created.
    if (t_sockets.hSink && IsWindow(t_sockets.hSink)) return t_sockets.hSink;
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = SINK_CLASS;
    RegisterClass(&wc); // already registered by another thread: fine
    t_sockets.hSink =
        CreateWindow(SINK_CLASS, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
    return t_sockets.hSink;
}

CAsyncSocket::CAsyncSocket() = default;

CAsyncSocket::~CAsyncSocket()
{
    // Inside the destructor a virtual call reaches this class's Close, not an override in a
    // derived class.
    if (m_hSocket != INVALID_SOCKET) Close();
}

CAsyncSocket* CAsyncSocket::FromHandle(SOCKET hSocket)
{
    auto it = t_sockets.sockets.find(hSocket);
    return it == t_sockets.sockets.end() ? nullptr : it->second;
}

void CAsyncSocket::Register()
{
    t_sockets.sockets[m_hSocket] = this;
}

void CAsyncSocket::Unregister()
{
    auto it = t_sockets.sockets.find(m_hSocket);
    // Descriptor numbers are reused, so the entry may by now belong to another object that
    // registered the same number; only the object's own entry may go.
    if (it != t_sockets.sockets.end() && it->second == this) t_sockets.sockets.erase(it);
}

BOOL CAsyncSocket::Create(UINT nSocketPort, int nSocketType, long lEvent, LPCSTR lpszSocketAddress)
{
    if (m_hSocket != INVALID_SOCKET) {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    SOCKET s = winsock::socket(winsock::AF_INET, nSocketType, 0);
    if (s == INVALID_SOCKET) return FALSE;
    // With port 0 and no address there is nothing to bind, and the system picks the local end when
    // the socket connects.
    if (nSocketPort != 0 || (lpszSocketAddress && *lpszSocketAddress)) {
        SOCKADDR_IN a{};
        a.sin_family = winsock::AF_INET;
        a.sin_port = winsock::htons(static_cast<USHORT>(nSocketPort));
        a.sin_addr.s_addr = lpszSocketAddress && *lpszSocketAddress ? winsock::inet_addr(lpszSocketAddress) : 0;
        if (a.sin_addr.s_addr == winsock::INADDR_NONE ||
            winsock::bind(s, reinterpret_cast<SOCKADDR*>(&a), sizeof(a)) != 0) {
            // The error is saved before closesocket, which may set an error of its own. For an
            // address that does not parse, bind never ran, so the code is chosen here.
            int e = a.sin_addr.s_addr == winsock::INADDR_NONE ? WSAEINVAL : WSAGetLastError();
            closesocket(s);
            WSASetLastError(e);
            return FALSE;
        }
    }
    if (!Attach(s, lEvent)) {
        int e = WSAGetLastError();
        closesocket(s);
        // Attach has already stored the descriptor. If it stayed, the destructor would close that
        // number a second time, when it may name a different socket.
        m_hSocket = INVALID_SOCKET;
        WSASetLastError(e);
        return FALSE;
    }
    return TRUE;
}

BOOL CAsyncSocket::Attach(SOCKET hSocket, long lEvent)
{
    if (hSocket == INVALID_SOCKET) return FALSE;
    m_hSocket = hSocket;
    Register();
    m_hSink = CreateSocketSink(SinkProc);
    if (!m_hSink) {
        Unregister();
        WSASetLastError(WSAENOBUFS);
        return FALSE;
    }
    return AsyncSelect(lEvent);
}

SOCKET CAsyncSocket::Detach()
{
    SOCKET s = m_hSocket;
    if (s == INVALID_SOCKET) return s;
    // An event mask of 0 ends the selection, which also makes SinkProc reject notices that are
    // still in the queue.
    WSAAsyncSelect(s, m_hSink, 0, 0);
    // Looks up by m_hSocket, so it has to run before the member is reset.
    Unregister();
    m_hSocket = INVALID_SOCKET;
    return s;
}

void CAsyncSocket::Close()
{
    SOCKET s = Detach();
    if (s != INVALID_SOCKET) closesocket(s);
}

BOOL CAsyncSocket::AsyncSelect(long lEvent)
{
    if (m_hSocket == INVALID_SOCKET || !m_hSink) {
        WSASetLastError(WSAENOTSOCK);
        return FALSE;
    }
    return WSAAsyncSelect(m_hSocket, m_hSink, WM_SOCKET_NOTIFY, lEvent) == 0;
}

BOOL CAsyncSocket::Connect(LPCSTR lpszHostAddress, UINT nHostPort)
{
    if (!lpszHostAddress) {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    SOCKADDR_IN a{};
    a.sin_family = winsock::AF_INET;
    a.sin_port = winsock::htons(static_cast<USHORT>(nHostPort));
    a.sin_addr.s_addr = winsock::inet_addr(lpszHostAddress);
    // Only text that is not a numeric address goes to the resolver, and that lookup blocks the
    // calling thread until it is answered.
    if (a.sin_addr.s_addr == winsock::INADDR_NONE) {
        HOSTENT* pHost = winsock::gethostbyname(lpszHostAddress);
        if (!pHost || !pHost->h_addr_list[0]) {
            WSASetLastError(WSAEINVAL);
            return FALSE;
        }
        std::memcpy(&a.sin_addr.s_addr, pHost->h_addr_list[0], 4);
    }
    return Connect(reinterpret_cast<SOCKADDR*>(&a), sizeof(a));
}

BOOL CAsyncSocket::Connect(const SOCKADDR* lpSockAddr, int nSockAddrLen)
{
    return winsock::connect(m_hSocket, lpSockAddr, nSockAddrLen) == 0;
}

int CAsyncSocket::Send(const void* lpBuf, int nBufLen, int nFlags)
{
    return winsock::send(m_hSocket, static_cast<const char*>(lpBuf), nBufLen, nFlags);
}

int CAsyncSocket::Receive(void* lpBuf, int nBufLen, int nFlags)
{
    return winsock::recv(m_hSocket, static_cast<char*>(lpBuf), nBufLen, nFlags);
}

BOOL CAsyncSocket::IOCtl(long lCommand, DWORD* lpArgument)
{
    // A null lpArgument sends 0, and the value that comes back is dropped.
    ULONG arg = lpArgument ? *lpArgument : 0;
    BOOL bOk = ioctlsocket(m_hSocket, lCommand, &arg) == 0;
    if (lpArgument) *lpArgument = arg;
    return bOk;
}

BOOL CAsyncSocket::ShutDown(int nHow)
{
    return winsock::shutdown(m_hSocket, nHow) == 0;
}

void CAsyncSocket::OnReceive(int) {}
void CAsyncSocket::OnSend(int) {}
void CAsyncSocket::OnOutOfBandData(int) {}
void CAsyncSocket::OnAccept(int) {}
void CAsyncSocket::OnConnect(int) {}
void CAsyncSocket::OnClose(int) {}

LRESULT CAsyncSocket::SinkProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg != WM_SOCKET_NOTIFY) return DefWindowProc(hWnd, uMsg, wParam, lParam);
    // A socket closed or detached since the post has no object any more, or another object under the same
    // descriptor.
    if (!IsCurrentSelectNotice(wParam)) return 0;
    // The cast keeps the descriptor from the low half of wParam; the high half holds the
    // generation that was just checked.
    CAsyncSocket* pSocket = FromHandle(static_cast<SOCKET>(wParam));
    if (!pSocket) return 0;
    int nError = WSAGETSELECTERROR(lParam);
    // One notice carries one event. The object is not touched after its handler returns, so a
    // handler may close or even delete it.
    switch (WSAGETSELECTEVENT(lParam)) {
    case FD_READ:
        pSocket->OnReceive(nError);
        break;
    case FD_WRITE:
        pSocket->OnSend(nError);
        break;
    case FD_OOB:
        pSocket->OnOutOfBandData(nError);
        break;
    case FD_ACCEPT:
        pSocket->OnAccept(nError);
        break;
    case FD_CONNECT:
        pSocket->OnConnect(nError);
        break;
    case FD_CLOSE:
        pSocket->OnClose(nError);
        break;
    default:
        break;
    }
    return 0;
}
