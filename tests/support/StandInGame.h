#pragma once
// The stand-in game server in the test's process, on a transport the test owns, behind a narrow face: the
// server's records and the client's name the same ids, so a test that holds the client reaches the server here.

#include <cstdint>
#include <memory>
#include <string>

class GameServer;
class LotteryService;
class ServerTransport;

class StandInGame {
public:
    StandInGame();
    ~StandInGame();
    StandInGame(const StandInGame&) = delete;
    StandInGame& operator=(const StandInGame&) = delete;

    // Computer players without think time and a fixed seed; the rooms of the file (empty: the default room); with
    // bLottery the lottery as the server program has it.
    bool Start(ServerTransport& transport, const std::string& strRoomsFile, std::string& strError, bool bLottery = false);
    void Stop();

    // A notice to every session: the board over the table, or a page's address. Returns the sessions reached.
    int SendNotice(const std::string& strText, bool bBoard);
    bool SignUp(int32_t nRoomId, int32_t nUserId, std::string& strError);
    // The state of the tournament of a match room (100, 500, 600), 0 without one.
    int32_t GetMatchState(int32_t nRoomId);
    // Whether the table lets the user leave its running game without a penalty.
    bool IsExitAgreed(int32_t nRoomId, int nTableNo, int32_t nUserId);

private:
    std::unique_ptr<GameServer> m_pServer;
    std::unique_ptr<LotteryService> m_pLottery;
};
