/*
 * Serves a notice text and a folder of page files over HTTP on a loopback port that the system
 * picks. Either source may be absent, and its paths then get a 404. One thread takes connections
 * in turn: Answer cuts the path out of the request, tries the notice first and then lets PageFile
 * map the path to a file. Stop wakes the thread through a pipe and joins it.
 */
#include "peers/hall/HallWebServer.h"

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "platform/base/File.h"

namespace {

// The pages are a few small files; a picture larger than this is not one of them.
constexpr size_t PAGE_FILE_MAX = 1u << 20;

// Goes by what follows the last dot: "kw.htm" gives "htm". Case counts, so "PNG" gets the general
// type.
const char* ContentType(const std::string& strName)
{
    const std::string ext = strName.substr(strName.rfind('.') + 1);
    if (ext == "htm" || ext == "html") return "text/html; charset=utf-8";
    if (ext == "css") return "text/css; charset=utf-8";
    if (ext == "png") return "image/png";
    return "application/octet-stream";
}

} // namespace

HallWebServer::~HallWebServer()
{
    Stop();
}

BOOL HallWebServer::Start(int nGameId, const std::string& strNoticeBody)
{
    // Stored before the thread starts, because Serve's thread reads it without a lock. The other
    // Start leaves the notice as it is.
    m_notice = strNoticeBody;
    return Start(nGameId);
}

BOOL HallWebServer::Start(int nGameId)
{
    m_nGameId = nGameId;
    if (!Listen()) {
        // Listen returns at the first failure with its descriptors still open; Stop closes those
        // that were opened.
        Stop();
        return FALSE;
    }
    m_thread = std::thread([this] { Serve(); });
    return TRUE;
}

BOOL HallWebServer::Listen()
{
    m_fdListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fdListen < 0) return FALSE;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof(addr);
    // bind gets port 0 and picks a free one, which getsockname then puts into addr.
    if (bind(m_fdListen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(m_fdListen, 8) != 0 ||
        getsockname(m_fdListen, reinterpret_cast<sockaddr*>(&addr), &n) != 0 || pipe2(m_wake, O_CLOEXEC) != 0)
        return FALSE;
    m_nPort = ntohs(addr.sin_port);
    return TRUE;
}

void HallWebServer::Stop()
{
    if (m_wake[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] ssize_t r = write(m_wake[1], &c, 1);
    }
    // The thread must be gone before its descriptors are closed. A request in progress is finished
    // first, so this can wait.
    if (m_thread.joinable()) m_thread.join();
    for (int* fd : {&m_fdListen, &m_wake[0], &m_wake[1]}) {
        // The -1 below makes a second Stop, such as the destructor's, do nothing.
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

void HallWebServer::Serve()
{
    for (;;) {
        pollfd fds[2] = {{m_fdListen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        // The wake byte is never read: the pipe stays readable until Stop closes it, so the thread
        // cannot miss it.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = accept4(m_fdListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Answer(fd);
        close(fd);
    }
}

void HallWebServer::Answer(int fd)
{
    std::string request;
    char buffer[1024];
    // The request line and headers, up to the blank line; a few KiB at most.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 8192) {
        pollfd p{fd, POLLIN, 0};
        // Two seconds without data drop the connection with no reply.
        if (poll(&p, 1, 2000) <= 0) return;
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<size_t>(n));
    }
    // "GET <path>[?query] HTTP/1.x"
    std::string strPath;
    if (request.rfind("GET ", 0) == 0) {
        const size_t end = request.find(' ', 4);
        // Another method, a missing second space or a path over 1024 characters leaves strPath
        // empty, which matches nothing and ends as a 404.
        if (end != std::string::npos && end <= 4 + 1024) strPath = request.substr(4, end - 4);
    }
    // "/advert/a.png?v=2" becomes "/advert/a.png"; without a "?" find gives npos and the whole
    // path stays.
    strPath = strPath.substr(0, strPath.find('?'));
    // With no notice text set, the notice path gets a 404 and is not counted.
    const bool bNotice = m_notice && strPath == "/notify/game/" + std::to_string(m_nGameId) + ".txt";
    if (bNotice) ++m_nRequests;
    std::string body = "not here", type = "text/plain";
    bool bFound = bNotice;
    if (bNotice) {
        body = *m_notice;
    } else if (const std::string strFile = PageFile(strPath); !strFile.empty()) {
        std::vector<uint8_t> bytes;
        // A file that cannot be read keeps the "not here" body and the 404.
        if (ReadAllBytesPosix(strFile, bytes, PAGE_FILE_MAX)) {
            body.assign(bytes.begin(), bytes.end());
            type = ContentType(strFile);
            bFound = true;
        }
    }
    const std::string head = std::string(bFound ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                             "\r\nContent-Type: " + type +
                             "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    const std::string reply = head + body;
    size_t sent = 0;
    while (sent < reply.size()) {
        // MSG_NOSIGNAL turns a client that has hung up into an error return instead of a SIGPIPE.
        const ssize_t n = send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

// Gives the file for a path, or an empty string when there is none to serve; it does not check
// that the file exists.
std::string HallWebServer::PageFile(const std::string& strPath) const
{
    if (m_strPages.empty()) return "";
    // Tested before the general rule, which would refuse this path for the slashes after
    // "/advert/".
    if (strPath == "/advert/window/" + std::to_string(m_nGameId) + "/kw.htm") return m_strPages + "/kw.htm";
    const std::string prefix = "/advert/";
    if (strPath.rfind(prefix, 0) != 0) return "";
    const std::string name = strPath.substr(prefix.size());
    // One plain name of the folder: no folder of its own, no way out of it.
    const size_t dot = name.find('.');
    // The name needs exactly one dot, not at the start, and at most 64 characters of the set
    // below. "a.png" passes; "a", ".a", "..", "a.b.png" and "x/a.png" do not.
    if (name.empty() || name.size() > 64 || dot == 0 || dot == std::string::npos ||
        name.find('.', dot + 1) != std::string::npos ||
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.") !=
            std::string::npos)
        return "";
    return m_strPages + "/" + name;
}
