#pragma once
// The server's clock for its tables: a few worker threads that run each table when it is due (a computer
// player's move, a turn whose time ran out, a start after a result). A table asks for a time with Schedule; an
// earlier time replaces a later one, and the time a table's run returns is its next.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <queue>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/base/Types.h"

class ServerTable;

class TableScheduler {
public:
    TableScheduler() = default;
    ~TableScheduler();
    TableScheduler(const TableScheduler&) = delete;
    TableScheduler& operator=(const TableScheduler&) = delete;

    void Start(int nThreads);
    void Stop();
    // ullDue in GetTickCount64 ms; 0 does nothing.
    void Schedule(ServerTable* pTable, ULONGLONG ullDue);

private:
    struct Entry {
        ULONGLONG ullDue;
        ServerTable* pTable;
        bool operator>(const Entry& other) const { return ullDue > other.ullDue; }
    };
    void Run();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> m_queue;
    std::unordered_map<ServerTable*, ULONGLONG> m_pending; // the time each table waits for
    bool m_bStop = false;
    std::vector<std::thread> m_threads;
};
