/*
 * Exercises MFC-style windows, a window thread, an application object and a dialog built from a
 * template. Probe classes override virtual handlers and record what reaches them; the tests then
 * create a window, send or post messages or inject mouse input, and compare the record. Posted
 * messages are handled only when the queue is pumped, so checks on them follow PumpAll or the end
 * of a message loop. Frames delete themselves, so their end is counted in a global instead of
 * being read from the object.
 */
#include "tests/platform/window/WindowTestSupport.h"

#include "platform/base/Sync.h"
#include "platform/base/Time.h"
#include "platform/mfc/Afx.h"
#include "platform/mfc/MfcDialog.h"
#include "platform/mfc/MfcStatic.h"
#include "platform/window/Input.h"
#include "platform/window/InputRouter.h"

#include <atomic>

using namespace windowtest;

namespace {

class CProbeWnd : public CWnd {
public:
    std::vector<std::string> m_log;
    int m_nCx = 0;
    int m_nCy = 0;
    int OnCreate(LPCREATESTRUCT lpcs) override
    {
        m_log.push_back("create");
        return CWnd::OnCreate(lpcs);
    }
    void OnSize(UINT nType, int cx, int cy) override
    {
        CWnd::OnSize(nType, cx, cy);
        m_log.push_back("size " + std::to_string(nType));
        m_nCx = cx;
        m_nCy = cy;
    }
    BOOL OnEraseBkgnd(HDC) override { return TRUE; }
    void OnLButtonDown(UINT, CPoint pt) override
    {
        // Focus and capture are taken on the press and capture is released on the way up, so the
        // test can check both from outside once the click is over.
        SetFocus();
        SetCapture();
        m_log.push_back("down " + std::to_string(pt.x) + "," + std::to_string(pt.y));
    }
    void OnLButtonUp(UINT, CPoint) override
    {
        ReleaseCapture();
        m_log.push_back("up");
    }
    BOOL OnSetCursor(CWnd* pWnd, UINT, UINT) override
    {
        // The window must arrive as this same C++ object; any other pointer logs "cursor?" and
        // fails the exact comparison in the test.
        m_log.push_back(pWnd == this ? "cursor" : "cursor?");
        return FALSE;
    }
    BOOL OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* pResult) override
    {
        // TRUE means that the answer is in *pResult, FALSE leaves the message to the usual
        // handling. A wParam of 41 comes back as 42.
        if (message != WM_USER + 5) return FALSE;
        *pResult = static_cast<LRESULT>(wParam + 1);
        return TRUE;
    }
    void OnDestroy() override
    {
        m_log.push_back("destroy");
        CWnd::OnDestroy();
    }
};

std::atomic<int> g_nFramesDeleted{0};
class CProbeFrame : public CFrameWnd {
public:
    ~CProbeFrame() override { ++g_nFramesDeleted; }
};

class WindowMfcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Headless();
        PumpAll();
    }
};

TEST_F(WindowMfcTest, HandlersAreVirtualAndDefaultsStillWork)
{
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "probe", WS_POPUP | WS_VISIBLE, 300, 300, 80, 60, nullptr,
                             nullptr));
    EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);
    ASSERT_GE(wnd.m_log.size(), 2u);
    EXPECT_EQ(wnd.m_log[0], "create");
    // A bare popup has no border or caption, so its client size is the full 80 x 60 asked for.
    EXPECT_EQ(wnd.m_nCx, 80);
    EXPECT_EQ(wnd.m_nCy, 60);
    EXPECT_EQ(wnd.SendMessage(WM_USER + 5, 41), 42);
    wnd.m_log.clear();
    // Screen position 310,320 less the window's origin 300,300 gives the logged 10,20. The release
    // brings no second "cursor" entry, as the window holds the capture by then.
    platform::InputRouter::MouseButtonEvent(platform::MouseButton::Left, true, POINT{310, 320});
    platform::InputRouter::MouseButtonEvent(platform::MouseButton::Left, false, POINT{310, 320});
    PumpAll();
    EXPECT_EQ(wnd.m_log, (std::vector<std::string>{"cursor", "down 10,20", "up"}));
    EXPECT_EQ(GetFocus(), wnd.m_hWnd);
    EXPECT_EQ(GetCapture(), nullptr);
    // Minimising reports 0 x 0; WM_CLOSE's default destroys the window.
    wnd.ShowWindow(SW_SHOWMINIMIZED);
    EXPECT_TRUE(wnd.IsIconic());
    EXPECT_EQ(wnd.m_nCx, 0);
    wnd.ShowWindow(SW_RESTORE);
    EXPECT_EQ(wnd.m_nCx, 80);
    wnd.SendMessage(WM_CLOSE);
    // The log is still readable because wnd is a local object: closing ends the window and clears
    // m_hWnd, not the C++ object.
    EXPECT_EQ(wnd.m_log.back(), "destroy");
    EXPECT_EQ(wnd.m_hWnd, nullptr);
}

TEST_F(WindowMfcTest, MaximisedFrameFillsTheWorkAreaAndDeletesItself)
{
    // Must come from new and must not be deleted here: the frame deletes itself once its window is
    // destroyed.
    auto* pFrame = new CProbeFrame();
    g_nFramesDeleted = 0;
    ASSERT_TRUE(pFrame->Create(nullptr, "frame", WS_POPUP | WS_MAXIMIZE | WS_VISIBLE));
    RECT rcWork;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &rcWork, 0);
    RECT rc;
    pFrame->GetWindowRect(&rc);
    EXPECT_TRUE(EqualRect(&rc, &rcWork));
    EXPECT_TRUE(pFrame->IsZoomed());
    // Copied now, because pFrame no longer points to a live object after the pump.
    HWND h = pFrame->m_hWnd;
    ::PostMessage(h, WM_CLOSE, 0, 0);
    PumpAll();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(g_nFramesDeleted, 1);
}

constexpr UINT UM_PING = WM_USER + 300;
std::atomic<int> g_nPings{0};
std::atomic<bool> g_bExited{false};

// Lives as long as its hidden main window: the second ping destroys that window, the loop ends,
// and the 7 from ExitInstance becomes the thread's exit code.
class CPingThread : public CWinThread {
    DECLARE_DYNCREATE(CPingThread)
public:
    CWnd m_hidden;
    BOOL InitInstance() override
    {
        // Created here and not in a constructor, because a window belongs to the thread that
        // creates it, and this one must belong to the new thread.
        m_hidden.CreateEx(0, AfxRegisterWndClass(0), "", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, nullptr, nullptr);
        m_pMainWnd = &m_hidden;
        return TRUE;
    }
    BOOL OnThreadMessage(UINT message, WPARAM, LPARAM) override
    {
        if (message != UM_PING) return FALSE;
        if (++g_nPings == 2) m_hidden.DestroyWindow(); // the main window's end quits the loop
        return TRUE;
    }
    int ExitInstance() override
    {
        g_bExited = true;
        return 7;
    }
};
IMPLEMENT_DYNCREATE(CPingThread, CWinThread)

TEST_F(WindowMfcTest, ThreadFromItsRuntimeClassRunsItsLoopAndEndsWithItsMainWindow)
{
    g_nPings = 0;
    g_bExited = false;
    // Starts suspended so that m_bAutoDelete can be cleared before the thread runs. Otherwise the
    // object and its m_hThread could be gone before the wait below uses them.
    CWinThread* pThread = AfxBeginThread(RUNTIME_CLASS(CPingThread), 0, 0, CREATE_SUSPENDED);
    ASSERT_TRUE(pThread);
    pThread->m_bAutoDelete = FALSE;
    EXPECT_FALSE(pThread->PostThreadMessage(UM_PING, 0, 0)); // no queue before it runs
    pThread->ResumeThread();
    // Posting fails until the thread has a queue, so this retries in 1 ms steps. The call that
    // succeeds is the first ping, and the next line sends the second.
    for (int i = 0; i < 5000 && !pThread->PostThreadMessage(UM_PING, 0, 0); ++i) Sleep(1);
    pThread->PostThreadMessage(UM_PING, 0, 0);
    EXPECT_EQ(WaitForSingleObject(pThread->m_hThread, 5000), WAIT_OBJECT_0);
    DWORD dwExit = 0;
    GetExitCodeThread(pThread->m_hThread, &dwExit);
    EXPECT_EQ(dwExit, 7u);
    EXPECT_TRUE(g_bExited);
    EXPECT_EQ(g_nPings, 2);
    // With auto-delete off, the test owns the thread object.
    delete pThread;
}

class CProbeApp : public CWinApp {
public:
    CProbeApp() : CWinApp("probe") {}
    BOOL InitInstance() override
    {
        auto* pFrame = new CProbeFrame();
        if (!pFrame->Create(nullptr, "main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 40))) return FALSE;
        m_pMainWnd = pFrame;
        EXPECT_EQ(AfxGetMainWnd(), pFrame);
        // Closing the main window ends the application's loop.
        pFrame->PostMessage(WM_CLOSE);
        return TRUE;
    }
    int ExitInstance() override { return 5; }
};

TEST_F(WindowMfcTest, ClosingTheApplicationsMainWindowEndsItsLoop)
{
    g_nFramesDeleted = 0;
    {
        // The inner scope shows both ends: constructing the object makes it the current
        // application, destroying it withdraws it.
        CProbeApp app;
        ASSERT_EQ(AfxGetApp(), &app);
        char szName[] = "/usr/bin/probe";
        char szArg[] = "a|b";
        char* argv[] = {szName, szArg, nullptr};
        EXPECT_EQ(AfxWinMain(2, argv), 5);
        // The program name is left out of the command line.
        EXPECT_STREQ(app.m_lpCmdLine, "a|b");
        // The frame has deleted itself by now, so a pointer left here would dangle.
        EXPECT_EQ(app.m_pMainWnd, nullptr);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
    EXPECT_EQ(g_nFramesDeleted, 1);
}

class CProbeDialog : public CDialog {
public:
    bool m_bInit = false;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The template's controls must already exist when this handler runs.
        m_bInit = GetDlgItem(1009) != nullptr;
        return TRUE;
    }
};

TEST_F(WindowMfcTest, ModelessDialogFromATemplate)
{
    DialogTemplate tmpl;
    // The checks below follow from these styles: without WS_VISIBLE the dialog starts hidden,
    // WS_DISABLED starts it disabled, DS_SYSMODAL makes it topmost and DS_CENTER centres it.
    tmpl.dwStyle = WS_POPUP | DS_CENTER | DS_SYSMODAL | WS_DISABLED;
    tmpl.dwExStyle = WS_EX_TOOLWINDOW;
    tmpl.cx = 207;
    tmpl.cy = 45;
    tmpl.nPointSize = 9;
    tmpl.items.push_back(DialogItem{"Static", "", 1008, WS_VISIBLE, 5, 32, 197, 9});
    tmpl.items.push_back(DialogItem{"Static", "text", 1009, WS_VISIBLE, 17, 12, 174, 18});
    platform::RegisterDialogTemplate(142, tmpl);
    CProbeDialog dlg;
    ASSERT_TRUE(dlg.Create(142));
    EXPECT_TRUE(dlg.m_bInit);
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_FALSE(dlg.IsWindowEnabled());
    EXPECT_TRUE(dlg.GetExStyle() & WS_EX_TOPMOST);
    RECT rc;
    dlg.GetClientRect(&rc);
    // Template sizes are in dialog units, converted with a 6 x 12 pixel base: 207 * 6 / 4 gives
    // 310 and 45 * 12 / 8 gives 67, both rounded down.
    EXPECT_EQ(rc.right, 207 * 6 / 4);
    EXPECT_EQ(rc.bottom, 45 * 12 / 8);
    RECT rcWork;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &rcWork, 0);
    dlg.GetWindowRect(&rc);
    EXPECT_EQ(rc.left, (rcWork.right - rcWork.left - 310) / 2);
    dlg.SetDlgItemText(1009, "\xD5\xFD\xD4\xDA"); // GBK text
    char sz[16];
    ::GetWindowText(::GetDlgItem(dlg.m_hWnd, 1009), sz, sizeof(sz));
    EXPECT_STREQ(sz, "\xD5\xFD\xD4\xDA");
    dlg.ShowWindow(SW_SHOW);
    PumpAll();
    // The face colour fills the dialog where nothing else paints.
    GdiSurface px;
    platform::ReadWindowPixels(dlg.m_hWnd, &px);
    // Pixel 1,1 lies outside both text items, which start at 7,48 and 25,18 pixels, so it shows
    // the bare background.
    EXPECT_EQ(px.GetPixel(1, 1), 0xECE9D8u);
    dlg.DestroyWindow();
    EXPECT_FALSE(platform::FindDialogTemplate(141, nullptr));
}

} // namespace
