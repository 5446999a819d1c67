// A commit that waits for another connection's write lock holds its own table only: the server's transport and
// the players of other tables are answered meanwhile.
// POSIX first: the wire client's headers before the platform's.
#include "tests/support/RawWireClient.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "peers/RequestBodies.h"
#include "peers/server/GameServer.h"
#include "net/protocol/MessageIds.h"
#include "net/protocol/SafeBoxRecords.h"
#include "peers/server/ServerTransport.h"
#include "platform/base/Time.h"
#include "support/TempFolder.h"

namespace {

using requests::Body;
using requests::Identity;
using requests::Put;

const BYTE KEY[16] = {0x27, 0x18, 0x28, 0x18, 0x28, 0x45, 0x90, 0x45, 0x23, 0x53, 0x60, 0x28, 0x74, 0x71, 0x35, 0x26};

// A person logged in at its chair over the wire.
struct Player {
    Player(USHORT nPort, const Identity& identity) : id(identity), client(nPort, KEY)
    {
        bIn = client.Connected() && client.SendGreeting() &&
              client.SendRequest(200110, requests::Login(id), TRUE) >= 0 && client.NextReply(20000) == 210200;
    }
    Identity id;
    RawWireClient client;
    bool bIn = false;
};

// Another connection to the database that holds its write lock until let go.
class WriteLock {
public:
    explicit WriteLock(const std::string& strPath)
    {
        // The server's own writes in flight are waited for.
        m_bHeld = sqlite3_open(strPath.c_str(), &m_db) == SQLITE_OK && sqlite3_busy_timeout(m_db, 10000) == SQLITE_OK &&
                  sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLock() { Release(); }
    bool Held() const { return m_bHeld; }
    void Release()
    {
        if (!m_db) return;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_bHeld = false;
};

// The server in-process on its transport with its players in a database file; rooms from the text when given.
class StoredServer {
public:
    explicit StoredServer(const std::string& strRooms = {})
    {
        GameServerOptions game;
        m_bStarted = strRooms.empty() || (m_folder.Write("rooms.ini", strRooms) &&
                                          game.rooms.Load(m_folder.File("rooms.ini"), m_strError));
        game.strDatabasePath = Database();
        game.nBotChairs = 0;
        game.dwThinkMs = 0;
        game.bSeeded = true;
        ServerOptions options;
        std::memcpy(options.key, KEY, 16);
        m_bStarted = m_bStarted && m_server.Start(game, &m_transport, m_strError) && m_transport.Start(options, m_strError);
    }
    ~StoredServer()
    {
        m_transport.Stop();
        m_server.Stop();
    }
    bool Started() const { return m_bStarted; }
    const std::string& Error() const { return m_strError; }
    std::string Database() const { return m_folder.File("players.db"); }
    USHORT Port() const { return m_transport.GetPort(); }
    PlayerStore& Store() { return m_server.GetStore(); }

private:
    TempFolder m_folder;
    ServerTransport m_transport;
    GameServer m_server;
    std::string m_strError;
    bool m_bStarted = false;
};

} // namespace

// Table 0's safe-box move waits for the store while another connection holds the write lock. Its neighbour at
// table 0 asks for the table's state, and a player at table 1 checks the version, asks for a safe-box challenge
// and checks its silver (a request of the request threads), again and again: every answer comes while the move is
// still waiting (no write has failed yet), not once the store's wait is over.
TEST(SlowCommitTest, AMoveWaitingForTheWriteLockHoldsNoOtherRequest)
{
    const struct {
        const char* pszWhat;
        DWORD dwMove;
        bool bSave;
    } kCases[] = {{"a deposit", REQ_SAFEBOX_SAVE, true}, {"a take", REQ_SAFEBOX_TAKE, false}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.pszWhat);
        StoredServer server;
        ASSERT_TRUE(server.Started()) << server.Error();
        const std::string strDb = server.Database();
        {
            Player mover(server.Port(), {4101, 1, 0, 0});
            Player neighbour(server.Port(), {4102, 1, 0, 1});
            Player other(server.Port(), {4103, 1, 1, 0});
            ASSERT_TRUE(mover.bIn && neighbour.bIn && other.bIn);
            ASSERT_TRUE(server.Store().SetSafeBoxPassword(other.id.nUserId, "1234"));
            ASSERT_GE(mover.client.SendRequest(REQ_SAFEBOX_SAVE, requests::SafeBoxTransfer(mover.id, 500, 0, true), TRUE),
                      0);
            ASSERT_EQ(mover.client.NextReply(30000), RC_SUCCESS);

            WriteLock lock(strDb);
            ASSERT_TRUE(lock.Held());
            ASSERT_GE(mover.client.SendRequest(k.dwMove, requests::SafeBoxTransfer(mover.id, 100, 0, k.bSave), TRUE), 0);
            for (int i = 0; i < 20; i++) {
                ASSERT_GE(neighbour.client.SendRequest(201140, requests::WithIdentity(32, neighbour.id), TRUE), 0);
                ASSERT_EQ(neighbour.client.NextReply(30000), RC_SUCCESS) << "round " << i;
                ASSERT_GE(other.client.SendRequest(201001, {}, TRUE), 0);
                ASSERT_EQ(other.client.NextReply(30000), RC_SUCCESS) << "round " << i;
                ASSERT_GE(other.client.SendRequest(REQ_SAFEBOX_QUERY, requests::SafeBoxOpen(other.id.nUserId), TRUE), 0);
                ASSERT_EQ(other.client.NextReply(30000), RC_SUCCESS) << "round " << i;
                ASSERT_GE(other.client.SendRequest(201165, requests::WithIdentity(32, other.id), TRUE), 0);
                ASSERT_NE(other.client.NextReply(30000), 0u) << "round " << i;
                ASSERT_EQ(server.Store().GetWriteFailures(), 0u)
                    << "round " << i << ": answered only once the move's write had given up";
            }
            lock.Release();
            EXPECT_NE(mover.client.NextReply(30000), 0u) << "the move is answered";
        }
    }
}

// A tournament sign-up holds the match while its fee waits for the write lock. Another entrant of the match
// says it is ready and then goes; a player of the silver room checks the version meanwhile: it is answered while
// the fee still waits, as the transport hands the match's requests and its closed connections to other threads.
TEST(SlowCommitTest, ATournamentFeeWaitingForTheWriteLockHoldsNoOtherRoom)
{
    StoredServer server("[Rooms]\nCount=2\n[Room1]\nId=1\nTables=2\n"
                        "[Room2]\nId=7\nTables=2\nStartSilver=1000\nMatch=1\nMatchPlayers=8\n"
                        "MatchStartSeconds=600\nMatchFee=100\nMatchPrize=1000\n");
    ASSERT_TRUE(server.Started()) << server.Error();
    const std::string strDb = server.Database();
    {
        Player other(server.Port(), {4203, 1, 0, 0});
        ASSERT_TRUE(other.bIn);
        auto enter = [&](RawWireClient& client, int32_t nUserId) {
            return client.SendGreeting() && client.SendRequest(201220, requests::MatchEntry(nUserId, 7), TRUE) >= 0 &&
                   client.NextReply(20000) == 210521;
        };
        RawWireClient signer(server.Port(), KEY);
        auto pEntrant = std::make_unique<RawWireClient>(server.Port(), KEY);
        ASSERT_TRUE(enter(signer, 4201) && enter(*pEntrant, 4202));
        ASSERT_GE(pEntrant->SendRequest(201231, requests::MatchSign(4202, 7), FALSE), 0);
        // Its next entry comes after the sign-up, and finds it signed up.
        ASSERT_GE(pEntrant->SendRequest(201220, requests::MatchEntry(4202, 7), TRUE), 0);
        ASSERT_EQ(pEntrant->NextReply(20000), 210500u);

        WriteLock lock(strDb);
        ASSERT_TRUE(lock.Held());
        ASSERT_GE(signer.SendRequest(201231, requests::MatchSign(4201, 7), FALSE), 0);
        for (int i = 0; i <= 20; i++) {
            if (i < 20)
                ASSERT_GE(pEntrant->SendRequest(201221, requests::MatchReady(4202, 7), FALSE), 0);
            else
                pEntrant.reset();
            ASSERT_GE(other.client.SendRequest(201001, {}, TRUE), 0);
            ASSERT_EQ(other.client.NextReply(30000), RC_SUCCESS) << "round " << i;
            ASSERT_EQ(server.Store().GetWriteFailures(), 0u)
                << "round " << i << ": answered only once the fee's write had given up";
        }
    }
}
