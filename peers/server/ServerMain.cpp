// vesk-server --port PORT --key-file FILE [--host ADDRESS] [--db PATH] [--bots N] [--bot-tables N] [--seed S]
//             [--think-ms MS] [--rooms FILE] [--server-ini FILE] [--greeting-timeout S] [--idle-timeout S]
//             [--notice TEXT] [--notice-file FILE]
// vesk-server [--db PATH] --set-protection-password USER   (the password on standard input)
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "net/ZebKeyFile.h"
#include "peers/server/GameServer.h"
#include "peers/server/LotteryService.h"
#include "peers/server/ProtectionPassword.h"
#include "peers/server/ServerTransport.h"
#include "platform/base/CodePage.h"
#include "platform/base/Path.h"

namespace {

const char USAGE[] = "usage: vesk-server --port PORT --key-file FILE [--host ADDRESS] [--db PATH] [--bots N]\n"
                     "                   [--bot-tables N] [--seed S] [--think-ms MS] [--rooms FILE]\n"
                     "                   [--server-ini FILE] [--greeting-timeout S] [--idle-timeout S]\n"
                     "                   [--notice TEXT] [--notice-file FILE]\n"
                     "       vesk-server [--db PATH] --set-protection-password USER < password\n";

// A command line that cannot be followed: one line that names the option, status 2.
int UsageError(const std::string& strWhat)
{
    std::fprintf(stderr, "vesk-server: %s (--help lists the options)\n", strWhat.c_str());
    return 2;
}

// The operator's notices: every line added to the file (UTF-8) goes to the board over the table, a line that
// begins with "page:" as the address of a page the clients open. What the file held at the start is not sent.
class NoticeFile {
public:
    explicit NoticeFile(std::string strPath) : m_strPath(std::move(strPath))
    {
        struct stat st {};
        // If the file does not exist yet the offset stays 0, and all that is later written to it
        // counts as new.
        if (::stat(m_strPath.c_str(), &st) == 0) m_nOffset = st.st_size;
    }
    void Poll(GameServer& server)
    {
        struct stat st {};
        if (::stat(m_strPath.c_str(), &st) != 0) return;
        if (st.st_size < m_nOffset) m_nOffset = 0; // the file was cut or replaced
        if (st.st_size == m_nOffset) return;
        std::ifstream in(m_strPath, std::ios::binary);
        in.seekg(m_nOffset);
        // One poll reads at most 65536 bytes; the rest waits for the next.
        std::string strChunk(static_cast<size_t>(std::min<off_t>(st.st_size - m_nOffset, 1 << 16)), '\0');
        in.read(strChunk.data(), static_cast<std::streamsize>(strChunk.size()));
        // The file may have shrunk since stat, so the string is cut to what was really read.
        strChunk.resize(static_cast<size_t>(in.gcount()));
        const size_t nEnd = strChunk.rfind('\n');
        if (nEnd == std::string::npos) return; // a line still being written
        // The offset moves only past the last newline. From "one\ntwo\nthr" nEnd is 7, the offset
        // grows by 8, and "thr" is read again once its line is complete.
        m_nOffset += static_cast<off_t>(nEnd + 1);
        size_t nFrom = 0;
        // nEnd is itself a newline, so find succeeds on each pass and the loop ends with nFrom at
        // nEnd + 1.
        while (nFrom <= nEnd) {
            size_t nLine = strChunk.find('\n', nFrom);
            std::string strLine = strChunk.substr(nFrom, nLine - nFrom);
            nFrom = nLine + 1;
            if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
            ServerNoticeKind eKind = ServerNoticeKind::Board;
            // Searching backwards from position 0 can match only at the start of the line.
            if (strLine.rfind("page:", 0) == 0) {
                eKind = ServerNoticeKind::Page;
                strLine.erase(0, 5);
            }
            // Blank lines, and "page:" with nothing after it, send nothing.
            if (!strLine.empty()) server.SendServerNotice(Utf8ToGbk(strLine), eKind);
        }
    }

private:
    std::string m_strPath;
    off_t m_nOffset = 0;
};

// The whole text must be a number: "12x" leaves end at the x and is refused. n is written even on
// false, so callers use it only after true.
bool ParseNumber(const std::string& text, long long nMin, long long nMax, long long& n)
{
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would make
    // a good number fail.
    errno = 0;
    n = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0' && errno == 0 && n >= nMin && n <= nMax;
}

// The players' database lives in the server's data folder unless --db names another file.
std::string DefaultDatabasePath()
{
    std::string strFolder = GetUserDataFolderPosix();
    // Without a user data folder the database goes into the working directory.
    if (strFolder.empty()) return "players.db";
    // The result of mkdir is not tested, because it also fails when the folder is already there.
    // Mode 0700 keeps other users of the machine out.
    strFolder += "/server";
    ::mkdir(strFolder.c_str(), 0700);
    return strFolder + "/players.db";
}

// Reads the password from standard input, unechoed at a terminal, and stores its hash; it is never printed.
int SetProtectionPassword(const std::string& strDatabase, int32_t nUserId)
{
    termios saved{};
    // With a pipe or a file as input there is no prompt and no echo to change. tcgetattr must
    // succeed too, as the saved settings are put back below.
    const bool bTerminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (bTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        std::fprintf(stderr, "protection password: ");
    }
    char szLine[64] = {};
    const bool bRead = std::fgets(szLine, sizeof szLine, stdin) != nullptr;
    // The settings go back before anything can return, or the shell would be left without echo.
    // The newline stands in for the Enter that was not shown.
    if (bTerminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
    // End of input without a line gives an empty password, which is passed on like any other.
    std::string strPassword = bRead ? szLine : "";
    while (!strPassword.empty() && (strPassword.back() == '\n' || strPassword.back() == '\r')) strPassword.pop_back();
    std::memset(szLine, 0, sizeof szLine);
    std::string strError;
    const bool bStored = StoreProtectionPassword(strDatabase, nUserId, strPassword, strError);
    std::fill(strPassword.begin(), strPassword.end(), '\0');
    if (!bStored) {
        std::fprintf(stderr, "vesk-server: %s\n", strError.c_str());
        return 1;
    }
    return 0;
}

} // namespace

// Reads the command line, loads keys and rooms, starts the game server, the lottery and the
// transport, then waits for a signal. The status is 2 for a bad command line, 1 when loading,
// starting or storing the password fails, and 0 otherwise.
int main(int argc, char** argv)
{
    ServerOptions options;
    GameServerOptions game;
    std::string strKeyFile, strRooms, strDatabase, strNoticeFile;
    bool bPort = false;
    long long nPasswordUser = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        static const char* const kOptions[] = {"--port",         "--key-file",  "--host",         "--db",
                                               "--bots",         "--bot-tables", "--seed",        "--think-ms",
                                               "--rooms",        "--server-ini", "--greeting-timeout",
                                               "--idle-timeout", "--notice",     "--notice-file", "--set-protection-password"};
        // Tested before the value is fetched, so a mistyped last option is reported as unknown.
        // The final else below relies on this list: a name added here without its own branch would
        // be handled as --set-protection-password.
        if (std::find(std::begin(kOptions), std::end(kOptions), arg) == std::end(kOptions))
            return UsageError("unknown option " + arg);
        // Each listed option takes the next argument as its value, whatever it looks like: in
        // "--port --db" the text "--db" is the port and fails as a number.
        if (i + 1 >= argc) return UsageError(arg + " needs a value");
        const std::string value = argv[++i];
        long long n = 0;
        // Prints the error itself, so a caller only has to return 2. The bounds given at each call
        // also keep the casts that follow from losing digits.
        auto number = [&](long long nMin, long long nMax, long long& nOut) {
            if (ParseNumber(value, nMin, nMax, nOut)) return true;
            UsageError(arg + " takes a whole number from " + std::to_string(nMin) + " to " + std::to_string(nMax) +
                       ", not '" + value + "'");
            return false;
        };
        if (arg == "--port") {
            if (!number(0, 65535, n)) return 2;
            options.nPort = static_cast<USHORT>(n);
            // Port 0 is accepted, so a flag and not the number records that the option was given.
            bPort = true;
        } else if (arg == "--key-file") {
            strKeyFile = value;
        } else if (arg == "--host") {
            options.strHost = value;
        } else if (arg == "--db") {
            // An empty name would quietly fall back to the shared default file.
            if (value.empty()) return UsageError("--db needs a file name");
            strDatabase = value;
        } else if (arg == "--bots") {
            if (!number(0, 3, n)) return 2;
            game.nBotChairs = static_cast<int>(n);
        } else if (arg == "--bot-tables") {
            if (!number(0, 10000, n)) return 2;
            game.nBotTables = static_cast<int>(n);
        } else if (arg == "--seed") {
            if (!number(0, INT64_MAX, n)) return 2;
            // Tells a given seed of 0 from no seed at all.
            game.bSeeded = true;
            game.nSeed = static_cast<uint64_t>(n);
        } else if (arg == "--think-ms") {
            if (!number(0, 60000, n)) return 2;
            game.dwThinkMs = static_cast<DWORD>(n);
        } else if (arg == "--rooms") {
            strRooms = value;
        } else if (arg == "--server-ini") {
            struct stat st {};
            // Tested at once, so a wrong path stops the start with its name in the message;
            // S_ISREG also refuses a folder.
            if (::stat(value.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                std::fprintf(stderr, "vesk-server: --server-ini: no settings file %s\n", value.c_str());
                return 1;
            }
            game.strServerIni = value;
        } else if (arg == "--greeting-timeout") {
            if (!number(0, 86400, n)) return 2;
            // The upper bound of one day gives 86400000 milliseconds, which fits a DWORD.
            options.dwGreetingTimeoutMs = static_cast<DWORD>(n) * 1000;
        } else if (arg == "--notice") {
            game.strWelcomeNotice = Utf8ToGbk(value);
        } else if (arg == "--notice-file") {
            strNoticeFile = value;
        } else if (arg == "--idle-timeout") {
            if (!number(0, 86400, n)) return 2;
            options.dwIdleTimeoutMs = static_cast<DWORD>(n) * 1000;
        } else {
            // The lower bound of 1 leaves 0 free to mean that no password is to be set, which is
            // how the test after the loop reads it.
            if (!number(1, INT32_MAX, nPasswordUser)) return 2;
        }
    }
    // Comes before the tests for port and key file, since this mode starts no server and needs
    // neither.
    if (nPasswordUser)
        return SetProtectionPassword(strDatabase.empty() ? DefaultDatabasePath() : strDatabase,
                                     static_cast<int32_t>(nPasswordUser));
    if (!bPort) return UsageError("--port is needed");
    if (strKeyFile.empty()) return UsageError("--key-file is needed");

    CZebKeyFile keys;
    std::string strError;
    if (!keys.Load(strKeyFile, strError)) {
        std::fprintf(stderr, "vesk-server: %s\n", strError.c_str());
        return 1;
    }
    // The size of options.key sets the length, so GetPacketKey must point to at least that many
    // bytes.
    std::memcpy(options.key, keys.GetPacketKey(), sizeof(options.key));
    if (!strRooms.empty() && !game.rooms.Load(strRooms, strError)) {
        std::fprintf(stderr, "vesk-server: %s\n", strError.c_str());
        return 1;
    }
    // front needs a list with at least one room in it.
    const RoomDefinition& first = game.rooms.GetRooms().front();
    // With 20 tables in the first room, --bot-tables 20 passes and 21 is refused; a match room
    // takes none.
    if (game.nBotTables > 0 && (first.IsMatchRoom() || game.nBotTables > first.nTables))
        return UsageError("--bot-tables " + std::to_string(game.nBotTables) + ": the first room has " +
                          (first.IsMatchRoom() ? std::string("no tables for computer players")
                                               : std::to_string(first.nTables) + " tables"));
    game.strDatabasePath = strDatabase.empty() ? DefaultDatabasePath() : strDatabase;
    game.log = [](const std::string& line) { std::fprintf(stderr, "vesk-server: %s\n", line.c_str()); };

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must come before any thread is started, because new threads inherit the mask. The two
    // signals then stay pending until sigtimedwait takes them, instead of ending the process
    // without the stops below.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the other side has closed then returns an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    // Declared before gameServer, which is given its address, and so destroyed after it.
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
    // The transport starts last, so that the game server and the lottery are in place before
    // clients can connect. If it fails, the running game server has to be stopped first.
    if (!server.Start(options, strError)) {
        std::fprintf(stderr, "vesk-server: %s\n", strError.c_str());
        gameServer.Stop();
        return 1;
    }
    // The port comes from the started transport and not from options, where it may be 0. The flush
    // matters when the output is a pipe, as the line would otherwise stay in the buffer.
    std::printf("vesk-server listening on %s:%u\n", options.strHost.c_str(), server.GetPort());
    std::fflush(stdout);
    // Made only now, so lines written to the file during the start count as old and are not sent.
    std::unique_ptr<NoticeFile> pNotices = strNoticeFile.empty() ? nullptr : std::make_unique<NoticeFile>(strNoticeFile);
    for (;;) {
        const timespec second{1, 0};
        // Gives the signal's number, or -1 when the second has passed. The timeout thus sets the
        // pace at which the notice file is polled.
        if (sigtimedwait(&signals, nullptr, &second) > 0) break;
        if (pNotices) pNotices->Poll(gameServer);
    }
    // The transport stops first, so that no more requests come in while the game server shuts
    // down.
    server.Stop();
    gameServer.Stop();
    return 0;
}
