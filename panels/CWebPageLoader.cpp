/*
 * Runs queued downloads one after another on a single worker thread. Fetch stamps a job with the
 * current generation and wakes the worker; Run carries it out and files the result, which
 * TakeResults hands over in one swap. The queue, the results and the running and stop flags are
 * shared under m_lock, while the abort flag is atomic because the session reads it during a
 * transfer.
 */
#include "panels/CWebPageLoader.h"

#include <memory>

#include "platform/mfc/InternetSession.h"

CWebPageLoader::~CWebPageLoader()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bStop = true;
        m_queue.clear();
    }
    // Set after m_bStop: the worker clears this flag only when it has found m_bStop false under
    // the lock, so the abort cannot be wiped out and the join does not wait for a full transfer.
    m_bAbort = true;
    m_wake.notify_all();
    if (m_worker.joinable()) m_worker.join();
}

uint32_t CWebPageLoader::Fetch(const std::string& strUrl, uint32_t nTag, size_t nMaxBytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const uint32_t nJob = m_nNextJob++;
    m_queue.push_back(Job{nJob, nTag, m_nGeneration, nMaxBytes, strUrl});
    // The thread starts with the first job, so a loader that never fetches has none to join.
    if (!m_worker.joinable()) m_worker = std::thread([this] { Run(); });
    m_wake.notify_one();
    return nJob;
}

void CWebPageLoader::CancelAll()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A running job keeps its old number, say 0 against 1 now, and Run drops its result even if
    // the transfer ends before the abort is noticed.
    ++m_nGeneration;
    m_queue.clear();
    m_done.clear();
    if (m_bRunning) m_bAbort = true;
}

std::vector<WebFetchResult> CWebPageLoader::TakeResults()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<WebFetchResult> out;
    out.swap(m_done);
    return out;
}

bool CWebPageLoader::IsBusy()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bRunning || !m_queue.empty() || !m_done.empty();
}

// The worker thread: one transfer at a time, for as long as the loader lives.
void CWebPageLoader::Run()
{
    CInternetSession session("Vesk");
    session.SetCancelFlag(&m_bAbort);
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_bStop || !m_queue.empty(); });
            if (m_bStop) return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_bRunning = true;
            // Cleared under the same lock that marks the job running; otherwise an abort meant for
            // the previous job would stop this one.
            m_bAbort = false;
        }
        session.SetMaxResponseBytes(job.nMaxBytes);
        session.SetTimeoutSeconds(m_nTimeoutSeconds);
        WebFetchResult result;
        result.nJob = job.nJob;
        result.nTag = job.nTag;
        result.strUrl = job.strUrl;
        std::unique_ptr<CHttpFile> file(session.OpenURL(job.strUrl.c_str(), 1,
                                                        INTERNET_FLAG_TRANSFER_BINARY | INTERNET_FLAG_NO_AUTO_REDIRECT));
        if (file) {
            result.bOk = true;
            file->QueryInfoStatusCode(result.dwStatus);
            CString text;
            if (file->QueryInfo(HTTP_QUERY_CONTENT_TYPE, text)) result.strContentType = text.GetString();
            if (file->QueryInfo(HTTP_QUERY_LOCATION, text)) result.strLocation = text.GetString();
            result.body.resize(static_cast<size_t>(file->GetLength()));
            if (!result.body.empty()) file->Read(result.body.data(), static_cast<UINT>(result.body.size()));
        }
        std::lock_guard<std::mutex> guard(m_lock);
        m_bRunning = false;
        if (job.nGeneration == m_nGeneration && !m_bStop) m_done.push_back(std::move(result));
    }
}
