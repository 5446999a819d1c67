#pragma once
// A proxy for tests: it speaks SOCKS4, SOCKS4A, SOCKS5 and HTTP CONNECT properly unless its script says otherwise,
// so that a test can also make it refuse, lie, close mid-handshake or never answer.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Types.h"

// The requests a client sends, in order. A SOCKS4 request and an HTTP CONNECT header are Connect steps.
enum class ProxyStep { Method, Auth, Connect };

struct ProxyAction {
    enum class Kind {
        Answer,        // the proper answer; a granted connect relays to the target
        Send,          // these bytes in place of the answer, then on as the bytes say (a connect reply: relay)
        SendThenClose, // these bytes (maybe none), then close
        SendThenHang,  // these bytes (maybe none), then silence until the client goes
    };
    Kind kind = Kind::Answer;
    std::vector<BYTE> bytes;
};

struct ProxyExchange {
    ProxyStep step;
    std::vector<BYTE> request;
};

class StandInProxy {
public:
    // Called on the connection's thread with each whole request.
    using Script = std::function<ProxyAction(ProxyStep step, const std::vector<BYTE>& request)>;

    StandInProxy();
    ~StandInProxy();
    StandInProxy(const StandInProxy&) = delete;
    StandInProxy& operator=(const StandInProxy&) = delete;

    // Set before Start.
    void SetCredentials(const std::string& strUser, const std::string& strPassword);
    void MapName(const std::string& strName, const std::string& strDottedAddress);
    void SetScript(Script script);

    BOOL Start(std::string& strError);
    void Stop();
    USHORT GetPort() const;

    std::vector<ProxyExchange> GetRequests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
