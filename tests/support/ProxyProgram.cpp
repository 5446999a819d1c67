/*
 * Runs a proxy server as a child process. Start finds the program and makes up to three attempts:
 * each picks a port, and Spawn writes the configuration, launches the child and waits until the
 * port accepts a connection. m_pid and m_nPort hold the running child between calls, and a failed
 * attempt goes through Stop before the next one. The child's output collects in proxy.log in the
 * temporary folder, from which ReadLog fills the error texts.
 */
#include "tests/support/ProxyProgram.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program; Spawn passes it on so that the child gets the
// test's environment.
extern char** environ;

namespace {

const char* ProgramName(ProxyProgram::Kind kind)
{
    switch (kind) {
    case ProxyProgram::Kind::Dante:
        return "danted";
    case ProxyProgram::Kind::MicroSocks:
        return "microsocks";
    case ProxyProgram::Kind::TinyProxy:
        return "tinyproxy";
    }
    return "";
}

// The program on PATH or in the system folders a user's PATH may leave out.
std::string FindProgram(const std::string& strName)
{
    std::string strPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Appended last, so a program found through PATH itself wins.
    strPath += ":/usr/sbin:/sbin:/usr/local/sbin:/usr/bin:/bin";
    std::istringstream folders(strPath);
    std::string strFolder;
    while (std::getline(folders, strFolder, ':')) {
        // An unset PATH makes the first field empty; without this skip it would become "/" plus
        // the name, a file in the root folder.
        if (strFolder.empty()) continue;
        const std::string strFile = strFolder + "/" + strName;
        if (::access(strFile.c_str(), X_OK) == 0) return strFile;
    }
    return "";
}

} // namespace

// The program binds the port a moment later; a start that loses the race to another is retried.
unsigned short ProxyProgram::UnusedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof(a);
    unsigned short nPort = 0;
    // The address still has port 0, so bind lets the kernel choose a free one and getsockname
    // reads it back. Any failure leaves 0, which Start counts as a failed attempt.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        nPort = ntohs(a.sin_port);
    if (fd >= 0) ::close(fd);
    return nPort;
}

namespace {

// Tests readiness with a real connect, closed at once, so the proxy sees a short-lived client that
// sends nothing.
bool Accepts(unsigned short nPort)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(nPort);
    bool bOk = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    if (fd >= 0) ::close(fd);
    return bOk;
}

} // namespace

const char* ProxyProgram::PackageOf(Kind kind)
{
    switch (kind) {
    case Kind::Dante:
        return "dante-server";
    case Kind::MicroSocks:
        return "microsocks";
    case Kind::TinyProxy:
        return "tinyproxy-bin";
    }
    return "";
}

bool ProxyProgram::Start(Kind kind, const std::string& strUser, const std::string& strPassword, std::string& strError)
{
    const std::string strProgram = FindProgram(ProgramName(kind));
    if (strProgram.empty()) {
        strError = std::string(ProgramName(kind)) + " is missing: install the Debian package " + PackageOf(kind) +
                   " (scripts/setup-deps does)";
        return false;
    }
    if (m_folder.Path().empty()) {
        strError = "no temporary folder";
        return false;
    }
    for (int nAttempt = 0; nAttempt < 3; ++nAttempt) {
        unsigned short nPort = UnusedPort();
        if (nPort && Spawn(kind, strProgram, nPort, strUser, strPassword, strError)) return true;
        // A child that runs but never listens is still in m_pid here; it must end before the next
        // Spawn overwrites the id.
        Stop();
    }
    return false;
}

bool ProxyProgram::Spawn(Kind kind, const std::string& strProgram, unsigned short nPort, const std::string& strUser,
                         const std::string& strPassword, std::string& strError)
{
    const std::string strPort = std::to_string(nPort);
    std::vector<std::string> args = {strProgram};
    switch (kind) {
    case Kind::Dante:
        m_folder.Write("sockd.conf", "logoutput: stderr\n"
                                     "internal: 127.0.0.1 port = " +
                                         strPort +
                                         "\n"
                                         "external: 127.0.0.1\n"
                                         "clientmethod: none\n"
                                         "socksmethod: none\n"
                                         "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
                                         "socks pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n"
                                         "  command: connect\n  protocol: tcp\n}\n");
        // The port reaches this program through its configuration file; -p names the pid file
        // here, while for microsocks below it is the port.
        args.insert(args.end(), {"-f", m_folder.File("sockd.conf"), "-p", m_folder.File("sockd.pid"), "-N", "1"});
        break;
    case Kind::MicroSocks:
        args.insert(args.end(), {"-i", "127.0.0.1", "-p", strPort});
        // An empty user means no authentication, and the password is then ignored.
        if (!strUser.empty()) args.insert(args.end(), {"-u", strUser, "-P", strPassword});
        break;
    case Kind::TinyProxy: {
        std::string strConf =
            "Port " + strPort + "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\nLogLevel Info\n";
        if (!strUser.empty()) strConf += "BasicAuth " + strUser + " " + strPassword + "\n";
        m_folder.Write("tinyproxy.conf", strConf);
        // With -d tinyproxy stays in the foreground. If it went to the background, the process
        // started here would exit and the wait loop below would report a failed start.
        args.insert(args.end(), {"-d", "-c", m_folder.File("tinyproxy.conf")});
        break;
    }
    }

    // These pointers lead into the strings of args, so args must stay unchanged until posix_spawn
    // returns. The closing null ends the list.
    std::vector<char*> argv;
    for (std::string& s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string strLog = m_folder.File("proxy.log");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order added: descriptor 1 is opened on the log first, then copied to
    // 2, so both streams land there. O_APPEND keeps the output of earlier attempts.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, strLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so that the helpers it forks end with it.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    int rc = posix_spawn(&m_pid, strProgram.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself. The id is unspecified after a failure, so it is
    // reset to keep Stop from signalling an unrelated process.
    if (rc != 0) {
        m_pid = -1;
        strError = "cannot start " + strProgram;
        return false;
    }
    // Up to 100 rounds with 50 ms pauses, about 5 seconds. The child's exit is checked before the
    // connect, so one already found dead is not taken for ready because another process answers on
    // the port.
    for (int i = 0; i < 100; ++i) {
        int nStatus = 0;
        if (::waitpid(m_pid, &nStatus, WNOHANG) == m_pid) {
            // waitpid has reaped the child, so its id may be reused and must not reach Stop.
            m_pid = -1;
            strError = strProgram + " ended at start:\n" + ReadLog();
            return false;
        }
        if (Accepts(nPort)) {
            m_nPort = nPort;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    strError = strProgram + " does not listen on port " + strPort + ":\n" + ReadLog();
    return false;
}

void ProxyProgram::Stop()
{
    // Negating -1 would signal process 1, and 0 would signal the test's own group.
    if (m_pid <= 0) return;
    ::kill(-m_pid, SIGTERM);
    // The leader is left unreaped until the end, so that its id still names this group for the last kill.
    siginfo_t info{};
    bool bEnded = false;
    // Allows about 3 seconds (60 rounds of 50 ms) for a normal end before the group is killed.
    for (int i = 0; i < 60 && !bEnded; ++i) {
        // With WNOHANG, waitid also returns 0 when nothing has ended; a zeroed si_pid tells that
        // case from a real exit.
        info.si_pid = 0;
        bEnded =
            ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == m_pid;
        if (!bEnded) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(-m_pid, SIGKILL);
    int nStatus = 0;
    ::waitpid(m_pid, &nStatus, 0);
    m_pid = -1;
    m_nPort = 0;
}

// Reads the file afresh on each call, so it gives what has been written so far, or an empty string
// when there is no log.
std::string ProxyProgram::ReadLog() const
{
    std::ifstream in(m_folder.File("proxy.log"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
