#pragma once
// The game server in the test's process without a transport: requests go in through HandleRequest on made-up
// connection ids, and every notification the server sends is kept, by connection, for the test to read.

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "peers/RequestBodies.h"
#include "peers/server/GameServer.h"

struct Sent {
    DWORD dwConnection;
    DWORD dwId;
    requests::Body body;
};

class ServerHarness : public ::testing::Test {
protected:
    void Restart(const GameServerOptions& options)
    {
        m_server.Stop();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_sent.clear();
        }
        std::string error;
        ASSERT_TRUE(m_server.Start(options, nullptr, error)) << error;
        m_server.SetOutputTap([this](DWORD c, DWORD id, const requests::Body& b) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_sent.push_back({c, id, b});
            m_changed.notify_all();
        });
    }
    void TearDown() override { m_server.Stop(); }

    ServerReply Request(DWORD dwConnection, DWORD dwId, const requests::Body& body, bool bWait = true)
    {
        ServerRequest r;
        r.dwConnectionId = dwConnection;
        r.dwMessageId = dwId;
        r.dwSequence = ++m_nSequence;
        r.bNeedReply = bWait ? TRUE : FALSE;
        r.body = body;
        return m_server.HandleRequest(r);
    }
    size_t SentCount()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_sent.size();
    }
    std::vector<Sent> SentTo(DWORD dwConnection)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<Sent> out;
        for (const Sent& s : m_sent)
            if (s.dwConnection == dwConnection) out.push_back(s);
        return out;
    }
    std::vector<Sent> SentWithId(DWORD dwConnection, DWORD dwId)
    {
        std::vector<Sent> out;
        for (const Sent& s : SentTo(dwConnection))
            if (s.dwId == dwId) out.push_back(s);
        return out;
    }
    // Waits until done holds, looking again after every notification (and at least every 100 ms).
    bool WaitFor(const std::function<bool()>& done, int ms = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        std::unique_lock<std::mutex> guard(m_lock);
        for (;;) {
            guard.unlock();
            bool b = done();
            guard.lock();
            if (b) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            m_changed.wait_for(guard, std::chrono::milliseconds(100));
        }
    }
    // Logs the person in, presses start and waits for the game to begin.
    void SitAndStart(DWORD dwConnection, const requests::Identity& id)
    {
        ASSERT_EQ(Request(dwConnection, 200110, requests::Login(id)).dwResultCode, 210200u);
        Request(dwConnection, 201160, requests::WithIdentity(32, id), false);
        ASSERT_TRUE(WaitFor([&] { return !SentWithId(dwConnection, 211040).empty(); }));
    }
    // The chair the last card notification (or the game start) gave the turn to, as a connection saw it.
    int TurnAsSeenBy(DWORD dwConnection)
    {
        int nTurn = -1;
        for (const Sent& s : SentTo(dwConnection)) {
            reader::Turn t;
            reader::TableState start;
            if (s.dwId == 211040 && reader::ReadGameStart(s.body, start)) nTurn = start.nCurrent;
            if (reader::ReadTurn(s.dwId, s.body, t)) nTurn = t.nNext;
            if (s.dwId == 211080) nTurn = -1;
        }
        return nTurn;
    }
    reader::TableState State(DWORD dwConnection, const requests::Identity& id, requests::Body* pRaw = nullptr)
    {
        ServerReply reply = Request(dwConnection, 201140, requests::WithIdentity(32, id));
        reader::TableState s;
        EXPECT_EQ(reply.dwResultCode, RC_SUCCESS);
        EXPECT_TRUE(reader::ReadTableState(reply.body, s));
        if (pRaw) {
            *pRaw = reply.body;
            std::fill(pRaw->begin() + 136, pRaw->begin() + 140, 0); // the seconds spent on the turn
        }
        return s;
    }

    // Plays the person's turns with legal actions until its game's result has come.
    void PlayUntilResult(DWORD dwConnection, const requests::Identity& id, int ms = 60000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (SentWithId(dwConnection, 211080).empty()) {
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "the game did not end";
            if (TurnAsSeenBy(dwConnection) != id.nChair) {
                WaitFor(
                    [&] {
                        return TurnAsSeenBy(dwConnection) == id.nChair || !SentWithId(dwConnection, 211080).empty();
                    },
                    1000);
                continue;
            }
            requests::Action a = requests::ChooseAction(State(dwConnection, id), id);
            Request(dwConnection, a.dwId, a.body);
        }
    }

    GameServer m_server;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Sent> m_sent;
    DWORD m_nSequence = 0;
};
