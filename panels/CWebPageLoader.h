#pragma once
// Fetches the web view's pages and pictures over HTTP on a worker thread of its own, so that a slow or silent
// server never holds the UI thread. The UI thread queues fetches and collects the finished ones; cancelling drops
// the queue and stops the running transfer within about a second. Redirects are not followed: the view judges
// their targets as it judges any address.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Types.h"

struct WebFetchResult {
    uint32_t nJob = 0;
    uint32_t nTag = 0; // the caller's: what the fetch was for
    bool bOk = false;  // an answer came (any status)
    DWORD dwStatus = 0;
    std::string strUrl;
    std::string strContentType;
    std::string strLocation; // a redirect's target
    std::vector<BYTE> body;
};

class CWebPageLoader {
public:
    CWebPageLoader() = default;
    ~CWebPageLoader();
    CWebPageLoader(const CWebPageLoader&) = delete;
    CWebPageLoader& operator=(const CWebPageLoader&) = delete;

    // UI thread. Answers the job's number; the result names it.
    uint32_t Fetch(const std::string& strUrl, uint32_t nTag, size_t nMaxBytes);
    // UI thread: nothing queued or running before the call will be answered.
    void CancelAll();
    // UI thread: the results finished since the last call, in the order they finished.
    std::vector<WebFetchResult> TakeResults();
    // Jobs queued, running or waiting to be taken.
    bool IsBusy();
    // Seconds a whole transfer may take (20 by default).
    void SetTimeoutSeconds(long nSeconds) { m_nTimeoutSeconds = nSeconds; }

private:
    struct Job {
        uint32_t nJob;
        uint32_t nTag;
        uint32_t nGeneration;
        size_t nMaxBytes;
        std::string strUrl;
    };
    // The worker thread's loop.
    void Run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    std::vector<WebFetchResult> m_done;
    std::thread m_worker;
    std::atomic<bool> m_bAbort{false};
    bool m_bStop = false;
    bool m_bRunning = false; // a job is being fetched
    uint32_t m_nNextJob = 1;
    uint32_t m_nGeneration = 0;
    long m_nTimeoutSeconds = 20;
};
