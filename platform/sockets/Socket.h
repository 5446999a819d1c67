#pragma once
// WinSock calls over POSIX sockets. The lower-case calls and their records share names with POSIX, so they live
// in namespace winsock (winsock::connect, winsock::fd_set); the WinSock-only names are global as on Windows.
// Socket handles are the descriptors themselves and fit the 32-bit fields that carry them.
// Option levels and names take this system's values: no record carries them. Include this header after any
// POSIX socket header.

#include "platform/base/Handles.h"
#include "platform/base/Types.h"

using SOCKET = UINT;
constexpr SOCKET INVALID_SOCKET = 0xFFFFFFFFu;
constexpr int SOCKET_ERROR = -1;

// Seconds the socket has been connected, all ones when it is not.
constexpr int SO_CONNECT_TIME = 0x700C;
#ifndef TCP_NODELAY
constexpr int TCP_NODELAY = 0x0001; // level IPPROTO_TCP
#endif
#ifndef FIONBIO
constexpr long FIONBIO = 0x5421;
#endif

// WSAAsyncSelect events, posted in the low word of lParam with the error in the high word.
constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_OOB = 0x04;
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;

constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSANO_DATA = 11004;

constexpr LPARAM WSAMAKESELECTREPLY(WORD wEvent, WORD wError)
{
    return MAKELPARAM(wEvent, wError);
}
constexpr WORD WSAGETSELECTEVENT(LPARAM lParam)
{
    return LOWORD(static_cast<DWORD_PTR>(lParam));
}
constexpr WORD WSAGETSELECTERROR(LPARAM lParam)
{
    return HIWORD(static_cast<DWORD_PTR>(lParam));
}

namespace winsock {

// These names are macros in the POSIX headers (with the same values here); a file that includes both sees the
// macros and must name them unqualified.
#ifndef AF_INET
constexpr int AF_INET = 2;
#endif
#ifndef SOCK_STREAM
constexpr int SOCK_STREAM = 1;
#endif
#ifndef IPPROTO_TCP
constexpr int IPPROTO_TCP = 6;
#endif
#ifndef SOL_SOCKET
constexpr int SOL_SOCKET = 1;
#endif
#ifndef SO_ERROR
constexpr int SO_ERROR = 4;
#endif
#ifndef SO_REUSEADDR
constexpr int SO_REUSEADDR = 2;
#endif
#ifndef INADDR_ANY
constexpr ULONG INADDR_ANY = 0;
#endif
#ifndef INADDR_NONE
constexpr ULONG INADDR_NONE = 0xFFFFFFFFu;
#endif
#ifndef INADDR_LOOPBACK
constexpr ULONG INADDR_LOOPBACK = 0x7F000001u;
#endif
// recv flag: look at waiting bytes without taking them.
#ifndef MSG_PEEK
constexpr int MSG_PEEK = 2;
#endif

struct in_addr {
    ULONG s_addr; // network order
};
struct sockaddr {
    USHORT sa_family;
    char sa_data[14];
};
struct sockaddr_in {
    SHORT sin_family;
    USHORT sin_port; // network order
    in_addr sin_addr;
    char sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16 && sizeof(sockaddr) == 16);

struct hostent {
    char* h_name;
    char** h_aliases;
    SHORT h_addrtype;
    SHORT h_length;
    char** h_addr_list;
};

constexpr UINT FD_SETSIZE_WS = 64;
struct fd_set {
    UINT fd_count;
    SOCKET fd_array[FD_SETSIZE_WS];
};
struct timeval {
    LONG tv_sec;
    LONG tv_usec;
};

SOCKET socket(int af, int type, int protocol);
// On a non-blocking socket a connect that has begun fails with WSAEWOULDBLOCK, as WinSock does.
int connect(SOCKET s, const sockaddr* name, int namelen);
int bind(SOCKET s, const sockaddr* name, int namelen);
// WSAEWOULDBLOCK when a non-blocking socket has no room or no data.
int send(SOCKET s, const char* buf, int len, int flags);
int recv(SOCKET s, char* buf, int len, int flags);
int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
int shutdown(SOCKET s, int how);
// A connect that failed counts as an exception, not as writable. timeout null waits without limit.
int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout);
// The first IPv4 addresses of a name, in storage of the calling thread.
hostent* gethostbyname(const char* name);
ULONG inet_addr(const char* cp);
// Dotted text in storage of the calling thread.
char* inet_ntoa(in_addr in);

// Under optimisation the POSIX headers make these macros; a file that includes both uses the macros.
#ifndef htons
constexpr USHORT htons(USHORT v)
{
    return static_cast<USHORT>((v >> 8) | (v << 8));
}
#endif
#ifndef ntohs
constexpr USHORT ntohs(USHORT v)
{
    return static_cast<USHORT>((v >> 8) | (v << 8));
}
#endif
#ifndef htonl
constexpr ULONG htonl(ULONG v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
#endif
#ifndef ntohl
constexpr ULONG ntohl(ULONG v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
#endif

} // namespace winsock

using SOCKADDR = winsock::sockaddr;
using SOCKADDR_IN = winsock::sockaddr_in;
using IN_ADDR = winsock::in_addr;
using HOSTENT = winsock::hostent;
using LPSOCKADDR = SOCKADDR*;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    USHORT iMaxSockets;
    USHORT iMaxUdpDg;
    char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int iError);
int closesocket(SOCKET s);
// Makes the socket non-blocking and posts wMsg (wParam the socket, lParam WSAMAKESELECTREPLY(event, error)) to
// hWnd for the selected events. lEvent 0 stops the notices. The high half of wParam tells this selection from the
// socket's earlier ones: its low half is the SOCKET.
int WSAAsyncSelect(SOCKET s, HWND hWnd, UINT wMsg, long lEvent);
// Whether a notice (its wParam) belongs to its socket's current selection. A descriptor is reused as soon as it is
// closed, so a notice still queued for a closed or reselected socket would otherwise reach whoever has it now.
BOOL IsCurrentSelectNotice(WPARAM wParam);
// cmd FIONBIO with *argp non-zero makes the socket non-blocking.
int ioctlsocket(SOCKET s, long cmd, ULONG* argp);

namespace platform {
// Waits until the socket has one of lEvents (FD_READ: data, the peer's close or an error wait to be read;
// FD_WRITE: room to send, or an error) or the manual-reset event is set, at most dwMilliseconds. WAIT_OBJECT_0:
// the socket, what it has in *plReady; WAIT_OBJECT_0 + 1: the event; WAIT_TIMEOUT; WAIT_FAILED for an event that
// cannot be polled. Lets a thread that waits for a reply read it itself, with no thread between it and the socket.
DWORD WaitForSocketOrEvent(SOCKET s, long lEvents, HANDLE hEvent, DWORD dwMilliseconds, long* plReady);
// The same with the event's descriptor (GetEventDescriptor) looked up once beforehand, for a wait made often; a
// negative descriptor waits on the socket alone.
DWORD WaitForSocketOrDescriptor(SOCKET s, long lEvents, int nEventFd, DWORD dwMilliseconds, long* plReady);
} // namespace platform
