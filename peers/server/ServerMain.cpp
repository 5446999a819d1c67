// vesk-server --port PORT --key-file FILE [--host ADDRESS] [--db PATH] [--bots N] [--bot-tables N] [--seed S]
//             [--think-ms MS] [--rooms FILE] [--server-ini FILE] [--greeting-timeout S] [--idle-timeout S]
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net/ZebKeyFile.h"
#include "peers/server/GameServer.h"
#include "peers/server/LotteryService.h"
#include "peers/server/ServerTransport.h"
#include "platform/base/Path.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: vesk-server --port PORT --key-file FILE [--host ADDRESS] [--db PATH] [--bots N]\n"
                         "                   [--bot-tables N] [--seed S] [--think-ms MS] [--rooms FILE]\n"
                         "                   [--server-ini FILE] [--greeting-timeout S] [--idle-timeout S]\n");
    return 2;
}

bool ParseNumber(const std::string& text, long long nMin, long long nMax, long long& n)
{
    char* end = nullptr;
    errno = 0;
    n = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0' && errno == 0 && n >= nMin && n <= nMax;
}

// The players' database lives in the server's data folder unless --db names another file.
std::string DefaultDatabasePath()
{
    std::string strFolder = GetUserDataFolderPosix();
    if (strFolder.empty()) return "players.db";
    strFolder += "/server";
    ::mkdir(strFolder.c_str(), 0700);
    return strFolder + "/players.db";
}

} // namespace

int main(int argc, char** argv)
{
    ServerOptions options;
    GameServerOptions game;
    std::string strKeyFile, strRooms, strDatabase;
    bool bPort = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        std::string value = argv[++i];
        long long n = 0;
        if (arg == "--port") {
            if (!ParseNumber(value, 0, 65535, n)) return Usage();
            options.nPort = static_cast<USHORT>(n);
            bPort = true;
        } else if (arg == "--key-file") {
            strKeyFile = value;
        } else if (arg == "--host") {
            options.strHost = value;
        } else if (arg == "--db") {
            strDatabase = value;
        } else if (arg == "--bots") {
            if (!ParseNumber(value, 0, 3, n)) return Usage();
            game.nBotChairs = static_cast<int>(n);
        } else if (arg == "--bot-tables") {
            if (!ParseNumber(value, 0, 10000, n)) return Usage();
            game.nBotTables = static_cast<int>(n);
        } else if (arg == "--seed") {
            if (!ParseNumber(value, 0, INT64_MAX, n)) return Usage();
            game.bSeeded = true;
            game.nSeed = static_cast<uint64_t>(n);
        } else if (arg == "--think-ms") {
            if (!ParseNumber(value, 0, 60000, n)) return Usage();
            game.dwThinkMs = static_cast<DWORD>(n);
        } else if (arg == "--rooms") {
            strRooms = value;
        } else if (arg == "--server-ini") {
            game.strServerIni = value;
        } else if (arg == "--greeting-timeout") {
            if (!ParseNumber(value, 0, 86400, n)) return Usage();
            options.dwGreetingTimeoutMs = static_cast<DWORD>(n) * 1000;
        } else if (arg == "--idle-timeout") {
            if (!ParseNumber(value, 0, 86400, n)) return Usage();
            options.dwIdleTimeoutMs = static_cast<DWORD>(n) * 1000;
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
    if (!strRooms.empty() && !game.rooms.Load(strRooms, strError)) {
        std::fprintf(stderr, "vesk-server: %s\n", strError.c_str());
        return 1;
    }
    game.strDatabasePath = strDatabase.empty() ? DefaultDatabasePath() : strDatabase;
    game.log = [](const std::string& line) { std::fprintf(stderr, "vesk-server: %s\n", line.c_str()); };

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    ServerTransport server;
    server.SetLogHandler([](const std::string& line) { std::fprintf(stderr, "vesk-server: %s\n", line.c_str()); });
    GameServer gameServer;
    if (!gameServer.Start(game, &server, strError)) {
        std::fprintf(stderr, "vesk-server: %s\n", strError.c_str());
        return 1;
    }
    // The lottery keeps its records beside the players'.
    LotteryService lottery;
    LotteryOptions lotteryOptions;
    lotteryOptions.strDatabasePath = game.strDatabasePath;
    if (!lottery.Install(gameServer, lotteryOptions, strError)) {
        std::fprintf(stderr, "vesk-server: %s\n", strError.c_str());
        gameServer.Stop();
        return 1;
    }
    if (!server.Start(options, strError)) {
        std::fprintf(stderr, "vesk-server: %s\n", strError.c_str());
        gameServer.Stop();
        return 1;
    }
    std::printf("vesk-server listening on %s:%u\n", options.strHost.c_str(), server.GetPort());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&signals, &sig);
    server.Stop();
    gameServer.Stop();
    return 0;
}
