// Window messages between two processes: this test program starts itself a second time as the peer.

#include "tests/platform/window/WindowTestSupport.h"

#include "platform/base/Time.h"
#include "platform/window/IpcFrame.h"
#include "platform/window/IpcLink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// StartPeer copies these variables and adds its own, so the peer runs in the same environment plus
// the folder name.
extern char** environ;

using namespace windowtest;

namespace {

constexpr UINT UM_NOTICE = 0x9107;
constexpr UINT UM_NOTICE_BACK = 0x9108;
// This number is in the range that may cross between processes; it is refused only because the
// peer registers it as local.
constexpr UINT UM_LOCAL_ONLY = 0x85B5;

// The peer's window: answers copy data (first sending some back to the caller), echoes notices.
LRESULT PeerProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // The tests choose the answer through dwData: 7 returns the sender's process id, 2 makes the
    // peer call back first, and other values return the number of bytes received.
    switch (uMsg) {
    case WM_COPYDATA: {
        auto* pCds = reinterpret_cast<COPYDATASTRUCT*>(lParam);
        if (pCds->dwData == 7) return static_cast<LRESULT>(platform::GetSendingProcessId());
        if (pCds->dwData != 2) return static_cast<LRESULT>(pCds->cbData);
        char back[] = "back";
        COPYDATASTRUCT cds{99, 4, back};
        DWORD_PTR r = 0;
        // The caller named in wParam is itself blocked waiting for this answer, so this nested
        // send succeeds only because a waiting sender still serves incoming ones.
        SendMessageTimeout(HwndFromId(static_cast<DWORD>(wParam)), WM_COPYDATA, HwndToId(hWnd),
                           reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 5000, &r);
        // Packs two results into one number: the size received plus a thousand times the caller's
        // own answer. With 188 bytes and an answer of 7 that is 7188.
        return static_cast<LRESULT>(pCds->cbData + r * 1000);
    }
    case UM_NOTICE:
        // The notice was posted, so its sender isn't waiting; the reply goes back as a message of
        // its own, with lParam raised by one, 41 becoming 42.
        PostMessage(HwndFromId(static_cast<DWORD>(wParam)), UM_NOTICE_BACK, static_cast<WPARAM>(lParam + 1), 0);
        return 0;
    case WM_USER:
        return lParam + 1;
    // WM_CLOSE destroys the window by default processing and ends up here, which ends the message
    // loop in Serve. The timer takes the same way out.
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_TIMER:
        DestroyWindow(hWnd);
        return 0;
    default:
        return DefWindowProc(hWnd, uMsg, wParam, lParam);
    }
}

// Runs only inside the peer process.
TEST(WindowIpcPeer, Serve)
{
    // The variable is both the switch and the folder to meet in; in an ordinary run of the whole
    // program it is unset and the test is skipped.
    const char* pszFolder = std::getenv("VESK_IPC_PEER");
    if (!pszFolder) GTEST_SKIP() << "runs as the peer of WindowIpc tests only";
    platform::IpcSetRuntimeFolder(std::string(pszFolder) + "/endpoints");
    Headless();
    // Done before the window is exported, so there is no moment when this message would be
    // accepted from outside.
    platform::RegisterLocalMessage(UM_LOCAL_ONLY);
    WNDCLASS wc{};
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = "VeskTestIpcPeer";
    RegisterClass(&wc);
    HWND h = CreateWindowEx(0, "VeskTestIpcPeer", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(h);
    ASSERT_TRUE(platform::IpcExportWindow(h));
    SetTimer(h, 1, 30000, nullptr); // never outlive a test that failed
    {
        const std::string strTmp = std::string(pszFolder) + "/peer.tmp";
        // The unnamed stream is closed at the end of this statement. Renaming it afterwards makes
        // peer.txt appear complete, so the host can't read half a number.
        std::ofstream(strTmp) << HwndToId(h) << "\n";
        std::rename(strTmp.c_str(), (std::string(pszFolder) + "/peer.txt").c_str());
    }
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
    // A failure in this process shows up in its exit status, which the host checks after closing
    // the peer.
    EXPECT_FALSE(IsWindow(h));
}

// HostProc fills these two on the thread that runs the test, while it waits for an answer or
// pumps.
std::string g_strBack;
std::vector<WPARAM> g_notices;

LRESULT HostProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_COPYDATA) {
        auto* pCds = reinterpret_cast<COPYDATASTRUCT*>(lParam);
        // The data comes without a NUL, so its length must be taken from cbData.
        if (pCds->dwData == 99) g_strBack.assign(static_cast<const char*>(pCds->lpData), pCds->cbData);
        return 7;
    }
    if (uMsg == UM_NOTICE_BACK) g_notices.push_back(wParam);
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

// Sets up a window in this process and a second process with its own, both exported below one
// fresh folder. A test that ends the peer itself must set m_pid to -1, or TearDown would wait for
// it again.
class WindowIpc : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, since mkdtemp puts the real name in place of the X letters.
        char szTemplate[] = "/tmp/vesk-ipc-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(szTemplate));
        m_strFolder = szTemplate;
        platform::IpcSetRuntimeFolder(m_strFolder + "/endpoints");
        Headless();
        WNDCLASS wc{};
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "VeskTestIpcHost";
        RegisterClass(&wc);
        m_hHost = CreateWindowEx(0, "VeskTestIpcHost", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_hHost);
        ASSERT_TRUE(platform::IpcExportWindow(m_hHost));
        StartPeer();
    }
    void TearDown() override
    {
        if (m_pid > 0) {
            PostMessage(m_hPeer, WM_CLOSE, 0, 0);
            // Waits until the peer has really ended before the folder it uses is removed.
            waitpid(m_pid, nullptr, 0);
        }
        DestroyWindow(m_hHost);
        std::system(("rm -rf '" + m_strFolder + "'").c_str());
    }

    void StartPeer()
    {
        std::vector<std::string> env;
        for (char** p = environ; *p; ++p) env.emplace_back(*p);
        env.push_back("VESK_IPC_PEER=" + m_strFolder);
        std::vector<char*> envp;
        // The pointers are taken only after the last string was added: growing the vector moves
        // the strings and would leave earlier pointers dangling. Both vectors must live until the
        // spawn.
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string strExe = "/proc/self/exe";
        std::string strFilter = "--gtest_filter=WindowIpcPeer.Serve";
        char* argv[] = {strExe.data(), strFilter.data(), nullptr};
        // Runs this same program again, with the filter leaving only Serve to run.
        ASSERT_EQ(posix_spawn(&m_pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
        // Reading fails until the peer has published its window, so this tries for up to 1000
        // times 10 ms, about 10 seconds.
        for (int i = 0; i < 1000 && !m_hPeer; ++i) {
            std::ifstream in(m_strFolder + "/peer.txt");
            DWORD id = 0;
            if (in >> id) m_hPeer = HwndFromId(id);
            if (!m_hPeer) Sleep(10);
        }
        ASSERT_TRUE(m_hPeer) << "the peer did not start";
    }

    // Sends raw bytes to the peer's endpoint and reads the reply's status, or -1 without one.
    int SendRaw(const void* p, size_t n)
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // An endpoint is a socket named after the window's id in eight hexadecimal digits.
        std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s/endpoints/%08x", m_strFolder.c_str(),
                      static_cast<unsigned>(HwndToId(m_hPeer)));
        // This socket type keeps message boundaries, so one send is one frame, even when the frame
        // is too short.
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            close(fd);
            // A different value from -1, so that a missing endpoint isn't mistaken for a peer that
            // stays silent.
            return -2;
        }
        // If the peer has already closed the connection, MSG_NOSIGNAL turns the fatal signal into
        // a plain error.
        send(fd, p, n, MSG_NOSIGNAL);
        // Some frames get no answer on purpose; after 2 seconds the read gives up and the result
        // is -1.
        timeval tv{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        IpcFrameHeader reply{};
        const ssize_t got = recv(fd, &reply, sizeof(reply), 0);
        close(fd);
        return got == static_cast<ssize_t>(sizeof(reply)) ? static_cast<int>(reply.dwStatus) : -1;
    }

    std::string m_strFolder;
    HWND m_hHost = nullptr;
    HWND m_hPeer = nullptr;
    pid_t m_pid = -1;
};

TEST_F(WindowIpc, CopyDataAndNoticesTravelBetweenProcesses)
{
    EXPECT_TRUE(IsWindow(m_hPeer));
    std::vector<char> report(188, 'r');
    COPYDATASTRUCT cds{2, static_cast<DWORD>(report.size()), report.data()};
    DWORD_PTR r = 0;
    g_strBack.clear();
    // The peer sends to this window while this thread waits for its answer.
    ASSERT_TRUE(SendMessageTimeout(m_hPeer, WM_COPYDATA, HwndToId(m_hHost), reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL,
                                   5000, &r));
    // 188 bytes received, plus 1000 times the 7 that HostProc answered to the nested send.
    EXPECT_EQ(r, 188u + 7000u);
    EXPECT_EQ(g_strBack, "back");

    g_notices.clear();
    EXPECT_TRUE(PostMessage(m_hPeer, UM_NOTICE, HwndToId(m_hHost), 41));
    // The reply is a posted message, so it reaches HostProc only if this thread pumps; the wait
    // ends after about 5 seconds.
    for (int i = 0; i < 500 && g_notices.empty(); ++i) {
        PumpAll();
        Sleep(10);
    }
    EXPECT_EQ(g_notices, (std::vector<WPARAM>{42}));
    // A pointer-sized value cannot cross.
    EXPECT_FALSE(PostMessage(m_hPeer, UM_NOTICE, static_cast<WPARAM>(0x100000000ull), 0));
}

TEST_F(WindowIpc, FramesOfTheWrongSizeAreRefused)
{
    // Header and payload lie next to each other so one send covers both. The length passed is the
    // sum of the two parts, because sizeof the whole struct may include padding at its end.
    struct {
        IpcFrameHeader hdr;
        char payload[10];
    } bad{};
    bad.hdr.dwMagic = IPC_FRAME_MAGIC;
    bad.hdr.dwType = IPC_FRAME_SEND;
    bad.hdr.dwSeq = 5;
    bad.hdr.dwTarget = HwndToId(m_hPeer);
    bad.hdr.dwMessage = WM_COPYDATA;
    bad.hdr.dwData = 5;
    bad.hdr.cbData = 100; // claims more than it carries
    EXPECT_EQ(SendRaw(&bad, sizeof(bad.hdr) + sizeof(bad.payload)), static_cast<int>(IPC_STATUS_FAILED));
    // The size is made right before the target is made wrong, so each refusal has a single cause.
    bad.hdr.cbData = 10;
    bad.hdr.dwTarget = 12345; // not the endpoint's window
    EXPECT_EQ(SendRaw(&bad, sizeof(bad.hdr) + sizeof(bad.payload)), static_cast<int>(IPC_STATUS_FAILED));
    // Too short for a header: no answer, and the peer goes on.
    EXPECT_EQ(SendRaw("abc", 3), -1);
    bad.hdr.dwTarget = HwndToId(m_hPeer);
    // The same frame with both fields right is accepted, which shows that the refusals came from
    // those fields and that the peer survived them.
    EXPECT_EQ(SendRaw(&bad, sizeof(bad.hdr) + sizeof(bad.payload)), static_cast<int>(IPC_STATUS_OK));
    // One byte over the limit, to test both sides of it: this size fails, and with cbData lowered
    // by one the same buffer goes through whole.
    std::vector<char> huge(IPC_MAX_PAYLOAD + 1);
    COPYDATASTRUCT cds{5, static_cast<DWORD>(huge.size()), huge.data()};
    DWORD_PTR r = 0;
    EXPECT_FALSE(SendMessageTimeout(m_hPeer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 2000, &r));
    cds.cbData = IPC_MAX_PAYLOAD;
    EXPECT_TRUE(SendMessageTimeout(m_hPeer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 5000, &r));
    EXPECT_EQ(r, IPC_MAX_PAYLOAD);
}

TEST_F(WindowIpc, SystemMessagesThatCarryPointersDoNotCross)
{
    IpcFrameHeader hdr{};
    hdr.dwMagic = IPC_FRAME_MAGIC;
    hdr.dwType = IPC_FRAME_SEND;
    hdr.dwSeq = 9;
    hdr.dwTarget = HwndToId(m_hPeer);
    hdr.dwLParam = 0x41414141; // would be read as the peer's own address
    // All of these are below WM_USER and can carry an address in lParam; for WM_TIMER it is a
    // callback function.
    for (UINT uMsg : {WM_SETTEXT, WM_GETTEXT, WM_GETMINMAXINFO, WM_CREATE, WM_TIMER}) {
        hdr.dwMessage = uMsg;
        EXPECT_EQ(SendRaw(&hdr, sizeof(hdr)), static_cast<int>(IPC_STATUS_FAILED)) << uMsg;
    }
    // The sending side refuses as well when the message goes through the normal call instead of a
    // handmade frame.
    EXPECT_FALSE(SendMessageTimeout(m_hPeer, WM_SETTEXT, 0, 0x41414141, SMTO_NORMAL, 5000, nullptr));
    // Posted ones are dropped unseen; the peer still serves.
    hdr.dwType = IPC_FRAME_POST;
    hdr.dwMessage = WM_SETTEXT;
    // -1 says only that no reply came; that the peer is unharmed is shown by the copy data that
    // follows.
    EXPECT_EQ(SendRaw(&hdr, sizeof(hdr)), -1);
    char data[3] = {1, 2, 3};
    COPYDATASTRUCT cds{5, 3, data};
    DWORD_PTR r = 0;
    EXPECT_TRUE(SendMessageTimeout(m_hPeer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 5000, &r));
    EXPECT_EQ(r, 3u);
}

TEST_F(WindowIpc, TheFirstUserMessageCrossesAndTheLastSystemOneDoesNot)
{
    DWORD_PTR r = 0;
    // WM_USER, 0x0400, is the first number that may cross, and the peer answers 41+1. The next
    // lower number, 0x03FF, fails although its parameters are harmless.
    ASSERT_TRUE(SendMessageTimeout(m_hPeer, WM_USER, 0, 41, SMTO_NORMAL, 5000, &r));
    EXPECT_EQ(r, 42u);
    EXPECT_FALSE(SendMessageTimeout(m_hPeer, WM_USER - 1, 0, 41, SMTO_NORMAL, 5000, &r));
}

TEST_F(WindowIpc, TheReceiverKnowsTheSendingProcessAndRefusesItsLocalMessages)
{
    char data[4] = {};
    COPYDATASTRUCT cds{7, 4, data};
    DWORD_PTR r = 0;
    ASSERT_TRUE(SendMessageTimeout(m_hPeer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 5000, &r));
    EXPECT_EQ(r, static_cast<DWORD_PTR>(getpid()));
    DWORD dwPid = 0;
    // For a window of another process the id must be that of the process StartPeer spawned.
    EXPECT_NE(GetWindowThreadProcessId(m_hPeer, &dwPid), 0u);
    EXPECT_EQ(dwPid, static_cast<DWORD>(m_pid));
    // Outside the handling of a message from elsewhere, the sender is this process itself.
    EXPECT_EQ(platform::GetSendingProcessId(), static_cast<DWORD>(getpid()));
    // A message whose parameters are the peer's own pointers is not taken from this process.
    IpcFrameHeader hdr{};
    hdr.dwMagic = IPC_FRAME_MAGIC;
    hdr.dwType = IPC_FRAME_SEND;
    hdr.dwSeq = 11;
    hdr.dwTarget = HwndToId(m_hPeer);
    hdr.dwMessage = UM_LOCAL_ONLY;
    hdr.dwWParam = 0x41414141;
    // WM_COPYDATA from this same process was accepted above, so it is the message that is refused
    // and not the sender.
    EXPECT_EQ(SendRaw(&hdr, sizeof(hdr)), static_cast<int>(IPC_STATUS_FAILED));
}

TEST_F(WindowIpc, AWindowWhoseProcessEndedAnswersAsGone)
{
    ASSERT_TRUE(IsWindow(m_hPeer));
    EXPECT_TRUE(PostMessage(m_hPeer, WM_CLOSE, 0, 0));
    int status = -1;
    ASSERT_EQ(waitpid(m_pid, &status, 0), m_pid);
    // The peer has been waited for already; this keeps TearDown from posting to it and waiting a
    // second time.
    m_pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(IsWindow(m_hPeer));
    char data[4] = {};
    COPYDATASTRUCT cds{2, 4, data};
    // Starts at 1 so that the check for 0 below proves the failed send cleared it.
    DWORD_PTR r = 1;
    const uint64_t start = GetTickCount64();
    EXPECT_FALSE(SendMessageTimeout(m_hPeer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 5000, &r));
    // Far less than the 5 seconds allowed: an ended process is noticed at once and not waited out.
    EXPECT_LT(GetTickCount64() - start, 1000u);
    EXPECT_EQ(r, 0u);
    EXPECT_FALSE(PostMessage(m_hPeer, UM_NOTICE, 0, 0));
}

TEST(WindowIpcFolder, AnExportedChildGoesWithItsParent)
{
    char szTemplate[] = "/tmp/vesk-ipc-child-XXXXXX";
    ASSERT_TRUE(mkdtemp(szTemplate));
    platform::IpcSetRuntimeFolder(szTemplate);
    Headless();
    HWND hTop = MakeTopLevel(0, 0, 10, 10, WS_POPUP);
    HWND hChild = CreateWindowEx(0, RecordingClass(), "", WS_CHILD, 0, 0, 5, 5, hTop, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hChild);
    ASSERT_TRUE(platform::IpcExportWindow(hChild));
    // The exported child counts as remote here although it belongs to this very process.
    EXPECT_TRUE(platform::IpcIsRemoteWindow(hChild));
    // The child isn't destroyed by a call of its own, yet its export must end along with the
    // parent.
    DestroyWindow(hTop);
    EXPECT_FALSE(platform::IpcIsRemoteWindow(hChild));
    EXPECT_FALSE(IsWindow(hChild));
    std::system(("rm -rf '" + std::string(szTemplate) + "'").c_str());
}

TEST(WindowIpcFolder, AProcessThatTakesNoConnectionsIsAliveAndNeverBlocksTheCaller)
{
    char szTemplate[] = "/tmp/vesk-ipc-busy-XXXXXX";
    ASSERT_TRUE(mkdtemp(szTemplate));
    platform::IpcSetRuntimeFolder(szTemplate);
    // A stopped process's endpoint: listening, never accepting, its backlog full.
    const HWND hBusy = HwndFromId(0x12345670);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s/%08x", szTemplate, HwndToId(hBusy));
    const int fdListen = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    ASSERT_EQ(bind(fdListen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    // Even with a backlog of 0 the system may let some connections queue, so the loop below fills
    // it until one is turned away.
    ASSERT_EQ(listen(fdListen, 0), 0);
    std::vector<int> pending;
    bool bFull = false;
    for (int i = 0; i < 64 && !bFull; ++i) {
        // Non-blocking, so that a full queue gives EAGAIN at once where a blocking connect would
        // hang the test.
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
            pending.push_back(fd);
        } else {
            bFull = errno == EAGAIN;
            close(fd);
        }
    }
    ASSERT_TRUE(bFull);
    // A full queue still means that somebody is listening, so the window counts as existing even
    // though nothing can be delivered to it.
    EXPECT_TRUE(IsWindow(hBusy));
    EXPECT_FALSE(PostMessage(hBusy, WM_USER + 1, 0, 0));
    char data[2] = {};
    COPYDATASTRUCT cds{1, 2, data};
    DWORD_PTR r = 1;
    EXPECT_FALSE(SendMessageTimeout(hBusy, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 5000, &r));
    EXPECT_EQ(r, 0u);
    for (int fd : pending) close(fd);
    close(fdListen);
    std::system(("rm -rf '" + std::string(szTemplate) + "'").c_str());
}

TEST(WindowIpcFolder, AFolderOthersCanEnterIsRefused)
{
    char szTemplate[] = "/tmp/vesk-ipc-open-XXXXXX";
    ASSERT_TRUE(mkdtemp(szTemplate));
    // mkdtemp makes a folder only its owner can enter; this opens it to everyone, which is the one
    // thing that makes the export fail.
    chmod(szTemplate, 0755);
    platform::IpcSetRuntimeFolder(szTemplate);
    HWND h = MakeTopLevel(0, 0, 1, 1, WS_POPUP);
    EXPECT_FALSE(platform::IpcExportWindow(h));
    DestroyWindow(h);
    rmdir(szTemplate);
}

} // namespace
