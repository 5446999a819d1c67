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
#include "peers/server/SafeBoxRecords.h"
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
        m_bHeld = sqlite3_open(strPath.c_str(), &m_db) == SQLITE_OK &&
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
        TempFolder folder;
        const std::string strDb = folder.File("players.db");
        GameServerOptions game;
        game.strDatabasePath = strDb;
        game.nBotChairs = 0;
        game.dwThinkMs = 0;
        game.bSeeded = true;
        ServerTransport transport;
        GameServer server;
        std::string error;
        ASSERT_TRUE(server.Start(game, &transport, error)) << error;
        ServerOptions options;
        std::memcpy(options.key, KEY, 16);
        ASSERT_TRUE(transport.Start(options, error)) << error;
        {
            Player mover(transport.GetPort(), {4101, 1, 0, 0});
            Player neighbour(transport.GetPort(), {4102, 1, 0, 1});
            Player other(transport.GetPort(), {4103, 1, 1, 0});
            ASSERT_TRUE(mover.bIn && neighbour.bIn && other.bIn);
            ASSERT_TRUE(server.GetStore().SetSafeBoxPassword(other.id.nUserId, "1234"));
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
                ASSERT_EQ(server.GetStore().GetWriteFailures(), 0u)
                    << "round " << i << ": answered only once the move's write had given up";
            }
            lock.Release();
            EXPECT_NE(mover.client.NextReply(30000), 0u) << "the move is answered";
        }
        transport.Stop();
        server.Stop();
    }
}
