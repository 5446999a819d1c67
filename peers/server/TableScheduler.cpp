/*
 * Worker threads sleep on a condition variable until the earliest booking falls due, then run that
 * table. The map holds the one valid time per table, while the queue may also hold outdated
 * entries, which are skipped when popped. One mutex guards both.
 */
#include "peers/server/TableScheduler.h"

#include "peers/server/ServerTable.h"
#include "platform/base/Time.h"

TableScheduler::~TableScheduler()
{
    Stop();
}

void TableScheduler::Start(int nThreads)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_bStop = false;
    for (int i = 0; i < std::max(nThreads, 1); i++)
        m_threads.emplace_back([this] { Run(); });
}

void TableScheduler::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bStop = true;
    }
    m_changed.notify_all();
    // Joined without the lock, since a worker needs it to wake and see the stop flag.
    for (std::thread& t : m_threads)
        t.join();
    m_threads.clear();
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue = {};
    m_pending.clear();
}

void TableScheduler::Schedule(ServerTable* pTable, ULONGLONG ullDue)
{
    if (!pTable || ullDue == 0) return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_bStop) return; // a stopped scheduler books nothing: its tables may be on their way out
        auto it = m_pending.find(pTable);
        // With 500 booked, a call for 700 changes nothing; one for 300 updates the map and leaves
        // the 500 entry queued.
        if (it != m_pending.end() && it->second <= ullDue) return;
        m_pending[pTable] = ullDue;
        m_queue.push({ullDue, pTable});
    }
    m_changed.notify_one();
}

// A worker thread: takes the earliest due table, runs it outside the lock and books its next time.
void TableScheduler::Run()
{
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_bStop) {
        if (m_queue.empty()) {
            m_changed.wait(guard);
            continue;
        }
        Entry top = m_queue.top();
        ULONGLONG ullNow = GetTickCount64();
        if (top.ullDue > ullNow) {
            // An earlier booking can cut this wait short, so the loop looks at the top again.
            m_changed.wait_for(guard, std::chrono::milliseconds(top.ullDue - ullNow));
            continue;
        }
        m_queue.pop();
        auto it = m_pending.find(top.pTable);
        if (it == m_pending.end() || it->second != top.ullDue) continue; // replaced by an earlier time
        // Erased before the run, so a Schedule call made meanwhile books afresh and is compared
        // with ullNext below.
        m_pending.erase(it);
        guard.unlock();
        ULONGLONG ullNext = top.pTable->RunDue(ullNow);
        guard.lock();
        if (ullNext == 0 || m_bStop) continue;
        auto again = m_pending.find(top.pTable);
        if (again != m_pending.end() && again->second <= ullNext) continue;
        m_pending[top.pTable] = ullNext;
        m_queue.push({ullNext, top.pTable});
        m_changed.notify_one();
    }
}
