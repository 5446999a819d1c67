/*
 * Runs a seeded game server in this process with one table of computer players and collects what a
 * single chair is sent until a game result arrives. The server reports through an observer that
 * appends to a list under a mutex, while the calling thread sleeps on a condition variable until
 * the result or a timeout. The list is then taken and the server stopped. A game without a result
 * yields an empty list and an error text.
 */
#include "tools/replay/BotGameReplay.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "net/protocol/MessageIds.h"
#include "peers/server/GameServer.h"
#include "platform/base/Time.h"

namespace {

class ChairRecorder : public TableObserver {
public:
    explicit ChairRecorder(int nChair) : m_nChair(nChair) {}
    void OnTableMessage(int32_t, int nTableNo, int nChair, DWORD dwId, const std::vector<BYTE>& body) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_bDone || nChair != m_nChair) return;
        // The first message for the chair fixes the table; the same chair at another table is
        // ignored from then on.
        if (m_nTable < 0) m_nTable = nTableNo;
        if (nTableNo != m_nTable) return;
        const ULONGLONG now = GetTickCount64();
        if (m_messages.empty()) m_ullStart = now;
        m_messages.push_back({static_cast<uint32_t>(now - m_ullStart), dwId, body});
        if (dwId == NTF_GAME_RESULT) {
            m_bDone = true;
            m_changed.notify_all();
        }
    }
    // The B form of the replay keeps NTF_TABLE_STATE records, so the recorder has to ask for them.
    bool WantsTableStates() const override { return true; }
    bool Wait(int nMs)
    {
        // The flag is tested under the lock, so a result that came before the wait is not missed.
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::milliseconds(nMs), [&] { return m_bDone; });
    }
    std::vector<RecordedNotification> Take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // After a timeout the server is still running; the flag makes later messages return early,
        // so the list stays as taken.
        m_bDone = true;
        return m_messages;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<RecordedNotification> m_messages;
    ULONGLONG m_ullStart = 0;
    int m_nChair;
    int m_nTable = -1;
    bool m_bDone = false;
};

} // namespace

std::vector<RecordedNotification> RecordBotGame(uint64_t nSeed, uint32_t dwThinkMs, int nChair, std::string& strError)
{
    // Declared before the server, so it is destroyed after it on every return path; the options
    // hold only a pointer to it.
    ChairRecorder recorder(nChair);
    GameServerOptions options;
    options.nBotTables = 1;
    // The think time also sizes the wait below: 40 ms gives 40 * 500 = 20000, so the 120000 ms
    // floor applies, while 1000 ms gives 500000.
    options.dwThinkMs = dwThinkMs;
    options.bSeeded = true;
    options.nSeed = nSeed;
    options.pObserver = &recorder;
    GameServer server;
    if (!server.Start(options, nullptr, strError)) return {};
    // A game is some hundreds of moves, each after the think time.
    const bool bEnded = recorder.Wait(static_cast<int>(std::max<uint32_t>(120000, dwThinkMs * 500)));
    std::vector<RecordedNotification> game = recorder.Take();
    server.Stop();
    if (!bEnded) {
        strError = "the game did not end";
        return {};
    }
    return game;
}

