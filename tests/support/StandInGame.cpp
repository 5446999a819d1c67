/*
 * Owns a game server and, on request, a lottery service installed on it. Start builds them and
 * undoes a partial start through Stop; the other calls forward to the server and answer 0 or false
 * when there is none.
 */
#include "support/StandInGame.h"

#include "peers/server/GameServer.h"
#include "peers/server/LotteryService.h"

StandInGame::StandInGame() = default;

StandInGame::~StandInGame()
{
    Stop();
}

bool StandInGame::Start(ServerTransport& transport, const std::string& strRoomsFile, std::string& strError,
                        bool bLottery)
{
    GameServerOptions options;
    // An empty file name keeps the default rooms; a failed load returns before any server is
    // created.
    if (!strRoomsFile.empty() && !options.rooms.Load(strRoomsFile, strError)) return false;
    options.dwThinkMs = 0;
    options.bSeeded = true;
    options.nSeed = 17;
    m_pServer = std::make_unique<GameServer>();
    if (m_pServer->Start(options, &transport, strError)) {
        if (!bLottery) return true;
        m_pLottery = std::make_unique<LotteryService>();
        // The service is installed on a server that has already started; failure here falls
        // through to Stop, which takes down both.
        if (m_pLottery->Install(*m_pServer, LotteryOptions(), strError)) return true;
    }
    Stop();
    return false;
}

void StandInGame::Stop()
{
    // The server goes first, so the lottery service installed on it outlives it. A repeated call
    // finds both pointers empty and does nothing.
    if (m_pServer) m_pServer->Stop();
    m_pServer.reset();
    m_pLottery.reset();
}

int StandInGame::SendNotice(const std::string& strText, bool bBoard)
{
    return m_pServer ? m_pServer->SendServerNotice(strText, bBoard ? ServerNoticeKind::Board : ServerNoticeKind::Page)
                     : 0;
}

bool StandInGame::SignUp(int32_t nRoomId, int32_t nUserId, std::string& strError)
{
    return m_pServer && m_pServer->SignUpForMatch(nRoomId, nUserId, "", strError);
}

int32_t StandInGame::GetMatchState(int32_t nRoomId)
{
    ServerMatch* pMatch = m_pServer ? m_pServer->FindMatch(nRoomId) : nullptr;
    return pMatch ? pMatch->GetState() : 0;
}

bool StandInGame::IsExitAgreed(int32_t nRoomId, int nTableNo, int32_t nUserId)
{
    ServerTable* pTable = m_pServer ? m_pServer->FindTable(nRoomId, nTableNo) : nullptr;
    return pTable && pTable->IsExitAgreed(nUserId);
}
