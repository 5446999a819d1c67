#pragma once
// A proxy server from Debian's packages, started by a test on 127.0.0.1 at a free port with its own configuration
// in a temporary folder, and stopped with its whole process group at the end.

#include <string>
#include <sys/types.h>

#include "tests/support/TempFolder.h"

class ProxyProgram {
public:
    enum class Kind {
        Dante,      // danted: SOCKS4 and SOCKS5 without authentication
        MicroSocks, // microsocks: SOCKS5 with user and password
        TinyProxy,  // tinyproxy: HTTP CONNECT, with Basic credentials when a user is given
    };

    ProxyProgram() = default;
    ~ProxyProgram() { Stop(); }
    ProxyProgram(const ProxyProgram&) = delete;
    ProxyProgram& operator=(const ProxyProgram&) = delete;

    // False with strError set when the program is missing (naming its package) or does not come up.
    bool Start(Kind kind, const std::string& strUser, const std::string& strPassword, std::string& strError);
    void Stop();
    unsigned short GetPort() const { return m_nPort; }
    std::string ReadLog() const;

    static const char* PackageOf(Kind kind);
    // A port on 127.0.0.1 that nothing listens on (at the moment of asking).
    static unsigned short UnusedPort();

private:
    bool Spawn(Kind kind, const std::string& strProgram, unsigned short nPort, const std::string& strUser,
               const std::string& strPassword, std::string& strError);

    TempFolder m_folder;
    pid_t m_pid = -1;
    unsigned short m_nPort = 0;
};
