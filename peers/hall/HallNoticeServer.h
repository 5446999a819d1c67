#pragma once
// A small HTTP server on 127.0.0.1 that serves the tournament notice file "/notify/game/<id>.txt" to the client,
// and answers 404 to anything else. It reads one request per connection and counts the notice requests.

#include <atomic>
#include <string>
#include <thread>

#include "platform/base/Types.h"

class HallNoticeServer {
public:
    HallNoticeServer() = default;
    ~HallNoticeServer();
    HallNoticeServer(const HallNoticeServer&) = delete;
    HallNoticeServer& operator=(const HallNoticeServer&) = delete;

    BOOL Start(int nGameId, const std::string& strBody);
    void Stop();
    USHORT GetPort() const { return m_nPort; }
    size_t GetRequestCount() const { return m_nRequests.load(); }

private:
    void Serve();
    void Answer(int fd);

    int m_fdListen = -1;
    int m_wake[2] = {-1, -1};
    USHORT m_nPort = 0;
    std::string m_strPath;
    std::string m_strBody;
    std::atomic<size_t> m_nRequests{0};
    std::thread m_thread;
};
