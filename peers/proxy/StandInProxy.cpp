/*
 * Listens on a loopback port and lets a client reach a TCP target through SOCKS or HTTP CONNECT.
 * AcceptLoop gives each accepted connection a thread running Serve, which picks the protocol from
 * the first byte. The protocol handlers pass the requests they have read whole to Ask, which
 * records them and lets the script choose the action; after a grant, Relay copies bytes both ways.
 * Connection threads read the credentials, names and script without the lock, so these must be set
 * before Start. Stop shuts the tracked sockets down to wake blocked threads, then joins them.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "peers/proxy/StandInProxy.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

constexpr size_t NAME_LIMIT = 255;
constexpr size_t HEADER_LIMIT = 8192;

// Fills all n bytes or fails: a peer that closes midway counts as a failure, as does the shutdown
// by Stop. An n of 0 succeeds without touching the socket, which an empty SOCKS5 password relies
// on.
bool ReadExact(int fd, BYTE* p, size_t n)
{
    while (n > 0) {
        ssize_t r = ::recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// Grows out by n and reads into the new tail, so a handler's buffer keeps the request from its
// first byte. After a failure the tail holds bytes that were not received, so callers must drop
// the buffer.
bool ReadAppend(int fd, std::vector<BYTE>& out, size_t n)
{
    size_t nAt = out.size();
    out.resize(nAt + n);
    return ReadExact(fd, out.data() + nAt, n);
}

// Bytes up to and with a NUL, at most NAME_LIMIT before it.
bool ReadThroughNul(int fd, std::vector<BYTE>& out)
{
    // Runs up to 256 times: 255 characters and their NUL pass, while a 256th character other than
    // NUL ends the loop with a failure.
    for (size_t i = 0; i <= NAME_LIMIT; ++i) {
        if (!ReadAppend(fd, out, 1)) return false;
        if (out.back() == 0) return true;
    }
    return false;
}

bool SendAll(int fd, const std::vector<BYTE>& bytes)
{
    size_t nSent = 0;
    while (nSent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would by default end the whole test process.
        ssize_t r = ::send(fd, bytes.data() + nSent, bytes.size() - nSent, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        nSent += static_cast<size_t>(r);
    }
    return true;
}

std::vector<BYTE> Text(const std::string& s)
{
    return std::vector<BYTE>(s.begin(), s.end());
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The text of a Basic credential, or "" when it does not decode.
std::string DecodeBasic(const std::string& strToken)
{
    if (strToken.empty() || strToken.size() % 4 != 0 || strToken.size() > HEADER_LIMIT) return "";
    std::vector<unsigned char> out(strToken.size() / 4 * 3 + 1);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(strToken.data()),
                            static_cast<int>(strToken.size()));
    if (n < 0) return "";
    // EVP_DecodeBlock counts the bytes that '=' stands for as decoded zeros, so they are taken off
    // here. "YTo=" gives n = 3 with one pad, which leaves the two characters "a:".
    size_t nPad = static_cast<size_t>(std::count(strToken.end() - 2, strToken.end(), '='));
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n) - nPad);
}

} // namespace

struct StandInProxy::Impl {
    std::string strUser, strPassword;
    bool bAuth = false;
    std::map<std::string, std::string> names;
    // Called from several connection threads, at the same time if connections overlap, so a script
    // that keeps state must guard it itself.
    Script script;

    int listenFd = -1;
    // A pipe whose read end AcceptLoop polls beside the listening socket; Stop writes a byte to
    // wake that poll, which has no time-out.
    int wakeFds[2] = {-1, -1};
    USHORT nPort = 0;
    std::thread acceptThread;
    // Nothing sets this back to false, so an object serves for one run.
    std::atomic<bool> bStop{false};

    // Guards requests, openFds and threads. It is not recursive, so code that holds it must not
    // call Track, Release or Ask.
    mutable std::mutex lock;
    std::vector<ProxyExchange> requests;
    std::set<int> openFds; // shut down by Stop, so that every connection thread ends
    // The connections' threads; those whose connection ended are joined as new ones come, so that a long run of
    // connections keeps only the threads that still serve.
    struct Worker {
        std::thread thread;
        // Shared with the connection's thread, because the Worker itself moves when the vector
        // grows or is pruned.
        std::shared_ptr<std::atomic<bool>> pDone;
    };
    std::vector<Worker> threads;

    void AcceptLoop();
    void Serve(int fd);
    void ServeSocks4(int fd, std::vector<BYTE> request);
    void ServeSocks5(int fd, std::vector<BYTE> request);
    void ServeHttp(int fd, std::vector<BYTE> request);

    ProxyAction Ask(ProxyStep step, const std::vector<BYTE>& request);
    // FALSE when the action has ended the connection (closed or hung); TRUE after Send.
    bool Apply(int fd, const ProxyAction& action);
    // Gives the IPv4 address of a dotted or mapped name; there is no DNS lookup, so an unmapped
    // name fails.
    bool Resolve(const std::string& strName, in_addr& addr) const;
    // Returns a connected socket that the caller must Release, or -1.
    int ConnectTarget(in_addr addr, uint16_t nPortNet);
    void Relay(int fd, int upstream);
    void Hang(int fd);
    void Track(int fd);
    void Release(int fd);
};

void StandInProxy::Impl::Track(int fd)
{
    std::lock_guard<std::mutex> guard(lock);
    openFds.insert(fd);
}

void StandInProxy::Impl::Release(int fd)
{
    if (fd < 0) return;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Taken out before the close: once closed, the number can be reused for another socket,
        // which Stop would then shut down by mistake.
        openFds.erase(fd);
    }
    ::close(fd);
}

ProxyAction StandInProxy::Impl::Ask(ProxyStep step, const std::vector<BYTE>& request)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        requests.push_back({step, request});
    }
    // Runs outside the lock, so a script may call GetRequests and a slow one does not hold up
    // other connections. The request is already recorded by then. Without a script the action is
    // the proper answer.
    return script ? script(step, request) : ProxyAction{};
}

bool StandInProxy::Impl::Apply(int fd, const ProxyAction& action)
{
    // Callers handle Answer themselves, so only the scripted kinds come here. A failed send counts
    // as an ended connection. The socket is not closed here: the handler returns and Serve
    // releases it.
    if (!action.bytes.empty() && !SendAll(fd, action.bytes)) return false;
    if (action.kind == ProxyAction::Kind::SendThenHang) Hang(fd);
    return action.kind == ProxyAction::Kind::Send;
}

bool StandInProxy::Impl::Resolve(const std::string& strName, in_addr& addr) const
{
    if (::inet_pton(AF_INET, strName.c_str(), &addr) == 1) return true;
    // The key is lowered as in MapName, so names match whatever their case.
    auto it = names.find(Lower(strName));
    return it != names.end() && ::inet_pton(AF_INET, it->second.c_str(), &addr) == 1;
}

int StandInProxy::Impl::ConnectTarget(in_addr addr, uint16_t nPortNet)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Tracked before the connect, so that Stop can reach a thread that is still waiting in it.
    Track(fd);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr = addr;
    a.sin_port = nPortNet;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        Release(fd);
        return -1;
    }
    return fd;
}

// Copies between the two sockets until either side closes or fails, which ends both directions.
// Both sockets stay with the callers, who release them.
void StandInProxy::Impl::Relay(int fd, int upstream)
{
    std::vector<char> buf(16384);
    pollfd fds[2] = {{fd, POLLIN, 0}, {upstream, POLLIN, 0}};
    while (!bStop) {
        // The time-out makes the loop look at bStop at least once a second on a silent connection.
        if (::poll(fds, 2, 1000) < 0 && errno != EINTR) return;
        for (int i = 0; i < 2; ++i) {
            // Tests for more than POLLIN: a hang-up or error also leads to the recv, whose result
            // then ends the relay.
            if (!fds[i].revents) continue;
            ssize_t n = ::recv(fds[i].fd, buf.data(), buf.size(), 0);
            if (n <= 0) return;
            if (!SendAll(fds[1 - i].fd, std::vector<BYTE>(buf.begin(), buf.begin() + n))) return;
        }
    }
}

// Keeps the connection open without a reply, reading and dropping what the client sends, until the
// client closes or Stop shuts the socket down.
void StandInProxy::Impl::Hang(int fd)
{
    BYTE b[256];
    while (!bStop && ::recv(fd, b, sizeof(b), 0) > 0) {
    }
}

void StandInProxy::Impl::Serve(int fd)
{
    std::vector<BYTE> request;
    // The byte read for the choice stays in the request, so scripts and GetRequests see the
    // message whole. An HTTP request starts with a letter, such as 'C' (67), so it matches neither
    // version number.
    if (ReadAppend(fd, request, 1)) {
        if (request[0] == 4)
            ServeSocks4(fd, std::move(request));
        else if (request[0] == 5)
            ServeSocks5(fd, std::move(request));
        else
            ServeHttp(fd, std::move(request));
    }
    // The one place that closes the client's socket, whichever way the handler returned.
    Release(fd);
}

void StandInProxy::Impl::ServeSocks4(int fd, std::vector<BYTE> request)
{
    // Version, command, port, address, user id and NUL; for 0.0.0.x (x not 0) the name and its NUL follow.
    if (!ReadAppend(fd, request, 7) || !ReadThroughNul(fd, request)) return;
    in_addr addr;
    std::memcpy(&addr, &request[4], 4);
    bool bName = request[4] == 0 && request[5] == 0 && request[6] == 0 && request[7] != 0;
    // Where the name starts, just past the user id's NUL: with an empty user id that is 9. The
    // name then runs to the byte before the last NUL.
    size_t nNameAt = request.size();
    if (bName && !ReadThroughNul(fd, request)) return;
    ProxyAction action = Ask(ProxyStep::Connect, request);
    uint16_t nPortNet;
    std::memcpy(&nPortNet, &request[2], 2);
    bool bTarget =
        request[1] == 1 &&
        (!bName || Resolve(std::string(request.begin() + static_cast<long>(nNameAt), request.end() - 1), addr));
    int upstream = -1;
    // The target is connected before any reply, so that the reply can tell the real outcome.
    // Actions that end the connection skip it.
    if (bTarget && action.kind != ProxyAction::Kind::SendThenClose && action.kind != ProxyAction::Kind::SendThenHang)
        upstream = ConnectTarget(addr, nPortNet);
    if (action.kind == ProxyAction::Kind::Answer) {
        // 90 grants and 91 refuses. A refusal covers a command other than 1, a name that does not
        // resolve and a failed connect alike.
        std::vector<BYTE> reply = {0, static_cast<BYTE>(upstream >= 0 ? 90 : 91), 0, 0, 0, 0, 0, 0};
        if (upstream >= 0) {
            std::memcpy(&reply[2], &nPortNet, 2);
            std::memcpy(&reply[4], &addr, 4);
        }
        if (SendAll(fd, reply) && upstream >= 0) Relay(fd, upstream);
    } else if (Apply(fd, action) && upstream >= 0) {
        Relay(fd, upstream);
    }
    Release(upstream);
}

void StandInProxy::Impl::ServeSocks5(int fd, std::vector<BYTE> request)
{
    // The second byte counts the methods that follow: 5, 2, 0, 2 offers methods 0 and 2.
    if (!ReadAppend(fd, request, 1) || !ReadAppend(fd, request, request[1])) return;
    ProxyAction action = Ask(ProxyStep::Method, request);
    BYTE nMethod = 0xFF;
    if (action.kind == ProxyAction::Kind::Answer) {
        BYTE nWanted = bAuth ? 2 : 0;
        // Only the method the settings call for will do. With credentials set, a client offering
        // just 0 gets 5, 0xFF and the connection ends.
        if (std::find(request.begin() + 2, request.end(), nWanted) != request.end()) nMethod = nWanted;
        if (!SendAll(fd, {5, nMethod}) || nMethod == 0xFF) return;
    } else {
        if (!Apply(fd, action)) return;
        // A scripted reply steers the handshake as the client will read it: its second byte is the
        // chosen method. With a shorter reply, or a method other than 0 or 2, there is no next
        // step to follow, so the connection hangs.
        if (action.bytes.size() >= 2) nMethod = action.bytes[1];
        if (nMethod != 0 && nMethod != 2) return Hang(fd);
    }

    if (nMethod == 2) {
        // Version 1, the user and the password, each after its length.
        std::vector<BYTE> auth;
        if (!ReadAppend(fd, auth, 2) || !ReadAppend(fd, auth, auth[1]) || !ReadAppend(fd, auth, 1) ||
            !ReadAppend(fd, auth, auth.back()))
            return;
        action = Ask(ProxyStep::Auth, auth);
        if (action.kind == ProxyAction::Kind::Answer) {
            const std::string strUserSent(auth.begin() + 2, auth.begin() + 2 + auth[1]);
            // Skips the version, both length bytes and the user. For 1, 2, 'a', 'b', 1, 'c' the
            // user is bytes 2 and 3, and the password starts at 3 + 2 = 5.
            const std::string strPasswordSent(auth.begin() + 3 + auth[1], auth.end());
            bool bOk = strUserSent == strUser && strPasswordSent == strPassword;
            if (!SendAll(fd, {1, static_cast<BYTE>(bOk ? 0 : 1)}) || !bOk) return;
        } else {
            if (!Apply(fd, action)) return;
            // A second byte of 0 tells the client it is accepted, so the connect request is read
            // next; after other replies the connection stays silent.
            if (action.bytes.size() < 2 || action.bytes[1] != 0) return Hang(fd);
        }
    }

    // Version, command, reserved, address type, the address (4 bytes, or a length and a name), the port.
    std::vector<BYTE> connect;
    if (!ReadAppend(fd, connect, 4)) return;
    in_addr addr{};
    bool bTarget = false;
    if (connect[3] == 1) {
        if (!ReadAppend(fd, connect, 4)) return;
        std::memcpy(&addr, &connect[4], 4);
        bTarget = true;
    } else if (connect[3] == 3) {
        if (!ReadAppend(fd, connect, 1) || !ReadAppend(fd, connect, connect[4])) return;
        // A name that does not resolve is not refused yet: the port must still be read and the
        // whole request recorded before the answer.
        bTarget = Resolve(std::string(connect.begin() + 5, connect.end()), addr);
    } else {
        return;
    }
    if (!ReadAppend(fd, connect, 2)) return;
    uint16_t nPortNet;
    // Taken from the end, since the address before it varies in length. It stays in network order,
    // as sockaddr_in wants it.
    std::memcpy(&nPortNet, &connect[connect.size() - 2], 2);
    action = Ask(ProxyStep::Connect, connect);
    int upstream = -1;
    if (bTarget && connect[1] == 1 && action.kind != ProxyAction::Kind::SendThenClose &&
        action.kind != ProxyAction::Kind::SendThenHang)
        upstream = ConnectTarget(addr, nPortNet);
    if (action.kind == ProxyAction::Kind::Answer) {
        // Granted: the bound address and port of the connection to the target.
        std::vector<BYTE> reply = {5, static_cast<BYTE>(upstream >= 0 ? 0 : (bTarget ? 5 : 4)), 0, 1, 0, 0, 0, 0, 0, 0};
        sockaddr_in bound{};
        socklen_t n = sizeof(bound);
        if (upstream >= 0 && ::getsockname(upstream, reinterpret_cast<sockaddr*>(&bound), &n) == 0) {
            std::memcpy(&reply[4], &bound.sin_addr, 4);
            std::memcpy(&reply[8], &bound.sin_port, 2);
        }
        if (SendAll(fd, reply) && upstream >= 0) Relay(fd, upstream);
    } else if (Apply(fd, action) && upstream >= 0) {
        Relay(fd, upstream);
    }
    Release(upstream);
}

void StandInProxy::Impl::ServeHttp(int fd, std::vector<BYTE> request)
{
    auto ends = [&request] {
        static const BYTE END[4] = {'\r', '\n', '\r', '\n'};
        return request.size() >= 4 && std::equal(request.end() - 4, request.end(), END);
    };
    while (!ends()) {
        // Reads a byte at a time so as not to run past the blank line: what follows belongs to the
        // tunnel and must be left for Relay. A header that reaches the limit unfinished is dropped
        // without an answer or a record.
        if (request.size() >= HEADER_LIMIT || !ReadAppend(fd, request, 1)) return;
    }
    ProxyAction action = Ask(ProxyStep::Connect, request);
    const std::string strHeader(request.begin(), request.end());

    // "CONNECT host:port HTTP/1.x", then the header lines.
    bool bTarget = false;
    in_addr addr{};
    uint16_t nPortNet = 0;
    const size_t nLineEnd = strHeader.find("\r\n");
    const std::string strLine = strHeader.substr(0, nLineEnd);
    if (strLine.rfind("CONNECT ", 0) == 0) {
        const size_t nSpace = strLine.find(' ', 8);
        const std::string strTarget = strLine.substr(8, nSpace == std::string::npos ? std::string::npos : nSpace - 8);
        // For "CONNECT a.test:443 HTTP/1.1" the target is "a.test:443", split at its last colon
        // into the name and port 443.
        const size_t nColon = strTarget.rfind(':');
        if (nColon != std::string::npos) {
            int nTargetPort = std::atoi(strTarget.c_str() + nColon + 1);
            nPortNet = htons(static_cast<uint16_t>(nTargetPort));
            // Checks the port as an int, since the cast above would wrap it: 70000 would become
            // 4464.
            bTarget = nTargetPort > 0 && nTargetPort < 65536 && Resolve(strTarget.substr(0, nColon), addr);
        }
    }
    bool bAuthorized = !bAuth;
    // Walks the header lines, but only when credentials are set. The closing blank line makes each
    // search for a line end succeed, and the empty last line brings nAt to the end.
    for (size_t nAt = nLineEnd + 2; bAuth && nAt < strHeader.size();) {
        const size_t nEnd = strHeader.find("\r\n", nAt);
        const std::string strField = strHeader.substr(nAt, nEnd - nAt);
        nAt = nEnd + 2;
        static const std::string NAME = "proxy-authorization:";
        if (Lower(strField.substr(0, NAME.size())) != NAME) continue;
        std::string strValue = strField.substr(NAME.size());
        strValue.erase(0, strValue.find_first_not_of(' '));
        if (Lower(strValue.substr(0, 6)) == "basic ")
            bAuthorized = DecodeBasic(strValue.substr(6)) == strUser + ":" + strPassword;
    }

    int upstream = -1;
    if (bTarget && bAuthorized && action.kind != ProxyAction::Kind::SendThenClose &&
        action.kind != ProxyAction::Kind::SendThenHang)
        upstream = ConnectTarget(addr, nPortNet);
    if (action.kind == ProxyAction::Kind::Answer) {
        std::string strReply;
        // Missing or wrong credentials are told first, even when the target is bad too; a bad
        // target or a failed connect then gives 502.
        if (!bAuthorized)
            strReply = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"proxy\"\r\n"
                       "Content-Length: 0\r\n\r\n";
        else if (upstream < 0)
            strReply = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
        else
            strReply = "HTTP/1.1 200 Connection established\r\n\r\n";
        if (SendAll(fd, Text(strReply)) && upstream >= 0) Relay(fd, upstream);
    } else if (Apply(fd, action) && upstream >= 0) {
        Relay(fd, upstream);
    }
    Release(upstream);
}

void StandInProxy::Impl::AcceptLoop()
{
    pollfd fds[2] = {{wakeFds[0], POLLIN, 0}, {listenFd, POLLIN, 0}};
    while (!bStop) {
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (bStop) return;
        if (!(fds[1].revents & POLLIN)) continue;
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> guard(lock);
        // Inserted directly because the lock is already held, and before the thread starts, so
        // that Stop finds the socket.
        openFds.insert(fd);
        // Joining under the lock cannot deadlock: a thread sets pDone after Serve has returned,
        // and takes the lock no more after that.
        std::erase_if(threads, [](Worker& w) {
            if (!w.pDone->load()) return false;
            w.thread.join();
            return true;
        });
        auto pDone = std::make_shared<std::atomic<bool>>(false);
        threads.push_back({std::thread([this, fd, pDone] {
                               Serve(fd);
                               pDone->store(true);
                           }),
                           pDone});
    }
}

StandInProxy::StandInProxy() : m_pImpl(std::make_unique<Impl>()) {}

StandInProxy::~StandInProxy()
{
    Stop();
}

void StandInProxy::SetCredentials(const std::string& strUser, const std::string& strPassword)
{
    m_pImpl->strUser = strUser;
    m_pImpl->strPassword = strPassword;
    m_pImpl->bAuth = true;
}

void StandInProxy::MapName(const std::string& strName, const std::string& strDottedAddress)
{
    m_pImpl->names[Lower(strName)] = strDottedAddress;
}

void StandInProxy::SetScript(Script script)
{
    m_pImpl->script = std::move(script);
}

BOOL StandInProxy::Start(std::string& strError)
{
    Impl& d = *m_pImpl;
    d.listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Bound to loopback with port 0, so the system picks a free port; getsockname below reads
    // which one.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (d.listenFd < 0 || ::bind(d.listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(d.listenFd, 16) != 0 || ::pipe2(d.wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        // The text is built before Stop, whose own calls could change errno. Stop also cleans up a
        // half-made start, skipping descriptors still at -1.
        strError = std::string("the stand-in proxy cannot listen: ") + std::strerror(errno);
        Stop();
        return FALSE;
    }
    socklen_t n = sizeof(addr);
    ::getsockname(d.listenFd, reinterpret_cast<sockaddr*>(&addr), &n);
    d.nPort = ntohs(addr.sin_port);
    d.acceptThread = std::thread([&d] { d.AcceptLoop(); });
    return TRUE;
}

// May be called again, as the destructor does: the descriptors are then -1 and no threads are
// left.
void StandInProxy::Stop()
{
    Impl& d = *m_pImpl;
    d.bStop = true;
    if (d.wakeFds[1] >= 0) {
        char c = 1;
        ssize_t rc = ::write(d.wakeFds[1], &c, 1);
        (void)rc;
    }
    // Joined first, so that no new connection can appear while the open sockets are shut down and
    // the threads collected.
    if (d.acceptThread.joinable()) d.acceptThread.join();
    std::vector<Impl::Worker> threads;
    {
        std::lock_guard<std::mutex> guard(d.lock);
        for (int fd : d.openFds)
            ::shutdown(fd, SHUT_RDWR);
        // Moved out so that the joins run without the lock, which the connection threads need in
        // Release to finish.
        threads.swap(d.threads);
    }
    for (Impl::Worker& w : threads)
        w.thread.join();
    for (int* pFd : {&d.listenFd, &d.wakeFds[0], &d.wakeFds[1]}) {
        if (*pFd >= 0) ::close(*pFd);
        *pFd = -1;
    }
}

USHORT StandInProxy::GetPort() const
{
    return m_pImpl->nPort;
}

std::vector<ProxyExchange> StandInProxy::GetRequests() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    // A copy, so a caller can read it while connections go on adding; the record outlasts Stop.
    return m_pImpl->requests;
}
