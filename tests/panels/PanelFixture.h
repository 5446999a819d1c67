#pragma once
// The system area on the headless widget bench, as the client builds it: an application that is not started,
// whose session the test fills, whose request sender records what would go to the server, and whose system area
// is the one on the bench; the program's built packs and the engine settings the scene root and the table view set.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/GameApp.h"
#include "engine/core/GameCore.h"
#include "net/RequestSenderBase.h"
#include "panels/CChatBoxBar.h"
#include "panels/CChatBoxCtrl.h"
#include "panels/CSubSystem.h"
#include "panels/PanelEvents.h"
#include "tests/support/BuiltAssets.h"
#include "tests/support/WidgetBench.h"

namespace panelfixture {

const BYTE NO_KEY[16] = {};

// Keeps the requests the panels send, without a connection.
class RecordingSender : public CRequestSenderBase {
public:
    RecordingSender() : CRequestSenderBase(NO_KEY, 128, 0, 0) {}
    BOOL SendChatLine(LPCSTR pszText) override
    {
        chats.emplace_back(pszText ? pszText : "");
        return TRUE;
    }
    BOOL HailPlayer(int nTarget) override
    {
        hails.push_back(nTarget);
        return TRUE;
    }
    BOOL SendRequest229560(int nLooker, int nAllow) override
    {
        lookOns.emplace_back(nLooker, nAllow);
        return bLookOnSent;
    }
    BOOL SendRequest201230(int nUser) override
    {
        details.push_back(nUser);
        return TRUE;
    }
    std::vector<std::string> chats;
    std::vector<int> hails;
    std::vector<std::pair<int, int>> lookOns;
    std::vector<int> details;
    BOOL bLookOnSent = TRUE;
};

class PanelApp : public CGameApp {
public:
    PanelApp() : CGameApp("Vesk", 0, 5, 0)
    {
        HallCommandLine& cmd = m_session.Data().cmd;
        cmd.nUserId = 1001;
        cmd.nTableNo = 2;
        cmd.nChairNo = 0;
        // The skin's header colour, as the program folder's skin gives it.
        m_colors[4] = 0x9AE5FF;
    }
    int GetChairCount() override { return 4; }
    CRequestSenderBase* GetRequestSender() override { return pSender ? pSender : &sender; }
    CRectPanelObject* GetSubSystem() override { return pArea; }
    CMainGameBase* GetRootObject() override { return pRoot; }
    BOOL IsPlaying() override { return bPlaying; }
    BOOL IsMatch() override { return bMatch; }
    RoundHistoryRecord* GetRoundHistory() override { return pHistory; }
    void SetStandaloneMode(BOOL b) { m_bStandalone = b; }
    void SetLookOn(BOOL b) { m_session.Data().cmd.nLookOn = b ? 1 : 0; }
    void SetRoomOptions(DWORD dwOptions) { m_session.Data().room.room.dwOptions = dwOptions; }
    void SetSilverRoom() { m_session.SetRoomTypeFlags(ROOM_TYPE_SILVER); }

    PlayerRecord& Seat(int nChair, int nUserId, const char* pszName, int nFlags = 0)
    {
        PlayerRecord& r = *m_session.ChairSlot(nChair);
        std::memset(&r, 0, sizeof r);
        r.nUserId = nUserId;
        r.nUserFlags = nFlags;
        r.nChairNo = nChair;
        r.nTableNo = 2;
        r.nSilver = 1000 * nChair + 500;
        r.nScore = 10 * nChair;
        std::strncpy(r.szName, pszName, sizeof r.szName - 1);
        std::strncpy(r.szLevelText, "长工", sizeof r.szLevelText - 1);
        return r;
    }
    PlayerRecord& Look(int nSlot, int nUserId, const char* pszName, int nWatchedChair, int nFlags = 0)
    {
        PlayerRecord& r = *m_session.LookerSlot(nSlot);
        std::memset(&r, 0, sizeof r);
        r.nUserId = nUserId;
        r.nUserFlags = nFlags;
        r.nChairNo = nWatchedChair;
        r.nTableNo = 2;
        r.nLookOn = 1;
        std::strncpy(r.szName, pszName, sizeof r.szName - 1);
        return r;
    }

    RecordingSender sender;
    // A test's own sender and scene root, in place of the recording one and of none.
    CRequestSenderBase* pSender = nullptr;
    CMainGameBase* pRoot = nullptr;
    CRectPanelObject* pArea = nullptr;
    BOOL bPlaying = FALSE;
    BOOL bMatch = FALSE;
    // The table's score history, none unless a test gives one.
    RoundHistoryRecord* pHistory = nullptr;
};

// The bench with the built packs and the scene root's settings; the area is built by Build (after the test has
// set the room up), at the window's right as the scene root places it.
class PanelScene {
public:
    explicit PanelScene(int width = 900, int height = 700) : bench(width, height)
    {
        builtassets::LoadBuiltPacks(&bench.Resources());
        GameCore& core = bench.Core();
        core.SetInt(LUMADEX_SETTING_FONT_HEIGHT, 12);
        core.SetInt(SETTING_TAB_HEIGHT, 28);
        core.SetInt(SETTING_HEADER_HEIGHT, 22);
        core.SetInt(SETTING_ROW_HEIGHT, 26);
        core.SetInt(SETTING_SCROLL_STEP, 70);
        ImageRefState back;
        bench.Root()->FindResource(&back, "ScrollBar_HorzBack", 0);
        core.SetInt(SETTING_HSCROLL_HEIGHT, back.height);
        core.SetInt(SETTING_MY_NAME_COLOUR, 0x408000);
        core.SetInt(SETTING_OTHER_NAME_COLOUR, 0xF67130);
        core.SetInt(SETTING_OTHER_TEXT_COLOUR, 0x404040);
        // The avatars the scene root would load from the platform folder's files.
        const std::string avatars = builtassets::ProgramFolder() + "/platform/Share/Image/Character/0/";
        NameKey key;
        bench.Resources().AddFile(&key, Utf8ToGbk(avatars + "32x32.png").c_str(), "Character0Type1");
        bench.Resources().AddFile(&key, Utf8ToGbk(avatars + "48x48.png").c_str(), "Character0Type2");
    }
    CSubSystem* Build(int sideWidth = 282)
    {
        area = new CSubSystem(&app);
        app.pArea = area;
        bench.Root()->AddObject(area);
        const RECT rc{bench.Width() - sideWidth - 4, 25, bench.Width() - 4, bench.Height() - 4};
        area->SetRect(&rc);
        area->OnViewResized();
        bench.Deliver();
        return area;
    }
    EventRecord Event(uint32_t code, EventParam p1 = 0, EventParam p2 = 0)
    {
        return MakeEventRecord(area->GetId(), code, p1, p2);
    }
    void Send(uint32_t code, EventParam p1 = 0, EventParam p2 = 0)
    {
        const EventRecord r = Event(code, p1, p2);
        area->OnEvent(&r);
    }
    CChatBoxCtrl* Chat() { return area->GetChatCtrl(); }

    PanelApp app;
    widgetbench::WidgetBench bench;
    CSubSystem* area = nullptr;
};

// The glyphs of the chat box as text, "@" for each inline object, and the links' addresses.
inline std::string ChatText(CRichTextBox* box)
{
    std::string text;
    for (RichTextItem* it = box->FirstItem(); it; it = it->next)
        text += it->IsObject() ? std::string("@") : std::string(it->text);
    return text;
}

inline int LinkCount(CRichTextBox* box)
{
    int n = 0;
    for (RichTextItem* it = box->FirstItem(); it; it = it->next)
        n += (it->flags & RICHTEXT_ITEM_LINK_FIRST) ? 1 : 0;
    return n;
}

// A NTF_CHAT body: the sender at byte 0, the text at byte 48.
inline std::vector<BYTE> ChatBody(int nSender, const char* pszText)
{
    std::vector<BYTE> body(129, 0);
    std::memcpy(body.data(), &nSender, 4);
    std::strncpy(reinterpret_cast<char*>(body.data() + 48), pszText, 80);
    return body;
}

} // namespace panelfixture
