#include "tests/game/view/StandInServer.h"

#include <cstring>

#include "peers/server/GameServer.h"
#include "peers/server/ServerTransport.h"

struct StandInServer::Parts {
    ServerTransport transport;
    GameServer game;
    bool bStarted = false;
};

StandInServer::StandInServer() : m_pParts(std::make_unique<Parts>()) {}

StandInServer::~StandInServer() { Stop(); }

bool StandInServer::Start(const BYTE* pKey16, std::string* pError)
{
    GameServerOptions game;
    game.dwThinkMs = 50;
    game.bSeeded = true;
    game.nSeed = 2121;
    if (!m_pParts->game.Start(game, &m_pParts->transport, *pError)) return false;
    ServerOptions options;
    std::memcpy(options.key, pKey16, 16);
    if (!m_pParts->transport.Start(options, *pError)) return false;
    m_pParts->bStarted = true;
    return true;
}

void StandInServer::Stop()
{
    if (!m_pParts->bStarted) return;
    m_pParts->transport.Stop();
    m_pParts->game.Stop();
    m_pParts->bStarted = false;
}

UINT StandInServer::GetPort() const { return m_pParts->transport.GetPort(); }
