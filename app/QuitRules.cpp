/*
 * Decides what closing the frame window leads to; the first rule that applies wins, so their order
 * matters, and the server is asked only outside tournaments and for players who are not looking
 * on.
 */
#include "app/QuitRules.h"

QuitAction DecideQuit(const QuitState& state, const std::function<BOOL()>& exitQuery, int* pnSecondsLeft)
{
    if (pnSecondsLeft) *pnSecondsLeft = 0;
    if (state.bMatch) {
        const bool bRunning = state.nMatchState >= MATCH_STATE_RUNNING && state.nMatchState < MATCH_STATE_ENDED;
        return bRunning ? QuitAction::ShowQuitBoard : QuitAction::Leave;
    }
    if (state.bLookOn) return QuitAction::Leave;
    if (!exitQuery || !exitQuery()) return QuitAction::Leave;
    // Tick counts wrap: the difference is taken in 32 bits.
    const DWORD dwElapsed = state.dwNow - state.dwLastExitRequestTick;
    if (state.bPlaying && state.dwLastExitRequestTick != 0 && dwElapsed < EXIT_REQUEST_WAIT_MS) {
        // Both terms are whole seconds: 12500 ms elapsed gives 30 - 12 = 18, and 29999 ms still
        // gives 1.
        if (pnSecondsLeft) *pnSecondsLeft = static_cast<int>(EXIT_REQUEST_WAIT_MS / 1000 - dwElapsed / 1000);
        return QuitAction::ShowWaitLine;
    }
    if (!state.bForceExitOff && state.nExitRequests < MAX_FORCED_EXIT_REQUESTS) return QuitAction::ShowForceExitBox;
    if (state.bNoQuitRoom) return QuitAction::ShowNoQuitBox;
    return QuitAction::ShowPenaltyConfirm;
}
