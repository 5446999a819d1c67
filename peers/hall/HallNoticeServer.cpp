/*
 * Answers HTTP requests for one fixed text on a loopback port that the system picks. Start opens
 * the socket and a wake pipe, then runs Serve on one thread, which handles a single connection at
 * a time. Stop writes to the pipe to end that thread, joins it and closes the descriptors. The
 * path and body are set before the thread starts and only read afterwards; the request counter is
 * atomic because another thread may read it.
 */
#include "peers/hall/HallNoticeServer.h"

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

HallNoticeServer::~HallNoticeServer() { Stop(); }

BOOL HallNoticeServer::Start(int nGameId, const std::string& strBody)
{
    m_strPath = "/notify/game/" + std::to_string(nGameId) + ".txt";
    m_strBody = strBody;
    m_fdListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fdListen < 0) return FALSE;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof(addr);
    // The port in addr is 0, so bind picks a free one and getsockname reads it back.
    if (bind(m_fdListen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(m_fdListen, 8) != 0 ||
        getsockname(m_fdListen, reinterpret_cast<sockaddr*>(&addr), &n) != 0 || pipe2(m_wake, O_CLOEXEC) != 0) {
        Stop();
        return FALSE;
    }
    m_nPort = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Serve(); });
    return TRUE;
}

void HallNoticeServer::Stop()
{
    if (m_wake[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] ssize_t r = write(m_wake[1], &c, 1);
    }
    // Joined before the descriptors are closed, so Serve never polls a closed or reused number.
    if (m_thread.joinable()) m_thread.join();
    for (int* fd : {&m_fdListen, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

void HallNoticeServer::Serve()
{
    for (;;) {
        pollfd fds[2] = {{m_fdListen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        // Looked at before the listener, so stopping wins over a waiting connection.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = accept4(m_fdListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Answer(fd);
        close(fd);
    }
}

void HallNoticeServer::Answer(int fd)
{
    std::string request;
    char buffer[1024];
    // The request line and headers, up to the blank line; a few KiB at most.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 8192) {
        pollfd p{fd, POLLIN, 0};
        // Each wait for data lasts at most two seconds, as a silent client holds up the others and
        // Stop.
        if (poll(&p, 1, 2000) <= 0) return;
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<size_t>(n));
    }
    // The space after the path makes the match exact: ".txt?a=1" gets a 404.
    const bool bNotice = request.rfind("GET " + m_strPath + " ", 0) == 0;
    if (bNotice) ++m_nRequests;
    const std::string body = bNotice ? m_strBody : std::string("not here");
    const std::string head = std::string(bNotice ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                             "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
    const std::string reply = head + body;
    size_t sent = 0;
    while (sent < reply.size()) {
        // send may take only part of the reply, so the loop goes on from what was sent.
        const ssize_t n = send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}
