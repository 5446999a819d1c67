#pragma once
// A small fault-injecting SQLite file system for the tests: it wraps the default one, counts the writes, syncs
// and lock requests of every file SQLite opens through it, and fails the n-th one of a kind with the error it is
// given, once. Installed, it is the default file system of the process until it is destroyed.

#include <sqlite3.h>

#include <atomic>

class FaultVfs {
public:
    enum Op { WRITE, SYNC, LOCK, OP_COUNT };

    FaultVfs();
    ~FaultVfs();
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    // The nth call of op counted from now (1 for the next) returns nError instead of doing its work; 0 for none.
    void FailAt(Op op, long long nth, int nError);
    // Calls of op since the last ResetCounts.
    long long Count(Op op) const { return m_counts[op].load(); }
    void ResetCounts();
    // Whether the fault set with FailAt has struck.
    bool Struck() const { return m_bStruck.load(); }

    // For the wrapped file's methods.
    int Pass(Op op);
    sqlite3_vfs* Real() const { return m_pReal; }

private:
    sqlite3_vfs m_vfs{};
    sqlite3_vfs* m_pReal = nullptr;
    std::atomic<long long> m_counts[OP_COUNT] = {};
    std::atomic<long long> m_failAt[OP_COUNT] = {};
    std::atomic<int> m_nError[OP_COUNT] = {};
    std::atomic<bool> m_bStruck{false};
};
