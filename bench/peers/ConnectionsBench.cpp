// 10,000 logged-in connections at 2,500 tables of one person (with three lookers) and three computer players,
// the server's transport on its one thread: a version check's round trip from one more client (p50, p99), the
// server's CPU (the process and its busiest thread) and resident memory; then a player's login while 2,000
// silent connections are held. The clients live in a child process of their own: each side has its own
// descriptors (the limit is raised to the hard one, no root needed).
// POSIX first: the wire client's headers before the platform's.
#include "tests/support/RawWireClient.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/protocol/MessageIds.h"
#include "net/protocol/PlatformRecords.h"
#include "peers/server/GameServer.h"
#include "peers/server/ServerTransport.h"

namespace {

constexpr int TABLES = 2500;
constexpr int LOOKERS = 3;
constexpr int SILENT = 2000;
constexpr int PROBES = 2000;
constexpr int LOAD_SECONDS = 10;
const BYTE KEY[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void RaiseDescriptorLimit()
{
    rlimit r{};
    getrlimit(RLIMIT_NOFILE, &r);
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
}

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The CPU seconds of each thread of this process.
std::vector<double> ThreadCpuSeconds()
{
    std::vector<double> out;
    const double dTick = static_cast<double>(sysconf(_SC_CLK_TCK));
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return out;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream stat(std::string("/proc/self/task/") + e->d_name + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        const size_t nParen = text.rfind(')');
        if (nParen == std::string::npos) continue;
        std::vector<std::string> fields;
        size_t i = nParen + 2;
        while (i < text.size() && fields.size() < 15) {
            const size_t j = text.find(' ', i);
            fields.push_back(text.substr(i, j - i));
            i = j == std::string::npos ? text.size() : j + 1;
        }
        if (fields.size() >= 13) out.push_back((std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / dTick);
    }
    closedir(dir);
    return out;
}

double ResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key)
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
    return 0;
}

// A greeted connection from the loopback address 127.2.h.l, one of 60,000.
int Connect(USHORT nPort, int nFrom)
{
    return ConnectGreetedFrom((127u << 24) | (2u << 16) | static_cast<uint32_t>(nFrom % 60000 + 1), nPort);
}

std::vector<BYTE> LoginBody(int32_t nUserId, int32_t nTableNo, int32_t nLookOn)
{
    LoginRecord login = {};
    login.nUserId = nUserId;
    login.nGameId = 7;
    login.nRoomId = 1;
    login.nTableNo = nTableNo;
    login.nLookOn = nLookOn;
    const std::span<const BYTE> bytes = Encode(login);
    return {bytes.begin(), bytes.end()};
}

// The code of the next reply, 0 when none came in time.
DWORD NextReply(RawWireClient& client, int nTimeoutMs = 10000)
{
    const auto end = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (Clock::now() < end) {
        AssembledMessage m;
        if (!client.Receive(m, 100)) continue;
        if (m.dwType != FRAGMENT_TYPE_RESPONSE) continue;
        NetPacketHead head{};
        std::unique_ptr<NetMessage> msg = RawWireClient::Decode(KEY, m, head);
        return msg ? msg->GetId() : 0;
    }
    return 0;
}

struct ClientFigures {
    int nLoggedIn = 0;
    double dLoginSetupS = 0;
    double dLoginSlowestS = 0;
    double dProbeP50 = 0, dProbeP99 = 0, dProbeMax = 0;
    int nSilentHeld = 0;
    double dLoginWithSilentMs = 0, dLoginWithSilentMaxMs = 0;
};

// The child: every client, then the measurements; the figures go back through the pipe.
ClientFigures RunClients(USHORT nPort, int nReport)
{
    ClientFigures f;
    const auto t0 = Clock::now();
    std::vector<std::unique_ptr<RawWireClient>> clients;
    int32_t nUser = 10;
    for (int t = 0; t < TABLES; t++) {
        for (int k = 0; k <= LOOKERS; k++) {
            auto c = std::make_unique<RawWireClient>(nPort, KEY);
            if (!c->Connected() || !c->SendGreeting()) continue;
            const auto s = Clock::now();
            c->SendRequest(REQ_LOGIN_GAME, LoginBody(nUser++, t, k == 0 ? 0 : 1), TRUE);
            // A new player is stored before the reply: under another load of the disk that can take long.
            const DWORD dwCode = NextReply(*c, 30000);
            f.dLoginSlowestS = std::max(f.dLoginSlowestS, std::chrono::duration<double>(Clock::now() - s).count());
            if (dwCode == RPL_LOGIN_210200 || dwCode == RPL_LOGIN_210210 || dwCode == RPL_LOGIN_210220)
                f.nLoggedIn++;
            else if (std::getenv("VESK_BENCH_VERBOSE"))
                std::fprintf(stderr, "login of %d at table %d: %u\n", nUser - 1, t, dwCode);
            // The person presses start: its table plays.
            if (k == 0) {
                IdentityBody start = {};
                start.id = {nUser - 1, 1, t, 0};
                const std::span<const BYTE> bytes = Encode(start);
                c->SendRequest(NTF_PLAYER_STARTED, {bytes.begin(), bytes.end()}, FALSE);
            }
            clients.push_back(std::move(c));
        }
    }
    f.dLoginSetupS = std::chrono::duration<double>(Clock::now() - t0).count();
    // Everything they are sent is read and dropped, on a thread of its own.
    const int ep = epoll_create1(0);
    for (auto& c : clients) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = c->Fd();
        epoll_ctl(ep, EPOLL_CTL_ADD, c->Fd(), &ev);
    }
    std::atomic<bool> bStop{false};
    std::thread drain([&] {
        std::vector<epoll_event> events(1024);
        BYTE buf[65536];
        while (!bStop) {
            const int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), 100);
            for (int i = 0; i < n; i++)
                while (::recv(events[i].data.fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
                }
        }
    });
    // The load settles, then one more client checks the version again and again.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (::write(nReport, "L", 1) != 1) return f;
    {
        RawWireClient probe(nPort, KEY);
        probe.SendGreeting();
        // Logged in, at a table of its own, so that the login deadline leaves it alone.
        probe.SendRequest(REQ_LOGIN_GAME, LoginBody(800000, TABLES + 50, 0), TRUE);
        NextReply(probe, 30000);
        std::vector<double> times;
        for (int i = 0; i < PROBES; i++) {
            const auto s = Clock::now();
            probe.SendRequest(REQ_CHECK_VERSION, {}, TRUE);
            if (NextReply(probe, 5000) == 0) break;
            times.push_back(Ms(Clock::now() - s));
            std::this_thread::sleep_for(std::chrono::milliseconds(LOAD_SECONDS * 1000 / PROBES));
        }
        std::sort(times.begin(), times.end());
        if (!times.empty()) {
            f.dProbeP50 = times[times.size() / 2];
            f.dProbeP99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
            f.dProbeMax = times.back();
        }
    }
    if (::write(nReport, "P", 1) != 1) return f;
    // 2,000 connections that greet and say nothing more, from 125 addresses; then players log in.
    std::vector<int> silent;
    for (int i = 0; i < SILENT; i++) {
        const int fd = Connect(nPort, i / 16);
        if (fd >= 0) silent.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    f.nSilentHeld = static_cast<int>(silent.size());
    std::vector<double> logins;
    for (int i = 0; i < 20; i++) {
        const auto s = Clock::now();
        RawWireClient player(nPort, KEY);
        player.SendGreeting();
        player.SendRequest(REQ_LOGIN_GAME, LoginBody(900000 + i, TABLES + i, 0), TRUE);
        const DWORD dwCode = NextReply(player, 5000);
        logins.push_back(dwCode == RPL_LOGIN_210200 ? Ms(Clock::now() - s) : 1e9);
    }
    if (std::getenv("VESK_BENCH_VERBOSE"))
        for (double d : logins)
            std::fprintf(stderr, "login with silent ones: %.1f ms\n", d);
    std::sort(logins.begin(), logins.end());
    f.dLoginWithSilentMs = logins[logins.size() / 2];
    f.dLoginWithSilentMaxMs = logins.back();
    for (int fd : silent)
        ::close(fd);
    bStop = true;
    drain.join();
    return f;
}

void BM_TenThousandConnections(benchmark::State& state)
{
    RaiseDescriptorLimit();
    char szFolder[] = "/tmp/vesk-bench-XXXXXX";
    if (!mkdtemp(szFolder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string strFolder = szFolder;
    {
        std::ofstream rooms(strFolder + "/rooms.ini");
        rooms << "[Server]\nMaxConnections=12000\nMaxPending=4096\nPendingPerPeer=16\nMaxLookers=8\n"
                 "IdleSeconds=86400\nLoginSeconds=10\n[Room1]\nTables="
              << TABLES + 100 << "\n";
        // The shortest waits, so that a person who never acts holds its table as little as may be.
        std::ofstream ini(strFolder + "/VeskSvr.ini");
        for (const char* pszSection : {"throwwait", "flingwait", "collectwait"}) {
            ini << "[" << pszSection << "]\n";
            for (int t = 0; t < TABLES + 100; t++)
                ini << t << "=5\n";
        }
    }
    for (auto _ : state) {
        GameServerOptions game;
        std::string error;
        if (!game.rooms.Load(strFolder + "/rooms.ini", error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        game.strDatabasePath = strFolder + "/players.db";
        game.bSeeded = true;
        game.nSeed = 3;
        game.strServerIni = strFolder + "/VeskSvr.ini";
        if (std::getenv("VESK_BENCH_VERBOSE"))
            game.log = [](const std::string& line) {
                if (line.find("choice") == std::string::npos) std::fprintf(stderr, "server: %s\n", line.c_str());
            };
        ServerTransport transport;
        GameServer server;
        ServerOptions options;
        std::memcpy(options.key, KEY, 16);
        if (!server.Start(game, &transport, error) || !transport.Start(options, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        int report[2], figures[2];
        if (pipe(report) != 0 || pipe(figures) != 0) break;
        const pid_t pid = fork();
        if (pid == 0) {
            close(report[0]);
            close(figures[0]);
            RaiseDescriptorLimit();
            const ClientFigures f = RunClients(transport.GetPort(), report[1]);
            ssize_t n = ::write(figures[1], &f, sizeof f);
            _exit(n == sizeof f ? 0 : 1);
        }
        close(report[1]);
        close(figures[1]);
        char c = 0;
        // The clients are in and their tables play: the server's CPU while the probe runs.
        const bool bLoaded = read(report[0], &c, 1) == 1 && c == 'L';
        const double dCpu0 = CpuSeconds();
        const std::vector<double> threads0 = ThreadCpuSeconds();
        const auto t0 = Clock::now();
        const ULONGLONG nTurns0 = transport.GetStats().nPollTurns;
        const bool bProbed = bLoaded && read(report[0], &c, 1) == 1 && c == 'P';
        const double dWall = std::chrono::duration<double>(Clock::now() - t0).count();
        const double dCpu = CpuSeconds() - dCpu0;
        const std::vector<double> threads1 = ThreadCpuSeconds();
        const ULONGLONG nTurns = transport.GetStats().nPollTurns - nTurns0;
        const double dRss = ResidentMegabytes();
        double dBusiest = 0;
        for (size_t i = 0; i < threads1.size() && i < threads0.size(); i++)
            dBusiest = std::max(dBusiest, threads1[i] - threads0[i]);
        ClientFigures f;
        const bool bFigures = read(figures[0], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
        int status = 0;
        waitpid(pid, &status, 0);
        close(report[0]);
        close(figures[0]);
        transport.Stop();
        server.Stop();
        if (!bProbed || !bFigures) {
            state.SkipWithError("the clients did not finish");
            break;
        }
        state.counters["logged_in"] = f.nLoggedIn;
        state.counters["login_setup_s"] = f.dLoginSetupS;
        state.counters["login_slowest_s"] = f.dLoginSlowestS;
        state.counters["probe_p50_ms"] = f.dProbeP50;
        state.counters["probe_p99_ms"] = f.dProbeP99;
        state.counters["probe_max_ms"] = f.dProbeMax;
        state.counters["server_cpu_pct"] = dWall > 0 ? 100 * dCpu / dWall : 0;
        state.counters["busiest_thread_cpu_pct"] = dWall > 0 ? 100 * dBusiest / dWall : 0;
        state.counters["wakeups_per_s"] = dWall > 0 ? nTurns / dWall : 0;
        state.counters["rss_MB"] = dRss;
        state.counters["silent_held"] = f.nSilentHeld;
        state.counters["login_with_silent_ms"] = f.dLoginWithSilentMs;
        state.counters["login_with_silent_max_ms"] = f.dLoginWithSilentMaxMs;
    }
    for (const char* pszName : {"/players.db", "/players.db-wal", "/players.db-shm", "/rooms.ini", "/VeskSvr.ini"})
        std::remove((strFolder + pszName).c_str());
    rmdir(szFolder);
}

} // namespace

BENCHMARK(BM_TenThousandConnections)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
