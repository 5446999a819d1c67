// The quit rules as one table of the session's state and the server's answer.

#include "app/QuitRules.h"

#include <gtest/gtest.h>

namespace {

// Each row gives DecideQuit a state and a canned answer to its query, then checks the action, the
// seconds written and whether the query ran at all. The tournament and looker rows are settled by
// the state alone, so they expect it not to run.
TEST(QuitRulesTest, WhatClosingTheWindowDoes)
{
    // Large enough that now - 30000 stays above zero, so only the wrapped row crosses the end of
    // the tick range.
    const DWORD now = 100000;
    struct Case {
        const char* what;
        QuitState state;
        BOOL bQueryAnswer;
        QuitAction action;
        int nSeconds;
        bool bQueryAsked;
    };
    // The wait is 30 s less the time since the request, rounded up: 29.5 s ago leaves 0.5 s, given
    // as 1. In the wrapped row 0x1000 - 0xFFFFF000 is 0x2000 in unsigned 32-bit arithmetic, 8192
    // ms, so the 21.8 s left become 22.
    const Case cases[] = {
        {"tournament running", {TRUE, 500, FALSE, TRUE, 0, now, 0, FALSE, FALSE}, TRUE, QuitAction::ShowQuitBoard, 0,
         false},
        {"tournament before its start", {TRUE, 499, FALSE, TRUE, 0, now, 0, FALSE, FALSE}, TRUE, QuitAction::Leave, 0,
         false},
        {"tournament ended", {TRUE, 600, FALSE, TRUE, 0, now, 0, FALSE, FALSE}, TRUE, QuitAction::Leave, 0, false},
        {"looker", {FALSE, 0, TRUE, TRUE, 0, now, 0, FALSE, FALSE}, TRUE, QuitAction::Leave, 0, false},
        {"no game", {FALSE, 0, FALSE, FALSE, 0, now, 0, FALSE, FALSE}, FALSE, QuitAction::Leave, 0, true},
        {"request just sent", {FALSE, 0, FALSE, TRUE, now, now, 1, FALSE, FALSE}, TRUE, QuitAction::ShowWaitLine, 30,
         true},
        {"request 29.5 s ago", {FALSE, 0, FALSE, TRUE, now - 29500, now, 1, FALSE, FALSE}, TRUE,
         QuitAction::ShowWaitLine, 1, true},
        {"request 30 s ago", {FALSE, 0, FALSE, TRUE, now - 30000, now, 1, FALSE, FALSE}, TRUE,
         QuitAction::ShowForceExitBox, 0, true},
        {"tick count wrapped", {FALSE, 0, FALSE, TRUE, 0xFFFFF000u, 0x1000, 1, FALSE, FALSE}, TRUE,
         QuitAction::ShowWaitLine, 22, true},
        {"two requests already", {FALSE, 0, FALSE, TRUE, 0, now, 2, FALSE, FALSE}, TRUE,
         QuitAction::ShowPenaltyConfirm, 0, true},
        {"forced exit off, no-quit room", {FALSE, 0, FALSE, TRUE, 0, now, 0, TRUE, TRUE}, TRUE,
         QuitAction::ShowNoQuitBox, 0, true},
        {"forced exit off", {FALSE, 0, FALSE, TRUE, 0, now, 0, TRUE, FALSE}, TRUE, QuitAction::ShowPenaltyConfirm, 0,
         true},
    };
    for (const Case& c : cases) {
        bool bAsked = false;
        // No row expects -1, so a decision that leaves the seconds unwritten fails the check
        // below.
        int nSeconds = -1;
        const QuitAction action = DecideQuit(
            c.state,
            [&] {
                bAsked = true;
                return c.bQueryAnswer;
            },
            &nSeconds);
        EXPECT_EQ(action, c.action) << c.what;
        EXPECT_EQ(nSeconds, c.nSeconds) << c.what;
        EXPECT_EQ(bAsked, c.bQueryAsked) << c.what;
    }
}

} // namespace
