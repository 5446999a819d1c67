#pragma once
// The game's table view against the stand-in server in this process: the view made as the program makes it, the
// game's own notification handler in the application's place, and a pump that hands every notification the server
// sends to that handler as the frame window would. A check after every notification holds what must always be
// true of the table. Used by the headless tests and the benchmarks.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/widgets/CNumberDisplay.h"
#include "game/view/GameNotifyHandler.h"
#include "game/view/GameTableView.h"
#include "tests/game/view/TableFeed.h"

namespace gamefeed {

// The view the program makes, on the bench.
inline viewbench::ViewBench* MakeBench(int nOwnChair, int nUserId, bool bLooker = false, bool bSoundOutput = true)
{
    return new viewbench::ViewBench(
        1024, 768,
        [=](viewbench::TestApp& app) {
            app.SetOwn(nOwnChair, nUserId, bLooker);
            app.Session().Data().cmd.nTableNo = tablefeed::TABLE;
            app.Session().Data().room.room.nRoomId = tablefeed::ROOM;
            if (!bLooker) app.Seat(nOwnChair, nUserId, "牌桌新秀", 2);
        },
        [] { return new CGameTableView(); }, bSoundOutput);
}

inline CGameTableView* ViewOf(viewbench::ViewBench& b) { return dynamic_cast<CGameTableView*>(b.Table()); }

// What must hold between any two notifications: a card id in one sprite at most, the own hand known face up and
// every other hand face down (for a player), and every card of the deck somewhere. Empty when all holds.
inline std::string CheckTable(CGameTableView* v, bool bLooker)
{
    int seen[GAME_CARDS] = {};
    const int nOwn = v->GetOwnChair();
    for (int i = 0; i < GAME_CARDS; ++i) {
        const CCardSprite* p = v->Sprite(i);
        if (!p) return "a sprite is missing";
        if (p->m_nCardId >= GAME_CARDS || p->m_nCardId < -1) return "a sprite holds an id out of range";
        if (p->m_nCardId >= 0 && p->m_nState != SPRITE_STATE_GONE && p->m_nState != SPRITE_STATE_DECK &&
            ++seen[p->m_nCardId] > 1)
            return "card " + std::to_string(p->m_nCardId) + " lies twice";
        if (p->m_nState != SPRITE_STATE_HAND || p->m_bMoving) continue;
        if (p->m_nOwnerChair < 0 || p->m_nOwnerChair > 3) return "a hand card has no owner";
        const bool bOwn = p->m_nOwnerChair == nOwn && !bLooker;
        if (bOwn && (!p->m_bFaceKnown || p->m_nCardId < 0)) return "an own card is face down";
        // The flipped card is public: dealt to another chair it may keep its face.
        const bool bFlipped = i == v->GetBottomSprite() || (p->m_nCardId >= 0 && p->m_nCardId == v->GetBottomCard());
        if (!bOwn && !bFlipped && (p->m_bFaceKnown || p->m_nCardId >= 0))
            return "another chair's card " + std::to_string(p->m_nCardId) + " shows its face";
    }
    return "";
}

// The stand-in server, the view's connection to it and the game's handler between them.
class GameTable {
public:
    explicit GameTable(viewbench::ViewBench& b, const StandInOptions& options = {}) : m_b(b), m_server(b.App(), options)
    {
    }
    bool Start(std::string* why)
    {
        if (!m_server.Started()) {
            *why = m_server.Error();
            return false;
        }
        return m_server.Enter(why);
    }
    // Pumps until done() or the time runs out, the engine stepped by nStepMs at each round; checks the table after
    // every notification into *pFault (the first fault found).
    bool PumpUntil(const std::function<bool()>& done, int nMs = 20000, int nStepMs = 40)
    {
        const DWORD dwStart = GetTickCount();
        while (GetTickCount() - dwStart < static_cast<DWORD>(nMs)) {
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == UM_NET_PACKET && !msg.hwnd) {
                    auto* pHead = reinterpret_cast<NetPacketHead*>(msg.wParam);
                    auto* pMessage = reinterpret_cast<NetMessage*>(msg.lParam);
                    Deliver(pMessage->GetId(), pMessage->pBody, pMessage->dwBodyLength);
                    FreeNetPacket(pHead, pMessage);
                    continue;
                }
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            if (done()) return true;
            m_b.Step(nStepMs);
            Sleep(5);
        }
        return false;
    }
    // One notification as the frame window hands it over.
    void Deliver(DWORD dwId, const BYTE* pBody, DWORD nLength)
    {
        ids.push_back(dwId);
        handler.OnNotify(dwId, pBody, nLength);
        handler.AfterNotify(dwId, pBody, nLength);
        if (onNotify) onNotify(dwId);
        // Between games the result shows every hand.
        if (fault.empty() && m_b.App().IsPlaying()) {
            const std::string f = CheckTable(ViewOf(m_b), m_b.App().IsLookOn());
            if (!f.empty()) fault = f + " after " + std::to_string(dwId);
        }
    }
    size_t Count(DWORD dwId) const { return static_cast<size_t>(std::count(ids.begin(), ids.end(), dwId)); }
    const StandInServer& Server() const { return m_server.Server(); }
    StandInServer& Server() { return m_server.Server(); }

    CGameNotifyHandler handler;
    std::vector<DWORD> ids;
    std::string fault;
    std::function<void(DWORD)> onNotify;

private:
    viewbench::ViewBench& m_b;
    tablefeed::ServerTable m_server;
};

// Every object of the scene: where and whether it is drawn, and what a number display shows. Without
// bHiddenPlaces, where a hidden object lies is left out (whatever shows it places it first).
inline std::string Scene(viewbench::ViewBench& b, bool bHiddenPlaces = true)
{
    std::string out;
    char line[160];
    for (uint32_t id : b.Objects().GetObjectIds()) {
        CEngineObject* o = b.Objects().FindById(id);
        if (!bHiddenPlaces && !o->IsVisible())
            std::snprintf(line, sizeof(line), "%u: 0", id);
        else
            std::snprintf(line, sizeof(line), "%u: %d %.1f %.1f %.1f %.1f %.1f", id, o->IsVisible() ? 1 : 0,
                          o->GetX(), o->GetY(), o->GetWidth(), o->GetHeight(), o->GetDepth());
        out += line;
        if (auto* pDisplay = dynamic_cast<CNumberDisplay*>(o)) out += " = " + std::to_string(pDisplay->GetValue());
        out += '\n';
    }
    return out;
}

// A game start of the own chair with its eight cards, the deal's flights about to begin.
inline TableStatusHeader StartHeader()
{
    TableStatusHeader h{};
    h.nRoundCount = 2;
    h.nBaseScore = 1;
    h.nCurrentChair = 1;
    h.nStatus = 0x101;
    h.nWaitSeconds = 20;
    h.nHandWords = 8;
    for (int i = 0; i < 8; ++i) h.nHand[i] = 4 * i + 1;
    h.nFlippedCard = 20;
    h.nFlippedPos = 5;
    h.nAttacker = 1;
    h.nDefender = 0;
    h.nHelper = 3;
    h.nFirstDealChair = 1;
    return h;
}

} // namespace gamefeed
