// vesk-hall --client PROG --key-file FILE (--server PROG [server options] | --port PORT) [seat options]
//           [--scenario NAME] [--rooms FILE]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "peers/hall/StandInHall.h"
#include "peers/server/RoomConfig.h"
#include "platform/base/CodePage.h"
#include "platform/backend/HeadlessBackend.h"

namespace {

// Its result is the exit status for a bad command line; main returns 1 when nothing could be
// started and 3 for an unclean end.
int Usage()
{
    std::fprintf(stderr,
                 "usage: vesk-hall --client PROG --key-file FILE (--server PROG | --port PORT)\n"
                 "                 [--server-port PORT] [--db PATH] [--bots N] [--think-ms MS] [--seed S]\n"
                 "                 [--user ID] [--table N] [--chair N] [--look-on] [--name NAME]\n"
                 "                 [--scenario normal|wrong-chair|hall-exit|tournament] [--rooms FILE]\n"
                 "                 [--server-ini FILE] [--bot-tables N]\n");
    return 2;
}

// The whole text must be the number: "12x" fails because strtol stops at the x. n is written even
// on failure, so callers use it only after true.
bool ParseNumber(const std::string& text, long nMin, long nMax, long& n)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an older error would otherwise
    // reject a good number.
    errno = 0;
    n = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0' && errno == 0 && n >= nMin && n <= nMax;
}

// Names match exactly, case included; an unknown one leaves *pOut as it was.
bool ParseScenario(const std::string& name, HallScenario* pOut)
{
    static const std::pair<const char*, HallScenario> names[] = {{"normal", HallScenario::Normal},
                                                                 {"wrong-chair", HallScenario::WrongChair},
                                                                 {"hall-exit", HallScenario::HallExit},
                                                                 {"tournament", HallScenario::Tournament}};
    for (const auto& [text, scenario] : names) {
        if (name == text) {
            *pOut = scenario;
            return true;
        }
    }
    return false;
}

// Whether a server takes connections at the port of this machine.
bool ServerAnswers(USHORT nPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(nPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A real connection is made and closed without sending anything, so the server sees a short,
    // silent client.
    const bool bConnected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return bConnected;
}

} // namespace

// Checks the whole command line before it starts anything, then waits until the client exits or a
// signal asks for the end. Stop runs on both ways out, and the exit status is the client's own
// where it has one to report.
int main(int argc, char** argv)
{
    HallOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The one option without a value, so it is handled before the next argument is taken.
        if (arg == "--look-on") {
            options.bLookOn = TRUE;
            continue;
        }
        // Every other option needs a value; an unknown word at the end of the line also stops
        // here.
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        long n = 0;
        if (arg == "--server") {
            options.strServerProgram = value;
        } else if (arg == "--client") {
            options.strClientProgram = value;
        } else if (arg == "--key-file") {
            options.strKeyFile = value;
        } else if (arg == "--rooms") {
            options.strRoomsFile = value;
        } else if (arg == "--scenario") {
            if (!ParseScenario(value, &options.eScenario)) return Usage();
        } else if (arg == "--port" || arg == "--server-port") {
            // --server-port may be 0 but --port may not, because a zero nServerPort is read below
            // as "no port given".
            if (!ParseNumber(value, arg == "--port" ? 1 : 0, 65535, n)) return Usage();
            (arg == "--port" ? options.nServerPort : options.nServerListenPort) = static_cast<USHORT>(n);
        } else if (arg == "--db" || arg == "--bots" || arg == "--think-ms" || arg == "--seed" ||
                   arg == "--server-ini" || arg == "--bot-tables") {
            // The server checks these itself.
            options.serverArgs.push_back(arg);
            // Option and value are pushed as a pair, so the server gets them in the order they
            // were typed.
            options.serverArgs.push_back(value);
        } else if (arg == "--user") {
            if (!ParseNumber(value, 1, 99999999, n)) return Usage();
            options.nUserId = static_cast<int>(n);
        } else if (arg == "--table") {
            // A coarse bound only; the room's own table count is checked once the rooms are
            // loaded.
            if (!ParseNumber(value, 1, 10000, n)) return Usage();
            options.nTableNo = static_cast<int>(n);
        } else if (arg == "--chair") {
            if (!ParseNumber(value, 0, 3, n)) return Usage();
            options.nChairNo = static_cast<int>(n);
        } else if (arg == "--name") {
            bool bLossless = false;
            // The limit counts GBK bytes, not typed ones: four Chinese characters are 12 bytes in
            // UTF-8 but 8 here. A character GBK lacks makes the conversion lossy and the name is
            // refused.
            options.strPlayerName = Utf8ToGbk(value, &bLossless);
            if (!bLossless || options.strPlayerName.empty() || options.strPlayerName.size() >= static_cast<size_t>(PLAYER_NAME_SIZE)) {
                std::fprintf(stderr, "vesk-hall: the name must be 1 to %zu bytes of GBK text\n", static_cast<size_t>(PLAYER_NAME_SIZE - 1));
                return 2;
            }
        } else {
            return Usage();
        }
    }
    // One hall starts the server; the others name the port it listens on.
    if (options.strServerProgram.empty() == (options.nServerPort == 0)) return Usage();
    if (options.strClientProgram.empty() || options.strKeyFile.empty()) return Usage();
    // The start-up data seats the player at a table of the room: one the room has.
    RoomConfig rooms;
    std::string strRoomsError;
    // Without --rooms the list stays as RoomConfig constructs it.
    if (!options.strRoomsFile.empty() && !rooms.Load(options.strRoomsFile, strRoomsError)) {
        std::fprintf(stderr, "vesk-hall: %s\n", strRoomsError.c_str());
        return 2;
    }
    const RoomDefinition* pRoom = rooms.FindRoom(options.nRoomId);
    // A room id that is not in the list skips this check.
    if (pRoom && options.nTableNo > pRoom->nTables) {
        std::fprintf(stderr, "vesk-hall: --table %d: room %d has %d tables\n", options.nTableNo, options.nRoomId,
                     pRoom->nTables);
        return 2;
    }
    // Asked only when joining a running server, and before the hall starts, so the message that
    // nothing was started holds.
    if (options.nServerPort != 0 && !ServerAnswers(options.nServerPort)) {
        std::fprintf(stderr, "vesk-hall: no server answers on 127.0.0.1:%u; nothing was started\n",
                     options.nServerPort);
        return 1;
    }

    // The hall's window is only an endpoint: it needs no display.
    platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before the hall starts, so threads created later inherit the mask and the signals
    // stay pending for sigtimedwait below.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A write to a closed connection then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    StandInHall hall;
    std::string strError;
    if (!hall.Start(options, strError)) {
        std::fprintf(stderr, "vesk-hall: %s\n", strError.c_str());
        // Stop also follows a failed Start, which may have got part of the way.
        hall.Stop();
        return 1;
    }
    std::printf("vesk-hall: server on 127.0.0.1:%u, client %u started\n", hall.GetServerPort(),
                hall.GetClientProcessId());
    // Output to a pipe is held back in a buffer; a program waiting for this line would not see it
    // otherwise.
    std::fflush(stdout);
    // Stays 0 when a signal ends the loop before the client has exited.
    DWORD dwExit = 0;
    for (;;) {
        // The wait of up to 100 ms paces the loop; the signal check below does not wait, so a
        // signal is noticed at the next round.
        if (hall.WaitForClientExit(100, &dwExit)) break;
        const timespec poll{0, 0};
        if (sigtimedwait(&signals, nullptr, &poll) > 0) {
            std::printf("vesk-hall: closing\n");
            break;
        }
    }
    hall.Stop();
    // Read after Stop, so that the shutdown is covered too.
    if (!hall.GetUncleanEnd().empty()) {
        std::fprintf(stderr, "vesk-hall: %s\n", hall.GetUncleanEnd().c_str());
        // The client's own nonzero status goes first; 3 stands for an unclean end without one.
        return dwExit != 0 ? static_cast<int>(dwExit) : 3;
    }
    std::printf("vesk-hall: the client and the server ended cleanly\n");
    return static_cast<int>(dwExit);
}
