// vesk-hall --server PROG --client PROG --key-file FILE [--scenario NAME] [--rooms FILE]
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "peers/hall/StandInHall.h"
#include "platform/backend/HeadlessBackend.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: vesk-hall --server PROG --client PROG --key-file FILE "
                         "[--scenario normal|wrong-chair|hall-exit|tournament] [--rooms FILE]\n");
    return 2;
}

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

} // namespace

int main(int argc, char** argv)
{
    HallOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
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
        } else {
            return Usage();
        }
    }
    if (options.strServerProgram.empty() || options.strClientProgram.empty() || options.strKeyFile.empty())
        return Usage();

    // The hall's window is only an endpoint: it needs no display.
    platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    StandInHall hall;
    std::string strError;
    if (!hall.Start(options, strError)) {
        std::fprintf(stderr, "vesk-hall: %s\n", strError.c_str());
        hall.Stop();
        return 1;
    }
    std::printf("vesk-hall: server on 127.0.0.1:%u, client %u started\n", hall.GetServerPort(),
                hall.GetClientProcessId());
    std::fflush(stdout);
    DWORD dwExit = 0;
    for (;;) {
        if (hall.WaitForClientExit(100, &dwExit)) break;
        const timespec poll{0, 0};
        if (sigtimedwait(&signals, nullptr, &poll) > 0) {
            std::printf("vesk-hall: closing\n");
            break;
        }
    }
    hall.Stop();
    return static_cast<int>(dwExit);
}
