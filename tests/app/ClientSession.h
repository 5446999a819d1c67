#pragma once
// A client session in the test's process: the stand-in server on 127.0.0.1 answering through handlers, the
// stand-in hall on a thread of its own, and the application object started as the program starts it, with its
// frame on the headless display. The test's thread is the client's UI thread; it pumps while it waits.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/GameFrameWnd.h"
#include "client/MainGame.h"
#include "client/VeskApp.h"
#include "engine/host/LumadexWnd.h"
#include "engine/image/ResourceModule.h"
#include "engine/paint/GdiPaintModule.h"
#include "engine/scene/InputModule.h"
#include "engine/scene/ObjectModule.h"
#include "net/protocol/MessageIds.h"
#include "net/WireBytes.h"
#include "peers/hall/StandInHall.h"
#include "peers/server/ServerTransport.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Path.h"
#include "platform/base/Time.h"
#include "tests/support/KeyFileText.h"
#include "tests/support/TempFolder.h"

namespace clientsession {

inline const BYTE PACKET_KEY[16] = {0x3c, 0x11, 0x9a, 0x42, 0x07, 0xee, 0x5d, 0x80,
                                    0x21, 0x6b, 0xc4, 0x19, 0xf2, 0x37, 0xa8, 0x5e};
inline const BYTE HALL_KEY[16] = {0x91, 0x2f, 0x44, 0xd0, 0x6a, 0x13, 0xbe, 0x78,
                                  0x05, 0xc9, 0x3e, 0xa7, 0x62, 0x1d, 0xf4, 0x8b};

// The engine without sound: the tests have no audio device.
inline void SilentModules(LumadexModules* out, bool withResource)
{
    out->resource = withResource ? new ResourceModule() : nullptr;
    out->object = new ObjectModule();
    out->paint = new GdiPaintModule();
    out->music = nullptr;
    out->input = new InputModule();
}

// What the scene root was asked to do.
class RecordingRoot : public CMainGame {
public:
    void OnLookerJoined(const PlayerRecord& r) override { looked.push_back(r.nUserId); }
    void DrawPlayerDetail(const PlayerRecord& r) override { drawn.push_back(r.nUserId); }
    void PlaceUserDetail(int nUserId, int, int) override { placed.push_back(nUserId); }
    void ShowConfirmBox(LPCSTR pszText, const EventRecord*, const EventRecord*, int, int, LPCSTR) override
    {
        boxes.push_back(pszText ? pszText : "");
    }
    void ShowMessageBox(LPCSTR pszText, int, int, LPCSTR) override { boxes.push_back(pszText ? pszText : ""); }
    std::vector<int> looked, drawn, placed;
    std::vector<std::string> boxes;
};

// What reached the notification handler.
class RecordingHandler : public CGameNotifyHandler {
public:
    void OnNotify(DWORD dwId, const BYTE* pBody, DWORD nLength) override
    {
        notified.push_back(dwId);
        if (bThrow) throw std::runtime_error("a handler failed");
        (void)pBody;
        (void)nLength;
    }
    void AfterNotify(DWORD dwId, const BYTE* pBody, DWORD nLength) override
    {
        after.push_back(dwId);
        CGameNotifyHandler::AfterNotify(dwId, pBody, nLength);
    }
    std::vector<DWORD> notified, after;
    bool bThrow = false;
};

class TestApp : public CVeskApp {
public:
    CMainGameBase* CreateMainView() override { return pRoot = new RecordingRoot(); }
    CNotifyHandlerBase* GetNotifyHandler() override { return &handler; }
    RecordingRoot* pRoot = nullptr;
    RecordingHandler handler;
};

inline void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

template <typename F> bool PumpUntil(F done, DWORD dwTimeoutMs = 10000)
{
    const DWORD dwStart = GetTickCount();
    for (;;) {
        Pump();
        if (done()) return true;
        if (GetTickCount() - dwStart >= dwTimeoutMs) return false;
        Sleep(5);
    }
}

inline void PumpFor(DWORD dwMs)
{
    PumpUntil([] { return false; }, dwMs);
}

class ClientSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
        SetLumadexModuleFactory(SilentModules);
    }

    void SetUp() override
    {
        const std::string strKeys = m_folder.File("keys.ini");
        ASSERT_TRUE(m_folder.Write("keys.ini", KeyFileText(PACKET_KEY, HALL_KEY)));
        options.strKeyFile = strKeys;
        ServerOptions server_options;
        std::memcpy(server_options.key, PACKET_KEY, 16);
        server_options.nRequestLogLimit = 256; // the tests read the client's requests
        std::string strError;
        ASSERT_TRUE(server.Start(server_options, strError)) << strError;
        options.nServerPort = server.GetPort();
        // A login the server grants.
        server.SetHandler(REQ_LOGIN_GAME, [](const ServerRequest&) {
            ServerReply reply;
            reply.dwResultCode = RPL_LOGIN_210200;
            reply.body.assign(88, 0);
            return reply;
        });
    }

    void TearDown() override
    {
        if (app) {
            if (CGameFrameWnd* pFrame = app->GetFrame()) pFrame->DestroyWindow();
            app->ExitInstance();
            app.reset();
        }
        hall.Stop();
        server.Stop();
        Pump();
    }

    // Starts the hall with the options, then the application on its command line; stops after the version check
    // when bWindow is false.
    BOOL StartClient(bool bWindow = true)
    {
        std::string strError;
        if (!hall.Start(options, strError)) {
            ADD_FAILURE() << strError;
            return FALSE;
        }
        app = std::make_unique<TestApp>();
        m_strLine = hall.BuildCommandLine();
        app->m_lpCmdLine = m_strLine.c_str();
        if (!bWindow) {
            app->SetStandalone(FALSE);
            return app->CGameApp::InitInstance();
        }
        return app->InitInstance();
    }

    CGameFrameWnd* Frame() { return app ? app->GetFrame() : nullptr; }
    bool FrameAlive() { return Frame() && ::IsWindow(Frame()->m_hWnd); }
    size_t CountRequests(DWORD dwId)
    {
        size_t n = 0;
        for (const ServerRequest& r : server.GetRequests())
            n += r.dwMessageId == dwId;
        return n;
    }
    std::vector<BYTE> LastRequest(DWORD dwId)
    {
        std::vector<BYTE> body;
        for (const ServerRequest& r : server.GetRequests())
            if (r.dwMessageId == dwId) body = r.body;
        return body;
    }
    // Until the frame has told the hall its handle and the room is entered.
    bool WaitForLogin() { return PumpUntil([&] { return CountRequests(REQ_LOGIN_GAME) > 0 && app->IsPlaying() == FALSE; }); }

    TempFolder m_folder;
    HallOptions options;
    ServerTransport server;
    StandInHall hall;
    std::unique_ptr<TestApp> app;
    std::string m_strLine;
};

} // namespace clientsession
