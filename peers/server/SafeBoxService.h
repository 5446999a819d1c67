#pragma once
// The safe box on the server's side: the stored silver of each player, deposits from the game and takes into it,
// and the challenge on the protection password that a take must pass when the player has one.
//
// Silver moves only through the player store, under the table's lock and between games, in one transaction that
// changes the game's and the safe box's silver together; a refused request changes nothing and tells nobody, an
// accepted one tells the table the chair's new silver (211600).
//
// The challenge: the server draws a random code of eight digits; the player's protection password is a number of
// at most eight digits, and the result is the password plus the code. The server keeps only a salted hash of the
// password, so it checks the result by hashing result - code. Wrong results in a row lock takes for a while.
// Challenge state, the lock and the day's takes live in memory: a restart forgets them.

#include <cstdint>
#include <map>
#include <string>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "net/protocol/MessageIds.h"
#include "net/protocol/SafeBoxRecords.h"
#include "peers/server/GameServer.h"

class SafeBoxService {
public:
    SafeBoxService(GameServer& server, const RoomConfig& rooms);
    SafeBoxService(const SafeBoxService&) = delete;
    SafeBoxService& operator=(const SafeBoxService&) = delete;

    // Answers 200040 to 200043 from now on.
    void Install();

    // The code of the challenge the user was last given and has not answered, for tests that play the person.
    bool GetIssuedCode(int32_t nUserId, int32_t* pCode);

    // Whether a protection password is acceptable: one to eight digits, no leading zero.
    static bool IsValidPassword(const std::string& strPassword);

private:
    struct Challenge {
        bool bIssued = false;
        int32_t nCode = 0;
        int nFailures = 0;
        ULONGLONG ullLockedUntil = 0;
    };

    ServerReply OnOpen(RequestContext& c);
    ServerReply OnQuery(RequestContext& c);
    ServerReply OnSave(RequestContext& c);
    ServerReply OnTake(RequestContext& c);
    // RC_SUCCESS, or why the request names what is not the sender's own.
    DWORD CheckTransferBody(const RequestContext& c, SafeBoxTransferBody& body, bool bSaving);
    // The result of the challenge for a take: RC_SUCCESS, 1011 wrong, 60029 locked.
    DWORD JudgeKeyResult(int32_t nUserId, int32_t nResult, const SafeBoxRules& rules);
    bool IsLocked(int32_t nUserId);
    void TellTable(RequestContext& c, int nKind, int32_t nAmount, const PlayerAccount& after);

    GameServer& m_server;
    const RoomConfig& m_rooms;
    std::mutex m_lock;
    std::unordered_map<int32_t, Challenge> m_challenges;
    // Silver taken into the game, by user and day.
    std::map<std::pair<int32_t, int64_t>, int64_t> m_taken;
};
