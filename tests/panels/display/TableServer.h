#pragma once
// The stand-in game server on 127.0.0.1 behind its transport, for tests whose own headers are the client's (the
// server's records and the client's share names and cannot meet in one file).

#include <cstdint>
#include <memory>
#include <string>

class TableServer {
public:
    TableServer();
    ~TableServer();
    TableServer(const TableServer&) = delete;
    TableServer& operator=(const TableServer&) = delete;

    // No computer players; the room file, when given, holds the rooms.
    bool Start(const unsigned char* pKey16, const std::string& strRoomFile, std::string& strError);
    void Stop();
    unsigned short GetPort() const;
    // Requests of that id the clients have sent.
    size_t Count(uint32_t dwId) const;
    bool SetProtectionPassword(int32_t nUserId, const std::string& strPassword);
    // The random code of the user's open challenge.
    bool ChallengeCode(int32_t nUserId, int32_t* pCode);
    // The silver in the game and in the safe box, as the server holds them; false for an unknown player.
    bool Balance(int32_t nUserId, int32_t* pSilver, int32_t* pBox);

private:
    struct Parts;
    std::unique_ptr<Parts> m_p;
};
