#pragma once
// A started client whose scene root reads the built program folder's packs, on the headless display, with the
// stand-in hall and a server of the test's choosing (ClientSession.h); the mouse reaches the frame as the
// display would send it. VESK_SCREENSHOT names a file for the painted window.

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/app/ClientSession.h"
#include "tests/support/BuiltAssets.h"
#include "tests/support/ScreenPpm.h"

namespace clientsession {

// The scene root with the packs of the built program folder.
class BuiltRoot : public CMainGame {
public:
    std::string GetPackFolder() override
    {
        std::string strFolder;
        ToWindowsPath(builtassets::ProgramFolder() + "/", strFolder);
        return strFolder;
    }
};

class SceneApp : public CVeskApp {
public:
    CMainGameBase* CreateMainView() override { return pRoot = new BuiltRoot(); }
    CMainGame* pRoot = nullptr;
};

class SceneRootTest : public ClientSessionTest {
protected:
    virtual void Prepare() {}
    void SetUp() override
    {
        ClientSessionTest::SetUp();
        Prepare();
        std::string strError;
        ASSERT_TRUE(hall.Start(options, strError)) << strError;
        m_app = std::make_unique<SceneApp>();
        m_strLine = hall.BuildCommandLine();
        m_app->m_lpCmdLine = m_strLine.c_str();
        ASSERT_TRUE(m_app->InitInstance());
        ASSERT_TRUE(PumpUntil([&] { return CountRequests(REQ_LOGIN_GAME) + CountRequests(REQ_ENTER_GAME) > 0; }));
        PumpFor(300);
    }
    void TearDown() override
    {
        if (m_app) {
            if (CGameFrameWnd* pFrame = m_app->GetFrame()) pFrame->DestroyWindow();
            m_app->ExitInstance();
            m_app.reset();
        }
        ClientSessionTest::TearDown();
    }
    CMainGame& Root() { return *m_app->pRoot; }
    bool FrameAliveOf() { return m_app && m_app->GetFrame() && ::IsWindow(m_app->GetFrame()->m_hWnd); }
    HWND Window() { return m_app->GetFrame()->m_hWnd; }
    void MouseAt(UINT msg, int x, int y, WPARAM keys = 0)
    {
        ::SendMessage(Window(), msg, keys, MAKELPARAM(x, y));
        PumpFor(60);
    }
    void Shot()
    {
        const char* shot = std::getenv("VESK_SCREENSHOT");
        GdiSurface screen;
        if (shot && platform::GetHeadlessBackend()->GetPresented(Window(), &screen))
            screenppm::Save(screen, 0, 0, screen.GetWidth(), screen.GetHeight(), shot);
    }
    std::unique_ptr<SceneApp> m_app;
};

} // namespace clientsession
