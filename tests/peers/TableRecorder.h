#pragma once
// Records what a table sends, as built for each chair and for a looker, and waits for game results.

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "peers/NotificationReader.h"
#include "peers/server/ServerTable.h"

struct RecordedMessage {
    int nTableNo;
    int nChair; // -1: a looker's view
    DWORD dwId;
    reader::Body body;
};

class TableRecorder : public TableObserver {
public:
    explicit TableRecorder(bool bTableStates = true) : m_bTableStates(bTableStates) {}

    void OnTableMessage(int32_t, int nTableNo, int nChair, DWORD dwId, const std::vector<BYTE>& body) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_bStopped) return;
        m_messages.push_back({nTableNo, nChair, dwId, body});
        if (dwId == 211080 && nChair == 0) m_nResults++;
        m_changed.notify_all();
    }
    bool WantsTableStates() const override { return m_bTableStates; }

    bool WaitForResults(int n, int ms = 60000)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::milliseconds(ms), [&] { return m_nResults >= n; });
    }
    // Stops recording and returns everything recorded.
    std::vector<RecordedMessage> Stop()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bStopped = true;
        return m_messages;
    }

    // The messages one view saw of one table, up to and including its n-th game result.
    static std::vector<RecordedMessage> View(const std::vector<RecordedMessage>& all, int nTableNo, int nChair,
                                             int nGames = 1)
    {
        std::vector<RecordedMessage> out;
        int nResults = 0;
        for (const RecordedMessage& m : all) {
            if (m.nTableNo != nTableNo || m.nChair != nChair) continue;
            out.push_back(m);
            if (m.dwId == 211080 && ++nResults == nGames) break;
        }
        return out;
    }

private:
    bool m_bTableStates;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<RecordedMessage> m_messages;
    int m_nResults = 0;
    bool m_bStopped = false;
};
