/*
 * Runs the game server inside the test process in two ways. One starts it without a transport,
 * waits until a table of computer players has finished enough games and returns what chair 0
 * received. The other joins a transport, the game and a lottery so that a client can connect, and
 * passes lottery counts, names and claimed numbers through to them. Both use seeded options and
 * report a failed start through the caller's error string, which must not be null.
 */
#include "tests/game/view/ServerPeers.h"

#include <cstring>
#include <mutex>

#include "platform/base/Time.h"

#include "peers/server/GameServer.h"
#include "peers/server/LotteryService.h"
#include "peers/server/ServerTransport.h"

namespace {

class ChairRecorder : public TableObserver {
public:
    void OnTableMessage(int32_t, int, int nChair, DWORD dwId, const std::vector<BYTE>& body) override
    {
        // The table number is not looked at, so messages of two tables would mix in one list;
        // RecordBotGames therefore asks for a single one.
        if (nChair != 0) return;
        std::lock_guard<std::mutex> guard(m_lock);
        m_messages.push_back({dwId, body});
    }
    RecordedMessages Take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_messages;
    }

private:
    std::mutex m_lock;
    RecordedMessages m_messages;
};

} // namespace

RecordedMessages RecordBotGames(int nGames, uint64_t nSeed, std::string* pError)
{
    ChairRecorder recorder;
    GameServer server;
    GameServerOptions options;
    options.nBotTables = 1;
    options.bSeeded = true;
    options.nSeed = nSeed;
    options.dwThinkMs = 1;
    options.dwGraceMs = 1;
    options.pObserver = &recorder;
    if (!server.Start(options, nullptr, *pError)) return {};
    const ULONGLONG t0 = GetTickCount64();
    // Polls every 20 ms for at most 60 s. The server plays on until Stop, so the recording may
    // also hold part of a further game.
    while (server.GetGamesFinished() < static_cast<uint64_t>(nGames) && GetTickCount64() - t0 < 60000)
        Sleep(20);
    const uint64_t nFinished = server.GetGamesFinished();
    server.Stop();
    if (nFinished < static_cast<uint64_t>(nGames)) *pError = "the games did not finish";
    return recorder.Take();
}

struct LotteryStandIn::Parts {
    ServerTransport transport;
    GameServer game;
    LotteryService lottery;
    bool bStarted = false;
};

LotteryStandIn::LotteryStandIn() : m_pParts(std::make_unique<Parts>()) {}

LotteryStandIn::~LotteryStandIn() { Stop(); }

bool LotteryStandIn::Start(const BYTE* pKey16, int nPrize, std::string* pError)
{
    GameServerOptions game;
    game.dwThinkMs = 50;
    game.bSeeded = true;
    game.nSeed = 2121;
    // The game comes first because the lottery installs into it; the transport starts last, so
    // that clients meet a complete server.
    if (!m_pParts->game.Start(game, &m_pParts->transport, *pError)) return false;
    LotteryOptions lottery;
    lottery.bSeeded = true;
    lottery.nSeed = 7;
    lottery.nFixedPrize = nPrize;
    lottery.now = [] { return std::string("12-19 13:30"); };
    if (!m_pParts->lottery.Install(m_pParts->game, lottery, *pError)) return false;
    ServerOptions options;
    std::memcpy(options.key, pKey16, 16);
    if (!m_pParts->transport.Start(options, *pError)) return false;
    m_pParts->bStarted = true;
    return true;
}

void LotteryStandIn::Stop()
{
    if (!m_pParts->bStarted) return;
    m_pParts->transport.Stop();
    m_pParts->game.Stop();
    m_pParts->bStarted = false;
}

UINT LotteryStandIn::GetPort() const { return m_pParts->transport.GetPort(); }

void LotteryStandIn::AddGames(int32_t nUserId, int n)
{
    for (int i = 0; i < n; ++i)
        m_pParts->lottery.AddGame(nUserId);
}

std::string LotteryStandIn::PlayerName(int32_t nUserId)
{
    PlayerAccount account;
    // A player the store does not know gives an empty name.
    return m_pParts->game.GetStore().Find(nUserId, account) ? account.strName : std::string();
}

std::string LotteryStandIn::ClaimedNumber(int32_t nUserId) { return m_pParts->lottery.GetStore().LoadClaimedNumber(nUserId); }
