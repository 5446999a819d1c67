/*
 * Runs a game server over its own transport inside the test process and answers questions about
 * its state. Start brings up the transport first, since the server is handed a pointer to it, and
 * Stop takes them down in reverse. The queries read the transport's request list or the server's
 * own store, so tests compare the screen with what the server holds.
 */
#include "tests/panels/display/TableServer.h"

#include <cstring>

#include "peers/server/GameServer.h"
#include "peers/server/SafeBoxService.h"

struct TableServer::Parts {
    // Declared before the server that points to it, so it is destroyed after it.
    ServerTransport transport;
    GameServer server;
};

TableServer::TableServer() : m_p(std::make_unique<Parts>()) {}

// Also ends a transport left running when Start fails at a later step.
TableServer::~TableServer() { Stop(); }

bool TableServer::Start(const unsigned char* pKey16, const std::string& strRoomFile, std::string& strError)
{
    ServerOptions transport;
    std::memcpy(transport.key, pKey16, 16);
    transport.nRequestLogLimit = 4000;
    if (!m_p->transport.Start(transport, strError)) return false;
    GameServerOptions options;
    options.nBotChairs = 0;
    if (!strRoomFile.empty() && !options.rooms.Load(strRoomFile, strError)) return false;
    return m_p->server.Start(options, &m_p->transport, strError);
}

void TableServer::Stop()
{
    m_p->server.Stop();
    m_p->transport.Stop();
}

unsigned short TableServer::GetPort() const { return m_p->transport.GetPort(); }

size_t TableServer::Count(uint32_t dwId) const
{
    size_t n = 0;
    for (const ServerRequest& r : m_p->transport.GetRequests())
        n += r.dwMessageId == dwId;
    return n;
}

bool TableServer::SetProtectionPassword(int32_t nUserId, const std::string& strPassword)
{
    return m_p->server.GetStore().SetSafeBoxPassword(nUserId, strPassword);
}

bool TableServer::Balance(int32_t nUserId, int32_t* pSilver, int32_t* pBox)
{
    PlayerAccount a;
    // An unknown player leaves both outputs untouched.
    if (!m_p->server.GetStore().Find(nUserId, a)) return false;
    *pSilver = a.nSilver;
    *pBox = a.nSafeBoxSilver;
    return true;
}

bool TableServer::ChallengeCode(int32_t nUserId, int32_t* pCode)
{
    return m_p->server.GetSafeBox().GetIssuedCode(nUserId, pCode);
}
