// vesk-server --port PORT --key-file FILE [--host ADDRESS] [--greeting-timeout S] [--idle-timeout S]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net/ZebKeyFile.h"
#include "peers/server/ServerTransport.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: vesk-server --port PORT --key-file FILE [--host ADDRESS] [--greeting-timeout SECONDS]"
                         " [--idle-timeout SECONDS]\n");
    return 2;
}

bool ParseSeconds(const std::string& value, DWORD& dwMs)
{
    char* end = nullptr;
    long n = std::strtol(value.c_str(), &end, 10);
    if (!end || *end || n < 0 || n > 86400) return false;
    dwMs = static_cast<DWORD>(n) * 1000;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    ServerOptions options;
    std::string strKeyFile;
    bool bPort = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        std::string value = argv[++i];
        if (arg == "--port") {
            char* end = nullptr;
            long port = std::strtol(value.c_str(), &end, 10);
            if (!end || *end || port < 0 || port > 65535) return Usage();
            options.nPort = static_cast<USHORT>(port);
            bPort = true;
        } else if (arg == "--key-file") {
            strKeyFile = value;
        } else if (arg == "--host") {
            options.strHost = value;
        } else if (arg == "--greeting-timeout") {
            if (!ParseSeconds(value, options.dwGreetingTimeoutMs)) return Usage();
        } else if (arg == "--idle-timeout") {
            if (!ParseSeconds(value, options.dwIdleTimeoutMs)) return Usage();
        } else {
            return Usage();
        }
    }
    if (!bPort || strKeyFile.empty()) return Usage();

    CZebKeyFile keys;
    std::string strError;
    if (!keys.Load(strKeyFile, strError)) {
        std::fprintf(stderr, "vesk-server: %s\n", strError.c_str());
        return 1;
    }
    std::memcpy(options.key, keys.GetPacketKey(), sizeof(options.key));

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    ServerTransport server;
    server.SetLogHandler([](const std::string& line) { std::fprintf(stderr, "vesk-server: %s\n", line.c_str()); });
    if (!server.Start(options, strError)) {
        std::fprintf(stderr, "vesk-server: %s\n", strError.c_str());
        return 1;
    }
    std::printf("vesk-server listening on %s:%u\n", options.strHost.c_str(), server.GetPort());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&signals, &sig);
    server.Stop();
    return 0;
}
