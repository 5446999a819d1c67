/*
 * Plays the hall side for a game client: it owns a window, a web server and, on request, the game
 * server and the client as child processes. Start prepares files and keys, then brings up the web
 * server, the window thread, the server and the client, each step using what the earlier ones set.
 * The client's messages arrive in HandleMessage on the hall's thread, which records them as events
 * and queues the answers as tasks. Other threads hand work over through Post and follow the events
 * under m_mutex. Stop takes it all down and notes children that ended badly in m_strUncleanEnd.
 */
#include "peers/hall/StandInHall.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <future>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "net/WhitelistFile.h"
#include "net/ZebKeyFile.h"
#include "peers/hall/HallWebServer.h"
#include "peers/server/RoomConfig.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/base/Process.h"
#include "platform/base/Profile.h"
#include "platform/base/Sync.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"
#include "platform/window/IpcLink.h"
#include "platform/window/Window.h"

// Handed to posix_spawn, so that the server runs with the hall's own environment.
extern char** environ;

namespace {

constexpr char HALL_CLASS[] = "VeskStandInHall";
// Wakes the hall's thread to empty the task queue. The value must differ from the other UM_HALL_
// messages, which share one switch in HandleMessage.
constexpr UINT UM_HALL_TASK = WM_USER + 0x200;
// Covers the whole wait for the server's port line, not a single read of its output.
constexpr DWORD SERVER_START_WAIT_MS = 10000;
constexpr char NOTICE_BODY[] = "<notify>\r\n<c=255>本地锦标赛今晚八点开赛，请准时参加。\r\n";

// The object is put into GWLP_USERDATA after CreateWindowEx returns, so the messages sent during
// creation find null there and take the default handling.
LRESULT HallWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    auto* pHall = reinterpret_cast<StandInHall*>(GetWindowLongPtr(hWnd, GWLP_USERDATA));
    if (pHall) return pHall->HandleMessage(uMsg, wParam, lParam);
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

// An empty folder gives the bare name, not a path from the root; "a/" and "a" both give "a/b" for
// the name "b".
std::string JoinPosix(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Makes each missing parent in turn: "/a/b" gives mkdir of "/a" at i = 2 and of "/a/b" at i = 4.
// Starting at 1 skips the root's slash. The results are not looked at, since a folder that exists
// already makes mkdir fail too; a real failure shows later, when a file is written there.
void MakeFolders(const std::string& strPath)
{
    for (size_t i = 1; i <= strPath.size(); ++i) {
        if (i == strPath.size() || strPath[i] == '/') mkdir(strPath.substr(0, i).c_str(), 0700);
    }
}

// Leaves out as it was when the file cannot be read. The bytes are taken over unchanged, so
// PrepareFolders can compare two key files with a plain string comparison.
bool ReadFile(const std::string& path, std::string& out)
{
    std::vector<uint8_t> bytes;
    if (!ReadAllBytesPosix(path, bytes, 1 << 16)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

} // namespace

// What the hall's threads share beyond the members of the class. The timers have no lock because
// HandleMessage and the posted tasks, which both run on the hall's thread, are what touches them.
struct StandInHall::Impl {
    HallWebServer web;
    pid_t serverPid = 0;
    // Guards tasks and nothing else; the events and the client's frame are under m_mutex.
    std::mutex taskMutex;
    std::deque<std::function<void()>> tasks;
    std::map<UINT_PTR, std::function<void()>> timers;
    // Counts up and is not reset, so a new timer does not take the id of one still waiting in the
    // map.
    UINT_PTR nNextTimer = 100;
    // Manual-reset event, set once ThreadMain has stored m_hWnd, be it a window or null.
    HANDLE hReady = nullptr;
};

StandInHall::StandInHall() : m_pImpl(std::make_unique<Impl>()) {}

StandInHall::~StandInHall() { Stop(); }

// The order matters: the pages' folder is set before the web server starts, the whitelist needs
// the web server's port, the rooms file must exist before the server gets its path, and the
// client's command line carries both the hall's window and the server's port. A failure returns at
// once and leaves open what was opened so far; Stop, which the destructor calls too, closes it.
BOOL StandInHall::Start(const HallOptions& options, std::string& strError)
{
    // The hall works on its own copy, because WriteTournamentRooms and LaunchClient change it
    // later.
    m_options = options;
    m_eSignAnswer = options.eSignAnswer;
    CZebKeyFile keys;
    if (!keys.Load(options.strKeyFile, strError)) return FALSE;
    if (!keys.HasHallKey() || !m_cipher.SetKey(keys.GetHallKey())) {
        strError = "the key file " + options.strKeyFile + " holds no HallIpcKey";
        return FALSE;
    }
    if (!PrepareFolders(strError)) return FALSE;
    const BOOL bWeb = options.eScenario == HallScenario::Tournament ? m_pImpl->web.Start(options.nGameId, NOTICE_BODY)
                                                                    : m_pImpl->web.Start(options.nGameId);
    if (!bWeb) {
        strError = "the web server cannot listen on 127.0.0.1";
        return FALSE;
    }
    // Comes after PrepareFolders, which puts the key file where this looks for it, and after the
    // web server's start, which settles the port.
    WriteAdvertWhitelist();
    m_pImpl->hReady = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hThread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            static_cast<StandInHall*>(p)->ThreadMain();
            return 0;
        },
        this, 0, &m_dwThreadId);
    // ThreadMain sets the event on failure as well, so a window that could not be opened is seen
    // at once through the null m_hWnd and not after the full five seconds.
    if (!m_hThread || WaitForSingleObject(m_pImpl->hReady, 5000) != WAIT_OBJECT_0 || !m_hWnd) {
        strError = "the hall's window cannot be opened";
        return FALSE;
    }
    // Holds for a server that runs already; StartServer replaces it with the port its own server
    // reports.
    m_nServerPort = options.nServerPort;
    // Without a rooms file of the caller's, a tournament needs one that defines its match room,
    // but only when the hall starts the server itself.
    if (options.eScenario == HallScenario::Tournament && m_options.strRoomsFile.empty() &&
        !options.strServerProgram.empty() && !WriteTournamentRooms(strError))
        return FALSE;
    if (!options.strServerProgram.empty() && !StartServer(strError)) return FALSE;
    if (!options.strClientProgram.empty() && !StartClient(strError)) return FALSE;
    return TRUE;
}

// Runs on the hall's thread.
void StandInHall::ThreadMain()
{
    WNDCLASS wc{};
    wc.lpfnWndProc = HallWindowProc;
    wc.lpszClassName = HALL_CLASS;
    RegisterClass(&wc);
    HWND hWnd = CreateWindowEx(0, HALL_CLASS, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (hWnd) {
        // Set before the window is exported, so that the first message from another process
        // already finds its object.
        SetWindowLongPtr(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        if (!platform::IpcExportWindow(hWnd)) {
            DestroyWindow(hWnd);
            hWnd = nullptr;
        }
    }
    // Must be stored before the event is set, as Start reads m_hWnd as soon as its wait ends.
    m_hWnd = hWnd;
    SetEvent(m_pImpl->hReady);
    if (!hWnd) return;
    MSG msg;
    // Ends on the quit message that WM_DESTROY posts; a result of -1, an error, ends it too.
    while (GetMessage(&msg, nullptr, 0, 0) > 0)
        DispatchMessage(&msg);
}

// Queues work for the hall's thread and may be called from any thread, the hall's own included.
// Tasks run in the order they were queued. The message goes out after the lock is released, and it
// carries nothing: the work is in the queue. Once the window is gone the task stays there and does
// not run.
void StandInHall::Post(std::function<void()> fn)
{
    {
        std::lock_guard<std::mutex> lock(m_pImpl->taskMutex);
        m_pImpl->tasks.push_back(std::move(fn));
    }
    PostMessage(m_hWnd, UM_HALL_TASK, 0, 0);
}

// A window can be destroyed only by the thread that made it, so other threads post the work and
// wait up to five seconds for the thread to end. On the hall's own thread, as when the HallExit
// timer fires, it is done directly, since waiting for itself would block. m_hWnd keeps its old
// value until Stop clears it.
void StandInHall::CloseWindow()
{
    HWND hWnd = m_hWnd;
    if (!hWnd) return;
    if (m_dwThreadId == GetCurrentThreadId()) {
        platform::IpcForgetWindow(hWnd);
        DestroyWindow(hWnd);
        return;
    }
    Post([this, hWnd] {
        platform::IpcForgetWindow(hWnd);
        DestroyWindow(hWnd);
    });
    if (m_hThread) WaitForSingleObject(m_hThread, 5000);
}

// The window goes first, because its end is what tells the client to leave; then the client, the
// server and the web server follow, so that the client finds its servers while it shuts down.
// Handles and pid are cleared on the way, so a second call finds nothing more to end.
void StandInHall::Stop()
{
    CloseWindow();
    if (m_hThread) {
        WaitForSingleObject(m_hThread, 5000);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    m_hWnd = nullptr;
    if (m_pImpl->hReady) {
        CloseHandle(m_pImpl->hReady);
        m_pImpl->hReady = nullptr;
    }
    if (m_hClient) {
        // The client has its hall watch; one that has not ended after a few seconds is ended here.
        if (WaitForSingleObject(m_hClient, 3000) != WAIT_OBJECT_0) {
            TerminateProcess(m_hClient, 1);
            m_strUncleanEnd += "the client did not end by itself; ";
        } else {
            DWORD dwExit = 0;
            GetExitCodeProcess(m_hClient, &dwExit);
            if (dwExit != 0) m_strUncleanEnd += "the client ended with " + std::to_string(dwExit) + "; ";
        }
        CloseHandle(m_hClient);
        m_hClient = nullptr;
    }
    // A pid of 0 must not reach kill, which would signal the hall's whole process group.
    if (m_pImpl->serverPid > 0) {
        kill(m_pImpl->serverPid, SIGTERM);
        int status = 0;
        // Gives the server about one second, 50 rounds of 20 ms, to end after SIGTERM.
        for (int i = 0; i < 50 && waitpid(m_pImpl->serverPid, &status, WNOHANG) == 0; ++i)
            Sleep(20);
        // Returns 0 only if the server still runs. If the loop has collected it already, this call
        // gives -1 and leaves status as the loop got it, so the next branch judges the real end.
        if (waitpid(m_pImpl->serverPid, &status, WNOHANG) == 0) {
            kill(m_pImpl->serverPid, SIGKILL);
            waitpid(m_pImpl->serverPid, &status, 0);
            m_strUncleanEnd += "the server did not end on its signal; ";
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            // An end by a signal is told the way a shell does, as 128 plus its number: SIGTERM,
            // 15, gives 143.
            m_strUncleanEnd += "the server ended with " +
                               std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) + "; ";
        }
        m_pImpl->serverPid = 0;
    }
    m_pImpl->web.Stop();
}

// Builds the files the client expects to find on a machine with the platform installed. The
// settings of the hall and of the user are written only when their file is missing, so values
// changed there survive the next start; the key file, the executable's path and IsMatch are
// brought up to date each time.
BOOL StandInHall::PrepareFolders(std::string& strError)
{
    const std::string strPlatform = GetPlatformFolder();
    const std::string strPlatformPosix = GetPlatformFolderPosix();
    if (strPlatform.empty() || strPlatformPosix.empty()) {
        strError = "the platform folder is not available";
        return FALSE;
    }
    for (const char* sub : {"users", "Share/Image/Character/0", "Share/Image/portrait", "Share/advert",
                            "share/Image/common"})
        MakeFolders(JoinPosix(strPlatformPosix, sub));
    // The hall's own settings: a direct connection.
    const std::string strHallIni = strPlatform + "GameHall.ini";
    if (GetFileAttributes(strHallIni.c_str()) == INVALID_FILE_ATTRIBUTES)
        WritePrivateProfileString("PROXY", "Need", "0", strHallIni.c_str());
    const std::string strUserFile = strPlatform + "users\\" + std::to_string(m_options.nUserId) + ".dat";
    if (GetFileAttributes(strUserFile.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // Stored in order as Fix0 to Fix5.
        const char* amounts[6] = {"100", "200", "500", "1000", "10000", "30000"};
        for (int i = 0; i < 6; ++i)
            WritePrivateProfileString("FIXDEPOSIT", ("Fix" + std::to_string(i)).c_str(), amounts[i],
                                      strUserFile.c_str());
    }
    // The keys where the client reads them.
    const std::string strKeys = JoinPosix(strPlatformPosix, CZebKeyFile::FILE_NAME);
    std::string strGiven, strThere;
    if (!ReadFile(m_options.strKeyFile, strGiven)) {
        strError = "the key file " + m_options.strKeyFile + " cannot be read";
        return FALSE;
    }
    // Equal content is not written again, which also covers a given key file that is the
    // platform's own.
    if (!ReadFile(strKeys, strThere) || strThere != strGiven) {
        // A newly made key file gets no rights for group or others. The mask belongs to the whole
        // process, so it is put back right after the write, before the result is looked at.
        const mode_t old = umask(077);
        const BOOL bOk = WriteAllBytesPosix(strKeys, strGiven.data(), strGiven.size());
        umask(old);
        if (!bOk) {
            strError = "the key file cannot be copied to " + strKeys;
            return FALSE;
        }
    }
    // The machine identity file names the platform's executable, whose folder is the platform folder.
    const std::string strSystem = GetSystemFolder();
    if (strSystem.empty()) {
        strError = "the system folder is not available";
        return FALSE;
    }
    WritePrivateProfileString("SYSTEM", "ExePath", (strPlatform + "vesk-hall").c_str(),
                              (strSystem + "mrqt.ini").c_str());
    // The client's own settings say whether the room is a tournament's.
    std::string strProgramPosix;
    // A set, non-empty variable wins over the client's own folder. Otherwise the path is cut after
    // its last slash: "/x/bin/client" gives "/x/bin/". A path without a slash gives npos + 1 = 0,
    // thus an empty folder, and the pages, the setting and the pictures are all left out.
    if (const char* p = std::getenv("VESK_PROGRAM_DIR"); p && *p) {
        strProgramPosix = p;
    } else if (!m_options.strClientProgram.empty()) {
        strProgramPosix = m_options.strClientProgram.substr(0, m_options.strClientProgram.find_last_of('/') + 1);
    }
    if (!strProgramPosix.empty()) {
        // The advert pages the asset builder made beside the program, served as the platform's web host's.
        m_pImpl->web.SetPagesFolder(JoinPosix(strProgramPosix, "platform/Share/advert/web"));
        std::string strIni;
        // "0" is written too, so that the mark of an earlier tournament does not stay for a normal
        // room. A path that cannot be converted leaves the setting as it is, without an error.
        if (ToWindowsPath(JoinPosix(strProgramPosix, "Vesk.ini"), strIni))
            WritePrivateProfileString("Test", "IsMatch", m_options.eScenario == HallScenario::Tournament ? "1" : "0",
                                      strIni.c_str());
        // The players' pictures, which the platform keeps and the client shows on the boards and in the lists: the
        // asset builder made them beside the program. A picture already there stays; one that cannot be copied
        // leaves its square empty, nothing more.
        std::error_code error;
        // The calls below take an error code, so a missing folder or a failed copy does not throw
        // out of Start.
        const std::filesystem::path pictures = JoinPosix(strProgramPosix, "platform/Share/Image/Character");
        if (std::filesystem::is_directory(pictures, error))
            std::filesystem::copy(pictures, JoinPosix(strPlatformPosix, "Share/Image/Character"),
                                  std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing,
                                  error);
    }
    return TRUE;
}

// The advert view allows the hall's own web host, under the installation's key; without the key there is no
// list, and the view shows no page.
void StandInHall::WriteAdvertWhitelist()
{
    const std::string strPlatform = GetPlatformFolder();
    const std::string strList = strPlatform + ADVERT_DOMAIN_FILE;
    BYTE key[WHITELIST_KEY_BYTES];
    if (!webwhitelist::LoadKeyFrom((strPlatform + CZebKeyFile::FILE_NAME).c_str(), key)) {
        ::DeleteFile(strList.c_str());
        return;
    }
    webwhitelist::WriteFile(strList.c_str(), key, {"127.0.0.1:" + std::to_string(GetWebPort())});
}

// A tournament room of eight for the server the hall starts, beside the platform's other files.
BOOL StandInHall::WriteTournamentRooms(std::string& strError)
{
    const std::string strPath = JoinPosix(GetPlatformFolderPosix(), "tournament-rooms.ini");
    const std::string strText = "[Rooms]\nCount=1\n[Room1]\nId=" + std::to_string(m_options.nRoomId) +
                                "\nTables=4\nStartSilver=10000\nMatch=1\nMatchPlayers=8\nMatchStartSeconds=60\n"
                                "MatchFee=100\nMatchPrize=1000\nMatchPause=5\n";
    if (!WriteAllBytesPosix(strPath, strText.data(), strText.size())) {
        strError = "the tournament's rooms cannot be written to " + strPath;
        return FALSE;
    }
    m_options.strRoomsFile = strPath;
    return TRUE;
}

// Starts the server with its output on a pipe and reads there the port it listens on, so the
// listen port asked for may differ from the one clients are given. The pid is stored before the
// wait, so that Stop ends the server even if its line never comes.
BOOL StandInHall::StartServer(std::string& strError)
{
    int out[2];
    // With O_CLOEXEC the server inherits neither end of the pipe; the copy that dup2 makes as
    // descriptor 1 does not carry the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) {
        strError = "no pipe for the server";
        return FALSE;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string strProgram = m_options.strServerProgram;
    std::vector<std::string> args = {strProgram, "--port", std::to_string(m_options.nServerListenPort), "--key-file",
                                     m_options.strKeyFile};
    if (!m_options.strRoomsFile.empty()) {
        args.push_back("--rooms");
        args.push_back(m_options.strRoomsFile);
    }
    args.insert(args.end(), m_options.serverArgs.begin(), m_options.serverArgs.end());
    // These point into the strings of args, so args must be complete before this and must not
    // change until the spawn is done.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Gives the error number itself and not -1, hence the test against 0.
    const int rc = posix_spawn(&pid, strProgram.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the hall held its own writing end, read would not see the end of the output when the
    // server dies.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        strError = "the server " + strProgram + " cannot be started";
        return FALSE;
    }
    m_pImpl->serverPid = pid;
    // The line "vesk-server listening on HOST:PORT"; a program may write other lines before it.
    std::string text;
    size_t at = std::string::npos;
    const DWORD dwStart = GetTickCount();
    // The unsigned difference stays right when the tick count wraps round to 0.
    while (GetTickCount() - dwStart < SERVER_START_WAIT_MS) {
        // Searches the whole text again, as a line may arrive in pieces. The newline is required
        // too, or a port cut short, "47" of "4711", would be taken for the whole.
        at = text.find("listening on ");
        if (at != std::string::npos && text.find('\n', at) != std::string::npos) break;
        pollfd p{out[0], POLLIN, 0};
        // Waits in slices of 100 ms, so that a silent server cannot hold the loop past its limit.
        if (poll(&p, 1, 100) <= 0) continue;
        char c[256];
        const ssize_t n = read(out[0], c, sizeof(c));
        if (n <= 0) break;
        text.append(c, static_cast<size_t>(n));
    }
    close(out[0]);
    const size_t end = at == std::string::npos ? std::string::npos : text.find('\n', at);
    const size_t colon = end == std::string::npos ? std::string::npos : text.rfind(':', end);
    const int nPort = colon == std::string::npos || colon < at ? 0 : std::atoi(text.c_str() + colon + 1);
    if (nPort <= 0 || nPort > 65535) {
        strError = "the server did not say its port";
        return FALSE;
    }
    m_nServerPort = static_cast<USHORT>(nPort);
    return TRUE;
}

// Must be built after the window is open and the server's port known. The three flag words are
// printed as signed numbers: 0x80000000 becomes -2147483648.
std::string StandInHall::BuildCommandLine() const
{
    // game id|host|field 2|hall window|field 4|user|table|chair|look-on|relaunch|name|port|room flags|options|options 2
    return std::to_string(m_options.nGameId) + "|127.0.0.1|0|" + std::to_string(HwndToId(m_hWnd)) + "|1|" +
           std::to_string(m_options.nUserId) + "|" + std::to_string(m_options.nTableNo) + "|" +
           std::to_string(m_options.nChairNo) + "|" + (m_options.bLookOn ? "1" : "0") + "|0|" + m_options.strGameName +
           "|" + std::to_string(m_nServerPort) + "|" + std::to_string(static_cast<int>(m_options.dwRoomTypeFlags)) +
           "|" + std::to_string(static_cast<int>(m_options.dwRoomOptions)) + "|" +
           std::to_string(static_cast<int>(m_options.dwRoomOptions2));
}

// Starts the client later, for a hall started without one. Needs a successful Start before it.
// m_hClient stays set after the client has ended, so there is one client between Start and Stop.
BOOL StandInHall::LaunchClient(const std::string& strProgram, std::string& strError)
{
    if (m_hClient || !m_hWnd) {
        strError = m_hClient ? "the client is started already" : "the hall is not started";
        return FALSE;
    }
    m_options.strClientProgram = strProgram;
    return StartClient(strError);
}

BOOL StandInHall::StartClient(std::string& strError)
{
    std::string strProgram;
    if (!ToWindowsPath(m_options.strClientProgram, strProgram)) {
        strError = "the client's path has no GBK form";
        return FALSE;
    }
    // The program comes first, as is usual for a command line; the hall's data follows as one
    // quoted argument, whatever the game's name holds.
    const std::string strLine = platform::QuoteArgument(strProgram) + " " + platform::QuoteArgument(BuildCommandLine());
    STARTUPINFO si{sizeof(si), STARTF_USESHOWWINDOW, SW_SHOWNORMAL};
    PROCESS_INFORMATION pi{};
    if (!CreateProcess(strProgram.c_str(), strLine.c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        strError = "the client " + m_options.strClientProgram + " cannot be started";
        return FALSE;
    }
    m_hClient = pi.hProcess;
    m_dwClientPid = pi.dwProcessId;
    return TRUE;
}

// TRUE with no client at all, in which case pdwExitCode is not written; it is not written on a
// timeout either.
BOOL StandInHall::WaitForClientExit(DWORD dwTimeoutMs, DWORD* pdwExitCode)
{
    if (!m_hClient) return TRUE;
    if (WaitForSingleObject(m_hClient, dwTimeoutMs) != WAIT_OBJECT_0) return FALSE;
    if (pdwExitCode) GetExitCodeProcess(m_hClient, pdwExitCode);
    return TRUE;
}

// A wait of 0 ms only asks for the state and does not block.
BOOL StandInHall::IsClientRunning() const { return m_hClient && WaitForSingleObject(m_hClient, 0) != WAIT_OBJECT_0; }

USHORT StandInHall::GetWebPort() const { return m_pImpl->web.GetPort(); }
size_t StandInHall::GetNoticeRequestCount() const { return m_pImpl->web.GetRequestCount(); }

// The window named by the latest ready notice. ClearEvents does not reset it.
HWND StandInHall::GetClientFrame() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hClientFrame;
}

// For both ready notices wParam is the id of the client's frame. The frame and the event are
// stored under one lock, so a thread woken by the notice finds the frame in place.
void StandInHall::Record(HallEvent event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (event.eKind == HallEvent::WindowReady || event.eKind == HallEvent::MatchWindowReady)
        m_hClientFrame = HwndFromId(event.dwWParam);
    m_events.push_back(std::move(event));
    m_cv.notify_all();
}

void StandInHall::ClearEvents()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
}

std::vector<HallEvent> StandInHall::GetEvents() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

// Looks through all events kept so far, not just new ones: a notice that came before the call
// counts at once, so call ClearEvents first to wait for the next one. The predicate runs with
// m_mutex held and must not call GetEvents or the like, which would lock it again. Not for the
// hall's thread, which records the events and would wait in vain.
BOOL StandInHall::WaitForEvent(const std::function<bool(const HallEvent&)>& pred, DWORD dwTimeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(dwTimeoutMs), [&] {
        for (const HallEvent& e : m_events)
            if (pred(e)) return true;
        return false;
    });
}

// A player with fixed silver, score and level; the fields not named here are zero.
PlayerRecord StandInHall::MakePlayer(int nUserId, int nChairNo, int nTableNo, BOOL bLookOn, const char* pszName)
{
    PlayerRecord r{};
    r.nUserId = nUserId;
    r.nChairNo = nChairNo;
    r.nTableNo = nTableNo;
    r.nLookOn = bLookOn ? 1 : 0;
    CopyGbkField(r.szName, pszName);
    r.nSilver = 5000;
    r.nScore = 120;
    r.nLevelId = 1;
    CopyGbkField(r.szLevelText, "新手");
    return r;
}

// Reads the file anew on each call, the same one the server was given. A file that fails to load
// gives an empty configuration, not the half that was read.
RoomConfig StandInHall::ReadRooms() const
{
    RoomConfig rooms;
    std::string strError;
    if (!m_options.strRoomsFile.empty() && !rooms.Load(m_options.strRoomsFile, strError)) rooms = RoomConfig();
    return rooms;
}

RoomRecord StandInHall::MakeRoom() const
{
    RoomRecord room{};
    room.nRoomId = m_options.nRoomId;
    room.nAreaId = 3;
    room.dwTypeFlags = m_options.dwRoomTypeFlags;
    room.dwOptions = m_options.dwRoomOptions;
    room.dwOptions2 = m_options.dwRoomOptions2;
    // The option is kept only if the rooms file defines this room, as a silver room whose safe box
    // is allowed. Without a rooms file FindRoom has nothing to find, and the bit is cleared.
    if (room.dwOptions & ROOM_OPTION_MOVE_SILVER) {
        const RoomConfig rooms = ReadRooms();
        const RoomDefinition* pRoom = rooms.FindRoom(m_options.nRoomId);
        if (!pRoom || !pRoom->IsSilverRoom() || !pRoom->safeBox.nAllowed) room.dwOptions &= ~ROOM_OPTION_MOVE_SILVER;
    }
    CopyGbkField(room.szAreaName, "本地大厅");
    CopyGbkField(room.szRoomName, "新手房");
    const std::string strHost = "127.0.0.1:" + std::to_string(GetWebPort());
    CopyGbkField(room.szWebHost1, strHost.c_str());
    CopyGbkField(room.szWebHost2, strHost.c_str());
    room.nNoticePeriod = m_options.nNoticePeriodSeconds;
    return room;
}

// Lays the records end to end: room, table, players, lookers, then the level names if the room's
// flag is set. The reader has only the table's counts to tell where the lists end, so they must
// match the records: one seated player and no looker means 1 and 0.
std::vector<BYTE> StandInHall::BuildNormalStartup(const RoomRecord& room, int nTableNo,
                                                  const std::vector<PlayerRecord>& players,
                                                  const std::vector<PlayerRecord>& lookers,
                                                  const std::string& strLevelNames)
{
    TableRecord table{};
    table.nTableNo = nTableNo;
    table.nPlayerCount = static_cast<int32_t>(players.size());
    table.nLookerCount = static_cast<int32_t>(lookers.size());
    std::vector<BYTE> data(sizeof(room) + sizeof(table));
    std::memcpy(data.data(), &room, sizeof(room));
    std::memcpy(data.data() + sizeof(room), &table, sizeof(table));
    for (const auto* list : {&players, &lookers}) {
        for (const PlayerRecord& r : *list) {
            const auto* p = reinterpret_cast<const BYTE*>(&r);
            data.insert(data.end(), p, p + sizeof(r));
        }
    }
    // The names take the whole NAME_LIST_SIZE block, however short they are. An empty
    // strLevelNames leaves the four built-in ones.
    if (room.nNameListFlag) {
        char names[NAME_LIST_SIZE] = "新手|入门|高手|大师";
        if (!strLevelNames.empty()) CopyGbkField(names, strLevelNames.c_str());
        data.insert(data.end(), names, names + sizeof(names));
    }
    return data;
}

// Holds the match room, the table, one player and the match record, in this order and without
// counts of further players. The notice period given replaces the one in the room.
std::vector<BYTE> StandInHall::BuildMatchStartup(const RoomRecord& room, int nNoticePeriod, int nTableNo,
                                                 const PlayerRecord& self, const MatchInfo& info)
{
    MatchRoomRecord match{};
    match.room = room;
    match.room.nNoticePeriod = nNoticePeriod;
    TableRecord table{};
    table.nTableNo = nTableNo;
    table.nPlayerCount = 1;
    uint8_t record[MATCH_RECORD_SIZE] = {};
    // Currency first, then amount: a fee of 100 gives MATCH_FEE_SILVER and 100, no fee gives 0 and
    // 0.
    const int32_t fee[2] = {info.nFee > 0 ? MATCH_FEE_SILVER : 0, info.nFee};
    std::memcpy(record + MATCH_FEE_CURRENCY_OFFSET, fee, sizeof fee);
    // The name may fill the space up to where the second text begins, and no more.
    CopyGbkField(reinterpret_cast<char*>(record) + MATCH_NAME_OFFSET, MATCH_TEXT2_OFFSET - MATCH_NAME_OFFSET,
                 info.strName.c_str());
    CopyGbkField(reinterpret_cast<char*>(record) + MATCH_TEXT2_OFFSET, 256, info.strLink.c_str());
    std::vector<BYTE> data;
    for (auto [p, n] : {std::pair<const void*, size_t>{&match, sizeof(match)}, {&table, sizeof(table)},
                        {&self, sizeof(self)}, {record, sizeof(record)}}) {
        const auto* b = static_cast<const BYTE*>(p);
        data.insert(data.end(), b, b + n);
    }
    return data;
}

// Starts from built-in texts and takes name and fee from the rooms file if it defines this room as
// a match room. The values are copied out, as pRoom points into the local configuration.
StandInHall::MatchInfo StandInHall::ReadMatchInfo() const
{
    MatchInfo info;
    info.strName = "本地锦标赛";
    info.strLink = "http://127.0.0.1:" + std::to_string(GetWebPort()) + "/match?room=" +
                   std::to_string(m_options.nRoomId);
    const RoomConfig rooms = ReadRooms();
    if (const RoomDefinition* pRoom = rooms.FindRoom(m_options.nRoomId); pRoom && pRoom->IsMatchRoom()) {
        info.strName = pRoom->strName;
        info.nFee = pRoom->match.nFee;
    }
    return info;
}

// Joins the names with '|', where a name's place in the list is its level. So it stops at the
// first missing level: with 0, 1 and 3 defined, only 0 and 1 are named.
std::string StandInHall::ReadLevelNames() const
{
    const RoomConfig rooms = ReadRooms();
    std::string strNames;
    for (int nLevel = 0; nLevel < NAME_LIST_MAX; ++nLevel) {
        auto it = rooms.GetLevelNames().find(nLevel);
        if (it == rooms.GetLevelNames().end()) break;
        // The field may be filled to its last byte without a terminator, hence the bounded length.
        const std::string strName(it->second.szName, strnlen(it->second.szName, sizeof it->second.szName));
        // The 1 is the separator: 10 bytes held and a name of 4 make 15, which must stay below
        // NAME_LIST_SIZE to leave a byte for the terminator.
        if (strNames.size() + strName.size() + 1 >= NAME_LIST_SIZE) break;
        strNames += (nLevel ? "|" : "") + strName;
    }
    return strNames;
}

std::vector<BYTE> StandInHall::BuildStartupData() const
{
    // WrongChair moves to the next of four chairs, 3 to 0, while the command line still names the
    // right one, so the client gets two answers that disagree.
    const int nChair = m_options.eScenario == HallScenario::WrongChair ? (m_options.nChairNo + 1) % 4
                                                                       : m_options.nChairNo;
    const PlayerRecord self =
        MakePlayer(m_options.nUserId, nChair, m_options.nTableNo, m_options.bLookOn, m_options.strPlayerName.c_str());
    if (m_options.eScenario == HallScenario::Tournament)
        return BuildMatchStartup(MakeRoom(), m_options.nNoticePeriodSeconds, m_options.nTableNo, self, ReadMatchInfo());
    std::vector<PlayerRecord> players, lookers;
    (m_options.bLookOn ? lookers : players).push_back(self);
    // The room names the levels, so that the player list shows every player's, the computer players' too.
    RoomRecord room = MakeRoom();
    room.nNameListFlag = 1;
    return BuildNormalStartup(room, m_options.nTableNo, players, lookers, ReadLevelNames());
}

// Called on the hall's thread, by way of SendRawToClient. TRUE means that the message was handled
// in time; what the client answered is dropped.
BOOL StandInHall::SendSealed(HWND hTarget, DWORD dwKind, const void* pBytes, DWORD nLength, DWORD dwTimeoutMs)
{
    COPYDATASTRUCT cds{dwKind, nLength, const_cast<void*>(pBytes)};
    DWORD_PTR dwResult = 0;
    return SendMessageTimeout(hTarget, WM_COPYDATA, HwndToId(m_hWnd), reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL,
                              dwTimeoutMs, &dwResult) != 0;
}

// Enciphers with the hall's key, or with pOtherKey when one is given, which lets a caller send
// data under a key other than the installation's.
BOOL StandInHall::SendToClient(HWND hTarget, DWORD dwKind, const void* pPlain, DWORD nLength, DWORD dwTimeoutMs,
                               const BYTE* pOtherKey)
{
    std::vector<BYTE> sealed(CHallIpcCipher::GetEncipheredLength(nLength));
    CHallIpcCipher other;
    const CHallIpcCipher* pCipher = &m_cipher;
    if (pOtherKey) {
        other.SetKey(pOtherKey);
        pCipher = &other;
    }
    if (!pCipher->Encipher(nLength, pPlain, sealed.data())) return FALSE;
    return SendRawToClient(hTarget, dwKind, sealed.data(), static_cast<DWORD>(sealed.size()), dwTimeoutMs);
}

// Sends bytes as they are, from any thread; other threads pass the work to the hall's and wait for
// its result. On the hall's own thread it sends directly, since the queued task could not run
// while that thread waits for it.
BOOL StandInHall::SendRawToClient(HWND hTarget, DWORD dwKind, const void* pBytes, DWORD nLength, DWORD dwTimeoutMs)
{
    std::vector<BYTE> bytes(static_cast<const BYTE*>(pBytes), static_cast<const BYTE*>(pBytes) + nLength);
    if (GetCurrentThreadId() == m_dwThreadId) return SendSealed(hTarget, dwKind, bytes.data(), nLength, dwTimeoutMs);
    // Shared with the task, as the bytes are copied into it: a caller that gives up returns while
    // the task may still be queued, and it must then find both alive.
    auto pResult = std::make_shared<std::promise<BOOL>>();
    std::future<BOOL> future = pResult->get_future();
    Post([this, hTarget, dwKind, bytes, dwTimeoutMs, pResult] {
        pResult->set_value(SendSealed(hTarget, dwKind, bytes.data(), static_cast<DWORD>(bytes.size()), dwTimeoutMs));
    });
    // The extra five seconds are for the time in the queue before the send begins. FALSE after
    // this wait does not withdraw the task, which may still send.
    if (future.wait_for(std::chrono::milliseconds(dwTimeoutMs + 5000)) != std::future_status::ready) return FALSE;
    return future.get();
}

// The two wrong answers spoil one field each: user 1001 becomes 1002, or token 40 becomes 47. The
// rest of the reply and its enciphering stay right, so the client can object to that field alone.
void StandInHall::AnswerSign(DWORD dwDialog, DWORD dwToken)
{
    HallSignReply reply{};
    reply.nUserId = m_options.nUserId + (m_eSignAnswer == SignAnswer::WrongUser ? 1 : 0);
    CopyGbkField(reply.szSign, m_options.strSignText.c_str());
    reply.dwToken = dwToken + (m_eSignAnswer == SignAnswer::WrongToken ? 7 : 0);
    SendToClient(HwndFromId(dwDialog), HALL_DATA_SIGN_REPLY, &reply, sizeof(reply), 5000);
}

// Runs on the hall's thread. Handles the hall's own tasks and timers, and turns the client's
// messages into events. Replies are posted and not sent from here, so the client's message returns
// first.
LRESULT StandInHall::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    HallEvent event;
    event.uMsg = uMsg;
    event.dwWParam = static_cast<DWORD>(wParam);
    event.dwLParam = static_cast<DWORD>(lParam);
    switch (uMsg) {
    case UM_HALL_TASK: {
        // Takes the whole queue at once and runs it without the lock, so that a task may call Post
        // itself. One message can thus do the work of several; the later ones find the queue
        // empty.
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard<std::mutex> lock(m_pImpl->taskMutex);
            tasks.swap(m_pImpl->tasks);
        }
        for (auto& fn : tasks)
            fn();
        return 0;
    }
    case WM_TIMER: {
        // Timers here fire once. The function is moved out and its entry erased before it runs,
        // since it may close the window or set new timers.
        KillTimer(m_hWnd, wParam);
        auto it = m_pImpl->timers.find(wParam);
        if (it == m_pImpl->timers.end()) return 0;
        std::function<void()> fn = std::move(it->second);
        m_pImpl->timers.erase(it);
        fn();
        return 0;
    }
    case UM_HALL_WINDOW_READY:
    case UM_HALL_MATCH_WINDOW_READY: {
        event.eKind = uMsg == UM_HALL_WINDOW_READY ? HallEvent::WindowReady : HallEvent::MatchWindowReady;
        Record(event);
        // Without it the caller sends the startup data itself, once the event has been recorded.
        if (!m_options.bAutoStartup) return 0;
        const HWND hFrame = HwndFromId(event.dwWParam);
        // Sent from the loop, not from inside this notice's handling.
        Post([this, hFrame] {
            const std::vector<BYTE> data = BuildStartupData();
            SendToClient(hFrame, HALL_DATA_STARTUP, data.data(), static_cast<DWORD>(data.size()), 10000);
            if (m_options.eScenario == HallScenario::HallExit) {
                // The delay begins after the startup data was sent, so the client has had its
                // chance to open the room before the hall vanishes.
                const UINT_PTR id = m_pImpl->nNextTimer++;
                m_pImpl->timers[id] = [this] { CloseWindow(); };
                SetTimer(m_hWnd, id, m_options.dwHallExitDelayMs, nullptr);
            }
        });
        return 0;
    }
    case UM_HALL_FORWARD:
    case UM_HALL_SHOW_USER:
        event.eKind = uMsg == UM_HALL_FORWARD ? HallEvent::Forward : HallEvent::ShowUser;
        Record(event);
        return 0;
    case UM_HALL_SIGN_REQUEST: {
        event.eKind = HallEvent::SignRequest;
        Record(event);
        const DWORD dwDialog = event.dwWParam;
        const DWORD dwToken = event.dwLParam;
        switch (m_eSignAnswer) {
        // The request is recorded all the same; only the reply is left out.
        case SignAnswer::Never:
            break;
        case SignAnswer::Late: {
            const UINT_PTR id = m_pImpl->nNextTimer++;
            m_pImpl->timers[id] = [this, dwDialog, dwToken] { AnswerSign(dwDialog, dwToken); };
            SetTimer(m_hWnd, id, m_options.dwLateSignDelayMs, nullptr);
            break;
        }
        // The right answer and both wrong ones go out at once; AnswerSign tells them apart.
        default:
            Post([this, dwDialog, dwToken] { AnswerSign(dwDialog, dwToken); });
        }
        return 0;
    }
    case WM_COPYDATA: {
        const auto* pCds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!pCds) return FALSE;
        event.dwData = static_cast<DWORD>(pCds->dwData);
        // Copied here, as the sender's data is valid only while this message is handled.
        if (pCds->lpData && pCds->cbData)
            event.payload.assign(static_cast<const BYTE*>(pCds->lpData),
                                 static_cast<const BYTE*>(pCds->lpData) + pCds->cbData);
        // State reports come in plain form and are copied as they are, while a text must decipher
        // under the hall's key. Data of another kind or size, or a text that does not decipher, is
        // still recorded, with its raw payload and the kind the event began with.
        if ((event.dwData == HALL_DATA_STATE || event.dwData == HALL_DATA_STATE_LOST) &&
            event.payload.size() == sizeof(HallStateReport)) {
            event.eKind = HallEvent::StateReport;
            std::memcpy(&event.report, event.payload.data(), sizeof(event.report));
        } else if (event.dwData == HALL_DATA_TEXT && event.payload.size() == sizeof(HallTextMessage) &&
                   m_cipher.Decipher(sizeof(HallTextMessage), &event.text, event.payload.data())) {
            event.eKind = HallEvent::TextMessage;
        }
        Record(event);
        return TRUE;
    }
    case WM_DESTROY:
        // Ends the loop in ThreadMain, and with it the thread that CloseWindow and Stop wait for.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(m_hWnd, uMsg, wParam, lParam);
    }
}
