// The client's start, from exec to its first presented frame (the frame's ready notice to the hall follows its
// first update at once; the client has the packs and settings the build made beside it), beside a bare SDL2 program that opens a window and presents one frame; the client's
// resident memory once it has logged in. And one notification's trip from the server through the socket thread
// and the communication thread to the frame's handler, beside a bare post ping-pong between two threads.
//
// Both starts run on the display named in DISPLAY, else on a private Xvfb this benchmark starts, else on the
// headless display (the bare program then on SDL's dummy driver).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

#include "app/GameFrameWnd.h"
#include "app/NotifyHandlerBase.h"
#include "client/VeskApp.h"
#include "engine/image/ResourceModule.h"
#include "engine/paint/GdiPaintModule.h"
#include "engine/scene/InputModule.h"
#include "engine/scene/ObjectModule.h"
#include "net/GameCommThread.h"
#include "net/protocol/MessageIds.h"
#include "peers/hall/StandInHall.h"
#include "peers/server/ServerTransport.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Process.h"
#include "platform/base/Sync.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"
#include "tests/support/KeyFileText.h"

namespace {

const BYTE PACKET_KEY[16] = {0x6d, 0x21, 0x8e, 0x03, 0xf5, 0x4a, 0x97, 0x1c, 0xb0, 0x38, 0xd6, 0x5f, 0x12, 0xe7, 0x84, 0x29};
const BYTE HALL_KEY[16] = {0x0a, 0x9b, 0x35, 0xc8, 0x71, 0xde, 0x46, 0x2f, 0x83, 0x1e, 0xba, 0x67, 0x5c, 0xf0, 0x29, 0xd4};

// A private folder for everything the client and the hall write, and the display both starts use.
struct BenchWorld {
    std::string strRoot;
    std::string strKeys;
    pid_t xvfb = 0;
    bool bHeadless = false;

    BenchWorld()
    {
        char szRoot[] = "/tmp/vesk-bench-XXXXXX";
        if (!mkdtemp(szRoot)) return;
        strRoot = szRoot;
        for (const char* sub : {"program", "platform", "system", "ipc", "data"})
            mkdir((strRoot + "/" + sub).c_str(), 0700);
        setenv("VESK_PROGRAM_DIR", (strRoot + "/program").c_str(), 1);
        setenv("VESK_PLATFORM_DIR", (strRoot + "/platform").c_str(), 1);
        setenv("VESK_SYSTEM_DIR", (strRoot + "/system").c_str(), 1);
        setenv("VESK_IPC_DIR", (strRoot + "/ipc").c_str(), 1);
        setenv("XDG_DATA_HOME", (strRoot + "/data").c_str(), 1);
        setenv("VESK_REGISTRY_FILE", (strRoot + "/registry.dat").c_str(), 1);
        strKeys = strRoot + "/keys.ini";
        std::ofstream(strKeys) << KeyFileText(PACKET_KEY, HALL_KEY);
        LinkBuiltProgram(strRoot + "/program");
        ChooseDisplay();
    }
    ~BenchWorld()
    {
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
        if (!strRoot.empty()) std::system(("rm -rf '" + strRoot + "'").c_str());
    }
    // The client starts with the packs, sounds and settings the build made beside it, as a player's does: its
    // first frame is the table's. The settings file is a copy, since the hall writes into it.
    static void LinkBuiltProgram(const std::string& strFolder)
    {
        const std::string strProgram = VESK_CLIENT_PROGRAM;
        const std::string strBuilt = strProgram.substr(0, strProgram.rfind('/'));
        DIR* dir = opendir(strBuilt.c_str());
        if (!dir) return;
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            const std::string from = strBuilt + "/" + name, to = strFolder + "/" + name;
            if (name == "Vesk.ini") {
                std::ifstream in(from, std::ios::binary);
                std::ofstream(to, std::ios::binary) << in.rdbuf();
            } else {
                symlink(from.c_str(), to.c_str());
            }
        }
        closedir(dir);
    }
    void ChooseDisplay()
    {
        const char* pszDisplay = std::getenv("DISPLAY");
        if (!pszDisplay || !*pszDisplay) {
            for (int n = 140; n < 170 && xvfb <= 0; ++n) {
                char szLock[32], szDisplay[16];
                std::snprintf(szLock, sizeof(szLock), "/tmp/.X%d-lock", n);
                std::snprintf(szDisplay, sizeof(szDisplay), ":%d", n);
                if (access(szLock, F_OK) == 0) continue;
                const std::string strDisplay = szDisplay;
                const pid_t pid = fork();
                if (pid == 0) {
                    execlp("Xvfb", "Xvfb", strDisplay.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                           static_cast<char*>(nullptr));
                    _exit(127);
                }
                Sleep(700);
                if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
                    xvfb = pid;
                    setenv("DISPLAY", strDisplay.c_str(), 1);
                }
            }
        }
        bHeadless = !std::getenv("DISPLAY");
        if (bHeadless) {
            setenv("VESK_DISPLAY", "headless", 1);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
        } else {
            unsetenv("VESK_DISPLAY");
            setenv("SDL_VIDEODRIVER", "x11", 1);
        }
    }
};

BenchWorld& World()
{
    static BenchWorld world;
    return world;
}

void UseHeadlessHere()
{
    if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
}

long ResidentKiB(DWORD dwPid)
{
    std::ifstream in("/proc/" + std::to_string(dwPid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// The process's minor page faults so far (the tenth field of its stat line, after the name in parentheses): the
// memory a start first touches, which the load of the machine does not move as it moves the wall time.
long MinorFaults(DWORD dwPid)
{
    std::ifstream in("/proc/" + std::to_string(dwPid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t at = line.rfind(')');
    if (at == std::string::npos) return 0;
    std::istringstream fields(line.substr(at + 1));
    std::string field;
    for (int i = 3; i <= 10 && fields >> field; ++i) {
    }
    return std::atol(field.c_str());
}

// The CPU time of the process's main thread so far, in ms (the first field of its schedstat, in ns): what the
// start costs that thread itself, which the load moves less than the wall time and the other threads' waits not
// at all.
double MainThreadCpuMs(DWORD dwPid)
{
    std::ifstream in("/proc/" + std::to_string(dwPid) + "/task/" + std::to_string(dwPid) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns / 1e6;
}

// One start of the client under a stand-in hall, timed from the client's creation (the hall's own setup before it,
// its web server and window, is no part of the client's start) to the hall's notice of its first frame.
struct ClientStart {
    double dMs = -1;
    double dFaults = 0;
    double dMainCpuMs = 0;
    long nResidentKiB = 0;
    double dHallMs = 0;  // the hall's setup before the client's creation, not counted in dMs
};

class ClientStarter {
public:
    // Starts the game server the client logs in to; the case is skipped when it cannot listen.
    bool Open(benchmark::State& state)
    {
        UseHeadlessHere();
        std::memcpy(m_serverOptions.key, PACKET_KEY, 16);
        std::string strError;
        if (!m_server.Start(m_serverOptions, strError)) {
            state.SkipWithError(strError.c_str());
            return false;
        }
        m_server.SetHandler(REQ_LOGIN_GAME, [this](const ServerRequest&) {
            ++m_nLogins;
            ServerReply reply;
            reply.dwResultCode = RPL_LOGIN_210200;
            reply.body.assign(88, 0);
            return reply;
        });
        return true;
    }
    ~ClientStarter() { m_server.Stop(); }

    ClientStart Run(bool bResident)
    {
        ClientStart out;
        HallOptions options;
        options.strKeyFile = World().strKeys;
        options.nServerPort = m_server.GetPort();
        StandInHall hall;
        std::string strError;
        const int nLoginsBefore = m_nLogins.load();
        const auto hallStart = std::chrono::steady_clock::now();
        if (!hall.Start(options, strError)) return out;
        const auto start = std::chrono::steady_clock::now();
        out.dHallMs = std::chrono::duration<double, std::milli>(start - hallStart).count();
        if (!hall.LaunchClient(VESK_CLIENT_PROGRAM, strError) ||
            !hall.WaitForEvent([](const HallEvent& e) { return e.eKind == HallEvent::WindowReady; }, 30000)) {
            hall.Stop();
            return out;
        }
        out.dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        out.dFaults = static_cast<double>(MinorFaults(hall.GetClientProcessId()));
        out.dMainCpuMs = MainThreadCpuMs(hall.GetClientProcessId());
        if (bResident) {
            for (int i = 0; i < 500 && m_nLogins.load() == nLoginsBefore; ++i)
                Sleep(10);
            Sleep(200);
            out.nResidentKiB = ResidentKiB(hall.GetClientProcessId());
        }
        hall.Stop();
        return out;
    }

private:
    ServerTransport m_server;
    ServerOptions m_serverOptions;
    std::atomic<int> m_nLogins{0};
};

// One start of the bare program, timed from its creation to its line after the present; -1 when it failed.
// *pdExitMs: from its creation to its end.
double BareStartMs(double* pdExitMs = nullptr)
{
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(VESK_SDL_FRAME_PROGRAM, "sdl-first-frame", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char c = 0;
    const bool bShown = pid > 0 && read(fds[0], &c, 1) == 1;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    close(fds[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    if (pdExitMs)
        *pdExitMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return bShown && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_ClientStartToFirstFrame(benchmark::State& state)
{
    BenchWorld& world = World();
    ClientStarter starter;
    if (!starter.Open(state)) return;
    long nResident = 0;
    double nFaults = 0, nMainCpuMs = 0, nHallMs = 0;
    for (auto _ : state) {
        const ClientStart one = starter.Run(true);
        if (one.dMs < 0) {
            state.SkipWithError("the client did not show its frame");
            return;
        }
        state.SetIterationTime(one.dMs / 1000);
        nFaults += one.dFaults;
        nMainCpuMs += one.dMainCpuMs;
        nResident = one.nResidentKiB;
        nHallMs += one.dHallMs;
    }
    state.counters["resident_KiB"] = static_cast<double>(nResident);
    state.counters["minor_faults"] = benchmark::Counter(nFaults, benchmark::Counter::kAvgIterations);
    state.counters["main_cpu_ms"] = benchmark::Counter(nMainCpuMs, benchmark::Counter::kAvgIterations);
    // What timing from the hall's start would add (as this case did before).
    state.counters["hall_setup_ms"] = benchmark::Counter(nHallMs, benchmark::Counter::kAvgIterations);
    state.SetLabel(world.bHeadless ? "headless display" : "X display");
}
BENCHMARK(BM_ClientStartToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_BareSdlFirstFrame(benchmark::State& state)
{
    BenchWorld& world = World();
    double nExitMs = 0;
    for (auto _ : state) {
        double dExitMs = 0;
        const double ms = BareStartMs(&dExitMs);
        if (ms < 0) {
            state.SkipWithError("the bare program did not show its frame");
            return;
        }
        state.SetIterationTime(ms / 1000);
        nExitMs += dExitMs;
    }
    // To the program's end, as this case timed it before: its display closed and its libraries' ends run.
    state.counters["to_exit_ms"] = benchmark::Counter(nExitMs, benchmark::Counter::kAvgIterations);
    state.SetLabel(world.bHeadless ? "SDL dummy driver" : "X display");
}
BENCHMARK(BM_BareSdlFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The two starts taking turns on the same display (the order swapped every pair, so that neither always meets the
// server just after the other's end), after one start of each that is not counted (the disk's cache, the first
// start's desktop file type): the medians and their ratio, which a slow or fast start of either moves little.
void BM_StartBesideBare(benchmark::State& state)
{
    BenchWorld& world = World();
    ClientStarter starter;
    if (!starter.Open(state)) return;
    const int nPairs = static_cast<int>(state.range(0));
    std::vector<double> client, bare, faults, mainCpu;
    for (auto _ : state) {
        if (starter.Run(false).dMs < 0 || BareStartMs() < 0) {
            state.SkipWithError("a start did not show its frame");
            return;
        }
        for (int i = 0; i < nPairs; ++i) {
            double dBare = -1;
            if (i % 2) dBare = BareStartMs();
            const ClientStart one = starter.Run(false);
            if (i % 2 == 0) dBare = BareStartMs();
            if (one.dMs < 0 || dBare < 0) {
                state.SkipWithError("a start did not show its frame");
                return;
            }
            client.push_back(one.dMs);
            bare.push_back(dBare);
            faults.push_back(one.dFaults);
            mainCpu.push_back(one.dMainCpuMs);
        }
        state.SetIterationTime(Median(client) / 1000);
    }
    const double dClient = Median(client), dBare = Median(bare);
    state.counters["client_ms"] = dClient;
    state.counters["bare_ms"] = dBare;
    state.counters["ratio"] = dBare > 0 ? dClient / dBare : 0;
    state.counters["client_min_ms"] = *std::min_element(client.begin(), client.end());
    state.counters["bare_min_ms"] = *std::min_element(bare.begin(), bare.end());
    state.counters["minor_faults"] = Median(faults);
    state.counters["main_cpu_ms"] = Median(mainCpu);
    state.SetLabel(world.bHeadless ? "headless display" : "X display");
}
BENCHMARK(BM_StartBesideBare)->Arg(10)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void SilentModules(LumadexModules* out, bool withResource)
{
    out->resource = withResource ? new ResourceModule() : nullptr;
    out->object = new ObjectModule();
    out->paint = new GdiPaintModule();
    out->music = nullptr;
    out->input = new InputModule();
}

class CountingHandler : public CGameNotifyHandler {
public:
    void OnNotify(DWORD, const BYTE*, DWORD) override { ++m_nCount; }
    int m_nCount = 0;
};

class BenchApp : public CVeskApp {
public:
    CNotifyHandlerBase* GetNotifyHandler() override { return &m_counter; }
    CountingHandler m_counter;
};

void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

void BM_NotificationToFrameHandler(benchmark::State& state)
{
    World();
    UseHeadlessHere();
    SetLumadexModuleFactory(SilentModules);
    ServerTransport server;
    ServerOptions serverOptions;
    std::memcpy(serverOptions.key, PACKET_KEY, 16);
    std::string strError;
    if (!server.Start(serverOptions, strError)) {
        state.SkipWithError(strError.c_str());
        return;
    }
    RegisterZebSocketWindowClass();
    auto pApp = std::make_unique<BenchApp>();
    CGameRequestSender* pSender = pApp->GetRequestSender();
    pSender->SetPacketKey(PACKET_KEY);
    pSender->InitCodec();
    int nProxyFailed = 0;
    const BOOL bThread = pApp->StartCommThread();
    if (bThread) pSender->SetNotifyThreadId(GetCommThread()->m_nThreadID);
    if (!bThread || !pSender->ConnectServer("", "127.0.0.1", server.GetPort(), &nProxyFailed) ||
        !pApp->CreateMainWindow() || !server.WaitForConnections(1, 5000)) {
        state.SkipWithError("the client could not be set up");
        return;
    }
    const DWORD dwConnection = server.GetConnectionIds().front();
    const BYTE body[136] = {};
    CountingHandler& counter = pApp->m_counter;
    for (auto _ : state) {
        const int nBefore = counter.m_nCount;
        server.PushNotification(dwConnection, NTF_PLAYER_ENTERED, body, sizeof(body));
        while (counter.m_nCount == nBefore) {
            Pump();
            std::this_thread::yield();
        }
    }
    state.SetItemsProcessed(state.iterations());
    if (CGameFrameWnd* pFrame = pApp->GetFrame()) pFrame->DestroyWindow();
    pApp->StopCommThread();
    pSender->Close();
    pApp.reset();
    server.Stop();
}
BENCHMARK(BM_NotificationToFrameHandler)->Unit(benchmark::kMicrosecond);

void BM_BarePostPingPong(benchmark::State& state)
{
    std::atomic<DWORD> dwPeer{0};
    const DWORD dwSelf = GetCurrentThreadId();
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    std::thread peer([&] {
        MSG m;
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
        dwPeer = GetCurrentThreadId();
        while (GetMessage(&m, nullptr, 0, 0) > 0)
            PostThreadMessage(dwSelf, WM_USER + 2, m.wParam, 0);
    });
    while (!dwPeer.load())
        std::this_thread::yield();
    for (auto _ : state) {
        PostThreadMessage(dwPeer, WM_USER + 1, 1, 0);
        GetMessage(&msg, nullptr, 0, 0);
    }
    state.SetItemsProcessed(state.iterations());
    PostThreadMessage(dwPeer, WM_QUIT, 0, 0);
    peer.join();
}
BENCHMARK(BM_BarePostPingPong)->Unit(benchmark::kMicrosecond);

} // namespace
