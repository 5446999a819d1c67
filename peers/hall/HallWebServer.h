#pragma once
// The hall's small HTTP server on 127.0.0.1, the stand-in of the platform's web hosts: the tournament notice file
// "/notify/game/<id>.txt", and the advert pages of a folder, "/advert/window/<id>/kw.htm" its kw.htm and
// "/advert/<name>" its other files (names of letters, digits, '-', '_' and one '.'). Anything else is 404. It
// reads one request per connection, GET only, and counts the notice requests.

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "platform/base/Types.h"

class HallWebServer {
public:
    HallWebServer() = default;
    ~HallWebServer();
    HallWebServer(const HallWebServer&) = delete;
    HallWebServer& operator=(const HallWebServer&) = delete;

    // The advert pages' folder (POSIX); before Start.
    void SetPagesFolder(const std::string& strFolder) { m_strPages = strFolder; }
    // Serves the notice file too.
    BOOL Start(int nGameId, const std::string& strNoticeBody);
    // Serves the pages alone.
    BOOL Start(int nGameId);
    void Stop();
    USHORT GetPort() const { return m_nPort; }
    size_t GetRequestCount() const { return m_nRequests.load(); }

private:
    BOOL Listen();
    void Serve();
    void Answer(int fd);
    // The page file a path names, or empty.
    std::string PageFile(const std::string& strPath) const;

    int m_fdListen = -1;
    int m_wake[2] = {-1, -1};
    USHORT m_nPort = 0;
    int m_nGameId = 0;
    std::optional<std::string> m_notice;
    std::string m_strPages;
    std::atomic<size_t> m_nRequests{0};
    std::thread m_thread;
};
