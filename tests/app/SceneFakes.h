/*
 * Lets a test drive application code without a window and then read back what it did. SceneApp
 * owns one call log and lends it by reference to the root and both child panels, so calls to
 * different objects stay in the order they happened. The overrides append a line and, for boxes
 * and events, also keep the latest arguments in fields that the next call overwrites. A test seats
 * players and sets the match flag first, then runs the code and compares the log.
 */
#pragma once
// An application that is not started, with a scene root, a table view and a system area that record what reaches
// them, as one line each ("root:OnMatchBegin", "area:80000058", "box:text"...). Enough for the notification
// handler and the application's services, which reach everything through the application's getters.

#include <cstring>
#include <string>
#include <vector>

#include "app/SystemAreaPort.h"
#include "app/TableViewPort.h"
#include "client/MainGame.h"
#include "client/VeskApp.h"
#include "engine/host/RectPanelObject.h"

namespace scenefakes {

using Calls = std::vector<std::string>;

// The table view and the system area in one recording panel.
class RecordingChild : public CRectPanelObject, public CTableViewPort, public CSystemAreaPort {
public:
    RecordingChild(Calls& calls, const char* pszName) : m_calls(calls), m_strName(pszName) {}
    // Logs each event by its code, then keeps the text of the two codes that carry one; a zero
    // param1 leaves the log line but adds no text.
    uint32_t OnEvent(const EventRecord* record) override
    {
        m_calls.push_back(m_strName + ":" + std::to_string(record->code));
        lastParam1 = record->param1;
        if (record->code == 80000057 && record->param1) lines.emplace_back(FromEventParam<const char>(record->param1));
        // This code hands its text over: the receiver frees it, so the sender must allocate it
        // with new[]. It is copied first, and lastParam1 afterwards holds a freed address, fit
        // only for a comparison with zero.
        if (record->code == 80000060 && record->param1) {
            lines.emplace_back(FromEventParam<const char>(record->param1));
            delete[] FromEventParam<char>(record->param1);
        }
        return 0;
    }
    CRectPanelObject* GetViewObject() override { return this; }
    void LoadIdleKickSeconds() override { m_calls.push_back(m_strName + ":LoadIdleKickSeconds"); }
    void StopIdleKickTimer() override { m_calls.push_back(m_strName + ":StopIdleKickTimer"); }
    void ResetCardsAndBoards() override { m_calls.push_back(m_strName + ":ResetCardsAndBoards"); }
    void RestoreTable() override { m_calls.push_back(m_strName + ":RestoreTable"); }
    CRectPanelObject* GetAreaObject() override { return this; }
    // These leave no line in the log, so a test cannot tell from it whether they were called.
    void RefreshMatchList() override {}
    BOOL IsAdvertWebShown() override { return FALSE; }
    void HideAdvertWeb() override {}
    void ShowAdvertWeb() override {}
    void LoadAdvert() override {}
    void ClickAdvertPageElement(LPCSTR) override {}

    std::vector<std::string> lines;
    EventParam lastParam1 = 0;

private:
    Calls& m_calls;
    std::string m_strName;
};

class RecordingRoot : public CMainGame {
public:
    explicit RecordingRoot(Calls& calls) : m_calls(calls) {}
    void Note(const std::string& s) { m_calls.push_back("root:" + s); }
    // The OK event is copied, so it can be read after the caller's record is gone; a null one
    // clears what an earlier box left. The cancel event is not kept.
    void ShowConfirmBox(LPCSTR t, const EventRecord* ok, const EventRecord*, int n, int style, LPCSTR) override
    {
        m_calls.push_back(std::string("confirm:") + (t ? t : ""));
        lastSeconds = n;
        lastStyle = style;
        lastOk = ok ? *ok : EventRecord{};
    }
    void ShowMessageBox(LPCSTR t, int n, int style, LPCSTR face) override
    {
        m_calls.push_back(std::string("box:") + (t ? t : ""));
        lastSeconds = n;
        lastStyle = style;
        lastFace = face ? face : "";
    }
    // Text and link share one line, as "titled:text|link", with a null as an empty part. The style
    // is not recorded, so lastStyle still belongs to an earlier box.
    void ShowTitledBox(LPCSTR t, LPCSTR link, BOOL, int n, int, LPCSTR, LPCSTR, LPCSTR) override
    {
        m_calls.push_back(std::string("titled:") + (t ? t : "") + "|" + (link ? link : ""));
        lastSeconds = n;
    }
    void ShowSystemBoard(LPCSTR t, COLORREF, int) override { Note(std::string("ShowSystemBoard:") + (t ? t : "")); }
    void ShowExitRequestBox(const ExitRequestBody& b) override { Note("ShowExitRequestBox:" + std::to_string(b.id.nUserId)); }
    void OnLookerLeft(PlayerRecord* r) override { Note("OnLookerLeft:" + std::to_string(r->nUserId)); }
    void OnRandomTable() override { Note("OnRandomTable"); }
    void OnEliminationRoundStart() override { Note("OnEliminationRoundStart"); }
    void QueueMatchEnd(const MatchStatusBody&) override { Note("QueueMatchEnd"); }
    void QueueMatchResult(const MatchResultRecord& r) override { Note("QueueMatchResult:" + std::to_string(r.nRank)); }
    void OnMatchBegin(const MatchStatusBody&) override { Note("OnMatchBegin"); }
    void ShowSystemCancel() override { Note("ShowSystemCancel"); }
    void OnSignUpDone() override { Note("OnSignUpDone"); }
    void OnWithdrawn() override { Note("OnWithdrawn"); }
    void OnMatchPromotion(const MatchPromotionBody&) override { Note("OnMatchPromotion"); }
    void OnMatchPlayerDetail(const MatchPlayerDetail& d) override { Note("OnMatchPlayerDetail:" + std::to_string(d.nUserId)); }
    void OnTableChanged() override { Note("OnTableChanged"); }
    void OnPlayerEntered(PlayerRecord* r) override { Note("OnPlayerEntered:" + std::to_string(r->nUserId)); }
    void OnPlayerLeft(PlayerRecord* r) override { Note("OnPlayerLeft:" + std::to_string(r->nUserId)); }
    void OnScoreChanged(const ChairScoreBody&) override { Note("OnScoreChanged"); }
    void OnChairTextsChanged(const ChairTextsBody&) override { Note("OnChairTextsChanged"); }
    void RefreshPlayerDetail() override { Note("RefreshPlayerDetail"); }
    void OnMatchSeat() override { Note("OnMatchSeat"); }
    void OnLoginReply210200() override { Note("OnLoginReply210200"); }
    void ShowWashout() override { Note("ShowWashout"); }

    // Reads the n-th 32-bit word of a body, so n = 5 takes bytes 20 to 23; memcpy allows any
    // alignment. Null gives 0, but the length is not checked: the body must hold 4 * n + 4 bytes.
    static int32_t Word(const BYTE* b, int n)
    {
        int32_t v = 0;
        if (b) std::memcpy(&v, b + 4 * n, 4);
        return v;
    }
    int lastSeconds = 0, lastStyle = 0;
    std::string lastFace;
    EventRecord lastOk{};

private:
    Calls& m_calls;
};

// The application, its session filled by the test, with the recording scene.
class SceneApp : public CVeskApp {
public:
    SceneApp() : root(calls), view(calls, "view"), area(calls, "area")
    {
        root.HoldChildren(&view, &area);
        // The local player is user 1001 at table 1, chair 0; Seat puts its players at the same
        // table.
        HallCommandLine& cmd = m_session.Data().cmd;
        cmd.nUserId = 1001;
        cmd.nTableNo = 1;
        cmd.nChairNo = 0;
    }
    CMainGameBase* GetRootObject() override { return bWithRoot ? &root : nullptr; }
    // A player in a chair of this table.
    PlayerRecord& Seat(int nChair, int nUserId, const char* pszName)
    {
        // Clears the whole record first, so nothing of an earlier player in the chair remains. The
        // chair number must be one that has a slot, as the pointer is not checked.
        PlayerRecord& r = *m_session.ChairSlot(nChair);
        std::memset(&r, 0, sizeof(r));
        r.nUserId = nUserId;
        r.nChairNo = nChair;
        r.nTableNo = 1;
        // Copies at most one byte less than the field; the last byte stays zero from the memset,
        // so a long name is cut but still terminated.
        std::strncpy(r.szName, pszName, sizeof(r.szName) - 1);
        return r;
    }
    void SetMatch(BOOL b) { m_bMatch = b; }

    // Must stay declared before the root and the panels: they hold references to it, and members
    // are built in this order and destroyed in reverse.
    Calls calls;
    RecordingRoot root;
    RecordingChild view;
    RecordingChild area;
    // Set to false, it makes GetRootObject return null, for code that runs while there is no
    // scene.
    bool bWithRoot = true;
};

} // namespace scenefakes
