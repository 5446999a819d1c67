#pragma once
// The whole local game as a player starts it, for the benchmarks: scripts/play (already built, --no-build) in a
// private world of its own (data and runtime folders, its own Xvfb), the processes it started, and what /proc
// says of each.

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/XScreen.h"

namespace playworld {

// CPU (user and system, every thread) and resident memory of a process.
struct ProcessCost {
    double dCpuSeconds = 0;
    double dPeakMiB = 0;
    double dNowMiB = 0;
    int nThreads = 0;
};

ProcessCost ReadCost(pid_t pid);
// Games the server has recorded in its database.
int GamesIn(const std::string& strDb);
// Polls done every nStepMs until it answers true or nMs have passed; answers its last answer.
bool WaitFor(const std::function<bool()>& done, int nMs, int nStepMs);

class PlayRun {
public:
    // On a nWidth x nHeight screen; Ready() tells whether the screen could be started (strWhy: why not).
    PlayRun(std::string& strWhy, int nWidth = 1280, int nHeight = 1024);
    ~PlayRun();
    PlayRun(const PlayRun&) = delete;
    PlayRun& operator=(const PlayRun&) = delete;

    bool Ready() const { return m_pScreen != nullptr; }
    const XScreen& Screen() const { return *m_pScreen; }
    std::string Database() const { return m_strRoot + "/data/vesk/server/players.db"; }
    // scripts/play with these options after --no-build; env: more NAME=VALUE for the programs.
    bool Start(const std::vector<std::string>& extra, const std::vector<std::string>& env = {});
    // The hall scripts/play started, and the server and the client the hall started.
    bool Processes(pid_t* pHall, pid_t* pServer, pid_t* pClient) const;
    // The private X server.
    pid_t ScreenPid() const;
    void Stop();

private:
    std::string m_strRoot;
    std::unique_ptr<XScreen> m_pScreen;
    pid_t m_pid = 0;
};

} // namespace playworld
