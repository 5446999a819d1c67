#pragma once
// The stand-in server's table on the view: a connection of the game's request sender to an in-process stand-in
// server, whose notifications (posted to the test's thread) are applied as the tiers above this view would apply
// them, as far as the view's lower tiers show them: players entering, the table state, a player's start, the game's
// start with the dealt hand, the card layer's data. Used by the headless and the display tests.

#include <memory>
#include <string>
#include <vector>

#include "game/rules/VeskTableState.h"
#include "net/GameRequestSender.h"
#include "net/NetMessage.h"
#include "net/ZebSocketClient.h"
#include "tests/game/view/StandInServer.h"
#include "tests/game/view/ViewBench.h"

namespace tablefeed {

inline const BYTE KEY[16] = {0x5d, 0x17, 0xa0, 0x3e, 0x92, 0x4b, 0xc1, 0x08,
                             0x66, 0xf4, 0x2d, 0x79, 0xb3, 0x15, 0xe8, 0x4a};
constexpr int32_t ROOM = 1;
constexpr int32_t TABLE = 3;

// Applies one notification; answers the notification's id.
inline DWORD Apply(viewbench::TestApp& app, CCardTableView* v, DWORD dwId, const BYTE* pBody, DWORD nLength)
{
    switch (dwId) {
    case 211011: { // a player entered
        if (!pBody || nLength < sizeof(CompactPlayerRecord)) break;
        CompactPlayerRecord r;
        std::memcpy(&r, pBody, sizeof(r));
        PlayerRecord* pSlot = app.Session().ChairSlot(r.nChairNo);
        if (!pSlot || r.nChairNo >= 4) break;
        app.Session().UnpackPlayerRecord(r, *pSlot);
        v->OnPlayerEntered(pSlot);
        break;
    }
    case 211160: // the table state
        app.holder.StoreTableState(pBody, nLength);
        break;
    case 201160: // a player pressed start
        if (pBody && nLength >= 16) {
            app.holder.SetChairStarted(pBody, nLength);
            int32_t nChair;
            std::memcpy(&nChair, pBody + 12, 4);
            if (nChair >= 0 && nChair < 4) v->OnPlayerStarted(nChair);
        }
        break;
    case 211040: { // the game starts: the deal is over at once
        if (!pBody || nLength < TABLE_STATUS_SIZE) break;
        app.holder.BeginGame(pBody, nLength);
        app.SetPlaying();
        const TableStatusHeader& h = app.GetTableState()->header;
        std::vector<int32_t> own;
        for (int i = 0; i < std::min<int>(h.nHandWords, STATUS_HAND_CARDS); ++i)
            if (h.nHand[i] >= 0 && h.nHand[i] < 54) own.push_back(h.nHand[i]);
        v->ResetCardsAndBoards();
        viewbench::DealHands(v, own, STATUS_HAND_CARDS);
        v->ShowActionButtons(1);
        v->StartClock();
        v->SetTurn(h.nCurrentChair, h.nWaitSeconds);
        break;
    }
    case 229500: {
        CardGameData data;
        if (Decode(std::span<const BYTE>(pBody, pBody ? nLength : 0), data)) v->OnCardGameData(data);
        break;
    }
    default:
        break;
    }
    return dwId;
}

// The stand-in server in this process and the game's connection to it as the view's application's sender.
class ServerTable {
public:
    explicit ServerTable(viewbench::TestApp& app, const StandInOptions& options = {})
    {
        RegisterZebSocketWindowClass();
        m_bStarted = m_server.Start(KEY, &m_strError, options);
        m_sender.SetApp(&app);
        m_sender.SetPacketKey(KEY);
        m_sender.SetNotifyThreadId(GetCurrentThreadId());
        app.pSender = &m_sender;
    }
    ~ServerTable()
    {
        m_sender.Close();
        m_server.Stop();
        // Notifications posted to this thread that nobody read belong to it.
        MSG msg;
        while (PeekMessage(&msg, nullptr, UM_NET_PACKET, UM_NET_PACKET, PM_REMOVE))
            if (!msg.hwnd)
                FreeNetPacket(reinterpret_cast<NetPacketHead*>(msg.wParam), reinterpret_cast<NetMessage*>(msg.lParam));
    }
    bool Started() const { return m_bStarted; }
    const std::string& Error() const { return m_strError; }
    // Connects and enters the table as the session's own player.
    bool Enter(std::string* why)
    {
        if (!m_sender.InitCodec()) {
            *why = "no codec";
            return false;
        }
        if (!m_sender.ConnectServer("vesk", "127.0.0.1", m_server.GetPort(), nullptr)) {
            *why = "no connection";
            return false;
        }
        CString strError;
        if (!m_sender.LoginGame(strError)) {
            *why = std::string("no login: ") + static_cast<const char*>(strError);
            return false;
        }
        return true;
    }
    CGameRequestSender& Sender() { return m_sender; }
    const StandInServer& Server() const { return m_server; }
    StandInServer& Server() { return m_server; }

private:
    StandInServer m_server;
    CGameRequestSender m_sender;
    bool m_bStarted = false;
    std::string m_strError;
};

// Pumps the thread's messages, applying the server's notifications, until done() or the time runs out; the
// engine's clock is stepped alongside by step(ms).
template <typename Done, typename Step>
bool PumpUntil(viewbench::TestApp& app, CCardTableView* v, Done done, Step step, std::vector<DWORD>* pSeen = nullptr,
               int nMs = 10000)
{
    const DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < static_cast<DWORD>(nMs)) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == UM_NET_PACKET && !msg.hwnd) {
                auto* pHead = reinterpret_cast<NetPacketHead*>(msg.wParam);
                auto* pMessage = reinterpret_cast<NetMessage*>(msg.lParam);
                const DWORD dwId = Apply(app, v, pMessage->GetId(), pMessage->pBody, pMessage->dwBodyLength);
                if (pSeen) pSeen->push_back(dwId);
                FreeNetPacket(pHead, pMessage);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (done()) return true;
        step(10);
        Sleep(5);
    }
    return false;
}

} // namespace tablefeed
