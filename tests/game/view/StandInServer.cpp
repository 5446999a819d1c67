/*
 * Hosts the game server, its transport and, on request, a lottery in the test process, with an
 * observer that keeps what each chair was last shown. Start turns the options into server
 * settings, writes a temporary file when turn waits are wanted, and opens the transport only after
 * the game and the lottery are in place. While the server runs, the observer stores messages under
 * a lock and Watch copies them out under the same lock. Stop closes the transport before the game
 * and then removes the file.
 */
#include "tests/game/view/StandInServer.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <unistd.h>

#include "peers/server/GameServer.h"
#include "peers/server/LotteryService.h"
#include "peers/server/ServerTransport.h"

namespace {

// Follows every table's messages per chair; one table is watched at a time.
class TableWatcher : public TableObserver {
public:
    void OnTableMessage(int32_t, int, int nChair, DWORD dwId, const std::vector<BYTE>& body) override
    {
        // Keeps the index within m_chairs; messages for other chair numbers are dropped.
        if (nChair < 0 || nChair >= VESK_CHAIRS) return;
        std::lock_guard<std::mutex> guard(m_lock);
        WatchedTable& w = m_chairs[nChair];
        // A table state replaces the chair's previous one and counts as an action; a game message
        // only raises its own counter, and other ids leave no trace.
        if (dwId == NTF_TABLE_STATE) {
            w.state = body;
            ++w.nActions;
        } else if (StandInServer::IsGameMessage(dwId)) {
            ++w.nGameMessages;
        }
    }
    bool WantsTableStates() const override { return true; }
    WatchedTable Get(int nChair) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The copy is made under the lock, so the state and both counters belong to the same
        // moment. An unknown chair gives an empty record.
        return nChair >= 0 && nChair < VESK_CHAIRS ? m_chairs[nChair] : WatchedTable{};
    }

private:
    mutable std::mutex m_lock;
    WatchedTable m_chairs[VESK_CHAIRS];
};

// The tables' waits for the server's settings file, for the first tables of a room.
std::string WriteTurnWaits(int nSeconds)
{
    char szPath[] = "/tmp/vesk-standin-XXXXXX";
    const int fd = mkstemp(szPath);
    if (fd < 0) return {};
    std::string text;
    for (const char* pszSection : {"throwwait", "flingwait", "collectwait"}) {
        text += std::string("[") + pszSection + "]\n";
        for (int nTable = 0; nTable < 10; ++nTable)
            text += std::to_string(nTable) + "=" + std::to_string(nSeconds) + "\n";
    }
    // A partial write counts as a failure: the file is removed and the empty result makes Start
    // give up.
    const bool bWritten = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!bWritten) {
        unlink(szPath);
        return {};
    }
    return szPath;
}

} // namespace

struct StandInServer::Parts {
    ServerTransport transport;
    GameServer game;
    TableWatcher watcher;
    LotteryService lottery;
    std::string strIni;
    bool bStarted = false;
};

StandInServer::StandInServer() : m_pParts(std::make_unique<Parts>()) {}

StandInServer::~StandInServer()
{
    Stop();
}

bool StandInServer::Start(const BYTE* pKey16, std::string* pError, const StandInOptions& options)
{
    GameServerOptions game;
    game.dwThinkMs = options.dwThinkMs;
    game.bSeeded = true;
    game.nSeed = options.nSeed;
    game.nBotTables = options.nBotTables;
    if (options.bWatchTables) game.pObserver = &m_pParts->watcher;
    if (options.nTurnWaitSeconds > 0) {
        m_pParts->strIni = WriteTurnWaits(options.nTurnWaitSeconds);
        if (m_pParts->strIni.empty()) {
            *pError = "no settings file for the turn waits";
            return false;
        }
        game.strServerIni = m_pParts->strIni;
    }
    if (!m_pParts->game.Start(game, &m_pParts->transport, *pError)) return false;
    if (options.bLottery) {
        LotteryOptions lottery;
        lottery.bSeeded = true;
        lottery.nSeed = options.nSeed;
        lottery.nFixedPrize = options.nLotteryPrize;
        lottery.now = [] { return std::string("12-19 13:30"); };
        if (!m_pParts->lottery.Install(m_pParts->game, lottery, *pError)) return false;
    }
    ServerOptions transport;
    // Reads exactly 16 bytes, so the caller's key must be at least that long.
    std::memcpy(transport.key, pKey16, 16);
    if (!m_pParts->transport.Start(transport, *pError)) return false;
    m_pParts->bStarted = true;
    return true;
}

void StandInServer::Stop()
{
    if (m_pParts->bStarted) {
        m_pParts->transport.Stop();
        m_pParts->game.Stop();
        m_pParts->bStarted = false;
    }
    // Outside the bStarted check, so the file also goes when Start failed after writing it.
    // Clearing the path leaves a second Stop nothing to remove.
    if (!m_pParts->strIni.empty()) unlink(m_pParts->strIni.c_str());
    m_pParts->strIni.clear();
}

UINT StandInServer::GetPort() const
{
    return m_pParts->transport.GetPort();
}

void StandInServer::AddLotteryGames(int32_t nUserId, int n)
{
    for (int i = 0; i < n; ++i)
        m_pParts->lottery.AddGame(nUserId);
}

WatchedTable StandInServer::Watch(int nChair) const
{
    return m_pParts->watcher.Get(nChair);
}

bool StandInServer::IsGameMessage(DWORD dwId)
{
    static constexpr DWORD GAME_MESSAGES[] = {NTF_GAME_START,   NTF_GAME_RESULT, NTF_CARD_TO_TABLE,  NTF_TURN_STATE,
                                              NTF_CARDS_PLAYED, NTF_GAVE_UP,     NTF_BOTTOM_SWAPPED, NTF_CARDS_PASSED};
    return std::find(std::begin(GAME_MESSAGES), std::end(GAME_MESSAGES), dwId) != std::end(GAME_MESSAGES);
}
