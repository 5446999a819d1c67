// Whole games of four computer players, watched through what every chair and a looker are sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "peers/NotificationReader.h"
#include "peers/TableRecorder.h"
#include "peers/server/GameServer.h"

namespace {

using reader::Turn;

// The messages CheckFlow follows as steps of a turn. Apart from the game start it skips everything
// else, so an id left out here would break its chain of current chairs.
bool IsTurnId(DWORD id)
{
    return id == 221170 || id == 223100 || id == 19840341 || id == 19840343 || id == 19840345 || id == 19840347;
}

// The turn goes to the next lower chair. Adding 3 modulo 4 steps back by one without going
// negative: 2 gives 1, and 0 gives 3.
int NextChair(int c)
{
    return (c + 3) % 4;
}

// A place other than 0 means that the chair is out of the game. The three other chairs are tried
// in turn order, and -1 says that none of them is left. With c = 2 and places {0, 1, 0, 0}, chair
// 1 is skipped and the answer is 0.
int NextInGame(int c, const int* places)
{
    for (int i = 0; i < 3; i++) {
        c = NextChair(c);
        if (places[c] == 0) return c;
    }
    return -1;
}

// Runs a server with computer tables only and no transport (the nullptr given to Start), waits for
// nGames results and returns what was recorded. The recorder is declared before the server that
// reports to it, so it is also destroyed after it.
std::vector<RecordedMessage> PlayBotGames(uint64_t nSeed, int nGames, int nTables, bool bTableStates = true)
{
    TableRecorder recorder(bTableStates);
    GameServerOptions options;
    options.nBotTables = nTables;
    options.dwThinkMs = 0;
    options.bSeeded = true;
    options.nSeed = nSeed;
    options.pObserver = &recorder;
    GameServer server;
    std::string error;
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function with a
    // result does not allow.
    EXPECT_TRUE(server.Start(options, nullptr, error)) << error;
    EXPECT_TRUE(recorder.WaitForResults(nGames)) << "the games did not end";
    std::vector<RecordedMessage> all = recorder.Stop();
    server.Stop();
    return all;
}

// The round flow of one game as one chair saw it: every action by the chair whose turn it was, every next chair
// as the rules name it.
void CheckFlow(const std::vector<RecordedMessage>& view, int* pnRounds)
{
    reader::TableState start;
    // The attacker's, defender's and helper's chairs and the chair whose turn it is. They are
    // carried from one message to the next, so each message is checked against what the earlier
    // ones announced.
    int A = -1, D = -1, H = -1, current = -1;
    int places[4] = {};
    std::vector<int32_t> table, given;
    // PLAY while attacks and answers alternate, GIVING after the defender chose to take with
    // giving, CLOSING when the defender is left to end the round. The end of a round leads back to
    // PLAY from each of them.
    enum { PLAY, GIVING, CLOSING } phase = PLAY;
    bool bAttack = true; // the next card laid is an attack
    int nRounds = 0;
    bool bStarted = false;
    for (const RecordedMessage& m : view) {
        if (m.dwId == 211040) {
            ASSERT_TRUE(reader::ReadGameStart(m.body, start));
            A = start.nAttacker, D = start.nDefender, H = start.nHelper;
            current = start.nCurrent;
            EXPECT_EQ(current, A) << "the attacker opens";
            EXPECT_EQ(D, NextChair(A));
            EXPECT_EQ(H, NextChair(D));
            bStarted = true;
            continue;
        }
        if (!IsTurnId(m.dwId)) continue;
        ASSERT_TRUE(bStarted);
        Turn t;
        ASSERT_TRUE(reader::ReadTurn(m.dwId, m.body, t)) << m.dwId;
        SCOPED_TRACE("notification " + std::to_string(m.dwId) + " by chair " + std::to_string(t.nActor) + " in round " +
                     std::to_string(nRounds));
        // A wrong actor stops the check, since the tracked roles would no longer fit the messages
        // after it. ASSERT leaves only this function; *pnRounds then keeps the caller's value.
        ASSERT_EQ(t.nActor, current) << "only the chair whose turn it is acts";
        bool bAttacking = t.nActor == A || t.nActor == H;
        switch (m.dwId) {
        case 221170:
            ASSERT_EQ(phase, PLAY);
            if (bAttack) {
                EXPECT_TRUE(bAttacking);
            } else {
                EXPECT_EQ(t.nActor, D);
            }
            table.push_back(t.nCard);
            EXPECT_EQ(t.tableList, table);
            // The plain rule for the next chair holds only while the round goes on. The end of the
            // round, the take-or-pass choice and the end of the game (nNext below 0) are checked
            // apart.
            if (!t.bRoundOver && !t.bTakeOrPass && t.nNext >= 0) {
                if (bAttack) {
                    EXPECT_EQ(t.nNext, D);
                    EXPECT_FALSE(t.bAttackerTurn);
                } else {
                    EXPECT_TRUE(t.bAttackerTurn);
                    EXPECT_TRUE(t.nNext == A || t.nNext == H);
                }
            }
            if (t.bTakeOrPass) {
                EXPECT_FALSE(bAttack);
                EXPECT_EQ(t.nNext, D);
                phase = CLOSING;
            }
            // Every card flips the side: with 1 or 3 cards on the table the defender's answer is
            // due, with 0 or 2 an attack.
            bAttack = !bAttack;
            break;
        case 223100:
            // One message id carries several decisions, told apart by flags in this order. With
            // none of them set it is an attacker declining while the round goes on, or the end of
            // a round in which no card was laid.
            if (t.bGive) {
                EXPECT_EQ(t.nActor, D);
                EXPECT_FALSE(bAttack) << "only an unbeaten card is taken with giving";
                EXPECT_TRUE(t.nNext == A || t.nNext == H);
                phase = GIVING;
            } else if (t.bPass) {
                EXPECT_TRUE(bAttacking);
                EXPECT_EQ(t.nNext, D);
                phase = CLOSING;
            } else if (t.bTake) {
                EXPECT_EQ(t.nActor, D);
                EXPECT_TRUE(t.bRoundOver);
                EXPECT_EQ(t.taken, table);
            } else if (!t.bRoundOver) {
                EXPECT_TRUE(bAttacking) << "declining or passing the opening on";
                EXPECT_TRUE(t.nNext == A || t.nNext == H);
                EXPECT_NE(t.nNext, t.nActor);
            } else {
                EXPECT_TRUE(table.empty()) << "a round without cards";
            }
            break;
        case 19840341:
        case 19840343:
            ASSERT_EQ(phase, GIVING);
            EXPECT_TRUE(bAttacking);
            given.insert(given.end(), t.given.begin(), t.given.end());
            if (t.bRoundOver) {
                EXPECT_EQ(t.nCollector, D);
                // The lists are compared in order: the table first, then the given cards as they
                // came. A table of 5, 9 with 12 and then 3 given must be taken as 5, 9, 12, 3.
                std::vector<int32_t> all = table;
                all.insert(all.end(), given.begin(), given.end());
                EXPECT_EQ(t.taken, all) << "the defender takes the table and every given card";
            } else {
                EXPECT_TRUE(t.nNext == A || t.nNext == H);
            }
            break;
        case 19840347:
            ASSERT_EQ(phase, CLOSING);
            EXPECT_EQ(t.nActor, D);
            break;
        // The swap of the bottom card lays nothing on the table, so bAttack stays and the same
        // kind of card is still due.
        case 19840345:
            ASSERT_EQ(phase, PLAY);
            EXPECT_EQ(t.nRestartChair, t.nActor);
            EXPECT_EQ(t.nRestartFlag, 0);
            break;
        }
        bool bTook = t.bTake || t.nCollector >= 0;
        // The places are taken over before the end of the round is checked, because a defender who
        // went out with this very message must not be expected to attack next.
        for (int c = 0; c < 4; c++) {
            if (places[c] != 0) {
                EXPECT_EQ(t.nPlaces[c], places[c]) << "a place, once taken, stays";
            }
            places[c] = t.nPlaces[c];
        }
        if (t.bRoundOver) {
            nRounds++;
            EXPECT_EQ(t.refill.nFirstChair, NextChair(D)) << "the defender draws last";
            if (t.nNext >= 0) {
                // A defender who held attacks next; one who took cards or is out of the game is
                // passed over. With D = 2 and nobody out, chair 2 attacks chair 1 after a defence,
                // and chair 1 attacks chair 0 after a take.
                int nExpected = bTook || places[D] != 0 ? NextInGame(D, places) : D;
                EXPECT_EQ(t.nAttacker, nExpected) << "the next attacker";
                EXPECT_EQ(t.nDefender, NextInGame(t.nAttacker, places));
            }
            // The roles move only now, since the checks above need D as the defender of the round
            // just ended.
            A = t.nAttacker, D = t.nDefender, H = t.nHelper;
            table.clear();
            given.clear();
            phase = PLAY;
            bAttack = true;
        }
        if (t.nNext < 0) {
            // Four entries can only make this set of four if no place is given twice and none is
            // still 0.
            std::set<int> all(places, places + 4);
            EXPECT_EQ(all, (std::set<int>{1, 2, 3, 4})) << "the game ends with every place taken";
            EXPECT_EQ(t.nTurnSeconds, 0);
        } else {
            EXPECT_GT(t.nTurnSeconds, 0);
        }
        current = t.nNext;
    }
    *pnRounds = nRounds;
}

// What one receiver may see: its own hand and the public cards, never another hand or the pile.
void CheckView(const std::vector<RecordedMessage>& view, int nChair)
{
    SCOPED_TRACE("the view of chair " + std::to_string(nChair));
    int nStates = 0;
    for (const RecordedMessage& m : view) {
        if (IsTurnId(m.dwId)) {
            Turn t;
            ASSERT_TRUE(reader::ReadTurn(m.dwId, m.body, t));
            // For the looker nChair is -1, which equals no chair, so every refill row must be
            // hidden from it.
            for (int c = 0; c < 4; c++) {
                for (int32_t id : t.refill.rows[c]) {
                    if (c == nChair) {
                        EXPECT_TRUE(id >= 0 && id < 54) << "its own refill names the card";
                    } else {
                        EXPECT_EQ(id, reader::HIDDEN) << "another chair's refill shows only the placeholder";
                    }
                }
            }
            EXPECT_FALSE(t.bHandFix);
        } else if (m.dwId == 211040) {
            reader::TableState s;
            ASSERT_TRUE(reader::ReadGameStart(m.body, s));
            for (int32_t id : s.nHand)
                EXPECT_TRUE(nChair >= 0 ? id >= 0 && id < 54 : id == -1);
        } else if (m.dwId == 211160) {
            nStates++;
            reader::TableState s;
            ASSERT_TRUE(reader::ReadTableState(m.body, s));
            int nStatus[4] = {};
            int nHands[4] = {};
            std::set<int32_t> seen;
            for (const reader::CardRecord& r : s.cards) {
                ASSERT_TRUE(r.nStatus >= 0 && r.nStatus <= 3);
                nStatus[r.nStatus]++;
                if (r.nStatus == 1) nHands[r.nOwner]++;
                // Status 0 is the pile and 1 a hand; cards of status 2 and 3 are open to
                // everybody. A hand card shows its face to its owner alone.
                bool bVisible = r.nStatus == 2 || r.nStatus == 3 || (r.nStatus == 1 && r.nOwner == nChair);
                if (bVisible) {
                    EXPECT_TRUE(r.nCard >= 0 && r.nCard < 54);
                    EXPECT_TRUE(seen.insert(r.nCard).second) << "a card shows twice";
                } else {
                    EXPECT_EQ(r.nCard, -1) << "a hidden card shows its id";
                    // The OR of the four fields is 0 only if each of them is 0, so one check
                    // covers them all.
                    EXPECT_EQ(r.nValue | r.nSuit | r.nFace | r.nPosition, 0) << "a hidden card shows its face";
                }
            }
            EXPECT_EQ(nStatus[0] + nStatus[1] + nStatus[2] + nStatus[3], 54);
            // nDealPos is the number of cards dealt so far: at 20, the other 34 must have status
            // 0.
            EXPECT_EQ(nStatus[0], 54 - s.nDealPos) << "the pile is what was not dealt";
            // This needs a second pass, as the size of a hand is known only when all records have
            // been counted.
            for (const reader::CardRecord& r : s.cards) {
                if (r.nStatus == 1) {
                    EXPECT_EQ(r.nGroup, nHands[r.nOwner]) << "a hand card carries its hand's size";
                }
            }
            for (int32_t id : s.tableList)
                EXPECT_TRUE(seen.count(id)) << "a table card is a visible card";
        }
    }
    // Without table states the checks above would pass without having looked at anything.
    EXPECT_GT(nStates, 10);
}

void CheckResult(const RecordedMessage& m)
{
    reader::GameResult r;
    ASSERT_TRUE(reader::ReadGameResult(m.body, r));
    EXPECT_EQ(r.nEndKind, 1);
    // What the players lose and do not win from each other is the fees: changes of 90, -50, -30
    // and -20 add up to -10, which one fee of 10 brings back to 0. The cast makes the sum 64 bits
    // wide.
    int64_t nSum = 0;
    for (int c = 0; c < 4; c++) {
        nSum += static_cast<int64_t>(r.nSilverChanges[c]) + r.nFees[c];
        EXPECT_GE(r.nOldSilver[c] + r.nSilverChanges[c], 0);
        EXPECT_GE(r.nFees[c], 0);
    }
    EXPECT_EQ(nSum, 0) << "silver changes and fees balance";
    EXPECT_GT(r.nBaseSilver, 0);
    std::set<int> places(r.nPlaces, r.nPlaces + 4);
    EXPECT_EQ(places, (std::set<int>{1, 2, 3, 4}));
}

} // namespace

TEST(BotGameTest, AWholeGameFollowsTheRoundFlowAndShowsNoHandToAnotherSeat)
{
    std::vector<RecordedMessage> all = PlayBotGames(7, 1, 1);
    std::vector<RecordedMessage> view0 = TableRecorder::View(all, 0, 0);
    ASSERT_FALSE(view0.empty());
    ASSERT_EQ(view0.back().dwId, 211080u);
    int nRounds = 0;
    CheckFlow(view0, &nRounds);
    EXPECT_GT(nRounds, 3);
    // -1 is the looker, who sits on no chair.
    for (int c = -1; c < 4; c++)
        CheckView(TableRecorder::View(all, 0, c), c);
    CheckResult(view0.back());

    // The same seed plays the same game.
    std::vector<RecordedMessage> again = TableRecorder::View(PlayBotGames(7, 1, 1), 0, 0);
    ASSERT_EQ(again.size(), view0.size());
    for (size_t i = 0; i < view0.size(); i++) {
        ASSERT_EQ(again[i].dwId, view0[i].dwId);
        // Only the game id, the first 32 bytes of a game start or a table state, is new.
        reader::Body a = again[i].body, b = view0[i].body;
        if (view0[i].dwId == 211160 || view0[i].dwId == 211040) {
            std::fill(a.begin(), a.begin() + 32, 0);
            std::fill(b.begin(), b.begin() + 32, 0);
        }
        EXPECT_EQ(a, b) << "message " << i << " (" << view0[i].dwId << ") differs";
    }
}

// Plays without recorded table states, so only the flow and the results are checked here. The
// counters at the end prove that the rarer branches of CheckFlow were reached; if a change to the
// seed or the players' choices brings one of them to 0, those branches went untested.
TEST(BotGameTest, ManyGamesAllEndScoredAndBalanced)
{
    std::vector<RecordedMessage> all = PlayBotGames(11, 60, 4, false);
    std::map<int, int> rounds;
    int nGames = 0, nSwaps = 0, nGives = 0, nCloses = 0, nTakes = 0;
    for (int t = 0; t < 4; t++) {
        std::vector<RecordedMessage> view = TableRecorder::View(all, t, 0, 1000);
        // Cut the view into games at each result.
        std::vector<RecordedMessage> game;
        for (const RecordedMessage& m : view) {
            game.push_back(m);
            if (m.dwId == 19840345) nSwaps++;
            if (m.dwId == 19840341) nGives++;
            if (m.dwId == 19840347) nCloses++;
            if (m.dwId == 223100) {
                Turn turn;
                reader::ReadTurn(m.dwId, m.body, turn);
                nTakes += turn.bTake;
            }
            // A game is cut at its result, the result included. Messages after the last result
            // belong to an unfinished game and are never handed to CheckFlow.
            if (m.dwId != 211080) continue;
            int nRounds = 0;
            CheckFlow(game, &nRounds);
            CheckResult(m);
            rounds[t] += nRounds;
            nGames++;
            game.clear();
        }
    }
    EXPECT_GE(nGames, 60);
    EXPECT_GT(nSwaps, 0) << "games after the first swap the bottom card";
    EXPECT_GT(nGives, 0);
    EXPECT_GT(nCloses, 0);
    EXPECT_GT(nTakes, 0);
}
