#pragma once
// Replays of whole games played by computer players on the stand-in game server, run in this process: the
// notifications one chair was sent, with the time each arrived, and the replay file a recorder of either room kind
// makes of them. The fixture writer and the tests use them.

#include <cstdint>
#include <string>
#include <vector>

#include "replay/format/ReplayRecords.h"

struct RecordedNotification {
    uint32_t nTime; // ms since the first notification
    uint32_t dwId;
    std::vector<uint8_t> body;
};

// What chair nChair of the first table was sent up to and including its first game result; empty (and strError)
// when the game did not end. dwThinkMs paces the computer players, and so the times.
std::vector<RecordedNotification> RecordBotGame(uint64_t nSeed, uint32_t dwThinkMs, int nChair, std::string& strError);

// The replay file of such a game, recorded as the room kind's recorder keeps it: in normal rooms (A) from the game
// start, the card-game data, turn states, cards to the table, the plays and the result; in tournament rooms (B) from a match
// start, the game start, the table states, the card-game data and the result. Times and dates are the game's.
std::vector<uint8_t> WriteBotGameReplay(ReplayVariant variant, const std::vector<RecordedNotification>& game,
                                        int nChair);
