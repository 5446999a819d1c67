#pragma once
// A named pipe that notices whether anybody waited on it: a watcher keeps trying to open its writing end without
// waiting, which succeeds only while a reader holds it open (as a reader that opened it for reading does, blocked
// or not). The watcher then writes nothing and closes it, so that a reader that blocked gets its end of file and
// the test goes on, to fail on WasOpened() rather than hang.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

class WatchedFifo {
public:
    explicit WatchedFifo(std::string path) : m_path(std::move(path))
    {
        m_bMade = mkfifo(m_path.c_str(), 0600) == 0;
        m_watcher = std::thread([this] {
            while (!m_bStop.load()) {
                const int fd = open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_bOpened = true;
                    close(fd);
                }
                usleep(20000);
            }
        });
    }
    ~WatchedFifo()
    {
        m_bStop = true;
        m_watcher.join();
        unlink(m_path.c_str());
    }
    WatchedFifo(const WatchedFifo&) = delete;
    WatchedFifo& operator=(const WatchedFifo&) = delete;

    bool Made() const { return m_bMade; }
    const std::string& Path() const { return m_path; }
    // Whether a reader opened the pipe (a few watcher turns after the reader is done, to be sure).
    bool WasOpened()
    {
        usleep(60000);
        return m_bOpened.load();
    }

private:
    std::string m_path;
    bool m_bMade = false;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bOpened{false};
    std::thread m_watcher;
};
