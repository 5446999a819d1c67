#pragma once
// What closing the frame window does: the quit rules as one decision over the state of the session, so that the
// frame only carries out the answer.

#include <functional>

#include "net/protocol/MatchRecords.h"
#include "platform/base/Types.h"

constexpr DWORD EXIT_REQUEST_WAIT_MS = 30000;
constexpr int MAX_FORCED_EXIT_REQUESTS = 2;

enum class QuitAction {
    ShowQuitBoard,   // a tournament is running: stay
    Leave,           // ask the server, then report to the hall and close
    ShowWaitLine,    // an exit request is waiting for the others' answers: stay
    ShowForceExitBox,
    ShowNoQuitBox,
    ShowPenaltyConfirm,
};

struct QuitState {
    BOOL bMatch;
    int nMatchState;
    BOOL bLookOn;
    BOOL bPlaying;
    DWORD dwLastExitRequestTick; // 0 when none
    DWORD dwNow;
    int nExitRequests;
    BOOL bForceExitOff;
    BOOL bNoQuitRoom;
};

// exitQuery asks the server whether leaving has consequences (TRUE for its "in a game" answer); it is called only
// when the earlier rules do not decide. *pnSecondsLeft receives the wait line's seconds.
QuitAction DecideQuit(const QuitState& state, const std::function<BOOL()>& exitQuery, int* pnSecondsLeft);
